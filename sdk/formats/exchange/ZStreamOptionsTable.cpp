/*
 * Fills an options object from a table of rows, at construction and again on Reset; the rows are
 * not copied, so the table must outlive the object.
 */
#include "sdk/formats/exchange/ZStreamOptionsTable.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

ZStreamOptionsTable::ZStreamOptionsTable(const Row* rows, size_t count) : mRows(rows), mRowCount(count)
{
    // Reads mRows and mRowCount, so both must be set by now; a derived class's override is not run
    // from here.
    ZStreamOptionsTable::Reset();
}

void ZStreamOptionsTable::Reset()
{
    ZStreamOptions::Reset();
    for (size_t i = 0; i < mRowCount; ++i)
    {
        const Row& row = mRows[i];
        SetOptionValue(row.index, row.value);
        if (row.direction >= 0)
        {
            SetOptionDefined(row.index, true);
            SetOptionDirection(row.index, row.direction);
            SetOptionStyle(row.index, 1);
        }
        SetOptionLabel(row.index, ZString(row.label));
        if (row.direction >= 0) SetOptionParent(row.index, row.parent);
    }
}
} // namespace vyxplugins_200602
