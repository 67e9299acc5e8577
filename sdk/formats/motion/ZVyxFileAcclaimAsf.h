#pragma once
// The ASF skeleton file: ':' sections of keyword lines, bones as begin ... end blocks and a
// hierarchy of parent and child names. Read into and written from a ZVyxAsfScene.
#include "sdk/formats/motion/ZTextFile.h"
#include "sdk/formats/motion/ZVyxMotionScene.h"
#include "sdk/formats/motion/ZVyxAsfScene.h"

namespace vyxplugins_200602
{
class ZVyxFileAcclaimAsf : public ZTextFile
{
public:
    // Deeper bone trees are refused: the tree is walked recursively.
    static constexpr int kMaxBoneDepth = 1000;
    // More bones are refused as they are met: each becomes a scene node of some tens of
    // kilobytes, so a small file of many bones would otherwise take gigabytes.
    static constexpr int kMaxBones = 4096;
    static constexpr int kMaxNameLength = 50;

    explicit ZVyxFileAcclaimAsf(bool messagesEnabled);
    ~ZVyxFileAcclaimAsf() override = default;

    // Reads the whole file into an empty scene; with collapse, bones without dofs go.
    bool Read(ZVyxAsfScene* scene, bool collapse);
    bool Write(ZVyxAsfScene* scene);

    // The import: the skeleton read (bones without dofs collapsed unless dummy nodes are asked
    // for), its nodes placed in the scene (under skeleton name + ":reference" when asked). On
    // success the caller owns the skeleton, which the AMC import needs.
    EMotionImportResult Import(ZVyxScene* scene, const char* path, const ZVyxMotionImportSettings& settings,
                               vyxplugins_200602_ZBaselib::ZString& report, ZVyxAsfScene*& skeleton);
    // The export of the tree below rootNode; on success the caller owns the skeleton, which the
    // AMC export needs. A name the format cannot hold fails with the text in message.
    EMotionExportResult Export(ZVyxNode* rootNode, const ZVyxMotionExportSettings& settings,
                               vyxplugins_200602_ZBaselib::ZString& message, ZVyxAsfScene*& skeleton);

    bool ReadVersion();
    bool ReadName();
    bool ReadUnits();
    bool ReadDocumentation();
    bool ReadRoot();
    bool ReadBonedata();
    bool ReadBone();
    bool ReadHierarchy();
    void SkipSkin();

    void WriteRoot();
    void WriteBonedata();
    void WriteBone(ZVyxAsfBone* bone, int& number);
    void WriteHierarchy();
    void WriteHierarchyBone(ZVyxAsfBone* bone);
    void WriteHierarchyLine(ZVyxAsfBone* bone);

private:
    enum ELine
    {
        kLineEnd = -1,
        kLineSection = 0,
        kLine = 1
    };
    // Reads the next line: kLineSection when it starts a section (it stays current), kLineEnd
    // at the end of the file.
    int NextLine();
    // Skips to the next section: true on one, false at the end of the file.
    bool SkipToSection();
    bool ReadDofs(ZVyxAsfBone* bone, const ZTextKeyword* table);
    bool ReadHierarchyLine();

    ZVyxAsfScene* mScene = nullptr;
    ZVyxAsfBoneIndex mIndex;
    ZTextKeyword mSections[10];
    ZTextKeyword mRootKeys[5];
    ZTextKeyword mBlocks[3];
    ZTextKeyword mBoneKeys[10];
};

// The ASF word of a dof code ("tx" ... "rx").
const char* AsfDofWord(int dof);
} // namespace vyxplugins_200602
