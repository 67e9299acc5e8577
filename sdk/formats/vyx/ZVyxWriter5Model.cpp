// Model records of the VYX 5 writer: one top-level "Model" per node with its settings as fields,
// its "Limits" and look-at fields, its attribute, the channels of its default take and the
// names of its children.
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxCameraRecord5.h"
#include "sdk/formats/vyx/ZVyxWriter5.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/character/ZVyxMarker.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxCameraSwitcher.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxLimits.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeFinder.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "sdk/scene/ZVyxTakeNode.h"

#include <cmath>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using vyxplugins_200602_ZFCurve::ZFCurveNode;

// Compares x, y and z in degrees; the fourth component plays no part. Only a pair that differs
// somewhere goes on to the second test, whether both triples name one orientation. With a = (0, 0,
// 0) and b = (180, 180, 180), x and z differ by 180 and the y values add up to 180, so the result
// is false.
bool ZVyxWriterVyx::RotationsDiffer(const ZgeTVector& a, const ZgeTVector& b, double tolerance)
{
    bool differ = false;
    for (int i = 0; i < 3; ++i)
        differ = differ || std::fabs(a[i] - b[i]) > tolerance;
    // Triples equal within the tolerance leave here, before any reduction to one turn.
    if (!differ) return false;
    double ra[3], rb[3];
    for (int i = 0; i < 3; ++i)
    {
        // fmod keeps the sign of its first argument, so the results lie strictly between -360 and
        // 360: 540 becomes 180 and -540 becomes -180. The test below therefore works on absolute
        // values.
        ra[i] = std::fmod(a[i], 360.0);
        rb[i] = std::fmod(b[i], 360.0);
    }
    // (x, y, z) and (x + 180, 180 - y, z + 180) are one orientation.
    const bool flip = std::fabs(std::fabs(ra[0] - rb[0]) - 180.0) <= tolerance &&
                      std::fabs(std::fabs(ra[1] + rb[1]) - 180.0) <= tolerance &&
                      std::fabs(std::fabs(ra[2] - rb[2]) - 180.0) <= tolerance;
    return !flip;
}

// Gives each node that ForEachNodeBelow hands over a record of its own, and reports progress once
// before the first record and once after each. mModelsWritten and mModelsTotal must be set before
// the call, as WriteModelRecords does.
void ZVyxWriterVyx::WriteModels(ZVyxNode* node)
{
    auto progress = [this] {
        // The value before the increment is reported, so the first call gives 0: with a total of
        // 50 the reports run 0, 2, 4 percent and so on.
        const int written = mModelsWritten++;
        // A scene without models reports 0 rather than dividing by zero.
        ReportProgress(0, nullptr, nullptr,
                       mModelsTotal > 0 ? float(written) * 100.0f / float(mModelsTotal) : 0.0f);
    };
    progress();
    // Without recursion: a hierarchy a host built may be deeper than the call stack allows.
    ForEachNodeBelow(node, [&](ZVyxNode* child) {
        WriteModel(child);
        progress();
    });
}

// The node's name heads the record, and the "Children", "LookAtModel" and "UpVectorModel" fields
// of other records refer to it by that name alone. Two nodes of one name could not be told apart
// there.
void ZVyxWriterVyx::WriteModel(ZVyxNode* node)
{
    mFile->FieldWriteBegin("Model");
    mFile->FieldWriteS(node->GetName());
    mFile->FieldWriteBlockBegin();
    WriteModelBody(node);
    WriteDefaultTakeChannels(node);
    WriteChildren(node);
    mFile->FieldWriteBlockEnd();
    mFile->FieldWriteEnd();
}

void ZVyxWriterVyx::WriteModelBody(ZVyxNode* node)
{
    mFile->FieldWriteNamedI("Version", 194);
    mShared->WriteMultiLayerAndTake(node);
    mShared->WriteVisibilityAndShading(node);
    mShared->WriteCulling(node);
    WriteLimits(node);
    // The option only permits the block; WritePivots still leaves it out for a node that uses
    // neither set.
    if (Option(ZStreamOptionsVyx::ePivots)) WritePivots(node);
    WriteLookAt(node);
    WriteAnimatedProperties(node);
    // Called for a node without an attribute too, which is then described as a null.
    WriteNodeAttribute(node);
    // A file of the version-5 layout carries the settings as fields and channels instead.
    if (!mFile->UsesLegacyProperties()) mShared->WriteModelProperties(node);
}

// Writes one "Limits" block per node, even when all three channels are automatic; then it holds
// just the three "Auto" fields.
void ZVyxWriterVyx::WriteLimits(ZVyxNode* node)
{
    static const char* const kChannelLetters[] = {"T", "R", "S"};
    static const char* const kAxes[] = {"X", "Y", "Z"};
    const ZVyxLimitsAccessor limits(&node->GetLimits());
    // The loop index picks both the letter and the enum value, so kChannelLetters has to keep the
    // order of ELimitChannel.
    auto channel = [](int c) { return ELimitChannel(c); };
    // Joins the parts of a field name: "T" and "Auto" give "TAuto", while "S", "Y" and "Min" give
    // "SYMin".
    auto named = [](const char* a, const char* b, const char* c) {
        ZString name(a);
        name += b;
        name += c;
        return name;
    };
    mFile->FieldWriteBegin("Limits");
    mFile->FieldWriteBlockBegin();
    for (int c = 0; c < 3; ++c)
        mFile->FieldWriteNamedI(named(kChannelLetters[c], "Auto", "").Buffer(), limits.GetAuto(channel(c)) ? 1 : 0);
    // An automatic channel has no "Enable" field, and the loops below skip its values as well.
    for (int c = 0; c < 3; ++c)
        if (!limits.GetAuto(channel(c)))
            mFile->FieldWriteNamedI(named(kChannelLetters[c], "Enable", "").Buffer(),
                                    limits.GetEnable(channel(c)) ? 1 : 0);
    // Default, minimum and maximum: a component is written when it differs from the neutral
    // value of its channel (1 for scaling, 0 otherwise).
    const char* const kKinds[] = {"Default", "Min", "Max"};
    // The kind is the outer loop, so the defaults of all channels come first, then the minimums,
    // then the maximums. A scaling minimum of (1, 0.5, 1) yields the single field "SYMin" with
    // 0.5.
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c)
        {
            if (limits.GetAuto(channel(c))) continue;
            const ZgeTVector v = k == 0   ? limits.GetDefault(channel(c))
                                 : k == 1 ? limits.GetMinimum(channel(c))
                                          : limits.GetMaximum(channel(c));
            // The comparison with this value is exact, without a tolerance, so a component only
            // slightly off it is still written.
            const double neutral = c == eLIMIT_SCALING ? 1.0 : 0.0;
            for (int a = 0; a < 3; ++a)
                if (v[a] != neutral)
                    mFile->FieldWriteNamedD(named(kChannelLetters[c], kAxes[a], kKinds[k]).Buffer(), v[a]);
        }
    // These fields depend on the rotation channel alone. One that holds its implied value (type 1,
    // clamp type 0, axis component 0, length 1) is left out, so a reader has to supply that value
    // itself.
    if (!limits.GetAuto(eLIMIT_ROTATION))
    {
        if (limits.GetRotationType() != 1) mFile->FieldWriteNamedI("RType", limits.GetRotationType());
        if (limits.GetRotationClampType() != 0) mFile->FieldWriteNamedI("RClampType", limits.GetRotationClampType());
        const ZgeTVector axis = limits.GetRotationAxis();
        for (int a = 0; a < 3; ++a)
            if (axis[a] != 0.0) mFile->FieldWriteNamedD(named("R", kAxes[a], "Axis").Buffer(), axis[a]);
        if (limits.GetAxisLength() != 1.0) mFile->FieldWriteNamedD("AxisLen", limits.GetAxisLength());
    }
    mFile->FieldWriteBlockEnd();
    mFile->FieldWriteEnd();
}

// The pivot sets of a "Pivots" block: "Package" is set 0, "File" set 1.
const ZVyxWriterVyx::PivotField ZVyxWriterVyx::kPivotFields[] = {
    {"TranslationOffset", &ZVyxNode::GetRotationOffset, &ZVyxNode::SetRotationOffset},
    {"RotationPivot", &ZVyxNode::GetRotationPivot, &ZVyxNode::SetRotationPivot},
    {"PreRotation", &ZVyxNode::GetPreRotation, &ZVyxNode::SetPreRotation},
    {"PostRotation", &ZVyxNode::GetPostRotation, &ZVyxNode::SetPostRotation},
    {"ScalingPivot", &ZVyxNode::GetScalingPivot, &ZVyxNode::SetScalingPivot},
};
// The position is the set number that WritePivots passes to the node's getters, so swapping the
// names would swap the sets in the file.
const char* const ZVyxWriterVyx::kPivotSetNames[2] = {"Package", "File"};

// Works in two passes: the first finds out which sets are in use, so that no empty "Pivots" block
// is opened, and the second writes those sets.
void ZVyxWriterVyx::WritePivots(ZVyxNode* node)
{
    // A node whose two sets are as a new node has them writes nothing.
    bool used[2] = {false, false};
    for (int set = 0; set < 2; ++set)
    {
        // State 0 means the set is switched on, the reverse of the "PivotEnabled" field, which
        // gets 1 for it. The starting value 1 counts as off if the call leaves the variable alone.
        int state = 1;
        node->GetPivotState(set, state);
        used[set] = state == 0;
        for (const PivotField& field : kPivotFields)
        {
            // One nonzero component is enough. A set that is off but has a pre-rotation of (0, 90,
            // 0) is still written, with "PivotEnabled" 0.
            const ZgeTVector v = (node->*field.mGet)(set);
            used[set] = used[set] || v[0] != 0.0 || v[1] != 0.0 || v[2] != 0.0;
        }
    }
    if (!used[0] && !used[1]) return;
    mFile->FieldWriteBegin("Pivots");
    mFile->FieldWriteBlockBegin();
    mFile->FieldWriteNamedI("Version", 100);
    for (int set = 0; set < 2; ++set)
    {
        if (!used[set]) continue;
        mFile->FieldWriteBegin(kPivotSetNames[set]);
        mFile->FieldWriteBlockBegin();
        int state = 1;
        node->GetPivotState(set, state);
        mFile->FieldWriteNamedI("PivotEnabled", state == 0 ? 1 : 0);
        // A set in use gets all the vectors of the table, the zero ones included.
        for (const PivotField& field : kPivotFields)
            mFile->FieldWriteNamed3D(field.mName, (node->*field.mGet)(set).mData);
        mFile->FieldWriteBlockEnd();
        mFile->FieldWriteEnd();
    }
    mFile->FieldWriteBlockEnd();
    mFile->FieldWriteEnd();
}

// The two target rotations are written only together with a target. The up-vector node is
// independent of it and may appear alone.
void ZVyxWriterVyx::WriteLookAt(ZVyxNode* node)
{
    const ZgeTVector zero(0.0, 0.0, 0.0, 0.0);
    if (ZVyxNode* target = node->GetLookAtNode())
    {
        mFile->FieldWriteNamedS("LookAtModel", target->GetName());
        const ZgeTVector post = node->GetPostTargetRotation();
        // Measured by orientation and not by plain numbers: (180, 180, 180) equals no rotation and
        // is left out.
        if (RotationsDiffer(post, zero, 1e-6)) mFile->FieldWriteNamed3D("PostTargetRotation", post.mData);
        const ZgeTVector up = node->GetUpTargetRotation();
        if (RotationsDiffer(up, zero, 1e-6)) mFile->FieldWriteNamed3D("UpTargetRotation", up.mData);
    }
    if (ZVyxNode* up = node->GetUpVectorNode()) mFile->FieldWriteNamedS("UpVectorModel", up->GetName());
}

// Picks the fields by the attribute's type. With the geometry option off, meshes, NURBS, patches
// and the types without a case of their own are written as nulls, so the node keeps its place in
// the hierarchy.
void ZVyxWriterVyx::WriteNodeAttribute(ZVyxNode* node)
{
    ZVyxNodeAttribute* attribute = node->GetNodeAttribute();
    const bool geometry = Option(ZStreamOptionsVyx::eGeometry);
    // The size given to a null that takes the place of something else; a real null attribute
    // brings its own.
    const double kNoNullSize = 100.0;
    if (!attribute)
    {
        WriteNull(kNoNullSize);
        return;
    }
    switch (attribute->GetAttributeType())
    {
    case ZVyxNodeAttribute::eNULL: WriteNull(static_cast<ZVyxNull*>(attribute)->GetSize()); break;
    case ZVyxNodeAttribute::eMARKER: WriteMarker(node); break;
    case ZVyxNodeAttribute::eSKELETON: WriteSkeleton(node); break;
    case ZVyxNodeAttribute::eMESH:
        if (geometry)
            WriteMesh(static_cast<ZVyxMesh*>(attribute));
        else
            WriteNull(kNoNullSize);
        break;
    case ZVyxNodeAttribute::eCAMERA:
        // The camera is asked of the node and may be missing although the attribute has the camera
        // type; a null is written then.
        if (ZVyxCamera* camera = node->GetCamera())
            WriteCameraVyx5(*mFile, *camera, false);
        else
            WriteNull(kNoNullSize);
        break;
    case ZVyxNodeAttribute::eCAMERA_SWITCHER:
    {
        ZVyxCameraSwitcher* switcher = node->GetCameraSwitcher();
        mFile->FieldWriteNamedS("AnimationMode", "Global");
        mFile->FieldWriteNamedI("Version", 100);
        mFile->FieldWriteNamedS("Name", "Camera Switcher");
        mFile->FieldWriteNamedI("CameraId", switcher ? switcher->GetDefaultCameraIndex() : 0);
        mFile->FieldWriteNamedI("CameraName", 100);
        break;
    }
    case ZVyxNodeAttribute::eLIGHT: WriteLight(node); break;
    case ZVyxNodeAttribute::eOPTICAL_REFERENCE:
        mFile->FieldWriteNamedS("Type", "Optical");
        mFile->FieldWriteNamedS("TypeFlags", "Marker");
        break;
    // Both surface kinds share the geometry check, and the type is looked at again only to choose
    // the writer.
    case ZVyxNodeAttribute::eNURB:
    case ZVyxNodeAttribute::ePATCH:
        if (!geometry)
            WriteNull(kNoNullSize);
        else if (attribute->GetAttributeType() == ZVyxNodeAttribute::eNURB)
            mShared->WriteNurb(node, this);
        else
            mShared->WritePatch(node, this);
        break;
    // With geometry on, a type without a case gets no attribute fields at all.
    default:
        if (!geometry) WriteNull(kNoNullSize);
        break;
    }
}

void ZVyxWriterVyx::WriteNull(double size)
{
    mFile->FieldWriteNamedS("Type", "Null");
    mFile->FieldWriteNamedS("TypeFlags", "Null");
    mFile->FieldWriteBegin("Properties");
    mFile->FieldWriteBlockBegin();
    mFile->FieldWriteNamedI("Version", 100);
    mFile->FieldWriteNamedD("Size", size);
    mFile->FieldWriteBlockEnd();
    mFile->FieldWriteEnd();
}

void ZVyxWriterVyx::WriteSkeleton(ZVyxNode* node)
{
    ZVyxSkeleton* skeleton = node->GetSkeleton();
    // A missing skeleton becomes -1 and leaves with the types out of range, so the pointer can be
    // used freely below.
    const int type = skeleton ? skeleton->GetSkeletonType() : -1;
    if (type < 0 || type > 3) return;
    // Type 3 is written exactly like a root; the two cannot be told apart in the file.
    const bool root = type == ZVyxSkeleton::eROOT || type == 3;
    mFile->FieldWriteNamedS("Type", root ? "Root" : type == ZVyxSkeleton::eLIMB ? "Limb" : "LimbNode");
    // One field with several values: "Null", "Skeleton", "Root" for a root, and "Skeleton" alone
    // for the others.
    mFile->FieldWriteBegin("TypeFlags");
    if (root) mFile->FieldWriteS("Null");
    mFile->FieldWriteS("Skeleton");
    if (root) mFile->FieldWriteS("Root");
    mFile->FieldWriteEnd();
    if (type == ZVyxSkeleton::eLIMB) mFile->FieldWriteNamedD("LimbLength", skeleton->GetLimbLength());
    mFile->FieldWriteBegin("Properties");
    mFile->FieldWriteBlockBegin();
    mFile->FieldWriteNamedI("Version", 100);
    mFile->FieldWriteNamedD("Size", skeleton->GetSize());
    // A root gets no color, only its size.
    if (!root)
    {
        const ZVyxColor color = skeleton->GetLimbNodeColor();
        const double rgb[3] = {color.mRed, color.mGreen, color.mBlue};
        mFile->FieldWriteNamed3D("Color", rgb);
    }
    mFile->FieldWriteBlockEnd();
    mFile->FieldWriteEnd();
}

void ZVyxWriterVyx::WriteLight(ZVyxNode* node)
{
    ZVyxLight* light = node->GetLight();
    mFile->FieldWriteNamedS("Type", "Light");
    mFile->FieldWriteNamedS("TypeFlags", "Light");
    mFile->FieldWriteNamedI("GeometryVersion", 123);
    mFile->FieldWriteNamedI("LightTypeVersion", 202);
    // Without a light object the fields are still written, with type 0 and no cast light.
    mFile->FieldWriteNamedI("LightType", light ? light->GetLightType() : 0);
    mFile->FieldWriteNamedI("CastLight", light && light->GetCastLightOnObject() ? 1 : 0);
}

void ZVyxWriterVyx::WriteMarker(ZVyxNode* node)
{
    static const char* const kTypes[] = {"Marker", "OpticalMarker", "IKEffector", "FKEffector"};
    ZVyxMarker* marker = node->GetMarker();
    // A missing marker or an unknown type drops the "Type" field only; "TypeFlags" is written
    // either way and still shows a marker.
    const int type = marker ? marker->GetType() : -1;
    if (type >= 0 && type <= 3) mFile->FieldWriteNamedS("Type", kTypes[type]);
    mFile->FieldWriteNamedS("TypeFlags", "Marker");
}

namespace
{
// The default values of every curve of a channel tree, put back when the write of the tree ends.
class KeptChannelDefaults
{
public:
    // The values are noted here, so the object must be built before anything changes the curves.
    // It keeps plain curve pointers, and the tree has to outlive it.
    explicit KeptChannelDefaults(ZFCurveNode* tree) { Collect(tree); }
    ~KeptChannelDefaults()
    {
        for (const Kept& kept : mKept)
            ZVyxTakeNodeContainer::SetDefaultWithoutEcho(kept.mCurve, kept.mValue);
    }
    // A copy would put the values back a second time, when it is destroyed, over changes made in
    // between.
    KeptChannelDefaults(const KeptChannelDefaults&) = delete;
    KeptChannelDefaults& operator=(const KeptChannelDefaults&) = delete;

private:
    struct Kept
    {
        vyxplugins_200602_ZFCurve::ZFCurve* mCurve;
        float mValue;
    };
    // Walks the whole tree, a node before its children. Nodes without a curve are passed through,
    // as curves may lie below them.
    void Collect(ZFCurveNode* node)
    {
        if (!node) return;
        if (node->GetFCurve()) mKept.Add(Kept{node->GetFCurve(), node->GetFCurve()->GetValue()});
        for (int i = 0; i < node->GetCount(); ++i)
            Collect(node->Get(i));
    }
    ZDynamicArrayTemplate<Kept> mKept{32};
};
} // namespace

// A node without a default take, or whose take has no curve tree, gets no channels.
void ZVyxWriterVyx::WriteDefaultTakeChannels(ZVyxNode* node)
{
    ZVyxTakeNode* take = node->GetDefaultTakeNode();
    ZFCurveNode* tree = take ? take->GetCurveNode() : nullptr;
    if (!tree) return;
    // The channels carry the node's settings in a version-5 file, so they are written with the
    // property values as defaults; the scene's own defaults come back afterwards.
    const KeptChannelDefaults kept(tree);
    // Overwrites the values that "kept" has just noted, so the two lines must stay in this order.
    // The named object lives until the function returns, after the last channel is stored.
    node->UpdateDefaultTakeChannels();
    // Keys of the default take, without layer blocks, which version-5 readers do not know.
    for (int i = 0; i < tree->GetCount(); ++i)
        if (ZFCurveNode* channel = tree->Get(i))
            channel->StoreWithoutLayerChannel(*mFile, true, true, "Channel", false, mFile->UsesLegacyProperties());
}

// Lists names only, since each child has a top-level record of its own. A node without children
// gets no field.
void ZVyxWriterVyx::WriteChildren(ZVyxNode* node)
{
    if (node->GetChildCount() == 0) return;
    mFile->FieldWriteBegin("Children");
    for (int i = 0; i < node->GetChildCount(); ++i)
        if (ZVyxNode* child = node->GetChild(i)) mFile->FieldWriteS(child->GetName());
    mFile->FieldWriteEnd();
}
} // namespace vyxplugins_200602
