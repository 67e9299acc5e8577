#pragma once
// The format table of an I/O front end: per row a description and a file extension, and the
// factory that builds the row's reader or writer. A format library installs its own factory for
// a row; a row without one uses the front end's built-in factory.
#include <cstring>

namespace vyxplugins_200602
{
struct ZVyxIORow
{
    const char* mDescription;
    const char* mExtension;
};

template <class Factory, int Count> class ZVyxIORowTable
{
public:
    // Constant-initialised, so that a factory installed from another library's start-up code is
    // never wiped by this table's own initialisation.
    constexpr ZVyxIORowTable(const ZVyxIORow (&rows)[Count], Factory builtIn) : mRows(rows), mBuiltIn(builtIn) {}

    static constexpr bool Contains(int index) { return index >= 0 && index < Count; }
    // "" for an index outside the table.
    const char* GetDescription(int index) const { return Contains(index) ? mRows[index].mDescription : ""; }
    const char* GetExtension(int index) const { return Contains(index) ? mRows[index].mExtension : ""; }
    // The first row whose extension equals the text; -1 when none does.
    int Find(const char* extension) const
    {
        for (int i = 0; extension && i < Count; ++i)
            if (std::strcmp(extension, mRows[i].mExtension) == 0) return i;
        return -1;
    }
    // Null restores the built-in factory. False for an index outside the table.
    bool SetFactory(int index, Factory factory)
    {
        if (!Contains(index)) return false;
        mInstalled[index] = factory;
        return true;
    }
    // The row's installed factory, else the built-in one; null for an index outside the table.
    Factory GetFactory(int index) const
    {
        if (!Contains(index)) return nullptr;
        return mInstalled[index] ? mInstalled[index] : mBuiltIn;
    }

private:
    const ZVyxIORow* mRows;
    Factory mBuiltIn;
    Factory mInstalled[Count] = {};
};
} // namespace vyxplugins_200602
