#pragma once
// An ordered list of texts, each with a reference word beside it (an enumeration value, a flag
// word or a pointer). Its text form joins the texts with "~".
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZString.h"

#include <algorithm>
#include <cstdint>

namespace vyxplugins_200602_ZBaselib
{
// Created with ZNew and destroyed with ZDelete by its list. No base class, so that the text
// sits at the item's address.
struct ZStringListItem
{
    ZStringListItem(const char* text, intptr_t reference) : mText(text), mReference(reference) {}

    ZString mText;       // first, so an item pointer also serves as its text
    intptr_t mReference; // pointer-sized: owners keep pointers in it
};

template <class ItemT> class ZStringListTemplate : public ZHookAllocated
{
public:
    ZStringListTemplate() : mItems(16) {}
    ZStringListTemplate(const ZStringListTemplate& other) : mItems(16) { CopyFrom(other); }
    ZStringListTemplate& operator=(const ZStringListTemplate& other)
    {
        CopyFrom(other);
        return *this;
    }
    virtual ~ZStringListTemplate() { ZStringListTemplate::Clear(); }

    // Replaces the text of item i; false when the index is outside the items.
    virtual bool SetStringAt(int index, const char* text)
    {
        if (!mItems.IsValidIndex(index)) return false;
        mItems[index]->mText = text;
        return true;
    }
    // Inserts a new item (an index past the end appends); answers the index used, or -1 when
    // memory runs out (nothing inserted).
    virtual int InsertAt(int index, const char* text, intptr_t reference = 0)
    {
        ItemT* item = ZNew<ItemT>(text, reference);
        if (!item) return -1;
        int at = mItems.InsertAt(index, item);
        if (at < 0) ZDelete(item);
        return at;
    }
    // Destroys item i and closes the gap; answers the new count.
    virtual int RemoveAt(int index)
    {
        if (!mItems.IsValidIndex(index)) return mItems.GetCount();
        ZDelete(mItems[index]);
        return mItems.RemoveAt(index);
    }
    virtual void Clear()
    {
        for (int i = mItems.GetCount() - 1; i >= 0; --i)
            ZDelete(mItems[i]);
        mItems.Clear();
    }
    // Appends the texts joined by "~" to the output; answers the count.
    virtual int GetText(ZString& out) const
    {
        for (int i = 0; i < mItems.GetCount(); ++i)
        {
            if (i > 0) out += '~';
            out += mItems[i]->mText.Buffer(); // an invalid item text reads as empty
        }
        return mItems.GetCount();
    }
    // Replaces the items by the "~"-separated pieces of the text ("a~~b" has an empty middle
    // item, "~a" an empty first one, a trailing "~" adds nothing). Answers the index of the last
    // item added, or 0 when none was.
    virtual int SetText(const char* text)
    {
        ZString work(text ? text : ""); // the text may belong to one of our own items
        Clear();
        int last = 0;
        const char* piece = work.Buffer();
        for (const char* p = piece;; ++p)
        {
            if (*p == '~' || (!*p && p > piece))
            {
                ZString part(piece, static_cast<int>(p - piece));
                int at = InsertAt(mItems.GetCount(), part.Buffer(), 0);
                if (at >= 0) last = at;
                piece = p + 1;
            }
            if (!*p) break;
        }
        return last;
    }

    // Clears the list, then appends a copy of each of the other's items.
    void CopyFrom(const ZStringListTemplate& other)
    {
        if (&other == this) return;
        Clear();
        AppendList(other);
    }
    // Appends a copy of each of the other's items (text and reference).
    void AppendList(const ZStringListTemplate& other)
    {
        int n = other.mItems.GetCount(); // the other may be this list
        for (int i = 0; i < n; ++i)
            InsertAt(mItems.GetCount(), other.mItems[i]->mText, other.mItems[i]->mReference);
    }
    int Add(const char* text, intptr_t reference = 0) { return InsertAt(mItems.GetCount(), text, reference); }
    int RemoveLast() { return RemoveAt(mItems.GetCount() - 1); }

    int GetCount() const { return mItems.GetCount(); }
    // Item i, or null outside the items.
    ItemT* GetItemAt(int index) const { return mItems.GetAt(index); }
    ZString* GetStringAt(int index) const
    {
        ItemT* item = mItems.GetAt(index);
        return item ? &item->mText : nullptr;
    }
    intptr_t GetReferenceAt(int index) const
    {
        ItemT* item = mItems.GetAt(index);
        return item ? item->mReference : 0;
    }
    void SetReferenceAt(int index, intptr_t value)
    {
        if (ItemT* item = mItems.GetAt(index)) item->mReference = value;
    }

    int FindItem(const ItemT* item) const
    {
        for (int i = 0; i < mItems.GetCount(); ++i)
            if (mItems[i] == item) return i;
        return -1;
    }
    int FindReference(intptr_t value) const
    {
        for (int i = 0; i < mItems.GetCount(); ++i)
            if (mItems[i]->mReference == value) return i;
        return -1;
    }
    // Byte-for-byte (case-sensitive) match.
    int FindText(const char* text) const
    {
        for (int i = 0; i < mItems.GetCount(); ++i)
            if (mItems[i]->mText == text) return i;
        return -1;
    }
    intptr_t GetReferenceOf(const char* text) const { return GetReferenceAt(FindText(text)); }
    bool RemoveItem(const ItemT* item)
    {
        int at = FindItem(item);
        if (at < 0) return false;
        RemoveAt(at);
        return true;
    }
    bool RemoveText(const char* text)
    {
        int at = FindText(text);
        if (at < 0) return false;
        RemoveAt(at);
        return true;
    }

    // Sorts the items by text without regard to case.
    void Sort()
    {
        std::sort(mItems.begin(), mItems.end(),
                  [](const ItemT* a, const ItemT* b) { return a->mText.CompareNoCase(b->mText) < 0; });
    }
    // Binary search of a list sorted by Sort: an item whose text matches without regard to
    // case, or null.
    ItemT* FindSorted(const char* text) const
    {
        int at = FirstNoCase(text);
        return at < mItems.GetCount() && mItems[at]->mText.CompareNoCase(text) == 0 ? mItems[at] : nullptr;
    }
    // The same with an exact match: the run of case-insensitive equals is searched for it, as
    // the list is in case-insensitive order.
    ItemT* FindSortedExact(const char* text) const
    {
        for (int at = FirstNoCase(text); at < mItems.GetCount() && mItems[at]->mText.CompareNoCase(text) == 0;
             ++at)
            if (mItems[at]->mText == text) return mItems[at];
        return nullptr;
    }

protected:
    // Index of the first item not below the text without regard to case.
    int FirstNoCase(const char* text) const
    {
        int low = 0, high = mItems.GetCount();
        while (low < high)
        {
            int mid = low + (high - low) / 2;
            if (mItems[mid]->mText.CompareNoCase(text) < 0)
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    }

    ZDynamicArrayTemplate<ItemT*> mItems;
};

class ZStringList : public ZStringListTemplate<ZStringListItem>
{
public:
    ZStringList() = default;
    ZStringList(const ZStringList& other) : ZStringListTemplate<ZStringListItem>(other) {}
    ZStringList& operator=(const ZStringList& other)
    {
        CopyFrom(other);
        return *this;
    }
    ~ZStringList() override = default;
};
} // namespace vyxplugins_200602_ZBaselib
