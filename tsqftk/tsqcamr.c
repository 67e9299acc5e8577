/* Cameras: a NAMED_OBJECT holding an N_CAMERA, read into and written from cameratsq. */
#include "tsqftk/tsqint.h"

#include <string.h>

/* Converts cameras between named objects in a database and cameratsq records. The lookups by index
   and by name both end in ReadCameratsq, which sets defaults and then fills the record from a
   temporary copy of the object. PutCameratsq goes the other way, attaching each chunk to the tree
   before filling it in. The file stores a lens where the record has a field of view; each is 2400
   divided by the other. */
void InitCameratsq(cameratsq** holder)
{
    if (!holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    if (!*holder && !(*holder = (cameratsq*)NewRecordtsq(sizeof(cameratsq)))) return;
    cameratsq* c = *holder;
    memset(c, 0, sizeof *c);
    c->target.x = c->target.y = c->target.z = 1.0f;
    c->fov = 45.0f;
    c->nearrange = 10.0f;
    c->farrange = 1000.0f;
}

void ReleaseCameratsq(cameratsq** holder)
{
    /* The record holds no allocations of its own, so freeing it is enough. */
    if (!holder) return;
    tsqfree(*holder);
    *holder = NULL;
}

static chunktsq* CameraOftsq(chunktsq* object)
{
    /* Only the object's direct children are searched, and the object must not be NULL. */
    chunktsq* cam = NULL;
    FindNextChunktsq(object->children, N_CAMERA, &cam);
    return cam;
}

void ReadCameratsq(chunktsq* object, cameratsq** holder)
{
    if (!object || !holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    /* This check comes before the holder is touched, so a wrong object leaves the caller's record
       as it was. */
    if (object->tag != NAMED_OBJECT || !CameraOftsq(object))
    {
        PushErrortsq(ERR_WRONG_OBJECT);
        return;
    }
    InitCameratsq(holder);
    chunktsq* copy = NULL;
    /* The reads below work on this copy, which is released as a whole at the end. With an error
       pending no copy is made, and the record keeps its defaults. */
    if (!IsErrorPendingtsq()) CopyChunktsq(object, &copy);
    if (!copy) return;
    cameratsq* c = *holder;
    stringtsq* name = (stringtsq*)ReadChunkDatatsq(copy);
    CopyNametsq(c->name, sizeof c->name, name ? name->text : NULL);
    chunktsq* ncam = CameraOftsq(copy);
    ncameratsq* data = (ncameratsq*)ReadChunkDatatsq(ncam);
    if (data)
    {
        c->pos = data->position;
        c->target = data->target;
        c->roll = data->bank;
        /* A lens of 48 gives a field of view of 50. */
        c->fov = 2400.0f / data->focal; /* a lens of 0 gives an infinite field of view */
    }
    /* The children may come in any order and other tags are skipped. CAM_SEE_CONE counts by its
       presence alone, and without CAM_RANGES the defaults of 10 and 1000 remain. */
    for (chunktsq* k = ncam->children; k && !IsErrorPendingtsq(); k = k->sibling)
    {
        if (k->tag == CAM_SEE_CONE)
            c->showcone = 1;
        else if (k->tag == CAM_RANGES)
        {
            camrangestsq* r = (camrangestsq*)ReadChunkDatatsq(k);
            if (r)
            {
                c->nearrange = r->nearplane;
                c->farrange = r->farplane;
            }
        }
    }
    ReleaseChunktsq(&copy);
}


uint32_t GetCameraCounttsq(databasetsq* db) { return CountObjectsWithtsq(db, N_CAMERA); }

void GetCameraNameListtsq(databasetsq* db, namelisttsq** holder)
{
    if (CheckHoldertsq(db, holder)) ObjectNameListtsq(db, N_CAMERA, holder);
}

void GetCameraByIndextsq(databasetsq* db, uint32_t index, cameratsq** holder)
{
    if (!CheckHoldertsq(db, holder)) return;
    chunktsq* object = ObjectWithtsq(db, N_CAMERA, index);
    if (object && !IsErrorPendingtsq()) ReadCameratsq(object, holder);
}

void GetCameraByNametsq(databasetsq* db, const char* name, cameratsq** holder)
{
    if (!name || !CheckHoldertsq(db, holder)) return;
    chunktsq* object = NULL;
    /* The search goes by name only, so it may find an object of another kind; ReadCameratsq then
       refuses it with ERR_WRONG_OBJECT. */
    FindNamedObjecttsq(db, name, &object);
    if (object && !IsErrorPendingtsq()) ReadCameratsq(object, holder);
}

void PutCameratsq(databasetsq* db, const cameratsq* camera)
{
    if (!db || !camera)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    if (!db->root)
    {
        PushErrortsq(ERR_INVALID_DATABASE);
        return;
    }
    if (GetDatabaseKindtsq(db) != DB_MESH_FILE) /* unlike the other puts, not project files */
    {
        PushErrortsq(ERR_WRONG_DATABASE);
        return;
    }
    char name[sizeof camera->name];
    CopyNametsq(name, sizeof name, camera->name);
    chunktsq* xdata = NULL;
    /* An old camera of the name stays as a cleared node; the new one follows the named objects. */
    chunktsq* object = PrepareObjecttsq(db, name, &xdata, 0);
    if (!object) return;
    chunktsq* ncam = NULL;
    InitChunkAndDatatsq(&ncam, N_CAMERA);
    if (ncam && !IsErrorPendingtsq())
    {
        /* From here the tree owns the chunk, so it is not released below even if a later step
           fails. */
        AddChildtsq(object, ncam);
        ncameratsq* d = (ncameratsq*)ncam->data;
        d->position = camera->pos;
        d->target = camera->target;
        d->bank = camera->roll;
        /* The reverse of the conversion in ReadCameratsq: a field of view of 50 is stored as a
           lens of 48. */
        d->focal = 2400.0f / camera->fov;
        chunktsq* c = NULL;
        if (camera->showcone)
        {
            InitChunkAstsq(&c, CAM_SEE_CONE);
            if (c) AddChildtsq(ncam, c);
        }
        /* The pointer may still hold the cone chunk. If the next line is skipped because of an
           error, that chunk would otherwise be added a second time and take the ranges. */
        c = NULL;
        if (!IsErrorPendingtsq()) InitChunkAndDatatsq(&c, CAM_RANGES);
        if (c)
        {
            AddChildtsq(ncam, c);
            camrangestsq* r = (camrangestsq*)c->data;
            r->nearplane = camera->nearrange;
            r->farplane = camera->farrange;
        }
        if (!IsErrorPendingtsq() && xdata)
        {
            AddChildtsq(ncam, xdata);
            /* The camera now owns the chunk; clearing the pointer keeps the release below from
               freeing it inside the tree. */
            xdata = NULL;
        }
    }
    else
        ReleaseChunktsq(&ncam);
    ReleaseChunktsq(&xdata);
}

void DeleteCameraByNametsq(databasetsq* db, const char* name) { DeleteObjectByNametsq(db, name); }

/* An index needs the kind of object it counts, so N_CAMERA goes along here, while a name is passed
   by itself. */
void DeleteCameraByIndextsq(databasetsq* db, uint32_t index) { DeleteObjectByIndextsq(db, N_CAMERA, ObjectIndextsq(index)); }

void CopyCameraByIndextsq(databasetsq* destination, databasetsq* source, uint32_t index)
{
    CopyObjectByIndextsq(destination, source, N_CAMERA, ObjectIndextsq(index));
}

void CopyCameraByNametsq(databasetsq* destination, databasetsq* source, const char* name)
{
    CopyObjectByNametsq(destination, source, name);
}
