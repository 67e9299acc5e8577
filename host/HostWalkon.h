#pragma once
// The stand-in of the Walkon add-on: skeletons driven by its controllers, the rig data it keeps
// for each skeleton (element matrices, root keys, element key records, frame lists) and the
// export interface through which the plug-in reads them. Records are typed, not byte layouts.
#include "host/HostApp.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orvhost
{
inline constexpr Interface_ID kWalkonExportInterface{0x36D35062, 0x080F5B2F};
// The controller classes of a skeleton's root, of its other elements and of a driven node.
inline constexpr Class_ID kWalkonRootControl{0x9156, 0};
inline constexpr Class_ID kWalkonElementControl{0x9154, 0};
inline constexpr Class_ID kWalkonDrivenControl{0x3011, 0};

// The values of the rig's description block the plug-in reads.
struct WalkonDescription
{
    int legValue = 0;
    int fingerValue = 0;
    int toeValue = 0;
};

struct WalkonElementMatrix
{
    std::string name;
    Matrix3 tm;
};

// Tension, continuity and bias on the add-on's 0 to 50 scale, 25 neutral.
struct WalkonTcbKey
{
    int frame = 0;
    float tension = 25, continuity = 25, bias = 25;
};
struct WalkonHeightKey : WalkonTcbKey
{
    float height = 0;
};
struct WalkonPlanarKey : WalkonTcbKey
{
    float x = 0, y = 0;
};
struct WalkonRotationKey : WalkonTcbKey
{
    Quat rotation;
};
// Key records A, B and C share this shape; number counts an element's keys from 1.
struct WalkonElementKey : WalkonTcbKey
{
    std::string element;
    int number = 1;
    Point3 translation;
    Quat rotation;
    Point3 scaling{1, 1, 1};
};
struct WalkonFrameList
{
    std::string element;
    std::vector<int> frames;
};

struct WalkonRigData
{
    WalkonDescription description;
    std::vector<WalkonElementMatrix> matrices;
    std::vector<WalkonHeightKey> heightKeys;
    std::vector<WalkonPlanarKey> planarKeys;
    std::vector<WalkonRotationKey> rotationKeys;
    std::vector<WalkonElementKey> keysA, keysB, keysC;
    std::vector<WalkonFrameList> frameLists;

    // The first stored matrix of that name (byte for byte), or null.
    const WalkonElementMatrix* FindMatrix(const std::string& name) const;
    // The frame list of that element, or null.
    const WalkonFrameList* FindFrameList(const std::string& element) const;
};

// The add-on's export interface, in the order of its slots.
class IWalkonExport
{
public:
    virtual ~IWalkonExport() = default;
    virtual void FillRigData(INode* root, WalkonRigData& data, Interface* ip) = 0;
    virtual INode* GetSkeletonRoot(INode* node) = 0;
    // World position and rotation of a node at a frame.
    virtual Point3 GetElementPosition(INode* node, int frame) = 0;
    virtual Quat GetElementRotation(INode* node, int frame, int flag) = 0;
    virtual void GetLimbAndLink(INode* node, int& limb, int& link) = 0;
    virtual bool IsValidElement(INode* node, int limb, int link) = 0;
};

// The add-on's state: which node is which element of which skeleton, each skeleton's rig data
// and the world poses its solver gives at frames (without one, the node's own world transform,
// which the solver keeps from one FillRigData call to the next).
class WalkonAddOn : public IWalkonExport
{
public:
    // The node becomes element (limb, link) of the skeleton under root (the root is its own).
    void AddElement(INode* node, INode* root, int limb, int link);
    void SetRigData(INode* root, WalkonRigData data);
    void SetPose(INode* node, int frame, const Point3& position, const Quat& rotation);
    void Clear();

    void FillRigData(INode* root, WalkonRigData& data, Interface* ip) override;
    INode* GetSkeletonRoot(INode* node) override;
    Point3 GetElementPosition(INode* node, int frame) override;
    Quat GetElementRotation(INode* node, int frame, int flag) override;
    void GetLimbAndLink(INode* node, int& limb, int& link) override;
    bool IsValidElement(INode* node, int limb, int link) override;

    int fillCalls = 0;

private:
    struct Element
    {
        INode* node;
        INode* root;
        int limb, link;
    };
    struct Pose
    {
        INode* node;
        int frame;
        Point3 position;
        Quat rotation;
    };
    const Element* Find(INode* node) const;
    const Pose* FindPose(INode* node, int frame) const;
    // The solver's world transform of a node at a frame, kept from one FillRigData to the next.
    const Matrix3& WorldAt(INode* node, int frame);
    std::vector<Element> mElements;
    std::map<std::pair<INode*, int>, Matrix3> mWorld;
    std::vector<std::pair<INode*, WalkonRigData>> mRigs;
    std::vector<Pose> mPoses;
};

// The one add-on of the process; its interface is published while the "walkon" add-on is on.
WalkonAddOn& GetWalkonAddOn();
void PublishWalkonAddOn(Interface* host, bool on);
} // namespace orvhost
