// The statement forms the plug-in composes: attribute definitions, custAttributes.add, node
// paths with escapes, rig members, and calls with "()"; anything else stays an error.
#include "host/HostCustAttrib.h"
#include "host/HostLimbra.h"
#include "host/HostScript.h"
#include "host/HostScriptForms.h"

#include <gtest/gtest.h>

namespace
{
using namespace orvhost;

// Evaluating this binds the variable _ca0 to a definition with four parameters of different types.
// Their order H, N, C, B matters, because a test below reads the parameter block by index.
constexpr char kFormsDefinition[] =
    "_ca0=attributes Props (parameters main rollout:params (H type:#float ui:H default:0.0 "
    "N type:#integer ui:N default:0 C type:#color ui:C default:[255,255,255] B type:#boolean ui:B default:false ) "
    "rollout params \"Props\" (spinner H \"H\" range:[-1.5,2.5,-1.5] type:#float spinner N \"N\" type:#integer "
    "colorpicker C \"C\" type:#color checkbox B \"B\" type:#boolean ))";

// Each test starts with four nodes under the root: Box01 and a node with awkward characters in its
// name hold dummies, Bare holds no object, and the last holds a rig. Script variables and the
// host's scene outlive a test, so both are cleared before and after it.
class ScriptForms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetHostForTests();
        ClearScriptVariables();
        Interface* host = GetCOREInterface();
        for (const char* name : {"Box01", "a'b\\c;d", "Bare"}) {
            INode* n = host->GetRootNode()->AddChild(std::make_unique<INode>(name));
            if (std::string(name) != "Bare") n->SetObjectRef(std::make_unique<DummyObject>());
        }
        INode* rig = host->GetRootNode()->AddChild(std::make_unique<INode>("Rig;'1"));
        rig->SetObjectRef(std::make_unique<LimbraRigObject>());
    }
    void TearDown() override
    {
        ClearScriptVariables();
        ResetHostForTests();
    }
};

TEST_F(ScriptForms, DefinitionsAddAttributesToTheNodeNamed)
{
    ASSERT_EQ(EvaluateHostScript(kFormsDefinition).kind, Value::Object);
    // Two layers of escaping apply. After C++ the script reads $'a\'b\\c;d', and its own escapes
    // then give the node name a'b\c;d. The semicolon inside the quotes must not end the statement.
    EXPECT_EQ(EvaluateHostScript("custAttributes.add $'a\\'b\\\\c;d' _ca0 #unique").kind, Value::Ok);
    ICustAttribContainer* c = GetCustAttribContainer(GetCOREInterface()->FindNode("a'b\\c;d"), false);
    ASSERT_TRUE(c && c->GetNumCustAttribs() == 1);
    const IParamBlock2* block = c->GetCustAttrib(0)->GetParamBlock(0);
    ASSERT_EQ(block->NumParams(), 4);
    const int types[] = {TYPE_FLOAT, TYPE_INT, TYPE_RGBA, TYPE_BOOL};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(block->params[size_t(i)].type, types[i]);
    // The script writes a colour's parts up to 255 while the block holds fractions, so 255 arrives
    // as 255 / 255 = 1.0.
    EXPECT_EQ(block->params[2].color.x, 1.0f);
    // Box01 could hold attributes too, so its null container shows that the add did not reach a
    // node it was not given.
    EXPECT_EQ(GetCustAttribContainer(GetCOREInterface()->FindNode("Box01"), false), nullptr);
}

TEST_F(ScriptForms, OnlyTheComposedFormsRun)
{
    EvaluateHostScript(kFormsDefinition);
    const struct
    {
        const char* text;
        Value::Kind kind;
    } rows[] = {
        {"custAttributes.add $'Box01' _ca0 #unique", Value::Ok},
        {"custAttributes.add $'Bare' _ca0 #unique", Value::Undefined},     // no object to hold it
        {"custAttributes.add $'Missing' _ca0 #unique", Value::Undefined},  // no such node
        {"custAttributes.add $'Box01' _ca7 #unique", Value::Undefined},    // no such definition
        {"custAttributes.remove $'Box01' _ca0", Value::Undefined},
        {"x = 5", Value::Undefined},                                        // variables hold definitions only
        {"x = $'Box01'", Value::Undefined},
        {"$'Box01'.height = 2", Value::Undefined},                          // a dummy has no script members
        {"$'Box01' .x", Value::Undefined},
        {"$'a'b'.x = 1", Value::Undefined},                                 // an unescaped quote ends the name
        {"$'Rig;\\'1'.Adv_Floor_Contact = 0.25", Value::Float},
        {"$'Rig;\\'1'.Adv_Floor_Contact", Value::Float},
        {"$'Rig;\\'1'.Hips = $'Box01'", Value::Node},
        {"$'Rig;\\'1'.Hips", Value::Node},
        {"$'Rig;\\'1'.LeftToes", Value::Undefined},
        {"$'Rig;\\'1'.setBoneInitialPose 0 (Matrix3 [1,0,0] [0,1,0] [0,0,1] [1,2,3])", Value::Ok},
        {"$'Rig;\\'1'.setBoneInitialPose 0 (Matrix3 [1,0,0] [0,1,0] [0,0,1])", Value::Undefined},
        {"$'Rig;\\'1'.characterize true getTStance:false", Value::Ok},
        {"$'Rig;\\'1'.setInitialPose true trailing", Value::Undefined},
        {"$'Rig;\\'1'.Adv_Floor_Contact = 1 2", Value::Undefined},
        {"NoSuchFunction()", Value::Undefined},
        {"$'Rig;\\'1'.Adv_Pull = -inf", Value::Undefined},                 // no inf or nan literals
        {"$'Rig;\\'1'.Adv_Pull = 1e400", Value::Undefined},
        {"$'Rig;\\'1'.Adv_Pull_Mode = 99999999999999999999", Value::Float}, // kept a float
        {"$'Rig;\\'1'.Adv_Pull_Mode", Value::Int},
    };
    // The rows share one scene and run in order: reading Hips answers a node because the row
    // before it set one, and Adv_Pull_Mode is read after its assignment.
    for (const auto& r : rows)
        EXPECT_EQ(EvaluateHostScript(r.text).kind, r.kind) << r.text;
    auto* rig = dynamic_cast<LimbraRigObject*>(GetCOREInterface()->FindNode("Rig;'1")->GetObjectRef());
    // The value is still 0.25 although a later row tried to assign "1 2": a refused statement
    // leaves the property as it was.
    EXPECT_EQ(rig->properties["Adv_Floor_Contact"], 0.25);
    EXPECT_EQ(rig->bones["Hips"], GetCOREInterface()->FindNode("Box01"));
    // The pose is kept row by row, three numbers to a row, so the z of the position [1,2,3] in the
    // fourth row is at 3 * 3 + 2 = 11.
    EXPECT_EQ(rig->initialPoses[0][11], 3.0);
    EXPECT_TRUE(rig->characterized);
    EXPECT_FALSE(rig->tStance);
    EXPECT_EQ(EvaluateHostScript("$'Rig;\\'1'.Adv_Pull_Mode").i, 2147483647); // clamped, not wrapped
}

TEST_F(ScriptForms, RigsComeOnlyWithTheAddOn)
{
    // The fixture builds its rig directly in C++, so that rig exists while the add-on is off; the
    // script functions do not answer until it is on.
    EXPECT_EQ(EvaluateHostScript("LBR_CreateNewLimbra()").kind, Value::Undefined);
    EXPECT_EQ(EvaluateHostScript("LBR_PreMergeAnimation()").kind, Value::Undefined);
    SetAddOn(GetCOREInterface(), "limbra", true);
    EXPECT_EQ(EvaluateHostScript("LBR_PreMergeAnimation()").kind, Value::Ok);
    EXPECT_EQ(EvaluateHostScript("LBR_PreMergeAnimation(1)").kind, Value::Undefined);
    const Value rig = EvaluateHostScript("LBR_CreateNewLimbra()");
    ASSERT_EQ(rig.kind, Value::Node);
    EXPECT_NE(dynamic_cast<LimbraRigObject*>(rig.node->GetObjectRef()), nullptr);
}

TEST(ScriptQuoting, EscapesOnlyTheirQuoteAndBackslash)
{
    // The same input goes through both quoters. A string escapes the double quote and leaves the
    // single one, a node path does the reverse, and both double the backslash and pass the
    // semicolon and newline through unchanged.
    EXPECT_EQ(QuoteScriptString("a\"b\\c'd;\n"), "\"a\\\"b\\\\c'd;\n\"");
    EXPECT_EQ(QuoteScriptNodePath("a\"b\\c'd;\n"), "$'a\"b\\\\c\\'d;\n'");
}
} // namespace
