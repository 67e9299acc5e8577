// The COLLADA fuzz target's run over its seeds and every committed regression.
#include "fuzz/ColladaFuzzCommon.h"
#include "sdk/io/ZMessageLog.h"
#include "tests/sdk/formats/obj/ExchangeFuzzReplay.h"

#include <gtest/gtest.h>

TEST(ColladaFuzzInputs, SeedsAndRegressionsReadCleanly)
{
    // The reader's log goes to the target's own folder, as the fuzzer sends it, not the user's.
    vyxplugins_200602::SetMessageLogFolder((exchangefuzz::Folder() + "/").c_str());
    long nodes = 0;
    EXPECT_GE(vyxtest::ReplayInputs("collada", "fuzz_collada", colladafuzz::RunColladaInput, nodes), 8);
    vyxplugins_200602::SetMessageLogFolder(nullptr);
    // transforms.dae: a, b, its child, c; zup_root.dae: the new root, n and m; mesh.dae: n;
    // looks.dae: n, cam, lamp; animated.dae: n, k; skinned.dae: j0, j1, n, f; instances.dae: the
    // new root and its six nodes (five sharing two meshes), the scene read twice.
    EXPECT_EQ(nodes, 30);
}
