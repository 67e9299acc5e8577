#pragma once
// A scene written to a file by the VYX 6 writer, for the reader and importer tests.
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"

#include <gtest/gtest.h>

#include <string>

namespace vyxtest
{
// Writes the scene in the mode (with the password when given); the writer's result.
inline bool WriteSceneFile(vyxplugins_200602::ZVyxSdkManager* manager, vyxplugins_200602::ZVyxScene* scene,
                           const std::string& path, int mode, const char* password = nullptr)
{
    vyxplugins_200602::ZStreamOptionsVyx options;
    if (password)
    {
        options.SetPasswordEnabled(true);
        options.SetPassword(password);
    }
    vyxplugins_200602::ZVyxWriterVyx6 writer(manager);
    writer.SetFileMode(mode);
    EXPECT_TRUE(writer.FileCreate(path.c_str())) << writer.GetStatusText();
    const bool ok = writer.Write(scene, &options);
    EXPECT_TRUE(writer.FileClose());
    return ok;
}
} // namespace vyxtest
