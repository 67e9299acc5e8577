// Channel layers: composition by layer type, layer ids, the evaluation cache, pending values,
// time warps.
#include "sdk/base/ZgeEuler.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/object/ZDataType.h"

#include "tests/sdk/fcurve/FCurveTestUtil.h"

#include <gtest/gtest.h>

using namespace vyxplugins_200602_ZFCurve;
using vyxplugins_200602_ZBaselib::ZDataType;
using namespace fctest;

namespace
{
// A three-channel node of a data type with curves whose defaults are the base values, and a
// second layer (id 1) whose defaults are the layer values.
ZFCurveNode* MakeLayered(const char* type, double base, double layer)
{
    // The caller owns the returned base node. The tests delete only that node and leave its layers
    // to it.
    ZFCurveNode* node = ZFCurveNode::CreateForDataType(ZDataType::FindByName(type), type);
    node->CreateMissingCurves();
    // One value per channel. The array has three entries, so this helper only suits types with
    // three channels.
    double b[3] = {base, base, base};
    node->SetDefaultValues(b);
    ZFCurveNode* member = node->CreateLayer(1);
    EXPECT_NE(member, nullptr);
    double l[3] = {layer, layer, layer};
    member->SetDefaultValues(l);
    return node;
}

// Compares three consecutive values. The default tolerance suits sums and products; rotation
// checks pass a wider one where angles go through matrices and back.
void ExpectTriple(const double* v, double x, double y, double z, double tolerance = 1e-5)
{
    EXPECT_NEAR(v[0], x, tolerance);
    EXPECT_NEAR(v[1], y, tolerance);
    EXPECT_NEAR(v[2], z, tolerance);
}

// The rotation a triple of XYZ angles stands for, as a matrix.
void Rotation(double* m, const double* e)
{
    // Starting from the identity gives a defined value to elements the conversion may leave alone,
    // so whole matrices can be compared afterwards.
    vyxplugins_200602_ZBaselib::ZgeMatrixSetIdentity(m);
    vyxplugins_200602_ZBaselib::ZgeEulerToMatrix(m, e);
}
} // namespace

// One row of the composition table. Both results follow from a base of 1 and a layer of 2: adding
// gives 1 + 2 = 3 and needs 5 - 1 = 4 for a total of 5, multiplying gives 1 * 2 = 2 and needs 5 /
// 1 = 5.
struct CompositionCase
{
    const char* type;
    int layerType;
    double expected;     // two layers of 1 and 2
    double forTotalFive; // value the second layer needs for a total of 5
};

TEST(ZFCurveNodeLayers, TwoLayersComposeByLayerType)
{
    const CompositionCase cases[] = {
        {"Lcl Translation", KFCL_ADD, 3.0, 4.0},
        {"Lcl Scaling", KFCL_MULT, 2.0, 5.0},
    };
    for (const CompositionCase& c : cases)
    {
        // Puts the type name into failure messages, since all rows share the same checks.
        SCOPED_TRACE(c.type);
        ZFCurveNode* node = MakeLayered(c.type, 1.0, 2.0);
        EXPECT_EQ(node->GetLayerType(), c.layerType);
        // An assertion rather than an expectation, because the lines below dereference the next
        // layer.
        ASSERT_NE(node->GetNextLayer(), nullptr);
        EXPECT_EQ(node->GetNextLayer()->GetLayerId(), 1);
        EXPECT_EQ(node->GetNextLayer()->GetLayer0Node(), node);
        // Channels are linked across layers one by one: the layer's X leads back to the base's X,
        // not to the base node itself.
        EXPECT_EQ(node->GetNextLayer()->Get(0)->GetLayer0Node(), node->Get(0));
        double v[3] = {};
        // The return value points just past the last value written, so three channels give v + 3.
        EXPECT_EQ(node->Evaluate(v, Sec(0.5)), v + 3);
        ExpectTriple(v, c.expected, c.expected, c.expected);
        double total[3] = {5, 5, 5}, out[3] = {};
        // The inverse of evaluation: given the wanted total, it finds what layer 1 must hold while
        // the base keeps its value of 1.
        node->LayerValueForTotal(out, total, Sec(0.5), 1);
        ExpectTriple(out, c.forTotalFive, c.forTotalFive, c.forTotalFive);
        delete node;
    }
}

TEST(ZFCurveNodeLayers, NewLayersStartAtTheIdentityAndShareNames)
{
    ZFCurveNode* node = ZFCurveNode::CreateForDataType(ZDataType::FindByName("Lcl Scaling"), "S");
    node->CreateMissingCurves();
    float red[3] = {1.0f, 0.0f, 0.0f};
    // The colour is set before the layer exists and the user name after it, so the test covers
    // both what a new layer starts with and what reaches a layer already in the chain.
    node->Get(0)->SetColor(red);
    ZFCurveNode* member = node->CreateLayer(3);
    double v[3];
    member->GetDefaultValues(v);
    // Scaling layers multiply, so the neutral default is 1. A default of 0 would collapse the
    // total as soon as a layer was added.
    ExpectTriple(v, 1, 1, 1);
    EXPECT_FLOAT_EQ(member->Get(0)->GetColor()[0], 1.0f);
    EXPECT_FLOAT_EQ(member->Get(0)->GetColor()[1], 0.0f);
    node->SetUserName("Stretch");
    EXPECT_STREQ(member->GetUserName(), "Stretch");
    // The id is held by the layer's channels as well as by the layer node.
    EXPECT_EQ(member->Get(2)->GetLayerId(), 3);
    delete node;
}

TEST(ZFCurveNodeLayers, EnsureLayerKeepsIdsIncreasing)
{
    ZFCurveNode* node = MakeLayered("Lcl Translation", 0, 0);
    // Layer 1 already exists from MakeLayered. Asking for it again must not add a second one,
    // which the id list below confirms.
    node->CreateLayer(1)->SetNextLayer(nullptr);
    // Layer 5 is made before layer 3, so 3 has to be inserted in the middle of the chain instead
    // of appended. The repeated call must find the existing layer 3.
    node->EnsureLayer(5);
    node->EnsureLayer(3);
    node->EnsureLayer(3);
    int ids[8], count = 0;
    // The limit of 8 keeps the writes inside the array and also ends the walk if the chain were
    // ever linked into a loop.
    for (ZFCurveNode* m = node; m && count < 8; m = m->GetNextLayer())
        ids[count++] = m->GetLayerId();
    ASSERT_EQ(count, 4);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 1);
    EXPECT_EQ(ids[2], 3);
    EXPECT_EQ(ids[3], 5);
    EXPECT_EQ(node->FindLayer(3)->GetLayerId(), 3);
    EXPECT_EQ(node->FindLayer(2), nullptr);
    // The insert point is the last member with a smaller id: 3 for a new layer 4. Nothing comes
    // before id 0, so that gives null.
    EXPECT_EQ(node->FindLayerInsertPoint(4)->GetLayerId(), 3);
    EXPECT_EQ(node->FindLayerInsertPoint(0), nullptr);

    // With false the layer is unlinked and handed to the caller, who must delete it. It becomes
    // its own layer 0, and its neighbours 1 and 5 are joined.
    ZFCurveNode* removed = node->RemoveLayer(3, false);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->GetNextLayer(), nullptr);
    EXPECT_EQ(removed->GetLayer0Node(), removed);
    EXPECT_EQ(node->FindLayer(1)->GetNextLayer()->GetLayerId(), 5);
    delete removed;
    // With true the layer is deleted by the call, so there is nothing to return.
    EXPECT_EQ(node->RemoveLayer(5, true), nullptr);
    EXPECT_EQ(node->FindLayer(5), nullptr);
    delete node;
}

TEST(ZFCurveNodeLayers, WithoutTheMultiLayerFlagEveryIdIsZero)
{
    ZFCurveNode* node = MakeLayered("Lcl Translation", 1.0, 2.0);
    // The layer made by the helper was added while the flag was still on. Clearing the flag on the
    // base reaches its channels too.
    node->SetMultiLayer(false);
    EXPECT_FALSE(node->Get(1)->IsMultiLayer());
    EXPECT_EQ(node->GetEffectiveLayerId(1), 0);
    EXPECT_EQ(node->FindEffectiveLayer(1), node);
    // Id 7 maps to 0 like the rest, so the base is returned and nothing is created even though
    // creation is allowed.
    EXPECT_EQ(node->FindOrCreateLayer(7, true), node);
    // The explicit ways of adding a layer do not fall back to the base: CreateLayer returns null
    // and EnsureLayer leaves the chain as it is.
    EXPECT_EQ(node->CreateLayer(2), nullptr);
    node->EnsureLayer(4);
    EXPECT_EQ(node->FindLayer(4), nullptr);
    // Values asked of layer 1 come from the base.
    double v[3] = {};
    // The result is the base's 1, neither the layer's 2 nor the sum 3.
    node->EvaluateLayer(v, Sec(0), 1);
    ExpectTriple(v, 1, 1, 1);
    delete node;
}

TEST(ZFCurveNodeLayers, LayerTypeFourAddsAndTypeTwoRemovesTheW)
{
    ZFCurveNode* node = ZFCurveNode::CreateForDataType(ZDataType::FindByName("Lcl Rotation"), "R");
    node->CreateMissingCurves();
    // Quaternions need a fourth component, so the switch appends a W channel that has its own
    // curve and this node as its parent.
    node->SetLayerType(KFCL_QUAT);
    ASSERT_EQ(node->GetCount(), 4);
    EXPECT_STREQ(node->Get(3)->GetName(), "W");
    EXPECT_STREQ(node->Get(3)->GetDataTypeName(), "Number");
    EXPECT_NE(node->Get(3)->GetFCurve(), nullptr);
    EXPECT_EQ(node->Get(3)->GetParent(), node);
    // Going back to Euler angles drops W again, which leaves X, Y and Z.
    node->SetLayerType(KFCL_EULER_XYZ);
    EXPECT_EQ(node->GetCount(), 3);
    // Other types keep the children.
    node->SetLayerType(KFCL_ADD);
    EXPECT_EQ(node->GetCount(), 3);
    delete node;
}

TEST(ZFCurveNodeLayers, RotationLayersComposeAsMatrices)
{
    ZFCurveNode* node = ZFCurveNode::CreateForDataType(ZDataType::FindByName("Lcl Rotation"), "R");
    node->CreateMissingCurves();
    // The two rotations use different axes so that the order of composition matters. Adding the
    // angles would give 30, 40, 10, which is not the composed rotation.
    double base[3] = {30, 0, 0}, layer[3] = {0, 40, 10};
    node->SetDefaultValues(base);
    node->CreateLayer(1)->SetDefaultValues(layer);
    double v[3];
    // No hints, and false bypasses the evaluation cache, so the values come from the channels.
    node->EvaluateLayered(v, Sec(0), nullptr, false);
    // Composition: the layer is applied first, then the base (matrix product base * layer).
    double mb[16], ml[16], expected[16], got[16];
    Rotation(mb, base);
    Rotation(ml, layer);
    vyxplugins_200602_ZBaselib::ZgeMatrixSetIdentity(expected);
    vyxplugins_200602_ZBaselib::ZgeMatrixMultiply3x3(expected, mb, ml);
    // The comparison is made on matrices because different Euler triples can stand for the same
    // rotation.
    Rotation(got, v);
    EXPECT_EQ(vyxplugins_200602_ZBaselib::ZgeMatrixCompare(expected, got, 1e-5), 0);
    // The value the layer needs for that total is the layer's own value.
    double out[3];
    node->LayerValueForTotal(out, v, Sec(0), 1);
    ExpectTriple(out, 0, 40, 10, 1e-4);
    // Id 0 solves for the other side: the base value that gives the total when the layer above
    // keeps its own rotation.
    node->LayerValueForTotal(out, v, Sec(0), 0);
    ExpectTriple(out, 30, 0, 0, 1e-4);
    delete node;
}

TEST(ZFCurveNodeLayers, QuaternionLayersOutputEulerAngles)
{
    ZFCurveNode* node = ZFCurveNode::CreateForDataType(ZDataType::FindByName("Lcl Rotation"), "R");
    node->CreateMissingCurves();
    node->SetLayerType(KFCL_QUAT);
    // Base: 90 degrees about x; layer: 90 degrees about y (x, y, z, w).
    const double h = std::sqrt(0.5);
    double base[4] = {h, 0, 0, h}, layer[4] = {0, h, 0, h};
    node->SetDefaultValues(base);
    ZFCurveNode* member = node->CreateLayer(1);
    // The layer is created after the switch to quaternions and therefore gets four channels as
    // well.
    ASSERT_EQ(member->GetCount(), 4);
    double identity[4];
    member->GetDefaultValues(identity);
    // The neutral quaternion is 0, 0, 0, 1, so W is the one channel of a new layer that does not
    // start at 0.
    EXPECT_DOUBLE_EQ(identity[3], 1.0);
    member->SetDefaultValues(layer);
    // The 99 is a marker. Four channels are read but only three Euler angles are written, so the
    // fourth slot must stay untouched.
    double v[4] = {0, 0, 0, 99};
    EXPECT_EQ(node->GetEvaluatedValueCount(), 3);
    EXPECT_EQ(node->GetChannelCount(), 4);
    EXPECT_EQ(node->EvaluateLayered(v, Sec(0), nullptr, false), v + 3);
    EXPECT_EQ(v[3], 99);
    double product[4], expected[3];
    // Same order as for matrices, base times layer. The product is then turned into angles through
    // a matrix to get the expected output.
    vyxplugins_200602_ZBaselib::ZgeQuaternionMultiply(product, base, layer);
    double m[16];
    vyxplugins_200602_ZBaselib::ZgeMatrixSetIdentity(m);
    vyxplugins_200602_ZBaselib::ZgeQuaternionToMatrix(m, product);
    vyxplugins_200602_ZBaselib::ZgeMatrixToEuler(expected, m);
    ExpectTriple(v, expected[0], expected[1], expected[2], 1e-4);
    // The layer's value for the total quaternion is the layer's own.
    double out[4];
    // Unlike evaluation, this works on the channels themselves: total and result are quaternions
    // with four components.
    node->LayerValueForTotal(out, product, Sec(0), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out[i], layer[i], 1e-6);
    delete node;
}

TEST(ZFCurveNodeLayers, ACachedSecondEvaluationReadsNoCurve)
{
    ZFCurveNode* node = MakeLayered("Lcl Translation", 0.0, 1.0);
    // The base channels rise linearly from 0 to 10, 20 and 30 within one second. At 0.5 s they
    // give 5, 10 and 15, and the layer adds 1 to each.
    for (int i = 0; i < 3; ++i)
    {
        ZFCurve* c = node->Get(i)->GetFCurve();
        AddKey(*c, 0, 0.0f, KFCURVE_INTERPOLATION_LINEAR);
        AddKey(*c, 1, 10.0f * (i + 1), KFCURVE_INTERPOLATION_LINEAR);
    }
    // The value -7 is no key index, so a changed hint shows that a curve was read.
    int hints[3] = {-7, -7, -7};
    double v[3];
    node->Evaluate(v, Sec(0.5), hints);
    ExpectTriple(v, 6, 11, 16);
    EXPECT_TRUE(node->HasCachedValues());
    EXPECT_EQ(hints[0], 0);

    // Change what the curves would give and forget their own caches: a second evaluation at
    // the same time must come from the node's cache without touching a curve.
    for (int i = 0; i < 3; ++i)
    {
        node->Get(i)->GetFCurve()->KeySetValue(1, 100.0f);
        node->Get(i)->GetFCurve()->CacheClear();
    }
    hints[0] = hints[1] = hints[2] = -7;
    node->Evaluate(v, Sec(0.5), hints);
    ExpectTriple(v, 6, 11, 16);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(hints[i], -7);
        EXPECT_FALSE(node->Get(i)->GetFCurve()->CacheIsValid());
    }
    double cached[4];
    EXPECT_EQ(node->GetCachedValues(cached), Sec(0.5));
    EXPECT_DOUBLE_EQ(cached[1], 11);

    // Another time, or no cache, reads the curves again.
    node->EvaluateLayered(v, Sec(0.5), nullptr, false);
    ExpectTriple(v, 51, 51, 51);
    node->Evaluate(v, Sec(1));
    ExpectTriple(v, 101, 101, 101);
    // With the time ignored the cache answers any time.
    node->SetCacheIgnoresTime(true);
    // Reading the curves here would give 25 + 1 = 26. The answer 101 is the one cached for 1 s.
    node->Evaluate(v, Sec(0.25));
    ExpectTriple(v, 101, 101, 101);
    // Once the cache is emptied there is nothing to answer from, so the next evaluation reads the
    // curves even though the time is still ignored.
    node->ResetLayerCache(0, true);
    EXPECT_FALSE(node->HasCachedValues());
    node->Evaluate(v, Sec(0.25));
    ExpectTriple(v, 26, 26, 26);
    delete node;
}

TEST(ZFCurveNodeLayers, PendingValueFindsTheLayerValue)
{
    ZFCurveNode* node = MakeLayered("Lcl Translation", 1.0, 2.0);
    double total[3] = {10, 20, 30};
    // The triple is the wanted total of the whole chain, not the value of layer 1. With a base of
    // 1 the layer has to supply 9, 19 and 29.
    node->SetPendingValue(Sec(0), total, 1);
    EXPECT_EQ(node->GetPendingState(), KFCURVENODE_PENDING_WAITING);
    double v[3];
    // Channels without keys take the layer's value as their default at once.
    node->FindLayer(1)->GetDefaultValues(v);
    ExpectTriple(v, 9, 19, 29);
    node->Evaluate(v, Sec(0));
    ExpectTriple(v, 10, 20, 30);

    ZTime at;
    double layer[3];
    EXPECT_NE(node->GetPendingLayerValue(layer, at, 1), nullptr);
    EXPECT_EQ(node->GetPendingState(), KFCURVENODE_PENDING_APPLIED);
    EXPECT_EQ(at, Sec(0));
    ExpectTriple(layer, 9, 19, 29);
    // There is no layer 4, so the call returns null and clears the output instead of leaving the
    // earlier values in it.
    EXPECT_EQ(node->GetPendingLayerValue(layer, at, 4), nullptr);
    ExpectTriple(layer, 0, 0, 0);

    // Keying turns the total into keys of the layer.
    EXPECT_TRUE(node->KeyPendingValue(nullptr, 1, nullptr, KFCURVE_SETKEY_PLAIN, Sec(0)));
    ZFCurveNode* member = node->FindLayer(1);
    ASSERT_EQ(member->Get(2)->GetFCurve()->KeyGetCount(), 1);
    EXPECT_NEAR(member->Get(2)->GetFCurve()->KeyGetValue(0), 29.0, 1e-5);
    EXPECT_EQ(member->Get(2)->GetFCurve()->KeyGetTime(0), Sec(0));
    EXPECT_FALSE(node->HasCachedValues());
    delete node;
}

TEST(ZFCurveNodeLayers, TimeWarpMapsTheTimeAndRefusesCycles)
{
    ZFCurveNode* node = ZFCurveNode::Create("Value", "Number");
    node->CreateMissingCurves();
    AddKey(*node->GetFCurve(), 0, 0.0f, KFCURVE_INTERPOLATION_LINEAR);
    AddKey(*node->GetFCurve(), 2, 20.0f, KFCURVE_INTERPOLATION_LINEAR);
    ZFCurveNode* warp = ZFCurveNode::Create("Warp", "TimeWarp");
    warp->CreateMissingCurves();
    // Warped time = twice the time.
    AddKey(*warp->GetFCurve(), 0, 0.0f, KFCURVE_INTERPOLATION_LINEAR);
    AddKey(*warp->GetFCurve(), 1, 2.0f, KFCURVE_INTERPOLATION_LINEAR);
    // The node takes a counted reference to its warp. At 0.5 s the warp gives 1 s, where the curve
    // running from 0 to 20 over two seconds stands at 10.
    EXPECT_TRUE(node->SetTimeWarp(warp));
    EXPECT_EQ(warp->GetReferenceCount(), 1);
    double v = 0;
    node->EvaluateLayered(&v, Sec(0.5), nullptr, false);
    EXPECT_NEAR(v, 10.0, 1e-4);

    // A node cannot warp itself, nor can the warp use a node that already depends on it. A refused
    // call leaves the warp unset.
    EXPECT_FALSE(node->SetTimeWarp(node));
    EXPECT_FALSE(warp->SetTimeWarp(node));
    EXPECT_EQ(warp->GetTimeWarp(), nullptr);
    // A warp that reaches back through the parent is refused too.
    ZFCurveNode* parent = ZFCurveNode::Create("Parent", static_cast<ZDataType*>(nullptr));
    ZFCurveNode* child = parent->FindOrCreate("Child", true);
    ZFCurveNode* loop = ZFCurveNode::Create("Loop", "TimeWarp");
    loop->CreateMissingCurves();
    EXPECT_TRUE(child->SetTimeWarp(loop));
    // This would close the circle loop, parent, child, loop, because evaluating the parent
    // evaluates the child and with it the child's warp.
    EXPECT_FALSE(loop->SetTimeWarp(parent));
    // A chain of warps without a circle is accepted, and it adds a second reference to the shared
    // warp.
    EXPECT_TRUE(loop->SetTimeWarp(warp));
    EXPECT_EQ(warp->GetReferenceCount(), 2);
    double w = 0;
    parent->EvaluateLayered(&w, Sec(0.5), nullptr, false);
    delete parent; // releases loop, which releases its hold on warp
    EXPECT_EQ(warp->GetReferenceCount(), 1);
    delete node; // the last holder of the warp deletes it
}

TEST(ZFCurveNodeLayers, CopyNodeValuesAndMatchLayers)
{
    ZFCurveNode* source = MakeLayered("Lcl Translation", 1.0, 2.0);
    source->EnsureLayer(4);
    double four[3] = {4, 4, 4};
    source->FindLayer(4)->SetDefaultValues(four);
    ZFCurveNode* target = ZFCurveNode::CreateForDataType(ZDataType::FindByName("Lcl Translation"), "T");
    target->CreateMissingCurves();
    // Layer 2 does not exist in the source, so matching has to remove it as well as add layers 1
    // and 4.
    target->EnsureLayer(2);
    // With false the source keeps its curves, which the later move relies on.
    target->CopyNodeValues(source, false);
    target->MatchLayers(source, false);
    EXPECT_EQ(target->FindLayer(2), nullptr);
    ASSERT_NE(target->FindLayer(1), nullptr);
    ASSERT_NE(target->FindLayer(4), nullptr);
    double v[3];
    target->EvaluateLayered(v, Sec(0), nullptr, false);
    // The sum of the source's three layers: 1 + 2 + 4.
    ExpectTriple(v, 7, 7, 7);
    // Moving the curves leaves the source without them.
    ZFCurveNode* mover = ZFCurveNode::CreateForDataType(ZDataType::FindByName("Lcl Translation"), "T");
    ZFCurve* x = source->Get(0)->GetFCurve();
    mover->CopyNodeValues(source, true);
    EXPECT_EQ(mover->Get(0)->GetFCurve(), x);
    EXPECT_EQ(source->Get(0)->GetFCurve(), nullptr);
    ZTime first, last;
    // The target has curves but no keys, only defaults, so there is no interval to report.
    EXPECT_FALSE(target->GetKeyInterval(first, last));
    delete mover;
    delete target;
    delete source;
}

TEST(ZFCurveNodeLayers, SnapshotAndRestoreTheCaches)
{
    ZFCurveNode* node = MakeLayered("Lcl Translation", 1.0, 2.0);
    double v[3];
    node->Evaluate(v, Sec(2));
    ZFCurveNodeCacheRecord record;
    // The record mirrors the chain: the base's state comes first, and mNext leads to the state of
    // the next layer.
    ASSERT_TRUE(node->SnapshotCache(record));
    ASSERT_NE(record.mNext, nullptr);
    EXPECT_EQ(record.mNext->mLayerId, 1);
    EXPECT_EQ(record.mCacheState, KFCURVENODE_CACHE_VALID);

    // Change everything the record holds, and add a layer the record does not know.
    node->ResetLayerCache(0, true);
    double moved[3] = {5, 5, 5};
    node->FindLayer(1)->SetDefaultValues(moved);
    node->EnsureLayer(3);
    // Restoring brings back the defaults and the cached values with their time, and here also
    // removes layer 3, which the record does not list.
    node->RestoreCache(record, true);
    EXPECT_EQ(node->FindLayer(3), nullptr);
    EXPECT_TRUE(node->HasCachedValues());
    double cached[4];
    EXPECT_EQ(node->GetCachedValues(cached), Sec(2));
    EXPECT_DOUBLE_EQ(cached[0], 3.0);
    // Bypassing the cache proves that the layer's default itself is back: 1 + 2 = 3, where the
    // changed default would give 1 + 5 = 6.
    node->EvaluateLayered(v, Sec(0), nullptr, false);
    ExpectTriple(v, 3, 3, 3);
    delete node;
}

TEST(ZFCurveNodeLayers, CloneRangeKeepsTheKeysInsideTheRange)
{
    ZFCurveNode* node = MakeLayered("Lcl Translation", 0.0, 1.0);
    ZFCurve* x = node->Get(0)->GetFCurve();
    // Keys at 0 to 4 seconds. Both ends of the range count, so 1, 2 and 3 remain, and the layer's
    // single key at 2 is kept too.
    for (int k = 0; k < 5; ++k)
        AddKey(*x, k, static_cast<float>(k));
    AddKey(*node->FindLayer(1)->Get(0)->GetFCurve(), 2, 9.0f);
    ZFCurveNode* copy = node->CloneRangeWithLayers(Sec(1), Sec(3));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Get(0)->GetFCurve()->KeyGetCount(), 3);
    EXPECT_EQ(copy->Get(0)->GetFCurve()->KeyGetTime(0), Sec(1));
    ASSERT_NE(copy->GetNextLayer(), nullptr);
    EXPECT_EQ(copy->GetNextLayer()->GetLayerId(), 1);
    // The copied layer must carry its id down to its channels and point to the copy as its layer
    // 0, not to the original node.
    EXPECT_EQ(copy->GetNextLayer()->Get(0)->GetLayerId(), 1);
    EXPECT_EQ(copy->GetNextLayer()->GetLayer0Node(), copy);
    EXPECT_EQ(copy->GetNextLayer()->Get(0)->GetFCurve()->KeyGetCount(), 1);
    // The plain variant copies the base alone, without the layers above it.
    ZFCurveNode* plain = node->CloneRange(Sec(1), Sec(3));
    EXPECT_EQ(plain->GetNextLayer(), nullptr);
    delete plain;
    delete copy;
    delete node;
}

TEST(ZFCurveNodeLayers, ATimeWarpThatIsAlsoAChildIsFreedOnce)
{
    // The warp is the node's own child, and another node holds it too.
    ZFCurveNode* node = ZFCurveNode::Create("Node", static_cast<ZDataType*>(nullptr));
    ZFCurveNode* warp = node->FindOrCreate("Warp", true);
    ZFCurveNode* other = ZFCurveNode::Create("Other", "Number");
    other->CreateMissingCurves();
    EXPECT_TRUE(node->SetTimeWarp(warp));
    EXPECT_TRUE(other->SetTimeWarp(warp));
    // Deleting the parent must not delete this child, since the other node still holds a
    // reference. The warp loses its parent and one reference remains.
    delete node;
    // The other holder still evaluates through the warp, then releases it.
    double v = 0;
    other->EvaluateLayered(&v, Sec(1), nullptr, false);
    EXPECT_EQ(warp->GetReferenceCount(), 1);
    EXPECT_EQ(warp->GetParent(), nullptr);
    delete other;
}

TEST(ZFCurveNodeLayerTest, RotationCompositionFollowsEveryChangeOfTheUpperRotation)
{
    // The upper rotation's matrix is kept between calls: alternating upper rotations and orders
    // must each give the composition made from scratch.
    using namespace vyxplugins_200602_ZBaselib;
    const double a[3] = {30, -45, 80};
    // The repeated triple tests reuse of the kept matrix, the others its replacement. The last
    // differs from 5 by only 0.0000001, so a comparison with a tolerance would wrongly reuse the
    // old matrix.
    const double uppers[][3] = {{5, 5, 5}, {5, 5, 5}, {-20, 10, 0}, {5, 5, 5}, {0, 0, 0}, {5, 5, 5.0000001}};
    // Order 0 comes back after order 3, so a matrix kept for the same angles in another order
    // would show up as a wrong result.
    for (int order : {0, 3, 0, 5})
        for (const auto& b : uppers)
        {
            double expect[3], ma[16], mb[16], m[16];
            ZgeMatrixSetIdentity(ma);
            ZgeMatrixSetIdentity(mb);
            ZgeMatrixSetIdentity(m);
            ZgeRotationOrder(order).EulerToMatrix(ma, a);
            ZgeRotationOrder(order).EulerToMatrix(mb, b);
            ZgeMatrixMultiply3x3(m, ma, mb);
            ZgeRotationOrder(order).MatrixToEuler(expect, m);
            double out[3];
            ComposeLayerRotation(out, a, b, order);
            // Exact equality is intended: keeping the matrix may save work but must not change a
            // single bit of the result.
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(out[i], expect[i]) << order << " " << b[0] << " " << b[2] << " " << i;
        }
}

TEST(ZFCurveNodeLayerTest, RotationChainEqualsItsMembersComposedByHand)
{
    // Three rotation members in different orders, each with keyed curves: the chain's value is
    // the top composed into the middle, then the middle into the base, each in its own order,
    // and every curve is read with its own hint (the base's) or none (the others').
    ZFCurveNode* node = ZFCurveNode::CreateForDataType(ZDataType::FindByName("Lcl Rotation"), "R");
    node->CreateMissingCurves();
    ZFCurveNode* middle = node->CreateLayer(1);
    ZFCurveNode* top = node->FindOrCreateLayer(2, true);
    ASSERT_TRUE(middle && top && middle->GetNextLayer() == top);
    // The base and the middle get different orders, so using the wrong member's order in either
    // step changes the result.
    node->SetRotationOrder(3);
    middle->SetRotationOrder(5);
    ZFCurveNode* members[3] = {node, middle, top};
    for (int m = 0; m < 3; ++m)
        for (int i = 0; i < 3; ++i)
        {
            ZFCurve* c = members[m]->Get(i)->GetFCurve();
            // The formula scatters the keys over -180 to 179 in a repeatable way: for the first
            // curve k = 0 gives -180 and k = 1 gives 179. Keys 1 and 4 are linear, the others
            // cubic.
            for (int k = 0; k < 6; ++k)
                AddKey(*c, k, static_cast<float>(((k + 3 * i + 7 * m) * 7919) % 360 - 180),
                       k % 3 == 1 ? KFCURVE_INTERPOLATION_LINEAR : KFCURVE_INTERPOLATION_CUBIC);
        }
    int hints[3] = {0, 0, 0};
    // The range starts before the first key and ends after the last. The step of 0.125 is exact in
    // binary, so the loop also lands precisely on the key times.
    for (double s = -0.5; s <= 5.5; s += 0.125)
    {
        double own[3][3];
        for (int m = 0; m < 3; ++m)
            for (int i = 0; i < 3; ++i)
                own[m][i] = members[m]->Get(i)->GetFCurve()->Evaluate(Sec(s));
        double upper[3], expected[3];
        // Composition runs from the top down. The top goes into the middle in order 5, and that
        // result goes into the base in order 3.
        ComposeLayerRotation(upper, own[1], own[2], 5);
        ComposeLayerRotation(expected, own[0], upper, 3);
        double v[4] = {0, 0, 0, 99};
        ASSERT_EQ(node->Evaluate(v, Sec(s), hints), v + 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(v[i], expected[i]) << s << " " << i;
        EXPECT_EQ(v[3], 99);
        // A time exactly on a key belongs to the segment that ends there: 1.0 gives 0 and 1.125
        // gives 1. Times up to 0 give 0, and times past the last key at 5 give 5.
        const int segment = s <= 0 ? 0 : static_cast<int>(std::ceil(s)) - 1;
        EXPECT_EQ(hints[0], segment > 4 ? 5 : segment) << s;
        double cached[4];
        EXPECT_EQ(node->GetCachedValues(cached), Sec(s));
        EXPECT_EQ(cached[2], v[2]);
    }
    delete node;
}

TEST(ZFCurveNodeLayerTest, RotationChainReadsTheLeafCachesOfItsFirstMember)
{
    ZFCurveNode* node = ZFCurveNode::CreateForDataType(ZDataType::FindByName("Lcl Rotation"), "R");
    node->CreateMissingCurves();
    const double layer[3] = {0, 0, 30};
    node->CreateLayer(1)->SetDefaultValues(layer);
    for (int i = 0; i < 3; ++i)
    {
        ZFCurve* c = node->Get(i)->GetFCurve();
        AddKey(*c, 0, 0.0f, KFCURVE_INTERPOLATION_LINEAR);
        AddKey(*c, 1, 10.0f * (i + 1), KFCURVE_INTERPOLATION_LINEAR);
    }
    // The X leaf alone caches 5 at 0.5 s; then its curve changes behind the caches' back.
    double x;
    // Evaluating the channel by itself fills only that channel's cache; Y and Z have none for this
    // time yet.
    node->Get(0)->Evaluate(&x, Sec(0.5));
    EXPECT_EQ(x, 5.0);
    node->Get(0)->GetFCurve()->KeySetValue(1, 100.0f);
    node->Get(0)->GetFCurve()->CacheClear();
    double v[3], expected[3];
    // X is expected from its cache, 5, although its changed curve would now give 50. Y and Z come
    // from their curves as 10 and 15.
    const double own[3] = {5, 10, 15};
    ComposeLayerRotation(expected, own, layer, 0);
    node->Evaluate(v, Sec(0.5));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(v[i], expected[i]) << i;
    double cached[4];
    // Evaluating the chain also fills the caches of the base's channels, so Y now holds its own 10
    // rather than a composed angle.
    EXPECT_EQ(node->Get(1)->GetCachedValues(cached), Sec(0.5));
    EXPECT_EQ(cached[0], 10.0);
    // Uncached, the curve's new value counts.
    const double changed[3] = {50, 10, 15};
    ComposeLayerRotation(expected, changed, layer, 0);
    node->EvaluateLayered(v, Sec(0.5), nullptr, false);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(v[i], expected[i]) << i;
    delete node;
}
