/*
 * Gives format writers and readers their common ground: a status over the class's own message
 * table, the export version tags, the choice of options and checks on the node hierarchy. Tags
 * must be supplied through SetSupportedVersions before SetExportVersion can accept one. The two
 * name checks append to the caller's report and answer true when there is nothing to list.
 */
#include "sdk/formats/vyx/ZVyxFormatClasses.h"
#include "sdk/formats/vyx/ZVyxReader.h"

#include "sdk/formats/vyx/ZStreamOptionsMotion.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/object/ZClassInfo.h"

#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeFinder.h"
#include "sdk/scene/ZVyxScene.h"

#include <cstring>
#include <vector>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

ZVyxWriter::ZVyxWriter(ZVyxSdkManager* manager)
    : ZVyxStatusHolder(manager, kStatusNumbers.Messages(), kStatusNumbers.kCount)
{
}

ZStreamOptionsVyx* ZVyxWriter::SelectVyxOptions(ZStreamOptions* options, ZStreamOptionsVyx& local)
{
    if (options && options->Is(ZClassIdOf_ZStreamOptionsVyx)) return static_cast<ZStreamOptionsVyx*>(options);
    if (!options || !options->Is(ZClassIdOf_ZStreamOptionsMotion)) return nullptr;
    // Numbers missing from this list keep the value local was constructed with. eAnimation is set
    // after the loop, so it ends up true even if its number is among those cleared.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10, 12})
        local.SetOption(i, false);
    local.SetOption(ZStreamOptionsVyx::eAnimation, true);
    // Points at the caller's object, which has to outlive the use of the result.
    return &local;
}

ZVyxWriter::~ZVyxWriter()
{
    ZStringArrayDeleteAll(mVersions);
}

void ZVyxWriter::SetSupportedVersions(const char* const* versions)
{
    // A negative result from Add means the array did not take the copy, so it is deleted here
    // instead of in the destructor. A second call adds to the earlier tags.
    for (; versions && *versions; ++versions)
        if (ZString* tag = ZNew<ZString>(*versions))
            if (mVersions.Add(tag) < 0) ZDelete(tag);
}

void ZVyxWriter::GetSupportedVersions(ZStringArray& out) const
{
    for (const ZString* tag : mVersions)
        if (ZString* copy = ZNew<ZString>(*tag))
            if (out.Add(copy) < 0) ZDelete(copy);
}

bool ZVyxWriter::SetExportVersion(const ZString& tag)
{
    for (const ZString* supported : mVersions)
        if (std::strcmp(supported->Buffer(), tag.Buffer()) == 0)
        {
            mExportVersion = tag;
            return true;
        }
    // The tag chosen before stays current.
    return false;
}

ZVyxNode* ZVyxWriter::FindRootNode(ZVyxScene* scene)
{
    ZVyxNode* root = scene ? scene->GetRootNode() : nullptr;
    if (!root) return nullptr;
    // Follows a chain of only children down to its first flagged node; a node with no child or
    // with several ends the walk.
    ZVyxNode* node = root->GetChildCount() == 1 ? root->GetChild(0) : nullptr;
    while (node && !node->IsFlagged(false))
        node = node->GetChildCount() == 1 ? node->GetChild(0) : nullptr;
    if (node) return node;
    // Where the nodes branch before a flag, the one flagged node that no other flagged node holds
    // is the root: a scene of several roots writes the one its caller flagged.
    ZVyxNode* flagged = nullptr;
    int count = 0;
    std::vector<ZVyxNode*> work(1, root);
    while (!work.empty() && count < 2)
    {
        ZVyxNode* each = work.back();
        work.pop_back();
        if (each != root && each->IsFlagged(false))
        {
            flagged = each;
            ++count;
            // What lies below a flagged node is not searched. With A flagged, its child B flagged
            // and a sibling C not, the count is 1 and A is returned; with C flagged too it reaches
            // 2 and the result is null.
            continue;
        }
        for (int i = 0; i < each->GetChildCount(); ++i)
            work.push_back(each->GetChild(i));
    }
    return count == 1 ? flagged : nullptr;
}

bool ZVyxWriter::CheckSpaceInNodeNames(ZVyxNode* node, ZString& report)
{
    if (!node) return true;
    bool clean = true;
    auto check = [&](ZVyxNode* each) {
        const char* name = each->GetName();
        if (!std::strpbrk(name, " \t\n")) return;
        report += "\n    ";
        report += name;
        clean = false;
    };
    check(node);
    // Without recursion: a hierarchy a host built may be deeper than the call stack allows.
    ForEachNodeBelow(node, check);
    return clean;
}

// ---------------------------------------------------------------------------------------------

ZVyxReader::ZVyxReader(ZVyxSdkManager* manager)
    : ZVyxStatusHolder(manager, kStatusNumbers.Messages(), kStatusNumbers.kCount)
{
}

ZVyxReader::~ZVyxReader() = default;

bool ZVyxReader::CheckDuplicateNodeNames(ZVyxNode* node, ZString& report)
{
    if (!node) return true;
    // No scene root: names are compared within the subtree only (every node of a scene would
    // otherwise meet its own name among the scene's).
    ZVyxNodeFinderDuplicateName finder(nullptr);
    // Every flag is set explicitly, leaving only the node name check on.
    for (int i = 0; i < ZVyxNodeFinderDuplicateName::eCheckCount; ++i)
        finder.SetCheckFlag(i, i == ZVyxNodeFinderDuplicateName::eCheckNodes);
    ZDynamicArrayTemplate<ZVyxNode*>& found = finder.Find(node);
    if (found.GetCount() == 0) return true;
    for (int i = 0; i < found.GetCount(); ++i)
    {
        const char* name = found[i]->GetName();
        bool repeated = false;
        // The same name can occur several times among the nodes found; for Arm, Leg, Arm the third
        // is skipped because it matches the first, so the report shows two names.
        for (int j = 0; j < i && !repeated; ++j)
            repeated = std::strcmp(found[j]->GetName(), name) == 0;
        if (repeated) continue;
        report += "\n    ";
        report += name;
    }
    return false;
}
} // namespace vyxplugins_200602
