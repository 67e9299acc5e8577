/* The toolkit's allocation wrappers (through the SDK's allocator hooks) and string helpers. */
#include "sdk/base/ZMemoryHooksC.h"
#include "tsqftk/tsqint.h"

#include <string.h>

/* The source name and line name the calling place; they do not change the allocation. */
void* tsqmalloc(const char* source, int line, size_t size)
{
    (void)source;
    (void)line;
    return ZMallocC(size);
}

void* tsqcalloc(const char* source, int line, size_t count, size_t size)
{
    (void)source;
    (void)line;
    return ZCallocC(count, size);
}

void* tsqrealloc(const char* source, int line, void* block, size_t size)
{
    (void)source;
    (void)line;
    return ZReallocC(block, size);
}

void tsqfree(void* block) { ZFreeC(block); }

void* NewRecordtsq(size_t size)
{
    void* record = tsqcalloc("strdup", __LINE__, 1, size);
    if (!record) PushErrortsq(ERR_NO_MEM);
    return record;
}

char* tsqstrdup(const char* text)
{
    if (!text) return NULL;
    size_t n = strlen(text) + 1;
    char* copy = (char*)tsqmalloc("strdup", __LINE__, n);
    if (copy) memcpy(copy, text, n);
    return copy;
}

size_t ValidateStringtsq(const char* text, size_t limit)
{
    if (!text)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return 0;
    }
    size_t n = strnlen(text, limit + 1);
    if (n > limit)
    {
        PushErrortsq(ERR_STRING_TOO_LONG);
        return 0;
    }
    return n;
}
