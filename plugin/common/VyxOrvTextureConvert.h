#pragma once
// Texture conversion for embedded media: the host's bitmap slice (TIFF and TGA) and the two
// converters registered with the SDK manager's media converter registry.
#include "sdk/io/ZVyxMediaConverter.h"

namespace vyxplugins_200602
{
class ZVyxSdkManager;

// The host's bitmap input: a TIFF or an uncompressed 24/32-bit TGA into RGB(A) pixels, rows top
// first. False, image reset, for another format or a damaged file.
bool LoadHostBitmap(const char* path, ZImageInfo* image);
// The host's bitmap output by the name's extension (TIFF or TGA). A TGA is only ever written
// as a new file: an existing file (or link) of that name is left alone and the answer is false.
bool WriteHostBitmap(const char* path, ZImageInfo* image);

// Whether the converters turn pictures into TIFF files before embedding (the option
// kExportConvert_2Tiff of the export that runs them); off until set.
void SetConvertTexturesToTiff(bool convert);
// Converters (direction 0 before embedding, 1 after extracting); 0 means done.
int ConvertImageToTiff(int mode, ZString& fileName, ZImageInfo* image);
int ConvertTiff(int mode, ZString& fileName, ZImageInfo* image);
// Registers both with the manager's first registry (made when there is none); false without
// a manager or registry.
bool RegisterMediaConverters(ZVyxSdkManager* manager);
// This process's private folder for texture temporaries (0700, under the temporary folder),
// made again when it has gone; the invalid ZString when it cannot be made.
ZString GetTextureTempFolder();
} // namespace vyxplugins_200602
