#pragma once
// The "Takes" section of a VYX 6 file: the take list, one "Take" block per selected take with
// its spans, and in each take one block per animated object with its channels for that take.
#include "sdk/io/ZVyx.h"
#include "sdk/scene/ZVyxTakeInfo.h"

namespace vyxplugins_200602
{
class ZVyxScene;
class ZVyxNode;
class ZVyxObject;
class ZVyxTakeNodeContainer;

// Where the take writers and readers report their progress (the exporter or importer).
class ZVyxTakeProgress
{
public:
    virtual ~ZVyxTakeProgress() = default;
    virtual void ReportProgress(int step, const char* text, const char* detail, float value) = 0;
};

class ZVyxStatusHolder;

// Hands the take writer's or reader's progress to the callback its VYX writer or reader was given.
class ZVyxOwnerProgress : public ZVyxTakeProgress
{
public:
    explicit ZVyxOwnerProgress(const ZVyxStatusHolder* owner) : mOwner(owner) {}
    void ReportProgress(int step, const char* text, const char* detail, float value) override;

private:
    const ZVyxStatusHolder* mOwner;
};

// steps done × 100 / steps total, and 0 when there are no steps.
float TakeProgressValue(int done, int total);

// The constraint list's entry as a take-bearing object; null for anything else.
ZVyxTakeNodeContainer* AsTakeContainer(ZVyxObject* object);

class ZVyxWriter6Takes
{
public:
    // treeNodes: the count of the nodes under the root when the caller has it, negative to count here.
    ZVyxWriter6Takes(ZVyx& file, ZVyxTakeProgress* progress, int treeNodes = -1)
        : mFile(file), mProgress(progress), mTreeNodes(treeNodes)
    {
    }

    // Writes the "Takes" section and appends to written the information of every take written
    // (the scene's copied, or a fresh one), with computed spans where its spans were unset; the
    // caller deletes them. The scene's own take informations are left as they are; its current
    // take is the same afterwards. Always true: file errors stay in the file for the caller.
    bool WriteTakes(ZVyxScene& scene, ZDynamicArrayTemplate<ZVyxTakeInfo*>& written);
    // The same, without keeping the informations.
    bool WriteTakes(ZVyxScene& scene);
    // One object's block for one take; false, nothing written, when the object lacks the take.
    bool WriteObjectTake(ZVyxTakeNodeContainer* object, const char* takeName, const char* kind);
    // A progress step for the node, then the blocks of its descendants, each followed by the
    // steps of its own descendants.
    bool WriteNodeTakes(ZVyxNode* node, const char* takeName);

private:
    void Step();
    void WriteTake(ZVyxScene& scene, ZVyxTakeInfo& info);

    ZVyx& mFile;
    ZVyxTakeProgress* mProgress;
    int mStepsDone = 0;
    int mStepsTotal = 0;
    int mTreeNodes;
    // The interval of the take spans computed so far; kept over the whole section.
    ZTime mRunningStart;
    ZTime mRunningStop;
};
} // namespace vyxplugins_200602
