/* Mesh objects: a NAMED_OBJECT holding an N_TRI_OBJECT, read into and written from meshtsq. */
#include "tsqftk/tsqint.h"

#include <string.h>

/* Reads a triangle mesh out of a NAMED_OBJECT chunk into a meshtsq and builds the same kind of
   chunks back from one. The selectors here drive the memory side: a selector indexes the record's
   allocated array and, as bit 1 << selector, the flag words of the allocating and freeing calls,
   while ArrayOftsq ties it to an array, an element size and a count. A caller sets the count first
   and then allocates. Reading moves arrays out of a private copy of the object and checks their
   indexes; writing copies them, so the caller's mesh keeps its own. */
enum
{
    A_VERTICES,
    A_TEXVERTS,
    A_FACES,
    A_MATGROUPS,
    A_SMOOTHING,
    A_PROCDATA,
    A_VERTEXFLAGS,
    /* The calls that free a whole mesh pass 0x7F, one bit for each of the seven selectors, so a
       new selector needs a wider mask too. */
    A_COUNT
};

/* The array of a selector index, its element size and the count that sizes it. */
static void** ArrayOftsq(meshtsq* m, int a, size_t* size, uint32_t* count)
{
    switch (a)
    {
    case A_VERTICES:
        *size = sizeof(pointtsq);
        *count = m->vertexcount;
        return (void**)&m->vertices;
    case A_TEXVERTS:
        *size = sizeof(texverttsq);
        *count = m->texvertcount;
        return (void**)&m->texverts;
    case A_FACES:
        *size = sizeof(facetsq);
        *count = m->facecount;
        return (void**)&m->faces;
    case A_MATGROUPS:
        *size = sizeof(matgrouptsq);
        *count = m->matgroupcount;
        return (void**)&m->matgroups;
    case A_SMOOTHING:
        *size = sizeof(uint32_t);
        *count = m->facecount;
        return (void**)&m->smoothing;
    case A_PROCDATA:
        *size = 1;
        *count = m->procsize;
        return (void**)&m->procdata;
    /* Stands for A_VERTEXFLAGS. The size comes from vertexcount, not vertexflagcount, just as
       smoothing above is sized by facecount and not by smoothingcount. */
    default:
        *size = sizeof(uint16_t);
        *count = m->vertexcount;
        return (void**)&m->vertexflags;
    }
}

/* Elements from..to of a new or grown array get the value the table gives new elements. */
static void InitElementstsq(meshtsq* m, int a, uint32_t from, uint32_t to)
{
    size_t size;
    uint32_t count;
    char* array = (char*)*ArrayOftsq(m, a, &size, &count);
    /* realloc leaves the grown part undefined, so it is zeroed here. A new face then gets the
       corners 0, 1 and 2 instead of three equal ones. */
    memset(array + (size_t)from * size, 0, (size_t)(to - from) * size);
    if (a == A_FACES)
        for (uint32_t i = from; i < to; ++i)
        {
            m->faces[i].v2 = 1;
            m->faces[i].v3 = 2;
        }
}

static void FreeArraytsq(meshtsq* m, int a)
{
    size_t size;
    uint32_t count;
    void** array = ArrayOftsq(m, a, &size, &count);
    /* The loop runs to the allocated number, not to matgroupcount, because a caller may already
       have changed that count to the size wanted next. */
    if (a == A_MATGROUPS)
        for (uint32_t i = 0; i < m->allocated[A_MATGROUPS]; ++i)
            tsqfree(m->matgroups[i].faces);
    tsqfree(*array);
    *array = NULL;
    m->allocated[a] = 0;
    if (a == A_SMOOTHING) m->smoothingcount = 0;
}

void FreeMeshArraystsq(meshtsq* mesh, uint32_t flags)
{
    if (!mesh)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    for (int a = 0; a < A_COUNT; ++a)
        if (flags & (1u << a)) FreeArraytsq(mesh, a);
}

/* Resizes each selected array to the count now in the record, keeping the elements that fit. It
   stops at the first failure, with the lower selectors already resized. */
void AllocMeshArraystsq(meshtsq* mesh, uint32_t flags)
{
    if (!mesh)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    for (int a = 0; a < A_COUNT; ++a)
    {
        if (!(flags & (1u << a))) continue;
        size_t size;
        uint32_t count;
        void** array = ArrayOftsq(mesh, a, &size, &count);
        /* A count of 0 means no array; it is freed here because the result of realloc with size 0
           differs between libraries. */
        if (count == 0)
        {
            FreeArraytsq(mesh, a);
            continue;
        }
        uint32_t had = *array ? mesh->allocated[a] : 0;
        /* Must come before the realloc, after which the tail is gone: going from 5 groups to 3
           frees the faces of groups 3 and 4. The pointers are cleared so that a failing realloc,
           which keeps the old array, leaves nothing to be freed twice. */
        if (a == A_MATGROUPS)
            for (uint32_t i = count; i < had; ++i) /* groups cut off take their faces along */
            {
                tsqfree(mesh->matgroups[i].faces);
                mesh->matgroups[i].faces = NULL;
            }
        /* The result goes into a separate variable so that on failure *array still points to the
           old block. */
        void* grown = TSQREALLOC(*array, (size_t)count * size);
        if (!grown)
        {
            PushErrortsq(ERR_NO_MEM);
            return;
        }
        *array = grown;
        mesh->allocated[a] = count;
        if (count > had) InitElementstsq(mesh, a, had, count);
        if (a == A_SMOOTHING) mesh->smoothingcount = count;
    }
}

/* Creates or resets the record. The old arrays are freed before the memset, which would lose their
   pointers, and the counts are set before the allocations, which read them. Material groups and
   procdata are not allocated here. */
void InitMeshtsq(meshtsq** holder, uint16_t vertexcount, uint16_t facecount, uint32_t flags)
{
    if (!holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    if (!*holder && !(*holder = (meshtsq*)NewRecordtsq(sizeof(meshtsq)))) return;
    meshtsq* m = *holder;
    FreeMeshArraystsq(m, 0x7F); /* a record passed in again gives up what it held */
    memset(m, 0, sizeof *m);
    /* In the order ReadTextureInfotsq uses: both tilings 1, the icon position at the origin and an
       icon scaling of 1. */
    static const float params[6] = {1, 1, 0, 0, 0, 1};
    memcpy(m->mapparams, params, sizeof params);
    m->mapmatrix[0] = m->mapmatrix[4] = 1;
    m->mapsizes[0] = m->mapsizes[1] = m->mapsizes[2] = 1;
    m->vertexcount = vertexcount;
    m->facecount = facecount;
    AllocMeshArraystsq(m, MESH_VERTICES | MESH_FACES);
    if (flags & MESH_TEXVERTS)
    {
        m->texvertcount = vertexcount;
        AllocMeshArraystsq(m, MESH_TEXVERTS);
    }
    if (flags & MESH_VERTEXFLAGS)
    {
        m->vertexflagcount = vertexcount;
        AllocMeshArraystsq(m, MESH_VERTEXFLAGS);
    }
    if (flags & MESH_SMOOTHING) AllocMeshArraystsq(m, MESH_SMOOTHING);
}

/* Gives one group a zeroed list of count face numbers. The group's facecount is not touched, so
   the caller sets it. */
void AllocMatGroupFacestsq(meshtsq* mesh, uint16_t group, uint16_t count)
{
    if (!mesh || count == 0)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    /* The group must lie below both the count and the allocated number, as the count may have been
       raised before AllocMeshArraystsq was called. */
    if (!mesh->faces || mesh->facecount == 0 || group >= mesh->matgroupcount || !mesh->matgroups ||
        group >= mesh->allocated[A_MATGROUPS])
    {
        PushErrortsq(ERR_INVALID_DATA);
        return;
    }
    uint16_t* faces = (uint16_t*)TSQCALLOC(count, sizeof(uint16_t));
    if (!faces)
    {
        PushErrortsq(ERR_NO_MEM);
        return;
    }
    /* The old list goes once the new one exists, so a failed allocation leaves the group as it
       was. */
    tsqfree(mesh->matgroups[group].faces);
    mesh->matgroups[group].faces = faces;
}

void ReleaseMeshtsq(meshtsq** holder)
{
    if (!holder || !*holder) return;
    FreeMeshArraystsq(*holder, 0x7F);
    tsqfree(*holder);
    *holder = NULL;
}

/* Finds the first group by the depth-first search and then counts along its siblings. A result of
   0 can also mean an error, so ReadFacestsq tests for a pending one. */
uint16_t CountMatGroupstsq(chunktsq* chunk)
{
    chunktsq* g = NULL;
    FindChunktsq(chunk, MSH_MAT_GROUP, &g);
    uint32_t n = 0; /* in 32 bits: more groups than 65,535 are refused, not wrapped */
    for (; g; FindNextChunktsq(g->sibling, MSH_MAT_GROUP, &g))
        ++n;
    if (n > 0xFFFF)
    {
        PushErrortsq(ERR_INVALID_DATA);
        return 0;
    }
    return (uint16_t)n;
}

static chunktsq* TriObjectOftsq(chunktsq* object)
{
    chunktsq* tri = NULL;
    FindNextChunktsq(object->children, N_TRI_OBJECT, &tri);
    return tri;
}

/* Takes a counted array out of a chunk record: the record gives it up. */
#define TAKE(record, countfield, arrayfield, count, array, type)                                            \
    do                                                                                                      \
    {                                                                                                       \
        tsqfree(array); /* a repeated chunk replaces the array an earlier one gave */                   \
        (count) = (uint16_t)(record)->countfield;                                                           \
        (array) = (type*)(record)->arrayfield;                                                              \
        (record)->arrayfield = NULL;                                                                        \
        (record)->countfield = 0;                                                                           \
    } while (0)

/* The face array and its groups, smoothing and box map; 0 when the mesh is inconsistent. */
static int ReadFacestsq(meshtsq* m, chunktsq* facechunk)
{
    /* The result tells consistency alone: 1 is returned even when an allocation failed, which the
       pending error reports. */
    facearraytsq* fa = (facearraytsq*)ReadChunkDatatsq(facechunk);
    if (!fa) return 1;
    TAKE(fa, count, faces, m->facecount, m->faces, facetsq);
    m->allocated[A_FACES] = m->facecount;
    /* The groups and smoothing of an earlier face array go with it. */
    FreeArraytsq(m, A_MATGROUPS);
    m->matgroupcount = 0;
    FreeArraytsq(m, A_SMOOTHING);
    int sound = 1;
    uint16_t groups = CountMatGroupstsq(facechunk);
    if (IsErrorPendingtsq()) return 1;
    if (groups)
    {
        m->matgroupcount = groups;
        m->matgroups = (matgrouptsq*)TSQCALLOC(groups, sizeof(matgrouptsq));
        if (!m->matgroups)
        {
            m->matgroupcount = 0;
            PushErrortsq(ERR_NO_MEM);
            return 1;
        }
        /* The zeroed groups and this number are in place before the loop, so a read that stops
           halfway can still be freed group by group. */
        m->allocated[A_MATGROUPS] = groups;
        chunktsq* g = NULL;
        FindChunktsq(facechunk, MSH_MAT_GROUP, &g);
        for (uint16_t i = 0; g && i < groups && !IsErrorPendingtsq(); ++i, FindNextChunktsq(g->sibling, MSH_MAT_GROUP, &g))
        {
            msmatgrouptsq* r = (msmatgrouptsq*)ReadChunkDatatsq(g);
            if (!r) continue;
            CopyNametsq(m->matgroups[i].name, sizeof m->matgroups[i].name, r->name);
            TAKE(r, count, faces, m->matgroups[i].facecount, m->matgroups[i].faces, uint16_t);
            /* Face numbers count from 0: with 12 faces, 11 is valid and 12 makes the mesh unsound.
               The list is kept, and ReadMeshtsq raises the error. */
            for (uint16_t k = 0; k < m->matgroups[i].facecount; ++k)
                if (m->matgroups[i].faces[k] >= m->facecount) sound = 0;
        }
    }
    chunktsq* c = NULL;
    FindNextChunktsq(facechunk->children, SMOOTH_GROUP, &c);
    smoothgrouptsq* sg = c ? (smoothgrouptsq*)ReadChunkDatatsq(c) : NULL;
    if (sg)
    {
        /* No free is needed first, as the earlier smoothing array was released above. */
        m->smoothing = sg->groups;
        m->smoothingcount = m->allocated[A_SMOOTHING] = sg->count;
        sg->groups = NULL;
        sg->count = 0;
        if (m->smoothingcount < m->facecount) sound = 0;
    }
    FindNextChunktsq(facechunk->children, MSH_BOXMAP, &c);
    boxmaptsq* box = c ? (boxmaptsq*)ReadChunkDatatsq(c) : NULL;
    if (box)
    {
        m->useboxmap = 1;
        for (int i = 0; i < 6; ++i)
            CopyNametsq(m->boxmap[i], sizeof m->boxmap[i], box->names[i]);
    }
    return sound;
}

/* The order of mapparams is a convention shared with InitMeshtsq and PutTriObjecttsq; a change
   here needs the same change in both. */
static void ReadTextureInfotsq(meshtsq* m, const meshtextureinfotsq* t)
{
    m->mapinfo = 1;
    m->maptype = t->maptype;
    const float params[6] = {t->xtiling, t->ytiling, t->iconpos.x, t->iconpos.y, t->iconpos.z, t->iconscaling};
    memcpy(m->mapparams, params, sizeof params);
    memcpy(m->mapmatrix, t->xmatrix, sizeof m->mapmatrix);
    m->mapsizes[0] = t->iconwidth;
    m->mapsizes[1] = t->iconheight;
    m->mapsizes[2] = t->cyliconheight;
}

/* Fills *holder from an object that must hold an N_TRI_OBJECT; an existing record is emptied
   first. When the data proves inconsistent the record stays filled and ERR_INVALID_DATA is raised,
   so a caller must test for the error before using the indexes. */
void ReadMeshtsq(chunktsq* object, meshtsq** holder)
{
    if (!object || !holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    if (object->tag != NAMED_OBJECT || !TriObjectOftsq(object))
    {
        PushErrortsq(ERR_WRONG_OBJECT);
        return;
    }
    InitMeshtsq(holder, 0, 0, 0);
    chunktsq* copy = NULL;
    /* The arrays are taken out of the records below, so this works on a copy and the database's
       tree keeps its own. */
    if (!IsErrorPendingtsq()) CopyChunktsq(object, &copy);
    if (!copy) return;
    meshtsq* m = *holder;
    stringtsq* name = (stringtsq*)ReadChunkDatatsq(copy);
    CopyNametsq(m->name, sizeof m->name, name ? name->text : NULL);
    int sound = 1;
    for (chunktsq* c = TriObjectOftsq(copy)->children; c && !IsErrorPendingtsq(); c = c->sibling)
    {
        void* data = ReadChunkDatatsq(c);
        if (!data) continue;
        switch (c->tag)
        {
        /* Ownership passes to the mesh; TAKE clears the pointer in the record, so releasing the
           copy later does not free the points. */
        case POINT_ARRAY:
            TAKE((pointarraytsq*)data, count, points, m->vertexcount, m->vertices, pointtsq);
            m->allocated[A_VERTICES] = m->vertexcount;
            break;
        case POINT_FLAG_ARRAY:
            TAKE((pointflagarraytsq*)data, count, flags, m->vertexflagcount, m->vertexflags, uint16_t);
            m->allocated[A_VERTEXFLAGS] = m->vertexflagcount;
            break;
        case TEX_VERTS:
            TAKE((texvertstsq*)data, count, texverts, m->texvertcount, m->texverts, texverttsq);
            m->allocated[A_TEXVERTS] = m->texvertcount;
            break;
        case FACE_ARRAY:
            /* Combined with & so that one unsound face array is remembered even if a later one is
               consistent. */
            sound &= ReadFacestsq(m, c);
            break;
        case MESH_MATRIX:
            memcpy(m->matrix, ((meshmatrixtsq*)data)->xmatrix, sizeof m->matrix);
            break;
        case MESH_COLOR:
            m->meshcolor = ((bytetsq*)data)->value;
            break;
        case MESH_TEXTURE_INFO:
            ReadTextureInfotsq(m, (meshtextureinfotsq*)data);
            break;
        case PROC_NAME:
            CopyNametsq(m->procname, sizeof m->procname, ((stringtsq*)data)->text);
            break;
        case PROC_DATA:
        {
            rawblocktsq* r = (rawblocktsq*)data;
            tsqfree(m->procdata); /* a repeated chunk replaces the block an earlier one gave */
            m->procsize = m->allocated[A_PROCDATA] = r->length;
            m->procdata = r->bytes;
            r->bytes = NULL;
            r->length = 0;
            break;
        }
        }
    }
    /* These marks are children of the object itself, not of N_TRI_OBJECT, and the presence of the
       chunk is the value. */
    for (chunktsq* c = copy->children; c; c = c->sibling)
    {
        switch (c->tag)
        {
        case OBJ_HIDDEN: m->hidden = 1; break;
        case OBJ_VIS_LOFTER: m->vislofter = 1; break;
        case OBJ_DOESNT_CAST: m->doesntcast = 1; break;
        case OBJ_MATTE: m->matte = 1; break;
        case OBJ_FAST: m->fast = 1; break;
        case OBJ_FROZEN: m->frozen = 1; break;
        case OBJ_DONT_RCVSHADOW: m->dontrcvshadow = 1; break;
        case OBJ_PROCEDURAL: m->procedural = 1; break;
        }
    }
    ReleaseChunktsq(&copy);
    /* The points may follow the faces in the file: corners are checked once both are read. */
    for (uint16_t i = 0; i < m->facecount && m->faces; ++i)
        if (m->faces[i].v1 >= m->vertexcount || m->faces[i].v2 >= m->vertexcount || m->faces[i].v3 >= m->vertexcount)
            sound = 0;
    /* A smoothing array shorter than the faces, a group naming a face that is not there or a
       corner past the points is reported, so that nobody indexes past an array. */
    if (!sound && !IsErrorPendingtsq()) PushErrortsq(ERR_INVALID_DATA);
}


uint32_t GetMeshCounttsq(databasetsq* db) { return CountObjectsWithtsq(db, N_TRI_OBJECT); }

void GetMeshNameListtsq(databasetsq* db, namelisttsq** holder)
{
    if (CheckMeshHoldertsq(db, holder)) ObjectNameListtsq(db, N_TRI_OBJECT, holder);
}

void GetMeshByIndextsq(databasetsq* db, uint32_t index, meshtsq** holder)
{
    if (!CheckMeshHoldertsq(db, holder)) return;
    chunktsq* object = ObjectWithtsq(db, N_TRI_OBJECT, index);
    if (object && !IsErrorPendingtsq()) ReadMeshtsq(object, holder);
}

void GetMeshByNametsq(databasetsq* db, const char* name, meshtsq** holder)
{
    if (!name || !CheckMeshHoldertsq(db, holder)) return;
    chunktsq* object = NULL;
    FindNamedObjecttsq(db, name, &object);
    /* The name may belong to an object that is no mesh. Testing for N_TRI_OBJECT here leaves
       *holder untouched in that case instead of raising ERR_WRONG_OBJECT. */
    if (object && !IsErrorPendingtsq() && TriObjectOftsq(object)) ReadMeshtsq(object, holder);
}

/* A copy of n elements of `size` bytes, or null with ERR_NO_MEM; null for none. */
static void* CopyArraytsq(const void* array, size_t n, size_t size)
{
    /* NULL has two meanings, so callers make sure there is something to copy and can then take
       NULL for a failure. */
    if (!array || n == 0) return NULL;
    void* copy = TSQMALLOC(n * size);
    if (!copy)
    {
        PushErrortsq(ERR_NO_MEM);
        return NULL;
    }
    memcpy(copy, array, n * size);
    return copy;
}

/* A new chunk of the tag with its record under the parent; code 21 follows a failure. */
static chunktsq* Steptsq(chunktsq* parent, uint32_t tag)
{
    /* A failure that left no error of its own is first given ERR_NO_MEM, so that 21 does not stand
       without a cause. */
    chunktsq* c = AddDataChildtsq(parent, tag);
    if (!c || IsErrorPendingtsq())
    {
        if (!IsErrorPendingtsq()) PushErrortsq(ERR_NO_MEM);
        PushErrortsq(21);
        return NULL;
    }
    return c;
}

/* Called when facecount is not 0. The mesh is checked before the first chunk is added; later
   failures leave the chunks built so far in the tree. */
static int PutFacestsq(chunktsq* tri, const meshtsq* m)
{
    if (!m->faces || (m->smoothing && m->smoothingcount < m->facecount) ||
        (m->matgroupcount && !m->matgroups))
    {
        PushErrortsq(ERR_INVALID_DATA);
        return 0;
    }
    chunktsq* fc = Steptsq(tri, FACE_ARRAY);
    if (!fc) return 0;
    facearraytsq* fa = (facearraytsq*)fc->data;
    fa->count = m->facecount;
    if (!(fa->faces = (facetsq*)CopyArraytsq(m->faces, m->facecount, sizeof(facetsq)))) return 0;
    for (uint16_t i = 0; i < m->matgroupcount; ++i)
    {
        chunktsq* gc = Steptsq(fc, MSH_MAT_GROUP);
        if (!gc) return 0;
        msmatgrouptsq* g = (msmatgrouptsq*)gc->data;
        const matgrouptsq* from = &m->matgroups[i];
        if (!(g->name = tsqstrdup(from->name)))
        {
            PushErrortsq(ERR_NO_MEM);
            return 0;
        }
        if (from->facecount && !from->faces)
        {
            PushErrortsq(ERR_INVALID_DATA);
            return 0;
        }
        g->count = from->facecount;
        /* An empty group is written with a count of 0 and no list, which is why the count is
           tested before the copy. */
        if (g->count && !(g->faces = (uint16_t*)CopyArraytsq(from->faces, g->count, sizeof(uint16_t)))) return 0;
    }
    if (m->smoothing)
    {
        chunktsq* sc = Steptsq(fc, SMOOTH_GROUP);
        if (!sc) return 0;
        smoothgrouptsq* s = (smoothgrouptsq*)sc->data;
        /* Exactly facecount values are written: a smoothing array of 20 for 12 faces is cut to 12. */
        s->count = m->facecount;
        if (!(s->groups = (uint32_t*)CopyArraytsq(m->smoothing, m->facecount, sizeof(uint32_t)))) return 0;
    }
    if (m->useboxmap)
    {
        chunktsq* bc = Steptsq(fc, MSH_BOXMAP);
        if (!bc) return 0;
        for (int i = 0; i < 6; ++i)
            if (!(((boxmaptsq*)bc->data)->names[i] = tsqstrdup(m->boxmap[i])))
            {
                PushErrortsq(ERR_NO_MEM);
                return 0;
            }
    }
    return 1;
}

/* The chunks under N_TRI_OBJECT, in the order they are written; 0 on an error. */
static int PutTriObjecttsq(chunktsq* tri, const meshtsq* m)
{
    chunktsq* c;
    /* Both count and pointer are needed; if either is missing the chunk is left out without an
       error. Texture vertices and vertex flags follow the same rule. */
    if (m->vertexcount && m->vertices)
    {
        if (!(c = Steptsq(tri, POINT_ARRAY))) return 0;
        pointarraytsq* pa = (pointarraytsq*)c->data;
        pa->count = m->vertexcount;
        if (!(pa->points = (pointtsq*)CopyArraytsq(m->vertices, m->vertexcount, sizeof(pointtsq)))) return 0;
    }
    if (m->texvertcount && m->texverts)
    {
        if (!(c = Steptsq(tri, TEX_VERTS))) return 0;
        texvertstsq* tv = (texvertstsq*)c->data;
        tv->count = m->texvertcount;
        if (!(tv->texverts = (texverttsq*)CopyArraytsq(m->texverts, m->texvertcount, sizeof(texverttsq)))) return 0;
    }
    if (m->mapinfo)
    {
        if (!(c = Steptsq(tri, MESH_TEXTURE_INFO))) return 0;
        meshtextureinfotsq* t = (meshtextureinfotsq*)c->data;
        t->maptype = (uint16_t)m->maptype;
        t->xtiling = m->mapparams[0];
        t->ytiling = m->mapparams[1];
        t->iconpos.x = m->mapparams[2];
        t->iconpos.y = m->mapparams[3];
        t->iconpos.z = m->mapparams[4];
        t->iconscaling = m->mapparams[5];
        memcpy(t->xmatrix, m->mapmatrix, sizeof t->xmatrix);
        t->iconwidth = m->mapsizes[0];
        t->iconheight = m->mapsizes[1];
        t->cyliconheight = m->mapsizes[2];
    }
    if (m->vertexflagcount && m->vertexflags)
    {
        if (!(c = Steptsq(tri, POINT_FLAG_ARRAY))) return 0;
        pointflagarraytsq* pf = (pointflagarraytsq*)c->data;
        pf->count = m->vertexflagcount;
        if (!(pf->flags = (int16_t*)CopyArraytsq(m->vertexflags, m->vertexflagcount, sizeof(uint16_t)))) return 0;
    }
    /* Matrix and colour have no condition, so they are written for an empty mesh too. */
    if (!(c = Steptsq(tri, MESH_MATRIX))) return 0;
    memcpy(((meshmatrixtsq*)c->data)->xmatrix, m->matrix, sizeof m->matrix);
    if (!(c = Steptsq(tri, MESH_COLOR))) return 0;
    ((bytetsq*)c->data)->value = m->meshcolor;
    if (m->facecount && !PutFacestsq(tri, m)) return 0;
    /* The name is written together with the data: a procname without procdata is not stored. A
       procdata with procsize 0 gives an empty block. */
    if (m->procdata)
    {
        if (!(c = Steptsq(tri, PROC_NAME))) return 0;
        /* One byte longer than the field, so that a name filling the whole field still has room
           for its terminator. */
        char name[sizeof m->procname + 1];
        CopyNametsq(name, sizeof name, m->procname);
        if (!(((stringtsq*)c->data)->text = tsqstrdup(name)))
        {
            PushErrortsq(ERR_NO_MEM);
            return 0;
        }
        if (!(c = Steptsq(tri, PROC_DATA))) return 0;
        rawblocktsq* r = (rawblocktsq*)c->data;
        r->length = m->procsize;
        if (m->procsize && !(r->bytes = (uint8_t*)CopyArraytsq(m->procdata, m->procsize, 1))) return 0;
    }
    return 1;
}

/* Writes the mesh as the object of its name, leaving the caller's record unchanged. After the
   first failure the remaining steps are skipped, apart from releasing the extra data. */
void PutMeshtsq(databasetsq* db, const meshtsq* mesh)
{
    if (!db || !mesh)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    if (!CheckMeshDatabasetsq(db)) return;
    char name[sizeof mesh->name];
    CopyNametsq(name, sizeof name, mesh->name);
    chunktsq* xdata = NULL;
    chunktsq* object = PrepareObjecttsq(db, name, &xdata, 1);
    if (!object)
    {
        PushErrortsq(21);
        return;
    }
    chunktsq* tri = Steptsq(object, N_TRI_OBJECT);
    int ok = tri && PutTriObjecttsq(tri, mesh);
    static const uint32_t flagtags[7] = {OBJ_HIDDEN, OBJ_VIS_LOFTER, OBJ_MATTE, OBJ_DOESNT_CAST,
                                         OBJ_FAST,   OBJ_DONT_RCVSHADOW, OBJ_FROZEN};
    /* Pairs with flagtags by position, so a new flag goes into the same place in both lists and
       the bound of the loop grows with them. */
    const uint8_t flags[7] = {mesh->hidden, mesh->vislofter, mesh->matte, mesh->doesntcast,
                              mesh->fast,   mesh->dontrcvshadow, mesh->frozen};
    for (int i = 0; ok && i < 7; ++i)
        if (flags[i]) ok = Steptsq(object, flagtags[i]) != NULL;
    /* Kept out of the table because it depends on procdata as well: without a PROC_DATA chunk the
       mark is not written. */
    if (ok && mesh->procedural == 1 && mesh->procdata) ok = Steptsq(object, OBJ_PROCEDURAL) != NULL;
    if (ok && xdata)
    {
        AddChildOrderedtsq(tri, xdata);
        /* The tree owns the data now; without this the release below would free a chunk that is
           still linked. */
        xdata = NULL;
    }
    ReleaseChunktsq(&xdata);
}

void DeleteMeshByNametsq(databasetsq* db, const char* name) { DeleteObjectByNametsq(db, name); }

void DeleteMeshByIndextsq(databasetsq* db, uint32_t index)
{
    DeleteObjectByIndextsq(db, N_TRI_OBJECT, ObjectIndextsq(index));
}

void CopyMeshByIndextsq(databasetsq* destination, databasetsq* source, uint32_t index)
{
    CopyObjectByIndextsq(destination, source, N_TRI_OBJECT, ObjectIndextsq(index));
}

void CopyMeshByNametsq(databasetsq* destination, databasetsq* source, const char* name)
{
    CopyObjectByNametsq(destination, source, name);
}
