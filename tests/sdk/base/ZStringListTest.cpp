/*
 * Checks a list whose items each hold a text and a pointer-sized reference, and which converts to
 * and from one text with the items separated by tildes. Most tests fill a list, change it by
 * position, text, reference or item pointer, and read it back with Texts. The sorted searches are
 * used after Sort has put the items in an order that ignores case. Copies and assignments must
 * leave the source untouched, and the last test balances allocations against frees.
 */
#include "sdk/base/ZStringList.h"
#include "tests/support/CountingHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vyxplugins_200602_ZBaselib;
using vyxtest::CountingHooks;

namespace
{
std::vector<std::string> Texts(const ZStringList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i)
        out.push_back(list.GetStringAt(i)->Buffer());
    return out;
}
} // namespace

TEST(ZStringList, TildeTextForms)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> items;
        int answer;
        const char* joined;
    };
    // SetText returns the index of the last item, so "a~b~c" gives 2. One item and none both give
    // 0, so the count is needed to tell them apart. A trailing tilde ends an item without starting
    // another: "a~" is one item, and "~" is one empty item.
    const Case cases[] = {
        {"a~b~c", {"a", "b", "c"}, 2, "a~b~c"},
        {"a~~b", {"a", "", "b"}, 2, "a~~b"},
        {"a~", {"a"}, 0, "a"},
        {"~a", {"", "a"}, 1, "~a"},
        {"~", {""}, 0, ""},
        {"", {}, 0, ""},
        {nullptr, {}, 0, ""},
    };
    for (const Case& c : cases)
    {
        ZStringList list;
        // The old item and its reference of 5 must both be gone after SetText, which replaces the
        // content and gives new items the reference 0.
        list.Add("old", 5);
        EXPECT_EQ(list.SetText(c.text), c.answer) << (c.text ? c.text : "null");
        EXPECT_EQ(Texts(list), c.items);
        for (int i = 0; i < list.GetCount(); ++i)
            EXPECT_EQ(list.GetReferenceAt(i), 0);
        // GetText appends to what the string already holds and returns the number of items.
        ZString out("pre:");
        EXPECT_EQ(list.GetText(out), static_cast<int>(c.items.size()));
        EXPECT_EQ(std::string(out.Buffer()), std::string("pre:") + c.joined);
    }
}

TEST(ZStringList, SetTextFromItsOwnItem)
{
    ZStringList list;
    list.SetText("x~y");
    // Add does not split at tildes, so this is a single item at index 2.
    list.Add("p~q~r");
    // The text passed in belongs to an item that SetText is about to discard, so it must not be
    // freed before it has been split.
    EXPECT_EQ(list.SetText(list.GetStringAt(2)->Buffer()), 2);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"p", "q", "r"}));
}

TEST(ZStringList, InsertRemoveAndReferences)
{
    ZStringList list;
    EXPECT_EQ(list.InsertAt(0, "b", 2), 0);
    EXPECT_EQ(list.InsertAt(0, "a", 1), 0);
    // A position past the end is brought back to the end, so "c" lands at index 2. SetStringAt is
    // stricter and refuses index 3.
    EXPECT_EQ(list.InsertAt(50, "c", 3), 2);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(list.SetStringAt(3, "x"));
    EXPECT_TRUE(list.SetStringAt(1, "B"));
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "B", "c"}));
    EXPECT_EQ(list.FindReference(3), 2);
    EXPECT_EQ(list.FindReference(9), -1);
    EXPECT_EQ(list.GetReferenceOf("c"), 3);
    // A missing text gives 0, the same as an item whose reference is 0, so the answer alone does
    // not prove absence.
    EXPECT_EQ(list.GetReferenceOf("none"), 0);
    list.SetReferenceAt(0, 40);
    EXPECT_EQ(list.GetReferenceAt(0), 40);
    // References are pointer-sized.
    intptr_t pointer = static_cast<intptr_t>(0x7f0012345678LL);
    // The value needs more than 32 bits, so storing references as int would cut it.
    list.SetReferenceAt(1, pointer);
    EXPECT_EQ(list.GetReferenceAt(1), pointer);
    EXPECT_EQ(list.FindReference(pointer), 1);

    ZStringListItem* item = list.GetItemAt(1);
    EXPECT_EQ(list.FindItem(item), 1);
    // An item and its text share one address, so a string pointer from the list also identifies
    // the item.
    EXPECT_EQ(static_cast<void*>(item), static_cast<void*>(list.GetStringAt(1)));
    EXPECT_TRUE(list.RemoveItem(item));
    // The item is no longer in the list, so the pointer may only be compared with those held and
    // not followed.
    EXPECT_FALSE(list.RemoveItem(item));
    EXPECT_TRUE(list.RemoveText("c"));
    EXPECT_FALSE(list.RemoveText("c"));
    // "a" was the last item left, so this returns the remaining count, 0. RemoveAt on the now
    // empty list returns 0 too.
    EXPECT_EQ(list.RemoveLast(), 0);
    EXPECT_EQ(list.RemoveAt(0), 0);
    EXPECT_EQ(list.GetItemAt(0), nullptr);

    // A null text makes an item whose text is invalid and reads as empty.
    list.Add(nullptr, 1);
    list.Add("z");
    EXPECT_FALSE(list.GetStringAt(0)->IsValid());
    ZString out;
    list.GetText(out);
    EXPECT_TRUE(out.IsValid());
    EXPECT_STREQ(out.Buffer(), "~z");
}

TEST(ZStringList, SearchingWithAndWithoutCase)
{
    ZStringList list;
    list.SetText("delta~Alpha~charlie~alpha~Bravo");
    // The search respects case: it passes "Alpha" at index 1 and stops at index 3.
    EXPECT_EQ(list.FindText("alpha"), 3);
    EXPECT_EQ(list.FindText("ALPHA"), -1);
    list.Sort();
    std::vector<std::string> sorted = Texts(list);
    // Case is ignored, so both spellings of alpha come before Bravo. Their own order is not fixed,
    // so positions 0 and 1 are not checked.
    EXPECT_EQ(sorted[2], "Bravo");
    EXPECT_EQ(sorted[3], "charlie");
    EXPECT_EQ(sorted[4], "delta");
    ZStringListItem* found = list.FindSorted("BRAVO");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->mText.Buffer(), "Bravo");
    EXPECT_EQ(list.FindSorted("echo"), nullptr);
    // "Bravo" matches "BRAVO" only without case, so the exact search must reject it. It also has
    // to look past a neighbour that differs only in case.
    EXPECT_EQ(list.FindSortedExact("BRAVO"), nullptr);
    // Both spellings of alpha are found exactly, whichever order the sort left them in.
    for (const char* name : {"alpha", "Alpha", "Bravo", "charlie", "delta"})
    {
        ZStringListItem* exact = list.FindSortedExact(name);
        ASSERT_NE(exact, nullptr) << name;
        EXPECT_STREQ(exact->mText.Buffer(), name);
    }
    ZStringList empty;
    EXPECT_EQ(empty.FindSorted("a"), nullptr);
    EXPECT_EQ(empty.FindSortedExact("a"), nullptr);
}

TEST(ZStringList, CopiesAreIndependent)
{
    ZStringList source;
    source.Add("one", 1);
    source.Add("two", 2);
    ZStringList copy(source);
    copy.SetStringAt(0, "uno");
    copy.SetReferenceAt(1, 20);
    EXPECT_EQ(Texts(source), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(source.GetReferenceAt(1), 2);
    EXPECT_EQ(copy.GetReferenceAt(0), 1);

    ZStringList assigned;
    assigned.Add("gone");
    assigned = source;
    EXPECT_EQ(Texts(assigned), (std::vector<std::string>{"one", "two"}));
    const auto& self = assigned; // through a reference: the self-assignment is the point
    assigned = self;
    EXPECT_EQ(assigned.GetCount(), 2);
    // The list is its own source here. Only the two items present at the start may be copied, or
    // the loop would chase its own growing end.
    assigned.AppendList(assigned);
    EXPECT_EQ(Texts(assigned), (std::vector<std::string>{"one", "two", "one", "two"}));
}

TEST(ZStringList, ItemsComeFromTheHooksAndAreFreed)
{
    CountingHooks hooks;
    {
        ZStringList* list = new ZStringList();
        list->SetText("a~b~c");
        // At 70 characters this text is too long to be kept inside the string object and needs its
        // own block; "a", "b" and "c" need none.
        list->Add(std::string(70, 'l').c_str());
        delete list;
    }
    // The list, its item array, four items and one long text.
    EXPECT_EQ(CountingHooks::Allocations(), 7);
    EXPECT_EQ(CountingHooks::sFrees, 7);
}
