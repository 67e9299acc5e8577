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

/* ---- shared by the object modules (dbasetsq.c) ---- */

/* ERR_INVALID_ARG, ERR_INVALID_DATABASE or ERR_WRONG_DATABASE unless the database is a mesh or
   project file (or, with `materials`, a material library); 1 when it is. */
int CheckDatabaseKindtsq(const databasetsq* db, int materials);
int CheckMeshDatabasetsq(const databasetsq* db);
/* ERR_INVALID_ARG for a null database or holder; 1 when both are there. */
int CheckHoldertsq(const databasetsq* db, const void* holder);
/* Both checks above: a holder and a mesh or project database. */
int CheckMeshHoldertsq(databasetsq* db, const void* holder);
/* The database's MDATA found depth-first, or a new one inserted under the root by rank. */
chunktsq* GetMdatatsq(databasetsq* db);
/* A new chunk with a fresh record inserted under the parent by rank; null on an error. */
chunktsq* AddDataChildtsq(chunktsq* parent, uint32_t tag);
/* The parent's child of the tag cleared (or a new one inserted by rank), with a fresh record. */
chunktsq* ReplaceDataChildtsq(chunktsq* parent, uint32_t tag);
/* For each direct child of the source's MDATA with one of the tags: the destination MDATA's
   first child of that tag is cleared and a copy of the source chunk inserted by rank. */
void CopyMdataChildrentsq(databasetsq* destination, databasetsq* source, const uint32_t* tags, int count);
/* The database's named objects whose subtree holds a chunk of the tag, in list order: the
   count, the index-th one (null when there are fewer), and a name list of them. Database checks
   as the gets of the object modules: a mesh or project file. */
uint32_t CountObjectsWithtsq(databasetsq* db, uint32_t tag);
/* For the three above: an N_DIRECT_LIGHT without a DL_SPOTLIGHT inside it. */
#define TSQ_OMNI_LIGHT 0x14600u
chunktsq* ObjectWithtsq(databasetsq* db, uint32_t tag, uint32_t index);
void ObjectNameListtsq(databasetsq* db, uint32_t tag, namelisttsq** holder);
/* For a put: the named object of the name cleared in place (its first XDATA_SECTION copied to
   *xdata) or a new one under MDATA, holding a copy of the name; the object list kept up to date. */
chunktsq* PrepareObjecttsq(databasetsq* db, const char* name, chunktsq** xdata, int reuse);
/* After a new material entry was added to the container: the material list takes it. */
void MaterialEntryAddedtsq(databasetsq* db, chunktsq* container, chunktsq* entry);

/* The object index of the by-index wrappers: past INT32_MAX none is found. */
int ObjectIndextsq(uint32_t index);
/* The list name of the index-th keyframer node of the tag, or null; owned by the list. */
const char* NodeNameByIndextsq(databasetsq* db, int index, int tag);
/* Whether the first node of the tag found depth-first in the keyframer section is in the node
   list, so that the list's order is the order of that node and its siblings. */
int FirstNodeListedtsq(databasetsq* db, chunktsq* kfdata, int tag);

/* A copy of the text, truncated to fit `size` bytes with its terminator; "" for null. */
void CopyNametsq(char* to, size_t size, const char* from);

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
