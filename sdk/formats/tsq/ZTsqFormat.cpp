#include "sdk/formats/tsq/ZTsqFormat.h"

#include "sdk/base/ZgeMatrix.h"
#include "sdk/fcurve/ZFCurveFilterUnroll.h"
#include "sdk/formats/exchange/ZExchangeGeometry.h"
#include "sdk/formats/tsq/ZStreamOptionstsq.h"
#include "sdk/formats/tsq/ZVyxReaderTSQ.h"
#include "sdk/formats/tsq/ZVyxWriterTSQ.h"
#include "sdk/formats/vyx/ZVyxFormat.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTakeNode.h"

#include <cstring>
#include <string>
#include <unordered_set>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

void RegisterTsqFormat()
{
    RegisterFormatMakers(
        "tsq", &vyxplugins_200602_ZBaselib::ZClassIdOf_ZStreamOptionstsq,
        [](ZVyxSdkManager* manager, const ZVyxFormatDescriptor&) -> ZVyxWriter* { return new ZVyxWriterTSQ(manager); },
        [](ZVyxSdkManager* manager, const ZVyxFormatDescriptor&, int) -> ZVyxReader* { return new ZVyxReaderTSQ(manager); });
}

namespace
{
constexpr char kTsqHolderName[] = "Vyx_Root";
constexpr char kTsqDummyPrefix[] = "$$$DUMMY.";

// The three curves' keys as vectors, each changed by change: only where the three share their
// key times, as the reader makes them; else the unkeyed curves take the new default.
template <class Change> void ChangeTsqKeys(ZFCurve* const* curves, const ZgeTVector& value, Change change)
{
    const ZgeTVector changed = change(value);
    const int n = curves[0] && curves[1] && curves[2] ? curves[0]->KeyGetCount() : -1;
    bool shared = n > 0 && curves[1]->KeyGetCount() == n && curves[2]->KeyGetCount() == n;
    for (int k = 0; shared && k < n; ++k)
        shared = curves[1]->KeyGetTime(k) == curves[0]->KeyGetTime(k) && curves[2]->KeyGetTime(k) == curves[0]->KeyGetTime(k);
    for (int a = 0; a < 3; ++a)
        if (curves[a] && (!shared || curves[a]->KeyGetCount() == 0)) curves[a]->SetValue(float(changed[a]));
    if (!shared) return;
    for (int k = 0; k < n; ++k)
    {
        const ZgeTVector key = change(ZgeTVector(curves[0]->KeyGetValue(k), curves[1]->KeyGetValue(k), curves[2]->KeyGetValue(k)));
        for (int a = 0; a < 3; ++a)
            curves[a]->KeySetValue(k, float(key[a]));
    }
}

// The node's place, keys included, turned by turn in its parent's space; its orientation too
// unless the file gives it none (lights, cameras and targets are placed and aimed).
void TurnTsqNode(ZVyxNode* node, const ZgeAffineMatrix& turn, bool placeOnly)
{
    const auto place = [&turn](const ZgeTVector& t) { return turn.TransformPoint(t); };
    const auto orient = [&turn](const ZgeTVector& r) {
        ZgeAffineMatrix m;
        m.SetR(r);
        return (turn * m).GetR();
    };
    const ZgeTVector t = node->GetDefaultLclTranslation(), r = node->GetDefaultLclRotation();
    node->SetDefaultLclTranslation(place(t));
    if (!placeOnly) node->SetDefaultLclRotation(orient(r));
    ZVyxTakeNode* take = node->GetCurrentTakeNode();
    if (!take) return;
    ZFCurve* translation[3] = {take->GetLclTranslationX(), take->GetLclTranslationY(), take->GetLclTranslationZ()};
    ChangeTsqKeys(translation, t, place);
    if (placeOnly) return;
    ZFCurve* rotation[3] = {take->GetLclRotationX(), take->GetLclRotationY(), take->GetLclRotationZ()};
    ChangeTsqKeys(rotation, r, orient);
    if (rotation[0] && rotation[1] && rotation[2] && rotation[0]->KeyGetCount() > 1)
    {
        // Angles read back from turned orientations jump where they pass a half turn.
        vyxplugins_200602_ZFCurve::ZFCurveFilterUnroll unroll;
        unroll.SetPrecision(0.25);
        unroll.SetPrecisionTest(true);
        unroll.Apply(rotation, 3);
    }
}

void SetTsqHolderRotation(ZVyxNode* holder, const ZgeTVector& r)
{
    holder->SetDefaultLclRotation(r);
    if (ZVyxTakeNode* take = holder->GetCurrentTakeNode())
    {
        ZFCurve* curves[3] = {take->GetLclRotationX(), take->GetLclRotationY(), take->GetLclRotationZ()};
        for (int a = 0; a < 3; ++a)
            if (curves[a] && curves[a]->KeyGetCount() == 0) curves[a]->SetValue(float(r[a]));
    }
}
} // namespace

void TakeTsqSceneInFileAxes(ZVyxScene& scene)
{
    ZVyxNode* root = scene.GetRootNode();
    ZVyxSdkManager* manager = root ? root->GetSdkManager() : nullptr;
    if (!manager) return;
    // The reader's reference node, when it made one, holds the file's top nodes already.
    ZVyxNode* holder = nullptr;
    for (int i = 0; i < root->GetChildCount() && !holder; ++i)
        if (root->GetChild(i)->GetNameWithoutPrefix() == kTsqHolderName) holder = root->GetChild(i);
    if (!holder)
    {
        holder = manager->CreateNode(kTsqHolderName);
        if (!holder) return;
        while (root->GetChildCount() > 0 && holder->AddChild(root->GetChild(0)))
        {
        }
        if (!root->AddChild(holder)) return;
    }
    // Y up to Z up, a quarter turn about X: the reader's turn of every node, taken back from the
    // top nodes, is carried by the holder alone.
    ZDynamicArrayTemplate<ZVyxNode*> nodes{256};
    CollectNodesBelow(holder, nodes);
    ZDynamicArrayTemplate<ZVyxNode*> targets{16};
    for (int i = 0; i < nodes.GetCount(); ++i)
        if (ZVyxNode* target = nodes[i]->GetLookAtNode()) targets.Add(target);
    const ZgeAffineMatrix toFile(ZgeTVector(0, 0, 0), ZgeTVector(90, 0, 0), ZgeTVector(1, 1, 1));
    for (int i = 0; i < holder->GetChildCount(); ++i)
    {
        ZVyxNode* top = holder->GetChild(i);
        TurnTsqNode(top, toFile, top->GetLight() || top->GetCamera() || targets.Find(top) >= 0);
    }
    SetTsqHolderRotation(holder, ZgeTVector(-90, 0, 0));

    // Names are compared within this scene only: the manager may hold other scenes.
    std::unordered_set<std::string> names;
    for (int i = 0; i < nodes.GetCount(); ++i)
        names.insert(nodes[i]->GetNameWithoutPrefix().Buffer());
    const size_t prefix = std::strlen(kTsqDummyPrefix);
    for (int i = 0; i < nodes.GetCount(); ++i)
    {
        const std::string name = nodes[i]->GetNameWithoutPrefix().Buffer();
        if (name.size() <= prefix || name.compare(0, prefix, kTsqDummyPrefix) != 0) continue;
        const std::string own = name.substr(prefix);
        if (names.insert(own).second) nodes[i]->SetName(own.c_str(), true);
    }
}
} // namespace vyxplugins_200602
