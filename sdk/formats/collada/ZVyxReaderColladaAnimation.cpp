// The animations of a COLLADA document: each channel's sampler becomes keys of the take
// "Take 001" on the node whose transform element, camera or light the channel targets.
#include "sdk/formats/collada/ZColladaReaderInternal.h"

#include "sdk/fcurve/ZFCurve.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxTakeNode.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using namespace vyxplugins_200602_ZFCurve;

namespace
{
// The furthest key time read, in seconds: beyond it a time is taken as damage.
constexpr double kMaxKeySeconds = 1e7;

// One curve's keys as the sampler gives them, key-major over the channel's curves.
struct DaeSampler
{
    // Input holds one time in seconds per key. Output holds the values of one key together before
    // those of the next: value q of key i is at i * count + q, or 16 numbers per key for a matrix.
    // Tangents follow the same order with one or two numbers per value.
    DaeFloatSource input, output, inTangent, outTangent;
    ZHookVector<DaeText> interpolations;
    // Set from the success of reading each tangent source. A side without its source gets no slope
    // set by DaeSetTangentSlopes.
    bool haveIn = false, haveOut = false;
};

// Maps a sampler's interpolation name to the curve constant. The result 0 means the name is not
// known, and ReadSampler then warns and leaves the key cubic.
int InterpolationOf(const DaeText& name)
{
    if (name == "LINEAR") return KFCURVE_INTERPOLATION_LINEAR;
    if (name == "STEP") return KFCURVE_INTERPOLATION_CONSTANT;
    return name == "BEZIER" ? KFCURVE_INTERPOLATION_CUBIC : 0;
}

// A matrix channel's angles, key after key, as near the key before as the same turn allows:
// each angle by whole turns, and the other triple of the same turn (x + 180, 180 - y,
// z + 180) where that lies nearer.
void DaeUnwrapMatrixTurns(const DaeSampler& s, int keys, ZHookVector<ZgeTVector>& turns)
{
    // Keys must be taken in order, because each result is the reference for the next. One triple
    // is pushed per key, so turns[i] belongs to key i when ReadSampler reads it.
    for (int i = 0; i < keys; ++i)
    {
        ZgeAffineMatrix m;
        // The document lists the matrix row by row and mData takes it transposed. Number 3, the X
        // translation at the end of the first row, lands at mData[12].
        for (int k = 0; k < 16; ++k) m.mData[(k % 4) * 4 + k / 4] = s.output.values[i * 16 + k];
        const ZgeTVector r = m.GetR();
        if (turns.empty())
        {
            // The first key has nothing to be near to, so its angles stay as GetR gives them.
            turns.push_back(r);
            continue;
        }
        // This refers into turns itself, so it must not be used after the push_back that ends the
        // pass, which may move the storage.
        const ZgeTVector& before = turns.back();
        ZgeTVector best = r;
        double bestDistance = -1.0;
        // For example, with (170, 0, 0) before and r = (-170, 0, 0), the first candidate becomes
        // (190, 0, 0) at distance 20. The other triple (10, 180, 180) stays 520 away, so 190 is
        // kept and the curve goes on through 180 instead of swinging back by 340 degrees.
        for (const ZgeTVector& candidate : {r, ZgeTVector(r[0] + 180.0, 180.0 - r[1], r[2] + 180.0)})
        {
            ZgeTVector near = candidate;
            double distance = 0.0;
            for (int a = 0; a < 3; ++a)
            {
                // Taking off the nearest number of whole turns leaves each angle at most 180
                // degrees from the one before.
                near[a] -= 360.0 * std::round((near[a] - before[a]) / 360.0);
                distance += std::fabs(near[a] - before[a]);
            }
            // The negative start value marks that no candidate has been weighed yet. On a tie the
            // triple from GetR wins, being tried first.
            if (bestDistance < 0.0 || distance < bestDistance)
            {
                best = near;
                bestDistance = distance;
            }
        }
        turns.push_back(best);
    }
}

// The slopes of curve q of count from the sampler's tangents (one number per value, or a
// (time, value) point per value).
void DaeSetTangentSlopes(ZFCurve* curve, const DaeSampler& s, int keys, int count, int q, double scale)
{
    // The width is told from the amount of data alone. With 3 keys on one curve, 6 numbers or more
    // are read as (time, value) points and fewer as one number per value. The product is formed in
    // long long so that a large document cannot overflow int.
    const int inWidth = s.haveIn && s.inTangent.values.GetCount() >= static_cast<long long>(keys) * count * 2 ? 2 : 1;
    const int outWidth = s.haveOut && s.outTangent.values.GetCount() >= static_cast<long long>(keys) * count * 2 ? 2 : 1;
    for (int i = 0; i < curve->KeyGetCount() && i < keys; ++i)
    {
        const long long j = static_cast<long long>(i) * count + q;
        const double t = curve->KeyGetTime(i).GetSeconds();
        const double v = curve->KeyGetValue(i);
        bool haveLeft = false;
        // The first key has no segment on its left, so its left slope is not set. The bound also
        // covers a source that is too short: the last number needed for value j must exist, or the
        // key is left alone.
        if (i >= 1 && s.haveIn && j * inWidth + inWidth - 1 < s.inTangent.values.GetCount())
        {
            const double dt = t - curve->KeyGetTime(i - 1).GetSeconds();
            double slope = 0.0;
            if (inWidth == 2)
            {
                // The slope runs from the tangent point to the key. A key at 1 s with value 10 and
                // the point (0.5, 8) at scale 1 gives (10 - 8) / 0.5 = 4 per second. The key's
                // value v is already scaled, so only the point is scaled here. A point not before
                // the key gives a flat slope.
                const double run = t - s.inTangent.values[j * 2];
                slope = run > 0.0 ? (v - s.inTangent.values[j * 2 + 1] * scale) / run : 0.0;
            }
            else if (dt > 0.0)
                slope = s.inTangent.values[j] * scale / (dt * curve->KeyGetLeftWeight(i));
            curve->KeySetLeftDerivative(i, static_cast<float>(slope));
            haveLeft = true;
        }
        if (i + 1 < curve->KeyGetCount() && s.haveOut && j * outWidth + outWidth - 1 < s.outTangent.values.GetCount())
        {
            const double dt = curve->KeyGetTime(i + 1).GetSeconds() - t;
            // As on the left, but towards the next key. A single number is a rise over the
            // weighted part of the segment: 2 over a segment of 1 s with a weight of 0.5 gives a
            // slope of 4 per second.
            double slope = 0.0;
            if (outWidth == 2)
            {
                const double run = s.outTangent.values[j * 2] - t;
                slope = run > 0.0 ? (s.outTangent.values[j * 2 + 1] * scale - v) / run : 0.0;
            }
            else if (dt > 0.0)
                slope = s.outTangent.values[j] * scale / (dt * curve->KeyGetRightWeight(i));
            curve->KeySetRightDerivative(i, static_cast<float>(slope));
            // The two sides are compared as the curve stored them, after the narrowing to float.
            // The key is marked broken only if both sides were set here and differ.
            if (haveLeft && curve->KeyGetLeftDerivative(i) != curve->KeyGetRightDerivative(i))
                curve->KeySetBreak(i, true);
        }
    }
}
// The first key of the segment just after a time (right) or just before it; -1 outside the keys.
int SegmentAt(const ZFCurve& curve, ZTime time, bool right)
{
    // Binary search, which relies on the keys being in time order. With keys at 0, 1 and 2 s, time
    // 1 gives segment 1 on the right and segment 0 on the left. Time 2 gives -1 on the right, as
    // no key follows, and time 0 gives -1 on the left.
    int before = -1; // the last key before the time, or at it for the right side
    for (int lo = 0, hi = curve.KeyGetCount() - 1; lo <= hi;)
    {
        const int mid = lo + (hi - lo) / 2;
        if (right ? curve.KeyGetTime(mid) <= time : curve.KeyGetTime(mid) < time)
            before = mid, lo = mid + 1;
        else
            hi = mid - 1;
    }
    return before < 0 || before + 1 >= curve.KeyGetCount() ? -1 : before;
}

// The interpolation just after a time. Outside the keys it counts as a step, so a curve that has
// ended does not keep DaeAddCurve from writing a step where the other curve steps.
int InterpolationAt(const ZFCurve& curve, ZTime time)
{
    const int g = SegmentAt(curve, time, true);
    return g < 0 ? KFCURVE_INTERPOLATION_CONSTANT : curve.KeyGetInterpolation(g);
}

// The slope just after a time (right) or just before it as the curve draws it: flat outside its
// keys and over a step.
double SlopeAt(const ZFCurve& curve, ZTime time, bool right)
{
    const int g = SegmentAt(curve, time, right);
    if (g < 0) return 0.0;
    switch (curve.KeyGetInterpolation(g))
    {
    // The rise of the chord between the segment's two keys, in value per second like the stored
    // derivatives.
    case KFCURVE_INTERPOLATION_LINEAR:
        return (curve.KeyGetValue(g + 1) - curve.KeyGetValue(g)) /
               (curve.KeyGetTime(g + 1) - curve.KeyGetTime(g)).GetSeconds();
    case KFCURVE_INTERPOLATION_CUBIC:
        // Exactly on a key the stored slope of the wanted side is taken, since the two sides of a
        // broken key differ. Strictly inside a segment the curve evaluates it.
        if (right && curve.KeyGetTime(g) == time) return curve.KeyGetRightDerivative(g);
        if (!right && curve.KeyGetTime(g + 1) == time) return curve.KeyGetLeftDerivative(g + 1);
        return right ? curve.EvaluateRightDerivative(time) : curve.EvaluateLeftDerivative(time);
    default:
        return 0.0;
    }
}

// curve becomes itself (its unkeyed value while it has no key) plus added plus offset, keyed
// at the keys of both. Between keys both are cubics in time, and so is their sum: the values
// and slopes at the keys give it whole; steps stay steps where both step.
void DaeAddCurve(ZFCurve* curve, double unkeyed, const ZFCurve& added, double offset)
{
    // Noted before the curve is cleared, and used to choose between its drawn value and the
    // unkeyed one.
    const bool keyed = curve->KeyGetCount() > 0;
    ZHookVector<ZTime> times;
    for (int i = 0; i < curve->KeyGetCount(); ++i) times.push_back(curve->KeyGetTime(i));
    for (int i = 0; i < added.KeyGetCount(); ++i) times.push_back(added.KeyGetTime(i));
    std::sort(times.begin(), times.end());
    // A time keyed in both curves must appear once: keys at 0 and 2 s with keys at 0 and 1 s give
    // 0, 1 and 2. The slope pass below relies on this sorted list without repeats to match sums to
    // keys by index.
    times.erase(std::unique(times.begin(), times.end()), times.end());
    struct Sum
    {
        double value, left, right;
        int interpolation;
    };
    // All sums are worked out before KeyClear, because they still read the old keys of the curve
    // that is about to be rewritten.
    ZHookVector<Sum> sums;
    for (const ZTime t : times)
    {
        Sum sum{added.Evaluate(t) + offset + (keyed ? curve->Evaluate(t) : unkeyed), SlopeAt(added, t, false),
                SlopeAt(added, t, true), KFCURVE_INTERPOLATION_CUBIC};
        // An unkeyed curve is a constant, so it adds nothing to the slopes.
        if (keyed)
        {
            sum.left += SlopeAt(*curve, t, false);
            sum.right += SlopeAt(*curve, t, true);
        }
        if (InterpolationAt(added, t) == KFCURVE_INTERPOLATION_CONSTANT &&
            (!keyed || InterpolationAt(*curve, t) == KFCURVE_INTERPOLATION_CONSTANT))
            sum.interpolation = KFCURVE_INTERPOLATION_CONSTANT;
        sums.push_back(sum);
    }
    curve->KeyModifyBegin();
    curve->KeyClear();
    for (size_t i = 0; i < times.size(); ++i)
    {
        const int index = curve->KeyInsert(times[i]);
        if (index >= 0)
            curve->KeySet(index, times[i], static_cast<float>(sums[i].value), sums[i].interpolation, KFCURVE_TANGEANT_USER);
    }
    // Slopes once every key is in place: a key's right slope needs the key after it.
    for (int index = 0; index < curve->KeyGetCount() && index < static_cast<int>(sums.size()); ++index)
    {
        const Sum& sum = sums[static_cast<size_t>(index)];
        curve->KeySetLeftDerivative(index, static_cast<float>(sum.left));
        curve->KeySetRightDerivative(index, static_cast<float>(sum.right));
        // The slopes differ where either curve has a corner, such as a linear key or a step's
        // edge. The break keeps the two sides apart.
        if (sum.left != sum.right) curve->KeySetBreak(index, true);
    }
    curve->KeyModifyEnd();
}
} // namespace

// Registers an element under "owner/sid", the form in which channels name it. This has to happen
// before ReadAnimations looks the key up. An element without a sid, or whose owner has no id,
// cannot be named by a channel and is passed over.
void ZColladaReadState::AddTarget(const DaeText& owner, xmlNode* element, int kind, int axis, ZVyxNode* node)
{
    const DaeText sid = DaeAttributeText(element, "sid");
    if (owner.empty() || sid.empty()) return;
    ZColladaTarget target;
    target.kind = kind;
    target.axis = axis;
    target.node = node;
    // A camera or light from a library has no node yet, so its owner's id is kept instead and
    // ReadChannel finds the node through instancers.
    target.library = node ? DaeText() : owner;
    // On a repeated key emplace keeps the first entry, so the first element registered gets the
    // channels.
    targets.emplace(owner + "/" + sid, std::move(target));
}

// Gathers the animation elements at any depth into animations, a parent before those nested in it.
// Other elements are stepped over without looking inside.
void ZColladaReadState::CollectAnimations(xmlNode* library)
{
    // Animations nest, as deep as the document likes: a walk in document order along the
    // tree's links, without recursion.
    xmlNode* node = DaeFirstElement(library->children);
    while (node)
    {
        if (DaeIsNamed(node, "animation"))
        {
            animations.push_back(node);
            if (xmlNode* inner = DaeFirstElement(node->children))
            {
                node = inner;
                continue;
            }
        }
        // Climbs until an element with a following sibling is found. Reaching the library ends the
        // walk, so it never strays into the library's own siblings.
        while (node && node != library && !DaeNextElement(node))
            node = node->parent;
        node = node && node != library ? DaeNextElement(node) : nullptr;
    }
}

// Reads the channels of the gathered animations in document order. A channel that cannot be placed
// is reported and skipped with true; false stops everything and is kept for failures of the whole
// read.
bool ZColladaReadState::ReadAnimations()
{
    for (xmlNode* animation : animations)
        for (xmlNode* channel = DaeFirstElement(animation->children); channel; channel = DaeNextElement(channel))
            if (DaeIsNamed(channel, "channel") && !ReadChannel(animation, channel)) return false;
    return true;
}

// Splits the target, finds the node and its curves in the take, and hands them to ReadSampler. A
// target without a slash can only be a morph weight and goes to ReadMorphChannel.
bool ZColladaReadState::ReadChannel(xmlNode* animation, xmlNode* channel)
{
    // "owner/sid.member" or "owner/sid(i)(j)".
    const DaeText target = DaeAttributeText(channel, "target");
    const size_t slash = target.find('/');
    if (slash == DaeText::npos)
        return ReadMorphChannel(animation, channel, target);
    // The search starts after the slash, so a dot in the owner's id does no harm:
    // "arm.L/rotateX.ANGLE" gives the key "arm.L/rotateX" and the member "ANGLE".
    const size_t end = target.find_first_of(".(", slash + 1);
    const DaeText key = target.substr(0, end);
    const DaeText member = end == DaeText::npos || target[end] == '(' ? DaeText() : target.substr(end + 1);
    auto found = targets.find(key);
    const bool location = key.compare(slash, DaeText::npos, "/location") == 0;
    if (found == targets.end() && (location || key.compare(slash, DaeText::npos, "/visibility") == 0))
    {
        // Values of a node without an element of their own: its visibility (as our writer
        // keys it), or "location" of a node placed by a matrix (as one tool writes it).
        const auto owner = nodesById.find(key.substr(0, slash));
        if (owner != nodesById.end())
        {
            // The made-up target is stored under its key, so a later channel for the same value
            // finds it directly.
            ZColladaTarget value;
            value.kind = location ? ZColladaTarget::eTranslate : ZColladaTarget::eVisibility;
            value.node = owner->second;
            found = targets.emplace(key, std::move(value)).first;
        }
    }
    ZVyxNode* node = nullptr;
    if (found != targets.end())
    {
        node = found->second.node;
        if (!node)
        {
            const auto instancer = instancers.find(found->second.library);
            if (instancer != instancers.end()) node = instancer->second;
        }
    }
    if (!node)
    {
        Message("Warning: node channel not found for animation: " + target);
        return true;
    }
    const ZColladaTarget& what = found->second;
    ZVyxTakeNode* take = TakeOf(node);
    if (!take) return false;

    ZFCurve* curves[9] = {};
    int count = 0;
    double scale = 1.0;
    // Chooses the curves for a three-part value. "translate.Y" picks the Y curve alone and one
    // number per key, while no member picks all three and three numbers per key. An unknown member
    // leaves count at 0, which ends the channel further down.
    auto pick = [&](ZFCurve* x, ZFCurve* y, ZFCurve* z, const char* names) {
        if (member.empty())
        {
            curves[0] = x, curves[1] = y, curves[2] = z, count = 3;
            return;
        }
        for (int i = 0; i < 3; ++i)
            if (member.size() == 1 && member[0] == names[i])
            {
                curves[0] = i == 0 ? x : i == 1 ? y : z;
                count = 1;
            }
        if (!count) Message("Warning: unknown target in animation channel: " + member);
    };
    switch (what.kind)
    {
    case ZColladaTarget::eTranslate:
        pick(take->GetLclTranslationX(), take->GetLclTranslationY(), take->GetLclTranslationZ(), "XYZ");
        break;
    case ZColladaTarget::eScale: pick(take->GetLclScalingX(), take->GetLclScalingY(), take->GetLclScalingZ(), "XYZ"); break;
    case ZColladaTarget::eColor: pick(take->GetColorX(), take->GetColorY(), take->GetColorZ(), "RGB"); break;
    case ZColladaTarget::eRotate:
        if (member.empty() || member == "ANGLE")
        {
            ZFCurve* axes[3] = {take->GetLclRotationX(), take->GetLclRotationY(), take->GetLclRotationZ()};
            // The axis indexes this array directly, so AddTarget must be given 0, 1 or 2 for a
            // rotation.
            curves[0] = axes[what.axis];
            count = 1;
        }
        else
            Message("Warning: unknown target in animation channel: " + member);
        break;
    case ZColladaTarget::eMatrix:
    {
        // The order matters: ReadSampler takes curves 0 to 2 from the matrix's translation, 3 to 5
        // from its rotation and 6 to 8 from its scaling.
        ZFCurve* all[9] = {take->GetLclTranslationX(), take->GetLclTranslationY(), take->GetLclTranslationZ(),
                           take->GetLclRotationX(),    take->GetLclRotationY(),    take->GetLclRotationZ(),
                           take->GetLclScalingX(),     take->GetLclScalingY(),     take->GetLclScalingZ()};
        for (int i = 0; i < 9; ++i) curves[i] = all[i];
        count = 9;
        break;
    }
    case ZColladaTarget::eIntensity:
        curves[0] = take->GetIntensity();
        count = 1;
        // Intensity is kept in hundredths, so 1.0 in the document becomes 100 on the curve.
        scale = 100.0;
        break;
    case ZColladaTarget::eVisibility:
        curves[0] = take->GetVisibility();
        count = 1;
        break;
    case ZColladaTarget::eConeAngle:
        curves[0] = take->GetConeAngle();
        count = 1;
        break;
    case ZColladaTarget::eFieldOfViewX:
        curves[0] = take->GetFieldOfViewX();
        count = 1;
        break;
    default:
        curves[0] = take->GetFieldOfView();
        count = 1;
        break;
    }
    // Checked before any key is written, so a missing curve drops the whole channel and not part
    // of it.
    for (int i = 0; i < count; ++i)
        if (!curves[i])
        {
            Message("Warning: could not find curve for target " + target);
            return true;
        }
    if (count == 0) return true;

    return ReadSampler(animation, channel, target, curves, count, what.kind == ZColladaTarget::eMatrix, scale);
}

// Finds the shape driven by one morph weight and keys its channel. Failing to find it costs that
// animation but not the read.
bool ZColladaReadState::ReadMorphChannel(xmlNode* animation, xmlNode* channel, const DaeText& target)
{
    // "weights(i)": the morph weight of target i, in hundredths on the shape's channel.
    const size_t paren = target.find('(');
    const auto found = paren == DaeText::npos ? morphChannels.end() : morphChannels.find(target.substr(0, paren));
    if (found == morphChannels.end())
    {
        WarnOnce(target.c_str(), "Warning: unknown animation channel: " + target + ". This animation will be lost.");
        return true;
    }
    const char* cursor = target.c_str() + paren + 1;
    const int index = DaeParseInt(cursor);
    for (const ZColladaMorphChannel& morph : found->second)
    {
        if (morph.target != index) continue;
        ZVyxTakeNode* take = TakeOf(morph.node);
        ZVyxMesh* mesh = morph.node->GetMesh();
        ZFCurve* curve = take && mesh ? mesh->GetShapeChannelCurve(take, morph.shape) : nullptr;
        if (!curve)
        {
            Message("Warning: could not find curve for target " + target);
            return true;
        }
        // An unshared shape takes the keys directly, a weight of 0.5 becoming 50. ReadSampler
        // would overwrite or mix the keys of a shared one, hence the separate curve below.
        if (!morph.shared) return ReadSampler(animation, channel, target, &curve, 1, false, 100.0);
        // The shape weighs the sum of its entries: this entry's curve takes the place of its
        // own weight in that sum.
        std::unique_ptr<ZFCurve, void (*)(ZFCurve*)> own(ZFCurve::Create(), ZFCurve::Destroy);
        ZFCurve* ownCurve = own.get();
        if (!ownCurve || !ReadSampler(animation, channel, target, &ownCurve, 1, false, 100.0)) return false;
        // Say two entries of 30 and 20 share a shape whose unkeyed value is 50. A key of 80 for
        // the first gives 80 - 30 + 50 = 100, which is 80 plus the other's 20. A key of 10 for the
        // second at that time then gives 10 - 20 + 100 = 90.
        DaeAddCurve(curve, mesh->GetDefaultShapeChannel(morph.shape), *ownCurve, -morph.weight);
        return true;
    }
    Message("Warning: Could not get shape channel for shape " + target);
    return true;
}

// Returns the node's take of the name takeName, making it if needed and leaving it the node's
// current take. Null means it could not be created or selected.
ZVyxTakeNode* ZColladaReadState::TakeOf(ZVyxNode* node)
{
    bool haveTake = false;
    for (int i = 0; i < node->GetTakeNodeCount() && !haveTake; ++i)
        haveTake = takeName == node->GetTakeNodeName(i);
    if (!haveTake && !node->CreateTakeNode(takeName.c_str())) return nullptr;
    return node->SetCurrentTakeNode(takeName.c_str()) ? node->GetCurrentTakeNode() : nullptr;
}

// Reads one sampler and writes its keys to the count given curves. The values are multiplied by
// scale, except for a matrix, which is taken apart into translation, angles and scaling.
bool ZColladaReadState::ReadSampler(xmlNode* animation, xmlNode* channel, const DaeText& target, ZFCurve* const* curves,
                                    int count, bool matrix, double scale)
{
    // The sampler and its sources, children of the animation.
    const DaeText samplerId = DaeAttributeText(channel, "source");
    // References are written "#id", so the first character is skipped, and a text of one character
    // or less names nothing.
    xmlNode* sampler = samplerId.size() > 1 ? DaeFindChildById(animation, samplerId.c_str() + 1) : nullptr;
    if (!sampler) return true;
    DaeSampler s;
    for (xmlNode* input = DaeFirstElement(sampler->children); input; input = DaeNextElement(input))
    {
        if (!DaeIsNamed(input, "input")) continue;
        const DaeText semantic = DaeAttributeText(input, "semantic");
        const DaeText sourceId = DaeAttributeText(input, "source");
        xmlNode* source = sourceId.size() > 1 ? DaeFindChildById(animation, sourceId.c_str() + 1) : nullptr;
        if (semantic == "INPUT")
            DaeReadFloatSource(source, s.input);
        else if (semantic == "OUTPUT")
            DaeReadFloatSource(source, s.output);
        else if (semantic == "IN_TANGENT")
            s.haveIn = DaeReadFloatSource(source, s.inTangent);
        else if (semantic == "OUT_TANGENT")
            s.haveOut = DaeReadFloatSource(source, s.outTangent);
        else if (semantic == "INTERPOLATION")
            DaeReadNames(source, s.interpolations);
        else
        {
            Message("ERROR: unknown animation source: " + semantic);
            return false;
        }
    }
    // Values one after the other: count per key (16 for a matrix).
    const int perKey = matrix ? 16 : count;
    // With 5 times and 3 values per key, 15 numbers are expected. If there are 10, only the 3
    // whole keys are read.
    const long long values = s.output.values.GetCount();
    int keys = s.input.values.GetCount();
    if (values < static_cast<long long>(keys) * perKey)
    {
        DaeText text = "Warning: Number of outputs (";
        DaeAppendInt(text, values);
        text += ") not the number expected (";
        DaeAppendInt(text, static_cast<long long>(keys) * perKey);
        text += ").";
        Message(text);
        keys = static_cast<int>(values / perKey);
    }
    // All times are checked before the first key is written, so a bad one leaves the curves as
    // they were. It also keeps NaN and infinity from llround, which has no defined result for
    // them.
    for (int i = 0; i < keys; ++i)
        if (!std::isfinite(s.input.values[i]) || std::fabs(s.input.values[i]) > kMaxKeySeconds)
        {
            Message("ERROR: key time out of range in animation channel " + target);
            return false;
        }
    // Unwrapped once for the whole channel, since the three angles of a key must be chosen
    // together and not curve by curve.
    ZHookVector<ZgeTVector> turns;
    if (matrix) DaeUnwrapMatrixTurns(s, keys, turns);

    for (int q = 0; q < count; ++q)
    {
        ZFCurve* curve = curves[q];
        curve->KeyModifyBegin();
        for (int i = 0; i < keys; ++i)
        {
            // The nearest tick: a time written in decimals lies a hair off its tick either way.
            const ZTime time(std::llround(s.input.values[i] * static_cast<double>(ZTime::kTicksPerSecond)));
            double value = 0.0;
            if (matrix)
            {
                ZgeAffineMatrix m;
                for (int k = 0; k < 16; ++k) m.mData[(k % 4) * 4 + k / 4] = s.output.values[i * 16 + k];
                // Curve 4, for example, takes turns[i] and its part 4 % 3 = 1, the angle about Y.
                const ZgeTVector v = q < 3 ? m.GetT() : q < 6 ? turns[i] : m.GetS();
                value = v[q % 3];
            }
            else
                value = s.output.values[static_cast<long long>(i) * count + q] * scale;
            const int index = curve->KeyInsert(time);
            if (index < 0) continue;
            curve->KeySet(index, time, static_cast<float>(value), KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER);
            // start and stop widen over the keys of all channels. Until anyKey is set they hold no
            // time to compare with.
            if (!anyKey || time < start) start = time;
            if (!anyKey || time > stop) stop = time;
            anyKey = true;
            const long long j = matrix ? i : static_cast<long long>(i) * count + q;
            if (j < static_cast<long long>(s.interpolations.size()))
            {
                // An unknown name gives 0, and the key keeps the cubic interpolation it was
                // inserted with.
                const int interpolation = InterpolationOf(s.interpolations[j]);
                if (!interpolation)
                    WarnOnce(s.interpolations[j].c_str(), "Warning: this interpolation type is not supported: " +
                                                              s.interpolations[j] + " It will be interpreted as BEZIER.");
                else
                    curve->KeySetInterpolation(index, interpolation);
            }
        }
        // Slopes from the tangents once every key is in place.
        if (!matrix) DaeSetTangentSlopes(curve, s, keys, count, q, scale);
        curve->KeyModifyEnd();
    }
    return true;
}
} // namespace vyxplugins_200602
