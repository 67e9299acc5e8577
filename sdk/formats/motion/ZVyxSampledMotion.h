#pragma once
// What the sampled-transform formats (BRD, VPM, MOV) share: the nodes a writer samples, their
// transforms relative to the export root frame by frame, the marker nodes a reader makes and
// the numbers a writer prints.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZErrorStatus.h"
#include "sdk/base/ZString.h"
#include "sdk/base/ZTime.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/formats/motion/ZVyxFileMotionBase.h"
#include "sdk/scene/ZVyxArrays.h"

#include <cstdint>

namespace vyxplugins_200602_ZFCurve
{
class ZFCurve;
}

namespace vyxplugins_200602
{
class ZVyxNode;
class ZVyxSdkManager;
class ZVyxTakeNode;

// Cells (keys, padded values) a file may ask for: a few per value it holds, or a floor for
// small files with gaps. A file whose counts claim more is refused rather than allocated: the
// work of a read stays linear in the file (a few records cannot span a million frames).
inline constexpr int64_t kFileCellsPerValue = 16;
inline constexpr int64_t kMinFileCells = 1 << 16;
inline bool FitsFileContent(int64_t cells, int64_t valuesHeld)
{
    const int64_t allowed = valuesHeld > kMinFileCells / kFileCellsPerValue ? valuesHeld * kFileCellsPerValue
                                                                            : kMinFileCells;
    return cells >= 0 && cells <= allowed;
}

// Depth-first from root, parents before children: the flagged nodes that are no optical
// reference (the root itself included). False when memory ran out.
bool CollectSampledNodes(ZVyxNode* root, vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<ZVyxNode*>& nodes);

// The transforms of nodes at one time relative to the export root's transform then.
class ZVyxFrameSampler
{
public:
    explicit ZVyxFrameSampler(ZVyxNode* root) : mRoot(root) {}
    void SetTime(vyxplugins_200602_ZBaselib::ZTime time);
    vyxplugins_200602_ZBaselib::ZgeAffineMatrix Relative(ZVyxNode* node) const;

private:
    ZVyxNode* mRoot;
    vyxplugins_200602_ZBaselib::ZTime mTime;
    double mBase[16] = {};
};

// The parent of a reader's marker nodes, "<format>:optical" or "<format>:reference", with an
// optical-reference attribute; null when it cannot be made.
ZVyxNode* CreateMarkerParent(ZVyxSdkManager* manager, const char* format, bool optical);

// The transform curves of a take, translation, rotation and scaling X Y Z, emptied, room made
// for reserve keys and a key batch opened on each; a group left out (bit 0 translation, 1
// rotation, 2 scaling) gets null curves.
void BeginTransformKeys(ZVyxTakeNode* take, int groups, int reserve, vyxplugins_200602_ZFCurve::ZFCurve** curves);
// Closes the batches and runs the import filters over each group present.
void EndTransformKeys(vyxplugins_200602_ZFCurve::ZFCurve** curves);

// A refused read of a sampled-motion file: error 0 (file corrupted) with the reason, its line
// end dropped, as the status text, the reason also added to the message text; false.
bool RefuseSampledFile(vyxplugins_200602_ZBaselib::ZErrorStatus& status,
                       vyxplugins_200602_ZBaselib::ZString& messageText, const char* reason);

// Values as a writer prints them: no "-0".
inline double PrintableNumber(double v)
{
    return v == 0.0 ? 0.0 : v;
}
} // namespace vyxplugins_200602
