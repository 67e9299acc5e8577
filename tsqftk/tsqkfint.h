#ifndef TSQKFINT_H
#define TSQKFINT_H
/* Shared by the keyframer sources of the toolkit only. */
#include "tsqftk/tsqint.h"

/* Track groups (tsqkey.c). */
/* Gives the group count default keys and count copies of the default value (none when vsize is
   0); its former arrays are freed. ERR_NO_MEM leaves the group empty. */
void InitTrackGrouptsq(kftrackgrouptsq* group, uint32_t count, uint32_t vsize, const void* value);
void ReleaseTrackGrouptsq(kftrackgrouptsq* group);
/* The group from a track chunk's record, or an empty group without one; the arrays are copied,
   or taken over from the record (which is left without keys) when `take` is set. */
void TrackToGrouptsq(chunktsq* track, kftrackgrouptsq* group, int take);
/* A track chunk of the tag under the node, built from the group when it has keys and values. */
void AddGroupTracktsq(uint32_t tag, const kftrackgrouptsq* group, chunktsq* node);

/* Groups of a record to give default keys: a count of 0 leaves its group as it was. */
typedef struct kfgroupinittsq
{
    uint32_t count;
    kftrackgrouptsq* group;
    uint32_t vsize;
    const void* value;
} kfgroupinittsq;
void InitTrackGroupstsq(const kfgroupinittsq* groups, size_t count);

/* Records (kfutils.c). */
/* The record a holder (the address of a record pointer) points to, a new zeroed one of `size`
   bytes when it holds null; null with ERR_INVALID_ARG or ERR_NO_MEM. */
void* HeldRecordtsq(void* holder, size_t size);

/* Texts of fixed record fields (kfutils.c). */
/* Copies the text into a field of `size` bytes; a null text gives an empty field, a text that
   does not fit an empty field and ERR_STRING_TOO_LONG. */
void SetFieldTexttsq(char* field, size_t size, const char* text);
/* The field's text, or null with ERR_STRING_TOO_LONG when it holds no terminator. */
const char* FieldTexttsq(const char* field, size_t size);
/* A null database or record raises ERR_INVALID_ARG, no root ERR_INVALID_DATABASE, a root other
   than M3DMAGIC or CMAGIC ERR_WRONG_DATABASE; 1 when the database can take keyframer data. */
int CheckKfDatabasetsq(databasetsq* db, const void* record);
/* The first direct child of the node with the tag, its data read; null without one. */
void* NodeChildDatatsq(chunktsq* node, uint32_t tag, chunktsq** child);
/* The node's NODE_HDR (depth-first) with its data read, or null. */
nodehdrtsq* NodeHeadertsq(chunktsq* node, chunktsq** hdr);

/* Motion records and node chunks (kfutils.c). One track of a record: the track tag and its group. */
typedef struct kfslottsq
{
    uint32_t tag;
    kftrackgrouptsq* group;
} kfslottsq;
/* Name (when asked for), parent and flags from the node's NODE_HDR, empty or 0 without one (or
   without a node), and each group from the node's track of its tag, copied or taken over. */
void GetMotionNodetsq(chunktsq* node, char* name, char* parent, uint16_t* flags1, uint16_t* flags2,
                      const kfslottsq* slots, size_t count, int take);
/* A node of the tag under KFDATA with NODE_ID -1 and a NODE_HDR; null on an error. The texts are
   record fields of TSQ_NODE_NAME_SIZE and TSQ_PARENT_NAME_SIZE bytes. */
chunktsq* AddMotionNodetsq(chunktsq* kfdata, int tag, const char* name, const char* parent, uint16_t flags1,
                           uint16_t flags2);
/* A track under the node for each group that has keys and values, in the order given. */
void AddMotionTrackstsq(chunktsq* node, const kfslottsq* slots, size_t count);
/* The fields of a light or camera record: the node's and, for a record with a target, the target
   node's (tpos null without). */
typedef struct kfmotionviewtsq
{
    char* name;
    char* parent;
    uint16_t *flags1, *flags2;
    kfslottsq slots[5];
    size_t count;
    char* tparent;
    kftrackgrouptsq* tpos;
    uint16_t *tflags1, *tflags2;
} kfmotionviewtsq;
/* Frees the arrays of every group of the record. */
void ReleaseViewGroupstsq(const kfmotionviewtsq* view);
/* Fills the record from the node and the target node (or none), copying keys and values. */
void GetViewMotiontsq(chunktsq* node, chunktsq* target, const kfmotionviewtsq* view);
/* Puts the record as a node of the tag, after its target node when the target group has keys. */
void PutViewMotiontsq(databasetsq* db, int tag, const kfmotionviewtsq* view);
/* The node of the tag with the name and the target node of that name (null when missing). */
chunktsq* FindNodeAndTargettsq(databasetsq* db, const char* name, int tag, chunktsq** target);
/* The name at the index in the name list of the tag, copied; null when there is none. */
char* NodeNameAtIndextsq(databasetsq* db, int tag, uint32_t index);
/* The KFDATA of a database the checks accepted, the node list marked stale; null on an error. */
chunktsq* MotionKfDatatsq(databasetsq* db);

/* The origin, the neutral value of position tracks (kfutils.c). */
extern const pointtsq zeropointtsq;

#endif
