// Walkon skeletons exported as VYX characters: links by the element tables, chain stops,
// effectors and their colours, the FK tree of the control rig and the TCB keys of the rig data.
#include "plugin/export/VyxOrvExport.h"
#include "plugin/export/VyxOrvExportCharacters.h"
#include "sdk/character/ZVyxCharacter.h"
#include "sdk/character/ZVyxMarker.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "tests/plugin/PluginSceneTest.h"

#include <memory>

namespace
{
using namespace vyxplugins_200602;
using orvhost::Matrix3;
using orvhost::Point3;

// Two Walkon skeletons: W_Hips with a leg, a spine and a node without element above the head,
// and W2_Hips alone. Controllers 37206 and 37204 are the Walkon root and element classes.
constexpr char kWalkonScene[] = R"(orvscene 1
node "W_Hips" {
  controller 37206 0
  node "W_LeftUpLeg" {
    controller 37204 0
    node "W_LeftLeg" {
      controller 37204 0
      node "W_LeftAnkle" {
        controller 37204 0
        node "W_LeftFoot" {
          controller 37204 0
        }
      }
    }
  }
  node "W_Spine0" {
    controller 37204 0
    node "W_Extra" {
      controller 37204 0
      node "W_Head" {
        controller 37204 0
      }
    }
  }
}
node "W2_Hips" {
  controller 37206 0
}
)";

// Only the translation is set. The ankle test reads back a scale of exactly 2 after Scale(2, 2,
// 2), so these matrices count on a default Matrix3 being unscaled.
Matrix3 CharTestTranslation(float x, float y, float z)
{
    Matrix3 m;
    m.SetTrans(Point3(x, y, z));
    return m;
}

// Export has to run before Character, Node or mScene is used. The exporter is kept as a member so
// that its scene and manager stay reachable after Export returns.
class CharacterExport : public vyxtest::PluginSceneTest
{
protected:
    // Loads the scene, gives the add-on its elements and rig data, and exports.
    void Export(int legValue, bool addOn = true)
    {
        // The host scene is loaded first because the element, pose and rig calls below look their
        // nodes up in it by name.
        orvhost::Interface* host = LoadHost(kWalkonScene);
        // The add-on is one shared object and Export can run more than once in a test, so entries
        // tied to the previous scene's nodes are cleared before new ones are added.
        orvhost::GetWalkonAddOn().Clear();
        orvhost::SetAddOn(host, "walkon", addOn);
        GetVyxOrvUserParams()->SetBool(kExportWlk2Vyx, true);
        auto& walkon = orvhost::GetWalkonAddOn();
        orvhost::INode* root = host->FindNode("W_Hips");
        // Limb and link are the pair the exporter maps to a character link: limb 4 with links 0 to
        // 3 is the left leg from upper leg to foot. W_Extra does get an entry, limb 9, but no
        // character link is expected for it. The row order matters, since rig.matrices is filled
        // in the same order and then changed by index.
        const struct
        {
            const char* node;
            int limb, link;
        } elements[] = {{"W_Hips", 11, 0},     {"W_LeftUpLeg", 4, 0}, {"W_LeftLeg", 4, 1}, {"W_LeftAnkle", 4, 2},
                        {"W_LeftFoot", 4, 3},  {"W_Spine0", 8, 0},    {"W_Extra", 9, 0},   {"W_Head", 10, 0}};
        orvhost::WalkonRigData rig;
        rig.description.legValue = legValue;
        for (const auto& e : elements) {
            walkon.AddElement(host->FindNode(e.node), root, e.limb, e.link);
            rig.matrices.push_back({e.node, CharTestTranslation(0, 0, 10)});
        }
        // Index 0 is W_Hips and index 3 is W_LeftAnkle, by the order of the elements table.
        // Inserting a row before either one would move these changes to another node.
        rig.matrices[0].tm = CharTestTranslation(0, 0, 100);
        rig.matrices[3].tm.Scale(Point3(2, 2, 2)); // the ankle's stored matrix is scaled
        // Bias is left at its default. The stored values map as (v - 25) / 25, so tension 50 is
        // expected as 1, continuity 0 as -1, and the default bias of 25 as 0.
        orvhost::WalkonElementKey key;
        key.element = "W_LeftLeg";
        key.frame = 10;
        key.tension = 50;
        key.continuity = 0;
        key.translation = Point3(1, 2, 3);
        rig.keysA.push_back(key);
        // The foot's records come out of order and with a gap in their numbers.
        for (const auto& [number, frame] : {std::pair{3, 20}, std::pair{1, 5}}) {
            // Number 3 (frame 20) is pushed before number 1 (frame 5), and number 2 does not
            // exist. The X translation equals the frame, so a key's value tells which record it
            // came from.
            orvhost::WalkonElementKey foot;
            foot.element = "W_LeftFoot";
            foot.number = number;
            foot.frame = frame;
            foot.translation = Point3(float(frame), 0, 0);
            rig.keysA.push_back(foot);
        }
        // W_Spine0 gets frames but no records in keysA, so its curve has to come from the poses
        // set below for the same two frames.
        rig.frameLists.push_back({"W_Spine0", {0, 5}});
        // No frame is set on the planar key; RigKeysBecomeTcbKeys expects it on the hips at frame
        // 0, with x = 4 as the X translation.
        orvhost::WalkonPlanarKey planar;
        planar.x = 4;
        planar.y = 5;
        rig.planarKeys.push_back(planar);
        for (int frame : {0, 5})
            walkon.SetPose(host->FindNode("W_Spine0"), frame, Point3(7, 0, 0), orvhost::Quat());
        walkon.SetRigData(root, rig);
        // The second skeleton is a root with a single hips element and no rig data. It shows that
        // a character is made for each root and that a character can do without keys.
        orvhost::INode* root2 = host->FindNode("W2_Hips");
        walkon.AddElement(root2, root2, 11, 0);
        mExporter = std::make_unique<VyxOrvExport>();
        // A fatal assertion returns from the function it stands in, which has to return void; this
        // is why the scene is handed over through mScene and not as a result.
        ASSERT_EQ(mExporter->DoExport(File().c_str(), nullptr, host, 1, 0), 1);
        mScene = mExporter->GetScene();
    }
    // The index is the order of characters in the scene: 0 is W_Hips and 1 is W2_Hips. The cast is
    // unchecked, so the index has to be below GetCharacterCount().
    ZVyxCharacter* Character(int i) { return static_cast<ZVyxCharacter*>(mScene->GetCharacter(i)); }
    // The search starts at the scene root, so it cannot find a node that has no parent, such as
    // the FK node "Head". Those are looked up through the manager's node list instead.
    ZVyxNode* Node(const char* name) { return Find(mScene->GetRootNode(), name); }

    std::unique_ptr<VyxOrvExport> mExporter;
    ZVyxScene* mScene = nullptr;
};

TEST_F(CharacterExport, LinksFollowTheElementTablesAndTheLegChainStop)
{
    // Leg value 3 stops the chain at the ankle, which is then linked from its own stored matrix
    // (scale 2); any other value runs the chain through the ankle with unscaled local matrices.
    for (const auto& row : {std::pair{3, 2.0}, std::pair{4, 1.0}}) {
        SCOPED_TRACE(row.first);
        Export(row.first);
        ASSERT_EQ(mScene->GetCharacterCount(), 2);
        EXPECT_STREQ(Character(0)->GetNameWithoutPrefix().Buffer(), "W_Hips");
        EXPECT_STREQ(Character(1)->GetNameWithoutPrefix().Buffer(), "W2_Hips");
        // The element name is the node name without its "W_" prefix. The ids are not consecutive:
        // the leg takes 1 to 4, the spine 9 and the head 20.
        const struct
        {
            int id;
            const char* node;
            const char* element;
        } links[] = {{0, "W_Hips", "Hips"},         {1, "W_LeftUpLeg", "LeftUpLeg"}, {2, "W_LeftLeg", "LeftLeg"},
                     {3, "W_LeftAnkle", "LeftAnkle"}, {4, "W_LeftFoot", "LeftFoot"}, {9, "W_Spine0", "Spine0"},
                     {20, "W_Head", "Head"}};
        int linked = 0;
        // Every id is visited, not just the expected ones, so that a stray link shows up in the
        // count. An id counts as linked only if the call succeeds and the link holds a node.
        for (int id = 0; id < ZVyxCharacter::kNodeIdCount; ++id) {
            ZVyxCharacterLink link;
            if (!Character(0)->GetCharacterLink(id, &link) || !link.mNode) continue;
            ++linked;
            EXPECT_STRNE(link.mNode->GetNameWithoutPrefix().Buffer(), "W_Extra");
        }
        // Together with the checks by id below, the equal count proves that these links exist and
        // no others.
        EXPECT_EQ(linked, int(std::size(links)));
        for (const auto& l : links) {
            ZVyxCharacterLink link;
            ASSERT_TRUE(Character(0)->GetCharacterLink(l.id, &link)) << l.id;
            ASSERT_NE(link.mNode, nullptr) << l.id;
            EXPECT_STREQ(link.mNode->GetNameWithoutPrefix().Buffer(), l.node);
            EXPECT_STREQ(link.mName.Buffer(), l.element);
        }
        ZVyxCharacterLink ankle;
        Character(0)->GetCharacterLink(3, &ankle);
        // The X scale of the link's offset tells which matrix was used: 2 is the stored ankle
        // matrix scaled in Export, 1 is the unscaled local matrix.
        EXPECT_NEAR(ankle.mOffsetS.mData[0], row.second, 1e-5);
        ZVyxCharacterLink second;
        EXPECT_TRUE(Character(1)->GetCharacterLink(0, &second) && second.mNode == Node("W2_Hips"));
    }
}

TEST_F(CharacterExport, EffectorsFkTreeAndColours)
{
    Export(3);
    ZVyxNode* rig = Node("W_Hips:ControlRig");
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(ParentName(rig), "Vyx_Root");
    ASSERT_NE(Node("W2_Hips:ControlRig"), nullptr);
    // Blue marks the hips, ankle and head effectors. Only the ankle, where leg value 3 ends the
    // chain, has translation and rotation active.
    const struct
    {
        int id;
        const char* node;
        bool blue, tActive, rActive;
    } effectors[] = {{0, "Hips_Effector", true, false, false},     {1, "LeftAnkle_Effector", true, true, true},
                     {5, "LeftLeg_Effector", false, false, false},  {9, "Spine0_Effector", false, false, false},
                     {11, "LeftFoot_Effector", false, false, false}, {15, "Head_Effector", true, false, false},
                     {16, "LeftUpLeg_Effector", false, false, false}};
    for (const auto& e : effectors) {
        SCOPED_TRACE(e.node);
        ZVyxEffector effector;
        ASSERT_TRUE(Character(0)->GetControlSet().GetEffector(e.id, &effector));
        ASSERT_NE(effector.mNode, nullptr);
        EXPECT_STREQ(effector.mNode->GetNameWithoutPrefix().Buffer(), e.node);
        // Effectors all hang directly under the control rig, unlike the FK nodes below, which
        // follow the skeleton's hierarchy.
        EXPECT_EQ(effector.mNode->GetParent(), rig);
        EXPECT_EQ(effector.mTActive, e.tActive);
        EXPECT_EQ(effector.mRActive, e.rActive);
        auto* marker = dynamic_cast<ZVyxMarker*>(effector.mNode->GetNodeAttribute());
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->GetType(), ZVyxMarker::eIKEffector);
        const ZVyxColor c = marker->GetColor();
        // Exact comparison works here because 0.25 and 1.0 have exact binary representations.
        EXPECT_EQ(c.mRed, e.blue ? 0.25 : 1.0);
        EXPECT_EQ(c.mBlue, e.blue ? 1.0 : 0.25);
    }
    // The FK tree mirrors the skeleton; the node without element breaks it above the head.
    const struct
    {
        const char* node;
        const char* parent;
    } fk[] = {{"Hips", "W_Hips:ControlRig"}, {"LeftUpLeg", "Hips"}, {"LeftLeg", "LeftUpLeg"},
              {"Spine0", "Hips"},            {"Head", "<none>"}};
    VyxOrvVyxSdkManager& manager = mExporter->GetManager();
    for (const auto& f : fk) {
        ZVyxNode* node = nullptr;
        // The manager's list also holds nodes outside the scene tree, which "Head" needs. The loop
        // stops at the first match in list order.
        for (int i = 0; i < manager.GetNodeCount() && !node; ++i)
            if (manager.GetNode(i)->GetNameWithoutPrefix() == ZString(f.node)) node = manager.GetNode(i);
        ASSERT_NE(node, nullptr) << f.node;
        EXPECT_EQ(ParentName(node), f.parent) << f.node;
    }
    // Control set links use the same ids as character links: 2 is the left lower leg in both.
    ZVyxControlSetLink leg;
    ASSERT_TRUE(Character(0)->GetControlSet().GetControlSetLink(2, &leg) && leg.mNode);
    EXPECT_STREQ(leg.mNode->GetNameWithoutPrefix().Buffer(), "LeftLeg");
}

TEST_F(CharacterExport, RigKeysBecomeTcbKeys)
{
    Export(3);
    // Curve 0 is translation, 1 rotation and 2 scaling, each on the X axis only. The result is
    // null if the node, its take or the key is missing, so callers check it before reading.
    auto key = [&](const char* node, int curve, int index) -> const vyxplugins_200602_ZFCurve::ZFCurveKey* {
        ZVyxNode* n = nullptr;
        VyxOrvVyxSdkManager& manager = mExporter->GetManager();
        for (int i = 0; i < manager.GetNodeCount() && !n; ++i)
            if (manager.GetNode(i)->GetNameWithoutPrefix() == ZString(node)) n = manager.GetNode(i);
        // A missing node and a node without a take both give null. The null expected for "Head" at
        // the end therefore means no take only because EffectorsFkTreeAndColours shows that the
        // node exists.
        if (!n) return nullptr;
        ZVyxTakeNode* take = n->GetCurrentTakeNode();
        if (!take || std::string(n->GetCurrentTakeNodeName()) != "Take 001") return nullptr;
        vyxplugins_200602_ZFCurve::ZFCurve* curves[] = {take->GetLclTranslationX(), take->GetLclRotationX(),
                                                        take->GetLclScalingX()};
        return index < curves[curve]->KeyGetCount() ? curves[curve]->KeyGetPtr(index) : nullptr;
    };
    using vyxplugins_200602_ZFCurve::ZFCurveKey;
    const struct
    {
        const char* node;
        int curve, index;
        float value;
        int frame;
        float tension, continuity, bias;
    } keys[] = {
        // Record A: stored (50, 0, 25) -> (1, -1, 0); the parent's pose is the identity.
        {"LeftLeg", 0, 0, 1.0f, 10, 1.0f, -1.0f, 0.0f},
        {"LeftLeg_Effector", 0, 0, 1.0f, 10, 1.0f, -1.0f, 0.0f},
        {"LeftLeg", 2, 0, 1.0f, 10, 1.0f, -1.0f, 0.0f},
        // A frame list without records: sampled per frame, neutral parameters, scaling 1.
        {"Spine0", 0, 0, 7.0f, 0, 0.0f, 0.0f, 0.0f},
        {"Spine0", 0, 1, 7.0f, 5, 0.0f, 0.0f, 0.0f},
        {"Spine0", 2, 1, 1.0f, 5, 0.0f, 0.0f, 0.0f},
        // Records in key-number order whatever their order and numbering.
        {"LeftFoot", 0, 0, 5.0f, 5, 0.0f, 0.0f, 0.0f},
        {"LeftFoot", 0, 1, 20.0f, 20, 0.0f, 0.0f, 0.0f},
        // The root's planar key.
        {"Hips", 0, 0, 4.0f, 0, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(std::string(k.node) + " " + std::to_string(k.index));
        const ZFCurveKey* got = key(k.node, k.curve, k.index);
        ASSERT_NE(got, nullptr);
        EXPECT_NEAR(got->GetValue(), k.value, 1e-5);
        // Frames are turned into seconds at 30 a second: frame 10 is expected at 0.3333 s and
        // frame 5 at 0.1667 s.
        EXPECT_NEAR(got->GetTime().GetSeconds(), k.frame / 30.0, 1e-9);
        EXPECT_NEAR(got->GetDataFloat(ZFCurveKey::TCBTension), k.tension, 1e-6);
        EXPECT_NEAR(got->GetDataFloat(ZFCurveKey::TCBContinuity), k.continuity, 1e-6);
        EXPECT_NEAR(got->GetDataFloat(ZFCurveKey::TCBBias), k.bias, 1e-6);
    }
    // No keys anywhere: no take.
    EXPECT_EQ(key("Head", 0, 0), nullptr);
}

TEST_F(CharacterExport, CharactersSurviveTheFileAndNeedTheAddOn)
{
    Export(3);
    ZVyxScene* back = ReadBack(File());
    ASSERT_EQ(back->GetCharacterCount(), 2);
    auto* character = static_cast<ZVyxCharacter*>(back->GetCharacter(0));
    ZVyxCharacterLink link;
    ASSERT_TRUE(character->GetCharacterLink(3, &link) && link.mNode);
    EXPECT_STREQ(link.mNode->GetNameWithoutPrefix().Buffer(), "W_LeftAnkle");
    // The scale of 2 exists only in the ankle's stored matrix, so finding it again shows that link
    // offsets are written to the file, not just node references.
    EXPECT_NEAR(link.mOffsetS.mData[0], 2.0, 1e-5);

    VyxOrvExport without;
    orvhost::Interface* host = orvhost::GetCOREInterface();
    // The elements, rig data and export option set by Export(3) are left in place, so the add-on
    // switch is the only difference from the first export.
    orvhost::SetAddOn(host, "walkon", false);
    // The export still has to succeed without the add-on; it just produces no characters. A file
    // name of its own keeps this output apart from the first one.
    ASSERT_EQ(without.DoExport(File("none.vyx").c_str(), nullptr, host, 1, 0), 1);
    EXPECT_EQ(without.GetScene()->GetCharacterCount(), 0);
}
} // namespace
