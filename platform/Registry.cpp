/*
 * Keeps a registry of keys and named values in memory, loaded from a text file on first use and
 * rewritten whole after a change. Calls that touch the store take one mutex, check the handle,
 * look its path up in a map keyed by lower-case path, and read or alter the values found there. A
 * changing call hands SaveOrRestore a copy of the map from before the change, which is put back if
 * the file cannot be written. Between RegBeginBatch and the matching RegEndBatch nothing is
 * written, and one copy taken at the start serves the whole batch.
 */
#include "platform/Registry.h"

#include "platform/Folders.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace vyxplatform
{
// What an opened HKEY points to. It holds the path and not a pointer to the Key, because a failed
// save replaces the whole map; each call looks the path up again and so notices a key that is
// gone.
struct RegKeyHandle
{
    std::string path; // root name, then "\" and each sub key
    REGSAM access = 0;
};

namespace
{
const char* const kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",     "HKEY_LOCAL_MACHINE",
                                  "HKEY_USERS",        "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG",
                                  "HKEY_DYN_DATA"};
// The leading ';' makes ParseLine skip this line on the next load.
const char kHeader[] = "; vyx registry store: one [key] line, then \"name\"=value lines";
// Files beyond this are not ours; refusing them keeps a damaged file from exhausting memory.
const long kMaxStoreFile = 64L << 20;

const char* RootName(HKEY key)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(key);
    // The predefined roots are numbers, not pointers, and must never be dereferenced or deleted.
    // The number less 0x80000000 is the place in kRootNames, so the order of that table matters:
    // 0x80000001 gives HKEY_CURRENT_USER.
    if (v >= 0x80000000u && v <= 0x80000006u) return kRootNames[v - 0x80000000u];
    return nullptr;
}

// Folds ASCII letters only, whatever the locale, so that a key folds the same way on each run. The
// result serves for lookup; the spelling first given stays in Key::path and Value::name.
std::string Lower(const std::string& s)
{
    std::string r = s;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

uint64_t NowFileTime()
{
    // 100-ns intervals since 1601, as the registry keeps its write times.
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    // 11644473600 is the number of seconds from 1601 to 1970, where the Unix clock starts; each
    // second holds 10000000 intervals.
    return (static_cast<uint64_t>(ts.tv_sec) + 11644473600ull) * 10000000ull +
           static_cast<uint64_t>(ts.tv_nsec) / 100;
}

struct Value
{
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// One key with its values in the order they were added, which is the order RegEnumValueA counts
// in. The index must match values at all times, so add and remove through the methods here.
struct Key
{
    std::string path;
    std::string className;
    std::vector<Value> values;
    uint64_t lastWrite = 0;
    // Lower-case value name to its place in values, so a load of many values stays linear.
    std::unordered_map<std::string, size_t> index;

    // The pointer leads into the vector and holds only until the next Add or Remove.
    Value* Find(const char* name)
    {
        auto it = index.find(Lower(name));
        return it == index.end() ? nullptr : &values[it->second];
    }
    // Call this only after Find has failed: a second value of the same name would take over the
    // index entry and leave the first one unreachable by name.
    Value& Add(const std::string& name)
    {
        index[Lower(name)] = values.size();
        values.emplace_back();
        values.back().name = name;
        return values.back();
    }
    void Remove(size_t at)
    {
        // Erasing moves the later values down, so their places in the index are stale: with four
        // values, removing place 1 turns 2 and 3 into 1 and 2. The index is rebuilt from scratch
        // for that reason.
        values.erase(values.begin() + long(at));
        index.clear();
        for (size_t i = 0; i < values.size(); ++i)
            index[Lower(values[i].name)] = i;
    }
};

// Text escapes for value names and string data: backslash, quote and control bytes.
void AppendEscaped(std::string& out, const char* p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < n; ++i)
    {
        unsigned char c = static_cast<unsigned char>(p[i]);
        if (c == '\\' || c == '"')
        {
            out += '\\';
            out += static_cast<char>(c);
        }
        else if (c < 0x20 || c == 0x7F)
        {
            // A newline becomes \x0a, so a value stays on one line and the loader can split the
            // file at newlines. Bytes of 0x80 and above pass through unchanged.
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        else
            out += static_cast<char>(c);
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Parses a quoted, escaped text starting at s[pos] == '"'; pos ends after the closing quote.
bool ParseQuoted(const std::string& s, size_t& pos, std::string& out)
{
    if (pos >= s.size() || s[pos] != '"') return false;
    out.clear();
    for (++pos; pos < s.size(); ++pos)
    {
        char c = s[pos];
        if (c == '"')
        {
            ++pos;
            return true;
        }
        if (c != '\\')
        {
            out += c;
            continue;
        }
        if (++pos >= s.size()) return false;
        if (s[pos] == 'x')
        {
            // Both hex digits must be present. The position then moves on by two to the last
            // digit, and the loop's own step passes it.
            if (pos + 2 >= s.size()) return false;
            int hi = HexDigit(s[pos + 1]), lo = HexDigit(s[pos + 2]);
            if (hi < 0 || lo < 0) return false;
            out += static_cast<char>(hi * 16 + lo);
            pos += 2;
        }
        else
            out += s[pos];
    }
    return false;
}

// True for string data whose only zero byte is the last one. Such text can be written without its
// zero and given it back on loading; an inner or missing zero would not survive that.
bool IsPlainString(const Value& v)
{
    if ((v.type != REG_SZ && v.type != REG_EXPAND_SZ) || v.data.empty() || v.data.back() != 0) return false;
    return std::find(v.data.begin(), v.data.end() - 1, 0) == v.data.end() - 1;
}

// The same keys, classes and values (write times aside).
bool SameContent(const std::map<std::string, Key>& a, const std::map<std::string, Key>& b)
{
    if (a.size() != b.size()) return false;
    // Both maps are sorted by the same lower-case path, so equal stores match entry by entry.
    // Values are compared by place too: one deleted and added again at the end counts as a change.
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
    {
        if (i->first != j->first || i->second.path != j->second.path ||
            i->second.className != j->second.className || i->second.values.size() != j->second.values.size())
            return false;
        for (size_t v = 0; v < i->second.values.size(); ++v)
        {
            const Value& x = i->second.values[v];
            const Value& y = j->second.values[v];
            if (x.name != y.name || x.type != y.type || x.data != y.data) return false;
        }
    }
    return true;
}

// The keys, the open handles and the batch state of one store file. It has no lock of its own, so
// its methods are called with gMutex held.
class Store
{
public:
    explicit Store(std::string path) : mPath(std::move(path)) { Load(); }

    std::string mPath;
    bool mRefused = false;            // the file could not be loaded whole
    std::map<std::string, Key> mKeys; // by lower-case path
    // Handles given out and not yet closed. Looking a pointer up here comes before reading through
    // it, so an unknown one is refused without being touched.
    std::set<HKEY> mHandles;
    // While a batch is open, changes stay in memory; the last RegEndBatch writes them.
    int mBatchDepth = 0;
    bool mBatchChanged = false;
    std::map<std::string, Key> mBatchBefore;

    Key* FindKey(const std::string& path)
    {
        auto it = mKeys.find(Lower(path));
        return it == mKeys.end() ? nullptr : &it->second;
    }

    // A key that exists: an explicit one or a root.
    Key* Resolve(const std::string& path, Key& rootScratch)
    {
        // The stored key comes first, since a root may hold values of its own. A root without an
        // entry still exists, as an empty key in the caller's scratch; changes made to that
        // scratch would be lost, so calls that write use FindKey.
        if (Key* k = FindKey(path)) return k;
        for (const char* root : kRootNames)
            if (strcasecmp(root, path.c_str()) == 0)
            {
                rootScratch = Key();
                rootScratch.path = root;
                return &rootScratch;
            }
        return nullptr;
    }

    // Full path of a handle, or null for an invalid handle.
    const RegKeyHandle* Handle(HKEY key, RegKeyHandle& rootScratch)
    {
        if (const char* root = RootName(key))
        {
            // Roots have no entry in mHandles and allow every access. The scratch belongs to the
            // caller and must outlive the use of the returned pointer.
            rootScratch.path = root;
            rootScratch.access = KEY_ALL_ACCESS;
            return &rootScratch;
        }
        return mHandles.count(key) ? key : nullptr;
    }

    // The handle when it is known and allows the access asked for; else null, the reason in rc.
    const RegKeyHandle* Handle(HKEY key, RegKeyHandle& rootScratch, REGSAM access, LONG& rc)
    {
        const RegKeyHandle* h = Handle(key, rootScratch);
        // Every bit asked for must have been granted: asking for 3 on a handle opened with 1
        // leaves 1, which is not 3, and is denied.
        rc = !h ? ERROR_INVALID_HANDLE : (h->access & access) != access ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
        return rc == ERROR_SUCCESS ? h : nullptr;
    }

    // Writes the store; when that fails the keys go back to what they were before the change.
    LONG SaveOrRestore(std::map<std::string, Key>& before)
    {
        // In a batch the argument is ignored, since mBatchBefore already holds the state to return
        // to; the change is only marked for RegEndBatch.
        if (mBatchDepth > 0)
        {
            mBatchChanged = true;
            return ERROR_SUCCESS;
        }
        if (Save()) return ERROR_SUCCESS;
        mKeys.swap(before);
        return ERROR_WRITE_FAULT;
    }

    // A store over the cap is refused whole (every call answers ERROR_BADDB and the file is
    // never rewritten), rather than loaded in part and then saved without the rest.
    void Load()
    {
        FILE* f = fopen(mPath.c_str(), "r");
        if (!f) return;
        struct stat st;
        if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode))
        {
            fclose(f); // not a store file; saving will fail on it
            return;
        }
        // Checked before reading, so that an oversized file is turned away without its text being
        // taken in.
        if (st.st_size > kMaxStoreFile) mRefused = true;
        std::string line;
        // The key that value lines belong to, carried from line to line. Adding further keys does
        // not move it, as std::map keeps its elements in place.
        Key* current = nullptr;
        long total = 0;
        int c = 0;
        while (!mRefused && c != EOF)
        {
            line.clear();
            while ((c = getc_unlocked(f)) != EOF && c != '\n')
                line += static_cast<char>(c);
            // Each line counts its newline, and the last one counts one that the file does not
            // have, so the total ends one above the file size. The limit below allows for that
            // extra byte, and a file of exactly kMaxStoreFile still loads.
            total += long(line.size()) + 1;
            if (total > kMaxStoreFile + 1) mRefused = true; // grew while being read
            ParseLine(line, current);
        }
        if (ferror(f)) mRefused = true;
        fclose(f);
        if (mRefused) mKeys.clear();
    }

    void ParseLine(const std::string& line, Key*& current)
    {
        if (line.empty() || line[0] == ';') return;
        if (line[0] == '[')
        {
            size_t close = line.rfind(']');
            // Cleared before the line is checked, so that values under an unusable key line are
            // skipped and not added to the key above it.
            current = nullptr;
            if (close == std::string::npos || close < 2) return;
            std::string path = line.substr(1, close - 1);
            std::string normal;
            if (!Normalise(path, normal, true)) return;
            current = &mKeys[Lower(normal)];
            current->path = normal;
            return;
        }
        if (!current || line[0] != '"') return;
        Value v;
        size_t pos = 0;
        // ParseQuoted leaves pos just after the closing quote, where the '=' must stand. A name
        // may itself contain '=', so searching for the first one would split it wrongly.
        if (!ParseQuoted(line, pos, v.name) || pos >= line.size() || line[pos] != '=' ||
            v.name.size() > kRegMaxValueName)
            return;
        ++pos;
        std::string rest = line.substr(pos);
        // Six characters of prefix and exactly eight hex digits make 14.
        if (rest.compare(0, 6, "dword:") == 0 && rest.size() == 14)
        {
            DWORD d = 0;
            for (size_t i = 6; i < 14; ++i)
            {
                int h = HexDigit(rest[i]);
                if (h < 0) return;
                d = d * 16 + static_cast<DWORD>(h);
            }
            v.type = REG_DWORD;
            // Stored lowest byte first whatever the machine, as Save reads it back: dword:00000102
            // becomes the bytes 02 01 00 00.
            v.data = {BYTE(d), BYTE(d >> 8), BYTE(d >> 16), BYTE(d >> 24)};
        }
        else if (!rest.empty() && rest[0] == '"')
        {
            std::string text;
            size_t p = 0;
            if (!ParseQuoted(rest, p, text) || p != rest.size()) return;
            v.type = REG_SZ;
            v.data.assign(text.begin(), text.end());
            // Puts back the terminator that Save leaves out of quoted text.
            v.data.push_back(0);
        }
        else if (rest.compare(0, 4, "hex(") == 0)
        {
            size_t close = rest.find("):");
            // The type is hex text between the brackets, and strtoul stops at the closing one.
            // hex(7):61,00 gives type 7 with the two bytes 61 and 00.
            if (close == std::string::npos || close > 14) return;
            v.type = static_cast<DWORD>(strtoul(rest.c_str() + 4, nullptr, 16));
            for (size_t i = close + 2; i < rest.size();)
            {
                if (i + 1 >= rest.size()) return;
                int hi = HexDigit(rest[i]), lo = HexDigit(rest[i + 1]);
                if (hi < 0 || lo < 0 || v.data.size() >= kRegMaxValueData) return;
                v.data.push_back(static_cast<BYTE>(hi * 16 + lo));
                i += 2;
                if (i < rest.size() && rest[i] == ',') ++i;
            }
        }
        else
            return;
        // A name repeated under one key replaces the earlier value in its place, so the last line
        // wins and the index stays valid.
        if (Value* old = current->Find(v.name.c_str()))
            *old = std::move(v);
        else
            current->Add(v.name) = std::move(v);
    }

    bool Save() const
    {
        size_t slash = mPath.rfind('/');
        // The folder may not exist before the first save, so it is made here; a path directly
        // under "/" needs none.
        if (slash != std::string::npos && slash > 0 && !MakeFolderPath(mPath.substr(0, slash))) return false;
        AtomicFileWriter writer;
        FILE* f = writer.Begin(mPath.c_str());
        if (!f) return false;
        std::string text = kHeader;
        text += '\n';
        for (const auto& entry : mKeys)
        {
            const Key& k = entry.second;
            text += "\n[" + k.path + "]\n";
            for (const Value& v : k.values)
            {
                text += '"';
                AppendEscaped(text, v.name.data(), v.name.size());
                text += "\"=";
                char buf[32];
                // A REG_DWORD of another length, which a hex line can load, does not fit this form
                // and falls through to hex with its bytes intact.
                if (v.type == REG_DWORD && v.data.size() == 4)
                {
                    DWORD d = v.data[0] | (DWORD(v.data[1]) << 8) | (DWORD(v.data[2]) << 16) |
                              (DWORD(v.data[3]) << 24);
                    snprintf(buf, sizeof buf, "dword:%08x", d);
                    text += buf;
                }
                else if (v.type == REG_SZ && IsPlainString(v))
                {
                    text += '"';
                    AppendEscaped(text, reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1);
                    text += '"';
                }
                else
                {
                    // The form for everything else, as it records the type: type 3 with bytes 01
                    // ff is written hex(3):01,ff. REG_EXPAND_SZ comes here even when plain,
                    // because quoted text is read back as REG_SZ.
                    snprintf(buf, sizeof buf, "hex(%x):", v.type);
                    text += buf;
                    for (size_t i = 0; i < v.data.size(); ++i)
                    {
                        snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", v.data[i]);
                        text += buf;
                    }
                }
                text += '\n';
            }
        }
        // The text is complete before writing starts, and Commit is reached only once all of it
        // was accepted, so a short write fails the save.
        if (fwrite(text.data(), 1, text.size(), f) != text.size())
            return false; // the writer removes its temporary file
        return writer.Commit();
    }

    // Joins a base path and a sub key, dropping empty components; false for a component that
    // is too long or holds a line break or bracket (which the file could not keep).
    static bool Normalise(const std::string& path, std::string& out, bool rootFirst)
    {
        out.clear();
        size_t start = 0;
        bool first = true;
        while (start <= path.size())
        {
            size_t end = path.find('\\', start);
            if (end == std::string::npos) end = path.size();
            std::string part = path.substr(start, end - start);
            start = end + 1;
            if (part.empty()) continue;
            if (part.size() > kRegMaxKeyName) return false;
            for (char c : part)
                if (static_cast<unsigned char>(c) < 0x20 || c == '[' || c == ']') return false;
            if (first && rootFirst)
            {
                bool known = false;
                for (const char* root : kRootNames)
                    if (strcasecmp(root, part.c_str()) == 0)
                    {
                        // Takes the table's spelling, so that a root looks the same in each path
                        // however the file wrote it.
                        part = root;
                        known = true;
                    }
                if (!known) return false;
            }
            if (!out.empty()) out += '\\';
            out += part;
            first = false;
        }
        // A sub key may come out empty, which means the base key itself; a full path needs at
        // least its root.
        return !out.empty() || !rootFirst;
    }
};

std::mutex gMutex;
std::unique_ptr<Store> gStore;

// Makes and loads the store on first use; the caller must hold gMutex. Calling RegSetStoreFile
// before that keeps the default file from being read at all.
Store& TheStore()
{
    if (!gStore) gStore = std::make_unique<Store>(GetProjectConfigFolder() + "/registry.txt");
    return *gStore;
}

// Does the work of both opening and creating. The base handle is checked, the sub key joined to
// its path, missing keys added if create is set, and a new handle given out. Whatever fails after
// the argument check leaves *result null.
LONG OpenOrCreate(HKEY key, const char* subKey, const char* className, REGSAM access, HKEY* result,
                  DWORD* disposition, bool create)
{
    if (!result || !subKey) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard<std::mutex> lock(gMutex);
    Store& store = TheStore();
    if (store.mRefused) return ERROR_BADDB;
    RegKeyHandle scratch;
    const RegKeyHandle* base = store.Handle(key, scratch);
    if (!base) return ERROR_INVALID_HANDLE;
    std::string sub;
    if (!Store::Normalise(subKey, sub, false)) return ERROR_INVALID_PARAMETER;
    std::string full = sub.empty() ? base->path : base->path + "\\" + sub;
    Key rootKey;
    bool exists = store.Resolve(full, rootKey) != nullptr;
    if (!exists)
    {
        if (!create) return ERROR_FILE_NOT_FOUND;
        // The right to create comes from the base handle, not from the access asked for the new
        // one. An existing key is opened without this check.
        if (!(base->access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        // Create every missing key along the path, then persist; undo on a failed save.
        std::map<std::string, Key> before = store.mKeys;
        std::string partial;
        size_t pos = 0;
        while (pos != std::string::npos)
        {
            // Cuts the path at each backslash in turn: HKEY_CURRENT_USER\Tools\Colour is tried as
            // the root, then with Tools, then whole, where find answers npos and the loop ends.
            // The root has no backslash and gets no entry.
            pos = full.find('\\', pos + 1);
            partial = full.substr(0, pos);
            if (!store.FindKey(partial) && partial.find('\\') != std::string::npos)
            {
                Key& k = store.mKeys[Lower(partial)];
                k.path = partial;
                k.lastWrite = NowFileTime();
                // The class goes to the last key alone, not to parents made on the way.
                if (partial.size() == full.size()) k.className = className ? className : "";
            }
        }
        if (LONG rc = store.SaveOrRestore(before)) return rc;
    }
    HKEY handle = new (std::nothrow) RegKeyHandle;
    if (!handle) return ERROR_NOT_ENOUGH_MEMORY;
    handle->path = full;
    handle->access = access;
    store.mHandles.insert(handle);
    *result = handle;
    if (disposition) *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    return ERROR_SUCCESS;
}
} // namespace

LONG RegConnectRegistryA(const char* machineName, HKEY key, HKEY* result)
{
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (machineName && machineName[0]) return ERROR_INVALID_HANDLE; // no remote registry here
    // Only a predefined root is accepted, and it is handed back as it is, so closing the result
    // has nothing to free.
    if (!RootName(key)) return ERROR_INVALID_HANDLE;
    *result = key;
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD, const char* className, DWORD, REGSAM access,
                     const SECURITY_ATTRIBUTES*, HKEY* result, DWORD* disposition)
{
    return OpenOrCreate(key, subKey, className, access, result, disposition, true);
}

LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD, REGSAM access, HKEY* result)
{
    // A null sub key opens the key itself again under a new handle, whereas RegCreateKeyExA
    // refuses null.
    return OpenOrCreate(key, subKey ? subKey : "", nullptr, access, result, nullptr, false);
}

LONG RegQueryInfoKeyA(HKEY key, char* className, DWORD* classLength, DWORD*, DWORD* subKeyCount,
                      DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* valueCount,
                      DWORD* maxValueNameLength, DWORD* maxValueLength, DWORD* securityDescriptorSize,
                      FILETIME* lastWriteTime)
{
    std::lock_guard<std::mutex> lock(gMutex);
    Store& store = TheStore();
    if (store.mRefused) return ERROR_BADDB;
    RegKeyHandle scratch;
    const RegKeyHandle* h = store.Handle(key, scratch);
    if (!h) return ERROR_INVALID_HANDLE;
    Key rootKey;
    Key* k = store.Resolve(h->path, rootKey);
    if (!k) return ERROR_FILE_NOT_FOUND; // the key went away under the handle
    DWORD subKeys = 0, maxSub = 0, maxClass = 0;
    // The closing backslash keeps Tools from also matching Toolset. A further backslash after the
    // prefix marks a deeper key, so Tools\Colour counts and Tools\Colour\Dark does not.
    std::string prefix = Lower(h->path) + "\\";
    for (const auto& entry : store.mKeys)
    {
        if (entry.first.compare(0, prefix.size(), prefix) != 0 ||
            entry.first.find('\\', prefix.size()) != std::string::npos)
            continue;
        ++subKeys;
        maxSub = std::max<DWORD>(maxSub, static_cast<DWORD>(entry.first.size() - prefix.size()));
        maxClass = std::max<DWORD>(maxClass, static_cast<DWORD>(entry.second.className.size()));
    }
    DWORD maxName = 0, maxData = 0;
    for (const Value& v : k->values)
    {
        maxName = std::max<DWORD>(maxName, static_cast<DWORD>(v.name.size()));
        maxData = std::max<DWORD>(maxData, static_cast<DWORD>(v.data.size()));
    }
    LONG rc = ERROR_SUCCESS;
    if (className && classLength)
    {
        // The length passed in must leave room for the terminator: a class of three characters
        // needs 4. The length answered leaves it out, and when the buffer is too small the
        // remaining results are still filled in before ERROR_MORE_DATA is returned.
        if (*classLength > k->className.size())
        {
            std::memcpy(className, k->className.c_str(), k->className.size() + 1);
        }
        else
        {
            if (*classLength) className[0] = 0;
            rc = ERROR_MORE_DATA;
        }
    }
    if (classLength) *classLength = static_cast<DWORD>(k->className.size());
    if (subKeyCount) *subKeyCount = subKeys;
    if (maxSubKeyLength) *maxSubKeyLength = maxSub;
    if (maxClassLength) *maxClassLength = maxClass;
    if (valueCount) *valueCount = static_cast<DWORD>(k->values.size());
    if (maxValueNameLength) *maxValueNameLength = maxName;
    if (maxValueLength) *maxValueLength = maxData;
    if (securityDescriptorSize) *securityDescriptorSize = 0;
    if (lastWriteTime)
    {
        lastWriteTime->dwLowDateTime = static_cast<DWORD>(k->lastWrite);
        lastWriteTime->dwHighDateTime = static_cast<DWORD>(k->lastWrite >> 32);
    }
    return rc;
}

namespace
{
// Copies a value out as the query and enumeration calls do.
LONG CopyOut(const Value& v, DWORD* type, BYTE* data, DWORD* size)
{
    if (data && !size) return ERROR_INVALID_PARAMETER;
    if (type) *type = v.type;
    LONG rc = ERROR_SUCCESS;
    // Without a buffer only the type and size are answered, so a caller can ask for the size,
    // allocate and ask again. A 10-byte value with room for 4 leaves the buffer untouched and sets
    // the size to 10.
    if (data)
    {
        if (*size < v.data.size())
            rc = ERROR_MORE_DATA;
        else if (!v.data.empty())
            std::memcpy(data, v.data.data(), v.data.size());
    }
    if (size) *size = static_cast<DWORD>(v.data.size());
    return rc;
}
} // namespace

LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    std::lock_guard<std::mutex> lock(gMutex);
    Store& store = TheStore();
    if (store.mRefused) return ERROR_BADDB;
    RegKeyHandle scratch;
    LONG rc;
    const RegKeyHandle* h = store.Handle(key, scratch, KEY_QUERY_VALUE, rc);
    if (!h) return rc;
    Key rootKey;
    Key* k = store.Resolve(h->path, rootKey);
    Value* v = k ? k->Find(valueName ? valueName : "") : nullptr;
    if (!v) return ERROR_FILE_NOT_FOUND;
    return CopyOut(*v, type, data, size);
}

LONG RegSetValueExA(HKEY key, const char* valueName, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    // The size limits match those of ParseLine, so that a value accepted here is not dropped on
    // the next load.
    if ((!data && size) || size > kRegMaxValueData) return ERROR_INVALID_PARAMETER;
    if (valueName && std::strlen(valueName) > kRegMaxValueName) return ERROR_INVALID_PARAMETER;
    if (type == REG_DWORD && size != 4) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(gMutex);
    Store& store = TheStore();
    if (store.mRefused) return ERROR_BADDB;
    RegKeyHandle scratch;
    LONG rc;
    const RegKeyHandle* h = store.Handle(key, scratch, KEY_SET_VALUE, rc);
    if (!h) return rc;
    // Inside a batch the state to go back to was taken when the batch began.
    std::map<std::string, Key> before;
    // This copies all keys, and the save then rewrites the file, for a single value. Many changes
    // in a row are far cheaper inside a batch.
    if (store.mBatchDepth == 0) before = store.mKeys;
    Key* k = store.FindKey(h->path);
    if (!k)
    {
        if (h->path.find('\\') != std::string::npos) return ERROR_FILE_NOT_FOUND;
        // A root gets an entry in the map with its first value; a missing key of any other path
        // was removed under the handle and is not revived.
        k = &store.mKeys[Lower(h->path)]; // values directly on a root
        k->path = h->path;
    }
    const char* name = valueName ? valueName : "";
    // An existing value keeps its place and the spelling of its name; only type and data change.
    Value* v = k->Find(name);
    if (!v) v = &k->Add(name);
    v->type = type;
    v->data.assign(data, data + size);
    k->lastWrite = NowFileTime();
    return store.SaveOrRestore(before);
}

LONG RegEnumValueA(HKEY key, DWORD index, char* valueName, DWORD* nameLength, DWORD*, DWORD* type, BYTE* data,
                   DWORD* dataLength)
{
    if (!valueName || !nameLength) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(gMutex);
    Store& store = TheStore();
    if (store.mRefused) return ERROR_BADDB;
    RegKeyHandle scratch;
    LONG rc;
    const RegKeyHandle* h = store.Handle(key, scratch, KEY_QUERY_VALUE, rc);
    if (!h) return rc;
    Key rootKey;
    Key* k = store.Resolve(h->path, rootKey);
    // The index is a place in the vector, so deleting a value moves the later ones down by one,
    // and a caller that deletes while counting must stay at the same index.
    if (!k || index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
    const Value& v = k->values[index];
    // On entry the length counts the terminator, on return it does not: "Size" needs 5 and answers
    // 4. It must therefore be set again before each call.
    if (*nameLength <= v.name.size()) return ERROR_MORE_DATA;
    std::memcpy(valueName, v.name.c_str(), v.name.size() + 1);
    *nameLength = static_cast<DWORD>(v.name.size());
    return CopyOut(v, type, data, dataLength);
}

LONG RegDeleteValueA(HKEY key, const char* valueName)
{
    std::lock_guard<std::mutex> lock(gMutex);
    Store& store = TheStore();
    if (store.mRefused) return ERROR_BADDB;
    RegKeyHandle scratch;
    LONG rc;
    const RegKeyHandle* h = store.Handle(key, scratch, KEY_SET_VALUE, rc);
    if (!h) return rc;
    Key* k = store.FindKey(h->path);
    Value* v = k ? k->Find(valueName ? valueName : "") : nullptr;
    if (!v) return ERROR_FILE_NOT_FOUND;
    std::map<std::string, Key> before = store.mKeys;
    // Find answers a pointer into values, so its distance from the start is the place to remove.
    k->Remove(size_t(v - k->values.data()));
    return store.SaveOrRestore(before);
}

LONG RegCloseKey(HKEY key)
{
    if (RootName(key)) return ERROR_SUCCESS;
    std::lock_guard<std::mutex> lock(gMutex);
    Store& store = TheStore();
    auto it = store.mHandles.find(key);
    // Only a handle still in the set is deleted, so an unknown one gets an error and is not freed.
    if (it == store.mHandles.end()) return ERROR_INVALID_HANDLE;
    store.mHandles.erase(it);
    delete key;
    return ERROR_SUCCESS;
}

LONG RegBeginBatch()
{
    std::lock_guard<std::mutex> lock(gMutex);
    Store& store = TheStore();
    if (store.mRefused) return ERROR_BADDB;
    // Batches nest, and only the outermost one takes the copy; an inner one must not replace it
    // with a state already half changed.
    if (store.mBatchDepth++ == 0)
    {
        store.mBatchBefore = store.mKeys;
        store.mBatchChanged = false;
    }
    return ERROR_SUCCESS;
}

LONG RegEndBatch()
{
    std::lock_guard<std::mutex> lock(gMutex);
    Store& store = TheStore();
    if (store.mBatchDepth == 0) return ERROR_INVALID_PARAMETER;
    if (--store.mBatchDepth > 0 || !store.mBatchChanged) return ERROR_SUCCESS;
    std::map<std::string, Key> before;
    // Takes the copy out without duplicating it and leaves the member empty.
    before.swap(store.mBatchBefore);
    store.mBatchChanged = false;
    // A batch that rewrote the values it found leaves the file (and the write times) alone.
    if (SameContent(before, store.mKeys))
    {
        // The older map goes back in for its write times, since the contents are equal.
        store.mKeys.swap(before);
        return ERROR_SUCCESS;
    }
    // The depth is 0 by now, so this really writes; if it fails, every change of the batch is
    // undone together.
    return store.SaveOrRestore(before);
}

// Switches to another file, or to the default for null, and loads it at once. Handles opened
// before are freed and must not be used again, and changes in a batch still open go with the old
// store.
void RegSetStoreFile(const char* path)
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (gStore)
        for (HKEY h : gStore->mHandles)
            delete h;
    gStore = std::make_unique<Store>(path ? std::string(path) : GetProjectConfigFolder() + "/registry.txt");
}

DWORD RegGetStoreFile(char* buffer, DWORD size)
{
    std::lock_guard<std::mutex> lock(gMutex);
    const std::string& path = TheStore().mPath;
    if (!buffer || !size) return 0;
    // Cut to leave room for the terminator; the answer is the number of characters copied, not the
    // full length of the path.
    DWORD n = static_cast<DWORD>(std::min<size_t>(path.size(), size - 1));
    std::memcpy(buffer, path.data(), n);
    buffer[n] = 0;
    return n;
}
} // namespace vyxplatform
