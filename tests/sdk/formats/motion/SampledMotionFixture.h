#pragma once
// What the VPM and MOV tests share: files in a temporary folder, a small animated scene to
// write, the nine transform keys of a read node, and a recorder of progress reports.
#include "MotionSceneFixture.h"
#include "MotionTestUtil.h"
#include "sdk/formats/vyx/ZVyxWriter.h"
#include "sdk/scene/ZVyxTakeNode.h"
#include "tests/support/TempHome.h"

#include <string>
#include <vector>

namespace motiontest
{
struct ProgressReport
{
    std::string mText;
    float mValue;
};

class SampledMotionFixture : public MotionSceneFixture
{
protected:
    void SetUp() override
    {
        MotionSceneFixture::SetUp();
        vyxplugins_200602_ZFCurve::SetUseConstantKeyReducer(false);
        vyxplugins_200602_ZFCurve::SetRotationFilter(0);
    }
    std::string Spill(const char* name, const std::string& text)
    {
        const std::string path = mHome.Path() + "/" + name;
        SpillText(path, text);
        return path;
    }
    void NewScene()
    {
        mManager->Destroy();
        mManager = vyxplugins_200602::ZVyxSdkManager::Create();
        mScene = mManager->CreateScene();
    }
    // "Root" (moved by (100, 0, 0), flagged: the export root) with flagged children "A" and "B": A at
    // (1, 2, 3) with its X keyed 1 at 0 s and 6 at 2.5 s, B turned 90 degrees about Z and
    // scaled by (1, 2, 3).
    void BuildScene()
    {
        using vyxplugins_200602_ZBaselib::ZgeTVector;
        using vyxplugins_200602_ZBaselib::ZTime;
        vyxplugins_200602::ZVyxNode* root = mManager->CreateNode("Root");
        mScene->GetRootNode()->AddChild(root);
        root->SetDefaultLclTranslation(ZgeTVector(100, 0, 0, 0));
        root->SetFlagged(true);
        for (const char* name : {"A", "B"})
        {
            vyxplugins_200602::ZVyxNode* n = mManager->CreateNode(name);
            root->AddChild(n);
            n->SetFlagged(true);
            vyxplugins_200602::UseTakeNode(n, "take");
        }
        vyxplugins_200602::ZVyxNode* a = root->GetChild(0);
        a->SetDefaultLclTranslation(ZgeTVector(1, 2, 3, 0));
        root->GetChild(1)->SetDefaultLclRotation(ZgeTVector(0, 0, 90, 0));
        root->GetChild(1)->SetDefaultLclScaling(ZgeTVector(1, 2, 3, 0));
        vyxplugins_200602_ZFCurve::ZFCurve* t[3];
        vyxplugins_200602::GetTransformCurves(a, "T", t);
        t[0]->KeyAppendFast(ZTime(0), 1.0f);
        t[0]->KeyAppendFast(ZTime(ZTime::kTicksPerSecond * 5 / 2), 6.0f);
    }
    // Key of curve c (translation X Y Z, rotation X Y Z, scaling X Y Z) of the node's take.
    static float KeyOf(vyxplugins_200602::ZVyxNode* node, int c, int key)
    {
        vyxplugins_200602::ZVyxTakeNode* t = node->GetCurrentTakeNode();
        vyxplugins_200602_ZFCurve::ZFCurve* curves[9] = {
            t->GetLclTranslationX(), t->GetLclTranslationY(), t->GetLclTranslationZ(),
            t->GetLclRotationX(),    t->GetLclRotationY(),    t->GetLclRotationZ(),
            t->GetLclScalingX(),     t->GetLclScalingY(),     t->GetLclScalingZ()};
        return curves[c]->KeyGetValue(key);
    }
    static int KeyCount(vyxplugins_200602::ZVyxNode* node, int c)
    {
        vyxplugins_200602::ZVyxTakeNode* t = node->GetCurrentTakeNode();
        const char* channel[] = {"T", "R", "S"};
        const char* axis[] = {"X", "Y", "Z"};
        return t->GetCurve("Transform", channel[c / 3], axis[c % 3])->KeyGetCount();
    }
    static void Record(void* context, int, const char* text, const char*, float value)
    {
        static_cast<std::vector<ProgressReport>*>(context)->push_back({text ? text : "", value});
    }
    void Listen(vyxplugins_200602::ZVyxStatusHolder& holder) { holder.SetProgressCallback(&Record, &mProgress); }

    vyxtest::TempHome mHome;
    std::vector<ProgressReport> mProgress;
};
} // namespace motiontest
