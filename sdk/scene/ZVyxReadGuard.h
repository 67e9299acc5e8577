#pragma once
// What a read (VYX through the importer, OBJ, DXF, COLLADA, the motion formats) made, taken out
// again when the read is refused: the nodes it hung under the caller's scene or kept apart, their attributes, and the
// materials, textures, links, shapes, poses, videos and generic nodes the manager made since the
// read began, so that a refused file leaves the caller's scene and manager as they were.
namespace vyxplugins_200602
{
class ZVyxScene;
class ZVyxSdkManager;

class ZVyxReadGuard
{
public:
    ZVyxReadGuard(ZVyxSdkManager* manager, ZVyxScene* scene);
    // A read that ended without Keep(true) is refused.
    ~ZVyxReadGuard() { Keep(false); }
    ZVyxReadGuard(const ZVyxReadGuard&) = delete;
    ZVyxReadGuard& operator=(const ZVyxReadGuard&) = delete;
    // The read's answer; when it is false (the first time), what the read made is destroyed.
    bool Keep(bool read);

private:
    // The manager keeps each kind in the order made, and removals keep that order: what the
    // read made lies behind the last object held before it.
    enum EKind
    {
        eNodes,
        eAttributes,
        eShapes,
        eLinks,
        ePoses,
        eMaterials,
        eTextures,
        eVideos,
        eGenericNodes,
        eKindCount
    };
    int Count(int kind) const;
    const void* At(int kind, int index) const;
    void Destroy(int kind, int index) const;
    // The index of the first object of the kind the read made; -1 when the held ones moved.
    int FirstMade(int kind) const;
    void DestroyMade(int kind, int first) const;
    void TakeOutNodes(int first) const;

    ZVyxSdkManager* mManager;
    ZVyxScene* mScene;
    int mScenePoses = 0;
    bool mDone = false;
    int mCount[eKindCount] = {};
    const void* mLast[eKindCount] = {};
};
} // namespace vyxplugins_200602
