// The edges of the container's checks: value counts against value lists, footers pointing into
// the header, half an identity, an unterminated quote before a block, the password field, and
// the size a memory file reports.
#include "sdk/io/ZVyx.h"
#include "sdk/io/ZVyxFieldParser.h"
#include "VyxTestStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxtest;
using ChecksBytes = std::vector<unsigned char>;

namespace
{
void Put32(ChecksBytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// A binary list of one record "X" with the given count and value bytes, closed by a null record,
// after 27 bytes of header.
ChecksBytes OneRecord(uint32_t count, const ChecksBytes& values)
{
    ChecksBytes b(27, 0);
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

bool ParsesAndReads(const ChecksBytes& b)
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
ChecksBytes ChecksMemoryFile(bool extension, const char* password = nullptr)
{
    ChecksBytes buffer(8192);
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

size_t Find(const ChecksBytes& b, const std::string& text)
{
    auto it = std::search(b.begin(), b.end(), text.begin(), text.end());
    return it == b.end() ? std::string::npos : size_t(it - b.begin());
}
} // namespace

TEST(ZVyxChecks, CountsMustMatchTheirValueLists)
{
    const ChecksBytes oneI = {'I', 7, 0, 0, 0};
    EXPECT_TRUE(ParsesAndReads(OneRecord(1, oneI)));
    EXPECT_FALSE(ParsesAndReads(OneRecord(2, oneI))); // one value, count 2
    ChecksBytes twoI = oneI;
    twoI.insert(twoI.end(), oneI.begin(), oneI.end());
    EXPECT_FALSE(ParsesAndReads(OneRecord(1, twoI))); // two values, count 1
}

TEST(ZVyxChecks, MemoryFileAnswersTheBytesWrittenAndKeepsItsSections)
{
    ChecksBytes file = ChecksMemoryFile(true);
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
    ChecksBytes file = ChecksMemoryFile(true);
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
    const ChecksBytes good = ChecksMemoryFile(true);
    for (const char* field : {"\x06"
                              "FileId",
                              "\x0c"
                              "CreationTime"})
    {
        SCOPED_TRACE(field + 1);
        ChecksBytes file = good;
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
    const std::string text = "; VYX 6.0.0 project file\n"
                             "A: \"x\n"
                             "B:  {\n"
                             "    C: 1\n"
                             "}\n";
    VectorStream s;
    s.mBytes.assign(text.begin(), text.end());
    TestErrors e;
    ZVyxFieldParser p(&s, &e, 0, s.mBytes.size(), false, false, nullptr, 1);
    ASSERT_TRUE(p.Parse());
    ASSERT_TRUE(p.BeginNext("B"));
    ASSERT_TRUE(p.IsBlock());
    bool damaged = false;
    ZVyxFieldParser* child = p.CreateChild(&damaged);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->BeginNext("C") ? child->ReadI() : -1, 1);
}

TEST(ZVyxChecks, WrongPasswordIsReportedAndTheRightOneClearsIt)
{
    ChecksBytes file = ChecksMemoryFile(false, "abc");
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
            ChecksBytes buffer(8192);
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
