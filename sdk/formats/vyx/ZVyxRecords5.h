#pragma once
// The top-level records of a VYX 5 file's main section: one row each, in the order the writer
// writes them, carrying the option that keeps them, their writer, their place and reader in the
// read, and what the "Summary" counts of them (ZVyxRecords5.cpp). The writer, the reader and the
// "Summary" all go through these rows, so a new record is one row.
#include <cstddef>

namespace vyxplugins_200602
{
class ZVyxReaderVyx;
class ZVyxScene;
class ZVyxWriterVyx;

enum class EVyx5Record
{
    eMedia,
    eSwitcher,
    eModel,
    ePassword,
    eTakes,
    eGoboManager,
    eCharacter,
    eSceneGenericPersistence,
    eConstraints,
    eGlobalSettings
};

struct ZVyx5RecordRow
{
    const char* mName;
    EVyx5Record mKind;
    // The option (ZStreamOptionsVyx::EOption) that keeps the records, written and read; -1 for
    // records always kept.
    int mOption;
    // Writes the records; the writer stops at the first row after the file failed.
    void (*mWrite)(ZVyxWriterVyx& writer, ZVyxScene* scene);
    // Place in the read, which has its own order (each place reads from the section's start);
    // -1 with a null reader for records read with another row or not at all.
    int mReadPosition;
    // Reads the records; false when the read is to fail (the reader's status says why).
    bool (*mRead)(ZVyxReaderVyx& reader, ZVyxScene* scene);
    // Sets the "Summary" content counts (ZStreamOptionsVyx::EIntOption order) that this file
    // form counts its own way, after the counts both forms share; null for none.
    void (*mSummary)(const ZVyxWriterVyx& writer, int* counts) = nullptr;
};

inline constexpr size_t kVyx5RecordCount = 10;

// The writer and the reader make the table a friend, so that the rows reach their entry points.
struct ZVyx5RecordTable
{
    static const ZVyx5RecordRow kRows[kVyx5RecordCount]; // in written order
};
} // namespace vyxplugins_200602
