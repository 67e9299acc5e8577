/*
 * Defines the singleton data types, the registry that finds them by name, and the conversion of
 * their values to and from text. Five base kinds (number, time, vector, four-component vector and
 * matrix) do the conversions, and each named type points to one of them as its base. FindByName
 * tries a small table of recent finds and then a binary search, which relies on Register keeping
 * the registry sorted. The registry functions call EnsureBuiltins before they touch the table, so
 * no set-up call is needed. The number of decimals is shared by the text forms of all kinds but
 * time.
 */
#include "sdk/object/ZDataType.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sdk/base/ZIniFile.h"
#include "sdk/base/ZTime.h"

namespace vyxplugins_200602_ZBaselib
{

namespace
{
// Forward declarations of the base-kind singletons, whose addresses the named types keep.
extern ZDataTypeNumber sNumberKind;
extern ZDataTypeTime sTimeKind;
extern ZDataTypeVector sVectorKind;
extern ZDataTypeVector4 sVector4Kind;
extern ZDataTypeMatrix sMatrixKind;
} // namespace

// ---- the named types ----
namespace
{
// A pointer carries no length, so the constructors below pass the count beside the table, and the
// two must agree: kRGBANames goes with 4, kUVNames with 2.
constexpr const char* kRGBNames[] = {"r", "g", "b"};
constexpr const char* kRGBANames[] = {"r", "g", "b", "a"};
constexpr const char* kUVNames[] = {"U", "V"};
constexpr const char* kHSBNames[] = {"H", "S", "B"};
constexpr const char* kXYZNames[] = {"x", "y", "z"};
constexpr const char* kXYZWNames[] = {"x", "y", "z", "w"};
} // namespace

// The constructors are constexpr so that the constinit singletons below can be built without
// running code at load. Only the address of the base kind is taken, for which its earlier
// declaration is enough. Number-based types pass no component names.
constexpr ZDataTypeReal::ZDataTypeReal() : ZDataTypeNamed("Real", &sNumberKind, nullptr, 0) {}
constexpr ZDataTypeInteger::ZDataTypeInteger() : ZDataTypeNamed("Integer", &sNumberKind, nullptr, 0) {}
constexpr ZDataTypeAction::ZDataTypeAction() : ZDataTypeNamed("Action", &sNumberKind, nullptr, 0) {}
constexpr ZDataTypeIntensity::ZDataTypeIntensity() : ZDataTypeNamed("Intensity", &sNumberKind, nullptr, 0) {}
constexpr ZDataTypeConeAngle::ZDataTypeConeAngle() : ZDataTypeNamed("Cone angle", &sNumberKind, nullptr, 0) {}
constexpr ZDataTypeFog::ZDataTypeFog() : ZDataTypeNamed("Fog", &sNumberKind, nullptr, 0) {}
constexpr ZDataTypeShape::ZDataTypeShape() : ZDataTypeNamed("Shape", &sNumberKind, nullptr, 0) {}
constexpr ZDataTypeFieldOfView::ZDataTypeFieldOfView()
    : ZDataTypeNamed("FieldOfView", &sNumberKind, nullptr, 0)
{
}
constexpr ZDataTypeFieldOfViewX::ZDataTypeFieldOfViewX()
    : ZDataTypeNamed("FieldOfViewX", &sNumberKind, nullptr, 0)
{
}
constexpr ZDataTypeFieldOfViewY::ZDataTypeFieldOfViewY()
    : ZDataTypeNamed("FieldOfViewY", &sNumberKind, nullptr, 0)
{
}
constexpr ZDataTypeOpticalCenterX::ZDataTypeOpticalCenterX()
    : ZDataTypeNamed("OpticalCenterX", &sNumberKind, nullptr, 0)
{
}
constexpr ZDataTypeOpticalCenterY::ZDataTypeOpticalCenterY()
    : ZDataTypeNamed("OpticalCenterY", &sNumberKind, nullptr, 0)
{
}
constexpr ZDataTypeRoll::ZDataTypeRoll() : ZDataTypeNamed("Roll", &sNumberKind, nullptr, 0) {}
constexpr ZDataTypeCameraIndex::ZDataTypeCameraIndex()
    : ZDataTypeNamed("Camera Index", &sNumberKind, nullptr, 0)
{
}
constexpr ZDataTypeTimeWarp::ZDataTypeTimeWarp() : ZDataTypeNamed("TimeWarp", &sNumberKind, nullptr, 0) {}
constexpr ZDataTypeVisibility::ZDataTypeVisibility() : ZDataTypeNamed("Visibility", &sNumberKind, nullptr, 0)
{
}
constexpr ZDataTypeBool::ZDataTypeBool() : ZDataTypeNamed("Bool", &sNumberKind, nullptr, 0) {}
constexpr ZDataTypeEnum::ZDataTypeEnum() : ZDataTypeNamed("Enum", &sNumberKind, nullptr, 0) {}
constexpr ZDataTypeColor::ZDataTypeColor() : ZDataTypeNamed("Color", &sVectorKind, kRGBNames, 3) {}
// The alpha makes four components, hence the four-component kind instead of the one Color uses.
constexpr ZDataTypeColorAndAlpha::ZDataTypeColorAndAlpha()
    : ZDataTypeNamed("ColorAndAlpha", &sVector4Kind, kRGBANames, 4)
{
}
// The base kind handles three components, but only the first two have a name here.
constexpr ZDataTypeTranslationUV::ZDataTypeTranslationUV()
    : ZDataTypeNamed("Translation UV", &sVectorKind, kUVNames, 2)
{
}
constexpr ZDataTypeScalingUV::ZDataTypeScalingUV() : ZDataTypeNamed("Scaling UV", &sVectorKind, kUVNames, 2)
{
}
constexpr ZDataTypeColorHSB::ZDataTypeColorHSB() : ZDataTypeNamed("HSB", &sVectorKind, kHSBNames, 3) {}
constexpr ZDataTypeTranslation::ZDataTypeTranslation()
    : ZDataTypeNamed("Translation", &sVectorKind, kXYZNames, 3)
{
}
constexpr ZDataTypeScaling::ZDataTypeScaling() : ZDataTypeNamed("Scaling", &sVectorKind, kXYZNames, 3) {}
constexpr ZDataTypeRotation::ZDataTypeRotation() : ZDataTypeNamed("Rotation", &sVectorKind, kXYZNames, 3) {}
constexpr ZDataTypeLclTranslation::ZDataTypeLclTranslation()
    : ZDataTypeNamed("Lcl Translation", &sVectorKind, kXYZNames, 3)
{
}
constexpr ZDataTypeLclScaling::ZDataTypeLclScaling()
    : ZDataTypeNamed("Lcl Scaling", &sVectorKind, kXYZNames, 3)
{
}
constexpr ZDataTypeLclRotation::ZDataTypeLclRotation()
    : ZDataTypeNamed("Lcl Rotation", &sVectorKind, kXYZNames, 3)
{
}
// Matrix-based types pass no component names, as the number-based ones do.
constexpr ZDataTypeMatrixTranslation::ZDataTypeMatrixTranslation()
    : ZDataTypeNamed("Matrix Translation", &sMatrixKind, nullptr, 0)
{
}
constexpr ZDataTypeMatrixScaling::ZDataTypeMatrixScaling()
    : ZDataTypeNamed("Matrix Scaling", &sMatrixKind, nullptr, 0)
{
}
constexpr ZDataTypeMatrixRotation::ZDataTypeMatrixRotation()
    : ZDataTypeNamed("Matrix Rotation", &sMatrixKind, nullptr, 0)
{
}
constexpr ZDataTypeMatrixTransformation::ZDataTypeMatrixTransformation()
    : ZDataTypeNamed("Matrix Transformation", &sMatrixKind, nullptr, 0)
{
}
constexpr ZDataTypeOrientation::ZDataTypeOrientation()
    : ZDataTypeNamed("Orientation", &sVectorKind, kXYZNames, 3)
{
}
constexpr ZDataTypeLookAt::ZDataTypeLookAt() : ZDataTypeNamed("Look at", &sVectorKind, kXYZNames, 3) {}
// The names put w last, so component 3 is w.
constexpr ZDataTypeQuaternion::ZDataTypeQuaternion()
    : ZDataTypeNamed("Quaternion", &sVector4Kind, kXYZWNames, 4)
{
}
constexpr ZDataTypeLclQuaternion::ZDataTypeLclQuaternion()
    : ZDataTypeNamed("Lcl Quaternion", &sVector4Kind, kXYZWNames, 4)
{
}
constexpr ZDataTypeOcclusion::ZDataTypeOcclusion() : ZDataTypeNamed("Occlusion", &sNumberKind, nullptr, 0) {}
constexpr ZDataTypeWeight::ZDataTypeWeight() : ZDataTypeNamed("Weight", &sNumberKind, nullptr, 0) {}
// Based on the number kind in spite of its name: a single value, not an x, y, z triple like
// Translation.
constexpr ZDataTypeIKReachTranslation::ZDataTypeIKReachTranslation()
    : ZDataTypeNamed("IK Reach Translation", &sNumberKind, nullptr, 0)
{
}
constexpr ZDataTypeIKReachRotation::ZDataTypeIKReachRotation()
    : ZDataTypeNamed("IK Reach Rotation", &sNumberKind, nullptr, 0)
{
}

namespace
{
// ---- the singletons ----
constinit ZDataTypeNumber sNumberKind;
// The base kinds and named types are constant-initialised, so their addresses and contents can be
// used by static initialisers elsewhere, whatever order those run in.
constinit ZDataTypeTime sTimeKind;
constinit ZDataTypeVector sVectorKind;
constinit ZDataTypeVector4 sVector4Kind;
constinit ZDataTypeMatrix sMatrixKind;
constinit ZDataTypeReal sReal;
constinit ZDataTypeInteger sInteger;
constinit ZDataTypeAction sAction;
constinit ZDataTypeIntensity sIntensity;
constinit ZDataTypeConeAngle sConeAngle;
constinit ZDataTypeFog sFog;
constinit ZDataTypeShape sShape;
constinit ZDataTypeFieldOfView sFieldOfView;
constinit ZDataTypeFieldOfViewX sFieldOfViewX;
constinit ZDataTypeFieldOfViewY sFieldOfViewY;
constinit ZDataTypeOpticalCenterX sOpticalCenterX;
constinit ZDataTypeOpticalCenterY sOpticalCenterY;
constinit ZDataTypeRoll sRoll;
constinit ZDataTypeCameraIndex sCameraIndex;
constinit ZDataTypeTimeWarp sTimeWarp;
constinit ZDataTypeVisibility sVisibility;
constinit ZDataTypeBool sBool;
constinit ZDataTypeEnum sEnum;
constinit ZDataTypeColor sColor;
constinit ZDataTypeColorAndAlpha sColorAndAlpha;
constinit ZDataTypeTranslationUV sTranslationUV;
constinit ZDataTypeScalingUV sScalingUV;
constinit ZDataTypeColorHSB sColorHSB;
constinit ZDataTypeTranslation sTranslation;
constinit ZDataTypeScaling sScaling;
constinit ZDataTypeRotation sRotation;
constinit ZDataTypeLclTranslation sLclTranslation;
constinit ZDataTypeLclScaling sLclScaling;
constinit ZDataTypeLclRotation sLclRotation;
constinit ZDataTypeMatrixTranslation sMatrixTranslation;
constinit ZDataTypeMatrixScaling sMatrixScaling;
constinit ZDataTypeMatrixRotation sMatrixRotation;
constinit ZDataTypeMatrixTransformation sMatrixTransformation;
constinit ZDataTypeOrientation sOrientation;
constinit ZDataTypeLookAt sLookAt;
constinit ZDataTypeQuaternion sQuaternion;
constinit ZDataTypeLclQuaternion sLclQuaternion;
constinit ZDataTypeOcclusion sOcclusion;
constinit ZDataTypeWeight sWeight;
constinit ZDataTypeIKReachTranslation sIKReachTranslation;
constinit ZDataTypeIKReachRotation sIKReachRotation;

} // namespace

// Types are compared by address, as in IsIntegerValued and GetComponentType, so there must be
// exactly one object behind each of these pointers.
ZDataType* const gDataTypeNumber = &sNumberKind;
ZDataType* const gDataTypeTime = &sTimeKind;
ZDataType* const gDataTypeVector = &sVectorKind;
ZDataType* const gDataTypeVector4 = &sVector4Kind;
ZDataType* const gDataTypeMatrix = &sMatrixKind;
ZDataType* const gDataTypeReal = &sReal;
ZDataType* const gDataTypeInteger = &sInteger;
// FindByName also returns this type for the name "Trigger".
ZDataType* const gDataTypeAction = &sAction;
ZDataType* const gDataTypeIntensity = &sIntensity;
ZDataType* const gDataTypeConeAngle = &sConeAngle;
ZDataType* const gDataTypeFog = &sFog;
ZDataType* const gDataTypeShape = &sShape;
ZDataType* const gDataTypeFieldOfView = &sFieldOfView;
ZDataType* const gDataTypeFieldOfViewX = &sFieldOfViewX;
ZDataType* const gDataTypeFieldOfViewY = &sFieldOfViewY;
ZDataType* const gDataTypeOpticalCenterX = &sOpticalCenterX;
ZDataType* const gDataTypeOpticalCenterY = &sOpticalCenterY;
ZDataType* const gDataTypeRoll = &sRoll;
ZDataType* const gDataTypeCameraIndex = &sCameraIndex;
ZDataType* const gDataTypeTimeWarp = &sTimeWarp;
ZDataType* const gDataTypeVisibility = &sVisibility;
ZDataType* const gDataTypeBool = &sBool;
ZDataType* const gDataTypeEnum = &sEnum;
ZDataType* const gDataTypeColor = &sColor;
ZDataType* const gDataTypeColorAndAlpha = &sColorAndAlpha;
ZDataType* const gDataTypeTranslationUV = &sTranslationUV;
ZDataType* const gDataTypeScalingUV = &sScalingUV;
ZDataType* const gDataTypeColorHSB = &sColorHSB;
ZDataType* const gDataTypeTranslation = &sTranslation;
ZDataType* const gDataTypeScaling = &sScaling;
ZDataType* const gDataTypeRotation = &sRotation;
ZDataType* const gDataTypeLclTranslation = &sLclTranslation;
ZDataType* const gDataTypeLclScaling = &sLclScaling;
ZDataType* const gDataTypeLclRotation = &sLclRotation;
ZDataType* const gDataTypeMatrixTranslation = &sMatrixTranslation;
ZDataType* const gDataTypeMatrixScaling = &sMatrixScaling;
ZDataType* const gDataTypeMatrixRotation = &sMatrixRotation;
ZDataType* const gDataTypeMatrixTransformation = &sMatrixTransformation;
ZDataType* const gDataTypeOrientation = &sOrientation;
ZDataType* const gDataTypeLookAt = &sLookAt;
ZDataType* const gDataTypeQuaternion = &sQuaternion;
ZDataType* const gDataTypeLclQuaternion = &sLclQuaternion;
ZDataType* const gDataTypeOcclusion = &sOcclusion;
ZDataType* const gDataTypeWeight = &sWeight;
ZDataType* const gDataTypeIKReachTranslation = &sIKReachTranslation;
ZDataType* const gDataTypeIKReachRotation = &sIKReachRotation;

namespace
{
// Registration order: the base kinds first, then the named types.
ZDataType* const kBuiltinTypes[] = {
    &sNumberKind,
    &sTimeKind,
    &sVectorKind,
    &sVector4Kind,
    &sMatrixKind,
    &sReal,
    &sInteger,
    &sAction,
    &sIntensity,
    &sConeAngle,
    &sFog,
    &sShape,
    &sFieldOfView,
    &sFieldOfViewX,
    &sFieldOfViewY,
    &sOpticalCenterX,
    &sOpticalCenterY,
    &sRoll,
    &sCameraIndex,
    &sTimeWarp,
    &sVisibility,
    &sBool,
    &sEnum,
    &sColor,
    &sColorAndAlpha,
    &sTranslationUV,
    &sScalingUV,
    &sColorHSB,
    &sTranslation,
    &sScaling,
    &sRotation,
    &sLclTranslation,
    &sLclScaling,
    &sLclRotation,
    &sMatrixTranslation,
    &sMatrixScaling,
    &sMatrixRotation,
    &sMatrixTransformation,
    &sOrientation,
    &sLookAt,
    &sQuaternion,
    &sLclQuaternion,
    &sOcclusion,
    &sWeight,
    &sIKReachTranslation,
    &sIKReachRotation,
};

// ---- registry ----

ZDataType* sRegistry[ZDataType::kMaxRegistered];
// Entries 0 to sRegisteredCount - 1 are in use and, between calls, sorted by name. Code that adds
// an entry has to sort again before the next search.
int sRegisteredCount = 0;
bool sBuiltinsRegistered = false;

// Sorting and searching both compare through this function. If they used different orders, the
// binary search would miss types that are in the table.
int CompareNames(const char* a, const char* b)
{
    // strcmp compares as unsigned characters: case-sensitive, a prefix first.
    return std::strcmp(a, b);
}

// qsort hands over the addresses of two entries. The entries are pointers themselves, hence the
// extra dereference.
int CompareEntries(const void* a, const void* b)
{
    return CompareNames((*static_cast<ZDataType* const*>(a))->GetName(),
                        (*static_cast<ZDataType* const*>(b))->GetName());
}

// bsearch passes the searched key first and an entry second. The key is the bare name, so it needs
// no temporary type object.
int CompareKey(const void* key, const void* entry)
{
    return CompareNames(static_cast<const char*>(key), (*static_cast<ZDataType* const*>(entry))->GetName());
}

void SortRegistry()
{
    std::qsort(sRegistry, static_cast<size_t>(sRegisteredCount), sizeof(sRegistry[0]), CompareEntries);
}

// The name must not be null, because it goes straight to strcmp; FindByName and Register check it
// beforehand.
ZDataType* FindRegistered(const char* name)
{
    if (sRegisteredCount == 0) return nullptr;
    void* hit = std::bsearch(name, sRegistry, static_cast<size_t>(sRegisteredCount), sizeof(sRegistry[0]),
                             CompareKey);
    return hit ? *static_cast<ZDataType**>(hit) : nullptr;
}

// The types last found, filed by the hash of their name: most lookups name one of a few types
// over and over. A slot holds only the type, whose own name confirms a hit; registering a type
// empties them all, so that a name is answered as the search of the new table answers it.
constexpr size_t kFoundSlots = 64;
// Static storage starts out as null, which means an empty slot. Each slot is read and written as
// one atomic pointer, so a reader sees either null or a whole pointer.
std::atomic<ZDataType*> sFound[kFoundSlots];

size_t FoundSlotOf(const char* name)
{
    // This is the 32-bit FNV-1a hash. The upper half is folded into the lower, and the mask keeps
    // six bits, which works only while kFoundSlots is a power of two. The name "a" hashes to
    // 0xE40C292C; its low six bits, 44, combined by xor with 12 from the upper half, give slot 32.
    uint32_t hash = 2166136261u;
    for (const unsigned char* at = reinterpret_cast<const unsigned char*>(name); *at; ++at)
        hash = (hash ^ *at) * 16777619u;
    return (hash ^ (hash >> 16)) & (kFoundSlots - 1);
}

void ForgetFoundTypes()
{
    for (std::atomic<ZDataType*>& slot : sFound) slot.store(nullptr, std::memory_order_relaxed);
}

// The built-in types enter the registry on its first use, so that a lookup made by another
// static initialiser already finds them.
void EnsureBuiltins()
{
    if (sBuiltinsRegistered) return;
    sBuiltinsRegistered = true;
    for (ZDataType* type : kBuiltinTypes)
        if (sRegisteredCount < ZDataType::kMaxRegistered) sRegistry[sRegisteredCount++] = type;
    // The list above is in registration order, not by name, so it must be sorted before the first
    // search. One sort after the loop serves all the entries.
    SortRegistry();
}

// ---- text forms ----

constexpr int kMaxDecimals = 17;
// A negative value means that the setting has not been read yet; GetNumericDecimals then fetches
// it.
int sDecimals = -1;

// The "Decimal" key of section "NumericField" of the per-computer settings file, default 2.
// The file is edited by users: the value is clamped before use.
int ReadDecimalSetting()
{
    return ZIniFile::GetNumericFieldDecimals();
}

int ClampDecimals(int n)
{
    // Maps -3 to 0 and 40 to 17. The upper limit also supports the size of kTextBuffer, which
    // allows for 17 decimals per component.
    return n < 0 ? 0 : (n > kMaxDecimals ? kMaxDecimals : n);
}

// Copies at most size - 1 characters and always terminates at size - 1.
bool CopyOut(char* text, size_t size, const char* formatted)
{
    // A size of 0 has to be refused here, since size - 1 would wrap round to a huge count below.
    if (!text || size == 0) return false;
    size_t n = std::strlen(formatted);
    // Truncation is not reported: "12.50" copied to a buffer of 4 leaves "12." and still returns
    // true.
    if (n > size - 1) n = size - 1;
    std::memcpy(text, formatted, n);
    text[n] = '\0';
    text[size - 1] = '\0';
    return true;
}

// Up to 16 components of at most 1 + 309 + 1 + 17 characters, separators and braces.
constexpr size_t kTextBuffer = 6144;

bool ComponentsToText(char* text, size_t size, const void* value, int count, bool braces)
{
    // The count must not exceed 16, the length of the local array; the callers pass 1, 3, 4 or 16.
    if (!text || size == 0 || !value) return false;
    const int decimals = ZDataType::GetNumericDecimals();
    double v[16];
    // Copying the bytes puts no alignment demand on the caller's value.
    std::memcpy(v, value, sizeof(double) * static_cast<size_t>(count));
    // The longest matrix text takes 16 times 328 characters, 15 commas and 2 braces, 5265 in all,
    // and so fits.
    char buffer[kTextBuffer];
    size_t pos = 0;
    auto append = [&](const char* format, auto... args)
    {
        // snprintf returns the length it wanted to write, which can carry pos past the end.
        // Without this test the remaining size in the next call would wrap round.
        if (pos >= sizeof(buffer)) return;
        const int written = std::snprintf(buffer + pos, sizeof(buffer) - pos, format, args...);
        if (written > 0) pos += static_cast<size_t>(written);
    };
    buffer[0] = '\0';
    if (braces) append("%s", "{");
    // The comma follows every component but the last. With two decimals a vector reads
    // {1.00,2.00,3.00}.
    for (int i = 0; i < count; ++i)
        append(i + 1 < count ? "%.*f," : "%.*f", decimals, v[i]);
    if (braces) append("%s", "}");
    return CopyOut(text, size, buffer);
}

// "{c0,c1,...}": each component read at once, one character after the current position.
bool BracesFromText(const char* text, void* value, int count)
{
    if (!text || !value || text[0] != '{') return false;
    const char* pos = text;
    for (int i = 0; i < count; ++i)
    {
        // The current position is the opening brace at first and a comma later, so one step
        // forward reaches the next number. strtod itself skips white space before it.
        const char* start = pos + 1;
        char* end = nullptr;
        const double d = std::strtod(start, &end);
        // No number was read, as in "{1,,3}", so the whole text is refused.
        if (end == start) return false;
        // Components are stored as they are read, before the separator is checked. A failure can
        // leave the value partly changed: "{1,2" read as a vector returns false with 1 and 2
        // already written.
        std::memcpy(static_cast<char*>(value) + sizeof(double) * static_cast<size_t>(i), &d, sizeof(double));
        // The comma must follow the number directly; a space before it makes the text fail.
        if (*end != ',' && i < count - 1) return false;
        pos = end;
    }
    // Surplus components end here: "{1,2,3,4}" read as a vector stops at the third comma and
    // fails. Text after the closing brace is not looked at.
    return *pos == '}';
}

bool ZeroValue(void* value, size_t size)
{
    if (!value) return false;
    // All bits clear reads as 0 for the integer ticks of a time and as 0.0 for a double, so one
    // helper serves every kind.
    std::memset(value, 0, size);
    return true;
}
} // namespace

// ---- ZDataType ----

ZDataType::ZDataType(const char* name, bool registerType)
    : mValueSize(0), mComponentCount(0), mName(name), mBaseType(this)
{
    // The name is set by now, and that is what Register needs for its search and sort. The size
    // and component count are still 0 and the type is its own base.
    if (registerType) Register(this);
}

// The base class knows no value form, so this and the two text functions refuse and leave their
// arguments untouched. The kinds below override them.
bool ZDataType::SetDefaultValue(void*) const
{
    return false;
}
bool ZDataType::FromText(const char*, void*) const
{
    return false;
}
bool ZDataType::ToText(char*, size_t, const void*) const
{
    return false;
}
const char* ZDataType::GetComponentName(int) const
{
    return nullptr;
}

ZDataType* ZDataType::FindByName(const char* name)
{
    if (!name) return nullptr;
    // An alias, not a registry entry: it is answered first, so a type registered under this name
    // would not be found by it.
    if (std::strcmp(name, "Trigger") == 0) return gDataTypeAction;
    EnsureBuiltins();
    std::atomic<ZDataType*>& slot = sFound[FoundSlotOf(name)];
    ZDataType* found = slot.load(std::memory_order_relaxed);
    // Different names can share a slot, so the stored type counts only if its own name matches.
    // Otherwise the search decides, and its find takes over the slot.
    if (found && std::strcmp(found->GetName(), name) == 0) return found;
    found = FindRegistered(name);
    // Unknown names are not remembered; each lookup of one searches the registry again.
    if (found) slot.store(found, std::memory_order_relaxed);
    return found;
}

ZDataType* ZDataType::Register(ZDataType* type)
{
    // The built-in types go in first, so that they get their places and a type of the same name is
    // noticed as the previous one.
    EnsureBuiltins();
    if (!type || !type->GetName()) return nullptr;
    // Searched before the new type is stored, as the search might otherwise return the new type
    // itself.
    ZDataType* previous = FindRegistered(type->GetName());
    // A full table takes no further type, but the caller still gets the earlier holder of the
    // name, or null.
    if (sRegisteredCount >= kMaxRegistered) return previous;
    // A type whose name is already taken is added beside the earlier one, which stays in the
    // table.
    sRegistry[sRegisteredCount++] = type;
    SortRegistry();
    ForgetFoundTypes();
    return previous;
}

int ZDataType::GetRegisteredCount()
{
    EnsureBuiltins();
    return sRegisteredCount;
}

// The index is a position in name order, not a lasting id: registering a type can shift those
// behind it. An index out of range gives null.
ZDataType* ZDataType::GetRegistered(int index)
{
    EnsureBuiltins();
    if (index < 0 || index >= sRegisteredCount) return nullptr;
    return sRegistry[index];
}

bool ZDataType::IsIntegerValued() const
{
    // All of these are based on the number kind, as Real is, so the base type could not tell them
    // apart and each is compared by address.
    return this == gDataTypeBool || this == gDataTypeAction || this == gDataTypeInteger ||
           this == gDataTypeEnum || this == gDataTypeCameraIndex || this == gDataTypeVisibility;
}

const ZDataType* ZDataType::GetComponentType() const
{
    // Time is the one kind whose value is not made of doubles; vectors and matrices break down
    // into numbers.
    return mBaseType == gDataTypeTime ? gDataTypeTime : gDataTypeNumber;
}

bool ZDataType::IsEqual(const void* a, const void* b, double tolerance) const
{
    // Two null values are equal; a null and a real value are not.
    if (!a || !b) return a == b;
    // Times are integer ticks and must match exactly. They and types without components are
    // compared byte by byte, and the tolerance plays no part.
    if (mBaseType == gDataTypeTime || mComponentCount == 0)
        return std::memcmp(a, b, static_cast<size_t>(mValueSize)) == 0;
    for (int i = 0; i < mComponentCount; ++i)
    {
        double x, y;
        std::memcpy(&x, static_cast<const char*>(a) + sizeof(double) * static_cast<size_t>(i),
                    sizeof(double));
        std::memcpy(&y, static_cast<const char*>(b) + sizeof(double) * static_cast<size_t>(i),
                    sizeof(double));
        // The tolerance applies to each component separately and includes its limit: 1.0 and 1.5
        // are equal at a tolerance of 0.5. The first component beyond it settles the result.
        if (std::fabs(x - y) > tolerance) return false;
    }
    return true;
}

int ZDataType::GetNumericDecimals()
{
    // The setting is read on first use and then kept, so later changes to the file go unnoticed
    // until SetNumericDecimals receives a negative value.
    if (sDecimals < 0) sDecimals = ClampDecimals(ReadDecimalSetting());
    return sDecimals;
}

void ZDataType::SetNumericDecimals(int decimals)
{
    // Any negative value is stored as -1, which makes the next GetNumericDecimals read the setting
    // again; 40 is stored as 17.
    sDecimals = decimals < 0 ? -1 : ClampDecimals(decimals);
}

const char* ZDataTypeComponentName(const char* const* names, unsigned count, int index)
{
    if (!names) return nullptr;
    // The cast turns a negative index into a very large one, so a single comparison covers both
    // ends: -1 and 3 both give "?" in a table of three. Null is kept for types without names.
    return static_cast<unsigned>(index) < count ? names[index] : "?";
}

// ---- Number ----

bool ZDataTypeNumber::SetDefaultValue(void* value) const
{
    return ZeroValue(value, sizeof(double));
}

bool ZDataTypeNumber::FromText(const char* text, void* value) const
{
    if (!text || !value) return false;
    // atof stops at the first character that does not fit: "12abc" gives 12, and a text without a
    // number gives 0. Both count as success, so only a null argument fails.
    const double d = std::atof(text);
    std::memcpy(value, &d, sizeof(d));
    return true;
}

bool ZDataTypeNumber::ToText(char* text, size_t size, const void* value) const
{
    // A single component is written without braces, in the form that FromText reads back.
    return ComponentsToText(text, size, value, 1, false);
}

// ---- Time ----

bool ZDataTypeTime::SetDefaultValue(void* value) const
{
    // A time is a 64-bit tick count, not a double, though both take 8 bytes.
    return ZeroValue(value, sizeof(int64_t));
}

bool ZDataTypeTime::FromText(const char* text, void* value) const
{
    if (!text || !value) return false;
    // Like the number form, a text that is no time reads as 0.
    ZTime time;
    if (!time.ParseText(text, 0, ZTime::kDefaultFormat)) time = ZTime(0);
    const int64_t ticks = time.Get();
    std::memcpy(value, &ticks, sizeof(ticks));
    return true;
}

bool ZDataTypeTime::ToText(char* text, size_t size, const void* value) const
{
    if (!text || size == 0 || !value) return false;
    int64_t ticks;
    std::memcpy(&ticks, value, sizeof(ticks));
    char buffer[128];
    // Formatted into a local buffer first, so that a short caller buffer is cut and terminated by
    // CopyOut as for the other kinds.
    ZTime(ticks).GetTimeString(buffer, sizeof(buffer), 5, 0, ZTime::kDefaultFormat);
    return CopyOut(text, size, buffer);
}

const char* ZDataTypeTime::GetComponentName(int) const
{
    // Any index gives "?", where the base class would answer null.
    return "?";
}

// ---- Vector, Vector4, Matrix ----

bool ZDataTypeVector::SetDefaultValue(void* value) const
{
    // 24 bytes are three doubles of 8.
    return ZeroValue(value, 24);
}
bool ZDataTypeVector::FromText(const char* text, void* value) const
{
    // Exactly three components are required; "{1,2}" is refused, not filled up with 0.
    return BracesFromText(text, value, 3);
}
bool ZDataTypeVector::ToText(char* text, size_t size, const void* value) const
{
    return ComponentsToText(text, size, value, 3, true);
}
const char* ZDataTypeVector::GetComponentName(int index) const
{
    // Indexes 0 to 2 give x, y and z, others "?".
    return ZDataTypeComponentName(kXYZNames, 3, index);
}

bool ZDataTypeVector4::SetDefaultValue(void* value) const
{
    // 32 bytes are four doubles, one more than the vector has.
    return ZeroValue(value, 32);
}
bool ZDataTypeVector4::FromText(const char* text, void* value) const
{
    return BracesFromText(text, value, 4);
}
bool ZDataTypeVector4::ToText(char* text, size_t size, const void* value) const
{
    return ComponentsToText(text, size, value, 4, true);
}
const char* ZDataTypeVector4::GetComponentName(int index) const
{
    return ZDataTypeComponentName(kXYZWNames, 4, index);
}

bool ZDataTypeMatrix::SetDefaultValue(void* value) const
{
    // 128 bytes are sixteen doubles.
    return ZeroValue(value, 128);
}
bool ZDataTypeMatrix::FromText(const char* text, void* value) const
{
    // The sixteen numbers form one flat list in memory order, with no inner braces for rows.
    return BracesFromText(text, value, 16);
}
bool ZDataTypeMatrix::ToText(char* text, size_t size, const void* value) const
{
    // Sixteen components fill the local array of ComponentsToText completely; a larger kind would
    // need that array and kTextBuffer enlarged.
    return ComponentsToText(text, size, value, 16, true);
}

} // namespace vyxplugins_200602_ZBaselib
