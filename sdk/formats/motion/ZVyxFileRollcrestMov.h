#pragma once
// The MOV file of sampled transforms: one line per frame, the time in seconds, then per node
// the translation, rotation (Euler XYZ degrees) and scaling columns of the groups the options
// enable. Nothing in the file says which groups or how many nodes: both sides use the options.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/formats/motion/ZTextFile.h"
#include "sdk/formats/motion/ZVyxFileMotionBase.h"
#include "sdk/formats/motion/ZVyxMotionIO.h"

#include <cstdint>

namespace vyxplugins_200602
{
class ZVyxFileRollcrestMov : public ZTextFile
{
public:
    explicit ZVyxFileRollcrestMov(bool messagesEnabled);
    ~ZVyxFileRollcrestMov() override = default;

    // The significant lines of the file (capped at INT_MAX); false when it cannot be rewound.
    bool CountLines(int& count);
    // The numbers on the first line; false when something else than a number stands there.
    bool CountColumns(int& count);
    // count numbers of the next line (the first with fromStart); from the first that does not
    // parse the rest are 0. False when there is no line.
    bool ReadValues(double* values, int count, bool fromStart);
    // Up to maximum numbers of the next line (the first with fromStart) appended to values;
    // the count appended, or -1 when there is no line or memory ran out.
    int AppendValues(vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<double>& values, int maximum, bool fromStart);

    // Every item is followed by a tab.
    void WriteTime(double seconds);
    void WriteGroup(const vyxplugins_200602_ZBaselib::ZgeTVector& v);
    void EndLine();
};

class ZVyxReaderRollcrestMov : public ZVyxMotionReader<ZVyxFileRollcrestMov>
{
public:
    // Nodes one file may make: each costs a node, a take and nine curves while the file gives
    // only its few numbers.
    static constexpr int kMaxNodes = kMaxMotionFileNodes;

    using ZVyxMotionReader::ZVyxMotionReader;
    // Start at the first time, frame count = lines, the rate from the first ten times.
    ZStreamOptions* GetReadOptions(bool parse) override;
    // Nodes "Marker0", "Marker1", ... under "MOV:reference" ("MOV:optical" with option
    // "ImportAsOpticalSegments"), keyed with the groups options 0, 1 and 2 enable.
    bool Read(ZVyxScene* scene, ZStreamOptions* options) override;
    // The nodes of a file of that many columns with that many groups; -1 beyond kMaxNodes.
    static int NodeCount(int columns, int groups);

private:
    // Why a file without a first line of numbers is refused.
    const char* EmptyOrFirstLine(int columns) const;
};

// One line per frame of the flagged nodes below the export root, relative to it.
class ZVyxWriterRollcrestMov : public ZVyxMotionWriter<ZVyxFileRollcrestMov>
{
public:
    using ZVyxMotionWriter::ZVyxMotionWriter;
    ZStreamOptions* GetWriteOptions() override;
    bool Write(ZVyxScene* scene, ZStreamOptions* options) override;
};
} // namespace vyxplugins_200602
