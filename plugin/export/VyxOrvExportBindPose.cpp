// The export's bind pose: the init transforms the envelope export stored on skinned nodes and
// their bones, completed up each bone chain, become the scene's "BIND_POSES".
#include "plugin/export/VyxOrvExport.h"

#include "platform/HeadlessDialogs.h"
#include "plugin/host/HostUtilities.h"
#include "plugin/common/VyxOrvNode.h"
#include "sdk/scene/ZVyxPose.h"
#include "sdk/scene/ZVyxScene.h"

#include <string>
#include <vector>

namespace vyxplugins_200602
{
namespace
{
using orvhost::Matrix3;
using vyxplugins_200602_ZBaselib::ZgeMatrix;

constexpr unsigned kBindPoseYesNoCancel = 0x3;
constexpr unsigned kBindPoseIconQuestion = 0x20;

// The three lines of the legend must match how ExportBindPose treats the answers: Yes also sets
// its silenced flag, No fills in this one ancestor, and anything else clears init transforms.
std::string BindPoseQuestion(ZVyxNode* ancestor)
{
    return std::string("The node '") + ancestor->GetNameWithoutPrefix().Buffer() + "' does not have a valid InitTM." +
           "\n\nWhat do you want to do?\n\n" + " - Yes   : Use the current transform and silence the dialog.\n" +
           " - No    : Use the current transform.\n" +
           " - Cancel: Abort the export of bind poses in all the hiearchy this node belongs to.\n";
}
} // namespace

void ClearInitTMs(ZVyxNode* node)
{
    // An explicit stack in place of recursion, so a deep hierarchy does not use up the call stack.
    // The starting node is cleared too.
    std::vector<ZVyxNode*> work{node};
    while (!work.empty()) {
        ZVyxNode* n = work.back();
        work.pop_back();
        static_cast<VyxOrvNode*>(n)->SetInitTM(nullptr);
        for (int i = 0; i < n->GetChildCount(); ++i)
            work.push_back(n->GetChild(i));
    }
}

void VyxOrvExport::ExportBindPose()
{
    ZVyxPose* pose = mManager.CreatePose("BIND_POSES", true);
    if (!pose) return;
    bool silenced = mSuppressPrompts;
    ZVyxNode* top = mRootNode ? mRootNode : mScene->GetRootNode();
    for (int i = mManager.GetNodeCount() - 1; i >= 0; --i) {
        auto* node = static_cast<VyxOrvNode*>(mManager.GetNode(i));
        if (!node->GetExportFlag() || !node->GetInitTM()) continue;
        for (ZVyxNode* a = node->GetParent(); a && a != top && a != mScene->GetRootNode(); a = a->GetParent()) {
            auto* ancestor = static_cast<VyxOrvNode*>(a);
            // An ancestor filled in for one bone is found set when another bone's climb reaches
            // it, so the user is not asked about it twice.
            if (ancestor->GetInitTM()) continue;
            int answer = vyxplatform::IDYES;
            if (!silenced)
                answer = vyxplatform::MessageBoxA(nullptr, BindPoseQuestion(ancestor).c_str(), "Export BindPose",
                                                  kBindPoseYesNoCancel | kBindPoseIconQuestion);
            // Covers Cancel and also 0, which MessageBoxA returns when it fails. Clearing from
            // this ancestor down also takes the init transform off the starting node and the
            // ancestors just filled in on the way, so the second loop passes over them.
            if (answer != vyxplatform::IDYES && answer != vyxplatform::IDNO) {
                ClearInitTMs(ancestor);
                break;
            }
            // A Yes lasts for the rest of this call only; mSuppressPrompts is not changed.
            silenced = silenced || answer == vyxplatform::IDYES;
            Matrix3 current;
            ZgeToHostMatrix(current, ZgeMatrix(ancestor->GetGlobalFromCurrentTake(mStart)));
            ancestor->SetInitTM(&current);
        }
    }
    bool failed = false;
    for (int i = mManager.GetNodeCount() - 1; i >= 0; --i) {
        auto* node = static_cast<VyxOrvNode*>(mManager.GetNode(i));
        if (!node->GetExportFlag() || !node->GetInitTM()) continue;
        ZgeMatrix matrix;
        HostToZgeMatrix(matrix, *node->GetInitTM());
        // A node with a conflict is never handed to Add. One failure is enough to drop the whole
        // pose, but the loop goes on so that each failing node gets its own warning.
        if (node->HasTransformConflict() || pose->Add(node->GetName(), node, matrix, false) < 0) {
            mWarnings->AddObjectDetail(eWarningBindPoseExport, node);
            failed = true;
        }
    }
    // A pose with no entries is destroyed as well, so the scene receives no empty one.
    if (!failed && pose->GetCount() > 0)
        mScene->AddPose(pose);
    else
        mManager.DestroyPose(pose);
}
} // namespace vyxplugins_200602
