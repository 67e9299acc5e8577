#pragma once
// A TSQ test: a scene to write, files read back through the toolkit or the reader, and the
// toolkit's process-wide files and errors cleared after each test.
#include "ObjTestSupport.h"
#include "sdk/formats/tsq/ZVyxReaderTSQ.h"
#include "tsqftk/tsqftk.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tsqtest
{
class TsqExchangeFixture : public vyxtest::ExchangeFixture
{
protected:
    void TearDown() override
    {
        if (mDb) ReleaseDatabasetsq(&mDb);
        ClearErrorstsq();
        CloseAllFilestsq();
        ReleaseFileTabletsq();
        ClearErrorstsq();
        ExchangeFixture::TearDown();
    }
    // The file's database as the toolkit reads it; null on a toolkit error.
    databasetsq* Load(const std::string& path)
    {
        filetsq* f = OpenFiletsq(path.c_str(), "rb");
        if (!f) return nullptr;
        InitDatabasetsq(&mDb);
        ReadDatabasetsq(f, mDb);
        return IsErrorPendingtsq() ? nullptr : mDb;
    }
    // A file laid through the toolkit by fill.
    std::string PutDatabase(const char* name, const std::function<void(databasetsq*)>& fill)
    {
        const std::string path = PathOf(name);
        filetsq* f = OpenFiletsq(path.c_str(), "wb");
        databasetsq* db = nullptr;
        InitDatabasetsq(&db);
        CreateNewDatabasetsq(db, DB_MESH_FILE);
        fill(db);
        WriteDatabasetsq(f, db);
        ReleaseDatabasetsq(&db);
        CloseAllFilestsq();
        EXPECT_FALSE(IsErrorPendingtsq());
        ClearErrorstsq();
        ReleaseFileTabletsq();
        return path;
    }
    // Drops what Load read and closes the toolkit's files.
    void Unload()
    {
        if (mDb) ReleaseDatabasetsq(&mDb);
        CloseAllFilestsq();
        ReleaseFileTabletsq();
    }
    // Reads the file into a new scene of the manager; false with the reader's status code.
    bool Import(const std::string& path, vyxplugins_200602::ZVyxScene*& scene, int* status = nullptr,
                const vyxplugins_200602::ZStreamOptionstsq* given = nullptr)
    {
        using namespace vyxplugins_200602;
        scene = mManager->CreateScene();
        ZVyxReaderTSQ reader(mManager);
        if (!reader.FileOpen(path.c_str())) return false;
        ZStreamOptionstsq options;
        if (given) options = *given;
        const bool read = reader.Read(scene, &options);
        if (status) *status = reader.GetStatusCode();
        mStatusText = reader.GetStatusText();
        vyxplugins_200602_ZBaselib::ZString report;
        reader.GetMessageText(report);
        mReadReport = report.Buffer();
        return read;
    }
    // The node of that name (without class prefix) at or below under; null when none.
    static vyxplugins_200602::ZVyxNode* Find(vyxplugins_200602::ZVyxNode* under, const char* name)
    {
        if (std::string(under->GetNameWithoutPrefix()) == name) return under;
        for (int i = 0; i < under->GetChildCount(); ++i)
            if (vyxplugins_200602::ZVyxNode* found = Find(under->GetChild(i), name)) return found;
        return nullptr;
    }
    databasetsq* mDb = nullptr;
    std::string mStatusText, mReadReport;
};
} // namespace tsqtest
