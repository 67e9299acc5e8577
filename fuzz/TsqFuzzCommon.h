#pragma once
// The TSQ fuzz target's run of one file: it is loaded as a toolkit database, all its data is
// read, its name lists are built and searched, and every kind of scene and keyframer record and
// the keyframer hierarchy are read. The replay test runs it on the seeds and regressions too.
#include "tsqftk/tsqftk.h"

#include <cstdint>
#include <cstdio>

namespace tsqfuzz
{
inline void RunDatabaseFile(const char* path)
{
    filetsq* file = OpenFiletsq(path, "rb");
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
        // every kind of scene record, as the TSQ reader gets them
        meshsettingstsq* settings = nullptr;
        GetMeshSettingstsq(db, &settings);
        ReleaseMeshSettingstsq(&settings);
        backgroundtsq* background = nullptr;
        GetBackgroundtsq(db, &background);
        ReleaseBackgroundtsq(&background);
        ClearErrorstsq();
        materialtsq* material = nullptr;
        meshtsq* mesh = nullptr;
        cameratsq* camera = nullptr;
        lighttsq* light = nullptr;
        for (uint32_t i = 0; i < 4; ++i)
        {
            GetMaterialByIndextsq(db, i, &material);
            ClearErrorstsq();
            GetMeshByIndextsq(db, i, &mesh);
            ClearErrorstsq();
            GetCameraByIndextsq(db, i, &camera);
            ClearErrorstsq();
            GetOmnilightByIndextsq(db, i, &light);
            ClearErrorstsq();
            GetSpotlightByIndextsq(db, i, &light);
            ClearErrorstsq();
        }
        ReleaseMaterialtsq(&material);
        ReleaseMeshtsq(&mesh);
        ReleaseCameratsq(&camera);
        if (light) ReleaseLighttsq(&light);
        ClearErrorstsq();
        // the keyframer records of the first nodes of each kind, a record passed in again, and
        // the hierarchy prints
        kfmeshtsq* object = nullptr;
        kfomnitsq* omni = nullptr;
        kfspottsq* spot = nullptr;
        kfcameratsq* cameramotion = nullptr;
        for (uint32_t i = 0; i < 4; ++i)
        {
            GetObjectMotionByIndextsq(db, i, &object);
            ClearErrorstsq();
            GetOmnilightMotionByIndextsq(db, i, &omni);
            ClearErrorstsq();
            GetSpotlightMotionByIndextsq(db, i, &spot);
            ClearErrorstsq();
            GetCameraMotionByIndextsq(db, i, &cameramotion);
            ClearErrorstsq();
        }
        ReleaseObjectMotiontsq(&object);
        ReleaseOmnilightMotiontsq(&omni);
        ReleaseSpotlightMotiontsq(&spot);
        ReleaseCameraMotiontsq(&cameramotion);
        kfsetstsq* sets = nullptr;
        GetKfSetstsq(db, &sets);
        ReleaseKfSetstsq(&sets);
        ClearErrorstsq();
        if (FILE* hier = std::fopen("/dev/null", "w"))
        {
            BuildHierListtsq(db);
            PrintHierListtsq(hier);
            PrintHierTreetsq(hier);
            ReleaseHierListtsq();
            std::fclose(hier);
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
}
} // namespace tsqfuzz
