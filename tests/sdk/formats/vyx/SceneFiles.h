#pragma once
// A scene written to a file by the VYX 6 writer, for the reader and importer tests; and a scene
// written and read back through the VYX 5 writer and reader.
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader5.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/formats/vyx/ZVyxWriter5.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <gtest/gtest.h>

#include <string>

namespace vyxtest
{
// Writes the scene in the mode (with the password when given); the writer's result.
template <class Writer = vyxplugins_200602::ZVyxWriterVyx6>
inline bool WriteSceneFile(vyxplugins_200602::ZVyxSdkManager* manager, vyxplugins_200602::ZVyxScene* scene,
                           const std::string& path, int mode, const char* password = nullptr)
{
    vyxplugins_200602::ZStreamOptionsVyx options;
    if (password)
    {
        options.SetPasswordEnabled(true);
        options.SetPassword(password);
    }
    Writer writer(manager);
    writer.SetFileMode(mode);
    EXPECT_TRUE(writer.FileCreate(path.c_str())) << writer.GetStatusText();
    const bool ok = writer.Write(scene, &options);
    EXPECT_TRUE(writer.FileClose());
    return ok;
}

// Reads the file into a new scene with the options, expecting no warning.
template <class Reader = vyxplugins_200602::ZVyxReaderVyx6>
inline vyxplugins_200602::ZVyxScene* ReadSceneFile(vyxplugins_200602::ZVyxSdkManager* manager, const std::string& path,
                                                    vyxplugins_200602::ZStreamOptionsVyx& options)
{
    vyxplugins_200602::ZVyxScene* scene = manager->CreateScene();
    Reader reader(manager);
    EXPECT_TRUE(reader.FileOpen(path.c_str())) << reader.GetStatusText();
    EXPECT_TRUE(reader.Read(scene, &options)) << reader.GetStatusText();
    EXPECT_EQ(reader.GetWarningCount(), 0) << (reader.GetWarningCount() ? reader.GetWarning(0) : "");
    return scene;
}

// The scene written by the VYX 5 writer in the mode and read back by the VYX 5 reader into a new
// scene, expecting no warning.
inline vyxplugins_200602::ZVyxScene* ThroughVyx5(vyxplugins_200602::ZVyxSdkManager* manager,
                                                 vyxplugins_200602::ZVyxScene* scene, const std::string& path, int mode)
{
    vyxplugins_200602::ZStreamOptionsVyx options;
    EXPECT_TRUE((WriteSceneFile<vyxplugins_200602::ZVyxWriterVyx>(manager, scene, path, mode)));
    return ReadSceneFile<vyxplugins_200602::ZVyxReaderVyx>(manager, path, options);
}
} // namespace vyxtest
