/* The toolkit's error stack: entries 0 to 18 hold errors oldest first, always followed by an
   entry of code 0; entry 20 takes the first error that finds them full. */
#include "tsqftk/tsqftk.h"

/* Records error codes in a fixed static array, so that reporting needs no memory even for
   ERR_NO_MEM. PushErrortsq fills the first entry of code 0, stamps it with the place last set by
   SetErrorPlacetsq and raises the pending flag. Toolkit functions test that flag to stop early, so
   an error keeps affecting later calls until ClearErrorstsq. The stack, flag and place are shared
   by all callers. */
static errorentrytsq errorstacktsq[TSQ_ERROR_STACK_SIZE + 1];
#define erroroverflowtsq (errorstacktsq[TSQ_ERROR_STACK_SIZE])
static uint8_t errorpendingtsq;
static uint32_t placetagtsq;
static int64_t placepositiontsq = -1;

void SetErrorPlacetsq(uint32_t tag, int64_t position)
{
    /* A negative position means no place and drops the tag too: a position of -5 is stored as tag
       0 and position -1. */
    placetagtsq = position < 0 ? 0 : tag;
    placepositiontsq = position < 0 ? -1 : position;
}

int64_t GetErrorPlacetsq(uint32_t* tag)
{
    if (tag) *tag = placetagtsq;
    return placepositiontsq;
}

static void PlaceEntrytsq(errorentrytsq* entry)
{
    /* The place is copied at the time of the push, so later changes to it do not alter recorded
       errors. */
    entry->tag = placetagtsq;
    entry->position = placepositiontsq;
}

/* The error code is the index, so the order must follow the code values from 0 to
   ERR_TOO_MANY_FILES, and a new code needs its text at the same position. */
static const char* const errortextstsq[] = {
    "NO_FTK_ERRORS: No errors are pending",
    "ERR_NO_MEM: Not enough memory to complete operation",
    "ERR_INVALID_ARG: The argument passed to the function is invalid.  Usually caused by a NULL pointer or "
    "an out of range numeric argument.",
    "ERR_INVALID_DATA: The structure passed as an argument to the function has invalid or out of range data "
    "in its fields.",
    "ERR_INVALID_CHUNK: An invalid chunk structure was encountered while reading the database. Usually "
    "caused by a corrupt database or file",
    "ERR_INVALID_DATABASE: The database passed as an argument has not be created yet.",
    "ERR_WRONG_DATABASE: The database passed as an argument is the wrong kind of database for this "
    "function.",
    "ERR_UNFOUND_CHUNK: The database is missing important file chunks needed to fill out the requested "
    "structure.  Usually caused by a corrupt database or file",
    "ERR_WRONG_OBJECT: The name passed to the functions exists, but is not the type of object asked for.  "
    "For example, asking for a mesh object with the GetCameraByNametsq function.",
    "ERR_NO_SUCH_FILE: The filename passed as an argument for reading does not exist",
    "ERR_INIT_FAILED: Failed to initialize structure passed as an argument",
    "ERR_OPENING_FILE: Could not open requested file",
    "ERR_CLOSING_FILE: Could not close requested file",
    "ERR_READING_FILE: Error occured while reading file",
    "ERR_CREATING_DATABASE: Error occured while creating database",
    "ERR_READING_DATABASE: Error occured while reading database",
    "ERR_WRITING_DATABASE: Error occured while writing database",
    "ERR_WRITING_FILE: Error occured while writing file",
    "ERR_STRING_TOO_LONG: String encountered in file, structure, or as an argument was longer than "
    "expected.  Possibly caused by an uninitialed pointer, corrupt file or database",
    "ERR_TOO_MANY_FILES: The toolkit has reached its maximum open file limit of 252 files.",
};

static const char nerrorstexttsq[] = "N_ERRORS: More errors were reported then could be recorded.";
static const char unknownerrortsq[] = "Unknown error code was encountered";

const char* GetErrorTexttsq(int32_t code)
{
    /* Codes outside the table fall through to a fixed text, so the result is never NULL. */
    if (code >= 0 && code <= ERR_TOO_MANY_FILES) return errortextstsq[code];
    if (code == N_ERRORS) return nerrorstexttsq;
    return unknownerrortsq;
}

void PushErrortsq(int32_t code)
{
    /* Code 0 marks a free entry and cannot be recorded as an error. */
    if (code == 0) return;
    errorpendingtsq = 1;
    /* The loop stops at entry 18 so that the closing 0 written after it still fits, in entry 19. */
    for (int i = 0; i < TSQ_ERROR_STACK_SIZE - 1; ++i)
    {
        if (errorstacktsq[i].code == 0)
        {
            errorstacktsq[i].code = code;
            errorstacktsq[i].text = GetErrorTexttsq(code);
            PlaceEntrytsq(&errorstacktsq[i]);
            errorstacktsq[i + 1].code = 0;
            return;
        }
    }
    /* The 20th error is kept here in full. The 21st turns the entry into N_ERRORS, which keeps the
       tag and position of the 20th. */
    if (erroroverflowtsq.code == 0)
    {
        erroroverflowtsq.code = code;
        erroroverflowtsq.text = GetErrorTexttsq(code);
        PlaceEntrytsq(&erroroverflowtsq);
    }
    else
    {
        erroroverflowtsq.code = N_ERRORS;
        erroroverflowtsq.text = nerrorstexttsq;
    }
}

void ClearErrorstsq(void)
{
    errorpendingtsq = 0;
    /* The place is forgotten too, so that later errors are not stamped with an old one. */
    SetErrorPlacetsq(0, -1);
    for (int i = 0; i < TSQ_ERROR_STACK_SIZE; ++i)
        errorstacktsq[i].code = 0;
}

void PrintErrorstsq(FILE* stream)
{
    if (!stream) return;
    /* Walking backwards prints the newest of these entries first. */
    for (int i = TSQ_ERROR_STACK_SIZE - 1; i >= 0; --i)
        if (errorstacktsq[i].code != 0) fprintf(stream, "%s\n", GetErrorTexttsq(errorstacktsq[i].code));
}

/* This is the live array, not a copy: later pushes and clears show through it. An entry's other
   fields mean something only while its code is not 0. */
errorentrytsq* GetErrorStacktsq(void) { return errorstacktsq; }

int IsErrorPendingtsq(void) { return errorpendingtsq != 0; }
