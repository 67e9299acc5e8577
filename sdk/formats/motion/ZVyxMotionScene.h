#pragma once
// What every skeleton import and export shares with the scene: the settings a motion reader
// takes from its options, skeleton nodes, take nodes and their curves, the filters run on
// imported curves, the take of an import and node-name checks.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZString.h"
#include "sdk/base/ZTime.h"
#include "sdk/base/ZgeVector.h"
#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveNode.h"

#include <cstdint>

namespace vyxplugins_200602
{
class ZVyxNode;
class ZVyxScene;
class ZVyxSdkManager;
class ZVyxTakeNode;

// What a scene import answers.
enum EMotionImportResult
{
    kMotionImportDone = 0,
    kMotionImportCorrupted = 1, // the file could not be read or turned into nodes
    kMotionImportDuplicates = 2 // node names repeat; the report lists them
};

// What an import reads from its motion options (and writes back: the frame count is cut to
// what the file holds).
struct ZVyxMotionImportSettings
{
    vyxplugins_200602_ZBaselib::ZTime mStart;
    int mFrameCount = 0;
    vyxplugins_200602_ZBaselib::ZTime mFramePeriod{vyxplugins_200602_ZBaselib::ZTime::kTicksPerSecond / 30};
    double mFrameRate = 0.0;          // the options' rate; the period's when it gives another period
    bool mCreateReferenceNode = true; // ImportCreateReferenceNode
    bool mDummyNodes = false;         // ImportDummyNodes
    bool mLimits = false;             // ImportLimits
};

// What an export reads from its motion options.
struct ZVyxMotionExportSettings
{
    vyxplugins_200602_ZBaselib::ZTime mStart;
    int mFrameCount = 0;
    double mFrameRate = 30.0;
    vyxplugins_200602_ZBaselib::ZTime mFramePeriod{vyxplugins_200602_ZBaselib::ZTime::kTicksPerSecond / 30};
    bool mTranslation = false;    // Translation: non-root bones get translation dofs
    bool mFromGlobalPosition = false; // ExportFromGlobalPosition
    bool mWriteFrameRate = true;  // ExportFrameRate
    bool mWriteFrameRange = false; // ExportFrameRange
};

// What a scene export answers.
enum EMotionExportResult
{
    kMotionExportDone = 0,
    kMotionExportNames = 1,       // node names the format cannot hold; the message says which
    kMotionExportWriteFailed = 2, // the skeleton could not be built or the file not written
    kMotionExportTooDeep = 3      // a skeleton deeper than the format's reader takes; the message says so
};

// The node a motion writer starts from, given the flagged root the writer found (null: none):
// with no node of the scene flagged, the first skeleton node down the scene's single line of
// nodes; a reader's own reference node ("...:reference", no attribute) above it is no joint of
// the file and is passed over.
ZVyxNode* FindMotionRoot(ZVyxNode* flaggedRoot, ZVyxScene* scene);
// True when some node below (and including) node is flagged for export.
bool HasFlaggedNode(ZVyxNode* node);
// Appends the nodes below (and including) root whose attribute is of that type.
bool CollectNodesOfType(ZVyxNode* root, int attributeType,
                        vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<ZVyxNode*>& nodes);

// The time of frame n (0 the first) of an export: n / rate after the start, to the nearest tick;
// the period's whole ticks would drift from an odd rate by up to a tick a frame.
vyxplugins_200602_ZBaselib::ZTime MotionFrameTime(const ZVyxMotionExportSettings& settings, int64_t n);

// One frame of a rate: the time mode's own frame when a mode has that rate, else 1 / rate
// seconds; 0 for a rate that is not a positive finite number.
vyxplugins_200602_ZBaselib::ZTime MotionFramePeriod(double rate);

// A node of that name with a skeleton attribute of type LimbNode; null when either cannot be made.
ZVyxNode* CreateSkeletonNode(ZVyxSdkManager* manager, const char* name);
// A node of that name with an optical marker attribute; null when either cannot be made.
ZVyxNode* CreateOpticalMarkerNode(ZVyxSdkManager* manager, const char* name);
// The node's take of that name (made when missing), made current; null when it cannot be.
ZVyxTakeNode* UseTakeNode(ZVyxNode* node, const char* name);
// The channel "T", "R" or "S" below "Transform" of the node's current take; null when missing.
vyxplugins_200602_ZFCurve::ZFCurveNode* GetTransformChannel(ZVyxNode* node, const char* channel);
// The X, Y, Z curves of the current take's channel "T", "R" or "S" (null where missing).
void GetTransformCurves(ZVyxNode* node, const char* channel, vyxplugins_200602_ZFCurve::ZFCurve** curves);
// The bone length kept with a skeleton node (its skeleton's limb length).
void SetAxisLength(ZVyxNode* node, double length);
double GetAxisLength(ZVyxNode* node);
// The bone orientation of a skeleton node: not automatic, pre- and post-rotation angles, axis
// length, Spheric XYZ rotation and the rotation bounds (-180, -150, -150) to (180, 150, 150).
void SetBoneOrientation(ZVyxNode* node, const double* angles, double length);

// Rows 0 to 2 of a matrix each divided by its length (a zero row stays).
void NormalizeRows3(double* m);
// An end node at a fixed offset from its parent: translation locked there, axis length 0.
void PlaceEndNode(ZVyxNode* end, const vyxplugins_200602_ZBaselib::ZgeTVector& offset);

// The curve filters of imported curves: the constant-key reducer on translations, on a band that
// scales with their values (either may be null); on rotations the global rotation filter, then
// the reducer on a fixed band of angles.
void FilterImportedCurves(vyxplugins_200602_ZFCurve::ZFCurve** translation,
                          vyxplugins_200602_ZFCurve::ZFCurve** rotation);

// A progress value: the integer part of span * done / total, plus offset.
inline float ProgressShare(int64_t done, int64_t total, int span, int offset = 0)
{
    return static_cast<float>((total > 0 ? done * span / total : 0) + offset);
}

// The file name of a path without folder and extension.
vyxplugins_200602_ZBaselib::ZString MotionTakeName(const char* path);
// name, or name + " 1", " 2" ... when the scene has a take of that name already.
vyxplugins_200602_ZBaselib::ZString UniqueTakeName(ZVyxScene* scene, const char* name);
// Stores the take information (start to start + period * (count - 1)) and makes it current.
bool StoreImportTake(ZVyxScene* scene, const char* name, const ZVyxMotionImportSettings& settings);

// Appends after "\n    " every node name of the tree that occurs more than once; true when none does.
bool FindDuplicateNodeNames(ZVyxNode* node, vyxplugins_200602_ZBaselib::ZString& report);
// Appends after "\n    " every node name of the tree that holds a blank, tab or line end; true when none does.
bool FindSpacesInNodeNames(ZVyxNode* node, vyxplugins_200602_ZBaselib::ZString& report);
// Appends after "\n    " every node name of the tree longer than maximum characters (a reader
// would cut it); true when none is.
bool FindLongNodeNames(ZVyxNode* node, int maximum, vyxplugins_200602_ZBaselib::ZString& report);
// The title of that report: "Names longer than <maximum> characters are not allowed in <format> files:".
vyxplugins_200602_ZBaselib::ZString LongNamesTitle(int maximum, const char* format);

// Puts an imported skeleton in the scene: the reference node under the scene root, or, without
// one, its children under the scene root and the reference node destroyed. Answers the node
// the skeleton hangs from.
ZVyxNode* PlaceSkeleton(ZVyxScene* scene, ZVyxNode* reference, bool keepReference);

// A node of that name made by the scene's manager (not yet in the scene); null when it cannot be.
ZVyxNode* CreateReferenceNode(ZVyxScene* scene, const char* name);
ZVyxSdkManager* GetSceneManager(ZVyxScene* scene);
// True when no node name below node repeats; otherwise appends "Duplicate names found in " and
// the file name with its extension, ":" and the names to report.
bool CheckImportedNames(ZVyxNode* node, const char* path, vyxplugins_200602_ZBaselib::ZString& report);

// The common road of a skeleton import whose skeleton the file has read: nodes below a
// reference node of that name, the duplicate-name check, placement, the file's animation and the
// take named after the path. File gives CreateNodes (manager, reference, take name) and
// ReadAnimation (settings).
template <class File>
EMotionImportResult ImportSkeleton(File& file, ZVyxScene* scene, const char* path, const char* referenceName,
                                   ZVyxMotionImportSettings& settings, vyxplugins_200602_ZBaselib::ZString& report)
{
    ZVyxNode* reference = CreateReferenceNode(scene, referenceName);
    const vyxplugins_200602_ZBaselib::ZString take = MotionTakeName(path);
    if (!reference || !file.CreateNodes(GetSceneManager(scene), reference, take.Buffer()))
        return kMotionImportCorrupted;
    if (!CheckImportedNames(reference, path, report)) return kMotionImportDuplicates;
    PlaceSkeleton(scene, reference, settings.mCreateReferenceNode);
    if (!file.ReadAnimation(settings)) return kMotionImportCorrupted;
    StoreImportTake(scene, take.Buffer(), settings);
    return kMotionImportDone;
}
// A report of several lines ("Duplicate names found in f.bvh:" and a name a line) as one line, the
// names after the title with blanks between: the status text of a refusal that has one.
vyxplugins_200602_ZBaselib::ZString OneLineReport(const vyxplugins_200602_ZBaselib::ZString& report);
} // namespace vyxplugins_200602
