/*
 * Writes, finds, checks and closes the sections of a file. A binary section closed here ends in a
 * null record, a check block, padding and a footer. FindSections walks the footers from the file's
 * end back and fills mSectionStarts and mSectionVersions, which run in step and share the section
 * number as index. OpenSection parses one section and tests its identity fields against the check
 * block, CreateSection starts a new one for writing, and CloseSection ends both kinds.
 * mCurrentSection is negative while no section is open, and opening, creating or removing a
 * section is refused until then.
 */
#include "sdk/io/ZVyx.h"
#include "sdk/io/ZVyxChainedStream.h"

// Sections of a binary file: identity fields, check blocks and the footers that chain them.
#include <cstdio>
#include <cstring>
#include <utility>

using namespace vyxplugins_200602_ZBaselib;

namespace vyxplugins_200602
{
using namespace ZVyxFormat;

// Both the id and the time text come from mTimeStamp, and WriteSectionEnd makes the check block
// from it again. It must not change between the two calls, or the check block would not belong to
// the fields stored here.
void ZVyx::WriteIdentityFields()
{
    // A text file gets no FileId because it has no check block to be tested against.
    if (mBinary)
    {
        uint8_t id[16];
        MakeFileId(mTimeStamp, id);
        FieldWriteNamedR("FileId", id, 16);
    }
    char text[96];
    FormatCreationTime(mTimeStamp, text);
    FieldWriteNamedS("CreationTime", text);
    FieldWriteNamedS("Creator", kCreator);
}

void ZVyx::WriteFooter(uint64_t distance, int version)
{
    static const uint8_t kZeros[16] = {0};
    uint64_t position = mStream->Tell();
    // The padding is 1 to 16 bytes and never 0: at position 1000 it is 8, at 1008, already a
    // multiple of 16, it is a full 16. WriteSectionEnd and CheckSectionEnd compute the same gap,
    // so all three must change together.
    mWriter.WriteBytes(kZeros, 16 - size_t(position % 16));
    uint8_t footer[kFooterBlockSize] = {0};
    Store32(footer, static_cast<uint32_t>(distance), mSwap);
    Store32(footer + 4, static_cast<uint32_t>(version), mSwap);
    mWriter.WriteBytes(footer, sizeof footer);
    mWriter.WriteBytes(kFooterMagic, 16);
}

void ZVyx::WriteSectionEnd()
{
    // An error that is already set is kept, since the first reason tells more than the open block
    // it may have caused.
    if (mWriter.GetDepth() != 0 && GetLastErrorID() < 0)
        mStatus.SetErrorCodeWithText(eInvalidData, "Write field error : a block is still open");
    if (!mWriter.Guard()) return;
    // The null record closes the field list and the check block must follow it directly:
    // CheckIdentityFields reads its 16 bytes from where the parser stopped.
    mWriter.WriteNullRecord();
    uint8_t check[16];
    MakeCheckBlock(mTimeStamp, check);
    mWriter.WriteBytes(check, 16);
    uint64_t position = mStream->Tell();
    // This is where the footer will stand once WriteFooter has padded. With position 1000 and a
    // section start of 512, footerStart is 1008 and the distance 496, from which ReadFooter gets
    // back 1008 - 496 = 512.
    uint64_t footerStart = position + (16 - position % 16);
    uint64_t start = mSectionStarts[uint32_t(mCurrentSection)];
    // The main section stores distance 0, which ReadFooter takes as the end of the chain.
    WriteFooter(mCurrentSection == 0 ? 0 : footerStart - start, mSectionVersions[uint32_t(mCurrentSection)]);
}

// --- Sections ------------------------------------------------------------------------------------

int ZVyx::ReadFooter(uint64_t end, uint64_t* start, int* version)
{
    // Gives 1 for a footer, 0 when there is none and -1 when its distance cannot be right. This
    // test also keeps the subtraction below from wrapping around in a very short file.
    if (end < kFooterSize + end % 16) return 0;
    // Footers are looked for at a multiple of 16, so up to 15 bytes after the last boundary are
    // passed over.
    uint64_t at = end - end % 16 - kFooterSize;
    uint8_t footer[kFooterSize];
    if (!mStream->ReadAt(at, footer, sizeof footer) ||
        std::memcmp(footer + kFooterBlockSize, kFooterMagic, 16) != 0)
        return 0;
    uint32_t distance = Load32(footer, mSwap);
    *version = static_cast<int>(Load32(footer + 4, mSwap));
    if (distance == 0)
    {
        *start = 0;
        return 1;
    }
    // A start before the file or before the first section would send the walk outside the
    // sections, so it is reported as damage and not as a missing footer.
    if (distance > at || (CountOf(mSectionStarts) && at - distance < mSectionStarts[0])) return -1;
    *start = at - distance;
    return 1;
}

bool ZVyx::FindSections(uint64_t start)
{
    mSectionStarts.Empty();
    mSectionVersions.Empty();
    // The first section goes in before the walk because ReadFooter compares against
    // mSectionStarts[0]. Its version is provisional until the main section's own footer supplies
    // one.
    mSectionStarts.Add(start);
    mSectionVersions.Add(mFileVersion);
    if (!mBinary) return true;
    uint64_t end = mStream->GetSize();
    for (;;)
    {
        uint64_t sectionStart = 0;
        int version = 0;
        int found = ReadFooter(end, &sectionStart, &version);
        if (found < 0)
        {
            char text[128];
            std::snprintf(text, sizeof text,
                          "File is corrupted : the footer at byte %llu points before the first section",
                          (unsigned long long)(end - end % 16 - kFooterSize));
            mStatus.SetErrorCodeWithText(eCorrupted, text);
            return false;
        }
        // A missing footer ends the walk without an error, so a file without footers still opens
        // with its first section alone.
        if (found == 0 || (sectionStart >= end && sectionStart != 0)) break;
        if (sectionStart == 0)
        {
            if (version > 0) mSectionVersions[0] = version;
            break;
        }
        // Found from the last section back: appended here, put in file order at the end.
        if (mSectionStarts.Add(sectionStart) < 0 || mSectionVersions.Add(version ? version : 4000) < 0)
        {
            mStatus.SetErrorCode(eReadError);
            return false;
        }
        // A section starts where the footer before it ends, so its start serves as the next end to
        // search from. A nonzero distance puts each start below its footer, so end keeps falling
        // and the loop must finish.
        end = sectionStart;
    }
    // Entry 0 is already in place and only the rest is turned round: main, third, second, first
    // becomes main, first, second, third. With a single entry j is 0 and nothing is swapped.
    for (uint32_t i = 1, j = CountOf(mSectionStarts) - 1; i < j; ++i, --j)
    {
        std::swap(mSectionStarts[i], mSectionStarts[j]);
        std::swap(mSectionVersions[i], mSectionVersions[j]);
    }
    // Reading the footers moved the stream, so it is put back at the first section.
    mStream->Seek(mSectionStarts[0]);
    return true;
}

int ZVyx::GetSectionVersion(int index) const
{
    if (index < 0 || uint32_t(index) >= CountOf(mSectionVersions)) return 0;
    return mSectionVersions[uint32_t(index)];
}

bool ZVyx::OpenSection(int index)
{
    if (mCurrentSection >= 0) return false;
    if (index < 0 || uint32_t(index) >= CountOf(mSectionStarts) || !mStream)
    {
        mStatus.SetErrorCode(eSectionNotFound);
        return false;
    }
    mCurrentSection = index;
    // The main section is parsed once and its parser reused on later openings, which therefore
    // skip the identity check.
    if (index == 0 && mKeptMain)
        mRoot = mCurrent = mKeptMain;
    else
    {
        // A section may run up to the start of the next one, and the last one up to the end of the
        // data.
        uint64_t limit = uint32_t(index) + 1 < CountOf(mSectionStarts) ? mSectionStarts[uint32_t(index) + 1]
                                                                       : mStream->GetSize();
        ZVyxFieldParser* parser = new ZVyxFieldParser(mStream.get(), &mSink, mSectionStarts[uint32_t(index)],
                                                      limit, mBinary, mSwap, nullptr, 1);
        mRoot = mCurrent = parser;
        // The parse's own reason for refusing the section, when it gives one, is kept.
        bool ok = parser && parser->Parse();
        if (ok && mBinary) ok = CheckIdentityFields(index);
        // A text that ends inside a block was cut short.
        if (ok && !mBinary && parser->RefuseUnclosedBlock()) ok = false;
        if (!ok)
        {
            // The start is fetched before the state is reset, since the message below still needs
            // it.
            const uint64_t start = mSectionStarts[uint32_t(index)];
            ResetSectionState();
            if (mStatus.GetErrorCode() != eCorrupted)
            {
                char text[128];
                std::snprintf(text, sizeof text, "File is corrupted : section %d at byte %llu cannot be read",
                              index, (unsigned long long)start);
                mStatus.SetErrorCodeWithText(eCorrupted, text);
            }
            return false;
        }
        // The parser is kept only after every check has passed, so a refused main section is
        // parsed anew next time.
        if (index == 0) mKeptMain = parser;
    }
    // This runs for a kept main section too: ReadPasswordField sets mProtected again, so a
    // password accepted during an earlier opening does not carry over.
    if (mBinary && !ReadPasswordField())
    {
        ResetSectionState();
        mStatus.SetErrorCodeWithText(eCorrupted, "File is corrupted : the password field holds no text");
        return false;
    }
    mSectionWritten = 0;
    return true;
}

bool ZVyx::CheckIdentityFields(int index)
{
    uint8_t id[16] = {0};
    bool hasId = false, hasTime = false;
    if (FieldReadBegin("FileId"))
    {
        int count = 0;
        const void* bytes = FieldReadR(&count);
        // A FileId shorter than 16 bytes leaves the id all zero but still counts as present, so
        // the check block decides.
        if (bytes && count >= 16) std::memcpy(id, bytes, 16);
        hasId = true;
        FieldReadEnd();
    }
    else if (FieldReadBegin("Source"))
    {
        size_t length = 0;
        const char* text = mCurrent->PeekStringBytes(&length);
        // Source stands in for a missing FileId: its first 16 bytes are used, and a shorter text
        // is filled up with zeros.
        if (text) std::memcpy(id, text, length < 16 ? length : 16);
        hasId = true;
        FieldReadEnd();
    }
    if (FieldReadBegin("CreationTime"))
    {
        size_t length = 0;
        const char* text = mCurrent->PeekStringBytes(&length);
        ParseCreationTime(text ? text : "", text ? length : 0, mTimeStamp);
        hasTime = true;
        FieldReadEnd();
    }
    uint8_t check[16];
    // The parser's end position lies just behind the closing null record, where the check block is
    // expected.
    const uint64_t at = mRoot->GetEndPosition();
    mStream->Seek(at);
    size_t n = mStream->Read(check, 16);
    // Each refusal says which part of the section's identity is damaged and where.
    char text[200];
    // An empty text means no fault was found; whatever the branches below put into it becomes the
    // error.
    text[0] = 0;
    if (hasId && hasTime)
    {
        if (n < 16)
            std::snprintf(text, sizeof text,
                          "File is corrupted : the check block of section %d is cut short at byte %llu",
                          index, (unsigned long long)(at + n));
        else if (!VerifyCheckBlock(id, mTimeStamp, check))
            std::snprintf(text, sizeof text,
                          "File is corrupted : the check block of section %d at byte %llu does not match its "
                          "identity fields",
                          index, (unsigned long long)at);
        else
            CheckSectionEnd(index, at + 16, text, sizeof text);
    }
    else if (hasId || hasTime)
        std::snprintf(text, sizeof text,
                      "File is corrupted : section %d at byte %llu holds field \"%s\" without \"%s\"", index,
                      (unsigned long long)mSectionStarts[uint32_t(index)], hasId ? "FileId" : "CreationTime",
                      hasId ? "CreationTime" : "FileId");
    else if (uint32_t(index) + 1 == CountOf(mSectionStarts) && n > 0)
        std::snprintf(
            text, sizeof text,
            "File is corrupted : bytes follow the last section at byte %llu, which has no identity fields",
            (unsigned long long)at);
    // Without either field the section passes, unless it is the last one and bytes follow it.
    if (!text[0]) return true;
    mStatus.SetErrorCodeWithText(eCorrupted, text);
    return false;
}

void ZVyx::CheckSectionEnd(int index, uint64_t checkEnd, char* text, size_t room)
{
    // Bytes after a check block are its padding and footer; a file that ends right after the
    // check block has no footer, as older writers made them.
    const uint64_t footerEnd = checkEnd + (16 - checkEnd % 16) + kFooterSize;
    const uint64_t size = mStream->GetSize();
    // The three accepted or refused sizes hang on the padding rule: with checkEnd at 1000 the
    // footer starts at 1008, and a size from 1001 up to just below footerEnd is a cut footer.
    if (size == checkEnd) return;
    if (size < footerEnd)
    {
        std::snprintf(
            text, room,
            "File is corrupted : the file ends at byte %llu, inside the footer of section %d that ends "
            "at byte %llu",
            (unsigned long long)size, index, (unsigned long long)footerEnd);
        return;
    }
    // The sections are found from the file's end: bytes after the last one found are a later
    // section cut short. A file may end after any section, so what is whole is still read.
    if (uint32_t(index) + 1 != CountOf(mSectionStarts) || size == footerEnd) return;
    char note[200];
    std::snprintf(note, sizeof note,
                  "The file is cut short: it ends at byte %llu inside section %d, which starts at byte %llu; "
                  "section %d and any after it are missing",
                  (unsigned long long)size, index + 1, (unsigned long long)footerEnd, index + 1);
    // Only a note is stored and text stays empty, so the caller accepts this section although
    // later ones are lost.
    mMissingSections = note;
}

void ZVyx::CloseSection()
{
    if (mSectionWritten == 1)
    {
        if (mBinary && mCurrentSection >= 0 && mStream) WriteSectionEnd();
    }
    else if (mBinary && !mEnciphered && mOpenMode == 2 && mCurrentSection == 0 &&
             CountOf(mSectionStarts) == 1 && mRoot && mRoot->GetEndPosition() == mStream->GetSize())
    {
        // A section that was only read is rewritten just here, and only if it is the sole one and
        // ends exactly at the file's end, so no later data can be overwritten.
        mRoot->Rewind();
        if (mRoot->FindEntry("FileId") < 0 && mRoot->FindEntry("Source") < 0 &&
            mRoot->FindEntry("CreationTime") < 0)
        {
            // An old file without identity fields gets them, its check block and its footer,
            // written over its closing null record.
            mSectionWritten = 1;
            mWriter.Attach(mStream.get(), &mSink);
            mWriter.SetEncoding(true, mSwap);
            mWriter.ResetState();
            // Starting on the old null record makes the new fields part of the same list;
            // WriteSectionEnd then writes a new null record behind them.
            mStream->Seek(mStream->GetSize() - kNullRecordSize);
            WriteIdentityFields();
            WriteSectionEnd();
        }
    }
    ResetSectionState();
}

bool ZVyx::CreateSection(bool replaceLast)
{
    if (!mBinary || mCurrentSection >= 0 || !mTopStream || !mTopStream->IsOpen()) return false;
    mWriter.Attach(mStream.get(), &mSink);
    mWriter.SetEncoding(true, mSwap);
    mWriter.ResetState();
    bool replaced = false;
    if (mOpenMode == 2 && !mEnciphered)
    {
        uint64_t size = mStream->GetSize();
        uint64_t start = 0;
        int version = 0;
        int found = ReadFooter(size, &start, &version);
        if (found > 0 && replaceLast && start != 0 && CountOf(mSectionStarts) >= 2)
        {
            // The file is cut at the last section's start, and the new section takes over its
            // index. The seek is needed because SetSize leaves the stream's position alone.
            if (!mStream->SetSize(start)) return false;
            mStream->Seek(start);
            mCurrentSection = int(CountOf(mSectionStarts) - 1);
            mSectionVersions[uint32_t(mCurrentSection)] = mFileVersion;
            replaced = true;
        }
        else if (found == 0)
        {
            // A file from an older writer: its main section gets a footer first.
            mStream->Seek(size);
            WriteFooter(0, mFileVersion);
            if (GetLastErrorID() >= 0) return false;
        }
    }
    else if (mOpenMode != 1)
        return false;
    if (!replaced)
    {
        // In mode 2 GetSize flushes first, so a footer just written for an older file is counted
        // and the new section starts behind it.
        mStream->Seek(mOpenMode == 1 ? mStream->Tell() : mStream->GetSize());
        if (mSectionStarts.Add(mStream->Tell()) < 0 || mSectionVersions.Add(mFileVersion) < 0) return false;
        mCurrentSection = int(CountOf(mSectionStarts) - 1);
    }
    mSectionWritten = 1;
    WriteIdentityFields();
    if (GetLastErrorID() >= 0)
    {
        if (!replaced)
        {
            // Both arrays lose the entry added above, so they stay in step and no section is
            // listed that failed to start.
            mSectionStarts.SetCount(CountOf(mSectionStarts) - 1);
            mSectionVersions.SetCount(CountOf(mSectionVersions) - 1);
        }
        mCurrentSection = -1;
        mSectionWritten = 0;
        return false;
    }
    return true;
}

bool ZVyx::RemoveLastSection()
{
    if (!mBinary || mOpenMode != 2 || mEnciphered || mCurrentSection >= 0 || !mTopStream ||
        !mTopStream->IsOpen() || CountOf(mSectionStarts) < 2)
        return false;
    // The main section cannot be removed, as at least two must exist. Cutting at the last start
    // leaves the file ending with the previous section's footer, and the arrays shrink only once
    // the cut has succeeded.
    if (!mStream->SetSize(mSectionStarts[CountOf(mSectionStarts) - 1]))
    {
        mTopStream->ClearError();
        return false;
    }
    mSectionStarts.SetCount(CountOf(mSectionStarts) - 1);
    mSectionVersions.SetCount(CountOf(mSectionVersions) - 1);
    return true;
}
} // namespace vyxplugins_200602
