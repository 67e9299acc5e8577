#pragma once
// Named, typed properties of an object: the untyped ZProperty with its description record, and
// ZPropertyTemplate<T>, which stores a value of one type and reads and writes it, directly or
// through getter and setter member functions of the owner.
#include "sdk/base/ZgeVector.h"
#include "sdk/base/ZString.h"
#include "sdk/base/ZTime.h"
#include "sdk/object/ZObject.h"
#include "sdk/object/ZPropertyType.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace vyxplugins_200602_ZBaselib
{
class ZStringList;

constexpr int kPropertyTypeCount = ePropertyTypeCount;

// Owner member functions bound as getter, setter and enum-name callback. Stored untyped and
// converted back bit for bit to their typed form by the template that bound them (all member
// function pointers of one class have one layout).
using ZGenericMember = void (ZObject::*)();
using ZEnumNameCallback = const char* (ZObject::*)(int index);

class ZPropertyInfo
{
public:
    static constexpr uint32_t kDynamic = 0x1;
    static constexpr uint32_t kAnimatable = 0x2;
    static constexpr uint32_t kList = 0x4;
    static constexpr uint32_t kObjectList = 0x8;
    static constexpr uint32_t kWorldSlot = 0x10;
    static constexpr uint32_t kOwnsName = 0x20;
    static constexpr uint32_t kUser = 0x40;
    static constexpr uint32_t kUndeclared = 0x80;
    static constexpr uint32_t kCreatedAsReference = 0x100;
    static constexpr uint32_t kEnumCallback = 0x200;

    ZPropertyInfo() = default;
    ~ZPropertyInfo();
    ZPropertyInfo(const ZPropertyInfo&) = delete;
    ZPropertyInfo& operator=(const ZPropertyInfo&) = delete;

    void ModifyFlag(uint32_t mask, bool on) { mFlags = on ? (mFlags | mask) : (mFlags & ~mask); }
    // False (the callback not kept) when memory runs out.
    bool SetEnumNameCallback(ZEnumNameCallback callback);
    // Copies the name, dropping every double-quote character; the copy is owned.
    bool SetNameCopy(const char* name);
    void SetNamePointer(const char* name);
    // A name that outlives the property (a literal) is kept by pointer, as SetNameCopy would have
    // left it; one holding a double quote is copied.
    bool SetNameKept(const char* name);
    bool SetLabel(const char* label);
    // Frees the name and label.
    void FreeTexts();

    static constexpr double kDefaultMinimum = 0.0;
    static constexpr double kDefaultMaximum = 100.0;
    const char* GetLabel() const { return mExtra ? mExtra->mLabel : nullptr; }
    double GetMinimum() const { return mExtra ? mExtra->mMinimum : kDefaultMinimum; }
    double GetMaximum() const { return mExtra ? mExtra->mMaximum : kDefaultMaximum; }
    // False (the limits unchanged) when memory runs out.
    bool SetLimits(double minimum, double maximum);
    // A user property's enum names (owned).
    ZStringList* GetEnumList() const { return mExtra ? mExtra->mEnumList : nullptr; }
    // Null when memory runs out.
    ZStringList* MakeEnumList();
    void FreeEnumList();
    // Or those of the owner (flag 0x200).
    ZEnumNameCallback GetEnumNameCallback() const { return mExtra ? mExtra->mEnumCallback : nullptr; }

    uint32_t mFlags = 0;
    int mType = ePropertyTypeUnknown;
    const char* mName = "";
    ZDataType* mDataType = nullptr;
    ZGenericMember mGetter = nullptr;
    ZGenericMember mSetter = nullptr;
    int16_t mWorldIndex = -1;

private:
    // What few properties have: a label, limits other than the default, enum names. Made on the
    // first of them, so that each of the thousands of properties of a scene is 40 bytes smaller.
    struct Extra : public ZHookAllocated
    {
        char* mLabel = nullptr;
        double mMinimum = kDefaultMinimum;
        double mMaximum = kDefaultMaximum;
        ZStringList* mEnumList = nullptr;
        ZEnumNameCallback mEnumCallback = nullptr;
    };
    // The record, made when missing; null when memory runs out.
    Extra* Extras();
    Extra* mExtra = nullptr;
};

class ZProperty : public ZPlug
{
public:
    static constexpr uint32_t kStateInverted = 0x4;
    static constexpr uint32_t kStateAnimated = 0x8;
    static constexpr uint32_t kStateNotSaved = 0x10;
    static constexpr uint32_t kStateReadOnly = 0x20;
    // Bytes enough for a value of any type except ZString, which has its own path.
    static constexpr int kValueBufferSize = 64;

    ~ZProperty() override;
    void Destroy() override;
    void Unlink() override;
    VYX_DECLARE_CLASS_IDENTITY()

    virtual int GetValueAsInt();
    virtual bool SetValueAsInt(int value);
    virtual double GetValueAsDouble();
    virtual bool SetValueAsDouble(double value);
    virtual bool GetValueAsDoubles(double* out);
    virtual bool SetValueAsDoubles(const double* values);
    virtual bool SetName(const char* text, bool makeUnique);
    // Untyped access: the value is a pointer to a value of the property's C type.
    virtual void Get(void* value, intptr_t word, ZTime time);
    virtual void Set(const void* value, intptr_t word, ZTime time);
    virtual ZProperty* Clone(ZObject* newOwner);
    virtual void CopyValue(ZProperty* source);
    virtual void CopyValueFrom(ZProperty* source) { CopyValue(source); }

    void Bind(const char* name, ZObject* owner, ZGenericMember getter, ZGenericMember setter);

    ZPropertyInfo& GetInfo() { return mInfo; }
    const ZPropertyInfo& GetInfo() const { return mInfo; }
    const char* GetName() const { return mInfo.mName; }
    const char* GetLabel() const { return mInfo.GetLabel(); }
    void SetLabel(const char* label) { mInfo.SetLabel(label); }
    int GetPropertyType() const { return mInfo.mType; }
    void SetPropertyType(int type) { mInfo.mType = type; }
    const char* GetTypeName() const { return TypeName(mInfo.mType); }
    void SetNameAndType(const char* name, int type);
    void SetDataType(ZDataType* dataType) { mInfo.mDataType = dataType; }
    ZDataType* GetDataType() const;
    ZObject* GetOwner() const { return CastToZObject(GetReference()); }

    bool TestFlag(uint32_t mask) const { return (mInfo.mFlags & mask) != 0; }
    bool IsDynamic() const { return TestFlag(ZPropertyInfo::kDynamic); }
    bool IsAnimatable() const { return TestFlag(ZPropertyInfo::kAnimatable); }
    bool IsList() const { return TestFlag(ZPropertyInfo::kList); }
    bool IsObjectList() const { return TestFlag(ZPropertyInfo::kObjectList); }
    bool IsUserProperty() const { return TestFlag(ZPropertyInfo::kUser); }
    bool IsUndeclared() const { return TestFlag(ZPropertyInfo::kUndeclared); }
    bool IsCreatedAsReference() const { return TestFlag(ZPropertyInfo::kCreatedAsReference); }

    // State flags; every change is announced with notification 31.
    void ModifyFlag(uint32_t mask, bool on);
    void SetStateFlags(uint32_t flags);
    // The state flags of a property being made, which no one can be listening to yet.
    void InitStateFlags(uint32_t flags) { mStateFlags = flags; }
    uint32_t GetStateFlags() const { return mStateFlags; }
    bool TestStateFlag(uint32_t mask) const { return (mStateFlags & mask) != 0; }
    bool IsAnimated() const { return TestStateFlag(kStateAnimated); }
    void SetReadOnly(bool on) { ModifyFlag(kStateReadOnly, on); }
    bool IsReadOnly() const { return TestStateFlag(kStateReadOnly); }
    // The inverted switch: stored as the opposite of the value given.
    void SetInvertedSwitch(bool on) { ModifyFlag(kStateInverted, !on); }
    bool GetInvertedSwitch() const { return !TestStateFlag(kStateInverted); }

    bool SetLimits(double minimum, double maximum);
    bool SetLowerLimit(double minimum);
    bool SetUpperLimit(double maximum);
    double GetLowerLimit() const { return mInfo.GetMinimum(); }
    double GetUpperLimit() const { return mInfo.GetMaximum(); }

    ZStringList* GetEnumList(bool create);
    const char* GetEnumName(int index);

    bool IsNumericType() const { return IsNumericType(mInfo.mType); }
    bool IsVectorType() const { return IsVectorType(mInfo.mType); }
    static bool IsNumericType(int type);
    // A double as SetValueAsDouble gives it to a whole-number property.
    static int TruncateToInt(double value);
    static bool IsVectorType(int type);
    static const char* TypeName(int type);
    static int TypeFromName(const char* text);
    // Number of doubles a value of a vector or numeric type reads as; 0 for other types.
    static int DoubleCount(int type);

    bool IsReference() const { return mInfo.mType == ePropertyTypeReference; }
    ZProperty* GetReferencedProperty();
    ZProperty* GetSrcProperty(int index);
    ZProperty* GetDstProperty(int index);
    int GetSrcPropertyCount();
    int GetDstPropertyCount();

    ZString GetValueAsText();
    bool SetValueFromText(const char* text);
    // The same text written into a caller buffer of the given size, always terminated; false
    // when it had to be cut.
    bool GetValueAsText(char* out, size_t size);

    void NotifyAttributeChanged();
    // The unique-name rule among the owner's properties.
    void MakeUniqueName(ZString& name);

protected:
    explicit ZProperty(int type);
    // The owner constructor's steps before the value exists; the template then sets its type
    // and registers with the owner.
    void InitOwned(ZObject* owner, const char* name, ZDataType* dataType, bool user, ZPlug* reference,
                   uint32_t stateFlags, bool keepName = false);
    void Register(ZObject* owner);
    void ReleaseEnumList();
    // Reads the value into a ZString (type 8) or a raw buffer; false for a type without value.
    bool ReadValue(void* buffer);
    // Around a change of name: the owner keeps its properties filed by name.
    void TellOwnerOfName(bool changed);

    ZPropertyInfo mInfo;
    uint32_t mStateFlags = 0;
};

// ---------------------------------------------------------------------------------------------
// Typed properties

template <class T> struct ZPropertyTraits;
#define VYX_PROPERTY_TRAITS(T, code, Getter)                                                                 \
    template <> struct ZPropertyTraits<T>                                                                    \
    {                                                                                                        \
        static constexpr int kType = code;                                                                   \
        using GetterResult = Getter;                                                                         \
    };
VYX_PROPERTY_TRAITS(double, ePropertyTypeDouble, double)
VYX_PROPERTY_TRAITS(int, ePropertyTypeInt, int)
VYX_PROPERTY_TRAITS(bool, ePropertyTypeBool, bool)
VYX_PROPERTY_TRAITS(float, ePropertyTypeFloat, double)
VYX_PROPERTY_TRAITS(char*, ePropertyTypeCharPtr, char*)
VYX_PROPERTY_TRAITS(ZTime, ePropertyTypeTime, ZTime)
VYX_PROPERTY_TRAITS(ZString, ePropertyTypeString, ZString)
VYX_PROPERTY_TRAITS(ZObject*, ePropertyTypeObject, ZObject*)
VYX_PROPERTY_TRAITS(ZgeTVector, ePropertyTypeVector3D, ZgeTVector)
VYX_PROPERTY_TRAITS(ZgeRGBVector, ePropertyTypeColorRGB, ZgeRGBVector)
VYX_PROPERTY_TRAITS(ZgeRGBAVector, ePropertyTypeColorRGBA, ZgeRGBAVector)
VYX_PROPERTY_TRAITS(ZProperty*, ePropertyTypeReference, ZProperty*)
#undef VYX_PROPERTY_TRAITS
// Enumerations of the scene classes behave like int.
template <class T>
requires std::is_enum_v<T>
struct ZPropertyTraits<T>
{
    static constexpr int kType = ePropertyTypeInt;
    using GetterResult = T;
};

// Initial values and the copy rules of the families: vectors copy x, y, z; RGB colours the first
// three components; everything else the whole value.
template <class T> inline T ZPropertyInitialValue()
{
    if constexpr (std::is_same_v<T, ZgeTVector>)
        return ZgeTVector(0.0, 0.0, 0.0, 1.0);
    else if constexpr (std::is_pointer_v<T>)
        return nullptr;
    else
        return T{};
}
template <class T> inline void ZPropertyCopyValue(T& to, const T& from)
{
    if constexpr (std::is_same_v<T, ZgeTVector> || std::is_same_v<T, ZgeRGBVector>)
    {
        to.mData[0] = from.mData[0];
        to.mData[1] = from.mData[1];
        to.mData[2] = from.mData[2];
    }
    else
        to = from;
}

struct ZPropertyNoText
{
};

template <class T> class ZPropertyTemplate : public ZProperty
{
public:
    using Getter = typename ZPropertyTraits<T>::GetterResult (ZObject::*)();
    using Setter = void (ZObject::*)(T);

    ZPropertyTemplate() : ZProperty(ZPropertyTraits<T>::kType), mValue(ZPropertyInitialValue<T>()) {}
    ZPropertyTemplate(ZObject* owner, const char* name, ZDataType* dataType = nullptr, bool user = false,
                      ZPlug* reference = nullptr, uint32_t stateFlags = 0, bool keepName = false)
        : ZProperty(ZPropertyTraits<T>::kType), mValue(ZPropertyInitialValue<T>())
    {
        InitOwned(owner, name, dataType, user, reference, stateFlags, keepName);
        SetPropertyType(ZPropertyTraits<T>::kType);
        Register(owner);
    }
    ~ZPropertyTemplate() override { TearDownProperty(); }

    // Binds to member functions of a properties class C derived from ZObject.
    template <class C>
    void BindTo(const char* name, C* owner, typename ZPropertyTraits<T>::GetterResult (C::*getter)(),
                void (C::*setter)(T))
    {
        Bind(name, owner, std::bit_cast<ZGenericMember>(static_cast<Getter>(getter)),
             std::bit_cast<ZGenericMember>(static_cast<Setter>(setter)));
    }

    void Get(void* value, intptr_t, ZTime) override
    {
        ZObject* owner = GetOwner();
        if (mInfo.mGetter && owner)
        {
            Getter getter = std::bit_cast<Getter>(mInfo.mGetter);
            mValue = static_cast<T>((owner->*getter)());
        }
        if (value) ZPropertyCopyValue(*static_cast<T*>(value), mValue);
    }

    void Set(const void* value, intptr_t, ZTime) override
    {
        if (!value) return;
        const T& newValue = *static_cast<const T*>(value);
        HandleValueEvent(nullptr, kValueEventChanging, this, const_cast<void*>(value), &mValue, nullptr);
        ZObject* owner = GetOwner();
        if (mInfo.mSetter && owner)
        {
            Setter setter = std::bit_cast<Setter>(mInfo.mSetter);
            if constexpr (std::is_same_v<T, ZgeTVector>)
                (owner->*setter)(ZgeTVector(newValue.mData[0], newValue.mData[1], newValue.mData[2], 1.0));
            else
                (owner->*setter)(newValue);
        }
        else if constexpr (std::is_same_v<T, char*>)
        {
            // Without a setter the text is kept here: the caller's buffer may go at any time.
            ZString copy(newValue ? newValue : "");
            mOwnText = copy;
            mValue = newValue ? mOwnText.Buffer() : nullptr;
        }
        else
            ZPropertyCopyValue(mValue, newValue);
        HandleValueEvent(nullptr, kValueEventChanged, this, const_cast<void*>(value), nullptr, nullptr);
    }

    // Typed forms; the getting forms answer the cached copy after reading.
    T Get()
    {
        Get(nullptr, 0, ZTime());
        return mValue;
    }
    T Get(intptr_t word)
    {
        Get(nullptr, word, ZTime());
        return mValue;
    }
    T Get(ZTime time)
    {
        Get(nullptr, 0, time);
        return mValue;
    }
    void Set(const T& value) { Set(&value, 0, ZTime()); }
    void Set(const T& value, intptr_t word) { Set(&value, word, ZTime()); }
    void Set(const T& value, ZTime time) { Set(&value, 0, time); }
    ZPropertyTemplate& operator=(ZPropertyTemplate& other)
    {
        if (this != &other)
        {
            T value = ZPropertyInitialValue<T>();
            other.Get(&value, 0, ZTime());
            Set(&value, 0, ZTime());
        }
        return *this;
    }
    const T& GetStored() const { return mValue; }

protected:
    void TearDownProperty()
    {
        if (!IsUnlinked())
        {
            ClearStatusBit0();
            ReleaseEnumList();
            Unlink();
        }
    }

private:
    T mValue;
    // The text an unbound text pointer property points at.
    [[no_unique_address]] std::conditional_t<std::is_same_v<T, char*>, ZString, ZPropertyNoText> mOwnText;
};

// Creates a template of the type code in the owner: the class that CreateProperty and Clone use.
// Enum properties are int templates, Action bool templates; charptr becomes ZString when
// asked. Null for types that have no template.
// keepName: the name outlives the property and is kept by pointer (see SetNameKept).
ZProperty* ZCreatePropertyOfType(int type, ZObject* owner, const char* name, ZDataType* dataType, bool user,
                                 ZPlug* reference, bool charPtrAsString, bool keepName = false);
} // namespace vyxplugins_200602_ZBaselib
