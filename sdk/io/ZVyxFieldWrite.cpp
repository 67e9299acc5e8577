/*
 * Passes typed field values to mWriter, which puts them in the file. The named shortcuts each open
 * a field, write its value and close it, while an object's field and block stay open between
 * FieldWriteObjectBegin and FieldWriteObjectEnd so that the caller can add fields inside.
 * Embedding a file writes one raw value piece by piece into the field the caller has open, and
 * mEmbedded remembers the names already stored.
 */
#include "sdk/io/ZVyx.h"
#include "sdk/io/ZVyxChainedStream.h"

// The file object's field writers: typed values, named shortcuts and embedded file contents.
#include "sdk/base/ZFile.h"

#include <cstring>

using namespace vyxplugins_200602_ZBaselib;

namespace vyxplugins_200602
{
using namespace ZVyxFormat;

void ZVyx::FieldWriteD3(const double* xyz)
{
    // A null pointer still writes three zeros, so the field keeps its three values.
    for (int i = 0; i < 3; ++i)
        mWriter.WriteD(xyz ? xyz[i] : 0.0);
}

void ZVyx::FieldWriteS(const char* text)
{
    mWriter.WriteS(text, text ? std::strlen(text) : 0);
}

void ZVyx::FieldWriteT(ZTime time)
{
    // Readers must be able to tell the two forms apart: by the value's letter in binary, by the
    // section version in ASCII.
    if (FieldWritesTimesAsTicks())
        mWriter.WriteL(time.Get());
    else
        mWriter.WriteD(time.GetSeconds());
}

void ZVyx::FieldWriteTimeSpan(ZTime start, ZTime stop)
{
    FieldWriteT(start);
    FieldWriteT(stop);
}

bool ZVyx::FieldWriteFileContent(const ZString& absoluteName, const ZString& relativeName)
{
    if (!mBinary || !mWriter.Guard()) return false;
    ZFile file;
    // The relative name is tried only when the absolute one does not open. One of them must open
    // even for a file already embedded.
    if (!file.Open(absoluteName.Buffer(), "rb") && !file.Open(relativeName.Buffer(), "rb")) return false;
    int index = -1;
    mEmbedded.Find(absoluteName.Buffer(), &index);
    // The index stays -1 unless the name is found. The absolute name is the key even when the
    // relative one was opened, and a repeat answers true with nothing written.
    if (index >= 0)
    {
        file.Close();
        return true;
    }
    mEmbedded.Add(absoluteName.Buffer(), this);
    file.Seek(kSeekFromEnd, 0);
    ZFilePos size = file.Tell();
    file.SeekAbsolute(0);
    // The length goes out ahead of the bytes, so it must be known before copying. A negative size
    // is refused before the cast, which would turn -1 into a huge length.
    if (size < 0 || !mWriter.WriteRawHead(uint64_t(size)))
    {
        file.Close();
        return false;
    }
    char* piece = static_cast<char*>(ZMalloc(kCopyPiece));
    uint64_t left = uint64_t(size);
    while (piece && left > 0)
    {
        // Full pieces are copied until less than one is left: a file of two and a half pieces
        // takes three rounds, the last asking for half a piece.
        size_t want = left < uint64_t(kCopyPiece) ? size_t(left) : size_t(kCopyPiece);
        size_t got = file.Read(piece, want);
        if (got < want)
        {
            // The file shrank while being copied: keep the record whole and report it.
            std::memset(piece + got, 0, want - got);
            mWriter.WriteRawBytes(piece, want);
            mStatus.SetErrorCode(eReadError);
            break;
        }
        mWriter.WriteRawBytes(piece, want);
        left -= want;
    }
    // Without a buffer the loop above never runs, although the head is already written, so the
    // failure has to be recorded here.
    if (!piece) mStatus.SetErrorCode(eNoSpace);
    ZFree(piece);
    file.Close();
    return GetLastErrorID() < 0;
}

void ZVyx::FieldWriteNamedS(const char* name, const ZString& value)
{
    FieldWriteBegin(name);
    FieldWriteS(value);
    FieldWriteEnd();
}

void ZVyx::FieldWriteNamedS(const char* name, const char* value)
{
    FieldWriteBegin(name);
    FieldWriteS(value);
    FieldWriteEnd();
}

void ZVyx::FieldWriteNamedR(const char* name, const void* data, int count)
{
    FieldWriteBegin(name);
    // An ASCII file gets the field with no value, since raw bytes are written only in binary.
    if (mBinary) mWriter.WriteR(data, count);
    FieldWriteEnd();
}

void ZVyx::FieldWriteNamedC(const char* name, char value)
{
    FieldWriteBegin(name);
    mWriter.WriteC(value);
    FieldWriteEnd();
}

void ZVyx::FieldWriteNamedI(const char* name, int value)
{
    FieldWriteBegin(name);
    mWriter.WriteI(value);
    FieldWriteEnd();
}

void ZVyx::FieldWriteNamedL(const char* name, int64_t value)
{
    FieldWriteBegin(name);
    mWriter.WriteL(value);
    FieldWriteEnd();
}

void ZVyx::FieldWriteNamedD(const char* name, double value)
{
    FieldWriteBegin(name);
    mWriter.WriteD(value);
    FieldWriteEnd();
}

// The value comes before the block, and a type, when given, is the first field inside it. Each
// call needs a matching FieldWriteObjectEnd.
void ZVyx::FieldWriteObjectBegin(const char* name, const char* value, const char* type)
{
    FieldWriteBegin(name);
    FieldWriteS(value);
    FieldWriteBlockBegin();
    if (type) FieldWriteNamedS("Type", type);
}

void ZVyx::FieldWriteObjectEnd()
{
    // The block was opened inside the field, so it is closed first.
    FieldWriteBlockEnd();
    FieldWriteEnd();
}

void ZVyx::FieldWriteNamedB(const char* name, unsigned char value)
{
    FieldWriteBegin(name);
    FieldWriteB(value);
    FieldWriteEnd();
}

void ZVyx::FieldWriteNamedT(const char* name, ZTime time)
{
    FieldWriteBegin(name);
    FieldWriteT(time);
    FieldWriteEnd();
}

void ZVyx::FieldWriteNamedTimeSpan(const char* name, ZTime start, ZTime stop)
{
    FieldWriteBegin(name);
    FieldWriteTimeSpan(start, stop);
    FieldWriteEnd();
}

void ZVyx::FieldWriteDn(const double* values, unsigned count)
{
    mWriter.WriteDn(values, count);
}

void ZVyx::FieldWriteNamedDn(const char* name, const double* values, unsigned count)
{
    FieldWriteBegin(name);
    FieldWriteDn(values, count);
    FieldWriteEnd();
}

void ZVyx::FieldWriteNamed3D(const char* name, const double* xyz)
{
    // The array must hold three values, as the count is fixed here.
    FieldWriteNamedDn(name, xyz, 3);
}
} // namespace vyxplugins_200602
