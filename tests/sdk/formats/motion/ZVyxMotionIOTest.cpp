/*
 * Drives the motion file readers and writers the way an application does, first directly through
 * their options objects and then through the importer and exporter. A reader fills its options
 * from the file's header, the caller may change them, and Read then builds the scene; a writer
 * takes its rate and frame count from the same kind of object. For an ASF and AMC pair that object
 * also carries the skeleton, so the ASF file has to be handled first. The importer and exporter
 * tests register the standard formats and then the motion formats, since the motion rows fail
 * without the second step. Several tests read their own output back and compare names, times and
 * positions with the source scene.
 */
#include "HopBvh.h"
#include "MotionSceneFixture.h"
#include "MotionTestUtil.h"
#include "sdk/formats/motion/ZVyxMotionIO.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/formats/vyx/ZVyxImporter.h"
#include "sdk/scene/ZVyxTakeInfo.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;

namespace
{
const char* const kBvh = motiontest::kHopBvh;

// Adds a temporary folder to the shared motion scene fixture, so the files of one test cannot meet
// those of another.
class MotionIO : public motiontest::MotionSceneFixture
{
protected:
    // The name matters beyond the path: the tests expect the imported take to be called after the
    // file without its extension.
    std::string Spill(const char* name, const std::string& text)
    {
        const std::string path = mHome.Path() + "/" + name;
        motiontest::SpillText(path, text);
        return path;
    }
    vyxtest::TempHome mHome;
};

template <class T> void Destroy(T* options)
{
    if (options) options->Destroy();
}
} // namespace

TEST_F(MotionIO, BiovisionReaderThroughItsOptions)
{
    ZVyxReaderBiovision reader(mManager);
    // A failed open leaves the reader without a file, so asking for options gives null and closing
    // reports failure.
    EXPECT_FALSE(reader.FileOpen((mHome.Path() + "/missing.bvh").c_str()));
    EXPECT_EQ(reader.GetStatusCode(), ZVyxReader::eFileNotOpened);
    EXPECT_EQ(reader.GetReadOptions(true), nullptr);
    EXPECT_FALSE(reader.FileClose());

    ASSERT_TRUE(reader.FileOpen(Spill("jump.bvh", kBvh).c_str()));
    // Reading without options is refused but does not spoil the reader: the same open file goes on
    // to give its options and to be read.
    EXPECT_FALSE(reader.Read(mScene, nullptr));
    EXPECT_EQ(reader.GetStatusCode(), ZVyxReader::eStreamOptionsNotSet);
    auto* options = static_cast<ZStreamOptionsMotion*>(reader.GetReadOptions(true));
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->GetFrameCount(), 3);
    EXPECT_DOUBLE_EQ(options->GetFrameRate(), 120.0);
    EXPECT_EQ(options->GetOption(ZStreamOptionsMotion::eImportCreateReferenceNode), 1);
    options->SetFrameCount(50); // more than the file has: cut to 3
    ASSERT_TRUE(reader.Read(mScene, options));
    EXPECT_EQ(options->GetFrameCount(), 3);
    ZVyxNode* chest = Find("Chest");
    ASSERT_NE(chest, nullptr);
    ZFCurve* r[3];
    GetTransformCurves(chest, "R", r);
    ASSERT_EQ(r[0]->KeyGetCount(), 3);
    // The keys lie one frame period apart from time zero, so key 1 is at 1/120 second.
    EXPECT_EQ(r[0]->KeyGetTime(1), options->GetFramePeriod());
    EXPECT_STREQ(mScene->GetCurrentTakeName(), "jump");
    // The options belong to the caller even though the reader made them, so they are released
    // here.
    options->Destroy();

    // A corrupted file: error 0 and the parse's own message.
    ZVyxReaderBiovision bad(mManager);
    ASSERT_TRUE(bad.FileOpen(Spill("bad.bvh", "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n  CHANNELS 7\n").c_str()));
    auto* badOptions = static_cast<ZStreamOptionsMotion*>(bad.GetReadOptions(true));
    // The header cannot be parsed, so no options come back. A set made by hand is needed to get
    // past the missing options check and reach the error Read itself reports.
    EXPECT_EQ(badOptions, nullptr);
    ZStreamOptionsMotion* made = ZStreamOptionsMotion::Create();
    EXPECT_FALSE(bad.Read(mScene, made));
    EXPECT_EQ(bad.GetStatusCode(), ZVyxReader::eFileCorrupted);
    ZString text;
    bad.GetMessageText(text);
    EXPECT_NE(std::string(text.Buffer()).find("channel count"), std::string::npos) << text.Buffer();
    made->Destroy();
}

TEST_F(MotionIO, HtrReaderThroughItsOptions)
{
    // A frame line holds the frame number, three translations, three rotations and a scale. The
    // translation goes from 10 to 20 and the rest stays fixed, so only the X curve has something
    // to tell.
    const std::string htr = "[Header]\nFileType htr\nDataType HTRS\nNumSegments 1\nNumFrames 2\nDataFrameRate 24\n"
                            "[SegmentNames&Hierarchy]\nHip GLOBAL\n[BasePosition]\nHip 0 0 0 0 0 0 100\n"
                            "[Hip]\n1 10 0 0 0 0 0 1\n2 20 0 0 0 0 0 1\n[EndOfFile]\n";
    ZVyxReaderMotionAnalysisHtr reader(mManager);
    ASSERT_TRUE(reader.FileOpen(Spill("walk.htr", htr).c_str()));
    auto* options = static_cast<ZStreamOptionsMotion*>(reader.GetReadOptions(false));
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->GetFrameCount(), 2);
    EXPECT_DOUBLE_EQ(options->GetFrameRate(), 24.0);
    // Without the reference node the top segment hangs directly below the scene's root, which the
    // parent check further down relies on.
    options->SetOption(ZStreamOptionsMotion::eImportCreateReferenceNode, 0);
    ASSERT_TRUE(reader.Read(mScene, options));
    EXPECT_EQ(Find("HTR:reference"), nullptr);
    ZVyxNode* hip = Find("Hip");
    ASSERT_NE(hip, nullptr);
    EXPECT_EQ(hip->GetParent(), mScene->GetRootNode());
    ZFCurve* t[3];
    GetTransformCurves(hip, "T", t);
    ASSERT_EQ(t[0]->KeyGetCount(), 2);
    EXPECT_FLOAT_EQ(t[0]->KeyGetValue(1), 2.0f); // 20 mm
    EXPECT_TRUE(reader.FileClose());
    EXPECT_FALSE(reader.IsFileOpen());
    options->Destroy();
}

// The writers and readers of the ASF/AMC pair meet through one options object, which carries
// the skeleton from the first file to the second.
TEST_F(MotionIO, AcclaimWritersAndReadersShareTheSkeleton)
{
    SetUseConstantKeyReducer(false);
    ZVyxNode* hips = mManager->CreateNode("Hips");
    mScene->GetRootNode()->AddChild(hips);
    ZVyxNode* chest = mManager->CreateNode("Chest");
    hips->AddChild(chest);
    chest->SetDefaultLclTranslation(ZgeTVector(0, 10, 0, 0));
    ZVyxNode* head = mManager->CreateNode("Head");
    chest->AddChild(head);
    head->SetDefaultLclTranslation(ZgeTVector(0, 4, 0, 0));
    hips->SetFlagged(true);
    const ZTime period = MotionFramePeriod(30.0);
    for (ZVyxNode* n : {hips, chest})
    {
        // The take node must be in place before the curves are fetched, as the keys are to go into
        // that take.
        UseTakeNode(n, "take");
        ZFCurve* r[3];
        GetTransformCurves(n, "R", r);
        // Both nodes turn about Z from 0 degrees at frame 0 to 30 degrees at frame 1, so the
        // second frame differs from the rest pose and a lost rotation would show.
        for (int f = 0; f < 2; ++f)
            r[2]->KeyAppendFast(period * f, 30.0f * static_cast<float>(f));
    }
    const std::string asfPath = mHome.Path() + "/pair.asf", amcPath = mHome.Path() + "/pair.amc";
    // Known contents show later whether a failed write has touched the file.
    motiontest::SpillText(asfPath, "old");

    // Failures first: the target keeps its contents.
    ZVyxWriterAcclaimAsf failing(mManager);
    ASSERT_TRUE(failing.FileCreate(asfPath.c_str()));
    EXPECT_FALSE(failing.Write(mScene, nullptr));
    EXPECT_EQ(failing.GetStatusCode(), ZVyxWriter::eStreamOptionsNotSet);
    // Closing after a failed write succeeds and leaves the target as it was; creating the writer's
    // file does not empty an existing one.
    EXPECT_TRUE(failing.FileClose());
    EXPECT_EQ(motiontest::ReadWholeFile(asfPath), "old");
    ZVyxWriterAcclaimAsf nowhere(mManager);
    // The folder does not exist, so the failure comes from FileCreate itself and not later from
    // Write.
    EXPECT_FALSE(nowhere.FileCreate((mHome.Path() + "/no/such/folder/x.asf").c_str()));
    EXPECT_EQ(nowhere.GetStatusCode(), ZVyxWriter::eFileNotOpened);
    EXPECT_NE(std::string(nowhere.GetStatusText()).find("Cannot open file"), std::string::npos);

    ZVyxWriterAcclaimAsf asfWriter(mManager);
    auto* options = static_cast<ZStreamOptionsMotion*>(asfWriter.GetWriteOptions());
    ASSERT_NE(options, nullptr);
    // These two values serve both files, since the same options object goes to the ASF writer and
    // to the AMC writer.
    options->SetFrameRate(0, 30.0);
    options->SetFrameCount(2);
    ZVyxWriterAcclaimAmc amcWriter(mManager);
    ASSERT_TRUE(amcWriter.FileCreate(amcPath.c_str()));
    // The AMC writer takes its bones from the skeleton that a finished ASF write leaves in the
    // options. Before that it answers as if the options were missing.
    EXPECT_FALSE(amcWriter.Write(mScene, options)); // no skeleton yet
    EXPECT_EQ(amcWriter.GetStatusCode(), ZVyxWriter::eStreamOptionsNotSet);
    EXPECT_TRUE(amcWriter.FileClose());

    // A name with a blank cannot be written as ASF. The message has to contain the node's name so
    // that a user can find the node to rename.
    chest->SetName("Upper Chest", true);
    ASSERT_TRUE(asfWriter.FileCreate(asfPath.c_str()));
    EXPECT_FALSE(asfWriter.Write(mScene, options));
    EXPECT_EQ(asfWriter.GetStatusCode(), ZVyxWriter::eUnidentifiedError);
    ZString text;
    asfWriter.GetMessageText(text);
    EXPECT_NE(std::string(text.Buffer()).find("Upper Chest"), std::string::npos) << text.Buffer();
    asfWriter.ClearMessageText();
    chest->SetName("Chest", true);
    EXPECT_TRUE(asfWriter.FileClose());
    EXPECT_EQ(motiontest::ReadWholeFile(asfPath), "old");

    // The same writer object is opened again after its failure, so nothing of the failed attempt
    // may stay behind. This write also puts the skeleton into the options, which is why it comes
    // before the AMC write.
    ASSERT_TRUE(asfWriter.FileCreate(asfPath.c_str()));
    ASSERT_TRUE(asfWriter.Write(mScene, options));
    ASSERT_TRUE(asfWriter.FileClose());
    ASSERT_TRUE(amcWriter.FileCreate(amcPath.c_str()));
    ASSERT_TRUE(amcWriter.Write(mScene, options)) << amcWriter.GetStatusText();
    ASSERT_TRUE(amcWriter.FileClose());
    // The three header lines take 23 + 17 + 8 = 48 characters; the comparison stops before the
    // line break that follows the last one.
    EXPECT_EQ(motiontest::ReadWholeFile(amcPath).substr(0, 48), ":SAMPLES-PER-SECOND 30\n:FULLY-SPECIFIED\n:DEGREES");
    // Taken at frame 1, where the turns add up along the chain: 30 degrees move the chest to about
    // (-5, 8.66), and 60 degrees on the 4 unit offset put the head at about (-8.46, 10.66).
    const auto chestAt1 = motiontest::GlobalPosition(head, period);
    options->Destroy();

    // Back in through the readers.
    ZVyxSdkManager* manager = ZVyxSdkManager::Create();
    // A second manager and scene are used and the export options are already gone, so whatever is
    // found below came from the two files.
    ZVyxScene* scene = manager->CreateScene();
    ZVyxReaderAcclaimAsf asfReader(manager);
    ASSERT_TRUE(asfReader.FileOpen(asfPath.c_str()));
    auto* in = static_cast<ZStreamOptionsMotion*>(asfReader.GetReadOptions(true));
    ASSERT_NE(in, nullptr);
    // Reading the ASF file stores its skeleton in these options, and the AMC read below needs the
    // same object.
    ASSERT_TRUE(asfReader.Read(scene, in));
    ZVyxReaderAcclaimAmc amcReader(manager);
    ASSERT_TRUE(amcReader.FileOpen(amcPath.c_str()));
    // This second options object knows the frame range of the AMC file but has no skeleton. Its
    // rate, start and count are therefore copied into the first one, and it can be released before
    // the read.
    auto* header = static_cast<ZStreamOptionsMotion*>(amcReader.GetReadOptions(true));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetFrameCount(), 2);
    in->SetFrameRate(0, header->GetFrameRate());
    in->SetStartTime(header->GetStartTime());
    in->SetFrameCount(header->GetFrameCount());
    header->Destroy();
    ASSERT_TRUE(amcReader.Read(scene, in)) << amcReader.GetStatusText();
    // Head was a leaf, so it comes back not under its own name but as the end of the Chest bone.
    // That end should lie where Head was.
    ZVyxNode* end = scene->GetRootNode()->FindChild("Chest_End", true);
    ASSERT_NE(end, nullptr);
    const auto p = motiontest::GlobalPosition(end, period);
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(p[a], chestAt1[a], 1e-3);
    // Released before the manager, which goes last.
    in->Destroy();
    manager->Destroy();
}

// The exporter's ASF and AMC rows build these writers once the motion formats are registered (a
// row with its standard descriptor fails); one options object carries the skeleton from the
// first export to the second.
TEST_F(MotionIO, ExporterRowsWriteThePair)
{
    ZVyxNode* hips = mManager->CreateNode("Hips");
    mScene->GetRootNode()->AddChild(hips);
    ZVyxNode* leg = mManager->CreateNode("Leg");
    hips->AddChild(leg);
    leg->SetDefaultLclTranslation(ZgeTVector(0, -8, 0, 0));
    hips->SetFlagged(true);
    const std::string asfPath = mHome.Path() + "/e.asf", amcPath = mHome.Path() + "/e.amc";

    RegisterStandardFormats();
    ZVyxExporter unregistered(mManager);
    ASSERT_TRUE(unregistered.Initialize(asfPath.c_str()));
    // Row 12 is the ASF writer and row 13 the AMC writer. Initialize accepts the path even without
    // the motion formats, and the failure comes only from Export.
    unregistered.SetFileFormat(12);
    EXPECT_FALSE(unregistered.Export(mScene));

    RegisterMotionFormats();
    // This writer never opens a file; it is there to supply an options object of the right kind.
    ZVyxWriterAcclaimAsf optionsSource(mManager);
    auto* options = static_cast<ZStreamOptionsMotion*>(optionsSource.GetWriteOptions());
    options->SetFrameRate(0, 24.0);
    options->SetFrameCount(3);
    // The order of the rows matters: the ASF export leaves the skeleton in the options and the AMC
    // export uses it. The exporter of a round ends with that round, while the options stay alive
    // until the test releases them.
    for (const auto& [row, path] : {std::pair<int, std::string>{12, asfPath}, {13, amcPath}})
    {
        ZVyxExporter exporter(mManager);
        ASSERT_TRUE(exporter.Initialize(path.c_str()));
        exporter.SetFileFormat(row);
        ASSERT_TRUE(exporter.Export(mScene, options)) << row << " " << exporter.GetStatusText();
    }
    EXPECT_NE(motiontest::ReadWholeFile(asfPath).find("name Leg"), std::string::npos);
    const std::string amc = motiontest::ReadWholeFile(amcPath);
    EXPECT_EQ(amc.substr(0, 23), ":SAMPLES-PER-SECOND 24\n");
    // Looks for frame number 3 alone on its line with the root's values after it, which shows that
    // the frame count of 3 set above was used up to the last frame.
    EXPECT_NE(amc.find("\n3\nroot "), std::string::npos) << amc;
    options->Destroy();
}

// The importer picks the BVH reader by the file's extension once the motion formats are
// registered (the standard descriptor fails); the scene it fills is saved as a VYX file and read
// back with its skeleton.
TEST_F(MotionIO, ImporterReadsByExtension)
{
    const std::string path = Spill("hop.bvh", kBvh);
    RegisterStandardFormats();
    ZVyxImporter unregistered(mManager);
    ASSERT_TRUE(unregistered.Initialize(path.c_str()));
    // As with the exporter, Initialize passes without the motion formats and the import itself
    // fails; a new importer is made once they are registered.
    EXPECT_FALSE(unregistered.Import(mScene));

    RegisterMotionFormats();
    ZVyxImporter importer(mManager);
    ASSERT_TRUE(importer.Initialize(path.c_str()));
    ASSERT_TRUE(importer.Import(mScene)) << importer.GetStatusText();
    ZVyxNode* chest = Find("Chest");
    ASSERT_NE(chest, nullptr);
    ZFCurve* r[3];
    GetTransformCurves(chest, "R", r);
    ASSERT_NE(r[0], nullptr);
    EXPECT_EQ(r[0]->KeyGetCount(), 3); // X turns 10, 20, 30
    EXPECT_STREQ(mScene->GetCurrentTakeName(), "hop");

    // Saved and read back: the skeleton's nodes and rest values come through.
    const std::string vyx = mHome.Path() + "/hop.vyx";
    ZVyxExporter exporter(mManager);
    ASSERT_TRUE(exporter.Initialize(vyx.c_str()));
    exporter.SetFileFormat(1);
    ASSERT_TRUE(exporter.Export(mScene)) << exporter.GetStatusText();
    // The file is read into a second scene and the searches start at that scene's root, so the
    // nodes of the first import cannot answer for missing ones.
    ZVyxScene* back = mManager->CreateScene();
    ZVyxImporter reader(mManager);
    ASSERT_TRUE(reader.Initialize(vyx.c_str()));
    ASSERT_TRUE(reader.Import(back)) << reader.GetStatusText();
    ZVyxNode* chestBack = back->GetRootNode()->FindChild("Chest", true);
    ASSERT_NE(chestBack, nullptr);
    EXPECT_DOUBLE_EQ(chestBack->GetDefaultLclTranslation()[1], 10.0);
    // The end node has no children, so finding it shows that leaves are saved as well as the
    // joints above them.
    EXPECT_NE(back->GetRootNode()->FindChild("Chest_End", true), nullptr);
}

// Options without a rate still give the frames distinct times; a node tree deeper than the ASF
// reader accepts is not written.
TEST_F(MotionIO, SettingsAndSkeletonLimits)
{
    ZStreamOptionsMotion* options = ZStreamOptionsMotion::Create();
    // A rate of zero gives no period by division, so both settings types must fall back to a
    // positive one. With a period of zero all frames would fall on the same time.
    options->SetFrameRate(0, 0.0);
    EXPECT_GT(MotionImportSettings(*options).mFramePeriod, ZTime(0));
    EXPECT_GT(MotionExportSettings(*options).mFramePeriod, ZTime(0));
    options->Destroy();

    ZVyxNode* parent = mScene->GetRootNode();
    // Builds one chain in which every node is the only child of the one before it, five levels
    // past the limit.
    for (int i = 0; i < ZVyxFileAcclaimAsf::kMaxBoneDepth + 5; ++i)
    {
        ZVyxNode* n = mManager->CreateNode(("n" + std::to_string(i)).c_str());
        parent->AddChild(n);
        n->SetDefaultLclTranslation(ZgeTVector(0, 1, 0, 0));
        parent = n;
    }
    ZVyxFileAcclaimAsf asf(false);
    ASSERT_TRUE(asf.Open((mHome.Path() + "/deep.asf").c_str(), "w"));
    ZVyxMotionExportSettings settings;
    ZString message;
    ZVyxAsfScene* skeleton = nullptr;
    // The export starts at the chain's first node and not at the scene's root. The refusal must
    // fill in the message and leave the skeleton pointer null, so there is nothing to release.
    EXPECT_EQ(asf.Export(mScene->GetRootNode()->GetChild(0), settings, message, skeleton),
              kMotionExportTooDeep);
    EXPECT_STREQ(message.Buffer(), "Skeleton nested deeper than 1000 levels cannot be written as ASF.");
    EXPECT_EQ(skeleton, nullptr);
    asf.Abort();
}

namespace
{
// Every node of scene with a skeleton or marker attribute, by name.
void MotionNodes(ZVyxNode* node, std::vector<ZVyxNode*>& out)
{
    // A node is added before its children, so parents come before the nodes below them.
    if (node->GetSkeleton() || node->GetMarker()) out.push_back(node);
    for (int i = 0; i < node->GetChildCount(); ++i)
        MotionNodes(node->GetChild(i), out);
}

// The writer row of an extension.
int WriterRow(ZVyxExporter& exporter, const char* extension)
{
    // Extensions are compared as exact text without a dot, and the first matching row wins; -1
    // means that no row has this extension.
    for (int row = 0; row < exporter.GetWriterCount(); ++row)
        if (std::string(exporter.GetWriterExtension(row)) == extension) return row;
    return -1;
}
} // namespace

// A scene read from a public motion file and exported with the exporter's own options gives its
// motion back: frames and rate come from the scene's current take, the reader's own reference
// node is no joint (flagged or not), and a row that cannot hold the scene says what to set.
TEST_F(MotionIO, ExporterDefaultsGiveTheMotionBack)
{
    struct Row
    {
        const char* sample;
        const char* extension;
        bool flagEverything;
        // Null means that the export has to succeed; otherwise this is the complete status text
        // expected with the failure.
        const char* refusal;
    } const rows[] = {
        {"bvh/20tab_test_mocapbank_ZXY.bvh", "bvh", false, nullptr},
        {"bvh/20tab_test_mocapbank_ZXY.bvh", "bvh", true, nullptr},
        {"bvh/20tab_test_mocapbank_ZXY.bvh", "htr", false, nullptr},
        {"bvh/20tab_test_mocapbank_ZXY.bvh", "trc", false,
         "No marker to write: flag the nodes to write as markers for export."},
        {"trc/Anto.trc", "trc", false, nullptr},
        {"trc/Anto.trc", "c3d", false, nullptr},
    };
    RegisterStandardFormats();
    RegisterMotionFormats();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.sample) + " as " + row.extension);
        const std::string sample = motiontest::SamplePath(row.sample);
        MOTIONTEST_SKIP_WITHOUT(sample);
        // Each row imports into a scene of its own, so flags set for one row do not reach the
        // next.
        ZVyxScene* scene = mManager->CreateScene();
        ZVyxImporter importer(mManager);
        ASSERT_TRUE(importer.Initialize(sample.c_str()));
        ASSERT_TRUE(importer.Import(scene)) << importer.GetStatusText();
        if (row.flagEverything)
        {
            // The list grows while it is walked: each node adds its children at the end until the
            // whole tree below the first child of the root is flagged. The loop uses indices
            // because push_back may move the elements. The first entry is the top node itself, so
            // a reference node there is flagged too.
            std::vector<ZVyxNode*> all{scene->GetRootNode()->GetChild(0)};
            for (size_t i = 0; i < all.size(); ++i)
            {
                all[i]->SetFlagged(true);
                for (int c = 0; c < all[i]->GetChildCount(); ++c)
                    all.push_back(all[i]->GetChild(c));
            }
        }
        const std::string path = mHome.Path() + "/defaults." + row.extension;
        ZVyxExporter exporter(mManager);
        ASSERT_TRUE(exporter.Initialize(path.c_str()));
        exporter.SetFileFormat(WriterRow(exporter, row.extension));
        // No options are passed, so the frame range and rate have to come from the scene's current
        // take.
        const bool wrote = exporter.Export(scene);
        if (row.refusal)
        {
            EXPECT_FALSE(wrote);
            EXPECT_STREQ(exporter.GetStatusText(), row.refusal);
            // A refused export leaves nothing to read back, so the comparison is skipped for this
            // row.
            continue;
        }
        ASSERT_TRUE(wrote) << exporter.GetStatusText();
        ZVyxScene* back = mManager->CreateScene();
        ZVyxImporter reader(mManager);
        ASSERT_TRUE(reader.Initialize(path.c_str()));
        ASSERT_TRUE(reader.Import(back)) << reader.GetStatusText();

        // Every frame of the take, every joint or marker where it was.
        const ZVyxTakeInfo* take = scene->GetTakeInfo(ZString(scene->GetCurrentTakeName()));
        const ZVyxTakeInfo* taken = back->GetTakeInfo(ZString(back->GetCurrentTakeName()));
        ASSERT_TRUE(take && taken);
        EXPECT_EQ(taken->mLocalTimeSpan.GetStart(), take->mLocalTimeSpan.GetStart());
        EXPECT_EQ(taken->mLocalTimeSpan.GetStop(), take->mLocalTimeSpan.GetStop());
        std::vector<ZVyxNode*> nodes;
        MotionNodes(scene->GetRootNode(), nodes);
        double size = 0.0, worst = 0.0;
        int compared = 0;
        const ZTime period = MotionFramePeriod(take->mFrameRate);
        // The loop below advances by this period and would never end if it were zero.
        ASSERT_GT(period, ZTime(0));
        // The stop time is included: a span of two periods gives three samples, one for each
        // frame.
        for (ZTime t = take->mLocalTimeSpan.GetStart(); t <= take->mLocalTimeSpan.GetStop(); t = t + period)
            for (ZVyxNode* n : nodes)
            {
                ZVyxNode* m = back->GetRootNode()->FindChild(n->GetName(), true);
                // Only a node with children has to be found again by name. A leaf may return as
                // the end of its parent's bone under another name, and it is then left out of the
                // comparison.
                if (n->GetChildCount() > 0)
                {
                    EXPECT_NE(m, nullptr) << n->GetName();
                }
                if (!m) continue;
                const auto want = motiontest::GlobalPosition(n, t), got = motiontest::GlobalPosition(m, t);
                for (int k = 0; k < 3; ++k)
                {
                    // Keeps the largest coordinate met so far, which makes the final tolerance
                    // relative: with a size of 200 the worst error may be 0.002.
                    size = std::max(size, std::fabs(want[k]));
                    worst = std::max(worst, std::fabs(got[k] - want[k]));
                }
                ++compared;
            }
        // Without this check a file that came back with no matching node would pass, as its worst
        // error would still be zero.
        EXPECT_GT(compared, 0);
        EXPECT_LE(worst, 1e-5 * size) << "size " << size;
        // The reader's own reference node comes back once, as the reader's.
        std::vector<ZVyxNode*> joints;
        MotionNodes(back->GetRootNode(), joints);
        // Only nodes with a skeleton or marker attribute are in this list, so a reference node may
        // exist in the scene but must not have come back as a joint or marker.
        for (ZVyxNode* j : joints)
            EXPECT_EQ(std::string(j->GetName()).find("reference"), std::string::npos) << j->GetName();
    }
}
