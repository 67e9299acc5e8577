/*
 * Lays small VYX files by hand and reads them back through the version 6 reader, so a test decides
 * exactly which fields the reader meets. A test passes a callable to ReadLaid, which gives it the
 * field shorthand over an open file, closes that file and runs a new reader on it. The scene and
 * the options come from SetUp and are shared by the reads of one test. The last reader is kept, so
 * its status and warnings can be checked after the call.
 */
#pragma once
// VYX files laid field by field in a test and read by the VYX 6 reader into a scene.
#include "tests/support/CharacterClasses.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/io/ZVyx.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace vyxtest
{
using namespace vyxplugins_200602;

// Field-writing shorthand for the hand-laid files.
struct Lay
{
    // Borrowed, not owned: the file must be open for writing and outlive this object.
    ZVyx& f;
    void S(const char* name, std::initializer_list<const char*> values)
    {
        f.FieldWriteBegin(name);
        for (const char* v : values)
            f.FieldWriteS(v);
        f.FieldWriteEnd();
    }
    void I(const char* name, std::initializer_list<int> values)
    {
        f.FieldWriteBegin(name);
        for (int v : values)
            f.FieldWriteI(v);
        f.FieldWriteEnd();
    }
    void D(const char* name, std::initializer_list<double> values)
    {
        f.FieldWriteBegin(name);
        for (double v : values)
            f.FieldWriteD(v);
        f.FieldWriteEnd();
    }
    // A field of the ints or doubles of a table row.
    template <class T> void Values(const char* name, const std::vector<T>& values)
    {
        f.FieldWriteBegin(name);
        for (T v : values)
        {
            if constexpr (std::is_same_v<T, int>)
                f.FieldWriteI(v);
            else
                f.FieldWriteD(v);
        }
        f.FieldWriteEnd();
    }
    // A field with string values and a block filled by body.
    void Block(const char* name, std::initializer_list<const char*> values, const std::function<void()>& body)
    {
        f.FieldWriteBegin(name);
        for (const char* v : values)
            f.FieldWriteS(v);
        f.FieldWriteBlockBegin();
        // Runs between the block's begin and end, so fields laid by nested calls land inside this
        // block.
        body();
        f.FieldWriteBlockEnd();
        f.FieldWriteEnd();
    }
    // Announces one record per kind even when the body lays several, which works because a surplus
    // over the announced count is accepted.
    void Definitions(std::initializer_list<const char*> kinds)
    {
        Block("Definitions", {}, [&] {
            I("Version", {100});
            for (const char* k : kinds)
                Block("ObjectType", {k}, [&] { I("Count", {1}); });
        });
    }
};

class LaidFileTest : public CharacterSceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        mScene = mManager->CreateScene();
        mOptions = ZStreamOptionsVyx::Create();
    }
    void TearDown() override
    {
        mOptions->Destroy();
        SceneFixture::TearDown();
    }
    // Lays the main section with body and reads it into the scene; the reader's result.
    bool ReadLaid(const std::function<void(Lay&)>& body, bool binary = false, const char* password = nullptr)
    {
        std::string path = mHome.Path() + "/laid.vyx";
        {
            ZVyx f;
            EXPECT_TRUE(f.FileCreate(path.c_str(), binary, false, nullptr));
            Lay lay{f};
            body(lay);
            if (password) f.WritePassword(password);
            EXPECT_TRUE(f.FileClose());
        }
        mReader = std::make_unique<ZVyxReaderVyx6>(mManager);
        // An EXPECT, since gtest's fatal assertions compile only in functions returning void; Read
        // therefore runs even after a failed open.
        EXPECT_TRUE(mReader->FileOpen(path.c_str())) << mReader->GetStatusText();
        return mReader->Read(mScene, mOptions);
    }
    // Takes the full name with its "Model::" prefix and returns the first match in the scene's
    // node list, or null.
    ZVyxNode* Node(const char* name)
    {
        ZVyxSceneRoot* root = mScene->GetSceneRoot();
        for (int i = 0; i < root->GetNodeCount(); ++i)
            if (std::string(root->GetNode(i)->GetName()) == name) return root->GetNode(i);
        return nullptr;
    }
    TempHome mHome;
    ZVyxScene* mScene = nullptr;
    ZStreamOptionsVyx* mOptions = nullptr;
    std::unique_ptr<ZVyxReaderVyx6> mReader;
};
} // namespace vyxtest
