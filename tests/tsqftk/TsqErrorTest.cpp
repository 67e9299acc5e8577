/*
 * Checks the error stack shared by the library's calls: codes are pushed, read back with their
 * texts, printed and cleared. Entries 0 to 18 hold the first nineteen codes, entry 19 stays zero,
 * and entry 20 records the overflow. While a code is pending, opening a file is refused, so a test
 * that goes on after an expected failure has to clear the stack first.
 */
#include "TsqTestSupport.h"

#include <algorithm>
#include <cstdio>

using namespace tsqtest;

namespace
{
class TsqErrors : public TsqTest
{
};

std::string PrintedErrors() { return Printed(PrintErrorstsq); }
} // namespace

TEST_F(TsqErrors, TextsAreTheToolkitsOwn)
{
    // The texts are compared character for character, so a change in wording or spacing on one
    // side must be made on the other. Codes 20, 21, 23 and -1 share the text for unknown codes,
    // while 22, which lies among them, has its own.
    struct
    {
        int code;
        const char* text;
    } table[] = {
        {0, "NO_FTK_ERRORS: No errors are pending"},
        {1, "ERR_NO_MEM: Not enough memory to complete operation"},
        {2, "ERR_INVALID_ARG: The argument passed to the function is invalid.  Usually caused by a NULL "
            "pointer or an out of range numeric argument."},
        {3, "ERR_INVALID_DATA: The structure passed as an argument to the function has invalid or out of "
            "range data in its fields."},
        {4, "ERR_INVALID_CHUNK: An invalid chunk structure was encountered while reading the database. "
            "Usually caused by a corrupt database or file"},
        {5, "ERR_INVALID_DATABASE: The database passed as an argument has not be created yet."},
        {6, "ERR_WRONG_DATABASE: The database passed as an argument is the wrong kind of database for this "
            "function."},
        {7, "ERR_UNFOUND_CHUNK: The database is missing important file chunks needed to fill out the "
            "requested structure.  Usually caused by a corrupt database or file"},
        {8, "ERR_WRONG_OBJECT: The name passed to the functions exists, but is not the type of object asked "
            "for.  For example, asking for a mesh object with the GetCameraByNametsq function."},
        {9, "ERR_NO_SUCH_FILE: The filename passed as an argument for reading does not exist"},
        {10, "ERR_INIT_FAILED: Failed to initialize structure passed as an argument"},
        {11, "ERR_OPENING_FILE: Could not open requested file"},
        {12, "ERR_CLOSING_FILE: Could not close requested file"},
        {13, "ERR_READING_FILE: Error occured while reading file"},
        {14, "ERR_CREATING_DATABASE: Error occured while creating database"},
        {15, "ERR_READING_DATABASE: Error occured while reading database"},
        {16, "ERR_WRITING_DATABASE: Error occured while writing database"},
        {17, "ERR_WRITING_FILE: Error occured while writing file"},
        {18, "ERR_STRING_TOO_LONG: String encountered in file, structure, or as an argument was longer than "
             "expected.  Possibly caused by an uninitialed pointer, corrupt file or database"},
        {19, "ERR_TOO_MANY_FILES: The toolkit has reached its maximum open file limit of 252 files."},
        {20, "Unknown error code was encountered"},
        {21, "Unknown error code was encountered"},
        {22, "N_ERRORS: More errors were reported then could be recorded."},
        {23, "Unknown error code was encountered"},
        {-1, "Unknown error code was encountered"},
    };
    for (auto& row : table)
        EXPECT_STREQ(GetErrorTexttsq(row.code), row.text) << row.code;
}

TEST_F(TsqErrors, CodeZeroChangesNothing)
{
    PushErrortsq(0);
    EXPECT_FALSE(IsErrorPendingtsq());
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(TsqErrors, TwentiethPushOverflowsAndLaterOnesGiveNErrors)
{
    errorentrytsq* stack = GetErrorStacktsq();
    // Code i lands in entry i - 1, so after nineteen pushes entry 18 holds 19.
    for (int i = 1; i <= 19; ++i)
        PushErrortsq(i);
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(stack[i].code, i + 1);
    EXPECT_EQ(stack[19].code, 0);
    EXPECT_EQ(stack[20].code, 0);
    // The twentieth code passes over entry 19 and is stored in entry 20 as it is. The pushes after
    // it turn entry 20 into N_ERRORS and leave the first nineteen entries alone.
    PushErrortsq(ERR_READING_FILE);
    EXPECT_EQ(stack[20].code, ERR_READING_FILE);
    EXPECT_STREQ(stack[20].text, GetErrorTexttsq(ERR_READING_FILE));
    PushErrortsq(ERR_NO_MEM);
    PushErrortsq(ERR_NO_MEM);
    EXPECT_EQ(stack[20].code, N_ERRORS);
    EXPECT_EQ(stack[19].code, 0);
    EXPECT_EQ(stack[18].code, 19);
}

TEST_F(TsqErrors, PrintsNewestFirstWithoutTheOverflowEntry)
{
    PushErrortsq(ERR_INVALID_CHUNK);
    PushErrortsq(ERR_READING_DATABASE);
    PushErrortsq(ERR_CREATING_DATABASE);
    EXPECT_EQ(PrintedErrors(), std::string(GetErrorTexttsq(14)) + "\n" + GetErrorTexttsq(15) + "\n" +
                                   GetErrorTexttsq(4) + "\n");
    // With the three above this makes 33 pushes, yet only the nineteen ordinary entries are
    // printed, one line each. Entry 20 holds N_ERRORS by now and must not show.
    for (int i = 0; i < 30; ++i)
        PushErrortsq(ERR_NO_MEM);
    std::string all = PrintedErrors();
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 19);
    EXPECT_EQ(all.find("N_ERRORS"), std::string::npos);
}

TEST_F(TsqErrors, ClearLowersTheFlagButKeepsTheOverflowEntry)
{
    for (int i = 0; i < 20; ++i)
        PushErrortsq(ERR_NO_MEM);
    ASSERT_EQ(GetErrorStacktsq()[20].code, ERR_NO_MEM);
    // Entry 20 survives the clear. In the second round nineteen codes fill the ordinary entries,
    // and the twentieth finds entry 20 taken, which gives N_ERRORS at once instead of
    // ERR_READING_FILE.
    ClearErrorstsq();
    EXPECT_FALSE(IsErrorPendingtsq());
    EXPECT_TRUE(ErrorCodes().empty());
    EXPECT_EQ(GetErrorStacktsq()[20].code, ERR_NO_MEM);
    for (int i = 0; i < 20; ++i)
        PushErrortsq(ERR_READING_FILE);
    EXPECT_EQ(GetErrorStacktsq()[20].code, N_ERRORS);
}

TEST_F(TsqErrors, ClearedStackLetsLaterCallsWorkAgain)
{
    PushErrortsq(ERR_NO_MEM);
    // The refused open adds ERR_INIT_FAILED on top of the pending code. The same call succeeds
    // once the stack is clear.
    EXPECT_EQ(OpenFiletsq(PathOf("a.tsq").c_str(), "wb"), nullptr);
    EXPECT_TRUE(HasError(ERR_INIT_FAILED));
    ClearErrorstsq();
    filetsq* f = OpenFiletsq(PathOf("a.tsq").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    CloseFiletsq(f);
    EXPECT_FALSE(IsErrorPendingtsq());
}
