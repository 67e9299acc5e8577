/*
 * Checks an error holder that works on a table of texts handed to it with its length. A code
 * selects a text from the table, a detail text given with the code or after it takes that text's
 * place, and clearing brings back code -1 with an empty text. Codes without a table entry are kept
 * and read as one generic text.
 */
#include "sdk/base/ZErrorStatus.h"

#include <gtest/gtest.h>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The position in the table is the error code, so moving an entry changes what the numbers in the
// tests mean: 3 is "File not opened" and 10 is the last one.
const char* const kIoMessages[] = {
    "File is corrupted",
    "File version is not supported yet",
    "File version is not supported anymore",
    "File not opened",
    "File not created",
    "Out of disk space",
    "Uninitialized filename, use method Initialize(char* pFilename) first",
    "Unidentified error",
    "Index out of range",
    "Password error",
    "Stream options not set",
};
const int kIoCount = sizeof(kIoMessages) / sizeof(kIoMessages[0]);
} // namespace

TEST(ZErrorStatus, StartsWithoutError)
{
    ZErrorStatus status(kIoMessages, kIoCount);
    // No error is -1 because 0 is a real code, the first table entry.
    EXPECT_EQ(status.GetErrorCode(), -1);
    EXPECT_STREQ(status.GetErrorText(), "");
    EXPECT_EQ(status.GetErrorCount(), 11);
}

TEST(ZErrorStatus, CodesTextsAndClearing)
{
    ZErrorStatus status(kIoMessages, kIoCount);
    status.SetErrorCode(10);
    EXPECT_EQ(status.GetErrorCode(), 10);
    EXPECT_STREQ(status.GetErrorText(), "Stream options not set");

    status.SetErrorCodeWithText(0, "/tmp/scene.vyx");
    EXPECT_EQ(status.GetErrorCode(), 0);
    EXPECT_STREQ(status.GetErrorText(), "/tmp/scene.vyx");

    // Replaces only the text; code 0 from the call before stays.
    status.SetErrorText("more precise");
    EXPECT_EQ(status.GetErrorCode(), 0);
    EXPECT_STREQ(status.GetErrorText(), "more precise");

    // A later failure overwrites the earlier one; clearing returns to no error.
    status.SetErrorCode(3);
    EXPECT_STREQ(status.GetErrorText(), "File not opened");
    status.ClearError();
    EXPECT_EQ(status.GetErrorCode(), -1);
    EXPECT_STREQ(status.GetErrorText(), "");

    // A null detail text reads as the empty text.
    status.SetErrorCodeWithText(2, nullptr);
    EXPECT_EQ(status.GetErrorCode(), 2);
    EXPECT_STREQ(status.GetErrorText(), "");
    EXPECT_STREQ(status.GetErrorString(1), "File version is not supported yet");
}

TEST(ZErrorStatus, CodesOutsideTheTableGetAGenericText)
{
    // A null entry within the table reads as the empty text, unlike a code outside it.
    const char* const withNull[] = {"Error", nullptr};
    struct Case
    {
        const char* const* table;
        // A null table with count 3 and a real table with count -4 must both act as empty.
        int count;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {kIoMessages, kIoCount, 11, ZErrorStatus::kUnknownErrorText},
        {kIoMessages, kIoCount, 1000000, ZErrorStatus::kUnknownErrorText},
        {kIoMessages, kIoCount, -5, ZErrorStatus::kUnknownErrorText},
        {nullptr, 3, 0, ZErrorStatus::kUnknownErrorText},
        {withNull, 2, 1, ""},
        {withNull, 2, 0, "Error"},
        {withNull, -4, 0, ZErrorStatus::kUnknownErrorText},
    };
    for (const Case& c : cases)
    {
        ZErrorStatus status(c.table, c.count);
        status.SetErrorCode(c.code);
        EXPECT_EQ(status.GetErrorCode(), c.code);
        EXPECT_STREQ(status.GetErrorText(), c.text) << c.code;
        EXPECT_STREQ(status.GetErrorString(c.code), c.text) << c.code;
    }
}
