// DXF files: tables, polyface meshes, 3DFACEs and block inserts read by layer, by entity and
// as one section.
#include "ExchangeFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    exchangefuzz::RunDxfInput(data, size);
    return 0;
}
