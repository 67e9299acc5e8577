/*
 * Represents a deformer as either a skin or a cluster, chosen once in the constructor from the
 * type name. The type decides which properties object is created, and that object supplies the
 * type name and the animatable channels. For a cluster, CopyFromLink replaces the file fields with
 * the data of a link. SetSceneRoot keeps the deformer listed in one root at a time.
 */
#include "sdk/scene/ZVyxDeformer.h"

#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxNodeProperties.h"
#include "sdk/scene/ZVyxSceneClasses.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <strings.h>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
const char* const kDeformerErrors[] = {"Error"};

ZPropertyObjectList* CreateModelList(ZObject* owner, const char* name)
{
    ZPropertyObjectList* list =
        CreateObjectListProperty(owner, name, false, ZClassIdOf_ZVyxNodeProperties, 1, ZPlug::kAcceptsSources, 0);
    if (list) list->SetFilter(ZClassInfoTable::GetFilter(ZClassIdOf_ZVyxNodeProperties), 0);
    return list;
}
} // namespace

VYX_DEFINE_CLASS_IDENTITY(ZVyxDeformerProperties, ZVyxPropertyHandler, ZClassIdOf_ZVyxDeformerProperties,
                          ZClassInfoOf_ZVyxDeformerProperties)

ZVyxDeformerProperties::~ZVyxDeformerProperties()
{
    // The skin and cluster destructors call TearDown too, so it runs twice for one object and has
    // to tolerate the second call.
    TearDown();
}

int ZVyxDeformerProperties::GetDeformerType() const
{
    return mOwner ? mOwner->GetDeformerType() : 0;
}

ZVyxClusterDeformerProperties::ZVyxClusterDeformerProperties(ZVyxDeformer* owner) : ZVyxDeformerProperties(owner)
{
    mSrcModel = CreateModelList(this, "SrcModel");
    mSrcModelReference = CreateModelList(this, "SrcModelReference");
}

ZVyxDeformer::ZVyxDeformer(ZVyxSdkManager* manager, const char* name, const char* typeName)
    : ZVyxTakeNodeContainer(manager, name, &mError), mError(kDeformerErrors, 1)
{
    // The null test comes first because strcasecmp needs a real string; a null type name therefore
    // makes a skin.
    if (typeName && strcasecmp(typeName, "cluster") == 0)
    {
        mDeformerType = eCLUSTER;
        mProperties = new ZVyxClusterDeformerProperties(this);
    }
    else
    {
        mDeformerType = eSKIN;
        mProperties = new ZVyxSkinDeformerProperties(this);
    }
    if (mProperties) mProperties->SetName(GetName());
    // InitTakeNodeChannels adds nothing while mProperties is null, so the default take is created
    // after the properties.
    CreateDefaultTakeNode();
}

ZVyxDeformer::~ZVyxDeformer()
{
    DestroyOwnProperties(mProperties);
}

void ZVyxDeformer::PrepareForDestroy()
{
    if (mProperties) mProperties->Unlink();
}

ZString ZVyxDeformer::GetTypeName() const
{
    return ZString(mProperties ? mProperties->GetDeformerTypeName() : "");
}

ZStringList ZVyxDeformer::GetTypeFlags() const
{
    ZStringList flags;
    flags.Add("Deformer");
    return flags;
}

void ZVyxDeformer::InitTakeNodeChannels(ZVyxTakeNode* takeNode)
{
    // Without properties there is nothing to take channels from, and the take stays as it is.
    if (!mProperties) return;
    AddAnimatableChannels(mProperties, takeNode);
}

ZVyxProperty* ZVyxDeformer::CreatePropertyHandle(ZProperty* property)
{
    return GetSdkManager() ? GetSdkManager()->CreateProperty(property) : nullptr;
}

void ZVyxDeformer::CopyFromLink(ZVyxLink* link)
{
    if (!link || mDeformerType != eCLUSTER) return;
    mLinkMode = link->GetLinkMode();
    mUserDataId = link->GetUserDataID();
    mUserData = link->GetUserData();
    mIndices.Clear();
    mWeights.Clear();
    const int count = link->GetControlPointIndicesCount();
    // Indices and weights are parallel: entry i of one belongs to entry i of the other. If either
    // array cannot be sized, both are emptied, so their counts never differ; the matrices below
    // are copied in either case.
    if (mIndices.SetCount(count) >= 0 && mWeights.SetCount(count) >= 0)
        for (int i = 0; i < count; ++i)
        {
            mIndices[i] = link->GetControlPointIndices()[i];
            mWeights[i] = link->GetControlPointWeights()[i];
        }
    else
    {
        mIndices.Clear();
        mWeights.Clear();
    }
    mTransformParentSet = link->IsTransformParentSet();
    mTransform = ZgeMatrix(link->GetTransformMatrix());
    mTransformLink = ZgeMatrix(link->GetTransformLinkMatrix());
    mTransformAssociateModel = ZgeMatrix(link->GetTransformAssociateModelMatrix());
    mTransformParent = ZgeMatrix(link->GetTransformParentMatrix());
}

bool ZVyxDeformer::SetSceneRoot(ZVyxSceneRoot* root)
{
    // Setting the same root again must not list the deformer twice. On a real change it leaves the
    // old root before it joins the new one, and a null root just removes it.
    if (root == mSceneRoot) return true;
    if (mSceneRoot) mSceneRoot->RemoveDeformer(this);
    mSceneRoot = root;
    if (root) root->AddDeformer(this);
    return true;
}

int ZVyxDeformer::GetClassId()
{
    return ZClassIdOf_ZVyxDeformerProperties;
}
} // namespace vyxplugins_200602
