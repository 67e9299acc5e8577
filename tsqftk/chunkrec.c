/* The data records of the chunk tags: one field table per record layout, read, written, copied
   and freed by the same loops, so that the five operations agree on every tag. */
#include "tsqftk/tsqint.h"

#include <stddef.h>
#include <string.h>

/* Says how a field lies in the file and who owns its memory. A new kind needs a case in
   ReadFieldtsq and WriteFieldtsq, and one in CopyRecordtsq and FreeRecordtsq as well if its record
   holds a pointer. */
enum
{
    K_U8,
    K_U16,
    K_U32,
    K_F32,
    K_POINT,
    K_STR,     /* zero-terminated, at most `limit` characters; owned pointer */
    K_FIXSTR,  /* fixed field of `limit` + 1 bytes; owned pointer */
    K_BODYSTR, /* a string filling the body */
    K_ARRAY,   /* uint16 count, then elements; 32-bit count and owned pointer in the record */
    K_SMOOTH,  /* uint32 masks filling the body */
    K_RAW,     /* the body as a length and an owned block */
    /* The whole record is a track. The size of its key values depends on the chunk tag, which is
       why the field functions are also given the node. */
    K_TRACK
};

/* Elements of a K_ARRAY. E_U16 is the one the switches below handle in their default case. */
enum
{
    E_POINT,
    E_U16,
    E_FACE,
    E_TEXVERT
};

/* One step of a record: fields are read and written in table order, which is the file order, while
   the offsets may point anywhere in the record. */
typedef struct
{
    uint8_t kind;
    uint8_t elem;
    /* Longest text without its terminator, for K_STR and K_FIXSTR; 0 for the other kinds. */
    uint16_t limit;
    /* Offset of the member, or of the count or length where the kind has one. */
    uint16_t off;
    /* Offset of the owned pointer that goes with the count at off. */
    uint16_t off2;
} fieldtsq;

typedef struct
{
    const fieldtsq* fields;
    /* Number of fields; the tables must stay within 255. */
    uint8_t count;
    /* Bytes of the record in memory, not in the file. 0 marks a tag that has no record. */
    uint16_t size;
} layouttsq;

#define FLD(kind, type, member) {kind, 0, 0, offsetof(type, member), 0}
#define STR(limit, type, member) {K_STR, 0, limit, offsetof(type, member), 0}
#define ARR(elem, type, count, ptr) {K_ARRAY, elem, 0, offsetof(type, count), offsetof(type, ptr)}
/* Expects the field table to stand above under the same name with an f added, and takes the count
   from its size. A field added to a table therefore needs no other change here. */
#define LAYOUT(name, type) static const layouttsq name = {name##f, sizeof name##f / sizeof(fieldtsq), sizeof(type)}

static const fieldtsq Llongf[] = {FLD(K_U32, longtsq, value)};
LAYOUT(Llong, longtsq);
static const fieldtsq Lshortf[] = {FLD(K_U16, shorttsq, value)};
LAYOUT(Lshort, shorttsq);
static const fieldtsq Lushortf[] = {FLD(K_U16, ushorttsq, value)};
LAYOUT(Lushort, ushorttsq);
static const fieldtsq Lbytef[] = {FLD(K_U8, bytetsq, value)};
LAYOUT(Lbyte, bytetsq);
static const fieldtsq Lfloatf[] = {FLD(K_F32, floattsq, value)};
LAYOUT(Lfloat, floattsq);
/* The record is the point itself, hence offset 0. */
static const fieldtsq Lpointf[] = {{K_POINT, 0, 0, 0, 0}};
LAYOUT(Lpoint, pointtsq);
static const fieldtsq Lstr10f[] = {STR(10, stringtsq, text)};
LAYOUT(Lstr10, stringtsq);
static const fieldtsq Lstr12f[] = {STR(12, stringtsq, text)};
LAYOUT(Lstr12, stringtsq);
static const fieldtsq Lstr16f[] = {STR(16, stringtsq, text)};
LAYOUT(Lstr16, stringtsq);
/* Has no limit of its own: the bytes left in the chunk bound the text. */
static const fieldtsq Lbodystrf[] = {FLD(K_BODYSTR, stringtsq, text)};
LAYOUT(Lbodystr, stringtsq);
static const fieldtsq Lcolorff[] = {FLD(K_F32, colorftsq, red), FLD(K_F32, colorftsq, green),
                                    FLD(K_F32, colorftsq, blue)};
LAYOUT(Lcolorf, colorftsq);
static const fieldtsq Lcolor24f[] = {FLD(K_U8, color24tsq, red), FLD(K_U8, color24tsq, green),
                                     FLD(K_U8, color24tsq, blue)};
LAYOUT(Lcolor24, color24tsq);
static const fieldtsq Lfogf[] = {FLD(K_F32, fogtsq, nearplane), FLD(K_F32, fogtsq, neardim),
                                 FLD(K_F32, fogtsq, farplane), FLD(K_F32, fogtsq, fardim)};
LAYOUT(Lfog, fogtsq);
static const fieldtsq Llayerfogf[] = {FLD(K_F32, layerfogtsq, zmin), FLD(K_F32, layerfogtsq, zmax),
                                      FLD(K_F32, layerfogtsq, density), FLD(K_U32, layerfogtsq, type)};
LAYOUT(Llayerfog, layerfogtsq);
/* Views: the width comes first in the file, the target first in the record. */
static const fieldtsq Lviewf[] = {FLD(K_F32, viewtsq, width), FLD(K_POINT, viewtsq, target)};
LAYOUT(Lview, viewtsq);
static const fieldtsq Lviewuserf[] = {FLD(K_F32, viewusertsq, width), FLD(K_F32, viewusertsq, horang),
                                      FLD(K_F32, viewusertsq, verang), FLD(K_F32, viewusertsq, backang),
                                      FLD(K_POINT, viewusertsq, target)};
LAYOUT(Lviewuser, viewusertsq);
static const fieldtsq Lpointarrayf[] = {ARR(E_POINT, pointarraytsq, count, points)};
LAYOUT(Lpointarray, pointarraytsq);
static const fieldtsq Lpointflagsf[] = {ARR(E_U16, pointflagarraytsq, count, flags)};
LAYOUT(Lpointflags, pointflagarraytsq);
static const fieldtsq Lfacearrayf[] = {ARR(E_FACE, facearraytsq, count, faces)};
LAYOUT(Lfacearray, facearraytsq);
/* The name has to be read before the count, since its length decides where the count begins. */
static const fieldtsq Lmatgroupf[] = {STR(16, msmatgrouptsq, name), ARR(E_U16, msmatgrouptsq, count, faces)};
LAYOUT(Lmatgroup, msmatgrouptsq);
static const fieldtsq Ltexvertsf[] = {ARR(E_TEXVERT, texvertstsq, count, texverts)};
LAYOUT(Ltexverts, texvertstsq);
/* The count exists in the record alone. In the file it follows from the length of the chunk. */
static const fieldtsq Lsmoothf[] = {{K_SMOOTH, 0, 0, offsetof(smoothgrouptsq, count), offsetof(smoothgrouptsq, groups)}};
LAYOUT(Lsmooth, smoothgrouptsq);
/* Twelve floats in index order, as a list of fields to be placed inside a table. */
#define M12(type, m)                                                                                        \
    FLD(K_F32, type, m[0]), FLD(K_F32, type, m[1]), FLD(K_F32, type, m[2]), FLD(K_F32, type, m[3]),         \
        FLD(K_F32, type, m[4]), FLD(K_F32, type, m[5]), FLD(K_F32, type, m[6]), FLD(K_F32, type, m[7]),     \
        FLD(K_F32, type, m[8]), FLD(K_F32, type, m[9]), FLD(K_F32, type, m[10]), FLD(K_F32, type, m[11])
static const fieldtsq Lmeshmatrixf[] = {M12(meshmatrixtsq, xmatrix)};
LAYOUT(Lmeshmatrix, meshmatrixtsq);
static const fieldtsq Ltexinfof[] = {
    FLD(K_U16, meshtextureinfotsq, maptype),     FLD(K_F32, meshtextureinfotsq, xtiling),
    FLD(K_F32, meshtextureinfotsq, ytiling),     FLD(K_POINT, meshtextureinfotsq, iconpos),
    FLD(K_F32, meshtextureinfotsq, iconscaling), M12(meshtextureinfotsq, xmatrix),
    FLD(K_F32, meshtextureinfotsq, iconwidth),   FLD(K_F32, meshtextureinfotsq, iconheight),
    FLD(K_F32, meshtextureinfotsq, cyliconheight)};
LAYOUT(Ltexinfo, meshtextureinfotsq);
static const fieldtsq Lrawf[] = {{K_RAW, 0, 0, offsetof(rawblocktsq, length), offsetof(rawblocktsq, bytes)}};
LAYOUT(Lraw, rawblocktsq);
static const fieldtsq Lboxmapf[] = {STR(16, boxmaptsq, names[0]), STR(16, boxmaptsq, names[1]),
                                    STR(16, boxmaptsq, names[2]), STR(16, boxmaptsq, names[3]),
                                    STR(16, boxmaptsq, names[4]), STR(16, boxmaptsq, names[5])};
LAYOUT(Lboxmap, boxmaptsq);
static const fieldtsq Lspotf[] = {FLD(K_POINT, dlspotlighttsq, target), FLD(K_F32, dlspotlighttsq, hotspot),
                                  FLD(K_F32, dlspotlighttsq, falloff)};
LAYOUT(Lspot, dlspotlighttsq);
static const fieldtsq Lshadow2f[] = {FLD(K_F32, localshadow2tsq, bias), FLD(K_F32, localshadow2tsq, filter),
                                     FLD(K_U16, localshadow2tsq, mapsize)};
LAYOUT(Lshadow2, localshadow2tsq);
static const fieldtsq Lcameraf[] = {FLD(K_POINT, ncameratsq, position), FLD(K_POINT, ncameratsq, target),
                                    FLD(K_F32, ncameratsq, bank), FLD(K_F32, ncameratsq, focal)};
LAYOUT(Lcamera, ncameratsq);
static const fieldtsq Lcamrangesf[] = {FLD(K_F32, camrangestsq, nearplane), FLD(K_F32, camrangestsq, farplane)};
LAYOUT(Lcamranges, camrangestsq);
#define S7(type)                                                                                            \
    FLD(K_U16, type, values[0]), FLD(K_U16, type, values[1]), FLD(K_U16, type, values[2]),                  \
        FLD(K_U16, type, values[3]), FLD(K_U16, type, values[4]), FLD(K_U16, type, values[5]),              \
        FLD(K_U16, type, values[6])
static const fieldtsq Llayoutf[] = {S7(viewportlayouttsq)};
LAYOUT(Llayout, viewportlayouttsq);
/* 49 bytes in the file: seven words 14, zoom 4, centre 12, two angles 8 and a name field of 10 +
   1. */
static const fieldtsq Lviewportf[] = {S7(viewportdatatsq),
                                      FLD(K_F32, viewportdatatsq, zoom),
                                      FLD(K_POINT, viewportdatatsq, center),
                                      FLD(K_F32, viewportdatatsq, horang),
                                      FLD(K_F32, viewportdatatsq, verang),
                                      {K_FIXSTR, 0, 10, offsetof(viewportdatatsq, camname), 0}};
LAYOUT(Lviewport, viewportdatatsq);
static const fieldtsq Lvpsizef[] = {FLD(K_U16, viewportsizetsq, values[0]), FLD(K_U16, viewportsizetsq, values[1]),
                                    FLD(K_U16, viewportsizetsq, values[2]), FLD(K_U16, viewportsizetsq, values[3])};
LAYOUT(Lvpsize, viewportsizetsq);
static const fieldtsq Lacubicf[] = {FLD(K_U8, acubictsq, shadelevel), FLD(K_U8, acubictsq, antialias),
                                    FLD(K_U16, acubictsq, flags), FLD(K_U32, acubictsq, mapsize),
                                    FLD(K_U32, acubictsq, frameinterval)};
LAYOUT(Lacubic, acubictsq);
static const fieldtsq Lkfhdrf[] = {FLD(K_U16, kfhdrtsq, revision), STR(512, kfhdrtsq, filename),
                                   FLD(K_U32, kfhdrtsq, animlength)};
LAYOUT(Lkfhdr, kfhdrtsq);
static const fieldtsq Lkfsegf[] = {FLD(K_U32, kfsegtsq, first), FLD(K_U32, kfsegtsq, last)};
LAYOUT(Lkfseg, kfsegtsq);
static const fieldtsq Lnodehdrf[] = {STR(10, nodehdrtsq, name), FLD(K_U16, nodehdrtsq, flags1),
                                     FLD(K_U16, nodehdrtsq, flags2), FLD(K_U16, nodehdrtsq, parentindex)};
LAYOUT(Lnodehdr, nodehdrtsq);
static const fieldtsq Lboundboxf[] = {FLD(K_POINT, boundboxtsq, min), FLD(K_POINT, boundboxtsq, max)};
LAYOUT(Lboundbox, boundboxtsq);
/* A single field that covers the record; ReadTracktsq and WriteTracktsq do the rest. */
static const fieldtsq Ltrackf[] = {{K_TRACK, 0, 0, 0, 0}};
LAYOUT(Ltrack, kftracktsq);
/* PARENT_NAME: a text in memory only, never read from or written to a file. */
static const layouttsq Lparentname = {NULL, 0, sizeof(stringtsq)};
/* For chunks that hold child chunks and no data of their own. Size 0 makes HasRecordtsq false and
   AllocRecordtsq return null. */
static const layouttsq Lcontainer = {NULL, 0, 0};

/* The layout of a tag; null for a raw body (every tag not listed). */
static const layouttsq* FindLayouttsq(uint32_t tag)
{
    /* Lraw and Lparentname are recognised elsewhere by their address, so their tags must return
       these very objects and not an equal copy. */
    switch (tag)
    {
    case M3DMAGIC: case CMAGIC: case MLIBMAGIC: case MDATA: case SOLID_BGND: case AMBIENT_LIGHT:
    case DEFAULT_VIEW: case N_TRI_OBJECT: case MAT_ENTRY: case MAT_AMBIENT: case MAT_DIFFUSE:
    case MAT_SPECULAR: case MAT_SHININESS: case MAT_SHIN2PCT: case MAT_SHIN3PCT: case MAT_TRANSPARENCY:
    case MAT_XPFALL: case MAT_REFBLUR: case MAT_SELF_ILPCT: case MAT_TEXMAP: case MAT_SPECMAP:
    case MAT_OPACMAP: case MAT_REFLMAP: case MAT_BUMPMAP: case MAT_TEX2MAP: case MAT_SHINMAP:
    case MAT_SELFIMAP: case MAT_TEXMASK: case MAT_TEX2MASK: case MAT_OPACMASK: case MAT_BUMPMASK:
    case MAT_SHINMASK: case MAT_SPECMASK: case MAT_SELFIMASK: case MAT_REFLMASK: case XDATA_SECTION:
    case XDATA_GROUP: case KFDATA: case AMBIENT_NODE_TAG: case OBJECT_NODE_TAG: case CAMERA_NODE_TAG:
    case TARGET_NODE_TAG: case LIGHT_NODE_TAG: case L_TARGET_NODE_TAG: case SPOTLIGHT_NODE_TAG:
        return &Lcontainer;
    case M3D_VERSION: case MESH_VERSION: case SHADOW_RANGE: case KFCURTIME:
        return &Llong;
    case COLOR_F: case LIN_COLOR_F:
        return &Lcolorf;
    case COLOR_24: case LIN_COLOR_24: case MAT_MAP_COL1: case MAT_MAP_COL2: case MAT_MAP_RCOL:
    case MAT_MAP_GCOL: case MAT_MAP_BCOL:
        return &Lcolor24;
    case INT_PERCENTAGE: case SHADOW_MAP_SIZE: case SHADOW_SAMPLES: case MAT_SHADING: case MAT_BUMP_PERCENT:
    case NODE_ID:
        return &Lshort;
    case MAT_MAP_TILING:
        return &Lushort;
    /* V_GRADIENT is also followed by colour chunks inside its body. The record covers just the
       leading float, and the colours are chunks of their own. */
    case FLOAT_PERCENTAGE: case MASTER_SCALE: case V_GRADIENT: case LO_SHADOW_BIAS: case HI_SHADOW_BIAS:
    case SHADOW_FILTER: case RAY_BIAS: case DL_SPOT_ROLL: case DL_SPOT_ASPECT: case DL_RAY_BIAS:
    case DL_INNER_RANGE: case DL_OUTER_RANGE: case DL_MULTIPLIER: case MAT_WIRESIZE: case MAT_MAP_TEXBLUR:
    case MAT_MAP_USCALE: case MAT_MAP_VSCALE: case MAT_MAP_UOFFSET: case MAT_MAP_VOFFSET: case MAT_MAP_ANG:
    case MORPH_SMOOTH:
        return &Lfloat;
    case O_CONSTS: case N_DIRECT_LIGHT: case PIVOT:
        return &Lpoint;
    case BIT_MAP: case PROC_NAME: case DL_SPOT_PROJECTOR:
        return &Lstr12;
    case VIEW_CAMERA: case NAMED_OBJECT: case INSTANCE_NAME: case DL_EXCLUDE:
        return &Lstr10;
    case MAT_NAME: case MAT_MAPNAME:
        return &Lstr16;
    case FOG: case DISTANCE_CUE:
        return &Lfog;
    case LAYER_FOG:
        return &Llayerfog;
    case VIEW_TOP: case VIEW_BOTTOM: case VIEW_LEFT: case VIEW_RIGHT: case VIEW_FRONT: case VIEW_BACK:
        return &Lview;
    case VIEW_USER:
        return &Lviewuser;
    case POINT_ARRAY:
        return &Lpointarray;
    case POINT_FLAG_ARRAY:
        return &Lpointflags;
    case FACE_ARRAY:
        return &Lfacearray;
    case MSH_MAT_GROUP:
        return &Lmatgroup;
    case TEX_VERTS:
        return &Ltexverts;
    case SMOOTH_GROUP:
        return &Lsmooth;
    case MESH_MATRIX:
        return &Lmeshmatrix;
    case MESH_COLOR:
        return &Lbyte;
    case MESH_TEXTURE_INFO:
        return &Ltexinfo;
    /* These keep a length and an owned block in a record. With an unlisted tag the data pointer is
       the body itself and the length is known from the node alone. */
    case PROC_DATA: case XDATA_ENTRY: case MAT_SXP_TEXT_DATA: case MAT_SXP_TEXT2_DATA: case MAT_SXP_OPAC_DATA:
    case MAT_SXP_BUMP_DATA: case MAT_SXP_SPEC_DATA: case MAT_SXP_SHIN_DATA: case MAT_SXP_SELFI_DATA:
    case MAT_SXP_TEXT_MASKDATA: case MAT_SXP_TEXT2_MASKDATA: case MAT_SXP_OPAC_MASKDATA:
    case MAT_SXP_BUMP_MASKDATA: case MAT_SXP_SPEC_MASKDATA: case MAT_SXP_SHIN_MASKDATA:
    case MAT_SXP_SELFI_MASKDATA: case MAT_SXP_REFL_MASKDATA:
        return &Lraw;
    case MSH_BOXMAP:
        return &Lboxmap;
    case DL_SPOTLIGHT:
        return &Lspot;
    case DL_LOCAL_SHADOW2:
        return &Lshadow2;
    case N_CAMERA:
        return &Lcamera;
    case CAM_RANGES:
        return &Lcamranges;
    case VIEWPORT_LAYOUT:
        return &Llayout;
    case VIEWPORT_DATA: case VIEWPORT_DATA_3:
        return &Lviewport;
    case VIEWPORT_SIZE:
        return &Lvpsize;
    case MAT_ACUBIC:
        return &Lacubic;
    case XDATA_APPNAME: case XDATA_STRING:
        return &Lbodystr;
    case PARENT_NAME:
        return &Lparentname;
    case KFHDR:
        return &Lkfhdr;
    case KFSEG:
        return &Lkfseg;
    case NODE_HDR:
        return &Lnodehdr;
    case BOUNDBOX:
        return &Lboundbox;
    /* One layout serves the ten track tags; KeyValueSizetsq tells them apart by the size of a
       value. */
    case POS_TRACK_TAG: case ROT_TRACK_TAG: case SCL_TRACK_TAG: case FOV_TRACK_TAG: case ROLL_TRACK_TAG:
    case COL_TRACK_TAG: case MORPH_TRACK_TAG: case HOT_TRACK_TAG: case FALL_TRACK_TAG: case HIDE_TRACK_TAG:
        return &Ltrack;
    default:
        return NULL;
    }
}

/* True for an unlisted tag too, even with an empty body, where AllocRecordtsq returns null. It is
   false for the containers. */
int HasRecordtsq(uint32_t tag)
{
    const layouttsq* l = FindLayouttsq(tag);
    return !l || l->size != 0;
}

/* XDATA_ENTRY counts as a body record although it has the Lraw layout; the other tags with that
   layout do not. */
int IsBodyRecordtsq(uint32_t tag) { return tag == XDATA_ENTRY || FindLayouttsq(tag) == NULL; }

/* Bytes one key's value takes in memory: three floats, four floats, one float, or a 13-byte text
   slot for a morph name. 0 stands for a track without values, such as HIDE_TRACK_TAG, and for tags
   that are no tracks. A morph name takes fewer bytes in the file when it is shorter. */
uint32_t KeyValueSizetsq(uint32_t tag)
{
    switch (tag)
    {
    case POS_TRACK_TAG: case SCL_TRACK_TAG: case COL_TRACK_TAG:
        return 12;
    case ROT_TRACK_TAG:
        return 16;
    case FOV_TRACK_TAG: case ROLL_TRACK_TAG: case HOT_TRACK_TAG: case FALL_TRACK_TAG:
        return 4;
    case MORPH_TRACK_TAG:
        return 13;
    default:
        return 0;
    }
}

/* The stride in memory. Bounds checks against the file use FileElementSizetsq instead, as the two
   need not agree. */
static uint32_t ElementSizetsq(uint8_t elem)
{
    switch (elem)
    {
    case E_POINT:
        return sizeof(pointtsq);
    case E_FACE:
        return sizeof(facetsq);
    case E_TEXVERT:
        return sizeof(texverttsq);
    default:
        return 2;
    }
}

/* The body length of a node read from a file: 0 when its length is below a header. */
static uint32_t BodyLengthtsq(const chunktsq* node) { return node->size > 6 ? node->size - 6 : 0; }

/* Reaches a member through its byte offset. Nothing checks the type, so the kind in a field table
   must match the member it names. */
#define AT(record, off, type) ((type*)((char*)(record) + (off)))
#define CAT(record, off, type) ((const type*)((const char*)(record) + (off)))

/* Returns null for a container, for an unlisted tag with an empty body and when memory runs out,
   and pushes no error, so a caller has to tell these apart itself. The record is zeroed, so its
   pointers are null and FreeRecordtsq can take it even if reading stops early. */
void* AllocRecordtsq(const chunktsq* node)
{
    const layouttsq* l = FindLayouttsq(node->tag);
    if (!l)
    {
        uint32_t n = BodyLengthtsq(node);
        return n ? TSQCALLOC(1, n) : NULL;
    }
    if (l->size == 0) return NULL;
    void* record = TSQCALLOC(1, l->size);
    /* The length is known before the bytes are. Until they are read the block is null, and
       WriteFieldtsq then writes nothing for it. */
    if (record && l == &Lraw) AT(record, 0, rawblocktsq)->length = BodyLengthtsq(node);
    return record;
}

/* File bytes of one element of a counted array. */
static uint32_t FileElementSizetsq(uint8_t elem) { return elem == E_U16 ? 2 : elem == E_POINT ? 12 : 8; }

static void ReadElementtsq(uint8_t elem, void* at)
{
    switch (elem)
    {
    case E_POINT:
        ReadPointtsq((pointtsq*)at);
        break;
    case E_FACE:
        ReadFacetsq((facetsq*)at);
        break;
    case E_TEXVERT:
        ReadTexVerttsq((texverttsq*)at);
        break;
    default:
        *(uint16_t*)at = ReadUWordtsq();
    }
}

/* Reads count elements into a new array, stopping at the first failed read; returns the number
   read. The count is checked against the bytes left in the chunk before anything is allocated. */
static uint32_t ReadArraytsq(uint8_t elem, uint32_t count, void** out)
{
    *out = NULL;
    /* An empty array is valid: the pointer stays null and no error is pushed. */
    if (count == 0) return 0;
    /* A count of 65535 points claims 786420 bytes, so a short chunk with such a count is refused
       here before memory is asked for. */
    if ((uint64_t)count * FileElementSizetsq(elem) > RecordBytesLefttsq())
    {
        PushErrortsq(ERR_INVALID_CHUNK);
        return 0;
    }
    uint32_t size = ElementSizetsq(elem);
    char* a = (char*)TSQCALLOC(count, size);
    if (!a)
    {
        PushErrortsq(ERR_NO_MEM);
        return 0;
    }
    *out = a;
    for (uint32_t i = 0; i < count; ++i)
    {
        /* Comparing the counter before and after shows whether this element failed, whatever
           errors were already pending. */
        uint32_t failures = ReadFailureCounttsq();
        ReadElementtsq(elem, a + (size_t)i * size);
        /* i is the number of complete elements; the one that failed is left out. The block keeps
           its full size, so it may be longer than the count, or be there with a count of 0. */
        if (ReadFailureCounttsq() != failures) return i;
    }
    return count;
}

static void ReadTracktsq(uint32_t tag, kftracktsq* t)
{
    ReadTrackHeadertsq(&t->header);
    uint32_t count = t->header.keycount;
    t->keys = NULL;
    t->values = NULL;
    uint32_t vsize = KeyValueSizetsq(tag);
    /* The least a value can take in the file. A morph name may be empty and then has just its
       terminator; the other values have a fixed size. */
    uint32_t minvalue = tag == MORPH_TRACK_TAG ? 1 : vsize;
    if (count == 0) return;
    /* A key header takes at least 6 bytes, 4 for the time and 2 for the flags, and the flags can
       add floats. Two position keys need at least 2 * (6 + 12) = 36 bytes after the track header. */
    if ((uint64_t)count * (6 + minvalue) > RecordBytesLefttsq())
    {
        /* The count must not promise keys that are not there: WriteTracktsq refuses a track with a
           count and no keys. */
        t->header.keycount = 0;
        PushErrortsq(ERR_INVALID_CHUNK);
        return;
    }
    t->keys = (keyheadertsq*)TSQCALLOC(count, sizeof(keyheadertsq));
    if (vsize) t->values = TSQCALLOC(count, vsize);
    /* A track without values has a null block by design, so that counts as a failure just where
       vsize is not 0. */
    if (!t->keys || (vsize && !t->values))
    {
        /* One of the two blocks may have been obtained, so both are given back and the track is
           left empty but consistent. */
        tsqfree(t->keys);
        tsqfree(t->values);
        t->keys = NULL;
        t->values = NULL;
        t->header.keycount = 0;
        PushErrortsq(ERR_NO_MEM);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t failures = ReadFailureCounttsq();
        ReadKeyHeadertsq(&t->keys[i]);
        char* v = vsize ? (char*)t->values + (size_t)i * vsize : NULL;
        /* The limit includes the terminator, so 9 characters fit and the rest of the 13-byte slot
           stays zero. The other tracks read vsize / 4 floats, for example 12 / 4 = 3 for a
           position. */
        if (tag == MORPH_TRACK_TAG)
            ReadStringtsq(v, 10);
        else
            for (uint32_t k = 0; k < vsize / 4; ++k)
                ((float*)v)[k] = ReadFloattsq();
        /* The key that failed is dropped with its value, and the complete ones before it are kept. */
        if (ReadFailureCounttsq() != failures)
        {
            t->header.keycount = i;
            return;
        }
    }
}

/* Reads one field at the current position and stores it at its offset. Strings and arrays are
   allocated here and belong to the record from then on. */
static void ReadFieldtsq(const fieldtsq* f, void* record, const chunktsq* node)
{
    switch (f->kind)
    {
    case K_U8:
        *AT(record, f->off, uint8_t) = ReadUBytetsq();
        break;
    case K_U16:
        *AT(record, f->off, uint16_t) = ReadUWordtsq();
        break;
    case K_U32:
        *AT(record, f->off, uint32_t) = ReadUDWordtsq();
        break;
    case K_F32:
        *AT(record, f->off, float) = ReadFloattsq();
        break;
    case K_POINT:
        ReadPointtsq(AT(record, f->off, pointtsq));
        break;
    case K_STR:
        /* The limit leaves out the terminator. For MAT_NAME 16 characters are read, while 17 push
           an error and leave the pointer null. */
        ReadStringDuptsq(AT(record, f->off, char*), f->limit);
        break;
    case K_FIXSTR:
        ReadFixedStringDuptsq(AT(record, f->off, char*), f->limit);
        break;
    case K_BODYSTR:
    {
        uint32_t left = RecordBytesLefttsq();
        *AT(record, f->off, char*) = NULL;
        /* The terminator takes one of the bytes left, hence the minus one. The test keeps an empty
           body from wrapping it round to a huge limit; such a body gives a null text. */
        if (left > 0) ReadStringDuptsq(AT(record, f->off, char*), left - 1);
        break;
    }
    case K_ARRAY:
    {
        /* Stored as the number of elements really read, which can be lower than the count in the
           file. */
        uint32_t count = ReadUWordtsq();
        *AT(record, f->off, uint32_t) = ReadArraytsq(f->elem, count, AT(record, f->off2, void*));
        break;
    }
    case K_SMOOTH:
    {
        /* The division drops a remainder: a body of 10 bytes gives 2 masks, and its last 2 bytes
           are not read. */
        uint32_t count = BodyLengthtsq(node) / 4;
        uint32_t* groups = NULL;
        *AT(record, f->off, uint32_t) = 0;
        *AT(record, f->off2, uint32_t*) = NULL;
        if (count > 0xFFFF)
        {
            PushErrortsq(ERR_INVALID_CHUNK); /* no face array holds more faces */
            break;
        }
        if (count && (groups = (uint32_t*)TSQCALLOC(count, 4)) == NULL)
        {
            PushErrortsq(ERR_NO_MEM);
            break;
        }
        /* Declared outside the loop because it becomes the stored count, so a failed read leaves
           the masks before it usable. */
        uint32_t i = 0;
        for (; i < count; ++i)
        {
            uint32_t failures = ReadFailureCounttsq();
            groups[i] = ReadUDWordtsq();
            if (ReadFailureCounttsq() != failures) break;
        }
        *AT(record, f->off, uint32_t) = i;
        *AT(record, f->off2, uint32_t*) = groups;
        break;
    }
    case K_RAW:
    {
        rawblocktsq* r = AT(record, 0, rawblocktsq);
        r->length = BodyLengthtsq(node);
        r->bytes = NULL;
        /* The length comes from the chunk header, so it is held against the bytes left before it
           decides the size of an allocation. */
        if (r->length > RecordBytesLefttsq())
        {
            /* Length and pointer are kept in step: no bytes means length 0, also when memory runs
               out below. */
            r->length = 0;
            PushErrortsq(ERR_INVALID_CHUNK);
            break;
        }
        if (r->length && (r->bytes = (uint8_t*)TSQMALLOC(r->length)) == NULL)
        {
            r->length = 0;
            PushErrortsq(ERR_NO_MEM);
            break;
        }
        ReadVoidtsq(r->length, r->bytes);
        break;
    }
    case K_TRACK:
        ReadTracktsq(node->tag, (kftracktsq*)record);
        break;
    }
}

/* Fills a record made by AllocRecordtsq for the same node; the current file must stand at the
   start of the body. A field that fails does not stop the loop, so the later fields are still
   tried. */
void ReadRecordtsq(chunktsq* node, void* record)
{
    const layouttsq* l = FindLayouttsq(node->tag);
    if (!l)
    {
        uint32_t n = BodyLengthtsq(node);
        /* An unlisted body has its size from the node, and record was allocated with that same
           length. */
        if (n > RecordBytesLefttsq())
        {
            PushErrortsq(ERR_INVALID_CHUNK);
            return;
        }
        ReadVoidtsq(n, record);
        return;
    }
    for (uint8_t i = 0; i < l->count; ++i)
        ReadFieldtsq(&l->fields[i], record, node);
}

static void WriteTracktsq(uint32_t tag, const kftracktsq* t)
{
    uint32_t vsize = KeyValueSizetsq(tag);
    /* Checked before the header goes out, so a refused track writes no byte at all. A missing
       value block is accepted for tracks that have no values. */
    if (t->header.keycount && (!t->keys || (vsize && !t->values)))
    {
        PushErrortsq(ERR_INVALID_DATA);
        return;
    }
    WriteTrackHeadertsq(&t->header);
    for (uint32_t i = 0; i < t->header.keycount; ++i)
    {
        /* The size written varies with the key, since the flags decide which floats follow. */
        WriteKeyHeadertsq(&t->keys[i]);
        const char* v = vsize ? (const char*)t->values + (size_t)i * vsize : NULL;
        if (tag == MORPH_TRACK_TAG)
        {
            /* The slot may be full without a terminator, so it is copied into a buffer with one
               byte more, which is set to zero. The file gets the text and its terminator:
               "boxmorph" takes 9 bytes and not 13. */
            char text[14];
            memcpy(text, v, 13);
            text[13] = 0;
            WriteStringtsq(text);
        }
        else
            for (uint32_t k = 0; k < vsize / 4; ++k)
                WriteFloattsq(((const float*)v)[k]);
    }
}

/* Counterpart of ReadElementtsq; both must treat an element kind alike or the file will not read
   back. */
static void WriteElementtsq(uint8_t elem, const void* at)
{
    switch (elem)
    {
    case E_POINT:
        WritePointtsq((const pointtsq*)at);
        break;
    case E_FACE:
        WriteFacetsq((const facetsq*)at);
        break;
    case E_TEXVERT:
        WriteTexVerttsq((const texverttsq*)at);
        break;
    default:
        WriteUWordtsq(*(const uint16_t*)at);
    }
}

/* Writes one field in the form that ReadFieldtsq expects. The record is not changed. */
static void WriteFieldtsq(const fieldtsq* f, const void* record, const chunktsq* node)
{
    switch (f->kind)
    {
    case K_U8:
        WriteUBytetsq(*CAT(record, f->off, uint8_t));
        break;
    case K_U16:
        WriteUWordtsq(*CAT(record, f->off, uint16_t));
        break;
    case K_U32:
        WriteUDWordtsq(*CAT(record, f->off, uint32_t));
        break;
    case K_F32:
        WriteFloattsq(*CAT(record, f->off, float));
        break;
    case K_POINT:
        WritePointtsq(CAT(record, f->off, pointtsq));
        break;
    case K_STR:
    case K_BODYSTR:
        WriteStringtsq(*CAT(record, f->off, char*));
        break;
    case K_FIXSTR:
        /* The full width is written whatever the length of the text: "abc" takes 4 bytes with its
           terminator and is followed by 7 zeros to make 11. */
        WriteFixedStringtsq(*CAT(record, f->off, char*), f->limit + 1u);
        break;
    case K_ARRAY:
    case K_SMOOTH:
    {
        uint32_t count = *CAT(record, f->off, uint32_t);
        const char* a = *CAT(record, f->off2, char*);
        /* The file has 16 bits for an array count, and a larger one would be cut: 65536 would be
           written as 0. The field is refused before its count is written. */
        if (count > 0xFFFF || (count && !a))
        {
            PushErrortsq(ERR_INVALID_DATA);
            break;
        }
        /* Masks go out without a count in front, as the reader derives it from the chunk length. */
        if (f->kind == K_SMOOTH)
        {
            for (uint32_t i = 0; i < count; ++i)
                WriteUDWordtsq(((const uint32_t*)a)[i]);
            break;
        }
        WriteUWordtsq((uint16_t)count);
        uint32_t size = ElementSizetsq(f->elem);
        for (uint32_t i = 0; i < count; ++i)
            WriteElementtsq(f->elem, a + (size_t)i * size);
        break;
    }
    case K_RAW:
    {
        const rawblocktsq* r = CAT(record, 0, rawblocktsq);
        /* A record fresh from AllocRecordtsq has a length but no bytes yet, and is written as an
           empty body. */
        WriteVoidtsq(r->bytes ? r->length : 0, r->bytes);
        break;
    }
    case K_TRACK:
        WriteTracktsq(node->tag, (const kftracktsq*)record);
        break;
    }
}

/* Writes the body alone, without the chunk header. For an unlisted tag the length comes from the
   node, so node->size has to match the block in record. */
void WriteRecordtsq(const chunktsq* node, const void* record)
{
    const layouttsq* l = FindLayouttsq(node->tag);
    if (!l)
    {
        WriteVoidtsq(BodyLengthtsq(node), record);
        return;
    }
    for (uint8_t i = 0; i < l->count; ++i)
        WriteFieldtsq(&l->fields[i], record, node);
}

/* Returns null both for an empty block and when memory runs out; failed tells which. It is set and
   not cleared, so one flag can gather the results of several calls. */
static void* Duptsq(const void* block, size_t n, int* failed)
{
    if (!block || n == 0) return NULL;
    void* copy = TSQMALLOC(n);
    if (!copy)
    {
        *failed = 1;
        return NULL;
    }
    memcpy(copy, block, n);
    return copy;
}

/* Makes a record that shares no memory with the source. Containers have nothing to copy and give
   null without an error. */
void* CopyRecordtsq(const chunktsq* source)
{
    const void* from = source->data;
    const layouttsq* l = FindLayouttsq(source->tag);
    int failed = 0;
    if (!l)
    {
        void* copy = Duptsq(from, BodyLengthtsq(source), &failed);
        if (failed) PushErrortsq(ERR_NO_MEM);
        return copy;
    }
    if (l->size == 0) return NULL;
    void* record = Duptsq(from, l->size, &failed);
    /* A tag with a layout must come with its data: null data ends here as well, with the same
       error as a failed allocation. */
    if (!record)
    {
        PushErrortsq(ERR_NO_MEM);
        return NULL;
    }
    /* The shallow copy shares the owned blocks until each is duplicated below. */
    if (l == &Lparentname)
    {
        /* This layout has no field table, so the loop below would pass over its text. */
        char** text = AT(record, 0, char*);
        if (*text && !(*text = tsqstrdup(*text))) failed = 1;
    }
    /* Runs to the end even after a failure. Each shared pointer must be replaced by a copy or by
       null, or the FreeRecordtsq call below would free blocks that the source still owns. */
    for (uint8_t i = 0; i < l->count; ++i)
    {
        const fieldtsq* f = &l->fields[i];
        /* Kinds without a pointer need no case, since the shallow copy already holds their values. */
        switch (f->kind)
        {
        case K_STR:
        case K_FIXSTR:
        case K_BODYSTR:
        {
            char** text = AT(record, f->off, char*);
            if (*text && !(*text = tsqstrdup(*text))) failed = 1;
            break;
        }
        case K_ARRAY:
        case K_SMOOTH:
        {
            size_t size = f->kind == K_SMOOTH ? 4 : ElementSizetsq(f->elem);
            /* Copies as many elements as the count says, so room left over from a short read is
               not carried along. A count of 0 gives a null pointer. */
            void** a = AT(record, f->off2, void*);
            *a = Duptsq(*a, (size_t)*AT(record, f->off, uint32_t) * size, &failed);
            break;
        }
        case K_RAW:
        {
            rawblocktsq* r = AT(record, 0, rawblocktsq);
            r->bytes = (uint8_t*)Duptsq(r->bytes, r->length, &failed);
            break;
        }
        case K_TRACK:
        {
            kftracktsq* t = (kftracktsq*)record;
            size_t n = t->header.keycount;
            t->keys = (keyheadertsq*)Duptsq(t->keys, n * sizeof(keyheadertsq), &failed);
            /* With a value size of 0 the product is 0 and the result is null, which does not count
               as a failure. */
            t->values = Duptsq(t->values, n * KeyValueSizetsq(source->tag), &failed);
            break;
        }
        }
    }
    /* Pushes one error however many copies failed, and frees those that were made. */
    if (failed)
    {
        FreeRecordtsq(source->tag, record);
        PushErrortsq(ERR_NO_MEM);
        return NULL;
    }
    return record;
}

/* Frees the owned blocks first and the record last, as the record holds the pointers to them. The
   tag must be the one the record was made for, since it decides which members are taken as
   pointers. */
void FreeRecordtsq(uint32_t tag, void* record)
{
    if (!record) return;
    const layouttsq* l = FindLayouttsq(tag);
    if (l == &Lparentname) tsqfree(*AT(record, 0, char*));
    /* An unlisted tag has no layout and owns nothing but the block itself, so the loop is skipped
       for it. */
    for (uint8_t i = 0; l && i < l->count; ++i)
    {
        const fieldtsq* f = &l->fields[i];
        switch (f->kind)
        {
        case K_STR:
        case K_FIXSTR:
        case K_BODYSTR:
            tsqfree(*AT(record, f->off, char*));
            break;
        case K_ARRAY:
        case K_SMOOTH:
            /* Freed without regard to the count, because a short read can leave a block behind
               with a count of 0. */
            tsqfree(*AT(record, f->off2, void*));
            break;
        case K_RAW:
            tsqfree(AT(record, 0, rawblocktsq)->bytes);
            break;
        case K_TRACK:
            tsqfree(((kftracktsq*)record)->keys);
            tsqfree(((kftracktsq*)record)->values);
            break;
        }
    }
    tsqfree(record);
}
