#pragma once
// The OBJ reader: each group of faces becomes a mesh node (one control point per distinct
// vertex, texture coordinate and normal), materials and diffuse maps come from the MTL
// libraries beside the file, and missing normals are computed from the smoothing groups.
// Rational B-spline surfaces become NURBS nodes; other free-form statements are passed over.
// Statements are bounded in length; libraries are opened in the OBJ's folder only.
#include "sdk/base/ZgeVector.h"
#include "sdk/formats/exchange/ZExchangeFileReader.h"
#include "sdk/formats/obj/ZStreamOptionsObj.h"
#include "sdk/scene/ZVyxRenaming.h"

#include <cstdio>

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZgeTVector;
using vyxplugins_200602_ZBaselib::ZgeVector2;

class ZVyxMaterial;
class ZVyxMesh;
class ZVyxTexture;
struct ZObjReadPass;

class ZVyxReaderObj : public ZExchangeFileReader
{
public:
    // The longest statement read, continuation lines included; a longer one fails the read.
    static constexpr int kMaxStatementLength = 1 << 20;
    // The messages a read keeps of the statements it passes over or cannot follow.
    static constexpr int kMaxMessages = 100;

    explicit ZVyxReaderObj(ZVyxSdkManager* manager);
    ZStreamOptions* GetReadOptions(bool) override { return ZStreamOptionsObj::Create(); }
    bool Read(ZVyxScene* scene, ZStreamOptions* options) override;

    // An OBJ index resolved against a list of count items: -1 is the last, 1 the first; -1
    // (none) for 0 and anything out of range.
    static int ResolveObjIndex(long long n, int count);
    // The path of a material library named in the OBJ at objPath: inside the OBJ's folder, a
    // regular file; empty when the name leaves the folder or names no such file.
    static ZString ResolveLibraryPath(const char* objPath, const char* name);

private:
    friend struct ZObjReadPass;
    ZNumberRenamingStrategy mRenaming;
};
} // namespace vyxplugins_200602
