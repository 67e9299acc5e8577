// Object names: the name-space parent, unique names within it and the name text forms.
#include "sdk/object/ZObject.h"

#include "sdk/object/ZObjectInternal.h"

#include <cstring>
#include <initializer_list>

namespace vyxplugins_200602_ZBaselib
{
namespace
{
const char* TextOf(const ZString* s)
{
    return ZStringPtrOrEmpty(s)->Buffer();
}

// Empty text counts as blank; of the white space characters, only spaces and tabs do.
bool IsBlank(const char* text)
{
    for (; *text; ++text)
    {
        if (*text != ' ' && *text != '\t') return false;
    }
    return true;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Names

bool ZObject::StoreName(ZString*& slot, const char* text)
{
    // An empty text is kept as a null slot, so the string is allocated on demand and released once
    // empty. False means the allocation failed and nothing was stored.
    slot = ZStringPtrEnsure(slot);
    if (!slot) return false;
    *slot = text ? text : "";
    slot = ZStringPtrReleaseIfEmpty(slot);
    return true;
}

bool ZObject::SetName(const char* text)
{
    // Null, empty or blank text becomes the name "1".
    ZString name(text && !IsBlank(text) ? text : "1");
    if (name == GetName()) return true;
    // Copied because storing the new name replaces the text GetName refers to, and the last
    // notification still needs the old one.
    ZString old(GetName());
    SendObjectEvent(kObjectEventRenaming, nullptr, name.Buffer(), -1);
    // The notification can refuse the rename, leaving the name as it was; the renaming event has
    // already gone out by then.
    if (!HandleNotification(nullptr, kNotificationRenaming, this, name.Buffer(), old.Buffer(), nullptr))
        return false;
    StoreName(mNameCopy, name.Buffer());
    StoreName(mName, name.Buffer());
    mFullNameStale = true;
    SendObjectEvent(kObjectEventRenamed, nullptr, name.Buffer(), -1);
    HandleNotification(nullptr, kNotificationRenamed, this, name.Buffer(), old.Buffer(), nullptr);
    return true;
}

// Changes mName but leaves mNameCopy alone, and accepts an empty name instead of substituting "1".
// The rename can be refused as in SetName.
bool ZObject::SetNameDirect(const char* text)
{
    ZString name(text ? text : "");
    if (name == GetName()) return true;
    ZString old(GetName());
    SendObjectEvent(kObjectEventRenamingDirect, nullptr, name.Buffer(), -1);
    if (!HandleNotification(nullptr, kNotificationRenaming, this, name.Buffer(), old.Buffer(), nullptr))
        return false;
    StoreName(mName, name.Buffer());
    mFullNameStale = true;
    SendObjectEvent(kObjectEventRenamedDirect, nullptr, name.Buffer(), -1);
    HandleNotification(nullptr, kNotificationRenamed, this, name.Buffer(), nullptr, nullptr);
    return true;
}

// Appends direct children only. Callers loop over the growing array, which serves as both queue
// and record of visited objects; the Find test is what ends a cycle.
void ZObject::AddNameSpaceChildren(ZDynamicArrayTemplate<ZObject*>& todo)
{
    // The sources whose names hang on this object's: those whose name-space parent class it is.
    for (int i = 0; i < GetSrcCount(); ++i)
    {
        ZObject* s = CastToZObject(GetSrc(i));
        if (!s) continue;
        const int parentClass = s->GetNameSpaceParentClassId();
        if (parentClass != -1 && Is(parentClass) && todo.Find(s) < 0) todo.Add(s);
    }
}

void ZObject::SendNameSpaceNotification(const char* text)
{
    // Iterative over the name-space children, so a looping graph ends.
    ZDynamicArrayTemplate<ZObject*> todo(16);
    todo.Add(this);
    for (int n = 0; n < todo.GetCount() && n < 100000; ++n)
    {
        ZObject* o = todo[n];
        o->HandleNotification(nullptr, kNotificationNameSpaceChanged, o, const_cast<char*>(text), nullptr,
                              nullptr);
        o->AddNameSpaceChildren(todo);
    }
}

// Stores the text as given, without removing a parent's prefix, and leaves mAssignedNameSpace
// alone. The result of the notification is ignored, so a name space change cannot be refused.
bool ZObject::SetNameSpaceDirect(const char* text)
{
    ZString ns(text ? text : "");
    if (ns == GetNameSpace()) return true;
    ZString old(GetNameSpace());
    SendObjectEvent(kObjectEventNameSpaceChangingDirect, nullptr, ns.Buffer(), -1);
    HandleNotification(nullptr, kNotificationNameSpaceChanging, this, ns.Buffer(), old.Buffer(), nullptr);
    StoreName(mNameSpace, ns.Buffer());
    // Done before the events that follow, so a listener asking for a full name gets it rebuilt
    // with the new name space.
    InvalidateNames(true);
    SendObjectEvent(kObjectEventNameSpaceChangedDirect, nullptr, ns.Buffer(), -1);
    SendNameSpaceNotification(ns.Buffer());
    return true;
}

bool ZObject::SetNameSpace(const char* text)
{
    ZString whole(text ? text : "");
    // Both texts must match, since SetNameSpaceDirect may have changed just one of them.
    if (whole == GetNameSpace() && whole == GetAssignedNameSpace()) return true;
    SendObjectEvent(kObjectEventNameSpaceChanging, nullptr, whole.Buffer(), -1);
    ZString store(whole);
    const int parentClass = GetNameSpaceParentClassId();
    if (parentClass != -1)
    {
        for (int i = 0; i < GetDstCount(); ++i)
        {
            ZObject* parent = CastToZObject(GetDst(i));
            if (!parent || !parent->Is(parentClass)) continue;
            ZString p = parent->GetResolvedNameSpace();
            const int n = p.GetLen();
            // Strips the parent's resolved name space so that only the relative part is stored.
            // Under parent "a:b", "a:b:c" becomes "c" and "a:b" becomes empty. The test of the
            // next character keeps "a:bc" whole, as it merely starts with the same letters.
            if (n > 0 && std::strncmp(whole.Buffer(), p.Buffer(), static_cast<size_t>(n)) == 0 &&
                (whole[n] == 0 || whole[n] == ':'))
            {
                const char* rest = whole.Buffer() + n;
                while (*rest == ':')
                    ++rest;
                store = rest;
            }
            // The first destination of the parent class is the parent, the same choice
            // ResolveNameSpaceText makes.
            break;
        }
    }
    ZString old(GetNameSpace());
    HandleNotification(nullptr, kNotificationNameSpaceChanging, this, store.Buffer(), old.Buffer(), nullptr);
    StoreName(mNameSpace, store.Buffer());
    StoreName(mAssignedNameSpace, store.Buffer());
    InvalidateNames(true);
    SendObjectEvent(kObjectEventNameSpaceChanged, nullptr, whole.Buffer(), -1);
    SendNameSpaceNotification(store.Buffer());
    return true;
}

void ZObject::SplitFullName(const char* text, ZString& nameSpace, ZString& name)
{
    const char* rest = text ? text : "";
    // Drops everything up to the last separator, then the last single colon divides the rest.
    // "X::a:b:n" is cut to "a:b:n", giving name space "a:b" and name "n". Text without a colon is
    // all name.
    for (const char* sep : {":::", "::"})
    {
        const char* last = nullptr;
        for (const char* p = std::strstr(rest, sep); p; p = std::strstr(p + 1, sep))
            last = p;
        if (last) rest = last + std::strlen(sep);
    }
    const char* colon = std::strrchr(rest, ':');
    if (colon)
    {
        nameSpace = ZString(rest, static_cast<int>(colon - rest));
        name = colon + 1;
    }
    else
    {
        nameSpace = "";
        name = rest;
    }
}

bool ZObject::SetFullName(const char* text)
{
    ZString ns, name;
    SplitFullName(text, ns, name);
    // The result reflects the rename alone; if that is refused, the new name space remains.
    SetNameSpace(ns.Buffer());
    return SetName(name.Buffer());
}

// Only marks names stale; GetFullName rebuilds them on demand. The recursive form also reaches the
// name-space children, whose full names contain this object's name space.
void ZObject::InvalidateNames(bool recursive)
{
    ZDynamicArrayTemplate<ZObject*> todo(16);
    todo.Add(this);
    for (int n = 0; n < todo.GetCount() && n < 100000; ++n)
    {
        ZObject* o = todo[n];
        o->mFullNameStale = true;
        if (recursive) o->AddNameSpaceChildren(todo);
    }
}

ZString ZObject::ResolveNameSpaceText(const char* own)
{
    ZString n(own);
    const int parentClass = GetNameSpaceParentClassId();
    if (parentClass == -1) return n;
    ZObject* parent = nullptr;
    for (int i = 0; i < GetDstCount() && !parent; ++i)
    {
        ZObject* d = CastToZObject(GetDst(i));
        if (d && d->Is(parentClass)) parent = d;
    }
    if (!parent) return n;
    // Resolve the chain of parents iteratively, outermost last.
    ZDynamicArrayTemplate<ZObject*> chain(16);
    chain.Add(this);
    // The Find test ends the climb at a parent already in the chain, so a loop of parents still
    // gives a result.
    for (ZObject* p = parent; p && chain.GetCount() < kObjectMaxChainDepth && chain.Find(p) < 0;)
    {
        chain.Add(p);
        const int pc = p->GetNameSpaceParentClassId();
        ZObject* next = nullptr;
        for (int i = 0; pc != -1 && i < p->GetDstCount() && !next; ++i)
        {
            ZObject* d = CastToZObject(p->GetDst(i));
            if (d && d->Is(pc)) next = d;
        }
        p = next;
    }
    ZString resolved(chain.GetLast()->GetNameSpace());
    // Works inwards from the outermost parent. Name spaces "a", "b" and "c" grow from "a" to "a:b"
    // and then "a:b:c".
    for (int i = chain.GetCount() - 2; i >= 0; --i)
    {
        const ZString p = resolved;
        ZString text(chain[i]->GetNameSpace());
        ZString pc = p + ":";
        // Text that already contains the parent's path is taken as complete: under "a:b", "a:b:c"
        // stays as it is. Otherwise "c" and ":c" both give "a:b:c", and an empty text inherits
        // "a:b".
        if (p.IsEmpty() || text.Find(pc.Buffer()) >= 0)
            resolved = text.GetAt(0) == ':' ? text.Mid(1) : text;
        else if (text.IsEmpty())
            resolved = p;
        else if (text.GetAt(0) == ':')
            resolved = p + text;
        else
            resolved = pc + text;
        if (resolved.GetLen() > 0 && resolved.GetAt(resolved.GetLen() - 1) == ':')
            resolved = resolved.Left(resolved.GetLen() - 1);
    }
    return resolved;
}

ZString ZObject::GetResolvedNameSpace()
{
    return ResolveNameSpaceText(GetNameSpace());
}

// Prefix "X", name space "a:b" and name "n" give "X::a:b:n", the form SplitFullName takes apart.
// Empty parts leave out their separators too.
ZString ZObject::BuildFullName()
{
    ZString out;
    const char* prefix = GetClassFamilyText();
    if (prefix && *prefix)
    {
        out += prefix;
        out += "::";
    }
    ZString ns = GetResolvedNameSpace();
    if (!ns.IsEmpty())
    {
        out += ns;
        out += ":";
    }
    out += GetName();
    return out;
}

const char* ZObject::GetFullName()
{
    // Code that changes anything BuildFullName reads must mark the name stale, or the old text is
    // returned. The returned pointer refers to the stored text, so copy it if it must outlast a
    // rename.
    if (mFullNameStale)
    {
        ZString full = BuildFullName();
        StoreName(mFullName, full.Buffer());
        mFullNameStale = false;
    }
    return TextOf(mFullName);
}

void ZObject::GetFullNameString(ZString& out)
{
    out = GetFullName();
}

// Leaves out the class prefix. Without resolve, just the object's own name space is used and
// parents are ignored.
void ZObject::GetNameWithNameSpace(ZString& out, bool resolve)
{
    ZString ns = resolve ? GetResolvedNameSpace() : ZString(GetNameSpace());
    out = ns.IsEmpty() ? ZString(GetName()) : ns + ":" + GetName();
}

void ZObject::GetPrefixedName(ZString& out)
{
    ZString ns = ResolveNameSpaceText(GetAssignedNameSpace());
    // The name part comes from the name copy, so a name set through SetNameDirect does not appear
    // here.
    out = ns.IsEmpty() ? ZString(GetNameCopy()) : ns + ":" + GetNameCopy();
}

} // namespace vyxplugins_200602_ZBaselib
