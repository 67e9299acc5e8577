/*
 * Checks how textures are turned into TIFF for embedding and back again after an import. The
 * converters take a direction, 0 before embedding and 1 after extraction, a path they may rewrite,
 * and an image that carries pixels or is marked to use the original file; they answer 0 when they
 * have dealt with the picture and 1 when they leave it. The tests call them directly, through the
 * manager's registry, and through a full write and read of a scene. FillPicture supplies the known
 * pixels that results are compared with.
 */
#include "plugin/common/VyxOrvTextureConvert.h"

#include "host/HostApp.h"
#include "platform/Registry.h"
#include "plugin/common/VyxOrvVyxSdkManager.h"
#include "plugin/options/VyxOrvUserParams.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxVideo.h"
#include "tests/support/TempHome.h"
#include "tests/support/TextureScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
using namespace vyxplugins_200602;
namespace fs = std::filesystem;

std::string Slurp(const std::string& path)
{
    // Binary mode keeps the bytes as they are; a file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Spill(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are in the file on
    // return. An existing file is overwritten.
    std::ofstream(path, std::ios::binary) << bytes;
}

// 3 by 2 RGBA pixels, each byte distinct.
void FillPicture(ZImageInfo& image)
{
    image.SetImage(3, 2, true, ZImageInfo::eRGB, 4);
    // 3 * 2 * 4 makes 24 bytes with the values 10 to 33, so swapped rows, columns or channels show
    // up in a comparison.
    for (size_t i = 0; i < image.GetPixelSize(); ++i) image.GetPixels()[i] = uint8_t(10 + i);
}

std::vector<unsigned char> Pixels(const ZImageInfo& image)
{
    return std::vector<unsigned char>(image.GetPixels(), image.GetPixels() + image.GetPixelSize());
}

// A private TMPDIR and registry per test; the option set is dropped at the end.
class TextureConvert : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vyxplatform::RegSetStoreFile(nullptr);
        orvhost::ResetHostForTests();
        mDir = mHome.Path() + "/scene";
        fs::create_directories(mDir);
    }
    void TearDown() override
    {
        // The conversion switch outlives the test, so it is turned off here for the next one.
        SetConvertTexturesToTiff(false);
        ResetVyxOrvUserParamsForTests();
        orvhost::ResetHostForTests();
        vyxplatform::RegSetStoreFile(nullptr);
    }
    void SetConvert(bool on) { SetConvertTexturesToTiff(on); }
    std::string WriteTiff(const char* name, bool compress)
    {
        ZImageInfo image;
        FillPicture(image);
        const std::string path = mDir + "/" + name;
        EXPECT_TRUE(WriteTiffImage(ZString(path.c_str()), compress, &image));
        return path;
    }

    // The picture of FillPicture as a TGA in the scene folder.
    std::string WriteWoodTga(ZImageInfo& picture)
    {
        // Fills the caller's image as well, which then serves as the expected pixels.
        FillPicture(picture);
        const std::string path = mDir + "/wood.tga";
        EXPECT_TRUE(WriteHostBitmap(path.c_str(), &picture));
        return path;
    }

    vyxtest::TempHome mHome;
    std::string mDir;
};

TEST_F(TextureConvert, RegistersSeventeenFormatsWithTheManager)
{
    VyxOrvVyxSdkManager* manager = new VyxOrvVyxSdkManager(0);
    ASSERT_TRUE(RegisterMediaConverters(manager));
    ASSERT_TRUE(RegisterMediaConverters(manager)); // a second export keeps one registry
    ASSERT_EQ(manager->GetMediaConverterRegistryCount(), 1);
    ZMediaConverterRegistry* registry = manager->GetMediaConverterRegistry(0);
    EXPECT_EQ(registry->GetCount(), 17);
    // With the option off the two converters give different answers, so the result of Convert
    // shows which of them a file extension reached.
    SetConvert(false);
    ZImageInfo image;
    // The image converter answers 0 with the option off, the TIFF converter 1.
    for (const char* name : {"a.bmp", "a.JPG", "a.jpe", "a.tga", "a.yuv", "a.sgi"})
    {
        // A named string, because the converter takes the path by reference and may change it.
        ZString path(name);
        EXPECT_TRUE(registry->Convert(0, path, &image)) << name;
    }
    for (const char* name : {"a.tif", "a.TIFF", "a.exr"})
    {
        ZString path(name);
        EXPECT_FALSE(registry->Convert(0, path, &image)) << name;
    }
    manager->Destroy();
}

TEST_F(TextureConvert, OptionOffEmbedsAJpegAsItIs)
{
    SetConvert(false);
    ZImageInfo image;
    ZString jpeg("/textures/wood.jpg");
    // The named file does not exist and need not: with the option off the picture is not opened,
    // only its name is noted and the original is asked for.
    EXPECT_EQ(ConvertImageToTiff(0, jpeg, &image), 0);
    EXPECT_STREQ(jpeg.Buffer(), "/textures/wood.jpg");
    EXPECT_TRUE(image.GetUseOriginal());
    EXPECT_STREQ(image.GetFileName().Buffer(), "/textures/wood.jpg");
    EXPECT_FALSE(image.HasPixels());
}

// Before embedding: only an uncompressed TIFF with the option on is read into pixels.
TEST_F(TextureConvert, TiffIsReadOnlyWhenUncompressedAndAsked)
{
    struct Row
    {
        bool convert;
        bool compressed;
        int answer;
    };
    // Of the four combinations only conversion on with an uncompressed file is read; a compressed
    // TIFF stays as it is even when conversion is asked for.
    const Row rows[] = {{false, false, 1}, {false, true, 1}, {true, true, 1}, {true, false, 0}};
    ZImageInfo expected;
    FillPicture(expected);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.convert << row.compressed);
        SetConvert(row.convert);
        const std::string tiff = WriteTiff(row.compressed ? "packed.tif" : "plain.tif", row.compressed);
        ZImageInfo image;
        ZString path(tiff.c_str());
        ASSERT_EQ(ConvertTiff(0, path, &image), row.answer);
        // The image keeps the name of the source file even when the path is rewritten below.
        EXPECT_EQ(std::string(image.GetFileName().Buffer()), tiff);
        EXPECT_TRUE(fs::exists(tiff));
        if (row.answer == 1)
        {
            EXPECT_EQ(std::string(path.Buffer()), tiff);
            EXPECT_TRUE(image.GetUseOriginal());
            EXPECT_FALSE(image.HasPixels());
            continue;
        }
        EXPECT_FALSE(image.GetUseOriginal());
        EXPECT_EQ(Pixels(image), Pixels(expected));
        // Renamed into the private folder.
        const ZString folder = GetTextureTempFolder();
        // Only the path passed in changes; the TIFF itself is still in the scene folder, as
        // checked above.
        EXPECT_EQ(std::string(path.Buffer()), std::string(folder.Buffer()) + "/plain.tif");
        EXPECT_EQ(fs::path(folder.Buffer()).parent_path(), fs::path(mHome.Path() + "/tmp"));
        struct stat info;
        // lstat does not follow a link, so the mode read is that of the entry itself. 0700 gives
        // access to the owner alone.
        ASSERT_EQ(lstat(folder.Buffer(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
}

TEST_F(TextureConvert, ImageIsConvertedThroughAPrivateTemporary)
{
    SetConvert(true);
    ZImageInfo expected;
    const std::string tga = WriteWoodTga(expected);
    std::vector<std::string> names;
    // Two rounds with the same source show that each conversion gets a temporary name of its own.
    for (int round = 0; round < 2; ++round)
    {
        ZImageInfo image;
        // Made anew in each round, because the call replaces it with the path of the temporary.
        ZString path(tga.c_str());
        ASSERT_EQ(ConvertImageToTiff(0, path, &image), 0);
        EXPECT_FALSE(image.GetUseOriginal());
        EXPECT_EQ(Pixels(image), Pixels(expected));
        EXPECT_EQ(fs::path(path.Buffer()).parent_path(), fs::path(GetTextureTempFolder().Buffer()));
        EXPECT_EQ(fs::path(path.Buffer()).extension(), ".tif");
        EXPECT_FALSE(fs::exists(path.Buffer())); // read, then removed
        names.push_back(path.Buffer());
        // The call after embedding answers 0 even though the temporary named by path no longer
        // exists.
        EXPECT_EQ(ConvertImageToTiff(1, path, &image), 0);
    }
    EXPECT_NE(names[0], names[1]);
    // A file the host cannot load is embedded as it is.
    Spill(mDir + "/bad.tga", "not a picture");
    ZImageInfo image;
    ZString bad((mDir + "/bad.tga").c_str());
    // The answer is still 0 when loading fails; what tells the cases apart is that the image now
    // asks for the original file. The later call with 1 then has nothing to convert back.
    EXPECT_EQ(ConvertImageToTiff(0, bad, &image), 0);
    EXPECT_TRUE(image.GetUseOriginal());
    EXPECT_EQ(ConvertImageToTiff(1, bad, &image), 1);
}

// Through the SDK's writer and reader: a TGA texture travels as TIFF pixels and comes back
// as a TGA beside the file's extracted media, no TIFF left behind.
TEST_F(TextureConvert, TgaTextureTravelsAsTiffAndComesBack)
{
    SetConvert(true);
    ZImageInfo expected;
    const std::string tga = WriteWoodTga(expected);
    VyxOrvVyxSdkManager* manager = new VyxOrvVyxSdkManager(0);
    ASSERT_TRUE(RegisterMediaConverters(manager));
    ZVyxScene* scene = vyxtest::SceneWithTextures(manager, {tga});

    const std::string file = mHome.Path() + "/out/conv.vyx";
    fs::create_directories(mHome.Path() + "/out");
    ZStreamOptionsVyx options;
    options.SetOption(ZStreamOptionsVyx::eEmbedMedia, true);
    {
        // The inner block ends the writer before the file is read as bytes and opened by the
        // reader.
        ZVyxWriterVyx6 writer(manager);
        ASSERT_TRUE(writer.FileCreate(file.c_str()));
        ASSERT_TRUE(writer.Write(scene, &options)) << writer.GetStatusText();
        ASSERT_TRUE(writer.FileClose());
    }
    // The file carries TIFF pixels, not the TGA's bytes.
    const std::string written = Slurp(file);
    // A TIFF starts with II or MM, depending on its byte order, and then the number 42. The length
    // 4 is given because the zero byte would otherwise end the string early.
    const bool tiffInside = written.find(std::string("II*\0", 4)) != std::string::npos ||
                            written.find(std::string("MM\0*", 4)) != std::string::npos;
    EXPECT_TRUE(tiffInside);
    // The 18-byte TGA header and the 12 bytes after it are enough to recognise the original file
    // inside the written one.
    EXPECT_EQ(written.find(Slurp(tga).substr(0, 18 + 12)), std::string::npos);
    fs::remove(tga); // only the embedded copy can bring it back
    ZVyxScene* back = manager->CreateScene();
    {
        ZVyxReaderVyx6 reader(manager);
        ASSERT_TRUE(reader.FileOpen(file.c_str()));
        ZStreamOptionsVyx readOptions;
        reader.Read(back, &readOptions);
    }
    ASSERT_GT(back->GetSceneRoot()->GetVideoCount(), 0);
    const auto* video = static_cast<ZVyxVideo*>(back->GetSceneRoot()->GetVideo(0));
    const std::string extracted = video->GetFileName();
    EXPECT_EQ(fs::path(extracted).filename(), "wood.tga");
    ZImageInfo image;
    ASSERT_TRUE(LoadHostBitmap(extracted.c_str(), &image));
    // The pixels have gone from TGA to TIFF and back to TGA without a change.
    EXPECT_EQ(Pixels(image), Pixels(expected));
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(mHome.Path() + "/out"))
        if (!entry.is_directory()) names.push_back(entry.path().filename().string());
    // Directory iteration has no set order, so the names are sorted before the comparison.
    // Subfolders are searched too, so a TIFF left among the extracted media would be found.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"conv.vyx", "wood.tga"}));
    manager->Destroy();
}

// After an import: the extracted TIFF goes back to the stored image's format beside itself,
// whatever folder the stored name claims.
TEST_F(TextureConvert, ExtractedTgaIsConvertedBackBesideTheTiff)
{
    struct Row
    {
        const char* storedName;
        int answer;
        const char* result; // beside the TIFF; null: the TIFF stays
    };
    // Only the last part of the stored name counts, with slash and backslash both taken as
    // separators: "C:\maps\..\..\x.tga" becomes x.tga beside the TIFF. Names with no last part,
    // such as "sub/", are answered with 1.
    const Row rows[] = {
        {"x.tga", 0, "x.tga"},
        {"../../x.tga", 0, "x.tga"},
        {"C:\\maps\\..\\..\\x.tga", 0, "x.tga"},
        {"/etc/x.TGA", 0, "x.TGA"},
        {"x.tif", 0, nullptr},
        {"..", 1, nullptr},
        {"sub/", 1, nullptr},
        {"x.png", 1, nullptr}, // no host writer for it
    };
    ZImageInfo expected;
    FillPicture(expected);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.storedName);
        // The folder is emptied for each row, so the count of one file further down is not upset
        // by earlier results.
        fs::remove_all(mDir);
        fs::create_directories(mDir);
        const std::string tiff = mDir + "/x.tif";
        ZImageInfo image;
        FillPicture(image);
        image.SetFileName(ZString(row.storedName));
        // Without this the image would count as a kept original, and nothing would be written.
        image.SetUseOriginal(false);
        ZString path(tiff.c_str());
        // No TIFF exists before this call; the converter writes the pixels out itself and then
        // tries the stored format.
        EXPECT_EQ(ConvertTiff(1, path, &image), row.answer);
        if (row.result)
        {
            const std::string target = mDir + "/" + row.result;
            EXPECT_EQ(std::string(path.Buffer()), target);
            EXPECT_FALSE(fs::exists(tiff));
            ZImageInfo back;
            ASSERT_TRUE(LoadHostBitmap(target.c_str(), &back));
            EXPECT_EQ(Pixels(back), Pixels(expected));
            EXPECT_EQ(std::distance(fs::directory_iterator(mDir), fs::directory_iterator()), 1);
        }
        else
        {
            // Where there is no result the TIFF stays, readable and with the full picture, so a
            // refused conversion loses nothing.
            EXPECT_EQ(std::string(path.Buffer()), tiff);
            ZImageInfo back;
            ASSERT_TRUE(ReadTiffImage(ZString(tiff.c_str()), &back, false));
            EXPECT_EQ(Pixels(back), Pixels(expected));
        }
    }
    EXPECT_FALSE(fs::exists(mHome.Path() + "/x.tga"));
}

TEST_F(TextureConvert, AFileOrLinkInTheWayIsNeverReplaced)
{
    const std::string outside = mHome.Path() + "/victim";
    for (bool link : {false, true})
    {
        SCOPED_TRACE(link);
        fs::remove_all(mDir);
        fs::create_directories(mDir);
        // Written again in each round, so the second round does not depend on the first.
        Spill(outside, "mine");
        const std::string target = mDir + "/x.tga";
        if (link)
            fs::create_symlink(outside, target);
        else
            Spill(target, "mine");
        ZImageInfo image;
        FillPicture(image);
        image.SetFileName(ZString("x.tga"));
        image.SetUseOriginal(false);
        const std::string tiff = mDir + "/x.tif";
        ZString path(tiff.c_str());
        // The name is taken, so the answer is 1 and the picture remains available as the TIFF.
        EXPECT_EQ(ConvertTiff(1, path, &image), 1);
        EXPECT_EQ(std::string(path.Buffer()), tiff);
        EXPECT_TRUE(fs::exists(tiff));
        EXPECT_EQ(Slurp(outside), "mine");
        // Reading follows a link, so in the second round this sees the outside file again; the
        // next check shows that the link itself is still there.
        EXPECT_EQ(Slurp(target), "mine");
        EXPECT_EQ(fs::is_symlink(target), link);
    }
    // A kept original is not written at all.
    ZImageInfo image;
    // SetUseOriginal(false) is not called here, so the image still counts as a kept original
    // although it has pixels.
    FillPicture(image);
    ZString path((mDir + "/y.tif").c_str());
    EXPECT_EQ(ConvertTiff(1, path, &image), 1);
    EXPECT_FALSE(fs::exists(mDir + "/y.tif"));
}

// A bottom-first 2 by 2 TGA laid by hand; every cut of it is refused.
TEST_F(TextureConvert, TgaReaderTakesRowOrderAndRefusesCutFiles)
{
    // An 18-byte header with type 2 for uncompressed colour, a size of 2 by 2 and 24 bits per
    // pixel. Byte 17 stays zero, which means that the bottom row comes first.
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = 2;
    bytes[14] = 2;
    bytes[16] = 24;
    // Announces an id field of one byte, so the pixels start at offset 19 and a reader that
    // ignores the field would be off by one.
    bytes[0] = 1;
    bytes += "i";                                  // id field
    bytes += std::string("\x03\x02\x01\x06\x05\x04", 6); // bottom row, BGR
    bytes += std::string("\x09\x08\x07\x0c\x0b\x0a", 6); // top row
    const std::string path = mDir + "/hand.tga";
    Spill(path, bytes);
    ZImageInfo image;
    ASSERT_TRUE(LoadHostBitmap(path.c_str(), &image));
    EXPECT_EQ(image.GetChannelCount(), 3);
    // The top row comes first and the channels are turned round: the stored 9, 8, 7 becomes 7, 8,
    // 9.
    EXPECT_EQ(Pixels(image), (std::vector<unsigned char>{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));
    // The whole file has 18 + 1 + 12 = 31 bytes, so this tries the lengths 0 to 30, with cuts in
    // the header, the id field and both rows.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        Spill(path, bytes.substr(0, cut));
        EXPECT_FALSE(LoadHostBitmap(path.c_str(), &image)) << cut;
        // The image still held the good picture before the first cut, so a failed load must also
        // drop old pixels.
        EXPECT_FALSE(image.HasPixels());
    }
    // Compressed (type 10), 16-bit and zero-width files are not ours to read.
    for (auto [at, value] : {std::pair{2, 10}, {16, 16}, {12, 0}})
    {
        std::string other = bytes;
        // Changes a single byte of the valid file in each round, so a refusal can be put down to
        // that field alone.
        other[size_t(at)] = char(value);
        Spill(path, other);
        EXPECT_FALSE(LoadHostBitmap(path.c_str(), &image)) << at;
    }
}
} // namespace
