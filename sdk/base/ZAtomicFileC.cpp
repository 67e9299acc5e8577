/*
 * Lets C code use the C++ atomic file writer through an opaque handle. Begin creates the handle,
 * the caller writes to its stream, and either commit or abort ends it; both free the handle, so it
 * cannot be used afterwards.
 */
#include "sdk/base/ZAtomicFileC.h"

#include "platform/Folders.h"
#include "sdk/base/ZMemoryHooks.h"

using namespace vyxplugins_200602_ZBaselib;

struct ZAtomicFileC
{
    vyxplatform::AtomicFileWriter mWriter;
};

extern "C" ZAtomicFileC* ZAtomicFileBeginC(const char* target)
{
    ZAtomicFileC* file = ZNew<ZAtomicFileC>();
    if (!file) return nullptr;
    if (!file->mWriter.Begin(target))
    {
        ZDelete(file);
        return nullptr;
    }
    return file;
}

extern "C" FILE* ZAtomicFileStreamC(const ZAtomicFileC* file) { return file ? file->mWriter.Stream() : nullptr; }

extern "C" int ZAtomicFileCommitC(ZAtomicFileC* file)
{
    if (!file) return 0;
    bool ok = file->mWriter.Commit();
    ZDelete(file);
    return ok ? 1 : 0;
}

extern "C" void ZAtomicFileAbortC(ZAtomicFileC* file)
{
    if (!file) return;
    file->mWriter.Abort();
    ZDelete(file);
}
