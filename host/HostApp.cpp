/*
 * Keeps the one process-wide host and the scene state behind it: a node tree with transforms, a
 * class directory, published interfaces, units, progress and mode logs. GetCOREInterface makes the
 * host on first use, and its constructor fills the directory through AddBuiltInClasses. Lookups,
 * selection and transforms all work on the tree, where a parent owns its children and each child
 * keeps a plain pointer back. SetAddOn switches a named add-on by changing the directory and the
 * published list together. Every suspend call needs its matching resume, since the earlier state
 * is stacked or counted.
 */
#include "host/HostApp.h"
#include "host/HostLimbra.h"
#include "host/HostWalkon.h"

#include <algorithm>
#include <iterator>

namespace orvhost
{
namespace
{
// Returns the holder by reference so that ResetHostForTests can replace the host itself.
std::unique_ptr<Interface>& TheHost()
{
    static std::unique_ptr<Interface> host;
    return host;
}

// The root is passed over, so its own name "Scene Root" never matches it.
INode* FindIn(INode* node, const std::string& name)
{
    INode* found = nullptr;
    VisitNodes(node, [&](INode* n) {
        if (!n->IsRootNode() && n->GetName() == name) found = n;
        return found == nullptr;
    });
    return found;
}

// Centimetres in one unit of each host unit type; a generic unit counts as one.
double CentimetresPerUnit(int type)
{
    // Indexed by unit type; the fallback of 1.0 also keeps GetMasterScale from dividing by zero.
    static const double kSizes[] = {2.54, 30.48, 160934.4, 0.1, 1.0, 100.0, 100000.0};
    return type >= 0 && type < 7 ? kSizes[type] : 1.0;
}

void CollectSelected(INode* node, std::vector<INode*>& out)
{
    VisitNodes(node, [&](INode* n) {
        if (n->selected) out.push_back(n);
        return true;
    });
}
} // namespace

void Modifier::DisableMod()
{
    // The notification count rises on every call, even when the bit is already set.
    flags |= 0x20;
    ++changeNotifications;
}

void Modifier::EnableMod()
{
    flags &= ~0x20u;
    ++changeNotifications;
}

DerivedObject::DerivedObject(std::shared_ptr<HostObject> base)
    : HostObject(2, Class_ID{0x1C6C7A0B, 0}), mBase(std::move(base))
{
}

INode::~INode()
{
    // Each node below is freed once its own children have been moved out here.
    std::vector<std::unique_ptr<INode>> pending = std::move(mChildren);
    while (!pending.empty()) {
        std::unique_ptr<INode> n = std::move(pending.back());
        pending.pop_back();
        for (auto& child : n->mChildren)
            pending.push_back(std::move(child));
        // Drops the emptied pointers so that n's own destructor finds nothing to walk; a deep
        // chain is thus freed by this loop and not by nested destructor calls.
        n->mChildren.clear();
    }
}

// The child must not be null. The returned pointer is only borrowed: this node owns the child
// until TakeChild moves it out.
INode* INode::AddChild(std::unique_ptr<INode> child)
{
    child->mParent = this;
    mChildren.push_back(std::move(child));
    return mChildren.back().get();
}

std::unique_ptr<INode> INode::TakeChild(int i)
{
    if (i < 0 || i >= NumberOfChildren()) return nullptr;
    std::unique_ptr<INode> child = std::move(mChildren[size_t(i)]);
    mChildren.erase(mChildren.begin() + i);
    // Without this a detached node would still take its old parent's transform in GetNodeTM.
    child->mParent = nullptr;
    return child;
}

Matrix3 INode::GetNodeTM(TimeValue t) const
{
    // From the top down, each local transform before its parent's world one: the products are
    // the same as the nested ones, without a stack frame per level. The chain of a usual depth
    // stays on the stack: an import asks for a world per node made.
    size_t depth = 0;
    for (const INode* n = this; n; n = n->mParent)
        ++depth;
    const INode* onStack[64];
    std::vector<const INode*> onHeap;
    const INode** chain = onStack;
    if (depth > std::size(onStack)) {
        onHeap.resize(depth);
        chain = onHeap.data();
    }
    size_t at = 0;
    for (const INode* n = this; n; n = n->mParent)
        chain[at++] = n;
    auto local = [t](const INode* n) { return n->mTm ? n->mTm->GetValue(t) : Matrix3(); };
    Matrix3 world = local(chain[depth - 1]);
    // With depth 3 the chain holds this, parent, top. World starts as the top's local, then i = 1
    // multiplies the parent's in on the left and i = 0 this node's. A node with no parent skips
    // the loop.
    for (size_t i = depth - 1; i-- > 0;)
        world = local(chain[i]) * world;
    return world;
}

Matrix3 INode::GetObjectTM(TimeValue t) const
{
    Matrix3 offset = MatrixFromTRS(objOffsetPos, objOffsetRot, objOffsetScale);
    // The object offset stands on the left, so it applies inside the node's own space, before the
    // node's world transform.
    return offset * GetNodeTM(t);
}

const ClassEntry* ClassDirectory::FindClassEntry(SClass_ID s, Class_ID id) const
{
    // The result points into the directory's own entry and dangles once that entry is removed.
    for (const ClassEntry& e : mEntries)
        if (e.superClass == s && e.id == id) return &e;
    return nullptr;
}

void ClassDirectory::AddClass(SClass_ID s, Class_ID id, std::string name)
{
    // A pair already listed keeps its first name: switching on "morph" leaves the built-in
    // "Morpher" entry as it is.
    if (!FindClassEntry(s, id)) mEntries.push_back(ClassEntry{s, id, std::move(name)});
}

bool ClassDirectory::RemoveClass(SClass_ID s, Class_ID id)
{
    auto it = std::find_if(mEntries.begin(), mEntries.end(),
                           [&](const ClassEntry& e) { return e.superClass == s && e.id == id; });
    if (it == mEntries.end()) return false;
    mEntries.erase(it);
    return true;
}

Interface::Interface() : mRoot(std::make_unique<INode>("Scene Root"))
{
    AddBuiltInClasses(mClasses);
}

void Interface::GetMasterUnitInfo(int* type, double* scale) const
{
    if (type) *type = unitType;
    if (scale) *scale = unitScale;
}

double Interface::GetMasterScale(int type) const
{
    // Host units expressed in the asked type: with unit type 1 and scale 1.0, type 4 gives 30.48
    // and type 0 gives 30.48 / 2.54 = 12.
    return unitScale * CentimetresPerUnit(unitType) / CentimetresPerUnit(type);
}

void Interface::PublishInterface(Interface_ID id, void* impl)
{
    // Removing the old entry first keeps one entry per id, so the latest pointer wins. The host
    // doesn't own impl.
    UnpublishInterface(id);
    mPublished.emplace_back(id, impl);
}

void* Interface::GetPublishedInterface(Interface_ID id) const
{
    for (const auto& p : mPublished)
        if (p.first == id) return p.second;
    return nullptr;
}

void Interface::UnpublishInterface(Interface_ID id)
{
    std::erase_if(mPublished, [&](const auto& p) { return p.first == id; });
}

INode* Interface::FindNode(const std::string& name) const
{
    return FindIn(mRoot.get(), name);
}

void Interface::ClearSelection()
{
    for (INode* n : GetSelection())
        n->selected = false;
}

std::vector<INode*> Interface::GetSelection() const
{
    std::vector<INode*> out;
    CollectSelected(mRoot.get(), out);
    return out;
}

void Interface::ProgressStart(const std::string& title)
{
    ++progressDepth;
    progressLog.push_back("start " + title);
}

void Interface::ProgressUpdate(int percent, const std::string& text)
{
    lastPercent = percent;
    progressLog.push_back("update " + std::to_string(percent) + " " + text);
}

void Interface::ProgressEnd()
{
    if (progressDepth > 0) --progressDepth;
    progressLog.push_back("end");
}

void Interface::SuspendAnimate()
{
    modeLog.push_back("SuspendAnimate");
    // Stacking the state lets suspends nest: starting from on, two suspends push true then false,
    // and two resumes restore false then true.
    mSuspended.push_back(mAnimate);
    mAnimate = false;
}

void Interface::ResumeAnimate()
{
    modeLog.push_back("ResumeAnimate");
    // A resume with nothing stacked is only counted and leaves the animate state alone;
    // ResumeSetKeyMode adds to the same counter.
    if (mSuspended.empty()) {
        ++unmatchedResumes;
        return;
    }
    mAnimate = mSuspended.back();
    mSuspended.pop_back();
}

void Interface::SuspendSetKeyMode()
{
    modeLog.push_back("SuspendSetKeyMode");
    ++mSetKeySuspends;
}

void Interface::ResumeSetKeyMode()
{
    modeLog.push_back("ResumeSetKeyMode");
    if (mSetKeySuspends == 0)
        ++unmatchedResumes;
    else
        --mSetKeySuspends;
}

// Replacing the root frees the whole tree, so node pointers held from before dangle. The class
// directory and published interfaces are left as they were, so add-ons stay switched on.
void Interface::ResetScene()
{
    mAnimate = false;
    mSuspended.clear();
    mSetKeySuspends = 0;
    modeLog.clear();
    redrawLog.clear();
    unmatchedResumes = 0;
    mRoot = std::make_unique<INode>("Scene Root");
    mTime = 0;
    mRange = Interval{0, kNewRangeEnd};
    mFrameRate = kNewFrameRate;
    unitType = 1;
    unitScale = 1.0;
    ambient = Point3(0, 0, 0);
    renderWidth = 640;
    renderHeight = 480;
    scenePath.clear();
    for (auto& slot : mtlEditorSlots)
        slot.reset();
    for (auto& directory : directories)
        directory.clear();
    progressDepth = 0;
    lastPercent = 0;
    progressLog.clear();
}

Interface* GetCOREInterface()
{
    auto& host = TheHost();
    if (!host) host = std::make_unique<Interface>();
    return host.get();
}

void* GetCOREInterface(Interface_ID id)
{
    return GetCOREInterface()->GetPublishedInterface(id);
}

void ResetHostForTests()
{
    // Destroys the previous host, so pointers from GetCOREInterface must be fetched again. The
    // walkon and limbra state is reset separately because a new Interface doesn't touch it.
    TheHost() = std::make_unique<Interface>();
    GetWalkonAddOn().Clear();
    InstallLimbraScripts(false);
}

void AddBuiltInClasses(ClassDirectory& dir)
{
    dir.AddClass(0x10, Class_ID{9, 0}, "Editable Mesh");
    dir.AddClass(0x10, Class_ID{0x76A11646, 313008891u}, "NURBS Surface");
    dir.AddClass(0x810, Class_ID{0x17BB6854, 0xA5CBA2A3}, "Morpher");
}
} // namespace orvhost

namespace orvhost
{
namespace
{
struct AddOn
{
    const char* name;
    SClass_ID superClass;
    Class_ID id;
    bool publishes;
    Interface_ID published;
};
// The walkon row has publishes off because SetAddOn leaves that step to PublishWalkonAddOn. The
// morph row shares its ids with the built-in Morpher, so switching it off removes that entry too.
constexpr AddOn kAddOns[] = {
    {"limbra", 0x1020, {0x4E224FDE, 0x4F0D34CD}, true, {0x4E224F00, 0x4F0D3400}},
    {"walkon", 0x1020, {0x51DE2C25, 0x032E3F63}, false, {}},
    {"morph", 0x810, {0x17BB6854, 0xA5CBA2A3}, false, {}},
};
// What a published add-on interface points at; the stand-in offers no operations on it.
InterfaceServer gAddOnInterface;
} // namespace

// An unknown name returns false and changes nothing. Switching on twice is harmless to the lists:
// AddClass skips the duplicate and PublishInterface replaces its entry.
bool SetAddOn(Interface* host, const std::string& name, bool on)
{
    for (const AddOn& a : kAddOns) {
        if (name != a.name) continue;
        if (on) {
            host->GetDllDir().AddClass(a.superClass, a.id, a.name);
            if (a.publishes) host->PublishInterface(a.published, &gAddOnInterface);
        } else {
            host->GetDllDir().RemoveClass(a.superClass, a.id);
            if (a.publishes) host->UnpublishInterface(a.published);
        }
        if (name == "walkon") PublishWalkonAddOn(host, on);
        if (name == "limbra") InstallLimbraScripts(on);
        return true;
    }
    return false;
}
} // namespace orvhost
