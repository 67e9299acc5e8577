// The BVH file turned into skeleton nodes with curves in one take.
#include "sdk/formats/motion/ZVyxFileBiovision.h"
#include "sdk/formats/motion/ZVyxMotionScene.h"
#include "sdk/scene/ZVyxLimits.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <cstdio>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;

namespace
{
void BeginCurves(ZFCurve** curves)
{
    // A curve pointer may be null, as joints start without curves; such entries are skipped here
    // and in EndCurves alike.
    for (int a = 0; a < 3; ++a)
        if (curves[a]) curves[a]->KeyModifyBegin();
}

void EndCurves(ZFCurve** curves)
{
    for (int a = 0; a < 3; ++a)
        if (curves[a]) curves[a]->KeyModifyEnd();
}
} // namespace

bool ZVyxFileBiovision::CreateNodes(ZVyxSdkManager* manager, ZVyxNode* reference, const char* takeName)
{
    // Parents precede their children in mJoints, so a parent's mNode is already set when its child
    // looks it up.
    for (int i = 0; i < mJoints.GetCount(); ++i)
    {
        ZVyxBvhJoint* joint = mJoints[i];
        // The longest name has 127 characters; "_End" and the terminator bring it to 132 of the
        // 136 bytes.
        char name[ZVyxBvhJoint::kNameSize + 8];
        if (joint->mEndSite)
            std::snprintf(name, sizeof name, "%s_End", joint->mParent ? joint->mParent->mName : "");
        else
            std::snprintf(name, sizeof name, "%s", joint->mName);
        ZVyxNode* node = CreateSkeletonNode(manager, name);
        if (!node) return false;
        joint->mNode = node;
        // A root keyed by position channels starts at the origin; one without them keeps its
        // offset, which no key would give it otherwise.
        const bool keyedRoot = !joint->mParent && joint->HasPositionChannels();
        joint->mTranslation = keyedRoot ? ZgeTVector(0.0, 0.0, 0.0, 1.0) : joint->mOffset;
        ZVyxNode* parent = joint->mParent ? joint->mParent->mNode : reference;
        if (!parent || !parent->AddChild(node)) return false;
        node->SetDefaultLclTranslation(joint->mTranslation);
        node->SetDefaultLclRotation(ZgeTVector(joint->mRotation[0], joint->mRotation[1], joint->mRotation[2], 0.0));
        // The take is selected before the curves are fetched, so that the joint keeps the curves
        // of this take.
        if (!UseTakeNode(node, takeName)) return false;
        // An end site has no channels to key: its take's tree is not made for them.
        if (!joint->mEndSite)
        {
            GetTransformCurves(node, "T", joint->mTranslationCurves);
            GetTransformCurves(node, "R", joint->mRotationCurves);
        }
        // The root hangs below the reference node and gets neither an offset limit nor a bone
        // orientation.
        if (!joint->mParent) continue;

        ZVyxLimitsAccessor limits(&node->GetLimits());
        limits.SetAuto(eLIMIT_TRANSLATION, false);
        limits.SetDefault(eLIMIT_TRANSLATION, joint->mOffset);
        double angles[3], length;
        // A joint with several children, or a single child at zero distance, takes neither branch
        // and keeps the node's own settings.
        if (joint->GetBoneOrientation(angles, &length))
        {
            SetBoneOrientation(node, angles, length);
        }
        else if (joint->mEndSite)
        {
            limits.SetAuto(eLIMIT_ROTATION, false);
            SetAxisLength(node, 0.0);
        }
    }
    return true;
}

bool ZVyxFileBiovision::ReadAnimation(ZVyxMotionImportSettings& settings)
{
    if (settings.mFrameCount > mFrameCount) settings.mFrameCount = mFrameCount;
    // A negative count must not get through, because ReadFrames takes it as no limit at all. The
    // caller sees the corrected count in settings.
    if (settings.mFrameCount < 0) settings.mFrameCount = 0;
    for (int i = 0; i < mJoints.GetCount(); ++i)
    {
        ZVyxBvhJoint* joint = mJoints[i];
        if (joint->mEndSite) continue;
        // The condition is the one AddFrameKeys uses, so translation curves are opened only where
        // keys will be added.
        if (joint->HasPositionChannels()) BeginCurves(joint->mTranslationCurves);
        BeginCurves(joint->mRotationCurves);
    }
    // Keys grow with the lines actually read, whatever the header claims.
    const bool ok = ReadFrames(settings.mFrameCount, settings.mStart, settings.mFramePeriod, nullptr);
    // This runs even when ReadFrames failed, so that every KeyModifyBegin gets its KeyModifyEnd
    // and the keys read so far are filtered too.
    for (int i = 0; i < mJoints.GetCount(); ++i)
    {
        ZVyxBvhJoint* joint = mJoints[i];
        if (joint->mEndSite) continue;
        const bool translated = joint->HasPositionChannels();
        if (translated) EndCurves(joint->mTranslationCurves);
        EndCurves(joint->mRotationCurves);
        FilterImportedCurves(translated ? joint->mTranslationCurves : nullptr, joint->mRotationCurves);
    }
    return ok;
}

EMotionImportResult ZVyxFileBiovision::Import(ZVyxScene* scene, const char* path, ZVyxMotionImportSettings& settings,
                                              ZString& report)
{
    // A file without a hierarchy reads, but holds nothing to import.
    if (!scene || !ReadSkeleton() || mJoints.GetCount() == 0) return kMotionImportCorrupted;
    return ImportSkeleton(*this, scene, path, "BVH:reference", settings, report);
}
} // namespace vyxplugins_200602
