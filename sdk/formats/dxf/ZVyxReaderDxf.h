#pragma once
// The DXF reader: polyface-mesh POLYLINEs and 3DFACEs become meshes, gathered into one node
// per layer, per entity or for the whole ENTITIES section; block INSERTs become nodes with the
// insert's transform (its extrusion's coordinate system included; nested inserts compose as
// the product of their matrices), the block's base point on the insertion point, the inserts of
// one block sharing its mesh; 3DFACE corners and polyface vertices are world points; colour indexes become materials; names of a file declaring Windows-1252
// become UTF-8. Corner numbers are checked
// against the mesh's points, block inserts against cycles, a nesting bound and what they make,
// and a value that is not a number where one belongs refuses the file with its line.
#include "sdk/formats/dxf/ZStreamOptionsDxf.h"
#include "sdk/formats/exchange/ZExchangeFileReader.h"
#include "sdk/object/ZVyxColor.h"
#include "sdk/scene/ZVyxRenaming.h"

#include <cstdio>

namespace vyxplugins_200602
{
class ZVyxMaterial;
struct ZDxfReadState;

class ZVyxReaderDxf : public ZExchangeFileReader
{
public:
    // Blocks inserted inside blocks deeper than this are not read.
    static constexpr int kMaxInsertDepth = 32;
    // Block inserts read in one file, nested ones included: one for every 32 bytes of the file
    // (an INSERT with its point takes about that), at least kMinInserts and at most kMaxInserts.
    // Each makes a node of about 3 KB.
    static constexpr int kMaxInserts = 100000;
    static constexpr int kMinInserts = 1000;
    // The points and faces one file may make (a shared mesh counted once): this many for each
    // byte of the file, at least kMinMade; past that the file is refused.
    static constexpr size_t kMadePerFileByte = 4;
    static constexpr size_t kMinMade = size_t(1) << 18;
    // The bytes of blocks one file's inserts may read (each block's text once), likewise.
    static constexpr size_t kWalkedPerFileByte = 16;
    static constexpr size_t kMinWalked = size_t(16) << 20;
    // The messages a read keeps of what it passes over.
    static constexpr int kMaxMessages = 100;

    explicit ZVyxReaderDxf(ZVyxSdkManager* manager);
    ZStreamOptions* GetReadOptions(bool) override { return ZStreamOptionsDxf::Create(); }
    bool Read(ZVyxScene* scene, ZStreamOptions* options) override;

    // The colour of a DXF colour index; indexes outside 1 to 255 leave the colour as it was.
    static void IndexToColor(int index, ZVyxColor& colour);

private:
    friend struct ZDxfReadState;
    ZNumberRenamingStrategy mRenaming;
    ZVyxMaterial* mMaterials[256] = {};
    int mMaterialCounter = 0;
};
} // namespace vyxplugins_200602
