/* Materials: a MAT_ENTRY read into and written from materialtsq with its sixteen maps. */
#include "tsqftk/tsqint.h"

#include <math.h>
#include <stddef.h>
#include <string.h>

/* Moves materials between a database's chunk tree and a flat materialtsq record, in both
   directions. Reading resets the record to defaults and then applies the children of a MAT_ENTRY
   one by one; writing builds those children in a fixed order from the record. The table mapstsq
   ties each map's field offset to its chunk tags, so both directions work by index. The get, put,
   delete and copy calls look entries up through the database's material list and mark it stale
   when it may no longer match the tree. Failures are left as a pending error, which loops and
   callers test. */
typedef struct
{
    size_t offset; /* of the map in materialtsq */
    uint32_t tag;
    uint32_t sxptag; /* 0: none */
} maptabletsq;

/* In the record's order; reflmap is written apart, between selfimask and reflmask. */
static const maptabletsq mapstsq[16] = {
    {offsetof(materialtsq, texmap), MAT_TEXMAP, MAT_SXP_TEXT_DATA},
    {offsetof(materialtsq, texmask), MAT_TEXMASK, MAT_SXP_TEXT_MASKDATA},
    {offsetof(materialtsq, tex2map), MAT_TEX2MAP, MAT_SXP_TEXT2_DATA},
    {offsetof(materialtsq, tex2mask), MAT_TEX2MASK, MAT_SXP_TEXT2_MASKDATA},
    {offsetof(materialtsq, opacmap), MAT_OPACMAP, MAT_SXP_OPAC_DATA},
    {offsetof(materialtsq, opacmask), MAT_OPACMASK, MAT_SXP_OPAC_MASKDATA},
    {offsetof(materialtsq, bumpmap), MAT_BUMPMAP, MAT_SXP_BUMP_DATA},
    {offsetof(materialtsq, bumpmask), MAT_BUMPMASK, MAT_SXP_BUMP_MASKDATA},
    {offsetof(materialtsq, specmap), MAT_SPECMAP, MAT_SXP_SPEC_DATA},
    {offsetof(materialtsq, specmask), MAT_SPECMASK, MAT_SXP_SPEC_MASKDATA},
    {offsetof(materialtsq, shinmap), MAT_SHINMAP, MAT_SXP_SHIN_DATA},
    {offsetof(materialtsq, shinmask), MAT_SHINMASK, MAT_SXP_SHIN_MASKDATA},
    {offsetof(materialtsq, selfimap), MAT_SELFIMAP, MAT_SXP_SELFI_DATA},
    {offsetof(materialtsq, selfimask), MAT_SELFIMASK, MAT_SXP_SELFI_MASKDATA},
    {offsetof(materialtsq, reflmap), MAT_REFLMAP, 0},
    {offsetof(materialtsq, reflmask), MAT_REFLMASK, MAT_SXP_REFL_MASKDATA},
};

static texturemaptsq* MapAttsq(materialtsq* m, int i) { return (texturemaptsq*)((char*)m + mapstsq[i].offset); }
static const texturemaptsq* ConstMapAttsq(const materialtsq* m, int i)
{
    return (const texturemaptsq*)((const char*)m + mapstsq[i].offset);
}

/* Gives back the map's raw block and then sets the values a map has when its chunks are absent.
   sxpdata must already hold NULL or a block the record owns, as it is freed before the memset that
   would lose it. */
static void InitMaptsq(texturemaptsq* map)
{
    tsqfree(map->sxpdata);
    memset(map, 0, sizeof *map);
    map->tiling = 1;
    /* WriteTextureMaptsq leaves the scales out when both are 1, so the reader depends on 1 being
       the default here. */
    map->uscale = map->vscale = 1.0f;
    map->col2.red = map->col2.green = map->col2.blue = 1.0f;
    map->rcol.red = map->gcol.green = map->bcol.blue = 1.0f;
}

/* Creates the record when *holder is NULL and otherwise resets the one passed in, so one record
   can serve several reads. */
void InitMaterialtsq(materialtsq** holder)
{
    if (!holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    if (!*holder && !(*holder = (materialtsq*)NewRecordtsq(sizeof(materialtsq)))) return;
    materialtsq* m = *holder;
    for (int i = 0; i < 16; ++i) /* blocks a record passed in still holds are freed, not lost */
        InitMaptsq(MapAttsq(m, i));
    /* The maps are set aside while the record is zeroed, because the memset would also wipe the
       defaults that InitMaptsq has just put into them. */
    texturemaptsq maps[16];
    for (int i = 0; i < 16; ++i)
        maps[i] = *MapAttsq(m, i);
    memset(m, 0, sizeof *m);
    for (int i = 0; i < 16; ++i)
        *MapAttsq(m, i) = maps[i];
    /* These values survive a read in which their chunks are missing: an entry without MAT_WIRESIZE
       ends with a wiresize of 1. */
    m->wiresize = 1.0f;
    m->shading = 3;
    m->acubicvalue1 = 100;
    m->acubicvalue2 = 1;
}

void ReleaseMaterialtsq(materialtsq** holder)
{
    if (!holder || !*holder) return;
    for (int i = 0; i < 16; ++i)
        tsqfree(MapAttsq(*holder, i)->sxpdata);
    tsqfree(*holder);
    *holder = NULL;
}

/* Chunk records read through a chunk found depth-first, released again when they came from a file. */
static void* DataOftsq(chunktsq* in, uint32_t tag, chunktsq** found)
{
    *found = NULL;
    FindChunktsq(in, tag, found);
    return *found ? ReadChunkDatatsq(*found) : NULL;
}

/* The integer form wins over the float form: a stored 45 gives 0.45. The float chunk is looked for
   if no integer chunk exists, not if one exists but could not be read. With neither present the
   result is 0. */
float ReadPercentagetsq(chunktsq* chunk)
{
    chunktsq* c;
    float value = 0.0f;
    shorttsq* i = (shorttsq*)DataOftsq(chunk, INT_PERCENTAGE, &c);
    if (i)
        value = i->value * 0.01f;
    else if (!c)
    {
        floattsq* f = (floattsq*)DataOftsq(chunk, FLOAT_PERCENTAGE, &c);
        if (f) value = f->value;
    }
    FreeFileChunkDatatsq(c);
    return value;
}

static void Color255tsq(const color24tsq* b, colorftsq* c)
{
    c->red = b->red / 255.0f;
    c->green = b->green / 255.0f;
    c->blue = b->blue / 255.0f;
}

/* Applies the children to the map as it stands and resets nothing, so the caller must have put
   defaults there first. When a tag occurs twice the later value wins, and a pending error ends the
   loop. */
void ReadTextureMaptsq(chunktsq* mapchunk, texturemaptsq* map)
{
    if (!mapchunk || !map)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    for (chunktsq* c = mapchunk->children; c && !IsErrorPendingtsq(); c = c->sibling)
    {
        void* d = ReadChunkDatatsq(c);
        if (!d) continue;
        switch (c->tag)
        {
        case INT_PERCENTAGE: map->percent = ((shorttsq*)d)->value * 0.01f; break;
        case FLOAT_PERCENTAGE: map->percent = ((floattsq*)d)->value; break;
        case MAT_MAPNAME:
        {
            const char* text = ((stringtsq*)d)->text;
            if (text && strlen(text) >= sizeof map->name)
                PushErrortsq(ERR_INVALID_CHUNK); /* no room for its terminator */
            else
                CopyNametsq(map->name, sizeof map->name, text);
            break;
        }
        case MAT_MAP_TILING:
        {
            uint16_t w = ((ushorttsq*)d)->value;
            /* 0x10 is tested before 0x01, so 0x11 gives tiling 2, 0x01 alone gives 3 and neither
               bit gives 1. */
            map->tiling = (w & 0x10) ? 2 : (w & 0x01) ? 3 : 1;
            map->flags0100 = (w & 0x100) != 0;
            map->flags0020 = (w & 0x20) != 0;
            map->flags0002 = (w & 0x02) != 0;
            map->flags0008 = (w & 0x08) != 0;
            /* The order of the tests decides mixed words: 0xC0 gives 3, 0x80 gives 2, 0x200 gives
               4 and 0x40 by itself gives 1. With 0x240 the result is 4, since 0x200 is looked at
               before a lone 0x40. */
            map->colormode = (w & 0x80) ? ((w & 0x40) ? 3 : 2) : (w & 0x200) ? 4 : (w & 0x40) ? 1 : 0;
            break;
        }
        case MAT_MAP_TEXBLUR: map->blur = ((floattsq*)d)->value; break;
        case MAT_MAP_USCALE: map->uscale = ((floattsq*)d)->value; break;
        case MAT_MAP_VSCALE: map->vscale = ((floattsq*)d)->value; break;
        case MAT_MAP_UOFFSET: map->uoffset = ((floattsq*)d)->value; break;
        case MAT_MAP_VOFFSET: map->voffset = ((floattsq*)d)->value; break;
        case MAT_MAP_ANG: map->angle = ((floattsq*)d)->value; break;
        case MAT_MAP_COL1: Color255tsq((color24tsq*)d, &map->col1); break;
        case MAT_MAP_COL2: Color255tsq((color24tsq*)d, &map->col2); break;
        case MAT_MAP_RCOL: Color255tsq((color24tsq*)d, &map->rcol); break;
        case MAT_MAP_GCOL: Color255tsq((color24tsq*)d, &map->gcol); break;
        case MAT_MAP_BCOL: Color255tsq((color24tsq*)d, &map->bcol); break;
        }
        FreeFileChunkDatatsq(c);
    }
}

static int MapIndexOftsq(uint32_t tag, int sxp)
{
    for (int i = 0; i < 16; ++i)
        if ((sxp ? mapstsq[i].sxptag : mapstsq[i].tag) == tag) return i;
    return -1;
}

/* One direct child of a MAT_ENTRY (a copy, whose data may be taken). */
static void ReadEntryChildtsq(materialtsq* m, chunktsq* c)
{
    int map;
    switch (c->tag)
    {
    case MAT_NAME:
    {
        stringtsq* s = (stringtsq*)ReadChunkDatatsq(c);
        CopyNametsq(m->name, sizeof m->name, s ? s->text : NULL);
        return;
    }
    case MAT_AMBIENT:
    case MAT_DIFFUSE:
    case MAT_SPECULAR:
    {
        colorftsq* color = c->tag == MAT_AMBIENT ? &m->ambient : c->tag == MAT_DIFFUSE ? &m->diffuse : &m->specular;
        chunktsq* f;
        color24tsq* b = (color24tsq*)DataOftsq(c, COLOR_24, &f);
        /* COLOR_24 is required: its absence raises ERR_UNFOUND_CHUNK unless an error is already
           pending. */
        if (!b)
        {
            if (!IsErrorPendingtsq()) PushErrortsq(ERR_UNFOUND_CHUNK);
            return;
        }
        Color255tsq(b, color);
        /* A LIN_COLOR_24, when present, replaces the value just taken from COLOR_24. */
        if ((b = (color24tsq*)DataOftsq(c, LIN_COLOR_24, &f))) Color255tsq(b, color);
        return;
    }
    case MAT_SHININESS: m->shininess = ReadPercentagetsq(c); return;
    case MAT_SHIN2PCT: m->shin2pct = ReadPercentagetsq(c); return;
    case MAT_TRANSPARENCY: m->transparency = ReadPercentagetsq(c); return;
    case MAT_XPFALL: m->xpfall = ReadPercentagetsq(c); return;
    case MAT_REFBLUR: m->refblur = ReadPercentagetsq(c); return;
    case MAT_SELF_ILPCT: m->selfilpct = ReadPercentagetsq(c); return;
    /* Flips the sign of what has been read so far, so this chunk has to follow MAT_XPFALL, the
       order FillEntrytsq writes. A stored 30 followed by this chunk gives -0.3. */
    case MAT_XPFALLIN: m->xpfall = -m->xpfall; return;
    case MAT_SELF_ILLUM: m->selfillum = 1; return;
    case MAT_TWO_SIDE: m->twoside = 1; return;
    case MAT_ADDITIVE: m->additive = 1; return;
    case MAT_USE_XPFALL: m->usexpfall = 1; return;
    case MAT_USE_REFBLUR: m->userefblur = 1; return;
    case MAT_FACEMAP: m->facemap = 1; return;
    case MAT_PHONGSOFT: m->phongsoft = 1; return;
    case MAT_WIREABS: m->wireabs = 1; return;
    case MAT_WIRE: m->shading = 0; return;
    /* Accepted and ignored; without this case the tag would reach ERR_INVALID_CHUNK at the end and
       stop the read. */
    case MAT_SHIN3PCT: return;
    case MAT_SHADING:
    {
        shorttsq* s = (shorttsq*)ReadChunkDatatsq(c);
        if (s) m->shading = s->value;
        return;
    }
    case MAT_WIRESIZE:
    {
        floattsq* f = (floattsq*)ReadChunkDatatsq(c);
        if (f) m->wiresize = f->value;
        return;
    }
    case MAT_ACUBIC:
    {
        acubictsq* a = (acubictsq*)ReadChunkDatatsq(c);
        if (!a) return;
        m->acubic = 1;
        /* Each flag needs its own bit and 0x01 together: 0x19 sets both fields, 0x11 sets
           acubicflag10 alone, and 0x08 sets neither. */
        m->acubicflag08 = (a->flags & 0x09) == 0x09;
        m->acubicflag10 = (a->flags & 0x11) == 0x11;
        m->acubicvalue1 = (int32_t)a->mapsize;
        m->acubicvalue2 = (int32_t)a->frameinterval;
        return;
    }
    }
    if ((map = MapIndexOftsq(c->tag, 0)) >= 0)
    {
        texturemaptsq* t = MapAttsq(m, map);
        ReadTextureMaptsq(c, t);
        chunktsq* bump;
        /* MAT_BUMP_PERCENT overrides the percentage ReadTextureMaptsq has just stored, so it has
           to be applied after that call. */
        shorttsq* pct = c->tag == MAT_BUMPMAP ? (shorttsq*)DataOftsq(c, MAT_BUMP_PERCENT, &bump) : NULL;
        if (pct) t->percent = pct->value * 0.01f;
        return;
    }
    if ((map = MapIndexOftsq(c->tag, 1)) >= 0)
    {
        rawblocktsq* r = (rawblocktsq*)ReadChunkDatatsq(c);
        if (!r) return;
        texturemaptsq* t = MapAttsq(m, map);
        /* The block moves from the chunk record to the map. One from an earlier chunk of the same
           tag is freed, and the record's pointer is cleared below so that releasing the chunk does
           not free what the map now owns. */
        tsqfree(t->sxpdata);
        t->sxpsize = r->length;
        t->sxpdata = r->bytes;
        r->bytes = NULL;
        r->length = 0;
        return;
    }
    PushErrortsq(ERR_INVALID_CHUNK);
}

/* Applies the children in the order they stand in the entry. On an error the loop stops and the
   record keeps what was read so far; it still belongs to the caller, who releases it. */
void ReadMaterialEntrytsq(chunktsq* entry, materialtsq** holder)
{
    if (!entry || !holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    if (entry->tag != MAT_ENTRY)
    {
        PushErrortsq(ERR_INVALID_CHUNK);
        return;
    }
    InitMaterialtsq(holder);
    for (chunktsq* c = entry->children; c && !IsErrorPendingtsq(); c = c->sibling)
    {
        /* The mask compares the high byte of a 16-bit tag, so 0x8000 to 0x80FF are skipped while
           0x8100 is not. */
        if ((c->tag & 0xFF00) == 0x8000) continue; /* extension data */
        chunktsq* copy = NULL;
        /* ReadEntryChildtsq takes raw blocks out of the chunk it is given, so a copy keeps the
           database's own tree complete for later reads. */
        CopyChunktsq(c, &copy);
        if (!copy) return;
        ReadEntryChildtsq(*holder, copy);
        ReleaseChunktsq(&copy);
    }
}

/* The accepted databases: all three kinds. */
static int CheckMaterialDatabasetsq(const databasetsq* db) { return CheckDatabaseKindtsq(db, 1); }

/* Brings the list up to date before counting. A return of 0 can mean no materials or an error, so
   callers test for a pending one. */
uint32_t GetMaterialCounttsq(databasetsq* db)
{
    if (!CheckMaterialDatabasetsq(db)) return 0;
    UpdateMaterialListtsq(db);
    return !IsErrorPendingtsq() && db->materiallist ? db->materiallist->count : 0;
}

void GetMaterialNameListtsq(databasetsq* db, namelisttsq** holder)
{
    if (!holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    uint32_t count = GetMaterialCounttsq(db);
    if (IsErrorPendingtsq()) return;
    InitNameListtsq(holder, 0);
    for (uint32_t i = 0; i < count && !IsErrorPendingtsq(); ++i)
        AddToNameListtsq(holder, db->materiallist->list[i].name ? db->materiallist->list[i].name : "");
}

/* If no entry comes back, *holder is left exactly as it was, which matters to a caller reusing a
   record. */
void GetMaterialByIndextsq(databasetsq* db, uint32_t index, materialtsq** holder)
{
    if (!holder)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    if (!CheckMaterialDatabasetsq(db)) return;
    chunktsq* entry = GetMaterialEntryByIndextsq(db, index);
    if (entry && !IsErrorPendingtsq()) ReadMaterialEntrytsq(entry, holder);
}

void GetMaterialByNametsq(databasetsq* db, const char* name, materialtsq** holder)
{
    if (!holder || !name)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    if (!CheckMaterialDatabasetsq(db)) return;
    chunktsq* entry = NULL;
    FindMaterialEntrytsq(db, name, &entry);
    if (entry && !IsErrorPendingtsq()) ReadMaterialEntrytsq(entry, holder);
}

/* A value as a byte, truncated, and a fraction as a whole percentage, within their types. */
static uint8_t Bytetsq(float v)
{
    float b = v * 255.0f;
    /* The limits are tested before the cast because converting a float outside the target range is
       undefined. 0.5 gives 127.5 and so 127; a negative value or NaN fails both tests and gives 0. */
    return b >= 255.0f ? 255 : b > 0.0f ? (uint8_t)b : 0;
}

static int16_t Percenttsq(float v, float round)
{
    float p = v * 100.0f + round;
    /* A NaN fails both range tests and has to be caught before the cast. With round 0 the value is
       cut toward zero, so 0.456 gives 45; with 0.5 it gives 46. */
    return p >= 32767.0f ? 32767 : p <= -32768.0f ? -32768 : isnan(p) ? 0 : (int16_t)p;
}

/* Passes a NULL parent through as NULL, so the helpers below can be nested and a failure in the
   outer chunk ends as one failed result. */
static chunktsq* AddChunktsq(chunktsq* parent, uint32_t tag) { return parent ? AddDataChildtsq(parent, tag) : NULL; }

static int AddPercenttsq(chunktsq* parent, int16_t value)
{
    chunktsq* c = AddChunktsq(parent, INT_PERCENTAGE);
    if (c) ((shorttsq*)c->data)->value = value;
    return c != NULL;
}

static int AddFloattsq(chunktsq* parent, uint32_t tag, float value)
{
    chunktsq* c = AddChunktsq(parent, tag);
    if (c) ((floattsq*)c->data)->value = value;
    return c != NULL;
}

static int AddColor24tsq(chunktsq* parent, uint32_t tag, colorftsq color)
{
    chunktsq* c = AddChunktsq(parent, tag);
    if (!c) return 0;
    color24tsq* b = (color24tsq*)c->data;
    b->red = Bytetsq(color.red);
    b->green = Bytetsq(color.green);
    b->blue = Bytetsq(color.blue);
    return 1;
}

/* The size is the number of characters allowed, without a terminator: 16 gives CopyNametsq a limit
   of 17, while 32 and more are held to the 32 bytes of the local buffer. */
static int AddTexttsq(chunktsq* parent, uint32_t tag, const char* text, size_t size)
{
    chunktsq* c = AddChunktsq(parent, tag);
    if (!c) return 0;
    char name[32];
    CopyNametsq(name, size < sizeof name ? size + 1 : sizeof name, text);
    if (!(((stringtsq*)c->data)->text = tsqstrdup(name))) PushErrortsq(ERR_NO_MEM);
    return !IsErrorPendingtsq();
}

/* A map without a name counts as absent and adds nothing, which is not an error. Scale, offset,
   angle and blur are written when they differ from the defaults InitMaptsq sets. */
void WriteTextureMaptsq(chunktsq* mapchunk, const texturemaptsq* map)
{
    if (!mapchunk || !map)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    if (!map->name[0]) return;
    if (!AddPercenttsq(mapchunk, Percenttsq(map->percent, 0.5f))) return;
    if (!AddTexttsq(mapchunk, MAT_MAPNAME, map->name, sizeof map->name)) return;
    uint16_t w = map->tiling == 2 ? 0x11 : map->tiling == 3 ? 0x01 : 0;
    if (map->flags0100) w |= 0x100;
    if (map->flags0020 == 1) w |= 0x20;
    if (map->flags0002) w |= 0x02;
    if (map->flags0008) w |= 0x08;
    /* Indexed by colormode, as the inverse of the reader's tests: 3 gives 0xC0, 4 gives 0x200. A
       colormode outside 0 to 4 adds no bits and reads back as 0. */
    static const uint16_t modes[5] = {0, 0x40, 0x80, 0xC0, 0x200};
    if (map->colormode >= 0 && map->colormode <= 4) w |= modes[map->colormode];
    chunktsq* c = AddChunktsq(mapchunk, MAT_MAP_TILING);
    if (!c) return;
    ((ushorttsq*)c->data)->value = w;
    /* Scales travel as a pair: with uscale 2 and vscale 1 both chunks are written. The offsets
       below follow the same rule against 0. */
    if ((map->uscale != 1.0f || map->vscale != 1.0f) &&
        (!AddFloattsq(mapchunk, MAT_MAP_USCALE, map->uscale) || !AddFloattsq(mapchunk, MAT_MAP_VSCALE, map->vscale)))
        return;
    if ((map->uoffset != 0.0f || map->voffset != 0.0f) &&
        (!AddFloattsq(mapchunk, MAT_MAP_UOFFSET, map->uoffset) || !AddFloattsq(mapchunk, MAT_MAP_VOFFSET, map->voffset)))
        return;
    if (map->angle != 0.0f && !AddFloattsq(mapchunk, MAT_MAP_ANG, map->angle)) return;
    if (map->blur != 0.0f && !AddFloattsq(mapchunk, MAT_MAP_TEXBLUR, map->blur)) return;
    if (map->colormode == 2 || map->colormode == 3)
    {
        if (AddColor24tsq(mapchunk, MAT_MAP_COL1, map->col1)) AddColor24tsq(mapchunk, MAT_MAP_COL2, map->col2);
    }
    else if (map->colormode == 4)
    {
        if (AddColor24tsq(mapchunk, MAT_MAP_RCOL, map->rcol) && AddColor24tsq(mapchunk, MAT_MAP_GCOL, map->gcol))
            AddColor24tsq(mapchunk, MAT_MAP_BCOL, map->bcol);
    }
}

/* The container chunk with its percentage. */
static int AddPercentChunktsq(chunktsq* entry, uint32_t tag, int16_t value)
{
    return AddPercenttsq(AddChunktsq(entry, tag), value);
}

/* Returns 1 for a map without a name, since having nothing to write is success; its raw block is
   then left out too. */
static int AddMaptsq(chunktsq* entry, const materialtsq* m, int i)
{
    const texturemaptsq* t = ConstMapAttsq(m, i);
    if (!t->name[0]) return 1;
    chunktsq* c = AddChunktsq(entry, mapstsq[i].tag);
    if (!c) return 0;
    WriteTextureMaptsq(c, t);
    if (IsErrorPendingtsq()) return 0;
    /* The bump percentage is written a second time, cut instead of rounded: 0.456 gives 46 in
       INT_PERCENTAGE and 45 here, and the reader lets this one win. */
    if (mapstsq[i].tag == MAT_BUMPMAP)
    {
        chunktsq* b = AddChunktsq(c, MAT_BUMP_PERCENT);
        if (!b) return 0;
        ((shorttsq*)b->data)->value = Percenttsq(t->percent, 0.0f);
    }
    /* The raw block becomes a sibling of the map chunk, where ReadEntryChildtsq expects it. It is
       copied because the caller's material keeps its own block. */
    if (t->sxpdata && t->sxpsize && mapstsq[i].sxptag)
    {
        chunktsq* s = AddChunktsq(entry, mapstsq[i].sxptag);
        if (!s) return 0;
        rawblocktsq* r = (rawblocktsq*)s->data;
        if (!(r->bytes = (uint8_t*)TSQMALLOC(t->sxpsize)))
        {
            PushErrortsq(ERR_NO_MEM);
            return 0;
        }
        memcpy(r->bytes, t->sxpdata, t->sxpsize);
        r->length = t->sxpsize;
    }
    return 1;
}

static int FillEntrytsq(chunktsq* e, const materialtsq* m)
{
    if (!AddTexttsq(e, MAT_NAME, m->name, sizeof m->name - 1)) return 0;
    const colorftsq* colors[3] = {&m->ambient, &m->diffuse, &m->specular};
    static const uint32_t colortags[3] = {MAT_AMBIENT, MAT_DIFFUSE, MAT_SPECULAR};
    for (int i = 0; i < 3; ++i)
    {
        chunktsq* c = AddChunktsq(e, colortags[i]);
        if (!AddColor24tsq(c, COLOR_24, *colors[i]) || !AddColor24tsq(c, LIN_COLOR_24, *colors[i])) return 0;
    }
    if (!AddPercentChunktsq(e, MAT_SHININESS, Percenttsq(m->shininess, 0)) ||
        !AddPercentChunktsq(e, MAT_SHIN2PCT, Percenttsq(m->shin2pct, 0)) ||
        !AddPercentChunktsq(e, MAT_TRANSPARENCY, Percenttsq(m->transparency, 0)))
        return 0;
    /* Rounds away from zero on either side and stores the size without its sign: -0.3 gives -30,
       written as 30 plus a MAT_XPFALLIN. -32768 has no positive counterpart in 16 bits, hence the
       special case giving 32767. */
    int16_t fall = Percenttsq(m->xpfall, m->xpfall > 0 ? 0.5f : -0.5f);
    if (!AddPercentChunktsq(e, MAT_XPFALL, (int16_t)(fall < 0 ? (fall == -32768 ? 32767 : -fall) : fall))) return 0;
    if (m->xpfall < 0 && !AddChunktsq(e, MAT_XPFALLIN)) return 0;
    if (!AddPercentChunktsq(e, MAT_REFBLUR, Percenttsq(m->refblur, 0))) return 0;
    chunktsq* c = AddChunktsq(e, MAT_SHADING);
    if (!c) return 0;
    ((shorttsq*)c->data)->value = (int16_t)m->shading;
    if (!AddPercentChunktsq(e, MAT_SELF_ILPCT, Percenttsq(m->selfilpct, 0))) return 0;
    if (m->twoside && !AddChunktsq(e, MAT_TWO_SIDE)) return 0;
    if (!AddFloattsq(e, MAT_WIRESIZE, m->wiresize)) return 0;
    const uint8_t flags[8] = {m->userefblur, m->usexpfall, m->selfillum, m->additive,
                              m->wire,       m->wireabs,   m->facemap,   m->phongsoft};
    static const uint32_t flagtags[8] = {MAT_USE_REFBLUR, MAT_USE_XPFALL, MAT_SELF_ILLUM, MAT_ADDITIVE,
                                         MAT_WIRE,        MAT_WIREABS,    MAT_FACEMAP,    MAT_PHONGSOFT};
    for (int i = 0; i < 8; ++i)
        if (flags[i] && !AddChunktsq(e, flagtags[i])) return 0;
    /* Indexes 0 to 13 are the rows before reflmap; row 14 is handled below and row 15 after it,
       which keeps the table's order. */
    for (int i = 0; i < 14; ++i)
        if (!AddMaptsq(e, m, i)) return 0;
    /* With acubic set the chunk is written even if the reflection map has no name. It holds just a
       percentage and a name. */
    if (m->reflmap.name[0] || m->acubic)
    {
        chunktsq* r = AddChunktsq(e, MAT_REFLMAP);
        if (!AddPercenttsq(r, Percenttsq(m->reflmap.percent, 0)) ||
            !AddTexttsq(r, MAT_MAPNAME, m->reflmap.name, sizeof m->reflmap.name))
            return 0;
    }
    if (!AddMaptsq(e, m, 15)) return 0;
    if (m->acubic)
    {
        if (!(c = AddChunktsq(e, MAT_ACUBIC))) return 0;
        acubictsq* a = (acubictsq*)c->data;
        /* 0x01 is set in each case, since the reader requires it beside the other bits: both flags
           give 0x19, acubicflag10 alone 0x11. */
        a->flags = (int16_t)((m->acubicflag08 ? 0x09 : 0x01) | (m->acubicflag10 ? 0x11 : 0));
        a->mapsize = (uint32_t)m->acubicvalue1;
        a->frameinterval = (uint32_t)m->acubicvalue2;
    }
    return 1;
}

void PutMaterialtsq(databasetsq* db, const materialtsq* material)
{
    if (!material)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    if (!CheckMaterialDatabasetsq(db)) return;
    /* In a material file the entries hang directly under the root, otherwise under the chunk that
       GetMdatatsq returns. */
    chunktsq* container = GetDatabaseKindtsq(db) == DB_MATERIAL_FILE ? db->root : GetMdatatsq(db);
    if (!container) return;
    char name[sizeof material->name];
    CopyNametsq(name, sizeof name, material->name);
    chunktsq* entry = NULL;
    FindMaterialEntrytsq(db, name, &entry);
    if (IsErrorPendingtsq()) return;
    chunktsq* xdata = NULL;
    if (entry)
    {
        /* materialtsq has no field for the XDATA_SECTION, so it is copied before the entry is
           cleared and put back once the entry has been refilled. */
        chunktsq* old = NULL;
        FindChunktsq(entry, XDATA_SECTION, &old);
        if (old) CopyChunktsq(old, &xdata);
        if (IsErrorPendingtsq()) return;
        ClearChunktsq(entry);
        entry->tag = MAT_ENTRY; /* keeps its place among its siblings */
    }
    const int added = !entry;
    if (added)
    {
        InitChunkAstsq(&entry, MAT_ENTRY);
        if (!entry) return;
        AddChildOrderedtsq(container, entry);
    }
    /* On success the entry owns the extra data and the pointer is cleared; if filling failed, the
       copy is still held here and the release below frees it. */
    if (FillEntrytsq(entry, material) && xdata)
    {
        AddChildOrderedtsq(entry, xdata);
        xdata = NULL;
    }
    ReleaseChunktsq(&xdata);
    /* An entry refilled in place keeps its name and place in the list. */
    if (IsErrorPendingtsq())
        db->materialsstale = 1;
    else if (added)
        MaterialEntryAddedtsq(db, container, entry);
}

/* The chunk is cleared where it stands, and nothing here unlinks it from its parent. The list is
   marked stale even when no entry was found. */
void DeleteMaterialByIndextsq(databasetsq* db, uint32_t index)
{
    if (!CheckMaterialDatabasetsq(db)) return;
    chunktsq* entry = GetMaterialEntryByIndextsq(db, index);
    if (entry && !IsErrorPendingtsq()) ClearChunktsq(entry);
    db->materialsstale = 1;
}

void DeleteMaterialByNametsq(databasetsq* db, const char* name)
{
    if (!CheckMaterialDatabasetsq(db)) return;
    chunktsq* entry = NULL;
    FindMaterialEntrytsq(db, name, &entry);
    if (entry && !IsErrorPendingtsq()) ClearChunktsq(entry);
    db->materialsstale = 1;
}

/* Puts a copy of the entry under the destination's container, making an MDATA chunk when there is
   none. A material of the same name is deleted from the destination first, so the copy takes its
   place. */
static void CopyEntrytsq(databasetsq* destination, chunktsq* entry)
{
    chunktsq* container = destination->root;
    if (GetDatabaseKindtsq(destination) != DB_MATERIAL_FILE)
    {
        FindNextChunktsq(destination->root->children, MDATA, &container);
        if (!container)
        {
            InitChunkAstsq(&container, MDATA);
            if (!container) return;
            AddChildOrderedtsq(destination->root, container);
        }
    }
    chunktsq* namechunk = NULL;
    /* The name decides which material is replaced, so an entry without a readable MAT_NAME is
       refused; a record whose text is NULL counts as the empty name. */
    FindNextChunktsq(entry->children, MAT_NAME, &namechunk);
    stringtsq* s = namechunk ? (stringtsq*)ReadChunkDatatsq(namechunk) : NULL;
    if (!s)
    {
        if (!IsErrorPendingtsq()) PushErrortsq(ERR_INVALID_CHUNK);
        return;
    }
    char* name = tsqstrdup(s->text ? s->text : "");
    if (!name)
    {
        PushErrortsq(ERR_NO_MEM);
        return;
    }
    DeleteMaterialByNametsq(destination, name);
    tsqfree(name);
    chunktsq* copy = NULL;
    if (!IsErrorPendingtsq()) CopyChunktsq(entry, &copy);
    if (!copy) return;
    AddChildOrderedtsq(container, copy);
    destination->materialsstale = 1;
}

void CopyMaterialByIndextsq(databasetsq* destination, databasetsq* source, uint32_t index)
{
    if (!CheckMaterialDatabasetsq(destination) || !CheckMaterialDatabasetsq(source)) return;
    chunktsq* entry = GetMaterialEntryByIndextsq(source, index);
    if (entry && !IsErrorPendingtsq()) CopyEntrytsq(destination, entry);
}

void CopyMaterialByNametsq(databasetsq* destination, databasetsq* source, const char* name)
{
    if (!CheckMaterialDatabasetsq(destination) || !CheckMaterialDatabasetsq(source)) return;
    chunktsq* entry = NULL;
    FindMaterialEntrytsq(source, name, &entry);
    if (entry && !IsErrorPendingtsq()) CopyEntrytsq(destination, entry);
}
