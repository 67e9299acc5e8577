#pragma once
// The names the VYX writers give the scene's nodes in a file. A file finds a node by its name, so
// two nodes of one name would come back as one: for the length of a write every node whose name
// an earlier written node already has takes a free name, and gets its own back afterwards.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/base/ZString.h"

namespace vyxplugins_200602
{
class ZVyxNode;
class ZVyxScene;

class ZVyxWrittenNames : public vyxplugins_200602_ZBaselib::ZHookAllocated
{
public:
    // Renames, in the scene, the nodes whose names are taken: the producer cameras and the camera
    // switcher keep theirs (readers know them by name), then the nodes below the root in order.
    explicit ZVyxWrittenNames(ZVyxScene* scene);
    // Gives each renamed node its own name back.
    ~ZVyxWrittenNames();
    ZVyxWrittenNames(const ZVyxWrittenNames&) = delete;
    ZVyxWrittenNames& operator=(const ZVyxWrittenNames&) = delete;

    int GetRenamedCount() const { return mRenamed.GetCount(); }
    // One line per renamed node, "Node name taken, written as another: <own> -> <in the file>";
    // empty when none was renamed.
    vyxplugins_200602_ZBaselib::ZString GetReport() const;

private:
    struct Renamed
    {
        ZVyxNode* mNode;
        vyxplugins_200602_ZBaselib::ZString mOwnName;
    };
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<Renamed*> mRenamed{16};
};
} // namespace vyxplugins_200602
