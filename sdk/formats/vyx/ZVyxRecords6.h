#pragma once
// The object kinds of a VYX 6 file's "Definitions" and "Objects", one row each in the order of
// "Definitions". The writer announces and writes, and the reader reads, the kinds whose records
// are built; a record family still to come flips its row's flags when it lands.
#include <cstring>
#include <iterator>

namespace vyxplugins_200602
{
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
    bool mWritten; // the writer writes the kind's records (and so announces them)
    bool mRead;    // the reader reads them
};

inline constexpr ZVyxRecordRow kVyxRecordRows[] = {
    {"Model", EVyxRecord::eModel, true, true},
    {"GenericNode", EVyxRecord::eGenericNode, true, true},
    {"Material", EVyxRecord::eMaterial, true, true},
    {"Texture", EVyxRecord::eTexture, true, true},
    {"Video", EVyxRecord::eVideo, true, true},
    {"SceneInfo", EVyxRecord::eSceneInfo, true, true},
    {"Deformer", EVyxRecord::eDeformer, true, true},
    {"Pose", EVyxRecord::ePose, true, true},
    {"ControlSetPlug", EVyxRecord::eControlSetPlug, true, true},
    {"Constraint", EVyxRecord::eConstraint, true, true},
};

// Whether the writer writes the records of a kind.
inline constexpr bool IsVyxRecordWritten(EVyxRecord kind)
{
    for (const ZVyxRecordRow& row : kVyxRecordRows)
        if (row.mKind == kind) return row.mWritten;
    return false;
}

// The constraint type (1 to 7) of a constraint record's type name; 0 for any other text.
int GetConstraintTypeFromName(const char* name);

// The row of a kind named in a file; null for a kind no row knows.
inline const ZVyxRecordRow* FindVyxRecordRow(const char* name)
{
    for (const ZVyxRecordRow& row : kVyxRecordRows)
        if (name && std::strcmp(row.mName, name) == 0) return &row;
    return nullptr;
}
} // namespace vyxplugins_200602
