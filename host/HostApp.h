#pragma once
// A small in-memory stand-in of the Orv host: the scene tree, the class directory, published
// interfaces, time and the few settings the plug-in reads. Not thread-safe: every call comes on
// the host's one user-interface thread.
#include "host/HostMath.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvhost
{
// Time in ticks: 4800 to the second, so that frames at 24, 25, 30 and 60 a second are whole.
using TimeValue = int32_t;
constexpr int kTicksPerSecond = 4800;
constexpr double kSecondsPerTick = 1.0 / kTicksPerSecond;
using SClass_ID = uint32_t;

struct Class_ID
{
    uint32_t a = 0, b = 0;
    bool operator==(const Class_ID&) const = default;
};
struct Interface_ID
{
    uint32_t a = 0, b = 0;
    bool operator==(const Interface_ID&) const = default;
};
struct Interval
{
    TimeValue start = 0, end = 0;
};

class HostObject;
class Mtl;
class ICustAttribContainer;
class AnimControl; // host/HostAnimControl.h

// A host object that answers interfaces by id (controllers, add-on interfaces).
class InterfaceServer
{
public:
    virtual ~InterfaceServer() = default;
    virtual void* GetInterface(Interface_ID) { return nullptr; }
};

// A position/rotation/scale transform controller with one value (keys come later).
class Control : public InterfaceServer
{
public:
    explicit Control(Class_ID id = Class_ID{0x2005, 0}) : mClassId(id) {}
    Class_ID ClassID() const { return mClassId; }
    Point3 position;
    Quat rotation;
    Point3 scale{1, 1, 1};
    // From the sub-controllers where they are set (host/HostControlSlots.h), else the values above.
    Matrix3 GetValue(TimeValue t) const;
    void SetValue(const Matrix3& m);
    std::shared_ptr<AnimControl> sub[4]; // position, rotation, scale, roll
    bool refuseSubControllers = false; // the host refuses new sub-controllers

private:
    Class_ID mClassId;
};

class Modifier
{
public:
    explicit Modifier(Class_ID id) : mClassId(id) {}
    virtual ~Modifier() = default;
    Class_ID ClassID() const { return mClassId; }
    SClass_ID SuperClassID() const { return 0x810; }
    // Bit 0x20 set: switched off.
    uint32_t flags = 0;
    bool IsEnabled() const { return (flags & 0x20) == 0; }
    void DisableMod();
    void EnableMod();
    int changeNotifications = 0;

private:
    Class_ID mClassId;
};

class HostObject
{
public:
    HostObject(SClass_ID sclass, Class_ID id) : mSuper(sclass), mClassId(id) {}
    virtual ~HostObject() = default;
    SClass_ID SuperClassID() const { return mSuper; }
    Class_ID ClassID() const { return mClassId; }
    // Custom attributes (host/HostCustAttrib.h); shared so that this header needs no definition.
    std::shared_ptr<ICustAttribContainer> custAttribs;

private:
    SClass_ID mSuper;
    Class_ID mClassId;
};

// Super-class 2: an object with a modifier stack (index 0 the top) over a base object.
class DerivedObject : public HostObject
{
public:
    explicit DerivedObject(std::shared_ptr<HostObject> base);
    int NumModifiers() const { return int(mModifiers.size()); }
    Modifier* GetModifier(int i) const
    {
        return i >= 0 && i < NumModifiers() ? mModifiers[size_t(i)].get() : nullptr;
    }
    void AddModifier(std::unique_ptr<Modifier> m) { mModifiers.push_back(std::move(m)); }
    // Puts the modifier on top of the stack (index 0).
    void AddModifierOnTop(std::unique_ptr<Modifier> m) { mModifiers.insert(mModifiers.begin(), std::move(m)); }
    HostObject* GetBaseObject() const { return mBase.get(); }

private:
    std::shared_ptr<HostObject> mBase;
    std::vector<std::unique_ptr<Modifier>> mModifiers;
};

// Super-class 0x20: a camera and the state the exporter reads at a time.
class GenCamera : public HostObject
{
public:
    explicit GenCamera(Class_ID id = Class_ID{0x1001, 0}) : HostObject(0x20, id) {}
    float fov = 0.7853982f; // radians
    int fovType = 0;        // 1: the field of view is measured vertically
    bool ortho = false;
    int projection = 0; // 2: orthographic
    bool manualClip = false;
    float hither = 1.0f, yon = 1000.0f;
    std::shared_ptr<AnimControl> fovController;
    float targetDistance = 160.0f;
};

// Super-class 0x30: a light; kind 0 omni, 1 target spot, 2 directional, 3 free spot, 4 target
// directional. Cone angles in degrees.
class GenLight : public HostObject
{
public:
    explicit GenLight(Class_ID id = Class_ID{0x1011, 0}) : HostObject(0x30, id) {}
    int kind = 0;
    bool on = true;
    Point3 color{1, 1, 1};
    float intensity = 1.0f;
    float hotspot = 43.0f, falloff = 45.0f;
    // False: the light cannot give its state.
    bool stateValid = true;
    std::shared_ptr<AnimControl> controllers[4]; // colour, intensity, hot spot, fall-off
};

// Super-class 0x50: a helper (dummy) shown as a box of the given size.
class DummyObject : public HostObject
{
public:
    DummyObject() : HostObject(0x50, Class_ID{0x876234, 0}) {}
    float size = 1.0f;
    Point3 color{0.6f, 0.8f, 1.0f};
};

// The host's bone object class, and the newer bone object with its parameters.
inline constexpr Class_ID kBoneObjectClass{0x008A63C0, 0};
class BoneObject : public HostObject
{
public:
    BoneObject() : HostObject(0x10, Class_ID{0x28BF6E8D, 0x2ECCA840}) {}
    float width = 1.0f, height = 1.0f, taper = 90.0f, length = 10.0f;
};

class ISkinPose;

class INode
{
public:
    explicit INode(std::string name) : mName(std::move(name)) {}
    // Frees the nodes below without a stack frame per level.
    ~INode();
    INode(const INode&) = delete;
    INode& operator=(const INode&) = delete;
    const std::string& GetName() const { return mName; }
    void SetName(std::string n) { mName = std::move(n); }
    INode* GetParentNode() const { return mParent; }
    int NumberOfChildren() const { return int(mChildren.size()); }
    INode* GetChildNode(int i) const
    {
        return i >= 0 && i < NumberOfChildren() ? mChildren[size_t(i)].get() : nullptr;
    }
    INode* AddChild(std::unique_ptr<INode> child);
    // Detaches child i (null out of range); the caller owns it.
    std::unique_ptr<INode> TakeChild(int i);
    bool IsRootNode() const { return mParent == nullptr; }

    Control* GetTMController() const { return mTm.get(); }
    void SetTMController(std::unique_ptr<Control> c) { mTm = std::move(c); }
    HostObject* GetObjectRef() const { return mObject.get(); }
    void SetObjectRef(std::unique_ptr<HostObject> o) { mObject = std::move(o); }
    // Instances: nodes that show one object hold it together.
    void ShareObjectRef(std::shared_ptr<HostObject> o) { mObject = std::move(o); }
    const std::shared_ptr<HostObject>& GetSharedObjectRef() const { return mObject; }
    std::shared_ptr<HostObject> TakeObjectRef() { return std::move(mObject); }

    // The node transform: the controller's value after the parent's; identity without one.
    Matrix3 GetNodeTM(TimeValue t) const;
    Matrix3 GetObjectTM(TimeValue t) const;

    Point3 objOffsetPos;
    Quat objOffsetRot;
    Point3 objOffsetScale{1, 1, 1};
    bool hidden = false;
    bool selected = false;
    // A camera's or light's look-at target; null for none.
    INode* target = nullptr;
    // The node is flagged as a bone (a geometry used as a bone).
    bool boneFlag = false;
    // The node's material; null for none.
    std::shared_ptr<Mtl> material;
    std::shared_ptr<AnimControl> visController;
    int nodeTMSets = 0;
    // The skin pose, made on first request (HostSkinPose.h).
    std::shared_ptr<ISkinPose> skinPose;

private:
    std::string mName;
    INode* mParent = nullptr;
    std::vector<std::unique_ptr<INode>> mChildren;
    std::unique_ptr<Control> mTm;
    std::shared_ptr<HostObject> mObject;
};

// Calls visit(n) on node and every node below it, parents before their children and children
// in order, without a stack frame per level (a tree can be as deep as a file makes it); stops
// at the first call that answers false.
template <typename Node, typename Visit> void VisitNodes(Node* node, Visit&& visit)
{
    std::vector<Node*> pending{node};
    while (!pending.empty()) {
        Node* n = pending.back();
        pending.pop_back();
        if (!visit(n)) return;
        for (int i = n->NumberOfChildren(); i-- > 0;)
            pending.push_back(n->GetChildNode(i));
    }
}

// A node made through the import interface; it stands for a host node.
class ImpNode
{
public:
    explicit ImpNode(INode* node = nullptr) : mNode(node) {}
    INode* GetINode() const { return mNode; }
    int transformSets = 0;

private:
    INode* mNode;
};

struct ClassEntry
{
    SClass_ID superClass;
    Class_ID id;
    std::string name;
};

class ClassDirectory
{
public:
    const ClassEntry* FindClassEntry(SClass_ID s, Class_ID id) const;
    const ClassEntry* FindClass(SClass_ID s, Class_ID id) const { return FindClassEntry(s, id); }
    void AddClass(SClass_ID s, Class_ID id, std::string name);
    // Removes a class, as if its add-on were not installed.
    bool RemoveClass(SClass_ID s, Class_ID id);
    size_t Count() const { return mEntries.size(); }

private:
    std::vector<ClassEntry> mEntries;
};

class Interface
{
public:
    Interface();
    INode* GetRootNode() const { return mRoot.get(); }
    TimeValue GetTime() const { return mTime; }
    void SetTime(TimeValue t) { mTime = t; }
    Interval GetAnimRange() const { return mRange; }
    void SetAnimRange(Interval r) { mRange = r; }
    int GetFrameRate() const { return mFrameRate; }
    void SetFrameRate(int fps) { mFrameRate = fps; }
    int GetAppID() const { return mAppId; }
    void SetAppID(int id) { mAppId = id; }
    ClassDirectory& GetDllDir() { return mClasses; }
    // Master unit (type) and scale.
    int unitType = 1;
    double unitScale = 1.0;
    // The system unit's type (0 inch, 1 feet, 2 mile, 3 millimeter, 4 centimeter, 5 meter,
    // 6 kilometer; any other type is a generic unit) and its scale.
    void GetMasterUnitInfo(int* type, double* scale) const;
    // One system unit measured in units of the given type (a generic unit counts as a
    // centimetre).
    double GetMasterScale(int type) const;
    Point3 ambient{0, 0, 0};
    int renderWidth = 640, renderHeight = 480;
    std::string scenePath;
    // The host's directories by id (0 to 20); empty for none.
    std::string directories[21];
    // The material editor's 24 slots (host/HostMaterial.h).
    std::shared_ptr<Mtl> mtlEditorSlots[24];

    void PublishInterface(Interface_ID id, void* impl);
    void* GetPublishedInterface(Interface_ID id) const;
    void UnpublishInterface(Interface_ID id);

    // A node found by its name (first in tree order), or null.
    INode* FindNode(const std::string& name) const;
    void ClearSelection();
    std::vector<INode*> GetSelection() const;

    // Progress: nesting and the last update, recorded for tests.
    void ProgressStart(const std::string& title);
    void ProgressUpdate(int percent, const std::string& text);
    void ProgressEnd();
    int progressDepth = 0;
    int lastPercent = 0;
    std::vector<std::string> progressLog;

    // Animate mode: SuspendAnimate saves the mode and switches it off, ResumeAnimate restores
    // the mode saved last; an unmatched resume is counted, not obeyed.
    void AnimateOn() { mAnimate = true; }
    void AnimateOff() { mAnimate = false; }
    bool IsAnimating() const { return mAnimate; }
    void SuspendAnimate();
    void ResumeAnimate();
    size_t AnimateSuspendDepth() const { return mSuspended.size(); }
    int unmatchedResumes = 0;
    // Set-key mode, suspended and resumed in pairs like animate mode.
    void SuspendSetKeyMode();
    void ResumeSetKeyMode();
    // The suspends and resumes of both modes in the order they came, for tests.
    std::vector<std::string> modeLog;
    // View redraws (time, flags): the stand-in has no views, so they are recorded for tests.
    void RedrawViews(TimeValue t, int flags) { redrawLog.emplace_back(t, flags); }
    std::vector<std::pair<TimeValue, int>> redrawLog;

    // Empties the scene and every setting (a "new" scene); the class directory stays.
    void ResetScene();

private:
    // A new scene's: 30 frames a second, frames 0 to 100.
    static constexpr int kNewFrameRate = 30;
    static constexpr TimeValue kNewRangeEnd = 100 * kTicksPerSecond / kNewFrameRate;

    std::unique_ptr<INode> mRoot;
    TimeValue mTime = 0;
    Interval mRange{0, kNewRangeEnd};
    int mFrameRate = kNewFrameRate;
    int mAppId = 1;
    bool mAnimate = false;
    std::vector<bool> mSuspended;
    int mSetKeySuspends = 0;
    ClassDirectory mClasses;
    std::vector<std::pair<Interface_ID, void*>> mPublished;
};

// Calls visit(node, world transform at t) for every node below root, parents first; each
// parent's transform is computed once, not once per descendant.
template <typename Visit> void ForEachWorldTM(INode* root, TimeValue t, Visit&& visit)
{
    struct Item
    {
        INode* node;
        Matrix3 parentTm;
    };
    std::vector<Item> work;
    for (int i = root->NumberOfChildren() - 1; i >= 0; --i)
        work.push_back(Item{root->GetChildNode(i), Matrix3()});
    while (!work.empty()) {
        Item item = work.back();
        work.pop_back();
        Control* c = item.node->GetTMController();
        Matrix3 world = c ? c->GetValue(t) * item.parentTm : item.parentTm;
        visit(item.node, world);
        for (int i = item.node->NumberOfChildren() - 1; i >= 0; --i)
            work.push_back(Item{item.node->GetChildNode(i), world});
    }
}

// The one host (Interface) of the process.
Interface* GetCOREInterface();
// A published add-on interface, or null.
void* GetCOREInterface(Interface_ID id);
// Test hook: a fresh host with the built-in class directory.
void ResetHostForTests();

// The classes the stand-in host knows when it starts (the add-ons installed).
void AddBuiltInClasses(ClassDirectory& dir);
} // namespace orvhost

namespace orvhost
{
// Installs or removes an add-on by its name ("limbra", "walkon" or "morph"): its class and, for
// Limbra, its published interface. False for an unknown name.
bool SetAddOn(Interface* host, const std::string& name, bool on);
} // namespace orvhost
