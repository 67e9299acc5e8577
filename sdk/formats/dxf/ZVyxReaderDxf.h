#pragma once
// The DXF reader: polyface-mesh POLYLINEs and 3DFACEs become meshes, gathered into one node
// per layer, per entity or for the whole ENTITIES section; block INSERTs become nodes with the
// insert's transform; colour indexes become materials. Corner numbers are checked against the
// mesh's points, and block inserts against cycles and a nesting bound.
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
    // Block inserts read in one file, nested ones included: one for every 16 bytes of the file,
    // at least kMinInserts and at most kMaxInserts.
    static constexpr int kMaxInserts = 100000;
    static constexpr int kMinInserts = 1000;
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
