#pragma once
// A manager and a scene that fuzz targets keep from one read to the next. Making them costs a
// small input most of its time, and libFuzzer's bookkeeping grows with every edge a run passes
// through, so code that runs alike for every input costs each run twice.
#include "sdk/object/ZVyxProperty.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <array>

namespace scenefuzz
{
class ReusedScene
{
public:
    ReusedScene()
        : mManager(vyxplugins_200602::ZVyxSdkManager::Create()), mScene(mManager ? mManager->CreateScene() : nullptr)
    {
        if (mScene) mMade = Counts();
    }
    ~ReusedScene()
    {
        if (mManager) mManager->Destroy();
    }
    ReusedScene(const ReusedScene&) = delete;
    ReusedScene& operator=(const ReusedScene&) = delete;

    // The scene, as made or as the last Reset left it; null when none could be made.
    vyxplugins_200602::ZVyxScene* Get() const { return mScene; }
    // Clears the scene and destroys, newest first, every object the manager gained since the
    // scene was made (materials and textures, nodes left outside the scene, constraints and
    // characters), then the handles those objects left behind. Done after each
    // read rather than before the next, so that every run frees what it made: libFuzzer looks
    // for leaks in a run that mallocs more than it frees.
    void Reset()
    {
        using vyxplugins_200602::ZVyxSdkManager;
        if (!mScene) return;
        mScene->Clear();
        // Clear keeps the scene's materials, textures, constraints and characters listed; they
        // go below.
        mScene->GetSceneRoot()->ReleaseObjects();
        ZVyxSdkManager& m = *mManager;
        // The switcher node Clear made anew is among the newest: it stays.
        vyxplugins_200602::ZVyxNode* const switcher = mScene->GetCameraSwitcherNode();
        DestroyNewer(mMade[kNodes], [&m] { return m.GetNodeCount(); },
                     [&m, switcher](int i) { return m.DestroyNode(m.GetNode(m.GetNode(i) == switcher ? i - 1 : i), true); });
        DestroyNewer(mMade[kAttributes], [&m] { return m.GetNodeAttributeCount(); },
                     [&m](int i) { return m.DestroyNodeAttribute(m.GetNodeAttribute(i)); });
        DestroyNewer(mMade[kLinks], [&m] { return m.GetLinkCount(); }, [&m](int i) { return m.DestroyLink(m.GetLink(i)); });
        DestroyNewer(mMade[kMaterials], [&m] { return m.GetMaterialCount(); },
                     [&m](int i) { return m.DestroyMaterial(m.GetMaterial(i)); });
        DestroyNewer(mMade[kTextures], [&m] { return m.GetTextureCount(); },
                     [&m](int i) { return m.DestroyTexture(m.GetTexture(i)); });
        DestroyNewer(mMade[kShapes], [&m] { return m.GetShapeCount(); }, [&m](int i) { return m.DestroyShape(m.GetShape(i)); });
        DestroyNewer(mMade[kVideos], [&m] { return m.GetVideoCount(); }, [&m](int i) { return m.DestroyVideo(m.GetVideo(i)); });
        DestroyNewer(mMade[kGenericNodes], [&m] { return m.GetGenericNodeCount(); },
                     [&m](int i) { return m.DestroyGenericNode(m.GetGenericNode(i)); });
        DestroyNewer(mMade[kPoses], [&m] { return m.GetPoseCount(); }, [&m](int i) { return m.DestroyPose(m.GetPose(i)); });
        DestroyNewer(mMade[kConstraints], [&m] { return m.GetConstraintCount(); },
                     [&m](int) { return m.DestroyObject(LastConstraint(m)); });
        // The manager keeps the handles of what was destroyed, no longer pointing anywhere; among
        // them those of the switcher made with the scene, if a read replaced it.
        for (int i = m.GetPropertyHandleCount() - 1; i >= 0; --i)
        {
            vyxplugins_200602::ZVyxProperty* handle = m.GetPropertyHandle(i);
            if (handle && !handle->GetProperty() && !handle->GetUserRecord()) m.DestroyPropertyHandle(handle);
        }
    }

    vyxplugins_200602::ZVyxSdkManager* GetManager() const { return mManager; }
    // True when the manager holds as many objects of every kind as when the scene was made.
    bool IsAsMade() const { return mScene && !KindNotAsMade(); }
    // The first kind the manager holds more or fewer of than when the scene was made; null when
    // it is as made (or no scene could be made).
    const char* KindNotAsMade() const
    {
        static const char* const kNames[kKinds] = {"nodes",     "attributes",  "links",          "materials",
                                                   "textures",  "shapes",      "videos",         "generic nodes",
                                                   "poses",     "scenes",      "scene infos",    "thumbnails",
                                                   "property handles", "constraints"};
        if (!mScene) return nullptr;
        const CountArray now = Counts();
        for (int kind = 0; kind < kKinds; ++kind)
            if (now[kind] != mMade[kind]) return kNames[kind];
        return nullptr;
    }

private:
    enum
    {
        kNodes,
        kAttributes,
        kLinks,
        kMaterials,
        kTextures,
        kShapes,
        kVideos,
        kGenericNodes,
        kPoses,
        kScenes,
        kSceneInfos,
        kThumbnails,
        kPropertyHandles,
        kConstraints,
        kKinds
    };
    using CountArray = std::array<int, kKinds>;

    CountArray Counts() const
    {
        const vyxplugins_200602::ZVyxSdkManager& m = *mManager;
        return {m.GetNodeCount(),       m.GetNodeAttributeCount(), m.GetLinkCount(),          m.GetMaterialCount(),
                m.GetTextureCount(),    m.GetShapeCount(),         m.GetVideoCount(),         m.GetGenericNodeCount(),
                m.GetPoseCount(),       m.GetSceneCount(),         m.GetSceneInfoCount(),     m.GetThumbnailCount(),
                m.GetPropertyHandleCount(), m.GetConstraintCount()};
    }

    // A constraint of the last type that has one (a new scene has none, so any will do).
    static vyxplugins_200602::ZVyxObject* LastConstraint(const vyxplugins_200602::ZVyxSdkManager& m)
    {
        for (int type = 7; type > 0; --type)
            if (const int n = m.GetConstraintCountOfType(type); n > 0) return m.GetConstraintOfType(n - 1, type);
        return nullptr;
    }

    // Destroys the newest object of a kind while there are more than made; stops at a refusal
    // or at a destruction that left the count as it was.
    template <class Count, class Destroy> static void DestroyNewer(int made, Count count, Destroy destroy)
    {
        for (int n = count(); n > made;)
        {
            if (!destroy(n - 1)) return;
            const int left = count();
            if (left >= n) return;
            n = left;
        }
    }

    vyxplugins_200602::ZVyxSdkManager* mManager;
    vyxplugins_200602::ZVyxScene* mScene;
    CountArray mMade{};
};

// The process's one, never destroyed: it serves every input until the process ends.
inline ReusedScene& SharedScene()
{
    static ReusedScene* const scene = new ReusedScene();
    return *scene;
}

// The kept scene for one read, reset when this goes.
class SceneForRead
{
public:
    explicit SceneForRead(ReusedScene& kept = SharedScene()) : mKept(kept) {}
    ~SceneForRead() { mKept.Reset(); }
    SceneForRead(const SceneForRead&) = delete;
    SceneForRead& operator=(const SceneForRead&) = delete;
    vyxplugins_200602::ZVyxScene* Get() const { return mKept.Get(); }

private:
    ReusedScene& mKept;
};
} // namespace scenefuzz
