// Skin and morph controllers of a COLLADA document. A controller is checked and kept as read;
// a node that instances it gets a copy of its geometry once every node of the scene exists,
// with one link per joint (the joint's node, weights and bind matrices), a bind pose, and the
// morph targets as shapes.
#include "sdk/formats/collada/ZColladaReaderInternal.h"

#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxPose.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxShape.h"

#include <cmath>
#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The deepest chain of controllers built on controllers followed.
constexpr int kMaxControllerChain = 8;

// The source a skin's or morph's input names among the element's children.
xmlNode* ControllerSource(xmlNode* parent, xmlNode* input)
{
    // Needs '#' and at least one more character: '#weights' looks up 'weights', while an empty
    // attribute, a bare '#' or a reference into another document gives null.
    const DaeText url = DaeAttributeText(input, "source");
    return url.size() > 1 && url[0] == '#' ? DaeFindChildById(parent, url.c_str() + 1) : nullptr;
}

// More lenient than ControllerSource: '#body' and 'body' both give 'body'. Empty text and a bare
// '#' give empty text, which ReadController reports as a missing source.
DaeText WithoutHash(const DaeText& url)
{
    return !url.empty() && url[0] == '#' ? url.substr(1) : url;
}

// Whether this project's writer made the document: before it wrote NORMALIZED, it wrote whole
// target shapes under RELATIVE, and those files keep reading as they always did.
bool WrittenByOurColladaWriter(xmlNode* element)
{
    xmlNode* root = element && element->doc ? xmlDocGetRootElement(element->doc) : nullptr;
    xmlNode* asset = root ? DaeFindChild(root, "asset") : nullptr;
    // An asset may list several contributors, so the search goes on until one matches. The tool's
    // name must match exactly; a longer or differently spelled one counts as foreign.
    for (xmlNode* c = DaeFirstElement(asset ? asset->children : nullptr); c; c = DaeNextElement(c))
        if (DaeIsNamed(c, "contributor"))
        {
            const ZString tool = DaeGetContent(DaeFindChild(c, "authoring_tool"));
            if (tool.Buffer() && std::strcmp(tool.Buffer(), "VYX COLLADA exporter") == 0) return true;
        }
    return false;
}
} // namespace

// Appends to names without clearing it, so two inputs of the same semantic add up, and the
// callers' count checks see the sum. Name_array is preferred; IDREF_array is read where there is
// none.
void DaeReadNames(xmlNode* source, ZHookVector<DaeText>& names)
{
    xmlNode* array = DaeFindChild(source, "Name_array");
    if (!array) array = DaeFindChild(source, "IDREF_array");
    const ZString text = DaeGetContent(array);
    const char* cursor = text.Buffer();
    while (cursor && *cursor)
    {
        const ZString token = DaeParseToken(cursor);
        // An empty token ends the list; stored, it would count as a nameless joint or target and
        // upset the count checks.
        if (token.GetLen() == 0) break;
        names.emplace_back(token.Buffer());
    }
}

// Fills a local controller and stores it at the very end, so a false return leaves nothing half
// read in the controllers map. One element may hold a skin and a morph, in either order.
bool ZColladaReadState::ReadController(xmlNode* element)
{
    const DaeText id = DaeAttributeText(element, "id");
    ZColladaController controller;
    bool skinSeen = false, morphSeen = false;
    for (xmlNode* child = DaeFirstElement(element->children); child; child = DaeNextElement(child))
    {
        if (DaeIsNamed(child, "skin"))
        {
            if (skinSeen)
            {
                Message("ERROR: more than one skin defined for library " + id);
                return false;
            }
            skinSeen = controller.skin = true;
            controller.source = WithoutHash(DaeAttributeText(child, "source"));
            // Without a bind shape matrix the mesh is bound where it is.
            if (xmlNode* bind = DaeFindChild(child, "bind_shape_matrix"))
            {
                const ZString text = DaeGetContent(bind);
                const char* cursor = text.Buffer();
                DaeParseMatrix(cursor, controller.bindShape);
            }
            if (!ReadSkin(child, id, controller)) return false;
        }
        else if (DaeIsNamed(child, "morph"))
        {
            if (morphSeen)
            {
                Message("ERROR: more than one morph defined for library " + id);
                return false;
            }
            morphSeen = true;
            // NORMALIZED (the default) targets are whole shapes; RELATIVE ones are offsets from the base.
            const DaeText method = DaeAttributeText(child, "method");
            if (!method.empty() && method != "RELATIVE" && method != "NORMALIZED")
                Message("Warning: Morph " + id + " has method " + method + ", which is not supported. Morph will be read as NORMALIZED.");
            // Decides how AddMorphShapes reads a target: with offsets, a base x of 2 and a target
            // x of 0.5 give 2.5; without them the same numbers give 0.5.
            controller.offsets = method == "RELATIVE" && !WrittenByOurColladaWriter(child);
            // The skin's source wins whichever comes first: a skin read later overwrites the one
            // set here, and a skin read earlier keeps this line from running.
            if (!skinSeen) controller.source = WithoutHash(DaeAttributeText(child, "source"));
            if (!ReadMorph(child, id, controller)) return false;
        }
        else
            WarnOnce(DaeNameOf(child), DaeText("Warning: unknown structure in controller: <") + DaeNameOf(child) + ">");
    }
    // Also catches a controller with neither skin nor morph, since nothing else sets the source.
    // ControllerGeometry follows this id to reach the mesh.
    if (controller.source.empty())
    {
        Message("ERROR: Controller is missing a source");
        return false;
    }
    controllers.emplace(id, std::move(controller)); // a repeated id keeps its first definition
    return true;
}

// Reads the joints first, because the weights address them by position. On success joints,
// bindMatrices and influences have equal length and share one index, which FinishSkins relies on
// when it walks them together.
bool ZColladaReadState::ReadSkin(xmlNode* skin, const DaeText& id, ZColladaController& controller)
{
    xmlNode* joints = DaeFindChild(skin, "joints");
    xmlNode* weights = DaeFindChild(skin, "vertex_weights");
    if (!joints || !weights)
    {
        Message(DaeText("<") + (joints ? "vertex_weights" : "joints") + "> node not found in controller\n");
        return false;
    }
    DaeFloatSource matrices;
    for (xmlNode* input = DaeFirstElement(joints->children); input; input = DaeNextElement(input))
    {
        if (!DaeIsNamed(input, "input")) continue;
        const DaeText semantic = DaeAttributeText(input, "semantic");
        if (semantic == "JOINT")
            DaeReadNames(ControllerSource(skin, input), controller.joints);
        else if (semantic == "INV_BIND_MATRIX")
            DaeReadFloatSource(ControllerSource(skin, input), matrices);
        else
            WarnOnce(semantic.c_str(), "Warning: " + semantic + " not supported in <input>");
    }
    const int nj = static_cast<int>(controller.joints.size());
    // A skin without joints is refused as well, and a matrix must have 16 numbers, because the
    // loop below reads that many for each joint.
    if (nj == 0 || matrices.stride != 16 || matrices.count != nj)
    {
        DaeText text = "Error: in controller " + id + ", number of joints ";
        DaeAppendInt(text, nj);
        text += " is different than number of bind pose matrices ";
        // Items of another width are no matrices, so the message counts them as 0.
        DaeAppendInt(text, matrices.stride == 16 ? matrices.count : 0);
        Message(text);
        return false;
    }
    for (int j = 0; j < nj; ++j)
    {
        ZgeAffineMatrix inverse;
        const double* m = matrices.Item(j);
        // The document writes a matrix row by row, while mData holds it column by column. The
        // translation at numbers 3, 7 and 11 lands at 12, 13 and 14: for k = 7, (7 % 4) * 4 + 7 /
        // 4 = 13.
        for (int k = 0; k < 16; ++k) inverse.mData[(k % 4) * 4 + k / 4] = m[k];
        // The document gives the inverse of the joint's bind matrix; the links and the bind pose
        // take the matrix itself.
        controller.bindMatrices.push_back(inverse.Inverse());
    }

    // The influences: vcount pairs of (joint, weight) index per control point.
    int jointOffset = -1, weightOffset = -1, stride = 0;
    DaeFloatSource weightValues;
    for (xmlNode* input = DaeFirstElement(weights->children); input; input = DaeNextElement(input))
    {
        if (!DaeIsNamed(input, "input")) continue;
        const ZString offsetText = DaeGetAttribute(input, "offset");
        const char* cursor = offsetText.Buffer();
        // An input without an offset attribute counts as offset 0.
        const int offset = cursor && *cursor ? DaeParseInt(cursor) : 0;
        // The limit keeps the stride at 65 or less, so the product of count and stride in the loop
        // below stays well within a long long.
        if (offset < 0 || offset > 64)
        {
            Message("ERROR: input offset out of range in controller " + id);
            return false;
        }
        // Inputs of other semantics count too, as they take up a place in v: with offsets 0, 1 and
        // 2 the stride is 3 even if only the first two are used.
        stride = offset + 1 > stride ? offset + 1 : stride;
        const DaeText semantic = DaeAttributeText(input, "semantic");
        if (semantic == "JOINT")
            jointOffset = offset;
        else if (semantic == "WEIGHT")
        {
            weightOffset = offset;
            DaeReadFloatSource(ControllerSource(skin, input), weightValues);
        }
    }
    if (jointOffset < 0 || weightOffset < 0)
    {
        Message("ERROR in Controller, could not find JOINT or WEIGHT");
        return false;
    }
    ZDynamicArrayTemplate<int> counts{64}, v{256};
    DaeParseIntArray(DaeGetContent(DaeFindChild(weights, "vcount")).Buffer(), counts);
    DaeParseIntArray(DaeGetContent(DaeFindChild(weights, "v")).Buffer(), v);
    // Sized before the loop, which indexes it by joint. A joint that moves no point keeps an empty
    // list and still gets its link in FinishSkins.
    controller.influences.resize(static_cast<size_t>(nj));
    long long at = 0;
    for (int point = 0; point < counts.GetCount(); ++point)
    {
        const int n = counts[point];
        // Checked before the run is read, so the indexing below stays inside v. With counts 2 and
        // 1 and a stride of 2, the first point takes values 0 to 3 and the second 4 and 5, so v
        // needs 6.
        if (n < 0 || at + static_cast<long long>(n) * stride > v.GetCount())
        {
            Message("ERROR: vcount and v of a skin do not agree in controller " + id);
            return false;
        }
        for (int k = 0; k < n; ++k, at += stride)
        {
            const int joint = v[static_cast<int>(at + jointOffset)];
            const int weight = v[static_cast<int>(at + weightOffset)];
            // The weight index is checked even where the joint is -1 and the pair is then dropped.
            if (joint < -1 || joint >= nj || weight < 0 || weight >= weightValues.count)
            {
                Message("ERROR: index out of range in the vertex weights of controller " + id);
                return false;
            }
            // Joint -1 is the bind shape itself: no link takes it.
            if (joint >= 0) controller.influences[static_cast<size_t>(joint)].push_back({point, weightValues.values[weight]});
        }
    }
    // One vcount entry stands for one control point; FinishSkins compares this with the mesh,
    // which may not have been found yet.
    controller.pointCount = counts.GetCount();
    return true;
}

// Targets and weights pair up by position, so their counts must agree. Unlike in ReadSkin, an
// unknown semantic ends the read.
bool ZColladaReadState::ReadMorph(xmlNode* morph, const DaeText& id, ZColladaController& controller)
{
    xmlNode* targets = DaeFindChild(morph, "targets");
    if (!targets)
    {
        Message("<targets> node not found in controller\n");
        return false;
    }
    DaeFloatSource weights;
    for (xmlNode* input = DaeFirstElement(targets->children); input; input = DaeNextElement(input))
    {
        if (!DaeIsNamed(input, "input")) continue;
        const DaeText semantic = DaeAttributeText(input, "semantic");
        if (semantic == "MORPH_TARGET" || semantic == "TARGET")
            DaeReadNames(ControllerSource(morph, input), controller.targets);
        else if (semantic == "MORPH_WEIGHT" || semantic == "WEIGHT")
        {
            DaeReadFloatSource(ControllerSource(morph, input), weights);
            // Kept as the key under which AddMorphShapes files the morph's channels.
            controller.weightsId = WithoutHash(DaeAttributeText(input, "source"));
        }
        else
        {
            Message("Error: " + semantic + " not supported in <input>");
            return false;
        }
    }
    // An empty target list must not get through: InstanceController and ControllerGeometry take it
    // to mean that a controller has no morph.
    if (controller.targets.empty() || weights.count != static_cast<int>(controller.targets.size()))
    {
        DaeText text = "Error: in controller " + id + ", number of targets ";
        DaeAppendInt(text, static_cast<long long>(controller.targets.size()));
        text += " is different than number of weights ";
        DaeAppendInt(text, weights.count);
        Message(text);
        return false;
    }
    for (int i = 0; i < weights.count; ++i) controller.weights.push_back(weights.values[i]);
    return true;
}

// Follows sources from id down to a mesh, for example from a skin to the morph it is built on and
// on to that morph's base. The morph argument works both ways: one set by the caller is kept,
// otherwise it becomes the first controller on the way that has targets.
const ZColladaLibraryItem* ZColladaReadState::ControllerGeometry(const DaeText& id, const ZColladaController*& morph)
{
    DaeText source = id;
    // The limit also ends a chain that loops back on itself. The eight lookups leave room for
    // seven controllers below the instanced one, with the mesh found by the last.
    for (int depth = 0; depth < kMaxControllerChain; ++depth)
    {
        const auto geometry = attributes.find(source);
        if (geometry != attributes.end())
        {
            if (geometry->second.attribute->GetAttributeType() == ZVyxNodeAttribute::eMESH) return &geometry->second;
            break;
        }
        const auto controller = controllers.find(source);
        if (controller == controllers.end()) break;
        if (!controller->second.targets.empty() && !morph) morph = &controller->second;
        source = controller->second.source;
    }
    Message("Library not found for controller target: " + id);
    return nullptr;
}

bool ZColladaReadState::InstanceController(xmlNode* instance, ZVyxNode* node)
{
    const DaeText id = DaeText(DaeGetUrl(instance).fragment.Buffer());
    const auto found = controllers.find(id);
    if (found == controllers.end())
    {
        Message(DaeText("Library not found: ") + DaeGetUrl(instance).url.Buffer());
        return false;
    }
    // The controller's own morph comes first; with null here, ControllerGeometry looks for one
    // further down the chain.
    const ZColladaController* morph = found->second.targets.empty() ? nullptr : &found->second;
    const ZColladaLibraryItem* geometry = ControllerGeometry(found->second.source, morph);
    if (!geometry || !InstanceAttribute(instance, node, *geometry, false)) return false;
    // Links need every joint's node: they are made once the scene is read.
    pendingSkins.push_back({node, &found->second, morph, id});
    return true;
}

// The maps are tried in order, and the first hit wins: for 'arm', a node with that id comes before
// one with that sid, and that before one merely named so.
ZVyxNode* ZColladaReadState::JointNode(const DaeText& name)
{
    for (const DaeIdMap<ZVyxNode*>* map : {&nodesById, &nodesBySid, &nodesByName})
    {
        const auto found = map->find(name);
        if (found != map->end()) return found->second;
    }
    return nullptr;
}

// Call it once all nodes are read and before RemoveMorphTargetNodes, which uses the jointNodes and
// morphTargets gathered here. A joint that is not found costs its link and a warning; a link that
// cannot be made or a failing morph ends the work with false.
bool ZColladaReadState::FinishSkins()
{
    for (const ZColladaPendingSkin& pending : pendingSkins)
    {
        ZVyxMesh* mesh = pending.node->GetMesh();
        if (!mesh) continue;
        const ZColladaController& controller = *pending.controller;
        if (controller.skin)
        {
            if (controller.pointCount != mesh->GetControlPointCount())
                Message("Warning: the skin " + pending.id + " weighs another number of points than its mesh has");
            // The pose is optional: where none could be made, the links are still added and the
            // pose entries are skipped.
            ZVyxPose* pose = manager->CreatePose(pending.id.c_str(), true);
            for (size_t j = 0; j < controller.joints.size(); ++j)
            {
                ZVyxNode* joint = JointNode(controller.joints[j]);
                if (!joint)
                {
                    Message("Warning: joint " + controller.joints[j] + " not found for controller " + pending.id);
                    continue;
                }
                ZVyxLink* link = manager->CreateLink();
                if (!link) return false;
                link->SetLinkMode(ZVyxLink::eTOTAL1);
                link->SetLink(joint);
                // The two matrices together fix the bind: bindShape places the mesh and
                // bindMatrices[j] the joint at the moment they were tied.
                link->SetTransformMatrix(controller.bindShape);
                link->SetTransformLinkMatrix(controller.bindMatrices[j]);
                // Where the point counts differ, influences past the mesh's last point are dropped
                // here, and points the skin does not mention stay without weights.
                for (const ZColladaInfluence& influence : controller.influences[j])
                    if (influence.point < mesh->GetControlPointCount()) link->AddControlPointIndex(influence.point, influence.weight);
                mesh->AddLink(link);
                // Keeps RemoveMorphTargetNodes from destroying a node that this link and the pose
                // refer to.
                jointNodes.insert(joint);
                if (pose) pose->Add(joint->GetName(), joint, ZgeMatrix(controller.bindMatrices[j].mData), false);
            }
            if (pose)
            {
                pose->Add(pending.node->GetName(), pending.node, ZgeMatrix(controller.bindShape.mData), false);
                scene->AddPose(pose);
            }
        }
        // Works on the same mesh as the links above, so a skin built on a morph ends up with both.
        if (pending.morph && !AddMorphShapes(pending.node, mesh, *pending.morph)) return false;
    }
    return true;
}

// Adds one shape for each distinct usable target, and one channel entry for each mention of it.
// The target's position in the morph is kept in the entry, since skipped targets make the list
// shorter than the morph's.
bool ZColladaReadState::AddMorphShapes(ZVyxNode* node, ZVyxMesh* mesh, const ZColladaController& morph)
{
    // Each target's entry in the morph's channels, -1 for a target left out.
    DaeIdMap<long long> named;
    // Morphs with the same weights source, and repeated instances of one morph, append to the same
    // list. Entries may therefore be there already, which is why named holds positions in channels
    // and not target numbers.
    ZHookVector<ZColladaMorphChannel>& channels = morphChannels[morph.weightsId];
    for (size_t t = 0; t < morph.targets.size(); ++t)
    {
        const DaeText& target = morph.targets[t];
        // A weight of 1 is the whole shape: the channel is in percent.
        const double weight = t < morph.weights.size() && std::isfinite(morph.weights[t]) ? morph.weights[t] * 100.0 : 0.0;
        const auto seen = named.find(target);
        if (seen != named.end())
        {
            // The blend adds every entry's weighted target: a target named twice weighs the sum.
            if (seen->second < 0) continue;
            // The reference is last used while the new entry is being built; push_back may move
            // the entries, so it must not be used after that.
            ZColladaMorphChannel& first = channels[static_cast<size_t>(seen->second)];
            first.shared = true;
            // With weights 0.25 and 0.5 for the same target, the channel stands at 25 after the
            // first and at 75 after the second.
            mesh->SetDefaultShapeChannel(first.shape, mesh->GetDefaultShapeChannel(first.shape) + weight);
            channels.push_back({node, static_cast<int>(t), first.shape, weight, true});
            continue;
        }
        // Entered as left out until the shape exists, so a target skipped below for its point
        // count is passed over quietly when it is named again.
        named.emplace(target, -1);
        const auto found = attributes.find(target);
        if (found == attributes.end() || found->second.attribute->GetAttributeType() != ZVyxNodeAttribute::eMESH)
        {
            Message("ERROR: morph target " + target + " is no geometry of the document");
            return false;
        }
        ZVyxMesh* source = static_cast<ZVyxMesh*>(found->second.attribute);
        // The shape is filled point by point against the base, so equal counts are required. This
        // costs the one target, whereas a target that is no mesh fails the whole morph.
        if (source->GetControlPointCount() != mesh->GetControlPointCount())
        {
            Message("Warning: morph target " + target + " has another number of points than its base; it is left out");
            continue;
        }
        ZVyxShape* shape = manager->CreateShape();
        if (!shape) return false;
        shape->InitControlPoints(source->GetControlPointCount());
        for (int i = 0; i < source->GetControlPointCount(); ++i)
        {
            // Works on a copy: the target's library mesh stays as read, for other instances of the
            // morph to use.
            ZgeTVector point = source->GetControlPoints()[i];
            if (morph.offsets)
                for (int c = 0; c < 3; ++c) point[c] += mesh->GetControlPoints()[i][c];
            shape->GetControlPoints()[i] = point;
        }
        // Our writer names a target's geometry after the shape, with "-lib" after it.
        DaeText name = target;
        // 'smile-lib' becomes 'smile'; a target called just '-lib' keeps its name, which would
        // otherwise be empty.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, "-lib") == 0) name.resize(name.size() - 4);
        const int index = mesh->AddShape(shape, ObjectName(name.c_str()).c_str());
        if (index < 0)
        {
            Message("ERROR: could not add shape " + target + " to mesh " + node->GetName());
            return false;
        }
        if (t < morph.weights.size() && std::isfinite(morph.weights[t])) mesh->SetDefaultShapeChannel(index, weight);
        // Taken before the push below, so that the size is the position the new entry gets.
        named[target] = static_cast<long long>(channels.size());
        channels.push_back({node, static_cast<int>(t), index, weight, false});
        // Reached only by targets that became shapes, so a node showing a target that was left out
        // is not removed for it.
        morphTargets.insert(target);
    }
    return true;
}

// Relies on the sets filled by FinishSkins: run earlier, it would find no morph targets and remove
// nothing.
void ZColladaReadState::RemoveMorphTargetNodes()
{
    // Nodes that hold nothing but a morph target's geometry go (the shapes keep it), each
    // named; one placed by a transform of its own, or holding others, shows it and stays.
    for (const auto& shown : geometryInstances)
    {
        ZVyxNode* node = shown.second;
        if (!morphTargets.count(shown.first) || node->GetChildCount() > 0 || jointNodes.count(node) ||
            placedNodes.count(node))
            continue;
        // The message comes first because it needs the node's name, which is gone once the node is
        // destroyed.
        Message(DaeText("Warning: node ") + node->GetNameWithoutPrefix().Buffer() + " shows only the morph target " +
                shown.first + " and is left out");
        // Detached before it is destroyed, so that the parent's list of children does not keep a
        // node that no longer exists.
        if (ZVyxNode* parent = node->GetParent()) parent->RemoveChild(node);
        manager->DestroyNode(node, true);
    }
}
} // namespace vyxplugins_200602
