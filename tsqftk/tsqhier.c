/* The keyframer hierarchy: in a file every node names its parent by the parent's id, in memory by
   a PARENT_NAME text. The load step turns ids into names, the save step names into ids. */
#include "tsqftk/tsqkfint.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static hiernodetsq* hierlisttsq;
static hiernodetsq** hiertailtsq = &hierlisttsq;
static uint32_t hiercounttsq;
static uint32_t hierfaultstsq;

/* The entries in list order and their positions sorted by id, then position: lookups by id stay
   fast however many nodes a file holds, in memory that grows with the list only. */
static hiernodetsq** hierentriestsq;
static int32_t* hierbyidtsq;

static int32_t* hierbynametsq;
static void ReleaseHierIndextsq(void)
{
    tsqfree(hierentriestsq);
    tsqfree(hierbyidtsq);
    tsqfree(hierbynametsq);
    hierentriestsq = NULL;
    hierbyidtsq = NULL;
    hierbynametsq = NULL;
}

/* Node tags in the order the load step visits them; the ambient node never has an id. */
static const uint32_t nodetagstsq[] = {TARGET_NODE_TAG, OBJECT_NODE_TAG, CAMERA_NODE_TAG,
                                       LIGHT_NODE_TAG, L_TARGET_NODE_TAG, SPOTLIGHT_NODE_TAG};

hiernodetsq* GetHierListtsq(void) { return hierlisttsq; }
uint32_t GetHierarchyFaultCounttsq(void) { return hierfaultstsq; }

void ReleaseHierListtsq(void)
{
    while (hierlisttsq)
    {
        hiernodetsq* next = hierlisttsq->next;
        tsqfree(hierlisttsq->name);
        tsqfree(hierlisttsq->instance);
        tsqfree(hierlisttsq);
        hierlisttsq = next;
    }
    hiertailtsq = &hierlisttsq;
    hiercounttsq = 0;
    ReleaseHierIndextsq();
}

static hiernodetsq* NewHierNodetsq(void)
{
    hiernodetsq* e = (hiernodetsq*)TSQCALLOC(1, sizeof(hiernodetsq));
    if (!e)
    {
        PushErrortsq(ERR_NO_MEM);
        return NULL;
    }
    e->id = -1;
    e->parent = -1;
    ReleaseHierIndextsq(); /* the index holds the entries as they were */
    *hiertailtsq = e;
    hiertailtsq = &e->next;
    ++hiercounttsq;
    return e;
}

static int16_t GetNodeIdtsq(chunktsq* node)
{
    chunktsq* c = NULL;
    FindChunktsq(node, NODE_ID, &c);
    shorttsq* id = c ? (shorttsq*)ReadChunkDatatsq(c) : NULL;
    return id ? id->value : -1;
}

static void SetNodeIdtsq(chunktsq* node, int16_t value)
{
    chunktsq* c = NULL;
    FindChunktsq(node, NODE_ID, &c);
    shorttsq* id = c ? (shorttsq*)ReadChunkDatatsq(c) : NULL;
    if (!id) return;
    id->value = value;
    c->readindex = TSQ_NO_FILE; /* the new value is the one to write */
}

/* The new entry of the node, or null when it has no readable NODE_HDR. */
static hiernodetsq* AddHierNodetsq(chunktsq* node)
{
    chunktsq* hdr;
    nodehdrtsq* h = NodeHeadertsq(node, &hdr);
    if (!h || IsErrorPendingtsq()) return NULL;
    hiernodetsq* e = NewHierNodetsq();
    if (!e) return NULL;
    e->node = node;
    e->tag = (int32_t)node->tag;
    e->parent = h->parentindex;
    e->name = tsqstrdup(h->name ? h->name : "");
    FreeFileChunkDatatsq(hdr);
    e->id = GetNodeIdtsq(node);
    if (!e->name) PushErrortsq(ERR_NO_MEM);
    if (node->tag != OBJECT_NODE_TAG || IsErrorPendingtsq()) return e;
    chunktsq* inst = NULL;
    FindChunktsq(node, INSTANCE_NAME, &inst);
    stringtsq* text = inst ? (stringtsq*)ReadChunkDatatsq(inst) : NULL;
    if (text && text->text)
    {
        e->instance = tsqstrdup(text->text);
        if (!e->instance) PushErrortsq(ERR_NO_MEM);
    }
    FreeFileChunkDatatsq(inst);
    return e;
}

static void RenumberHierListtsq(void)
{
    /* ids are 16 bits: entries past the last one stay without an id and cannot be parents */
    int32_t n = 0;
    for (hiernodetsq* e = hierlisttsq; e; e = e->next, ++n)
        e->id = n <= INT16_MAX ? (int16_t)n : -1;
}

static int CompareByIdtsq(const void* a, const void* b)
{
    int32_t i = *(const int32_t*)a, j = *(const int32_t*)b;
    int16_t x = hierentriestsq[i]->id, y = hierentriestsq[j]->id;
    if (x != y) return x < y ? -1 : 1;
    return i < j ? -1 : i > j;
}

static void IndexHierListtsq(void)
{
    ReleaseHierIndextsq();
    hierentriestsq = (hiernodetsq**)TSQMALLOC((hiercounttsq + 1) * sizeof(hiernodetsq*));
    hierbyidtsq = (int32_t*)TSQMALLOC((hiercounttsq + 1) * sizeof(int32_t));
    if (!hierentriestsq || !hierbyidtsq)
    {
        ReleaseHierIndextsq();
        PushErrortsq(ERR_NO_MEM);
        return;
    }
    int32_t i = 0;
    for (hiernodetsq* e = hierlisttsq; e; e = e->next, ++i)
    {
        hierentriestsq[i] = e;
        hierbyidtsq[i] = i;
    }
    qsort(hierbyidtsq, hiercounttsq, sizeof(int32_t), CompareByIdtsq);
}

/* Position of the first entry with the id, -1 for none. */
static int32_t HierPositionOftsq(int16_t id)
{
    if (id == -1) return -1;
    if (hierbyidtsq)
    {
        uint32_t lo = 0, hi = hiercounttsq;
        while (lo < hi)
        {
            uint32_t mid = lo + (hi - lo) / 2;
            if (hierentriestsq[hierbyidtsq[mid]]->id < id)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo < hiercounttsq && hierentriestsq[hierbyidtsq[lo]]->id == id ? hierbyidtsq[lo] : -1;
    }
    int32_t i = 0;
    for (hiernodetsq* e = hierlisttsq; e; e = e->next, ++i)
        if (e->id == id) return i;
    return -1;
}

static hiernodetsq* FindHierNodeByIdtsq(int16_t id)
{
    int32_t i = HierPositionOftsq(id);
    if (i < 0) return NULL;
    if (hierentriestsq) return hierentriestsq[i];
    hiernodetsq* e = hierlisttsq;
    while (i-- > 0)
        e = e->next;
    return e;
}

static int CompareNamestsq(const hiernodetsq* e, const char* name, size_t n, const char* instance)
{
    int order = strncmp(e->name, name, n);
    if (order) return order;
    if (e->name[n]) return 1;
    return strcmp(e->instance ? e->instance : "", instance);
}

static int CompareByNametsq(const void* a, const void* b)
{
    int32_t i = *(const int32_t*)a, j = *(const int32_t*)b;
    const hiernodetsq* y = hierentriestsq[j];
    int order = CompareNamestsq(hierentriestsq[i], y->name, strlen(y->name), y->instance ? y->instance : "");
    if (order) return order;
    return i < j ? -1 : i > j;
}

/* False without memory (the list is then walked). */
static int IndexHierNamestsq(void)
{
    IndexHierListtsq();
    if (IsErrorPendingtsq()) return 0;
    hierbynametsq = (int32_t*)TSQMALLOC((hiercounttsq + 1) * sizeof(int32_t));
    if (!hierbynametsq) return 0;
    for (uint32_t i = 0; i < hiercounttsq; ++i)
        hierbynametsq[i] = (int32_t)i;
    qsort(hierbynametsq, hiercounttsq, sizeof(int32_t), CompareByNametsq);
    return 1;
}

/* The first entry "name" or "name.instance" names: with no full stop, one of that name without
   an instance name (or an empty one); with one, one whose instance name is the text after it. */
static hiernodetsq* FindHierNodeByNametsq(const char* text)
{
    const char* dot = strchr(text, '.');
    size_t n = dot ? (size_t)(dot - text) : strlen(text);
    const char* instance = dot ? dot + 1 : "";
    if (hierbynametsq)
    {
        uint32_t lo = 0, hi = hiercounttsq;
        while (lo < hi)
        {
            uint32_t mid = lo + (hi - lo) / 2;
            if (CompareNamestsq(hierentriestsq[hierbynametsq[mid]], text, n, instance) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        /* Those of the name and instance text follow in list order; "name." asks for an instance
           name that is there and empty. */
        for (; lo < hiercounttsq && CompareNamestsq(hierentriestsq[hierbynametsq[lo]], text, n, instance) == 0; ++lo)
        {
            hiernodetsq* e = hierentriestsq[hierbynametsq[lo]];
            if (!dot || e->instance) return e;
        }
        return NULL;
    }
    for (hiernodetsq* e = hierlisttsq; e; e = e->next)
    {
        if (strncmp(e->name, text, n) != 0 || e->name[n] != 0) continue;
        if (dot ? e->instance && strcmp(e->instance, dot + 1) == 0 : !e->instance || !e->instance[0]) return e;
    }
    return NULL;
}

/* A parent link that names the node itself or closes a cycle would make every walk up the
   hierarchy loop: such a link is dropped (the node stays at the top) and counted. Parents are
   resolved as everywhere else, to the first entry of an id; one pass over the list. Leaves the
   list indexed. */
static void BreakCyclestsq(void)
{
    IndexHierListtsq();
    uint32_t n = hiercounttsq;
    if (IsErrorPendingtsq() || n == 0) return;
    uint32_t* stamp = (uint32_t*)TSQCALLOC(n, sizeof(uint32_t));
    if (!stamp)
    {
        PushErrortsq(ERR_NO_MEM);
        return;
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        if (stamp[i]) continue;
        int32_t k = (int32_t)i;
        while (k >= 0 && !stamp[k])
        {
            stamp[k] = i + 1;
            k = HierPositionOftsq(hierentriestsq[k]->parent);
        }
        if (k >= 0 && stamp[k] == i + 1)
        {
            hierentriestsq[k]->parent = -1;
            ++hierfaultstsq;
        }
    }
    tsqfree(stamp);
}

static chunktsq* KfDataOftsq(databasetsq* db)
{
    chunktsq* kfdata = NULL;
    FindChunktsq(db->root, KFDATA, &kfdata);
    return kfdata;
}

void BuildHierListtsq(databasetsq* db)
{
    ReleaseHierListtsq();
    hierfaultstsq = 0;
    if (!db)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    chunktsq* kfdata = KfDataOftsq(db);
    if (!kfdata) return;
    int renumber = 0;
    for (chunktsq* c = kfdata->children; c && !IsErrorPendingtsq(); c = c->sibling)
    {
        if (!IsNodeTagtsq(c->tag)) continue;
        hiernodetsq* e = AddHierNodetsq(c);
        if (e && e->id == -1) renumber = 1;
    }
    if (IsErrorPendingtsq()) return;
    if (renumber) RenumberHierListtsq();
    BreakCyclestsq();
}

/* The text naming the entry: its name, or its name, a full stop and its instance name. */
static char* HierNameOftsq(const hiernodetsq* e)
{
    size_t n = strlen(e->name) + (e->instance ? strlen(e->instance) + 1 : 0) + 1;
    char* text = (char*)TSQMALLOC(n);
    if (!text)
    {
        PushErrortsq(ERR_NO_MEM);
        return NULL;
    }
    if (e->instance)
        snprintf(text, n, "%s.%s", e->name, e->instance);
    else
        snprintf(text, n, "%s", e->name);
    return text;
}

static void SetParentNamestsq(chunktsq* kfdata)
{
    for (size_t t = 0; t < sizeof nodetagstsq / sizeof nodetagstsq[0]; ++t)
    {
        chunktsq* node = NULL;
        FindChunktsq(kfdata, nodetagstsq[t], &node);
        for (; node && !IsErrorPendingtsq(); FindNextChunktsq(node->sibling, nodetagstsq[t], &node))
        {
            chunktsq* hdr = NULL;
            FindChunktsq(node, NODE_HDR, &hdr);
            chunktsq* idchunk = NULL;
            FindChunktsq(node, NODE_ID, &idchunk);
            if (!hdr || !idchunk) continue;
            hiernodetsq* e = FindHierNodeByIdtsq(GetNodeIdtsq(node));
            if (!e) continue;
            hiernodetsq* p = FindHierNodeByIdtsq(e->parent);
            chunktsq* pn = NULL;
            FindNextChunktsq(hdr->children, PARENT_NAME, &pn);
            if (!p)
            {
                /* no parent: a name left from before must not survive */
                if (pn) ClearChunktsq(pn);
                continue;
            }
            char* text = HierNameOftsq(p);
            if (!text) return;
            stringtsq* s = pn ? (stringtsq*)ReadChunkDatatsq(pn) : NULL;
            if (s)
            {
                tsqfree(s->text);
                s->text = text;
            }
            else
            {
                if (pn) ClearChunktsq(pn);
                AddParentNametsq(hdr, text);
                tsqfree(text);
            }
        }
    }
}

void ParentIdsToNamestsq(databasetsq* db)
{
    if (!db)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    BuildHierListtsq(db);
    chunktsq* kfdata = db->root ? KfDataOftsq(db) : NULL;
    if (kfdata && !IsErrorPendingtsq()) SetParentNamestsq(kfdata);
    ReleaseHierListtsq();
}

static void AssignNodeIdstsq(chunktsq* kfdata)
{
    int32_t n = 0;
    for (chunktsq* c = kfdata->children; c && !IsErrorPendingtsq(); c = c->sibling)
    {
        if (c->tag == AMBIENT_NODE_TAG)
            SetNodeIdtsq(c, -1);
        else if (IsNodeTagtsq(c->tag))
        {
            SetNodeIdtsq(c, n <= INT16_MAX ? (int16_t)n : -1);
            AddHierNodetsq(c);
            ++n;
        }
    }
}

void ParentNamesToIdstsq(databasetsq* db)
{
    if (!db)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    ReleaseHierListtsq();
    hierfaultstsq = 0;
    chunktsq* kfdata = db->root ? KfDataOftsq(db) : NULL;
    if (!kfdata) return;
    AssignNodeIdstsq(kfdata);
    if (!IsErrorPendingtsq()) IndexHierNamestsq();
    /* The entries are the table-tag nodes with a readable NODE_HDR, in KFDATA order. */
    for (hiernodetsq* e = hierlisttsq; e && !IsErrorPendingtsq(); e = e->next)
    {
        chunktsq* hdr = NULL;
        FindChunktsq(e->node, NODE_HDR, &hdr);
        chunktsq* pn = NULL;
        if (hdr) FindChunktsq(hdr, PARENT_NAME, &pn);
        stringtsq* s = pn ? (stringtsq*)ReadChunkDatatsq(pn) : NULL;
        hiernodetsq* p = s && s->text ? FindHierNodeByNametsq(s->text) : NULL;
        e->parent = p ? p->id : -1;
        FreeFileChunkDatatsq(pn);
    }
    /* Names can close a cycle as well: such a file is not written. */
    if (!IsErrorPendingtsq()) BreakCyclestsq();
    for (hiernodetsq* e = hierlisttsq; e && !IsErrorPendingtsq(); e = e->next)
    {
        chunktsq* hdr = NULL;
        nodehdrtsq* h = NodeHeadertsq(e->node, &hdr);
        if (!h) continue;
        h->parentindex = e->parent;
        hdr->readindex = TSQ_NO_FILE; /* the new value is the one to write */
    }
    ReleaseHierListtsq();
}

void PrintHierListtsq(FILE* stream)
{
    if (!stream)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    for (hiernodetsq* e = hierlisttsq; e; e = e->next)
        if (e->instance)
            fprintf(stream, "ID:%d\tName:%s.%s\tParent:%d\n", e->id, e->name, e->instance, e->parent);
        else
            fprintf(stream, "ID:%d\tName:%s\tParent:%d\n", e->id, e->name, e->parent);
}

void PrintHierTreetsq(FILE* stream)
{
    if (!stream)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    for (hiernodetsq* e = hierlisttsq; e; e = e->next)
        if (e->parent == -1) PrintHierSubtreetsq(stream, e, 0);
}

/* Deeper levels of a diagnostic print are left out rather than risk the stack. */
#define TSQ_MAX_PRINT_DEPTH 256

void PrintHierSubtreetsq(FILE* stream, hiernodetsq* entry, int depth)
{
    if (!stream || !entry)
    {
        PushErrortsq(ERR_INVALID_ARG);
        return;
    }
    for (int i = 0; i < depth; ++i)
        fputc('-', stream);
    fprintf(stream, "%s\n", entry->name);
    /* Only the first entry of an id has children, so a list with repeated ids cannot loop. */
    if (depth >= TSQ_MAX_PRINT_DEPTH || entry->id == -1 || FindHierNodeByIdtsq(entry->id) != entry) return;
    for (hiernodetsq* c = hierlisttsq; c; c = c->next)
        if (c != entry && c->parent == entry->id) PrintHierSubtreetsq(stream, c, depth + 1);
}
