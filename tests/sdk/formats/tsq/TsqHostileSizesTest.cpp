// Hostile TSQ files read into a scene, measured by what the read allocates rather than by the
// clock: many sibling objects, many faces, counts far beyond what the chunk holds. Each is read
// or refused, and what it allocates stays a multiple of the file.
#include "TsqExchangeFixture.h"
#include "TsqTestSupport.h"
#include "tests/support/CountingHooks.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace tsqtest;
using namespace vyxplugins_200602;

class TsqHostileSizes : public TsqExchangeFixture
{
};

Bytes TsqRepeated(int n, const std::function<Bytes(int)>& part)
{
    Bytes out;
    for (int i = 0; i < n; ++i)
    {
        const Bytes p = part(i);
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// A point array that declares count points and holds the three of a triangle.
Bytes TsqPoints(uint16_t count)
{
    return Chunk(POINT_ARRAY, {U16(count), F32(0), F32(0), F32(0), F32(1), F32(0), F32(0), F32(0), F32(1), F32(0)});
}
Bytes TsqFaces(uint16_t count, int held)
{
    return Chunk(FACE_ARRAY, {U16(count), TsqRepeated(held, [](int) { return Cat({U16(0), U16(1), U16(2), U16(7)}); })});
}
Bytes TsqObject(const std::string& name, const Bytes& mesh)
{
    return Chunk(NAMED_OBJECT, {Str(name), Chunk(N_TRI_OBJECT, {mesh})});
}
Bytes TsqFile(const Bytes& objects)
{
    return Chunk(M3DMAGIC, {Chunk(MDATA, {objects})});
}

TEST_F(TsqHostileSizes, EachIsReadOrRefusedInMemoryBoundedByTheFile)
{
    const Bytes triangle = Cat({TsqPoints(3), TsqFaces(1, 1)});
    // The lists of a mesh grow a block at a time: what is allocated counts each growth whole,
    // which makes many faces cost a few hundred bytes a byte.
    const struct
    {
        const char* name;
        Bytes file;
        bool reads;
        int nodes;
        size_t perByte; // what the read may allocate for each byte of the file
    } cases[] = {
        {"2k sibling meshes", TsqFile(TsqRepeated(2000, [&](int i) { return TsqObject("o" + std::to_string(i), triangle); })), true, 2000, 1024},
        {"20k sibling empty objects", TsqFile(TsqRepeated(20000, [](int i) { return Chunk(NAMED_OBJECT, {Str("e" + std::to_string(i))}); })), true, 0, 64},
        {"20k faces on 3 points", TsqFile(TsqObject("m", Cat({TsqPoints(3), TsqFaces(20000, 20000)}))), true, 1, 256},
        {"65535 points declared, 3 held", TsqFile(TsqObject("m", Cat({TsqPoints(65535), TsqFaces(1, 1)}))), false, 0, 64},
        {"65535 faces declared, 1 held", TsqFile(TsqObject("m", Cat({TsqPoints(3), TsqFaces(65535, 1)}))), false, 0, 64},
        // The track stands outside any node of the keyframe data: the scene is read without it.
        {"key count 2^32 - 1 in a short track",
         Chunk(M3DMAGIC, {Chunk(MDATA, {TsqObject("m", triangle)}),
                          Chunk(KFDATA, {Chunk(POS_TRACK_TAG, {U16(0), U32(0), U32(0), U32(0xFFFFFFFF), U32(0), U16(0), F32(1), F32(2), F32(3)})})}),
         true, 1, 512},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf("h.tsq");
        WriteBytes(path, c.file);
        ZVyxScene* scene = mManager->CreateScene();
        ZVyxReaderTSQ reader(mManager);
        ASSERT_TRUE(reader.FileOpen(path.c_str()));
        ZStreamOptionstsq options;
        options.SetOptionValue(ZStreamOptionstsq::eCreateReferenceNode, 0);
        size_t allocated = 0;
        bool read = false;
        {
            vyxtest::CountingHooks hooks;
            read = reader.Read(scene, &options);
            for (size_t n : vyxtest::CountingHooks::sSizes) allocated += n;
        }
        EXPECT_EQ(read, c.reads) << reader.GetStatusText();
        if (!c.reads)
        {
            EXPECT_EQ(reader.GetStatusCode(), ZVyxReader::eFileCorrupted);
        }
        EXPECT_EQ(scene->GetRootNode()->GetChildCount(true), c.nodes);
        EXPECT_LT(allocated, c.perByte * c.file.size() + (1u << 20)) << allocated;
        Unload();
        ClearErrorstsq();
    }
}
} // namespace
