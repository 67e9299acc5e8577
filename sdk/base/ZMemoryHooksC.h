#ifndef ZMEMORYHOOKSC_H
#define ZMEMORYHOOKSC_H
/* The allocator hooks for code written in C (the TSQ toolkit): each call goes to the
   current hook of ZMemoryHooks, as ZMalloc, ZCalloc, ZRealloc and ZFree do. */
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void* ZMallocC(size_t size);              /* null when the hook fails */
void* ZCallocC(size_t count, size_t size); /* zeroed; null when the hook fails or count * size overflows */
void* ZReallocC(void* block, size_t size); /* null on failure, the block then unchanged */
void ZFreeC(void* block);                  /* null is ignored */

#ifdef __cplusplus
}
#endif

#endif
