// Hostile COLLADA documents, measured by what the read allocates (the SDK's and libxml2's)
// rather than by the clock: nested entities, many sibling nodes, many nodes instancing one
// geometry, counts far beyond what the text holds, a byte-order mark. Each is read or refused,
// and what it allocates stays a multiple of the file.
#include "sdk/formats/collada/ZVyxReaderCollada.h"
#include "tests/sdk/formats/collada/ColladaWriterFixture.h"
#include "tests/support/CountingHooks.h"

#include <gtest/gtest.h>
#include <libxml/xmlmemory.h>

#include <cstdlib>
#include <functional>

using namespace vyxplugins_200602;

namespace
{
// libxml2's allocations, counted as the SDK's are.
size_t gXmlAllocated = 0;
// Adds each request to a running total that frees never reduce, so the figure is everything ever
// asked for, not the peak.
void* XmlCountedMalloc(size_t n)
{
    gXmlAllocated += n;
    return std::malloc(n);
}
// Counts the whole new size, not the growth: a block made at 8 bytes and grown to 16 adds 24 in
// all.
void* XmlCountedRealloc(void* p, size_t n)
{
    gXmlAllocated += n;
    return std::realloc(p, n);
}
// Counts the terminating null too, and copies into a malloc block because std::free is the
// function libxml2 is given to release it.
char* XmlCountedStrdup(const char* s)
{
    const size_t n = std::strlen(s) + 1;
    gXmlAllocated += n;
    return static_cast<char*>(std::memcpy(std::malloc(n), s, n));
}

// Swaps libxml2's process-wide memory functions for the counting ones while it lives, and puts the
// earlier ones back when it goes out of scope. The total restarts at zero with each object, so one
// case's allocations don't run into the next.
class XmlCounting
{
public:
    XmlCounting()
    {
        // The current functions must be saved before xmlMemSetup replaces them, or the destructor
        // would have nothing to restore.
        xmlMemGet(&mFree, &mMalloc, &mRealloc, &mStrdup);
        gXmlAllocated = 0;
        xmlMemSetup(std::free, XmlCountedMalloc, XmlCountedRealloc, XmlCountedStrdup);
    }
    ~XmlCounting() { xmlMemSetup(mFree, mMalloc, mRealloc, mStrdup); }

private:
    xmlFreeFunc mFree = nullptr;
    xmlMallocFunc mMalloc = nullptr;
    xmlReallocFunc mRealloc = nullptr;
    xmlStrdupFunc mStrdup = nullptr;
};

// The XML declaration and its newline take exactly 22 characters, which EntityBomb cuts off by
// number; a change to that first line must change the number there as well.
const std::string kDaeHead = "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
                             "version=\"1.4.1\"><asset><created>2026-01-01T00:00:00Z</created>"
                             "<modified>2026-01-01T00:00:00Z</modified><up_axis>Y_UP</up_axis></asset>";

// Joins part(0) to part(n - 1) in order; an n of zero gives an empty string.
std::string DaeRepeated(int n, const std::function<std::string(int)>& part)
{
    std::string text;
    for (int i = 0; i < n; ++i) text += part(i);
    return text;
}

// A document of the geometry library and one visual scene of the nodes.
std::string DaeDocument(const std::string& geometries, const std::string& nodes)
{
    return kDaeHead + "<library_geometries>" + geometries + "</library_geometries><library_visual_scenes><visual_scene id=\"vs\">" +
           nodes + "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#vs\"/></scene></COLLADA>";
}

// Geometry "g": a triangle whose position array and accessor declare the counts given.
std::string DaeTriangle(const std::string& arrayCount = "9", const std::string& accessorCount = "3",
                        const std::string& values = "0 0 0 1 0 0 0 1 0", const std::string& primitive = "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p></triangles>")
{
    return "<geometry id=\"g\"><mesh><source id=\"p\"><float_array id=\"pa\" count=\"" + arrayCount + "\">" + values +
           "</float_array><technique_common><accessor source=\"#pa\" count=\"" + accessorCount +
           "\" stride=\"3\"/></technique_common></source><vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>" +
           primitive + "</mesh></geometry>";
}

// Each entity names the one before it ten times, so e0's 10 characters become 100 in e1 and 10^10
// in e9, from about 520 characters of declarations. The node's name attribute refers to e9, which
// is what calls for the expansion. The DOCTYPE has to stand between the XML declaration and the
// root element, so the document's own declaration is dropped and a new one written ahead of it.
std::string EntityBomb()
{
    std::string text = "<!ENTITY e0 \"aaaaaaaaaa\">";
    for (int i = 1; i <= 9; ++i)
    {
        text += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) text += "&e" + std::to_string(i - 1) + ";";
        text += "\">";
    }
    return "<?xml version=\"1.0\"?><!DOCTYPE COLLADA [" + text + "]>" +
           DaeDocument("", "<node id=\"n\" name=\"&e9;\"/>").substr(22);
}

class ColladaHostileSizes : public vyxtest::ColladaWriterFixture
{
};

TEST_F(ColladaHostileSizes, EachIsReadOrRefusedInMemoryBoundedByTheFile)
{
    const std::string manyPoints = DaeRepeated(20000, [](int i) { return std::to_string(i) + " 0 0 "; });
    // The limit per byte follows how much scene a short text asks for. A bare sibling node is
    // about 18 characters, so 2048 allows it some 36 KB; an instancing node is about 53, so 1024
    // allows some 54 KB. An overstated array, accessor or polylist count must still read, but a
    // vcount entry claiming 2147483647 corners must be refused.
    const struct
    {
        const char* name;
        std::string text;
        bool reads;
        int nodes; // under the root, at any depth: the reader's own root node and the document's
        size_t perByte; // what the read may allocate for each byte of the file
    } cases[] = {
        {"entities nested nine levels", EntityBomb(), false, 0, 64},
        {"2k sibling nodes", DaeDocument("", DaeRepeated(2000, [](int i) { return "<node id=\"n" + std::to_string(i) + "\"/>"; })), true, 2001, 2048},
        {"2k nodes instancing one geometry", DaeDocument(DaeTriangle(), DaeRepeated(2000, [](int i) { return "<node id=\"n" + std::to_string(i) + "\"><instance_geometry url=\"#g\"/></node>"; })), true, 2001, 1024},
        {"20k points", DaeDocument(DaeTriangle("60000", "20000", manyPoints), "<node id=\"n\"><instance_geometry url=\"#g\"/></node>"), true, 2, 64},
        {"array count 2^31 over 9 numbers", DaeDocument(DaeTriangle("2147483647"), "<node id=\"n\"><instance_geometry url=\"#g\"/></node>"), true, 2, 64},
        {"accessor count 2^31 over 9 numbers", DaeDocument(DaeTriangle("9", "2147483647"), "<node id=\"n\"><instance_geometry url=\"#g\"/></node>"), true, 2, 64},
        {"polylist count 2^31", DaeDocument(DaeTriangle("9", "3", "0 0 0 1 0 0 0 1 0", "<polylist count=\"2147483647\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><vcount>3</vcount><p>0 1 2</p></polylist>"), "<node id=\"n\"><instance_geometry url=\"#g\"/></node>"), true, 2, 64},
        {"vcount of 2^31 corners", DaeDocument(DaeTriangle("9", "3", "0 0 0 1 0 0 0 1 0", "<polylist count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><vcount>2147483647</vcount><p>0 1 2</p></polylist>"), "<node id=\"n\"><instance_geometry url=\"#g\"/></node>"), false, 0, 64},
        {"byte-order mark", "\xEF\xBB\xBF" + DaeDocument("", "<node id=\"n\"/>"), true, 2, 64},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        vyxtest::Spill(PathOf("h.dae"), c.text);
        ZVyxScene* scene = mManager->CreateScene();
        ZVyxReaderCollada reader(mManager);
        ASSERT_TRUE(reader.FileOpen(PathOf("h.dae").c_str()));
        ZStreamOptions* options = reader.GetReadOptions(true);
        size_t allocated = 0;
        bool read = false;
        {
            // Only Read is measured: opening the file and making the options come before this
            // block, and the sums are taken inside it while both counters are still in place.
            XmlCounting xml;
            vyxtest::CountingHooks hooks;
            read = reader.Read(scene, options);
            for (size_t n : vyxtest::CountingHooks::sSizes) allocated += n;
            allocated += gXmlAllocated;
        }
        options->Destroy();
        EXPECT_EQ(read, c.reads) << reader.GetStatusText();
        if (!c.reads)
        {
            EXPECT_EQ(reader.GetStatusCode(), ZVyxReader::eFileCorrupted);
        }
        // A refused document must leave the scene with no nodes at all, hence the zero in those
        // rows.
        EXPECT_EQ(scene->GetRootNode()->GetChildCount(true), c.nodes);
        // The extra 1 MiB covers fixed costs, which outweigh the per-byte share for a file of
        // about 1 KB. Reserving even one byte for each of 2147483647 declared values would still
        // overshoot it by far.
        EXPECT_LT(allocated, c.perByte * c.text.size() + (1u << 20)) << allocated;
        reader.FileClose();
        mManager->DestroyScene(scene, true);
    }
}
} // namespace
