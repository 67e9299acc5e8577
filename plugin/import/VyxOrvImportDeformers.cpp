// Envelope and morph import: skin links as a host skin modifier with its bones, bind transforms
// and per-vertex weights; geometry shapes as the channels of a host morph modifier. Indices read
// from the file (control points of links, shape points) are checked against the mesh.
#include "plugin/import/VyxOrvImport.h"

#include "host/HostControl.h"
#include "host/HostModifiers.h"
#include "plugin/common/VyxOrvKeyChannels.h"
#include "plugin/host/HostUtilities.h"
#include "plugin/common/VyxOrvNode.h"
#include "plugin/options/VyxOrvUserParams.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxPose.h"
#include "sdk/scene/ZVyxShape.h"
#include "sdk/scene/ZVyxTakeNode.h"

#include <cstring>

namespace vyxplugins_200602
{
namespace
{
using orvhost::Matrix3;
using vyxplugins_200602_ZBaselib::ZgeMatrix;

ZVyxGeometry* EnvelopeGeometry(ZVyxNode* node)
{
    return dynamic_cast<ZVyxGeometry*>(node->GetNodeAttribute());
}

Matrix3 EnvelopeHost(const ZgeMatrix& m)
{
    Matrix3 out;
    ZgeToHostMatrix(out, m);
    return out;
}

// A name without its class prefix ("Model::").
std::string EnvelopePoseName(const char* name)
{
    // The text after the first "::" is kept, so "Model::Arm" gives "Arm" and "A::B::C" gives
    // "B::C". A name without "::" comes back whole, and a null name gives an empty string.
    const char* colons = name ? std::strstr(name, "::") : nullptr;
    return colons ? colons + 2 : (name ? name : "");
}

// The host node a link's bone was imported into, or null.
INode* EnvelopeBoneHost(ZVyxLink* link)
{
    // The cast is unchecked: it relies on the nodes that links point to having been made as
    // VyxOrvNode. A link without a bone, or a bone that has no host node, ends in null, and the
    // envelope code skips such a link.
    auto* bone = static_cast<VyxOrvNode*>(link ? link->GetLink() : nullptr);
    return bone ? bone->GetHostNode() : nullptr;
}

// The n-th active channel of the host node's morph modifier, or null.
orvhost::MorphChannel* ActiveMorphChannel(INode* host, int n)
{
    auto* morph = dynamic_cast<orvhost::MorphModifier*>(FindModifier(host, orvhost::kMorphModifierClass));
    if (!morph || n < 0) return nullptr;
    // The countdown runs only on active channels, because && skips n-- for the others. With
    // channels active, inactive, active, n = 1 gives the third channel.
    for (orvhost::MorphChannel& channel : morph->channels)
        if (channel.active && n-- == 0) return &channel;
    return nullptr;
}
} // namespace

// Looks the node up in the file's bind poses by its initial name, without the class prefix, and
// takes the first pose found. On false, out is left unwritten, and AddSkinBones then works out a
// matrix of its own.
bool VyxOrvImport::BindPoseMatrix(ZVyxNode* node, Matrix3& out)
{
    ZDynamicArrayTemplate<ZVyxPose*> poses(4);
    ZDynamicArrayTemplate<int> indices(4);
    const std::string name = EnvelopePoseName(node->GetInitialName());
    if (!ZVyxPose::FindBindPosesWithNode(&mManager, name.c_str(), poses, indices) || poses.GetCount() == 0)
        return false;
    // The pose matrix is in the file's space. The root conversion is multiplied on the right, so
    // it applies after the pose and brings the result into the space of the imported scene.
    out = EnvelopeHost(poses[0]->GetMatrix(indices[0])) * mRootConversion;
    return true;
}

// Carnix envelopes are finished inside the node loop, while skin envelopes are only collected
// there and then built in three passes: modifiers, bones, weights. The weight pass depends on the
// bone count that the bone pass leaves in each record.
void VyxOrvImport::ImportEnvelopes()
{
    std::vector<SkinRecord> records;
    for (int i = 0; i < mManager.GetNodeCount(); ++i) {
        auto* node = static_cast<VyxOrvNode*>(mManager.GetNode(i));
        ZVyxGeometry* geometry = EnvelopeGeometry(node);
        INode* host = node->GetHostNode();
        // A node needs a host node from this import and a geometry with at least one link. Nodes
        // that CreateMesh had to triangulate get no envelope.
        if (!node->HasImpNode() || !host || !geometry || geometry->GetLinkCount() == 0 || node->IsTriangulated())
            continue;
        const bool carnix = FindModifier(host, orvhost::kCarnixModifierClass) != nullptr;
        const bool skin = FindModifier(host, orvhost::kSkinModifierClass) != nullptr;
        const int system = mParams->GetEnvelopeSystem();
        // A modifier already on the host node wins over the option. Carnix alone goes to the
        // Carnix import, and Skin, with or without Carnix, goes to the skin import. With neither
        // present the option decides: 0 makes a skin, 1 makes a Carnix envelope, and other values
        // import nothing.
        if ((carnix && !skin) || (!carnix && !skin && system == 1))
            ImportCarnixEnvelope(node);
        else if (skin || system == 0)
            records.push_back(SkinRecord{node, false, nullptr, 0});
    }
    if (records.empty()) return;
    for (SkinRecord& record : records)
        GetSkinModifier(record);
    for (SkinRecord& record : records)
        AddSkinBones(record);
    for (SkinRecord& record : records)
        SetSkinWeights(record);
}

// Finds the node's skin modifier or puts a new one on top of its stack. An existing modifier
// leaves record.created false, and that flag makes AddSkinBones and SetSkinWeights return early,
// so its bones and weights stay as they are.
void VyxOrvImport::GetSkinModifier(SkinRecord& record)
{
    INode* host = record.node->GetHostNode();
    if (auto* existing = dynamic_cast<orvhost::SkinModifier*>(FindModifier(host, orvhost::kSkinModifierClass))) {
        record.skin = existing;
        return;
    }
    // A modifier needs a derived object to hold it. If the node's object is not one yet, the
    // object is taken out of the node, wrapped, and the wrapper is set in its place; the raw
    // pointer is read before ownership moves.
    auto* derived = dynamic_cast<orvhost::DerivedObject*>(host->GetObjectRef());
    if (!derived) {
        auto wrapped = std::make_unique<orvhost::DerivedObject>(host->TakeObjectRef());
        derived = wrapped.get();
        host->SetObjectRef(std::move(wrapped));
    }
    auto skin = std::make_unique<orvhost::SkinModifier>();
    // The record keeps a plain pointer, which has to be read before the move below hands the
    // modifier to the derived object. The derived object owns it from then on.
    record.skin = skin.get();
    record.created = true;
    derived->AddModifierOnTop(std::move(skin));
}

int VyxOrvImport::AddSkinBones(SkinRecord& record)
{
    // Reset before any early return, so that a record whose bones could not be added reaches
    // SetSkinWeights with a count of zero and is skipped there.
    record.boneCount = 0;
    auto* data = static_cast<orvhost::ISkinImportData*>(
        orvhost::GetModifierInterface(record.skin, orvhost::kSkinImportInterface));
    if (!record.created || !data) return 0;
    VyxOrvNode* node = record.node;
    INode* host = node->GetHostNode();
    Matrix3 w;
    // Without a bind pose, the mesh's global matrix in the default take at time 0 stands in for
    // its bind place.
    if (!BindPoseMatrix(node, w)) w = EnvelopeHost(ZgeMatrix(node->GetGlobalFromDefaultTake(0)));
    Matrix3 offset;
    GetObjectOffsetTransform(host, offset);
    // The product applies the object offset first and the node's bind matrix second, so the
    // modifier gets the place of the mesh's object and not just that of its pivot.
    data->SetSkinBaseTm(host, offset * w);
    ZVyxGeometry* geometry = EnvelopeGeometry(node);
    for (int l = 0; l < geometry->GetLinkCount(); ++l) {
        ZVyxLink* link = geometry->GetLink(l);
        INode* bone = EnvelopeBoneHost(link);
        if (!bone) continue;
        Matrix3 bind;
        if (!BindPoseMatrix(link->GetLink(), bind)) {
            // The mesh's bind place carried by the link: L first, then T inverted, then W.
            const Matrix3 t = EnvelopeHost(ZgeMatrix(link->GetTransformMatrix()));
            const Matrix3 lm = EnvelopeHost(ZgeMatrix(link->GetTransformLinkMatrix()));
            // With plain moves along x, a link matrix of 5, a mesh matrix of 2 and a bind place w
            // of 10 give 5 - 2 + 10 = 13: the bone keeps its distance of 3 from the mesh. If w
            // equals t, the result is the link matrix itself.
            bind = lm * orvhost::Inverse(t) * w;
        }
        Matrix3 boneOffset;
        GetObjectOffsetTransform(bone, boneOffset);
        data->AddBoneEx(bone, 1);
        // The first matrix includes the bone's object offset and the second is the bone node's
        // own. The bone is added before its matrices are set.
        data->SetBoneTm(bone, boneOffset * bind, bind);
        ++record.boneCount;
    }
    return record.boneCount;
}

// Collects the weights by control point, then hands each point's bones and weights to the modifier
// in one call. It needs AddSkinBones to have run first, since a record that is not new or has no
// bones is left alone.
void VyxOrvImport::SetSkinWeights(SkinRecord& record)
{
    auto* data = static_cast<orvhost::ISkinImportData*>(
        orvhost::GetModifierInterface(record.skin, orvhost::kSkinImportInterface));
    ZVyxGeometry* geometry = EnvelopeGeometry(record.node);
    if (!record.created || record.boneCount == 0 || !data || !geometry) return;
    const int points = geometry->GetControlPointCount();
    // Per control point, the first entry of each link that names it, in link order: one pass
    // over the links instead of a search of every link for every point.
    std::vector<std::vector<std::pair<INode*, float>>> found(static_cast<size_t>(points));
    // Holds, for each point, the number of the last link that named it. Links are visited in
    // rising order, so this one number is enough to spot a repeat within a link. It starts at -1
    // because 0 is a valid link number.
    std::vector<int> lastLink(static_cast<size_t>(points), -1);
    bool damaged = false;
    for (int l = 0; l < geometry->GetLinkCount(); ++l) {
        ZVyxLink* link = geometry->GetLink(l);
        INode* bone = EnvelopeBoneHost(link);
        if (!bone) continue;
        const int* indices = link->GetControlPointIndices();
        const double* weights = link->GetControlPointWeights();
        for (int k = 0; k < link->GetControlPointIndicesCount(); ++k) {
            const int i = indices[k];
            // The index comes from the file and is used to address found and lastLink, so it must
            // be checked before either is touched. A bad entry is dropped, the rest of the link is
            // still read, and the node is reported once at the end.
            if (i < 0 || i >= points) {
                damaged = true;
                continue;
            }
            if (lastLink[size_t(i)] == l) continue; // a point listed twice by one link counts once
            lastLink[size_t(i)] = l;
            found[size_t(i)].emplace_back(bone, float(weights[k]));
        }
    }
    std::vector<INode*> bones;
    std::vector<float> weights;
    INode* host = record.node->GetHostNode();
    for (int i = 0; i < points; ++i) {
        bones.clear();
        weights.clear();
        // Weights 1 and 3 sum to 4 and become 0.25 and 0.75. A sum of 0.99995 lies within the
        // tolerance and its weights are passed on unchanged. A zero sum must not reach the
        // division.
        float sum = 0.0f;
        for (const auto& [bone, weight] : found[size_t(i)]) {
            bones.push_back(bone);
            weights.push_back(weight);
            sum += weight;
        }
        // Weights that do not add up to one are scaled to; a zero sum is kept as it is.
        if ((sum < 0.9999f || sum > 1.0001f) && sum != 0.0f)
            for (float& weight : weights)
                weight /= sum;
        // Called for points without any bone too, with both lists empty.
        data->AddWeights(host, i, bones, weights);
    }
    if (damaged) mWarnings->AddObjectDetail(eWarningGeometry, record.node);
}

// Writes the links straight into a Carnix modifier, an existing one if the node has it, otherwise
// a new one on top of the stack. Unlike SetSkinWeights it passes the file's weights on without
// scaling them to a sum of one. False means that the node, its geometry, the modifier's context or
// a vertex could not be had.
bool VyxOrvImport::ImportCarnixEnvelope(VyxOrvNode* node)
{
    INode* host = node->GetHostNode();
    ZVyxGeometry* geometry = EnvelopeGeometry(node);
    if (!host || !geometry) return false;
    // Handed over only when the node has no Carnix modifier yet; otherwise this one is destroyed
    // on return and the existing one is filled.
    auto made = std::make_unique<orvhost::CarnixModifier>();
    made->SetUpFirst(nullptr, 0);
    made->SetUpSecond(nullptr, 0);
    Modifier* existing = FindModifier(host, orvhost::kCarnixModifierClass);
    if (!existing) {
        auto* derived = dynamic_cast<orvhost::DerivedObject*>(host->GetObjectRef());
        if (!derived) {
            auto wrapped = std::make_unique<orvhost::DerivedObject>(host->TakeObjectRef());
            derived = wrapped.get();
            host->SetObjectRef(std::move(wrapped));
        }
        existing = made.get();
        derived->AddModifierOnTop(std::move(made));
    }
    auto* carnix =
        static_cast<orvhost::CarnixModifier*>(orvhost::GetModifierInterface(existing, orvhost::kCarnixImportInterface));
    // Once obtained, the context has to be released on each way out, which is why the failure
    // inside the vertex loop releases it before returning.
    orvhost::CarnixModifier* context = carnix ? carnix->GetContext(host) : nullptr;
    if (!context) return false;
    // Per control point, every entry of every link naming it, in link order (a point listed
    // twice by one link counts twice here).
    const int points = geometry->GetControlPointCount();
    std::vector<std::vector<std::pair<INode*, float>>> found(static_cast<size_t>(points));
    bool damaged = false;
    for (int l = 0; l < geometry->GetLinkCount(); ++l) {
        ZVyxLink* link = geometry->GetLink(l);
        INode* bone = EnvelopeBoneHost(link);
        if (!bone) continue;
        for (int k = 0; k < link->GetControlPointIndicesCount(); ++k) {
            const int i = link->GetControlPointIndices()[k];
            if (i < 0 || i >= points) {
                damaged = true;
                continue;
            }
            found[size_t(i)].emplace_back(bone, float(link->GetControlPointWeights()[k]));
        }
    }
    if (damaged) mWarnings->AddObjectDetail(eWarningGeometry, node);
    for (int i = 0; i < points; ++i) {
        const auto& entries = found[size_t(i)];
        // A point with exactly one entry asks for kind 1 and gets its bone without a weight.
        // Points with none or several ask for kind 5 and add each bone with its weight, the last
        // argument being true for the first bone only. Entries count, not bones: one bone listed
        // twice takes the second way.
        orvhost::CarnixVertex* vertex = context->GetVertexInterface(i, entries.size() == 1 ? 1 : 5);
        if (!vertex) {
            carnix->ReleaseContext(context);
            return false;
        }
        if (entries.size() == 1)
            vertex->SetBone(entries[0].first);
        else
            for (size_t k = 0; k < entries.size(); ++k)
                vertex->AddBone(entries[k].first, entries[k].second, k == 0);
        context->ReleaseVertexInterface(vertex);
    }
    carnix->ReleaseContext(context);
    return true;
}

// Moves the node's object under a new derived object that carries the morph modifier. All
// conditions are tested before the object is taken from the node, so a null result leaves the node
// unchanged.
orvhost::HostObject* VyxOrvImport::CreateMorpher(VyxOrvNode* node, INode* host)
{
    const VyxOrvUserParams* params = mParams;
    ZVyxGeometry* geometry = EnvelopeGeometry(node);
    if (!host || !host->GetObjectRef() || !geometry || geometry->GetShapeCount() == 0 ||
        !params->GetBool(kImportShapes) || !IsMorphInstalled())
        return nullptr;
    auto derived = std::make_unique<orvhost::DerivedObject>(host->TakeObjectRef());
    auto morph = std::make_unique<orvhost::MorphModifier>();
    const int points = geometry->GetControlPointCount();
    bool damaged = false;
    // Shape i goes to channel i, so both the number of shapes and the fixed number of channels
    // bound the loop. Shapes beyond the last channel are dropped, which is reported below.
    for (int i = 0; i < geometry->GetShapeCount() && i < orvhost::kMorphChannels; ++i) {
        ZVyxShape* shape = geometry->GetShape(i);
        orvhost::MorphChannel& channel = morph->channels[i];
        const int count = shape ? shape->GetControlPointCount() : 0;
        // A target of another point count than the mesh moves nothing; it is reported.
        damaged = damaged || count != points;
        channel.inUse = true;
        // A missing or empty shape still takes up its channel but leaves it inactive, and
        // ActiveMorphChannel passes over inactive channels when it counts.
        channel.active = count > 0;
        channel.name = geometry->GetShapeName(i) ? geometry->GetShapeName(i) : "";
        const ZgeTVector* cp = count > 0 ? shape->GetControlPoints() : nullptr;
        for (int k = 0; k < count; ++k)
            channel.points.emplace_back(float(cp[k].mData[0]), float(cp[k].mData[1]), float(cp[k].mData[2]));
        channel.deltas.assign(size_t(count), orvhost::Point3());
        channel.pointWeights.assign(size_t(count), 1.0);
    }
    if (geometry->GetShapeCount() > orvhost::kMorphChannels) damaged = true;
    if (damaged) mWarnings->AddObjectDetail(eWarningGeometry, node);
    derived->AddModifierOnTop(std::move(morph));
    // Read before the move. The node owns the derived object afterwards, so the caller gets a
    // pointer it must not delete.
    orvhost::HostObject* made = derived.get();
    host->SetObjectRef(std::move(derived));
    return made;
}

// Null until the channel has a controller, which ImportShapeAnimation makes only for a curve with
// keys. The channel keeps ownership.
orvhost::AnimControl* VyxOrvImport::GetMorphChannelController(INode* host, int n)
{
    orvhost::MorphChannel* channel = ActiveMorphChannel(host, n);
    return channel ? channel->weightController.get() : nullptr;
}

void VyxOrvImport::ImportShapeAnimation(VyxOrvNode* node, INode* host)
{
    auto* geometry = node ? dynamic_cast<ZVyxGeometry*>(node->GetNodeAttribute()) : nullptr;
    ZVyxTakeNode* take = node ? node->GetCurrentTakeNode() : nullptr;
    // Copying curves goes through the animation object, so without it neither the keys nor the
    // fixed weights are written.
    if (!geometry || !take || !mAnimation) return;
    for (int i = 0; i < geometry->GetShapeCount(); ++i) {
        ZFCurve* curve = geometry->GetShapeChannelCurve(take, i);
        orvhost::MorphChannel* channel = ActiveMorphChannel(host, i);
        if (!channel) continue;
        // Without keys the weight is the shape's value, which the default take holds.
        if (!channel->weightController && (!curve || curve->KeyGetCount() == 0)) {
            channel->weight = float(geometry->GetDefaultShapeChannel(i));
            continue;
        }
        // Only a channel that already has a controller gets here without a curve, and that
        // controller is left as it is.
        if (!curve) continue;
        // The host's channel parameter animates once keyed: a keyed curve gets it a controller.
        if (!channel->weightController && curve->KeyGetCount() > 0)
            channel->weightController = orvhost::CreateControl(orvhost::CTRL_FLOAT_CLASS_ID, orvhost::Class_ID{0x2007, 0});
        // The checks above leave two cases: the channel had a controller before, or the curve has
        // keys and one was just made for it.
        mAnimation->CopyCurveToControllerOrValue(curve, channel->weightController.get());
    }
}
} // namespace vyxplugins_200602
