/* Keyframer utilities: the node chunks and their common children, the keyframe settings
   (KFHDR, KFCURTIME, KFSEG) and the release levels of a database. */
#include "tsqftk/tsqkfint.h"

#include <string.h>

/* ---- records ---- */

void* HeldRecordtsq(void* holder, size_t size)
{
    /* The holder is the address of a record pointer of any type, so it travels as void*. A record
       already there is returned as it stands, not cleared, and the caller must set every field it
       relies on. */
    if (!holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return NULL;
    }
    void* record;
    /* The pointer is moved in and out as bytes because the holder may be, say, a kfsetstsq**.
       Reading that through a void** would break C's aliasing rules. */
    memcpy(&record, holder, sizeof record);
    if (!record && (record = NewRecordtsq(size))) memcpy(holder, &record, sizeof record);
    return record;
}

/* ---- texts of record fields ---- */

void SetFieldTexttsq(char* field, size_t size, const char* text)
{
    /* Emptied before anything can fail, so a null or overlong text leaves a valid "" in the field.
       The size must be at least 1. */
    field[0] = 0;
    if (!text) return;
    size_t n = strlen(text);
    /* The size includes the terminator: a field of 11 takes 10 characters, while a text of 11
       raises the error and leaves "" rather than a cut-off name. */
    if (n >= size)
    {
        PushErrortsq(ERR_STRING_TOO_LONG);
        return;
    }
    memcpy(field, text, n + 1);
}

const pointtsq zeropointtsq = {0.0f, 0.0f, 0.0f};

/* Returns the field itself, not a copy, once a terminator is found within its size. Callers can
   then use strlen or a string copy on it without running past the array. */
const char* FieldTexttsq(const char* field, size_t size)
{
    if (memchr(field, 0, size)) return field;
    PushErrortsq(ERR_STRING_TOO_LONG);
    return NULL;
}

/* The second check is reached only when the first passes. Callers with no separate record, such as
   CopyKfSetstsq, pass the database itself as the record. */
int CheckKfDatabasetsq(databasetsq* db, const void* record)
{
    return CheckHoldertsq(db, record) && CheckMeshDatabasetsq(db);
}

/* Gives back both the chunk and its data. A null result with a non-null child means the chunk
   exists but its data could not be read. Callers that want the data released afterwards do it
   through the child. */
void* NodeChildDatatsq(chunktsq* node, uint32_t tag, chunktsq** child)
{
    *child = NULL;
    if (node) FindNextChunktsq(node->children, tag, child);
    return *child ? ReadChunkDatatsq(*child) : NULL;
}

/* The header chunk is handed out along with its record because the parent name hangs beneath that
   chunk, and because the caller needs it to release the data. */
nodehdrtsq* NodeHeadertsq(chunktsq* node, chunktsq** hdr)
{
    *hdr = NULL;
    FindChunktsq(node, NODE_HDR, hdr);
    return *hdr ? (nodehdrtsq*)ReadChunkDatatsq(*hdr) : NULL;
}

/* The chunk's data, read, made the chunk's own: an edited record must not be dropped for the file's
   copy before it is written. */
static void* EditChunkDatatsq(chunktsq* chunk)
{
    void* data = ReadChunkDatatsq(chunk);
    /* Set only after a successful read, since before it the chunk must still say which file its
       data comes from. */
    if (data) chunk->readindex = TSQ_NO_FILE;
    return data;
}

/* ---- node chunks ---- */

int IsNodeTagtsq(uint32_t tag)
{
    switch (tag)
    {
    case TARGET_NODE_TAG: case OBJECT_NODE_TAG: case CAMERA_NODE_TAG: case LIGHT_NODE_TAG:
    case L_TARGET_NODE_TAG: case SPOTLIGHT_NODE_TAG:
        return 1;
    default:
        return 0;
    }
}

/* A new chunk of the tag with its empty record under the parent; the record, or null on an error. */
static void* AddRecordChildtsq(chunktsq* parent, uint32_t tag, chunktsq** out)
{
    chunktsq* c = AddDataChildtsq(parent, tag);
    if (out) *out = c;
    return c ? c->data : NULL;
}

/* Finds or creates: a database without a KFDATA section gains an empty one, even when the caller
   only wants to read. The result stays null only when the new chunk could not be made. */
void GetKfDatatsq(chunktsq* root, chunktsq** out)
{
    if (!root || !out)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    FindNextChunktsq(root->children, KFDATA, out);
    if (*out) return;
    InitChunkAstsq(out, KFDATA);
    if (*out) AddChildOrderedtsq(root, *out);
}

/* The result follows the pending error state and not just this call, so an error left over from
   earlier work also makes it null. Enter with no error pending. */
chunktsq* AddNodeTagtsq(int tag, chunktsq* kfdata)
{
    if (!kfdata)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return NULL;
    }
    chunktsq* node = NULL;
    InitChunkAstsq(&node, (uint32_t)tag);
    if (node) AddChildOrderedtsq(kfdata, node);
    return IsErrorPendingtsq() ? NULL : node;
}

void AddNodeIdtsq(chunktsq* node)
{
    if (!node)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    shorttsq* id = (shorttsq*)AddRecordChildtsq(node, NODE_ID, NULL);
    /* The new node starts with -1 as its id; no number is chosen here. */
    if (id) id->value = -1;
}

/* A null name means no parent and adds nothing, without an error. An empty name does add a
   PARENT_NAME chunk holding "", which GetParentNametsq reports the same way as a missing one. */
void AddParentNametsq(chunktsq* chunk, const char* name)
{
    if (!name) return;
    if (!chunk)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    /* Copied before the chunk is made, so running out of memory here cannot leave a PARENT_NAME
       chunk without text. Until the record takes the copy at the end, this function must free it
       on failure. */
    char* copy = tsqstrdup(name);
    if (!copy)
    {
        PushErrortsq(ERR_NO_MEM);
        return;
    }
    stringtsq* text = (stringtsq*)AddRecordChildtsq(chunk, PARENT_NAME, NULL);
    if (!text)
    {
        tsqfree(copy);
        return;
    }
    text->text = copy;
}

void AddNodeHeadertsq(const char* name, uint16_t flags1, uint16_t flags2, const char* parent, chunktsq* node)
{
    if (!node)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    /* A null name is stored as "", so the header record gets a real string either way. As in
       AddParentNametsq, the copy is made first and freed if the chunk fails. */
    char* copy = tsqstrdup(name ? name : "");
    if (!copy)
    {
        PushErrortsq(ERR_NO_MEM);
        return;
    }
    chunktsq* hdr = NULL;
    nodehdrtsq* h = (nodehdrtsq*)AddRecordChildtsq(node, NODE_HDR, &hdr);
    if (!h)
    {
        tsqfree(copy);
        return;
    }
    h->name = copy;
    h->flags1 = flags1;
    h->flags2 = flags2;
    h->parentindex = -1;
    /* The parent name goes under the header chunk, not under the node. GetMotionNodetsq relies on
       this when it looks for the name from the header. */
    AddParentNametsq(hdr, parent);
}

void GetParentNametsq(chunktsq* chunk, char* buffer, size_t size)
{
    if (!buffer || size == 0)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    /* Emptied first, so a missing chunk, a missing name, a failed read and a name too long for the
       buffer all end as "". Only the last raises an error from here. */
    buffer[0] = 0;
    if (!chunk) return;
    chunktsq* pn = NULL;
    FindChunktsq(chunk, PARENT_NAME, &pn);
    stringtsq* text = pn ? (stringtsq*)ReadChunkDatatsq(pn) : NULL;
    if (text && text->text && text->text[0]) SetFieldTexttsq(buffer, size, text->text);
    /* The text lives in the chunk's data, so this release has to follow the copy into the buffer. */
    FreeFileChunkDatatsq(pn);
}

/* A nonzero camera picks TARGET_NODE_TAG, zero picks L_TARGET_NODE_TAG. The id, header and
   position track are added in that order, and each step is skipped once an error is pending. */
chunktsq* AddTargetNodetsq(const char* targetparent, uint32_t count, uint16_t flags, const keyheadertsq* keys,
                           const pointtsq* values, const char* name, uint16_t flags1, uint16_t flags2,
                           int camera, chunktsq* kfdata)
{
    chunktsq* node = AddNodeTagtsq(camera ? TARGET_NODE_TAG : L_TARGET_NODE_TAG, kfdata);
    if (!node) return NULL;
    AddNodeIdtsq(node);
    if (!IsErrorPendingtsq()) AddNodeHeadertsq(name, flags1, flags2, targetparent, node);
    if (!IsErrorPendingtsq()) AddPosTracktsq(count, flags, keys, values, node);
    return IsErrorPendingtsq() ? NULL : node;
}

/* Whether a keyframer node's header gives it this name. */
static int NodeHeaderNamedtsq(chunktsq* node, const char* name)
{
    chunktsq* hdr = NULL;
    nodehdrtsq* h = (nodehdrtsq*)NodeChildDatatsq(node, NODE_HDR, &hdr);
    /* Compared before the release below, because the record and its name belong to the chunk's
       data. */
    int same = h && h->name && strcmp(h->name, name) == 0;
    FreeFileChunkDatatsq(hdr);
    return same;
}

void FindNodeTagByNametsq(databasetsq* db, const char* name, int tag, chunktsq** out)
{
    if (!db || !name || !out)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    *out = NULL;
    /* A node list still current was built from the section this search would find. */
    chunktsq* kfdata = db->nodesstale ? NULL : db->nodesunder;
    if (!kfdata) FindChunktsq(db->root, KFDATA, &kfdata);
    chunktsq* node = NULL;
    /* The quick way needs a KFDATA section, a tag other than OBJECT_NODE_TAG and a usable list for
       that tag. Object nodes therefore always take the walk further down. */
    if (kfdata && tag != OBJECT_NODE_TAG && FirstNodeListedtsq(db, kfdata, tag))
    {
        /* The list holds the nodes this search walks, under their header names: the first of
           the name there is the one, once its header is seen to say so. */
        node = FindNodetsq(db, name, tag);
        /* The list covers the whole section, so a name missing from it ends the search with a null
           result and no walk. */
        if (!node || IsErrorPendingtsq()) return;
        if (NodeHeaderNamedtsq(node, name))
        {
            *out = node;
            return;
        }
        /* The list and the header disagree about the name, so the list is not relied on and the
           chunks themselves are searched. */
        node = NULL;
    }
    if (IsErrorPendingtsq()) return;
    if (kfdata) FindChunktsq(kfdata, (uint32_t)tag, &node);
    /* Each search resumes at the sibling after the last node, so a rejected node is not met again.
       If two nodes share a name, the first one wins. */
    for (; node && !IsErrorPendingtsq(); FindNextChunktsq(node->sibling, (uint32_t)tag, &node))
    {
        if (NodeHeaderNamedtsq(node, name))
        {
            *out = node;
            return;
        }
    }
}

uint32_t GetNodeCountByTagtsq(databasetsq* db, int tag)
{
    if (!db)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return 0;
    }
    /* Brought up to date before it is read, so nodes added since the last build are counted. A
       database that still has no list counts as 0 without an error. */
    UpdateNodeListtsq(db);
    if (IsErrorPendingtsq() || !db->nodelist) return 0;
    uint32_t count = 0;
    for (uint32_t i = 0; i < db->nodelist->count; ++i)
        count += db->nodelist->list[i].chunk && db->nodelist->list[i].chunk->tag == (uint32_t)tag;
    return count;
}

void GetNodeNameListByTagtsq(databasetsq* db, int tag, namelisttsq** holder)
{
    if (!db || !holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    /* Counted before the old list is released, so a failure here leaves the caller's list as it
       was. */
    uint32_t count = GetNodeCountByTagtsq(db, tag);
    if (IsErrorPendingtsq()) return;
    ReleaseNameListtsq(holder); /* a list passed in is replaced, not leaked */
    InitNameListtsq(holder, count);
    if (IsErrorPendingtsq()) return;
    uint32_t n = 0;
    for (uint32_t i = 0; db->nodelist && i < db->nodelist->count && n < count; ++i)
    {
        chunklistentrytsq* e = &db->nodelist->list[i];
        /* This must be the same test GetNodeCountByTagtsq uses, or the list size would not match
           the names. With entries of tags camera, light, camera the count is 2, and entries 0 and
           2 fill slots 0 and 1. */
        if (!e->chunk || e->chunk->tag != (uint32_t)tag) continue;
        (*holder)->list[n] = tsqstrdup(e->name);
        if (!(*holder)->list[n])
        {
            PushErrortsq(ERR_NO_MEM);
            return;
        }
        ++n;
    }
}

/* ---- keyframe settings ---- */

void InitKfSetstsq(kfsetstsq** holder)
{
    /* A record already in the holder is reused, which is why all five settings are written below
       and none is left from earlier use. */
    kfsetstsq* sets = (kfsetstsq*)HeldRecordtsq(holder, sizeof(kfsetstsq));
    if (!sets) return;
    sets->animlength = 30;
    sets->curframe = 0;
    sets->segment.use = 0;
    sets->segment.first = 0;
    sets->segment.last = 30;
}

void ReleaseKfSetstsq(kfsetstsq** holder)
{
    if (!holder) return;
    tsqfree(*holder);
    *holder = NULL;
}

/* Starts from the defaults and overwrites only what the database holds. With just a KFHDR of
   length 100, the result is length 100, current frame 0 and an unused segment of 0 to 30. */
void GetKfSetstsq(databasetsq* db, kfsetstsq** holder)
{
    if (!CheckKfDatabasetsq(db, holder)) return;
    InitKfSetstsq(holder);
    chunktsq* kfdata = NULL;
    if (!IsErrorPendingtsq()) GetKfDatatsq(db->root, &kfdata);
    if (!kfdata || IsErrorPendingtsq()) return;
    chunktsq* c;
    kfhdrtsq* hdr = (kfhdrtsq*)NodeChildDatatsq(kfdata, KFHDR, &c);
    if (hdr) (*holder)->animlength = hdr->animlength;
    longtsq* cur = (longtsq*)NodeChildDatatsq(kfdata, KFCURTIME, &c);
    if (cur) (*holder)->curframe = cur->value;
    kfsegtsq* seg = (kfsegtsq*)NodeChildDatatsq(kfdata, KFSEG, &c);
    /* No stored flag says whether the segment is in use; the presence of a readable KFSEG chunk is
       that flag. */
    if (seg)
    {
        (*holder)->segment.use = 1;
        (*holder)->segment.first = seg->first;
        (*holder)->segment.last = seg->last;
    }
}

/* A new KFHDR under KFDATA: file name "", the revision and the animation length. */
static kfhdrtsq* AddKfHeadertsq(chunktsq* kfdata, int16_t revision, int32_t animlength)
{
    char* name = tsqstrdup("");
    if (!name)
    {
        PushErrortsq(ERR_NO_MEM);
        return NULL;
    }
    kfhdrtsq* hdr = (kfhdrtsq*)AddRecordChildtsq(kfdata, KFHDR, NULL);
    if (!hdr)
    {
        tsqfree(name);
        return NULL;
    }
    hdr->revision = revision;
    hdr->filename = name;
    hdr->animlength = animlength;
    return hdr;
}

/* Writes the length, current frame and segment, stopping at the first error. Settings already
   written by then stay changed. */
void PutKfSetstsq(databasetsq* db, const kfsetstsq* sets)
{
    if (!CheckKfDatabasetsq(db, sets)) return;
    chunktsq* kfdata = NULL;
    GetKfDatatsq(db->root, &kfdata);
    if (!kfdata || IsErrorPendingtsq()) return;
    chunktsq* c = NULL;
    FindChunktsq(kfdata, KFHDR, &c);
    /* An existing header keeps its revision and file name; only the length changes. A header that
       is present but unreadable gets no second one beside it, since a new one, with revision 5
       (level 2), is added only when none was found. */
    kfhdrtsq* hdr = c ? (kfhdrtsq*)EditChunkDatatsq(c) : NULL;
    if (hdr)
        hdr->animlength = sets->animlength;
    else if (!c)
        AddKfHeadertsq(kfdata, 5, sets->animlength);
    if (IsErrorPendingtsq()) return;
    FindChunktsq(kfdata, KFCURTIME, &c);
    longtsq* cur = c ? (longtsq*)EditChunkDatatsq(c) : (longtsq*)AddRecordChildtsq(kfdata, KFCURTIME, NULL);
    if (cur) cur->value = sets->curframe;
    if (IsErrorPendingtsq()) return;
    if (sets->segment.use)
    {
        c = ReplaceDataChildtsq(kfdata, KFSEG);
        kfsegtsq* seg = c ? (kfsegtsq*)c->data : NULL;
        if (seg)
        {
            seg->first = sets->segment.first;
            seg->last = sets->segment.last;
        }
    }
    else
    {
        /* GetKfSetstsq takes a KFSEG chunk as a segment in use, so writing zeros would not switch
           it off. The chunk itself has to go. */
        FindNextChunktsq(kfdata->children, KFSEG, &c);
        if (c) ClearChunktsq(c);
    }
}

/* Copies whole chunks, so the revision and file name in KFHDR come along, unlike PutKfSetstsq,
   which carries only the settings. */
void CopyKfSetstsq(databasetsq* destination, databasetsq* source)
{
    if (!CheckKfDatabasetsq(destination, destination) || !CheckKfDatabasetsq(source, source)) return;
    chunktsq* from = NULL;
    /* The source is searched without creating anything. If it has no KFDATA, the destination is
       left untouched. */
    FindNextChunktsq(source->root->children, KFDATA, &from);
    if (!from) return;
    chunktsq* to = NULL;
    GetKfDatatsq(destination->root, &to);
    if (!to || IsErrorPendingtsq()) return;
    static const uint32_t tags[] = {KFHDR, KFCURTIME, KFSEG};
    for (size_t i = 0; i < sizeof tags / sizeof tags[0] && !IsErrorPendingtsq(); ++i)
    {
        chunktsq* s = NULL;
        FindNextChunktsq(from->children, tags[i], &s);
        /* A chunk the source lacks leaves the destination's own in place: a source without KFSEG
           does not remove the destination's segment. */
        if (!s) continue;
        chunktsq* old = NULL;
        FindNextChunktsq(to->children, tags[i], &old);
        /* The old chunk is cleared before the copy is linked in, so the section does not end up
           with two settings chunks of one tag. */
        if (old) ClearChunktsq(old);
        chunktsq* copy = NULL;
        CopyChunktsq(s, &copy);
        if (copy) AddChildOrderedtsq(to, copy);
    }
}

/* ---- release levels ---- */

static const int16_t kfrevisionstsq[4] = {1, 2, 5, 6};

/* Turns a stored value into a level from 0 to 3. With kf set, 5 gives level 2 by the table;
   without it, 3 gives level 2. A value that matches nothing, such as a keyframer revision of 3,
   counts as level 3. */
static int VersionLeveltsq(int32_t value, int kf)
{
    for (int level = 0; level < 4; ++level)
        if (value == (kf ? kfrevisionstsq[level] : level + 1)) return level;
    return 3;
}

/* 1 when the database has a root; raises `code` without one. */
static int HasRoottsq(databasetsq* db, int code)
{
    if (!db)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return 0;
    }
    if (!db->root)
    {
        PushErrortsq(code);
        return 0;
    }
    return 1;
}

/* Reads the root directly, so callers test HasRoottsq first in the same condition. */
static int IsKfRoottsq(const databasetsq* db) { return db->root->tag == M3DMAGIC || db->root->tag == CMAGIC; }

/* The level a version chunk found depth-first from the root holds; 3 without one. */
static int StoredLeveltsq(chunktsq* from, uint32_t tag)
{
    chunktsq* c = NULL;
    FindChunktsq(from, tag, &c);
    if (!c) return 3;
    /* KFHDR keeps its revision inside a larger record and uses the revision table, while the other
       version chunks hold a single long equal to level + 1. */
    if (tag == KFHDR)
    {
        kfhdrtsq* hdr = (kfhdrtsq*)ReadChunkDatatsq(c);
        return hdr ? VersionLeveltsq(hdr->revision, 1) : 3;
    }
    longtsq* v = (longtsq*)ReadChunkDatatsq(c);
    return v ? VersionLeveltsq(v->value, 0) : 3;
}

/* Sets the version chunk of the tag under the parent to the level's value. */
static void StoreVersiontsq(chunktsq* parent, uint32_t tag, int level)
{
    chunktsq* c = ReplaceDataChildtsq(parent, tag);
    if (c) ((longtsq*)c->data)->value = level + 1;
}

/* A root of another kind gives 3 without an error. Only a null database or a missing root raises
   one here. */
int GetM3dReleasetsq(databasetsq* db)
{
    if (!HasRoottsq(db, ERR_INVALID_DATABASE) || db->root->tag != M3DMAGIC) return 3;
    return StoredLeveltsq(db->root, M3D_VERSION);
}

void PutM3dReleasetsq(databasetsq* db, int level)
{
    if (!HasRoottsq(db, ERR_INVALID_DATA) || db->root->tag != M3DMAGIC) return;
    /* A level outside 0 to 3 is ignored without an error. Level 2 is stored as 3, the value
       VersionLeveltsq maps back to 2. */
    if (level >= 0 && level <= 3) StoreVersiontsq(db->root, M3D_VERSION, level);
}

int GetMeshReleasetsq(databasetsq* db)
{
    if (!HasRoottsq(db, ERR_INVALID_DATABASE) || !IsKfRoottsq(db)) return 3;
    /* Searched from the root and not just among its children, because PutMeshReleasetsq stores the
       chunk one step down, inside MDATA. */
    return StoredLeveltsq(db->root, MESH_VERSION);
}

/* The section of the tag found depth-first from the root, or a new one under the root. */
static chunktsq* Sectiontsq(databasetsq* db, uint32_t tag)
{
    chunktsq* c = NULL;
    FindChunktsq(db->root, tag, &c);
    /* A failed search must not lead to a new section, since one may exist that was not reached. */
    if (c || IsErrorPendingtsq()) return c;
    InitChunkAstsq(&c, tag);
    if (c) AddChildOrderedtsq(db->root, c);
    return c;
}

void PutMeshReleasetsq(databasetsq* db, int level)
{
    if (!HasRoottsq(db, ERR_INVALID_DATA) || !IsKfRoottsq(db) || level < 0 || level > 3) return;
    /* The section is created when missing, so setting a level on a database without mesh data adds
       an MDATA chunk to it. */
    chunktsq* mdata = Sectiontsq(db, MDATA);
    if (mdata) StoreVersiontsq(mdata, MESH_VERSION, level);
}

int GetKfReleasetsq(databasetsq* db)
{
    if (!HasRoottsq(db, ERR_INVALID_DATABASE) || !IsKfRoottsq(db)) return 3;
    chunktsq* kfdata = NULL;
    FindChunktsq(db->root, KFDATA, &kfdata);
    return kfdata ? StoredLeveltsq(db->root, KFHDR) : 3;
}

void PutKfReleasetsq(databasetsq* db, int level)
{
    if (!HasRoottsq(db, ERR_INVALID_DATABASE) || !IsKfRoottsq(db) || level < 0 || level > 3) return;
    chunktsq* kfdata = Sectiontsq(db, KFDATA);
    if (!kfdata) return;
    chunktsq* c = NULL;
    FindChunktsq(kfdata, KFHDR, &c);
    if (!c)
    {
        /* A new header also needs an animation length and takes 30, the same default as
           InitKfSetstsq. Level 1, for example, gives revision 2. */
        AddKfHeadertsq(kfdata, kfrevisionstsq[level], 30);
        return;
    }
    kfhdrtsq* hdr = (kfhdrtsq*)EditChunkDatatsq(c);
    /* Only the revision changes, so an animation length set earlier survives a change of level. */
    if (hdr) hdr->revision = kfrevisionstsq[level];
}

int GetDatabaseReleasetsq(databasetsq* db)
{
    if (!HasRoottsq(db, ERR_INVALID_DATABASE)) return 3;
    /* A mesh file answers with its own version and a project file with its mesh version. Material
       files are fixed at level 2, and other kinds count as 3. */
    switch (GetDatabaseKindtsq(db))
    {
    case DB_MESH_FILE:
        return GetM3dReleasetsq(db);
    case DB_PROJECT_FILE:
        return GetMeshReleasetsq(db);
    case DB_MATERIAL_FILE:
        return 2;
    default:
        return 3;
    }
}

void PutDatabaseReleasetsq(databasetsq* db, int level)
{
    if (!HasRoottsq(db, ERR_INVALID_DATABASE)) return;
    int kind = GetDatabaseKindtsq(db);
    /* A mesh file gets all three versions: its own, the mesh and the keyframer one. A project file
       gets the last two, and other kinds are left unchanged without an error. */
    if (kind == DB_MESH_FILE) PutM3dReleasetsq(db, level);
    if (kind != DB_MESH_FILE && kind != DB_PROJECT_FILE) return;
    if (!IsErrorPendingtsq()) PutMeshReleasetsq(db, level);
    if (!IsErrorPendingtsq()) PutKfReleasetsq(db, level);
}

/* ---- motion records ---- */

void GetMotionNodetsq(chunktsq* node, char* name, char* parent, uint16_t* flags1, uint16_t* flags2,
                      const kfslottsq* slots, size_t count, int take)
{
    chunktsq* hdr = NULL;
    /* A null node is allowed and reads as an empty one: name and parent "", flags 0, and each
       group filled from a null track. GetViewMotiontsq depends on this when a view has no target. */
    nodehdrtsq* h = node ? NodeHeadertsq(node, &hdr) : NULL;
    if (name) SetFieldTexttsq(name, TSQ_NODE_NAME_SIZE, h ? h->name : NULL);
    *flags1 = h ? h->flags1 : 0;
    *flags2 = h ? h->flags2 : 0;
    GetParentNametsq(hdr, parent, TSQ_PARENT_NAME_SIZE);
    /* The header record is not used past this point. Its name and flags have already been copied
       out, as they live in the data released here. */
    FreeFileChunkDatatsq(hdr);
    for (size_t i = 0; i < count && !IsErrorPendingtsq(); ++i)
    {
        chunktsq* track = NULL;
        if (node) FindChunktsq(node, slots[i].tag, &track);
        TrackToGrouptsq(track, slots[i].group, take);
        FreeFileChunkDatatsq(track);
    }
}

chunktsq* AddMotionNodetsq(chunktsq* kfdata, int tag, const char* name, const char* parent, uint16_t flags1,
                           uint16_t flags2)
{
    /* Both fields are checked before a node is made, so an unterminated name or parent adds
       nothing to the section. */
    const char* n = FieldTexttsq(name, TSQ_NODE_NAME_SIZE);
    const char* p = FieldTexttsq(parent, TSQ_PARENT_NAME_SIZE);
    if (!n || !p) return NULL;
    chunktsq* node = AddNodeTagtsq(tag, kfdata);
    if (!node) return NULL;
    AddNodeIdtsq(node);
    if (!IsErrorPendingtsq()) AddNodeHeadertsq(n, flags1, flags2, p, node);
    return IsErrorPendingtsq() ? NULL : node;
}

void AddMotionTrackstsq(chunktsq* node, const kfslottsq* slots, size_t count)
{
    for (size_t i = 0; i < count && !IsErrorPendingtsq(); ++i)
        AddGroupTracktsq(slots[i].tag, slots[i].group, node);
}

chunktsq* MotionKfDatatsq(databasetsq* db)
{
    chunktsq* kfdata = NULL;
    GetKfDatatsq(db->root, &kfdata);
    if (IsErrorPendingtsq()) return NULL;
    /* Callers are about to add nodes. Without this mark, FindNodeTagByNametsq would trust the old
       list and report a new node as missing. */
    MarkNodeListStaletsq(db);
    return kfdata;
}

/* Releases the track groups only; the view, its slots and its name fields stay the caller's. A
   view without a target has a null tpos. */
void ReleaseViewGroupstsq(const kfmotionviewtsq* view)
{
    for (size_t i = 0; i < view->count; ++i)
        ReleaseTrackGrouptsq(view->slots[i].group);
    if (view->tpos) ReleaseTrackGrouptsq(view->tpos);
}

void GetViewMotiontsq(chunktsq* node, chunktsq* target, const kfmotionviewtsq* view)
{
    GetMotionNodetsq(node, view->name, view->parent, view->flags1, view->flags2, view->slots, view->count, 0);
    if (!view->tpos || IsErrorPendingtsq()) return;
    /* The target is read as a node with a single position track. No name is requested for it,
       since a target carries the same name as its light or camera. */
    kfslottsq slot = {POS_TRACK_TAG, view->tpos};
    GetMotionNodetsq(target, NULL, view->tparent, view->tflags1, view->tflags2, &slot, 1, 0);
}

void PutViewMotiontsq(databasetsq* db, int tag, const kfmotionviewtsq* view)
{
    chunktsq* kfdata = MotionKfDatatsq(db);
    if (!kfdata) return;
    const kftrackgrouptsq* t = view->tpos;
    /* A target is written only when its group has a count, keys and values. Otherwise the light or
       camera is added alone. */
    if (t && t->count && t->keys && t->values)
    {
        const char* name = FieldTexttsq(view->name, TSQ_NODE_NAME_SIZE);
        const char* parent = FieldTexttsq(view->tparent, TSQ_PARENT_NAME_SIZE);
        /* Tested before the target is added, so a bad field cannot leave a target without its
           light or camera. */
        if (!name || !parent) return;
        /* The target stands before its light or camera and gets the lower id. */
        AddTargetNodetsq(parent, t->count, t->flags, t->keys, (const pointtsq*)t->values, name, *view->tflags1,
                         *view->tflags2, tag == CAMERA_NODE_TAG, kfdata);
        if (IsErrorPendingtsq()) return;
    }
    chunktsq* node = AddMotionNodetsq(kfdata, tag, view->name, view->parent, *view->flags1, *view->flags2);
    if (node) AddMotionTrackstsq(node, view->slots, view->count);
}

/* Finds the pair by their shared name. A tag other than CAMERA_NODE_TAG looks for a light target.
   The target may come back null beside a found node, so callers must test it separately. */
chunktsq* FindNodeAndTargettsq(databasetsq* db, const char* name, int tag, chunktsq** target)
{
    chunktsq* node = NULL;
    *target = NULL;
    FindNodeTagByNametsq(db, name, tag, &node);
    if (node && !IsErrorPendingtsq())
        FindNodeTagByNametsq(db, name, tag == CAMERA_NODE_TAG ? TARGET_NODE_TAG : L_TARGET_NODE_TAG, target);
    return IsErrorPendingtsq() ? NULL : node;
}

/* The name returned is a fresh copy that the caller must free, so it does not depend on the node
   list staying as it is. */
char* NodeNameAtIndextsq(databasetsq* db, int tag, uint32_t index)
{
    if (!db)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return NULL;
    }
    /* An index above INT32_MAX would not fit the int parameter, so it is treated as having no
       name. That case returns null without raising an error. */
    const char* listed = index > INT32_MAX ? NULL : NodeNameByIndextsq(db, (int)index, tag);
    if (!listed || IsErrorPendingtsq()) return NULL;
    char* name = tsqstrdup(listed);
    if (!name) PushErrortsq(ERR_NO_MEM);
    return name;
}
