/* Camera motion: a CAMERA_NODE_TAG node and the TARGET_NODE_TAG node of the same name as one
   record. */
#include "tsqftk/tsqkfint.h"

/* Reads, writes, copies and deletes camera motion by describing a kfcameratsq to the shared node
   code. CameraViewtsq builds a view that pairs each track tag with the matching group in the
   record, and the shared code reads, writes or releases the tracks through it. The lookups by name
   and by index both find the camera node with its target and end in GetCameraMotiontsq. */
static const float fovtsq = 60.0f;
static const float norolltsq = 0.0f;

static kfmotionviewtsq CameraViewtsq(kfcameratsq* c)
{
    /* The view points into the record, so what is read through it lands there, and it must not be
       used after the record is freed. The 3 has to match the number of tracks listed; the target's
       position is passed separately after it. */
    kfmotionviewtsq v = {c->name, c->parent, &c->flags1, &c->flags2,
                         {{POS_TRACK_TAG, &c->pos}, {FOV_TRACK_TAG, &c->fov}, {ROLL_TRACK_TAG, &c->roll}},
                         3, c->tparent, &c->tpos, &c->tflags1, &c->tflags2};
    return v;
}

void InitCameraMotiontsq(kfcameratsq** holder, uint32_t poscount, uint32_t fovcount, uint32_t rollcount,
                         uint32_t targetcount)
{
    kfcameratsq* c = (kfcameratsq*)HeldRecordtsq(holder, sizeof(kfcameratsq));
    if (!c) return;
    /* Each row gives a key count, the group, the size of one value and a default. The size must
       match the type the default points to. */
    kfgroupinittsq groups[] = {
        {poscount, &c->pos, sizeof(pointtsq), &zeropointtsq}, {fovcount, &c->fov, sizeof(float), &fovtsq},
        {rollcount, &c->roll, sizeof(float), &norolltsq},     {targetcount, &c->tpos, sizeof(pointtsq), &zeropointtsq}};
    InitTrackGroupstsq(groups, sizeof groups / sizeof groups[0]);
}

void ReleaseCameraMotiontsq(kfcameratsq** holder)
{
    if (!holder || !*holder) return;
    kfmotionviewtsq v = CameraViewtsq(*holder);
    /* The groups are released while the record still exists, because the view reaches them through
       it. */
    ReleaseViewGroupstsq(&v);
    tsqfree(*holder);
    *holder = NULL;
}

uint32_t GetCameraMotionCounttsq(databasetsq* db) { return GetNodeCountByTagtsq(db, CAMERA_NODE_TAG); }

void GetCameraMotionNameListtsq(databasetsq* db, namelisttsq** holder)
{
    GetNodeNameListByTagtsq(db, CAMERA_NODE_TAG, holder);
}

void GetCameraMotiontsq(chunktsq* camera, chunktsq* target, kfcameratsq** holder)
{
    if (!camera || !holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    /* The counts are 0 because the tracks are filled from the nodes below. A record already held
       is set up again first. */
    InitCameraMotiontsq(holder, 0, 0, 0, 0);
    if (IsErrorPendingtsq()) return;
    kfcameratsq* c = *holder;
    kfmotionviewtsq v = CameraViewtsq(c);
    GetViewMotiontsq(camera, target, &v);
}

void GetCameraMotionByNametsq(databasetsq* db, const char* name, kfcameratsq** holder)
{
    if (!CheckKfDatabasetsq(db, holder)) return;
    if (!name)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    chunktsq* target;
    chunktsq* camera = FindNodeAndTargettsq(db, name, CAMERA_NODE_TAG, &target);
    /* An unknown name leaves the holder untouched. */
    if (camera) GetCameraMotiontsq(camera, target, holder);
}

void GetCameraMotionByIndextsq(databasetsq* db, uint32_t index, kfcameratsq** holder)
{
    if (!db)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    /* The index is turned into a name first, since the name is what ties a camera to its target.
       The string belongs to this function and is freed once both nodes are looked up. */
    char* name = NodeNameAtIndextsq(db, CAMERA_NODE_TAG, index);
    chunktsq* target = NULL;
    chunktsq* camera = name ? FindNodeAndTargettsq(db, name, CAMERA_NODE_TAG, &target) : NULL;
    tsqfree(name);
    if (camera) GetCameraMotiontsq(camera, target, holder);
}

void PutCameraMotiontsq(databasetsq* db, const kfcameratsq* motion)
{
    if (!db || !motion)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    /* Cameras go into mesh files only. */
    if (!db->root || db->root->tag != M3DMAGIC)
    {
        PushErrortsq(ERR_INVALID_DATA);
        return;
    }
    /* The view type holds non-const pointers, so const is cast away to build it. */
    kfmotionviewtsq v = CameraViewtsq((kfcameratsq*)motion);
    PutViewMotiontsq(db, CAMERA_NODE_TAG, &v);
}

void DeleteCameraMotionByIndextsq(databasetsq* db, uint32_t index)
{
    DeleteNodeByIndextsq(db, ObjectIndextsq(index), CAMERA_NODE_TAG);
}

void DeleteCameraMotionByNametsq(databasetsq* db, const char* name)
{
    /* A camera and its target share a name, so the tag is needed to say which node is meant. */
    DeleteNodeByNametsq(db, name, CAMERA_NODE_TAG);
}

void CopyCameraMotionByIndextsq(databasetsq* destination, databasetsq* source, uint32_t index)
{
    CopyNodeByIndextsq(destination, source, ObjectIndextsq(index), CAMERA_NODE_TAG);
}

void CopyCameraMotionByNametsq(databasetsq* destination, databasetsq* source, const char* name)
{
    CopyNodeByNametsq(destination, source, name, CAMERA_NODE_TAG);
}
