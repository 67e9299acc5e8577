// Video objects and their media files: embedded by the VYX 6 writer, extracted by the reader
// beside the file; which files may be embedded, hostile names and sizes in a file, and
// pictures turned back after a converter had stood a TIFF copy in for them.
#include "tests/support/SceneFixture.h"
#include "SceneFiles.h"
#include "sdk/base/ZFileUtils.h"
#include "sdk/formats/vyx/ZVyxReader5.h"
#include "sdk/formats/vyx/ZVyxRecords6Material.h"
#include "sdk/formats/vyx/ZVyxWriter5.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/io/ZVyxMediaConverter.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxTexture.h"
#include "sdk/scene/ZVyxVideo.h"
#include "tests/support/CappedHooks.h"
#include "tests/support/SaveFaults.h"
#include "tests/support/TempFiles.h"
#include "tests/support/TempHome.h"
#include "tests/support/TextureScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using vyxtest::Slurp;
using vyxtest::Spill;
using vyxtest::Describe; // for EXPECT_SAME_FILES

namespace
{
// Bytes of a picture file: a PNG signature, then a pattern.
std::string PictureBytes(size_t size, char seed)
{
    std::string bytes("\x89PNG\r\n\x1a\n", 8);
    for (size_t i = bytes.size(); i < size; ++i)
        bytes += char(seed + i * 13);
    return bytes;
}

// One hand-laid "Video" object of a VYX 6 file.
struct LaidVideo
{
    std::string filename;
    std::string relative;
    int originalFormat;
    std::string content; // empty: no "Content" field
};

class MediaRecords : public vyxtest::SceneFixture
{
protected:
    std::string Path(const std::string& name) const { return mHome.Path() + "/" + name; }

    ZVyxScene* SceneWithTextures(const std::vector<std::string>& files)
    {
        return vyxtest::SceneWithTextures(mManager, files);
    }
    // Writes with media embedded; the writer's warnings in order.
    std::vector<std::string> WriteEmbedded(ZVyxScene* scene, const std::string& path, int mode = ZVyxWriterVyx6::eBinary)
    {
        ZStreamOptionsVyx options;
        options.SetOption(ZStreamOptionsVyx::eEmbedMedia, true);
        ZVyxWriterVyx6 writer(mManager);
        writer.SetFileMode(mode);
        EXPECT_TRUE(writer.FileCreate(path.c_str()));
        EXPECT_TRUE(writer.Write(scene, &options)) << writer.GetStatusText();
        EXPECT_TRUE(writer.FileClose());
        std::vector<std::string> warnings;
        for (int i = 0; i < writer.GetWarningCount(); ++i)
            warnings.push_back(writer.GetWarning(i));
        return warnings;
    }
    ZVyxScene* ReadBack(const std::string& path, int* warnings = nullptr)
    {
        ZVyxScene* scene = mManager->CreateScene();
        ZVyxReaderVyx6 reader(mManager);
        EXPECT_TRUE(reader.FileOpen(path.c_str()));
        ZStreamOptionsVyx options;
        reader.Read(scene, &options);
        if (warnings) *warnings = reader.GetWarningCount();
        return scene;
    }
    static ZVyxVideo* VideoOf(ZVyxScene* scene, int index)
    {
        return static_cast<ZVyxVideo*>(scene->GetSceneRoot()->GetVideo(index));
    }
    ZVyxScene* ReadBack5(const std::string& path)
    {
        ZVyxScene* scene = mManager->CreateScene();
        ZVyxReaderVyx reader(mManager);
        EXPECT_TRUE(reader.FileOpen(path.c_str()));
        ZStreamOptionsVyx options;
        EXPECT_TRUE(reader.Read(scene, &options)) << reader.GetStatusText();
        return scene;
    }
    // A binary file holding only the media records given: VYX 6 video objects, or the records
    // of a VYX 5 "Media" section.
    void LayVideos(const std::string& path, const std::vector<LaidVideo>& videos, bool vyx5 = false)
    {
        IVyxObject* f = IVyxObject::Create();
        ZVyxFileHeaderInfo info;
        info.mFileVersion = vyx5 ? 5800 : 6000;
        ASSERT_TRUE(f->FileCreate(path.c_str(), true, false, &info));
        if (!vyx5)
        {
            f->FieldWriteBegin("Definitions");
            f->FieldWriteBlockBegin();
            f->FieldWriteBegin("ObjectType");
            f->FieldWriteS("Video");
            f->FieldWriteBlockBegin();
            f->FieldWriteBlockEnd();
            f->FieldWriteEnd();
            f->FieldWriteBlockEnd();
            f->FieldWriteEnd();
        }
        f->FieldWriteBegin(vyx5 ? "Media" : "Objects");
        f->FieldWriteBlockBegin();
        if (vyx5)
        {
            f->FieldWriteBegin("Video");
            f->FieldWriteBlockBegin();
        }
        for (size_t i = 0; i < videos.size(); ++i)
        {
            const LaidVideo& v = videos[i];
            f->FieldWriteBegin("Video");
            f->FieldWriteS(((vyx5 ? "v" : "Video::v") + std::to_string(i)).c_str());
            if (!vyx5) f->FieldWriteS("Clip");
            f->FieldWriteBlockBegin();
            if (vyx5) f->FieldWriteNamedS("Type", "Clip");
            f->FieldWriteNamedI("Version", 101);
            f->FieldWriteNamedI("OriginalFormat", v.originalFormat);
            f->FieldWriteNamedS("OriginalFilename", v.filename.c_str());
            f->FieldWriteNamedS("Filename", v.filename.c_str());
            f->FieldWriteNamedS("RelativeFilename", v.relative.c_str());
            if (!v.content.empty())
            {
                f->FieldWriteBegin("Content");
                f->FieldWriteR(v.content.data(), int(v.content.size()));
                f->FieldWriteEnd();
            }
            f->FieldWriteBlockEnd();
            f->FieldWriteEnd();
        }
        if (vyx5)
        {
            f->FieldWriteBlockEnd();
            f->FieldWriteEnd();
        }
        f->FieldWriteBlockEnd();
        f->FieldWriteEnd();
        ASSERT_TRUE(f->FileClose());
        f->Destroy();
    }
    // Every file below the folder, by its path from it.
    std::vector<std::string> FilesBelow(const std::string& folder) const
    {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (!entry.is_directory())
                files.push_back(std::filesystem::relative(entry.path(), folder).string());
        std::sort(files.begin(), files.end());
        return files;
    }
    // Reads the file with a reader of that kind; its status text goes to status.
    template <class Reader> bool ReadWith(const std::string& path, std::string& status)
    {
        ZVyxScene* scene = mManager->CreateScene();
        Reader reader(mManager);
        ZStreamOptionsVyx options;
        const bool ok = reader.FileOpen(path.c_str()) && reader.Read(scene, &options);
        status = reader.GetStatusText();
        return ok;
    }
    vyxtest::TempHome mHome;
};
} // namespace

// The bytes extracted are the bytes embedded; the video and its texture name the extracted file,
// and the warnings list what was embedded.
TEST_F(MediaRecords, EmbeddedFilesComeBackByteForByte)
{
    const std::string bytes = PictureBytes(300000, 'a');
    Spill(Path("wood.png"), bytes);
    ZVyxScene* scene = SceneWithTextures({Path("wood.png")});
    EXPECT_EQ(WriteEmbedded(scene, Path("scene.vyx")), std::vector<std::string>{"Media embedded: " + Path("wood.png")});
    std::filesystem::remove(Path("wood.png"));
    ZVyxScene* back = ReadBack(Path("scene.vyx"));
    ASSERT_EQ(back->GetSceneRoot()->GetVideoCount(), 1);
    EXPECT_EQ(std::string(VideoOf(back, 0)->GetFileName()), Path("scene.rlm/wood.png"));
    EXPECT_STREQ(VideoOf(back, 0)->GetRelativeFileName(), "scene.rlm/wood.png");
    EXPECT_EQ(Slurp(Path("scene.rlm/wood.png")), bytes);
    EXPECT_EQ(std::string(static_cast<ZVyxTexture*>(back->GetSceneRoot()->GetTexture(0))->GetFileName()),
              Path("scene.rlm/wood.png"));
}

// Two videos naming one file: both records have "Content", the file's bytes travel once and
// both videos name the one extracted file.
TEST_F(MediaRecords, TwoVideosOfOneFileEmbedItOnce)
{
    const std::string bytes = PictureBytes(200000, 'b');
    Spill(Path("sky.png"), bytes);
    ZVyxScene* scene = SceneWithTextures({Path("sky.png"), Path("sky.png")});
    WriteEmbedded(scene, Path("twice.vyx"));
    IVyxObject* f = IVyxObject::Create();
    ASSERT_TRUE(f->FileOpen(Path("twice.vyx").c_str(), false, true, nullptr));
    ASSERT_TRUE(f->FieldReadBegin("Objects") && f->FieldReadBlockBegin());
    std::vector<int> sizes;
    while (f->FieldReadBegin("Video"))
    {
        ASSERT_TRUE(f->FieldReadBlockBegin());
        ASSERT_TRUE(f->FieldReadBegin("Content"));
        int count = 0;
        f->FieldReadR(&count);
        sizes.push_back(count);
        f->FieldReadEnd();
        f->FieldReadBlockEnd();
        f->FieldReadEnd();
    }
    f->Destroy();
    EXPECT_EQ(sizes, (std::vector<int>{int(bytes.size()), 0}));
    ZVyxScene* back = ReadBack(Path("twice.vyx"));
    ASSERT_EQ(back->GetSceneRoot()->GetVideoCount(), 2);
    EXPECT_EQ(std::string(VideoOf(back, 1)->GetFileName()), Path("twice.rlm/sky.png"));
    EXPECT_EQ(FilesBelow(Path("twice.rlm")), std::vector<std::string>{"sky.png"});
}

// An ASCII file never embeds: its video records have no embedding fields at all.
TEST_F(MediaRecords, AsciiFilesHaveNoEmbeddingFields)
{
    Spill(Path("wood.png"), PictureBytes(100, 'c'));
    WriteEmbedded(SceneWithTextures({Path("wood.png")}), Path("text.vyx"), ZVyxWriterVyx6::eAscii);
    const std::string text = Slurp(Path("text.vyx"));
    const size_t video = text.find("    Video: \"Video::T0\", \"Clip\" {");
    ASSERT_NE(video, std::string::npos);
    const std::string record = text.substr(video, text.find("\n    }\n", video) - video);
    EXPECT_NE(record.find("Filename: \"" + Path("wood.png") + "\""), std::string::npos) << record;
    for (const char* field : {"Version:", "OriginalFormat:", "OriginalFilename:", "Content:"})
        EXPECT_EQ(record.find(std::string("        ") + field), std::string::npos) << field;
}

// Only regular picture or movie files are embedded, never through a link, and a file named by a
// texture only from the folder written to; a video whose file was set directly embeds it
// wherever it lies.
TEST_F(MediaRecords, OnlyPictureFilesFromTheFolderAreEmbedded)
{
    // A folder beside the one written to.
    std::string elsewhere = mHome.Path() + "-outside.XXXXXX";
    ASSERT_NE(mkdtemp(elsewhere.data()), nullptr);
    const std::string outside = elsewhere + "/private.png";
    Spill(outside, PictureBytes(64, 'd'));
    Spill(Path("notes.txt"), "not a picture");
    Spill(Path("real.png"), PictureBytes(64, 'e'));
    ASSERT_EQ(symlink(Path("real.png").c_str(), Path("link.png").c_str()), 0);
    const struct
    {
        std::string file;
        bool direct; // the video's file set directly
        bool embedded;
    } rows[] = {{Path("real.png"), false, true}, {outside, false, false}, {Path("notes.txt"), false, false},
                {Path("link.png"), false, false}, {outside, true, true}, {Path("link.png"), true, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.file + (row.direct ? " set directly" : " from a texture"));
        ZVyxScene* scene = row.direct ? mManager->CreateScene() : SceneWithTextures({row.file});
        if (row.direct)
        {
            ZVyxVideo* video = mManager->CreateVideo("Direct");
            video->SetFileName(row.file.c_str());
            scene->GetSceneRoot()->AddVideo(video);
        }
        const std::vector<std::string> warnings = WriteEmbedded(scene, Path("guard.vyx"));
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], (row.embedded ? "Media embedded: " : "Media not embedded: ") + row.file);
        std::filesystem::remove_all(Path("guard.rlm"));
        ReadBack(Path("guard.vyx"));
        const std::string name = std::filesystem::path(row.file).filename().string();
        EXPECT_EQ(std::filesystem::exists(Path("guard.rlm/" + name)), row.embedded);
        if (row.embedded)
        {
            EXPECT_EQ(Slurp(Path("guard.rlm/" + name)), Slurp(row.file));
        }
    }
    std::filesystem::remove_all(elsewhere);
}

// Names from a file stay inside the media folder or are refused, and a record claiming 4 GB of
// content is read in bounded memory.
TEST_F(MediaRecords, HostileNamesAndSizesStayInsideTheMediaFolder)
{
    const std::string bytes = PictureBytes(32, 'f');
    for (bool vyx5 : {false, true})
    {
        SCOPED_TRACE(vyx5);
        std::filesystem::remove_all(Path("hostile.rlm"));
        LayVideos(Path("hostile.vyx"),
                  {{"..", "..", 1, bytes},
                   {"/abs/pic.png", "", 1, bytes},
                   {"a/../../b.png", "", 1, bytes},
                   {"../../escape.png", "../../escape.png", 1, bytes},
                   {"bad\x01name.png", "", 1, bytes},
                   {"QQQQ.png", "", 1, std::string(40, 'Q')}},
                  vyx5);
        std::string file = Slurp(Path("hostile.vyx"));
        // The last record's length says 0xFFFFFFF0 bytes.
        const size_t q = file.find(std::string(40, 'Q'));
        ASSERT_NE(q, std::string::npos);
        ASSERT_EQ(file.substr(q - 4, 4), std::string("\x28\0\0\0", 4));
        file.replace(q - 4, 4, std::string("\xF0\xFF\xFF\xFF", 4));
        Spill(Path("hostile.vyx"), file);
        {
            vyxtest::CappedHooks cap(64 << 20);
            if (vyx5)
            {
                ZVyxReaderVyx reader(mManager);
                EXPECT_TRUE(reader.FileOpen(Path("hostile.vyx").c_str()));
                ZStreamOptionsVyx options;
                reader.Read(mManager->CreateScene(), &options);
            }
            else
                ReadBack(Path("hostile.vyx"));
        }
        // Only the media folder was added beside the file, holding the names cut to their last part.
        std::vector<std::string> beside;
        for (const auto& entry : std::filesystem::directory_iterator(mHome.Path()))
            beside.push_back(entry.path().filename().string());
        std::sort(beside.begin(), beside.end());
        EXPECT_EQ(beside, (std::vector<std::string>{"hostile.rlm", "hostile.vyx", "tmp"}));
        EXPECT_EQ(FilesBelow(Path("hostile.rlm")), (std::vector<std::string>{"b.png", "escape.png", "pic.png"}));
        EXPECT_EQ(Slurp(Path("hostile.rlm/pic.png")), bytes);
    }
}

namespace
{
// A converter that stands pixels in for a ".jpg" file when it is embedded.
int JpegToPixels(int direction, ZString&, ZImageInfo* image)
{
    if (direction != 0) return 1;
    image->SetImage(3, 2, true, ZImageInfo::eRGB, 3);
    for (size_t i = 0; i < image->GetPixelSize(); ++i)
        image->GetPixels()[i] = static_cast<unsigned char>(40 + i);
    image->SetUseOriginal(false);
    return 0;
}
// Turns an extracted TIFF back into the source's form: a file of its own beside it.
int TiffToJpeg(int direction, ZString& name, ZImageInfo* image)
{
    if (direction != 1 || !image->HasPixels()) return 1;
    name = ChangeFileExtension(name.Buffer(), ".jpg");
    Spill(name.Buffer(), "jpeg made back");
    return 0;
}
// As JpegToPixels, with 64 by 64 pixels of one colour: a small file compressed, not uncompressed.
int JpegToFlatPixels(int direction, ZString&, ZImageInfo* image)
{
    if (direction != 0) return 1;
    image->SetImage(64, 64, true, ZImageInfo::eRGB, 3);
    std::fill(image->GetPixels(), image->GetPixels() + image->GetPixelSize(), static_cast<unsigned char>(90));
    image->SetUseOriginal(false);
    return 0;
}
int FailingConverter(int, ZString& name, ZImageInfo*)
{
    name = "somewhere.else";
    return 1;
}
} // namespace

// A picture a converter stood a TIFF copy in for: the copy is embedded and deleted after the
// write; on reading it is turned back by a converter, or kept as a TIFF file when none takes it.
TEST_F(MediaRecords, ConvertedPicturesAreTurnedBackOrKeptAsTiff)
{
    Spill(Path("photo.jpg"), "jpeg bytes");
    ZMediaConverterRegistry* writing = mManager->CreateMediaConverterRegistry();
    writing->Register(ZString("jpg"), JpegToPixels);
    EXPECT_EQ(WriteEmbedded(SceneWithTextures({Path("photo.jpg")}), Path("conv.vyx")),
              std::vector<std::string>{"Media embedded: " + Path("photo.jpg")});
    EXPECT_TRUE(FilesBelow(Path("tmp")).empty()) << "the TIFF copy is deleted";
    EXPECT_EQ(Slurp(Path("photo.jpg")), "jpeg bytes");
    mManager->DestroyMediaConverterRegistry(writing);
    const struct
    {
        const char* what;
        ZMediaConverterFunction converter; // for "tif" on reading; null: no registry at all
        bool registry;
        const char* file;     // what the video names, below the media folder
        const char* relative; // emptied when the name differs from the one extracted
    } rows[] = {{"no registry", nullptr, false, "photo.tif", ""},
                {"no converter for the picture", nullptr, true, "photo.tif", ""},
                {"a converter that fails", FailingConverter, true, "photo.tif", ""},
                {"a converter that takes it back", TiffToJpeg, true, "photo.jpg", "conv.rlm/photo.jpg"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        std::filesystem::remove_all(Path("conv.rlm"));
        ZMediaConverterRegistry* reading = row.registry ? mManager->CreateMediaConverterRegistry() : nullptr;
        if (reading && row.converter) reading->Register(ZString("tif"), row.converter);
        ZVyxScene* back = ReadBack(Path("conv.vyx"));
        if (reading) mManager->DestroyMediaConverterRegistry(reading);
        ZVyxVideo* video = VideoOf(back, 0);
        EXPECT_EQ(std::string(video->GetFileName()), Path(std::string("conv.rlm/") + row.file));
        EXPECT_STREQ(video->GetRelativeFileName(), row.relative);
        EXPECT_EQ(FilesBelow(Path("conv.rlm")), std::vector<std::string>{row.file});
        if (row.converter == TiffToJpeg) continue;
        ZImageInfo image;
        ASSERT_TRUE(ReadTiffImage(ZString(Path("conv.rlm/photo.tif").c_str()), &image, false));
        ASSERT_EQ(image.GetPixelSize(), 18u);
        EXPECT_EQ(image.GetPixels()[17], 57);
    }
}

// A record that names a user's picture: when nothing could be extracted and the user's file
// stands in, the import neither converts nor deletes it (here a picture named .jpg that holds
// TIFF bytes, which a turn-back would replace by a .tif file).
TEST_F(MediaRecords, AUsersPictureIsNeverConvertedOrDeleted)
{
    ZImageInfo image;
    image.SetImage(2, 2, true, ZImageInfo::eRGB, 3);
    ASSERT_TRUE(WriteTiffImage(ZString(Path("user.jpg").c_str()), false, &image));
    const std::string user = Slurp(Path("user.jpg"));
    for (bool vyx5 : {false, true})
    {
        SCOPED_TRACE(vyx5);
        // The stored name is too long to be created, so the extraction falls back on the file
        // that the relative name finds beside the scene.
        LayVideos(Path("user.vyx"), {{std::string(300, 'x') + ".jpg", "user.jpg", 0, user}}, vyx5);
        ZVyxScene* back = vyx5 ? ReadBack5(Path("user.vyx")) : ReadBack(Path("user.vyx"));
        if (!vyx5) { EXPECT_EQ(std::string(VideoOf(back, 0)->GetFileName()), Path("user.jpg")); }
        EXPECT_EQ(Slurp(Path("user.jpg")), user);
        EXPECT_FALSE(std::filesystem::exists(Path("user.tif")));
    }
}

// Media names of the VYX 5 form: one entry per distinct file, byte for byte; a clash gets a
// number; a camera keeps the extension unless a texture named the file first.
TEST_F(MediaRecords, Vyx5MediaNamesPerDistinctFile)
{
    const struct
    {
        std::vector<std::string> textures;
        const char* camera;
        std::vector<std::string> media; // the textures', then the camera's
        int entries;
    } rows[] = {
        {{"C:\\maps\\wood.jpg", "D:\\other\\wood.jpg", "C:\\maps\\wood.jpg"}, "", {"wood", "wood1", "wood", ""}, 2},
        {{"C:\\maps\\wood.jpg", "c:\\maps\\wood.jpg"}, "", {"wood", "wood1", ""}, 2},
        {{"C:\\maps\\wood.jpg", "C:\\maps\\wood.bmp"}, "", {"wood", "wood1", ""}, 2},
        {{}, "C:\\maps\\sky.tga", {"sky.tga"}, 1},
        {{"C:\\maps\\sky.tga"}, "C:\\maps\\sky.tga", {"sky", "sky"}, 1},
        {{""}, "", {"", ""}, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.media[0]);
        ZVyxScene* scene = SceneWithTextures({});
        for (size_t i = 0; i < row.textures.size(); ++i)
        {
            ZVyxTexture* texture = mManager->CreateTexture(("M" + std::to_string(i)).c_str());
            texture->SetFileName(row.textures[i].c_str());
            scene->GetSceneRoot()->AddTexture(texture);
        }
        ZVyxNode* node = mManager->CreateNode("Shot");
        scene->GetRootNode()->AddChild(node);
        node->SetNodeAttribute(ZVyxNode::CreateCameraOf(mManager));
        node->GetCamera()->SetBackgroundTextureName(row.camera);
        ZStringList files, names;
        AssignVyx5MediaNames(*scene, files, names);
        std::vector<std::string> media;
        for (int i = 0; i < scene->GetSceneRoot()->GetTextureCount(); ++i)
            media.push_back(static_cast<ZVyxTexture*>(scene->GetSceneRoot()->GetTexture(i))->GetMediaName().Buffer());
        const char* cameraMedia = node->GetCamera()->GetBackgroundMediaName();
        media.push_back(cameraMedia ? cameraMedia : "");
        EXPECT_EQ(media, row.media);
        EXPECT_EQ(files.GetCount(), row.entries);
        EXPECT_EQ(names.GetCount(), row.entries);
    }
}

// Two records of one converted picture: the second names what the first was turned back into,
// not the extracted copy that went.
TEST_F(MediaRecords, ASecondRecordOfAConvertedPictureFollowsTheFirst)
{
    ZImageInfo image;
    image.SetImage(2, 2, true, ZImageInfo::eRGB, 3);
    ASSERT_TRUE(WriteTiffImage(ZString(Path("copy.tif").c_str()), false, &image));
    const std::string tiff = Slurp(Path("copy.tif"));
    LayVideos(Path("pair.vyx"), {{"photo.jpg", "", 0, tiff}, {"photo.jpg", "", 0, tiff}});
    ZVyxScene* back = ReadBack(Path("pair.vyx"));
    for (int i : {0, 1})
        EXPECT_EQ(std::string(VideoOf(back, i)->GetFileName()), Path("pair.rlm/photo.tif")) << i;
    EXPECT_EQ(FilesBelow(Path("pair.rlm")), std::vector<std::string>{"photo.tif"});
}

// A VYX 5 file keeps each distinct texture or background file once in its "Media" section,
// embedded in a binary file: read back, the textures and the camera name the extracted files by
// their media names; an ASCII file names the files where they lie.
TEST_F(MediaRecords, Vyx5MediaSectionRoundTrip)
{
    std::filesystem::create_directories(Path("a"));
    std::filesystem::create_directories(Path("b"));
    const std::string woodA = PictureBytes(5000, 'a'), woodB = PictureBytes(7000, 'b'), sky = PictureBytes(300, 's');
    Spill(Path("a/wood.png"), woodA);
    Spill(Path("b/wood.png"), woodB);
    Spill(Path("sky.tga"), sky);
    ZVyxScene* scene = SceneWithTextures({Path("a/wood.png"), Path("b/wood.png"), Path("a/wood.png")});
    // The third is no twin of the first (which the reading would merge into it): one file, two textures.
    static_cast<ZVyxTexture*>(scene->GetSceneRoot()->GetTexture(2))->SetDefaultAlpha(0.5);
    ZVyxNode* shot = mManager->CreateNode("Shot");
    scene->GetRootNode()->AddChild(shot);
    shot->SetNodeAttribute(ZVyxNode::CreateCameraOf(mManager));
    shot->GetCamera()->SetBackgroundTextureName(Path("sky.tga").c_str());
    for (int mode : {ZVyxWriterVyx::eBinary, ZVyxWriterVyx::eAscii})
    {
        SCOPED_TRACE(mode);
        const std::string name = mode == ZVyxWriterVyx::eBinary ? "five" : "five-ascii";
        {
            ZStreamOptionsVyx options;
            options.SetOption(ZStreamOptionsVyx::eEmbedMedia, true);
            ZVyxWriterVyx writer(mManager);
            writer.SetFileMode(mode);
            ASSERT_TRUE(writer.FileCreate(Path(name + ".vyx").c_str()));
            ASSERT_TRUE(writer.Write(scene, &options)) << writer.GetStatusText();
            ASSERT_TRUE(writer.FileClose());
        }
        ZVyxScene* back = ReadBack5(Path(name + ".vyx"));
        ZVyxSceneRoot* root = back->GetSceneRoot();
        ASSERT_EQ(root->GetTextureCount(), 3);
        std::vector<std::string> media, bytes;
        for (int i = 0; i < 3; ++i)
        {
            auto* texture = static_cast<ZVyxTexture*>(root->GetTexture(i));
            media.push_back(texture->GetMediaName().Buffer());
            bytes.push_back(Slurp(texture->GetFileName()));
            if (mode == ZVyxWriterVyx::eAscii)
            {
                EXPECT_EQ(std::string(texture->GetFileName()), Path(i == 1 ? "b/wood.png" : "a/wood.png"));
            }
        }
        EXPECT_EQ(media, (std::vector<std::string>{"wood", "wood1", "wood"}));
        EXPECT_EQ(bytes, (std::vector<std::string>{woodA, woodB, woodA}));
        ZVyxCamera* camera = back->GetRootNode()->GetChild(1)->GetCamera();
        ASSERT_NE(camera, nullptr);
        EXPECT_STREQ(camera->GetBackgroundMediaName(), "sky.tga");
        EXPECT_EQ(Slurp(camera->GetBackgroundTextureName()), sky);
        if (mode == ZVyxWriterVyx::eBinary)
        {
            EXPECT_EQ(FilesBelow(Path("five.rlm")).size(), 3u);
            EXPECT_EQ(std::string(camera->GetBackgroundTextureName()).rfind(Path("five.rlm/"), 0), 0u);
        }
        else
            EXPECT_FALSE(std::filesystem::exists(Path("five-ascii.rlm")));
    }
}

// A VYX 5 file embeds a texture's file only from the folder written to: a texture's name may come
// from an imported file. One outside stays a name, and the reader finds it where it lies.
TEST_F(MediaRecords, Vyx5EmbedsTextureFilesOnlyFromTheFolderWritten)
{
    std::filesystem::create_directories(Path("out/maps"));
    std::filesystem::create_directories(Path("elsewhere"));
    Spill(Path("out/maps/in.png"), PictureBytes(100, 'i'));
    Spill(Path("elsewhere/out.png"), PictureBytes(100, 'o'));
    ZVyxScene* scene = SceneWithTextures({Path("out/maps/in.png"), Path("elsewhere/out.png")});
    {
        ZStreamOptionsVyx options;
        options.SetOption(ZStreamOptionsVyx::eEmbedMedia, true);
        ZVyxWriterVyx writer(mManager);
        ASSERT_TRUE(writer.FileCreate(Path("out/scene.vyx").c_str()));
        ASSERT_TRUE(writer.Write(scene, &options)) << writer.GetStatusText();
        ASSERT_TRUE(writer.FileClose());
    }
    ZVyxScene* back = ReadBack5(Path("out/scene.vyx"));
    ASSERT_EQ(back->GetSceneRoot()->GetTextureCount(), 2);
    EXPECT_EQ(FilesBelow(Path("out/scene.rlm")), std::vector<std::string>{"in.png"});
    EXPECT_EQ(std::string(static_cast<ZVyxTexture*>(back->GetSceneRoot()->GetTexture(0))->GetFileName()),
              Path("out/scene.rlm/in.png"));
    EXPECT_EQ(std::string(static_cast<ZVyxTexture*>(back->GetSceneRoot()->GetTexture(1))->GetFileName()),
              Path("elsewhere/out.png"));
}

// The media a read extracts are a save of several files beside the scene. Under a file-size
// limit that refuses one of them the read fails, names that file and takes back the ones it
// placed; killed at any point, each is whole or absent, and the last one extracted stands only
// with all the others. A plain file in the media folder's place stops nothing but the media.
TEST_F(MediaRecords, ASaveIsWholeOrAbsentUnderFaults)
{
    // 8 KiB, then 32 KiB: a limit of 16 KiB takes the first file and refuses the second.
    const std::vector<LaidVideo> videos = {{"a.png", "a.png", 1, PictureBytes(8 * 1024, 'a')},
                                           {"b.png", "b.png", 1, PictureBytes(32 * 1024, 'b')}};
    for (const bool vyx5 : {false, true})
    {
        SCOPED_TRACE(vyx5 ? "VYX 5" : "VYX 6");
        const std::string scene = Path(vyx5 ? "five.vyx" : "six.vyx");
        const std::string media = Path(vyx5 ? "five.rlm" : "six.rlm");
        LayVideos(scene, videos, vyx5);
        std::string status;
        const auto read = [&] {
            return vyx5 ? ReadWith<ZVyxReaderVyx>(scene, status) : ReadWith<ZVyxReaderVyx6>(scene, status);
        };
        // Both readers extract through one path: its faults are run once.
        if (!vyx5) vyxtest::CheckSaveFaults(media, "b.png", {}, read, {200, 16 * 1024}, 1 << 20);

        vyxtest::WriteFileSet(media, {});
        const auto refusedFileNamed = [&] {
            const std::string named = "Unable to write embedded media " + media + "/b.png";
            return !read() && status.find(named) != std::string::npos;
        };
        EXPECT_EQ(vyxtest::SaveInChild(refusedFileNamed, 16 * 1024), 0);
        EXPECT_SAME_FILES(vyxtest::ReadFileSet(media), vyxtest::FileSet{});

        std::filesystem::remove_all(media);
        Spill(media, "not a folder");
        EXPECT_TRUE(read()) << status;
        EXPECT_EQ(Slurp(media), "not a folder");
    }
}

// A picture turned back to a TIFF file is a file of the read's too: when the disk refuses it the
// read fails, names it, and leaves neither it nor the copy it was made from.
TEST_F(MediaRecords, ATurnedBackPictureTheDiskRefusesFailsTheRead)
{
    Spill(Path("flat.jpg"), "jpeg bytes");
    ZMediaConverterRegistry* writing = mManager->CreateMediaConverterRegistry();
    writing->Register(ZString("jpg"), JpegToFlatPixels);
    WriteEmbedded(SceneWithTextures({Path("flat.jpg")}), Path("flat.vyx"));
    mManager->DestroyMediaConverterRegistry(writing);
    // The embedded copy is compressed; the TIFF file turned back is not, and passes the limit.
    std::string status;
    const auto refusedTiffNamed = [&] {
        const std::string named = "Converted media could not be written: " + Path("flat.rlm/flat.tif");
        return !ReadWith<ZVyxReaderVyx6>(Path("flat.vyx"), status) && status.find(named) != std::string::npos;
    };
    EXPECT_EQ(vyxtest::SaveInChild(refusedTiffNamed, 8192), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("flat.rlm"))) << "the folder the read made goes too";
    // Without the limit the same read turns it back.
    EXPECT_TRUE(ReadWith<ZVyxReaderVyx6>(Path("flat.vyx"), status)) << status;
    EXPECT_EQ(FilesBelow(Path("flat.rlm")), std::vector<std::string>{"flat.tif"});
}
