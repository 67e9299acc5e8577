#pragma once
// Which elements of one index space feed which elements of another, and with what weight. The
// geometry converter follows control points to the vertices that replace them with it, so that
// skin links can be carried over; the surface evaluators fill it while they sample.
#include "sdk/base/ZDynamicArrayTemplate.h"

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate;

struct ZVyxWeightedIndex
{
    int mIndex; // the element on the other side
    double mWeight;
};

class ZVyxWeightedMapping
{
public:
    enum EMappingSide
    {
        eSOURCE_SIDE = 0,
        eDESTINATION_SIDE = 1,
    };

    ZVyxWeightedMapping(int sourceCount, int destinationCount);
    ~ZVyxWeightedMapping();
    ZVyxWeightedMapping(const ZVyxWeightedMapping&) = delete;
    ZVyxWeightedMapping& operator=(const ZVyxWeightedMapping&) = delete;

    // Back to the freshly made state with new counts (negative counts taken as 0). False when
    // memory ran out; the sides then hold the lists made so far.
    bool Resize(int sourceCount, int destinationCount);

    int GetListCount(EMappingSide side) const { return Side(side).GetCount(); }
    // 0 for an element outside the side.
    int GetEntryCount(EMappingSide side, int element) const;
    // An entry outside the lists reads as (-1, 0.0).
    const ZVyxWeightedIndex& GetEntry(EMappingSide side, int element, int position) const;
    // The first position of the element's list whose index is other; -1 when none.
    int FindEntry(EMappingSide side, int element, int other) const;
    double GetWeightSum(EMappingSide side, int element, bool absolute) const;
    // Every element's weights divided by their sum (taken in absolute value when absolute is
    // true); each mirrored entry on the other side takes the same value.
    void Normalize(EMappingSide side, bool absolute);
    // Appends (destination, weight) to the source's list and (source, weight) to the
    // destination's. False, nothing added, for an element outside its side or when memory runs
    // out.
    bool Add(int source, int destination, double weight);

private:
    using List = ZDynamicArrayTemplate<ZVyxWeightedIndex>;
    using Lists = ZDynamicArrayTemplate<List*>;

    Lists& Side(EMappingSide side) { return side == eSOURCE_SIDE ? mSource : mDestination; }
    const Lists& Side(EMappingSide side) const { return side == eSOURCE_SIDE ? mSource : mDestination; }
    const List* GetList(EMappingSide side, int element) const { return Side(side).GetAt(element); }
    static void DeleteLists(Lists& lists);
    static bool Append(List& list, int index, double weight);
    static bool MakeLists(Lists& lists, int count);

    Lists mSource{16};
    Lists mDestination{16};
};
} // namespace vyxplugins_200602
