// One set of meanings for the format layer, each class keeping its own numbers and texts.
#include "sdk/formats/vyx/ZVyxImporter.h"
#include "sdk/formats/vyx/ZVyxReader5.h"
#include "sdk/formats/vyx/ZVyxStatus.h"
#include "sdk/formats/vyx/ZVyxWriter5.h"
#include "sdk/io/ZVyxErrors.h"
#include "tests/support/SceneFixture.h"

#include <gtest/gtest.h>
#include <iterator>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
using M = ZVyxMeaning;
// No number of its own: the class reports the meaning as its unidentified error.
constexpr int kNone = -1;

// Both tests build their writer, reader and importer on the manager SceneFixture supplies. The
// status numbers come from static functions of the classes, while the texts come from the status
// object of a live instance.
class StatusMeaningsTest : public vyxtest::SceneFixture
{
};

// One class's answer for a meaning: its number (its unidentified error's when it has none of
// its own), the meaning that number has back, and the text its status gives.
template <class Class>
void ExpectNumber(ZErrorStatus& status, M meaning, int expected, int unidentified, const char* text)
{
    // A meaning the class has no number for must still give a usable number, its unidentified one.
    // For eWriteError the reader gives 7.
    const int number = Class::StatusOf(meaning);
    EXPECT_EQ(number, expected == kNone ? unidentified : expected);
    // The way back is exact only for a meaning with a number of its own. The writer turns
    // eFileNotOpened into 1 and 1 back into eFileNotOpened, but it turns eCanceled into 5, which
    // comes back as eUnidentifiedError.
    EXPECT_EQ(Class::MeaningOf(number), expected == kNone ? M::eUnidentifiedError : meaning);
    // One status object serves all the rows, so the code has to be set before the text is read;
    // otherwise the text would belong to the row before.
    status.SetErrorCode(number);
    EXPECT_STREQ(status.GetErrorText(), expected == kNone ? "Unidentified error" : text);
}
} // namespace

TEST_F(StatusMeaningsTest, EveryClassKeepsItsNumbersAndTexts)
{
    struct Case
    {
        M meaning;
        // A number has a sense only together with its class: 3 is a full disk to the writer but an
        // unopened file to the reader and the front end. Translate through the meaning, and don't
        // pass a number from one class to another.
        int writer, reader, frontEnd;
        const char* text;
    } const kCases[] = {
        {M::eFileCorrupted, 0, 0, 0, "File is corrupted"},
        {M::eVersionNotSupportedYet, kNone, 1, 1, "File version is not supported yet"},
        {M::eVersionNotSupportedAnymore, kNone, 2, 2, "File version is not supported anymore"},
        {M::eFileNotOpened, 1, 3, 3, "File not opened"},
        {M::eFileNotCreated, 2, 4, 4, "File not created"},
        {M::eOutOfDiskSpace, 3, kNone, 5, "Out of disk space"},
        {M::eUninitializedFilename, kNone, kNone, 6,
         "Uninitialized filename, use method Initialize(char* pFilename) first"},
        {M::eUnidentifiedError, 5, 7, 7, "Unidentified error"},
        {M::eIndexOutOfRange, kNone, kNone, 8, "Index out of range"},
        {M::ePasswordError, kNone, kNone, 9, "Password error"},
        {M::eWrongPassword, kNone, 5, kNone, "Wrong password"},
        {M::eStreamOptionsNotSet, 4, 6, 10, "Stream options not set"},
        {M::eWriteError, 6, kNone, 11, "Write error"},
        {M::eCanceled, kNone, kNone, kNone, "Operation canceled"},
    };
    // This compares counts only, so a repeated row could hide a missing one. Keep one row for each
    // meaning.
    static_assert(std::size(kCases) == size_t(M::kCount), "a row for every meaning");
    ZVyxWriterVyx writer(mManager);
    ZVyxReaderVyx reader(mManager);
    ZVyxImporter importer(mManager);
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.text);
        // The general text is checked apart from the classes, because it exists even where a class
        // has no number: eCanceled has its own message here and "Unidentified error" in all three
        // statuses.
        EXPECT_STREQ(Message(c.meaning), c.text);
        {
            SCOPED_TRACE("writer");
            // The 5 must agree with the writer's column in the eUnidentifiedError row, as must the
            // 7 for the reader and for the front end below.
            ExpectNumber<ZVyxWriter>(writer.GetStatus(), c.meaning, c.writer, 5, c.text);
        }
        {
            SCOPED_TRACE("reader");
            ExpectNumber<ZVyxReader>(reader.GetStatus(), c.meaning, c.reader, 7, c.text);
        }
        {
            SCOPED_TRACE("front end");
            ExpectNumber<ZVyxIO>(importer.GetStatus(), c.meaning, c.frontEnd, 7, c.text);
        }
    }
    // The tables end where they did: the next number is unknown to the class.
    EXPECT_EQ(writer.GetStatus().GetErrorCount(), 7);
    // The reader's column uses 0 to 7 without a gap, hence eight texts; the writer's runs from 0
    // to 6 and the front end's from 0 to 11.
    EXPECT_EQ(reader.GetStatus().GetErrorCount(), 8);
    EXPECT_EQ(importer.GetStatus().GetErrorCount(), 12);
    EXPECT_STREQ(importer.GetStatus().GetErrorString(12), ZErrorStatus::kUnknownErrorText);
    // The front end knows 8 as an index out of range, but to the reader it is one past its last
    // number.
    EXPECT_EQ(ZVyxReader::MeaningOf(8), M::eUnidentifiedError);
    EXPECT_EQ(ZVyxWriter::MeaningOf(-1), M::eUnidentifiedError);
}

// A file object's error as the writer and the reader report it.
TEST_F(StatusMeaningsTest, FileErrorsKeepTheirMeaning)
{
    struct Case
    {
        int fileError;
        // The meaning belongs to no class; the numbers beside it are what each class makes of it.
        // No space means eOutOfDiskSpace, which is 3 for the writer, while the reader has no such
        // number and reports 7.
        M meaning;
        int writer, reader;
    } const kCases[] = {
        {-1, M::eUnidentifiedError, 5, 7},
        {ZVyxErrorCodes::eCorrupted, M::eFileCorrupted, 0, 0},
        {ZVyxErrorCodes::eVersionNotSupportedYet, M::eVersionNotSupportedYet, 5, 1},
        {ZVyxErrorCodes::eVersionNotSupportedAnymore, M::eVersionNotSupportedAnymore, 5, 2},
        {ZVyxErrorCodes::eNotOpened, M::eFileNotOpened, 1, 3},
        {ZVyxErrorCodes::eNotCreated, M::eFileNotCreated, 2, 4},
        {ZVyxErrorCodes::eDirectoryNotCreated, M::eUnidentifiedError, 5, 7},
        {ZVyxErrorCodes::eCrcCheckFailed, M::eUnidentifiedError, 5, 7},
        {ZVyxErrorCodes::eSectionNotFound, M::eUnidentifiedError, 5, 7},
        {ZVyxErrorCodes::eCanceled, M::eCanceled, 5, 7},
        {ZVyxErrorCodes::eCountError, M::eUnidentifiedError, 5, 7},
        {ZVyxErrorCodes::eInvalidData, M::eUnidentifiedError, 5, 7},
        {ZVyxErrorCodes::eNoSpace, M::eOutOfDiskSpace, 3, 7},
        {ZVyxErrorCodes::eReadError, M::eUnidentifiedError, 5, 7},
        {ZVyxErrorCodes::eWrongPassword, M::eUnidentifiedError, 5, 7},
        {ZVyxErrorCodes::eWriteError, M::eWriteError, 6, 7},
        {ZVyxErrorCodes::kCount, M::eUnidentifiedError, 5, 7},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.fileError);
        // A file error's name doesn't settle its meaning. The file object's eWrongPassword maps to
        // the unidentified error, so the reader gives 7 here, not the 5 it keeps for
        // M::eWrongPassword.
        EXPECT_EQ(MeaningOfFileError(c.fileError), c.meaning);
        EXPECT_EQ(ZVyxWriter::StatusOfFileError(c.fileError), c.writer);
        EXPECT_EQ(ZVyxReader::StatusOfFileError(c.fileError), c.reader);
    }
}
