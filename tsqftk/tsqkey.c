/* Tracks and keys: track chunks built from the track groups of the motion records, and the
   groups filled from track chunks. */
#include "tsqftk/tsqkfint.h"

#include <string.h>

void InitTrackGrouptsq(kftrackgrouptsq* group, uint32_t count, uint32_t vsize, const void* value)
{
    ReleaseTrackGrouptsq(group);
    group->flags = 0;
    if (count == 0) return;
    /* calloc leaves every key the default key: frame 0, no flags, five zeros */
    keyheadertsq* keys = (keyheadertsq*)TSQCALLOC(count, sizeof(keyheadertsq));
    char* values = vsize ? (char*)TSQCALLOC(count, vsize) : NULL;
    if (!keys || (vsize && !values))
    {
        tsqfree(keys);
        tsqfree(values);
        PushErrortsq(ERR_NO_MEM);
        return;
    }
    for (uint32_t i = 0; vsize && i < count; ++i)
        memcpy(values + (size_t)i * vsize, value, vsize);
    group->count = count;
    group->keys = keys;
    group->values = values;
}

void InitTrackGroupstsq(const kfgroupinittsq* groups, size_t count)
{
    for (size_t i = 0; i < count && !IsErrorPendingtsq(); ++i)
        if (groups[i].count) InitTrackGrouptsq(groups[i].group, groups[i].count, groups[i].vsize, groups[i].value);
}

void ReleaseTrackGrouptsq(kftrackgrouptsq* group)
{
    tsqfree(group->keys);
    tsqfree(group->values);
    group->keys = NULL;
    group->values = NULL;
    group->count = 0;
}

void TrackToGrouptsq(chunktsq* track, kftrackgrouptsq* group, int take)
{
    ReleaseTrackGrouptsq(group);
    group->flags = 0;
    kftracktsq* t = track ? (kftracktsq*)ReadChunkDatatsq(track) : NULL;
    if (!t) return;
    group->flags = (uint16_t)t->header.flags;
    uint32_t count = t->header.keycount;
    uint32_t vsize = KeyValueSizetsq(track->tag);
    /* A track of 0 keys gives an empty group that keeps the track's flags. */
    if (count == 0 || !t->keys || (vsize && !t->values)) return;
    if (take)
    {
        group->keys = t->keys;
        group->values = t->values;
        t->keys = NULL;
        t->values = NULL;
        t->header.keycount = 0;
    }
    else
    {
        group->keys = (keyheadertsq*)TSQMALLOC((size_t)count * sizeof(keyheadertsq));
        group->values = vsize ? TSQMALLOC((size_t)count * vsize) : NULL;
        if (!group->keys || (vsize && !group->values))
        {
            ReleaseTrackGrouptsq(group);
            PushErrortsq(ERR_NO_MEM);
            return;
        }
        memcpy(group->keys, t->keys, (size_t)count * sizeof(keyheadertsq));
        if (vsize) memcpy(group->values, t->values, (size_t)count * vsize);
    }
    group->count = count;
}

/* A new track chunk of the tag with copies of count keys and values, inserted under the node;
   nothing (and no error) when an allocation fails. */
static void AddTracktsq(uint32_t tag, uint32_t count, uint16_t flags, const keyheadertsq* keys,
                        const void* values, chunktsq* node)
{
    if (!node) return;
    chunktsq* track = NULL;
    InitChunkAstsq(&track, tag);
    if (!track) return;
    uint32_t vsize = KeyValueSizetsq(tag);
    kftracktsq* t = (kftracktsq*)TSQCALLOC(1, sizeof(kftracktsq));
    keyheadertsq* k = (keyheadertsq*)TSQMALLOC((size_t)count * sizeof(keyheadertsq) + !count);
    void* v = vsize ? TSQMALLOC((size_t)count * vsize + !count) : NULL;
    if (!t || !k || (vsize && !v))
    {
        tsqfree(t);
        tsqfree(k);
        tsqfree(v);
        ReleaseChunktsq(&track);
        return;
    }
    if (count) memcpy(k, keys, (size_t)count * sizeof(keyheadertsq));
    if (count && vsize) memcpy(v, values, (size_t)count * vsize);
    t->header.flags = flags;
    t->header.nu1 = 0;
    t->header.nu2 = 0;
    t->header.keycount = count;
    t->keys = k;
    t->values = v;
    track->data = t;
    AddChildOrderedtsq(node, track);
}

void AddPosTracktsq(uint32_t count, uint16_t flags, const keyheadertsq* keys, const pointtsq* values,
                    chunktsq* node)
{
    if (count >= 1 && keys && values) AddTracktsq(POS_TRACK_TAG, count, flags, keys, values, node);
}

void AddColorTracktsq(uint32_t count, uint16_t flags, const keyheadertsq* keys, const colorftsq* values,
                      chunktsq* node)
{
    if (count >= 1 && keys && values) AddTracktsq(COL_TRACK_TAG, count, flags, keys, values, node);
}

void AddRollTracktsq(uint32_t count, uint16_t flags, const keyheadertsq* keys, const float* values,
                     chunktsq* node)
{
    /* Callers check the count and the arrays; a track without them would hold no keys. */
    if (count && (!keys || !values)) return;
    AddTracktsq(ROLL_TRACK_TAG, count, flags, keys, values, node);
}

void AddGroupTracktsq(uint32_t tag, const kftrackgrouptsq* group, chunktsq* node)
{
    if (group->count == 0 || !group->keys || (KeyValueSizetsq(tag) && !group->values)) return;
    AddTracktsq(tag, group->count, group->flags, group->keys, group->values, node);
}
