/* The chunk tree: nodes, ordered insertion, search, copy, clear and release, and the life cycle
   of each node's data record (read lazily from the file the node came from). */
#include "tsqftk/tsqint.h"

#include <string.h>

void InitChunktsq(chunktsq** holder)
{
    if (!holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    chunktsq* node = (chunktsq*)NewRecordtsq(sizeof(chunktsq));
    *holder = node;
    if (!node) return;
    node->readindex = TSQ_NO_FILE;
    node->writeindex = TSQ_NO_FILE;
}

void InitChunkAstsq(chunktsq** holder, uint32_t tag)
{
    InitChunktsq(holder);
    if (holder && *holder) (*holder)->tag = tag;
}

void* InitChunkAndDatatsq(chunktsq** holder, uint32_t tag)
{
    InitChunkAstsq(holder, tag);
    if (!holder || !*holder) return NULL;
    return InitChunkDatatsq(*holder);
}

/* Where ordered insertions into long child lists may resume their walk, so that a section filled
   chunk by chunk (objects, materials, keyframer nodes) takes linear time. A hint names a child
   whose predecessors, and itself, all rank at least as high as the chunks it serves: a walk for
   such a chunk passes all of them, so starting it there lands where a walk from the first child
   would. Clearing a chunk (its rank changes), appending out of order or freeing chunks can undo
   that, so each of them forgets every hint; ordered insertions keep it true. */
typedef struct orderhinttsq
{
    const chunktsq* parent;
    chunktsq* child;
    int rank;
} orderhinttsq;

enum
{
    ORDER_HINTS = 8,
    ORDER_HINT_MIN_WALK = 32 /* shorter walks are not worth a hint: per-object chunks stay out */
};
static orderhinttsq orderhintstsq[ORDER_HINTS];
static unsigned nextorderhinttsq;

static void ForgetOrderHintstsq(void)
{
    memset(orderhintstsq, 0, sizeof orderhintstsq);
}

void AddChildtsq(chunktsq* parent, chunktsq* child)
{
    if (!parent || !child)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    ForgetOrderHintstsq();
    chunktsq** at = &parent->children;
    while (*at)
        at = &(*at)->sibling;
    *at = child;
}

int GetChunkRanktsq(uint32_t tag)
{
    switch (tag)
    {
    case NULL_CHUNK: return 35;
    case SMAGIC: return 34;
    case LMAGIC: return 33;
    case M3DMAGIC: return 32;
    case M3D_VERSION: return 31;
    case MDATA: return 30;
    case KFDATA: return 29;
    case COLOR_24: return 28;
    case LIN_COLOR_24: return 27;
    case MESH_VERSION: return 26;
    case MAT_ENTRY: return 25;
    case KFHDR: return 24;
    case MASTER_SCALE: return 23;
    case VIEWPORT_LAYOUT: return 22;
    case LO_SHADOW_BIAS: return 21;
    case SHADOW_MAP_SIZE: return 20;
    case SHADOW_FILTER: return 19;
    case RAY_BIAS: return 18;
    case O_CONSTS: return 17;
    case AMBIENT_LIGHT: return 16;
    case SOLID_BGND: return 15;
    case BIT_MAP: return 14;
    case V_GRADIENT: return 13;
    case USE_BIT_MAP: case USE_SOLID_BGND: case USE_V_GRADIENT: return 12;
    case FOG: return 11;
    case LAYER_FOG: return 10;
    case DISTANCE_CUE: return 9;
    case DEFAULT_VIEW: return 8;
    case NAMED_OBJECT: return 7;
    case KFSEG: return 6;
    case KFCURTIME: return 5;
    case OBJECT_NODE_TAG: case CAMERA_NODE_TAG: case TARGET_NODE_TAG: case L_TARGET_NODE_TAG:
    case SPOTLIGHT_NODE_TAG: return 4;
    case AMBIENT_NODE_TAG: return 3;
    case N_TRI_OBJECT: case N_DIRECT_LIGHT: case N_CAMERA: return 2;
    case OBJ_HIDDEN: return 1;
    default: return 0;
    }
}

void AddChildOrderedtsq(chunktsq* parent, chunktsq* child)
{
    if (!parent || !child)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    int rank = GetChunkRanktsq(child->tag);
    chunktsq* at = parent->children;
    if (!at)
    {
        parent->children = child;
        return;
    }
    chunktsq* before = NULL;
    orderhinttsq* hint = NULL;
    for (int i = 0; i < ORDER_HINTS && !hint; ++i)
        if (orderhintstsq[i].parent == parent && orderhintstsq[i].rank == rank) hint = &orderhintstsq[i];
    if (hint && GetChunkRanktsq(hint->child->tag) == rank)
        at = hint->child; /* the walk never stops before it */
    else if (hint)
    {
        hint->parent = NULL;
        hint = NULL;
    }
    uint32_t walked = 0;
    while (at->sibling && GetChunkRanktsq(at->tag) >= rank)
    {
        before = at;
        at = at->sibling;
        ++walked;
    }
    if (!hint && walked >= ORDER_HINT_MIN_WALK)
    {
        hint = &orderhintstsq[nextorderhinttsq++ % ORDER_HINTS];
        hint->parent = parent;
        hint->rank = rank;
    }
    if (hint) hint->child = child;
    if (GetChunkRanktsq(at->tag) < rank)
    {
        child->sibling = at;
        if (before)
            before->sibling = child;
        else
            parent->children = child;
    }
    else
    {
        child->sibling = at->sibling;
        at->sibling = child;
    }
}

static chunktsq* FindInTreetsq(chunktsq* node, uint32_t tag, int depth, int* toodeep)
{
    if (depth > TSQ_MAX_DEPTH)
    {
        *toodeep = 1;
        return NULL;
    }
    if (node->tag == tag) return node;
    for (chunktsq* c = node->children; c && !*toodeep; c = c->sibling)
    {
        chunktsq* found = FindInTreetsq(c, tag, depth + 1, toodeep);
        if (found) return found;
    }
    return NULL;
}

void FindChunktsq(chunktsq* node, uint32_t tag, chunktsq** out)
{
    if (!out)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    int toodeep = 0;
    *out = node ? FindInTreetsq(node, tag, 0, &toodeep) : NULL;
    if (toodeep)
    {
        *out = NULL;
        PushErrortsq(ERR_INVALID_CHUNK);
    }
}

void FindNextChunktsq(chunktsq* node, uint32_t tag, chunktsq** out)
{
    if (!out)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    while (node && node->tag != tag)
        node = node->sibling;
    *out = node;
}

void ReplaceOrAddChildtsq(chunktsq* parent, uint32_t tag, chunktsq** out)
{
    if (!parent || !out)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    chunktsq* found;
    FindNextChunktsq(parent->children, tag, &found);
    if (found)
    {
        ClearChunktsq(found);
        found->tag = tag;
        *out = found;
        return;
    }
    InitChunkAstsq(out, tag);
    if (*out) AddChildOrderedtsq(parent, *out);
}

static chunktsq* CopyTreetsq(chunktsq* source, int depth)
{
    if (depth > TSQ_MAX_DEPTH)
    {
        PushErrortsq(ERR_INVALID_CHUNK);
        return NULL;
    }
    chunktsq* copy;
    InitChunkAstsq(&copy, source->tag);
    if (!copy) return NULL;
    copy->size = source->size;
    copy->position = source->position;
    copy->readindex = source->readindex;
    copy->writeindex = source->writeindex;
    if (source->readindex != TSQ_NO_FILE)
    {
        /* The source reads its data again from the file when it needs it. */
        copy->data = source->data;
        source->data = NULL;
    }
    else
        CopyChunkDatatsq(source, copy);
    chunktsq** last = &copy->children;
    for (chunktsq* c = source->children; c && !IsErrorPendingtsq(); c = c->sibling)
    {
        *last = CopyTreetsq(c, depth + 1);
        if (*last) last = &(*last)->sibling;
    }
    if (IsErrorPendingtsq())
    {
        ReleaseChunktsq(&copy);
        return NULL;
    }
    return copy;
}

void CopyChunktsq(chunktsq* source, chunktsq** holder)
{
    if (!source || !holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    *holder = CopyTreetsq(source, 0);
}

void ClearChunktsq(chunktsq* node)
{
    if (!node)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    ForgetOrderHintstsq();
    ReleaseChunktsq(&node->children);
    FreeChunkDatatsq(node);
    node->tag = 0;
    node->size = 0;
    node->position = 0;
    node->readindex = TSQ_NO_FILE;
    node->writeindex = TSQ_NO_FILE;
}

void ReleaseChunktsq(chunktsq** holder)
{
    if (!holder) return;
    /* Without recursion: each node's children are spliced in front of its following siblings
       before it is freed, so any depth is released in linear time and constant stack. */
    chunktsq* node = *holder;
    *holder = NULL;
    if (node) ForgetOrderHintstsq();
    while (node)
    {
        chunktsq* next = node->sibling;
        if (node->children)
        {
            chunktsq* last = node->children;
            while (last->sibling)
                last = last->sibling;
            last->sibling = next;
            next = node->children;
        }
        FreeRecordtsq(node->tag, node->data);
        tsqfree(node);
        node = next;
    }
}

void ReleaseChunkSiblingstsq(chunktsq** holder) { ReleaseChunktsq(holder); }

void* InitChunkDatatsq(chunktsq* node)
{
    if (!node)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return NULL;
    }
    FreeChunkDatatsq(node);
    node->data = AllocRecordtsq(node);
    if (!node->data && HasRecordtsq(node->tag) && (IsBodyRecordtsq(node->tag) ? node->size > 6 : 1))
        PushErrortsq(ERR_NO_MEM);
    return node->data;
}

void* ReadChunkDatatsq(chunktsq* node)
{
    if (!node)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return NULL;
    }
    /* What is found wrong in the record, now or when it is taken apart, is this chunk's. */
    if (IsFileIndexValidtsq(node->readindex) || node->data) SetErrorPlacetsq(node->tag, node->position);
    if (node->data) return node->data;
    if (!HasRecordtsq(node->tag) || node->tag == PARENT_NAME || node->tag == NULL_CHUNK) return NULL;
    if (!IsFileIndexValidtsq(node->readindex)) return NULL;
    if (node->size < 6)
    {
        PushErrortsq(ERR_INVALID_CHUNK);
        return NULL;
    }
    SetCurrentFileByIndextsq(node->readindex);
    SetFilePositiontsq(node->position + 6);
    if (IsErrorPendingtsq()) return NULL;
    /* A body kept whole is allocated from the length: the file must hold it first. */
    if (IsBodyRecordtsq(node->tag) && node->size - 6 > RecordBytesLefttsq())
    {
        PushErrortsq(ERR_INVALID_CHUNK);
        return NULL;
    }
    void* record = AllocRecordtsq(node);
    if (!record)
    {
        if (!IsBodyRecordtsq(node->tag) || node->size > 6) PushErrortsq(ERR_NO_MEM);
        return NULL;
    }
    SetRecordEndtsq((int64_t)node->position + node->size);
    ReadRecordtsq(node, record);
    SetRecordEndtsq(-1);
    node->data = record; /* kept even when a field failed to read */
    return record;
}

void WriteChunkDatatsq(chunktsq* node)
{
    if (!node)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    if (node->tag == NULL_CHUNK || node->tag == PARENT_NAME || !node->data) return;
    SetCurrentFileByIndextsq(node->writeindex);
    WriteRecordtsq(node, node->data);
}

void CopyChunkDatatsq(const chunktsq* source, chunktsq* target)
{
    if (!source || !target)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    if (source->data && !target->data) target->data = CopyRecordtsq(source);
}

void FreeChunkDatatsq(chunktsq* node)
{
    if (!node) return;
    FreeRecordtsq(node->tag, node->data);
    node->data = NULL;
}

void FreeFileChunkDatatsq(chunktsq* node)
{
    if (node && IsFileIndexValidtsq(node->readindex)) FreeChunkDatatsq(node);
}

static void ReadAllTreetsq(chunktsq* node, int depth)
{
    if (depth > TSQ_MAX_DEPTH)
    {
        PushErrortsq(ERR_INVALID_CHUNK);
        return;
    }
    ReadChunkDatatsq(node);
    if (IsErrorPendingtsq()) return;
    node->readindex = TSQ_NO_FILE;
    node->writeindex = TSQ_NO_FILE;
    for (chunktsq* c = node->children; c && !IsErrorPendingtsq(); c = c->sibling)
        ReadAllTreetsq(c, depth + 1);
}

void ReadAllChunkDatatsq(chunktsq* node)
{
    if (!node)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    ReadAllTreetsq(node, 0);
}

int32_t ChunkWordSumtsq(chunktsq* node)
{
    if (!node)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return 0;
    }
    if (!IsFileIndexValidtsq(node->readindex) || node->size == 0) return 0;
    SetErrorPlacetsq(node->tag, node->position);
    SetCurrentFileByIndextsq(node->readindex);
    SetFilePositiontsq(node->position);
    if (IsErrorPendingtsq()) return 0;
    if (node->size > RecordBytesLefttsq())
    {
        PushErrortsq(ERR_INVALID_CHUNK);
        return 0;
    }
    uint8_t* bytes = (uint8_t*)TSQCALLOC((size_t)node->size + 1, 1);
    if (!bytes)
    {
        PushErrortsq(ERR_NO_MEM);
        return 0;
    }
    ReadVoidtsq(node->size, bytes);
    uint32_t sum = 0;
    for (size_t i = 0; i < node->size; i += 2)
        sum += (uint32_t)bytes[i] | ((uint32_t)bytes[i + 1] << 8);
    tsqfree(bytes);
    return (int32_t)sum;
}

void InitChunkListtsq(chunklisttsq** holder, uint32_t count)
{
    if (!holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    if (!*holder && !(*holder = (chunklisttsq*)NewRecordtsq(sizeof(chunklisttsq)))) return;
    chunklisttsq* l = *holder;
    for (uint32_t i = 0; i < l->count; ++i) /* a list passed in again is emptied, not lost */
        tsqfree(l->list[i].name);
    tsqfree(l->list);
    tsqfree(l->slots);
    l->count = l->capacity = l->slotcount = 0;
    l->list = NULL;
    l->slots = NULL;
    if (count == 0) return;
    l->list = (chunklistentrytsq*)TSQCALLOC(count, sizeof(chunklistentrytsq));
    if (!l->list)
    {
        PushErrortsq(ERR_NO_MEM);
        return;
    }
    l->count = l->capacity = count;
}

void ReleaseChunkListtsq(chunklisttsq** holder)
{
    if (!holder || !*holder) return;
    chunklisttsq* l = *holder;
    for (uint32_t i = 0; i < l->count; ++i)
        tsqfree(l->list[i].name);
    tsqfree(l->list);
    tsqfree(l->slots);
    tsqfree(l);
    *holder = NULL;
}

static uint32_t NameHashtsq(const char* name)
{
    uint32_t h = 2166136261u; /* FNV-1a */
    for (const unsigned char* p = (const unsigned char*)name; *p; ++p)
        h = (h ^ *p) * 16777619u;
    return h;
}

/* Enters entry i in the slots unless an earlier entry has its name. */
static void SlotEntrytsq(chunklisttsq* l, uint32_t i)
{
    const chunklistentrytsq* e = &l->list[i];
    if (!e->name || !e->chunk) return;
    uint32_t mask = l->slotcount - 1;
    for (uint32_t s = NameHashtsq(e->name) & mask;; s = (s + 1) & mask)
    {
        if (!l->slots[s])
        {
            l->slots[s] = i + 1;
            return;
        }
        if (strcmp(l->list[l->slots[s] - 1].name, e->name) == 0) return;
    }
}

/* Slots for at least twice the entries; false (the list searched in order) without memory. */
static int MakeSlotstsq(chunklisttsq* l)
{
    uint32_t want = 64;
    while (want < 2 * (uint64_t)l->count && want < 0x80000000u)
        want *= 2;
    uint32_t* slots = (uint32_t*)TSQCALLOC(want, sizeof(uint32_t));
    if (!slots) return 0;
    tsqfree(l->slots);
    l->slots = slots;
    l->slotcount = want;
    for (uint32_t i = 0; i < l->count; ++i)
        SlotEntrytsq(l, i);
    return 1;
}

int AppendChunkListtsq(chunklisttsq* list, chunktsq* chunk, char* name)
{
    if (!list)
    {
        tsqfree(name);
        PushErrortsq(ERR_INVALID_ARG);
        return 0;
    }
    if (list->count >= list->capacity)
    {
        uint32_t room = list->capacity < 8 ? 8 : list->capacity + list->capacity / 2;
        if (room <= list->count) room = list->count + 1;
        chunklistentrytsq* grown = (chunklistentrytsq*)TSQREALLOC(list->list, (size_t)room * sizeof(chunklistentrytsq));
        if (!grown)
        {
            tsqfree(name);
            PushErrortsq(ERR_NO_MEM);
            return 0;
        }
        list->list = grown;
        list->capacity = room;
    }
    list->list[list->count].chunk = chunk;
    list->list[list->count].name = name;
    ++list->count;
    if (list->slots)
    {
        if (2 * (uint64_t)list->count <= list->slotcount)
            SlotEntrytsq(list, list->count - 1);
        else if (!MakeSlotstsq(list))
        {
            tsqfree(list->slots); /* searched in order from now on */
            list->slots = NULL;
            list->slotcount = 0;
        }
    }
    return 1;
}

chunktsq* FindChunkListtsq(chunklisttsq* list, const char* name)
{
    if (!list || !name) return NULL;
    enum
    {
        HASHED_FROM = 16 /* shorter lists are searched in order */
    };
    if (list->count >= HASHED_FROM && (list->slots || MakeSlotstsq(list)))
    {
        uint32_t mask = list->slotcount - 1;
        for (uint32_t s = NameHashtsq(name) & mask; list->slots[s]; s = (s + 1) & mask)
        {
            const chunklistentrytsq* e = &list->list[list->slots[s] - 1];
            if (strcmp(e->name, name) == 0) return e->chunk;
        }
        return NULL;
    }
    for (uint32_t i = 0; i < list->count; ++i)
        if (list->list[i].name && list->list[i].chunk && strcmp(list->list[i].name, name) == 0)
            return list->list[i].chunk;
    return NULL;
}

void InitNameListtsq(namelisttsq** holder, uint32_t count)
{
    if (!holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    if (!*holder && !(*holder = (namelisttsq*)NewRecordtsq(sizeof(namelisttsq)))) return;
    namelisttsq* l = *holder;
    for (uint32_t i = 0; i < l->capacity; ++i)
        tsqfree(l->list[i]);
    tsqfree(l->list);
    l->list = NULL;
    uint32_t capacity = count ? count : 5;
    l->list = (char**)TSQCALLOC(capacity, sizeof(char*));
    if (!l->list)
    {
        l->count = l->capacity = 0;
        PushErrortsq(ERR_NO_MEM);
        return;
    }
    l->count = count;
    l->capacity = capacity;
}

void ReleaseNameListtsq(namelisttsq** holder)
{
    if (!holder || !*holder) return;
    namelisttsq* l = *holder;
    for (uint32_t i = 0; i < l->capacity; ++i)
        tsqfree(l->list[i]);
    tsqfree(l->list);
    tsqfree(l);
    *holder = NULL;
}

void AddToNameListtsq(namelisttsq** holder, const char* text)
{
    if (!holder || !*holder || !text)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    namelisttsq* l = *holder;
    if (l->count >= l->capacity)
    {
        char** grown = (char**)TSQCALLOC((size_t)l->capacity + 5, sizeof(char*));
        if (!grown)
        {
            PushErrortsq(ERR_NO_MEM);
            return;
        }
        if (l->capacity) memcpy(grown, l->list, l->capacity * sizeof(char*));
        tsqfree(l->list);
        l->list = grown;
        l->capacity += 5;
    }
    char* copy = tsqstrdup(text);
    if (!copy)
    {
        PushErrortsq(ERR_NO_MEM);
        return;
    }
    l->list[l->count++] = copy;
}

/* Own data before the first sub-chunk: a byte count, or one of these forms. */
enum
{
    OWN_WHOLE = -1,
    OWN_STR11 = -2,
    OWN_STR13 = -3,
    OWN_STR17 = -4,
    OWN_NODEHDR = -5,
    OWN_KFHDR = -6,
    OWN_FACES = -7
};

static int OwnDataLengthtsq(uint32_t tag)
{
    switch (tag)
    {
    case SOLID_BGND: case AMBIENT_LIGHT: case SMAGIC: case LMAGIC: case DEFAULT_VIEW: case MDATA:
    case MLIBMAGIC: case MATMAGIC: case N_TRI_OBJECT: case M3DMAGIC: case XDATA_SECTION: case XDATA_ENTRY:
    case MAT_ENTRY: case KFDATA: case AMBIENT_NODE_TAG: case OBJECT_NODE_TAG: case CAMERA_NODE_TAG:
    case TARGET_NODE_TAG: case LIGHT_NODE_TAG: case L_TARGET_NODE_TAG: case SPOTLIGHT_NODE_TAG: case CMAGIC:
    case MAT_AMBIENT: case MAT_DIFFUSE: case MAT_SPECULAR: case MAT_SHININESS: case MAT_SHIN2PCT:
    case MAT_SHIN3PCT: case MAT_TRANSPARENCY: case MAT_XPFALL: case MAT_REFBLUR: case MAT_SELF_ILPCT:
    case MAT_TEXMAP: case MAT_SPECMAP: case MAT_OPACMAP: case MAT_REFLMAP: case MAT_BUMPMAP: case MAT_TEX2MAP:
    case MAT_SHINMAP: case MAT_SELFIMAP: case MAT_TEXMASK: case MAT_TEX2MASK: case MAT_OPACMASK:
    case MAT_BUMPMASK: case MAT_SHINMASK: case MAT_SPECMASK: case MAT_SELFIMASK: case MAT_REFLMASK:
        return 0;
    case INT_PERCENTAGE: case SHADOW_MAP_SIZE: case SHADOW_SAMPLES: case NODE_ID:
        return 2;
    case COLOR_24:
        return 3;
    case M3D_VERSION: case FLOAT_PERCENTAGE: case MASTER_SCALE: case V_GRADIENT: case LO_SHADOW_BIAS:
    case HI_SHADOW_BIAS: case MESH_VERSION: case KFCURTIME: case MORPH_SMOOTH: case VPDATA:
        return 4;
    case KFSEG:
        return 8;
    case DL_LOCAL_SHADOW2:
        return 10;
    case COLOR_F: case O_CONSTS: case N_DIRECT_LIGHT: case MAT_ACUBIC: case PIVOT:
        return 12;
    case VIEWPORT_LAYOUT:
        return 14;
    case FOG: case DISTANCE_CUE: case LAYER_FOG: case VIEW_TOP: case VIEW_BOTTOM: case VIEW_LEFT:
    case VIEW_RIGHT: case VIEW_FRONT: case VIEW_BACK:
        return 16;
    case DL_SPOTLIGHT:
        return 20;
    case BOUNDBOX:
        return 24;
    case VIEW_USER:
        return 28;
    case N_CAMERA:
        return 32;
    case MESH_MATRIX:
        return 48;
    case BIT_MAP: case PROC_NAME:
        return OWN_STR13;
    case VIEW_CAMERA: case NAMED_OBJECT: case INSTANCE_NAME:
        return OWN_STR11;
    case MAT_NAME: case MAT_MAPNAME:
        return OWN_STR17;
    case NODE_HDR:
        return OWN_NODEHDR;
    case KFHDR:
        return OWN_KFHDR;
    case FACE_ARRAY:
        return OWN_FACES;
    default:
        return OWN_WHOLE;
    }
}

static void SkipOwntsq(int64_t count)
{
    FILE* s = GetCurrentStreamtsq();
    if (!s || fseek(s, (long)count, SEEK_CUR) != 0) PushErrortsq(ERR_READING_FILE);
}

void SeekChildtsq(chunktsq* node)
{
    if (!node)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    char text[514];
    int own = OwnDataLengthtsq(node->tag);
    switch (own)
    {
    case OWN_WHOLE:
        SetFilePositiontsq((int32_t)((int64_t)node->position + node->size));
        break;
    case OWN_STR11:
        ReadStringtsq(text, 11);
        break;
    case OWN_STR13:
        ReadStringtsq(text, 13);
        break;
    case OWN_STR17:
        ReadStringtsq(text, 17);
        break;
    case OWN_NODEHDR:
        ReadStringtsq(text, 11);
        SkipOwntsq(6);
        break;
    case OWN_KFHDR:
        SkipOwntsq(2);
        ReadStringtsq(text, 513);
        SkipOwntsq(4);
        break;
    case OWN_FACES:
        SkipOwntsq((int64_t)ReadUWordtsq() * 8);
        break;
    default:
        if (own > 0) SkipOwntsq(own);
    }
}
