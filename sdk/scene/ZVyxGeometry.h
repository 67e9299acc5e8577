#pragma once
// The base of the mesh, NURBS and patch attributes: skin links, blend shapes with a weight channel
// in every take of the node, a pivot that can be baked into the points, and the renaming of shapes
// and their channels between the names in memory and the names in files.
#include "sdk/base/ZErrorStatus.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/scene/ZVyxGeometryBase.h"
#include "sdk/scene/ZVyxTakeNode.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZErrorStatus;
using vyxplugins_200602_ZBaselib::ZgeAffineMatrix;

class ZVyxLink;
class ZVyxShape;
class ZVyxTakeNode;

class ZVyxGeometry : public ZVyxGeometryBase
{
public:
    enum EError
    {
        eParameterOutOfRange = 0,
        eParameterIsNull = 1,
        eMaterialNotFound = 2,
        eMaterialAlreadyAdded = 3,
        eTextureNotFound = 4,
        eTextureAlreadyAdded = 5,
        eShapeAlreadyAdded = 6,
        eShapeNameInvalid = 7,
        eShapeNameAlreadyUsed = 8,
        eNoShapeCurveFound = 9,
        // Shapes and links belong to one node: a shared mesh takes none.
        eSharedByNodes = 10,
        eErrorCount = 11
    };

    explicit ZVyxGeometry(ZVyxSdkManager* manager);
    // Destroys the links and shapes through the manager.
    ~ZVyxGeometry() override;

    void ConnectToNode(ZVyxNode* node) override;
    void DisconnectFromNode() override;
    void TakeNodeAdded(ZVyxTakeNode* takeNode) override;
    void TakeNodeRemoved(ZVyxTakeNode* takeNode) override;

    // Links.
    int GetLinkCount() const { return mLinks.GetCount(); }
    int AddLink(ZVyxLink* link);
    ZVyxLink* GetLink(int index);
    ZVyxLink* RemoveLink(int index);
    void ClearLinks() { mLinks.Clear(); }

    // Shapes.
    int GetShapeCount() const { return mShapes.GetCount(); }
    int AddShape(ZVyxShape* shape, const char* name);
    ZVyxShape* GetShape(int index);
    const char* GetShapeName(int index);
    void ClearShapes();
    ZFCurveNode* GetShapeChannel(ZVyxTakeNode* takeNode, int index);
    ZFCurve* GetShapeChannelCurve(ZVyxTakeNode* takeNode, int index);
    double GetDefaultShapeChannel(int index);
    void SetDefaultShapeChannel(int index, double value);
    // The display colour of the channel of shape index (entry index mod 20).
    static const float* GetShapeChannelColor(int index);

    // Pivot.
    void GetPivot(ZgeAffineMatrix& matrix) const { matrix = mPivot; }
    void SetPivot(const ZgeAffineMatrix& matrix) { mPivot = matrix; }
    void CopyPivot(const ZVyxGeometry& other) { mPivot = other.mPivot; }
    void ResetPivot() { mPivot.SetIdentity(); }
    void ApplyPivot();

    ZErrorStatus& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetErrorCode(); }
    const char* GetLastErrorString() const { return mError.GetErrorText(); }

    // The geometry and its shapes enter another scene root (null: none), or drop the reference
    // without registry work when that root empties its registries.
    void MoveToSceneRoot(ZVyxSceneRoot* root);
    void ForgetSceneRoots();

    void Copy(const ZVyxGeometry& other);
    void CopyLinks(const ZVyxGeometry& other);
    void CopyShapes(const ZVyxGeometry& other);

    // File naming.
    static ZString GetShapeChannelName(const char* shapeName);
    static ZString GetNumberedShapeChannelName(int index);
    static ZString GetNumberedShapeName(int index);
    void RenameShapesForWriting(ZVyxTakeNode* takeNode);
    void RenameShapeForWriting(ZVyxTakeNode* takeNode, int index);
    void RestoreShapeNames(ZVyxTakeNode* takeNode);
    void RestoreShapeName(ZVyxTakeNode* takeNode, int index);
    void ClearSavedShapeNames();
    void ConvertShapeChannels(ZVyxTakeNode* takeNode);
    void ConvertShapeChannel(ZVyxTakeNode* takeNode, int index);

    // Channel upkeep.
    void CreateShapeProperty(const char* name);
    bool CreateShapeChannel(ZVyxTakeNode* takeNode, int index);
    bool RemoveShapeChannel(ZVyxTakeNode* takeNode, int index);

    // The channel of a shape among the take root's direct children: named like it (ignoring
    // case) and of no data type or of "Shape", so the node's own channels are never taken.
    static int FindShapeChannelIndex(const ZFCurveNode* root, const char* name);

private:
    using NameList = ZDynamicArrayTemplate<ZString*>;

    bool CheckShapeIndex(int index);
    // Drops the shapes' channels from the owner's takes, keeping the owner.
    void RemoveChannelsKeepingOwner();
    void DestroyShapeNames();
    ZFCurve* FindDefaultShapeCurve(int index);
    // Replaces the channel at position at of root by one named name holding its content.
    static void RenameChannel(ZFCurveNode* root, int at, const char* name);
    static bool StoreName(NameList& list, int index, const char* name);

    ZDynamicArrayTemplate<ZVyxLink*> mLinks{16};
    ZDynamicArrayTemplate<ZVyxShape*> mShapes{16};
    NameList mShapeNames{16};
    NameList mSavedOldNames{16};
    NameList mSavedShapeNames{16};
    NameList mSavedChannelNames{16};
    ZgeAffineMatrix mPivot;
    ZErrorStatus mError;
};

// The geometry (mesh, NURBS or patch) of a node; null for other attributes.
ZVyxGeometry* GetGeometryOf(ZVyxNodeAttribute* attribute);
// What the node and the scene root ask of a node's attribute when it changes scenes.
void SetSceneRootOfAttribute(ZVyxNodeAttribute* attribute, ZVyxSceneRoot* root);
void ForgetSceneRootOfAttribute(ZVyxNodeAttribute* attribute);
} // namespace vyxplugins_200602
