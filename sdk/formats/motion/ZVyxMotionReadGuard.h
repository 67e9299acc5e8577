#pragma once
// What a motion read made, taken out again when the read is refused: the nodes appended under
// the scene's root and every node and attribute the manager made since the read began (a
// skeleton refused for its names never reaches the root), so that a refused file leaves the
// caller's scene and manager as they were.
#include "sdk/base/ZString.h"
#include "sdk/scene/ZVyxAddedNodes.h"

namespace vyxplugins_200602
{
class ZVyxNode;
class ZVyxNodeAttribute;
class ZVyxScene;
class ZVyxSdkManager;

class ZVyxMotionReadGuard
{
public:
    explicit ZVyxMotionReadGuard(ZVyxScene* scene);
    // A read that ended without Keep(true) is refused.
    ~ZVyxMotionReadGuard() { Keep(false); }
    ZVyxMotionReadGuard(const ZVyxMotionReadGuard&) = delete;
    ZVyxMotionReadGuard& operator=(const ZVyxMotionReadGuard&) = delete;
    // The read's answer; when it is false (the first time), what the read made is destroyed.
    bool Keep(bool read);

private:
    void TakeOut();

    ZVyxSdkManager* mManager = nullptr;
    ZVyxAddedNodes mAdded;
    bool mDone = false;
    // The manager keeps its objects in the order made, and removals keep that order: what the
    // read made lies behind the last object held before it.
    int mNodes = 0;
    int mAttributes = 0;
    ZVyxNode* mLastNode = nullptr;
    ZVyxNodeAttribute* mLastAttribute = nullptr;
};

// A report of several lines ("Duplicate names found in f.bvh:" and a name a line) as one line, the
// names after the title with blanks between: the status text of a refusal that has one.
vyxplugins_200602_ZBaselib::ZString OneLineReport(const vyxplugins_200602_ZBaselib::ZString& report);
} // namespace vyxplugins_200602
