/*
 * Reads and rewrites sectioned settings text in one of two modes, fixed at construction by whether
 * mSections is set. In cached mode Load fills a map of sections, each holding a map of keys to
 * text copies; reads and writes then touch only these maps until SaveAll writes them out. In
 * direct mode GetValue scans the file up to the first hit, while SetDirectValue copies it line by
 * line, replacing or inserting one line. Both ways of writing create the parent folder first and
 * replace the file only at Commit. The path is settled in the constructor, so the settings folder
 * has to be set before an object is made.
 */
#include "sdk/base/ZIniFile.h"

#include "platform/Folders.h"
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/base/ZSystemInfo.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

namespace vyxplugins_200602_ZBaselib
{
namespace
{
// A function-local static is built on first use, so code running during static initialisation can
// call this too.
ZString& SettingsFolder()
{
    static ZString folder;
    return folder;
}

bool IsBlank(char c)
{
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and count
    // as blank. NUL does count as blank, so loops over terminated text must test for the end
    // first.
    return static_cast<unsigned char>(c) < '!';
}

// True when the text holds nothing but spaces, tabs, CR and LF.
bool IsEmptyLine(const char* s)
{
    for (; *s; ++s)
        if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') return false;
    return true;
}

// The text between the first '[' and the first ']' after it, or false when not a header.
bool HeaderName(const char* line, ZString* name)
{
    const char* open = std::strchr(line, '[');
    const char* close = open ? std::strchr(open + 1, ']') : nullptr;
    if (!close) return false;
    // For "x [Main] y" open is at 2 and close at 7, so 7 - 2 - 1 = 4 characters are taken.
    if (name) *name = ZString(open + 1, static_cast<int>(close - open - 1));
    return true;
}

// Direct mode takes any line holding both brackets for a header.
bool IsDirectHeader(const char* line)
{
    return std::strchr(line, '[') && std::strchr(line, ']');
}

// Text from start to end with characters below '!' trimmed from both ends.
ZString Trimmed(const char* start, const char* end)
{
    while (start < end && IsBlank(*start))
        ++start;
    while (end > start && IsBlank(end[-1]))
        --end;
    return ZString(start, static_cast<int>(end - start));
}

// The copy is owned by whoever receives it and must go back through ZFree; null means the
// allocation failed.
char* CopyText(const char* text)
{
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(ZMalloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

bool FileExists(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0;
}

bool MakeParentFolder(const ZString& path)
{
    int slash = path.ReverseFind('/');
    // With no slash, or only the one at the root, there is no folder to create. For "/cfg/a.txt"
    // the slash is at 4 and "/cfg" is created.
    return slash <= 0 || vyxplatform::MakeFolderPath(std::string(path.Buffer(), static_cast<size_t>(slash)));
}

bool Put(FILE* f, const char* text)
{
    return std::fputs(text, f) >= 0;
}

// A line as it was read, NUL bytes included.
bool Put(FILE* f, const ZString& text)
{
    const size_t n = static_cast<size_t>(text.GetLen());
    return std::fwrite(text.Buffer(), 1, n, f) == n;
}
} // namespace

const ZString& GetSettingsFolder()
{
    return SettingsFolder();
}

// Null resets to the default folder. Objects that already exist keep the path they were built
// with.
void SetSettingsFolder(const char* path)
{
    SettingsFolder() = path ? path : "";
}

ZString GetEffectiveSettingsFolder()
{
    const ZString& folder = SettingsFolder();
    if (!folder.IsEmpty()) return folder;
    return ZString(vyxplatform::GetProjectConfigFolder().c_str());
}

bool ZIniReadLine(FILE* file, ZString& line, int maxLength)
{
    line.Clear();
    if (!file) return false;
    char piece[4096];
    while (line.GetLen() < maxLength)
    {
        // The extra 1 is for the terminator fgets adds: with maxLength 10 and an empty line, room
        // is 11 and at most 10 characters are read. Longer lines are gathered in pieces of up to
        // 4095 characters.
        int room = maxLength - line.GetLen() + 1;
        if (room > static_cast<int>(sizeof piece)) room = static_cast<int>(sizeof piece);
        if (!std::fgets(piece, room, file)) break;
        line += piece;
        if (line.GetLen() && line[line.GetLen() - 1] == '\n') break;
    }
    return line.GetLen() > 0;
}

bool ZIniReadRawLine(FILE* file, ZString& line, int maxLength)
{
    line.Clear();
    if (!file) return false;
    char piece[4096];
    int n = 0, c = 0;
    // Bytes still waiting in piece count towards the limit as well. The length test comes first,
    // so no byte is taken from the file and then lost once the limit is reached.
    while (line.GetLen() + n < maxLength && (c = getc_unlocked(file)) != EOF)
    {
        piece[n++] = static_cast<char>(c);
        if (c == '\n') break;
        if (n == static_cast<int>(sizeof piece))
        {
            line += ZString(piece, n);
            n = 0;
        }
    }
    // Adds what is left after a line feed, the limit or the end of the file; full pieces were
    // already added in the loop.
    if (n) line += ZString(piece, n);
    return line.GetLen() > 0;
}

// ---------------------------------------------------------------------------------------------

ZIniFile::ZIniFile(const char* name, const char* folder)
{
    MakeFileName(name, folder);
}

ZIniFile::ZIniFile(const char* name, bool cached)
{
    MakeFileName(name, nullptr);
    if (cached)
    {
        // A non-null map is what marks the object as cached, and Load needs it to exist.
        mSections = new ZNamePointerMap(20);
        Load();
    }
}

ZIniFile::~ZIniFile()
{
    // Saving has to come before the maps are freed, since SaveAll reads from them. A failure here
    // cannot be reported, so callers who need to know must call SaveAll themselves.
    if (mSections && mDirty) SaveAll();
    FreeSections();
    delete mSections;
}

void ZIniFile::MakeFileName(const char* name, const char* folder)
{
    ZString dir = folder && folder[0] ? ZString(folder) : GetEffectiveSettingsFolder();
    // Drops one trailing slash because one is added below; a lone "/" is left alone.
    if (dir.GetLen() > 1 && dir[dir.GetLen() - 1] == '/') dir = dir.Left(dir.GetLen() - 1);
    mFileName = dir;
    mFileName += '/';
    if (name && name[0] == '@')
    {
        char computer[256];
        GetLocalComputerName(computer, 255);
        mFileName += computer;
        mFileName += '.';
        // Skips the '@': in folder "/cfg/" on a computer called "alpha", "@Application.txt"
        // becomes "/cfg/alpha.Application.txt".
        mFileName += name + 1;
    }
    else
        mFileName += name ? name : "";
}

// Frees the value copies, then each key map, and empties the outer map but keeps it, so the object
// stays in cached mode after Clear.
void ZIniFile::FreeSections()
{
    if (!mSections) return;
    for (int i = 0; i < mSections->GetCount(); ++i)
    {
        ZNamePointerMap* keys = static_cast<ZNamePointerMap*>(mSections->GetAt(i));
        if (!keys) continue;
        for (int k = 0; k < keys->GetCount(); ++k)
            ZFree(keys->GetAt(k));
        delete keys;
    }
    mSections->Clear();
}

void ZIniFile::Load()
{
    FILE* f = std::fopen(mFileName, "r");
    // A file that cannot be opened leaves the maps empty, and the object can still be used and
    // saved.
    if (!f) return;
    ZString line;
    ZNamePointerMap* current = nullptr;
    while (ZIniReadLine(f, line, kMaxLine))
    {
        int semicolon = line.Find(';');
        // Cut before the other tests, so brackets or an '=' inside a comment are not taken for a
        // header or a setting.
        if (semicolon >= 0) line = line.Left(semicolon);
        if (IsEmptyLine(line)) continue;
        ZString name;
        if (HeaderName(line, &name))
        {
            // A repeated section continues the first one, so every key of the file is found.
            current = FindOrAddSection(name);
            continue;
        }
        const char* eq = std::strchr(line, '=');
        // Settings ahead of the first header belong to no section and are skipped, as are lines
        // without '='.
        if (!current || !eq) continue;
        ZString key = Trimmed(line, eq);
        const char* value = eq + 1;
        // Further '=' signs directly after the first are skipped: "a == b" gives key "a" and value
        // "b".
        while (*value == '=')
            ++value;
        ZString text = Trimmed(value, value + std::strlen(value));
        char* copy = CopyText(text);
        // The map takes over the copy only when Add succeeds; otherwise it has no owner and must
        // be freed here.
        if (copy && current->Add(key, copy) < 0) ZFree(copy);
    }
    std::fclose(f);
}

bool ZIniFile::SaveAll()
{
    if (!mSections) return false;
    if (!MakeParentFolder(mFileName)) return false;
    vyxplatform::AtomicFileWriter writer;
    FILE* f = writer.Begin(mFileName);
    if (!f) return false;
    bool ok = true;
    for (int i = 0; i < mSections->GetCount() && ok; ++i)
    {
        const char* section = nullptr;
        ZNamePointerMap* keys = static_cast<ZNamePointerMap*>(mSections->GetAt(i, &section));
        // The blank line goes between sections, so none is written before the first.
        ok = (i == 0 || Put(f, "\n")) && std::fprintf(f, "[%s]\n", section) >= 0;
        for (int k = 0; keys && k < keys->GetCount() && ok; ++k)
        {
            const char* key = nullptr;
            const char* value = static_cast<const char*>(keys->GetAt(k, &key));
            ok = std::fprintf(f, "%s = %s\n", key, value ? value : "") >= 0;
        }
    }
    if (!ok) return false; // the writer removes its temporary file
    if (!writer.Commit()) return false;
    // Cleared only after the commit, so a failed save stays dirty and the destructor tries again.
    mDirty = false;
    return true;
}

const char* ZIniFile::GetValue(const char* section, const char* key, const char* defaultValue)
{
    if (!section || !key) return defaultValue;
    if (mSections)
    {
        ZNamePointerMap* keys = static_cast<ZNamePointerMap*>(mSections->Find(section));
        const char* value = keys ? static_cast<const char*>(keys->Find(key)) : nullptr;
        // Cached reads do not fall back to the file, so changes made to it after Load are not
        // seen.
        return value ? value : defaultValue;
    }
    // The default is copied into mValue up front, so a missing file, section or key needs no
    // handling of its own below.
    mValue = defaultValue ? defaultValue : "";
    bool found = false;
    FILE* f = std::fopen(mFileName, "r");
    if (f)
    {
        const size_t sectionLength = std::strlen(section), keyLength = std::strlen(key);
        bool inSection = false;
        ZString line;
        while (!found && ZIniReadLine(f, line, kMaxLine))
        {
            int semicolon = line.Find(';');
            if (semicolon >= 0) line = line.Left(semicolon);
            if (IsDirectHeader(line))
            {
                const char* open = std::strchr(line, '[');
                // open cannot be null here, because IsDirectHeader found both brackets. Each
                // header sets the flag anew, so a section that appears twice is searched in both
                // places.
                inSection = strncasecmp(open + 1, section, sectionLength) == 0;
                continue;
            }
            if (!inSection) continue;
            const char* p = line;
            while (*p && IsBlank(*p))
                ++p;
            if (strncasecmp(p, key, keyLength) != 0) continue;
            const char* value = p + keyLength;
            while (*value && (IsBlank(*value) || *value == '='))
                ++value;
            mValue = Trimmed(value, value + std::strlen(value));
            found = true;
        }
        std::fclose(f);
    }
    // Null is returned only when nothing was found and no default was given; otherwise the text
    // lives in mValue and the next direct read overwrites it.
    return found || defaultValue ? mValue.Buffer() : nullptr;
}

bool ZIniFile::SetValue(const char* section, const char* key, const char* value, const char* comment)
{
    if (!section || !key || !value) return false;
    if (mSections)
    {
        // The dirty mark is set only after the map has changed, so a failed call does not cause a
        // rewrite.
        if (!SetCachedValue(section, key, value)) return false;
        mDirty = true;
        return true;
    }
    return SetDirectValue(section, key, value, comment);
}

ZNamePointerMap* ZIniFile::FindOrAddSection(const char* section)
{
    ZNamePointerMap* keys = static_cast<ZNamePointerMap*>(mSections->Find(section));
    if (keys) return keys;
    keys = new ZNamePointerMap(20);
    // A key map that could not be added belongs to nobody and is deleted here; once added,
    // FreeSections deletes it.
    if (keys && mSections->Add(section, keys) < 0)
    {
        delete keys;
        return nullptr;
    }
    return keys;
}

bool ZIniFile::SetCachedValue(const char* section, const char* key, const char* value)
{
    ZNamePointerMap* keys = FindOrAddSection(section);
    if (!keys) return false;
    int index = -1;
    char* old = static_cast<char*>(keys->Find(key, &index));
    if (old)
    {
        size_t n = std::strlen(value) + 1;
        // Text of the same length is overwritten in place, and only a different length needs a new
        // block.
        if (std::strlen(old) + 1 != n)
        {
            char* grown = static_cast<char*>(ZRealloc(old, n));
            if (!grown) return false;
            (*keys)[index] = grown;
            old = grown;
        }
        std::memcpy(old, value, n);
        return true;
    }
    char* copy = CopyText(value);
    if (!copy) return false;
    if (keys->Add(key, copy) < 0)
    {
        ZFree(copy);
        return false;
    }
    return true;
}

namespace
{
// The key of a setting line as direct writes see it: from its first character at or above
// '!' up to the character just before the first '='.
bool LineKeyEquals(const char* line, const char* key)
{
    const char* eq = std::strchr(line, '=');
    if (!eq) return false;
    const char* start = line;
    while (start < eq && IsBlank(*start))
        ++start;
    const char* end = eq - 1;
    if (end < start) end = start;
    size_t n = static_cast<size_t>(end - start);
    return n == std::strlen(key) && strncasecmp(start, key, n) == 0;
}

// A header that names the section: the text after '[' begins with it and ']' follows.
bool HeaderMatches(const char* line, const char* section)
{
    const char* open = std::strchr(line, '[');
    size_t n = std::strlen(section);
    // The bracket test rejects longer names: for "Main", open[5] is ']' in "[Main]" but '2' in
    // "[Main2]". Reading open[1 + n] stays within the text, since n matching characters mean at
    // worst the terminator is there.
    return open && strncasecmp(open + 1, section, n) == 0 && open[1 + n] == ']';
}
} // namespace

// Copies the old file to the writer, changing one line on the way. The new line replaces the first
// match, or else goes at the end of the section, or under a new header at the end of the file.
bool ZIniFile::SetDirectValue(const char* section, const char* key, const char* value, const char* comment)
{
    ZString newLine(key);
    newLine += " = ";
    newLine += value;
    if (comment)
    {
        newLine += " ; ";
        newLine += comment;
    }
    newLine += '\n';
    if (!newLine.IsValid() || !MakeParentFolder(mFileName)) return false;

    vyxplatform::AtomicFileWriter writer;
    FILE* in = std::fopen(mFileName, "r");
    const bool existed = in != nullptr || FileExists(mFileName);
    if (!in && existed) return false; // there but unreadable: rewriting would lose it
    FILE* out = writer.Begin(mFileName);
    if (!out)
    {
        if (in) std::fclose(in);
        return false;
    }
    bool ok = true, written = false;
    if (in)
    {
        bool inMatching = false, sawMatching = false, continuing = false;
        int lineCount = 0;
        ZString line;
        while (ok && ZIniReadRawLine(in, line, kMaxLine))
        {
            // A last line without its line feed gets one, so nothing is joined to it.
            const bool complete = line[line.GetLen() - 1] == '\n' || std::feof(in);
            if (complete && line[line.GetLen() - 1] != '\n') line += '\n';
            // The pieces of a line beyond the read bound are copied as they are, so it stays whole.
            if (continuing || !complete)
            {
                ok = Put(out, line);
                continuing = !complete;
                if (complete) ++lineCount;
                continue;
            }
            if (IsDirectHeader(line))
            {
                bool matches = HeaderMatches(line, section);
                // The section ends here without the key, so the new line goes in before the next
                // header is copied.
                if (!matches && inMatching && !written)
                {
                    ok = Put(out, newLine);
                    written = true;
                }
                inMatching = matches;
                sawMatching = sawMatching || matches;
                // Puts back one blank line before each header but one on the first line; empty
                // lines are dropped below.
                ok = ok && (lineCount == 0 || Put(out, "\n")) && Put(out, line);
            }
            else if (inMatching && !written && LineKeyEquals(line, key))
            {
                // The whole line is replaced, together with any comment on it. Later lines with
                // the same key are copied unchanged, and direct reads stop at the first.
                ok = Put(out, newLine);
                written = true;
            }
            else if (line.GetLen() >= 2)
                ok = Put(out, line);
            ++lineCount;
        }
        // The reader returns false for a read error just as for the end of the file. Without this
        // check a partial copy could replace the full file.
        ok = ok && !std::ferror(in);
        std::fclose(in);
        if (ok && !sawMatching)
            ok = (lineCount == 0 || Put(out, "\n")) && std::fprintf(out, "[%s]\n", section) >= 0;
    }
    else
        ok = std::fprintf(out, "[%s]\n", section) >= 0;
    // Still unwritten means the section was the last one or has just been added, so the end of the
    // file is the right place.
    if (ok && !written) ok = Put(out, newLine) && (existed || Put(out, "\n"));
    if (!ok) return false; // the old file stays as it was
    return writer.Commit();
}

bool ZIniFile::SetDefaultValue(const char* section, const char* key, const char* value, const char* comment)
{
    // The null default turns the read into an existence test, since a missing key then gives null.
    if (GetValue(section, key, nullptr)) return true;
    return SetValue(section, key, value, comment);
}

bool ZIniFile::Clear()
{
    if (mSections)
    {
        FreeSections();
        return true;
    }
    if (!MakeParentFolder(mFileName)) return false;
    vyxplatform::AtomicFileWriter writer;
    // Committing without writing anything replaces the file with an empty one.
    return writer.Begin(mFileName) && writer.Commit();
}

int ZIniFile::GetNumericFieldDecimals()
{
    // -1 means not read yet. Negative settings are raised to 0, so a stored result cannot look
    // unread and cause another read. The settings folder must be set before the first call, as
    // later changes have no effect on the number.
    static int decimals = -1;
    if (decimals < 0)
    {
        ZIniFile file("@Application.txt", false);
        const char* text = file.GetValue("NumericField", "Decimal", "2");
        // Text that does not start with a number gives 0, not the default of 2, which applies only
        // when the key is missing.
        decimals = text ? std::atoi(text) : 2;
        if (decimals < 0) decimals = 0;
    }
    return decimals;
}
} // namespace vyxplugins_200602_ZBaselib
