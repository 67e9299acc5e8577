// TSQ files: the input is loaded as a toolkit database from a file, all its data is read, its
// name lists are built and searched, and its keyframer records and hierarchy are read.
#include "tsqftk/tsqftk.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
const std::string& InputPath()
{
    static std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string templ = std::string(dir && dir[0] ? dir : "/tmp") + "/fuzz_tsq.XXXXXX";
        int fd = mkstemp(templ.data());
        if (fd >= 0) close(fd);
        return templ;
    }();
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = InputPath();
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    filetsq* file = OpenFiletsq(path.c_str(), "rb");
    databasetsq* db = nullptr;
    InitDatabasetsq(&db);
    if (file) ReadDatabasetsq(file, db);
    if (db && db->root)
    {
        chunktsq* found = nullptr;
        FindNamedObjecttsq(db, "box", &found);
        FindNamedObjectByTagtsq(db, DL_SPOTLIGHT, 0);
        GetMaterialEntryByIndextsq(db, 0);
        FindNodeByIndextsq(db, 0, OBJECT_NODE_TAG);
        ClearErrorstsq();
        // The keyframer records of the first node of each kind, and the hierarchy prints.
        kfmeshtsq* object = nullptr;
        GetObjectMotionByIndextsq(db, 0, &object);
        ReleaseObjectMotiontsq(&object);
        kfomnitsq* omni = nullptr;
        GetOmnilightMotionByIndextsq(db, 0, &omni);
        ReleaseOmnilightMotiontsq(&omni);
        kfspottsq* spot = nullptr;
        GetSpotlightMotionByIndextsq(db, 0, &spot);
        ReleaseSpotlightMotiontsq(&spot);
        kfcameratsq* camera = nullptr;
        GetCameraMotionByIndextsq(db, 0, &camera);
        ReleaseCameraMotiontsq(&camera);
        kfsetstsq* sets = nullptr;
        GetKfSetstsq(db, &sets);
        ReleaseKfSetstsq(&sets);
        ClearErrorstsq();
        if (FILE* sink = std::fopen("/dev/null", "w"))
        {
            BuildHierListtsq(db);
            PrintHierListtsq(sink);
            PrintHierTreetsq(sink);
            ReleaseHierListtsq();
            std::fclose(sink);
        }
        ClearErrorstsq();
        FILE* sink = std::fopen("/dev/null", "w");
        if (sink)
        {
            DumpChunkTreetsq(sink, db->root, 0);
            std::fclose(sink);
        }
        ClearErrorstsq();
        LoadDatabaseDatatsq(db);
    }
    ReleaseDatabasetsq(&db);
    ClearErrorstsq();
    CloseAllFilestsq();
    ClearErrorstsq();
    return 0;
}
