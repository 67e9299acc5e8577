#include "host/HostControl.h"
#include "host/HostModifiers.h"
#include "plugin/export/VyxOrvExport.h"
#include "plugin/host/HostUtilities.h"
#include "plugin/import/VyxOrvImport.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxShape.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "tests/plugin/PluginSceneTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
using namespace vyxplugins_200602;
using orvhost::Point3;
using vyxplugins_200602_ZBaselib::ZgeMatrix;
using vyxplugins_200602_ZFCurve::ZFCurve;

orvhost::INode* DeformerNode(orvhost::INode* parent, const char* name, Point3 at)
{
    orvhost::INode* node = parent->AddChild(std::make_unique<orvhost::INode>(name));
    auto control = std::make_unique<orvhost::Control>();
    control->position = at;
    node->SetTMController(std::move(control));
    return node;
}

// A triangle node whose object sits under a modifier stack; the modifier given goes on it.
orvhost::INode* DeformedTriangle(orvhost::Interface* host, const char* name, std::unique_ptr<orvhost::Modifier> m)
{
    orvhost::INode* node = DeformerNode(host->GetRootNode(), name, Point3(1, 2, 3));
    auto tri = std::make_unique<orvhost::TriObject>();
    tri->mesh.NewVert(Point3(0, 0, 0));
    tri->mesh.NewVert(Point3(1, 0, 0));
    tri->mesh.NewVert(Point3(0, 1, 0));
    tri->mesh.NewFace({0, 1, 2}, 1);
    auto derived = std::make_unique<orvhost::DerivedObject>(std::move(tri));
    derived->AddModifier(std::move(m));
    node->SetObjectRef(std::move(derived));
    return node;
}

class Deformer : public vyxtest::PluginSceneTest
{
protected:
    ZVyxScene* ExportHost(orvhost::Interface* host)
    {
        VyxOrvExport exporter;
        EXPECT_EQ(exporter.DoExport(File().c_str(), nullptr, host, 1, 0), 1);
        return ReadBack(File());
    }
    int RunImport(const std::string& path, int mode = kCreate)
    {
        GetVyxOrvUserParams()->SetImportMode(mode);
        orvhost::ImpInterface ii(orvhost::GetCOREInterface());
        VyxOrvImport importer;
        return importer.DoImport(path.c_str(), &ii, orvhost::GetCOREInterface(), 1);
    }
    static std::vector<int> Indices(ZVyxLink* link)
    {
        return std::vector<int>(link->GetControlPointIndices(),
                                link->GetControlPointIndices() + link->GetControlPointIndicesCount());
    }
};

// Skin export: links in the order points first name their bones (C, A, B); a weight of
// 0.0001 is not written; a bone index beyond the skin's bones is passed over and reported;
// the link matrices are the bind transforms after the root's.
TEST_F(Deformer, SkinExport)
{
    orvhost::Interface* host = orvhost::GetCOREInterface();
    auto skin = std::make_unique<orvhost::SkinModifier>();
    orvhost::SkinModifier* s = skin.get();
    orvhost::INode* node = DeformedTriangle(host, "Skinned", std::move(skin));
    for (const char* name : {"A", "B", "C"}) {
        orvhost::INode* bone = DeformerNode(host->GetRootNode(), name, Point3(float(name[0] - 'A') * 10, 0, 5));
        s->bones.push_back(bone);
        s->boneInitTMs.push_back(bone->GetNodeTM(0));
    }
    s->baseTM = node->GetNodeTM(0);
    s->points = {{{2, 0.5f}, {0, 0.5f}}, {{1, 1.0f}, {0, 0.0001f}, {7, 1.0f}}, {{0, 0.6f}, {1, 0.4f}}};
    ZVyxScene* scene = ExportHost(host);
    ZVyxNode* skinned = Find(scene->GetRootNode(), "Skinned");
    ASSERT_NE(skinned, nullptr);
    auto* mesh = dynamic_cast<ZVyxMesh*>(skinned->GetNodeAttribute());
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetLinkCount(), 3);
    const char* order[] = {"C", "A", "B"};
    for (int l = 0; l < 3; ++l)
        EXPECT_EQ(mesh->GetLink(l)->GetLink()->GetNameWithoutPrefix(), ZString(order[l])) << l;
    EXPECT_EQ(Indices(mesh->GetLink(1)), (std::vector<int>{0, 2}));
    EXPECT_DOUBLE_EQ(mesh->GetLink(1)->GetControlPointWeights()[1], double(0.6f));
    EXPECT_EQ(Indices(mesh->GetLink(2)), (std::vector<int>{1, 2}));
    EXPECT_NE(Log("orv70exp.log").find("Skinned"), std::string::npos);
    // The bone's bind matrix is its world transform followed by the root's.
    Matrix3 root;
    ZgeToHostMatrix(root, ZgeMatrix(Find(scene->GetRootNode(), "Vyx_Root")->GetGlobalFromDefaultTake(0)));
    Matrix3 link;
    ZgeToHostMatrix(link, ZgeMatrix(mesh->GetLink(0)->GetTransformLinkMatrix()));
    const Matrix3 expected = host->FindNode("C")->GetNodeTM(0) * root;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(link.m[r][c], expected.m[r][c], 1e-4) << r << c;
}

// A hand-made file: weights 0.5 and 0.3 -> 0.625 and 0.375; 0.6 and 0.4 kept; a point listed
// twice by one link counts once; a zero sum stays undivided (no division by zero). The envelope system decides for a node without envelope modifiers, and an
// existing skin is left as it was.
TEST_F(Deformer, SkinImport)
{
    {
        ZVyxScene* scene = mManager->CreateScene();
        ZVyxNode* mesh = mManager->CreateNode("Skinned");
        ZVyxNode* a = mManager->CreateNode("A");
        ZVyxNode* b = mManager->CreateNode("B");
        for (ZVyxNode* n : {mesh, a, b})
            scene->GetRootNode()->AddChild(n);
        a->SetNodeAttribute(mManager->CreateSkeleton());
        b->SetNodeAttribute(mManager->CreateSkeleton());
        ZVyxMesh* geometry = mManager->CreateMesh();
        geometry->InitControlPoints(3);
        geometry->BeginPolygon();
        for (int c : {0, 1, 2})
            geometry->AddPolygon(c);
        geometry->EndPolygon();
        const struct
        {
            ZVyxNode* bone;
            std::vector<int> indices;
            std::vector<double> weights;
        } links[] = {{a, {0, 1, 1}, {0.5, 0.6, 0.9}}, {b, {0, 1, 2}, {0.3, 0.4, 0.0}}};
        for (const auto& l : links) {
            ZVyxLink* link = mManager->CreateLink();
            link->SetLink(l.bone);
            for (size_t k = 0; k < l.indices.size(); ++k)
                link->AddControlPointIndex(l.indices[k], l.weights[k]);
            geometry->AddLink(link);
        }
        mesh->SetNodeAttribute(geometry);
        ZVyxExporter exporter(mManager);
        ASSERT_TRUE(exporter.Initialize(File("skin.vyx").c_str()) && exporter.Export(scene));
    }
    const struct
    {
        int system;
        bool skinned;
    } rows[] = {{0, true}, {1, false}}; // system 1: the Carnix path (CarnixRoundTrip)
    for (const auto& row : rows) {
        SCOPED_TRACE(row.system);
        orvhost::Interface* host = orvhost::GetCOREInterface();
        host->ResetScene();
        std::filesystem::remove(mHome.Path() + "/state/vyx/orv70imp.log");
        GetVyxOrvUserParams()->SetEnvelopeSystem(row.system);
        ASSERT_EQ(RunImport(File("skin.vyx")), 1);
        orvhost::INode* node = host->FindNode("Skinned");
        ASSERT_NE(node, nullptr);
        auto* skin = dynamic_cast<orvhost::SkinModifier*>(FindModifier(node, orvhost::kSkinModifierClass));
        ASSERT_EQ(skin != nullptr, row.skinned);
        if (!skin) continue;
        ASSERT_EQ(skin->GetNumBones(), 2);
        ASSERT_EQ(skin->GetNumPoints(), 3);
        const struct
        {
            int point;
            std::vector<float> weights;
        } points[] = {{0, {0.625f, 0.375f}}, {1, {0.6f, 0.4f}}, {2, {0.0f}}};
        for (const auto& p : points) {
            ASSERT_EQ(skin->GetNumAssignedBones(p.point), int(p.weights.size())) << p.point;
            for (size_t j = 0; j < p.weights.size(); ++j)
                EXPECT_FLOAT_EQ(skin->GetBoneWeight(p.point, int(j)), p.weights[j]) << p.point << " " << j;
        }
        EXPECT_EQ(skin->GetBone(skin->GetAssignedBone(2, 0))->GetName(), "B");
    }
    // A host node that already has a skin: merged, the skin keeps its (no) bones.
    orvhost::Interface* host = orvhost::GetCOREInterface();
    host->ResetScene();
    GetVyxOrvUserParams()->SetEnvelopeSystem(0);
    auto existing = std::make_unique<orvhost::SkinModifier>();
    orvhost::SkinModifier* kept = existing.get();
    DeformedTriangle(host, "Skinned", std::move(existing));
    ASSERT_EQ(RunImport(File("skin.vyx"), kMerge), 1);
    EXPECT_EQ(kept->GetNumBones(), 0);
    EXPECT_EQ(FindModifier(host->FindNode("Skinned"), orvhost::kSkinModifierClass), kept);
}

// Morph export: channels 0, 3 and 7 give shapes 0-2; a channel named after the node gets an
// "s" in front. Import: a morph modifier whose channels 0-2 are active and named after the
// shapes, the other 97 inactive.
TEST_F(Deformer, MorphRoundTrip)
{
    orvhost::Interface* host = orvhost::GetCOREInterface();
    auto morph = std::make_unique<orvhost::MorphModifier>();
    const struct
    {
        int channel;
        const char* name;
        float dz;
    } channels[] = {{0, "Box01_smile", 1.0f}, {3, "frown", 2.0f}, {7, "wide", 3.0f}};
    for (const auto& c : channels) {
        orvhost::MorphChannel& channel = morph->channels[c.channel];
        channel.inUse = channel.active = true;
        channel.name = c.name;
        channel.points = {Point3(0, 0, c.dz), Point3(1, 0, c.dz), Point3(0, 1, c.dz)};
    }
    // Channels 0 and 7 animate their weight (linear keys); channel 3 stays still.
    const struct
    {
        int channel;
        float from, to;
    } weights[] = {{0, 0.0f, 100.0f}, {7, 50.0f, 10.0f}};
    for (const auto& w : weights) {
        auto control = orvhost::CreateControl(orvhost::CTRL_FLOAT_CLASS_ID, orvhost::Class_ID{0x2001, 0});
        orvhost::IKeyControl* keys = orvhost::GetKeyControl(control.get());
        keys->SetNumKeys(2);
        orvhost::ILinFloatKey a{{0, 0}, w.from}, b{{4800, 0}, w.to};
        keys->SetKey(0, &a), keys->SetKey(1, &b);
        morph->channels[w.channel].weightController = control;
    }
    orvhost::MorphModifier* m = morph.get();
    DeformedTriangle(host, "Box01", std::move(morph));
    ZVyxScene* scene = ExportHost(host);
    auto* mesh = dynamic_cast<ZVyxMesh*>(Find(scene->GetRootNode(), "Box01")->GetNodeAttribute());
    ASSERT_NE(mesh, nullptr);
    // The mesh went out in its shape before the morph (switched off meanwhile, then back on).
    EXPECT_DOUBLE_EQ(mesh->GetControlPoints()[2].mData[2], 0.0);
    EXPECT_TRUE(m->IsEnabled());
    ASSERT_EQ(mesh->GetShapeCount(), 3);
    const char* names[] = {"sBox01_smile", "frown", "wide"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(mesh->GetShapeName(i), names[i]);
        ASSERT_EQ(mesh->GetShape(i)->GetControlPointCount(), 3);
        EXPECT_NEAR(mesh->GetShape(i)->GetControlPoints()[1].mData[2], channels[i].dz, 1e-6);
    }
    // The weights of shapes 0 and 2 come as keyed curves of "Take 001"; shape 1 has no keys.
    ZVyxNode* box = Find(scene->GetRootNode(), "Box01");
    ZVyxTakeNode* take = box->GetTakeNodeCount() > 1 ? box->GetTakeNode(1) : nullptr;
    ASSERT_NE(take, nullptr);
    const int keyCounts[] = {2, 0, 2};
    for (int i = 0; i < 3; ++i) {
        ZFCurve* curve = mesh->GetShapeChannelCurve(take, i);
        EXPECT_EQ(curve ? curve->KeyGetCount() : 0, keyCounts[i]) << i;
    }
    EXPECT_FLOAT_EQ(mesh->GetShapeChannelCurve(take, 2)->KeyGetValue(1), 10.0f);

    host->ResetScene();
    ASSERT_EQ(RunImport(File()), 1);
    auto* imported = dynamic_cast<orvhost::MorphModifier*>(FindModifier(host->FindNode("Box01"), kMorphModifierClass));
    ASSERT_NE(imported, nullptr);
    for (int i = 0; i < orvhost::kMorphChannels; ++i) {
        EXPECT_EQ(imported->channels[i].active, i < 3) << i;
        if (i < 3) {
            EXPECT_EQ(imported->channels[i].name, names[i]);
        }
    }
    EXPECT_FLOAT_EQ(imported->channels[2].points[1].z, 3.0f);
    // The keyed shapes drive channels 0 and 2 with the exported weights at every frame.
    EXPECT_EQ(imported->channels[1].weightController, nullptr);
    for (int i : {0, 2}) {
        const auto& w = weights[i / 2];
        orvhost::AnimControl* c = imported->channels[i].weightController.get();
        ASSERT_NE(c, nullptr) << i;
        for (orvhost::TimeValue t = 0; t <= 4800; t += 160)
            EXPECT_NEAR(orvhost::GetFloat(c, t), w.from + (w.to - w.from) * float(t) / 4800.0f, 1e-3) << i << " " << t;
    }
}

// A target with fewer points than the mesh has vertices: only the points it has are read and
// the node is reported (with a normal table, and without).
TEST_F(Deformer, ShortMorphTargetIsReported)
{
    for (bool perPolygon : {true, false}) {
        SCOPED_TRACE(perPolygon);
        GetVyxOrvUserParams()->SetBool(kExportGeomNormalPerPoly, perPolygon);
        orvhost::Interface* host = orvhost::GetCOREInterface();
        host->ResetScene();
        auto morph = std::make_unique<orvhost::MorphModifier>();
        morph->channels[0].inUse = true;
        morph->channels[0].name = "short";
        morph->channels[0].points = {Point3(0, 0, 1)};
        orvhost::INode* node = DeformerNode(host->GetRootNode(), "Box", Point3());
        auto derived = std::make_unique<orvhost::DerivedObject>(std::make_unique<orvhost::GeomPrimitive>());
        derived->AddModifier(std::move(morph));
        node->SetObjectRef(std::move(derived));
        std::filesystem::remove(mHome.Path() + "/state/vyx/orv70exp.log");
        ZVyxScene* scene = ExportHost(host);
        auto* mesh = dynamic_cast<ZVyxMesh*>(Find(scene->GetRootNode(), "Box")->GetNodeAttribute());
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetShapeCount(), 1);
        // Without a table the file's reader pads the shape to the mesh's points.
        EXPECT_EQ(mesh->GetShape(0)->GetControlPointCount(), perPolygon ? 24 : 8);
        EXPECT_EQ(Log("orv70exp.log").find("Box") != std::string::npos, perPolygon);
    }
}
} // namespace

namespace
{
// A Carnix body over bones Zeta, alpha and Mid: vertex 0 rigid on Zeta, vertex 1 blended
// (Mid 0.25, alpha 0.75), vertex 2 rigid on alpha.
orvhost::CarnixModifier* CarnixBody(orvhost::Interface* host)
{
    auto carnix = std::make_unique<orvhost::CarnixModifier>();
    orvhost::CarnixModifier* c = carnix.get();
    orvhost::INode* body = DeformedTriangle(host, "Body", std::move(carnix));
    orvhost::INode* zeta = DeformerNode(host->GetRootNode(), "Zeta", Point3(0, 0, 1));
    orvhost::INode* alpha = DeformerNode(host->GetRootNode(), "alpha", Point3(0, 0, 2));
    orvhost::INode* mid = DeformerNode(host->GetRootNode(), "Mid", Point3(0, 0, 3));
    c->vertices.resize(3);
    c->vertices[0].SetBone(zeta);
    c->vertices[1].AddBone(mid, 0.25f, true);
    c->vertices[1].AddBone(alpha, 0.75f, false);
    c->vertices[2].SetBone(alpha);
    for (orvhost::INode* n : {body, zeta, alpha, mid})
        c->initTMs.emplace_back(n, n->GetNodeTM(0));
    return c;
}
} // namespace

namespace
{
// Carnix export: links in the order of their keys without regard to case (alpha, Mid, Zeta),
// rigid vertices weighted 1; a Carnix modifier without a context takes the node from the skin
// path too. Import with envelope system 1: rigid and blended vertices come back, the node's
// transform untouched.
TEST_F(Deformer, CarnixRoundTrip)
{
    orvhost::Interface* host = orvhost::GetCOREInterface();
    CarnixBody(host);
    ZVyxScene* scene = ExportHost(host);
    auto* mesh = dynamic_cast<ZVyxMesh*>(Find(scene->GetRootNode(), "Body")->GetNodeAttribute());
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetLinkCount(), 3);
    const struct
    {
        const char* bone;
        std::vector<int> indices;
        std::vector<double> weights;
    } links[] = {{"alpha", {1, 2}, {0.75, 1.0}}, {"Mid", {1}, {0.25}}, {"Zeta", {0}, {1.0}}};
    for (int l = 0; l < 3; ++l) {
        SCOPED_TRACE(links[l].bone);
        EXPECT_EQ(mesh->GetLink(l)->GetLink()->GetNameWithoutPrefix(), ZString(links[l].bone));
        EXPECT_EQ(Indices(mesh->GetLink(l)), links[l].indices);
        for (size_t k = 0; k < links[l].weights.size(); ++k)
            EXPECT_DOUBLE_EQ(mesh->GetLink(l)->GetControlPointWeights()[k], links[l].weights[k]);
    }

    const orvhost::Matrix3 before = host->FindNode("Body")->GetNodeTM(0);
    host->ResetScene();
    GetVyxOrvUserParams()->SetEnvelopeSystem(1);
    ASSERT_EQ(RunImport(File()), 1);
    orvhost::INode* body = host->FindNode("Body");
    auto* carnix = dynamic_cast<orvhost::CarnixModifier*>(FindModifier(body, orvhost::kCarnixModifierClass));
    ASSERT_NE(carnix, nullptr);
    EXPECT_EQ(FindModifier(body, orvhost::kSkinModifierClass), nullptr);
    EXPECT_EQ(carnix->setUps, 2);
    ASSERT_EQ(carnix->GetNumVertices(), 3);
    EXPECT_EQ(carnix->vertices[0].GetType(), 1);
    EXPECT_EQ(carnix->vertices[0].GetBone()->GetName(), "Zeta");
    ASSERT_EQ(carnix->vertices[1].GetType(), 5);
    ASSERT_EQ(carnix->vertices[1].GetNumBones(), 2);
    EXPECT_EQ(carnix->vertices[1].GetBone(0)->GetName(), "alpha");
    EXPECT_FLOAT_EQ(carnix->vertices[1].GetWeight(0), 0.75f);
    EXPECT_FLOAT_EQ(carnix->vertices[1].GetWeight(1), 0.25f);
    EXPECT_EQ(carnix->vertices[2].GetType(), 1);
    const orvhost::Matrix3 after = body->GetNodeTM(0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(after.m[r][c], before.m[r][c], 1e-4);

    // No context: neither Carnix nor skin links, though a skin is there.
    host->ResetScene();
    orvhost::CarnixModifier* silent = CarnixBody(host);
    silent->hasContext = false;
    auto* derived = static_cast<orvhost::DerivedObject*>(host->FindNode("Body")->GetObjectRef());
    auto skin = std::make_unique<orvhost::SkinModifier>();
    skin->bones.push_back(host->FindNode("Zeta"));
    skin->boneInitTMs.emplace_back();
    skin->points = {{{0, 1.0f}}, {{0, 1.0f}}, {{0, 1.0f}}};
    derived->AddModifier(std::move(skin));
    scene = ExportHost(host);
    mesh = dynamic_cast<ZVyxMesh*>(Find(scene->GetRootNode(), "Body")->GetNodeAttribute());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetLinkCount(), 0);
}
} // namespace

namespace
{
// A NURBS object of surfaces named as given, 3 x 2 CVs closed in U, lifted by dz.
std::unique_ptr<orvhost::NURBSSurfaceObject> DeformerSurfaces(std::vector<const char*> names, float dz)
{
    auto nurbs = std::make_unique<orvhost::NURBSSurfaceObject>();
    for (const char* name : names) {
        auto s = std::make_shared<orvhost::NURBSCVSurface>();
        s->name = name;
        s->nu = 3;
        s->nv = 2;
        s->closedU = true;
        for (int v = 0; v < 2; ++v)
            for (int u = 0; u < 3; ++u)
                s->cvs.push_back(orvhost::NURBSControlVertex{Point3(float(u), float(v), dz), u == 1 ? 0.5 : 1.0});
        nurbs->set.objects.push_back(s);
    }
    return nurbs;
}

// A NURBS node's morph: the target's CV positions as they are (the file keeps no weight), a
// closed U repeating its seam; a channel without target is reported (entry 5), several surfaces
// pick the one the node names (entry 6).
TEST_F(Deformer, NurbsShapes)
{
    const struct
    {
        std::vector<const char*> surfaces;
        bool target;
        int shapes;
        const char* warning;
    } rows[] = {{{"S"}, true, 1, nullptr},
                {{"Other", "Surf"}, true, 1, "Export of nurbs components with morphing."},
                {{"S"}, false, 0, "Failed to export morph on a Nurb geometry."}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.surfaces.size());
        orvhost::Interface* host = orvhost::GetCOREInterface();
        host->ResetScene();
        std::filesystem::remove(mHome.Path() + "/state/vyx/orv70exp.log");
        orvhost::INode* target = DeformerNode(host->GetRootNode(), "Target", Point3());
        target->SetObjectRef(DeformerSurfaces(row.surfaces, 1.0f));
        orvhost::INode* node = DeformerNode(host->GetRootNode(), "Surf", Point3());
        auto morph = std::make_unique<orvhost::MorphModifier>();
        morph->channels[0].inUse = morph->channels[0].active = true;
        morph->channels[0].name = "lift";
        morph->channels[0].target = row.target ? target : nullptr;
        auto derived = std::make_unique<orvhost::DerivedObject>(DeformerSurfaces({"S"}, 0.0f));
        derived->AddModifier(std::move(morph));
        node->SetObjectRef(std::move(derived));
        ZVyxScene* scene = ExportHost(host);
        auto* mesh = dynamic_cast<ZVyxMesh*>(Find(scene->GetRootNode(), "Surf")->GetNodeAttribute());
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetShapeCount(), row.shapes);
        const std::string log = Log("orv70exp.log");
        if (row.warning) {
            EXPECT_NE(log.find(row.warning), std::string::npos) << log;
        }
        if (row.shapes == 0) continue;
        ZVyxShape* shape = mesh->GetShape(0);
        ASSERT_EQ(shape->GetControlPointCount(), 6);
        // u = 1 of each row is read; closed in U it also goes to u = 0. u = 2 is not written.
        for (int v = 0; v < 2; ++v) {
            const ZgeTVector& read = shape->GetControlPoints()[v * 3 + 1];
            EXPECT_DOUBLE_EQ(read.mData[0], 1.0);
            EXPECT_DOUBLE_EQ(read.mData[1], double(v));
            EXPECT_DOUBLE_EQ(read.mData[2], 1.0);
            EXPECT_DOUBLE_EQ(shape->GetControlPoints()[v * 3].mData[0], 1.0);
            EXPECT_DOUBLE_EQ(shape->GetControlPoints()[v * 3 + 2].mData[2], 0.0);
        }
    }
}
} // namespace

namespace
{
// Normals per polygon split each box corner into three control points: every one of them gets
// the corner's skin weight.
TEST_F(Deformer, SplitVertexRecordsShareTheirWeight)
{
    GetVyxOrvUserParams()->SetBool(kExportGeomNormalPerPoly, true);
    orvhost::Interface* host = orvhost::GetCOREInterface();
    orvhost::INode* bone = DeformerNode(host->GetRootNode(), "Bone", Point3());
    orvhost::INode* box = DeformerNode(host->GetRootNode(), "Box", Point3());
    auto skin = std::make_unique<orvhost::SkinModifier>();
    skin->bones = {bone};
    skin->boneInitTMs.emplace_back();
    skin->points.assign(8, {});
    skin->points[0] = {{0, 1.0f}};
    auto derived = std::make_unique<orvhost::DerivedObject>(std::make_unique<orvhost::GeomPrimitive>());
    derived->AddModifier(std::move(skin));
    box->SetObjectRef(std::move(derived));
    ZVyxScene* scene = ExportHost(host);
    auto* mesh = dynamic_cast<ZVyxMesh*>(Find(scene->GetRootNode(), "Box")->GetNodeAttribute());
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetControlPointCount(), 24);
    ASSERT_EQ(mesh->GetLinkCount(), 1);
    std::vector<int> indices = Indices(mesh->GetLink(0));
    ASSERT_EQ(indices.size(), 3u);
    // The three records sit where vertex 0 is, at (-5, -5, 0).
    for (int i : indices) {
        EXPECT_DOUBLE_EQ(mesh->GetControlPoints()[i].mData[0], -5.0);
        EXPECT_DOUBLE_EQ(mesh->GetControlPoints()[i].mData[2], 0.0);
    }
}
} // namespace

namespace
{
// A NURBS host node whose scene node holds its surfaces as children takes the first child's
// shapes when their curves agree or prompts are suppressed; otherwise dialog 106 lists every
// child and its answer counts. A host node of another kind keeps the node itself.
TEST_F(Deformer, ShapeNodeOfNurbsChildren)
{
    using vyxplatform::DialogAction;
    const struct
    {
        const char* name;
        int shapesOfC1;    // shape count of the second child
        float lastValueC2; // the third child's second curve's key value (the others 1)
        bool suppressed;
        int dialogPick;    // -1: no dialog expected
        int chosen;        // child index; -1 the node itself
        bool nurbs = true;
    } rows[] = {
        {"equal curves", 2, 1.0f, false, -1, 0},
        {"C2 differs", 2, 7.0f, false, 2, 2},
        {"C2 differs, suppressed", 2, 7.0f, true, -1, 0},
        {"C1 has one shape", 1, 1.0f, false, 1, 1},
        {"not a NURBS object", 2, 7.0f, false, -1, -1, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        vyxplatform::ResetHeadlessDialogs();
        orvhost::Interface* host = orvhost::GetCOREInterface();
        host->ResetScene();
        orvhost::INode* hostNode = DeformerNode(host->GetRootNode(), "Surf", Point3());
        if (row.nurbs)
            hostNode->SetObjectRef(std::make_unique<orvhost::DerivedObject>(DeformerSurfaces({"S"}, 0.0f)));
        ZVyxNode* surf = mManager->CreateNode("Surf");
        for (int c = 0; c < 3; ++c) {
            ZVyxNode* child = mManager->CreateNode(("C" + std::to_string(c)).c_str());
            surf->AddChild(child);
            ZVyxMesh* mesh = mManager->CreateMesh();
            mesh->InitControlPoints(3);
            child->SetNodeAttribute(mesh);
            const int shapes = c == 1 ? row.shapesOfC1 : 2;
            for (int s = 0; s < shapes; ++s)
                mesh->AddShape(mManager->CreateShape(), ("shape" + std::to_string(s)).c_str());
            child->CreateTakeNode("Take 001");
            ASSERT_TRUE(child->SetCurrentTakeNode("Take 001"));
            for (int s = 0; s < shapes; ++s) {
                ZFCurve* curve = mesh->GetShapeChannelCurve(child->GetCurrentTakeNode(), s);
                ASSERT_NE(curve, nullptr);
                vyxplugins_200602_ZBaselib::ZTime second;
                second.SetSeconds(1.0);
                curve->KeyAppendFast(vyxplugins_200602_ZBaselib::ZTime(), 0.0f);
                curve->KeyAppendFast(second, c == 2 && s == 1 ? row.lastValueC2 : 1.0f);
            }
        }
        if (row.dialogPick >= 0)
            vyxplatform::QueueDialogAnswers({kShapeNodeDialog, {DialogAction(DialogAction::Select, kShapeNodeList, row.dialogPick),
                                                                DialogAction(DialogAction::Press, vyxplatform::IDOK)}});
        ZVyxNode* chosen = VyxOrvImport::ChooseShapeNodeOf(surf, hostNode, row.suppressed);
        EXPECT_EQ(chosen, row.chosen < 0 ? surf : surf->GetChild(row.chosen));
        // An unexpected dialog finds no answer.
        EXPECT_TRUE(vyxplatform::HeadlessFailures().empty());
    }
}
} // namespace
