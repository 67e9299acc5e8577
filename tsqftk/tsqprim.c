/* Typed reads and writes of TSQ values on the toolkit's current file: little-endian, unaligned,
   one value per fread or fwrite call. */
#define _GNU_SOURCE /* the unlocked stream calls: the toolkit runs on one thread */
#include "tsqftk/tsqint.h"

#include <string.h>
#include <sys/stat.h>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
/* A compiler that does not define __BYTE_ORDER__ falls to the other branch and is treated as
   little-endian. */
#define TSQ_SWAP 1
#else
#define TSQ_SWAP 0
#endif

/* The single place where a big-endian host reverses the bytes. */
static void Convertsq(void* to, const void* from, size_t n)
{
    /* A plain copy works at any alignment, so callers may pass a pointer into the middle of a
       buffer. The two areas must not overlap, here or in the loop below. */
    if (!TSQ_SWAP)
    {
        memcpy(to, from, n);
        return;
    }
    const uint8_t* f = (const uint8_t*)from;
    uint8_t* t = (uint8_t*)to;
    /* With n of 4, the bytes 12 34 56 78 come out as 78 56 34 12. Reversing twice restores the
       input, so the same routine serves both directions. */
    for (size_t i = 0; i < n; ++i)
        t[i] = f[n - 1 - i];
}

void WordToFiletsq(void* bytes, uint16_t value) { Convertsq(bytes, &value, 2); }
uint16_t WordFromFiletsq(const void* bytes)
{
    uint16_t v;
    Convertsq(&v, bytes, 2);
    return v;
}
void DWordToFiletsq(void* bytes, uint32_t value) { Convertsq(bytes, &value, 4); }
uint32_t DWordFromFiletsq(const void* bytes)
{
    uint32_t v;
    Convertsq(&v, bytes, 4);
    return v;
}
void FloatToFiletsq(void* bytes, float value) { Convertsq(bytes, &value, 4); }
float FloatFromFiletsq(const void* bytes)
{
    float v;
    Convertsq(&v, bytes, 4);
    return v;
}
void DoubleToFiletsq(void* bytes, double value) { Convertsq(bytes, &value, 8); }
double DoubleFromFiletsq(const void* bytes)
{
    double v;
    Convertsq(&v, bytes, 8);
    return v;
}

/* Only ever counted up here, so a caller can compare the count before and after a group of reads
   to learn whether one failed. */
static uint32_t readfailurestsq;

uint32_t ReadFailureCounttsq(void) { return readfailurestsq; }

static void ReadFailedtsq(void)
{
    ++readfailurestsq;
    PushErrortsq(ERR_READING_FILE);
}

/* n bytes from the current file; 0 and ERR_READING_FILE on a short read (the bytes then 0). */
static int ReadRawtsq(void* bytes, size_t n)
{
    FILE* s = GetCurrentStreamtsq();
    /* Asking for one item of n bytes makes the call return 1 only when all n arrived. A missing
       stream counts as a failed read. */
    if (s && fread_unlocked(bytes, n, 1, s) == 1) return 1;
    /* Clears bytes from a partial read, so callers that convert the buffer anyway get 0 and not a
       mixture. */
    memset(bytes, 0, n);
    ReadFailedtsq();
    return 0;
}

static int WriteRawtsq(const void* bytes, size_t n)
{
    FILE* s = GetCurrentStreamtsq();
    if (s && fwrite_unlocked(bytes, n, 1, s) == 1) return 1;
    /* The file itself is marked as well as the error pushed, so the failure stays attached to the
       file being written. */
    MarkCurrentFileFailedtsq();
    PushErrortsq(ERR_WRITING_FILE);
    return 0;
}

static int ReadU16tsq(uint16_t* v)
{
    uint8_t b[2];
    int ok = ReadRawtsq(b, 2);
    *v = WordFromFiletsq(b);
    return ok;
}
static int ReadU32tsq(uint32_t* v)
{
    uint8_t b[4];
    int ok = ReadRawtsq(b, 4);
    *v = DWordFromFiletsq(b);
    return ok;
}
static int ReadF32tsq(float* v)
{
    uint8_t b[4];
    int ok = ReadRawtsq(b, 4);
    *v = ok ? FloatFromFiletsq(b) : 0.0f;
    return ok;
}
static int WriteU16tsq(uint16_t v)
{
    uint8_t b[2];
    WordToFiletsq(b, v);
    return WriteRawtsq(b, 2);
}
static int WriteU32tsq(uint32_t v)
{
    uint8_t b[4];
    DWordToFiletsq(b, v);
    return WriteRawtsq(b, 4);
}
static int WriteF32tsq(float v)
{
    uint8_t b[4];
    FloatToFiletsq(b, v);
    return WriteRawtsq(b, 4);
}

/* The signed readers reinterpret the unsigned bits: byte 255 is returned as -1. */
int8_t ReadBytetsq(void) { return (int8_t)ReadUBytetsq(); }
uint8_t ReadUBytetsq(void)
{
    uint8_t v;
    /* A failed read returns 0, the same as a stored 0; only the error and the failure count tell
       them apart. */
    ReadRawtsq(&v, 1);
    return v;
}
int16_t ReadWordtsq(void) { return (int16_t)ReadUWordtsq(); }
uint16_t ReadUWordtsq(void)
{
    uint16_t v;
    ReadU16tsq(&v);
    return v;
}
int32_t ReadDWordtsq(void) { return (int32_t)ReadUDWordtsq(); }
uint32_t ReadUDWordtsq(void)
{
    uint32_t v;
    ReadU32tsq(&v);
    return v;
}
float ReadFloattsq(void)
{
    float v;
    ReadF32tsq(&v);
    return v;
}
double ReadDoubletsq(void)
{
    uint8_t b[8];
    return ReadRawtsq(b, 8) ? DoubleFromFiletsq(b) : 0.0;
}

void WriteBytetsq(int8_t value) { WriteUBytetsq((uint8_t)value); }
/* A single byte has no order to convert, so it goes straight to the raw write. */
void WriteUBytetsq(uint8_t value) { WriteRawtsq(&value, 1); }
void WriteWordtsq(int16_t value) { WriteU16tsq((uint16_t)value); }
void WriteUWordtsq(uint16_t value) { WriteU16tsq(value); }
void WriteDWordtsq(int32_t value) { WriteU32tsq((uint32_t)value); }
void WriteUDWordtsq(uint32_t value) { WriteU32tsq(value); }
void WriteFloattsq(float value) { WriteF32tsq(value); }
void WriteDoubletsq(double value)
{
    uint8_t b[8];
    DoubleToFiletsq(b, value);
    WriteRawtsq(b, 8);
}

void ReadPointtsq(pointtsq* point)
{
    if (!point) return;
    /* The chain below stops at the first failed read. The coordinates after it keep this 0, and
       one cut point counts as one failure, not three. */
    point->x = point->y = point->z = 0.0f;
    (void)(ReadF32tsq(&point->x) && ReadF32tsq(&point->y) && ReadF32tsq(&point->z));
}

void WritePointtsq(const pointtsq* point)
{
    if (!point) return;
    (void)(WriteF32tsq(point->x) && WriteF32tsq(point->y) && WriteF32tsq(point->z));
}

void ReadTexVerttsq(texverttsq* texvert)
{
    if (!texvert) return;
    texvert->u = texvert->v = 0.0f;
    (void)(ReadF32tsq(&texvert->u) && ReadF32tsq(&texvert->v));
}

void WriteTexVerttsq(const texverttsq* texvert)
{
    if (!texvert) return;
    (void)(WriteF32tsq(texvert->u) && WriteF32tsq(texvert->v));
}

void ReadFacetsq(facetsq* face)
{
    if (!face) return;
    /* Defaults for a face that is cut short: if only the first index, say 7, can be read, the
       result is 7, 1, 2 with flag 0. */
    face->v1 = 0;
    face->v2 = 1;
    face->v3 = 2;
    face->flag = 0;
    /* Read through a local because a failed read stores 0, which would otherwise overwrite the
       default in the face. */
    uint16_t v;
    if (!ReadU16tsq(&v)) return;
    face->v1 = v;
    if (!ReadU16tsq(&v)) return;
    face->v2 = v;
    if (!ReadU16tsq(&v)) return;
    face->v3 = v;
    if (!ReadU16tsq(&v)) return;
    face->flag = v;
}

void WriteFacetsq(const facetsq* face)
{
    if (!face) return;
    (void)(WriteU16tsq(face->v1) && WriteU16tsq(face->v2) && WriteU16tsq(face->v3) && WriteU16tsq(face->flag));
}

void ReadTrackHeadertsq(trackheadertsq* header)
{
    if (!header) return;
    header->flags = header->nu1 = header->nu2 = 0;
    /* A header cut short before its last field reports one key, not zero. */
    header->keycount = 1;
    uint16_t flags;
    uint32_t v;
    if (!ReadU16tsq(&flags)) return;
    header->flags = flags;
    if (!ReadU32tsq(&v)) return;
    header->nu1 = v;
    if (!ReadU32tsq(&v)) return;
    header->nu2 = v;
    if (!ReadU32tsq(&v)) return;
    header->keycount = v;
}

void WriteTrackHeadertsq(const trackheadertsq* header)
{
    if (!header) return;
    (void)(WriteU16tsq((uint16_t)header->flags) && WriteU32tsq(header->nu1) && WriteU32tsq(header->nu2) &&
        WriteU32tsq(header->keycount));
}

uint32_t KeyHeaderSizetsq(uint32_t flags)
{
    /* Four bytes of time and two of flags are always present. Each of the low five flag bits adds
       one float: flags 0x05 gives 6 + 4 + 4 = 14, and all five give 26. Higher bits add nothing. */
    uint32_t n = 6;
    for (int bit = 0; bit < 5; ++bit)
        if (flags & (1u << bit)) n += 4;
    return n;
}

void ReadKeyHeadertsq(keyheadertsq* key)
{
    if (!key) return;
    /* Values whose flag bit is clear are not in the file and stay 0. */
    memset(key, 0, sizeof *key);
    uint16_t flags;
    if (!ReadU32tsq(&key->time) || !ReadU16tsq(&flags)) return;
    key->rflags = flags;
    /* The position in this array is the flag bit, from tension at bit 0 to easefrom at bit 4. The
       writer's array must keep the same order. */
    float* values[5] = {&key->tension, &key->continuity, &key->bias, &key->easeto, &key->easefrom};
    for (int bit = 0; bit < 5; ++bit)
        if ((flags & (1u << bit)) && !ReadF32tsq(values[bit])) return;
}

void WriteKeyHeadertsq(const keyheadertsq* key)
{
    if (!key) return;
    /* Only the low 16 bits of the flags reach the file. */
    if (!WriteU32tsq(key->time) || !WriteU16tsq((uint16_t)key->rflags)) return;
    const float values[5] = {key->tension, key->continuity, key->bias, key->easeto, key->easefrom};
    for (int bit = 0; bit < 5; ++bit)
        if ((key->rflags & (1u << bit)) && !WriteF32tsq(values[bit])) return;
}

void ReadVoidtsq(uint32_t count, void* buffer)
{
    /* Checked before the buffer, so a null buffer with a count of 0 is no error. */
    if (count == 0) return;
    if (!buffer)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    uint8_t* b = (uint8_t*)buffer;
    /* Going byte by byte keeps what arrived before a failure: if 3 of 5 bytes can be read, the
       first three are kept, the fourth becomes 0 and the fifth is not touched. */
    for (uint32_t i = 0; i < count; ++i)
        if (!ReadRawtsq(b + i, 1)) return;
}

void WriteVoidtsq(uint32_t count, const void* buffer)
{
    if (count == 0) return;
    if (!buffer)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    const uint8_t* b = (const uint8_t*)buffer;
    for (uint32_t i = 0; i < count; ++i)
        if (!WriteRawtsq(b + i, 1)) return;
}

void SkipBytestsq(uint32_t count)
{
    /* Reading the bytes away, instead of seeking, makes a skip beyond the end of the file show up
       as a failed read, since a seek past the end can succeed. */
    uint8_t b;
    for (uint32_t i = 0; i < count; ++i)
        if (!ReadRawtsq(&b, 1)) return;
}

void WriteStringtsq(const char* text)
{
    if (!text) text = "";
    /* The terminating zero is written too, so "ab" takes 3 bytes and a null or empty text takes 1. */
    size_t n = strlen(text) + 1;
    for (size_t i = 0; i < n; ++i)
        WriteRawtsq(text + i, 1); /* a failed byte does not stop the rest */
}

void WriteFixedStringtsq(const char* text, uint32_t width)
{
    if (!text) text = "";
    size_t n = strlen(text);
    for (size_t i = 0; i < n; ++i)
        WriteRawtsq(text + i, 1);
    static const char zero = 0;
    /* Pads with zeros up to the width: "ab" in a width of 5 is followed by three. */
    for (size_t i = n; i < width; ++i)
        WriteRawtsq(&zero, 1);
}

/* Reads up to `limit` bytes, stopping after a zero byte; returns the bytes read, with ok set when
   the zero byte was among them. The buffer is always terminated. */
static uint32_t ReadStringBytestsq(char* buffer, uint32_t limit, int* ok)
{
    *ok = 0;
    /* A limit of 0 leaves no room even for the terminator. */
    if (!buffer || limit == 0)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return 0;
    }
    FILE* s = GetCurrentStreamtsq();
    uint32_t i = 0;
    while (i < limit)
    {
        /* A missing stream takes the same path as the end of the file. */
        int c = s ? getc_unlocked(s) : EOF;
        if (c == EOF)
        {
            buffer[i < limit ? i : limit - 1] = 0;
            ReadFailedtsq();
            return i;
        }
        /* The zero byte is stored and counted, so "ab" returns 3. */
        buffer[i++] = (char)c;
        if (c == 0)
        {
            *ok = 1;
            return i;
        }
    }
    /* The limit was used up without a zero byte. With a limit of 4 and "abcd" in the file, the
       buffer ends as "abc", the return value is 4 and ok stays 0. */
    buffer[limit - 1] = 0;
    ReadFailedtsq();
    return i;
}

void ReadStringtsq(char* buffer, uint32_t limit)
{
    int ok;
    ReadStringBytestsq(buffer, limit, &ok);
}

void ReadFixedStringtsq(char* buffer, uint32_t width)
{
    int ok;
    uint32_t n = ReadStringBytestsq(buffer, width, &ok);
    /* Moves to the end of the field so that the next read starts after it: width 10 holding "ab"
       has used 3 bytes and skips 7. Without ok, the field is already used up or the file has
       ended. */
    if (ok && n < width) SkipBytestsq(width - n);
}

/* The Dup forms read into a temporary buffer and store an exact-length copy, or null. */
static void ReadDuptsq(char** holder, uint32_t maxchars, int fixed)
{
    if (!holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    *holder = NULL;
    /* Adding 1 for the terminator would wrap this value to 0. */
    if (maxchars == UINT32_MAX)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    char small[600];
    /* Up to 599 characters plus the terminator fit in the local array; longer limits use the heap. */
    char* buffer = maxchars < sizeof small ? small : (char*)TSQMALLOC((size_t)maxchars + 1);
    if (!buffer)
    {
        PushErrortsq(ERR_NO_MEM);
        return;
    }
    int ok;
    uint32_t n = ReadStringBytestsq(buffer, maxchars + 1, &ok);
    /* A fixed field takes maxchars + 1 bytes in the file, so a maxchars of 9 with "ab" stored
       skips 7 after the 3 read. */
    if (fixed && ok && n < maxchars + 1) SkipBytestsq(maxchars + 1 - n);
    /* A string that was cut off is not duplicated, and the holder stays null. */
    if (ok)
    {
        *holder = tsqstrdup(buffer);
        if (!*holder) PushErrortsq(ERR_NO_MEM);
    }
    /* Only a heap buffer may be freed, not the local array. */
    if (buffer != small) tsqfree(buffer);
}

void ReadStringDuptsq(char** holder, uint32_t maxchars) { ReadDuptsq(holder, maxchars, 0); }
void ReadFixedStringDuptsq(char** holder, uint32_t maxchars) { ReadDuptsq(holder, maxchars, 1); }

void ReadHeadertsq(chunktsq* node, uint32_t* length)
{
    if (!node || !length)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    uint16_t tag;
    *length = 0;
    /* If the tag cannot be read, the length is already 0 and the node keeps its old tag. */
    if (!ReadU16tsq(&tag)) return;
    node->tag = tag;
    ReadU32tsq(length);
}

void WriteHeadertsq(uint32_t tag, uint32_t length)
{
    (void)(WriteU16tsq((uint16_t)tag) && WriteU32tsq(length));
}

void FinishHeadertsq(int32_t start, int32_t end)
{
    /* Both positions are byte offsets in the current file, and a length can never be negative. */
    if (start < 0 || end < start)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    FILE* s = GetCurrentStreamtsq();
    /* The length field follows the two-byte tag, hence start + 2. */
    if (!s || fseek(s, start + 2, SEEK_SET) != 0)
    {
        MarkCurrentFileFailedtsq();
        PushErrortsq(ERR_WRITING_FILE);
        return;
    }
    /* The length counts the chunk's own header. For a chunk from 100 to 130, the value 30 is
       written at offset 102 and the position returns to 130, ready for the next chunk. */
    if (WriteU32tsq((uint32_t)(end - start))) SetFilePositiontsq(end);
}

/* A negative value means that no chunk limit is set and only the file size applies. */
static int64_t recordendtsq = -1;

void SetRecordEndtsq(int64_t end) { recordendtsq = end; }

/* Bounded by the chunk's end and by the file's size, so that no length or count from the file
   allocates more than the file could fill. */
uint32_t RecordBytesLefttsq(void)
{
    FILE* s = GetCurrentStreamtsq();
    /* Without a stream the position is -1, and the function then reports that nothing is left. */
    long at = s ? ftell(s) : -1;
    struct stat st;
    if (at < 0 || fstat(fileno(s), &st) != 0) return 0;
    /* The nearer bound wins. In a file of 1000 bytes at position 500, a record end of 600 leaves
       100, while an end of 5000 is cut to 1000 and leaves 500. */
    int64_t end = recordendtsq < 0 || recordendtsq > (int64_t)st.st_size ? (int64_t)st.st_size : recordendtsq;
    if (at >= end) return 0;
    int64_t left = end - at;
    /* Capped because a larger remainder would wrap in the 32-bit result and look small. */
    return left > UINT32_MAX ? UINT32_MAX : (uint32_t)left;
}
