/*
 * Implements a plug that carries a typed value, reached through the untyped Get and Set, together
 * with a record of its name, type, limits and enum data. Get and Set do nothing here; the typed
 * classes created by ZCreatePropertyOfType supply them. The conversions to numbers, arrays and
 * text switch on the type in mInfo and pass strings as ZString objects and other values as raw
 * bytes, so that type must match what Get writes. A rename tells the owner once before and once
 * after the name changes.
 */
#include "sdk/object/ZProperty.h"

#include "sdk/base/ZStringList.h"
#include "sdk/object/ZNameRules.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace vyxplugins_200602_ZBaselib
{
namespace
{
// Returns a ZMalloc block that the caller frees, or null when memory runs out. It is sized for the
// whole text, so dropping quotes can only leave room over. Null text gives an empty copy.
char* CopyWithoutQuotes(const char* text)
{
    if (!text) text = "";
    const size_t n = std::strlen(text);
    char* copy = static_cast<char*>(ZMalloc(n + 1));
    if (!copy) return nullptr;
    size_t j = 0;
    for (size_t i = 0; i < n; ++i)
    {
        if (text[i] != '"') copy[j++] = text[i];
    }
    copy[j] = 0;
    return copy;
}

// "{%f,%f,...}" of the values; very large values print long, so each is measured first.
ZString FormatVector(const double* values, int count)
{
    ZString out("{");
    for (int i = 0; i < count; ++i)
    {
        const int n = std::snprintf(nullptr, 0, "%f", values[i]);
        ZString part;
        // One value that cannot be printed turns the whole result into a question mark. Otherwise
        // 1 and 2.5 give {1.000000,2.500000}.
        if (n < 0 || !part.ResetToLength(n)) return ZString("?");
        std::snprintf(part.Buffer(), static_cast<size_t>(n) + 1, "%f", values[i]);
        if (i > 0) out += ',';
        out += part;
    }
    out += '}';
    return out;
}


// Aligned storage for a value that can be copied as bytes. It starts zeroed, so a Get that writes
// nothing reads back as zero, false or null.
struct ValueBuffer
{
    alignas(16) unsigned char mBytes[ZProperty::kValueBufferSize];
    ValueBuffer() { std::memset(mBytes, 0, sizeof(mBytes)); }
    template <class T> T As() const
    {
        T value;
        std::memcpy(&value, mBytes, sizeof(T));
        return value;
    }
    template <class T> void Put(const T& value) { std::memcpy(mBytes, &value, sizeof(T)); }
};
} // namespace

// Doubles outside the int range and NaN would make the conversion undefined: they are clamped.
int ZProperty::TruncateToInt(double value)
{
    // Tested first, since NaN fails both comparisons below and would reach the cast. In range the
    // fraction is dropped: -2.7 gives -2, while 3e9 gives 2147483647.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(value);
}

// ---------------------------------------------------------------------------------------------
// Description record

ZPropertyInfo::~ZPropertyInfo()
{
    // The label and the enum list hang on mExtra, so they are freed before it.
    FreeTexts();
    FreeEnumList();
    ZDelete(mExtra);
}

// Created on first need, so a property with default limits and no label or enum data does without
// it. Callers must test for null.
ZPropertyInfo::Extra* ZPropertyInfo::Extras()
{
    if (!mExtra) mExtra = ZNew<Extra>();
    return mExtra;
}

// Leaves an empty literal that is not owned, so a second call does no harm. That happens: the
// ZProperty destructor calls this and the record's own destructor calls it again.
void ZPropertyInfo::FreeTexts()
{
    if (mFlags & kOwnsName) ZFree(const_cast<char*>(mName));
    mName = "";
    mFlags &= ~kOwnsName;
    if (mExtra)
    {
        ZFree(mExtra->mLabel);
        mExtra->mLabel = nullptr;
    }
}

bool ZPropertyInfo::SetEnumNameCallback(ZEnumNameCallback callback)
{
    // Clearing a callback never creates the extra record, so it cannot fail.
    Extra* extra = callback ? Extras() : mExtra;
    if (callback && !extra) return false;
    if (extra) extra->mEnumCallback = callback;
    ModifyFlag(kEnumCallback, callback != nullptr);
    return true;
}

bool ZPropertyInfo::SetLimits(double minimum, double maximum)
{
    // Setting the limits already in force returns before Extras, so default limits cost no memory.
    if (minimum == GetMinimum() && maximum == GetMaximum()) return true;
    Extra* extra = Extras();
    if (!extra) return false;
    extra->mMinimum = minimum;
    extra->mMaximum = maximum;
    return true;
}

// The record owns the list and hands out the same one until FreeEnumList deletes it.
ZStringList* ZPropertyInfo::MakeEnumList()
{
    Extra* extra = Extras();
    if (extra && !extra->mEnumList) extra->mEnumList = new ZStringList;
    return extra ? extra->mEnumList : nullptr;
}

void ZPropertyInfo::FreeEnumList()
{
    if (!mExtra || !mExtra->mEnumList) return;
    delete mExtra->mEnumList;
    mExtra->mEnumList = nullptr;
}

bool ZPropertyInfo::SetNameCopy(const char* name)
{
    // Copied before the old name is freed, so a failure keeps the old name and the argument may
    // point into it.
    char* copy = CopyWithoutQuotes(name);
    if (!copy) return false;
    if (mFlags & kOwnsName) ZFree(const_cast<char*>(mName));
    mName = copy;
    mFlags |= kOwnsName;
    return true;
}

// Keeps the caller's pointer when the text has no quotes to remove, so that text must then outlive
// its use here. Null or quoted text becomes an owned copy.
bool ZPropertyInfo::SetNameKept(const char* name)
{
    if (!name || std::strchr(name, '"')) return SetNameCopy(name);
    SetNamePointer(name);
    return true;
}

// The text is not copied, and the old owned name is freed first, so the argument must not point
// into it.
void ZPropertyInfo::SetNamePointer(const char* name)
{
    if (mFlags & kOwnsName) ZFree(const_cast<char*>(mName));
    mName = name ? name : "";
    mFlags &= ~kOwnsName;
}

// The old label goes first in every case. Null or empty text then simply means no label, and a
// failed allocation leaves none as well.
bool ZPropertyInfo::SetLabel(const char* label)
{
    if (mExtra)
    {
        ZFree(mExtra->mLabel);
        mExtra->mLabel = nullptr;
    }
    if (!label || !*label) return true;
    Extra* extra = Extras();
    if (!extra) return false;
    const size_t n = std::strlen(label);
    extra->mLabel = static_cast<char*>(ZMalloc(n + 1));
    if (!extra->mLabel) return false;
    std::memcpy(extra->mLabel, label, n + 1);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Life cycle

ZProperty::ZProperty(int type)
{
    mInfo.mType = type;
}

ZProperty::~ZProperty()
{
    // A property already marked as unlinked skips this part; just its texts are freed.
    if (!IsUnlinked())
    {
        ClearStatusBit0();
        ReleaseEnumList();
        Unlink();
    }
    mInfo.FreeTexts();
}

void ZProperty::Destroy()
{
    delete this;
}

void ZProperty::Unlink()
{
    ReleaseEnumList();
    ZPlug::Unlink();
}

VYX_DEFINE_CLASS_IDENTITY(ZProperty, ZPlug, ZClassIdOf_ZProperty, ZClassInfoOf_ZProperty)

void ZProperty::InitOwned(ZObject* owner, const char* name, ZDataType* dataType, bool user, ZPlug* reference,
                          uint32_t stateFlags, bool keepName)
{
    // Assigned directly and not through SetStateFlags, so no attribute notification is sent while
    // the property is being set up.
    mStateFlags = stateFlags;
    if (owner) owner->ConnectReferenceTo(this);
    if (keepName)
        mInfo.SetNameKept(name);
    else
        mInfo.SetNameCopy(name);
    mInfo.ModifyFlag(ZPropertyInfo::kUser, user);
    mInfo.ModifyFlag(ZPropertyInfo::kDynamic, true);
    mInfo.mDataType = dataType;
    // The reference becomes a source, which is where GetReferencedProperty looks for it.
    if (reference) ConnectSrc(reference, 0);
}

void ZProperty::Register(ZObject* owner)
{
    if (owner) owner->AddNewProperty(this);
}

void ZProperty::Bind(const char* name, ZObject* owner, ZGenericMember getter, ZGenericMember setter)
{
    // The owner given is the one told: finding it again from the reference costs a class check.
    ZObject* const lister = owner ? owner : GetOwner();
    if (owner) owner->ConnectReferenceTo(this);
    // The owner is told with false while the old name still stands and with true once the new one
    // is in place. The name is kept as a pointer, so its text must stay alive.
    if (lister) lister->PropertyNameChange(this, false);
    mInfo.SetNamePointer(name);
    if (lister) lister->PropertyNameChange(this, true);
    mInfo.mGetter = getter;
    mInfo.mSetter = setter;
}

// Has to be called in pairs around a name change, first with false and then with true.
void ZProperty::TellOwnerOfName(bool changed)
{
    if (ZObject* owner = GetOwner()) owner->PropertyNameChange(this, changed);
}

void ZProperty::SetNameAndType(const char* name, int type)
{
    TellOwnerOfName(false);
    mInfo.SetNamePointer(name);
    TellOwnerOfName(true);
    // Set after the owner was told twice, so in both calls it still finds the old type.
    mInfo.mType = type;
}

// ---------------------------------------------------------------------------------------------
// Flags and limits

void ZProperty::NotifyAttributeChanged()
{
    HandleNotification(nullptr, kNotificationAttributeChanged, this, nullptr, nullptr, nullptr);
}

void ZProperty::ModifyFlag(uint32_t mask, bool on)
{
    SetStateFlags(on ? (mStateFlags | mask) : (mStateFlags & ~mask));
}

void ZProperty::SetStateFlags(uint32_t flags)
{
    // Setting the same flags again sends no notification; ModifyFlag comes through here too.
    if (flags == mStateFlags) return;
    mStateFlags = flags;
    NotifyAttributeChanged();
}

bool ZProperty::SetLimits(double minimum, double maximum)
{
    // Handlers hear of a real change and just after it is stored. False means the extra record
    // could not be allocated, and the limits stay as they were.
    if (minimum != mInfo.GetMinimum() || maximum != mInfo.GetMaximum())
    {
        if (!mInfo.SetLimits(minimum, maximum)) return false;
        NotifyAttributeChanged();
    }
    return true;
}

bool ZProperty::SetLowerLimit(double minimum)
{
    return SetLimits(minimum, mInfo.GetMaximum());
}

bool ZProperty::SetUpperLimit(double maximum)
{
    return SetLimits(mInfo.GetMinimum(), maximum);
}

// ---------------------------------------------------------------------------------------------
// Types

bool ZProperty::IsNumericType(int type)
{
    // Enum and action count as numbers because their values are held as an int and a bool.
    return type == ePropertyTypeInt || type == ePropertyTypeBool || type == ePropertyTypeFloat ||
           type == ePropertyTypeDouble || type == ePropertyTypeEnum || type == ePropertyTypeAction;
}

bool ZProperty::IsVectorType(int type)
{
    // Relies on the vector and colour codes standing side by side in the enumeration; another kind
    // of type placed between them would be taken for a vector.
    return type >= ePropertyTypeVector4D && type <= ePropertyTypeColorRGBA;
}

// Tells how many doubles a caller's array must hold: four, three, one for a number, and zero for
// types without a numeric form.
int ZProperty::DoubleCount(int type)
{
    switch (type)
    {
    case ePropertyTypeVector4D:
    case ePropertyTypeColorRGBA:
        return 4;
    case ePropertyTypeVector3D:
    case ePropertyTypeColorRGB:
        return 3;
    default:
        return IsNumericType(type) ? 1 : 0;
    }
}

const char* ZProperty::TypeName(int type)
{
    return GetPropertyTypeName(type);
}

int ZProperty::TypeFromName(const char* text)
{
    return GetPropertyTypeFromName(text);
}

// ---------------------------------------------------------------------------------------------
// Connected properties

ZProperty* ZProperty::GetReferencedProperty()
{
    // Follows one step, not a chain. A reference with no property among its sources gives null.
    return IsReference() ? GetSrcProperty(0) : this;
}

// The index counts properties alone: with sources plug, property, property, index 1 returns the
// third. The decrement stands last in the condition so that other plugs do not use it up.
ZProperty* ZProperty::GetSrcProperty(int index)
{
    if (index < 0) return nullptr;
    for (int i = 0; i < GetSrcCount(); ++i)
    {
        ZPlug* p = GetSrc(i);
        if (p && p->Is(ZClassIdOf_ZProperty) && index-- == 0) return static_cast<ZProperty*>(p);
    }
    return nullptr;
}

ZProperty* ZProperty::GetDstProperty(int index)
{
    if (index < 0) return nullptr;
    for (int i = 0; i < GetDstCount(); ++i)
    {
        ZPlug* p = GetDst(i);
        if (p && p->Is(ZClassIdOf_ZProperty) && index-- == 0) return static_cast<ZProperty*>(p);
    }
    return nullptr;
}

int ZProperty::GetSrcPropertyCount()
{
    int n = 0;
    for (int i = 0; i < GetSrcCount(); ++i)
    {
        ZPlug* p = GetSrc(i);
        if (p && p->Is(ZClassIdOf_ZProperty)) ++n;
    }
    return n;
}

int ZProperty::GetDstPropertyCount()
{
    // A mirror reports none, whatever destinations it lists.
    if (GetFlags() & kMirror) return 0;
    int n = 0;
    for (int i = 0; i < GetDstCount(); ++i)
    {
        ZPlug* p = GetDst(i);
        if (p && p->Is(ZClassIdOf_ZProperty)) ++n;
    }
    return n;
}

// ---------------------------------------------------------------------------------------------
// Untyped access

void ZProperty::Get(void*, intptr_t, ZTime) {}
void ZProperty::Set(const void*, intptr_t, ZTime) {}

// For a string the buffer must be a constructed ZString, for other types raw storage large enough
// for the value. Get is called in any case; the result tells whether the type has a value that can
// be read this way.
bool ZProperty::ReadValue(void* buffer)
{
    if (mInfo.mType == ePropertyTypeString)
    {
        Get(buffer, 0, ZTime());
        return true;
    }
    Get(buffer, 0, ZTime());
    return mInfo.mType != ePropertyTypeUnknown && mInfo.mType != ePropertyTypeEvent &&
           mInfo.mType != ePropertyTypeStringList;
}

// Float and double are not truncated but give 0, like the other types without an integer form.
int ZProperty::GetValueAsInt()
{
    ValueBuffer v;
    switch (mInfo.mType)
    {
    case ePropertyTypeInt:
    case ePropertyTypeEnum:
        Get(v.mBytes, 0, ZTime());
        return v.As<int>();
    case ePropertyTypeBool:
    case ePropertyTypeAction:
        Get(v.mBytes, 0, ZTime());
        return v.As<bool>() ? 1 : 0;
    default:
        return 0;
    }
}

// For bool and action any nonzero value counts as true, so 5 stores true.
bool ZProperty::SetValueAsInt(int value)
{
    switch (mInfo.mType)
    {
    case ePropertyTypeInt:
    case ePropertyTypeEnum:
        Set(&value, 0, ZTime());
        return true;
    case ePropertyTypeBool:
    case ePropertyTypeAction:
    {
        const bool b = value != 0;
        Set(&b, 0, ZTime());
        return true;
    }
    default:
        return false;
    }
}

double ZProperty::GetValueAsDouble()
{
    ValueBuffer v;
    switch (mInfo.mType)
    {
    case ePropertyTypeInt:
    case ePropertyTypeBool:
    case ePropertyTypeEnum:
    case ePropertyTypeAction:
        return GetValueAsInt();
    case ePropertyTypeFloat:
        Get(v.mBytes, 0, ZTime());
        return v.As<float>();
    case ePropertyTypeDouble:
        Get(v.mBytes, 0, ZTime());
        return v.As<double>();
    default:
        return 0.0;
    }
}

// Integer types pass through truncation first, so 2.9 stores 2 in an int, and 0.5 becomes 0 and
// stores false in a bool.
bool ZProperty::SetValueAsDouble(double value)
{
    switch (mInfo.mType)
    {
    case ePropertyTypeInt:
    case ePropertyTypeBool:
    case ePropertyTypeEnum:
    case ePropertyTypeAction:
        return SetValueAsInt(TruncateToInt(value));
    case ePropertyTypeFloat:
    {
        const float f = static_cast<float>(value);
        Set(&f, 0, ZTime());
        return true;
    }
    case ePropertyTypeDouble:
        Set(&value, 0, ZTime());
        return true;
    default:
        return false;
    }
}

// The number of doubles written is that of the type (one for numbers, three or four for vectors
// and colours), whatever else the value's storage holds, so a caller's array of the type's size
// is never overrun.
bool ZProperty::GetValueAsDoubles(double* out)
{
    if (!out) return false;
    const int type = mInfo.mType;
    if (IsNumericType(type))
    {
        out[0] = GetValueAsDouble();
        return true;
    }
    if (!IsVectorType(type)) return false;
    ValueBuffer v;
    Get(v.mBytes, 0, ZTime());
    std::memcpy(out, v.mBytes, sizeof(double) * static_cast<size_t>(DoubleCount(type)));
    return true;
}

bool ZProperty::SetValueAsDoubles(const double* values)
{
    if (!values) return false;
    const int type = mInfo.mType;
    if (IsNumericType(type)) return SetValueAsDouble(values[0]);
    if (!IsVectorType(type)) return false;
    ValueBuffer v;
    Get(v.mBytes, 0, ZTime()); // components the type does not carry keep their value
    std::memcpy(v.mBytes, values, sizeof(double) * static_cast<size_t>(DoubleCount(type)));
    Set(v.mBytes, 0, ZTime());
    return true;
}

void ZProperty::CopyValue(ZProperty* source)
{
    if (!source || source == this || mInfo.mType == ePropertyTypeEvent) return;
    // No conversion is tried; a source of another type leaves this property unchanged.
    if (source->mInfo.mType != mInfo.mType) return;
    if (mInfo.mType == ePropertyTypeString)
    {
        // A string needs a real object to be read into, since copying its bytes would not copy the
        // text it manages.
        ZString value;
        source->Get(&value, 0, ZTime());
        Set(&value, 0, ZTime());
        return;
    }
    if (mInfo.mType == ePropertyTypeUnknown || mInfo.mType == ePropertyTypeStringList) return;
    ValueBuffer v;
    source->Get(v.mBytes, 0, ZTime());
    Set(v.mBytes, 0, ZTime());
}

// ---------------------------------------------------------------------------------------------
// Text

bool ZProperty::SetValueFromText(const char* text)
{
    if (!text) return false;
    switch (mInfo.mType)
    {
    case ePropertyTypeInt:
    {
        // Text that does not start with a number gives 0 and still counts as success: "12abc"
        // stores 12, "abc" stores 0.
        const int value = std::atoi(text);
        Set(&value, 0, ZTime());
        return true;
    }
    case ePropertyTypeBool:
    {
        bool value;
        // Just these two words are taken, in either case; "1" is refused and the old value stays.
        if (strcasecmp(text, "true") == 0)
            value = true;
        else if (strcasecmp(text, "false") == 0)
            value = false;
        else
            return false;
        Set(&value, 0, ZTime());
        return true;
    }
    case ePropertyTypeFloat:
    {
        const float value = static_cast<float>(std::atof(text));
        Set(&value, 0, ZTime());
        return true;
    }
    case ePropertyTypeDouble:
    {
        const double value = std::atof(text);
        Set(&value, 0, ZTime());
        return true;
    }
    case ePropertyTypeCharPtr:
    {
        // Set expects the address of the value, here the address of the pointer and not the text
        // itself.
        const char* value = text;
        Set(&value, 0, ZTime());
        return true;
    }
    case ePropertyTypeTime:
    {
        ZTime value;
        // Text that cannot be parsed leaves the property untouched.
        if (!value.ParseText(text, 0, ZTime::kDefaultFormat)) return false;
        Set(&value, 0, ZTime());
        return true;
    }
    case ePropertyTypeString:
    {
        ZString value(text);
        Set(&value, 0, ZTime());
        return true;
    }
    // Enum, action, object, vector and colour values end here, although GetValueAsText can print
    // them.
    default:
        return false;
    }
}

ZString ZProperty::GetValueAsText()
{
    ValueBuffer v;
    switch (mInfo.mType)
    {
    case ePropertyTypeInt:
        return ZString(GetValueAsInt());
    case ePropertyTypeBool:
    case ePropertyTypeAction:
        return ZString(GetValueAsInt() ? "True" : "False");
    case ePropertyTypeFloat:
    case ePropertyTypeDouble:
        return ZString(GetValueAsDouble());
    case ePropertyTypeCharPtr:
    {
        Get(v.mBytes, 0, ZTime());
        const char* s = v.As<const char*>();
        return ZString(s ? s : "");
    }
    case ePropertyTypeEnum:
    {
        // An enum prints its name; a value without one gives empty text, not the number.
        const char* name = GetEnumName(GetValueAsInt());
        return ZString(name ? name : "");
    }
    case ePropertyTypeTime:
    {
        Get(v.mBytes, 0, ZTime());
        return v.As<ZTime>().GetTimeString(5, 0, ZTime::kDefaultFormat);
    }
    case ePropertyTypeString:
    {
        ZString value;
        Get(&value, 0, ZTime());
        return value;
    }
    case ePropertyTypeObject:
    {
        Get(v.mBytes, 0, ZTime());
        ZObject* object = v.As<ZObject*>();
        if (object) return ZString(object->GetName());
        return ZString(IsObjectList() ? "ObjectList!" : "Object!");
    }
    case ePropertyTypeVector3D:
    {
        Get(v.mBytes, 0, ZTime());
        const ZgeTVector t = v.As<ZgeTVector>();
        return FormatVector(t.mData, 3);
    }
    case ePropertyTypeVector4D:
    case ePropertyTypeColorRGBA:
    case ePropertyTypeColorRGB:
    {
        Get(v.mBytes, 0, ZTime());
        double d[4];
        std::memcpy(d, v.mBytes, sizeof(d));
        // A three-part colour is printed with four parts, the last one forced to 1: pure red gives
        // {1.000000,0.000000,0.000000,1.000000}.
        if (mInfo.mType == ePropertyTypeColorRGB) d[3] = 1.0;
        return FormatVector(d, 4);
    }
    default:
        return ZString("?");
    }
}

bool ZProperty::GetValueAsText(char* out, size_t size)
{
    if (!out || size == 0) return false;
    ZString text = GetValueAsText();
    const int n = std::snprintf(out, size, "%s", text.Buffer());
    // snprintf returns the full length, so a cut text is detected: "hello" in 5 bytes leaves
    // "hell" and returns false, while 6 bytes are enough.
    return n >= 0 && static_cast<size_t>(n) < size;
}

// ---------------------------------------------------------------------------------------------
// Names

void ZProperty::MakeUniqueName(ZString& name)
{
    name = ZTrimName(name.Buffer(), "1");
    ZObject* owner = GetOwner();
    // Without an owner there are no other properties to clash with, so the trimmed name stands.
    if (!owner) return;
    auto taken = [&](const ZString& candidate)
    {
        for (int i = 0; i < owner->GetPropertyCount(); ++i)
        {
            ZProperty* p = owner->GetProperty(i);
            // This property itself is passed over, so it can keep the name it already has.
            if (p && p != this && std::strcmp(p->GetName(), candidate.Buffer()) == 0) return true;
        }
        return false;
    };
    if (!taken(name)) return;
    // Candidates are taken from the counter one by one until no other property of the owner uses
    // one.
    ZNameCounter counter(name, false);
    for (;;)
    {
        const ZString& candidate = counter.Next();
        if (!taken(candidate))
        {
            name = candidate;
            return;
        }
    }
}

bool ZProperty::SetName(const char* text, bool makeUnique)
{
    ZString name(text ? text : "");
    if (makeUnique) MakeUniqueName(name);
    ZString current(GetName());
    // A handler can refuse the new name, and nothing has changed by then.
    if (!HandleNotification(nullptr, kNotificationRenaming, this, name.Buffer(), current.Buffer(), nullptr))
        return false;
    TellOwnerOfName(false);
    const bool named = mInfo.SetNameCopy(name.Buffer());
    // Sent even when the copy failed, so the owner still gets both calls; the failure is returned
    // afterwards.
    TellOwnerOfName(true);
    if (!named) return false;
    // GetName is read again because the stored name has lost its quotes and may differ from the
    // requested one.
    HandleNotification(nullptr, kNotificationRenamed, this, name.Buffer(), const_cast<char*>(GetName()),
                       nullptr);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Cloning

ZProperty* ZCreatePropertyOfType(int type, ZObject* owner, const char* name, ZDataType* dataType, bool user,
                                 ZPlug* reference, bool charPtrAsString, bool keepName)
{
    // Stays null for a type without a case below, such as float, so callers must test the result.
    ZProperty* p = nullptr;
    switch (type)
    {
    case ePropertyTypeInt:
    case ePropertyTypeEnum:
        p = new ZPropertyTemplate<int>(owner, name, dataType, user, nullptr, 0, keepName);
        break;
    case ePropertyTypeBool:
    case ePropertyTypeAction:
        p = new ZPropertyTemplate<bool>(owner, name, dataType, user, nullptr, 0, keepName);
        break;
    case ePropertyTypeDouble:
        p = new ZPropertyTemplate<double>(owner, name, dataType, user, nullptr, 0, keepName);
        break;
    case ePropertyTypeTime:
        p = new ZPropertyTemplate<ZTime>(owner, name, dataType, user, nullptr, 0, keepName);
        break;
    case ePropertyTypeString:
        p = new ZPropertyTemplate<ZString>(owner, name, dataType, user, nullptr, 0, keepName);
        break;
    case ePropertyTypeCharPtr:
        // The text is then held by a ZString property; without the flag no property is created.
        if (charPtrAsString) p = new ZPropertyTemplate<ZString>(owner, name, dataType, user, nullptr, 0, keepName);
        break;
    case ePropertyTypeObject:
        p = new ZPropertyTemplate<ZObject*>(owner, name, dataType, user, nullptr, 0, keepName);
        break;
    case ePropertyTypeVector3D:
        p = new ZPropertyTemplate<ZgeTVector>(owner, name, dataType, user, nullptr, 0, keepName);
        break;
    case ePropertyTypeColorRGB:
        p = new ZPropertyTemplate<ZgeRGBVector>(owner, name, dataType, user, nullptr, 0, keepName);
        break;
    case ePropertyTypeColorRGBA:
        p = new ZPropertyTemplate<ZgeRGBAVector>(owner, name, dataType, user, nullptr, 0, keepName);
        break;
    case ePropertyTypeReference:
        p = new ZPropertyTemplate<ZProperty*>(owner, name, dataType, user, reference, 0, keepName);
        break;
    default:
        break;
    }
    // Enum shares the int class and action the bool class, so the exact type is put back here.
    if (p && (type == ePropertyTypeEnum || type == ePropertyTypeAction)) p->SetPropertyType(type);
    return p;
}

// The copy takes over name, type, user flag, limits and reference, but not the current value. Null
// comes back without an owner, for an animatable property and for a type that cannot be created.
ZProperty* ZProperty::Clone(ZObject* newOwner)
{
    if (!newOwner || IsAnimatable()) return nullptr;
    ZString name(GetName());
    if (newOwner->FindProperty(name.Buffer()))
    {
        // The owner's properties are finite, so a free counter is found before the int runs out.
        for (int counter = 0;; ++counter)
        {
            // Built from the original name each time, so the tries for Size run Size 0, Size 1,
            // Size 2 and numbers do not pile up.
            ZString candidate = ZString(GetName()) + " " + ZString(counter);
            if (!newOwner->FindProperty(candidate.Buffer()))
            {
                name = candidate;
                break;
            }
        }
    }
    ZProperty* reference = IsReference() ? GetReferencedProperty() : nullptr;
    ZProperty* copy = ZCreatePropertyOfType(mInfo.mType, newOwner, name.Buffer(), nullptr, IsUserProperty(),
                                            reference, true);
    if (copy) copy->SetLimits(mInfo.GetMinimum(), mInfo.GetMaximum());
    return copy;
}
} // namespace vyxplugins_200602_ZBaselib
