#pragma once
// The TSQ reader: the file is loaded into a toolkit database; every mesh becomes a node with a
// mesh in its own space (Y up), control points split where smoothing groups meet, its faces'
// materials from the material groups.
#include "sdk/formats/tsq/ZStreamOptionstsq.h"
#include "sdk/formats/vyx/ZVyxReader.h"

struct databasetsq;
struct filetsq;
struct meshtsq;

namespace vyxplugins_200602
{
class ZVyxMaterial;
class ZVyxMesh;
class ZVyxNode;

class ZVyxReaderTSQ : public ZVyxReader
{
public:
    explicit ZVyxReaderTSQ(ZVyxSdkManager* manager);
    ~ZVyxReaderTSQ() override;

    bool FileOpen(const char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override { return mFile != nullptr; }
    ZStreamOptions* GetReadOptions(bool) override { return ZStreamOptionstsq::Create(); }
    bool Read(ZVyxScene* scene, ZStreamOptions* options) override;

private:
    bool BuildMesh(const meshtsq& record, ZVyxNode* parent);
    ZVyxMaterial* FindMaterial(const char* name) const;
    void Release();

    filetsq* mFile = nullptr;
    databasetsq* mDatabase = nullptr;
    double mScale = 1.0;
    bool mMaterials = true;
    bool mSmoothing = true;
    bool mRescale = true;
    bool mAmbientLight = true;
    ZDynamicArrayTemplate<ZVyxMaterial*> mMaterialObjects{16};
};
} // namespace vyxplugins_200602
