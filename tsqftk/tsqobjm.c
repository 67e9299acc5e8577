/* Object motion: the keyframer node of an object or a dummy object ("$$$DUMMY") as a record. */
#include "tsqftk/tsqkfint.h"

#include <string.h>

/* Converts between a keyframer node tagged OBJECT_NODE_TAG and a motion record with position,
   rotation, scale, morph and hide tracks. One slot table pairs each track's tag with its group in
   the record, and reading, writing and releasing all go through it. The reads by name or index
   first find the node and then share one conversion. Counting, listing, deleting and copying hand
   the object tag to the common node functions. */
static const kfrotationtsq norotationtsq = {0.0f, 0.0f, 0.0f, 1.0f};
/* Scale keys start at 1 on each axis, since a default of zero would collapse the object. */
static const pointtsq unitscaletsq = {1.0f, 1.0f, 1.0f};
static const kfmorphnametsq blankmorphtsq = {" "};

/* Passing a null chunk through lets callers nest the add call and test a single pointer for both a
   missing chunk and missing data. */
static void* RecordOftsq(chunktsq* chunk) { return chunk ? chunk->data : NULL; }

/* The slots point into the record, so they are valid only while it lives. A further track means
   changing the array size here and the literal 5 in the release, read and write functions. */
static void ObjectSlotstsq(kfmeshtsq* m, kfslottsq slots[5])
{
    slots[0] = (kfslottsq){POS_TRACK_TAG, &m->pos};
    slots[1] = (kfslottsq){ROT_TRACK_TAG, &m->rot};
    slots[2] = (kfslottsq){SCL_TRACK_TAG, &m->scale};
    slots[3] = (kfslottsq){MORPH_TRACK_TAG, &m->morph};
    slots[4] = (kfslottsq){HIDE_TRACK_TAG, &m->hide};
}

void InitObjectMotiontsq(kfmeshtsq** holder, uint32_t poscount, uint32_t rotcount, uint32_t scalecount,
                         uint32_t morphcount, uint32_t hidecount)
{
    /* Noted before HeldRecordtsq runs, because that call fills a null holder and the difference
       would be lost. */
    int isnew = holder && !*holder;
    kfmeshtsq* m = (kfmeshtsq*)HeldRecordtsq(holder, sizeof(kfmeshtsq));
    if (!m) return;
    /* Only a new record gets this default; a reused one keeps its smoothing value. */
    if (isnew) m->morphsmooth = 24.0f;
    /* Each row holds a key count, the group, the size of one value and its default. Hide keys have
       no value of their own, hence size 0 and no default. */
    kfgroupinittsq groups[] = {{poscount, &m->pos, sizeof(pointtsq), &zeropointtsq},
                               {rotcount, &m->rot, sizeof(kfrotationtsq), &norotationtsq},
                               {scalecount, &m->scale, sizeof(pointtsq), &unitscaletsq},
                               {morphcount, &m->morph, sizeof(kfmorphnametsq), &blankmorphtsq},
                               {hidecount, &m->hide, 0, NULL}};
    InitTrackGroupstsq(groups, sizeof groups / sizeof groups[0]);
}

void ReleaseObjectMotiontsq(kfmeshtsq** holder)
{
    /* An empty holder is accepted silently, with no error pushed. */
    if (!holder || !*holder) return;
    kfslottsq slots[5];
    ObjectSlotstsq(*holder, slots);
    /* The groups go before the record, as the slots point inside it. */
    for (int i = 0; i < 5; ++i)
        ReleaseTrackGrouptsq(slots[i].group);
    tsqfree(*holder);
    *holder = NULL;
}

uint32_t GetObjectMotionCounttsq(databasetsq* db) { return GetNodeCountByTagtsq(db, OBJECT_NODE_TAG); }

void GetObjectMotionNameListtsq(databasetsq* db, namelisttsq** holder)
{
    GetNodeNameListByTagtsq(db, OBJECT_NODE_TAG, holder);
}

void GetObjectMotiontsq(chunktsq* node, kfmeshtsq** holder)
{
    if (!node || !holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    if (node->tag != OBJECT_NODE_TAG)
    {
        PushErrortsq(ERR_WRONG_OBJECT);
        return;
    }
    /* Works on a copy, whose track arrays the record takes over. */
    chunktsq* copy = NULL;
    CopyChunktsq(node, &copy);
    if (!copy) return;
    kfmeshtsq* m = (kfmeshtsq*)HeldRecordtsq(holder, sizeof(kfmeshtsq));
    if (!m)
    {
        /* The copy belongs to this function, so this early exit must release it too. */
        ReleaseChunktsq(&copy);
        return;
    }
    kfslottsq slots[5];
    ObjectSlotstsq(m, slots);
    GetMotionNodetsq(copy, m->name, m->parent, &m->flags1, &m->flags2, slots, 5, 1);
    chunktsq* c = NULL;
    FindChunktsq(copy, INSTANCE_NAME, &c);
    stringtsq* inst = c ? (stringtsq*)ReadChunkDatatsq(c) : NULL;
    SetFieldTexttsq(m->instance, sizeof m->instance, inst ? inst->text : NULL);
    FindChunktsq(copy, PIVOT, &c);
    pointtsq* pivot = c ? (pointtsq*)ReadChunkDatatsq(c) : NULL;
    /* A missing chunk sets zeros instead of skipping the field, because a reused record could
       still hold another object's pivot. The box below follows the same rule. */
    m->pivot = pivot ? *pivot : zeropointtsq;
    FindChunktsq(copy, BOUNDBOX, &c);
    boundboxtsq* box = c ? (boundboxtsq*)ReadChunkDatatsq(c) : NULL;
    m->boxmin = box ? box->min : zeropointtsq;
    m->boxmax = box ? box->max : zeropointtsq;
    FindChunktsq(copy, MORPH_SMOOTH, &c);
    floattsq* smooth = c ? (floattsq*)ReadChunkDatatsq(c) : NULL;
    /* Without the chunk the value becomes 0, not the 24 that a newly initialised record gets. */
    m->morphsmooth = smooth ? smooth->value : 0.0f;
    /* Comes last because the text, pivot, box and smoothing pointers above refer to data in the
       copy. */
    ReleaseChunktsq(&copy);
}

void GetObjectMotionByNametsq(databasetsq* db, const char* name, kfmeshtsq** holder)
{
    if (!db)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    chunktsq* node = FindNodetsq(db, name, OBJECT_NODE_TAG);
    /* When no node is found the holder is not touched. */
    if (node && !IsErrorPendingtsq()) GetObjectMotiontsq(node, holder);
}

void GetObjectMotionByIndextsq(databasetsq* db, uint32_t index, kfmeshtsq** holder)
{
    if (!CheckKfDatabasetsq(db, holder)) return;
    chunktsq* node = FindNodeByIndextsq(db, ObjectIndextsq(index), OBJECT_NODE_TAG);
    if (node && !IsErrorPendingtsq()) GetObjectMotiontsq(node, holder);
}

void PutObjectMotiontsq(databasetsq* db, const kfmeshtsq* motion)
{
    if (!CheckKfDatabasetsq(db, motion)) return;
    const char* instance = FieldTexttsq(motion->instance, sizeof motion->instance);
    /* Tested before the node is added, so a rejected instance name leaves the database without a
       half-built node. */
    if (!instance) return;
    chunktsq* kfdata = MotionKfDatatsq(db);
    chunktsq* node = kfdata ? AddMotionNodetsq(kfdata, OBJECT_NODE_TAG, motion->name, motion->parent,
                                               motion->flags1, motion->flags2)
                            : NULL;
    if (!node) return;
    /* An empty instance name writes no chunk, and reading such a node passes null text for the
       field. */
    if (instance[0])
    {
        /* The chunk gets its own duplicate, so it does not depend on the caller's record. */
        char* copy = tsqstrdup(instance);
        stringtsq* s = copy ? (stringtsq*)RecordOftsq(AddDataChildtsq(node, INSTANCE_NAME)) : NULL;
        if (!s)
        {
            /* No chunk took the duplicate on this path, so it is freed here. The error is pushed
               only if the failed step did not already leave one pending. */
            tsqfree(copy);
            if (!IsErrorPendingtsq()) PushErrortsq(ERR_NO_MEM);
            return;
        }
        s->text = copy;
    }
    /* Only dummies get a bounding box chunk; for other objects the record's box is not written. */
    if (strcmp(motion->name, "$$$DUMMY") == 0)
    {
        boundboxtsq* box = (boundboxtsq*)RecordOftsq(AddDataChildtsq(node, BOUNDBOX));
        if (!box) return;
        box->min = motion->boxmin;
        box->max = motion->boxmax;
    }
    /* Bit 0 of flags2 decides whether smoothing is stored: flags2 of 5 writes the chunk, 4 does
       not. */
    if (motion->flags2 & 1)
    {
        floattsq* smooth = (floattsq*)RecordOftsq(AddDataChildtsq(node, MORPH_SMOOTH));
        if (!smooth) return;
        smooth->value = motion->morphsmooth;
    }
    pointtsq* pivot = (pointtsq*)RecordOftsq(AddDataChildtsq(node, PIVOT));
    if (!pivot) return;
    *pivot = motion->pivot;
    kfslottsq slots[5];
    /* The cast is needed because the slot table holds writable group pointers, which reading uses
       to fill the record. */
    ObjectSlotstsq((kfmeshtsq*)motion, slots);
    AddMotionTrackstsq(node, slots, 5);
}

void DeleteObjectMotionByIndextsq(databasetsq* db, uint32_t index)
{
    /* The index is converted as in the read and copy by index, so one number means the same object
       in all three. */
    DeleteNodeByIndextsq(db, ObjectIndextsq(index), OBJECT_NODE_TAG);
}

void DeleteObjectMotionByNametsq(databasetsq* db, const char* name)
{
    DeleteNodeByNametsq(db, name, OBJECT_NODE_TAG);
}

void CopyObjectMotionByIndextsq(databasetsq* destination, databasetsq* source, uint32_t index)
{
    CopyNodeByIndextsq(destination, source, ObjectIndextsq(index), OBJECT_NODE_TAG);
}

void CopyObjectMotionByNametsq(databasetsq* destination, databasetsq* source, const char* name)
{
    CopyNodeByNametsq(destination, source, name, OBJECT_NODE_TAG);
}
