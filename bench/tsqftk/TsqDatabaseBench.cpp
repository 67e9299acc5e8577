// Loading the chunk headers of a 100 MB TSQ file, and writing a 100 MB database whose chunk
// lengths all have to be patched (nodes made in memory carry no length until written).
#include "bench/BenchTemp.h"
#include "tsqftk/tsqftk.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
const int kObjects = 120;
// Each face also gets a 2-byte material entry and a 4-byte smoothing entry below, so 60,000 and
// 120,000 bytes per object. A face array's count is 16 bits, so kFaces must not pass 65,535.
const uint32_t kPoints = 50000, kFaces = 30000;
const int kNodes = 2000, kKeys = 100;

// The chunk is made together with the data structure of its tag, so callers must cast data to the
// type that goes with the tag they passed. The result belongs to the parent's tree and goes when
// the database is released.
chunktsq* Add(chunktsq* parent, uint32_t tag)
{
    chunktsq* c = nullptr;
    InitChunkAndDatatsq(&c, tag);
    AddChildtsq(parent, c);
    return c;
}

// About 115 MB: meshes with points, faces, a material group and smoothing groups, and keyframer
// nodes with position tracks.
databasetsq* MakeDatabase()
{
    databasetsq* db = nullptr;
    InitDatabasetsq(&db);
    CreateNewDatabasetsq(db, 1);
    chunktsq* mdata = nullptr; // a new mesh database has its MDATA and KFDATA
    FindChunktsq(db->root, MDATA, &mdata);
    for (int i = 0; i < kObjects; ++i)
    {
        chunktsq* obj = Add(mdata, NAMED_OBJECT);
        // Strings and arrays hung on the chunks come from the toolkit's own allocators, as
        // ReleaseDatabasetsq is the only cleanup they get.
        static_cast<stringtsq*>(obj->data)->text = tsqstrdup(("obj" + std::to_string(i)).c_str());
        chunktsq* mesh = Add(obj, N_TRI_OBJECT);
        auto* points = static_cast<pointarraytsq*>(Add(mesh, POINT_ARRAY)->data);
        points->count = kPoints;
        points->points = static_cast<pointtsq*>(tsqcalloc("bench", 0, kPoints, sizeof(pointtsq)));
        // Kept in a variable because the material and smoothing groups below are children of the
        // face array, not of the mesh.
        chunktsq* faceChunk = Add(mesh, FACE_ARRAY);
        auto* faces = static_cast<facearraytsq*>(faceChunk->data);
        faces->count = kFaces;
        faces->faces = static_cast<facetsq*>(tsqcalloc("bench", 0, kFaces, sizeof(facetsq)));
        auto* group = static_cast<msmatgrouptsq*>(Add(faceChunk, MSH_MAT_GROUP)->data);
        group->name = tsqstrdup("mat");
        group->count = kFaces;
        group->faces = static_cast<uint16_t*>(tsqcalloc("bench", 0, kFaces, 2));
        auto* smooth = static_cast<smoothgrouptsq*>(Add(faceChunk, SMOOTH_GROUP)->data);
        smooth->count = kFaces;
        smooth->groups = static_cast<uint32_t*>(tsqcalloc("bench", 0, kFaces, 4));
    }
    chunktsq* kfdata = nullptr;
    FindChunktsq(db->root, KFDATA, &kfdata);
    for (int i = 0; i < kNodes; ++i)
    {
        chunktsq* node = Add(kfdata, OBJECT_NODE_TAG);
        auto* hdr = static_cast<nodehdrtsq*>(Add(node, NODE_HDR)->data);
        hdr->name = tsqstrdup(("n" + std::to_string(i)).c_str());
        hdr->parentindex = -1;
        auto* track = static_cast<kftracktsq*>(Add(node, POS_TRACK_TAG)->data);
        track->header.keycount = kKeys;
        track->keys = static_cast<keyheadertsq*>(tsqcalloc("bench", 0, kKeys, sizeof(keyheadertsq)));
        track->values = tsqcalloc("bench", 0, kKeys, 12);
    }
    return db;
}

// Returns the root chunk's length as it stands after the write, or 0 without a root. A failure
// shows only in the toolkit's pending error, which callers check after their loop.
long Write(databasetsq* db, const std::string& path)
{
    filetsq* f = OpenFiletsq(path.c_str(), "wb");
    WriteDatabasetsq(f, db);
    CloseFiletsq(f);
    return db->root ? long(db->root->size) : 0;
}

void BM_WriteWithLengthPatching(benchmark::State& state)
{
    ClearErrorstsq();
    databasetsq* db = MakeDatabase();
    std::string path = benchtemp::Path("write.tsq");
    long bytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // every length back to "unknown", so that each chunk is patched
        std::vector<chunktsq*> stack{db->root};
        while (!stack.empty())
        {
            chunktsq* c = stack.back();
            stack.pop_back();
            // The write before left its lengths in these same chunks; without the reset, only the
            // first of the three iterations would patch them.
            c->size = 0;
            for (chunktsq* k = c->children; k; k = k->sibling)
                stack.push_back(k);
        }
        state.ResumeTiming();
        bytes = Write(db, path);
    }
    if (IsErrorPendingtsq()) state.SkipWithError("toolkit error");
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["MB"] = double(bytes) / 1e6;
    ReleaseDatabasetsq(&db);
    CloseAllFilestsq();
    unlink(path.c_str());
}
// Real time, so that waiting for the disk counts as well as CPU work.
BENCHMARK(BM_WriteWithLengthPatching)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_LoadHeaders(benchmark::State& state)
{
    ClearErrorstsq();
    std::string path = benchtemp::Path("load.tsq");
    databasetsq* made = MakeDatabase();
    // The file is written and its database released before the loop, so neither is timed. The
    // length is copied out first, since it lives in the database.
    long bytes = Write(made, path);
    ReleaseDatabasetsq(&made);
    for (auto _ : state)
    {
        filetsq* f = OpenFiletsq(path.c_str(), "rb");
        databasetsq* db = nullptr;
        InitDatabasetsq(&db);
        ReadDatabasetsq(f, db);
        benchmark::DoNotOptimize(db->root);
        // The release and the close are timed along with the load, and the database goes first,
        // while its file is still open.
        ReleaseDatabasetsq(&db);
        CloseFiletsq(f);
    }
    if (IsErrorPendingtsq()) state.SkipWithError("toolkit error");
    // The rate counts the file's whole length, whatever part of it the load reads.
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["MB"] = double(bytes) / 1e6;
    CloseAllFilestsq();
    unlink(path.c_str());
}
BENCHMARK(BM_LoadHeaders)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
