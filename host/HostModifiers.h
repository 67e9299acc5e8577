#pragma once
// The stand-in host's deforming modifiers: skin (bones, bind transforms and per-point weights,
// with its export interface 0x10000 and import-data interface 0x20000) and morph (100 channels
// of target points and weights). Both deform the mesh when the node is evaluated.
#include "host/HostGeometry.h"

#include <string>
#include <utility>
#include <vector>

namespace orvhost
{
inline constexpr Class_ID kSkinModifierClass{0x0095C723, 0x00015666};
inline constexpr Class_ID kMorphModifierClass{0x17BB6854, 0xA5CBA2A3};
inline constexpr uint32_t kSkinInterface = 0x10000;
inline constexpr uint32_t kSkinImportInterface = 0x20000;
inline constexpr int kMorphChannels = 100;
inline constexpr Class_ID kCarnixModifierClass{0x100, 0};
inline constexpr uint32_t kCarnixExportInterface = 0x100100;
inline constexpr uint32_t kCarnixImportInterface = 0x100101;

// A modifier's interfaces by id; null for an id it does not have.
void* GetModifierInterface(Modifier* modifier, uint32_t id);

class ISkinContextData
{
public:
    virtual ~ISkinContextData() = default;
    virtual int GetNumPoints() const = 0;
    virtual int GetNumAssignedBones(int point) const = 0;
    virtual int GetAssignedBone(int point, int j) const = 0;
    virtual float GetBoneWeight(int point, int j) const = 0;
};

class ISkin
{
public:
    virtual ~ISkin() = default;
    virtual int GetNumBones() const = 0;
    virtual INode* GetBone(int i) const = 0;
    // False for a bone or node the skin does not hold.
    virtual bool GetBoneInitTM(INode* bone, Matrix3& out, bool objectOffset) const = 0;
    virtual bool GetSkinInitTM(INode* node, Matrix3& out, bool objectOffset) const = 0;
    virtual ISkinContextData* GetContextInterface(INode* node) = 0;
};

class ISkinImportData
{
public:
    virtual ~ISkinImportData() = default;
    virtual bool AddBoneEx(INode* bone, int update) = 0;
    virtual bool SetSkinBaseTm(INode* node, const Matrix3& tm) = 0;
    virtual bool SetBoneTm(INode* bone, const Matrix3& objectTm, const Matrix3& nodeTm) = 0;
    // False when the lists differ in length or name a bone the skin does not hold.
    virtual bool AddWeights(INode* node, int vertex, const std::vector<INode*>& bones,
                            const std::vector<float>& weights) = 0;
};

class SkinModifier : public DeformModifier, public ISkin, public ISkinImportData, public ISkinContextData
{
public:
    SkinModifier() : DeformModifier(kSkinModifierClass) {}
    void Deform(INode* node, TimeValue t, MNMesh& mesh) const override;

    int GetNumBones() const override { return int(bones.size()); }
    INode* GetBone(int i) const override { return i >= 0 && i < GetNumBones() ? bones[size_t(i)] : nullptr; }
    bool GetBoneInitTM(INode* bone, Matrix3& out, bool objectOffset) const override;
    bool GetSkinInitTM(INode* node, Matrix3& out, bool objectOffset) const override;
    ISkinContextData* GetContextInterface(INode*) override { return this; }

    bool AddBoneEx(INode* bone, int update) override;
    bool SetSkinBaseTm(INode* node, const Matrix3& tm) override;
    bool SetBoneTm(INode* bone, const Matrix3& objectTm, const Matrix3& nodeTm) override;
    bool AddWeights(INode* node, int vertex, const std::vector<INode*>& boneList,
                    const std::vector<float>& weights) override;

    int GetNumPoints() const override { return int(points.size()); }
    int GetNumAssignedBones(int point) const override;
    int GetAssignedBone(int point, int j) const override;
    float GetBoneWeight(int point, int j) const override;

    std::vector<INode*> bones;
    std::vector<Matrix3> boneInitTMs; // per bone, world at bind
    Matrix3 baseTM;                   // the skinned object's world at bind
    // Per point: (bone index, weight) pairs.
    std::vector<std::vector<std::pair<int, float>>> points;
};

struct MorphChannel
{
    bool inUse = false, active = false;
    std::string name;
    std::vector<Point3> points; // target points in the target object's space
    std::vector<Point3> deltas;
    std::vector<double> pointWeights;
    INode* target = nullptr;
    float weight = 0.0f; // percent
    float minLimit = 0.0f, maxLimit = 100.0f;
    // The weight controller of the channel's parameter block (a float controller); null until
    // animated.
    std::shared_ptr<AnimControl> weightController;
};

class MorphModifier : public DeformModifier
{
public:
    MorphModifier() : DeformModifier(kMorphModifierClass) {}
    // Each active channel whose point count is the mesh's adds weight% of (target - point).
    void Deform(INode* node, TimeValue t, MNMesh& mesh) const override;
    MorphChannel channels[kMorphChannels];
};
// One vertex of a Carnix context: rigid (type 1, one bone) or blended (type 5, bones and
// weights). The vertex interface is the vertex itself.
class CarnixVertex
{
public:
    int GetType() const { return type; }
    INode* GetBone() const { return bones.empty() ? nullptr : bones[0]; }
    int GetNumBones() const { return int(bones.size()); }
    INode* GetBone(int j) const { return j >= 0 && j < GetNumBones() ? bones[size_t(j)] : nullptr; }
    float GetWeight(int j) const { return j >= 0 && j < GetNumBones() ? weights[size_t(j)] : 0.0f; }
    void SetBone(INode* bone);
    void AddBone(INode* bone, float weight, bool clearFirst);
    int type = 1;
    std::vector<INode*> bones;
    std::vector<float> weights;
};

// The Carnix add-on's modifier with its export (0x100100) and import (0x100101) interfaces;
// one context per modifier.
class CarnixModifier : public DeformModifier
{
public:
    CarnixModifier() : DeformModifier(kCarnixModifierClass) {}
    void Deform(INode* node, TimeValue t, MNMesh& mesh) const override;

    // Export interface.
    CarnixModifier* GetContext(INode*) { return hasContext ? this : nullptr; }
    void ReleaseContext(CarnixModifier*) {}
    bool GetInitNodeTM(INode* node, Matrix3& out) const;
    // Import interface: the two set-up calls, counted.
    void SetUpFirst(void*, int) { ++setUps; }
    void SetUpSecond(void*, int) { ++setUps; }
    // Context.
    void SetRigidVertices(bool on) { rigidVertices = on; }
    int GetNumVertices() const { return int(vertices.size()); }
    // Null outside the vertices, or for the vertex the test refuses.
    CarnixVertex* GetVertexInterface(int i);
    // Import: the vertex of that type, made when missing; null when refused.
    CarnixVertex* GetVertexInterface(int i, int type);
    void ReleaseVertexInterface(CarnixVertex*) {}

    std::vector<CarnixVertex> vertices;
    // Bind transforms of the skinned node and of its bones.
    std::vector<std::pair<INode*, Matrix3>> initTMs;
    bool hasContext = true;
    bool rigidVertices = false;
    int setUps = 0;
    int refuseVertex = -1; // a vertex whose interface is refused
};
} // namespace orvhost
