#ifndef TSQFTK_H
#define TSQFTK_H
/* The TSQ file toolkit: a TSQ file held as a tree of chunks, read lazily from the file it came
   from, edited in memory and written back. Plain C; every function reports failure by pushing a
   code on the toolkit's error stack (see PushErrortsq) and returning at once with an empty result.
   The toolkit keeps one current file and one error stack per process: one thread at a time. */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- errors ---- */

enum
{
    NO_FTK_ERRORS = 0,
    ERR_NO_MEM = 1,
    ERR_INVALID_ARG = 2,
    ERR_INVALID_DATA = 3,
    ERR_INVALID_CHUNK = 4,
    ERR_INVALID_DATABASE = 5,
    ERR_WRONG_DATABASE = 6,
    ERR_UNFOUND_CHUNK = 7,
    ERR_WRONG_OBJECT = 8,
    ERR_NO_SUCH_FILE = 9,
    ERR_INIT_FAILED = 10,
    ERR_OPENING_FILE = 11,
    ERR_CLOSING_FILE = 12,
    ERR_READING_FILE = 13,
    ERR_CREATING_DATABASE = 14,
    ERR_READING_DATABASE = 15,
    ERR_WRITING_DATABASE = 16,
    ERR_WRITING_FILE = 17,
    ERR_STRING_TOO_LONG = 18,
    ERR_TOO_MANY_FILES = 19,
    N_ERRORS = 22
};

typedef struct errorentrytsq
{
    int32_t code;
    const char* text; /* constant, never freed */
    uint32_t tag;     /* the chunk being read when the error was pushed, */
    int64_t position; /* and the byte it starts at; -1: none was */
} errorentrytsq;

#define TSQ_ERROR_STACK_SIZE 20 /* entries 0 to 19; the overflow entry follows */

void PushErrortsq(int32_t code);
const char* GetErrorTexttsq(int32_t code);
void ClearErrorstsq(void);
void PrintErrorstsq(FILE* stream);
errorentrytsq* GetErrorStacktsq(void); /* 21 entries, the last one the overflow entry */
int IsErrorPendingtsq(void);           /* the error-pending flag */
/* The chunk a read is at, given to the errors pushed until the next; position -1 clears it (as
   ClearErrorstsq does). */
void SetErrorPlacetsq(uint32_t tag, int64_t position);
int64_t GetErrorPlacetsq(uint32_t* tag); /* the position (-1: none) and, when tag is given, the tag */

/* ---- memory and strings ---- */

void* tsqmalloc(const char* source, int line, size_t size);
void* tsqcalloc(const char* source, int line, size_t count, size_t size);
void* tsqrealloc(const char* source, int line, void* block, size_t size);
void tsqfree(void* block);
char* tsqstrdup(const char* text);
size_t ValidateStringtsq(const char* text, size_t limit);

/* ---- files ---- */

#define TSQ_MAX_FILES 252
#define TSQ_NO_FILE 255

enum
{
    TSQ_MODE_READ = 1,
    TSQ_MODE_WRITE = 2
};

typedef struct filetsq
{
    FILE* stream;
    char* name;         /* the name as opened */
    uint32_t mode;      /* TSQ_MODE_READ or TSQ_MODE_WRITE */
    uint8_t index;      /* slot in the file table, TSQ_NO_FILE when none */
    uint8_t* buffer;    /* the stream's buffer */
    int32_t buffersize;
    uint8_t istemporary; /* reads a file whose name has since been opened for writing: found by no
                            name lookup; the stream still reads the old contents */
    /* A record opened for writing writes a temporary file beside its target, which replaces the
       target when the record is closed without a failure. */
    struct ZAtomicFileC* atomic;
    uint8_t failed; /* a write through this record failed: closing it keeps the old target */
} filetsq;

extern int32_t filebuffersizetsq; /* 8192 */

void InitFileTabletsq(void);
void ReleaseFileTabletsq(void);
void AddFileToTabletsq(filetsq* file);
void RemoveFileFromTabletsq(filetsq* file);
filetsq* GetFileByIndextsq(uint8_t index);
filetsq* FindFileByNametsq(const char* name);
int IsFileIndexValidtsq(uint8_t index);
uint8_t GetFileCounttsq(void);
void SetCurrentFiletsq(filetsq* file);
filetsq* GetCurrentFiletsq(void);
void SetCurrentFileByIndextsq(uint8_t index);
uint8_t GetCurrentFileIndextsq(void);
void SetCurrentStreamtsq(FILE* stream);
FILE* GetCurrentStreamtsq(void);
void SetCurrentFileNametsq(const char* name);
const char* GetCurrentFileNametsq(void);
int32_t GetFilePositiontsq(void);
void SetFilePositiontsq(int32_t offset);
void NewFileRecordtsq(filetsq** holder);
filetsq* OpenFiletsq(const char* name, const char* mode);
void CloseFiletsq(filetsq* file);
void CloseAllFilestsq(void);

/* ---- values of the file format ---- */

typedef struct pointtsq
{
    float x, y, z;
} pointtsq;

typedef struct texverttsq
{
    float u, v;
} texverttsq;

typedef struct facetsq
{
    uint16_t v1, v2, v3, flag;
} facetsq;

typedef struct trackheadertsq
{
    uint32_t flags; /* 16 bits in the file */
    uint32_t nu1, nu2;
    uint32_t keycount;
} trackheadertsq;

/* Spline flag bits of a key header, each adding one float in the file. */
enum
{
    KEY_USE_TENS = 0x01,
    KEY_USE_CONT = 0x02,
    KEY_USE_BIAS = 0x04,
    KEY_USE_EASE_TO = 0x08,
    KEY_USE_EASE_FROM = 0x10
};

typedef struct keyheadertsq
{
    uint32_t time;
    uint32_t rflags; /* 16 bits in the file */
    float tension, continuity, bias, easeto, easefrom;
} keyheadertsq;

void WordToFiletsq(void* bytes, uint16_t value);
uint16_t WordFromFiletsq(const void* bytes);
void DWordToFiletsq(void* bytes, uint32_t value);
uint32_t DWordFromFiletsq(const void* bytes);
void FloatToFiletsq(void* bytes, float value);
float FloatFromFiletsq(const void* bytes);
void DoubleToFiletsq(void* bytes, double value);
double DoubleFromFiletsq(const void* bytes);

int8_t ReadBytetsq(void);
uint8_t ReadUBytetsq(void);
int16_t ReadWordtsq(void);
uint16_t ReadUWordtsq(void);
int32_t ReadDWordtsq(void);
uint32_t ReadUDWordtsq(void);
float ReadFloattsq(void);
double ReadDoubletsq(void);
void WriteBytetsq(int8_t value);
void WriteUBytetsq(uint8_t value);
void WriteWordtsq(int16_t value);
void WriteUWordtsq(uint16_t value);
void WriteDWordtsq(int32_t value);
void WriteUDWordtsq(uint32_t value);
void WriteFloattsq(float value);
void WriteDoubletsq(double value);

void ReadPointtsq(pointtsq* point);
void WritePointtsq(const pointtsq* point);
void ReadTexVerttsq(texverttsq* texvert);
void WriteTexVerttsq(const texverttsq* texvert);
void ReadFacetsq(facetsq* face);
void WriteFacetsq(const facetsq* face);
void ReadTrackHeadertsq(trackheadertsq* header);
void WriteTrackHeadertsq(const trackheadertsq* header);
void ReadKeyHeadertsq(keyheadertsq* key);
void WriteKeyHeadertsq(const keyheadertsq* key);
uint32_t KeyHeaderSizetsq(uint32_t flags); /* bytes of a key header with these flags in the file */
void ReadVoidtsq(uint32_t count, void* buffer);
void WriteVoidtsq(uint32_t count, const void* buffer);
void SkipBytestsq(uint32_t count);

void WriteStringtsq(const char* text);
void WriteFixedStringtsq(const char* text, uint32_t width);
/* The buffer holds `limit` bytes; it is always terminated, also after a failure. */
void ReadStringtsq(char* buffer, uint32_t limit);
void ReadStringDuptsq(char** holder, uint32_t maxchars);
void ReadFixedStringtsq(char* buffer, uint32_t width);
void ReadFixedStringDuptsq(char** holder, uint32_t maxchars);

/* ---- chunk tree ---- */

typedef struct chunktsq
{
    uint32_t tag;
    uint32_t size;     /* whole chunk, header included, as read or last written; 0 until written */
    int32_t position;  /* offset of the header in the read file */
    void* data;        /* the tag's record, owned */
    struct chunktsq* sibling;
    struct chunktsq* children; /* owned */
    uint8_t readindex;  /* file the data is read from; TSQ_NO_FILE for a node in memory only */
    uint8_t writeindex; /* file last written to; TSQ_NO_FILE when none */
} chunktsq;

/* Trees read from a file nest at most this deep; deeper files are refused with
   ERR_INVALID_CHUNK, and the recursive operations refuse deeper trees the same way. */
#define TSQ_MAX_DEPTH 64

typedef struct chunklistentrytsq
{
    char* name;       /* owned copy */
    chunktsq* chunk;  /* not owned */
} chunklistentrytsq;

typedef struct chunklisttsq
{
    uint32_t count;
    chunklistentrytsq* list;
    uint32_t capacity; /* entries the list has room for */
    /* Positions + 1 of the first entry of each name, hashed, 0 where free (slotcount, a power of
       two, at least twice the count); made at the first lookup of a long list. */
    uint32_t* slots;
    uint32_t slotcount;
} chunklisttsq;

typedef struct namelisttsq
{
    uint32_t count;
    uint32_t capacity;
    char** list; /* owned copies */
} namelisttsq;

void InitChunktsq(chunktsq** holder);
void InitChunkAstsq(chunktsq** holder, uint32_t tag);
void* InitChunkAndDatatsq(chunktsq** holder, uint32_t tag);
void AddChildtsq(chunktsq* parent, chunktsq* child);
void AddChildOrderedtsq(chunktsq* parent, chunktsq* child);
int GetChunkRanktsq(uint32_t tag);
void FindChunktsq(chunktsq* node, uint32_t tag, chunktsq** out);
void FindNextChunktsq(chunktsq* node, uint32_t tag, chunktsq** out);
void ReplaceOrAddChildtsq(chunktsq* parent, uint32_t tag, chunktsq** out);
void CopyChunktsq(chunktsq* source, chunktsq** holder);
void ClearChunktsq(chunktsq* node);
void ReleaseChunktsq(chunktsq** holder);
void ReleaseChunkSiblingstsq(chunktsq** holder);

void* InitChunkDatatsq(chunktsq* node);
void* ReadChunkDatatsq(chunktsq* node);
void WriteChunkDatatsq(chunktsq* node);
void CopyChunkDatatsq(const chunktsq* source, chunktsq* target);
void FreeChunkDatatsq(chunktsq* node);
void FreeFileChunkDatatsq(chunktsq* node);
void ReadAllChunkDatatsq(chunktsq* node);
int32_t ChunkWordSumtsq(chunktsq* node);

void InitChunkListtsq(chunklisttsq** holder, uint32_t count);
void ReleaseChunkListtsq(chunklisttsq** holder);
/* Appends an entry (the list takes the name); 0, the name freed, when there is no memory. */
int AppendChunkListtsq(chunklisttsq* list, chunktsq* chunk, char* name);
/* The chunk of the first entry of the name, or null. */
chunktsq* FindChunkListtsq(chunklisttsq* list, const char* name);
void InitNameListtsq(namelisttsq** holder, uint32_t count);
void ReleaseNameListtsq(namelisttsq** holder);
void AddToNameListtsq(namelisttsq** holder, const char* text);

void SeekChildtsq(chunktsq* node);
void ReadHeadertsq(chunktsq* node, uint32_t* length);
void WriteHeadertsq(uint32_t tag, uint32_t length);
void FinishHeadertsq(int32_t start, int32_t end);

/* ---- chunk records ---- */

/* One-value records */
typedef struct { int32_t value; } longtsq;      /* M3D_VERSION, MESH_VERSION, SHADOW_RANGE, KFCURTIME */
typedef struct { int16_t value; } shorttsq;     /* INT_PERCENTAGE, SHADOW_MAP_SIZE, SHADOW_SAMPLES,
                                                   MAT_SHADING, MAT_BUMP_PERCENT, NODE_ID */
typedef struct { uint16_t value; } ushorttsq;   /* MAT_MAP_TILING */
typedef struct { uint8_t value; } bytetsq;      /* MESH_COLOR */
typedef struct { float value; } floattsq;       /* FLOAT_PERCENTAGE, MASTER_SCALE, V_GRADIENT, the
                                                   shadow biases and filter, RAY_BIAS, DL_ values,
                                                   MAT_WIRESIZE, MAT_MAP_ values, MORPH_SMOOTH */
typedef struct { char* text; } stringtsq;       /* names, map names, XDATA strings, PARENT_NAME;
                                                   O_CONSTS, N_DIRECT_LIGHT and PIVOT hold a pointtsq */
typedef struct { float red, green, blue; } colorftsq;        /* COLOR_F, LIN_COLOR_F */
typedef struct { uint8_t red, green, blue; } color24tsq;     /* COLOR_24, LIN_COLOR_24, MAT_MAP_COL1 ... */

typedef struct { float nearplane, neardim, farplane, fardim; } fogtsq; /* FOG, DISTANCE_CUE */
typedef struct { float zmin, zmax, density; uint32_t type; } layerfogtsq;
typedef struct { pointtsq target; float width; } viewtsq;              /* VIEW_TOP ... VIEW_BACK */
typedef struct { pointtsq target; float width, horang, verang, backang; } viewusertsq;

typedef struct { uint32_t count; pointtsq* points; } pointarraytsq;
typedef struct { uint32_t count; int16_t* flags; } pointflagarraytsq;
typedef struct { uint32_t count; facetsq* faces; } facearraytsq;
typedef struct { char* name; uint32_t count; uint16_t* faces; } msmatgrouptsq; /* faces null when 0 */
typedef struct { uint32_t count; texverttsq* texverts; } texvertstsq;
typedef struct { uint32_t count; uint32_t* groups; } smoothgrouptsq; /* count at most 65535 */
typedef struct { float xmatrix[12]; } meshmatrixtsq;
typedef struct
{
    uint16_t maptype;
    float xtiling, ytiling;
    pointtsq iconpos;
    float iconscaling;
    float xmatrix[12];
    float iconwidth, iconheight, cyliconheight;
} meshtextureinfotsq;
typedef struct { char* names[6]; } boxmaptsq;
typedef struct { uint32_t length; uint8_t* bytes; } rawblocktsq; /* PROC_DATA, XDATA_ENTRY, MAT_SXP_ */

typedef struct { pointtsq target; float hotspot, falloff; } dlspotlighttsq;
typedef struct { float bias, filter; int16_t mapsize; } localshadow2tsq;
typedef struct { pointtsq position, target; float bank, focal; } ncameratsq;
typedef struct { float nearplane, farplane; } camrangestsq;

typedef struct { int16_t values[7]; } viewportlayouttsq;
typedef struct
{
    int16_t values[7];
    float zoom;
    pointtsq center;
    float horang, verang;
    char* camname; /* a fixed field of 11 bytes in the file */
} viewportdatatsq;
typedef struct { uint16_t values[4]; } viewportsizetsq;
typedef struct { int8_t shadelevel, antialias; int16_t flags; uint32_t mapsize, frameinterval; } acubictsq;

typedef struct { int16_t revision; char* filename; int32_t animlength; } kfhdrtsq;
typedef struct { int32_t first, last; } kfsegtsq;
typedef struct { char* name; uint16_t flags1, flags2; int16_t parentindex; } nodehdrtsq;
typedef struct { pointtsq min, max; } boundboxtsq;

/* A track: its header, keycount key headers and (not for HIDE_TRACK_TAG) keycount values of
   KeyValueSizetsq(tag) bytes each. A MORPH_TRACK_TAG value is a text of at most 9 characters in a
   13-byte field. */
typedef struct
{
    trackheadertsq header;
    keyheadertsq* keys;
    void* values;
} kftracktsq;
uint32_t KeyValueSizetsq(uint32_t tag);

/* ---- database ---- */

enum
{
    DB_NONE = 0,
    DB_MESH_FILE = 1,
    DB_PROJECT_FILE = 2,
    DB_MATERIAL_FILE = 3
};

/* The position in a list of the chunk that is the `seen`-th (from 0) of its kind. */
typedef struct listcursortsq
{
    uint8_t set;
    uint32_t kind;
    int32_t seen;
    uint32_t at;
} listcursortsq;

typedef struct databasetsq
{
    chunktsq* root;
    uint8_t objectsstale;
    uint8_t materialsstale;
    uint8_t nodesstale;
    chunklisttsq* objectlist;
    chunklisttsq* materiallist;
    chunklisttsq* nodelist;
    /* Where the last lookup by kind and index found its chunk in the object and node lists, so
       that a walk over them in order reads each list once; forgotten when the list is rebuilt. */
    listcursortsq objectcursor;
    listcursortsq nodecursor;
    /* The node list's positions sorted by tag, name and position, and for each kind of node
       whether the first one in the keyframer section is one of the list's (1) or not (2); made
       on the first lookup by name, dropped with the list. */
    chunktsq* nodesunder; /* the keyframer section the node list was built from */
    uint32_t* nodesbyname;
    uint32_t nodesindexed;
    uint8_t firstlisted[8];
    /* The section whose direct children the object and material lists hold (null when a list
       holds others too): a chunk added there is appended to the list rather than the list rebuilt. */
    chunktsq* objectsunder;
    chunktsq* materialsunder;
} databasetsq;

/* The keyframer's steps that the database runs: the hierarchy load step after reading, the save
   step before writing and the release level on creating and writing. They are the keyframer's own
   (ParentIdsToNamestsq, ParentNamesToIdstsq, PutDatabaseReleasetsq) unless others are set;
   SetKeyframerStepstsq(NULL) sets them back. */
typedef struct kfstepstsq
{
    void (*load)(databasetsq* db);
    void (*save)(databasetsq* db);
    void (*putrelease)(databasetsq* db, int level);
} kfstepstsq;
void SetKeyframerStepstsq(const kfstepstsq* steps);

void InitDatabasetsq(databasetsq** holder);
void ReleaseDatabasetsq(databasetsq** holder);
void CreateNewDatabasetsq(databasetsq* db, int kind);
int GetDatabaseKindtsq(const databasetsq* db);
void ReadDatabasetsq(filetsq* file, databasetsq* db);
void WriteDatabasetsq(filetsq* file, databasetsq* db);
void CopyDatabasetsq(databasetsq* source, databasetsq* destination);
void LoadDatabaseDatatsq(databasetsq* db);

void UpdateObjectListtsq(databasetsq* db);
void FindNamedObjecttsq(databasetsq* db, const char* name, chunktsq** out);
chunktsq* FindNamedObjectByTagtsq(databasetsq* db, int tag, int index);
void MarkObjectListStaletsq(databasetsq* db);
void UpdateMaterialListtsq(databasetsq* db);
void FindMaterialEntrytsq(databasetsq* db, const char* name, chunktsq** out);
chunktsq* GetMaterialEntryByIndextsq(databasetsq* db, uint32_t index);
void MarkMaterialListStaletsq(databasetsq* db);
void UpdateNodeListtsq(databasetsq* db);
chunktsq* FindNodetsq(databasetsq* db, const char* name, int tag);
chunktsq* FindNodeByIndextsq(databasetsq* db, int index, int tag);
void MarkNodeListStaletsq(databasetsq* db);

void DeleteObjectByIndextsq(databasetsq* db, int tag, int index);
void DeleteObjectByNametsq(databasetsq* db, const char* name);
void CopyObjectByIndextsq(databasetsq* destination, databasetsq* source, int tag, int index);
void CopyObjectByNametsq(databasetsq* destination, databasetsq* source, const char* name);
void DeleteNodeByIndextsq(databasetsq* db, int index, int tag);
void DeleteNodeByNametsq(databasetsq* db, const char* name, int tag);
void CopyNodeByIndextsq(databasetsq* destination, databasetsq* source, int index, int tag);
void CopyNodeByNametsq(databasetsq* destination, databasetsq* source, const char* name, int tag);

/* ---- mesh settings ---- */

typedef struct meshsettingstsq
{
    float masterscale;      /* MASTER_SCALE, 1.0 */
    int32_t reserved;       /* neither set, read nor written */
    float shadowbias;       /* LO_SHADOW_BIAS, 1.0 */
    float raytracebias;     /* RAY_BIAS, 1.0 */
    int16_t shadowmapsize;  /* SHADOW_MAP_SIZE, 512 */
    float shadowfilter;     /* SHADOW_FILTER, 3.0 */
    colorftsq ambientlight; /* AMBIENT_LIGHT's colour, 0.39216 each */
    pointtsq constructionplane; /* O_CONSTS, 0 */
} meshsettingstsq;

void InitMeshSettingstsq(meshsettingstsq** holder);
void ReleaseMeshSettingstsq(meshsettingstsq** holder);
void GetMeshSettingstsq(databasetsq* db, meshsettingstsq** holder);
void PutMeshSettingstsq(databasetsq* db, const meshsettingstsq* settings);
void CopyMeshSettingstsq(databasetsq* destination, databasetsq* source);

/* ---- background ---- */

enum
{
    BGND_NONE = 0,
    BGND_SOLID = 1,
    BGND_GRADIENT = 2,
    BGND_BITMAP = 3
};

typedef struct backgroundtsq
{
    char* bitmap; /* BIT_MAP, owned, at most 12 characters; null by default */
    colorftsq solid;
    float gradientvalue; /* 0.5 */
    colorftsq gradientcolor1, gradientcolor2, gradientcolor3;
    int32_t bgndtype; /* BGND_ */
} backgroundtsq;

void InitBackgroundtsq(backgroundtsq** holder);
void ReleaseBackgroundtsq(backgroundtsq** holder);
void GetBackgroundtsq(databasetsq* db, backgroundtsq** holder);
void PutBackgroundtsq(databasetsq* db, const backgroundtsq* background);
void CopyBackgroundtsq(databasetsq* destination, databasetsq* source);

/* ---- mesh objects ---- */

typedef struct matgrouptsq
{
    char name[17];
    uint16_t facecount;
    uint16_t* faces; /* owned */
} matgrouptsq;

/* Array selectors of InitMeshtsq, AllocMeshArraystsq and FreeMeshArraystsq. */
enum
{
    MESH_VERTICES = 0x01,
    MESH_TEXVERTS = 0x02,
    MESH_FACES = 0x04,
    MESH_MATGROUPS = 0x08,
    MESH_SMOOTHING = 0x10,
    MESH_PROCDATA = 0x20,
    MESH_VERTEXFLAGS = 0x40
};

typedef struct meshtsq
{
    char name[11];
    uint8_t hidden, vislofter, matte, doesntcast, fast, dontrcvshadow, frozen;
    uint16_t vertexcount;
    pointtsq* vertices;
    uint16_t vertexflagcount;
    uint16_t* vertexflags;
    uint16_t texvertcount;
    texverttsq* texverts;
    uint8_t mapinfo;
    uint32_t maptype;
    float mapparams[6];
    float mapmatrix[12];
    float mapsizes[3];
    float matrix[12];
    uint16_t facecount;
    facetsq* faces;
    uint32_t* smoothing;
    uint32_t smoothingcount; /* words in `smoothing`: a file may hold fewer than faces */
    uint8_t useboxmap;
    char boxmap[6][17];
    uint8_t meshcolor;
    uint16_t matgroupcount;
    matgrouptsq* matgroups;
    uint8_t procedural;
    uint32_t procsize;
    char procname[16];
    uint8_t* procdata;
    /* Kept by the toolkit: the element counts the seven arrays are allocated for, in the order
       of the selector bits, so that resizing can set new elements and free dropped groups. */
    uint32_t allocated[7];
} meshtsq;

void InitMeshtsq(meshtsq** holder, uint16_t vertexcount, uint16_t facecount, uint32_t flags);
void AllocMeshArraystsq(meshtsq* mesh, uint32_t flags);
void AllocMatGroupFacestsq(meshtsq* mesh, uint16_t group, uint16_t count);
void FreeMeshArraystsq(meshtsq* mesh, uint32_t flags);
void ReleaseMeshtsq(meshtsq** holder);
uint32_t GetMeshCounttsq(databasetsq* db);
void GetMeshNameListtsq(databasetsq* db, namelisttsq** holder);
void GetMeshByIndextsq(databasetsq* db, uint32_t index, meshtsq** holder);
void GetMeshByNametsq(databasetsq* db, const char* name, meshtsq** holder);
void PutMeshtsq(databasetsq* db, const meshtsq* mesh);
void ReadMeshtsq(chunktsq* object, meshtsq** holder);
uint16_t CountMatGroupstsq(chunktsq* chunk);
void DeleteMeshByNametsq(databasetsq* db, const char* name);
void DeleteMeshByIndextsq(databasetsq* db, uint32_t index);
void CopyMeshByIndextsq(databasetsq* destination, databasetsq* source, uint32_t index);
void CopyMeshByNametsq(databasetsq* destination, databasetsq* source, const char* name);

/* ---- materials ---- */

typedef struct texturemaptsq
{
    char name[17]; /* in use when not empty; up to 16 characters as the chunk holds */
    float percent; /* 0 to 1 */
    int32_t tiling; /* 1, 2 or 3 */
    uint8_t flags0100;
    int32_t flags0020;
    float blur;
    uint8_t flags0002;
    uint8_t flags0008;
    float uscale, vscale, uoffset, voffset, angle;
    int32_t colormode; /* 0 to 4 */
    colorftsq col1, col2, rcol, gcol, bcol;
    uint32_t sxpsize;
    uint8_t* sxpdata; /* owned */
} texturemaptsq;

typedef struct materialtsq
{
    char name[17];
    colorftsq ambient, diffuse, specular;
    float shininess, shin2pct, refblur, transparency;
    float xpfall; /* negative with MAT_XPFALLIN */
    float selfilpct;
    float wiresize; /* 1.0 */
    int32_t shading; /* 3 */
    uint8_t userefblur, usexpfall, twoside, selfillum, additive, wire, wireabs, facemap, phongsoft;
    texturemaptsq texmap, texmask, tex2map, tex2mask, opacmap, opacmask, bumpmap, bumpmask, specmap, specmask,
        shinmap, shinmask, selfimap, selfimask, reflmap;
    uint8_t acubic, acubicflag08, acubicflag10;
    int32_t acubicvalue1; /* 100 */
    int32_t acubicvalue2; /* 1 */
    texturemaptsq reflmask;
} materialtsq;

void InitMaterialtsq(materialtsq** holder);
void ReleaseMaterialtsq(materialtsq** holder);
uint32_t GetMaterialCounttsq(databasetsq* db);
void GetMaterialNameListtsq(databasetsq* db, namelisttsq** holder);
void GetMaterialByIndextsq(databasetsq* db, uint32_t index, materialtsq** holder);
void GetMaterialByNametsq(databasetsq* db, const char* name, materialtsq** holder);
void PutMaterialtsq(databasetsq* db, const materialtsq* material);
void DeleteMaterialByIndextsq(databasetsq* db, uint32_t index);
void DeleteMaterialByNametsq(databasetsq* db, const char* name);
void CopyMaterialByIndextsq(databasetsq* destination, databasetsq* source, uint32_t index);
void CopyMaterialByNametsq(databasetsq* destination, databasetsq* source, const char* name);
void ReadMaterialEntrytsq(chunktsq* entry, materialtsq** holder);
void ReadTextureMaptsq(chunktsq* mapchunk, texturemaptsq* map);
void WriteTextureMaptsq(chunktsq* mapchunk, const texturemaptsq* map);
float ReadPercentagetsq(chunktsq* chunk);

/* ---- cameras ---- */

typedef struct cameratsq
{
    char name[11];
    pointtsq pos;    /* 0, 0, 0 */
    pointtsq target; /* 1, 1, 1 */
    float roll;      /* 0 */
    float fov;       /* 45: 2400 / the file's lens */
    uint8_t showcone;
    float nearrange; /* 10 */
    float farrange;  /* 1000 */
} cameratsq;

void InitCameratsq(cameratsq** holder);
void ReleaseCameratsq(cameratsq** holder);
uint32_t GetCameraCounttsq(databasetsq* db);
void GetCameraNameListtsq(databasetsq* db, namelisttsq** holder);
void GetCameraByIndextsq(databasetsq* db, uint32_t index, cameratsq** holder);
void GetCameraByNametsq(databasetsq* db, const char* name, cameratsq** holder);
void PutCameratsq(databasetsq* db, const cameratsq* camera);
void ReadCameratsq(chunktsq* object, cameratsq** holder);
void DeleteCameraByNametsq(databasetsq* db, const char* name);
void DeleteCameraByIndextsq(databasetsq* db, uint32_t index);
void CopyCameraByIndextsq(databasetsq* destination, databasetsq* source, uint32_t index);
void CopyCameraByNametsq(databasetsq* destination, databasetsq* source, const char* name);

/* ---- lights ---- */

typedef struct spotlighttsq
{
    pointtsq target;   /* 1, 1, 1 */
    float innercone;   /* 44 */
    float outercone;   /* 45 */
    float roll;        /* 0 */
    float aspect;      /* 1 */
    uint8_t shadowed;
    int32_t rayshad;
    uint8_t localshadow;
    float localshadowbias;      /* 1 */
    float localshadowfilter;    /* 3 */
    int16_t localshadowmapsize; /* 512 */
    float raybias;              /* 1 */
    int32_t rectangular;
    uint8_t seecone, overshoot, projector;
    char* projectorname; /* owned, at most 12 characters */
} spotlighttsq;

typedef struct lighttsq
{
    char name[11];
    pointtsq pos;
    colorftsq color;  /* 0.708852 each */
    float multiplier; /* 1 */
    uint8_t off, attenuate;
    float innerrange; /* 10 */
    float outerrange; /* 100 */
    namelisttsq* exclude; /* owned */
    spotlighttsq* spot;   /* owned; null for an omni light */
} lighttsq;

void InitOmnilighttsq(lighttsq** holder);
void InitSpotlighttsq(lighttsq** holder);
void ReleaseLighttsq(lighttsq** holder);
uint32_t GetOmnilightCounttsq(databasetsq* db);
uint32_t GetSpotlightCounttsq(databasetsq* db);
void GetOmnilightNameListtsq(databasetsq* db, namelisttsq** holder);
void GetSpotlightNameListtsq(databasetsq* db, namelisttsq** holder);
void GetOmnilightByIndextsq(databasetsq* db, uint32_t index, lighttsq** holder);
void GetSpotlightByIndextsq(databasetsq* db, uint32_t index, lighttsq** holder);
void GetOmnilightByNametsq(databasetsq* db, const char* name, lighttsq** holder);
void GetSpotlightByNametsq(databasetsq* db, const char* name, lighttsq** holder);
void PutOmnilighttsq(databasetsq* db, const lighttsq* light);
void PutSpotlighttsq(databasetsq* db, const lighttsq* light);
void ReadLighttsq(chunktsq* object, lighttsq** holder);
void DeleteOmnilightByNametsq(databasetsq* db, const char* name);
void DeleteSpotlightByNametsq(databasetsq* db, const char* name);
void DeleteOmnilightByIndextsq(databasetsq* db, uint32_t index);
void DeleteSpotlightByIndextsq(databasetsq* db, uint32_t index);
void CopyOmnilightByIndextsq(databasetsq* destination, databasetsq* source, uint32_t index);
void CopySpotlightByIndextsq(databasetsq* destination, databasetsq* source, uint32_t index);
void CopyOmnilightByNametsq(databasetsq* destination, databasetsq* source, const char* name);
void CopySpotlightByNametsq(databasetsq* destination, databasetsq* source, const char* name);

/* ---- keyframer: tracks, nodes, hierarchy, settings, release levels, motion ---- */

#define TSQ_NODE_NAME_SIZE 11   /* a node or instance name: at most 10 characters */
#define TSQ_PARENT_NAME_SIZE 22 /* a parent reference: name, full stop, instance name */
#define TSQ_MORPH_NAME_SIZE 13  /* a MORPH_TRACK_TAG value: at most 9 characters in the file */

/* One track of a motion record: count keys and count values of the track kind's shape
   (KeyValueSizetsq bytes: pointtsq, kfrotationtsq, float, colorftsq or kfmorphnametsq); values is
   null in a hide group. The arrays are owned by the record. */
typedef struct kftrackgrouptsq
{
    uint32_t count;
    uint16_t flags;
    keyheadertsq* keys;
    void* values;
} kftrackgrouptsq;

typedef struct { float angle, x, y, z; } kfrotationtsq; /* radians about an axis */
typedef struct { char name[TSQ_MORPH_NAME_SIZE]; } kfmorphnametsq;

void AddPosTracktsq(uint32_t count, uint16_t flags, const keyheadertsq* keys, const pointtsq* values,
                    chunktsq* node);
void AddColorTracktsq(uint32_t count, uint16_t flags, const keyheadertsq* keys, const colorftsq* values,
                      chunktsq* node);
/* Makes no check of the count or the arrays: callers do. */
void AddRollTracktsq(uint32_t count, uint16_t flags, const keyheadertsq* keys, const float* values,
                     chunktsq* node);

/* Node chunks */
int IsNodeTagtsq(uint32_t tag);
void GetKfDatatsq(chunktsq* root, chunktsq** out);
chunktsq* AddNodeTagtsq(int tag, chunktsq* kfdata);
void AddNodeIdtsq(chunktsq* node);
void AddNodeHeadertsq(const char* name, uint16_t flags1, uint16_t flags2, const char* parent, chunktsq* node);
void AddParentNametsq(chunktsq* chunk, const char* name);
/* The buffer holds `size` bytes and is always terminated; a name that does not fit leaves it
   empty and raises ERR_STRING_TOO_LONG. */
void GetParentNametsq(chunktsq* chunk, char* buffer, size_t size);
chunktsq* AddTargetNodetsq(const char* targetparent, uint32_t count, uint16_t flags, const keyheadertsq* keys,
                           const pointtsq* values, const char* name, uint16_t flags1, uint16_t flags2,
                           int camera, chunktsq* kfdata);
void FindNodeTagByNametsq(databasetsq* db, const char* name, int tag, chunktsq** out);
uint32_t GetNodeCountByTagtsq(databasetsq* db, int tag);
void GetNodeNameListByTagtsq(databasetsq* db, int tag, namelisttsq** holder);

/* Hierarchy: in a file a node names its parent by id, in memory by a PARENT_NAME text. */
typedef struct hiernodetsq
{
    int16_t id;
    int32_t tag;
    char* name;     /* owned */
    char* instance; /* owned; null for other than object nodes and objects without one */
    int16_t parent; /* the parent's id, -1 for none */
    struct hiernodetsq* next;
    chunktsq* node; /* the node chunk the entry was made from, not owned */
} hiernodetsq;

void ParentIdsToNamestsq(databasetsq* db); /* run after a database is read */
void ParentNamesToIdstsq(databasetsq* db); /* run before a database is written */
/* Builds the hierarchy list of the database's KFDATA for the prints; ReleaseHierListtsq ends it. */
void BuildHierListtsq(databasetsq* db);
hiernodetsq* GetHierListtsq(void);
void PrintHierListtsq(FILE* stream);
void PrintHierTreetsq(FILE* stream);
void PrintHierSubtreetsq(FILE* stream, hiernodetsq* entry, int depth);
void ReleaseHierListtsq(void);
/* Parent links the last hierarchy pass refused because they named the node itself or closed a
   cycle of ids: such a node is kept at the top of the hierarchy. */
uint32_t GetHierarchyFaultCounttsq(void);

/* Keyframe settings and release levels */
typedef struct kfsegmenttsq
{
    uint8_t use;
    int32_t first, last;
} kfsegmenttsq;

typedef struct kfsetstsq
{
    int32_t animlength;
    int32_t curframe;
    kfsegmenttsq segment;
} kfsetstsq;

void InitKfSetstsq(kfsetstsq** holder);
void ReleaseKfSetstsq(kfsetstsq** holder);
void GetKfSetstsq(databasetsq* db, kfsetstsq** holder);
void PutKfSetstsq(databasetsq* db, const kfsetstsq* sets);
void CopyKfSetstsq(databasetsq* destination, databasetsq* source);

int GetM3dReleasetsq(databasetsq* db);
void PutM3dReleasetsq(databasetsq* db, int level);
int GetMeshReleasetsq(databasetsq* db);
void PutMeshReleasetsq(databasetsq* db, int level);
int GetKfReleasetsq(databasetsq* db);
void PutKfReleasetsq(databasetsq* db, int level);
int GetDatabaseReleasetsq(databasetsq* db);
void PutDatabaseReleasetsq(databasetsq* db, int level);

/* Motion records */
typedef struct kfmeshtsq
{
    char name[TSQ_NODE_NAME_SIZE];
    char parent[TSQ_PARENT_NAME_SIZE];
    uint16_t flags1, flags2; /* flags2 bit 0: the node has a morph smoothing angle */
    pointtsq pivot;
    char instance[TSQ_NODE_NAME_SIZE];
    pointtsq boxmin, boxmax;
    kftrackgrouptsq pos, rot, scale, morph, hide;
    float morphsmooth;
} kfmeshtsq;

typedef struct kfomnitsq
{
    char name[TSQ_NODE_NAME_SIZE];
    char parent[TSQ_PARENT_NAME_SIZE];
    uint16_t flags1, flags2;
    kftrackgrouptsq pos, color;
} kfomnitsq;

typedef struct kfspottsq
{
    char name[TSQ_NODE_NAME_SIZE];
    char parent[TSQ_PARENT_NAME_SIZE];
    uint16_t flags1, flags2;
    kftrackgrouptsq pos, color, hot, fall, roll;
    char tparent[TSQ_PARENT_NAME_SIZE];
    kftrackgrouptsq tpos;
    uint16_t tflags1, tflags2;
} kfspottsq;

typedef struct kfcameratsq
{
    char name[TSQ_NODE_NAME_SIZE];
    char parent[TSQ_PARENT_NAME_SIZE];
    uint16_t flags1, flags2;
    kftrackgrouptsq pos, fov, roll;
    char tparent[TSQ_PARENT_NAME_SIZE];
    kftrackgrouptsq tpos;
    uint16_t tflags1, tflags2;
} kfcameratsq;

void InitObjectMotiontsq(kfmeshtsq** holder, uint32_t poscount, uint32_t rotcount, uint32_t scalecount,
                         uint32_t morphcount, uint32_t hidecount);
void ReleaseObjectMotiontsq(kfmeshtsq** holder);
uint32_t GetObjectMotionCounttsq(databasetsq* db);
void GetObjectMotionNameListtsq(databasetsq* db, namelisttsq** holder);
void GetObjectMotiontsq(chunktsq* node, kfmeshtsq** holder);
void GetObjectMotionByNametsq(databasetsq* db, const char* name, kfmeshtsq** holder);
void GetObjectMotionByIndextsq(databasetsq* db, uint32_t index, kfmeshtsq** holder);
void PutObjectMotiontsq(databasetsq* db, const kfmeshtsq* motion);
void DeleteObjectMotionByIndextsq(databasetsq* db, uint32_t index);
void DeleteObjectMotionByNametsq(databasetsq* db, const char* name);
void CopyObjectMotionByIndextsq(databasetsq* destination, databasetsq* source, uint32_t index);
void CopyObjectMotionByNametsq(databasetsq* destination, databasetsq* source, const char* name);

void InitOmnilightMotiontsq(kfomnitsq** holder, uint32_t poscount, uint32_t colorcount);
void ReleaseOmnilightMotiontsq(kfomnitsq** holder);
uint32_t GetOmnilightMotionCounttsq(databasetsq* db);
void GetOmnilightMotionNameListtsq(databasetsq* db, namelisttsq** holder);
void GetOmnilightMotiontsq(chunktsq* node, kfomnitsq** holder);
void GetOmnilightMotionByNametsq(databasetsq* db, const char* name, kfomnitsq** holder);
void GetOmnilightMotionByIndextsq(databasetsq* db, uint32_t index, kfomnitsq** holder);
void PutOmnilightMotiontsq(databasetsq* db, const kfomnitsq* motion);
void DeleteOmnilightMotionByIndextsq(databasetsq* db, uint32_t index);
void DeleteOmnilightMotionByNametsq(databasetsq* db, const char* name);
void CopyOmnilightMotionByIndextsq(databasetsq* destination, databasetsq* source, uint32_t index);
void CopyOmnilightMotionByNametsq(databasetsq* destination, databasetsq* source, const char* name);

void InitSpotlightMotiontsq(kfspottsq** holder, uint32_t poscount, uint32_t colorcount, uint32_t hotcount,
                            uint32_t fallcount, uint32_t rollcount, uint32_t targetcount);
void ReleaseSpotlightMotiontsq(kfspottsq** holder);
uint32_t GetSpotlightMotionCounttsq(databasetsq* db);
void GetSpotlightMotionNameListtsq(databasetsq* db, namelisttsq** holder);
void GetSpotlightMotiontsq(chunktsq* spot, chunktsq* target, kfspottsq** holder);
void GetSpotlightMotionByNametsq(databasetsq* db, const char* name, kfspottsq** holder);
void GetSpotlightMotionByIndextsq(databasetsq* db, uint32_t index, kfspottsq** holder);
void PutSpotlightMotiontsq(databasetsq* db, const kfspottsq* motion);
void DeleteSpotlightMotionByIndextsq(databasetsq* db, uint32_t index);
void DeleteSpotlightMotionByNametsq(databasetsq* db, const char* name);
void CopySpotlightMotionByIndextsq(databasetsq* destination, databasetsq* source, uint32_t index);
void CopySpotlightMotionByNametsq(databasetsq* destination, databasetsq* source, const char* name);

void InitCameraMotiontsq(kfcameratsq** holder, uint32_t poscount, uint32_t fovcount, uint32_t rollcount,
                         uint32_t targetcount);
void ReleaseCameraMotiontsq(kfcameratsq** holder);
uint32_t GetCameraMotionCounttsq(databasetsq* db);
void GetCameraMotionNameListtsq(databasetsq* db, namelisttsq** holder);
void GetCameraMotiontsq(chunktsq* camera, chunktsq* target, kfcameratsq** holder);
void GetCameraMotionByNametsq(databasetsq* db, const char* name, kfcameratsq** holder);
void GetCameraMotionByIndextsq(databasetsq* db, uint32_t index, kfcameratsq** holder);
void PutCameraMotiontsq(databasetsq* db, const kfcameratsq* motion);
void DeleteCameraMotionByIndextsq(databasetsq* db, uint32_t index);
void DeleteCameraMotionByNametsq(databasetsq* db, const char* name);
void CopyCameraMotionByIndextsq(databasetsq* destination, databasetsq* source, uint32_t index);
void CopyCameraMotionByNametsq(databasetsq* destination, databasetsq* source, const char* name);

/* ---- catalogue and dump ---- */

const char* ChunkTagToStringtsq(uint32_t tag);
const char* IndentStringtsq(int depth);
void PrintChunkHeadertsq(FILE* stream, const chunktsq* node, int depth);
void PrintKeyHeadertsq(FILE* stream, const keyheadertsq* key, int depth);
/* The headers of a tree, and the key headers of its tracks (data read as needed). */
void DumpChunkTreetsq(FILE* stream, chunktsq* node, int depth);

/* ---- chunk tags ---- */

enum
{
    NULL_CHUNK = 0x0000,
    M3D_VERSION = 0x0002,
    M3D_KFVERSION = 0x0005,
    COLOR_F = 0x0010,
    COLOR_24 = 0x0011,
    LIN_COLOR_24 = 0x0012,
    LIN_COLOR_F = 0x0013,
    INT_PERCENTAGE = 0x0030,
    FLOAT_PERCENTAGE = 0x0031,
    MASTER_SCALE = 0x0100,
    C_SXP_SELFI_MASKDATA = 0x0C3C,
    BIT_MAP = 0x1100,
    USE_BIT_MAP = 0x1101,
    SOLID_BGND = 0x1200,
    USE_SOLID_BGND = 0x1201,
    V_GRADIENT = 0x1300,
    USE_V_GRADIENT = 0x1301,
    LO_SHADOW_BIAS = 0x1400,
    HI_SHADOW_BIAS = 0x1410,
    SHADOW_MAP_SIZE = 0x1420,
    SHADOW_SAMPLES = 0x1430,
    SHADOW_RANGE = 0x1440,
    SHADOW_FILTER = 0x1450,
    RAY_BIAS = 0x1460,
    O_CONSTS = 0x1500,
    AMBIENT_LIGHT = 0x2100,
    FOG = 0x2200,
    USE_FOG = 0x2201,
    FOG_BGND = 0x2210,
    DISTANCE_CUE = 0x2300,
    USE_DISTANCE_CUE = 0x2301,
    LAYER_FOG = 0x2302,
    USE_LAYER_FOG = 0x2303,
    DCUE_BGND = 0x2310,
    SMAGIC = 0x2D2D,
    LMAGIC = 0x2D3D,
    DEFAULT_VIEW = 0x3000,
    VIEW_TOP = 0x3010,
    VIEW_BOTTOM = 0x3020,
    VIEW_LEFT = 0x3030,
    VIEW_RIGHT = 0x3040,
    VIEW_FRONT = 0x3050,
    VIEW_BACK = 0x3060,
    VIEW_USER = 0x3070,
    VIEW_CAMERA = 0x3080,
    VIEW_WINDOW = 0x3090,
    MDATA = 0x3D3D,
    MESH_VERSION = 0x3D3E,
    MLIBMAGIC = 0x3DAA,
    MATMAGIC = 0x3DFF,
    NAMED_OBJECT = 0x4000,
    OBJ_HIDDEN = 0x4010,
    OBJ_VIS_LOFTER = 0x4011,
    OBJ_DOESNT_CAST = 0x4012,
    OBJ_MATTE = 0x4013,
    OBJ_FAST = 0x4014,
    OBJ_PROCEDURAL = 0x4015,
    OBJ_FROZEN = 0x4016,
    OBJ_DONT_RCVSHADOW = 0x4017,
    N_TRI_OBJECT = 0x4100,
    POINT_ARRAY = 0x4110,
    POINT_FLAG_ARRAY = 0x4111,
    FACE_ARRAY = 0x4120,
    MSH_MAT_GROUP = 0x4130,
    OLD_MAT_GROUP = 0x4131,
    TEX_VERTS = 0x4140,
    SMOOTH_GROUP = 0x4150,
    MESH_MATRIX = 0x4160,
    MESH_COLOR = 0x4165,
    MESH_TEXTURE_INFO = 0x4170,
    PROC_NAME = 0x4181,
    PROC_DATA = 0x4182,
    MSH_BOXMAP = 0x4190,
    N_D_L_OLD = 0x4400,
    N_CAM_OLD = 0x4500,
    N_DIRECT_LIGHT = 0x4600,
    DL_SPOTLIGHT = 0x4610,
    DL_OFF = 0x4620,
    DL_ATTENUATE = 0x4625,
    DL_RAYSHAD = 0x4627,
    DL_SHADOWED = 0x4630,
    DL_LOCAL_SHADOW = 0x4640,
    DL_LOCAL_SHADOW2 = 0x4641,
    DL_SEE_CONE = 0x4650,
    DL_SPOT_RECTANGULAR = 0x4651,
    DL_SPOT_OVERSHOOT = 0x4652,
    DL_SPOT_PROJECTOR = 0x4653,
    DL_EXCLUDE = 0x4654,
    DL_RANGE = 0x4655,
    DL_SPOT_ROLL = 0x4656,
    DL_SPOT_ASPECT = 0x4657,
    DL_RAY_BIAS = 0x4658,
    DL_INNER_RANGE = 0x4659,
    DL_OUTER_RANGE = 0x465A,
    DL_MULTIPLIER = 0x465B,
    N_AMBIENT_LIGHT = 0x4680,
    N_CAMERA = 0x4700,
    CAM_SEE_CONE = 0x4710,
    CAM_RANGES = 0x4720,
    M3DMAGIC = 0x4D4D,
    HIERARCHY = 0x4F00,
    PARENT_OBJECT = 0x4F10,
    PIVOT_OBJECT = 0x4F20,
    PIVOT_LIMITS = 0x4F30,
    PIVOT_ORDER = 0x4F40,
    XLATE_RANGE = 0x4F50,
    POLY_2D = 0x5000,
    SHAPE_OK = 0x5010,
    SHAPE_NOT_OK = 0x5011,
    SHAPE_HOOK = 0x5020,
    PATH_3D = 0x6000,
    PATH_MATRIX = 0x6005,
    SHAPE_2D = 0x6010,
    M_SCALE = 0x6020,
    M_TWIST = 0x6030,
    M_TEETER = 0x6040,
    M_FIT = 0x6050,
    M_BEVEL = 0x6060,
    XZ_CURVE = 0x6070,
    YZ_CURVE = 0x6080,
    INTERPCT = 0x6090,
    DEFORM_LIMIT = 0x60A0,
    USE_CONTOUR = 0x6100,
    USE_TWEEN = 0x6110,
    USE_SCALE = 0x6120,
    USE_TWIST = 0x6130,
    USE_TEETER = 0x6140,
    USE_FIT = 0x6150,
    USE_BEVEL = 0x6160,
    VIEWPORT_LAYOUT_OLD = 0x7000,
    VIEWPORT_LAYOUT = 0x7001,
    VIEWPORT_DATA_OLD = 0x7010,
    VIEWPORT_DATA = 0x7011,
    VIEWPORT_DATA_3 = 0x7012,
    VIEWPORT_SIZE = 0x7020,
    NETWORK_VIEW = 0x7030,
    XDATA_SECTION = 0x8000,
    XDATA_ENTRY = 0x8001,
    XDATA_APPNAME = 0x8002,
    XDATA_STRING = 0x8003,
    XDATA_FLOAT = 0x8004,
    XDATA_DOUBLE = 0x8005,
    XDATA_SHORT = 0x8006,
    XDATA_LONG = 0x8007,
    XDATA_VOID = 0x8008,
    XDATA_GROUP = 0x8009,
    XDATA_RFU6 = 0x800A,
    XDATA_RFU5 = 0x800B,
    XDATA_RFU4 = 0x800C,
    XDATA_RFU3 = 0x800D,
    XDATA_RFU2 = 0x800E,
    XDATA_RFU1 = 0x800F,
    PARENT_NAME = 0x80F0,
    MAT_NAME = 0xA000,
    MAT_AMBIENT = 0xA010,
    MAT_DIFFUSE = 0xA020,
    MAT_SPECULAR = 0xA030,
    MAT_SHININESS = 0xA040,
    MAT_SHIN2PCT = 0xA041,
    MAT_SHIN3PCT = 0xA042,
    MAT_TRANSPARENCY = 0xA050,
    MAT_XPFALL = 0xA052,
    MAT_REFBLUR = 0xA053,
    MAT_SELF_ILLUM = 0xA080,
    MAT_TWO_SIDE = 0xA081,
    MAT_DECAL = 0xA082,
    MAT_ADDITIVE = 0xA083,
    MAT_SELF_ILPCT = 0xA084,
    MAT_WIRE = 0xA085,
    MAT_SUPERSMP = 0xA086,
    MAT_WIRESIZE = 0xA087,
    MAT_FACEMAP = 0xA088,
    MAT_XPFALLIN = 0xA08A,
    MAT_PHONGSOFT = 0xA08C,
    MAT_WIREABS = 0xA08E,
    MAT_SHADING = 0xA100,
    MAT_TEXMAP = 0xA200,
    MAT_SPECMAP = 0xA204,
    MAT_OPACMAP = 0xA210,
    MAT_REFLMAP = 0xA220,
    MAT_BUMPMAP = 0xA230,
    MAT_USE_XPFALL = 0xA240,
    MAT_USE_REFBLUR = 0xA250,
    MAT_BUMP_PERCENT = 0xA252,
    MAT_MAPNAME = 0xA300,
    MAT_ACUBIC = 0xA310,
    MAT_SXP_TEXT_DATA = 0xA320,
    MAT_SXP_TEXT2_DATA = 0xA321,
    MAT_SXP_OPAC_DATA = 0xA322,
    MAT_SXP_BUMP_DATA = 0xA324,
    MAT_SXP_SPEC_DATA = 0xA325,
    MAT_SXP_SHIN_DATA = 0xA326,
    MAT_SXP_SELFI_DATA = 0xA328,
    MAT_SXP_TEXT_MASKDATA = 0xA32A,
    MAT_SXP_TEXT2_MASKDATA = 0xA32C,
    MAT_SXP_OPAC_MASKDATA = 0xA32E,
    MAT_SXP_BUMP_MASKDATA = 0xA330,
    MAT_SXP_SPEC_MASKDATA = 0xA332,
    MAT_SXP_SHIN_MASKDATA = 0xA334,
    MAT_SXP_SELFI_MASKDATA = 0xA336,
    MAT_SXP_REFL_MASKDATA = 0xA338,
    MAT_TEX2MAP = 0xA33A,
    MAT_SHINMAP = 0xA33C,
    MAT_SELFIMAP = 0xA33D,
    MAT_TEXMASK = 0xA33E,
    MAT_TEX2MASK = 0xA340,
    MAT_OPACMASK = 0xA342,
    MAT_BUMPMASK = 0xA344,
    MAT_SHINMASK = 0xA346,
    MAT_SPECMASK = 0xA348,
    MAT_SELFIMASK = 0xA34A,
    MAT_REFLMASK = 0xA34C,
    MAT_MAP_TILINGOLD = 0xA350,
    MAT_MAP_TILING = 0xA351,
    MAT_MAP_TEXBLUR_OLD = 0xA352,
    MAT_MAP_TEXBLUR = 0xA353,
    MAT_MAP_USCALE = 0xA354,
    MAT_MAP_VSCALE = 0xA356,
    MAT_MAP_UOFFSET = 0xA358,
    MAT_MAP_VOFFSET = 0xA35A,
    MAT_MAP_ANG = 0xA35C,
    MAT_MAP_COL1 = 0xA360,
    MAT_MAP_COL2 = 0xA362,
    MAT_MAP_RCOL = 0xA364,
    MAT_MAP_GCOL = 0xA366,
    MAT_MAP_BCOL = 0xA368,
    MAT_ENTRY = 0xAFFF,
    KFDATA = 0xB000,
    AMBIENT_NODE_TAG = 0xB001,
    OBJECT_NODE_TAG = 0xB002,
    CAMERA_NODE_TAG = 0xB003,
    TARGET_NODE_TAG = 0xB004,
    LIGHT_NODE_TAG = 0xB005,
    L_TARGET_NODE_TAG = 0xB006,
    SPOTLIGHT_NODE_TAG = 0xB007,
    KFSEG = 0xB008,
    KFCURTIME = 0xB009,
    KFHDR = 0xB00A,
    NODE_HDR = 0xB010,
    INSTANCE_NAME = 0xB011,
    PRESCALE = 0xB012,
    PIVOT = 0xB013,
    BOUNDBOX = 0xB014,
    MORPH_SMOOTH = 0xB015,
    POS_TRACK_TAG = 0xB020,
    ROT_TRACK_TAG = 0xB021,
    SCL_TRACK_TAG = 0xB022,
    FOV_TRACK_TAG = 0xB023,
    ROLL_TRACK_TAG = 0xB024,
    COL_TRACK_TAG = 0xB025,
    MORPH_TRACK_TAG = 0xB026,
    HOT_TRACK_TAG = 0xB027,
    FALL_TRACK_TAG = 0xB028,
    HIDE_TRACK_TAG = 0xB029,
    NODE_ID = 0xB030,
    C_MDRAWER = 0xC010,
    C_TDRAWER = 0xC020,
    C_SHPDRAWER = 0xC030,
    C_MODDRAWER = 0xC040,
    C_RIPDRAWER = 0xC050,
    C_TXDRAWER = 0xC060,
    C_PDRAWER = 0xC062,
    C_MTLDRAWER = 0xC064,
    C_FLIDRAWER = 0xC066,
    C_CUBDRAWER = 0xC067,
    C_MFILE = 0xC070,
    C_SHPFILE = 0xC080,
    C_MODFILE = 0xC090,
    C_RIPFILE = 0xC0A0,
    C_TXFILE = 0xC0B0,
    C_PFILE = 0xC0B2,
    C_MTLFILE = 0xC0B4,
    C_FLIFILE = 0xC0B6,
    C_PALFILE = 0xC0B8,
    C_TX_STRING = 0xC0C0,
    C_CONSTS = 0xC0D0,
    C_SNAPS = 0xC0E0,
    C_GRIDS = 0xC0F0,
    C_ASNAPS = 0xC100,
    C_GRID_RANGE = 0xC110,
    C_RENDTYPE = 0xC120,
    C_PROGMODE = 0xC130,
    C_PREVMODE = 0xC140,
    C_MODWMODE = 0xC150,
    C_MODMODEL = 0xC160,
    C_ALL_LINES = 0xC170,
    C_BACK_TYPE = 0xC180,
    C_MD_CS = 0xC190,
    C_MD_CE = 0xC1A0,
    C_MD_SML = 0xC1B0,
    C_MD_SMW = 0xC1C0,
    C_LOFT_WITH_TEXTURE = 0xC1C3,
    C_LOFT_L_REPEAT = 0xC1C4,
    C_LOFT_W_REPEAT = 0xC1C5,
    C_LOFT_UV_NORMALIZE = 0xC1C6,
    C_WELD_LOFT = 0xC1C7,
    C_MD_PDET = 0xC1D0,
    C_MD_SDET = 0xC1E0,
    C_RGB_RMODE = 0xC1F0,
    C_RGB_HIDE = 0xC200,
    C_RGB_MAPSW = 0xC202,
    C_RGB_TWOSIDE = 0xC204,
    C_RGB_SHADOW = 0xC208,
    C_RGB_AA = 0xC210,
    C_RGB_OVW = 0xC220,
    C_RGB_OVH = 0xC230,
    CMAGIC = 0xC23D,
    C_RGB_PICTYPE = 0xC240,
    C_RGB_OUTPUT = 0xC250,
    C_RGB_TODISK = 0xC253,
    C_RGB_COMPRESS = 0xC254,
    C_JPEG_COMPRESSION = 0xC255,
    C_RGB_DISPDEV = 0xC256,
    C_RGB_HARDDEV = 0xC259,
    C_RGB_PATH = 0xC25A,
    C_BITMAP_DRAWER = 0xC25B,
    C_RGB_FILE = 0xC260,
    C_RGB_OVASPECT = 0xC270,
    C_RGB_ANIMTYPE = 0xC271,
    C_RENDER_ALL = 0xC272,
    C_REND_FROM = 0xC273,
    C_REND_TO = 0xC274,
    C_REND_NTH = 0xC275,
    C_PAL_TYPE = 0xC276,
    C_RND_TURBO = 0xC277,
    C_RND_MIP = 0xC278,
    C_BGND_METHOD = 0xC279,
    C_AUTO_REFLECT = 0xC27A,
    C_VP_FROM = 0xC27B,
    C_VP_TO = 0xC27C,
    C_VP_NTH = 0xC27D,
    C_REND_TSTEP = 0xC27E,
    C_VP_TSTEP = 0xC27F,
    C_SRDIAM = 0xC280,
    C_SRDEG = 0xC290,
    C_SRSEG = 0xC2A0,
    C_SRDIR = 0xC2B0,
    C_HETOP = 0xC2C0,
    C_HEBOT = 0xC2D0,
    C_HEHT = 0xC2E0,
    C_HETURNS = 0xC2F0,
    C_HEDEG = 0xC300,
    C_HESEG = 0xC310,
    C_HEDIR = 0xC320,
    C_QUIKSTUFF = 0xC330,
    C_SEE_LIGHTS = 0xC340,
    C_SEE_CAMERAS = 0xC350,
    C_SEE_3D = 0xC360,
    C_MESHSEL = 0xC370,
    C_MESHUNSEL = 0xC380,
    C_POLYSEL = 0xC390,
    C_POLYUNSEL = 0xC3A0,
    C_SHPLOCAL = 0xC3A2,
    C_MSHLOCAL = 0xC3A4,
    C_NUM_FORMAT = 0xC3B0,
    C_ARCH_DENOM = 0xC3C0,
    C_IN_DEVICE = 0xC3D0,
    C_MSCALE = 0xC3E0,
    C_COMM_PORT = 0xC3F0,
    C_TAB_BASES = 0xC400,
    C_TAB_DIVS = 0xC410,
    C_MASTER_SCALES = 0xC420,
    C_SHOW_1STVERT = 0xC430,
    C_SHAPER_OK = 0xC440,
    C_LOFTER_OK = 0xC450,
    C_EDITOR_OK = 0xC460,
    C_KEYFRAMER_OK = 0xC470,
    C_PICKSIZE = 0xC480,
    C_MAPTYPE = 0xC490,
    C_MAP_DISPLAY = 0xC4A0,
    C_TILE_XY = 0xC4B0,
    C_MAP_XYZ = 0xC4C0,
    C_MAP_SCALE = 0xC4D0,
    C_MAP_MATRIX_OLD = 0xC4E0,
    C_MAP_MATRIX = 0xC4E1,
    C_MAP_WID_HT = 0xC4F0,
    C_OBNAME = 0xC500,
    C_CAMNAME = 0xC510,
    C_LTNAME = 0xC520,
    C_CUR_MNAME = 0xC525,
    C_CURMTL_FROM_MESH = 0xC526,
    C_GET_SHAPE_MAKE_FACES = 0xC527,
    C_DETAIL = 0xC530,
    C_VERTMARK = 0xC540,
    C_MSHAX = 0xC550,
    C_MSHCP = 0xC560,
    C_USERAX = 0xC570,
    C_SHOOK = 0xC580,
    C_RAX = 0xC590,
    C_STAPE = 0xC5A0,
    C_LTAPE = 0xC5B0,
    C_ETAPE = 0xC5C0,
    C_KTAPE = 0xC5C8,
    C_SPHSEGS = 0xC5D0,
    C_GEOSMOOTH = 0xC5E0,
    C_HEMISEGS = 0xC5F0,
    C_PRISMSEGS = 0xC600,
    C_PRISMSIDES = 0xC610,
    C_TUBESEGS = 0xC620,
    C_TUBESIDES = 0xC630,
    C_TORSEGS = 0xC640,
    C_TORSIDES = 0xC650,
    C_CONESIDES = 0xC660,
    C_CONESEGS = 0xC661,
    C_NGPARMS = 0xC670,
    C_PTHLEVEL = 0xC680,
    C_MSCSYM = 0xC690,
    C_MFTSYM = 0xC6A0,
    C_MTTSYM = 0xC6B0,
    C_SMOOTHING = 0xC6C0,
    C_MODICOUNT = 0xC6D0,
    C_FONTSEL = 0xC6E0,
    C_TESS_TYPE = 0xC6F0,
    C_TESS_TENSION = 0xC6F1,
    C_SEG_START = 0xC700,
    C_SEG_END = 0xC705,
    C_CURTIME = 0xC710,
    C_ANIMLENGTH = 0xC715,
    C_PV_FROM = 0xC720,
    C_PV_TO = 0xC725,
    C_PV_DOFNUM = 0xC730,
    C_PV_RNG = 0xC735,
    C_PV_NTH = 0xC740,
    C_PV_TYPE = 0xC745,
    C_PV_METHOD = 0xC750,
    C_PV_FPS = 0xC755,
    C_VTR_FRAMES = 0xC765,
    C_VTR_HDTL = 0xC770,
    C_VTR_HD = 0xC771,
    C_VTR_TL = 0xC772,
    C_VTR_IN = 0xC775,
    C_VTR_PK = 0xC780,
    C_VTR_SH = 0xC785,
    C_WORK_MTLS = 0xC790,
    C_WORK_MTLS_2 = 0xC792,
    C_WORK_MTLS_3 = 0xC793,
    C_WORK_MTLS_4 = 0xC794,
    C_BGTYPE = 0xC7A1,
    C_MEDTILE = 0xC7B0,
    C_LO_CONTRAST = 0xC7D0,
    C_HI_CONTRAST = 0xC7D1,
    C_FROZ_DISPLAY = 0xC7E0,
    C_BOOLWELD = 0xC7F0,
    C_BOOLTYPE = 0xC7F1,
    C_ANG_THRESH = 0xC900,
    C_SS_THRESH = 0xC901,
    C_TEXTURE_BLUR_DEFAULT = 0xC903,
    C_MAPDRAWER = 0xCA00,
    C_MAPDRAWER1 = 0xCA01,
    C_MAPDRAWER2 = 0xCA02,
    C_MAPDRAWER3 = 0xCA03,
    C_MAPDRAWER4 = 0xCA04,
    C_MAPDRAWER5 = 0xCA05,
    C_MAPDRAWER6 = 0xCA06,
    C_MAPDRAWER7 = 0xCA07,
    C_MAPDRAWER8 = 0xCA08,
    C_MAPDRAWER9 = 0xCA09,
    C_MAPDRAWER_ENTRY = 0xCA10,
    C_BACKUP_FILE = 0xCA20,
    C_DITHER_256 = 0xCA21,
    C_SAVE_LAST = 0xCA22,
    C_USE_ALPHA = 0xCA23,
    C_TGA_DEPTH = 0xCA24,
    C_REND_FIELDS = 0xCA25,
    C_REFLIP = 0xCA26,
    C_SEL_ITEMTOG = 0xCA27,
    C_SEL_RESET = 0xCA28,
    C_STICKY_KEYINF = 0xCA29,
    C_WELD_THRESHOLD = 0xCA2A,
    C_ZCLIP_POINT = 0xCA2B,
    C_ALPHA_SPLIT = 0xCA2C,
    C_KF_SHOW_BACKFACE = 0xCA30,
    C_OPTIMIZE_LOFT = 0xCA40,
    C_TENS_DEFAULT = 0xCA42,
    C_CONT_DEFAULT = 0xCA44,
    C_BIAS_DEFAULT = 0xCA46,
    C_DXFNAME_SRC = 0xCA50,
    C_AUTO_WELD = 0xCA60,
    C_AUTO_UNIFY = 0xCA70,
    C_AUTO_SMOOTH = 0xCA80,
    C_DXF_SMOOTH_ANG = 0xCA90,
    C_SMOOTH_ANG = 0xCAA0,
    C_WORK_MTLS_5 = 0xCB00,
    C_WORK_MTLS_6 = 0xCB01,
    C_WORK_MTLS_7 = 0xCB02,
    C_WORK_MTLS_8 = 0xCB03,
    C_WORKMTL = 0xCB04,
    C_SXP_TEXT_DATA = 0xCB10,
    C_SXP_OPAC_DATA = 0xCB11,
    C_SXP_BUMP_DATA = 0xCB12,
    C_SXP_SHIN_DATA = 0xCB13,
    C_SXP_TEXT2_DATA = 0xCB20,
    C_SXP_SPEC_DATA = 0xCB24,
    C_SXP_SELFI_DATA = 0xCB28,
    C_SXP_TEXT_MASKDATA = 0xCB30,
    C_SXP_TEXT2_MASKDATA = 0xCB32,
    C_SXP_OPAC_MASKDATA = 0xCB34,
    C_SXP_BUMP_MASKDATA = 0xCB36,
    C_SXP_SPEC_MASKDATA = 0xCB38,
    C_SXP_SHIN_MASKDATA = 0xCB3A,
    C_SXP_REFL_MASKDATA = 0xCB3E,
    C_NET_USE_VPOST = 0xCC00,
    C_NET_USE_GAMMA = 0xCC10,
    C_NET_FIELD_ORDER = 0xCC20,
    C_BLUR_FRAMES = 0xCD00,
    C_BLUR_SAMPLES = 0xCD10,
    C_BLUR_DUR = 0xCD20,
    C_HOT_METHOD = 0xCD30,
    C_HOT_CHECK = 0xCD40,
    C_PIXEL_SIZE = 0xCD50,
    C_DISP_GAMMA = 0xCD60,
    C_FBUF_GAMMA = 0xCD70,
    C_FILE_OUT_GAMMA = 0xCD80,
    C_FILE_IN_GAMMA = 0xCD82,
    C_GAMMA_CORRECT = 0xCD84,
    C_APPLY_DISP_GAMMA = 0xCD90,
    C_APPLY_FBUF_GAMMA = 0xCDA0,
    C_APPLY_FILE_GAMMA = 0xCDB0,
    C_FORCE_WIRE = 0xCDC0,
    C_RAY_SHADOWS = 0xCDD0,
    C_MASTER_AMBIENT = 0xCDE0,
    C_SUPER_SAMPLE = 0xCDF0,
    C_OBJECT_MBLUR = 0xCE00,
    C_MBLUR_DITHER = 0xCE10,
    C_DITHER_24 = 0xCE20,
    C_SUPER_BLACK = 0xCE30,
    C_SAFE_FRAME = 0xCE40,
    C_VIEW_PRES_RATIO = 0xCE50,
    C_BGND_PRES_RATIO = 0xCE60,
    C_NTH_SERIAL_NUM = 0xCE70,
    VPDATA = 0xD000,
    P_QUEUE_ENTRY = 0xD100,
    P_QUEUE_IMAGE = 0xD110,
    P_QUEUE_USEIGAMMA = 0xD114,
    P_QUEUE_PROC = 0xD120,
    P_QUEUE_SOLID = 0xD130,
    P_QUEUE_GRADIENT = 0xD140,
    P_QUEUE_KF = 0xD150,
    P_QUEUE_MOTBLUR = 0xD152,
    P_QUEUE_MB_REPEAT = 0xD153,
    P_QUEUE_NONE = 0xD160,
    P_QUEUE_RESIZE = 0xD180,
    P_QUEUE_OFFSET = 0xD185,
    P_QUEUE_ALIGN = 0xD190,
    P_CUSTOM_SIZE = 0xD1A0,
    P_ALPH_NONE = 0xD210,
    P_ALPH_PSEUDO = 0xD220,
    P_ALPH_OP_PSEUDO = 0xD221,
    P_ALPH_BLUR = 0xD222,
    P_ALPH_PCOL = 0xD225,
    P_ALPH_C0 = 0xD230,
    P_ALPH_OP_KEY = 0xD231,
    P_ALPH_KCOL = 0xD235,
    P_ALPH_OP_NOCONV = 0xD238,
    P_ALPH_IMAGE = 0xD240,
    P_ALPH_ALPHA = 0xD250,
    P_ALPH_QUES = 0xD260,
    P_ALPH_QUEIMG = 0xD265,
    P_ALPH_CUTOFF = 0xD270,
    P_ALPHANEG = 0xD280,
    P_TRAN_NONE = 0xD300,
    P_TRAN_IMAGE = 0xD310,
    P_TRAN_FRAMES = 0xD312,
    P_TRAN_FADEIN = 0xD320,
    P_TRAN_FADEOUT = 0xD330,
    P_TRANNEG = 0xD340,
    P_RANGES = 0xD400,
    P_PROC_DATA = 0xD500,
    POS_TRACK_TAG_KEY = 0xF020,
    ROT_TRACK_TAG_KEY = 0xF021,
    SCL_TRACK_TAG_KEY = 0xF022,
    FOV_TRACK_TAG_KEY = 0xF023,
    ROLL_TRACK_TAG_KEY = 0xF024,
    COL_TRACK_TAG_KEY = 0xF025,
    MORPH_TRACK_TAG_KEY = 0xF026,
    HOT_TRACK_TAG_KEY = 0xF027,
    FALL_TRACK_TAG_KEY = 0xF028,
    POINT_ARRAY_ENTRY = 0xF110,
    POINT_FLAG_ARRAY_ENTRY = 0xF111,
    FACE_ARRAY_ENTRY = 0xF120,
    MSH_MAT_GROUP_ENTRY = 0xF130,
    TEX_VERTS_ENTRY = 0xF140,
    SMOOTH_GROUP_ENTRY = 0xF150,
    DUMMY = 0xFFFF,
};

#ifdef __cplusplus
}
#endif

#endif
