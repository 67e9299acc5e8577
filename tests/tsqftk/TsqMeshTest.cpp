// Mesh objects: records put into a database, written, read back and got.
#include "TsqTestSupport.h"

using namespace tsqtest;

namespace
{
// Runs mesh records through databases and files, and checks the array allocation they rest on.
// Quad builds one record that uses nearly every part of a mesh, and the round trip compares it
// field by field. Points supplies the vertices for meshes laid out as bytes, which reach cases a
// put would not write: repeated chunks, smoothing that is too short, and indices past the end. The
// count fields must be set before AllocMeshArraystsq is called, since it sizes the arrays from
// them.
class TsqMesh : public TsqDatabaseTest
{
protected:
    // A POINT_ARRAY of count points.
    static Bytes Points(uint16_t count)
    {
        Bytes points = U16(count);
        // Three floats a point, numbered straight through: point 0 is (0, 1, 2), point 1 is (3, 4,
        // 5).
        for (uint16_t i = 0; i < count * 3; ++i)
        {
            Bytes value = F32(float(i));
            points.insert(points.end(), value.begin(), value.end());
        }
        return Chunk(POINT_ARRAY, {points});
    }
    // A triangle pair with two material groups, smoothing, texture vertices and a box map.
    static meshtsq* Quad()
    {
        meshtsq* m = nullptr;
        // The flags name only the optional arrays; vertices and faces come from the two counts.
        // Material groups are allocated further down, once their number is set.
        InitMeshtsq(&m, 4, 2, MESH_TEXVERTS | MESH_SMOOTHING | MESH_VERTEXFLAGS);
        std::strcpy(m->name, "quad");
        for (int i = 0; i < 4; ++i)
        {
            m->vertices[i] = {float(i), float(i * 2), float(i * 3)};
            m->texverts[i] = {float(i) / 4, 1 - float(i) / 4};
            m->vertexflags[i] = uint16_t(i);
        }
        // Corners 1, 2, 3 and flag 7. Face 0 is left with the corners 0, 1, 2 that InitMeshtsq
        // gives it.
        m->faces[1] = {1, 2, 3, 7};
        m->smoothing[0] = 1;
        // Only the top bit is set, so smoothing that passed through a narrower type would lose it.
        m->smoothing[1] = 0x80000000u;
        m->matgroupcount = 2;
        AllocMeshArraystsq(m, MESH_MATGROUPS);
        std::strcpy(m->matgroups[0].name, "red");
        m->matgroups[0].facecount = 2;
        // The new face list is zeroed, so setting entry 1 alone makes the group cover faces 0 and
        // 1.
        AllocMatGroupFacestsq(m, 0, 2);
        m->matgroups[0].faces[1] = 1;
        // A group with a name but no faces; it must survive the file with a null face list.
        std::strcpy(m->matgroups[1].name, "unused");
        m->useboxmap = 1;
        // Six one-letter names, "a" to "f". Only the first character is set, so the rest of each
        // name must already be zero.
        for (int i = 0; i < 6; ++i)
            m->boxmap[i][0] = char('a' + i);
        m->matrix[9] = 5;
        m->meshcolor = 3;
        m->mapinfo = 1;
        m->maptype = 2;
        m->mapsizes[2] = 9;
        m->hidden = m->frozen = 1;
        return m;
    }
};
} // namespace

TEST_F(TsqMesh, InitSetsTheSelectedArrays)
{
    meshtsq* m = nullptr;
    // The mask asks for texture vertices, vertex flags and smoothing, all checked below. Material
    // groups are not asked for and stay null.
    InitMeshtsq(&m, 4, 2, 0x52);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->vertexcount, 4);
    EXPECT_EQ(m->facecount, 2);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(m->vertices[i].x + m->vertices[i].y + m->vertices[i].z, 0.0f);
        EXPECT_EQ(m->texverts[i].u + m->texverts[i].v, 0.0f);
        EXPECT_EQ(m->vertexflags[i], 0);
    }
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(m->faces[i].v1, 0);
        // New faces start with three different corners, 0, 1, 2, rather than with zeros.
        EXPECT_EQ(m->faces[i].v2, 1);
        EXPECT_EQ(m->faces[i].v3, 2);
        EXPECT_EQ(m->faces[i].flag, 0);
        EXPECT_EQ(m->smoothing[i], 0u);
    }
    EXPECT_EQ(m->texvertcount, 4);
    EXPECT_EQ(m->vertexflagcount, 4);
    EXPECT_EQ(m->matgroups, nullptr);
    EXPECT_EQ(m->mapparams[0], 1.0f);
    EXPECT_EQ(m->mapparams[5], 1.0f);
    EXPECT_EQ(m->mapmatrix[4], 1.0f);
    EXPECT_EQ(m->mapmatrix[8], 0.0f);
    // growing keeps the elements and sets the new ones
    m->facecount = 3;
    // Marks an old element, so that a reallocation which lost or reset the contents would be
    // noticed.
    m->faces[0].v1 = 9;
    // The face count was raised from 2 to 3 first. Face 2 is the new one and gets the starting
    // corners, and smoothingcount follows the face count to 3.
    AllocMeshArraystsq(m, MESH_FACES | MESH_SMOOTHING);
    EXPECT_EQ(m->faces[0].v1, 9);
    EXPECT_EQ(m->faces[2].v3, 2);
    EXPECT_EQ(m->smoothingcount, 3u);
    m->vertexcount = 0;
    // With a count of 0 the array is given up and the pointer becomes null.
    AllocMeshArraystsq(m, MESH_VERTICES);
    EXPECT_EQ(m->vertices, nullptr);
    EXPECT_FALSE(IsErrorPendingtsq());
    ReleaseMeshtsq(&m);
    EXPECT_EQ(m, nullptr);
}

TEST_F(TsqMesh, MaterialGroupFacesRefuseBadRequests)
{
    meshtsq* m = nullptr;
    InitMeshtsq(&m, 3, 0, 0);
    m->matgroupcount = 2;
    AllocMeshArraystsq(m, MESH_MATGROUPS);
    // In order: a mesh without faces, a group index one past the last of two groups, a request for
    // no faces, and a sound request. The last asks for 4 faces in a mesh of 2 and still succeeds,
    // so this call does not compare the two.
    struct
    {
        uint16_t faces, group, count;
        int error;
    } rows[] = {{0, 0, 1, ERR_INVALID_DATA}, {2, 2, 1, ERR_INVALID_DATA}, {2, 1, 0, ERR_INVALID_ARG}, {2, 1, 4, 0}};
    for (auto& row : rows)
    {
        m->facecount = row.faces;
        AllocMeshArraystsq(m, MESH_FACES);
        AllocMatGroupFacestsq(m, row.group, row.count);
        EXPECT_EQ(ErrorCodes(), row.error ? std::vector<int>{row.error} : std::vector<int>{}) << row.group;
        ClearErrorstsq();
    }
    // Entry 3 is the last of the four allocated by the final row; it must exist and be zero.
    EXPECT_EQ(m->matgroups[1].faces[3], 0);
    AllocMatGroupFacestsq(nullptr, 0, 1);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{ERR_INVALID_ARG});
    ReleaseMeshtsq(&m);
}

TEST_F(TsqMesh, PutWriteReadGetGivesTheSameMesh)
{
    databasetsq* db = NewDb(DB_MESH_FILE);
    meshtsq* m = Quad();
    PutMeshtsq(db, m);
    databasetsq* back = Reload(db);
    EXPECT_EQ(GetMeshCounttsq(back), 1u);
    meshtsq* got = nullptr;
    GetMeshByNametsq(back, "quad", &got);
    ASSERT_NE(got, nullptr);
    EXPECT_FALSE(IsErrorPendingtsq());
    EXPECT_STREQ(got->name, "quad");
    ASSERT_EQ(got->vertexcount, 4);
    // Vertex i was set to (i, 2i, 3i), so z of vertex 3 is 9. The texture vertex below is 1 - 1/4
    // = 0.75. These values are exact in a float, which allows the plain comparison.
    EXPECT_EQ(got->vertices[3].z, 9.0f);
    ASSERT_EQ(got->texvertcount, 4);
    EXPECT_EQ(got->texverts[1].v, 0.75f);
    ASSERT_EQ(got->vertexflagcount, 4);
    EXPECT_EQ(got->vertexflags[2], 2);
    ASSERT_EQ(got->facecount, 2);
    EXPECT_EQ(got->faces[1].v3, 3);
    EXPECT_EQ(got->faces[1].flag, 7);
    ASSERT_EQ(got->smoothingcount, 2u);
    EXPECT_EQ(got->smoothing[1], 0x80000000u);
    ASSERT_EQ(got->matgroupcount, 2);
    EXPECT_STREQ(got->matgroups[0].name, "red");
    EXPECT_EQ(got->matgroups[0].facecount, 2);
    EXPECT_EQ(got->matgroups[0].faces[1], 1);
    EXPECT_STREQ(got->matgroups[1].name, "unused");
    // No empty array is made for a group without faces, so code that walks groups must go by
    // facecount.
    EXPECT_EQ(got->matgroups[1].faces, nullptr);
    EXPECT_EQ(got->useboxmap, 1);
    EXPECT_STREQ(got->boxmap[5], "f");
    EXPECT_EQ(got->matrix[9], 5.0f);
    EXPECT_EQ(got->meshcolor, 3);
    EXPECT_EQ(got->mapinfo, 1);
    EXPECT_EQ(got->maptype, 2u);
    EXPECT_EQ(got->mapsizes[2], 9.0f);
    EXPECT_EQ(got->hidden + got->frozen, 2);
    EXPECT_EQ(got->matte, 0);
    namelisttsq* names = nullptr;
    GetMeshNameListtsq(back, &names);
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->count, 1u);
    EXPECT_STREQ(names->list[0], "quad");
    ReleaseNameListtsq(&names);
    ReleaseMeshtsq(&m);
    ReleaseMeshtsq(&got);
    ReleaseDatabasetsq(&db);
    ReleaseDatabasetsq(&back);
}

TEST_F(TsqMesh, FaceArrayWithoutSubChunksAndMeshWithoutFaces)
{
    filetsq* f = nullptr;
    // One face and nothing after it in the face array: groups, smoothing and box map must all read
    // as absent, without an error.
    databasetsq* db = Load(Put("f.tsq", Chunk(M3DMAGIC, {Chunk(MDATA, {Chunk(NAMED_OBJECT, {Str("m"),
        Chunk(N_TRI_OBJECT, {Points(3), Chunk(FACE_ARRAY, {U16(1), U16(0), U16(1), U16(2), U16(0)})})})})})), &f);
    meshtsq* m = nullptr;
    GetMeshByIndextsq(db, 0, &m);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->facecount, 1);
    EXPECT_EQ(m->matgroupcount, 0);
    EXPECT_EQ(m->smoothing, nullptr);
    EXPECT_EQ(m->useboxmap, 0);
    EXPECT_FALSE(IsErrorPendingtsq());
    // a mesh without faces writes no face array
    databasetsq* out = NewDb(DB_MESH_FILE);
    meshtsq* flat = Quad();
    // Smoothing and groups are still filled in the record; the count of 0 alone keeps the whole
    // face array, with all that would hang below it, out of the tree.
    flat->facecount = 0;
    PutMeshtsq(out, flat);
    chunktsq* faces = nullptr;
    FindChunktsq(out->root, FACE_ARRAY, &faces);
    EXPECT_EQ(faces, nullptr);
    ReleaseMeshtsq(&m);
    ReleaseMeshtsq(&flat);
    ReleaseDatabasetsq(&db);
    ReleaseDatabasetsq(&out);
}

// The later chunk's block is the mesh's; the earlier one is freed (the sanitizer build sees a leak).
TEST_F(TsqMesh, RepeatedProceduralDataKeepsTheLaterBlock)
{
    filetsq* f = nullptr;
    // Two blocks of different length, 4 bytes and then 2. A size of 2 proves that the later one
    // replaced the earlier, neither joined to it nor copied into its space.
    databasetsq* db = Load(Put("p.tsq", Chunk(M3DMAGIC, {Chunk(MDATA, {Chunk(NAMED_OBJECT, {Str("m"),
        Chunk(N_TRI_OBJECT, {Chunk(PROC_DATA, {U32(7)}), Chunk(PROC_DATA, {U16(9)})})})})})), &f);
    meshtsq* m = nullptr;
    GetMeshByIndextsq(db, 0, &m);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(IsErrorPendingtsq());
    ASSERT_EQ(m->procsize, 2u);
    ASSERT_NE(m->procdata, nullptr);
    const uint8_t* bytes = static_cast<const uint8_t*>(m->procdata);
    // The 16-bit 9 lies in the file low byte first, hence 9 and then 0.
    EXPECT_EQ(bytes[0], 9);
    EXPECT_EQ(bytes[1], 0);
    ReleaseMeshtsq(&m);
    ReleaseDatabasetsq(&db);
}

// A later face array replaces the earlier one with its groups and smoothing, which are freed.
TEST_F(TsqMesh, RepeatedFaceArrayDropsTheEarlierGroupsAndSmoothing)
{
    Bytes face = Cat({U16(0), U16(1), U16(2), U16(0)});
    // Two faces, a group holding face 1, and smoothing for both. If any of it were kept beside the
    // later array, which has one face, the group would point past the end.
    Bytes first = Chunk(FACE_ARRAY, {U16(2), face, face, Chunk(MSH_MAT_GROUP, {Str("a"), U16(1), U16(1)}),
                                     Chunk(SMOOTH_GROUP, {U32(5), U32(6)})});
    Bytes plain = Chunk(FACE_ARRAY, {U16(1), face});
    Bytes grouped = Chunk(FACE_ARRAY, {U16(1), face, Chunk(MSH_MAT_GROUP, {Str("b"), U16(1), U16(0)})});
    // The later array comes once without groups and once with its own, since the earlier groups
    // have to go in both cases.
    for (const Bytes* second : {&plain, &grouped})
    {
        filetsq* f = nullptr;
        databasetsq* db = Load(Put("r.tsq", Chunk(M3DMAGIC, {Chunk(MDATA, {Chunk(NAMED_OBJECT, {Str("m"),
            Chunk(N_TRI_OBJECT, {Points(3), first, *second})})})})), &f);
        meshtsq* m = nullptr;
        GetMeshByIndextsq(db, 0, &m);
        ASSERT_NE(m, nullptr);
        EXPECT_FALSE(IsErrorPendingtsq());
        EXPECT_EQ(m->facecount, 1);
        // Neither later array has smoothing, so the 5 and 6 of the first must not show through.
        EXPECT_EQ(m->smoothing, nullptr);
        if (second == &plain)
            EXPECT_EQ(m->matgroupcount, 0);
        else
        {
            ASSERT_EQ(m->matgroupcount, 1);
            EXPECT_STREQ(m->matgroups[0].name, "b");
            ASSERT_EQ(m->matgroups[0].facecount, 1);
            EXPECT_EQ(m->matgroups[0].faces[0], 0);
        }
        ReleaseMeshtsq(&m);
        ReleaseDatabasetsq(&db);
        Reset();
    }
}

TEST_F(TsqMesh, ShortSmoothingStrayGroupFacesAndCornersPastThePointsAreReported)
{
    Bytes face = Cat({U16(0), U16(1), U16(2), U16(0)});
    // Builds one face from three corners, with a flag of 0.
    auto corner = [](uint16_t a, uint16_t b, uint16_t c) { return Cat({U16(a), U16(b), U16(c), U16(0)}); };
    // The rows come in pairs around a limit. With 2 faces, a group may hold face 1 but not 2, and
    // smoothing needs 2 values; with 3 points, a corner may be 2 but not 3. Each of the three
    // corners is tried separately, because a check might cover only some of them.
    struct
    {
        const char* what;
        Bytes faceArray;
        bool sound;
    } rows[] = {
        {"smoothing shorter than the faces",
         Chunk(FACE_ARRAY, {U16(2), face, face, Chunk(SMOOTH_GROUP, {U32(1)})}), false},
        {"smoothing as long as the faces",
         Chunk(FACE_ARRAY, {U16(2), face, face, Chunk(SMOOTH_GROUP, {U32(1), U32(2)})}), true},
        {"group face past the face count",
         Chunk(FACE_ARRAY, {U16(2), face, face, Chunk(MSH_MAT_GROUP, {Str("m"), U16(1), U16(2)})}), false},
        {"group face at the last face",
         Chunk(FACE_ARRAY, {U16(2), face, face, Chunk(MSH_MAT_GROUP, {Str("m"), U16(1), U16(1)})}), true},
        {"first corner at the last point", Chunk(FACE_ARRAY, {U16(2), face, corner(2, 1, 0)}), true},
        {"first corner one past the points", Chunk(FACE_ARRAY, {U16(2), face, corner(3, 1, 0)}), false},
        {"second corner one past the points", Chunk(FACE_ARRAY, {U16(2), face, corner(0, 3, 1)}), false},
        {"third corner far past the points", Chunk(FACE_ARRAY, {U16(2), face, corner(0, 1, 0xFFFF)}), false},
    };
    for (auto& row : rows)
    {
        filetsq* f = nullptr;
        databasetsq* db = Load(Put("s.tsq", Chunk(M3DMAGIC, {Chunk(MDATA, {Chunk(NAMED_OBJECT, {Str("m"),
            Chunk(N_TRI_OBJECT, {Points(3), row.faceArray})})})})), &f);
        meshtsq* m = nullptr;
        GetMeshByIndextsq(db, 0, &m);
        // Exactly one error for a faulty row, and none for a row that just reaches the limit.
        EXPECT_EQ(ErrorCodes(), row.sound ? std::vector<int>{} : std::vector<int>{ERR_INVALID_DATA}) << row.what;
        ASSERT_NE(m, nullptr);
        // The record is still handed out with both faces, so a caller has to look at the errors
        // and not only at the pointer.
        EXPECT_EQ(m->facecount, 2);
        ReleaseMeshtsq(&m);
        ReleaseDatabasetsq(&db);
        Reset();
    }
}

TEST_F(TsqMesh, PuttingAnExistingNameKeepsItsPlaceAndExtensionData)
{
    databasetsq* db = NewDb(DB_MESH_FILE);
    meshtsq* m = Quad();
    PutMeshtsq(db, m);
    // A second object behind "quad", so that a lost place would show when "quad" is put again.
    std::strcpy(m->name, "other");
    PutMeshtsq(db, m);
    chunktsq* first = nullptr;
    FindNamedObjecttsq(db, "quad", &first);
    ASSERT_NE(first, nullptr);
    chunktsq* xsec = nullptr;
    InitChunkAstsq(&xsec, XDATA_SECTION);
    // Added under the named object itself, not under its N_TRI_OBJECT.
    AddChildOrderedtsq(first, xsec);
    m->vertices[0].x = 42;
    std::strcpy(m->name, "quad");
    PutMeshtsq(db, m);
    chunktsq* again = nullptr;
    FindNamedObjecttsq(db, "quad", &again);
    // The same chunk must be reused, and below it must still be the first child of MDATA, ahead of
    // "other".
    EXPECT_EQ(again, first);
    chunktsq* mdata = nullptr;
    FindChunktsq(db->root, MDATA, &mdata);
    EXPECT_EQ(mdata->children, first);
    chunktsq* tri = nullptr;
    FindNextChunktsq(again->children, N_TRI_OBJECT, &tri);
    ASSERT_NE(tri, nullptr);
    chunktsq* kept = nullptr;
    // The section is now found under N_TRI_OBJECT: the put carried it over into the mesh chunk it
    // wrote.
    FindNextChunktsq(tri->children, XDATA_SECTION, &kept);
    EXPECT_NE(kept, nullptr);
    meshtsq* got = nullptr;
    GetMeshByNametsq(db, "quad", &got);
    EXPECT_EQ(got->vertices[0].x, 42.0f);
    EXPECT_EQ(GetMeshCounttsq(db), 2u);
    EXPECT_FALSE(IsErrorPendingtsq());
    ReleaseMeshtsq(&m);
    ReleaseMeshtsq(&got);
    ReleaseDatabasetsq(&db);
}

TEST_F(TsqMesh, ACameraIsNotAMesh)
{
    filetsq* f = nullptr;
    databasetsq* db = Load(TsqDataPath("records.tsq"), &f);
    meshtsq* m = nullptr;
    // Looking up a camera's name as a mesh gives null and no error. Handing the same chunk
    // straight to ReadMeshtsq is an error, since there the caller claims that it is a mesh.
    GetMeshByNametsq(db, "cam", &m);
    EXPECT_EQ(m, nullptr);
    EXPECT_FALSE(IsErrorPendingtsq());
    chunktsq* cam = nullptr;
    FindNamedObjecttsq(db, "cam", &cam);
    ReadMeshtsq(cam, &m);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{ERR_WRONG_OBJECT});
    ReleaseMeshtsq(&m);
    ReleaseDatabasetsq(&db);
}

TEST_F(TsqMesh, MoreThan65535GroupsAreRefused)
{
    chunktsq* faces = nullptr;
    InitChunkAstsq(&faces, FACE_ARRAY);
    chunktsq* last = nullptr;
    // One group more than 16 bits can count. The chunks are linked through last by hand, which
    // spares a walk along the list for each of them.
    for (int i = 0; i < 65536; ++i)
    {
        chunktsq* g = nullptr;
        InitChunkAstsq(&g, MSH_MAT_GROUP);
        if (last)
            last->sibling = g;
        else
            faces->children = g;
        last = g;
    }
    // A count that simply wrapped round would also be 0 here, so only the error on the next line
    // shows that the overflow was noticed.
    EXPECT_EQ(CountMatGroupstsq(faces), 0);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{ERR_INVALID_DATA});
    ClearErrorstsq();
    // Releasing the second group takes all the siblings behind it along. The first group's link is
    // then set to null, so that the final release finds a list of one.
    ReleaseChunktsq(&faces->children->sibling); // one group left
    faces->children->sibling = nullptr;
    EXPECT_EQ(CountMatGroupstsq(faces), 1);
    ReleaseChunktsq(&faces);
}
