// The edges of the container's checks: value counts against value lists, footers pointing into
// the header, half an identity, an unterminated quote before a block, the password field, and
// the size a memory file reports.
#include "sdk/io/ZVyx.h"
#include "sdk/io/ZVyxFieldParser.h"
#include "VyxTestStream.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxtest;
using vyxtest::Bytes;
using vyxtest::Put32;

namespace
{
// A binary list of one record "X" with the given count and value bytes, closed by a null record,
// after 27 bytes of header.
Bytes OneRecord(uint32_t count, const Bytes& values)
{
    Bytes b(27, 0);
    const uint32_t end = uint32_t(27 + 13 + 1 + values.size());
    Put32(b, end);
    Put32(b, count);
    Put32(b, uint32_t(values.size()));
    b.push_back(1);
    b.push_back('X');
    b.insert(b.end(), values.begin(), values.end());
    b.insert(b.end(), 13, 0);
    return b;
}

bool ParsesAndReads(const Bytes& b)
{
    VectorStream s;
    s.mBytes = b;
    TestErrors e;
    ZVyxFieldParser p(&s, &e, 27, b.size(), true, false, nullptr, 1);
    if (!p.Parse() || !p.BeginNext("X")) return false;
    while (p.GetRemain() > 0)
        p.ReadI();
    return true;
}

// A binary file in memory: a main section and, when asked, one extension section.
Bytes MemoryFile(bool extension, const char* password = nullptr)
{
    Bytes buffer(8192);
    ZVyx f;
    EXPECT_TRUE(f.FileCreateMemory(buffer.data(), buffer.size(), true, false, nullptr));
    if (password)
    {
        EXPECT_TRUE(f.WritePassword(password));
    }
    f.FieldWriteNamedI("Main", 1);
    if (extension)
    {
        f.CloseSection();
        EXPECT_TRUE(f.CreateSection(false));
        f.FieldWriteNamedI("Part", 2);
    }
    EXPECT_TRUE(f.FileClose());
    buffer.resize(size_t(f.GetWrittenSize()));
    return buffer;
}

size_t Find(const Bytes& b, const std::string& text)
{
    auto it = std::search(b.begin(), b.end(), text.begin(), text.end());
    return it == b.end() ? std::string::npos : size_t(it - b.begin());
}
} // namespace

TEST(ZVyxChecks, CountsMustMatchTheirValueLists)
{
    const Bytes oneI = {'I', 7, 0, 0, 0};
    EXPECT_TRUE(ParsesAndReads(OneRecord(1, oneI)));
    EXPECT_FALSE(ParsesAndReads(OneRecord(2, oneI))); // one value, count 2
    Bytes twoI = oneI;
    twoI.insert(twoI.end(), oneI.begin(), oneI.end());
    EXPECT_FALSE(ParsesAndReads(OneRecord(1, twoI))); // two values, count 1
}

TEST(ZVyxChecks, MemoryFileAnswersTheBytesWrittenAndKeepsItsSections)
{
    Bytes file = MemoryFile(true);
    ASSERT_LT(file.size(), 8192u);
    ZVyx r;
    ASSERT_TRUE(r.FileOpen(file.data(), file.size(), false, true, nullptr)) << r.GetLastErrorString();
    EXPECT_EQ(r.GetExtensionSectionCount(), 1);
    EXPECT_EQ(r.FieldReadNamedI("Main", 0), 1);
    r.CloseSection();
    ASSERT_TRUE(r.OpenExtensionSection(0));
    EXPECT_EQ(r.FieldReadNamedI("Part", 0), 2);
}

TEST(ZVyxChecks, FooterPointingIntoTheHeaderIsCorruption)
{
    Bytes file = MemoryFile(true);
    ASSERT_EQ(file.size() % 16, 0u);
    const size_t at = file.size() - 144; // the last footer: distance, version, zeros, then the magic
    const uint32_t distance = uint32_t(at - 10);
    std::memcpy(&file[at], &distance, 4);
    ZVyx r;
    EXPECT_FALSE(r.FileOpen(file.data(), file.size(), false, false, nullptr));
    EXPECT_EQ(r.GetLastErrorID(), ZVyx::eCorrupted);
}

TEST(ZVyxChecks, SectionWithHalfItsIdentityDoesNotOpen)
{
    // The main section of a two-section file, so that nothing after it decides the answer.
    const Bytes good = MemoryFile(true);
    for (const char* field : {"\x06"
                              "FileId",
                              "\x0c"
                              "CreationTime"})
    {
        SCOPED_TRACE(field + 1);
        Bytes file = good;
        size_t at = Find(file, field);
        ASSERT_NE(at, std::string::npos);
        file[at + 1] = 'Q'; // the field is no longer found; its record stays whole
        ZVyx r;
        ASSERT_TRUE(r.FileOpen(file.data(), file.size(), false, false, nullptr)) << r.GetLastErrorString();
        EXPECT_FALSE(r.OpenMainSection());
        EXPECT_EQ(r.GetLastErrorID(), ZVyx::eCorrupted);
    }
}

TEST(ZVyxChecks, UnterminatedQuoteDoesNotSwallowTheNextBlock)
{
    const struct
    {
        const char* what;
        std::string text;
        const char* field; // the field that holds the block
    } rows[] = {
        {"quote left open at its line's end", "; VYX 6.0.0 project file\nA: \"x\nB:  {\n    C: 1\n}\n", "B"},
        // The quote inside x"y pairs with the next one for the block search, so the last quote
        // opens a token that must end at the block marker.
        {"quote left open before a block on its line", "; VYX 6.0.0 project file\nA: x\"y, \"z{\n    C: 1\n}\n",
         "A"},
    };
    for (const auto& r : rows)
    {
        VectorStream s;
        s.mBytes.assign(r.text.begin(), r.text.end());
        TestErrors e;
        ZVyxFieldParser p(&s, &e, 0, s.mBytes.size(), false, false, nullptr, 1);
        ASSERT_TRUE(p.Parse()) << r.what;
        ASSERT_TRUE(p.BeginNext(r.field)) << r.what;
        ASSERT_TRUE(p.IsBlock()) << r.what;
        bool damaged = false;
        ZVyxFieldParser* child = p.CreateChild(&damaged);
        ASSERT_NE(child, nullptr) << r.what;
        EXPECT_EQ(child->BeginNext("C") ? child->ReadI() : -1, 1) << r.what;
    }
}

TEST(ZVyxChecks, WrongPasswordIsReportedAndTheRightOneClearsIt)
{
    Bytes file = MemoryFile(false, "abc");
    ZVyx r;
    ASSERT_TRUE(r.FileOpen(file.data(), file.size(), false, true, nullptr)) << r.GetLastErrorString();
    ASSERT_TRUE(r.IsPasswordProtected());
    EXPECT_FALSE(r.CheckPassword("abd"));
    EXPECT_EQ(r.GetLastErrorID(), ZVyx::eWrongPassword);
    EXPECT_STREQ(r.GetLastErrorString(), "File is password protected and the provided password is wrong.");
    EXPECT_FALSE(r.CheckPassword(""));
    EXPECT_TRUE(r.CheckPassword("abc"));
    EXPECT_EQ(r.GetLastErrorID(), -1);
    EXPECT_FALSE(r.IsPasswordProtected());
}

TEST(ZVyxChecks, PasswordFieldWithoutTextIsCorruption)
{
    enum
    {
        kNumber,
        kNothing,
    };
    for (const char* name : {"NodeId", "Param2a"})
        for (int form : {kNumber, kNothing})
        {
            SCOPED_TRACE(std::string(name) + (form == kNumber ? " number" : " no value"));
            Bytes buffer(8192);
            ZVyx f;
            ASSERT_TRUE(f.FileCreateMemory(buffer.data(), buffer.size(), true, false, nullptr));
            f.FieldWriteBegin(name);
            if (form == kNumber) f.FieldWriteI(5);
            f.FieldWriteEnd();
            ASSERT_TRUE(f.FileClose());
            buffer.resize(size_t(f.GetWrittenSize()));
            ZVyx r;
            EXPECT_FALSE(r.FileOpen(buffer.data(), buffer.size(), false, true, nullptr));
            EXPECT_EQ(r.GetLastErrorID(), ZVyx::eCorrupted);
        }
}

namespace
{
// Hooks that refuse the n-th allocation and count the blocks still held.
struct RefusingHooks
{
    static inline int sCalls = 0, sRefuse = -1;
    static inline long sLive = 0;
    static void* Malloc(size_t n)
    {
        if (sCalls++ == sRefuse) return nullptr;
        void* p = std::malloc(n);
        sLive += p != nullptr;
        return p;
    }
    static void* Calloc(size_t c, size_t n)
    {
        if (sCalls++ == sRefuse) return nullptr;
        void* p = std::calloc(c, n);
        sLive += p != nullptr;
        return p;
    }
    static void* Realloc(void* old, size_t n)
    {
        if (sCalls++ == sRefuse) return nullptr;
        void* p = std::realloc(old, n);
        sLive += (p != nullptr) - (old != nullptr && p != nullptr);
        return p;
    }
    static void Free(void* p)
    {
        sLive -= p != nullptr;
        std::free(p);
    }
};
} // namespace

TEST(ZVyxChecks, RefusedAllocationsWhileCreatingLeaveNothingHeld)
{
    using namespace vyxplugins_200602_ZBaselib;
    ZAllocatorRecord old{nullptr, ZMemoryHooks::mMalloc, ZMemoryHooks::mCalloc, ZMemoryHooks::mRealloc,
                         ZMemoryHooks::mFree};
    ZAllocatorRecord refusing{nullptr, &RefusingHooks::Malloc, &RefusingHooks::Calloc,
                              &RefusingHooks::Realloc, &RefusingHooks::Free};
    std::vector<unsigned char> buffer(8192);
    int failures = 0;
    for (int refuse = 0; refuse < 12; ++refuse)
    {
        RefusingHooks::sCalls = 0;
        RefusingHooks::sRefuse = refuse;
        RefusingHooks::sLive = 0;
        ZInstallAllocator(&refusing);
        {
            ZVyx f;
            if (!f.FileCreateMemory(buffer.data(), buffer.size(), true, true, nullptr)) ++failures;
            f.FileClose();
        }
        const long live = RefusingHooks::sLive;
        ZInstallAllocator(&old);
        EXPECT_EQ(live, 0) << "refused allocation " << refuse;
    }
    EXPECT_GT(failures, 1); // the stream set-up and the enciphering layer were both reached
}

// A file whose main section's list is damaged does not open, and says it is corrupted: the
// first value of a field with another type letter, and a record's end offset pointing back.
TEST(ZVyxChecks, DamagedMainListFailsTheOpenWithTheCorruptionError)
{
    Bytes good(8192);
    {
        ZVyx f;
        ASSERT_TRUE(f.FileCreateMemory(good.data(), good.size(), true, false, nullptr));
        f.FieldWriteBegin("Vals");
        f.FieldWriteI(7);
        f.FieldWriteL(8);
        f.FieldWriteF(1.5f);
        f.FieldWriteD(2.5);
        f.FieldWriteS("text");
        f.FieldWriteC('c');
        f.FieldWriteEnd();
        ASSERT_TRUE(f.FileClose());
        good.resize(size_t(f.GetWrittenSize()));
    }
    const size_t name = Find(good, "\x04Vals");
    ASSERT_NE(name, std::string::npos);
    ASSERT_EQ(good[name + 5], 'I');
    const size_t head = name - 12; // end offset, count, length, then the name's length
    const struct
    {
        const char* what;
        size_t at;
        uint32_t value; // the letter, or the end offset
        const char* reason;
    } rows[] = {
        {"first value's letter", name + 5, 'X', "the first value of field \"Vals\" has no value type at byte "},
        {"end offset backwards", head, 40, "a record's end offset points backwards at byte "},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        Bytes file = good;
        if (row.at == head)
            std::memcpy(&file[row.at], &row.value, 4);
        else
            file[row.at] = uint8_t(row.value);
        ZVyx r;
        EXPECT_FALSE(r.FileOpen(file.data(), file.size(), false, true, nullptr));
        EXPECT_EQ(r.GetLastErrorID(), ZVyx::eCorrupted);
        EXPECT_EQ(std::string(r.GetLastErrorString()).rfind(std::string("File is corrupted : ") + row.reason, 0), 0u)
            << r.GetLastErrorString();
    }
}

// A string or raw value whose four length bytes do not fit in what is left of its list is
// refused before the length is read (the sanitizer build sees any read past the list).
TEST(ZVyxChecks, AValueLengthCutByTheListsEndIsRefusedUnread)
{
    const Bytes oneI = {'I', 7, 0, 0, 0};
    for (const Bytes& tail : {Bytes{'S'}, Bytes{'S', 1}, Bytes{'S', 1, 0}, Bytes{'S', 1, 0, 0}, Bytes{'R', 1, 0, 0}})
    {
        SCOPED_TRACE(testing::Message() << char(tail[0]) << " and " << tail.size() - 1 << " length bytes");
        Bytes values = oneI;
        values.insert(values.end(), tail.begin(), tail.end());
        EXPECT_FALSE(ParsesAndReads(OneRecord(2, values)));
    }
    Bytes whole = oneI;
    whole.insert(whole.end(), {'S', 1, 0, 0, 0, 'a'});
    EXPECT_TRUE(ParsesAndReads(OneRecord(2, whole)));
}
