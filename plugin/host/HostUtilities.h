#pragma once
// Free functions over the host that the exporter, the importer and the animation stages share.
#include "host/HostApp.h"
#include "host/HostControl.h"
#include "sdk/base/ZgeMatrix.h"

namespace vyxplugins_200602
{
class ZVyxMesh;
}
namespace vyxplugins_200602_ZFCurve
{
class ZFCurve;
}

namespace vyxplugins_200602
{
using orvhost::Class_ID;
using orvhost::Control;
using orvhost::INode;
using orvhost::Interface_ID;
using orvhost::Matrix3;
using orvhost::Modifier;
using orvhost::TimeValue;

inline constexpr Interface_ID kLimbraNodeInterface{0x4F97224B, 0x5C1626AD};
inline constexpr Interface_ID kLimbraRigInterface{0x63EB3B7A, 0x3B65000D};
inline constexpr Interface_ID kLimbraAddOnInterface{0x4E224F00, 0x4F0D3400};
inline constexpr Class_ID kLimbraAddOnClass{0x4E224FDE, 0x4F0D34CD};
inline constexpr Class_ID kWalkonAddOnClass{0x51DE2C25, 0x032E3F63};
inline constexpr Class_ID kMorphModifierClass{0x17BB6854, 0xA5CBA2A3};
inline constexpr Class_ID kNurbsSurfaceClass{0x76A11646, 313008891u};

// What the Limbra node and rig interfaces offer the plug-in (the host's declarations).
using ILimbraNode = orvhost::ILimbraNodeInterface;
using ILimbraRig = orvhost::ILimbraRigInterface;

// The extensions File > Import lists: the VYX format's, and with the Limbra add-on the motion
// formats' (BVH, HTR, ASF, AMC), each found by its descriptor and listed while a reader is
// registered for it. Any index past the list answers the VYX extension.
int GetImportExtensionCount();
const char* GetExtensionByIndex(int index);
// The writer (reader) row of the format of the descriptor id; -1 when none writes (reads) it.
int GetWriterRowOf(const char* id);
int GetReaderRowOf(const char* id);
// The first writer row with the file name's extension (any case); false with 0 for a name
// without ".", false with -1 for an extension no registered writer has.
bool GetWriterFormatIndex(const char* fileName, int& index);
Control* GetEffectiveTMController(INode* node);
bool IsLimbraNode(INode* node);
void BeginLimbraRig(INode* node);
void EndLimbraRig(INode* node);
bool IsWalkonController(Control* controller);
bool IsNurbsObject(INode* node, TimeValue t);
Modifier* FindModifier(INode* node, Class_ID id);
int GetModifierCount(INode* node);
bool IsMorphInstalled();
bool IsWalkonInstalled();
// n counts the host's two editions from 0: 0 is application id 1, 1 is application id 2.
bool IsHostEdition(int n);
void HostToZgeMatrix(vyxplugins_200602_ZBaselib::ZgeMatrix& out, const Matrix3& m);
void ZgeToHostMatrix(Matrix3& out, const vyxplugins_200602_ZBaselib::ZgeMatrix& m);
void GetObjectOffsetTransform(INode* node, Matrix3& out);
Matrix3 GetLocalTransform(INode* node, TimeValue t);
Matrix3 RemoveScale(const Matrix3& m);
Matrix3 GetLocalTransformWithoutScale(INode* node, TimeValue t);
float ComputeBoneSize(INode* node, float scaleX);
int GetLargestPolygonSize(const ZVyxMesh& mesh);
void SetCurveColorByIndex(vyxplugins_200602_ZFCurve::ZFCurve& curve, int index);

// A record found by its first field: a pointer, held pointer-sized.
struct PointerRecord
{
    const void* key;
};
int FindPointerInArray(const PointerRecord* const* records, int count, const void* value);
} // namespace vyxplugins_200602
