#pragma once
// A manager and scene for each test, and a VYX 6 writer that writes the scene into memory.
#include "tests/support/CharacterClasses.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"

#include <string>
#include <vector>

namespace vyxtest
{
class WriterFixture : public CharacterSceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        mScene = mManager->CreateScene();
    }
    vyxplugins_200602::ZVyxNode* AddNode(vyxplugins_200602::ZVyxNode* parent, const char* name)
    {
        vyxplugins_200602::ZVyxNode* node = mManager->CreateNode(name);
        EXPECT_TRUE(parent->AddChild(node));
        return node;
    }
    // Writes the scene with the options (defaults when null) in the mode; the file's text or bytes.
    std::string Write(int mode = vyxplugins_200602::ZVyxWriterVyx6::eAscii,
                      vyxplugins_200602_ZBaselib::ZStreamOptions* options = nullptr, bool* ok = nullptr)
    {
        vyxplugins_200602::ZStreamOptionsVyx defaults;
        vyxplugins_200602::ZVyxWriterVyx6 writer(mManager);
        writer.SetFileMode(mode);
        std::vector<char> buffer(size_t(4) << 20);
        EXPECT_TRUE(writer.FileCreateMemory(buffer.data(), buffer.size()));
        bool written = writer.Write(mScene, options ? options : &defaults);
        EXPECT_TRUE(writer.FileClose());
        if (ok) *ok = written;
        else EXPECT_TRUE(written) << writer.GetStatusText();
        return std::string(buffer.data(), size_t(writer.GetWrittenSize()));
    }
    // The text from the line that starts with the head (at any indent) to the end of its block.
    static std::string Block(const std::string& text, const std::string& head)
    {
        size_t at = text.find(head);
        if (at == std::string::npos) return "";
        size_t lineStart = text.rfind('\n', at);
        lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
        const std::string indent = text.substr(lineStart, at - lineStart);
        size_t end = text.find("\n" + indent + "}\n", at);
        return end == std::string::npos ? text.substr(lineStart) : text.substr(lineStart, end + indent.size() + 3 - lineStart);
    }
    vyxplugins_200602::ZVyxScene* mScene = nullptr;
};
} // namespace vyxtest
