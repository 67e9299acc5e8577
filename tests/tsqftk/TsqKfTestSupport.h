#pragma once
// Shared by the keyframer tests: node chunks laid out by hand, databases made and saved in the
// temporary folder, and the texts of the hierarchy prints.
#include "TsqTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace tsqtest
{
// A track chunk: header (flags, 0, 0, key count) and the keys as given.
inline Bytes Track(uint16_t tag, uint16_t flags, uint32_t keycount, std::initializer_list<Bytes> keys)
{
    Bytes body = Cat({U16(flags), U32(0), U32(0), U32(keycount), Cat(keys)});
    return Cat({U16(tag), U32(uint32_t(body.size() + 6)), body});
}

// A node chunk with NODE_ID (none when id is absent), NODE_HDR and, when given, INSTANCE_NAME;
// further children follow.
inline Bytes Node(uint16_t tag, const char* name, int16_t parent, const int16_t* id = nullptr,
                  const char* instance = nullptr, Bytes more = {})
{
    Bytes idchunk = id ? Chunk(NODE_ID, {U16(uint16_t(*id))}) : Bytes{};
    Bytes inst = instance ? Chunk(INSTANCE_NAME, {Str(instance)}) : Bytes{};
    Bytes body = Cat({idchunk, Chunk(NODE_HDR, {Str(name), U16(0), U16(0), U16(uint16_t(parent))}), inst, more});
    return Cat({U16(tag), U32(uint32_t(body.size() + 6)), body});
}

// A mesh file of the KFDATA children given.
inline Bytes MeshFile(std::initializer_list<Bytes> nodes) { return Chunk(M3DMAGIC, {Chunk(KFDATA, {Cat(nodes)})}); }

inline std::string TextFile(const char* name)
{
    Bytes b = ReadBytes(TsqDataPath(name));
    return std::string(b.begin(), b.end());
}

// The PARENT_NAME text under a node's NODE_HDR, or "(none)".
inline std::string ParentText(chunktsq* node)
{
    chunktsq* hdr = nullptr;
    FindChunktsq(node, NODE_HDR, &hdr);
    chunktsq* pn = nullptr;
    if (hdr) FindNextChunktsq(hdr->children, PARENT_NAME, &pn);
    stringtsq* s = pn ? static_cast<stringtsq*>(ReadChunkDatatsq(pn)) : nullptr;
    return s && s->text ? s->text : "(none)";
}

// The direct children of KFDATA of the tags of nodes, in order.
inline std::vector<chunktsq*> KfNodes(databasetsq* db)
{
    chunktsq* kfdata = nullptr;
    FindChunktsq(db->root, KFDATA, &kfdata);
    std::vector<chunktsq*> nodes;
    for (chunktsq* c = kfdata ? kfdata->children : nullptr; c; c = c->sibling)
        if (c->tag >= AMBIENT_NODE_TAG && c->tag <= SPOTLIGHT_NODE_TAG) nodes.push_back(c);
    return nodes;
}

inline int NodeIdOf(chunktsq* node)
{
    chunktsq* c = nullptr;
    FindNextChunktsq(node->children, NODE_ID, &c);
    shorttsq* s = c ? static_cast<shorttsq*>(ReadChunkDatatsq(c)) : nullptr;
    return s ? s->value : 9999;
}

inline std::vector<uint32_t> ChildTags(chunktsq* node)
{
    std::vector<uint32_t> tags;
    for (chunktsq* c = node ? node->children : nullptr; c; c = c->sibling)
        tags.push_back(c->tag);
    return tags;
}

class TsqKfTest : public TsqTest
{
protected:
    void TearDown() override
    {
        for (databasetsq*& db : mDatabases)
            ReleaseDatabasetsq(&db);
        ReleaseHierListtsq();
        TsqTest::TearDown();
    }
    databasetsq* NewDatabase(int kind = DB_MESH_FILE)
    {
        databasetsq* db = nullptr;
        InitDatabasetsq(&db);
        CreateNewDatabasetsq(db, kind);
        mDatabases.push_back(db);
        return db;
    }
    // Loads the bytes through a file that stays open until the test ends; null when it failed.
    databasetsq* LoadBytes(const char* name, const Bytes& bytes)
    {
        filetsq* f = nullptr;
        databasetsq* db = Load(Put(name, bytes), &f);
        if (db) mDatabases.push_back(db);
        return db;
    }
    static void PutObject(databasetsq* db, const char* name, const char* instance = "", const char* parent = "")
    {
        kfmeshtsq* m = nullptr;
        InitObjectMotiontsq(&m, 0, 0, 0, 0, 0);
        strcpy(m->name, name);
        strcpy(m->instance, instance);
        strcpy(m->parent, parent);
        PutObjectMotiontsq(db, m);
        ReleaseObjectMotiontsq(&m);
    }
    std::string SaveAs(databasetsq* db, const char* name)
    {
        std::string path = PathOf(name);
        filetsq* f = OpenFiletsq(path.c_str(), "wb");
        WriteDatabasetsq(f, db);
        CloseFiletsq(f);
        return path;
    }
    databasetsq* Reload(databasetsq* db, const char* name)
    {
        std::string path = SaveAs(db, name);
        filetsq* f = nullptr;
        databasetsq* back = Load(path, &f);
        if (back) mDatabases.push_back(back);
        return back;
    }

    std::vector<databasetsq*> mDatabases;
};
} // namespace tsqtest
