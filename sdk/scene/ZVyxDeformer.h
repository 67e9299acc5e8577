#pragma once
// The scene object form of a skin deformation: a skin deformer stands for the skin of a geometry,
// a cluster deformer for one cluster of it (the data a link carries). Deformers exist while a file
// is written or read; in memory skinning is held as links.
#include "sdk/base/ZgeMatrix.h"
#include "sdk/object/ZPropertyList.h"
#include "sdk/scene/ZVyxOwnedProperties.h"
#include "sdk/scene/ZVyxTakeNodeContainer.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZgeMatrix;
using vyxplugins_200602_ZBaselib::ZPlugChain;
using vyxplugins_200602_ZBaselib::ZPropertyObjectList;

class ZVyxDeformer;
class ZVyxLink;
class ZVyxSceneRoot;

class ZVyxDeformerProperties : public ZVyxOwnedProperties<ZVyxDeformer>
{
public:
    explicit ZVyxDeformerProperties(ZVyxDeformer* owner) : ZVyxOwnedProperties(owner) {}
    ~ZVyxDeformerProperties() override;
    VYX_DECLARE_CLASS_IDENTITY()

    virtual const char* GetDeformerTypeName() const = 0;

    ZVyxDeformer* GetDeformer() const { return mOwner; }
    // The deformer's type (1 skin, 2 cluster); 0 without deformer.
    int GetDeformerType() const;
};

class ZVyxSkinDeformerProperties : public ZVyxDeformerProperties
{
public:
    explicit ZVyxSkinDeformerProperties(ZVyxDeformer* owner) : ZVyxDeformerProperties(owner) {}
    ~ZVyxSkinDeformerProperties() override { TearDown(); }
    const char* GetDeformerTypeName() const override { return "Skin"; }
};

class ZVyxClusterDeformerProperties : public ZVyxDeformerProperties
{
public:
    explicit ZVyxClusterDeformerProperties(ZVyxDeformer* owner);
    ~ZVyxClusterDeformerProperties() override { TearDown(); }
    const char* GetDeformerTypeName() const override { return "Cluster"; }

    ZPropertyObjectList* GetSrcModel() const { return mSrcModel; }
    ZPropertyObjectList* GetSrcModelReference() const { return mSrcModelReference; }

private:
    ZPropertyObjectList* mSrcModel = nullptr;
    ZPropertyObjectList* mSrcModelReference = nullptr;
};

class ZVyxDeformer : public ZVyxTakeNodeContainer
{
public:
    enum EDeformerType
    {
        eALL = 0,
        eSKIN = 1,
        eCLUSTER = 2,
    };

    // A type name equal to "cluster" in any letter case makes a cluster, anything else a skin.
    ZVyxDeformer(ZVyxSdkManager* manager, const char* name, const char* typeName);
    ~ZVyxDeformer() override;

    void PrepareForDestroy() override;
    int GetObjectType() const override { return eVyxObjectGeneric; }
    ZObject* GetPropertyHandler() const override { return mProperties; }
    ZString GetTypeName() const override;
    ZStringList GetTypeFlags() const override;
    void InitTakeNodeChannels(ZVyxTakeNode* takeNode) override;
    ZVyxProperty* CreatePropertyHandle(ZProperty* property) override;

    int GetDeformerType() const { return mDeformerType; }
    void SetMultiLayer(bool on) { mMultiLayer = on; }
    bool GetMultiLayer() const { return mMultiLayer; }
    // A cluster takes the link's mode, user data, indices, weights and matrices; a skin stays.
    void CopyFromLink(ZVyxLink* link);
    bool SetSceneRoot(ZVyxSceneRoot* root);
    ZVyxSceneRoot* GetSceneRoot() const { return mSceneRoot; }
    // The root clears: the deformer is listed there no more.
    void ForgetSceneRoot() { mSceneRoot = nullptr; }
    ZVyxDeformerProperties* GetProperties() const { return mProperties; }

    static int GetClassId();
    ZErrorStatus& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetErrorCode(); }
    const char* GetLastErrorString() const { return mError.GetErrorText(); }

    // The file fields, read and written by the writers, readers and the scene's conversions.
    double mLinkDeformAccuracy = 50.0;
    int mLinkMode = 0;
    ZString mUserDataId;
    ZString mUserData;
    ZDynamicArrayTemplate<int> mIndices{256};
    ZDynamicArrayTemplate<double> mWeights{256};
    ZgeMatrix mTransform;
    ZgeMatrix mTransformLink;
    ZgeMatrix mTransformAssociateModel;
    ZgeMatrix mTransformParent;
    bool mTransformParentSet = false;

private:
    ZErrorStatus mError;
    ZVyxSceneRoot* mSceneRoot = nullptr;
    ZVyxDeformerProperties* mProperties = nullptr;
    bool mMultiLayer = false;
    int mDeformerType = eSKIN;
};
} // namespace vyxplugins_200602
