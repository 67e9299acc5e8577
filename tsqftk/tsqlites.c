/* Lights: a NAMED_OBJECT holding an N_DIRECT_LIGHT, with a DL_SPOTLIGHT for a spotlight, read
   into and written from lighttsq. */
#include "tsqftk/tsqint.h"

#include <string.h>

/* Resets the record in place, or allocates it when the holder is empty, so a caller can pass the
   same holder repeatedly without leaking. The exclude list is freed before memset wipes its
   pointer and recreated empty afterwards. An existing spot record survives the reset, and
   PutLighttsq writes a DL_SPOTLIGHT whenever that pointer is set. */
void InitOmnilighttsq(lighttsq** holder)
{
    if (!holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    if (!*holder && !(*holder = (lighttsq*)NewRecordtsq(sizeof(lighttsq)))) return;
    lighttsq* l = *holder;
    spotlighttsq* spot = l->spot; /* kept */
    ReleaseNameListtsq(&l->exclude);
    memset(l, 0, sizeof *l);
    l->spot = spot;
    l->color.red = l->color.green = l->color.blue = 0.708852f;
    l->multiplier = 1.0f;
    l->innerrange = 10.0f;
    l->outerrange = 100.0f;
    InitNameListtsq(&l->exclude, 0);
}

/* Frees the projector name before the record that owns it, then clears the pointer so that the
   light counts as having no spot. Does nothing for a light without one. */
static void ReleaseSpottsq(lighttsq* l)
{
    if (!l->spot) return;
    tsqfree(l->spot->projectorname);
    tsqfree(l->spot);
    l->spot = NULL;
}

/* Builds on the omni defaults, then replaces whatever spot record was kept with a fresh one.
   ReadSpottsq overwrites only the fields whose chunks exist, so these values are what a reader
   gets for absent chunks. An error already pending on entry also stops it before the spot record
   is made. */
void InitSpotlighttsq(lighttsq** holder)
{
    InitOmnilighttsq(holder);
    if (IsErrorPendingtsq() || !holder || !*holder) return;
    lighttsq* l = *holder;
    ReleaseSpottsq(l);
    if (!(l->spot = (spotlighttsq*)NewRecordtsq(sizeof(spotlighttsq)))) return;
    spotlighttsq* s = l->spot;
    s->target.x = s->target.y = s->target.z = 1.0f;
    s->innercone = 44.0f;
    s->outercone = 45.0f;
    s->aspect = 1.0f;
    s->localshadowbias = 1.0f;
    s->localshadowfilter = 3.0f;
    s->localshadowmapsize = 512;
    s->raybias = 1.0f;
}

/* Frees the record with everything it owns: exclude list, spot record and projector name. An empty
   holder counts as an error, so a second release of the same holder raises ERR_INVALID_ARG instead
   of freeing twice. */
void ReleaseLighttsq(lighttsq** holder)
{
    if (!holder || !*holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    ReleaseNameListtsq(&(*holder)->exclude);
    ReleaseSpottsq(*holder);
    tsqfree(*holder);
    *holder = NULL;
}

/* Starts the search at the object's children; null when no N_DIRECT_LIGHT turns up. */
static chunktsq* DirectLightOftsq(chunktsq* object)
{
    chunktsq* light = NULL;
    FindNextChunktsq(object->children, N_DIRECT_LIGHT, &light);
    return light;
}

/* Callers pass the field's current value as the fallback, so a chunk whose data cannot be read
   leaves the field unchanged. */
static float FloatOftsq(chunktsq* c, float otherwise)
{
    floattsq* f = (floattsq*)ReadChunkDatatsq(c);
    return f ? f->value : otherwise;
}

/* Expects a spot record fresh from InitSpotlighttsq and a chunk from the private copy made by
   ReadLighttsq. On/off settings have no data: the mere presence of the chunk sets the field to 1.
   The loop ends at the first pending error, leaving the remaining fields at their defaults. */
static void ReadSpottsq(spotlighttsq* s, chunktsq* spotchunk)
{
    dlspotlighttsq* d = (dlspotlighttsq*)ReadChunkDatatsq(spotchunk);
    if (d)
    {
        s->target = d->target;
        s->innercone = d->hotspot;
        s->outercone = d->falloff;
    }
    for (chunktsq* c = spotchunk->children; c && !IsErrorPendingtsq(); c = c->sibling)
    {
        switch (c->tag)
        {
        case DL_RAYSHAD: s->rayshad = 1; break;
        /* Either chunk sets shadowed. The localshadow field is set only by DL_LOCAL_SHADOW2, and
           only when its data can be read. */
        case DL_SHADOWED:
        case DL_LOCAL_SHADOW: s->shadowed = 1; break;
        case DL_LOCAL_SHADOW2:
        {
            localshadow2tsq* ls = (localshadow2tsq*)ReadChunkDatatsq(c);
            if (!ls) break;
            s->localshadowbias = ls->bias;
            s->localshadowfilter = ls->filter;
            s->localshadowmapsize = ls->mapsize;
            s->localshadow = 1;
            break;
        }
        case DL_SEE_CONE: s->seecone = 1; break;
        case DL_SPOT_RECTANGULAR: s->rectangular = 1; break;
        case DL_SPOT_OVERSHOOT: s->overshoot = 1; break;
        case DL_SPOT_PROJECTOR:
        {
            stringtsq* t = (stringtsq*)ReadChunkDatatsq(c);
            /* With several projector chunks the last one wins, so the name taken from an earlier
               one is freed first. Clearing the chunk's text pointer keeps the later release of the
               chunk copy from freeing a string the record now owns. */
            tsqfree(s->projectorname);
            s->projectorname = t ? t->text : NULL; /* the chunk gives its text up */
            if (t) t->text = NULL;
            s->projector = 1;
            break;
        }
        case DL_SPOT_ROLL: s->roll = FloatOftsq(c, s->roll); break;
        case DL_SPOT_ASPECT: s->aspect = FloatOftsq(c, s->aspect); break;
        case DL_RAY_BIAS: s->raybias = FloatOftsq(c, s->raybias); break;
        }
    }
}

/* Fills the holder's record from a named object. The object is checked for a light before anything
   is copied or the holder touched. All reading is then done on a copy of the object, which lets
   ReadSpottsq take strings out of chunks without changing the database. The copy is released on
   each path after it is made. */
void ReadLighttsq(chunktsq* object, lighttsq** holder)
{
    if (!object || !holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    if (!DirectLightOftsq(object))
    {
        PushErrortsq(ERR_WRONG_OBJECT);
        return;
    }
    chunktsq* copy = NULL;
    CopyChunktsq(object, &copy);
    if (!copy) return;
    chunktsq* light = NULL;
    chunktsq* spot = NULL;
    FindChunktsq(copy, N_DIRECT_LIGHT, &light);
    if (light) FindChunktsq(light, DL_SPOTLIGHT, &spot);
    /* The presence of DL_SPOTLIGHT decides which defaults apply, and guarantees that l->spot
       exists when ReadSpottsq is called below. */
    if (spot)
        InitSpotlighttsq(holder);
    else
        InitOmnilighttsq(holder);
    if (IsErrorPendingtsq())
    {
        ReleaseChunktsq(&copy);
        return;
    }
    lighttsq* l = *holder;
    stringtsq* name = (stringtsq*)ReadChunkDatatsq(copy);
    CopyNametsq(l->name, sizeof l->name, name ? name->text : NULL);
    pointtsq* pos = (pointtsq*)ReadChunkDatatsq(light);
    if (pos) l->pos = *pos;
    for (chunktsq* c = light->children; c && !IsErrorPendingtsq(); c = c->sibling)
    {
        switch (c->tag)
        {
        case COLOR_F:
        {
            colorftsq* f = (colorftsq*)ReadChunkDatatsq(c);
            if (f) l->color = *f;
            break;
        }
        case COLOR_24:
        {
            color24tsq* b = (color24tsq*)ReadChunkDatatsq(c);
            if (!b) break;
            /* Scales bytes to the 0 to 1 range of the float colour: 255 gives 1.0, 128 about
               0.502. If a light holds both colour forms, the later chunk in the list wins. */
            l->color.red = b->red / 255.0f;
            l->color.green = b->green / 255.0f;
            l->color.blue = b->blue / 255.0f;
            break;
        }
        case DL_OFF: l->off = 1; break;
        case DL_ATTENUATE: l->attenuate = 1; break;
        case DL_EXCLUDE:
        {
            stringtsq* t = (stringtsq*)ReadChunkDatatsq(c);
            /* Each DL_EXCLUDE chunk carries one name, so the list grows by one entry per chunk. */
            if (!l->exclude) InitNameListtsq(&l->exclude, 0);
            if (t && t->text) AddToNameListtsq(&l->exclude, t->text);
            break;
        }
        case DL_INNER_RANGE: l->innerrange = FloatOftsq(c, l->innerrange); break;
        case DL_OUTER_RANGE: l->outerrange = FloatOftsq(c, l->outerrange); break;
        case DL_MULTIPLIER: l->multiplier = FloatOftsq(c, l->multiplier); break;
        }
    }
    if (spot && !IsErrorPendingtsq()) ReadSpottsq(l->spot, spot);
    ReleaseChunktsq(&copy);
}


uint32_t GetOmnilightCounttsq(databasetsq* db) { return CountObjectsWithtsq(db, TSQ_OMNI_LIGHT); }
uint32_t GetSpotlightCounttsq(databasetsq* db) { return CountObjectsWithtsq(db, DL_SPOTLIGHT); }

void GetOmnilightNameListtsq(databasetsq* db, namelisttsq** holder)
{
    if (CheckMeshHoldertsq(db, holder)) ObjectNameListtsq(db, TSQ_OMNI_LIGHT, holder);
}

void GetSpotlightNameListtsq(databasetsq* db, namelisttsq** holder)
{
    if (CheckMeshHoldertsq(db, holder)) ObjectNameListtsq(db, DL_SPOTLIGHT, holder);
}

/* The kind is a tag or TSQ_OMNI_LIGHT. An index with no matching object leaves the holder as it
   was. */
static void GetByIndextsq(databasetsq* db, uint32_t kind, uint32_t index, lighttsq** holder)
{
    if (!CheckMeshHoldertsq(db, holder)) return;
    chunktsq* object = ObjectWithtsq(db, kind, index);
    if (object && !IsErrorPendingtsq()) ReadLighttsq(object, holder);
}

void GetOmnilightByIndextsq(databasetsq* db, uint32_t index, lighttsq** holder)
{
    GetByIndextsq(db, TSQ_OMNI_LIGHT, index, holder);
}

void GetSpotlightByIndextsq(databasetsq* db, uint32_t index, lighttsq** holder)
{
    GetByIndextsq(db, DL_SPOTLIGHT, index, holder);
}

/* Reads the named object when it is a light of the kind; asked for as an omni light, an object
   without N_DIRECT_LIGHT is the wrong object. */
static void GetByNametsq(databasetsq* db, const char* name, int spot, lighttsq** holder)
{
    if (!name || !CheckMeshHoldertsq(db, holder)) return;
    chunktsq* object = NULL;
    FindNamedObjecttsq(db, name, &object);
    if (!object || IsErrorPendingtsq()) return;
    chunktsq* light = DirectLightOftsq(object);
    if (!light)
    {
        if (!spot) PushErrortsq(ERR_WRONG_OBJECT);
        return;
    }
    chunktsq* spotchunk = NULL;
    FindChunktsq(light, DL_SPOTLIGHT, &spotchunk);
    /* Reads only when the kind found matches the kind asked for. A spotlight requested as an omni
       light, or the reverse, leaves the holder untouched and raises no error here. */
    if ((spotchunk != NULL) == (spot != 0)) ReadLighttsq(object, holder);
}

void GetOmnilightByNametsq(databasetsq* db, const char* name, lighttsq** holder) { GetByNametsq(db, name, 0, holder); }
void GetSpotlightByNametsq(databasetsq* db, const char* name, lighttsq** holder) { GetByNametsq(db, name, 1, holder); }

/* A chunk without data whose presence alone means "on"; null when it could not be created. */
static chunktsq* AddFlagtsq(chunktsq* parent, uint32_t tag)
{
    chunktsq* c = NULL;
    InitChunkAstsq(&c, tag);
    if (c) AddChildOrderedtsq(parent, c);
    return c;
}

static int AddFloatValuetsq(chunktsq* parent, uint32_t tag, float value)
{
    chunktsq* c = AddDataChildtsq(parent, tag);
    if (c) ((floattsq*)c->data)->value = value;
    return c != NULL;
}

static int AddTextValuetsq(chunktsq* parent, uint32_t tag, const char* text)
{
    chunktsq* c = AddDataChildtsq(parent, tag);
    if (!c) return 0;
    if (!(((stringtsq*)c->data)->text = tsqstrdup(text ? text : "")))
    {
        PushErrortsq(ERR_NO_MEM);
        return 0;
    }
    return 1;
}

/* Writes the counterpart of what ReadSpottsq reads and returns 0 at the first chunk that fails,
   leaving those already added in place. Flags are written only when exactly 1. */
static int PutSpottsq(chunktsq* light, const spotlighttsq* s)
{
    chunktsq* spot = AddDataChildtsq(light, DL_SPOTLIGHT);
    if (!spot) return 0;
    dlspotlighttsq* d = (dlspotlighttsq*)spot->data;
    d->target = s->target;
    d->hotspot = s->innercone;
    d->falloff = s->outercone;
    if (!AddFloatValuetsq(spot, DL_SPOT_ROLL, s->roll)) return 0;
    /* An aspect of 1.0 is left out because InitSpotlighttsq supplies the same value when the light
       is read back. */
    if (s->aspect != 1.0f && !AddFloatValuetsq(spot, DL_SPOT_ASPECT, s->aspect)) return 0;
    if (s->shadowed == 1 && !AddFlagtsq(spot, DL_SHADOWED)) return 0;
    if (s->rayshad == 1 && !AddFlagtsq(spot, DL_RAYSHAD)) return 0;
    if (!AddFloatValuetsq(spot, DL_RAY_BIAS, s->raybias)) return 0;
    if (s->localshadow == 1)
    {
        if (!AddFlagtsq(spot, DL_LOCAL_SHADOW)) return 0;
        chunktsq* c = AddDataChildtsq(spot, DL_LOCAL_SHADOW2);
        if (!c) return 0;
        localshadow2tsq* ls = (localshadow2tsq*)c->data;
        ls->bias = s->localshadowbias;
        ls->filter = s->localshadowfilter;
        ls->mapsize = s->localshadowmapsize;
    }
    if (s->rectangular == 1 && !AddFlagtsq(spot, DL_SPOT_RECTANGULAR)) return 0;
    if (s->seecone == 1 && !AddFlagtsq(spot, DL_SEE_CONE)) return 0;
    if (s->overshoot == 1 && !AddFlagtsq(spot, DL_SPOT_OVERSHOOT)) return 0;
    if (s->projector == 1)
    {
        /* Room for 12 characters and the terminator: "projector1.tga" is stored as "projector1.t". */
        char name[13];
        CopyNametsq(name, sizeof name, s->projectorname);
        if (!AddTextValuetsq(spot, DL_SPOT_PROJECTOR, name)) return 0;
    }
    return 1;
}

/* Serves both kinds of light: light->spot alone decides whether a DL_SPOTLIGHT is written. An
   object of the same name is cleared and refilled rather than duplicated. Once a step fails, ok
   stays 0 and the later steps are skipped, but the object remains in the database with what was
   added so far. */
static void PutLighttsq(databasetsq* db, const lighttsq* light)
{
    if (!db || !light)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    if (!CheckMeshDatabasetsq(db)) return;
    char name[sizeof light->name];
    CopyNametsq(name, sizeof name, light->name);
    chunktsq* xdata = NULL;
    chunktsq* object = PrepareObjecttsq(db, name, &xdata, 1);
    if (!object) return;
    chunktsq* dl = AddDataChildtsq(object, N_DIRECT_LIGHT);
    int ok = dl != NULL;
    if (ok)
    {
        *(pointtsq*)dl->data = light->pos;
        chunktsq* c = AddDataChildtsq(dl, COLOR_F);
        ok = c != NULL;
        if (ok) *(colorftsq*)c->data = light->color;
        ok = ok && AddFloatValuetsq(dl, DL_OUTER_RANGE, light->outerrange) &&
             AddFloatValuetsq(dl, DL_INNER_RANGE, light->innerrange) &&
             AddFloatValuetsq(dl, DL_MULTIPLIER, light->multiplier);
        if (ok && light->off == 1) ok = AddFlagtsq(dl, DL_OFF) != NULL;
        if (ok && light->attenuate == 1) ok = AddFlagtsq(dl, DL_ATTENUATE) != NULL;
        for (uint32_t i = 0; ok && light->exclude && i < light->exclude->count; ++i)
        {
            /* Room for 10 characters and the terminator: "Directional01" is stored as
               "Directiona". */
            char exclude[11];
            CopyNametsq(exclude, sizeof exclude, light->exclude->list[i]);
            ok = AddTextValuetsq(dl, DL_EXCLUDE, exclude);
        }
        if (ok && light->spot) ok = PutSpottsq(dl, light->spot);
        if (ok && xdata)
        {
            AddChildOrderedtsq(dl, xdata);
            /* The light chunk owns the XDATA_SECTION from here on, so the pointer is cleared to
               keep the release below from freeing it. When an earlier step failed, that release
               frees the unattached copy. */
            xdata = NULL;
        }
    }
    ReleaseChunktsq(&xdata);
}

void PutOmnilighttsq(databasetsq* db, const lighttsq* light) { PutLighttsq(db, light); }
void PutSpotlighttsq(databasetsq* db, const lighttsq* light) { PutLighttsq(db, light); }

/* The kind of object is not checked here; both deletes by name pass the name straight on. */
void DeleteOmnilightByNametsq(databasetsq* db, const char* name) { DeleteObjectByNametsq(db, name); }
void DeleteSpotlightByNametsq(databasetsq* db, const char* name) { DeleteObjectByNametsq(db, name); }

/* The index differs from that of GetOmnilightByIndextsq, which skips spotlights. With a spotlight
   listed before an omni light, the omni light is index 0 there but index 1 here. */
void DeleteOmnilightByIndextsq(databasetsq* db, uint32_t index)
{
    DeleteObjectByIndextsq(db, N_DIRECT_LIGHT, ObjectIndextsq(index)); /* counts every light */
}

void DeleteSpotlightByIndextsq(databasetsq* db, uint32_t index)
{
    DeleteObjectByIndextsq(db, DL_SPOTLIGHT, ObjectIndextsq(index));
}

/* Selects by N_DIRECT_LIGHT, as DeleteOmnilightByIndextsq does, and not by the omni-only kind used
   for counting and reading. */
void CopyOmnilightByIndextsq(databasetsq* destination, databasetsq* source, uint32_t index)
{
    CopyObjectByIndextsq(destination, source, N_DIRECT_LIGHT, ObjectIndextsq(index));
}

void CopySpotlightByIndextsq(databasetsq* destination, databasetsq* source, uint32_t index)
{
    CopyObjectByIndextsq(destination, source, DL_SPOTLIGHT, ObjectIndextsq(index));
}

void CopyOmnilightByNametsq(databasetsq* destination, databasetsq* source, const char* name)
{
    CopyObjectByNametsq(destination, source, name);
}

void CopySpotlightByNametsq(databasetsq* destination, databasetsq* source, const char* name)
{
    CopyObjectByNametsq(destination, source, name);
}
