/* Omni light motion: a LIGHT_NODE_TAG node with position and colour tracks as a record. */
#include "tsqftk/tsqkfint.h"

/* Converts between an omni light's keyframer node and a record with a position and a colour track.
   A view, a small table of pointers to the record's fields, lets the shared view functions read,
   write and release it. Reading prepares the record with empty tracks and then fills it through
   the view. A read by index looks up the name at that index and continues as a read by name. */
static const colorftsq whitetsq = {1.0f, 1.0f, 1.0f};

static kfmotionviewtsq OmniViewtsq(kfomnitsq* o)
{
    /* Returned by value, but its pointers lead into the record, so the view must not outlive it.
       The 2 is the number of track slots filled in. */
    kfmotionviewtsq v = {o->name, o->parent, &o->flags1, &o->flags2,
                         {{POS_TRACK_TAG, &o->pos}, {COL_TRACK_TAG, &o->color}}, 2, NULL, NULL, NULL, NULL};
    return v;
}

void InitOmnilightMotiontsq(kfomnitsq** holder, uint32_t poscount, uint32_t colorcount)
{
    kfomnitsq* o = (kfomnitsq*)HeldRecordtsq(holder, sizeof(kfomnitsq));
    if (!o) return;
    /* New position keys start at the origin and new colour keys start white. */
    kfgroupinittsq groups[] = {{poscount, &o->pos, sizeof(pointtsq), &zeropointtsq},
                               {colorcount, &o->color, sizeof(colorftsq), &whitetsq}};
    /* The 2 must match the number of rows above. */
    InitTrackGroupstsq(groups, 2);
}

void ReleaseOmnilightMotiontsq(kfomnitsq** holder)
{
    if (!holder || !*holder) return;
    kfmotionviewtsq v = OmniViewtsq(*holder);
    /* Done before the record is freed, since the view points to groups inside it. */
    ReleaseViewGroupstsq(&v);
    tsqfree(*holder);
    *holder = NULL;
}

uint32_t GetOmnilightMotionCounttsq(databasetsq* db) { return GetNodeCountByTagtsq(db, LIGHT_NODE_TAG); }

void GetOmnilightMotionNameListtsq(databasetsq* db, namelisttsq** holder)
{
    GetNodeNameListByTagtsq(db, LIGHT_NODE_TAG, holder);
}

void GetOmnilightMotiontsq(chunktsq* node, kfomnitsq** holder)
{
    if (!node || !holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    /* Zero counts are passed because the keys are to come from the node. */
    InitOmnilightMotiontsq(holder, 0, 0);
    /* After a failed init the holder may be null, and the next line dereferences it. */
    if (IsErrorPendingtsq()) return;
    kfmotionviewtsq v = OmniViewtsq(*holder);
    GetViewMotiontsq(node, NULL, &v);
}

void GetOmnilightMotionByNametsq(databasetsq* db, const char* name, kfomnitsq** holder)
{
    if (!db || !name)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    chunktsq* node = NULL;
    FindNodeTagByNametsq(db, name, LIGHT_NODE_TAG, &node);
    if (node && !IsErrorPendingtsq()) GetOmnilightMotiontsq(node, holder);
}

void GetOmnilightMotionByIndextsq(databasetsq* db, uint32_t index, kfomnitsq** holder)
{
    if (!db)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    char* name = NodeNameAtIndextsq(db, LIGHT_NODE_TAG, index);
    if (name) GetOmnilightMotionByNametsq(db, name, holder);
    /* The name at the index is owned here and is needed only until the lookup returns. */
    tsqfree(name);
}

void PutOmnilightMotiontsq(databasetsq* db, const kfomnitsq* motion)
{
    if (!CheckKfDatabasetsq(db, motion)) return;
    /* The view type has writable pointers because reading shares it, so const is cast away. */
    kfmotionviewtsq v = OmniViewtsq((kfomnitsq*)motion);
    PutViewMotiontsq(db, LIGHT_NODE_TAG, &v);
}

void DeleteOmnilightMotionByIndextsq(databasetsq* db, uint32_t index)
{
    DeleteNodeByIndextsq(db, ObjectIndextsq(index), LIGHT_NODE_TAG);
}

void DeleteOmnilightMotionByNametsq(databasetsq* db, const char* name)
{
    DeleteNodeByNametsq(db, name, LIGHT_NODE_TAG);
}

void CopyOmnilightMotionByIndextsq(databasetsq* destination, databasetsq* source, uint32_t index)
{
    CopyNodeByIndextsq(destination, source, ObjectIndextsq(index), LIGHT_NODE_TAG);
}

void CopyOmnilightMotionByNametsq(databasetsq* destination, databasetsq* source, const char* name)
{
    CopyNodeByNametsq(destination, source, name, LIGHT_NODE_TAG);
}
