/* Spot light motion: a SPOTLIGHT_NODE_TAG node and the L_TARGET_NODE_TAG node of the same name
   as one record. */
#include "tsqftk/tsqkfint.h"

/* Default values for InitSpotlightMotiontsq: hot and fall share the 90 default, while roll starts
   from 0. */
static const colorftsq blacktsq = {0.0f, 0.0f, 0.0f};
static const float conetsq = 90.0f;
static const float norolltsq = 0.0f;

/* Builds a table of pointers into the record, so the shared view routines can work on a spotlight
   without knowing its layout. Name and parent are copied as they stand now, and the rest are
   addresses, so the view must not outlive the record. */
static kfmotionviewtsq SpotViewtsq(kfspottsq* s)
{
    /* The 5 must match the number of tag and track pairs listed before it. The target's position
       track is passed separately, after tparent. */
    kfmotionviewtsq v = {s->name, s->parent, &s->flags1, &s->flags2,
                         {{POS_TRACK_TAG, &s->pos}, {COL_TRACK_TAG, &s->color}, {HOT_TRACK_TAG, &s->hot},
                          {FALL_TRACK_TAG, &s->fall}, {ROLL_TRACK_TAG, &s->roll}},
                         5, s->tparent, &s->tpos, &s->tflags1, &s->tflags2};
    return v;
}

void InitSpotlightMotiontsq(kfspottsq** holder, uint32_t poscount, uint32_t colorcount, uint32_t hotcount,
                            uint32_t fallcount, uint32_t rollcount, uint32_t targetcount)
{
    kfspottsq* s = (kfspottsq*)HeldRecordtsq(holder, sizeof(kfspottsq));
    if (!s) return;
    /* Each row ties a key count to the track it sizes, its element size and its default value; the
       sizeof division on the call below yields 6 rows. */
    kfgroupinittsq groups[] = {
        {poscount, &s->pos, sizeof(pointtsq), &zeropointtsq}, {colorcount, &s->color, sizeof(colorftsq), &blacktsq},
        {hotcount, &s->hot, sizeof(float), &conetsq},         {fallcount, &s->fall, sizeof(float), &conetsq},
        {rollcount, &s->roll, sizeof(float), &norolltsq},     {targetcount, &s->tpos, sizeof(pointtsq), &zeropointtsq}};
    InitTrackGroupstsq(groups, sizeof groups / sizeof groups[0]);
}

void ReleaseSpotlightMotiontsq(kfspottsq** holder)
{
    if (!holder || !*holder) return;
    kfmotionviewtsq v = SpotViewtsq(*holder);
    /* The groups go first because the view points into the record that is freed next. */
    ReleaseViewGroupstsq(&v);
    tsqfree(*holder);
    *holder = NULL;
}

uint32_t GetSpotlightMotionCounttsq(databasetsq* db) { return GetNodeCountByTagtsq(db, SPOTLIGHT_NODE_TAG); }

void GetSpotlightMotionNameListtsq(databasetsq* db, namelisttsq** holder)
{
    GetNodeNameListByTagtsq(db, SPOTLIGHT_NODE_TAG, holder);
}

void GetSpotlightMotiontsq(chunktsq* spot, chunktsq* target, kfspottsq** holder)
{
    if (!spot || !holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    /* Zero counts prepare a record without asking for keys; the view is built afterwards because
       it needs the record now in *holder. */
    InitSpotlightMotiontsq(holder, 0, 0, 0, 0, 0, 0);
    /* Init returns nothing, so failure shows only as a pending error. Going on could make
       SpotViewtsq read through a null *holder. */
    if (IsErrorPendingtsq()) return;
    kfmotionviewtsq v = SpotViewtsq(*holder);
    GetViewMotiontsq(spot, target, &v);
}

void GetSpotlightMotionByNametsq(databasetsq* db, const char* name, kfspottsq** holder)
{
    if (!db || !name)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    chunktsq* target;
    chunktsq* spot = FindNodeAndTargettsq(db, name, SPOTLIGHT_NODE_TAG, &target);
    /* An unknown name leaves the holder untouched and pushes no error here. */
    if (spot) GetSpotlightMotiontsq(spot, target, holder);
}

void GetSpotlightMotionByIndextsq(databasetsq* db, uint32_t index, kfspottsq** holder)
{
    if (!db)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    char* name = NodeNameAtIndextsq(db, SPOTLIGHT_NODE_TAG, index);
    /* Set to null because the lookup is skipped when no name is found. */
    chunktsq* target = NULL;
    chunktsq* spot = name ? FindNodeAndTargettsq(db, name, SPOTLIGHT_NODE_TAG, &target) : NULL;
    /* The name is only needed for the lookup, and this function must free it. */
    tsqfree(name);
    /* Both nodes are required here, whereas the lookup by name goes ahead on the spot alone. */
    if (spot && target) GetSpotlightMotiontsq(spot, target, holder);
}

void PutSpotlightMotiontsq(databasetsq* db, const kfspottsq* motion)
{
    if (!CheckKfDatabasetsq(db, motion)) return;
    /* The cast drops const because the view holds writable pointers. */
    kfmotionviewtsq v = SpotViewtsq((kfspottsq*)motion);
    PutViewMotiontsq(db, SPOTLIGHT_NODE_TAG, &v);
}

void DeleteSpotlightMotionByIndextsq(databasetsq* db, uint32_t index)
{
    /* The index passes through ObjectIndextsq first, as it does when copying by index. */
    DeleteNodeByIndextsq(db, ObjectIndextsq(index), SPOTLIGHT_NODE_TAG);
}

void DeleteSpotlightMotionByNametsq(databasetsq* db, const char* name)
{
    DeleteNodeByNametsq(db, name, SPOTLIGHT_NODE_TAG);
}

void CopySpotlightMotionByIndextsq(databasetsq* destination, databasetsq* source, uint32_t index)
{
    CopyNodeByIndextsq(destination, source, ObjectIndextsq(index), SPOTLIGHT_NODE_TAG);
}

void CopySpotlightMotionByNametsq(databasetsq* destination, databasetsq* source, const char* name)
{
    CopyNodeByNametsq(destination, source, name, SPOTLIGHT_NODE_TAG);
}
