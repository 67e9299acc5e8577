#pragma once
// ZVyxReaderCollada: reads a COLLADA 1.4 document (".dae") into a scene. The document is parsed
// whole by libxml2 without network access, entity declarations or DTD loading; the chosen visual
// scene's node tree, with its transforms and pivots, goes under the caller's root, turned and
// scaled for the document's up axis and unit. Nodes get copies of the meshes (with their
// texture coordinate and colour layers and bound materials, effects and images), cameras and
// lights they instance, skins as links and a bind pose, morph targets as shapes; animation
// channels become keys of the take "Take 001". Image files are named, never opened.
#include "sdk/base/ZStringList.h"
#include "sdk/formats/collada/ZStreamOptionsCollada.h"
#include "sdk/formats/vyx/ZVyxReader.h"

#include <cstdio>
#include <memory>

typedef struct _xmlDoc xmlDoc;
typedef struct _xmlNode xmlNode;

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZStringList;
class ZMessageLog;
class ZVyxNode;
struct ZColladaReadState;

class ZVyxReaderCollada : public ZVyxReader
{
public:
    // The deepest node nesting read; a deeper node fails the read.
    static constexpr int kMaxNodeDepth = 256;

    explicit ZVyxReaderCollada(ZVyxSdkManager* manager);
    ~ZVyxReaderCollada() override;

    bool FileOpen(const char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override { return mFile != nullptr; }
    // A new ZStreamOptionsCollada, the caller's; null with error 3 while no file is open.
    ZStreamOptions* GetReadOptions(bool parse) override;
    // False with error 6 without options; false with error 0 ("File is corrupted") when the
    // document cannot be read, the status text naming the cause (the first error message of
    // the read) and the caller's scene as it was before the read.
    bool Read(ZVyxScene* scene, ZStreamOptions* options) override;

    // The warnings and errors of the reads, in order ("log.txt" in the message-log folder).
    ZMessageLog& GetLog() { return *mLog; }
    const ZStringList& GetMessages() const { return mMessages; }

    // The rotation order of a node whose plain rotations about X, Y and Z came at the given
    // positions (-1 for none), count of them in all.
    static int GetRotationOrder(const int positions[3], int count);

private:
    friend struct ZColladaReadState;
    void Message(const char* text);
    // A warning given only the first time its key is met in this reader.
    void WarnOnce(const char* key, const char* text);

    FILE* mFile = nullptr;
    ZString mPath;
    ZMessageLog* mLog;
    ZStringList mMessages;
    ZStringList mWarned;
};

// The maker the importer's format table calls for the "dae" row.
ZVyxReader* CreateColladaReader(ZVyxSdkManager* manager);
} // namespace vyxplugins_200602
