#pragma once
// Per-user folders and atomic file replacement for the platform stand-ins.
#include <cstdio>
#include <string>

namespace vyxplatform
{
// $XDG_CONFIG_HOME when set to an absolute path, else $HOME/.config (the password database's
// home when HOME is unset).
std::string GetConfigHome();
// The project's folder under the configuration home: GetConfigHome() + "/vyx".
std::string GetProjectConfigFolder();
// $TMPDIR when set and not empty, else the system's temporary directory. No trailing slash
// is added or removed.
std::string GetTempDirectory();
// Creates the folder and any missing parents (mode 0700 for new ones); true when it exists
// afterwards.
bool MakeFolderPath(const std::string& path);

// The rename used by AtomicFileWriter::Commit; replaceable so tests can make it fail. Null
// restores the system's rename.
using RenameFunction = int (*)(const char* from, const char* to);
void SetAtomicRenameFunction(RenameFunction function);

// Writes a file beside its target and renames it over the target only when everything was
// written, so the target is either the old file or the complete new one.
class AtomicFileWriter
{
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter(); // aborts when neither Commit nor Abort ran
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file (mkstemp in the target's folder); the stream to write, or
    // null on failure.
    FILE* Begin(const char* targetPath);
    FILE* Stream() const { return mStream; }
    // Flushes, syncs, closes and renames over the target; false (and the target untouched)
    // when any of it failed or a write error was seen on the stream.
    bool Commit();
    // Closes and removes the temporary file.
    void Abort();
    const std::string& TempPath() const { return mTempPath; }

private:
    FILE* mStream = nullptr;
    std::string mTarget;
    std::string mTempPath;
};
} // namespace vyxplatform
