/*
 * Recognizes the extra root nodes of a scene by name and, for an import, sorts them into two lists
 * of node addresses, excluded and dropped. PrepareRoots fills the lists and puts the host's
 * conversion on the parent, so it has to run before AcceptNode or IsDroppedRoot can give a useful
 * answer. Those two are plain lookups in the lists.
 */
#include "sdk/formats/vyx/ZVyxPluginBase.h"

#include "sdk/scene/ZVyxNode.h"

#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
constexpr double kIdentityTolerance = 0.0001;

bool IsNearIdentity(const ZgeAffineMatrix& matrix)
{
    const ZgeAffineMatrix identity;
    return ZgeMatrixCompare(matrix.mData, identity.mData, kIdentityTolerance) == 0;
}
} // namespace

ZVyxPluginBase::ZVyxPluginBase() : mRootName("Vyx_Root") {}

ZVyxPluginBase::~ZVyxPluginBase() = default;

bool ZVyxPluginBase::IsOtherRootNode(ZVyxNode*)
{
    return false;
}

bool ZVyxPluginBase::IsRootNode(ZVyxNode* node)
{
    if (!node) return false;
    if (std::strstr(node->GetName(), mRootName.Buffer())) return true;
    return IsOtherRootNode(node);
}

ZVyxPluginImportBase::~ZVyxPluginImportBase() = default;

bool ZVyxPluginImportBase::IsDroppedRoot(ZVyxNode* node)
{
    return IsRootNode(node) && mDropped.Find(node) >= 0;
}

bool ZVyxPluginImportBase::AcceptNode(ZVyxNode* node)
{
    if (mExcluded.Find(node) >= 0) return false;
    return !IsDroppedRoot(node);
}

void ZVyxPluginImportBase::SetRootTransform(ZVyxNode* node, const ZgeAffineMatrix& matrix, bool)
{
    if (!node) return;
    node->SetDefaultLclTranslation(matrix.GetT());
    node->SetDefaultLclRotation(matrix.GetR());
    node->SetDefaultLclScaling(matrix.GetS());
    node->GetGlobalFromDefaultTake();
}

void ZVyxPluginImportBase::PrepareRoots(ZVyxNode* parent)
{
    if (!parent) return;
    ZgeAffineMatrix conversion;
    GetConversionMatrix(conversion);
    const bool identity = IsNearIdentity(conversion);
    ZDynamicArrayTemplate<ZVyxNode*> roots(16);
    for (int i = 0; i < parent->GetChildCount(); ++i)
        if (ZVyxNode* child = parent->GetChild(i); IsRootNode(child)) roots.Add(child);
    mExcluded.Clear();
    for (ZVyxNode* root : roots)
    {
        // With a conversion that scales by 0.01 and a root scaled by 100, the product is the
        // identity: the root is dropped and its children are excluded. A root without a transform
        // leaves 0.01, far outside the tolerance, and is excluded itself.
        const ZgeAffineMatrix combined = conversion * root->GetGlobalFromDefaultTake();
        if (IsNearIdentity(combined))
        {
            for (int i = 0; i < root->GetChildCount(); ++i)
                mExcluded.Add(root->GetChild(i));
            mDropped.Add(root);
        }
        else
            mExcluded.Add(root);
    }
    SetRootTransform(parent, conversion, identity);
}
} // namespace vyxplugins_200602
