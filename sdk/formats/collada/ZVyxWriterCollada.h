#pragma once
// ZVyxWriterCollada: saves a scene as a COLLADA 1.4 document (".dae") that validates against
// the published 1.4.1 schema. The document is built in memory and replaces the target file in
// one step when Write completes; the scene written is left unchanged.
#include "sdk/formats/collada/ZStreamOptionsCollada.h"
#include "sdk/formats/vyx/ZVyxWriter.h"

#include <ctime>

typedef struct _xmlDoc xmlDoc;

namespace vyxplatform
{
class AtomicFileWriter;
}

namespace vyxplugins_200602
{
class ZMessageLog;

// The clock of the asset's "created" and "modified" dates; null restores the system clock
// (tests fix it to compare documents byte for byte).
using ZColladaClock = std::time_t (*)();
void SetColladaWriterClock(ZColladaClock clock);

class ZVyxWriterCollada : public ZVyxWriter
{
public:
    explicit ZVyxWriterCollada(ZVyxSdkManager* manager);
    ~ZVyxWriterCollada() override;

    // Prepares the replacement of the path; the target is replaced only by a successful Write.
    bool FileCreate(const char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    ZStreamOptions* GetWriteOptions() override; // a new ZStreamOptionsCollada, the caller's
    // False with error 4 without options; false, the target untouched, when the document cannot
    // be built or saved.
    bool Write(ZVyxScene* scene, ZStreamOptions* options) override;
    bool PreprocessScene(ZVyxScene*) override { return false; }
    bool PostprocessScene(ZVyxScene*) override { return false; }

    // The warnings and errors of the writes ("log.txt" in the message-log folder).
    ZMessageLog& GetLog() { return *mLog; }

private:
    bool SaveDocument(xmlDoc* doc);

    vyxplatform::AtomicFileWriter* mFile = nullptr;
    ZString mPath;
    ZMessageLog* mLog;
};

// The maker the exporter's format table calls for the "dae" row.
ZVyxWriter* CreateColladaWriter(ZVyxSdkManager* manager);
} // namespace vyxplugins_200602
