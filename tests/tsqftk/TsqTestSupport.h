#pragma once
// Shared by the toolkit tests: little-endian byte layouts, files in a temporary folder, and a
// fixture that starts and ends every test with no pending error and no open file.
#include "tests/support/TempHome.h"
#include "tsqftk/tsqftk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

// A file of this folder's data; built by appending, since GCC 12 misreads + on long texts.
inline std::string TsqDataPath(const std::string& name)
{
    std::string path = VYX_TEST_DATA_DIR;
    path += '/';
    path += name;
    return path;
}

namespace tsqtest
{
using Bytes = std::vector<uint8_t>;

inline Bytes U8(uint8_t v) { return {v}; }
inline Bytes U16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
inline Bytes U32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
inline Bytes F32(float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return U32(v);
}
inline Bytes Str(const std::string& s)
{
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}
inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
// A chunk: header with the length of header and body, then the parts.
inline Bytes Chunk(uint16_t tag, std::initializer_list<Bytes> parts)
{
    Bytes body = Cat(parts);
    return Cat({U16(tag), U32(uint32_t(body.size() + 6)), body});
}

inline Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The codes on the error stack, oldest first (the overflow entry not included).
inline std::vector<int> ErrorCodes()
{
    std::vector<int> codes;
    errorentrytsq* s = GetErrorStacktsq();
    for (int i = 0; i < TSQ_ERROR_STACK_SIZE && s[i].code != 0; ++i)
        codes.push_back(s[i].code);
    return codes;
}

inline bool HasError(int code)
{
    for (int c : ErrorCodes())
        if (c == code) return true;
    return false;
}

class TsqTest : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        ClearErrorstsq();
        CloseAllFilestsq();
        ReleaseFileTabletsq();
        ClearErrorstsq();
        GetErrorStacktsq()[TSQ_ERROR_STACK_SIZE].code = 0;
    }
    std::string PathOf(const char* name) const { return mHome.Path() + "/" + name; }
    std::string Put(const char* name, const Bytes& bytes) const
    {
        std::string p = PathOf(name);
        WriteBytes(p, bytes);
        return p;
    }
    // The files of the temporary folder (names only).
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(mHome.Path()))
            if (e.is_regular_file()) names.push_back(e.path().filename().string());
        return names;
    }

    vyxtest::TempHome mHome;
};

// What `print` writes to a stream.
inline std::string Printed(const std::function<void(FILE*)>& print)
{
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    print(out);
    fclose(out);
    std::string s(text, size);
    free(text);
    return s;
}

// Reads a database from a file that stays open; null when the load failed.
inline databasetsq* Load(const std::string& path, filetsq** file)
{
    *file = OpenFiletsq(path.c_str(), "rb");
    if (!*file) return nullptr;
    databasetsq* db = nullptr;
    InitDatabasetsq(&db);
    ReadDatabasetsq(*file, db);
    return db;
}

// Databases alone: made, read and written without the keyframer's hierarchy and release steps,
// which have tests of their own.
class TsqWithoutKeyframerTest : public TsqTest
{
protected:
    void SetUp() override
    {
        TsqTest::SetUp();
        kfstepstsq none{};
        SetKeyframerStepstsq(&none);
    }
    void TearDown() override
    {
        SetKeyframerStepstsq(nullptr);
        TsqTest::TearDown();
    }
};

// For tests of the records put into a database: new databases, and a database written to a file
// and read back from it (the file stays open until the test ends).
class TsqDatabaseTest : public TsqWithoutKeyframerTest
{
protected:
    static databasetsq* NewDb(int kind)
    {
        databasetsq* db = nullptr;
        InitDatabasetsq(&db);
        CreateNewDatabasetsq(db, kind);
        return db;
    }
    databasetsq* Reload(databasetsq* db)
    {
        std::string path = PathOf(("reload" + std::to_string(mReloads++) + ".tsq").c_str());
        filetsq* f = OpenFiletsq(path.c_str(), "wb");
        WriteDatabasetsq(f, db);
        CloseFiletsq(f);
        filetsq* in = nullptr;
        return Load(path, &in);
    }
    int mReloads = 0;
};
} // namespace tsqtest
