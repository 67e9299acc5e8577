/* The background under MDATA: bitmap name, solid colour, vertical gradient and the marker of the
   one in use. */
#include "tsqftk/tsqint.h"

/* Moves the background settings between the MDATA chunk of a database and a backgroundtsq record.
   Reading sets the record to defaults and then overwrites what the database holds, so a setting
   without a chunk keeps its default. Writing replaces the three setting chunks first and settles
   the use marker last. Failures go to the shared error stack, and an error still pending from an
   earlier call also ends a read early. */
void InitBackgroundtsq(backgroundtsq** holder)
{
    if (!holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    /* A record that is already held is reused, so the caller must pass NULL or a record made here,
       not an uninitialised pointer. NewRecordtsq has reported its own failure. */
    if (!*holder && !(*holder = (backgroundtsq*)NewRecordtsq(sizeof(backgroundtsq)))) return;
    backgroundtsq* b = *holder;
    /* The record owns its bitmap name, so the old one is freed before the pointer is overwritten. */
    tsqfree(b->bitmap);
    const colorftsq black = {0, 0, 0};
    b->bitmap = NULL;
    b->solid = black;
    b->gradientvalue = 0.5f;
    b->gradientcolor1 = b->gradientcolor2 = b->gradientcolor3 = black;
    b->bgndtype = BGND_NONE;
}

void ReleaseBackgroundtsq(backgroundtsq** holder)
{
    if (!holder || !*holder) return;
    /* The name is reached through the record and has to go first. */
    tsqfree((*holder)->bitmap);
    tsqfree(*holder);
    *holder = NULL;
}

/* The first chunk of the tag found depth-first in `in` and its next siblings of that tag give up
   to `count` colours, as far as they exist. */
static void ReadColorstsq(chunktsq* in, uint32_t tag, colorftsq** colors, int count)
{
    chunktsq* c = NULL;
    FindChunktsq(in, tag, &c);
    for (int i = 0; i < count && c; ++i)
    {
        colorftsq* f = (colorftsq*)ReadChunkDatatsq(c);
        /* An unreadable chunk still uses up its place: if the second of three fails, colors[1]
           keeps its value and the third chunk still fills colors[2]. */
        if (f) *colors[i] = *f;
        FreeFileChunkDatatsq(c);
        FindNextChunktsq(c->sibling, tag, &c);
    }
}

static chunktsq* Findtsq(chunktsq* in, uint32_t tag)
{
    chunktsq* c = NULL;
    FindChunktsq(in, tag, &c);
    return c;
}

void GetBackgroundtsq(databasetsq* db, backgroundtsq** holder)
{
    if (!db || !holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    chunktsq* mdata = Findtsq(db->root, MDATA);
    /* Without MDATA the holder is left as it was, so a NULL holder stays NULL. */
    if (!mdata) return;
    InitBackgroundtsq(holder);
    if (IsErrorPendingtsq()) return;
    backgroundtsq* b = *holder;
    chunktsq* c = Findtsq(mdata, BIT_MAP);
    if (c)
    {
        stringtsq* s = (stringtsq*)ReadChunkDatatsq(c);
        /* The chunk's data is freed next, so the record needs its own copy. A chunk without text
           gives an empty string, while a database without BIT_MAP leaves NULL. */
        b->bitmap = tsqstrdup(s && s->text ? s->text : "");
        FreeFileChunkDatatsq(c);
        if (!b->bitmap)
        {
            PushErrortsq(ERR_NO_MEM);
            return;
        }
    }
    if ((c = Findtsq(mdata, SOLID_BGND)))
    {
        colorftsq* solid[1] = {&b->solid};
        /* Both reads fill the same colour, so LIN_COLOR_F wins where both exist, and with neither
           it stays black. */
        ReadColorstsq(c, COLOR_F, solid, 1);
        ReadColorstsq(c, LIN_COLOR_F, solid, 1);
    }
    if ((c = Findtsq(mdata, V_GRADIENT)))
    {
        floattsq* f = (floattsq*)ReadChunkDatatsq(c);
        if (f) b->gradientvalue = f->value;
        FreeFileChunkDatatsq(c);
        colorftsq* colors[3] = {&b->gradientcolor1, &b->gradientcolor2, &b->gradientcolor3};
        ReadColorstsq(c, COLOR_F, colors, 3);
        ReadColorstsq(c, LIN_COLOR_F, colors, 3);
    }
    /* Where several markers exist, bitmap goes before solid and solid before gradient. */
    b->bgndtype = Findtsq(mdata, USE_BIT_MAP)      ? BGND_BITMAP
                  : Findtsq(mdata, USE_SOLID_BGND) ? BGND_SOLID
                  : Findtsq(mdata, USE_V_GRADIENT) ? BGND_GRADIENT
                                                   : BGND_NONE;
}

/* Appends a COLOR_F and a LIN_COLOR_F holding the colour; 0 on an error. */
static int AddColorPairtsq(chunktsq* parent, colorftsq color)
{
    chunktsq* c = AddDataChildtsq(parent, COLOR_F);
    if (!c) return 0;
    *(colorftsq*)c->data = color;
    if (!(c = AddDataChildtsq(parent, LIN_COLOR_F))) return 0;
    *(colorftsq*)c->data = color;
    return 1;
}

void PutBackgroundtsq(databasetsq* db, const backgroundtsq* background)
{
    if (!db || !background)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    if (!CheckMeshDatabasetsq(db)) return;
    chunktsq* mdata = GetMdatatsq(db);
    if (!mdata) return;
    chunktsq* c = ReplaceDataChildtsq(mdata, BIT_MAP);
    if (!c) return;
    /* The chunk gets its own copy, so the caller keeps ownership of the record's name. NULL is
       stored as an empty string and reads back as one. */
    if (!(((stringtsq*)c->data)->text = tsqstrdup(background->bitmap ? background->bitmap : "")))
    {
        PushErrortsq(ERR_NO_MEM);
        return;
    }
    if (!(c = ReplaceDataChildtsq(mdata, SOLID_BGND)) || !AddColorPairtsq(c, background->solid)) return;
    if (!(c = ReplaceDataChildtsq(mdata, V_GRADIENT))) return;
    ((floattsq*)c->data)->value = background->gradientvalue;
    /* The order matters: ReadColorstsq tells the three colours apart only by their position among
       chunks of the same tag. */
    if (!AddColorPairtsq(c, background->gradientcolor1) || !AddColorPairtsq(c, background->gradientcolor2) ||
        !AddColorPairtsq(c, background->gradientcolor3))
        return;
    /* Every use marker is cleared; the first one is reused for the new type. */
    static const uint32_t markers[3] = {USE_BIT_MAP, USE_SOLID_BGND, USE_V_GRADIENT};
    chunktsq* marker = NULL;
    /* Each search starts again from MDATA, so the loop ends only because a cleared chunk no longer
       carries the marker's tag. */
    for (int i = 0; i < 3; ++i)
        for (chunktsq* m = Findtsq(mdata, markers[i]); m; m = Findtsq(mdata, markers[i]))
        {
            ClearChunktsq(m);
            if (!marker) marker = m;
        }
    uint32_t tag = background->bgndtype == BGND_SOLID      ? USE_SOLID_BGND
                   : background->bgndtype == BGND_GRADIENT ? USE_V_GRADIENT
                   : background->bgndtype == BGND_BITMAP   ? USE_BIT_MAP
                                                           : 0;
    /* BGND_NONE, or an unknown type, stops here with the old markers already cleared, which
       GetBackgroundtsq reads back as BGND_NONE. */
    if (!tag) return;
    if (marker)
        marker->tag = tag;
    else
    {
        InitChunkAstsq(&marker, tag);
        if (marker) AddChildOrderedtsq(mdata, marker);
    }
}

void CopyBackgroundtsq(databasetsq* destination, databasetsq* source)
{
    /* The use markers are listed with the settings, so the choice of background is copied along
       with its values. */
    static const uint32_t tags[] = {BIT_MAP, USE_BIT_MAP, SOLID_BGND, USE_SOLID_BGND, V_GRADIENT, USE_V_GRADIENT};
    CopyMdataChildrentsq(destination, source, tags, (int)(sizeof tags / sizeof tags[0]));
}
