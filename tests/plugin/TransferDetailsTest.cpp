// What the export and import carry, checked against the host's own values: sibling order, the
// UVs, vertex colours and morph targets of a mesh, Carnix weights up to the last vertex, and
// the character elements of a Walkon skeleton (each element's node, the arms' scaled axes, the
// frame rate when the host reports none).
#include "host/HostModifiers.h"
#include "host/HostWalkon.h"
#include "plugin/export/VyxOrvExport.h"
#include "plugin/export/VyxOrvExportCharacters.h"
#include "plugin/import/VyxOrvImport.h"
#include "sdk/character/ZCharacterDef.h"
#include "sdk/character/ZVyxCharacter.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxShape.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "tests/plugin/PluginSceneTest.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace vyxplugins_200602;
using orvhost::Point3;

class TransferDetails : public vyxtest::PluginSceneTest
{
protected:
    ZVyxScene* ExportAndReadBack(orvhost::Interface* host)
    {
        VyxOrvExport exporter;
        EXPECT_EQ(exporter.DoExport(File().c_str(), nullptr, host, 1, 0), 1);
        return ReadBack(File());
    }
    int ImportNew(const std::string& path)
    {
        GetVyxOrvUserParams()->SetImportMode(kCreate);
        orvhost::ImpInterface ii(orvhost::GetCOREInterface());
        VyxOrvImport importer;
        return importer.DoImport(path.c_str(), &ii, orvhost::GetCOREInterface(), 1);
    }
    static std::vector<std::string> ChildNames(ZVyxNode* node)
    {
        std::vector<std::string> names;
        for (int i = 0; node && i < node->GetChildCount(); ++i)
            names.push_back(node->GetChild(i)->GetNameWithoutPrefix().Buffer());
        return names;
    }
    static std::vector<std::string> ChildNames(orvhost::INode* node)
    {
        std::vector<std::string> names;
        for (int i = 0; node && i < node->NumberOfChildren(); ++i)
            names.push_back(node->GetChildNode(i)->GetName());
        return names;
    }
};

std::string TransferNode(const char* name, const std::string& inside = "")
{
    return std::string("node \"") + name + "\" {\ncontroller 8197 0\npos 1 0 0\nrot 0 0 0 1\nscale 1 1 1\n" + inside +
           "}\n";
}

// Siblings keep their order, which is neither the names' nor their reverse, through the file
// and back into an empty host.
TEST_F(TransferDetails, SiblingOrderSurvivesExportAndImport)
{
    const std::string children = TransferNode("delta") + TransferNode("Alpha") + TransferNode("charlie") +
                                 TransferNode("Bravo", TransferNode("b2") + TransferNode("b1") + TransferNode("b3"));
    const std::string scene =
        "orvscene 1\n" + TransferNode("P", children) + TransferNode("Z2") + TransferNode("A1");
    orvhost::Interface* host = LoadHost(scene.c_str());
    const std::vector<std::string> top = {"P", "Z2", "A1"}, under = {"delta", "Alpha", "charlie", "Bravo"},
                                   deeper = {"b2", "b1", "b3"};
    ZVyxScene* file = ExportAndReadBack(host);
    EXPECT_EQ(ChildNames(Find(file->GetRootNode(), "Vyx_Root")), top);
    EXPECT_EQ(ChildNames(Find(file->GetRootNode(), "P")), under);
    EXPECT_EQ(ChildNames(Find(file->GetRootNode(), "Bravo")), deeper);

    host->ResetScene();
    ASSERT_EQ(ImportNew(File()), 1);
    EXPECT_EQ(ChildNames(host->GetRootNode()), top);
    EXPECT_EQ(ChildNames(host->FindNode("P")), under);
    EXPECT_EQ(ChildNames(host->FindNode("Bravo")), deeper);
}

// A quad with UVs whose u and v differ at every corner, vertex colours without an alpha map
// and a morph channel, under a node with an object offset (translation and scale): the file
// holds the host's UVs, colours of alpha 1 and the channel's points as the host keeps them
// (object space: the offset goes as the geometric transform, not into the points).
TEST_F(TransferDetails, MeshValuesAreTheHostsOwn)
{
    const char scene[] = R"(orvscene 1
node "G" {
  controller 8197 0
  pos 10 20 30
  rot 0 0 0 1
  scale 1 1 1
  trimesh 9 0
  v 0 0 0
  v 1 0 0
  v 1 1 0
  v 0 1 0
  f 0 1 0 1 2 3
  mv 1
  mv 1 0.125 0.75 0
  mv 1 0.875 0.25 0
  mv 1 0.625 0.5 0
  mv 1 0.375 1 0
  mf 1 0 1 2 3
  mv 0
  mv 0 1 0 0
  mv 0 0 0.5 1
  mf 0 0 1 1 0
  derived
  morph on
  channel 0 "lift" 1 0 ""
  cpt 0 0 0 1
  cpt 0 1 0 2
  cpt 0 1 1 3
  cpt 0 0 1 4
  offset 5 -2 3 0 0 0 1 2 2 2
}
)";
    orvhost::Interface* host = LoadHost(scene);
    ZVyxScene* file = ExportAndReadBack(host);
    ZVyxNode* node = Find(file->GetRootNode(), "G");
    ASSERT_NE(node, nullptr);
    auto* mesh = dynamic_cast<ZVyxMesh*>(node->GetNodeAttribute());
    ASSERT_NE(mesh, nullptr);

    // Each corner's UV is the host's of its vertex (the map face follows the mesh face), also
    // when the quad went out as two triangles.
    const float uvs[4][2] = {{0.125f, 0.75f}, {0.875f, 0.25f}, {0.625f, 0.5f}, {0.375f, 1.0f}};
    ASSERT_EQ(mesh->GetTextureUVCount(), 4);
    int corners = 0;
    for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
        for (int c = 0; c < mesh->GetPolygonSize(p); ++c, ++corners) {
            const int vertex = mesh->GetPolygonVertex(p, c);
            const int index = mesh->GetTextureUVIndex(p, c);
            ASSERT_TRUE(vertex >= 0 && vertex < 4 && index >= 0 && index < 4) << p << " " << c;
            EXPECT_EQ(mesh->GetTextureUV()[index].mData[0], double(uvs[vertex][0])) << p << " " << c;
            EXPECT_EQ(mesh->GetTextureUV()[index].mData[1], double(uvs[vertex][1])) << p << " " << c;
        }
    }
    EXPECT_GE(corners, 4);

    ZVyxLayerElementColor* colors = mesh->GetLayer(0)->GetVertexColors();
    ASSERT_NE(colors, nullptr);
    ASSERT_EQ(colors->GetIndexArray().GetCount(), corners);
    // Vertices 0 and 3 red, 1 and 2 half green and blue; every alpha 1.
    const double rgba[2][4] = {{1, 0, 0, 1}, {0, 0.5, 1, 1}};
    for (int p = 0, corner = 0; p < mesh->GetPolygonCount(); ++p) {
        for (int c = 0; c < mesh->GetPolygonSize(p); ++c, ++corner) {
            const int vertex = mesh->GetPolygonVertex(p, c);
            const ZgeRGBAVector& got = colors->GetDirectArray()[colors->GetIndexArray()[corner]];
            const double* want = rgba[vertex == 1 || vertex == 2];
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(got[k], want[k]) << p << " " << c << " " << k;
        }
    }

    ASSERT_EQ(mesh->GetShapeCount(), 1);
    ZVyxShape* shape = mesh->GetShape(0);
    ASSERT_EQ(shape->GetControlPointCount(), 4);
    const float points[4][3] = {{0, 0, 1}, {1, 0, 2}, {1, 1, 3}, {0, 1, 4}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(shape->GetControlPoints()[i].mData[k], points[i][k], 1e-5) << i << " " << k;
    // The mesh's own points are in the same space.
    EXPECT_NEAR(mesh->GetControlPoints()[2].mData[0], 1.0, 1e-5);
    EXPECT_NEAR(mesh->GetControlPoints()[2].mData[1], 1.0, 1e-5);
}

orvhost::INode* TransferBone(orvhost::Interface* host, const char* name, Point3 at)
{
    orvhost::INode* node = host->GetRootNode()->AddChild(std::make_unique<orvhost::INode>(name));
    auto control = std::make_unique<orvhost::Control>();
    control->position = at;
    node->SetTMController(std::move(control));
    return node;
}

// A Carnix envelope with weights on the mesh's last vertex and one entry past it: the last
// vertex's weights reach the links, the entry past the mesh does not.
TEST_F(TransferDetails, CarnixWeightsReachTheLastVertexAndNoFurther)
{
    orvhost::Interface* host = orvhost::GetCOREInterface();
    orvhost::INode* body = TransferBone(host, "Body", Point3(1, 2, 3));
    auto tri = std::make_unique<orvhost::TriObject>();
    for (const Point3& p : {Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0)})
        tri->mesh.NewVert(p);
    tri->mesh.NewFace({0, 1, 2}, 1);
    auto derived = std::make_unique<orvhost::DerivedObject>(std::move(tri));
    auto carnix = std::make_unique<orvhost::CarnixModifier>();
    orvhost::CarnixModifier* c = carnix.get();
    derived->AddModifier(std::move(carnix));
    body->SetObjectRef(std::move(derived));
    orvhost::INode* zeta = TransferBone(host, "Zeta", Point3(0, 0, 1));
    orvhost::INode* alpha = TransferBone(host, "alpha", Point3(0, 0, 2));
    orvhost::INode* mid = TransferBone(host, "Mid", Point3(0, 0, 3));
    c->vertices.resize(4);
    c->vertices[0].SetBone(zeta);
    c->vertices[1].SetBone(mid);
    c->vertices[2].AddBone(alpha, 0.25f, true); // the last vertex, blended
    c->vertices[2].AddBone(zeta, 0.75f, false);
    c->vertices[3].SetBone(alpha); // past the mesh
    for (orvhost::INode* n : {body, zeta, alpha, mid})
        c->initTMs.emplace_back(n, n->GetNodeTM(0));

    ZVyxScene* file = ExportAndReadBack(host);
    auto* mesh = dynamic_cast<ZVyxMesh*>(Find(file->GetRootNode(), "Body")->GetNodeAttribute());
    ASSERT_NE(mesh, nullptr);
    // Links in the order of their names without regard to case: alpha, Mid, Zeta.
    const struct
    {
        const char* bone;
        std::vector<int> indices;
        std::vector<double> weights;
    } links[] = {{"alpha", {2}, {0.25}}, {"Mid", {1}, {1.0}}, {"Zeta", {0, 2}, {1.0, 0.75}}};
    ASSERT_EQ(mesh->GetLinkCount(), 3);
    for (int l = 0; l < 3; ++l) {
        SCOPED_TRACE(links[l].bone);
        ZVyxLink* link = mesh->GetLink(l);
        EXPECT_EQ(link->GetLink()->GetNameWithoutPrefix(), ZString(links[l].bone));
        ASSERT_EQ(link->GetControlPointIndicesCount(), int(links[l].indices.size()));
        for (size_t k = 0; k < links[l].indices.size(); ++k) {
            EXPECT_EQ(link->GetControlPointIndices()[k], links[l].indices[k]);
            EXPECT_NEAR(link->GetControlPointWeights()[k], links[l].weights[k], 1e-6);
        }
    }
    // The entry past the mesh is reported under the node.
    EXPECT_NE(Log(kExportLogName).find("Body"), std::string::npos) << Log(kExportLogName);
}

// Every element of the Walkon tables is a character node of its own (the three references
// share theirs), one the character knows; a right side element is its left counterpart's node
// moved by the side's fixed distance.
TEST(WalkonElements, EachElementHasItsOwnCharacterNode)
{
    std::map<int, std::string> owners;
    int named = 0;
    for (int limb = 0; limb < 25; ++limb) {
        for (int link = 0; link < 15; ++link) {
            const VyxOrvWalkonElement e = GetWalkonElement(limb, link);
            if (!e.name) {
                EXPECT_EQ(e.nodeId, -1);
                continue;
            }
            ++named;
            const char* known = nullptr;
            EXPECT_TRUE(vyxplugins_200602_ZCharacterDef::GetCharacterNodeNameFromNodeId(e.nodeId, known)) << e.name;
            const std::string name = std::string(e.name) == "Reference" ? "Reference" : e.name;
            auto [at, fresh] = owners.emplace(e.nodeId, name);
            EXPECT_TRUE(fresh || at->second == "Reference") << e.name << " and " << at->second << " share " << e.nodeId;
            // The right side mirrors the left: arms and legs 4 ids on, fingers 15, toes 30.
            if (std::string(e.name).rfind("Right", 0) == 0) {
                const int distance = limb <= 1 || limb == 5 ? 4 : limb == 3 ? 15 : 30;
                const VyxOrvWalkonElement left = GetWalkonElement(limb - 1, link);
                ASSERT_NE(left.name, nullptr) << e.name;
                EXPECT_EQ(std::string("Right") + (left.name + 4), e.name);
                EXPECT_EQ(e.nodeId, left.nodeId + distance) << e.name;
            }
        }
    }
    // Arms and legs 16, spine 5, head, hips, three references, neck 5, three props, fingers and
    // toes 4 x 15.
    EXPECT_EQ(named, 16 + 5 + 1 + 1 + 3 + 5 + 3 + 60);
    // A few by hand.
    const struct
    {
        int limb, link;
        const char* name;
        int node;
    } rows[] = {{4, 1, "LeftLeg", 2}, {5, 1, "RightLeg", 6}, {1, 1, "RightArm", 16}, {8, 2, "Spine2", 29},
                {2, 14, "LeftPinky3", 51}, {7, 0, "RightFootThumbA", 162}, {13, 0, "Reference", 67}};
    for (const auto& r : rows) {
        const VyxOrvWalkonElement e = GetWalkonElement(r.limb, r.link);
        ASSERT_NE(e.name, nullptr) << r.name;
        EXPECT_STREQ(e.name, r.name);
        EXPECT_EQ(e.nodeId, r.node) << r.name;
    }
}

// A hips with a left arm and a right leg chain, exported from a host that reports no frame
// rate: the right leg links as the right leg; the arm's fixed orientation is scaled along its
// stored matrix's axis lengths (1, 2, 4) after the turn about X, so that its offset scaling
// reads (1, 4, 2); a key at frame 10 lands at 10/30 s.
TEST_F(TransferDetails, WalkonCharacterNodesScaledAxesAndDefaultRate)
{
    const char scene[] = R"(orvscene 1
node "W_Hips" {
  controller 37206 0
  node "W_LeftArm" {
    controller 37204 0
  }
  node "W_RightUpLeg" {
    controller 37204 0
    node "W_RightLeg" {
      controller 37204 0
    }
  }
}
)";
    orvhost::Interface* host = LoadHost(scene);
    orvhost::GetWalkonAddOn().Clear();
    orvhost::SetAddOn(host, "walkon", true);
    GetVyxOrvUserParams()->SetBool(kExportWlk2Vyx, true);
    auto& walkon = orvhost::GetWalkonAddOn();
    orvhost::INode* root = host->FindNode("W_Hips");
    const struct
    {
        const char* node;
        int limb, link;
    } elements[] = {{"W_Hips", 11, 0}, {"W_LeftArm", 0, 1}, {"W_RightUpLeg", 5, 0}, {"W_RightLeg", 5, 1}};
    orvhost::WalkonRigData rig;
    rig.description.legValue = 4;
    for (const auto& e : elements) {
        walkon.AddElement(host->FindNode(e.node), root, e.limb, e.link);
        rig.matrices.push_back({e.node, orvhost::Matrix3()});
    }
    rig.matrices[1].tm.Scale(Point3(1, 2, 4));
    orvhost::WalkonElementKey key;
    key.element = "W_RightLeg";
    key.frame = 10;
    key.translation = Point3(1, 2, 3);
    rig.keysA.push_back(key);
    walkon.SetRigData(root, rig);
    host->SetFrameRate(0);

    VyxOrvExport exporter;
    ASSERT_EQ(exporter.DoExport(File().c_str(), nullptr, host, 1, 0), 1);
    ZVyxScene* file = exporter.GetScene();
    ASSERT_EQ(file->GetCharacterCount(), 1);
    auto* character = static_cast<ZVyxCharacter*>(file->GetCharacter(0));
    const struct
    {
        int id;
        const char* node;
    } links[] = {{0, "W_Hips"}, {5, "W_RightUpLeg"}, {6, "W_RightLeg"}, {12, "W_LeftArm"}};
    int linked = 0;
    for (int id = 0; id < ZVyxCharacter::kNodeIdCount; ++id) {
        ZVyxCharacterLink link;
        if (character->GetCharacterLink(id, &link) && link.mNode) ++linked;
    }
    EXPECT_EQ(linked, int(std::size(links)));
    for (const auto& l : links) {
        ZVyxCharacterLink link;
        ASSERT_TRUE(character->GetCharacterLink(l.id, &link) && link.mNode) << l.id;
        EXPECT_STREQ(link.mNode->GetNameWithoutPrefix().Buffer(), l.node) << l.id;
    }
    ZVyxCharacterLink arm;
    ASSERT_TRUE(character->GetCharacterLink(12, &arm));
    const double scaled[3] = {1, 4, 2};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(arm.mOffsetS.mData[k], scaled[k], 1e-5) << k;

    ZVyxNode* leg = nullptr;
    VyxOrvVyxSdkManager& manager = exporter.GetManager();
    for (int i = 0; i < manager.GetNodeCount() && !leg; ++i)
        if (manager.GetNode(i)->GetNameWithoutPrefix() == ZString("RightLeg")) leg = manager.GetNode(i);
    ASSERT_NE(leg, nullptr);
    ZVyxTakeNode* take = leg->GetCurrentTakeNode();
    ASSERT_NE(take, nullptr);
    ASSERT_GE(take->GetLclTranslationX()->KeyGetCount(), 1);
    EXPECT_NEAR(take->GetLclTranslationX()->KeyGetPtr(0)->GetTime().GetSeconds(), 10.0 / 30.0, 1e-9);
}
} // namespace
