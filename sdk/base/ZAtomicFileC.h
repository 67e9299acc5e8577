#ifndef ZATOMICFILEC_H
#define ZATOMICFILEC_H
/* Atomic file replacement for code written in C (the TSQ toolkit): a file written beside its
   target (mkstemp in the target's folder) that replaces the target only when all of it was
   flushed, synced and closed; see vyxplatform::AtomicFileWriter. */
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZAtomicFileC ZAtomicFileC;

/* Creates the temporary file; null (and nothing left on disk) on failure. */
ZAtomicFileC* ZAtomicFileBeginC(const char* target);
FILE* ZAtomicFileStreamC(const ZAtomicFileC* file);
/* Flushes, syncs, closes and renames over the target, then frees the handle. Returns 1 on
   success; 0 when any step failed, the target then untouched and the temporary removed. */
int ZAtomicFileCommitC(ZAtomicFileC* file);
/* Closes and removes the temporary file and frees the handle; null is ignored. */
void ZAtomicFileAbortC(ZAtomicFileC* file);

#ifdef __cplusplus
}
#endif

#endif
