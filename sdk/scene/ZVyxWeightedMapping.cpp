/*
 * Keeps a weighted relation between two index spaces as two mirrored sets of lists, one set per
 * side. Add writes a link into both sides or neither, and Normalize rescales one side and copies
 * each result to its mirror. The mapping owns the lists through raw pointers, so Resize and the
 * destructor both release them through DeleteLists.
 */
#include "sdk/scene/ZVyxWeightedMapping.h"

#include <cmath>

namespace vyxplugins_200602
{
namespace
{
// GetEntry returns a reference, so its answer for a missing entry needs an object that outlives
// the call.
const ZVyxWeightedIndex kNoEntry{-1, 0.0};
}

ZVyxWeightedMapping::ZVyxWeightedMapping(int sourceCount, int destinationCount)
{
    Resize(sourceCount, destinationCount);
}

ZVyxWeightedMapping::~ZVyxWeightedMapping()
{
    DeleteLists(mSource);
    DeleteLists(mDestination);
}

void ZVyxWeightedMapping::DeleteLists(Lists& lists)
{
    for (int i = lists.GetCount() - 1; i >= 0; --i)
        delete lists[i];
    lists.Clear();
}

bool ZVyxWeightedMapping::MakeLists(Lists& lists, int count)
{
    if (count > 0 && lists.SetCapacity(count) < count) return false;
    for (int i = 0; i < count; ++i)
    {
        List* list = new List(16);
        if (!list) return false;
        if (lists.Add(list) < 0)
        {
            // The list has not joined lists yet, so DeleteLists would not reach it.
            delete list;
            return false;
        }
    }
    return true;
}

bool ZVyxWeightedMapping::Resize(int sourceCount, int destinationCount)
{
    DeleteLists(mSource);
    DeleteLists(mDestination);
    // Made before the return expression, so the destination side is still built when the source
    // side fails.
    const bool made = MakeLists(mSource, sourceCount);
    return MakeLists(mDestination, destinationCount) && made;
}

int ZVyxWeightedMapping::GetEntryCount(EMappingSide side, int element) const
{
    const List* list = GetList(side, element);
    return list ? list->GetCount() : 0;
}

const ZVyxWeightedIndex& ZVyxWeightedMapping::GetEntry(EMappingSide side, int element, int position) const
{
    const List* list = GetList(side, element);
    return list && list->IsValidIndex(position) ? (*list)[position] : kNoEntry;
}

int ZVyxWeightedMapping::FindEntry(EMappingSide side, int element, int other) const
{
    const List* list = GetList(side, element);
    const int count = list ? list->GetCount() : 0;
    for (int i = 0; i < count; ++i)
        if ((*list)[i].mIndex == other) return i;
    return -1;
}

double ZVyxWeightedMapping::GetWeightSum(EMappingSide side, int element, bool absolute) const
{
    const List* list = GetList(side, element);
    double sum = 0.0;
    for (int i = 0, n = list ? list->GetCount() : 0; i < n; ++i)
        sum += absolute ? std::fabs((*list)[i].mWeight) : (*list)[i].mWeight;
    return sum;
}

void ZVyxWeightedMapping::Normalize(EMappingSide side, bool absolute)
{
    const EMappingSide other = side == eSOURCE_SIDE ? eDESTINATION_SIDE : eSOURCE_SIDE;
    Lists& lists = Side(side);
    Lists& partners = Side(other);
    // The mirrored entry is the first of the partner's list that names the element. Elements go
    // in ascending order, so in a partner list sorted by index a cursor finds it without a search
    // (an evaluator's lists are); other lists are searched.
    ZDynamicArrayTemplate<int> cursors(1024);
    // Leaving here changes no weight on either side.
    if (cursors.SetCount(partners.GetCount()) < 0) return;
    for (int o = 0; o < partners.GetCount(); ++o)
    {
        const List& list = *partners[o];
        for (int i = 1; i < list.GetCount(); ++i)
            if (list[i].mIndex < list[i - 1].mIndex)
            {
                // -1 sends this partner to FindEntry below. Equal neighbours still count as
                // sorted.
                cursors[o] = -1;
                break;
            }
    }
    for (int e = 0; e < lists.GetCount(); ++e)
    {
        // Taken before the loop overwrites the weights it adds up. Weights -1 and 3 give 2, or 4
        // when absolute.
        const double sum = GetWeightSum(side, e, absolute);
        List& list = *lists[e];
        for (int i = 0; i < list.GetCount(); ++i)
        {
            // Weights that cancel out, such as 1 and -1, become 0 instead of being divided by
            // zero. In absolute mode -1 and 3 end as 0.25 and 0.75.
            double weight = sum == 0.0 ? 0.0 : list[i].mWeight / sum;
            if (absolute) weight = std::fabs(weight);
            list[i].mWeight = weight;
            const int o = list[i].mIndex;
            List* partner = partners.GetAt(o);
            if (!partner) continue;
            int at;
            if (cursors[o] >= 0)
            {
                // A reference, so the position carries over to later elements. With partner
                // indices 0, 2, 5, element 2 moves the cursor to 1 and element 5 moves it to 2.
                int& cursor = cursors[o];
                while (cursor < partner->GetCount() && (*partner)[cursor].mIndex < e) ++cursor;
                at = cursor < partner->GetCount() && (*partner)[cursor].mIndex == e ? cursor : -1;
            }
            else
                at = FindEntry(other, o, e);
            if (at >= 0) (*partner)[at].mWeight = weight;
        }
    }
}

bool ZVyxWeightedMapping::Append(List& list, int index, double weight)
{
    // Lists double from their first block on: a control point feeds hundreds of samples.
    const int count = list.GetCount();
    // A full list of 16 grows to 32, then 64. The upper bound keeps 2 * count within int.
    if (count == list.GetCapacity() && count >= 16 && count <= (1 << 28)) list.SetCapacity(2 * count);
    return list.Add(ZVyxWeightedIndex{index, weight}) >= 0;
}

bool ZVyxWeightedMapping::Add(int source, int destination, double weight)
{
    List* from = mSource.GetAt(source);
    List* to = mDestination.GetAt(destination);
    if (!from || !to) return false;
    if (!Append(*from, destination, weight)) return false;
    if (!Append(*to, source, weight))
    {
        // Takes back the first half of the link, so the two sides stay mirrored.
        from->RemoveLast();
        return false;
    }
    return true;
}
} // namespace vyxplugins_200602
