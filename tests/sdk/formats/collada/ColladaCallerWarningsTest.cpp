// A program's COLLADA import through the installed headers: the reader's warnings reach the
// importer's message text, whether or not the log files are written.
#include "sdk/formats/collada/ZColladaFormat.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/formats/vyx/ZVyxImporter.h"
#include "sdk/io/ZMessageLog.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

using namespace vyxplugins_200602;

// Imports the same small document twice, first with log files off and then on, and each time looks
// for the reader's warning in the importer's message text. The document holds a library_nodes
// element, which draws the warning, beside a plain visual scene, so the import itself still
// succeeds. Formats, log folder and log switch are shared by the whole process, so they are set
// before the loop and set again after it.
TEST(ColladaCallerWarnings, ReachTheImporterWithOrWithoutTheLogFile)
{
    vyxtest::TempHome home;
    RegisterStandardFormats();
    RegisterColladaFormat();
    const std::string logs = home.Path() + "/logs/";
    SetMessageLogFolder(logs.c_str());
    const std::string path = home.Path() + "/warned.dae";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the first import.
    std::ofstream(path) << "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
                           "version=\"1.4.1\"><asset><created>2026-01-01T00:00:00Z</created>"
                           "<modified>2026-01-01T00:00:00Z</modified></asset><library_nodes><node id=\"x\"/>"
                           "</library_nodes><library_visual_scenes><visual_scene id=\"vs\"><node id=\"n\"/>"
                           "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#vs\"/>"
                           "</scene></COLLADA>";
    // The order matters: a log.txt left by the true pass would fail the false pass's check that
    // none exists.
    for (bool files : {false, true})
    {
        SCOPED_TRACE(files);
        SetMessageLogFilesEnabled(files);
        ZVyxSdkManager* manager = ZVyxSdkManager::Create();
        ZVyxImporter* importer = manager->CreateImporter();
        ASSERT_TRUE(importer->Initialize(path.c_str()));
        ASSERT_TRUE(importer->Import(manager->CreateScene())) << importer->GetStatusText();
        EXPECT_NE(importer->GetMessageText().Find("library type not supported: library_nodes", 0), -1)
            << importer->GetMessageText().Buffer();
        manager->Destroy(); // the reader's log is written as it goes
        EXPECT_EQ(access((logs + "log.txt").c_str(), F_OK) == 0, files);
    }
    SetMessageLogFilesEnabled(true);
    SetMessageLogFolder(nullptr);
    RegisterStandardFormats();
}
