// The Limbra bridge: rigs made from characters by script, characters read back from rigs, and
// names from the file kept inside their quotes.
#include "host/HostLimbra.h"
#include "host/HostScript.h"
#include "plugin/export/VyxOrvExport.h"
#include "plugin/common/VyxOrvLimbra.h"
#include "plugin/import/VyxOrvImport.h"
#include "plugin/host/HostUtilities.h"
#include "sdk/character/ZCharacterPropertyDefinition.h"
#include "sdk/character/ZVyxCharacter.h"
#include "tests/plugin/PluginSceneTest.h"

#include <memory>

namespace
{
using namespace vyxplugins_200602;
using orvhost::INode;
using orvhost::LimbraRigObject;

// A transform controller of a node that already belongs to a rig.
class LimbraTestControl : public orvhost::Control, public ILimbraNode
{
public:
    // The cast to ILimbraNode is needed because the class has two bases: callers get a bare void*
    // and read it as an ILimbraNode, so it must point at that base, which may not start where the
    // object starts. Other ids answer null, as for a controller without a rig.
    void* GetInterface(orvhost::Interface_ID id) override
    {
        return id == kLimbraNodeInterface ? static_cast<ILimbraNode*>(this) : nullptr;
    }
    int GetState() override { return 1; }
    orvhost::Control* GetController() override { return nullptr; }
};

// Fixture with an empty scene in mScene and a host whose limbra add-on is on. Log, output and
// counts live in the host's free functions rather than in the fixture, so they are cleared before
// each test; the tests compare whole outputs and exact counts.
class Limbra : public vyxtest::PluginSceneTest
{
protected:
    void SetUp() override
    {
        PluginSceneTest::SetUp();
        mHost = orvhost::GetCOREInterface();
        orvhost::SetAddOn(mHost, "limbra", true);
        orvhost::ClearScriptLog();
        orvhost::ClearScriptOutput();
        orvhost::GetLimbraScriptCounts() = {};
        mScene = mManager->CreateScene();
    }
    INode* HostNode(const std::string& name)
    {
        // The root node owns the new node from here on; the raw pointer only refers to it, so
        // tests must not delete it or use it after the host scene is reset.
        return mHost->GetRootNode()->AddChild(std::make_unique<INode>(name));
    }
    ZVyxNode* Node(const char* name)
    {
        ZVyxNode* node = mManager->CreateNode(name);
        mScene->GetRootNode()->AddChild(node);
        return node;
    }
    // Makes a character and links each bone id to its node. Every link gets the same offset, (1,
    // 2, 3), three different values so that a swapped axis or a lost sign shows in the pose
    // checks.
    ZVyxCharacter* Character(const char* name, std::initializer_list<std::pair<int, ZVyxNode*>> links)
    {
        auto* c = static_cast<ZVyxCharacter*>(mScene->GetCharacter(mScene->CreateCharacter(name)));
        for (const auto& [id, node] : links) {
            ZVyxCharacterLink link;
            link.mNode = node;
            link.mOffsetT = ZgeTVector(1, 2, 3, 1);
            c->SetCharacterLink(id, link, true);
        }
        return c;
    }
    static LimbraRigObject* Rig(INode* node)
    {
        // A missing node and a node with another object both give null, so the result of FindNode
        // can be passed in unchecked and one ASSERT_NE covers both cases.
        return node ? dynamic_cast<LimbraRigObject*>(node->GetObjectRef()) : nullptr;
    }
    // Texts of the log that mention the member.
    static int Mentions(const std::string& member)
    {
        // Counts texts, not occurrences: a text naming the member twice adds one. The match is a
        // plain substring, so a short member also counts inside a longer name.
        int n = 0;
        for (const std::string& text : orvhost::ScriptLog())
            n += text.find(member) != std::string::npos ? 1 : 0;
        return n;
    }

    orvhost::Interface* mHost = nullptr;
    ZVyxScene* mScene = nullptr;
};

TEST_F(Limbra, ImportMakesRigsOnlyForCharactersWithout)
{
    // A_Hips already answers the rig interface through its controller, so CharA must be left
    // alone; B_Hips has no such controller, and CharB is the one to get a rig.
    INode* onRig = HostNode("A_Hips");
    onRig->SetTMController(std::make_unique<LimbraTestControl>());
    INode* free = HostNode("B_Hips");
    Character("CharA", {{0, Node("A_Hips")}});
    Character("CharB", {{0, Node("B_Hips")}});
    ImportLimbraCharacters(mScene, mHost);
    // The printed number covers both characters of the scene, including the one skipped, which is
    // why it says 2 while only one rig is created.
    EXPECT_EQ(orvhost::ScriptOutput(), "Number of characters in the file 2\n");
    EXPECT_EQ(orvhost::GetLimbraScriptCounts().created, 1);
    LimbraRigObject* rig = Rig(mHost->FindNode("CharB"));
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig->bones["Hips"], free);
    // This must hold before the pose is read: operator[] would add an empty pose for a missing id,
    // and pose[9] would then read past its end.
    ASSERT_EQ(rig->initialPoses.count(0), 1u);
    // The link's translation (1, 2, 3) turned from Y up: (1, -3, 2).
    const std::vector<double>& pose = rig->initialPoses[0];
    // Elements 9 to 11 hold the translation. X stays, the new Y is minus the old Z and the new Z
    // is the old Y, so (1, 2, 3) becomes (1, -3, 2).
    EXPECT_NEAR(pose[9], 1.0, 1e-6);
    EXPECT_NEAR(pose[10], -3.0, 1e-6);
    EXPECT_NEAR(pose[11], 2.0, 1e-6);
    EXPECT_TRUE(rig->characterized);
    EXPECT_FALSE(rig->tStance);
}

TEST_F(Limbra, CharacterAboveTheBoneTableAndEmptyPropertyNames)
{
    // Id 92 must leave neither a bone nor a pose, yet the rig is still made and characterized. No
    // host node named Neck1 is made either.
    Character("Props", {{92, Node("Neck1")}});
    ImportLimbraCharacters(mScene, mHost);
    LimbraRigObject* rig = Rig(mHost->FindNode("Props"));
    ASSERT_NE(rig, nullptr);
    EXPECT_TRUE(rig->bones.empty());
    EXPECT_TRUE(rig->initialPoses.empty());
    EXPECT_TRUE(rig->characterized);
    // Every transferred property gets its mode and value; ApplyLimits (no Limbra name) nothing.
    int transferred = 0;
    // The expected number is taken from the property table itself, so a changed table needs no new
    // constant here. The check that it is above zero keeps the later comparison from passing as 0
    // == 0.
    for (int i = 0; i < vyxplugins_200602_ZCharacterDef::GetCharacterPropertyCount(); ++i)
        transferred += GetLimbraPropertyOfDefinition(i) ? 1 : 0;
    EXPECT_GT(transferred, 0);
    // Mode texts set integers ("Adv_Game_Mode = 0.000000" is GameMode's value text).
    int modes = 0;
    // The search for a point starts at "_Mode = " and not at the start of the text, because the
    // point between the quoted node and its member comes earlier and would rule out every text.
    for (const std::string& text : orvhost::ScriptLog()) {
        const size_t at = text.find("_Mode = ");
        modes += at != std::string::npos && text.find('.', at) == std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(modes, transferred);
    EXPECT_EQ(rig->properties.count("Adv_Match_Source_Mode"), 1u);
    EXPECT_EQ(rig->properties.count("Adv_Match_Source"), 1u);
    // These two fragments are what an empty Limbra name would leave behind: the quoted node and
    // its point, followed at once by "_Mode" or by " =".
    EXPECT_EQ(Mentions("'._Mode"), 0);
    EXPECT_EQ(Mentions("'. ="), 0);
    EXPECT_STREQ(GetLimbraPropertyName("ApplyLimits"), "");
}

TEST_F(Limbra, ExportLinksTheBonesTheRigAnswers)
{
    // Toes01 exists in the host and in the scene but is not among the rig's bones. Its id, 4, must
    // therefore stay without a link: the rig's answer decides, not a node that happens to exist.
    INode* rigNode = HostNode("Rig01");
    auto rig = std::make_unique<LimbraRigObject>();
    INode* hips = HostNode("Hips01");
    INode* foot = HostNode("Foot01");
    HostNode("Toes01");
    rig->bones["Hips"] = hips;
    rig->bones["LeftFoot"] = foot;
    rig->properties["Adv_Match_Source_Mode"] = 1;
    rig->properties["Adv_Match_Source"] = 0.5;
    // The move leaves the local pointer empty, so bones and properties have to be set before this
    // line.
    rigNode->SetObjectRef(std::move(rig));
    // The bridge is called directly here, without the export that would fill the scene, so the
    // scene nodes are made by hand under the names of the host nodes.
    Node("Hips01");
    Node("Foot01");
    Node("Toes01");
    ExportLimbraCharacters(mScene, mHost);
    EXPECT_EQ(orvhost::ScriptOutput(), "Number of Limbras in the scene 1\n");
    ASSERT_EQ(mScene->GetCharacterCount(), 1);
    auto* c = static_cast<ZVyxCharacter*>(mScene->GetCharacter(0));
    EXPECT_STREQ(c->GetNameWithoutPrefix().Buffer(), "Rig01");
    const struct
    {
        int id;
        const char* node;
    } rows[] = {{0, "Hips01"}, {3, "Foot01"}, {4, nullptr}};
    for (const auto& r : rows) {
        ZVyxCharacterLink link;
        // A link counts only when the call succeeds and a node is set, so id 4 passes whether the
        // character has no entry for it or an entry without a node.
        const bool linked = c->GetCharacterLink(r.id, &link) && link.mNode;
        EXPECT_EQ(linked, r.node != nullptr) << r.id;
        if (linked) {
            EXPECT_STREQ(link.mNode->GetNameWithoutPrefix().Buffer(), r.node);
        }
    }
    // The rig's Adv_Match_Source arrives as the character's ForceActorSpace. The index is looked
    // up by name, so it does not depend on the order of the table.
    const int source = vyxplugins_200602_ZCharacterDef::GetCharacterPropertyIndex("ForceActorSpace");
    EXPECT_EQ(c->GetPropertyValues().GetValue(source, 0), 0.5);
    // One rig gives one switch to the initial pose and one switch back, so the two counts have to
    // stay equal.
    EXPECT_EQ(Mentions(".setInitialPose true"), 1);
    EXPECT_EQ(Mentions(".setInitialPose false"), 1);
    EXPECT_EQ(Mentions("ApplyLimits"), 0);
    EXPECT_EQ(Mentions("'._Mode"), 0); // no text for an empty Limbra name
}

TEST_F(Limbra, NoRigsNoCharacterAndTheRoadCallsTheBridge)
{
    // Without a rig the count line is still printed, and no character is added.
    ExportLimbraCharacters(mScene, mHost);
    EXPECT_EQ(orvhost::ScriptOutput(), "Number of Limbras in the scene 0\n");
    EXPECT_EQ(mScene->GetCharacterCount(), 0);

    // The output is compared as a whole below, so the line from the first export has to go first.
    orvhost::ClearScriptOutput();
    INode* rigNode = HostNode("Rig01");
    rigNode->SetObjectRef(std::make_unique<LimbraRigObject>());
    VyxOrvExport exporter;
    ASSERT_EQ(exporter.DoExport(File().c_str(), nullptr, mHost, 1, 0), 1);
    EXPECT_EQ(orvhost::ScriptOutput(), "Number of Limbras in the scene 1\n");
    EXPECT_EQ(exporter.GetScene()->GetCharacterCount(), 1);
}

// A character or node name with quotes, escapes, ")" ";" or a line end changes only itself in
// the texts (escaped inside $'...'), and the rig gets what the clean names give it.
TEST_F(Limbra, HostileNamesStayInsideTheirQuotes)
{
    // Runs one import from a fresh host, manager and scene, so that two logs can differ only
    // through the names. It replaces the fixture's mHost, mManager and mScene, and clears the log
    // right before the import so that set-up leaves nothing in it.
    auto run = [&](const std::string& character, const std::string& node) {
        orvhost::ResetHostForTests();
        mHost = orvhost::GetCOREInterface();
        orvhost::SetAddOn(mHost, "limbra", true);
        orvhost::GetLimbraScriptCounts() = {};
        INode* bone = HostNode(node);
        mManager->Destroy();
        mManager = ZVyxSdkManager::Create();
        mScene = mManager->CreateScene();
        Character(character.c_str(), {{0, Node(node.c_str())}});
        orvhost::ClearScriptLog();
        ImportLimbraCharacters(mScene, mHost);
        LimbraRigObject* rig = Rig(mHost->FindNode(character));
        // EXPECT is used because the lambda returns a value, and a gtest ASSERT may only stand in
        // a function returning void. The rig is tested first, so a missing one fails the check
        // without being read.
        EXPECT_TRUE(rig && rig->bones["Hips"] == bone && rig->characterized && rig->initialPoses.size() == 1);
        EXPECT_EQ(orvhost::GetLimbraScriptCounts().created, 1);
        return orvhost::ScriptLog();
    };
    const std::vector<std::string> clean = run("Hero", "Pelvis");
    // The last name spells a complete script: it closes the quote, sets Hips and makes another
    // rig. Were it run as script, the created count of 1 checked in run would no longer hold.
    for (const char* bad : {"'", "\"", "\\", ")", ";", "\n", "'.Hips = $'x'; LBR_CreateNewLimbra(); $'"}) {
        for (int where = 0; where < 2; ++where) {
            SCOPED_TRACE(std::string(bad) + " at " + std::to_string(where));
            const std::string character = where == 0 ? std::string("He") + bad + "ro" : "Hero";
            const std::string node = where == 1 ? std::string("Pel") + bad + "vis" : "Pelvis";
            const std::vector<std::string> log = run(character, node);
            // The loop below indexes clean by the length of log, so different lengths must stop
            // the test here.
            ASSERT_EQ(log.size(), clean.size());
            const std::string from = where == 0 ? "$'Hero'" : "$'Pelvis'";
            const std::string to = orvhost::QuoteScriptNodePath(where == 0 ? character : node);
            for (size_t i = 0; i < log.size(); ++i) {
                std::string expected = clean[i];
                // The expected text is the clean one with each quoted name exchanged. The search
                // goes on behind the inserted text, so a replacement is not scanned again.
                for (size_t at = expected.find(from); at != std::string::npos; at = expected.find(from, at + to.size()))
                    expected.replace(at, from.size(), to);
                EXPECT_EQ(log[i], expected);
            }
        }
    }
}

// The import road hands its scene to the bridge between the two merge hooks.
TEST_F(Limbra, ImportRoadCallsTheBridgeBetweenTheMergeHooks)
{
    INode* rigNode = HostNode("Rig01");
    auto rig = std::make_unique<LimbraRigObject>();
    INode* hips = HostNode("Hips01");
    hips->SetObjectRef(std::make_unique<orvhost::BoneObject>());
    rig->bones["Hips"] = hips;
    rigNode->SetObjectRef(std::move(rig));
    {
        // The exporter is gone at the end of this block, before the host scene it worked on is
        // reset.
        VyxOrvExport exporter;
        ASSERT_EQ(exporter.DoExport(File().c_str(), nullptr, mHost, 1, 0), 1);
    }
    // Emptying the host leaves the file as the only source of the character, so the rig counted
    // below must come from the import. The output is cleared too, as the export has already
    // printed its own count line.
    mHost->ResetScene();
    orvhost::ClearScriptOutput();
    GetVyxOrvUserParams()->SetImportMode(kMerge);
    GetVyxOrvUserParams()->SetBool(kImportCharacter, true); // characters are read only when asked
    orvhost::ImpInterface ii(mHost);
    VyxOrvImport importer;
    ASSERT_EQ(importer.DoImport(File().c_str(), &ii, mHost, 1), 1);
    EXPECT_EQ(orvhost::ScriptOutput(), "Number of characters in the file 1\n");
    EXPECT_EQ(orvhost::GetLimbraScriptCounts().preMerge, 1);
    EXPECT_EQ(orvhost::GetLimbraScriptCounts().postMerge, 1);
    EXPECT_EQ(orvhost::GetLimbraScriptCounts().created, 1);
}
} // namespace
