// The DXF reader's growth with what a file holds (see ReadGrowth.h): faces each on a layer of
// its own, faces all on one layer, and blocks of one face each inserted once after all of them
// (each insert finds its block by name).
#include "ReadGrowth.h"
#include "sdk/formats/dxf/ZVyxReaderDxf.h"

namespace
{
using namespace readgrowth;

std::string DxfGrowthFace(const std::string& layer)
{
    return "0\n3DFACE\n8\n" + layer + "\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n0\n22\n1\n32\n0\n13\n0\n23\n1\n33\n0\n";
}
std::string DxfGrowthFile(const std::string& blocks, const std::string& entities)
{
    return "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

// By layer, or by entity (blocks become nodes).
std::function<bool(ZVyxSdkManager*, ZVyxScene*, const std::string&)> ReadDxfGrowth(int derivation)
{
    return [derivation](ZVyxSdkManager* manager, ZVyxScene* scene, const std::string& path) {
        ZVyxReaderDxf reader(manager);
        ZStreamOptionsDxf options;
        options.SetObjectDerivation(derivation);
        return reader.FileOpen(path.c_str()) && reader.Read(scene, &options);
    };
}

const Format kDxfLayers{"layers.dxf",
                        [](int n, const std::string&) {
                            return DxfGrowthFile("", Repeated(n, [](int i) { return DxfGrowthFace("L" + std::to_string(i)); }));
                        },
                        ReadDxfGrowth(0), 10000, 1024};
const Format kDxfOneLayer{"faces.dxf",
                          [](int n, const std::string&) { return DxfGrowthFile("", Repeated(n, [](int) { return DxfGrowthFace("L"); })); },
                          ReadDxfGrowth(0), 1000, 16};
const Format kDxfBlocks{"blocks.dxf",
                        [](int n, const std::string&) {
                            const std::string blocks = Repeated(n, [](int i) {
                                return "0\nBLOCK\n8\n0\n2\nB" + std::to_string(i) + "\n70\n0\n10\n0\n20\n0\n30\n0\n" + DxfGrowthFace("0") +
                                       "0\nENDBLK\n";
                            });
                            return DxfGrowthFile(blocks, Repeated(n, [](int i) {
                                                     return "0\nINSERT\n8\n0\n2\nB" + std::to_string(i) + "\n10\n1\n20\n0\n30\n0\n";
                                                 }));
                        },
                        ReadDxfGrowth(1), 10000, 1024};
} // namespace

VYX_READ_GROWTH(DxfLayers, kDxfLayers);
VYX_READ_GROWTH(DxfOneLayer, kDxfOneLayer);
VYX_READ_GROWTH(DxfBlocks, kDxfBlocks);
