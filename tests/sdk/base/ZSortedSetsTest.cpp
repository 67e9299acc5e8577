/*
 * Checks two sorted containers: a map from names to pointers, and a set of pairs whose keys and
 * values are pointer-sized integers. Names and Pairs read a whole container by position, so
 * content and order are compared together. Entries are mostly added out of order, and the tests
 * then look them up, remove them or switch the name comparison, after which no stale order may
 * show. CountingHooks counts allocations where growth and freeing matter. The large-map tests
 * repeat the lookups at sizes where the map uses an index.
 */
#include "sdk/base/ZNamePointerMap.h"
#include "sdk/base/ZSortedKeyValueSet.h"
#include "tests/support/CountingHooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

using namespace vyxplugins_200602_ZBaselib;
using vyxtest::CountingHooks;

namespace
{
// Makes marker pointers out of small numbers. They are only stored and compared, never
// dereferenced.
void* P(uintptr_t v)
{
    return reinterpret_cast<void*>(v);
}

// GetAt returns the pointer and hands the name out through its second argument. The names are
// copied into strings, so the list stays valid when the map changes.
std::vector<std::string> Names(const ZNamePointerMap& map)
{
    std::vector<std::string> out;
    for (int i = 0; i < map.GetCount(); ++i)
    {
        const char* name = nullptr;
        map.GetAt(i, &name);
        out.push_back(name);
    }
    return out;
}

std::vector<std::pair<uintptr_t, uintptr_t>> Pairs(const ZSortedKeyValueSet& set)
{
    std::vector<std::pair<uintptr_t, uintptr_t>> out;
    for (int i = 0; i < set.GetCount(); ++i)
    {
        uintptr_t key = 0;
        uintptr_t value = set.GetAt(i, &key);
        out.emplace_back(key, value);
    }
    return out;
}
} // namespace

TEST(ZNamePointerMap, LookupWithAndWithoutExactMode)
{
    struct Case
    {
        bool exact;
        const char* lookup;
        bool found;
    };
    // "Mode" and "Models" differ from the stored "Model" by one character at the end, so a
    // comparison that stopped at the shorter length would wrongly match.
    const Case cases[] = {
        {false, "Model", true}, {false, "model", true}, {false, "MODEL", true}, {false, "Mode", false},
        {true, "Model", true},  {true, "model", false}, {true, "MODEL", false}, {true, "Models", false},
    };
    for (const Case& c : cases)
    {
        ZNamePointerMap map;
        map.Add("Camera", P(1));
        map.Add("Model", P(2));
        map.Add("light", P(3));
        // The flag is set after the names went in, so the lookup has to cope with entries added
        // under the other comparison.
        map.mExact = c.exact;
        // Starts at a value that looks like a valid position, so a miss that left it untouched
        // would fail the check.
        int index = 7;
        void* value = map.Find(c.lookup, &index);
        EXPECT_EQ(value, c.found ? P(2) : nullptr) << c.lookup << " exact " << c.exact;
        EXPECT_EQ(index >= 0, c.found) << c.lookup;
        if (c.found)
        {
            EXPECT_EQ(map.GetAt(index), P(2));
        }
    }
}

TEST(ZNamePointerMap, SwitchingTheComparisonSortsAgain)
{
    // "a" < "B" without case, "B" < "a" byte by byte: a stale order would miss entries.
    ZNamePointerMap map;
    const char* names[] = {"a", "B", "c", "D", "e", "F"};
    for (uintptr_t i = 0; i < 6; ++i)
        map.Add(names[i], P(i + 1));
    EXPECT_EQ(Names(map), (std::vector<std::string>{"a", "B", "c", "D", "e", "F"}));
    // The field is written directly, with no call that could sort. The map has to notice the
    // change by itself at the next Find or GetAt.
    map.mExact = true;
    for (uintptr_t i = 0; i < 6; ++i)
        EXPECT_EQ(map.Find(names[i]), P(i + 1)) << names[i];
    EXPECT_EQ(Names(map), (std::vector<std::string>{"B", "D", "F", "a", "c", "e"}));
    map.mExact = false;
    EXPECT_EQ(map.Find("f"), P(6));
}

TEST(ZNamePointerMap, SortedPositionsAndRemoval)
{
    ZNamePointerMap map;
    // Add returns the new count and not the position: "a" goes to the front and still gives 2.
    EXPECT_EQ(map.Add("b", P(2)), 1);
    EXPECT_EQ(map.Add("a", P(1)), 2);
    EXPECT_EQ(map.Add("c", P(3)), 3);
    EXPECT_EQ(Names(map), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(map[2], P(3));
    // operator[] yields a reference into the sorted entries, so this replaces the value stored for
    // "c".
    map[2] = P(30);
    EXPECT_EQ(map.Find("C"), P(30));
    EXPECT_EQ(map.RemoveAt(1), 2);
    EXPECT_EQ(Names(map), (std::vector<std::string>{"a", "c"}));
    // RemoveAt returns the count that remains. A position out of range removes nothing and gives
    // the unchanged count, 2.
    EXPECT_EQ(map.RemoveAt(5), 2);
    EXPECT_EQ(map.GetAt(2), nullptr);
    EXPECT_EQ(map.GetAt(-1), nullptr);
    EXPECT_EQ(map[9], nullptr);

    // A pair whose value is null is still removed by name.
    map.Add("zero", nullptr);
    // Find returns null for this entry just as for a missing one, so Remove cannot judge by the
    // value.
    EXPECT_TRUE(map.Remove("ZERO"));
    EXPECT_FALSE(map.Remove("zero"));
    EXPECT_FALSE(map.Remove(nullptr));
    EXPECT_EQ(map.Add(nullptr, P(1)), -1);
    EXPECT_EQ(map.GetCount(), 2);
}

TEST(ZNamePointerMap, EmptyMapAndClear)
{
    CountingHooks hooks;
    {
        // The map lives in an inner scope so that its destructor has run before the frees are
        // counted.
        ZNamePointerMap map;
        int index = 5;
        EXPECT_EQ(map.Find("x", &index), nullptr);
        EXPECT_EQ(index, -1);
        map.mExact = true;
        for (int i = 0; i < 25; ++i)
            map.Add(("n" + std::to_string(i)).c_str(), P(1));
        // 25 names need room for 20 pairs and then for 40, which makes two reallocations.
        EXPECT_EQ(CountingHooks::sReallocs, 2); // blocks of 20 pairs
        map.Clear();
        EXPECT_EQ(map.GetCount(), 0);
        EXPECT_TRUE(map.mExact);
        EXPECT_EQ(map.Find("n1"), nullptr);
        map.Add("again", P(4));
        EXPECT_EQ(map.Find("again"), P(4));
    }
    // Every name freed, and the pair array twice (at Clear and at destruction).
    EXPECT_EQ(CountingHooks::sMallocs, 26);
    // The 26 mallocs are the 25 numbered names and "again". The pair array grows by realloc, so it
    // adds nothing to that count, but it is freed twice, which gives 28 frees.
    EXPECT_EQ(CountingHooks::sFrees, 26 + 2);
}

TEST(ZNamePointerMap, DuplicatesAreKeptAndOneIsFound)
{
    ZNamePointerMap map;
    map.Add("dup", P(1));
    map.Add("DUP", P(2));
    void* v = map.Find("Dup");
    // The two names are equal without case, so either entry is a correct answer; code must not
    // rely on which one comes back.
    EXPECT_TRUE(v == P(1) || v == P(2));
    EXPECT_EQ(map.GetCount(), 2);
}

TEST(ZSortedKeyValueSet, KeysArePointerSizedAndUnsigned)
{
    ZSortedKeyValueSet set;
    // Two to the 32nd, so uintptr_t must have 64 bits. Cut to 32 bits, big + 1 would become 1 and
    // clash with the next key.
    const uintptr_t big = uintptr_t(1) << 32;
    set.Add(big + 1, 10);
    set.Add(1, 20);
    // As a signed 32-bit number this key would be negative and sort before 1. UINTPTR_MAX checks
    // the same at full width, where it would be -1.
    set.Add(2147483648u, 30);
    set.Add(UINTPTR_MAX, 40);
    EXPECT_EQ(set.Find(1), 20u);
    EXPECT_EQ(set.Find(big + 1), 10u); // does not collide with key 1
    EXPECT_EQ(set.Find(2147483648u), 30u);
    EXPECT_EQ(set.Find(UINTPTR_MAX), 40u);
    int index = 0;
    // A missing key gives the value 0, which may also be stored, so only the index of -1 tells the
    // two apart.
    EXPECT_EQ(set.Find(big, &index), 0u);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(Pairs(set), (std::vector<std::pair<uintptr_t, uintptr_t>>{
                              {1, 20}, {2147483648u, 30}, {big + 1, 10}, {UINTPTR_MAX, 40}}));
}

TEST(ZSortedKeyValueSet, InvertRemoveAndSetValue)
{
    ZSortedKeyValueSet set;
    set.Add(5, 1);
    set.Add(3, 2);
    // Invert swaps key and value in each pair: (5,1) and (3,2) become (1,5) and (2,3), read back
    // in the order of the new keys.
    set.Invert();
    EXPECT_EQ(Pairs(set), (std::vector<std::pair<uintptr_t, uintptr_t>>{{1, 5}, {2, 3}}));

    ZSortedKeyValueSet values;
    for (uintptr_t k = 1; k <= 5; ++k)
        values.Add(k, k % 2 ? 7 : 8);
    // Keys 1, 3 and 5 hold 7, and one call removes all three, including the last pair, leaving
    // keys 2 and 4.
    EXPECT_TRUE(values.RemoveValue(7));
    EXPECT_EQ(Pairs(values), (std::vector<std::pair<uintptr_t, uintptr_t>>{{2, 8}, {4, 8}}));
    EXPECT_FALSE(values.RemoveValue(7));
    EXPECT_TRUE(values.SetValue(4, 0));
    // SetValue changes existing keys only. Key 9 is not inserted, or RemoveAt(1) below would find
    // a pair.
    EXPECT_FALSE(values.SetValue(9, 1));
    EXPECT_TRUE(values.Remove(4)); // a zero value does not hide the pair
    EXPECT_FALSE(values.Remove(4));
    EXPECT_FALSE(values.RemoveAt(1));
    EXPECT_TRUE(values.RemoveAt(0));
    EXPECT_EQ(values.GetCount(), 0);
}

TEST(ZSortedKeyValueSet, SearchUsesTheCurrentOrder)
{
    ZSortedKeyValueSet set;
    EXPECT_EQ(set.Search(1), nullptr);
    set.Add(9, 1);
    set.Add(4, 2);
    // Search goes by the order the pairs are in at the moment, and they were added as 9, 4, so
    // Sort has to come first.
    set.Sort();
    const ZKeyValuePair* p = set.Search(9);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->mValue, 1u);
    EXPECT_EQ(set.Search(5), nullptr);
}

TEST(ZSortedKeyValueSet, CopiesTakeBlockSizeAndSortedPairs)
{
    CountingHooks hooks;
    ZSortedKeyValueSet a(3);
    for (uintptr_t k : {30, 10, 20, 40})
        a.Add(k, k * 2);
    ZSortedKeyValueSet b(a);
    EXPECT_EQ(Pairs(b), Pairs(a));
    // The counters restart after the copy is made, so only the growth of b is counted.
    CountingHooks::Reset();
    b.Add(50, 1);
    b.Add(60, 1);
    b.Add(70, 1); // 4 + 3 pairs: the copy grew in blocks of 3
    EXPECT_EQ(CountingHooks::sReallocs, 1);
    ZSortedKeyValueSet c;
    c.Add(1, 1);
    // The pair (1, 1) already in c must disappear: assignment replaces the content and does not
    // add to it.
    c = a;
    EXPECT_EQ(Pairs(c),
              (std::vector<std::pair<uintptr_t, uintptr_t>>{{10, 20}, {20, 40}, {30, 60}, {40, 80}}));
    const auto& self = c; // through a reference: the self-assignment is the point
    c = self;
    EXPECT_EQ(c.GetCount(), 4);
    c.Clear();
    EXPECT_EQ(c.GetCount(), 0);
    // Emptying c leaves a with its four pairs, so the two do not share storage.
    EXPECT_EQ(a.GetCount(), 4);
}

TEST(ZNamePointerMap, LargeMapsFindEveryNameInBothModes)
{
    // Large maps look names up through an index of their own; the answers must be the same.
    ZNamePointerMap map;
    const int n = 1000;
    // Names go in from highest to lowest, so the order of adding cannot pass for the sorted one.
    for (int i = n - 1; i >= 0; --i)
        map.Add(("Node_" + std::to_string(i)).c_str(), P(static_cast<uintptr_t>(i + 1)));
    // One map is switched both ways, so an index built for one comparison must not answer for the
    // other.
    for (bool exact : {false, true, false})
    {
        map.mExact = exact;
        for (int i = 0; i < n; ++i)
        {
            std::string name = "Node_" + std::to_string(i);
            int index = -1;
            EXPECT_EQ(map.Find(name.c_str(), &index), P(static_cast<uintptr_t>(i + 1))) << name;
            const char* stored = nullptr;
            map.GetAt(index, &stored);
            EXPECT_STREQ(stored, name.c_str());
            // Differs from the stored name only in case, so it is found exactly when the mode is
            // not exact.
            EXPECT_EQ(map.Find(("NODE_" + std::to_string(i)).c_str()) != nullptr, !exact) << name;
        }
        EXPECT_EQ(map.Find("Node_1000"), nullptr);
    }
    // Removals and additions between lookups keep the index in step.
    for (int i = 0; i < n; i += 3)
        EXPECT_TRUE(map.Remove(("node_" + std::to_string(i)).c_str())) << i;
    for (int i = 0; i < n; ++i)
    {
        std::string name = "Node_" + std::to_string(i);
        int index = -1;
        void* value = map.Find(name.c_str(), &index);
        if (i % 3 == 0)
        {
            EXPECT_EQ(value, nullptr) << name;
            continue;
        }
        EXPECT_EQ(value, P(static_cast<uintptr_t>(i + 1))) << name;
        const char* stored = nullptr;
        map.GetAt(index, &stored);
        EXPECT_STREQ(stored, name.c_str());
    }
    map.Add("late", P(7));
    EXPECT_EQ(map.Find("LATE"), P(7));
    EXPECT_EQ(map.Find("Node_998"), P(999));
    // Removing 0, 3, ..., 999 takes (1000 + 2) / 3 = 334 names, and "late" adds one: 1000 - 334 +
    // 1 = 667.
    EXPECT_EQ(map.GetCount(), n - (n + 2) / 3 + 1);
}

TEST(ZNamePointerMap, LargeMapsSortInTheComparisonsOrder)
{
    // Names with a shared prefix, prefixes of each other, mixed case, bytes above 127 and the
    // empty name: the sorted positions must follow strcasecmp, or strcmp in exact mode.
    const char alphabet[] = {'a', 'A', 'b', 'B', 'z', '_', '0', '\xE9', '\x7F'};
    std::vector<std::string> names;
    // A small generator with a fixed start gives the same names on each run. Unsigned arithmetic
    // wraps by definition, and the shift takes the higher bits, which vary better than the low
    // ones.
    unsigned x = 7;
    for (int i = 0; i < 700; ++i)
    {
        std::string name = i % 3 ? "Shared::" : "shared::";
        x = x * 1103515245u + 12345u;
        // Between 0 and 12 characters follow the prefix. With 0 the name is the bare prefix, so
        // some names are prefixes of others and names can repeat.
        int length = static_cast<int>((x >> 16) % 13);
        for (int k = 0; k < length; ++k)
        {
            x = x * 1103515245u + 12345u;
            name += alphabet[(x >> 16) % sizeof(alphabet)];
        }
        names.push_back(name);
    }
    for (int pass = 0; pass < 4; ++pass)
    {
        // Passes 0 and 2 ignore case, 1 and 3 are exact. The empty name joins in pass 2 and stays
        // for pass 3, so both modes run with and without it.
        bool exact = pass % 2;
        if (pass == 2) names.push_back(""); // no shared prefix any more
        ZNamePointerMap map;
        map.mExact = exact;
        for (size_t i = 0; i < names.size(); ++i)
            map.Add(names[i].c_str(), P(i + 1));
        const char* previous = nullptr;
        for (int i = 0; i < map.GetCount(); ++i)
        {
            const char* name = nullptr;
            map.GetAt(i, &name);
            if (previous)
            {
                int order = exact ? strcmp(previous, name) : strcasecmp(previous, name);
                // Equal neighbours are allowed, since repeated names, or names differing only in
                // case, are all kept.
                ASSERT_LE(order, 0) << i << " exact " << exact;
            }
            previous = name;
        }
        for (size_t i = 0; i < names.size(); ++i)
        {
            int index = -1;
            void* value = map.Find(names[i].c_str(), &index);
            ASSERT_NE(value, nullptr) << names[i];
            const char* stored = nullptr;
            map.GetAt(index, &stored);
            // The pointer cannot be compared with i + 1, because an equal name added at another
            // place may be found. The stored name is checked instead.
            EXPECT_EQ(exact ? strcmp(stored, names[i].c_str()) : strcasecmp(stored, names[i].c_str()), 0);
        }
    }
}
