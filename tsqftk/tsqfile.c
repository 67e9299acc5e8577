/* The toolkit's file table and current file. Files opened for writing write a temporary file
   beside their target that replaces it on a successful close, so that a file that is still
   being read can be saved over: the reading stream keeps the old contents. */
#include "sdk/base/ZAtomicFileC.h"
#include "tsqftk/tsqint.h"

#include <string.h>

static filetsq** filetabletsq;
static uint8_t filecounttsq;
static filetsq* currentfiletsq;
static uint8_t currentindextsq;
int32_t filebuffersizetsq = 8192;

void InitFileTabletsq(void)
{
    filetsq** table = (filetsq**)TSQCALLOC(TSQ_MAX_FILES, sizeof(filetsq*));
    if (!table)
    {
        PushErrortsq(ERR_NO_MEM);
        return;
    }
    tsqfree(filetabletsq);
    filetabletsq = table;
    filecounttsq = 0;
    currentindextsq = 0;
}

void ReleaseFileTabletsq(void)
{
    tsqfree(filetabletsq);
    filetabletsq = NULL;
    filecounttsq = 0;
    currentindextsq = 0;
}

void AddFileToTabletsq(filetsq* file)
{
    if (!file)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    if (!filetabletsq)
    {
        InitFileTabletsq();
        if (!filetabletsq) return;
    }
    for (uint8_t i = 0; i < filecounttsq; ++i)
    {
        if (!filetabletsq[i])
        {
            filetabletsq[i] = file;
            file->index = i;
            return;
        }
    }
    if (filecounttsq >= TSQ_MAX_FILES)
    {
        PushErrortsq(ERR_TOO_MANY_FILES);
        return;
    }
    filetabletsq[filecounttsq] = file;
    file->index = filecounttsq++;
}

void RemoveFileFromTabletsq(filetsq* file)
{
    if (!file || !filetabletsq || file->index >= filecounttsq) return;
    if (filetabletsq[file->index] == file)
    {
        filetabletsq[file->index] = NULL;
        file->index = TSQ_NO_FILE;
    }
}

filetsq* GetFileByIndextsq(uint8_t index)
{
    if (!filetabletsq || index >= filecounttsq) return NULL;
    return filetabletsq[index];
}

filetsq* FindFileByNametsq(const char* name)
{
    if (!name || !filetabletsq) return NULL;
    for (uint8_t i = 0; i < filecounttsq; ++i)
    {
        filetsq* f = filetabletsq[i];
        if (f && !f->istemporary && f->name && strcmp(f->name, name) == 0) return f;
    }
    return NULL;
}

int IsFileIndexValidtsq(uint8_t index)
{
    return index != TSQ_NO_FILE && filetabletsq && index < filecounttsq && filetabletsq[index] != NULL;
}

uint8_t GetFileCounttsq(void) { return filecounttsq; }

void SetCurrentFiletsq(filetsq* file)
{
    currentfiletsq = file;
    if (file) currentindextsq = file->index;
}

filetsq* GetCurrentFiletsq(void) { return currentfiletsq; }

void SetCurrentFileByIndextsq(uint8_t index)
{
    filetsq* f = GetFileByIndextsq(index);
    if (f) SetCurrentFiletsq(f);
}

uint8_t GetCurrentFileIndextsq(void) { return currentfiletsq ? currentfiletsq->index : TSQ_NO_FILE; }

void SetCurrentStreamtsq(FILE* stream)
{
    if (!stream || !currentfiletsq)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    currentfiletsq->stream = stream;
}

FILE* GetCurrentStreamtsq(void) { return currentfiletsq ? currentfiletsq->stream : NULL; }

void SetCurrentFileNametsq(const char* name)
{
    if (!currentfiletsq)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    ValidateStringtsq(name, 512);
    if (IsErrorPendingtsq()) return;
    char* copy = tsqstrdup(name);
    if (!copy)
    {
        PushErrortsq(ERR_NO_MEM);
        return;
    }
    tsqfree(currentfiletsq->name);
    currentfiletsq->name = copy;
}

const char* GetCurrentFileNametsq(void) { return currentfiletsq ? currentfiletsq->name : NULL; }

static int IsWritingtsq(void) { return currentfiletsq && (currentfiletsq->mode & TSQ_MODE_WRITE); }

void MarkCurrentFileFailedtsq(void)
{
    if (currentfiletsq) currentfiletsq->failed = 1;
}

int32_t GetFilePositiontsq(void)
{
    FILE* s = GetCurrentStreamtsq();
    long at = s ? ftell(s) : -1;
    if (at < 0 || at > INT32_MAX)
    {
        PushErrortsq(IsWritingtsq() ? ERR_WRITING_FILE : ERR_READING_FILE);
        return -1;
    }
    return (int32_t)at;
}

void SetFilePositiontsq(int32_t offset)
{
    FILE* s = GetCurrentStreamtsq();
    /* A chunk's reader is mostly where it seeks to already, or a few bytes short of it (past a
       chunk header); ftell costs no system call, while fseek on a read stream re-syncs the
       descriptor with one every time. A short step forward is read over instead. */
    if (s && offset >= 0 && !IsWritingtsq())
    {
        const long at = ftell(s);
        if (at == offset) return;
        if (at >= 0 && offset > at && offset - at <= 512 && !ferror(s))
        {
            unsigned char skipped[512];
            if (fread(skipped, 1, (size_t)(offset - at), s) == (size_t)(offset - at)) return;
            clearerr(s);
        }
    }
    if (!s || offset < 0 || fseek(s, offset, SEEK_SET) != 0)
    {
        if (IsWritingtsq())
        {
            MarkCurrentFileFailedtsq();
            PushErrortsq(ERR_WRITING_FILE);
        }
        else
            PushErrortsq(ERR_READING_FILE);
    }
}

void NewFileRecordtsq(filetsq** holder)
{
    if (!holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    filetsq* f = (filetsq*)NewRecordtsq(sizeof(filetsq));
    if (!f) return;
    f->index = TSQ_NO_FILE;
    *holder = f;
}

/* Frees a record that never got a stream. */
static void DiscardRecordtsq(filetsq* file)
{
    RemoveFileFromTabletsq(file);
    tsqfree(file->name);
    tsqfree(file);
}

filetsq* OpenFiletsq(const char* name, const char* mode)
{
    if (!name || !mode)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return NULL;
    }
    filetsq* existing = FindFileByNametsq(name);
    filetsq* file = NULL;
    NewFileRecordtsq(&file);
    if (IsErrorPendingtsq())
    {
        tsqfree(file);
        PushErrortsq(ERR_INIT_FAILED);
        return NULL;
    }
    file->name = tsqstrdup(name);
    if (!file->name)
    {
        DiscardRecordtsq(file);
        PushErrortsq(ERR_NO_MEM);
        return NULL;
    }
    size_t n = ValidateStringtsq(mode, 30);
    for (size_t i = 0; i < n && !file->mode; ++i)
    {
        if (mode[i] == 'r')
            file->mode = TSQ_MODE_READ;
        else if (mode[i] == 'w')
            file->mode = TSQ_MODE_WRITE;
    }
    if (!file->mode)
    {
        DiscardRecordtsq(file);
        PushErrortsq(ERR_INIT_FAILED);
        return NULL;
    }
    /* Records that share a name are settled before the new one takes a slot, so that it takes
       none when it is not kept. */
    if (existing && existing->mode == file->mode)
    {
        DiscardRecordtsq(file);
        return existing;
    }
    if (existing && existing->mode == TSQ_MODE_WRITE)
    {
        CloseFiletsq(existing);
        existing = NULL;
        if (IsErrorPendingtsq())
        {
            DiscardRecordtsq(file);
            return NULL;
        }
    }
    AddFileToTabletsq(file);
    if (IsErrorPendingtsq())
    {
        /* Past the table's 252 slots a file would be open untracked: refuse it. */
        DiscardRecordtsq(file);
        return NULL;
    }
    if (file->mode == TSQ_MODE_READ)
        file->stream = fopen(name, "rb");
    else
    {
        file->atomic = ZAtomicFileBeginC(name);
        file->stream = ZAtomicFileStreamC(file->atomic);
    }
    if (!file->stream)
    {
        DiscardRecordtsq(file);
        PushErrortsq(ERR_OPENING_FILE);
        return NULL;
    }
    /* A record still reading the file keeps its slot and the old contents; the name now
       belongs to the new record. */
    if (existing) existing->istemporary = 1;
    if (filebuffersizetsq > 0)
    {
        file->buffer = (uint8_t*)TSQMALLOC((size_t)filebuffersizetsq);
        if (file->buffer && setvbuf(file->stream, (char*)file->buffer, _IOFBF, (size_t)filebuffersizetsq) == 0)
            file->buffersize = filebuffersizetsq;
        else
        {
            tsqfree(file->buffer);
            file->buffer = NULL;
        }
    }
    return file;
}

/* Closes the stream; a file being written replaces its target only when nothing failed. */
static int CloseStreamtsq(filetsq* file)
{
    int ok = 1;
    if (file->atomic)
    {
        if (!file->failed && !IsErrorPendingtsq())
            ok = ZAtomicFileCommitC(file->atomic);
        else
            ZAtomicFileAbortC(file->atomic);
        file->atomic = NULL;
    }
    else if (file->stream)
        ok = fclose(file->stream) == 0;
    file->stream = NULL;
    return ok;
}

void CloseFiletsq(filetsq* file)
{
    if (!file) return;
    int ok = CloseStreamtsq(file);
    RemoveFileFromTabletsq(file);
    if (currentfiletsq == file) currentfiletsq = NULL;
    tsqfree(file->name);
    tsqfree(file->buffer);
    tsqfree(file);
    if (!ok) PushErrortsq(ERR_CLOSING_FILE);
}

void CloseAllFilestsq(void)
{
    if (!filetabletsq) return;
    for (uint8_t i = 0; i < filecounttsq; ++i)
    {
        CloseFiletsq(filetabletsq[i]);
        if (IsErrorPendingtsq())
        {
            /* The later files stay open, but no unfinished save may be left on disk. */
            for (uint8_t k = i + 1; k < filecounttsq; ++k)
            {
                filetsq* f = filetabletsq[k];
                if (f && f->atomic)
                {
                    ZAtomicFileAbortC(f->atomic);
                    f->atomic = NULL;
                    f->stream = NULL;
                }
            }
            return;
        }
    }
    ReleaseFileTabletsq();
}
