/* The scene-wide settings kept under MDATA: master scale, shadows, ambient light, construction
   plane. */
#include "tsqftk/tsqint.h"

/* Moves the settings between a database's MDATA chunk and one settings record. Reading fills the
   record with defaults first and then overwrites each setting whose chunk is present, so an absent
   chunk leaves its default; writing replaces the chunks with the record's values. The caller holds
   the record through a pointer that is allocated here when null, reused otherwise, and freed and
   nulled on release. Copying between databases bypasses the record and works on a list of chunk
   tags. */
void InitMeshSettingstsq(meshsettingstsq** holder)
{
    if (!holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    /* A record already in the holder is kept, and the fields below are reset in place. */
    if (!*holder && !(*holder = (meshsettingstsq*)NewRecordtsq(sizeof(meshsettingstsq)))) return;
    meshsettingstsq* m = *holder;
    m->masterscale = 1.0f;
    m->shadowbias = 1.0f;
    m->raytracebias = 1.0f;
    m->shadowmapsize = 512;
    m->shadowfilter = 3.0f;
    m->ambientlight.red = m->ambientlight.green = m->ambientlight.blue = 0.39216f;
    m->constructionplane.x = m->constructionplane.y = m->constructionplane.z = 0.0f;
}

void ReleaseMeshSettingstsq(meshsettingstsq** holder)
{
    if (!holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    tsqfree(*holder);
    *holder = NULL;
}

/* The record of MDATA's direct child of the tag, or null. */
static void* ValueOftsq(chunktsq* mdata, uint32_t tag, chunktsq** chunk)
{
    FindNextChunktsq(mdata->children, tag, chunk);
    /* The caller gets the chunk as well as its data, because it must pass the chunk to
       FreeFileChunkDatatsq after copying the value out. */
    return *chunk ? ReadChunkDatatsq(*chunk) : NULL;
}

/* A colour found depth-first in the chunk: the float form, else the byte form divided by 256. */
static int ReadColortsq(chunktsq* in, uint32_t ftag, uint32_t btag, colorftsq* color)
{
    chunktsq* c = NULL;
    FindChunktsq(in, ftag, &c);
    /* Once a float chunk exists the byte form is not tried, even when the float data cannot be
       read; the result is then 0 and the colour is untouched. */
    if (c)
    {
        colorftsq* f = (colorftsq*)ReadChunkDatatsq(c);
        if (f) *color = *f;
        FreeFileChunkDatatsq(c);
        return f != NULL;
    }
    FindChunktsq(in, btag, &c);
    color24tsq* b = c ? (color24tsq*)ReadChunkDatatsq(c) : NULL;
    if (!b) return 0;
    /* Byte 128 becomes 0.5 and byte 255 becomes 0.99609375, so this form never reaches 1.0. */
    color->red = b->red / 256.0f;
    color->green = b->green / 256.0f;
    color->blue = b->blue / 256.0f;
    FreeFileChunkDatatsq(c);
    return 1;
}

void GetMeshSettingstsq(databasetsq* db, meshsettingstsq** holder)
{
    if (!db || !holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    chunktsq* mdata = NULL;
    FindChunktsq(db->root, MDATA, &mdata);
    /* With no MDATA the holder is left as it came, so a null record stays null. */
    if (!mdata) return;
    InitMeshSettingstsq(holder);
    /* A failed allocation would leave no record to fill. An error pending from before the call
       stops here too, with the defaults in place. */
    if (IsErrorPendingtsq()) return;
    meshsettingstsq* m = *holder;
    chunktsq* c;
    floattsq* f;
    /* The value is copied before its chunk data is released, and the release comes before c is
       reused for the next tag. */
    if ((f = (floattsq*)ValueOftsq(mdata, MASTER_SCALE, &c))) m->masterscale = f->value;
    FreeFileChunkDatatsq(c);
    if ((f = (floattsq*)ValueOftsq(mdata, LO_SHADOW_BIAS, &c))) m->shadowbias = f->value;
    FreeFileChunkDatatsq(c);
    if ((f = (floattsq*)ValueOftsq(mdata, RAY_BIAS, &c))) m->raytracebias = f->value;
    FreeFileChunkDatatsq(c);
    shorttsq* size = (shorttsq*)ValueOftsq(mdata, SHADOW_MAP_SIZE, &c);
    if (size) m->shadowmapsize = size->value;
    FreeFileChunkDatatsq(c);
    if ((f = (floattsq*)ValueOftsq(mdata, SHADOW_FILTER, &c))) m->shadowfilter = f->value;
    FreeFileChunkDatatsq(c);
    chunktsq* ambient = NULL;
    FindNextChunktsq(mdata->children, AMBIENT_LIGHT, &ambient);
    if (ambient)
    {
        ReadColortsq(ambient, COLOR_F, COLOR_24, &m->ambientlight);
        /* Read second so that the linear colour wins when both are present; if neither is found,
           the default from init stays. */
        ReadColortsq(ambient, LIN_COLOR_F, LIN_COLOR_24, &m->ambientlight);
    }
    pointtsq* origin = (pointtsq*)ValueOftsq(mdata, O_CONSTS, &c);
    if (origin) m->constructionplane = *origin;
    FreeFileChunkDatatsq(c);
}

void PutMeshSettingstsq(databasetsq* db, const meshsettingstsq* settings)
{
    if (!db || !settings)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    if (!CheckMeshDatabasetsq(db)) return;
    chunktsq* mdata = GetMdatatsq(db);
    if (!mdata) return;
    chunktsq* c;
    /* MESH_VERSION gets its value from the release step that writing runs. */
    if (!ReplaceDataChildtsq(mdata, MESH_VERSION)) return;
    /* Every step from here returns at its first failure, which leaves the settings already
       replaced in the database. */
    if (!(c = ReplaceDataChildtsq(mdata, MASTER_SCALE))) return;
    ((floattsq*)c->data)->value = settings->masterscale;
    if (!(c = ReplaceDataChildtsq(mdata, LO_SHADOW_BIAS))) return;
    ((floattsq*)c->data)->value = settings->shadowbias;
    if (!(c = ReplaceDataChildtsq(mdata, SHADOW_MAP_SIZE))) return;
    ((shorttsq*)c->data)->value = settings->shadowmapsize;
    if (!(c = ReplaceDataChildtsq(mdata, SHADOW_FILTER))) return;
    ((floattsq*)c->data)->value = settings->shadowfilter;
    if (!(c = ReplaceDataChildtsq(mdata, RAY_BIAS))) return;
    ((floattsq*)c->data)->value = settings->raytracebias;
    chunktsq* ambient = ReplaceDataChildtsq(mdata, AMBIENT_LIGHT);
    if (!ambient) return;
    if (!(c = AddDataChildtsq(ambient, COLOR_F))) return;
    *(colorftsq*)c->data = settings->ambientlight;
    /* Both tags get the same colour, so the read, where the linear form wins, returns the value
       stored here. */
    if (!(c = AddDataChildtsq(ambient, LIN_COLOR_F))) return;
    *(colorftsq*)c->data = settings->ambientlight;
    if (!(c = ReplaceDataChildtsq(mdata, O_CONSTS))) return;
    *(pointtsq*)c->data = settings->constructionplane;
}

void CopyMeshSettingstsq(databasetsq* destination, databasetsq* source)
{
    static const uint32_t tags[] = {MASTER_SCALE, LO_SHADOW_BIAS, SHADOW_MAP_SIZE, SHADOW_FILTER,
                                    RAY_BIAS,     O_CONSTS,       MESH_VERSION};
    /* The count is taken from the array, 7 at present, so a new tag needs no second edit. */
    CopyMdataChildrentsq(destination, source, tags, (int)(sizeof tags / sizeof tags[0]));
}
