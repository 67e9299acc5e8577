#pragma once
// The base of the OBJ and DXF readers: the file opened by name, and the checks every Read
// makes before it starts.
#include "sdk/formats/vyx/ZVyxReader.h"
#include "sdk/formats/vyx/ZVyxWriter.h"

#include <cstdio>

namespace vyxplugins_200602
{
class ZExchangeFileReader : public ZVyxReader
{
public:
    explicit ZExchangeFileReader(ZVyxSdkManager* manager) : ZVyxReader(manager) {}
    ~ZExchangeFileReader() override;

    bool FileOpen(const char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override { return mFile != nullptr; }

protected:
    // The scene's root node when the file is open and not empty, the options are of the class
    // and the scene has a root; else null with the reason in the status.
    ZVyxNode* StartRead(ZVyxScene* scene, ZStreamOptions* options, int optionsClassId);

    FILE* mFile = nullptr;
    ZString mPath;
};
} // namespace vyxplugins_200602
