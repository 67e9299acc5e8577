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

// Every temporary a replacement is written under ends in this suffix and starts with a dot
// (".<target name>.XXXXXX.vyxtmp" beside the target), so a stale one can be told from a user's
// file.
inline constexpr char kTempFileSuffix[] = ".vyxtmp";

// Tests force the named form with false; true (the default) uses unnamed files where the file
// system allows them.
void SetUnnamedTemporariesAllowed(bool allowed);

// A new file that takes its target's place only when complete. Where the file system allows
// it the file has no name until Commit (O_TMPFILE in the target's folder), so a process killed
// while writing leaves nothing behind; elsewhere it is a hidden named file beside the target.
// Commit syncs it, links it under its hidden name and renames that over the target. A save
// killed between those two steps leaves the hidden name; the next Create for the target removes
// such stale temporaries (ours, with the suffix, and locked by no running save).
class ReplacementFile
{
public:
    ReplacementFile() = default;
    ~ReplacementFile(); // aborts when neither Commit nor Abort ran
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Makes the empty file with the target's permissions (else those of a new file); false on
    // failure. A file made before is aborted first.
    bool Create(const char* targetPath);
    bool IsActive() const { return mFd >= 0; }
    bool IsUnnamed() const { return mUnnamed; }
    int Descriptor() const { return mFd; }
    // A path that opens the file again ("/proc/self/fd/N" while it has no name).
    const std::string& OpenPath() const { return mOpenPath; }
    // The hidden name the file has, or gets when committed.
    const std::string& TempPath() const { return mTempPath; }
    const std::string& TargetPath() const { return mTarget; }
    // Syncs the file and puts it in the target's place; false (the target untouched and no
    // temporary left) when any step failed. Every other handle on the file must be closed.
    bool Commit();
    // Closes and removes the file.
    void Abort();

private:
    bool CreateUnnamed(const std::string& folder, const std::string& name);
    bool CreateNamed(const std::string& folder, const std::string& name);
    void SetPermissions();

    int mFd = -1;
    bool mUnnamed = false;
    std::string mTarget;
    std::string mTempPath;
    std::string mOpenPath;
};

// Writes a file beside its target and renames it over the target only when everything was
// written, so the target is either the old file or the complete new one.
class AtomicFileWriter
{
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter(); // aborts when neither Commit nor Abort ran
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file (a ReplacementFile); the stream to write, or null on failure.
    FILE* Begin(const char* targetPath);
    FILE* Stream() const { return mStream; }
    // Flushes, syncs, closes and renames over the target; false (and the target untouched)
    // when any of it failed or a write error was seen on the stream.
    bool Commit();
    // Closes and removes the temporary file.
    void Abort();
    const std::string& TempPath() const { return mFile.TempPath(); }

private:
    FILE* mStream = nullptr;
    ReplacementFile mFile;
};
} // namespace vyxplatform
