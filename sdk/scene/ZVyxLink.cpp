/*
 * Holds one bone's share of a skin: control point indices with their weights, the linked nodes
 * with their names, and the bind matrices split into parts. Index i and weight i form one pair, so
 * code that adds, drops or copies points has to change both lists together. Reset defines the
 * empty state, and both CopyFrom methods start from it before filling in fields.
 */
#include "sdk/scene/ZVyxLink.h"

#include "sdk/scene/ZVyxDeformer.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxNode.h"

#include <strings.h>

namespace vyxplugins_200602
{
void ZVyxLinkMatrix::Set(const ZgeAffineMatrix& matrix)
{
    mT = matrix.GetT();
    mR = matrix.GetR();
    mS = matrix.GetS();
}

void ZVyxLink::Reset()
{
    mLinkNode = nullptr;
    mLinkNodeName = "";
    mAssociateModel = nullptr;
    mAssociateModelName = "";
    mUserDataId = "";
    mUserData = "";
    mMode = eADDITIVE;
    mTransform.Reset();
    mTransformLink.Reset();
    mTransformAssociateModel.Reset();
    mTransformParent.Reset();
    mParentSet = false;
    mIndices.Clear();
    mWeights.Clear();
}

// The name is a snapshot: renaming the node later does not change it, unlike the associate model's
// name, which is read again on request.
void ZVyxLink::SetLink(ZVyxNode* node)
{
    if (!node) return;
    mLinkNode = node;
    mLinkNodeName = node->GetName();
}

void ZVyxLink::SetAssociateModel(ZVyxNode* node)
{
    mAssociateModel = node;
    mAssociateModelName = node ? node->GetName() : "";
}

ZString ZVyxLink::GetAssociateModelName()
{
    if (mAssociateModel) mAssociateModelName = mAssociateModel->GetName();
    return mAssociateModelName;
}

void ZVyxLink::SetUserData(const char* id, const char* value)
{
    mUserDataId = id ? id : "";
    mUserData = value ? value : "";
}

// Case is ignored, so data stored under Key is also found by KEY.
ZString ZVyxLink::GetUserDataByID(const char* id) const
{
    return id && strcasecmp(id, mUserDataId.Buffer()) == 0 ? mUserData : ZString("");
}

void ZVyxLink::AddControlPointIndex(int index, double weight)
{
    if (index < 0) return;
    const int at = mIndices.GetCount();
    if (ResizeGrowing(mIndices, at + 1) < 0) return;
    // If the weights cannot grow, the indices return to their old count so that the lists stay
    // equally long.
    if (ResizeGrowing(mWeights, at + 1) < 0)
    {
        mIndices.SetCount(at);
        return;
    }
    mIndices[at] = index;
    mWeights[at] = weight;
}

void ZVyxLink::KeepControlPointsBelow(int count)
{
    // Compacts in place: kept never passes i, so no unread pair is overwritten. Indices 0, 5, 2
    // with count 3 become 0, 2.
    int kept = 0;
    for (int i = 0; i < mIndices.GetCount(); ++i)
        if (mIndices[i] < count)
        {
            mIndices[kept] = mIndices[i];
            mWeights[kept++] = mWeights[i];
        }
    // Only the points go: the link's user data belongs to the link, not to them.
    mIndices.SetCount(kept);
    mWeights.SetCount(kept);
}

void ZVyxLink::CopyFrom(const ZVyxLink& other)
{
    // Reset would otherwise wipe the source before it is read.
    if (&other == this) return;
    Reset();
    // A link name held without a node is not carried over.
    if (other.mLinkNode)
    {
        mLinkNode = other.mLinkNode;
        mLinkNodeName = other.mLinkNode->GetName();
    }
    mAssociateModel = other.mAssociateModel;
    mAssociateModelName = other.mAssociateModel ? other.mAssociateModelName : ZString("");
    mUserDataId = other.mUserDataId;
    mUserData = other.mUserData;
    mMode = other.mMode;
    mTransform = other.mTransform;
    mTransformLink = other.mTransformLink;
    mTransformAssociateModel = other.mTransformAssociateModel;
    mTransformParent = other.mTransformParent;
    mParentSet = other.mParentSet;
    mIndices = other.mIndices;
    mWeights = other.mWeights;
}

void ZVyxLink::CopyFrom(const ZVyxDeformerProperties* properties)
{
    // Null properties or another deformer type therefore leave an empty link.
    Reset();
    const ZVyxDeformer* cluster = properties ? properties->GetDeformer() : nullptr;
    if (!cluster || cluster->GetDeformerType() != ZVyxDeformer::eCLUSTER) return;
    mMode = static_cast<ELinkMode>(cluster->mLinkMode);
    mUserDataId = cluster->mUserDataId;
    mUserData = cluster->mUserData;
    mIndices = cluster->mIndices;
    mWeights = cluster->mWeights;
    SetTransformMatrix(ZgeAffineMatrix(cluster->mTransform));
    SetTransformLinkMatrix(ZgeAffineMatrix(cluster->mTransformLink));
    SetTransformAssociateModelMatrix(ZgeAffineMatrix(cluster->mTransformAssociateModel));
    SetTransformParentMatrix(ZgeAffineMatrix(cluster->mTransformParent));
    // Has to follow SetTransformParentMatrix, which sets the flag to true even when the cluster's
    // own flag is false.
    mParentSet = cluster->mTransformParentSet;
}
} // namespace vyxplugins_200602
