// A handle made under an earlier handle pool answers invalid under a later one, even where the
// earlier pool's cell still reads as it did; a plug that outlived that pool gets a new handle.
#include "sdk/object/ZHandle.h"
#include "sdk/object/ZPlug.h"

#include "tests/support/CountingHooks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Holds every block given back until the end of its life, so a freed pool block keeps its cells.
struct HeldFrees
{
    static inline std::vector<void*> sHeld;
    vyxtest::CountingHooks mRestore; // puts the previous hooks back at the end

    HeldFrees() { ZSetFreeHandler(&Hold); }
    ~HeldFrees()
    {
        for (void* p : sHeld)
            std::free(p);
        sHeld.clear();
    }
    static void Hold(void* p) { sHeld.push_back(p); }
};
} // namespace

TEST(ZHandleStaleTest, HandleOfAnEarlierPoolAnswersInvalid)
{
    ASSERT_EQ(ZHandlePool::GetGlobal(), nullptr);
    HeldFrees held;
    ASSERT_TRUE(ZHandlePool::CreateGlobal());
    ZPlug* plug = new ZPlug;
    HdlZObject old(plug);
    ASSERT_EQ(old.Get(), plug);
    const ZHandleCell* cell = old.GetCell();
    ZHandlePool::DestroyGlobal(); // the plug lives on; its cell is held, serial unchanged
    ASSERT_EQ(cell->GetSerial(), old.GetSerial());

    ASSERT_TRUE(ZHandlePool::CreateGlobal());
    EXPECT_FALSE(old.IsValid());
    EXPECT_EQ(old.Get(), nullptr);
    EXPECT_EQ(old.GetInterface(kInterfaceZPlug), nullptr);

    // The plug that outlived the earlier pool takes a cell of the current one, and gives it back.
    HdlZObject fresh(plug);
    EXPECT_EQ(fresh.Get(), plug);
    EXPECT_NE(fresh.GetCell(), cell);
    delete plug;
    EXPECT_FALSE(fresh.IsValid());
    EXPECT_EQ(fresh.GetCell()->GetSerial(), ZHandlePool::kFreeMarker);
    ZHandlePool::DestroyGlobal();
}
