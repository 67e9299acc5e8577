// A camera through the VYX 5 writer and reader: each display-mode bit comes back alone on its
// own switch, and the film's width and height each keep their own value.
#include "tests/support/SceneFixture.h"
#include "SceneFiles.h"
#include "sdk/formats/vyx/ZVyxWriter5.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <string>

using namespace vyxplugins_200602;

namespace
{
// The test builds a camera scene, sends it through a file in the temporary home and compares the
// camera read back with the row it was built from. Each pass uses the same file name, so a pass
// must finish with its file before the next one writes it.
class Vyx5CameraRecord : public vyxtest::SceneFixture
{
protected:
    vyxtest::TempHome mHome;
};
} // namespace

TEST_F(Vyx5CameraRecord, DisplayBitsAndFilmSizeComeBackInTheirOwnPlaces)
{
    // Fit image, center, keep ratio, crop: one at a time, then none.
    const bool rows[5][4] = {{true, false, false, false},
                             {false, true, false, false},
                             {false, false, true, false},
                             {false, false, false, true},
                             {false, false, false, false}};
    // Two encodings by five rows make ten round trips, each with a new scene.
    for (int mode : {int(ZVyxWriterVyx::eAscii), int(ZVyxWriterVyx::eBinary)})
        for (const auto& row : rows)
        {
            SCOPED_TRACE(testing::Message() << (mode == ZVyxWriterVyx::eAscii ? "ASCII " : "binary ") << row[0]
                                            << row[1] << row[2] << row[3]);
            ZVyxScene* scene = mManager->CreateScene();
            ZVyxNode* node = mManager->CreateNode("Shot");
            ASSERT_TRUE(scene->GetRootNode()->AddChild(node));
            auto* camera = static_cast<ZVyxCamera*>(ZVyxNode::CreateCameraOf(mManager));
            node->SetNodeAttribute(camera);
            camera->SetApertureFormat(ZVyxCamera::eCUSTOM_APERTURE_FORMAT);
            // Width and height differ, so a swap of the two can't go unnoticed.
            camera->SetApertureWidth(1.25);
            camera->SetApertureHeight(0.5);
            // A reference is needed: the assignments below must reach the camera's own properties,
            // not a copy.
            ZVyxCameraProperties& p = *camera->GetProperties();
            p.StoredFitImage() = row[0];
            p.StoredCenter() = row[1];
            p.StoredKeepRatio() = row[2];
            p.StoredCrop() = row[3];

            const std::string path = mHome.Path() + "/camera.vyx";
            ZVyxScene* back = vyxtest::ThroughVyx5(mManager, scene, path, mode);
            // The text can be searched in the ASCII file only; the binary one is judged by what is
            // read back.
            if (mode == ZVyxWriterVyx::eAscii)
            {
                // The bits by their worth: fit image 1, center 2, keep ratio 4, crop 8.
                const int bits = (row[0] ? 1 : 0) | (row[1] ? 2 : 0) | (row[2] ? 4 : 0) | (row[3] ? 8 : 0);
                const std::string text = vyxtest::Slurp(path);
                // The line end makes the number whole. Without it, "DisplayMode: 1" would also be
                // found in a line holding 12.
                EXPECT_NE(text.find("DisplayMode: " + std::to_string(bits) + "\n"), std::string::npos);
                EXPECT_NE(text.find("CameraAperture: 1.25,0.5\n"), std::string::npos);
            }
            // The node was created as "Shot" but comes back with the "Model::" prefix, so the
            // search has to use the longer name.
            ZVyxNode* shot = back->GetRootNode()->FindChild("Model::Shot", true);
            ASSERT_NE(shot, nullptr);
            ZVyxCamera* read = shot->GetCamera();
            ASSERT_NE(read, nullptr);
            ZVyxCameraProperties& q = *read->GetProperties();
            // Every switch is true in one row and false in the other four, so a reader that left a
            // switch at its default would fail at least one row.
            EXPECT_EQ(q.StoredFitImage(), row[0]);
            EXPECT_EQ(q.StoredCenter(), row[1]);
            EXPECT_EQ(q.StoredKeepRatio(), row[2]);
            EXPECT_EQ(q.StoredCrop(), row[3]);
            // Exact comparison is fine here, as 1.25 and 0.5 have exact binary forms and short
            // decimal ones.
            EXPECT_EQ(read->GetFilmWidth(), 1.25);
            EXPECT_EQ(read->GetFilmHeight(), 0.5);
        }
}
