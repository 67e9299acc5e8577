#pragma once
// A bind or rest pose: one matrix per node. A node appears in a pose once, and two bind poses of
// one manager never give the same node two different matrices.
#include "sdk/base/ZgeMatrix.h"
#include "sdk/scene/ZVyxOwnedProperties.h"
#include "sdk/scene/ZVyxTakeNodeContainer.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZgeMatrix;

class ZVyxNode;
class ZVyxPose;

class ZVyxPoseProperties : public ZVyxOwnedProperties<ZVyxPose>
{
public:
    explicit ZVyxPoseProperties(ZVyxPose* owner) : ZVyxOwnedProperties(owner) {}
    ~ZVyxPoseProperties() override;
    VYX_DECLARE_CLASS_IDENTITY()
};

struct ZVyxPoseEntry : public ZHookAllocated
{
    ZString mNodeName;
    ZgeMatrix mMatrix;
    bool mLocal = false;
    ZVyxNode* mNode = nullptr; // not owned
};

class ZVyxPose : public ZVyxTakeNodeContainer
{
public:
    ZVyxPose(ZVyxSdkManager* manager, const ZString& name, bool isBindPose);
    ~ZVyxPose() override;

    void PrepareForDestroy() override;
    int GetObjectType() const override { return eVyxObjectPose; }
    ZObject* GetPropertyHandler() const override { return mProperties; }
    ZString GetTypeName() const override { return ZString(mType == 'b' ? "BindPose" : "RestPose"); }
    void InitTakeNodeChannels(ZVyxTakeNode* takeNode) override;
    ZVyxProperty* CreatePropertyHandle(ZProperty* property) override;

    bool IsRestPose() const { return mType == 'r'; }
    bool IsBindPose() const { return mType == 'b'; }
    int GetCount() const { return mEntries.GetCount(); }
    // The entry's index: the one already there for the node with the same matrix, or a new one;
    // -1 (nothing changed) when this pose, or for a bind pose another bind pose of the manager,
    // holds the node with a different matrix.
    int Add(const char* nodeName, ZVyxNode* node, const ZgeMatrix& matrix, bool local);
    void Remove(int index);
    ZVyxPoseEntry* GetEntry(int index) const { return mEntries.GetAt(index); }
    // Neutral answers for a bad index: "", null, the identity, false.
    const char* GetNodeName(int index) const;
    void SetNodeName(int index, const char* name);
    ZVyxNode* GetNode(int index) const;
    const ZgeMatrix& GetMatrix(int index) const;
    bool IsLocalMatrix(int index) const;
    int Find(const char* nodeName) const;
    // Drops the node pointer of every entry that holds it; the entries keep their names.
    void ForgetNode(const ZVyxNode* node);

    // True unless the first entry of that node (or, without node, of that name) has another
    // matrix; position is that entry's index, -1 when there is none.
    bool CheckEntry(const char* nodeName, const ZVyxNode* node, const ZgeMatrix& matrix, int& position) const;
    bool CheckEntryInBindPoses(const char* nodeName, const ZVyxNode* node, const ZgeMatrix& matrix, int& position) const;

    // Over every pose of every scene of the manager: the poses that hold an entry of that name and
    // the index of the first such entry in each; true when at least one was found.
    static bool FindPosesWithNode(ZVyxSdkManager* manager, const char* nodeName,
                                  ZDynamicArrayTemplate<ZVyxPose*>& poses, ZDynamicArrayTemplate<int>& indices);
    static bool FindBindPosesWithNode(ZVyxSdkManager* manager, const char* nodeName,
                                      ZDynamicArrayTemplate<ZVyxPose*>& poses, ZDynamicArrayTemplate<int>& indices);
    static bool FindRestPosesWithNode(ZVyxSdkManager* manager, const char* nodeName,
                                      ZDynamicArrayTemplate<ZVyxPose*>& poses, ZDynamicArrayTemplate<int>& indices);

    ZErrorStatus& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetErrorCode(); }
    const char* GetLastErrorString() const { return mError.GetErrorText(); }

private:
    // kind 0 every pose, 'b' bind poses, 'r' rest poses.
    static bool FindPoses(ZVyxSdkManager* manager, const char* nodeName, char kind,
                          ZDynamicArrayTemplate<ZVyxPose*>& poses, ZDynamicArrayTemplate<int>& indices);

    ZVyxPoseProperties* mProperties = nullptr;
    ZErrorStatus mError;
    char mType;
    ZDynamicArrayTemplate<ZVyxPoseEntry*> mEntries{16};
};
} // namespace vyxplugins_200602
