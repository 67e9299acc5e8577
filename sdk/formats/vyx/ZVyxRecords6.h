#pragma once
// The object kinds of a VYX 6 file's "Definitions" and "Objects": one row each, in the order of
// "Definitions", carrying the kind's count, writer and reader (ZVyxRecords6.cpp). "Definitions",
// "Objects", the reader's dispatch and the "Summary" all go through these rows, so a kind is
// announced only where its records are written, and a new kind is one row.
#include <cstddef>
#include <cstring>

namespace vyxplugins_200602
{
class ZStreamOptionsVyx;
class ZVyxReaderVyx6;
class ZVyxScene;
class ZVyxWriterVyx6;

enum class EVyxRecord
{
    eModel,
    eGenericNode,
    eMaterial,
    eTexture,
    eVideo,
    eSceneInfo,
    eDeformer,
    ePose,
    eControlSetPlug,
    eConstraint
};

struct ZVyxRecordRow
{
    const char* mName;
    EVyxRecord mKind;
    // Place of the kind's records in "Objects", which has its own order.
    int mObjectsPosition;
    // The records the writer writes for the scene and its options: the count announced.
    int (*mCount)(const ZVyxWriterVyx6& writer, ZVyxScene* scene);
    // Writes the kind's records into "Objects"; null for a kind neither written nor announced.
    void (*mWrite)(ZVyxWriterVyx6& writer, ZVyxScene* scene);
    // Reads one record, the file inside its block; null for a kind whose records are skipped.
    void (*mRead)(ZVyxReaderVyx6& reader, ZVyxScene* scene, const char* name, const char* subType);
    // The part of the count that the "Definitions" total takes; null for all of it.
    int (*mTotal)(const ZVyxWriterVyx6& writer, ZVyxScene* scene) = nullptr;
    // Adds the records written to the "Summary" content counts (ZStreamOptionsVyx::EIntOption
    // order); null for a kind the "Summary" does not count.
    // treeNodes is the count of the nodes under the root.
    void (*mSummary)(const ZStreamOptionsVyx& options, ZVyxScene* scene, int treeNodes, int* counts) = nullptr;
};

inline constexpr size_t kVyxRecordCount = 10;

// The writer and the reader make the table a friend, so that the rows reach their entry points.
struct ZVyxRecordTable
{
    static const ZVyxRecordRow kRows[kVyxRecordCount]; // in "Definitions" order
};

// Whether the writer writes the records of a kind.
inline bool IsVyxRecordWritten(EVyxRecord kind)
{
    for (const ZVyxRecordRow& row : ZVyxRecordTable::kRows)
        if (row.mKind == kind) return row.mWrite != nullptr;
    return false;
}

// The constraint type (1 to 7) of a constraint record's type name; 0 for any other text.
int GetConstraintTypeFromName(const char* name);

// The row of a kind named in a file; null for a kind no row knows.
inline const ZVyxRecordRow* FindVyxRecordRow(const char* name)
{
    for (const ZVyxRecordRow& row : ZVyxRecordTable::kRows)
        if (name && std::strcmp(row.mName, name) == 0) return &row;
    return nullptr;
}
} // namespace vyxplugins_200602
