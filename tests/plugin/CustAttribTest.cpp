// Custom attributes both ways: parameters as user properties "node.attribute.parameter", the
// attribute scripts of the import, partial matches, vectors, and hostile names in the scripts.
#include "host/HostControl.h"
#include "host/HostCustAttrib.h"
#include "host/HostScript.h"
#include "plugin/export/VyxOrvExport.h"
#include "plugin/common/VyxOrvCustAttrib.h"
#include "plugin/common/VyxOrvKeyChannels.h"
#include "plugin/import/VyxOrvImport.h"
#include "plugin/import/VyxOrvImportCustAttrib.h"
#include "plugin/common/VyxOrvNode.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/object/ZVyxProperty.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "tests/plugin/PluginSceneTest.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace
{
using namespace vyxplugins_200602;

// Box01 is a bone, so that the export gives it a node attribute. 562738265 635210112 is the
// class exported only with kExportMRCustomAttributes; 32769 a parameter id with bit 0x8000.
constexpr char kCustAttribScene[] = R"(orvscene 1
node "Box01" {
  controller 8197 0
  object 16 9069504 0
  custattrib "Props" 1 2
  param 0 float "Height" 1.5
  param 1 int "Count" 3
  param 2 color "Tint" 1.5 -0.2 0.5
  param 3 bool "On" 1
  param 4 string "Note" "text"
  param 32769 float "Hidden" 9
  custattrib "MR" 562738265 635210112
  param 0 float "Gloss" 0.5
}
)";

// The same node, controller and object as in kCustAttribScene but without attributes, so whatever
// attribute an import test finds on it was made by the import.
constexpr char kBareBox[] = R"(orvscene 1
node "Box01" {
  controller 8197 0
  object 16 9069504 0
}
)";

// Export writes a host scene to File() and Import reads that same file back over another host
// scene, so a test calls Export first. Param and AttribCount then look at the nodes of the current
// host scene.
class CustAttrib : public vyxtest::PluginSceneTest
{
protected:
    void SetUp() override
    {
        // The script log is kept outside the fixture, so it is emptied here; several tests expect
        // exactly one entry in it.
        PluginSceneTest::SetUp();
        orvhost::ClearScriptLog();
    }
    // Hands the exporter back so that a test can hold it while it walks GetScene(). The check
    // inside is an EXPECT because the fatal ASSERT macros need a function that returns void.
    std::unique_ptr<VyxOrvExport> Export(const char* text)
    {
        orvhost::Interface* host = LoadHost(text);
        auto exporter = std::make_unique<VyxOrvExport>();
        EXPECT_EQ(exporter->DoExport(File().c_str(), nullptr, host, 1, 0), 1);
        return exporter;
    }
    // Replaces the host scene by hostText and imports File() onto it in the given mode. A fatal
    // failure in here leaves only this helper, not the test that called it.
    void Import(const char* hostText, int mode)
    {
        LoadHost(hostText);
        // Cleared after the host scene is loaded and before the import starts, so that the log
        // holds only what the import runs.
        orvhost::ClearScriptLog();
        GetVyxOrvUserParams()->SetImportMode(mode);
        orvhost::ImpInterface ii(orvhost::GetCOREInterface());
        VyxOrvImport importer;
        ASSERT_EQ(importer.DoImport(File().c_str(), &ii, orvhost::GetCOREInterface(), 1), 1);
    }
    // Finds a parameter by node, attribute and local name in the first parameter block of each
    // attribute. The result is null when the node has no container or nothing matches. It points
    // into the host's own block, so it has to be looked up again after another scene is loaded.
    static orvhost::ParamDef* Param(const char* node, const char* attribute, const char* param)
    {
        orvhost::ICustAttribContainer* c =
            orvhost::GetCustAttribContainer(orvhost::GetCOREInterface()->FindNode(node), false);
        // The test of c in the condition lets a node without a container fall through to the null
        // result.
        for (int a = 0; c && a < c->GetNumCustAttribs(); ++a) {
            if (c->GetCustAttrib(a)->GetName() != attribute) continue;
            for (orvhost::ParamDef& p : c->GetCustAttrib(a)->GetParamBlock(0)->params)
                if (p.localName == param) return &p;
        }
        return nullptr;
    }
    static int AttribCount(const char* node)
    {
        orvhost::ICustAttribContainer* c =
            orvhost::GetCustAttribContainer(orvhost::GetCOREInterface()->FindNode(node), false);
        return c ? c->GetNumCustAttribs() : 0;
    }
};

TEST_F(CustAttrib, ParametersBecomeUserProperties)
{
    // The second round also lets the MR class out; the other four properties have to be the same
    // in both.
    for (bool mr : {false, true}) {
        SCOPED_TRACE(mr);
        GetVyxOrvUserParams()->SetBool(kExportMRCustomAttributes, mr);
        auto exporter = Export(kCustAttribScene);
        ZVyxNode* box = Find(exporter->GetScene()->GetRootNode(), "Box01");
        ASSERT_NE(box, nullptr);
        // Expected results by property name. Tint shows the clamping of colours to 0..1: 1.5 -0.2
        // 0.5 in the scene becomes 1.0 0.0 0.5. Scalars use x alone.
        const struct
        {
            const char* name;
            const char* label;
            int type;
            double x, y, z;
        } rows[] = {
            {"Box01.Props.Height", "Height", eUserPropertyReal, 1.5, 0, 0},
            {"Box01.Props.Count", "Count", eUserPropertyInteger, 3, 0, 0},
            {"Box01.Props.Tint", "Tint", eUserPropertyColor, 1.0, 0.0, 0.5},
            {"Box01.Props.On", "On", eUserPropertyBool, 1, 0, 0},
        };
        // Counting the user properties catches surplus ones, which the lookups by name below would
        // not notice.
        int user = 0;
        for (int i = 0; i < box->GetPropertyCount(); ++i)
            user += box->GetProperty(i)->GetFlag(ZVyxProperty::kFlagUser) ? 1 : 0;
        // Four rows give 4 without the MR class and 5 with it, Gloss being the fifth.
        EXPECT_EQ(user, int(std::size(rows)) + (mr ? 1 : 0)); // no text, no hidden parameter
        EXPECT_EQ(box->FindPropertyByName("Box01.MR.Gloss") != nullptr, mr);
        for (const auto& r : rows) {
            SCOPED_TRACE(r.name);
            ZVyxProperty* p = box->FindPropertyByName(r.name);
            ASSERT_NE(p, nullptr);
            EXPECT_STREQ(p->GetLabel(false).Buffer(), r.label);
            EXPECT_EQ(p->GetUserPropertyType(), r.type);
            EXPECT_TRUE(p->GetFlag(ZVyxProperty::kFlagAnimatable));
            double v = 0;
            // A colour has its own getter and is compared channel by channel, alpha included, so
            // it skips the scalar comparison at the end of the loop.
            if (r.type == eUserPropertyColor) {
                ZVyxColor c;
                p->GetColor(c);
                EXPECT_EQ(c.mRed, r.x);
                EXPECT_EQ(c.mGreen, r.y);
                EXPECT_EQ(c.mBlue, r.z);
                EXPECT_EQ(c.mAlpha, 1.0);
                continue;
            }
            // Each scalar type is read through its own getter and widened to double, so that one
            // column serves them all: Count compares as 3.0 and On as 1.0.
            if (r.type == eUserPropertyReal) p->GetDouble(v);
            if (r.type == eUserPropertyInteger) {
                int i = 0;
                p->GetInteger(i);
                v = i;
            }
            if (r.type == eUserPropertyBool) {
                bool b = false;
                p->GetBool(b);
                v = b;
            }
            EXPECT_EQ(v, r.x);
        }
    }
}

// User properties and their unbounded limits come back from binary and ASCII files alike.
TEST_F(CustAttrib, PropertiesSurviveBothEncodings)
{
    for (bool ascii : {false, true}) {
        SCOPED_TRACE(ascii);
        GetVyxOrvUserParams()->SetBool(kAsciiVyx, ascii);
        // The returned exporter is dropped at once; from here on the values can only come from the
        // file.
        Export(kCustAttribScene);
        ZVyxScene* back = ReadBack(File());
        ZVyxNode* box = Find(back->GetRootNode(), "Box01");
        ASSERT_NE(box, nullptr);
        ZVyxProperty* height = box->FindPropertyByName("Box01.Props.Height");
        ASSERT_NE(height, nullptr);
        EXPECT_TRUE(height->GetFlag(ZVyxProperty::kFlagUser));
        double v = 0;
        height->GetDouble(v);
        EXPECT_EQ(v, 1.5);
        // HUGE_VAL is infinity with IEEE doubles, so the ASCII form too must bring back an
        // infinity and not a large finite number.
        EXPECT_EQ(height->GetLowerLimit(), -HUGE_VAL);
        EXPECT_EQ(height->GetUpperLimit(), HUGE_VAL);
        ZVyxProperty* tint = box->FindPropertyByName("Box01.Props.Tint");
        ASSERT_NE(tint, nullptr);
        ZVyxColor c;
        tint->GetColor(c);
        EXPECT_EQ(c.mBlue, 0.5);
    }
}

TEST_F(CustAttrib, ImportOntoABareNodeRunsOneScript)
{
    Export(kCustAttribScene);
    Import(kBareBox, kMerge);
    // Fatal, because the next line indexes the first entry.
    ASSERT_EQ(orvhost::ScriptLog().size(), 1u);
    const std::string& script = orvhost::ScriptLog()[0];
    char max[64];
    // FLT_MAX printed with %f has 39 digits, a point and 6 decimals, 46 characters in all, which
    // fits the buffer with its terminator.
    std::snprintf(max, sizeof max, "%f", double(FLT_MAX));
    // The range holds the lower limit, the upper limit and then the lower limit again; the default
    // of 0.0 stands apart in the parameter's own line.
    const std::string range = std::string("range:[-") + max + "," + max + ",-" + max + "] ";
    // Looks for pieces of the script and not for its whole text, so the order of the pieces is
    // left open. Each piece is spelled as std::string because a braced list in a range-for needs
    // one common element type.
    for (const std::string& part :
         {std::string("_ca0=attributes Props (parameters main rollout:params ("),
          std::string("Height type:#float ui:Height default:0.0 "), std::string("spinner Height \"Height\" ") + range,
          std::string("Count type:#integer ui:Count default:0 "),
          std::string("spinner Count \"Count\" range:[-2147483648,2147483647,-2147483648] type:#integer "),
          std::string("colorpicker Tint \"Tint\" type:#color "), std::string("checkbox On \"On\" type:#boolean "),
          std::string("custAttributes.add $'Box01' _ca0 #unique")})
        EXPECT_NE(script.find(part), std::string::npos) << part << "\n" << script;
    // The values land in the new attribute.
    ASSERT_NE(Param("Box01", "Props", "Height"), nullptr);
    // 1.5 and 0.5 are exact in both float and double, so the narrowing on the way to the host
    // permits an exact comparison.
    EXPECT_EQ(Param("Box01", "Props", "Height")->f, 1.5f);
    EXPECT_EQ(Param("Box01", "Props", "Count")->i, 3);
    EXPECT_EQ(Param("Box01", "Props", "Tint")->color.z, 0.5f);
    // A boolean parameter is read from the same integer field as Count.
    EXPECT_EQ(Param("Box01", "Props", "On")->i, 1);
    // All four parameters share one attribute; the script does not add one for each.
    EXPECT_EQ(AttribCount("Box01"), 1);
}

// A node carrying the Carnix modifier keeps its own animation on import, but its attributes still
// get the file's values.
TEST_F(CustAttrib, CarnixNodeGetsItsAttributeValues)
{
    Export(kCustAttribScene);
    Import("orvscene 1\nnode \"Box01\" {\n  controller 8197 0\n  object 16 9069504 0\n  derived\n"
           "  modifier 256 0 on\n}\n",
           kMerge);
    // The host text above holds no custattrib line, so finding Props at all shows that the import
    // added it despite the modifier.
    ASSERT_NE(Param("Box01", "Props", "Height"), nullptr);
    EXPECT_EQ(Param("Box01", "Props", "Height")->f, 1.5f);
    EXPECT_EQ(Param("Box01", "Props", "Tint")->color.z, 0.5f);
}

// In create mode the attribute name in the file, Props, is not used: the parameters are gathered
// under Custom_Attributes.
TEST_F(CustAttrib, CreateModeGathersOneAttribute)
{
    Export(kCustAttribScene);
    // Only the header, so Box01 itself has to come from the file as well.
    Import("orvscene 1\n", kCreate);
    ASSERT_EQ(orvhost::ScriptLog().size(), 1u);
    EXPECT_EQ(AttribCount("Box01"), 1);
    ASSERT_NE(Param("Box01", "Custom_Attributes", "Height"), nullptr);
    EXPECT_EQ(Param("Box01", "Custom_Attributes", "Height")->f, 1.5f);
    EXPECT_EQ(Param("Box01", "Custom_Attributes", "Count")->i, 3);
}

// The host's Props already has Height but no Width. Height is matched to the existing attribute,
// and just the missing Width goes into a new one, whose name gets the suffix _1 because Props is
// taken.
TEST_F(CustAttrib, PartialMatchMakesASecondAttribute)
{
    Export(R"(orvscene 1
node "Box01" {
  object 16 9069504 0
  custattrib "Props" 1 2
  param 0 float "Height" 1.5
  param 1 float "Width" 2.5
}
)");
    Import(R"(orvscene 1
node "Box01" {
  object 16 9069504 0
  custattrib "Props" 1 2
  param 0 float "Height" 0
}
)",
           kMerge);
    ASSERT_EQ(orvhost::ScriptLog().size(), 1u);
    // A script that named Height would define the matched parameter a second time.
    EXPECT_EQ(orvhost::ScriptLog()[0].find("Height"), std::string::npos) << orvhost::ScriptLog()[0];
    ASSERT_EQ(AttribCount("Box01"), 2);
    ASSERT_NE(Param("Box01", "Props", "Height"), nullptr);
    ASSERT_NE(Param("Box01", "Props_1", "Width"), nullptr);
    EXPECT_EQ(Param("Box01", "Props_1", "Height"), nullptr);
    // The host scene starts Height at 0, so 1.5 can only be the file's value written into the
    // existing attribute.
    EXPECT_EQ(Param("Box01", "Props", "Height")->f, 1.5f);
    EXPECT_EQ(Param("Box01", "Props_1", "Width")->f, 2.5f);
}

// Works on a node built by hand with no host node behind it. The vector property has to disappear,
// leaving one real property per component that takes over that component's value and keys.
TEST_F(CustAttrib, VectorPropertySplitsIntoThreeReals)
{
    VyxOrvVyxSdkManager manager(1);
    ZVyxScene* scene = manager.CreateScene();
    VyxOrvNode* node = manager.CreateBoundNode("Box01", nullptr);
    scene->GetRootNode()->AddChild(node);
    ZVyxProperty* offset = manager.CreateUserProperty("Offset", "Vector", "Offset");
    offset->SetFlag(ZVyxProperty::kFlagUser, true);
    offset->SetFlag(ZVyxProperty::kFlagAnimatable, true);
    node->AddProperty(offset);
    offset->SetVector3(1, 2, 3);
    ZFCurveNode* channel = node->GetCurrentTakeNode()->GetCurveNode()->FindByPath("Offset");
    ASSERT_NE(channel, nullptr);
    // Only the second component gets a key, so a curve that ended up on the wrong part would show
    // in the key counts below.
    channel->Get(1)->GetFCurve()->KeyAppendFast(vyxplugins_200602_ZBaselib::ZTime(0), 7.0f);
    SplitVectorUserProperties(node, manager);
    // The vector must be gone; otherwise its value would be present twice, once whole and once in
    // parts.
    EXPECT_EQ(node->FindPropertyByName("Offset"), nullptr);
    // Each name serves as both the property's name and its label.
    const char* names[] = {"OffsetX", "OffsetY", "OffsetZ"};
    for (int c = 0; c < 3; ++c) {
        ZVyxProperty* p = node->FindPropertyByName(names[c]);
        ASSERT_NE(p, nullptr) << names[c];
        EXPECT_EQ(p->GetUserPropertyType(), eUserPropertyReal);
        EXPECT_STREQ(p->GetLabel(false).Buffer(), names[c]);
        double v = 0;
        p->GetDouble(v);
        // The values are 1, 2 and 3 for X, Y and Z. OffsetY still reads 2 although its curve holds
        // a key of 7: the property's value and its curve move separately.
        EXPECT_EQ(v, c + 1.0);
        ZFCurveNode* part = node->GetCurrentTakeNode()->GetCurveNode()->FindByPath(names[c]);
        ASSERT_TRUE(part && part->GetFCurve());
        // One key on OffsetY and none on the others, yet all three must have a curve.
        EXPECT_EQ(part->GetFCurve()->KeyGetCount(), c == 1 ? 1 : 0);
    }
}

// A hostile attribute, parameter or node name changes only that name in the script (mapped
// to an identifier, or escaped in the node path), and the value lands as in the clean case.
TEST_F(CustAttrib, HostileNamesChangeOnlyThemselves)
{
    // The defaults are the clean case; each hostile case alters one member.
    struct Names
    {
        std::string attribute = "Props", param = "Height", node = "Box01";
    };
    // Set once for all runs, because they call the import stages directly and not through the
    // fixture's Import.
    GetVyxOrvUserParams()->SetImportMode(kMerge);
    // Builds a node with one real property of value 2.5, runs the two import stages on it and
    // returns the script they ran. Nothing goes through a file. The host scene is left standing so
    // that the caller can look up the parameter afterwards.
    auto run = [&](const Names& n) {
        // Loaded afresh for each run, so no attribute of an earlier run is there to be matched,
        // which would change the script.
        orvhost::Interface* host = LoadHost(kBareBox);
        // The name is set on the node directly, so quotes and line breaks need not pass through
        // the scene text.
        host->FindNode("Box01")->SetName(n.node);
        VyxOrvVyxSdkManager manager(1);
        ZVyxScene* scene = manager.CreateScene();
        VyxOrvNode* node = manager.CreateBoundNode(n.node.c_str(), host->FindNode(n.node));
        scene->GetRootNode()->AddChild(node);
        node->SetNodeAttribute(manager.CreateSkeleton());
        const std::string name = n.node + "." + n.attribute + "." + n.param;
        ZVyxProperty* p = manager.CreateUserProperty(name.c_str(), "Real", n.param.c_str());
        p->SetFlag(ZVyxProperty::kFlagUser, true);
        p->SetFlag(ZVyxProperty::kFlagAnimatable, true);
        node->AddProperty(p);
        p->SetDouble(2.5);
        orvhost::ClearScriptLog();
        // A new set of script names for each run, so that none carries over from the run before
        // and the scripts stay comparable.
        VyxOrvScriptNames names;
        // This stage comes first: the attribute has to exist on the host node before the next one
        // can work on its parameters.
        ImportCustomAttributes(node, manager, names, *GetVyxOrvUserParams());
        VyxOrvAnimation animation(host, &manager, nullptr, *GetVyxOrvUserParams());
        ImportCustomAttributeAnimation(node, animation);
        EXPECT_EQ(orvhost::ScriptLog().size(), 1u);
        // The expectation above is not fatal, so an empty log is turned into an empty string here
        // and not indexed.
        return orvhost::ScriptLog().empty() ? std::string() : orvhost::ScriptLog()[0];
    };
    const Names clean;
    // This script is the pattern for all later cases: each expected script is this text with a
    // single name exchanged.
    const std::string cleanScript = run(clean);
    ASSERT_NE(Param("Box01", "Props", "Height"), nullptr);
    EXPECT_EQ(Param("Box01", "Props", "Height")->f, 2.5f);
    // Replaces every occurrence and goes on searching behind the inserted text. Were the search to
    // resume at the same place, a replacement containing the searched text, such as a to aa, would
    // be found again without end.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    // Single characters that could end a string, a call or a statement, then a whole sequence that
    // does so and adds a call of its own.
    for (const char* bad : {"'", "\"", "\\", ")", ";", "\n", "'); LBR_CreateNewLimbra(); ('"}) {
        for (int where = 0; where < 3; ++where) {
            SCOPED_TRACE(std::string(bad) + " at " + std::to_string(where));
            Names n;
            // A reference into n, so the edit below changes the very member that run reads.
            std::string& target = where == 0 ? n.attribute : where == 1 ? n.param : n.node;
            // The text goes in after the second character: with a single quote, Props becomes
            // Pr'ops and Box01 becomes Bo'x01.
            target = target.substr(0, 2) + bad + target.substr(2);
            // Property names keep no '"' (the SDK drops it), so the name the import sees lacks it.
            std::string stored = target;
            // Only the attribute and parameter names travel inside a property name; the host node
            // is found by its full name, quote included.
            if (where < 2) std::erase(stored, '"');
            std::string expected = cleanScript;
            if (where == 0) expected = replaced(expected, "Props", MapScriptIdentifier(stored));
            // The parameter's name occurs several times, also as the quoted label of its spinner,
            // and each occurrence takes the mapped form.
            if (where == 1) expected = replaced(expected, "Height", MapScriptIdentifier(stored));
            if (where == 2) expected = replaced(expected, "$'Box01'", orvhost::QuoteScriptNodePath(n.node));
            // Comparing the whole script shows that nothing outside the exchanged name has
            // changed.
            EXPECT_EQ(run(n), expected);
            const std::string attribute = where == 0 ? MapScriptIdentifier(stored) : "Props";
            const std::string param = where == 1 ? MapScriptIdentifier(stored) : "Height";
            // The node is looked up by its raw name, but the attribute and the parameter by their
            // mapped names, since those are what the script defined.
            orvhost::ParamDef* landed = Param(n.node.c_str(), attribute.c_str(), param.c_str());
            ASSERT_NE(landed, nullptr);
            EXPECT_EQ(landed->f, 2.5f);
            EXPECT_EQ(AttribCount(n.node.c_str()), 1);
        }
    }
}

// Attribute keys travel through the animation stage's copies: linear float and colour keys
// become the property curves of "Take 001", and on import Bezier float and colour controllers
// that give the same values at every frame.
TEST_F(CustAttrib, AnimationTravelsThroughTheKeyCopies)
{
    orvhost::Interface* host = LoadHost(kCustAttribScene);
    auto height = orvhost::CreateControl(orvhost::CTRL_FLOAT_CLASS_ID, orvhost::Class_ID{0x2001, 0});
    auto tint = orvhost::CreateControl(orvhost::CTRL_POINT3_CLASS_ID, orvhost::Class_ID{0x2002, 0});
    orvhost::IKeyControl* hk = orvhost::GetKeyControl(height.get());
    orvhost::IKeyControl* tk = orvhost::GetKeyControl(tint.get());
    ASSERT_TRUE(hk && tk);
    // The number of keys is set first, because SetKey then fills them by index.
    hk->SetNumKeys(2);
    orvhost::ILinFloatKey h0{{0, 0}, 1.0f}, h1{{4800, 0}, 3.0f};
    hk->SetKey(0, &h0), hk->SetKey(1, &h1);
    tk->SetNumKeys(2);
    // Red rises while blue falls and green stays at 0.5, so exchanged channels would show. The
    // last key is at 9600, twice as late as that of Height.
    orvhost::ILinPoint3Key t0{{0, 0}, orvhost::Point3(0, 0.5f, 1)}, t1{{9600, 0}, orvhost::Point3(1, 0.5f, 0)};
    tk->SetKey(0, &t0), tk->SetKey(1, &t1);
    // The local pointers share ownership of the controllers, so these can still be sampled below.
    Param("Box01", "Props", "Height")->controller = height;
    Param("Box01", "Props", "Tint")->controller = tint;
    // Exports the loaded host directly; the fixture's Export would load the scene from text again
    // and lose the controllers just attached.
    VyxOrvExport exporter;
    ASSERT_EQ(exporter.DoExport(File().c_str(), nullptr, host, 1, 0), 1);
    auto* box = static_cast<VyxOrvNode*>(Find(exporter.GetScene()->GetRootNode(), "Box01"));
    ASSERT_STREQ(box->GetCurrentTakeNodeName(), "Take 001");
    ZFCurveNode* tree = box->GetCurrentTakeNode()->GetCurveNode();
    ZFCurveNode* h = tree->FindByPath("Box01.Props.Height");
    ZFCurveNode* t = tree->FindByPath("Box01.Props.Tint");
    // A colour has one child curve for each of its three channels, while a float has its curve on
    // the node itself.
    ASSERT_TRUE(h && h->GetFCurve() && t && t->GetCount() == 3);
    ASSERT_EQ(h->GetFCurve()->KeyGetCount(), 2);
    EXPECT_FLOAT_EQ(h->GetFCurve()->KeyGetValue(1), 3.0f);
    EXPECT_FLOAT_EQ(t->Get(0)->GetFCurve()->KeyGetValue(1), 1.0f);

    // Back onto the same attributes without controllers: new ones of the float and colour kind.
    std::vector<float> heights, reds;
    // 61 samples from 0 to 9600. Height has its last key at 4800, so the second half also covers
    // the value held after the last key.
    for (orvhost::TimeValue f = 0; f <= 9600; f += 160)
        heights.push_back(orvhost::GetFloat(height.get(), f)), reds.push_back(orvhost::GetPoint3(tint.get(), f).x);
    // Loads the host text anew, so the parameters start without controllers and those found below
    // were made by the import.
    Import(kCustAttribScene, kMerge);
    const orvhost::AnimControl* gotHeight = Param("Box01", "Props", "Height")->controller.get();
    const orvhost::AnimControl* gotTint = Param("Box01", "Props", "Tint")->controller.get();
    ASSERT_TRUE(gotHeight && gotTint);
    EXPECT_EQ(gotHeight->SuperClassID(), 0x9003u);
    EXPECT_EQ(gotTint->SuperClassID(), 0x9005u);
    EXPECT_EQ(gotTint->ClassID(), (orvhost::Class_ID{0x2011, 0}));
    // The index gives back the sample time: i = 15 is 2400, where Height is halfway from 1 to 3
    // and so 2, and red is 0.25.
    for (size_t i = 0; i < heights.size(); ++i) {
        const orvhost::TimeValue f = orvhost::TimeValue(i * 160);
        EXPECT_NEAR(orvhost::GetFloat(Param("Box01", "Props", "Height")->controller.get(), f), heights[i], 1e-4) << f;
        EXPECT_NEAR(orvhost::GetPoint3(Param("Box01", "Props", "Tint")->controller.get(), f).x, reds[i], 1e-4) << f;
    }
}

// Colour channels keyed at different times reach the key copy sampled at every key time of any
// of them, never read past their own keys.
TEST_F(CustAttrib, ColourChannelsReachTheCopyOnSharedKeyTimes)
{
    // Static, so that the lambda below can use it without a capture.
    static std::vector<std::vector<std::pair<double, float>>> seen;
    // A static outlives the test body, so a repeated run would otherwise begin with the old
    // entries.
    seen.clear();
    VyxOrvCustAttribAnimationHooks& hooks = GetCustAttribAnimationHooks();
    // Stands in for the step that copies curves into a controller and only records what it is
    // handed: one list of time and value pairs per curve, in the order of the curves.
    hooks.curvesToController = [](VyxOrvAnimation&, orvhost::AnimControl*, vyxplugins_200602_ZFCurve::ZFCurve* const* curves,
                                  int n) {
        for (int c = 0; c < n; ++c) {
            seen.emplace_back();
            for (int k = 0; k < curves[c]->KeyGetCount(); ++k)
                seen.back().emplace_back(curves[c]->KeyGetTime(k).GetSeconds(), curves[c]->KeyGetValue(k));
        }
    };
    GetVyxOrvUserParams()->SetImportMode(kMerge);
    orvhost::Interface* host = LoadHost(kBareBox);
    VyxOrvVyxSdkManager manager(1);
    ZVyxScene* scene = manager.CreateScene();
    VyxOrvNode* node = manager.CreateBoundNode("Box01", host->FindNode("Box01"));
    scene->GetRootNode()->AddChild(node);
    node->SetNodeAttribute(manager.CreateSkeleton());
    ZVyxProperty* tint = manager.CreateUserProperty("Box01.Look.Tint", "Color", "Tint");
    tint->SetFlag(ZVyxProperty::kFlagUser, true);
    tint->SetFlag(ZVyxProperty::kFlagAnimatable, true);
    node->AddProperty(tint);
    vyxplugins_200602_ZFCurve::ZFCurveNode* channel =
        node->GetCurrentTakeNode()->GetCurveNode()->FindByPath("Box01.Look.Tint");
    ASSERT_TRUE(channel && channel->GetCount() == 3);
    using vyxplugins_200602_ZBaselib::ZTime;
    ZTime one, two;
    one.SetSeconds(1.0);
    two.SetSeconds(2.0);
    // Red has keys at 0 and 2 seconds, green has one at 1 second and blue has none. The key times
    // of all channels together are 0, 1 and 2.
    channel->Get(0)->GetFCurve()->KeyAppendFast(ZTime(), 0.0f);
    channel->Get(0)->GetFCurve()->KeyAppendFast(two, 1.0f);
    channel->Get(1)->GetFCurve()->KeyAppendFast(one, 0.5f);
    VyxOrvScriptNames names;
    ImportCustomAttributes(node, manager, names, *GetVyxOrvUserParams());
    VyxOrvAnimation animation(host, &manager, nullptr, *GetVyxOrvUserParams());
    ImportCustomAttributeAnimation(node, animation);
    // One list for each channel, blue included although it has no key of its own.
    ASSERT_EQ(seen.size(), 3u);
    for (int c = 0; c < 3; ++c) {
        // Every channel must arrive with three keys at 0, 1 and 2 seconds, so one index means the
        // same time in all of them.
        ASSERT_EQ(seen[size_t(c)].size(), 3u) << c;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(seen[size_t(c)][size_t(k)].first, double(k)) << c;
    }
    EXPECT_EQ(seen[1][0].second, 0.5f); // one key: constant on both sides
    EXPECT_EQ(seen[1][2].second, 0.5f);
    // Red has its own key at 2 seconds, and sampling there must give that key's value.
    EXPECT_EQ(seen[0][2].second, 1.0f);
    // The hooks are reached by reference and outlive the test, so the defaults are put back for
    // the tests that follow.
    hooks = VyxOrvCustAttribAnimationHooks();
}
} // namespace
