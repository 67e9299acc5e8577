#pragma once
// A sectioned text file of settings, one "key = value" per line. Cached mode parses the whole
// file into sorted maps and rewrites it once when destroyed; direct mode scans the file on
// every read and rewrites it on every write. Rewrites go to a temporary file in the same
// folder that is renamed over the file, so the file is always either the old or the new one.
#include "sdk/base/ZNamePointerMap.h"
#include "sdk/base/ZString.h"

#include <cstdio>

namespace vyxplugins_200602_ZBaselib
{
// The process-wide settings folder; empty until set. An empty folder stands for the
// project's folder under $XDG_CONFIG_HOME (never the filesystem root).
const ZString& GetSettingsFolder();
void SetSettingsFolder(const char* path);
// The folder settings files are actually kept in: the set folder or the default one.
ZString GetEffectiveSettingsFolder();

class ZIniFile : public ZHookAllocated
{
public:
    // Longest line piece read at once; a longer line is taken as several lines, as a line
    // reader with a buffer of this size would.
    static constexpr int kMaxLine = 1 << 20;

    // Direct mode in the given folder (the settings folder when null or empty). A name
    // beginning with "@" names a per-computer file: "<folder>/<computer>.<name without @>".
    ZIniFile(const char* name, const char* folder);
    // In the settings folder; cached mode loads the file now.
    ZIniFile(const char* name, bool cached);
    // Cached mode: writes the file when something was changed.
    ~ZIniFile();
    ZIniFile(const ZIniFile&) = delete;
    ZIniFile& operator=(const ZIniFile&) = delete;

    // The value, or the default (which may be null) when the key is missing. Direct mode: a
    // key or section name also matches a longer name that begins with it. The text is valid
    // until the next call on this object (cached: until the value changes).
    const char* GetValue(const char* section, const char* key, const char* defaultValue);
    // False when the file could not be rewritten (the old file is then untouched) or memory
    // ran out. The comment is kept in direct mode only.
    bool SetValue(const char* section, const char* key, const char* value, const char* comment);
    // True without writing when the key exists; else SetValue.
    bool SetDefaultValue(const char* section, const char* key, const char* value, const char* comment);
    // Cached: forgets every section (the file is untouched). Direct: empties the file.
    bool Clear();
    // Cached mode: rewrites the file from the maps, sections and keys in case-insensitive
    // order, comments dropped. False when it could not be written.
    bool SaveAll();

    bool IsCached() const { return mSections != nullptr; }
    bool IsDirty() const { return mDirty; }
    const ZString& GetFileName() const { return mFileName; }

    // Decimals shown for numeric fields: section "NumericField", key "Decimal" (default 2) of
    // the per-computer "@Application.txt", read once per process.
    static int GetNumericFieldDecimals();

private:
    void MakeFileName(const char* name, const char* folder);
    void Load();
    void FreeSections();
    ZNamePointerMap* FindOrAddSection(const char* section);
    bool SetCachedValue(const char* section, const char* key, const char* value);
    bool SetDirectValue(const char* section, const char* key, const char* value, const char* comment);

    ZString mFileName;
    ZString mValue; // result of direct reads
    ZNamePointerMap* mSections = nullptr;
    bool mDirty = false;
};

// Reads one line (newline kept) of at most maxLength bytes into line; false at end of file.
bool ZIniReadLine(FILE* file, ZString& line, int maxLength);
// The same with every byte kept (a NUL byte does not end the line): for rewriting lines as
// they were.
bool ZIniReadRawLine(FILE* file, ZString& line, int maxLength);
} // namespace vyxplugins_200602_ZBaselib
