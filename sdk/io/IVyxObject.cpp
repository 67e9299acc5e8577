/*
 * Adds object-level services to the field reads and writes of a VYX file: a registry that finds
 * objects by name, handle records, an object filter, and the reading and writing of property
 * lists. Properties take one of two forms, chosen by mLegacyProperties: "Properties" with one
 * field per property, or "Properties60" with "Property" lines of name, type, flags and value. The
 * writer and the reader derive the value's layout from the same type code, so a change to one side
 * needs the same change on the other. ZPropertiesByName matches the lines read to the properties
 * an object already has.
 */
#include "sdk/io/IVyxObject.h"

#include "sdk/base/ZStringList.h"
#include "sdk/object/ZDataType.h"
#include "sdk/object/ZPropertyType.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The index is the type code, so the order must follow the enumeration. Entry 0 doubles as the
// answer for codes out of range.
constexpr const char* kPropertyTypeTexts[ePropertyTypeCount] = {
    "unknown", "int",    "bool",       "float",      "double",   "charptr",  "enum",     "ZTime",  "ZString",
    "object",  "event",  "stringlist", "Vector4D",   "Vector3D", "ColorRGB", "ColorRGBA", "Action", "Reference"};
// Their lengths, so that a property line does not measure them; none holds a "::".
constexpr auto kPropertyTypeLengths = [] {
    std::array<size_t, ePropertyTypeCount> lengths{};
    for (int i = 0; i < ePropertyTypeCount; ++i)
        lengths[size_t(i)] = std::char_traits<char>::length(kPropertyTypeTexts[i]);
    return lengths;
}();

// The codes whose text starts with a byte, one bit each: a line's type is compared with those only.
constexpr auto kPropertyTypesByFirst = [] {
    // "enum" is code 6 and "event" code 10, so the entry for 'e' has bits 6 and 10 set. A byte
    // that starts no type text has 0.
    std::array<uint32_t, 256> codes{};
    for (int i = 0; i < ePropertyTypeCount; ++i)
        codes[static_cast<unsigned char>(kPropertyTypeTexts[i][0])] |= 1u << i;
    return codes;
}();
// A code of 32 or more would have no bit in the uint32_t masks above.
static_assert(ePropertyTypeCount <= 32, "a bit per type code");

constexpr ZVyxKnownText kNoText{"", 0, false};

ZVyxKnownText PropertyTypeText(int code)
{
    // A code out of range is written as "unknown", never read past the table.
    if (code < 0 || code >= ePropertyTypeCount) code = 0;
    return ZVyxKnownText{kPropertyTypeTexts[code], kPropertyTypeLengths[size_t(code)], false};
}

// A text from outside (a property or data type name): it may hold a "::".
ZVyxKnownText AnyText(const char* text)
{
    // A null text counts as empty, since strlen must not be given null.
    return ZVyxKnownText{text, text ? std::strlen(text) : 0, true};
}

bool NotSaved(const ZProperty* property)
{
    return property->TestStateFlag(ZProperty::kStateNotSaved);
}

// Either part may be null and then adds nothing.
ZString WithSuffix(const char* name, const char* suffix)
{
    ZString text(name ? name : "");
    if (suffix) text += suffix;
    return text;
}
// A string of a property line held past the line's next string read: copied into the line's
// own room, or for a long one (rare) into a string.
class PropertyLineText
{
public:
    PropertyLineText() = default;
    // Read returns a pointer into this object, so the text lasts only as long as the object, and a
    // copy would not carry the pointer along.
    PropertyLineText(const PropertyLineText&) = delete;
    PropertyLineText& operator=(const PropertyLineText&) = delete;
    const char* Read(ZVyx& file)
    {
        // When this returns false the string must still be unread, because FieldReadS then fetches
        // the whole of it.
        if (file.FieldReadSInto(mShort, sizeof mShort)) return mShort;
        mLong.emplace(file.FieldReadS());
        return mLong->Buffer();
    }

private:
    char mShort[128];
    std::optional<ZString> mLong; // made only for a long one
};
} // namespace

ZPropertiesByName::ZPropertiesByName(const ZDynamicArrayTemplate<ZProperty*>& properties, int lookups)
    : mProperties(properties)
{
    const int count = properties.GetCount() > 0 ? properties.GetCount() : 0;
    // For a few lookups, or when the table cannot be reserved, no index is built and each lookup
    // walks the list instead. A negative count stands for "unknown" and builds it.
    if ((lookups >= 0 && lookups <= kWalkedLookups) || !mNames.Reserve(count)) return;
    mNextOfName.assign(size_t(count), -1);
    mFirstOfName.assign(size_t(count), 0);
    // From the back: each property is the first of its name met so far, ahead of the one filed.
    ZProperty* const* items = properties.Data();
    // For the names A, B, A the pass files A at 2, B at 1, then meets A at 0: index 2 is linked
    // behind 0 and loses its first mark, and the table now gives 0 for A.
    for (int i = count - 1; i >= 0; --i)
    {
        // Null entries keep their index but get no name and no first mark, so lookups pass over
        // them.
        if (!items[i]) continue;
        const size_t slot = mNames.Slot(items, items[i]->GetName() ? items[i]->GetName() : "");
        const int later = mNames.At(slot);
        mNextOfName[size_t(i)] = later;
        mFirstOfName[size_t(i)] = 1;
        if (later >= 0) mFirstOfName[size_t(later)] = 0;
        mNames.Put(slot, i);
    }
}

int ZPropertiesByName::NextByWalk(const char* name, int from) const
{
    // Gives the same answer as the index would: the lowest position with the name, a null property
    // name counting as empty.
    ZProperty* const* items = mProperties.Data();
    for (int i = from; i < mProperties.GetCount(); ++i)
        if (items[i] && std::strcmp(items[i]->GetName() ? items[i]->GetName() : "", name) == 0) return i;
    return -1;
}

int ZPropertiesByName::FirstIndex(const char* name) const
{
    if (!name) return -1;
    // Both ways return the first of several properties with one name, so callers need not know
    // which was used.
    return mNames.IsBuilt() ? mNames.Find(mProperties.Data(), name) : NextByWalk(name, 0);
}

// Tries the position after the last hit first. Lines usually come in the order of the properties,
// so one comparison often replaces a table lookup.
ZProperty* ZPropertiesByName::FindFirstFrom(const char* name, int* next) const
{
    const int at = *next;
    // The first mark matters with duplicates: for A, B, A and *next at 2, the entry there is
    // called A, but the answer must be index 0. The full lookup then finds it and sets *next to 1.
    if (name && mNames.IsBuilt() && at >= 0 && size_t(at) < mFirstOfName.size() && at < mProperties.GetCount() &&
        mFirstOfName[size_t(at)])
    {
        ZProperty* property = mProperties.GetAt(at);
        if (property && std::strcmp(property->GetName(), name) == 0)
        {
            *next = at + 1;
            return property;
        }
    }
    const int found = FirstIndex(name);
    // A miss leaves *next alone, so one unknown name does not spoil the guess for the line after
    // it.
    if (found < 0) return nullptr;
    *next = found + 1;
    return mProperties.GetAt(found);
}

ZProperty* ZPropertiesByName::FindFirst(const char* name) const
{
    const int found = FirstIndex(name);
    return found < 0 ? nullptr : mProperties.GetAt(found);
}

IVyxObject::IVyxObject()
{
    mObjects.mExact = true;
    mHandles.mExact = true;
}

IVyxObject::~IVyxObject()
{
    // The handle records were made here and are deleted here; the registered objects belong to
    // others and are only forgotten.
    for (int i = 0; i < mHandles.GetCount(); ++i)
        ZDelete(static_cast<HandleRecord*>(mHandles.GetAt(i)));
    mHandles.Clear();
    mObjects.Clear();
}

IVyxObject* IVyxObject::Create()
{
    return new IVyxObject();
}

void IVyxObject::Destroy()
{
    delete this;
}

const char* IVyxObject::GetPropertyTypeText(int code)
{
    return code >= 0 && code < ePropertyTypeCount ? kPropertyTypeTexts[code] : kPropertyTypeTexts[0];
}

int IVyxObject::GetPropertyTypeCode(const char* text)
{
    if (!text) return 0;
    const size_t length = std::strlen(text);
    // Each round clears the lowest set bit, so only types with the same first letter are compared.
    // "event" meets code 6, "enum", fails on the length and then matches code 10. An empty or
    // unknown text ends with 0.
    for (uint32_t codes = kPropertyTypesByFirst[static_cast<unsigned char>(text[0])]; codes; codes &= codes - 1)
    {
        const int i = __builtin_ctz(codes);
        if (kPropertyTypeLengths[size_t(i)] == length && std::memcmp(kPropertyTypeTexts[i], text, length) == 0) return i;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Registry

bool IVyxObject::HasSuffix(const char* name)
{
    const size_t length = name ? std::strlen(name) : 0;
    // The suffix is five characters, an ampersand at each end: "Model::Cube&abc&" has one. Without
    // a "::" the name is taken as it stands.
    return length > 4 && std::strstr(name, "::") && name[length - 1] == '&' && name[length - 5] == '&';
}

void IVyxObject::RegisterObject(const char* name, void* object)
{
    if (!name) return;
    if (HasSuffix(name))
    {
        // "Model::Cube&abc&" is filed as "Model::Cube". FindObject cuts names in the same way, so
        // an object is found with or without the suffix.
        ZString bare(name, int(std::strlen(name)) - 5);
        mObjects.Add(bare.Buffer(), object);
        return;
    }
    mObjects.Add(name, object);
}

void IVyxObject::RegisterObject(const char* name, ZObject* object)
{
    if (!name) return;
    // The object may be filed under a second, shorter name, the one GetNameWithNameSpace gives.
    if (object && std::strstr(name, "::"))
    {
        ZString spaced;
        object->GetNameWithNameSpace(spaced, true);
        // The shorter name goes in only while it is free, so an object filed earlier under it is
        // still the one found.
        if (!spaced.IsEmpty() && std::strlen(spaced.Buffer()) < std::strlen(name) && !mObjects.Find(spaced.Buffer()))
            mObjects.Add(spaced.Buffer(), object);
    }
    // The cast picks the void* overload; without it this method would call itself without end.
    RegisterObject(name, static_cast<void*>(object));
}

void* IVyxObject::FindObject(const char* name) const
{
    if (!name) return nullptr;
    if (HasSuffix(name))
    {
        ZString bare(name, int(std::strlen(name)) - 5);
        return mObjects.Find(bare.Buffer());
    }
    return mObjects.Find(name);
}

void IVyxObject::UnregisterObject(const void* object)
{
    // Runs from the back, so that a removal does not shift entries still to be visited. It does
    // not stop at the first hit, because an object can be filed under two names.
    for (int i = mObjects.GetCount() - 1; i >= 0; --i)
        if (mObjects.GetAt(i) == object) mObjects.RemoveAt(i);
    for (int i = mLegacyObjects.GetCount() - 1; i >= 0; --i)
        if (mLegacyObjects[i] == object) mLegacyObjects.RemoveAt(i);
}

IVyxObject::HandleRecord* IVyxObject::RegisterHandle(const char* name, ZObject* object)
{
    if (!name) return nullptr;
    // The first registration wins: for a known name the given object is ignored and the kept
    // record returned.
    if (HandleRecord* kept = FindHandle(name)) return kept;
    HandleRecord* record = ZNew<HandleRecord>();
    if (!record) return nullptr;
    record->mHandle.Set(object);
    if (mHandles.Add(name, record) < 0)
    {
        // A record the list did not take has no other owner, so it is deleted here.
        ZDelete(record);
        return nullptr;
    }
    return record;
}

IVyxObject::HandleRecord* IVyxObject::FindHandle(const char* name) const
{
    return name ? static_cast<HandleRecord*>(mHandles.Find(name)) : nullptr;
}

void* IVyxObject::FindObjectByField(const char* field, const char* suffix)
{
    if (!FieldReadBegin(field)) return nullptr;
    void* object = FindObject(WithSuffix(FieldReadS(), suffix).Buffer());
    // Ends the field whether or not an object was found, so that the next read starts from the
    // right place.
    FieldReadEnd();
    return object;
}

void* IVyxObject::FindObjectByValue(const char* suffix)
{
    // Reads from the field that is already open; the caller begins and ends it.
    return FindObject(WithSuffix(FieldReadS(), suffix).Buffer());
}

// ---------------------------------------------------------------------------------------------
// Legacy objects and the filter

void IVyxObject::AddLegacyObject(void* object)
{
    if (mLegacyProperties) mLegacyObjects.Add(object);
}

void IVyxObject::SetObjectFilter(ZObject* filter, bool restrict)
{
    mFilter.Set(filter);
    mRestrict = restrict;
    // Each call replaces the earlier filter. With restrict set and no filter given, the list stays
    // empty and IsObjectAccepted turns every object down.
    mAccepted.Clear();
    if (!restrict || !filter) return;
    // The sources are listed once, so objects connected to the filter later are not accepted until
    // this is called again.
    for (int i = 0; i < filter->GetSrcObjectCount(); ++i)
        if (ZObject* source = filter->GetSrcObject(i)) mAccepted.Add(source);
}

bool IVyxObject::IsObjectAccepted(const void* object) const
{
    return !mRestrict || mAccepted.Find(object) >= 0;
}

// ---------------------------------------------------------------------------------------------
// Properties

void IVyxObject::FieldWriteVector4(double a, double b, double c, double d)
{
    FieldWriteD(a);
    FieldWriteD(b);
    FieldWriteD(c);
    FieldWriteD(d);
}

void IVyxObject::FieldReadNamedVector4(const char* name, double* out, const double* defaults)
{
    FieldReadNamedDn(name, out, defaults, 4);
}

bool IVyxObject::WriteObjectProperties(ZObject* object)
{
    if (!object) return true;
    ZDynamicArrayTemplate<ZProperty*> properties(16);
    for (int i = 0; i < object->GetPropertyCount(); ++i)
        properties.Add(object->GetProperty(i));
    WriteProperties(properties);
    return true;
}

bool IVyxObject::ReadObjectProperties(ZObject* object)
{
    if (!object) return true;
    ZDynamicArrayTemplate<ZProperty*> properties(16);
    for (int i = 0; i < object->GetPropertyCount(); ++i)
        properties.Add(object->GetProperty(i));
    return ReadProperties(properties, object);
}

// The code decides the layout and may differ from the property's own type, since for an animatable
// property it is derived from the data type.
void IVyxObject::WritePropertyValue(ZProperty* property, int code)
{
    double values[4] = {0.0, 0.0, 0.0, 0.0};
    switch (code)
    {
    case ePropertyTypeCharPtr:
    case ePropertyTypeString:
        FieldWriteS(property->GetValueAsText());
        return;
    case ePropertyTypeTime:
    {
        ZTime time;
        // A property of another type leaves the time as constructed, but a time is written all the
        // same, so the line keeps its layout.
        if (property->GetPropertyType() == ePropertyTypeTime) property->Get(&time, 0, ZTime());
        FieldWriteT(time);
        return;
    }
    case ePropertyTypeVector4D:
    case ePropertyTypeColorRGBA:
    case ePropertyTypeVector3D:
    case ePropertyTypeColorRGB:
        property->GetValueAsDoubles(values);
        break;
    default:
        values[0] = property->GetValueAsDouble();
        break;
    }
    WritePlainValue(code, values);
}

void IVyxObject::WritePlainValue(int code, const double* values)
{
    switch (code)
    {
    case ePropertyTypeInt:
    case ePropertyTypeEnum:
        // The fraction is cut off: 2.9 is written as 2.
        FieldWriteI(int(values[0]));
        break;
    case ePropertyTypeBool:
    case ePropertyTypeAction:
        // Compared with zero and not cast, since a cast would turn 0.5 into 0 instead of 1.
        FieldWriteI(values[0] != 0.0 ? 1 : 0);
        break;
    case ePropertyTypeDouble:
        FieldWriteD(values[0]);
        break;
    case ePropertyTypeVector4D:
    case ePropertyTypeColorRGBA:
        FieldWriteVector4(values[0], values[1], values[2], values[3]);
        break;
    case ePropertyTypeVector3D:
    case ePropertyTypeColorRGB:
        FieldWriteD3(values);
        break;
    default: // float, object, event, stringlist, Reference: no value
        break;
    }
}

void IVyxObject::WriteProperties(const ZDynamicArrayTemplate<ZProperty*>& properties)
{
    WriteProperties(nullptr, 0, properties);
}

void IVyxObject::WriteProperties(const PlainProperty* plain, int plainCount,
                                 const ZDynamicArrayTemplate<ZProperty*>& properties)
{
    // The older form holds only the real properties; the plain lines belong to "Properties60".
    if (mLegacyProperties)
    {
        FieldWriteBegin("Properties");
        FieldWriteBlockBegin();
        FieldWriteNamedI("Version", 100);
        for (ZProperty* property : properties)
            if (property && !NotSaved(property)) FieldWriteProperty(property);
        FieldWriteBlockEnd();
        FieldWriteEnd();
        return;
    }
    FieldWriteBegin("Properties60");
    FieldWriteBlockBegin();
    for (int i = 0; plain && i < plainCount; ++i)
    {
        // WritePlainHead leaves the field open, so the value follows in it and FieldWriteEnd
        // closes it.
        WritePlainHead(i, plain[i]);
        WritePlainValue(plain[i].mType, plain[i].mValues);
        FieldWriteEnd();
    }
    for (ZProperty* property : properties)
    {
        if (!property || NotSaved(property)) continue;
        const bool animatable = property->IsAnimatable();
        ZDataType* dataType = property->GetDataType();
        int code = property->GetPropertyType();
        ZVyxKnownText head[3] = {AnyText(property->GetName()), kNoText, kNoText};
        // An animatable property names its data type, any other its type text. ReadPropertyLine
        // picks its lookup by the 'A' flag, so type and flag have to agree.
        if (animatable)
        {
            head[1] = dataType ? AnyText(dataType->GetName()) : kNoText;
            code = DataTypeToPropertyType(dataType);
        }
        else
            head[1] = PropertyTypeText(code);
        // An animated user property gives "A+U", three characters, so the array always ends in a
        // zero. '+' is set only together with 'A'.
        char flags[4] = {0, 0, 0, 0};
        size_t n = 0;
        if (animatable) flags[n++] = 'A';
        if (animatable && property->IsAnimated()) flags[n++] = '+';
        if (property->IsUserProperty()) flags[n++] = 'U';
        head[2] = ZVyxKnownText{flags, n, false};
        FieldWriteBeginS("Property", head, 3);
        WritePropertyValue(property, code);
        // User properties carry extras after the value: the list text for an enum, otherwise the
        // two limits. The reader takes them in this order.
        if (property->IsUserProperty())
        {
            if (dataType == gDataTypeEnum)
            {
                if (ZStringList* names = property->GetEnumList(false))
                {
                    ZString text;
                    names->GetText(text);
                    FieldWriteS(text);
                }
            }
            else
            {
                FieldWriteD(property->GetLowerLimit());
                FieldWriteD(property->GetUpperLimit());
            }
        }
        FieldWriteEnd();
    }
    FieldWriteBlockEnd();
    FieldWriteEnd();
}

void IVyxObject::WritePlainHead(int index, const PlainProperty& line)
{
    const LaidPlainHead* laid = FindLaidPlainHead(index, line);
    // When no prepared head is available, or the file does not take it, the head is built from its
    // texts below.
    if (laid && FieldWriteBeginLaid(laid->mHead, laid->mSize, 3)) return;
    const ZVyxKnownText head[3] = {AnyText(line.mName), PropertyTypeText(line.mType), kNoText};
    FieldWriteBeginS("Property", head, 3);
}

// Keeps the ready-made head of each of the first kLaidPlainHeads lines, by position. It pays off
// when object after object writes the same plain lines; a line that differs replaces the one kept.
const IVyxObject::LaidPlainHead* IVyxObject::FindLaidPlainHead(int index, const PlainProperty& line)
{
    if (index < 0 || index >= kLaidPlainHeads || !line.mName) return nullptr;
    if (mLaidPlainHeads.mData == nullptr)
    {
        if (!mLaidPlainHeads.Reserve(sizeof(LaidPlainHead) * kLaidPlainHeads)) return nullptr;
        // A zero mSize marks an entry as empty, so the new room has to be cleared.
        std::memset(mLaidPlainHeads.mData, 0, sizeof(LaidPlainHead) * kLaidPlainHeads);
    }
    auto* laid = reinterpret_cast<LaidPlainHead*>(mLaidPlainHeads.mData) + index;
    // strncmp stops at the line's end, so a shorter name is never read past.
    if (laid->mSize != 0 && laid->mType == line.mType && std::strncmp(laid->mName, line.mName, laid->mNameLength) == 0 &&
        line.mName[laid->mNameLength] == '\0')
        return laid;
    // Emptied before the rebuild, so that a failure below cannot leave an old head that looks
    // valid.
    laid->mSize = 0;
    const size_t nameLength = std::strlen(line.mName);
    // The name must fit with its closing zero; a longer one is written the ordinary way.
    if (nameLength >= LaidPlainHead::kNameRoom) return nullptr;
    const ZVyxKnownText head[3] = {ZVyxKnownText{line.mName, nameLength, true}, PropertyTypeText(line.mType), kNoText};
    laid->mSize = ZVyxTokenWriter::PrepareFieldHeadS(laid->mHead, sizeof laid->mHead, "Property", head, 3);
    if (laid->mSize == 0) return nullptr;
    // The type and name are what the next call compares, and they are stored only once the head
    // exists.
    laid->mType = line.mType;
    laid->mNameLength = uint32_t(nameLength);
    std::memcpy(laid->mName, line.mName, nameLength + 1);
    return laid;
}

bool IVyxObject::FieldWriteProperty(ZProperty* property)
{
    // An animatable property is refused in the older form, and nothing is written for it.
    if (!property || NotSaved(property) || property->IsAnimatable()) return false;
    const int type = property->GetPropertyType();
    bool written = true;
    FieldWriteBegin(property->GetName());
    switch (type)
    {
    case ePropertyTypeInt:
    case ePropertyTypeBool:
    case ePropertyTypeEnum:
    case ePropertyTypeDouble:
    case ePropertyTypeTime:
    case ePropertyTypeString:
    case ePropertyTypeVector4D:
    case ePropertyTypeColorRGBA:
    case ePropertyTypeVector3D:
    case ePropertyTypeColorRGB:
        if (type == ePropertyTypeBool)
            FieldWriteI(property->GetValueAsDouble() != 0.0 ? 1 : 0);
        else
            WritePropertyValue(property, type);
        break;
    // Objects and references get an empty field and count as written.
    case ePropertyTypeObject:
    case ePropertyTypeReference:
        break;
    default:
        // For other types the field is written too, but empty, and the result tells the caller
        // that no value went in.
        written = false;
        break;
    }
    FieldWriteEnd();
    return written;
}

bool IVyxObject::FieldReadProperty(ZProperty* property)
{
    if (!property || NotSaved(property) || property->IsAnimatable()) return false;
    if (!FieldReadBegin(property->GetName())) return false;
    bool read = true;
    double values[4] = {0.0, 0.0, 0.0, 0.0};
    const int type = property->GetPropertyType();
    switch (type)
    {
    case ePropertyTypeInt:
    case ePropertyTypeBool:
    case ePropertyTypeEnum:
        // An empty field gives the property its own value back instead of a zero.
        property->SetValueAsDouble(FieldReadGetRemain() > 0 ? double(FieldReadI()) : property->GetValueAsDouble());
        break;
    case ePropertyTypeDouble:
        property->SetValueAsDouble(FieldReadGetRemain() > 0 ? FieldReadD() : property->GetValueAsDouble());
        break;
    case ePropertyTypeTime:
    {
        ZTime time = FieldReadT();
        property->Set(&time, 0, ZTime());
        break;
    }
    case ePropertyTypeString:
        property->SetValueFromText(FieldReadS());
        break;
    case ePropertyTypeVector4D:
    case ePropertyTypeColorRGBA:
    case ePropertyTypeVector3D:
    case ePropertyTypeColorRGB:
    {
        const int count = ZProperty::DoubleCount(type);
        // Starts from the present value, so components missing in the file survive: with 1, 2, 3
        // in the property and a lone 7 in the field, the result is 7, 2, 3.
        property->GetValueAsDoubles(values);
        for (int i = 0; i < count && FieldReadGetRemain() > 0; ++i)
            values[i] = FieldReadD();
        property->SetValueAsDoubles(values);
        break;
    }
    case ePropertyTypeObject:
    case ePropertyTypeReference:
        break;
    default:
        read = false;
        break;
    }
    // Reached for unsupported types as well, so the field that was begun is always ended.
    FieldReadEnd();
    return read;
}

bool IVyxObject::ReadProperties(const ZDynamicArrayTemplate<ZProperty*>& properties, ZObject* owner)
{
    return ReadProperties(properties, owner, nullptr);
}

bool IVyxObject::ReadProperties(const ZDynamicArrayTemplate<ZProperty*>& properties, ZObject* owner,
                                PlainPropertyTarget* plainTarget)
{
    // The target gets a position of its own, apart from the one for the real properties, since the
    // two lists are counted separately.
    PlainLines plainLines{plainTarget, 0};
    PlainLines* plain = plainTarget ? &plainLines : nullptr;
    if (mLegacyProperties)
    {
        // A missing section is no error: the properties keep their values and the result is true.
        if (!FieldReadBegin("Properties")) return true;
        if (FieldReadBlockBegin())
        {
            // The writer puts 100 here; a lower or missing version leaves the properties
            // untouched.
            if (FieldReadNamedI("Version", 0) > 99)
                for (ZProperty* property : properties)
                    if (property && !NotSaved(property)) FieldReadProperty(property);
            FieldReadBlockEnd();
        }
        FieldReadEnd();
        return true;
    }
    if (!FieldReadBegin("Properties60")) return true;
    if (!FieldReadBlockBegin())
    {
        FieldReadEnd();
        return true;
    }
    const int lines = FieldGetInstanceCount("Property");
    // The number of lines is the number of lookups to expect, which decides whether an index is
    // built.
    const ZPropertiesByName byName(properties, lines > 0 ? lines : FieldGetCount());
    if (lines > 0)
    {
        // Looked up once, so that the loop opens each line by entry and instance without searching
        // for the name again.
        const int entry = FieldFindEntry("Property");
        int next = 0;
        for (int i = 0; i < lines; ++i)
            if (FieldReadBegin(entry, i))
            {
                PropertyLineText name;
                ReadPropertyLine(byName, owner, name.Read(*this), &next, plain);
                FieldReadEnd();
            }
    }
    else
    {
        // Older form: every field is a property, named by the field, read in sorted name order.
        const int count = FieldGetCount();
        ZDynamicArrayTemplate<const char*> names(16);
        for (int i = 0; i < count; ++i)
            if (const char* name = FieldGetName(i)) names.AddIfAbsent(name);
        std::sort(names.begin(), names.end(), [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
        int next = 0;
        for (const char* name : names)
        {
            ZString kept(name);
            // Only the first field of a name is read in this form.
            if (FieldReadBegin(kept.Buffer(), 0))
            {
                ReadPropertyLine(byName, owner, kept.Buffer(), &next, plain);
                FieldReadEnd();
            }
        }
    }
    FieldReadBlockEnd();
    FieldReadEnd();
    return true;
}

// What the lines below give a property that is not animatable and has no user flag, the values
// going through the target in place of the object.
void IVyxObject::ReadPlainLine(PlainPropertyTarget& target, int index, int code)
{
    double values[4] = {0.0, 0.0, 0.0, 0.0};
    if (ReadNumberLine(code, values[0]))
    {
        target.Set(index, values, true);
        return;
    }
    switch (code)
    {
    case ePropertyTypeVector3D:
    case ePropertyTypeColorRGB:
    case ePropertyTypeColorRGBA:
    {
        const int count = code == ePropertyTypeColorRGBA ? 4 : 3;
        // Fetched first so that the components the line does not hold, such as the fourth of a
        // three-part color, go back unchanged.
        target.Get(index, values);
        for (int i = 0; i < count; ++i)
            values[i] = FieldReadD();
        target.Set(index, values, false);
        return;
    }
    default: // time, float, event, stringlist, Vector4D, object, Reference: nothing set
        return;
    }
}

// The one number of an int, enum, bool, action or double line; false, reading nothing, for
// other kinds.
bool IVyxObject::ReadNumberLine(int code, double& value)
{
    switch (code)
    {
    case ePropertyTypeInt:
    case ePropertyTypeEnum:
        value = FieldReadI();
        return true;
    case ePropertyTypeBool:
    case ePropertyTypeAction:
        // Any nonzero number counts as true, so 5 is read as 1.0.
        value = FieldReadI() != 0 ? 1.0 : 0.0;
        return true;
    case ePropertyTypeDouble:
        value = FieldReadD();
        return true;
    default:
        return false;
    }
}

void IVyxObject::ReadPropertyLine(const ZPropertiesByName& properties, ZObject* owner, const char* name, int* next,
                                  PlainLines* plain)
{
    PropertyLineText typeText;
    // The strings have to be read in the order they were written: the name (by the caller), the
    // type, then the flags. The value comes after them.
    const char* type = typeText.Read(*this);
    PropertyLineText flagText;
    bool animatable = false, animated = false, user = false;
    // Flags may stand in any order, and characters other than these three are ignored.
    for (const char* flag = flagText.Read(*this); *flag; ++flag)
    {
        animatable |= *flag == 'A';
        animated |= *flag == '+';
        user |= *flag == 'U';
    }
    ZDataType* dataType = nullptr;
    int code;
    // Mirrors the writer: with 'A' the text names a data type, without it a type text, and the
    // code from either one decides how the value is read.
    if (animatable)
    {
        dataType = ZDataType::FindByName(type);
        code = DataTypeToPropertyType(dataType);
    }
    else
        code = GetPropertyTypeCode(type);

    ZProperty* property = nullptr;
    // The target is asked before the real properties. If it knows the name, the line ends either
    // there or in the property it makes for it.
    if (const int index = plain ? plain->mTarget->Find(name, plain->mNext) : -1; index >= 0)
    {
        plain->mNext = index + 1;
        // The short way handles only a bare value; the animated state, user extras and texts need
        // a real property.
        if (!animated && !user && code != ePropertyTypeCharPtr && code != ePropertyTypeString &&
            plain->mTarget->TakesValues())
        {
            ReadPlainLine(*plain->mTarget, index, code);
            return;
        }
        property = plain->mTarget->Made(index);
        // Without the property the line is dropped, and no second one of that name is created on
        // the owner.
        if (!property) return;
    }
    if (!property) property = properties.FindFirstFrom(name, next);
    if (!property && owner)
    {
        property = owner->CreateProperty(name, code, dataType, animatable, user, nullptr, false);
        // If an animatable property cannot be made, a plain one is tried, so that the value is not
        // lost.
        if (!property && animatable) property = owner->CreateProperty(name, code, dataType, false, user, nullptr, false);
        // Marks a property that came into being only because the file named it; user properties
        // are left unmarked.
        if (property && !user) property->GetInfo().ModifyFlag(ZPropertyInfo::kUndeclared, true);
    }
    // The values not read here are no concern, as the caller ends the field.
    if (!property) return;
    // A missing '+' does not clear the state; the flag is only ever set.
    if (animated) property->ModifyFlag(ZProperty::kStateAnimated, true);

    double values[4] = {0.0, 0.0, 0.0, 0.0};
    // A double for an animatable property goes through SetValueAsDoubles instead, further down.
    const bool viaDouble = code == ePropertyTypeInt || code == ePropertyTypeBool || code == ePropertyTypeEnum ||
                           code == ePropertyTypeAction || (!property->IsAnimatable() && code == ePropertyTypeDouble);
    if (!ReadNumberLine(code, values[0]))
    {
        switch (code)
        {
        case ePropertyTypeCharPtr:
        case ePropertyTypeString:
            property->SetValueFromText(FieldReadS());
            // Returns at once, so the user extras of a text line are not read.
            return;
        case ePropertyTypeTime:
        {
            ZTime time = FieldReadT();
            // The time is read even when the property cannot take it; otherwise the limits behind
            // it would be read from the wrong place.
            if (property->GetPropertyType() == ePropertyTypeTime) property->Set(&time, 0, ZTime());
            break;
        }
        case ePropertyTypeVector3D:
        case ePropertyTypeColorRGB:
        case ePropertyTypeColorRGBA:
        {
            const int count = code == ePropertyTypeColorRGBA ? 4 : 3;
            property->GetValueAsDoubles(values);
            for (int i = 0; i < count; ++i)
                values[i] = FieldReadD();
            property->SetValueAsDoubles(values);
            break;
        }
        default: // float, event, stringlist, Vector4D, object, Reference: nothing read or set
            return;
        }
    }
    if (viaDouble)
        property->SetValueAsDouble(values[0]);
    else if (code == ePropertyTypeDouble)
        property->SetValueAsDoubles(values);

    // These come after the value in the field, so they can be read only now. Times and vectors,
    // already set above, reach this point too.
    if (user)
    {
        if (property->GetDataType() == gDataTypeEnum)
        {
            if (ZStringList* names = property->GetEnumList(true)) names->SetText(FieldReadS());
        }
        else if (FieldReadGetRemain() >= 2)
        {
            // The lower limit comes first, as written. Both must be there, so a line without them
            // keeps the property's limits.
            const double minimum = FieldReadD();
            const double maximum = FieldReadD();
            // Equal limits are not set again, which spares the property a needless change.
            if (minimum != property->GetLowerLimit() || maximum != property->GetUpperLimit())
                property->SetLimits(minimum, maximum);
        }
    }
}
} // namespace vyxplugins_200602
