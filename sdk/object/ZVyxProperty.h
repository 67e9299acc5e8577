#pragma once
// The handle through which scene code reads and writes one property of a scene object without
// knowing its C type: either an existing property, or a user property that exists only as a
// description until a properties object turns it into a real one.
#include "sdk/base/ZString.h"
#include "sdk/object/ZProperty.h"
#include "sdk/object/ZVyxColor.h"

#include <new>

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::HdlZObject;
using vyxplugins_200602_ZBaselib::ZHookAllocated;
using vyxplugins_200602_ZBaselib::ZObject;
using vyxplugins_200602_ZBaselib::ZProperty;
using vyxplugins_200602_ZBaselib::ZString;

class ZVyxSdkManager;
class ZVyxPropertyHandler;
struct ZVyxPropertyBlock;

// User-property types.
enum EUserPropertyType
{
    eUserPropertyUnidentified = 0,
    eUserPropertyBool = 1,
    eUserPropertyReal = 2,
    eUserPropertyColor = 3,
    eUserPropertyInteger = 4,
    eUserPropertyVector = 5,
    eUserPropertyEnum = 6,
};

struct ZVyxUserPropertyRecord : public ZHookAllocated
{
    ZString mName;
    int mType = eUserPropertyUnidentified;
    ZString mLabel;
    double mMinimum;
    double mMaximum;
    int mFlags = 0;
    ZVyxUserPropertyRecord();
};

class ZVyxProperty : public ZHookAllocated
{
public:
    // Handle flags and the description flags they stand for.
    static constexpr int kFlagAnimatable = 1; // 0x2
    static constexpr int kFlagUser = 2;       // 0x40
    static constexpr int kFlagUndeclared = 4; // 0x80

    ZVyxProperty(ZVyxSdkManager* manager, ZProperty* property);
    ZVyxProperty(ZVyxSdkManager* manager, const char* name, int type, const char* label, int flags);
    ZVyxProperty(ZVyxSdkManager* manager, const char* name, const char* typeName, const char* label);
    ~ZVyxProperty();
    ZVyxProperty(const ZVyxProperty&) = delete;
    ZVyxProperty& operator=(const ZVyxProperty&) = delete;

    // Handles of n properties in one allocation, at first[0] to first[n - 1]; null when it cannot
    // be had. Each is deleted on its own as any handle is: the last one frees the block.
    static ZVyxProperty* CreateBlock(ZVyxSdkManager* manager, ZProperty* const* properties, int n);
    static void operator delete(ZVyxProperty* handle, std::destroying_delete_t);
    // What a new-expression would give its memory back through: delete itself takes the one above.
    static void operator delete(void* memory) noexcept { vyxplugins_200602_ZBaselib::ZDeallocate(memory); }

    void SetOwner(ZVyxPropertyHandler* owner);
    ZVyxPropertyHandler* GetOwner() const;
    bool IsProperty(const ZProperty* property) const
    {
        return property && mProperty && property == mProperty;
    }
    ZProperty* GetProperty() const { return mProperty; }
    void SetProperty(ZProperty* property) { mProperty = property; }
    ZVyxSdkManager* GetManager() const { return mManager; }
    const ZVyxUserPropertyRecord* GetUserRecord() const { return mRecord; }

    static int TypeFromName(const char* text);
    static const char* GetUserPropertyTypeName(int type);

    ZString GetName() const;
    ZString GetLabel(bool useNameWhenEmpty) const;
    void SetLabel(const ZString& label);
    int GetUserPropertyType() const;
    void SetFlag(int flag, bool on);
    bool GetFlag(int flag) const;
    void SetLowerLimit(double minimum);
    void SetUpperLimit(double maximum);
    void SetLimits(double minimum, double maximum);
    double GetLowerLimit() const;
    double GetUpperLimit() const;

    void SetBool(bool value);
    void SetInteger(int value);
    void SetDouble(double value);
    void SetColor(const ZVyxColor& color);
    void SetVector3(double x, double y, double z);
    void GetBool(bool& out) const;
    void GetInteger(int& out) const;
    void GetDouble(double& out) const;
    void GetColor(ZVyxColor& out) const;
    void GetVector3(double& x, double& y, double& z) const;

    int AddEnumValue(const ZString& text);
    void InsertEnumValue(int index, const ZString& text);
    void SetEnumValue(int index, const ZString& text);
    void RemoveEnumValue(int index);
    int GetEnumCount() const;
    ZString GetEnumValue(int index);

private:
    void Notify();
    bool IsColorProperty() const;
    bool IsEnumProperty() const;

    ZProperty* mProperty = nullptr;
    HdlZObject mOwner; // weak: a properties object destroyed first is no longer told
    ZVyxUserPropertyRecord* mRecord = nullptr;
    ZVyxSdkManager* mManager = nullptr;
    ZVyxPropertyBlock* mBlock = nullptr;
};
} // namespace vyxplugins_200602
