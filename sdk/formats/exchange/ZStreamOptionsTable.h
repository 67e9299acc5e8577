#pragma once
// The base of the options classes whose entries are a fixed table: each format lists its rows
// once and Reset restores them.
#include "sdk/formats/vyx/ZStreamOptionsMotion.h"

#include <cstddef>

namespace vyxplugins_200602
{
class ZStreamOptionsTable : public ZStreamOptionsBase
{
public:
    // One entry: its value and label; with a direction of 0 or more it is also a defined switch
    // (style 1) of that direction under the parent entry.
    struct Row
    {
        int index;
        int value;
        const char* label;
        int direction = -1;
        int parent = 0;
    };

    // The plain options restored, then the rows in order.
    void Reset() override;

protected:
    ZStreamOptionsTable(const Row* rows, size_t count);

    // A new options object that Destroy deletes; null when memory runs out.
    template <class Options> static Options* CreateDestroyable()
    {
        Options* options = new Options();
        if (options) options->SetDestroyable(true);
        return options;
    }

private:
    const Row* mRows;
    size_t mRowCount;
};
} // namespace vyxplugins_200602
