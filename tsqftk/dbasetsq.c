/* The database: a TSQ file as a chunk tree with name lists of its named objects, materials and
   keyframer nodes; reading builds the headers only, data follows on demand. */
#include "tsqftk/tsqint.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Keeps one TSQ file in memory as a tree of chunks below db->root, and creates, reads, writes,
   searches and edits that tree. Lookups go through lists of objects, materials and nodes whose
   entries point into the tree; an edit sets a list's stale flag or appends to the list, and the
   next lookup rebuilds a stale one. Errors collect in a shared pending state that the steps test
   before going on. The current file and its position are shared too, so reading a chunk's data can
   move them under a writer. The keyframer steps run after a read and before a write. */
static const kfstepstsq keyframerdefaultstsq = {ParentIdsToNamestsq, ParentNamesToIdstsq, PutDatabaseReleasetsq};
/* The steps in use. Each one is tested for null before it is called, so an installed table may
   leave steps out. */
static kfstepstsq keyframerstepstsq = {ParentIdsToNamestsq, ParentNamesToIdstsq, PutDatabaseReleasetsq};

void SetKeyframerStepstsq(const kfstepstsq* steps)
{
    /* The table is copied, so the caller's need not outlive the call; null brings the defaults
       back. */
    keyframerstepstsq = steps ? *steps : keyframerdefaultstsq;
}

/* The index holds positions in nodelist and firstlisted holds answers about the same nodes, so
   both must go whenever that list is released or rebuilt. */
static void ForgetNodeIndextsq(databasetsq* db)
{
    tsqfree(db->nodesbyname);
    db->nodesbyname = NULL;
    memset(db->firstlisted, 0, sizeof db->firstlisted);
}

/* Drops what was derived from the tree; callers release the tree next to this call, as the list
   entries point into it. The objectsunder and materialsunder pointers are not reset: ListAddedtsq
   compares them only while the list is not stale, and a rebuild sets them again. */
static void ReleaseListstsq(databasetsq* db)
{
    ReleaseChunkListtsq(&db->objectlist);
    ReleaseChunkListtsq(&db->materiallist);
    ReleaseChunkListtsq(&db->nodelist);
    db->objectsstale = db->materialsstale = db->nodesstale = 1;
    db->objectcursor.set = db->nodecursor.set = 0;
    ForgetNodeIndextsq(db);
}

void InitDatabasetsq(databasetsq** holder)
{
    if (!holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    /* A null *holder asks for a new record. Any other value is taken for an existing database, so
       callers must set the pointer to null before its first use. */
    if (!*holder && !(*holder = (databasetsq*)NewRecordtsq(sizeof(databasetsq)))) return;
    /* A record passed in is reset; what it held is freed rather than lost. */
    ReleaseChunktsq(&(*holder)->root);
    /* On a new record too this sets the stale flags, so that the first lookup builds its list. */
    ReleaseListstsq(*holder);
}

void ReleaseDatabasetsq(databasetsq** holder)
{
    if (!holder || !*holder) return;
    ReleaseChunktsq(&(*holder)->root);
    ReleaseListstsq(*holder);
    tsqfree(*holder);
    *holder = NULL;
}

void CreateNewDatabasetsq(databasetsq* db, int kind)
{
    if (!db)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    ReleaseChunktsq(&db->root);
    ReleaseListstsq(db);
    /* A kind outside these three gives tag 0, which is none of the three file tags. */
    uint32_t tag = kind == DB_MESH_FILE ? M3DMAGIC : kind == DB_PROJECT_FILE ? CMAGIC
                 : kind == DB_MATERIAL_FILE ? MLIBMAGIC : 0;
    InitChunkAstsq(&db->root, tag);
    if (!db->root)
    {
        PushErrortsq(ERR_CREATING_DATABASE);
        return;
    }
    if (keyframerstepstsq.putrelease) keyframerstepstsq.putrelease(db, 2);
}

/* The kind is read from the root's tag at each call and stored nowhere else. A null or empty
   database is DB_NONE without an error, so this can serve as a plain test. */
int GetDatabaseKindtsq(const databasetsq* db)
{
    if (!db || !db->root) return DB_NONE;
    switch (db->root->tag)
    {
    case M3DMAGIC:
        return DB_MESH_FILE;
    case CMAGIC:
        return DB_PROJECT_FILE;
    case MLIBMAGIC:
        return DB_MATERIAL_FILE;
    default:
        return DB_NONE;
    }
}

/* Own data past the header of a chunk being walked; the stream is just after the header. */
static int64_t ChildrenStarttsq(chunktsq* chunk)
{
    SeekChildtsq(chunk);
    /* No real position is negative, so -1 tells the caller to stop with the error already pending. */
    if (IsErrorPendingtsq()) return -1;
    return GetFilePositiontsq();
}

/* A range test: it relies on the numbers of the item tags lying together between these two. */
static int IsXDataItemtsq(uint32_t tag) { return tag >= XDATA_APPNAME && tag <= XDATA_RFU1; }

/* Reads the headers of the chunk's sub-chunks, and theirs in turn; the file is positioned just
   after the chunk's header and ends at the chunk's end. Every child must be a whole header long
   and end inside its parent, and the tree may nest TSQ_MAX_DEPTH deep. */
static void ReadChunkTreetsq(chunktsq* chunk, int depth, int xdata)
{
    /* The sum is made in 64 bits because position and a 32-bit size could overflow together. A
       chunk at 100 with size 50 ends at 150, and its children must fill the space up to exactly
       there. */
    int64_t end = (int64_t)chunk->position + chunk->size;
    SetErrorPlacetsq(chunk->tag, chunk->position);
    int64_t at = ChildrenStarttsq(chunk);
    if (at < 0) return;
    /* The chunk's own data ran past the size its header gives. */
    if (at > end)
    {
        PushErrortsq(ERR_INVALID_CHUNK);
        return;
    }
    /* Points at the link to fill next, so children are appended in file order without walking the
       siblings each time. */
    chunktsq** last = &chunk->children;
    while (at < end)
    {
        /* A header takes 6 bytes: with the end at 150 and the walk at 146, the 4 bytes left cannot
           be a child. The depth test bounds the recursion; a chunk at TSQ_MAX_DEPTH may exist but
           may not have children. */
        if (end - at < 6 || depth >= TSQ_MAX_DEPTH)
        {
            PushErrortsq(ERR_INVALID_CHUNK);
            return;
        }
        chunktsq* child;
        InitChunktsq(&child);
        if (!child) return;
        child->position = (int32_t)at;
        /* The file index is handed down from the root, so that each chunk's data can be fetched
           later from the file it came from. */
        child->readindex = chunk->readindex;
        SetErrorPlacetsq(chunk->tag, at); /* a header cut short is its parent's */
        ReadHeadertsq(child, &child->size);
        /* Once the header is read, later errors belong to the child; if the read failed, the place
           stays with the parent. */
        if (!IsErrorPendingtsq()) SetErrorPlacetsq(child->tag, at);
        if (IsErrorPendingtsq())
        {
            tsqfree(child);
            return;
        }
        int64_t childend = at + child->size;
        if (xdata && (!IsXDataItemtsq(child->tag) || child->size < 6))
        {
            /* Application data may hold anything: the rest of the entry is dropped. */
            tsqfree(child);
            /* The rest of the entry is skipped, so the stream must be left at its end as if it had
               been read. */
            SetFilePositiontsq((int32_t)end);
            return;
        }
        if (xdata && childend > end)
        {
            tsqfree(child);
            /* An item that claims to pass the entry's end is taken for a bare header, and the
               search goes on inside it. At 200 with size 1000 and the end at 260, the next header
               is tried at 206; the stream already stands there, so no seek is needed. */
            at += 6;
            continue;
        }
        /* A size below 6 could not even cover the header, and a size of 0 would leave the walk
           where it is and the loop without an end. */
        if (child->size < 6 || childend > end)
        {
            tsqfree(child);
            PushErrortsq(ERR_INVALID_CHUNK);
            return;
        }
        *last = child;
        /* The child is linked before its own children are read, so after an error deeper down it
           is freed with the root and not here. */
        last = &child->sibling;
        /* The flag is passed on to all levels below an XDATA_ENTRY, so the tolerant rules hold for
           everything nested in it. */
        ReadChunkTreetsq(child, depth + 1, xdata || child->tag == XDATA_ENTRY);
        if (IsErrorPendingtsq()) return;
        SetErrorPlacetsq(chunk->tag, chunk->position);
        /* The next sibling starts where the child's size says, wherever the walk inside the child
           left the stream. */
        at = childend;
        SetFilePositiontsq((int32_t)at);
        if (IsErrorPendingtsq()) return;
    }
}

void ReadDatabasetsq(filetsq* file, databasetsq* db)
{
    if (!file || !db)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    /* A file not open for reading is ignored without an error, and the database keeps its
       contents. */
    if (file->mode != TSQ_MODE_READ || !file->stream) return;
    if (!IsFileIndexValidtsq(file->index))
    {
        PushErrortsq(ERR_INVALID_ARG);
        PushErrortsq(ERR_CREATING_DATABASE);
        return;
    }
    /* The old tree goes before anything is read, so a failed read leaves the database empty rather
       than as it was. */
    ReleaseChunktsq(&db->root);
    ReleaseListstsq(db);
    InitChunktsq(&db->root);
    if (!db->root)
    {
        PushErrortsq(ERR_CREATING_DATABASE);
        return;
    }
    /* ReadChunkTreetsq copies this index into each chunk below the root. */
    db->root->readindex = file->index;
    SetCurrentFiletsq(file);
    int64_t filesize = -1;
    /* The length is needed to check the root's size, since the root has no parent to bound it. It
       stays negative when it cannot be found, which is refused below. */
    if (fseek(file->stream, 0, SEEK_END) == 0) filesize = ftell(file->stream);
    SetFilePositiontsq(0);
    SetErrorPlacetsq(0, 0);
    ReadHeadertsq(db->root, &db->root->size);
    /* A root of some other kind raises no error: its sub-chunks are not walked, and the caller
       learns of it from GetDatabaseKindtsq. */
    if (!IsErrorPendingtsq() && GetDatabaseKindtsq(db) != DB_NONE)
    {
        SetErrorPlacetsq(db->root->tag, 0);
        /* Chunk positions are 32-bit signed numbers, so a file longer than INT32_MAX is refused
           here; the casts in ReadChunkTreetsq rely on that. A root smaller than the file is
           accepted, and the bytes after it are not read. */
        if (db->root->size < 6 || filesize < 0 || (int64_t)db->root->size > filesize || filesize > INT32_MAX)
            PushErrortsq(ERR_INVALID_CHUNK);
        else
            ReadChunkTreetsq(db->root, 0, 0);
        if (!IsErrorPendingtsq()) SetErrorPlacetsq(0, -1); /* the tree is whole: no chunk is read now */
        /* The step needs the finished tree, so it runs after the walk and only when the walk
           succeeded. */
        if (!IsErrorPendingtsq() && keyframerstepstsq.load) keyframerstepstsq.load(db);
        if (IsErrorPendingtsq()) PushErrortsq(ERR_READING_DATABASE);
    }
    /* Errors stack from the cause outward: first the failing chunk's, then ERR_READING_DATABASE,
       then ERR_CREATING_DATABASE. */
    if (IsErrorPendingtsq())
    {
        /* A failed load leaves no half-read tree behind. */
        ReleaseChunktsq(&db->root);
        PushErrortsq(ERR_CREATING_DATABASE);
        return;
    }
}

/* Writes the chunk and its subtree at the current position of the file, patching lengths that
   changed; data that can be read again from its own file is released after writing. */
static void WriteChunkTreetsq(chunktsq* chunk, filetsq* file, int depth)
{
    if (!chunk)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    /* These chunks are left out with everything below them, which is one reason a parent's written
       length can differ from its stored size. */
    if (chunk->tag == NULL_CHUNK || chunk->tag == PARENT_NAME) return;
    if (depth > TSQ_MAX_DEPTH)
    {
        PushErrortsq(ERR_INVALID_CHUNK);
        return;
    }
    SetCurrentFiletsq(file);
    chunk->writeindex = file->index;
    int32_t start = GetFilePositiontsq();
    /* Data not yet in memory is fetched from the chunk's own file. That can make another file
       current, so the output file is selected again and put back at the start of this chunk. */
    if (!chunk->data && IsFileIndexValidtsq(chunk->readindex))
    {
        ReadChunkDatatsq(chunk);
        SetCurrentFiletsq(file);
        SetFilePositiontsq(start);
    }
    if (IsErrorPendingtsq()) return;
    /* The size written here is provisional; it is corrected below once the end of the subtree is
       known. */
    WriteHeadertsq(chunk->tag, chunk->size);
    WriteChunkDatatsq(chunk);
    /* A record that holds the whole body already holds its sub-chunks. */
    if (!(chunk->data && IsBodyRecordtsq(chunk->tag)))
        for (chunktsq* c = chunk->children; c && !IsErrorPendingtsq(); c = c->sibling)
            WriteChunkTreetsq(c, file, depth + 1);
    if (IsErrorPendingtsq()) return;
    /* Writing the children may have read from other files, so the output file is selected again
       before its position is asked. */
    SetCurrentFiletsq(file);
    int32_t end = GetFilePositiontsq();
    if (IsErrorPendingtsq()) return;
    /* A chunk begun at 100 with size 50 whose subtree now ends at 140 takes 40 bytes, so the
       header at 100 is patched and the size in memory becomes 40. Parents are compared after their
       children and pick up the change in turn. */
    if ((uint32_t)(end - start) != chunk->size)
    {
        FinishHeadertsq(start, end);
        chunk->size = (uint32_t)(end - start);
    }
    /* Data of a chunk with no file to read from exists in memory alone and must stay. */
    if (IsFileIndexValidtsq(chunk->readindex)) FreeChunkDatatsq(chunk);
}

void WriteDatabasetsq(filetsq* file, databasetsq* db)
{
    if (!file || !db)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    if (keyframerstepstsq.putrelease) keyframerstepstsq.putrelease(db, 2);
    /* A file not open for writing is left alone without an error, though the release step has
       already run on the database. */
    if (file->mode != TSQ_MODE_WRITE || !file->stream) return;
    /* A failed step fails the write too, so that closing the file keeps the old target. */
    if (!IsErrorPendingtsq() && keyframerstepstsq.save) keyframerstepstsq.save(db);
    /* The save step runs before this test, so a step installed by a caller must cope with a
       database that has no root. */
    if (!IsErrorPendingtsq() && !db->root) PushErrortsq(ERR_INVALID_DATABASE);
    if (!IsErrorPendingtsq())
    {
        /* The tree goes to memory first, then to the file at once: patching a chunk's length seeks
           back, and a seek in the file would write out its buffer once per chunk. */
        char* bytes = NULL;
        size_t length = 0;
        FILE* target = file->stream;
        /* If no memory stream can be had, file->stream stays the real file and the tree is written
           there directly. */
        FILE* memory = open_memstream(&bytes, &length);
        if (memory) file->stream = memory;
        SetCurrentFiletsq(file);
        /* Chunk offsets count from here, so they come out the same in memory as in the file. */
        SetFilePositiontsq(0);
        if (!IsErrorPendingtsq()) WriteChunkTreetsq(db->root, file, 0);
        if (memory)
        {
            /* The real stream is put back before any error is looked at; otherwise the file would
               be left holding a closed stream. */
            file->stream = target;
            /* The buffer pointer and length are valid only after the stream is flushed or closed,
               so closing comes before the copy to the file. */
            const int closed = fclose(memory) == 0;
            /* The empty branch keeps the first error and still reaches the free below. */
            if (IsErrorPendingtsq())
                ;
            else if (!closed)
                PushErrortsq(ERR_NO_MEM);
            else if (fwrite(bytes, 1, length, target) != length)
            {
                /* Reading chunk data may have left another file current, and the failure must be
                   marked on this one. */
                SetCurrentFiletsq(file);
                MarkCurrentFileFailedtsq();
                PushErrortsq(ERR_WRITING_FILE);
            }
            /* The buffer was allocated by open_memstream, so it is released with free and not with
               tsqfree. */
            free(bytes);
        }
    }
    if (IsErrorPendingtsq())
    {
        file->failed = 1; /* the target keeps its old contents */
        PushErrortsq(ERR_WRITING_DATABASE);
    }
}

void CopyDatabasetsq(databasetsq* source, databasetsq* destination)
{
    if (!source || !destination)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    if (!source->root)
    {
        PushErrortsq(ERR_INVALID_DATABASE);
        return;
    }
    /* The destination is emptied before the copy is made, so source and destination must be
       different databases. */
    ReleaseChunktsq(&destination->root);
    ReleaseListstsq(destination);
    CopyChunktsq(source->root, &destination->root);
}

void LoadDatabaseDatatsq(databasetsq* db)
{
    if (!db)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    if (!db->root)
    {
        PushErrortsq(ERR_INVALID_DATABASE);
        return;
    }
    ReadAllChunkDatatsq(db->root);
}

/* ---- name lists ---- */

/* The first chunk of the tag found depth-first under `under` and its following siblings of that
   tag: counted, then entered in the list with the name `namefor` gives. */
static void BuildListtsq(chunklisttsq** list, chunktsq* under, uint32_t tag, char* (*namefor)(chunktsq*))
{
    ReleaseChunkListtsq(list);
    chunktsq* first = NULL;
    /* The search may go down to any depth for the first match, but from there it follows siblings
       only. Matches in other branches are not listed; a null section gives an empty list. */
    if (under) FindChunktsq(under, tag, &first);
    uint32_t count = 0;
    /* Both loops rely on FindNextChunktsq setting c to null when no later sibling has the tag. */
    for (chunktsq* c = first; c; FindNextChunktsq(c->sibling, tag, &c))
        ++count;
    InitChunkListtsq(list, count);
    if (IsErrorPendingtsq() || !*list) return;
    uint32_t i = 0;
    for (chunktsq* c = first; c && i < count && !IsErrorPendingtsq(); FindNextChunktsq(c->sibling, tag, &c))
    {
        (*list)->list[i].chunk = c;
        (*list)->list[i].name = namefor(c);
        ++i;
    }
}

static char* Duplicatetsq(const char* text)
{
    /* Missing text becomes an empty string, so a null result means that memory ran out and list
       names can be compared without a test. The caller owns the copy. */
    char* copy = tsqstrdup(text ? text : "");
    if (!copy) PushErrortsq(ERR_NO_MEM);
    return copy;
}

static char* ObjectNametsq(chunktsq* object)
{
    /* Reading the name may go to the file, so building a list can fail with a read error. */
    stringtsq* name = (stringtsq*)ReadChunkDatatsq(object);
    return Duplicatetsq(name ? name->text : NULL);
}

static char* MaterialNametsq(chunktsq* entry)
{
    chunktsq* name = NULL;
    FindChunktsq(entry, MAT_NAME, &name);
    stringtsq* text = name ? (stringtsq*)ReadChunkDatatsq(name) : NULL;
    /* An entry without a MAT_NAME is listed under the empty name. */
    return Duplicatetsq(text ? text->text : NULL);
}

/* The section when the list built from it holds its direct children of the tag only, else null. */
static chunktsq* DirectSectiontsq(const chunklisttsq* list, chunktsq* section, uint32_t tag)
{
    if (!section || !list || IsErrorPendingtsq()) return NULL;
    chunktsq* direct = NULL;
    FindNextChunktsq(section->children, tag, &direct);
    /* The list follows siblings from its first entry, so when that entry is the first direct child
       of the tag, the others are direct children too. With an empty list and no such child, both
       sides are null and the section counts as well. */
    return (list->count ? list->list[0].chunk : NULL) == direct ? section : NULL;
}

/* Whether the chunk follows the list's last entry closely among its siblings, so that it is the
   last of the listed kind there too (the list holds every one of them in order). */
static int FollowsListtsq(const chunklisttsq* list, const chunktsq* chunk)
{
    if (list->count == 0) return 1; /* the section held none of the kind */
    const chunktsq* at = list->list[list->count - 1].chunk;
    /* The limit of 64 steps keeps adding a chunk cheap however many siblings there are; a new
       chunk further away merely costs a rebuild. */
    for (int steps = 0; at && steps < 64; ++steps, at = at->sibling)
        if (at->sibling == chunk) return 1;
    return 0;
}

/* After a chunk of the tag was added to the section: the list takes it at its end when it holds
   the section's children and the new one follows them; else it is rebuilt when next used. */
static void ListAddedtsq(chunklisttsq* list, uint8_t* stale, const chunktsq* under, const chunktsq* section,
                         chunktsq* chunk, char* (*namefor)(chunktsq*))
{
    /* The stale flag is tested first because a stale list, and the section noted with it, may
       point at chunks that are gone. */
    const int appends = !*stale && list && section && under == section && !IsErrorPendingtsq() &&
                        FollowsListtsq(list, chunk);
    char* name = appends ? namefor(chunk) : NULL;
    if (!name || !AppendChunkListtsq(list, chunk, name)) *stale = 1;
}

void UpdateObjectListtsq(databasetsq* db)
{
    if (!db)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    if (!db->objectsstale) return;
    db->objectsstale = 0;
    /* The cursor is a position in the old list and means nothing in the new one. */
    db->objectcursor.set = 0;
    chunktsq* mdata = NULL;
    FindChunktsq(db->root, MDATA, &mdata);
    BuildListtsq(&db->objectlist, mdata, NAMED_OBJECT, ObjectNametsq);
    db->objectsunder = DirectSectiontsq(db->objectlist, mdata, NAMED_OBJECT);
}

/* An unknown name is no error: *out is then null, which callers must test apart from the pending
   error. */
void FindNamedObjecttsq(databasetsq* db, const char* name, chunktsq** out)
{
    if (!db || !name || !out)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    *out = NULL;
    UpdateObjectListtsq(db);
    if (IsErrorPendingtsq()) return;
    *out = FindChunkListtsq(db->objectlist, name);
}

/* Whether a walk for the index-th chunk of the kind may start where the cursor stands rather than
   at the head of a list of `count` entries. */
static int ResumeAttsq(const listcursortsq* cursor, uint32_t kind, int index, uint32_t count)
{
    /* The cursor helps only forward walks of one kind. If it stands at entry 7 with seen 2, a
       request for index 3 starts at entry 7, while a request for index 1 starts again from entry
       0. */
    return cursor->set && cursor->kind == kind && cursor->seen <= index && cursor->at < count;
}

static void SetCursortsq(listcursortsq* cursor, uint32_t kind, int seen, uint32_t at)
{
    cursor->set = 1;
    cursor->kind = kind;
    /* The number of matches before entry `at`, so a resumed walk meets that entry again and counts
       it itself. */
    cursor->seen = seen;
    cursor->at = at;
}

/* Whether the object's subtree holds the tag; DL_SPOTLIGHT counts inside an N_DIRECT_LIGHT. */
static int ObjectHoldstsq(chunktsq* object, uint32_t tag)
{
    chunktsq* found = NULL;
    /* TSQ_OMNI_LIGHT is not searched for as a chunk: it stands for a light without a DL_SPOTLIGHT
       inside. */
    if (tag == DL_SPOTLIGHT || tag == TSQ_OMNI_LIGHT)
    {
        FindChunktsq(object, N_DIRECT_LIGHT, &found);
        chunktsq* spot = NULL;
        if (found) FindChunktsq(found, DL_SPOTLIGHT, &spot);
        return tag == DL_SPOTLIGHT ? spot != NULL : found != NULL && spot == NULL;
    }
    else
        FindChunktsq(object, tag, &found);
    return found != NULL;
}

/* The index counts from 0 over the objects that hold the tag, not over the whole list. Null
   without an error means there are no more, so a caller can count upwards until then; the cursor
   keeps such a loop from starting over each time. */
chunktsq* FindNamedObjectByTagtsq(databasetsq* db, int tag, int index)
{
    if (!db)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return NULL;
    }
    UpdateObjectListtsq(db);
    if (IsErrorPendingtsq() || !db->objectlist || index < 0) return NULL;
    listcursortsq* cursor = &db->objectcursor;
    uint32_t i = 0;
    int seen = 0;
    if (ResumeAttsq(cursor, (uint32_t)tag, index, db->objectlist->count))
    {
        i = cursor->at;
        seen = cursor->seen;
    }
    for (; i < db->objectlist->count; ++i)
    {
        chunktsq* object = db->objectlist->list[i].chunk;
        int holds = ObjectHoldstsq(object, (uint32_t)tag);
        if (IsErrorPendingtsq()) return NULL;
        /* Only matches raise the count. For index 1 the first match compares 0 and is passed, and
           the second compares 1 and is returned. */
        if (holds && seen++ == index)
        {
            SetCursortsq(cursor, (uint32_t)tag, index, i);
            return object;
        }
    }
    return NULL;
}

void MarkObjectListStaletsq(databasetsq* db)
{
    if (!db)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    db->objectsstale = 1;
}

void UpdateMaterialListtsq(databasetsq* db)
{
    if (!db)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    if (!db->materialsstale) return;
    db->materialsstale = 0;
    chunktsq* under = NULL;
    FindChunktsq(db->root, MDATA, &under);
    /* A material library has no MDATA section; its entries lie below the MLIBMAGIC chunk itself. */
    if (!under) FindChunktsq(db->root, MLIBMAGIC, &under);
    BuildListtsq(&db->materiallist, under, MAT_ENTRY, MaterialNametsq);
    db->materialsunder = DirectSectiontsq(db->materiallist, under, MAT_ENTRY);
}

/* Call this after the entry has been linked into the container, since its place is checked by
   walking the siblings. */
void MaterialEntryAddedtsq(databasetsq* db, chunktsq* container, chunktsq* entry)
{
    ListAddedtsq(db->materiallist, &db->materialsstale, db->materialsunder, container, entry, MaterialNametsq);
}

void FindMaterialEntrytsq(databasetsq* db, const char* name, chunktsq** out)
{
    if (!db || !name || !out)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    *out = NULL;
    if (!db->root)
    {
        PushErrortsq(ERR_INVALID_DATABASE);
        return;
    }
    UpdateMaterialListtsq(db);
    if (IsErrorPendingtsq()) return;
    *out = FindChunkListtsq(db->materiallist, name);
}

chunktsq* GetMaterialEntryByIndextsq(databasetsq* db, uint32_t index)
{
    if (!db)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return NULL;
    }
    if (!db->root)
    {
        PushErrortsq(ERR_INVALID_DATABASE);
        return NULL;
    }
    UpdateMaterialListtsq(db);
    if (IsErrorPendingtsq() || !db->materiallist || index >= db->materiallist->count) return NULL;
    return db->materiallist->list[index].chunk;
}

void MarkMaterialListStaletsq(databasetsq* db)
{
    if (!db)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    db->materialsstale = 1;
}

/* Relies on the node tags being consecutive numbers; firstlisted is indexed by the same range. */
static int IsNodeChunktsq(uint32_t tag) { return tag >= AMBIENT_NODE_TAG && tag <= SPOTLIGHT_NODE_TAG; }

/* The node's list name: its NODE_HDR name, and for an object node with an instance name a full
   stop and that name; null when it has no NODE_HDR. */
static char* NodeListNametsq(chunktsq* node)
{
    chunktsq* hdr = NULL;
    FindNextChunktsq(node->children, NODE_HDR, &hdr);
    if (!hdr) return NULL;
    nodehdrtsq* h = (nodehdrtsq*)ReadChunkDatatsq(hdr);
    const char* name = h && h->name ? h->name : "";
    chunktsq* inst = NULL;
    if (node->tag == OBJECT_NODE_TAG) FindNextChunktsq(node->children, INSTANCE_NAME, &inst);
    stringtsq* instance = inst ? (stringtsq*)ReadChunkDatatsq(inst) : NULL;
    /* Without an INSTANCE_NAME no full stop is added. */
    if (!instance) return Duplicatetsq(name);
    const char* second = instance->text ? instance->text : "";
    /* Room for both names, the full stop and the ending zero: "Box" and "Left" make "Box.Left" in
       3 + 1 + 4 + 1 = 9 bytes. */
    size_t n = strlen(name) + 1 + strlen(second) + 1;
    char* text = (char*)TSQMALLOC(n);
    if (!text)
    {
        PushErrortsq(ERR_NO_MEM);
        return NULL;
    }
    snprintf(text, n, "%s.%s", name, second);
    return text;
}

void UpdateNodeListtsq(databasetsq* db)
{
    if (!db)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    /* The flag is cleared at the very end, so a build that failed midway is tried again at the
       next call, and so is one that found no nodes. */
    if (!db->nodesstale) return;
    db->nodecursor.set = 0;
    ForgetNodeIndextsq(db);
    ReleaseChunkListtsq(&db->nodelist);
    chunktsq* kfdata = NULL;
    FindChunktsq(db->root, KFDATA, &kfdata);
    db->nodesunder = kfdata;
    uint32_t count = 0;
    for (chunktsq* c = kfdata ? kfdata->children : NULL; c; c = c->sibling)
        count += IsNodeChunktsq(c->tag);
    InitChunkListtsq(&db->nodelist, count);
    /* A count above 0 proves that kfdata is not null, which the loop below relies on. */
    if (IsErrorPendingtsq() || count == 0) return;
    uint32_t i = 0;
    for (chunktsq* c = kfdata->children; c && i < count; c = c->sibling)
    {
        if (!IsNodeChunktsq(c->tag)) continue;
        char* name = NodeListNametsq(c);
        if (IsErrorPendingtsq())
        {
            tsqfree(name);
            return;
        }
        db->nodelist->list[i].name = name;
        /* A node without a header keeps its slot but has no chunk there, so searches must test the
           chunk before using the entry. */
        db->nodelist->list[i].chunk = name ? c : NULL;
        ++i;
    }
    db->nodesstale = 0;
}

/* qsort hands no context to its comparison, so the list is passed through this variable; two sorts
   must not run at the same time. */
static const chunklisttsq* sortednodestsq; /* the list being sorted */

/* Orders by tag, then name, then list position. The last key makes equal names keep their list
   order, so the first of them is the one a search finds. */
static int CompareNodeEntriestsq(const void* a, const void* b)
{
    uint32_t i = *(const uint32_t*)a, j = *(const uint32_t*)b;
    const chunklistentrytsq* x = &sortednodestsq->list[i];
    const chunklistentrytsq* y = &sortednodestsq->list[j];
    if (x->chunk->tag != y->chunk->tag) return x->chunk->tag < y->chunk->tag ? -1 : 1;
    int order = strcmp(x->name, y->name);
    if (order) return order;
    return i < j ? -1 : i > j;
}

/* Uses the order of CompareNodeEntriestsq without the position; a negative result means the entry
   comes before the wanted key. */
static int CompareNodeKeytsq(const chunklistentrytsq* e, uint32_t tag, const char* name)
{
    if (e->chunk->tag != tag) return e->chunk->tag < tag ? -1 : 1;
    return strcmp(e->name, name);
}

/* The position of the first listed node of the tag and name, -1 for none; -2 when the index
   could not be made (the list is then searched in order). */
static int64_t IndexedNodetsq(databasetsq* db, const char* name, uint32_t tag)
{
    const chunklisttsq* list = db->nodelist;
    if (!db->nodesbyname)
    {
        /* The extra element keeps the request above zero bytes when the list is empty. */
        db->nodesbyname = (uint32_t*)TSQMALLOC(((size_t)list->count + 1) * sizeof(uint32_t));
        if (!db->nodesbyname) return -2;
        uint32_t k = 0;
        /* Entries without a chunk are left out because the comparisons read the chunk's tag. */
        for (uint32_t i = 0; i < list->count; ++i)
            if (list->list[i].chunk) db->nodesbyname[k++] = i;
        db->nodesindexed = k;
        sortednodestsq = list;
        qsort(db->nodesbyname, k, sizeof(uint32_t), CompareNodeEntriestsq);
        sortednodestsq = NULL;
    }
    uint32_t n = db->nodesindexed, low = 0, high = n;
    /* Finds the first entry not below the key. Among a, b, b, c, a search for b tries position 2,
       then 1, then 0, and stops with low at 1, the earlier b. */
    while (low < high)
    {
        uint32_t mid = low + (high - low) / 2;
        if (CompareNodeKeytsq(&list->list[db->nodesbyname[mid]], tag, name) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    if (low < n && CompareNodeKeytsq(&list->list[db->nodesbyname[low]], tag, name) == 0) return db->nodesbyname[low];
    return -1;
}

/* The name must be the listed one, so an object node with an instance name is found as "Box.Left"
   and not as "Box". No match gives null without an error. */
chunktsq* FindNodetsq(databasetsq* db, const char* name, int tag)
{
    if (!db || !name)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return NULL;
    }
    UpdateNodeListtsq(db);
    if (IsErrorPendingtsq() || !db->nodelist) return NULL;
    int64_t at = IndexedNodetsq(db, name, (uint32_t)tag);
    if (at == -1) return NULL;
    /* A node cleared since the index was made is passed over by the search in order. */
    if (at >= 0 && db->nodelist->list[at].chunk->tag == (uint32_t)tag) return db->nodelist->list[at].chunk;
    /* Reached when there was no memory for the index: slower, but it also returns the first match
       in list order. */
    for (uint32_t i = 0; i < db->nodelist->count; ++i)
    {
        chunklistentrytsq* e = &db->nodelist->list[i];
        if (e->chunk && e->chunk->tag == (uint32_t)tag && strcmp(e->name, name) == 0) return e->chunk;
    }
    return NULL;
}

chunktsq* FindNodeByIndextsq(databasetsq* db, int index, int tag)
{
    if (!db)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return NULL;
    }
    UpdateNodeListtsq(db);
    if (IsErrorPendingtsq() || !db->nodelist || index < 0) return NULL;
    listcursortsq* cursor = &db->nodecursor;
    uint32_t i = 0;
    int seen = 0;
    if (ResumeAttsq(cursor, (uint32_t)tag, index, db->nodelist->count))
    {
        i = cursor->at;
        seen = cursor->seen;
    }
    for (; i < db->nodelist->count; ++i)
    {
        chunktsq* c = db->nodelist->list[i].chunk;
        if (c && c->tag == (uint32_t)tag && seen++ == index)
        {
            SetCursortsq(cursor, (uint32_t)tag, index, i);
            return c;
        }
    }
    return NULL;
}

const char* NodeNameByIndextsq(databasetsq* db, int index, int tag)
{
    chunktsq* node = FindNodeByIndextsq(db, index, tag);
    /* A successful FindNodeByIndextsq leaves the cursor on the entry it found, which is where the
       name is taken from. The text belongs to the list and is lost when the list is rebuilt, so
       callers that edit the database must copy it first. */
    return node && !IsErrorPendingtsq() ? db->nodelist->list[db->nodecursor.at].name : NULL;
}

/* Tells whether the first node of the tag below kfdata, searched depth-first, is also the first
   among its direct children, which are what the list holds. The answer is kept for each tag and
   not for each section, so kfdata must be the database's own section and not null. */
int FirstNodeListedtsq(databasetsq* db, chunktsq* kfdata, int tag)
{
    if (!IsNodeChunktsq((uint32_t)tag)) return 0;
    UpdateNodeListtsq(db);
    if (IsErrorPendingtsq() || !db->nodelist) return 0;
    /* 0 means not worked out yet, 1 yes and 2 no; ForgetNodeIndextsq sets it back to 0. With no
       such node at all both searches give null, which counts as yes. */
    uint8_t* known = &db->firstlisted[(uint32_t)tag - AMBIENT_NODE_TAG];
    if (!*known)
    {
        chunktsq* first = NULL;
        chunktsq* direct = NULL;
        FindChunktsq(kfdata, (uint32_t)tag, &first);
        if (IsErrorPendingtsq()) return 0;
        FindNextChunktsq(kfdata->children, (uint32_t)tag, &direct);
        *known = first == direct ? 1 : 2;
    }
    return *known == 1;
}

void MarkNodeListStaletsq(databasetsq* db)
{
    if (!db)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    db->nodesstale = 1;
}

/* ---- generic edits ---- */

int CheckDatabaseKindtsq(const databasetsq* db, int materials)
{
    if (!db)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return 0;
    }
    if (!db->root)
    {
        PushErrortsq(ERR_INVALID_DATABASE);
        return 0;
    }
    int kind = GetDatabaseKindtsq(db);
    /* A material library passes only when the caller asks for materials. */
    if (kind != DB_MESH_FILE && kind != DB_PROJECT_FILE && !(materials && kind == DB_MATERIAL_FILE))
    {
        SetErrorPlacetsq(db->root->tag, db->root->position); /* the file's first chunk says its kind */
        PushErrortsq(ERR_WRONG_DATABASE);
        return 0;
    }
    return 1;
}

/* A database the node and copy operations accept: a mesh or project file. */
static int CheckKeyframeDatabasetsq(const databasetsq* db) { return CheckDatabaseKindtsq(db, 0); }

int CheckHoldertsq(const databasetsq* db, const void* holder)
{
    if (!db || !holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return 0;
    }
    return 1;
}

int CheckMeshHoldertsq(databasetsq* db, const void* holder)
{
    /* The second check is skipped when the first fails, so a null argument raises a single error. */
    return CheckHoldertsq(db, holder) && CheckMeshDatabasetsq(db);
}

void DeleteObjectByIndextsq(databasetsq* db, int tag, int index)
{
    chunktsq* object = FindNamedObjectByTagtsq(db, tag, index);
    if (IsErrorPendingtsq() || !object) return;
    /* The chunk is cleared in place and its memory stays, but the list still shows the old name,
       hence the stale flag. */
    ClearChunktsq(object);
    db->objectsstale = 1;
}

void DeleteObjectByNametsq(databasetsq* db, const char* name)
{
    chunktsq* object = NULL;
    FindNamedObjecttsq(db, name, &object);
    if (IsErrorPendingtsq()) return;
    if (object) ClearChunktsq(object);
    db->objectsstale = 1;
}

/* The child of the destination's root with the tag (found depth-first or among the direct
   children), created and inserted by rank when there is none. */
static chunktsq* SectionOftsq(databasetsq* db, uint32_t tag, int direct)
{
    chunktsq* section = NULL;
    /* The direct search ignores a chunk of the same tag nested deeper; the other accepts one at
       any depth. */
    if (direct)
        FindNextChunktsq(db->root->children, tag, &section);
    else
        FindChunktsq(db->root, tag, &section);
    if (section || IsErrorPendingtsq()) return section;
    InitChunkAstsq(&section, tag);
    if (section) AddChildOrderedtsq(db->root, section);
    return section;
}

static void CopyObjecttsq(databasetsq* destination, chunktsq* object)
{
    chunktsq* mdata = SectionOftsq(destination, MDATA, 0);
    if (!mdata) return;
    stringtsq* name = (stringtsq*)ReadChunkDatatsq(object);
    char* copyname = Duplicatetsq(name ? name->text : NULL);
    if (!copyname) return;
    /* An object of that name in the destination goes first, so the copy replaces it instead of
       standing beside it. */
    DeleteObjectByNametsq(destination, copyname);
    tsqfree(copyname);
    if (IsErrorPendingtsq()) return;
    chunktsq* copy = NULL;
    CopyChunktsq(object, &copy);
    if (!copy) return;
    AddChildOrderedtsq(mdata, copy);
    destination->objectsstale = 1;
}

/* Both databases must be mesh or project files. When the source has no such object, nothing is
   changed and no error is raised. */
void CopyObjectByIndextsq(databasetsq* destination, databasetsq* source, int tag, int index)
{
    if (!CheckKeyframeDatabasetsq(destination) || !CheckKeyframeDatabasetsq(source)) return;
    chunktsq* object = FindNamedObjectByTagtsq(source, tag, index);
    if (!IsErrorPendingtsq() && object) CopyObjecttsq(destination, object);
}

void CopyObjectByNametsq(databasetsq* destination, databasetsq* source, const char* name)
{
    if (!CheckKeyframeDatabasetsq(destination) || !CheckKeyframeDatabasetsq(source)) return;
    chunktsq* object = NULL;
    FindNamedObjecttsq(source, name, &object);
    if (!IsErrorPendingtsq() && object) CopyObjecttsq(destination, object);
}

static uint32_t TargetTagOftsq(int tag)
{
    /* Cameras and spotlights have a second node for their target; 0 means the kind has none. */
    return tag == CAMERA_NODE_TAG ? TARGET_NODE_TAG : tag == SPOTLIGHT_NODE_TAG ? L_TARGET_NODE_TAG : 0;
}

/* A copy of the NODE_HDR name of a node, or null. */
static char* NodeHeaderNametsq(chunktsq* node)
{
    chunktsq* hdr = NULL;
    FindNextChunktsq(node->children, NODE_HDR, &hdr);
    nodehdrtsq* h = hdr ? (nodehdrtsq*)ReadChunkDatatsq(hdr) : NULL;
    return h ? Duplicatetsq(h->name) : NULL;
}

void DeleteNodeByIndextsq(databasetsq* db, int index, int tag)
{
    if (!CheckKeyframeDatabasetsq(db)) return;
    chunktsq* node = FindNodeByIndextsq(db, index, tag);
    if (IsErrorPendingtsq() || !node) return;
    uint32_t target = TargetTagOftsq(tag);
    if (target)
    {
        /* The target is found by the node's own header name, so the name must be copied before the
           node is cleared. */
        char* name = NodeHeaderNametsq(node);
        chunktsq* t = name ? FindNodetsq(db, name, (int)target) : NULL;
        tsqfree(name);
        if (t) ClearChunktsq(t);
    }
    ClearChunktsq(node);
    db->nodesstale = 1;
}

void DeleteNodeByNametsq(databasetsq* db, const char* name, int tag)
{
    if (!CheckKeyframeDatabasetsq(db)) return;
    if (!name)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    char* own = Duplicatetsq(name); /* the caller's text may live in the list rebuilt below */
    if (!own) return;
    chunktsq* node = FindNodetsq(db, own, tag);
    if (node)
    {
        /* With the stale flag set, the target search below works on a rebuilt list. That search
           also runs when the node itself was not found, so a target left alone is removed too. */
        ClearChunktsq(node);
        db->nodesstale = 1;
    }
    uint32_t target = TargetTagOftsq(tag);
    if (target && !IsErrorPendingtsq())
    {
        chunktsq* t = FindNodetsq(db, own, (int)target);
        if (t)
        {
            ClearChunktsq(t);
            db->nodesstale = 1;
        }
    }
    tsqfree(own);
}

/* Declared ahead because CopyNodetsq and CopyNodeByNametsq call each other. */
static void CopyNodetsq(databasetsq* destination, databasetsq* source, chunktsq* node, int tag, int byindex);

void CopyNodeByIndextsq(databasetsq* destination, databasetsq* source, int index, int tag)
{
    if (!CheckKeyframeDatabasetsq(destination) || !CheckKeyframeDatabasetsq(source)) return;
    chunktsq* node = FindNodeByIndextsq(source, index, tag);
    if (!IsErrorPendingtsq() && node) CopyNodetsq(destination, source, node, tag, 1);
}

void CopyNodeByNametsq(databasetsq* destination, databasetsq* source, const char* name, int tag)
{
    if (!CheckKeyframeDatabasetsq(destination) || !CheckKeyframeDatabasetsq(source)) return;
    if (!name)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    chunktsq* node = FindNodetsq(source, name, tag);
    if (!IsErrorPendingtsq() && node) CopyNodetsq(destination, source, node, tag, 0);
}

static void CopyNodetsq(databasetsq* destination, databasetsq* source, chunktsq* node, int tag, int byindex)
{
    chunktsq* kfdata = SectionOftsq(destination, KFDATA, 1);
    if (!kfdata) return;
    /* For an object node picked by index the full list name is used, so that of several instances
       the same one is replaced in the destination. */
    char* name = byindex && tag == OBJECT_NODE_TAG ? NodeListNametsq(node) : NodeHeaderNametsq(node);
    /* A node without a header has no name to replace by, and it is not copied. */
    if (!name) return;
    DeleteNodeByNametsq(destination, name, tag);
    uint32_t target = TargetTagOftsq(tag);
    /* The target must be copied after the delete above, which removes the destination's target of
       that name as well. The recursion ends there, since target tags have no target of their own. */
    if (target && !IsErrorPendingtsq()) CopyNodeByNametsq(destination, source, name, (int)target);
    tsqfree(name);
    if (IsErrorPendingtsq()) return;
    chunktsq* copy = NULL;
    CopyChunktsq(node, &copy);
    if (!copy) return;
    AddChildOrderedtsq(kfdata, copy);
    destination->nodesstale = 1;
}

/* ---- shared by the object modules ---- */

int CheckMeshDatabasetsq(const databasetsq* db) { return CheckKeyframeDatabasetsq(db); }

/* Creates the section when there is none, so even asking for it can change the database. */
chunktsq* GetMdatatsq(databasetsq* db) { return SectionOftsq(db, MDATA, 0); }

chunktsq* AddDataChildtsq(chunktsq* parent, uint32_t tag)
{
    chunktsq* c = NULL;
    InitChunkAndDatatsq(&c, tag);
    if (!c) return NULL;
    if (IsErrorPendingtsq())
    {
        /* The chunk is not linked into the tree yet, so nothing else would free it. */
        ReleaseChunktsq(&c);
        return NULL;
    }
    AddChildOrderedtsq(parent, c);
    return c;
}

chunktsq* ReplaceDataChildtsq(chunktsq* parent, uint32_t tag)
{
    chunktsq* c = NULL;
    ReplaceOrAddChildtsq(parent, tag, &c);
    if (!c || IsErrorPendingtsq()) return NULL;
    InitChunkDatatsq(c);
    return IsErrorPendingtsq() ? NULL : c;
}

void CopyMdataChildrentsq(databasetsq* destination, databasetsq* source, const uint32_t* tags, int count)
{
    if (!CheckMeshDatabasetsq(destination) || !CheckMeshDatabasetsq(source)) return;
    chunktsq* from = NULL;
    FindNextChunktsq(source->root->children, MDATA, &from);
    /* Tested before the destination is touched, so a source without the section does not make an
       empty one there. */
    if (!from) return;
    chunktsq* to = GetMdatatsq(destination);
    if (!to) return;
    for (chunktsq* c = from->children; c && !IsErrorPendingtsq(); c = c->sibling)
    {
        int wanted = 0;
        for (int i = 0; i < count; ++i)
            wanted |= c->tag == tags[i];
        if (!wanted) continue;
        chunktsq* old = NULL;
        FindNextChunktsq(to->children, c->tag, &old);
        /* A chunk of the same tag in the destination is cleared first, so the copy takes its
           place. */
        if (old) ClearChunktsq(old);
        chunktsq* copy = NULL;
        CopyChunktsq(c, &copy);
        if (copy) AddChildOrderedtsq(to, copy);
    }
}

void CopyNametsq(char* to, size_t size, const char* from)
{
    if (!size) return;
    /* One byte is kept for the ending zero. With size 11, a name of 14 characters is cut to 10 and
       the zero goes to to[10]; a null source gives an empty string, and size 0 writes nothing. */
    size_t n = from ? strnlen(from, size - 1) : 0;
    if (n) memcpy(to, from, n);
    to[n] = 0;
}

uint32_t CountObjectsWithtsq(databasetsq* db, uint32_t tag)
{
    if (!CheckMeshDatabasetsq(db)) return 0;
    UpdateObjectListtsq(db);
    uint32_t n = 0;
    for (uint32_t i = 0; db->objectlist && i < db->objectlist->count && !IsErrorPendingtsq(); ++i)
        n += (uint32_t)ObjectHoldstsq(db->objectlist->list[i].chunk, tag);
    /* The result is 0 on error too, so callers must look at the pending error before trusting a
       zero. */
    return IsErrorPendingtsq() ? 0 : n;
}

chunktsq* ObjectWithtsq(databasetsq* db, uint32_t tag, uint32_t index)
{
    /* A larger index would not fit the int of the search below. */
    if (!CheckMeshDatabasetsq(db) || index > INT32_MAX) return NULL;
    return FindNamedObjectByTagtsq(db, (int)tag, (int)index);
}

void ObjectNameListtsq(databasetsq* db, uint32_t tag, namelisttsq** holder)
{
    if (!holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    uint32_t count = CountObjectsWithtsq(db, tag);
    if (IsErrorPendingtsq()) return;
    /* The list is set up before the count is tested, so the caller gets an empty list when no
       object matches. */
    InitNameListtsq(holder, 0);
    if (IsErrorPendingtsq() || count == 0) return;
    for (uint32_t i = 0; i < db->objectlist->count && !IsErrorPendingtsq(); ++i)
        if (ObjectHoldstsq(db->objectlist->list[i].chunk, tag))
            AddToNameListtsq(holder, db->objectlist->list[i].name ? db->objectlist->list[i].name : "");
}

/* Returns a NAMED_OBJECT chunk that carries the name and is ready to be filled, in place of any
   object that had the name. A copy of the old object's XDATA_SECTION is handed out through xdata
   and belongs to the caller; on failure the result is null and xdata is released. */
chunktsq* PrepareObjecttsq(databasetsq* db, const char* name, chunktsq** xdata, int reuse)
{
    *xdata = NULL;
    chunktsq* mdata = GetMdatatsq(db);
    if (!mdata) return NULL;
    chunktsq* object = NULL;
    FindNamedObjecttsq(db, name, &object);
    if (IsErrorPendingtsq()) return NULL;
    chunktsq* found = object;
    if (object)
    {
        chunktsq* old = NULL;
        FindChunktsq(object, XDATA_SECTION, &old);
        /* The copy must be made before the object is cleared, as the section lies inside it. */
        if (old) CopyChunktsq(old, xdata);
        if (IsErrorPendingtsq()) return NULL;
        ClearChunktsq(object);
        if (reuse)
        {
            /* Clearing took away the tag and the data, so both are set up again before the chunk
               can serve as an object. */
            object->tag = NAMED_OBJECT;
            InitChunkDatatsq(object);
        }
        else
            object = NULL;
    }
    /* A chunk reused in place keeps its entry; a new one is appended, unless it replaces one the
       list holds, or the list rebuilt. */
    const int added = !object;
    if (!object && found) db->objectsstale = 1;
    if (!object) object = AddDataChildtsq(mdata, NAMED_OBJECT);
    /* The object's contents change, so the number of matches counted before the cursor may no
       longer hold. */
    db->objectcursor.set = 0;
    if (!object || IsErrorPendingtsq())
    {
        db->objectsstale = 1;
        ReleaseChunktsq(xdata);
        return NULL;
    }
    stringtsq* s = (stringtsq*)object->data;
    if (!(s->text = tsqstrdup(name)))
    {
        db->objectsstale = 1;
        ReleaseChunktsq(xdata);
        PushErrortsq(ERR_NO_MEM);
        return NULL;
    }
    /* This must follow the storing of the name, because the list reads it back from the chunk's
       data. */
    if (added) ListAddedtsq(db->objectlist, &db->objectsstale, db->objectsunder, mdata, object, ObjectNametsq);
    return object;
}

/* An index too large for int becomes -1, which the searches by index answer with null. */
int ObjectIndextsq(uint32_t index) { return index > INT32_MAX ? -1 : (int)index; }
