/*
 * Turns a tree of named fields and typed values into either binary records or indented text,
 * chosen by the mBinary flag. A caller opens a field, writes its values, may nest a block of
 * further fields, then closes it; mFieldOpen and mDepth track where it stands. A binary record
 * begins with a head whose end, value count and value length are unknown at first, so the head
 * goes out as zeros and is patched when the next record at that depth begins. Fast paths lay bytes
 * straight into the stream's buffer and fall back to the full path when they do not apply. Once an
 * error is recorded, Guard() stops further output.
 */
#include "sdk/io/ZVyxTokenWriter.h"

#include <cstring>

namespace vyxplugins_200602
{
using namespace ZVyxFormat;

namespace
{
const char kNotOpened[] = "Write field error : Field not opened";
const char kNullValue[] = "Write field error : NULL value";
const char kBlanks[] = "                                                                "; // 64
} // namespace

// mFieldOpen is 0 with no field open, 1 for an open field without values, and 1 + n after n
// values. The writers rely on this both to refuse stray values and to place separators in text.
void ZVyxTokenWriter::ResetState()
{
    mFieldOpen = 0;
    mDepth = 0;
    mIndent = 0;
    mWrapIndent = 0;
    mColumn = 0;
    std::memset(mPending, 0, sizeof mPending);
}

void ZVyxTokenWriter::CheckStream()
{
    // An error code of 0 or more is an error already recorded; it is kept, so the first cause is
    // not replaced by a later one.
    if (mErrors->GetErrorCode() >= 0) return;
    if (mStream->HasWriteError())
        mErrors->SetWriteFailure(mStream->GetWriteReason());
    else if (mStream->Tell() > kMaxPosition)
        mErrors->SetError(ZVyxErrorCodes::eNoSpace,
                          "No space left on device : a VYX file is limited to 4 GiB");
}

void ZVyxTokenWriter::WriteBlanks(size_t count)
{
    while (count > 0)
    {
        // The cap must not exceed the 64 characters of kBlanks. A count of 150 goes out as 64, 64
        // and 22.
        size_t n = count < 64 ? count : 64;
        mStream->Write(kBlanks, n);
        count -= n;
    }
}

// Fills in the 12 bytes at the start of the pending record: end, count and length. For a record
// begun at 100 with a 5-letter name and one 'I' value, the next record starts at 100 + 13 + 5 + 5
// = 123, so the head becomes 123, 1, 5.
void ZVyxTokenWriter::PatchPending(int depth, uint64_t end)
{
    Pending& p = mPending[depth];
    // A start of 0 means no record waits at this depth, as after ResetState or on entering a
    // block. Text output has no heads to fill.
    if (!mBinary || p.mStart == 0) return;
    p.mEnd = static_cast<uint32_t>(end);
    uint8_t head[12];
    Store32(head, p.mEnd, mSwap);
    Store32(head + 4, p.mCount, mSwap);
    Store32(head + 8, p.mLength, mSwap);
    mStream->Patch(p.mStart, head, 12);
}

void ZVyxTokenWriter::FieldWriteBegin(const char* name)
{
    if (!Guard()) return;
    if (mFieldOpen != 0)
        mErrors->SetError(ZVyxErrorCodes::eInvalidData, "Begin Field error last field not closed");
    if (!name)
    {
        mErrors->SetError(ZVyxErrorCodes::eInvalidData, kNullValue);
        return;
    }
    mFieldOpen = 1;
    size_t length = std::strlen(name);
    if (mBinary)
    {
        const char* start;
        int n = StoredNameLength(name, length, &start);
        if (n < 0)
        {
            mErrors->SetError(ZVyxErrorCodes::eInvalidData,
                              "Write field error : a field name is limited to 255 bytes");
            return;
        }
        // The position is both the end of the previous record at this depth and the start of the
        // new one. The patch must come before the assignment below, which overwrites the previous
        // record's count and length.
        uint64_t p = mStream->Tell();
        PatchPending(mDepth, p);
        mPending[mDepth] = Pending{p, 0, 0, 0};
        if (char* at = mStream->Claim(13 + size_t(n)))
        {
            // The record's head and name in one piece of the buffer.
            std::memset(at, 0, 12);
            at[12] = static_cast<char>(n);
            std::memcpy(at + 13, start, size_t(n));
        }
        else
        {
            uint8_t head[13] = {0};
            head[12] = static_cast<uint8_t>(n);
            mStream->Write(head, 13);
            mStream->Write(start, size_t(n));
        }
    }
    else
    {
        char stack[512];
        char* quoted = stack;
        ZVyxBytes heap;
        // A name of 509 bytes needs 512 and still uses the stack; one of 510 takes the heap.
        if (length + 3 > sizeof stack)
        {
            if (!heap.Reserve(length + 3))
            {
                mErrors->SetError(ZVyxErrorCodes::eNoSpace, nullptr);
                return;
            }
            quoted = heap.mData;
        }
        int n = QuoteAsciiName(name, length, quoted);
        if (n < 0)
        {
            mErrors->SetError(ZVyxErrorCodes::eInvalidData,
                              "Write field error : a field name holds a line end or a double quote");
            return;
        }
        WriteBlanks(size_t(mIndent) * 4);
        mStream->Write(quoted, size_t(n));
        mStream->Write(": ", 2);
        mWrapIndent = mColumn = mIndent * mIndent + 4;
    }
    CheckStream();
}

void ZVyxTokenWriter::FieldWriteBeginS(const char* name, const ZVyxKnownText* texts, int count)
{
    // The one-piece form writes no bytes of the field when it declines, so the full path can start
    // from the beginning and report whatever error applies.
    if (FieldWriteBeginSInline(name, texts, count)) return;
    FieldWriteBegin(name);
    for (int i = 0; i < count; ++i)
        WriteS(texts[i].mText, texts[i].mLength);
}

// Adds 13 bytes for the record start, the name, and 5 bytes plus the text for each value. A
// 1-letter name with texts of 4 and 0 bytes gives 13 + 1 + 9 + 5 = 28. A result of 0 sends the
// caller to the full path, so it sets no error here.
size_t ZVyxTokenWriter::MeasureFieldHeadS(const char* name, const ZVyxKnownText* texts, int count,
                                          size_t* nameLength)
{
    // A name that begins with a quote needs StoredNameLength to choose the bytes to store, which
    // only FieldWriteBegin calls.
    if (!name || name[0] == '"') return 0;
    *nameLength = std::strlen(name);
    if (*nameLength > size_t(kMaxNameLength)) return 0;
    uint64_t total = 13 + *nameLength;
    for (int i = 0; i < count; ++i)
    {
        if (!texts[i].mText || texts[i].mLength > kMaxPosition) return 0;
        total += 5 + texts[i].mLength;
    }
    return total > kMaxPosition ? 0 : size_t(total);
}

// Needs room for the full size from MeasureFieldHeadS and checks nothing itself. The 12 zero bytes
// are the head fields that PatchPending fills later.
void ZVyxTokenWriter::LayFieldHeadS(char* at, const char* name, size_t nameLength, const ZVyxKnownText* texts,
                                    int count)
{
    std::memset(at, 0, 12);
    at[12] = static_cast<char>(nameLength);
    std::memcpy(at + 13, name, nameLength);
    char* to = at + 13 + nameLength;
    for (int i = 0; i < count; ++i)
    {
        const char* text = texts[i].mText;
        const size_t length = texts[i].mLength;
        to[0] = 'S';
        // Lengths are laid unswapped, which is why the callers that write to the stream refuse a
        // swapped file.
        Store32(to + 1, static_cast<uint32_t>(length), false);
        // With mMaySplit false the search is skipped, so a text that does hold a separator would
        // be stored unsplit, unlike what WriteS does.
        const ptrdiff_t k = texts[i].mMaySplit ? FindNameSeparator(text, length) : -1;
        if (k < 0)
            std::memcpy(to + 5, text, length);
        else
            SplitNameAt(text, length, k, to + 5);
        to += 5 + length;
    }
}

size_t ZVyxTokenWriter::PrepareFieldHeadS(char* to, size_t room, const char* name, const ZVyxKnownText* texts,
                                          int count)
{
    size_t nameLength = 0;
    const size_t total = MeasureFieldHeadS(name, texts, count, &nameLength);
    if (total == 0 || total > room) return 0;
    LayFieldHeadS(to, name, nameLength, texts, count);
    return total;
}

bool ZVyxTokenWriter::FieldWriteBeginSInline(const char* name, const ZVyxKnownText* texts, int count)
{
    if (!mBinary || mSwap || mFieldOpen != 0 || !Guard()) return false;
    size_t nameLength = 0;
    const size_t total = MeasureFieldHeadS(name, texts, count, &nameLength);
    if (total == 0) return false;
    const uint64_t start = mStream->Tell();
    char* at = ClaimHead(start, total);
    if (!at) return false;
    LayFieldHeadS(at, name, nameLength, texts, count);
    // What remains after the 13-byte start and the name is the length of the values: 28 - 13 - 1 =
    // 14 in the example at MeasureFieldHeadS.
    OpenHead(start, total - 13 - nameLength, count);
    return true;
}

// The count must be the number of values laid in the head; it is recorded as given and ends up in
// the patched record.
bool ZVyxTokenWriter::FieldWriteBeginLaid(const char* head, size_t size, int count)
{
    // The size test comes before head[12] is read, and also turns away the 0 that
    // PrepareFieldHeadS returns when it could not lay a head.
    if (!mBinary || mSwap || mFieldOpen != 0 || !Guard() || size < 13) return false;
    const uint64_t start = mStream->Tell();
    char* at = ClaimHead(start, size);
    if (!at) return false;
    std::memcpy(at, head, size);
    // The name length is stored in a plain char; without the cast a length above 127 could read as
    // negative where char is signed.
    OpenHead(start, size - 13 - static_cast<unsigned char>(head[12]), count);
    return true;
}

char* ZVyxTokenWriter::ClaimHead(uint64_t start, size_t total)
{
    if (start + total > kMaxPosition) return nullptr;
    // The pending record is patched before the claim (a patch may flush the buffer); without
    // room the full path patches it again with the same bytes.
    PatchPending(mDepth, start);
    return mStream->Claim(total);
}

// Leaves the same state as FieldWriteBegin followed by count calls of WriteS, so more values can
// be added. It must run after ClaimHead, which still needs the old pending record.
void ZVyxTokenWriter::OpenHead(uint64_t start, size_t valuesLength, int count)
{
    mPending[mDepth] = Pending{start, 0, uint32_t(count), uint32_t(valuesLength)};
    mFieldOpen = 1 + count;
    CheckStream();
}

// Closing a binary field writes nothing: its head stays pending, because a block inside it and the
// next record's position decide its end.
void ZVyxTokenWriter::FieldWriteEnd()
{
    if (!Guard()) return;
    mFieldOpen = 0;
    if (!mBinary) mStream->Write("\n", 1);
    CheckStream();
}

void ZVyxTokenWriter::FieldWriteBlockBegin()
{
    if (!Guard()) return;
    if (mFieldOpen == 0)
    {
        mErrors->SetError(ZVyxErrorCodes::eInvalidData, kNotOpened);
        return;
    }
    // mDepth indexes mPending, so the deepest level allowed is kMaxDepth - 1.
    if (mDepth + 1 >= kMaxDepth)
    {
        mErrors->SetError(ZVyxErrorCodes::eInvalidData,
                          "Write field error : blocks are limited to 200 levels");
        return;
    }
    ++mDepth;
    // Clears what an earlier block left at this depth; otherwise the first field here would patch
    // that block's closing null record.
    mPending[mDepth] = Pending{0, 0, 0, 0};
    // The parent no longer counts as open, so that the fields inside the block can be opened.
    mFieldOpen = 0;
    ++mIndent;
    if (!mBinary) mStream->Write(" {\n", 3);
    CheckStream();
}

void ZVyxTokenWriter::FieldWriteBlockEnd()
{
    if (!Guard()) return;
    if (mDepth == 0)
    {
        mErrors->SetError(ZVyxErrorCodes::eInvalidData, "Write field error : no block is open");
        return;
    }
    // Must run before mDepth drops, since it patches the last field of this block. The parent is
    // patched later, so its end also covers the null record.
    if (mBinary) WriteNullRecord();
    --mDepth;
    --mIndent;
    if (!mBinary)
    {
        // The indent is already reduced, which puts the brace under the start of the field that
        // owns the block.
        WriteBlanks(size_t(mIndent) * 4);
        mStream->Write("}", 1);
    }
    CheckStream();
}

// Thirteen zero bytes, a record with no end, values or name, close a list of records. The null
// record then becomes the pending one, so a later record at the same depth would patch its zeros
// unless ForgetPending clears the entry first.
void ZVyxTokenWriter::WriteNullRecord()
{
    uint64_t p = mStream->Tell();
    PatchPending(mDepth, p);
    mPending[mDepth] = Pending{p, 0, 0, 0};
    static const uint8_t kNull[13] = {0};
    mStream->Write(kNull, 13);
}

void ZVyxTokenWriter::WriteBytes(const void* bytes, size_t count)
{
    if (!Guard()) return;
    mStream->Write(bytes, count);
    CheckStream();
}

bool ZVyxTokenWriter::CheckFieldOpen()
{
    if (mFieldOpen != 0) return true;
    mErrors->SetError(ZVyxErrorCodes::eInvalidData, kNotOpened);
    return false;
}

// The payload may be at most 8 bytes, the space in value after the letter. counted is the size
// added to the record's length and includes the letter, so an 'I' passes 4 and 5.
void ZVyxTokenWriter::AppendBinary(char letter, const void* payload, size_t payloadSize, uint32_t counted)
{
    uint8_t value[9];
    value[0] = static_cast<uint8_t>(letter);
    std::memcpy(value + 1, payload, payloadSize);
    // Reverses the payload and leaves the letter in place: for 4 bytes it exchanges value[1] with
    // value[4], then value[2] with value[3].
    if (mSwap && payloadSize > 1)
        for (size_t i = 0; i < payloadSize / 2; ++i)
        {
            uint8_t t = value[1 + i];
            value[1 + i] = value[payloadSize - i];
            value[payloadSize - i] = t;
        }
    mStream->Write(value, payloadSize + 1);
    Pending& p = mPending[mDepth];
    ++p.mCount;
    p.mLength += counted;
    ++mFieldOpen;
}

void ZVyxTokenWriter::AsciiValue(const char* text, size_t length, bool isString)
{
    int written = 0;
    // 2 or more means a value has already been written, so this one needs a separator.
    if (mFieldOpen >= 2)
    {
        if (isString)
        {
            mStream->Write(", ", 2);
            written += 2;
        }
        else
        {
            mStream->Write(",", 1);
            written += 1;
        }
    }
    if (isString) mStream->Write("\"", 1);
    mStream->Write(text, length);
    if (isString) mStream->Write("\"", 1);
    // The count covers separator and quotes for the wrap column: a second value "ab" counts 2 + 2
    // + 2 = 6.
    written += int(length) + (isString ? 2 : 0);
    AsciiValueWritten(written);
}

void ZVyxTokenWriter::AsciiNumber(char* text, int length)
{
    // text[0] is free for the separator, so that the value goes out in one piece.
    int written = length;
    // The number begins at text + 1. For -12 as a second value, length is 3 and the four
    // characters ,-12 go out from text[0].
    char* from = text + 1;
    if (mFieldOpen >= 2)
    {
        text[0] = ',';
        from = text;
        ++written;
    }
    mStream->Write(from, size_t(written));
    AsciiValueWritten(written);
}

void ZVyxTokenWriter::AsciiValueWritten(int written)
{
    ++mFieldOpen;
    mColumn += written;
    // The break comes after the value that passes the column, so values are never split and the
    // next line begins with the separator of the following value.
    if (mColumn > kAsciiWrapColumn)
    {
        mStream->Write("\n", 1);
        WriteBlanks(size_t(mWrapIndent));
        mColumn = mWrapIndent;
    }
}

// Reached when AppendInline declines: text output, swapped bytes, no open field, an error, the
// size limit or no room in the buffer. The same holds for the other Slow writers.
void ZVyxTokenWriter::WriteCSlow(char value)
{
    if (!Guard()) return;
    CheckFieldOpen();
    if (mBinary)
        AppendBinary('C', &value, 1, 2);
    else
        AsciiValue(&value, 1, false);
    CheckStream();
}

void ZVyxTokenWriter::WriteISlow(int32_t value)
{
    if (!Guard()) return;
    CheckFieldOpen();
    if (mBinary)
        AppendBinary('I', &value, 4, 5);
    else
    {
        // One byte more than the number needs, for the separator that AsciiNumber may put in
        // front.
        char text[kNumberTextSize + 1];
        AsciiNumber(text, FormatInt(text + 1, value));
    }
    CheckStream();
}

void ZVyxTokenWriter::WriteLSlow(int64_t value)
{
    if (!Guard()) return;
    CheckFieldOpen();
    if (mBinary)
        AppendBinary('L', &value, 8, 9);
    else
    {
        char text[kNumberTextSize + 1];
        AsciiNumber(text, FormatInt(text + 1, value));
    }
    CheckStream();
}

// Floats have no inline form, so each one takes this path.
void ZVyxTokenWriter::WriteF(float value)
{
    if (!Guard()) return;
    CheckFieldOpen();
    if (mBinary)
        AppendBinary('F', &value, 4, 5);
    else
    {
        char text[kNumberTextSize + 1];
        AsciiNumber(text, FormatFloat(text + 1, value));
    }
    CheckStream();
}

void ZVyxTokenWriter::WriteDSlow(double value)
{
    if (!Guard()) return;
    if (mFieldOpen == 0) mErrors->SetError(ZVyxErrorCodes::eInvalidData, kNotOpened);
    if (mBinary)
        AppendBinary('D', &value, 8, 9);
    else
    {
        char text[kNumberTextSize + 1];
        AsciiNumber(text, FormatDouble(text + 1, value));
    }
    CheckStream();
}

// Counts the values into the record before their bytes exist, so the caller must fill all *got of
// them. *got may be less than max, and WriteEach then asks again.
char* ZVyxTokenWriter::ClaimValues(size_t item, size_t max, size_t* got)
{
    *got = 0;
    if (!mBinary || mSwap || mFieldOpen == 0 || !Guard()) return nullptr;
    // Values past the 4 GiB mark go one by one, which reports it.
    const uint64_t position = mStream->Tell();
    // With 20 bytes left and 9-byte items, 2 fit.
    const uint64_t fit = position < kMaxPosition ? (kMaxPosition - position) / item : 0;
    if (fit < max) max = size_t(fit);
    char* at = mStream->ClaimItems(item, max, got);
    if (!at) return nullptr;
    Pending& p = mPending[mDepth];
    p.mCount += uint32_t(*got);
    p.mLength += uint32_t(item * *got);
    mFieldOpen += int(*got);
    return at;
}

void ZVyxTokenWriter::WriteRun(const ZVyxValueRun& run)
{
    const char* bytes = run.GetBytes();
    const size_t size = run.GetSize();
    // An empty run returns before any check, so it sets no error even when no field is open.
    if (size == 0) return;
    // A run is already laid out as the file needs it, so it is copied whole. In the other cases
    // the loop below replays it through the typed writers, which swap, format or report errors.
    if (mBinary && !mSwap && mFieldOpen != 0 && Guard() && mStream->Tell() + size <= kMaxPosition)
    {
        mStream->Write(bytes, size);
        Pending& p = mPending[mDepth];
        p.mCount += run.GetCount();
        p.mLength += uint32_t(size);
        mFieldOpen += int(run.GetCount());
        CheckStream();
        return;
    }
    for (size_t at = 0; at < size;)
    {
        const char letter = bytes[at];
        const char* payload = bytes + at + 1;
        int32_t i;
        int64_t l;
        double d;
        switch (letter)
        {
        case 'C':
            WriteC(payload[0]);
            break;
        case 'I':
            // The payload follows a one-byte letter and may be unaligned, so it is copied rather
            // than read through a pointer.
            std::memcpy(&i, payload, 4);
            WriteI(i);
            break;
        case 'L':
            std::memcpy(&l, payload, 8);
            WriteL(l);
            break;
        case 'D':
            std::memcpy(&d, payload, 8);
            WriteD(d);
            break;
        default:
            return; // a run holds only the four letters above
        }
        // The step has to match what Put laid down: letter and payload, 2 bytes for 'C', 5 for 'I'
        // and 9 for 'L' and 'D'.
        at += size_t(ValueHeadSize(letter));
    }
}

void ZVyxTokenWriter::WriteS(const char* text, size_t length)
{
    if (!Guard()) return;
    if (!text)
    {
        mErrors->SetError(ZVyxErrorCodes::eInvalidData, kNullValue);
        return;
    }
    if (mBinary)
    {
        // Keeps 5 + length, which is added to the record's length below, within the position
        // limit.
        if (length > kMaxPosition - 5)
        {
            mErrors->SetError(ZVyxErrorCodes::eInvalidData,
                              "Write field error : a string is limited to 4 GiB");
            return;
        }
        CheckFieldOpen();
        // Head and text in one piece of the buffer when they fit: the same bytes as below.
        const ptrdiff_t k = FindNameSeparator(text, length);
        char* at = mFieldOpen != 0 && mStream->Tell() + 5 + length <= kMaxPosition ? mStream->Claim(5 + length) : nullptr;
        if (at)
        {
            at[0] = 'S';
            Store32(at + 1, static_cast<uint32_t>(length), mSwap);
            if (k < 0)
                std::memcpy(at + 5, text, length);
            else
                SplitNameAt(text, length, k, at + 5);
        }
        else
        {
            uint8_t head[5];
            head[0] = 'S';
            Store32(head + 1, static_cast<uint32_t>(length), mSwap);
            mStream->Write(head, 5);
            if (k < 0)
                mStream->Write(text, length);
            else
            {
                static const char kSeparator[2] = {0x00, 0x01};
                // The part after the separator is stored first. For Model::Cube, k is 5 and the
                // length 11: 4 bytes of Cube, the two separator bytes, then 5 of Model. The total
                // is still 11, so the length in the head holds.
                mStream->Write(text + k + 2, length - size_t(k) - 2);
                mStream->Write(kSeparator, 2);
                mStream->Write(text, size_t(k));
            }
        }
        Pending& p = mPending[mDepth];
        ++p.mCount;
        p.mLength += static_cast<uint32_t>(5 + length);
        ++mFieldOpen;
        // A claim inside the buffer and under the 4 GiB mark leaves nothing to check.
        if (at) return;
    }
    else
    {
        if (!IsAsciiWritableString(text, length))
        {
            // The text form has no escapes: such a string could not be read back.
            mErrors->SetError(ZVyxErrorCodes::eInvalidData,
                              "Write field error : a string holds a double quote or a line end");
            return;
        }
        CheckFieldOpen();
        AsciiValue(text, length, true);
    }
    CheckStream();
}

// Null data is refused even for a count of 0. A text file gives false without recording an error,
// so the caller must check the result.
bool ZVyxTokenWriter::WriteR(const void* data, int64_t count)
{
    if (!Guard()) return false;
    if (!data || count < 0)
    {
        mErrors->SetError(ZVyxErrorCodes::eInvalidData, kNullValue);
        return false;
    }
    if (!mBinary) return false;
    if (!WriteRawHead(uint64_t(count))) return false;
    mStream->Write(data, size_t(count));
    CheckStream();
    return mErrors->GetErrorCode() < 0;
}

// Adds all count bytes to the record's length in advance. The caller must then send exactly that
// many through WriteRawBytes, or the patched head will not match the data.
bool ZVyxTokenWriter::WriteRawHead(uint64_t count)
{
    if (!Guard() || !mBinary) return false;
    if (!CheckFieldOpen()) return false;
    if (count > kMaxPosition - 5)
    {
        mErrors->SetError(ZVyxErrorCodes::eInvalidData, "Write field error : raw data is limited to 4 GiB");
        return false;
    }
    uint8_t head[5];
    head[0] = 'R';
    Store32(head + 1, static_cast<uint32_t>(count), mSwap);
    mStream->Write(head, 5);
    Pending& p = mPending[mDepth];
    ++p.mCount;
    p.mLength += static_cast<uint32_t>(5 + count);
    ++mFieldOpen;
    CheckStream();
    return mErrors->GetErrorCode() < 0;
}

// Does not touch the record's count or length, which WriteRawHead has already raised; the data may
// therefore come in several pieces.
void ZVyxTokenWriter::WriteRawBytes(const void* data, size_t count)
{
    if (!Guard()) return;
    mStream->Write(data, count);
    CheckStream();
}

void ZVyxTokenWriter::WriteComment(const char* text)
{
    // Guard() is also false without a stream but stays silent, so this case is tested first to
    // report it.
    if (!mStream)
    {
        mErrors->SetError(ZVyxErrorCodes::eNotOpened, nullptr);
        return;
    }
    if (!Guard() || mBinary) return;
    WriteBlanks(size_t(mIndent) * 4);
    // A null or empty text leaves out the semicolon and gives a blank line.
    if (text && *text)
    {
        mStream->Write(";", 1);
        // A line end would end the comment and turn the rest into fields.
        for (const char* p = text; *p; ++p)
        {
            char c = (*p == '\n' || *p == '\r') ? ' ' : *p;
            mStream->Write(&c, 1);
        }
    }
    mStream->Write("\n", 1);
    CheckStream();
}
} // namespace vyxplugins_200602
