#pragma once
// The DXF writer: version "AC1008", one layer and one polyface-mesh POLYLINE per mesh node
// (NURBS and patches triangulated), vertices in global coordinates with Z up, colours from the
// meshes' materials as colour indexes. The file replaces its target only when complete; the
// scene handed to Write is not changed.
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

private:
    void WriteEntity(ZVyxNode* node, ZExchangeMesh& geometry, int colour);

    vyxplatform::AtomicFileWriter mFile;
    bool mForceTriangulation = true;
    bool mEvaluateDeformations = true;
    bool mWriteHidden = true;
    bool mFailed = false;
};
} // namespace vyxplugins_200602
