/*
 * Forwards field reads to the current parser, mCurrent: the list being read, or the block last
 * entered. A field is opened by name or index, its values are taken in order, and FieldReadEnd
 * then moves the entry's read index on, so repeated reads by one name step through its
 * occurrences. Entering a block makes the child parser current, and leaving it restores the
 * parent. The named shortcuts wrap opening, reading and ending into one call, with a fallback for
 * a field that cannot be opened.
 */
#include "sdk/io/ZVyx.h"
#include "sdk/io/ZVyxChainedStream.h"

// The file object's field readers over the current field list.

using namespace vyxplugins_200602_ZBaselib;

namespace vyxplugins_200602
{
using namespace ZVyxFormat;

bool ZVyx::FieldReadBegin(const char* name)
{
    return mCurrent && mCurrent->BeginNext(name);
}

bool ZVyx::FieldReadBegin(const char* name, int instance)
{
    // The occurrence is chosen by number, not by the entry's read index, yet a later FieldReadEnd
    // still moves that index past it.
    return mCurrent && mCurrent->Begin(mCurrent->FindEntry(name), instance);
}

bool ZVyx::FieldReadBegin(int entry, int instance)
{
    return mCurrent && mCurrent->Begin(entry, instance);
}

void ZVyx::FieldReadEnd()
{
    if (mCurrent) mCurrent->End();
}

bool ZVyx::FieldReadIsBlock()
{
    return mCurrent && mCurrent->IsBlock();
}

bool ZVyx::FieldReadBlockBegin()
{
    if (!mCurrent) return false;
    bool damaged = false;
    ZVyxFieldParser* child = mCurrent->CreateChild(&damaged);
    // Null without damage only means that the open field has no block, so the file's error state
    // is left alone in that case.
    if (!child)
    {
        // The block's parse may have said why and where; that reason is kept.
        if (damaged && mStatus.GetErrorCode() != eCorrupted) mStatus.SetErrorCode(eCorrupted);
        return false;
    }
    mCurrent = child;
    return true;
}

void ZVyx::FieldReadBlockEnd()
{
    // A top list has no parent, so an unmatched call leaves it current.
    if (!mCurrent || !mCurrent->GetParent()) return;
    ZVyxFieldParser* parent = mCurrent->GetParent();
    // The parser object stays with the parent for the next block, but its list is let go: strings
    // and raw pointers read inside the block must not be used after this.
    parent->DestroyChild();
    mCurrent = parent;
}

void ZVyx::FieldReadResetPosition()
{
    if (mCurrent) mCurrent->Rewind();
}

int ZVyx::FieldGetCount()
{
    return mCurrent ? mCurrent->GetEntryCount() : 0;
}

int ZVyx::FieldGetInstanceCount(const char* name)
{
    return mCurrent ? mCurrent->GetInstanceCount(mCurrent->FindEntry(name)) : 0;
}

const char* ZVyx::FieldGetName(int entry)
{
    return mCurrent ? mCurrent->GetEntryName(entry) : "";
}

const void* ZVyx::FieldReadR(int* count)
{
    uint32_t n = 0;
    const void* bytes = mCurrent ? mCurrent->ReadR(&n) : nullptr;
    // A length above INT32_MAX would turn negative as an int, so it is reported as INT32_MAX.
    if (count) *count = int(n > uint32_t(INT32_MAX) ? INT32_MAX : n);
    return bytes;
}

ZTime ZVyx::FieldReadTSlow()
{
    ZTime time;
    if (!mCurrent) return time;
    // Binary values carry a type letter, so an 'L' means ticks whatever the version. ASCII text
    // has no letters, so the section version decides: 2000 still reads seconds, 2001 reads ticks.
    bool ticks = mBinary ? mCurrent->NextIsLong() : GetCurrentSectionVersion() > 2000;
    if (ticks)
        time.Set(mCurrent->ReadL());
    else
        time.SetSeconds(mCurrent->ReadD());
    return time;
}

void ZVyx::FieldReadTimeSpan(ZTime& start, ZTime& stop)
{
    start = FieldReadT();
    stop = FieldReadT();
}

void ZVyx::FieldReadFn(float* values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = FieldReadF();
}

void ZVyx::FieldReadDn(double* values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = FieldReadD();
}

// Stops at the first value of another type, so the answer may be less than count. The count is
// tested before the cast because -1 would become 4294967295 and overrun the caller's array.
int ZVyx::FieldReadDoubles(double* values, int count)
{
    return mCurrent && values && count > 0 ? int(mCurrent->ReadDoubles(values, uint32_t(count))) : 0;
}

int ZVyx::FieldReadFloats(float* values, int count)
{
    return mCurrent && values && count > 0 ? int(mCurrent->ReadFloats(values, uint32_t(count))) : 0;
}

int ZVyx::FieldReadInts(int* values, int count)
{
    return mCurrent && values && count > 0 ? int(mCurrent->ReadInts(values, uint32_t(count))) : 0;
}

int ZVyx::FieldReadLongs(int64_t* values, int count)
{
    return mCurrent && values && count > 0 ? int(mCurrent->ReadLongs(values, uint32_t(count))) : 0;
}

char ZVyx::FieldReadNamedC(const char* name, char defaultValue)
{
    // Nothing was opened when this fails, so FieldReadEnd is skipped and no read index moves.
    if (!FieldReadBegin(name)) return defaultValue;
    char v = FieldReadC();
    FieldReadEnd();
    return v;
}

const char* ZVyx::FieldReadNamedS(const char* name, const char* defaultValue)
{
    if (!FieldReadBegin(name)) return defaultValue;
    // The string is kept for its occurrence, so the pointer outlasts FieldReadEnd, until that
    // occurrence's next string read. The default above is handed back as the caller's own pointer.
    const char* v = FieldReadS();
    FieldReadEnd();
    return v;
}

int ZVyx::FieldReadNamedI(const char* name, int defaultValue)
{
    if (!FieldReadBegin(name)) return defaultValue;
    int v = FieldReadI();
    FieldReadEnd();
    return v;
}

int64_t ZVyx::FieldReadNamedL(const char* name, int64_t defaultValue)
{
    if (!FieldReadBegin(name)) return defaultValue;
    int64_t v = FieldReadL();
    FieldReadEnd();
    return v;
}

float ZVyx::FieldReadNamedF(const char* name, float defaultValue)
{
    if (!FieldReadBegin(name)) return defaultValue;
    float v = FieldReadF();
    FieldReadEnd();
    return v;
}

double ZVyx::FieldReadNamedD(const char* name, double defaultValue)
{
    if (!FieldReadBegin(name)) return defaultValue;
    double v = FieldReadD();
    FieldReadEnd();
    return v;
}

ZTime ZVyx::FieldReadNamedT(const char* name)
{
    if (!FieldReadBegin(name)) return ZTime();
    ZTime v = FieldReadT();
    FieldReadEnd();
    return v;
}

void ZVyx::FieldReadNamedTimeSpan(const char* name, ZTime& start, ZTime& stop)
{
    // Both are cleared first, so a missing field leaves two default times and not the caller's old
    // values.
    start = ZTime();
    stop = ZTime();
    if (!FieldReadBegin(name)) return;
    FieldReadTimeSpan(start, stop);
    FieldReadEnd();
}

const void* ZVyx::FieldReadNamedR(const char* name, int* count)
{
    if (count) *count = 0;
    if (!FieldReadBegin(name)) return nullptr;
    // In a binary list, the bytes handed out stay in memory while the list lives, so they can be
    // used after FieldReadEnd but not after leaving the block.
    const void* v = FieldReadR(count);
    FieldReadEnd();
    return v;
}

void ZVyx::FieldReadNamedFn(const char* name, float* values, const float* defaults, int count)
{
    if (!FieldReadBegin(name))
    {
        // The defaults serve only a field that cannot be opened; one that opens with fewer than
        // count values is not topped up from them.
        for (int i = 0; i < count; ++i)
            values[i] = defaults ? defaults[i] : 0.0f;
        return;
    }
    FieldReadFn(values, count);
    FieldReadEnd();
}

void ZVyx::FieldReadNamedDn(const char* name, double* values, const double* defaults, int count)
{
    if (!FieldReadBegin(name))
    {
        for (int i = 0; i < count; ++i)
            values[i] = defaults ? defaults[i] : 0.0;
        return;
    }
    FieldReadDn(values, count);
    FieldReadEnd();
}
} // namespace vyxplugins_200602
