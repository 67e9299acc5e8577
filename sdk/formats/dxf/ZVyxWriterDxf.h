#pragma once
// The DXF writer: version "AC1008", one layer and one polyface-mesh POLYLINE per mesh node
// (NURBS and patches triangulated), vertices in global coordinates with Z up, colours from the
// meshes' materials as colour indexes. A layer is named after its node without the class prefix,
// in the Windows-1252 code page the header declares, with the characters DXF forbids in names and
// blanks replaced, and distinct from the other layers without case; a mesh past the 16-bit counts of a polyface
// is cut into several polyfaces on its layer. The file replaces its target only when complete;
// the scene handed to Write is not changed.
#include "sdk/formats/dxf/ZStreamOptionsDxf.h"
#include "sdk/formats/vyx/ZVyxWriter.h"
#include "sdk/object/ZVyxColor.h"

#include "platform/Folders.h"

namespace vyxplugins_200602
{
class ZExchangeMesh;

class ZVyxWriterDxf : public ZVyxWriter
{
public:
    explicit ZVyxWriterDxf(ZVyxSdkManager* manager);
    ~ZVyxWriterDxf() override;

    bool FileCreate(const char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override { return mFile.Stream() != nullptr; }
    ZStreamOptions* GetWriteOptions() override { return ZStreamOptionsDxf::Create(); }
    bool Write(ZVyxScene* scene, ZStreamOptions* options) override;
    bool PreprocessScene(ZVyxScene*) override { return false; }
    bool PostprocessScene(ZVyxScene*) override { return false; }

    // The nearest DXF colour index of a colour (alpha ignored).
    static int ColorToIndex(const ZVyxColor& colour);
    // The most vertices and faces one polyface entity holds: its counts are 16-bit groups.
    static constexpr int kMaxPolyfaceCount = 32767;
    // The layer name of a node name as the file holds it: no class prefix, Windows-1252, '_' for
    // each character DXF forbids in a symbol name, for blanks and control characters and for
    // characters the code page cannot hold; "_" for an empty name.
    static ZString LayerName(const char* nodeName);

private:
    // The text of the file gathered in large blocks: a group is a few bytes, too few for a
    // stream call each.
    struct Out;
    void WriteEntity(Out& out, ZVyxNode* node, const char* layer, ZExchangeMesh& geometry, int colour);

    vyxplatform::AtomicFileWriter mFile;
    bool mForceTriangulation = true;
    bool mEvaluateDeformations = true;
    bool mWriteHidden = true;
    bool mFailed = false;
};
} // namespace vyxplugins_200602
