/*
 * Keeps the names of scene objects and the list of property handles attached to each of them.
 * Renaming an object goes through its name record, which raises one process-wide counter when a
 * name index may hold the name, so an index can compare counts to see that it is stale. Functions
 * that read or change the handle list first make the handles that were put off; the exceptions are
 * the one that fills the list during that making and the one that cuts handles off before
 * destruction. Class prefixes are derived from the type code.
 */
#include "sdk/scene/ZVyxObject.h"

#include "sdk/object/ZVyxProperty.h"

#include <atomic>
#include <cstring>

namespace vyxplugins_200602
{
ZVyxObjectName::ZVyxObjectName(const char* name) : mInitialName(name ? name : ""), mCurrentName(name ? name : "")
{
}

ZVyxObjectName::ZVyxObjectName(const ZString& initialName, const ZString& currentName)
    : mInitialName(initialName), mCurrentName(currentName)
{
}

namespace
{
// Relaxed access is enough: the count orders no other data, and readers only compare it with a
// value they saw earlier.
std::atomic<uint64_t> gVyxNameChanges{0};
} // namespace

void ZVyxObjectName::NameChanged() const
{
    if (mIndexed) gVyxNameChanges.fetch_add(1, std::memory_order_relaxed);
}

uint64_t GetVyxNameChangeCount()
{
    return gVyxNameChanges.load(std::memory_order_relaxed);
}

// Leaves mIndexed alone, so a record that an index holds still counts this change even when the
// source was never indexed.
ZVyxObjectName& ZVyxObjectName::operator=(const ZVyxObjectName& other)
{
    CopyNames(other);
    mNameSpace = other.mNameSpace;
    return *this;
}

void ZVyxObjectName::SetCurrentName(const char* text)
{
    mCurrentName = text ? text : "";
    NameChanged();
}

// Resets the current name as well, so IsUnchanged() holds right after this call.
void ZVyxObjectName::SetInitialName(const char* text)
{
    mInitialName = text ? text : "";
    mCurrentName = mInitialName;
    NameChanged();
}

void ZVyxObjectName::CopyNames(const ZVyxObjectName& other)
{
    mInitialName = other.mInitialName;
    mCurrentName = other.mCurrentName;
    NameChanged();
}

// Cuts from the end: "a:b:c" with ':' gives "c", "b", "a". The text left before the first
// separator is added after the loop.
ZStringList ZVyxObjectName::GetNameSpaceParts(char separator) const
{
    ZStringList parts;
    if (mNameSpace.IsEmpty()) return parts;
    ZString rest = mNameSpace;
    for (int at = rest.ReverseFind(separator); at >= 0; at = rest.ReverseFind(separator))
    {
        parts.Add(rest.Mid(at + 1).Buffer());
        rest = rest.Left(at);
    }
    parts.Add(rest.Buffer());
    return parts;
}

ZVyxObject::ZVyxObject(ZVyxSdkManager* manager, const char* name) : mName(name), mManager(manager) {}

ZVyxObject::~ZVyxObject() = default;

void ZVyxObject::GetPropertyList(ZDynamicArrayTemplate<ZProperty*>&) const {}

void ZVyxObject::AddPropertyChannels(ZVyxProperty*) {}

void ZVyxObject::RemovePropertyChannels(ZVyxProperty*) {}

void ZVyxObject::SetName(const char* name, bool prefixed)
{
    if (prefixed)
        mName.SetCurrentName(MakePrefixedName(GetClassPrefix().Buffer(), name).Buffer());
    else
        mName.SetCurrentName(name);
}

// Prefixes depend on the type, so a name from another type is refused. The name space stays this
// object's own.
void ZVyxObject::CopyName(const ZVyxObject& other)
{
    if (&other == this || other.GetObjectType() != GetObjectType()) return;
    mName.CopyNames(other.mName);
}

ZString ZVyxObject::GetClassPrefix() const
{
    return GetClassPrefixForType(GetObjectType());
}

// A type with an empty prefix matches at once and returns the whole name, even one with "::" in
// it. Otherwise a foreign prefix is cut too: "Video::clip" on a texture gives "clip".
ZString ZVyxObject::GetNameWithoutPrefix() const
{
    ZString name(GetName());
    const ZString prefix = GetClassPrefix();
    if (std::strncmp(name.Buffer(), prefix.Buffer(), static_cast<size_t>(prefix.GetLen())) == 0)
        return name.Mid(prefix.GetLen());
    const int at = name.Find("::");
    return at >= 0 ? name.Mid(at + 2) : name;
}

ZString ZVyxObject::GetNameWithoutNameSpace() const
{
    ZString name = GetNameWithoutPrefix();
    const char* nameSpace = mName.GetNameSpace();
    if (!*nameSpace) return name;
    // A name that does not hold its name space is returned as it is.
    if (!name.FindAndReplace(nameSpace, "")) return name;
    // Drops the separator left in front: "ns:Cube" without "ns" is ":Cube", then "Cube".
    return name.Mid(1);
}

ZVyxProperty* ZVyxObject::FindPropertyByZProperty(const ZProperty* property) const
{
    MakeDeferredPropertyHandlesNow();
    if (!property) return nullptr;
    for (ZVyxProperty* handle : mProperties)
        if (handle && handle->IsProperty(property)) return handle;
    return nullptr;
}

ZVyxProperty* ZVyxObject::FindPropertyByName(const char* name) const
{
    MakeDeferredPropertyHandlesNow();
    if (!name) return nullptr;
    for (ZVyxProperty* handle : mProperties)
    {
        if (!handle) continue;
        // The property's own name when it has one: no copy per handle looked at.
        const ZProperty* property = handle->GetProperty();
        const char* own = property ? property->GetName() : nullptr;
        if (own ? std::strcmp(own, name) == 0 : handle->GetName() == name) return handle;
    }
    return nullptr;
}

int ZVyxObject::GetPropertyCountWithFlag(int flag) const
{
    MakeDeferredPropertyHandlesNow();
    int count = 0;
    for (ZVyxProperty* handle : mProperties)
        if (handle && handle->GetFlag(flag)) ++count;
    return count;
}

// Clears the deferred flag first, so that no later list access makes handles for properties that
// are going away.
void ZVyxObject::ForgetPropertyHandles()
{
    mHandlesDeferred = false;
    for (ZVyxProperty* handle : mProperties)
        if (handle) handle->SetProperty(nullptr);
}

// Put-off handles are made first, so they keep their place ahead of this one and the duplicate
// search sees them. Channels are added only once the handle has joined the list.
void ZVyxObject::AddProperty(ZVyxProperty* handle)
{
    MakeDeferredPropertyHandlesNow();
    if (!handle || mProperties.Find(handle) >= 0) return;
    if (mProperties.Add(handle) < 0) return;
    AddPropertyChannels(handle);
}

// Skips the duplicate search of AddProperty, so the caller must know that the handle is new.
void ZVyxObject::AddNewProperty(ZVyxProperty* handle)
{
    MakeDeferredPropertyHandlesNow();
    if (!handle || mProperties.Add(handle) < 0) return;
    AddPropertyChannels(handle);
}

void ZVyxObject::AddBuiltProperty(ZVyxProperty* handle)
{
    if (handle) mProperties.Add(handle);
}

// The handle is only detached from the list and its channels; it is not deleted here.
void ZVyxObject::RemoveProperty(ZVyxProperty* handle)
{
    MakeDeferredPropertyHandlesNow();
    const int at = handle ? mProperties.Find(handle) : -1;
    if (at < 0) return;
    mProperties.RemoveAt(at);
    RemovePropertyChannels(handle);
}

ZString GetClassPrefixForType(int type)
{
    switch (type)
    {
    case 1: return ZString("Model::");
    case 2: return ZString("Texture::");
    case 3: return ZString("Material::");
    case 4:
    case 5: return ZString("Video::");
    case 6:
    case 8:
    case 13: return ZString("Constraint::");
    case 7: return ZString("MarkerSet::");
    case 9:
    case 11: return ZString("Pose::");
    case 12: return ZString("ControlSetPlug::");
    default: return ZString("");
    }
}

ZString MakePrefixedName(const char* prefix, const char* name)
{
    // What follows the first "::" (a name already prefixed), "Name" for nothing; one string built.
    const char* rest = name ? name : "";
    // Only the first "::" counts: "Texture::a::b" with "Material::" becomes "Material::a::b".
    if (const char* at = std::strstr(rest, "::")) rest = at + 2;
    if (!*rest) rest = "Name";
    ZString result(prefix ? prefix : "");
    result += rest;
    return result;
}

// "Model::ns:Cube" gives "Cube"; text without a colon comes back whole, and null gives an empty
// string.
ZString GetNameAfterLastColon(const char* text)
{
    ZString result(text ? text : "");
    const int at = result.ReverseFind(':');
    return at >= 0 ? result.Mid(at + 1) : result;
}

ZString MakeZString(const char* text)
{
    return ZString(text);
}
} // namespace vyxplugins_200602
