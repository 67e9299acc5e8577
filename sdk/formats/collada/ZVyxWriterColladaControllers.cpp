// The deformers of a mesh: a skin controller for its links, a morph controller for its shapes
// with one target geometry and node per shape.
#include "sdk/formats/collada/ZColladaBuilderInternal.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxShape.h"

#include <libxml/tree.h>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

// The controller's deformer element ("skin" or "morph") over the mesh's geometry.
xmlNode* ZColladaBuilder::AddController(const DaeText& id, const char* kind, const DaeText& base)
{
    xmlNode* controller = DaeAddChild(Library(eControllers), "controller");
    DaeSetAttribute(controller, "id", id.c_str());
    xmlNode* deformer = DaeAddChild(controller, kind);
    DaeSetAttribute(deformer, "source", ("#" + base + "-lib").c_str());
    return deformer;
}

bool ZColladaBuilder::WriteSkinController(ZVyxMesh* mesh, const DaeText& base)
{
    const DaeText id = base + "Controller";
    xmlNode* skin = AddController(id, "skin", base);
    // A mesh with shapes is skinned after its morph: the skin deforms the morph controller, so
    // the one instance of the skin shows both.
    if (skin && mesh->GetShapeCount() > 0) DaeSetAttribute(skin, "source", ("#" + base + "-lib-morph").c_str());
    ZVyxLink* first = mesh->GetLink(0);
    // The first link's mode is the skin's, as the deformation reads it. A COLLADA skin sums its
    // weighted joints: normalized weights are written divided by their sum, total-1 weights as
    // they are; additive links, each applied over the one before, it cannot hold.
    const int mode = first ? first->GetLinkMode() : ZVyxLink::eTOTAL1;
    ZVyxNode* owner = mesh->GetNode(0);
    const DaeText name = owner ? DaeText(owner->GetNameWithoutPrefix().Buffer()) : base; // the user's, not the id
    if (mode == ZVyxLink::eADDITIVE)
        Log("Warning: the skin of " + name +
            " is additive, which COLLADA cannot hold: its weights are written as those of a skin that sums them.");
    DaeAddChild(skin, "bind_shape_matrix", DaeMatrixToText(first ? first->GetTransformMatrix() : ZgeAffineMatrix()).c_str());

    // The links with a bone, in order; a joint's index is its place in this list.
    ZDynamicArrayTemplate<ZVyxLink*> joints;
    ZStringList jointNames;
    ZDynamicArrayTemplate<ZgeMatrix> inverseBinds;
    bool warned = false;
    for (int l = 0; l < mesh->GetLinkCount(); ++l)
    {
        ZVyxLink* link = mesh->GetLink(l);
        ZVyxNode* bone = link ? link->GetLink() : nullptr;
        if (!bone)
        {
            if (!warned) Log("Warning: Not able to export all links for mesh " + name);
            warned = true;
            continue;
        }
        joints.Add(link);
        jointNames.Add(mNames.Of(bone, bone->GetNameWithoutPrefix().Buffer()).c_str());
        // COLLADA order: rows with the translation in the fourth column.
        inverseBinds.Add(ZgeMatrix(link->GetTransformLinkMatrix().Inverse().mData).Transpose());
    }
    const DaeText jointsId = id + "-Joints", matricesId = id + "-Matrices", weightsId = id + "-Weights";
    DaeAddNameSource(skin, jointsId.c_str(), jointNames, "name");
    DaeAddMatrixSource(skin, matricesId.c_str(), inverseBinds.Data(), inverseBinds.GetCount());

    // Influences per control point, joints in list order, each link's last weight for a point:
    // counted first, then placed straight into their point's run.
    const int pointCount = mesh->GetControlPointCount();
    const int jointCount = joints.GetCount();
    ZHookBuffer<int> stamp = ZMakeHookBuffer<int>(pointCount), last = ZMakeHookBuffer<int>(pointCount);
    ZHookBuffer<long long> start = ZMakeHookBuffer<long long>(static_cast<size_t>(pointCount) + 1);
    if (!stamp || !last || !start) return false;
    for (int j = 0; j < pointCount; ++j)
    {
        stamp[j] = -1;
        start[j + 1] = 0;
    }
    start[0] = 0;
    auto valid = [pointCount](const int* indices, const double* weights, int k) {
        return weights && indices[k] >= 0 && indices[k] < pointCount;
    };
    for (int l = 0; l < jointCount; ++l)
    {
        const int* indices = joints[l]->GetControlPointIndices();
        const double* weights = joints[l]->GetControlPointWeights();
        for (int k = 0; k < joints[l]->GetControlPointIndicesCount(); ++k)
            if (valid(indices, weights, k) && stamp[indices[k]] != l)
            {
                stamp[indices[k]] = l;
                ++start[indices[k] + 1];
            }
    }
    for (int j = 0; j < pointCount; ++j)
        start[j + 1] += start[j];
    const long long total = start[pointCount];
    struct Influence
    {
        int joint;
        double weight;
    };
    ZHookBuffer<Influence> influences = ZMakeHookBuffer<Influence>(static_cast<size_t>(total));
    ZHookBuffer<long long> next = ZMakeHookBuffer<long long>(pointCount);
    if (!influences || !next || total > 0x3ffffffe) return false;
    for (int j = 0; j < pointCount; ++j)
    {
        next[j] = start[j];
        stamp[j] = -1;
    }
    for (int l = 0; l < jointCount; ++l)
    {
        const int n = joints[l]->GetControlPointIndicesCount();
        const int* indices = joints[l]->GetControlPointIndices();
        const double* weights = joints[l]->GetControlPointWeights();
        for (int k = 0; k < n; ++k)
            if (valid(indices, weights, k))
            {
                stamp[indices[k]] = l;
                last[indices[k]] = k; // a point listed twice takes its later weight
            }
        for (int k = 0; k < n; ++k)
        {
            if (!valid(indices, weights, k) || stamp[indices[k]] != l) continue;
            const int p = indices[k];
            stamp[p] = -2 - l; // placed
            influences[next[p]++] = Influence{l, weights[last[p]]};
        }
    }

    if (mode == ZVyxLink::eNORMALIZE)
        for (int j = 0; j < pointCount; ++j)
        {
            double sum = 0.0;
            for (long long c = start[j]; c < start[j + 1]; ++c) sum += influences[c].weight;
            if (sum != 0.0 && sum != 1.0)
                for (long long c = start[j]; c < start[j + 1]; ++c) influences[c].weight /= sum;
        }
    ZDynamicArrayTemplate<double> weights;
    if (weights.SetCapacity(static_cast<int>(total) + 1) < total + 1) return false;
    weights.Add(1.0);
    DaeText vcount, v;
    vcount.reserve(static_cast<size_t>(pointCount) * 3);
    v.reserve(static_cast<size_t>(total) * 12);
    for (int j = 0; j < pointCount; ++j)
    {
        if (j) vcount += ' ';
        DaeAppendInt(vcount, start[j + 1] - start[j]);
        for (long long c = start[j]; c < start[j + 1]; ++c)
        {
            if (!v.empty()) v += ' ';
            DaeAppendInt(v, influences[c].joint);
            v += ' ';
            DaeAppendInt(v, weights.GetCount());
            weights.Add(influences[c].weight);
        }
    }
    DaeAddNamedFloatSource(skin, weightsId.c_str(), nullptr, 0, weights.Data(), weights.GetCount());
    xmlNode* jointsElement = DaeAddChild(skin, "joints");
    DaeAddInput(jointsElement, "JOINT", jointsId.c_str(), -1, -1);
    DaeAddInput(jointsElement, "INV_BIND_MATRIX", matricesId.c_str(), -1, -1);
    xmlNode* vertexWeights = DaeAddChild(skin, "vertex_weights");
    DaeSetIntAttribute(vertexWeights, "count", pointCount);
    DaeAddInput(vertexWeights, "JOINT", jointsId.c_str(), 0, -1);
    DaeAddInput(vertexWeights, "WEIGHT", weightsId.c_str(), 1, -1);
    DaeAddChild(vertexWeights, "vcount", vcount.c_str());
    return DaeAddChild(vertexWeights, "v", v.c_str()) != nullptr;
}

bool ZColladaBuilder::WriteMorphController(ZVyxMesh* mesh, const DaeText& base)
{
    const DaeText id = base + "-lib-morph";
    xmlNode* morph = AddController(id, "morph", base);
    // The targets are whole shapes, which is what NORMALIZED means (RELATIVE would take them as offsets).
    DaeSetAttribute(morph, "method", "NORMALIZED");
    ZStringList targets;
    ZDynamicArrayTemplate<double> weights;
    for (int s = 0; s < mesh->GetShapeCount(); ++s)
    {
        ZVyxShape* shape = mesh->GetShape(s);
        if (!shape) continue;
        const DaeText& shapeBase = mNames.Of(shape, mesh->GetShapeName(s));
        targets.Add((shapeBase + "-lib").c_str());
        weights.Add(mesh->GetDefaultShapeChannel(s) * 0.01); // the channel is in percent
        if (!WriteMorphTarget(mesh, shape, shapeBase)) return false;
    }
    DaeAddNameSource(morph, (id + "-targets").c_str(), targets, "IDREF");
    const char* const weightName[] = {"WEIGHT"};
    DaeAddNamedFloatSource(morph, (id + "-weights").c_str(), weightName, 1, weights.Data(), weights.GetCount());
    xmlNode* inputs = DaeAddChild(morph, "targets");
    DaeAddInput(inputs, "MORPH_TARGET", (id + "-targets").c_str(), -1, -1);
    DaeAddInput(inputs, "MORPH_WEIGHT", (id + "-weights").c_str(), -1, -1);
    return true;
}

bool ZColladaBuilder::WriteMorphTarget(ZVyxMesh* mesh, ZVyxShape* shape, const DaeText& shapeBase)
{
    // The base mesh with the shape's points (and its normals where they match the base's),
    // built in the document only.
    xmlNode* geometry = xmlAddChild(Library(eGeometries), NewLibraryItem("geometry", shapeBase));
    xmlNode* meshElement = DaeAddChild(geometry, "mesh");
    if (!meshElement) return false;
    if (!WriteMeshSources(meshElement, mesh->GetNode(), mesh, shapeBase, shape) || !WritePolygons(meshElement, mesh, shapeBase, "", nullptr, 0))
        return false;
    mMorphTargetNodes.Add(shapeBase.c_str());
    return true;
}
} // namespace vyxplugins_200602
