#ifndef TSQINT_H
#define TSQINT_H
/* Shared inside the toolkit only. */
#include "tsqftk/tsqftk.h"

#define TSQMALLOC(size) tsqmalloc(__FILE__, __LINE__, (size))
#define TSQCALLOC(count, size) tsqcalloc(__FILE__, __LINE__, (count), (size))
#define TSQREALLOC(block, size) tsqrealloc(__FILE__, __LINE__, (block), (size))

/* A zeroed record of `size` bytes; null, with ERR_NO_MEM pushed, when the allocation fails. */
void* NewRecordtsq(size_t size);

/* A write through the current file failed: its target must not be replaced. */
void MarkCurrentFileFailedtsq(void);

/* Counts every failed read, so that a loop can stop at the first one whatever the error stack holds. */
uint32_t ReadFailureCounttsq(void);

/* Record dispatch of the chunk records (chunkrec.c). */
int HasRecordtsq(uint32_t tag);          /* the tag has a record of its own or a raw body */
int IsBodyRecordtsq(uint32_t tag);       /* the record is the chunk's whole body */
void* AllocRecordtsq(const chunktsq* node);
void ReadRecordtsq(chunktsq* node, void* record);
void WriteRecordtsq(const chunktsq* node, const void* record);
void* CopyRecordtsq(const chunktsq* source);
void FreeRecordtsq(uint32_t tag, void* record);

/* Bytes between the current read position and the end of the chunk being read; records use it
   to bound counts from the file before allocating. */
uint32_t RecordBytesLefttsq(void);
void SetRecordEndtsq(int64_t end);

#endif
