// Materials and textures make their default take's channels when first used, and their property
// objects when first listed. Whatever is done to one before that answers, and leaves behind, the
// same as on one whose channels were made first: its values, its properties, then the curves,
// their links and its copies.
#include "sdk/object/ZVyxProperty.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxTexture.h"
#include "tests/support/SceneFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace vyxplugins_200602;

namespace
{
using ZVyxDeferredChannelsTest = vyxtest::SceneFixture;

// Applies the same edits to two objects of one kind, one whose default take is still waiting to be
// filled and one whose curve node was fetched beforehand, then compares them. The readers flatten
// an object into a list of doubles, so a single equality check covers all the values a reader
// gathers. The order of reads matters: the pending flag and the count of made properties are taken
// before the readers, which ask for property objects and walk the curves. One template serves
// materials and textures, each passing in its rows, factory, reader and curve picker.
void AppendPropertyDoubles(std::vector<double>& out, ZProperty* property, int count)
{
    // The call is given no size, so the buffer must hold the widest property passed here, and
    // count must stay within 8.
    double values[8] = {};
    property->GetValueAsDoubles(values);
    out.insert(out.end(), values, values + count);
}

// The defaults of every curve of the take, depth first, and the links of its owner.
std::vector<double> CurveDefaults(ZVyxTakeNodeContainer* owner)
{
    std::vector<double> out;
    // The lambda calls itself, so it needs a named std::function that it can capture by reference.
    std::function<void(ZFCurveNode*)> walk = [&](ZFCurveNode* node)
    {
        // Nodes without a curve add nothing, so a missing or extra curve shows up as a different
        // list length.
        if (ZFCurve* curve = node->GetFCurve()) out.push_back(curve->GetValue());
        for (int i = 0; i < node->GetCount(); ++i)
            walk(node->Get(i));
    };
    // Fetching the curve node is also how the test makes channels on purpose, so calling this on a
    // waiting object ends its waiting.
    walk(owner->GetDefaultTakeNode()->GetCurveNode());
    out.push_back(owner->GetPropertyLinkCount());
    return out;
}

// Reads the same state by two routes, the material's own getters and then its property objects, so
// a value that reached only one of them is noticed.
std::vector<double> MaterialValues(ZVyxMaterial* m)
{
    std::vector<double> out;
    for (ZVyxColor c :
         {m->GetEmissiveColor(), m->GetAmbientColor(), m->GetDiffuseColor(), m->GetSpecularColor()})
        out.insert(out.end(), {c.mRed, c.mGreen, c.mBlue});
    out.insert(out.end(), {m->GetOpacity(), m->GetReflectivity(), m->GetShininess()});
    ZVyxMaterialProperties* p = m->GetProperties();
    for (ZProperty* color : {p->GetEmissiveProperty(), p->GetAmbientProperty(), p->GetDiffuseProperty(),
                             p->GetSpecularProperty()})
        AppendPropertyDoubles(out, color, 3);
    for (ZProperty* factor :
         {p->GetOpacityProperty(), p->GetReflectivityProperty(), p->GetShininessProperty()})
    {
        AppendPropertyDoubles(out, factor, 1);
        // Packs two flags into one number: 0 for neither, 1 for animated only, 2 for animatable
        // only, 3 for both.
        out.push_back(factor->IsAnimated() + 2 * factor->IsAnimatable());
    }
    return out;
}

std::vector<double> TextureValues(ZVyxTexture* t)
{
    std::vector<double> out;
    // All four stored components are compared here, while the properties below give three each.
    for (const ZgeTVector& v :
         {t->GetDefaultTranslationVector(), t->GetDefaultRotationVector(), t->GetDefaultScalingVector()})
        out.insert(out.end(), v.mData, v.mData + 4);
    out.push_back(t->GetDefaultAlpha());
    ZVyxTextureProperties* p = t->GetProperties();
    for (ZProperty* vector : {p->GetTranslation(), p->GetRotation(), p->GetScaling()})
        AppendPropertyDoubles(out, vector, 3);
    AppendPropertyDoubles(out, p->GetTextureAlpha(), 1);
    return out;
}

// One scenario, run on both objects. The two flags describe only the waiting object once apply has
// run, and a false unlisted skips its check instead of demanding that properties exist.
template <class Object> struct DeferredRow
{
    const char* name;
    std::function<void(ZVyxSdkManager*, Object*)> apply;
    bool staysPending; // nothing in it needs the channels
    bool unlisted;     // nor the property objects
};

// Values such as 1.1, -0.33 and 1.7 lie outside 0 to 1, so clamping on one path only would show.
// Most have no exact binary form, so rounding one side to float would show as well.
void SetUpMaterial(ZVyxMaterial* m)
{
    m->SetEmissive(ZgeRGBVector(0.1, 0.2, 0.3));
    m->SetAmbientColor(ZVyxColor(0.7, 0.35, 0.05));
    m->SetDiffuse(ZgeRGBVector(1.1, -0.33, 0.9));
    m->SetSpecularColor(ZVyxColor(0.6, 0.6, 0.61));
    m->SetOpacity(0.35);
    m->SetReflectivity(1.7);
    m->SetShininess(0.7);
}

void SetUpTexture(ZVyxTexture* t)
{
    t->SetDefaultTranslation(0.1, -0.2);
    t->SetDefaultRotation(10.3, 20.0, 30.7);
    t->SetDefaultScale(2.2, 3.0);
    t->SetDefaultAlpha(0.6);
}

const DeferredRow<ZVyxMaterial> kMaterialRows[] = {
    {"new", [](ZVyxSdkManager*, ZVyxMaterial*) {}, true, true},
    {"setters", [](ZVyxSdkManager*, ZVyxMaterial* m) { SetUpMaterial(m); }, true, true},
    {"a property set alone",
     [](ZVyxSdkManager*, ZVyxMaterial* m)
     {
         SetUpMaterial(m);
         const double diffuse[3] = {0.5, 0.6, 0.7};
         // These writes follow the setters and must win: diffuse goes from (1.1, -0.33, 0.9) to
         // (0.5, 0.6, 0.7). The property objects now exist, but the channels are still not needed.
         m->GetProperties()->GetDiffuseProperty()->SetValueAsDoubles(diffuse);
         m->GetProperties()->GetOpacityProperty()->SetValueAsDouble(0.125);
     },
     true, false},
    {"a handle set",
     [](ZVyxSdkManager*, ZVyxMaterial* m)
     {
         SetUpMaterial(m);
         // Handles are created before the lookups by name, whose results are used directly, so the
         // names must match.
         m->CreatePropertyHandles();
         m->FindPropertyByName("Specular")->SetVector3(0.3, 0.4, 0.45);
         m->FindPropertyByName("Reflectivity")->SetDouble(0.55);
     },
     false, false},
    {"copied from a material not animated",
     [](ZVyxSdkManager* manager, ZVyxMaterial* m)
     {
         // The source has only been through its setters, so by the row above its own channels are
         // still waiting when it is copied.
         ZVyxMaterial* source = manager->CreateMaterial("Source");
         SetUpMaterial(source);
         *m = *source;
     },
     false, false},
    {"reset",
     [](ZVyxSdkManager*, ZVyxMaterial* m)
     {
         // Values are set first so that the reset has something to undo.
         SetUpMaterial(m);
         m->Reset();
     },
     false, false},
};

const DeferredRow<ZVyxTexture> kTextureRows[] = {
    {"new", [](ZVyxSdkManager*, ZVyxTexture*) {}, true, true},
    {"setters", [](ZVyxSdkManager*, ZVyxTexture* t) { SetUpTexture(t); }, true, true},
    {"a property set alone",
     [](ZVyxSdkManager*, ZVyxTexture* t)
     {
         SetUpTexture(t);
         const double scaling[3] = {4.0, 5.0, 6.0};
         // Replaces the scale of 2.2 and 3.0 and also writes the third component, which the
         // two-argument setter was not given.
         t->GetProperties()->GetScaling()->SetValueAsDoubles(scaling);
         t->GetProperties()->GetTextureAlpha()->SetValueAsDouble(0.25);
     },
     true, false},
    {"a handle set",
     [](ZVyxSdkManager*, ZVyxTexture* t)
     {
         SetUpTexture(t);
         t->CreatePropertyHandles();
         t->FindPropertyByName("Translation")->SetVector3(0.3, 0.4, 0.0);
         t->FindPropertyByName("Texture alpha")->SetDouble(0.45);
     },
     false, false},
    {"copied from a texture not animated",
     [](ZVyxSdkManager* manager, ZVyxTexture* t)
     {
         ZVyxTexture* source = manager->CreateTexture("Source");
         SetUpTexture(source);
         *t = *source;
     },
     false, false},
    {"reset",
     [](ZVyxSdkManager*, ZVyxTexture* t)
     {
         SetUpTexture(t);
         t->Reset();
     },
     false, false},
};

// Each row done to an object left waiting for its channels and to one whose channels were made
// first: the same values before and after the first use, the same curves, and the same again
// after a curve of each changes (through its link, when it has one).
template <class Object>
void ExpectAsMadeFirst(ZVyxSdkManager* manager, const DeferredRow<Object>& row,
                       Object* (*create)(ZVyxSdkManager*, const char*),
                       std::vector<double> (*values)(Object*), ZFCurve* (*someCurve)(ZVyxTakeNode*))
{
    SCOPED_TRACE(row.name);
    Object* waiting = create(manager, "Waiting");
    Object* made = create(manager, "Made");
    // An object that starts out filled would make the comparison empty. The assertion leaves only
    // this function, so the caller's remaining rows still run.
    ASSERT_TRUE(waiting->GetDefaultTakeNode()->IsFillPending());
    // The result is dropped because the call itself makes the channels. It has to come before
    // apply, so that the edits meet existing curves.
    made->GetDefaultTakeNode()->GetCurveNode();
    row.apply(manager, waiting);
    row.apply(manager, made);
    EXPECT_EQ(waiting->GetDefaultTakeNode()->IsFillPending(), row.staysPending);
    if (row.unlisted)
    {
        EXPECT_EQ(waiting->GetPropertyHandler()->GetMadePropertyCount(), 0);
    }
    // Compared while the waiting object may still lack channels; the same line after the curve
    // walk repeats it with them made.
    EXPECT_EQ(values(waiting), values(made));
    EXPECT_EQ(CurveDefaults(waiting), CurveDefaults(made));
    EXPECT_EQ(values(waiting), values(made));
    // 0.375 is 3/8, which a float holds exactly, so the new value brings no rounding of its own.
    someCurve(waiting->GetDefaultTakeNode())->SetValue(0.375f);
    someCurve(made->GetDefaultTakeNode())->SetValue(0.375f);
    EXPECT_EQ(values(waiting), values(made));
}

// Wraps the manager's member function so that it fits the plain function pointer the template
// takes.
ZVyxMaterial* MakeWaitingMaterial(ZVyxSdkManager* manager, const char* name)
{
    return manager->CreateMaterial(name);
}

ZVyxTexture* MakeWaitingTexture(ZVyxSdkManager* manager, const char* name)
{
    return manager->CreateTexture(name);
}
} // namespace

TEST_F(ZVyxDeferredChannelsTest, MaterialWaitingForItsChannelsActsAsOneThatHasThem)
{
    for (const DeferredRow<ZVyxMaterial>& row : kMaterialRows)
        ExpectAsMadeFirst<ZVyxMaterial>(mManager, row, &MakeWaitingMaterial, &MaterialValues,
                                        [](ZVyxTakeNode* take) { return take->GetSpecularY(); });
}

TEST_F(ZVyxDeferredChannelsTest, TextureWaitingForItsChannelsActsAsOneThatHasThem)
{
    for (const DeferredRow<ZVyxTexture>& row : kTextureRows)
        ExpectAsMadeFirst<ZVyxTexture>(mManager, row, &MakeWaitingTexture, &TextureValues,
                                       [](ZVyxTakeNode* take) { return take->GetRotationY(); });
}
