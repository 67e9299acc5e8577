// Walkon skeletons as VYX characters.
#include "plugin/export/VyxOrvExportCharacters.h"
#include "plugin/common/VyxOrvKeyChannels.h"

#include "plugin/common/VyxOrvVyxSdkManager.h"
#include "plugin/host/HostUtilities.h"
#include "sdk/base/ZgeEuler.h"
#include "sdk/character/ZVyxCharacter.h"
#include "sdk/character/ZVyxMarker.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxTakeNode.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vyxplugins_200602
{
namespace
{
using orvhost::IWalkonExport;
using orvhost::Point3;
using orvhost::Quat;
using orvhost::WalkonElementKey;
using orvhost::WalkonRigData;
using vyxplugins_200602_ZBaselib::ZTime;
using vyxplugins_200602_ZFCurve::ZFCurve;

// Both sizes shape the table and the range check in GetWalkonElement. Fifteen links are just
// enough for five fingers or toes of three links each, the last being 4 * 3 + 2 = 14.
constexpr int kWalkonLimbs = 25;
constexpr int kWalkonLinks = 15;
constexpr float kCharRadToDeg = 57.29578f;
constexpr char kCharacterTake[] = "Take 001";

// Indexed by limb, then by link. A cell that maps to nothing holds a null name and -1 for both
// ids, and the callers test for these values.
struct CharElementTable
{
    VyxOrvWalkonElement at[kWalkonLimbs][kWalkonLinks];
};

// The order counts: the index of a name enters the link, node id and effector id worked out in
// CharElements.
const char* const kFingerNames[5] = {"Thumb", "Index", "Middle", "Ring", "Pinky"};

// Names made once and kept for the life of the module.
const char* CharKeepName(std::vector<std::string>& store, std::string name)
{
    // The returned pointer holds only while the vector does not reallocate, since a short string
    // may keep its characters inside the string object itself.
    store.push_back(std::move(name));
    return store.back().c_str();
}

const CharElementTable& CharElements()
{
    // Reserved up front: the table keeps pointers into these strings.
    static std::vector<std::string> names = [] {
        std::vector<std::string> n;
        // Five fingers or toes, three links and four limbs make 60 names, within the 64 reserved.
        // More than four further names need a larger number here, or pointers already in the table
        // would dangle.
        n.reserve(64);
        return n;
    }();
    static const CharElementTable table = [] {
        CharElementTable t;
        // Each cell gets the blank value first, because the set calls below fill only some of the
        // 25 by 15 cells.
        for (auto& limb : t.at)
            for (auto& e : limb)
                e = VyxOrvWalkonElement{nullptr, -1, -1};
        auto set = [&t](int limb, int link, const char* name, int node, int effector) {
            t.at[limb][link] = VyxOrvWalkonElement{name, node, effector};
        };
        set(0, 0, "LeftShoulder", 11, -1);
        set(0, 1, "LeftArm", 12, 13);
        set(0, 2, "LeftForeArm", 13, 7);
        set(0, 3, "LeftHand", 14, 3);
        set(1, 0, "RightShoulder", 15, -1);
        set(1, 1, "RightArm", 16, 14);
        set(1, 2, "RightForeArm", 17, 8);
        set(1, 3, "RightHand", 18, 4);
        set(4, 0, "LeftUpLeg", 1, 16);
        set(4, 1, "LeftLeg", 2, 5);
        set(4, 2, "LeftAnkle", 3, 1);
        set(4, 3, "LeftFoot", 4, 11);
        set(5, 0, "RightUpLeg", 5, 17);
        set(5, 1, "RightLeg", 6, 6);
        set(5, 2, "RightAnkle", 7, 2);
        set(5, 3, "RightFoot", 8, 12);
        set(8, 0, "Spine0", 9, 9);
        set(8, 1, "Spine1", 10, -1);
        set(8, 2, "Spine2", 29, -1);
        set(8, 3, "Spine3", 30, -1);
        set(8, 4, "Spine4", 31, -1);
        set(10, 0, "Head", 20, 15);
        set(11, 0, "Hips", 0, 0);
        // Limbs 12 to 14 share one name and node id, so their nodes ask for the same character
        // link.
        for (int limb = 12; limb <= 14; ++limb)
            set(limb, 0, "Reference", 67, -1);
        set(16, 0, "Neck", 19, 10);
        set(16, 1, "Neck1", 92, -1);
        set(16, 2, "Neck2", 93, -1);
        set(16, 3, "Neck3", 94, -1);
        set(16, 4, "Neck4", 95, -1);
        set(19, 0, "Prop1", 71, -1);
        set(20, 0, "Prop2", 72, -1);
        set(21, 0, "Prop3", 73, -1);
        for (int f = 0; f < 5; ++f) {
            for (int k = 0; k < 3; ++k) {
                // Three links in a row belong to one finger. With f = 1 and k = 2 the link is 5:
                // the left hand gets LeftIndex3, node 42, effector 21, and the right hand
                // RightIndex3, node 57, effector 27. The three links of a finger share one
                // effector id.
                const int link = f * 3 + k;
                const std::string suffix = std::string(kFingerNames[f]) + char('1' + k);
                set(2, link, CharKeepName(names, "Left" + suffix), 37 + link, 20 + f);
                set(3, link, CharKeepName(names, "Right" + suffix), 52 + link, 26 + f);
                // Toe node ids advance by five per toe, not by three as the finger ids do. With f
                // = 1 and k = 2, LeftFootIndexC gets node 139 and effector 33, and RightFootIndexC
                // gets node 169 and effector 39.
                const std::string toe = std::string("Foot") + kFingerNames[f] + char('A' + k);
                set(6, link, CharKeepName(names, "Left" + toe), 132 + f * 5 + k, 32 + f);
                set(7, link, CharKeepName(names, "Right" + toe), 162 + f * 5 + k, 38 + f);
            }
        }
        return t;
    }();
    return table;
}

// Returns false for a null node before limb and link are written, so a caller may read the two
// only after a true result. For other nodes both start at -1, and the add-on itself decides
// whether the pair it gave is a valid element.
bool CharElementOf(IWalkonExport& walkon, orvhost::INode* node, int& limb, int& link)
{
    if (!node) return false;
    limb = link = -1;
    walkon.GetLimbAndLink(node, limb, link);
    return walkon.IsValidElement(node, limb, link);
}

// Null for a null node or one without character data. The cast is unchecked, so the data on these
// nodes must be a VyxOrvRigData, as ExportCharacters sets it.
VyxOrvRigData* CharRigOf(VyxOrvNode* node)
{
    return node ? static_cast<VyxOrvRigData*>(node->GetCharacterData()) : nullptr;
}

std::string CharNameOf(const ZVyxNode* node)
{
    return node->GetNameWithoutPrefix().Buffer();
}

// The angle is in radians. Axis 0 is x, 1 is y, and any other value is taken as z.
Matrix3 CharAxisRotation(int axis, float angle)
{
    Point3 e;
    (axis == 0 ? e.x : axis == 1 ? e.y : e.z) = angle;
    Matrix3 r;
    orvhost::EulerToQuat(e).MakeMatrix(r);
    return r;
}

// Scales the three axis rows by s; the translation stays.
void CharScaleAxes(Matrix3& m, const Point3& s)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[r][c] *= s[c];
}

struct CharTRS
{
    ZgeTVector t, r, s;
};

// Translation, rotation (Euler XYZ degrees) and scaling of a host transform.
CharTRS CharOffsets(const Matrix3& m)
{
    vyxplugins_200602_ZBaselib::ZgeMatrix z;
    HostToZgeMatrix(z, m);
    CharTRS out;
    // The translation sits in the fourth row, which is why row 3 is read here. The host matrix is
    // converted first because the rotation and scaling helpers below work on the data of a
    // ZgeMatrix.
    out.t = ZgeTVector(z.Get(3, 0), z.Get(3, 1), z.Get(3, 2), 1.0);
    double angles[3], scale[3];
    vyxplugins_200602_ZBaselib::ZgeMatrixGetRotation(angles, z.mData);
    vyxplugins_200602_ZBaselib::ZgeMatrixGetScaling(scale, z.mData);
    out.r = ZgeTVector(angles[0], angles[1], angles[2], 1.0);
    out.s = ZgeTVector(scale[0], scale[1], scale[2], 1.0);
    return out;
}

Matrix3 StoredMatrix(const WalkonRigData& rig, const std::string& name)
{
    const orvhost::WalkonElementMatrix* m = rig.FindMatrix(name);
    return m ? m->tm : Matrix3(); // a missing matrix counts as the identity
}

orvhost::TimeValue CharFrameTicks(int frame)
{
    const int fps = orvhost::GetCOREInterface()->GetFrameRate();
    // Widened to 64 bits before the multiplication, since frame times ticks per second can exceed
    // an int. Frame 45 at 30 frames per second gives one and a half times kTicksPerSecond. A frame
    // rate of zero or less counts as 30.
    return orvhost::TimeValue(int64_t(frame) * orvhost::kTicksPerSecond / (fps > 0 ? fps : 30));
}

ZTime CharFrameTime(int frame)
{
    const int fps = orvhost::GetCOREInterface()->GetFrameRate();
    ZTime t;
    // Must use the same fallback rate as CharFrameTicks, so that a transform read from the host
    // and the key written for it belong to the same moment. Frame 45 at 30 frames per second gives
    // 1.5 seconds.
    t.SetSeconds(double(frame) / double(fps > 0 ? fps : 30));
    return t;
}

float CharTcb(float stored)
{
    // Moves the neutral stored value 25 to 0 and scales the rest: 50 becomes 1 and 0 becomes -1.
    // Values outside that range are not clamped.
    return (stored - 25.0f) * 0.04f;
}

// Links one skeleton to a character and builds its control rig. BuildCharacter drives the work:
// the Link methods set the character links, the two Build walks create control nodes and record
// them, and FillControlNodeTake gives the recorded nodes their curves. Rig data must already be
// attached to the skeleton nodes. The interface and the manager are held by reference and must
// outlive the builder.
class CharacterBuilder
{
public:
    CharacterBuilder(IWalkonExport& walkon, VyxOrvVyxSdkManager& manager) : mWalkon(walkon), mManager(manager) {}

    // Brings the node's stored matrix into its parent's space by multiplying it with the inverse
    // of the parent's matrix. Scale is taken off both first, so a scaled parent does not distort
    // the child's offset. Without a host parent the second factor is the identity.
    Matrix3 GetRigLocalMatrix(VyxOrvNode* node, const VyxOrvRigData& rig)
    {
        Matrix3 n = StoredMatrix(rig.data, CharNameOf(node));
        orvhost::INode* host = node->GetHostNode();
        orvhost::INode* parent = host ? host->GetParentNode() : nullptr;
        Matrix3 p;
        // The parent of the rig's root is read from the host, at time 0, in place of the stored
        // matrices used for the other nodes.
        if (host == rig.root)
            p = parent ? parent->GetNodeTM(0) : Matrix3();
        else if (parent)
            p = StoredMatrix(rig.data, parent->GetName());
        return RemoveScale(n) * orvhost::Inverse(RemoveScale(p));
    }

    // P⁻¹ of the conversion to parent space at a frame: for the skeleton root its host parent's
    // world transform without scale, for other nodes the parent's pose the add-on gives.
    Matrix3 ParentSpaceInverse(VyxOrvNode* node, int frame, const VyxOrvRigData& rig)
    {
        orvhost::INode* host = node->GetHostNode();
        orvhost::INode* parent = host ? host->GetParentNode() : nullptr;
        // Stays the identity when there is no host node or no host parent; a value then passes
        // through ToParentSpace with no change of space.
        Matrix3 p;
        if (host == rig.root) {
            // GetNodeTM wants host ticks, while the add-on's calls below take the frame number
            // itself.
            if (parent) p = RemoveScale(parent->GetNodeTM(CharFrameTicks(frame)));
        } else if (parent) {
            mWalkon.GetElementRotation(parent, frame, 0).MakeMatrix(p);
            p.SetTrans(mWalkon.GetElementPosition(parent, frame));
        }
        return orvhost::Inverse(p);
    }

    // Converts one component in place: it builds a matrix holding only that component, multiplies
    // it by the inverse and picks the same component out of the product. The kind is 't' for
    // translation, 'r' for Euler angles in radians, and anything else for scaling. A full key
    // therefore needs three calls with the same inverse.
    static void ToParentSpace(const Matrix3& parentInverse, Point3& value, char kind)
    {
        Matrix3 m;
        if (kind == 't') {
            m.SetTrans(value);
        } else if (kind == 'r') {
            m = CharAxisRotation(0, value.x) * CharAxisRotation(1, value.y) * CharAxisRotation(2, value.z);
        } else {
            CharScaleAxes(m, value);
        }
        orvhost::AffineParts parts;
        // For a parent that is only moved by (10, 0, 0), the position (12, 5, 0) comes out as (2,
        // 5, 0).
        orvhost::decomp_affine(m * parentInverse, &parts);
        value = kind == 't' ? parts.t : kind == 'r' ? orvhost::QuatToEuler(parts.q) : parts.k;
    }

    void LinkCharacterNodes(VyxOrvNode* node, ZVyxCharacter* character, const Matrix3& incoming);
    VyxOrvNode* LinkCharacterChain(Matrix3 j, VyxOrvNode* node, ZVyxCharacter* character, int stop);
    void BuildEffectors(VyxOrvNode* node, ZVyxCharacter* character, ZVyxNode* controlRig);
    void BuildFkNodes(VyxOrvNode* node, ZVyxCharacter* character, ZVyxNode* fkParent);
    void FillControlNodeTake(VyxOrvNode* skeletonNode, ZVyxNode* controlNode, bool world);
    void BuildCharacter(VyxOrvNode* skeletonRoot, ZVyxCharacter* character, ZVyxNode* rootNode);

private:
    // Pairs a control node with the skeleton node whose motion it is to receive.
    struct ControlRecord
    {
        VyxOrvNode* skeleton;
        ZVyxNode* control;
    };
    // The curves are nine, in the order translation x, y, z, rotation x, y, z, scaling x, y, z,
    // and the index arithmetic in the definitions depends on it. A false result means there is
    // nothing to put on the control node.
    bool FillRigCurves(VyxOrvNode* node, ZFCurve* const* curves, bool world);
    void SampleRigFrame(VyxOrvNode* node, const VyxOrvRigData& rig, ZFCurve* const* curves, int i, int frame);
    void SetLinkOffsets(ZVyxCharacterLink& link, const Matrix3& m)
    {
        const CharTRS trs = CharOffsets(m);
        link.mOffsetT = trs.t;
        link.mOffsetR = trs.r;
        link.mOffsetS = trs.s;
    }

    IWalkonExport& mWalkon;
    VyxOrvVyxSdkManager& mManager;
    // Filled by BuildEffectors and BuildFkNodes, read by BuildCharacter once each walk is done,
    // and cleared by it before and after.
    std::vector<ControlRecord> mEffectors, mFkNodes;
};

// The cast is unchecked, so the children of a skeleton node must all be VyxOrvNode objects.
VyxOrvNode* CharChildOf(ZVyxNode* node, int i)
{
    return static_cast<VyxOrvNode*>(node->GetChild(i));
}

// Walks the skeleton depth first and gives each mapped node a character link. The offsets are the
// stored matrix times incoming, and incoming goes down unchanged, because stored matrices are not
// relative to the parent. Where a chain starts, the children go to LinkCharacterChain, which
// accumulates local matrices from m instead. A node without an id gets no link, but its children
// are still visited.
void CharacterBuilder::LinkCharacterNodes(VyxOrvNode* node, ZVyxCharacter* character, const Matrix3& incoming)
{
    if (!node) return;
    bool chain = false;
    int stop = -1;
    Matrix3 m;
    orvhost::INode* host = node->GetHostNode();
    const char* name = GetElementName(mWalkon, host);
    const int id = GetCharacterNodeId(mWalkon, host);
    if (name && id != -1) {
        ZVyxCharacterLink link;
        link.mNode = node;
        link.mName = name;
        // Without rig data the link is still set, but no offsets are written to it and no chain
        // starts.
        if (const VyxOrvRigData* rig = CharRigOf(node)) {
            m = StoredMatrix(rig->data, host->GetName()) * incoming;
            const Point3 t = m.GetTrans();
            const Point3 lengths(m.GetRow(0).Length(), m.GetRow(1).Length(), m.GetRow(2).Length());
            const int leg = rig->data.description.legValue;
            switch (id) {
            // With legValue 3 the chain starts at node 1, continues through node 2 and stops at
            // node 3, which is then linked from its own stored matrix. With another value node 3
            // belongs to the chain and node 4 is the stop. The right leg does the same with 5 to
            // 8.
            case 1: chain = true, stop = leg == 3 ? 3 : 4; break;
            case 5: chain = true, stop = leg == 3 ? 7 : 8; break;
            // The spine chain runs from node 10 up to the neck, 19, and the neck chain below from
            // node 92 up to the head, 20.
            case 10: chain = true, stop = 19; break;
            case 92: chain = true, stop = 20; break;
            // No stop id is set here, nor for the head and toe cases further down. The stop stays
            // -1, which is also the id of an unmapped node, so such a chain ends at the first node
            // without an id.
            case 12:
            case 16:
                chain = true;
                // Arms take a fixed orientation, keeping their lengths and place.
                m = CharAxisRotation(0, -1.5707963f) * CharAxisRotation(1, 0.0f) *
                    CharAxisRotation(2, id == 16 ? 3.1415925f : 0.0f);
                CharScaleAxes(m, lengths);
                m.SetTrans(t);
                break;
            case 20:
            case 132: case 137: case 142: case 147: case 152:
            case 162: case 167: case 172: case 177: case 182: chain = true; break;
            default: break;
            }
            // Comes after the switch so that the arms store their replaced matrix. The same m is
            // then where the chain below starts.
            SetLinkOffsets(link, m);
        }
        character->SetCharacterLink(id, link, true);
    }
    for (int i = 0; i < node->GetChildCount(); ++i) {
        VyxOrvNode* child = CharChildOf(node, i);
        if (!chain) {
            LinkCharacterNodes(child, character, incoming);
            continue;
        }
        // The chain hands back its stop node without linking it. Walking on from that node with
        // the unchanged incoming starts again from its stored matrix, so what the chain
        // accumulated does not reach past the stop.
        if (VyxOrvNode* resume = LinkCharacterChain(m, child, character, stop)) {
            LinkCharacterNodes(resume, character, incoming);
            break;
        }
    }
}

// The matrix j is passed by value, so sibling branches each accumulate from their own parent's
// matrix. Each node puts its local matrix in front: the first node below the start gets local1 *
// m, the next local2 * local1 * m.
VyxOrvNode* CharacterBuilder::LinkCharacterChain(Matrix3 j, VyxOrvNode* node, ZVyxCharacter* character, int stop)
{
    if (!node) return nullptr;
    orvhost::INode* host = node->GetHostNode();
    const int id = GetCharacterNodeId(mWalkon, host);
    // Tested before any link is set, so the caller can link the stop node by its own rule.
    if (id == stop) return node;
    const char* name = GetElementName(mWalkon, host);
    // In a chain with a real stop id, an unmapped node gets no link and adds nothing to j, but the
    // walk goes on below it.
    if (name && id != -1) {
        ZVyxCharacterLink link;
        link.mNode = node;
        link.mName = name;
        if (const VyxOrvRigData* rig = CharRigOf(node)) {
            j = GetRigLocalMatrix(node, *rig) * j;
            SetLinkOffsets(link, j);
        }
        character->SetCharacterLink(id, link, true);
    }
    VyxOrvNode* result = nullptr;
    for (int i = 0; i < node->GetChildCount(); ++i)
        result = LinkCharacterChain(j, CharChildOf(node, i), character, stop);
    return result;
}

// Effectors hang directly under the control rig, whatever their depth in the skeleton, so their
// default transforms come from the stored matrices as they are and not from GetRigLocalMatrix.
void CharacterBuilder::BuildEffectors(VyxOrvNode* node, ZVyxCharacter* character, ZVyxNode* controlRig)
{
    if (orvhost::INode* host = node->GetHostNode()) {
        const VyxOrvRigData* rig = CharRigOf(node);
        const int id = GetEffectorId(mWalkon, host, rig);
        if (id != -1) {
            ZVyxMarker* marker = mManager.CreateMarker();
            // GetElementName cannot return null here: an effector id other than -1 comes only from
            // a table cell that also has a name. A std::string must not be built from a null
            // pointer.
            const std::string name = std::string(GetElementName(mWalkon, host)) + "_Effector";
            VyxOrvNode* effector = marker ? mManager.CreateBoundNode(name.c_str(), nullptr) : nullptr;
            if (effector) {
                marker->SetLook(ZVyxMarker::eSphere);
                marker->SetType(ZVyxMarker::eIKEffector);
                effector->SetNodeAttribute(marker);
                if (rig) {
                    const CharTRS trs = CharOffsets(StoredMatrix(rig->data, CharNameOf(node)));
                    effector->SetDefaultLclTranslation(trs.t);
                    effector->SetDefaultLclRotation(trs.r);
                    effector->SetDefaultLclScaling(trs.s);
                }
                ZVyxEffectorFlags flags;
                // In the element table, ids 1 and 2 are the ankles and 3 and 4 the hands. All four
                // are active in translation, but only the ankles in rotation. The hips, 0, and the
                // head, 15, share the blue colour with both flags off.
                flags.mTActive = id >= 1 && id <= 4;
                flags.mRActive = id == 1 || id == 2;
                const bool blue = (id >= 0 && id <= 4) || id == 15;
                marker->SetColor(blue ? ZVyxColor(0.25, 0.25, 1.0, 1.0) : ZVyxColor(1.0, 0.25, 0.25, 1.0));
                character->GetControlSet().SetEffector(id, effector, flags, false);
                controlRig->AddChild(effector);
                mEffectors.push_back(ControlRecord{node, effector});
            }
        }
    }
    for (int i = 0; i < node->GetChildCount(); ++i)
        BuildEffectors(CharChildOf(node, i), character, controlRig);
}

// Mirrors the skeleton: the FK node made here becomes the parent of those made for the node's
// children. Default transforms are therefore parent-relative and come from GetRigLocalMatrix. The
// node is handled before its children, so their parent exists by the time they are attached.
void CharacterBuilder::BuildFkNodes(VyxOrvNode* node, ZVyxCharacter* character, ZVyxNode* fkParent)
{
    ZVyxNode* childParent = nullptr;
    if (orvhost::INode* host = node->GetHostNode()) {
        const int id = GetCharacterNodeId(mWalkon, host);
        if (id != -1) {
            const char* name = GetElementName(mWalkon, host);
            ZVyxMarker* marker = mManager.CreateMarker();
            VyxOrvNode* fk = marker ? mManager.CreateBoundNode(name, nullptr) : nullptr;
            if (fk) {
                marker->SetLook(ZVyxMarker::eSphere);
                marker->SetColor(ZVyxColor(1.0, 1.0, 0.0, 1.0));
                fk->SetNodeAttribute(marker);
                if (const VyxOrvRigData* rig = CharRigOf(node)) {
                    const CharTRS trs = CharOffsets(GetRigLocalMatrix(node, *rig));
                    fk->SetDefaultLclTranslation(trs.t);
                    fk->SetDefaultLclRotation(trs.r);
                    fk->SetDefaultLclScaling(trs.s);
                }
                character->GetControlSet().SetControlSetLink(id, ZVyxControlSetLink(fk, name));
                if (fkParent) fkParent->AddChild(fk);
                mFkNodes.push_back(ControlRecord{node, fk});
                childParent = fk;
            }
        }
    }
    for (int i = 0; i < node->GetChildCount(); ++i)
        BuildFkNodes(CharChildOf(node, i), character, childParent);
}

// The records of one element in key-number order (gaps and repeats cannot make a key unset),
// from the rig's index of its three record lists, made on first use.
const std::vector<const WalkonElementKey*>& CharKeysOf(const VyxOrvRigData& rig, int pass, const std::string& name)
{
    // The index keeps pointers into the rig's record lists, so the lists must be complete before
    // the first call and must not change afterwards.
    if (!rig.keyIndexBuilt) {
        // This order gives the pass number its meaning: 0 reads keysA, 1 reads keysC and 2 reads
        // keysB.
        const std::vector<WalkonElementKey>* lists[3] = {&rig.data.keysA, &rig.data.keysC, &rig.data.keysB};
        for (int l = 0; l < 3; ++l)
            for (const WalkonElementKey& k : *lists[l])
                rig.keyIndex[k.element][size_t(l)].push_back(&k);
        // The sort is stable, so records with the same number keep the order they have in their
        // list.
        for (auto& [element, passes] : rig.keyIndex)
            for (auto& keys : passes)
                std::stable_sort(keys.begin(), keys.end(), [](const WalkonElementKey* a, const WalkonElementKey* b) {
                    return a->number < b->number;
                });
        rig.keyIndexBuilt = true;
    }
    // Static, so that a reference to it stays valid after the return when the name has no records.
    static const std::vector<const WalkonElementKey*> kNone;
    auto found = rig.keyIndex.find(name);
    return found == rig.keyIndex.end() ? kNone : found->second[size_t(pass)];
}

void CharSetKey(ZFCurve* curve, int i, int frame, float value, const orvhost::WalkonTcbKey& tcb)
{
    // The index i must lie within the batch opened on this curve. The key's time comes from the
    // frame, not from the record's number.
    curve->KeyGetPtr(i)->SetTCB(CharFrameTime(frame), value, CharTcb(tcb.tension), CharTcb(tcb.continuity),
                                CharTcb(tcb.bias));
}

// Opens a batch of n keys on each curve; false (every batch closed empty) when memory ran out.
bool CharBeginBatch(ZFCurve* const* curves, int count, int n)
{
    bool ok = true;
    // KeyBulkBegin stands before ok so that it is called on every curve, even after one has
    // failed. The other way round, later curves would be skipped and the loop below would close
    // batches that were never opened.
    for (int c = 0; c < count; ++c)
        ok = curves[c]->KeyBulkBegin(n) && ok;
    if (!ok)
        for (int c = 0; c < count; ++c)
            curves[c]->KeyBulkEnd(0);
    return ok;
}

// The count must be the one given to CharBeginBatch, with all n keys set by then.
void CharEndBatch(ZFCurve* const* curves, int count, int n)
{
    for (int c = 0; c < count; ++c)
        curves[c]->KeyBulkEnd(n);
}

// Sets key i on all nine curves from the pose the add-on gives for one frame; used when an element
// has no records for a pass. The parent inverse is worked out once and serves both position and
// rotation. Scaling is a constant 1.
void CharacterBuilder::SampleRigFrame(VyxOrvNode* node, const VyxOrvRigData& rig, ZFCurve* const* curves, int i,
                                      int frame)
{
    orvhost::INode* host = node->GetHostNode();
    const Matrix3 parentInverse = ParentSpaceInverse(node, frame, rig);
    Point3 position = mWalkon.GetElementPosition(host, frame);
    ToParentSpace(parentInverse, position, 't');
    Point3 rotation = orvhost::QuatToEuler(mWalkon.GetElementRotation(host, frame, 0));
    ToParentSpace(parentInverse, rotation, 'r');
    const ZTime time = CharFrameTime(frame);
    for (int a = 0; a < 3; ++a) {
        curves[a]->KeyGetPtr(i)->SetTCB(time, position[a]);
        // QuatToEuler and ToParentSpace work in radians, while the curves take degrees.
        curves[3 + a]->KeyGetPtr(i)->SetTCB(time, rotation[a] * kCharRadToDeg);
        curves[6 + a]->KeyGetPtr(i)->SetTCB(time, 1.0f);
    }
}

// The node must have rig data, since the pointer is dereferenced unchecked; FillControlNodeTake
// tests it beforehand. When world is false, recorded key values are converted to the parent's
// space at the key's own frame.
bool CharacterBuilder::FillRigCurves(VyxOrvNode* node, ZFCurve* const* curves, bool world)
{
    const VyxOrvRigData& rig = *CharRigOf(node);
    const WalkonRigData& data = rig.data;
    auto convert = [&](int frame, Point3& v, char kind) {
        if (!world) ToParentSpace(ParentSpaceInverse(node, frame, rig), v, kind);
    };
    // The root's motion comes in three lists with separate key times: x and y together, then
    // height, then rotation. Each is batched on its own curves. The scaling curves get no keys,
    // and FillControlNodeTake passes over empty curves.
    if (node->GetHostNode() == rig.root) {
        const int planar = int(data.planarKeys.size());
        if (planar > 0 && CharBeginBatch(curves, 2, planar)) {
            for (int i = 0; i < planar; ++i) {
                const auto& k = data.planarKeys[size_t(i)];
                Point3 v(k.x, k.y, 0.0f);
                convert(k.frame, v, 't');
                CharSetKey(curves[0], i, k.frame, v.x, k);
                CharSetKey(curves[1], i, k.frame, v.y, k);
            }
            CharEndBatch(curves, 2, planar);
        }
        const int height = int(data.heightKeys.size());
        // Offsetting the array makes the z curve entry 0 of its batch; the rotation batch below
        // starts at curves + 3 in the same way.
        if (height > 0 && CharBeginBatch(curves + 2, 1, height)) {
            for (int i = 0; i < height; ++i) {
                const auto& k = data.heightKeys[size_t(i)];
                Point3 v(0.0f, 0.0f, k.height);
                convert(k.frame, v, 't');
                CharSetKey(curves[2], i, k.frame, v.z, k);
            }
            CharEndBatch(curves + 2, 1, height);
        }
        const int rotation = int(data.rotationKeys.size());
        if (rotation > 0 && CharBeginBatch(curves + 3, 3, rotation)) {
            for (int i = 0; i < rotation; ++i) {
                const auto& k = data.rotationKeys[size_t(i)];
                Point3 v = orvhost::QuatToEuler(k.rotation);
                convert(k.frame, v, 'r');
                for (int a = 0; a < 3; ++a)
                    CharSetKey(curves[3 + a], i, k.frame, v[a] * kCharRadToDeg, k);
            }
            CharEndBatch(curves + 3, 3, rotation);
        }
        return planar > 0 || height > 0 || rotation > 0;
    }
    const std::string name = CharNameOf(node);
    const orvhost::WalkonFrameList* frames = data.FindFrameList(name);
    // Without a frame list the count is 0, so a pass that also has no records is skipped.
    const int frameCount = frames ? int(frames->frames.size()) : 0;
    bool any = false;
    for (int pass = 0; pass < 3; ++pass) { // records A, then C, then B
        const std::vector<const WalkonElementKey*>& keys = CharKeysOf(rig, pass, name);
        const bool sample = keys.empty();
        // A pass takes its keys either from records or from sampling, not from both: 12 records
        // give 12 keys, while no records and a list of 40 frames give 40 sampled keys.
        const int n = sample ? frameCount : int(keys.size());
        if (n <= 0 || !CharBeginBatch(curves, 9, n)) continue;
        any = true;
        for (int i = 0; i < n; ++i) {
            if (sample) {
                SampleRigFrame(node, rig, curves, i, frames->frames[size_t(i)]);
                continue;
            }
            const WalkonElementKey& k = *keys[size_t(i)];
            Point3 t = k.translation, r = orvhost::QuatToEuler(k.rotation), s = k.scaling;
            if (!world) {
                // Depends only on the node and the frame, so one inverse serves all three
                // components of the key.
                const Matrix3 parentInverse = ParentSpaceInverse(node, k.frame, rig);
                ToParentSpace(parentInverse, t, 't');
                ToParentSpace(parentInverse, r, 'r');
                ToParentSpace(parentInverse, s, 's');
            }
            for (int a = 0; a < 3; ++a) {
                CharSetKey(curves[a], i, k.frame, t[a], k);
                CharSetKey(curves[3 + a], i, k.frame, r[a] * kCharRadToDeg, k);
                CharSetKey(curves[6 + a], i, k.frame, s[a], k);
            }
        }
        CharEndBatch(curves, 9, n);
    }
    return any;
}

// Collects the keys on nine scratch curves first, so a take is created only when there is
// something to put in it. A node without rig data gets no take.
void CharacterBuilder::FillControlNodeTake(VyxOrvNode* skeletonNode, ZVyxNode* controlNode, bool world)
{
    if (!CharRigOf(skeletonNode)) return;
    ZFCurve* curves[9];
    for (ZFCurve*& c : curves)
        c = ZFCurve::Create();
    // If one curve could not be created, nothing is filled in, and the loop at the end destroys
    // those that were.
    const bool made = std::all_of(std::begin(curves), std::end(curves), [](ZFCurve* c) { return c != nullptr; });
    if (made && FillRigCurves(skeletonNode, curves, world)) {
        controlNode->CreateTakeNode(kCharacterTake);
        // The take has to be made current by name before GetCurrentTakeNode can return it. If that
        // fails, no keys are written.
        ZVyxTakeNode* take =
            controlNode->SetCurrentTakeNode(kCharacterTake) ? controlNode->GetCurrentTakeNode() : nullptr;
        if (take) {
            ZFCurve* targets[9];
            GetTakeTransformCurves(take, targets);
            for (int c = 0; c < 9; ++c) {
                const int n = curves[c]->KeyGetCount();
                // Also protects the calls below, which ask for the times of key 0 and key n - 1
                // and so need at least one key.
                if (n == 0 || !targets[c]) continue;
                // If the target already has keys, or its batch cannot be opened, Replace below
                // does the work instead.
                if (targets[c]->KeyGetCount() == 0 && targets[c]->KeyBulkBegin(n)) {
                    // An empty curve takes the keys as they are: the same as replacing their span.
                    for (int k = 0; k < n; ++k)
                        *targets[c]->KeyGetPtr(k) = *curves[c]->KeyGetPtr(k);
                    targets[c]->KeyBulkEnd(n);
                    continue;
                }
                targets[c]->Replace(*curves[c], curves[c]->KeyGetTime(0), curves[c]->KeyGetTime(n - 1));
            }
            if (vyxplugins_200602_ZFCurve::ZFCurveNode* tree = take->GetCurveNode()) tree->SetMarked(true);
        }
    }
    // Reached whether or not the keys were written, so the scratch curves do not outlive the call.
    for (ZFCurve* c : curves)
        if (c) ZFCurve::Destroy(c);
}

void CharacterBuilder::BuildCharacter(VyxOrvNode* skeletonRoot, ZVyxCharacter* character, ZVyxNode* rootNode)
{
    Matrix3 m;
    // Carries the rotation and scaling of the root node's defaults, turned from degrees to
    // radians, but not its translation. Without a root node it stays the identity.
    if (rootNode) {
        const ZgeTVector r = rootNode->GetDefaultLclRotation();
        const ZgeTVector s = rootNode->GetDefaultLclScaling();
        constexpr double kDegToRad = 0.017453292519943295;
        m = m * CharAxisRotation(2, float(r.mData[2] * kDegToRad)) * CharAxisRotation(1, float(r.mData[1] * kDegToRad)) *
            CharAxisRotation(0, float(r.mData[0] * kDegToRad));
        CharScaleAxes(m, Point3(float(s.mData[0]), float(s.mData[1]), float(s.mData[2])));
    }
    LinkCharacterNodes(skeletonRoot, character, m);
    character->GetControlSet().SetType(1);
    const std::string rigName = CharNameOf(skeletonRoot) + ":ControlRig";
    ZVyxNode* controlRig = mManager.CreateNode(rigName.c_str());
    // The character keeps the links set above even when the control rig node cannot be created.
    if (!controlRig) return;
    if (rootNode) rootNode->AddChild(controlRig);
    mEffectors.clear();
    mFkNodes.clear();
    // The walk fills mEffectors before the loop below reads it, and the same holds for the FK
    // nodes after it. Effectors pass true, which leaves recorded keys unconverted. FK nodes pass
    // false, as they sit under their parents' FK nodes.
    BuildEffectors(skeletonRoot, character, controlRig);
    for (const ControlRecord& r : mEffectors)
        FillControlNodeTake(r.skeleton, r.control, true);
    BuildFkNodes(skeletonRoot, character, controlRig);
    for (const ControlRecord& r : mFkNodes)
        FillControlNodeTake(r.skeleton, r.control, false);
    mEffectors.clear();
    mFkNodes.clear();
    // Type 2 connects only a control-set plug, so the rig node is not taken as the input.
    character->SetInput(2, controlRig);
}
} // namespace

// A pair outside the table gives the same blank value as an unused cell, so callers need only one
// test. Limb 2, link 5 gives LeftIndex3, 42 and 21; limb 25 gives the blank.
VyxOrvWalkonElement GetWalkonElement(int limb, int link)
{
    if (limb < 0 || limb >= kWalkonLimbs || link < 0 || link >= kWalkonLinks) return VyxOrvWalkonElement{nullptr, -1, -1};
    return CharElements().at[limb][link];
}

// Null for a node that is no valid element or has no table entry. The names live in static
// storage, so callers may keep the pointer.
const char* GetElementName(IWalkonExport& walkon, orvhost::INode* node)
{
    int limb, link;
    return CharElementOf(walkon, node, limb, link) ? GetWalkonElement(limb, link).name : nullptr;
}

// The result -1 covers a null node, an element the add-on rejects and a cell with no entry.
int GetCharacterNodeId(IWalkonExport& walkon, orvhost::INode* node)
{
    int limb, link;
    return CharElementOf(walkon, node, limb, link) ? GetWalkonElement(limb, link).nodeId : -1;
}

int GetEffectorId(IWalkonExport& walkon, orvhost::INode* node, const VyxOrvRigData* rig)
{
    int limb, link;
    if (!CharElementOf(walkon, node, limb, link)) return -1;
    // Without rig data there are no finger and toe values to test against, and the id from the
    // table is returned as it is.
    if (rig) {
        const orvhost::WalkonDescription& d = rig->data.description;
        if ((limb == 2 || limb == 3) && link < d.fingerValue - 1) return -1;
        if ((limb == 6 || limb == 7) && link < d.toeValue - 1) return -1;
    }
    return GetWalkonElement(limb, link).effectorId;
}

// Works in two phases. The first gives the walkon bones their rig data, one object shared by a
// whole skeleton, and their default transforms. The second builds the characters; its walks read
// the rig data of the bones below each root, so it must wait until the first has gone through all
// nodes.
void ExportCharacters(orvhost::Interface* ip, VyxOrvVyxSdkManager* manager, ZVyxScene* scene, ZVyxNode* rootNode)
{
    auto* walkon = static_cast<IWalkonExport*>(orvhost::GetCOREInterface(orvhost::kWalkonExportInterface));
    if (!walkon || !manager || !scene) return;
    struct Record
    {
        VyxOrvNode* node;
        ZVyxCharacter* character;
    };
    std::vector<Record> records;
    std::vector<std::pair<orvhost::INode*, VyxOrvRigData*>> roots;
    const int count = manager->GetNodeCount();
    for (int i = 0; i < count; ++i) {
        auto* node = static_cast<VyxOrvNode*>(manager->GetNode(i));
        if (!node->IsWalkonBone() || !node->GetHostNode()) continue;
        orvhost::INode* root = walkon->GetSkeletonRoot(node->GetHostNode());
        bool created = false;
        if (root && root == node->GetHostNode()) {
            auto* rig = new VyxOrvRigData;
            if (!rig) continue; // the hooks refused the memory
            rig->root = root;
            walkon->FillRigData(root, rig->data, ip);
            roots.emplace_back(root, rig);
            created = true;
            const int index = scene->CreateCharacter(CharNameOf(node).c_str());
            // If no character comes out of this, none is built for the skeleton, but its rig is
            // already in roots, so the bones still get their data and default transforms.
            ZVyxObject* object = index >= 0 ? scene->GetCharacter(index) : nullptr;
            if (object && object->GetObjectType() == eVyxObjectCharacter)
                records.push_back(Record{node, static_cast<ZVyxCharacter*>(object)});
        }
        // A bone without a root, or one that comes before its root in the manager's list, finds no
        // rig and is skipped. Roots must therefore precede their bones.
        auto found = std::find_if(roots.begin(), roots.end(), [root](const auto& r) { return r.first == root; });
        if (found == roots.end()) continue;
        // The flag is true only for the root's own node, the one the rig was made at; the other
        // bones pass the same pointer with false.
        node->SetCharacterData(found->second, created);
        const CharTRS trs = CharOffsets(CharacterBuilder(*walkon, *manager).GetRigLocalMatrix(node, *found->second));
        node->SetDefaultLclTranslation(trs.t);
        node->SetDefaultLclRotation(trs.r);
        node->SetDefaultLclScaling(trs.s);
    }
    const int n = int(records.size());
    for (int i = 0; i < n; ++i) {
        // Shows the share of characters already finished: with three of them 0, 33 and 66. With
        // none the loop does not run, so n is never zero in the division.
        if (ip) ip->ProgressUpdate(i * 100 / n, "Building VYX Character...");
        CharacterBuilder(*walkon, *manager).BuildCharacter(records[size_t(i)].node, records[size_t(i)].character, rootNode);
    }
}
} // namespace vyxplugins_200602
