// A skinned, blend-shaped mesh with a bind pose, a NURBS surface, a patch and every global
// setting through a VYX 6 file and back out: the second file is byte for byte the first, and the
// scene read back evaluates as the one written (skinned and blended points at three times,
// surface samples, settings).
#include "SceneFiles.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/scene/ZVyxGeometryConverter.h"
#include "sdk/scene/ZVyxGlobalCameraSettings.h"
#include "sdk/scene/ZVyxGlobalLightSettings.h"
#include "sdk/scene/ZVyxGlobalTimeSettings.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNurb.h"
#include "sdk/scene/ZVyxPose.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxShape.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "sdk/scene/ZVyxTexture.h"
#include "sdk/scene/ZVyxVideo.h"
#include "tests/support/CharacterClasses.h"
#include "tests/support/FixedFormatClock.h"
#include "tests/support/SceneFixture.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <numeric>
#include <regex>
#include <string>
#include <utility>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;
using vyxplugins_200602_ZFCurve::ZFCurve;

namespace
{
// The start, middle and end of the one second over which the take's keys run.
const double kFullSceneTimes[] = {0.0, 0.5, 1.0};

class FullSceneRoundTrip : public vyxtest::OneSceneFixture
{
protected:
    // Attaches the node to its parent first and then gives it the attribute, if there is one.
    // Unlike a plain group, a node with an attribute carries a mesh, a surface or a bone.
    ZVyxNode* AddNode(const char* name, ZVyxNode* parent, ZVyxNodeAttribute* attribute = nullptr)
    {
        ZVyxNode* node = mManager->CreateNode(name);
        EXPECT_TRUE(parent->AddChild(node));
        if (attribute) node->SetNodeAttribute(attribute);
        return node;
    }
    ZVyxSkeleton* Bone()
    {
        ZVyxSkeleton* bone = mManager->CreateSkeleton();
        bone->SetSkeletonType(ZVyxSkeleton::eLIMB_NODE);
        return bone;
    }
    // Builds the scene in dependency order: bones before the links that name them, the mesh's
    // points before the shape that copies them, and the nodes before the curves of the take. Its
    // ASSERTs leave only this method, so the caller has to notice an incomplete scene by itself.
    void Build()
    {
        ZVyxNode* root = mScene->GetRootNode();
        ZVyxNode* hip = AddNode("Hip", root, Bone());
        ZVyxNode* knee = AddNode("Knee", hip, Bone());
        // Puts the knee 4 below the hip, the same place that the second link's bone matrix gives
        // it further down.
        knee->SetDefaultLclTranslation(ZgeTVector(0.0, -4.0, 0.0, 0.0));
        ZVyxMesh* mesh = mManager->CreateMesh();
        ZVyxNode* body = AddNode("Body", root, mesh);
        ASSERT_TRUE(mesh->InitControlPoints(4));
        for (int i = 0; i < 4; ++i)
            mesh->GetControlPoints()[i] = ZgeTVector(i, -2.0 * i, 0.5, 0.0);
        mesh->BeginPolygon(-1, -1, -1);
        for (int i = 0; i < 4; ++i)
            mesh->AddPolygon(i, -1);
        mesh->EndPolygon();
        ZVyxShape* shape = mManager->CreateShape();
        ASSERT_TRUE(shape->InitControlPoints(4));
        // The shape starts as a copy of the mesh, and only point 2 is then moved, by 3 along X.
        // The other points blend to themselves, so a change in them can come from the skinning
        // alone.
        for (int i = 0; i < 4; ++i)
            shape->GetControlPoints()[i] = mesh->GetControlPoints()[i];
        shape->GetControlPoints()[2].mData[0] += 3.0;
        ASSERT_GE(mesh->AddShape(shape, "Bulge"), 0);
        ZVyxNode* bones[2] = {hip, knee};
        for (int l = 0; l < 2; ++l)
        {
            ZVyxLink* link = mManager->CreateLink();
            link->SetLink(bones[l]);
            link->SetLinkMode(ZVyxLink::eTOTAL1);
            // The hip holds points 0 to 3 with weights 1, 0.5, 0.5, 0.5, and the knee points 1 to
            // 3 with 0.5 each. The weights of every point add up to 1, so the evaluation can sum
            // them without dividing.
            for (int i = l; i < 4; ++i)
                link->AddControlPointIndex(i, l ? 0.5 : (i == 0 ? 1.0 : 0.5));
            // Bind matrices whose products are exact in binary: a turned bind matrix comes back
            // within an ulp (see the deformer round trip), which a byte comparison would see.
            link->SetTransformMatrix(
                ZgeAffineMatrix(ZgeTVector(1, 0.5, 0, 1), ZgeTVector(0, 0, 0, 1), ZgeTVector(1, 1, 1, 1)));
            // For the hip this is the identity; for the knee it moves by -4 along Y and scales by
            // 2. The inverse scale is 0.5, which is exact in binary, so making the transform
            // relative and absolute again loses nothing.
            link->SetTransformLinkMatrix(ZgeAffineMatrix(ZgeTVector(0, -4.0 * l, 0, 1),
                                                         ZgeTVector(0, 0, 0, 1),
                                                         ZgeTVector(1.0 + l, 1.0 + l, 1.0 + l, 1)));
            mesh->AddLink(link);
        }
        mManager->CreateBindPose(mScene);

        ZVyxNurb* nurb = mManager->CreateNurb();
        AddNode("Sheet", root, nurb);
        ASSERT_TRUE(nurb->SetOrder(3, 3));
        ASSERT_TRUE(nurb->InitControlPoints(4, ZVyxNurb::eOPEN, 4, ZVyxNurb::eOPEN));
        // A regular grid in X and Y with uneven heights: (i * 7) % 5 runs 0, 2, 4, 1, 3 and
        // repeats. All values are small whole numbers, which both encodings hold exactly.
        for (int i = 0; i < 16; ++i)
            nurb->GetControlPoints()[i] = ZgeTVector(i % 4, i / 4, (i * 7) % 5, 1.0);
        // Four control points of order 3 need 4 + 3 = 7 knots. The triple knots at both ends make
        // the surface reach its border points, and the single 1 in the middle splits it into two
        // spans.
        const double knots[7] = {0, 0, 0, 1, 2, 2, 2};
        for (int i = 0; i < 7; ++i)
            nurb->GetUKnotVector()[i] = nurb->GetVKnotVector()[i] = knots[i];
        nurb->SetStep(2, 2);
        ZVyxPatch* patch = mManager->CreatePatch();
        AddNode("Lid", root, patch);
        ASSERT_TRUE(patch->InitControlPoints(4, ZVyxPatch::eBEZIER, 4, ZVyxPatch::eBEZIER));
        for (int i = 0; i < 16; ++i)
            patch->GetControlPoints()[i] = ZgeTVector(i % 4, (i * 3) % 4, i / 4, 1.0);
        patch->SetStep(2, 2);

        ZVyxGlobalLightSettings* lights = mScene->GetGlobalLightSettings();
        lights->SetAmbientColor(ZVyxColor(0.25, 0.5, 0.75, 1.0));
        lights->SetFogEnable(true);
        lights->SetFogEnd(1500.0);
        lights->SetFogStart(1200.0);
        ZVyxShadowPlane plane;
        plane.mOrigin = ZgeTVector(1.0, 0.0, 2.0, 1.0);
        lights->AddShadowPlane(plane);
        lights->SetShadowIntensity(120.0);
        ZVyxGlobalTimeSettings* time = mScene->GetGlobalTimeSettings();
        time->SetTimeMode(11);
        ZVyxTimeMarker marker;
        marker.mName = "Mark";
        marker.mTime = vyxtest::Seconds(0.75);
        time->AddTimeMarker(marker);
        // The same marker goes in twice so that index 1 exists. A reference index of 1 can then be
        // told from one that was lost and fell back to 0.
        time->AddTimeMarker(marker);
        ASSERT_TRUE(time->SetReferenceTimeIndex(1));
        ASSERT_TRUE(mScene->GetGlobalCameraSettings()->SetDefaultCamera("Producer Top"));

        // The hip turns and the shape comes in over the take.
        ASSERT_TRUE(mScene->CreateTake("Anim"));
        // The node is switched to the take only to reach that take's curves and is set back to 0
        // once the keys are in. The body gets the same treatment for its shape channel.
        ASSERT_TRUE(hip->SetCurrentTakeNode("Anim"));
        ZFCurve* turn = hip->GetCurrentTakeNode()->GetCurve("Transform", "R", "Z");
        ASSERT_NE(turn, nullptr);
        vyxtest::AddKey(turn, 0.0, 0.0f);
        vyxtest::AddKey(turn, 1.0, 90.0f);
        hip->SetCurrentTakeNode(0);
        ASSERT_TRUE(body->SetCurrentTakeNode("Anim"));
        ZFCurve* weight = mesh->GetShapeChannelCurve(body->GetCurrentTakeNode(), 0);
        ASSERT_NE(weight, nullptr);
        // The channel counts in percent, so the shape goes from absent at 0 s to fully blended at
        // 1 s.
        vyxtest::AddKey(weight, 0.0, 0.0f);
        vyxtest::AddKey(weight, 1.0, 100.0f);
        body->SetCurrentTakeNode(0);
        // Makes the take current for the whole scene. The name has to come back from the file,
        // which the test checks on the scene it reads.
        ASSERT_TRUE(mScene->SetCurrentTake("Anim"));
        ASSERT_TRUE(mScene->AddGenericNode(mManager->CreateGenericNode("Rig")));
    }

    // Searches the whole tree below the root, so nested nodes such as the knee are found too.
    // Names carry the "Model::" prefix that node creation adds.
    static ZVyxNode* Find(ZVyxScene* scene, const char* name)
    {
        return scene->GetRootNode()->FindChild(name, true);
    }

    // The shape blended in by its take curve (percent), then skinned by the links: one point per
    // control point and time.
    static std::vector<ZgeTVector> Evaluate(ZVyxScene* scene)
    {
        std::vector<ZgeTVector> out;
        ZVyxNode* body = Find(scene, "Model::Body");
        auto* mesh = body ? static_cast<ZVyxMesh*>(body->GetNodeAttribute()) : nullptr;
        // A scene without the expected mesh, shape or two links gives an empty list. The callers
        // compare sizes first, so this shows up as a failure and not as a crash.
        if (!mesh || mesh->GetShapeCount() != 1 || mesh->GetLinkCount() != 2) return out;
        body->SetCurrentTakeNode("Anim");
        ZFCurve* weight = mesh->GetShapeChannelCurve(body->GetCurrentTakeNode(), 0);
        // Set back before the curve is tested, so the node is restored on the early return as
        // well.
        body->SetCurrentTakeNode(0);
        if (!weight) return out;
        for (double seconds : kFullSceneTimes)
        {
            const ZTime t = vyxtest::Seconds(seconds);
            const double w = weight->Evaluate(t) / 100.0;
            for (int i = 0; i < 4; ++i)
            {
                ZgeTVector p = mesh->GetControlPoints()[i];
                const ZgeTVector& s = mesh->GetShape(0)->GetControlPoints()[i];
                // Moves the point toward the shape by the weight: point 2 has X = 2 in the mesh
                // and 5 in the shape, so at a weight of 1 it lies at 5.
                for (int c = 0; c < 3; ++c)
                    p.mData[c] += w * (s.mData[c] - p.mData[c]);
                ZgeTVector skinned(0.0, 0.0, 0.0, 0.0);
                for (int l = 0; l < 2; ++l)
                {
                    ZVyxLink* link = mesh->GetLink(l);
                    for (int k = 0; k < link->GetControlPointIndicesCount(); ++k)
                    {
                        // A link lists its points in any order and may leave some out, so its
                        // whole list is searched for the current point. The knee's link has no
                        // entry for point 0 and adds nothing to it.
                        if (link->GetControlPointIndices()[k] != i) continue;
                        ZgeAffineMatrix bind;
                        // Brings the mesh point into the space of the bone as it stood at binding.
                        // Multiplied by the bone's matrix at time t below, this carries the point
                        // along with the bone's movement since then.
                        ZgeMatrixInverseMultiply(bind.mData, link->GetTransformLinkMatrix().mData,
                                                 link->GetTransformMatrix().mData);
                        const ZgeAffineMatrix bone(link->GetLink()->GetGlobalFromCurrentTake(t));
                        const ZgeTVector moved = (bone * bind).TransformPoint(p);
                        for (int c = 0; c < 3; ++c)
                            skinned.mData[c] += link->GetControlPointWeights()[k] * moved.mData[c];
                    }
                }
                // Time is the outer loop and the point the inner one, so the result for point i at
                // time number n stands at n * 4 + i. Point 2 at 1 s is therefore entry 10.
                out.push_back(skinned);
            }
        }
        return out;
    }

    // The triangulated surfaces' points.
    std::vector<ZgeTVector> SurfaceSamples(ZVyxScene* scene)
    {
        std::vector<ZgeTVector> out;
        ZVyxGeometryConverter* converter = mManager->CreateGeometryConverter();
        ZVyxNode* sheet = Find(scene, "Model::Sheet");
        ZVyxNode* lid = Find(scene, "Model::Lid");
        // A missing node gives a null mesh. Its points are then skipped but its separator is still
        // added, so the list gets shorter and the size check reports it.
        ZVyxMesh* meshes[2] = {
            sheet ? converter->TriangulateNurb(static_cast<ZVyxNurb*>(sheet->GetNodeAttribute())) : nullptr,
            lid ? converter->TriangulatePatch(static_cast<ZVyxPatch*>(lid->GetNodeAttribute())) : nullptr};
        for (ZVyxMesh* mesh : meshes)
        {
            for (int i = 0; mesh && i < mesh->GetControlPointCount(); ++i)
                out.push_back(mesh->GetControlPoints()[i]);
            // Added after each surface, so a point moving from the end of one to the start of the
            // other cannot go unnoticed even if the total stays the same.
            out.push_back(ZgeTVector(-1.0, -1.0, -1.0, -1.0)); // between the surfaces
            // The triangulated mesh belongs to no node, so nobody else would free it. Its points
            // have been copied out by now.
            if (mesh) mManager->DestroyNodeAttribute(mesh);
        }
        mManager->DestroyGeometryConverter(converter);
        return out;
    }

    // The kinds the full scene lacks: a material, a texture, a video, the scene information, a
    // control-set plug, an aim constraint and a character.
    void AddTheOtherKinds()
    {
        ZVyxSceneRoot* registry = mScene->GetSceneRoot();
        registry->AddMaterial(mManager->CreateMaterial("Red"));
        registry->AddTexture(mManager->CreateTexture("Wood"));
        registry->AddVideo(mManager->CreateVideo("Clip"));
        mScene->SetSceneInfo(mManager->CreateSceneInfo());
        ASSERT_GE(mScene->CreateControlSetPlug("Plug"), 0);
        ASSERT_TRUE(mScene->AddConstraint(mManager->CreateConstraint("Aim", eConstraintAim)));
        ASSERT_GE(mScene->CreateCharacter("Hero"), 0);
    }

    vyxtest::TempHome mHome;
    // Constraints, characters and control-set plugs.
    const vyxtest::CharacterClassesGuard mCharacterClasses;
};

void ExpectSamePoints(const std::vector<ZgeTVector>& a, const std::vector<ZgeTVector>& b, const char* what)
{
    // The sizes must agree before the loop, which uses the length of a to index b as well. Only X,
    // Y and Z are compared, not the fourth component.
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a[i].mData[c], b[i].mData[c], 1e-9) << what << " " << i;
}
} // namespace

TEST_F(FullSceneRoundTrip, WriteReadWriteIsByteIdenticalAndEvaluatesAlike)
{
    // Held for the whole test so that all files are written under the same clock; a differing time
    // stamp would break the byte comparison.
    vyxtest::FixedFormatClock clock;
    Build();
    // Taken before anything is written, as the reference for both encodings.
    const std::vector<ZgeTVector> points = Evaluate(mScene);
    // Four points at three times. An incomplete scene from Build gives an empty list and stops the
    // test here.
    ASSERT_EQ(points.size(), 12u);
    // Point 0 follows the hip alone: at 0 s it is moved by the bind offset (1, 0.5, 0) and no more;
    // point 2 moves over the take.
    EXPECT_NEAR(points[0].mData[0], 1.0, 1e-12);
    EXPECT_NEAR(points[0].mData[1], 0.5, 1e-12);
    EXPECT_NEAR(points[0].mData[2], 0.5, 1e-12);
    // Entries 2 and 10 are point 2 at 0 s and at 1 s. Without this a scene whose animation did
    // nothing would pass all the comparisons below.
    EXPECT_GT(std::abs(points[10].mData[0] - points[2].mData[0]), 1.0);
    const std::vector<ZgeTVector> samples = SurfaceSamples(mScene);
    // The two separators are there even without any surface, so the list has to be clearly longer
    // than they are.
    ASSERT_GT(samples.size(), 4u);
    for (int mode : {ZVyxWriterVyx6::eBinary, ZVyxWriterVyx6::eAscii})
    {
        SCOPED_TRACE(mode);
        const std::string first = mHome.Path() + "/first.vyx", second = mHome.Path() + "/second.vyx";
        ASSERT_TRUE(vyxtest::WriteSceneFile(mManager, mScene, first, mode));
        // The read options from the file carry its takes.
        ZVyxScene* read = mManager->CreateScene();
        {
            // The reader lives only inside this block and is gone before the second file is
            // written.
            ZVyxReaderVyx6 reader(mManager);
            ASSERT_TRUE(reader.FileOpen(first.c_str())) << reader.GetStatusText();
            // Can be asked for only once the file is open, since the takes are taken from it. The
            // caller owns the result and has to destroy it.
            auto* options = static_cast<ZStreamOptionsVyx*>(reader.GetReadOptions(true));
            ASSERT_NE(options, nullptr);
            // An EXPECT and not an ASSERT, so that a failed reading still reaches the line that
            // destroys the options.
            EXPECT_TRUE(reader.Read(read, options)) << reader.GetStatusText();
            EXPECT_EQ(reader.GetWarningCount(), 0);
            options->Destroy();
        }
        EXPECT_STREQ(read->GetCurrentTakeName(), "Anim");
        ASSERT_TRUE(vyxtest::WriteSceneFile(mManager, read, second, mode));
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both files in full on a
        // mismatch.
        EXPECT_TRUE(vyxtest::Slurp(first) == vyxtest::Slurp(second));

        // Byte equality alone would miss a loss that the first writing had already made, so the
        // scene read back is also evaluated against the original one.
        ExpectSamePoints(Evaluate(read), points, "skinned and blended");
        ExpectSamePoints(SurfaceSamples(read), samples, "surface");
        ASSERT_EQ(read->GetPoseCount(), 1);
        EXPECT_TRUE(read->GetPose(0)->IsBindPose());
        EXPECT_EQ(read->GetPose(0)->GetCount(), mScene->GetPose(0)->GetCount());
        EXPECT_EQ(read->GetGlobalLightSettings()->GetFogStart(), 1200.0);
        EXPECT_EQ(read->GetGlobalLightSettings()->GetShadowPlaneCount(), 1);
        EXPECT_EQ(read->GetGlobalTimeSettings()->GetTimeMode(), 11);
        EXPECT_EQ(read->GetGlobalTimeSettings()->GetReferenceTimeIndex(), 1);
        EXPECT_STREQ(read->GetGlobalCameraSettings()->GetDefaultCamera(), "Producer Top");
        ASSERT_EQ(read->GetGenericNodeCount(), 1);
        EXPECT_STREQ(read->GetGenericNode(0)->GetName(), mScene->GetGenericNode(0)->GetName());
    }
}

// A scene holding every kind of record: "Objects" holds the records kind by kind in an order of
// its own, "Definitions" announces the kinds in another, each with the number of its records in
// "Objects", and its total leaves out the constraints that are not characters.
TEST_F(FullSceneRoundTrip, ObjectsHoldTheKindsInTheirOrder)
{
    vyxtest::FixedFormatClock clock;
    Build();
    AddTheOtherKinds();
    const std::string path = mHome.Path() + "/order.vyx";
    ASSERT_TRUE(vyxtest::WriteSceneFile(mManager, mScene, path, ZVyxWriterVyx6::eAscii));
    const std::string text = vyxtest::Slurp(path);
    using Runs = std::vector<std::pair<std::string, int>>;
    // The fields one level inside a block, a run of one name as one entry with its length.
    auto runs = [&text](const char* head) {
        Runs found;
        const size_t begin = text.find(head);
        // A closing brace at the very start of a line ends a top-level block; the braces of nested
        // blocks are indented. If either end is not found, the result is an empty list.
        const size_t end = text.find("\n}", begin);
        if (begin == std::string::npos || end == std::string::npos) return found;
        // Four blanks after a line break also begin the deeper lines, which the next check sorts
        // out. When nothing more is found the position is npos, which is larger than end and stops
        // the loop.
        for (size_t line = text.find("\n    ", begin); line < end; line = text.find("\n    ", line + 1))
        {
            if (!std::isalpha(static_cast<unsigned char>(text[line + 5]))) continue; // deeper, or a block's end
            // The name starts 5 characters after the line break that was found, past the break
            // itself and four blanks, and runs up to the colon.
            const std::string name = text.substr(line + 5, text.find(':', line) - line - 5);
            // Only neighbouring fields of one name are joined. A kind whose records stood in two
            // places would give two entries and fail the comparison of the order.
            if (found.empty() || found.back().first != name) found.emplace_back(name, 0);
            ++found.back().second;
        }
        return found;
    };
    const Runs objects = runs("\nObjects:  {");
    std::vector<std::string> kinds;
    for (const auto& run : objects)
        kinds.push_back(run.first);
    EXPECT_EQ(kinds, (std::vector<std::string>{"Model", "GenericNode", "SceneInfo", "Pose", "Material", "Deformer",
                                               "Video", "Texture", "ControlSetPlug", "Constraint"}));

    // "Definitions": "Version", "Count", then one "ObjectType" per kind with its count.
    const size_t definitions = text.find("\nDefinitions:  {");
    ASSERT_NE(definitions, std::string::npos);
    // Captures the type's name and its count. The count has to be on the very next line, so the
    // number of another type cannot be picked up by mistake.
    const std::regex type("\n    ObjectType: \"([A-Za-z]+)\" \\{\n        Count: ([0-9]+)\n");
    Runs announced;
    // The search ends at the brace that closes the block, so nothing after "Definitions" is taken
    // for an announcement.
    for (std::sregex_iterator it(text.begin() + long(definitions), text.begin() + long(text.find("\n}", definitions)), type), end;
         it != end; ++it)
        announced.emplace_back((*it)[1].str(), std::stoi((*it)[2].str()));
    Runs expected = objects;
    const std::vector<std::string> order = {"Model", "GenericNode", "Material", "Texture",        "Video",
                                            "SceneInfo", "Deformer", "Pose",   "ControlSetPlug", "Constraint"};
    // Keeps the counts found in "Objects" but puts them in the order of the announcement: place 2
    // holds "SceneInfo" at first and receives the entry of "Material". The sizes are equal when
    // every kind is present.
    for (size_t i = 0; i < order.size() && i < expected.size(); ++i)
        for (const auto& run : objects)
            if (run.first == order[i]) expected[i] = run;
    EXPECT_EQ(announced, expected);
    // Adds up the lengths of all runs, which gives the number of records in "Objects", both
    // constraints included.
    const int records = std::accumulate(objects.begin(), objects.end(), 0,
                                        [](int sum, const auto& run) { return sum + run.second; });
    // The total stands four blanks deep while the counts of the single types stand eight deep, so
    // only the total can match. It is one less than the records found, because of the two
    // constraints only the character counts.
    EXPECT_NE(text.find("\n    Count: " + std::to_string(records - 1) + "\n", definitions), std::string::npos)
        << "all but the aim constraint";
}
