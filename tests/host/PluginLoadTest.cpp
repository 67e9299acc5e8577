/*
 * Loads the built plug-in module the way the host does and checks what it reports: version,
 * classes, registered primitives, strings and dialogs. LoadPlugin fills a LoadedPlugin that the
 * first test inspects until UnloadPlugin releases it. The other tests cover libraries that must be
 * refused and the description that orvhost prints for a module.
 */
#include "host/HostScript.h"
#include "host/OrvHostCommands.h"
#include "host/PluginLoader.h"
#include "platform/HeadlessDialogs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
using namespace orvhost;

const char* kModuleFunctions[] = {"VYXExporterSetParam", "VYXExporterGetParam", "VYXImporterSetParam",
                                  "VYXImporterGetParam"};

TEST(PluginLoad, ModuleAnswersTheHostAsBuiltFor)
{
    LoadedPlugin p;
    std::string error;
    ASSERT_TRUE(LoadPlugin(VYX_ORV_MODULE, p, error)) << error;
    EXPECT_EQ(p.version, 0x1B580D00ul);
    EXPECT_EQ(p.numberClasses, 2);
    EXPECT_EQ(p.canAutoDefer, 1);
    EXPECT_EQ(p.description, "VYX File Import/Export DLL");
    // The module's primitives were registered by its static initialisers, before its entry ran.
    EXPECT_GE(p.primitivesAtEntry, std::size(kModuleFunctions));
    // A count alone could be met by other functions, so each one is also looked up by name.
    for (const char* name : kModuleFunctions)
        EXPECT_NE(FindPrimitive(name), nullptr) << name;

    struct Row
    {
        const char* name;
        SClass_ID super;
        Class_ID id;
        const char* category;
        const char* internal;
    };
    const Row rows[] = {{"VYXIMP", 0xA10, {0x00D20EA3, 0}, "Scene Import", "VyxImporter"},
                        {"VYXEXP", 0xA20, {0x27227747, 0x00DD6978}, "Scene Export", "VyxExporter"}};
    // Asserted, not just expected, because the loop below indexes two descriptors.
    ASSERT_EQ(p.descriptors.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        ClassDesc* d = p.descriptors[i];
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->ClassName(), rows[i].name);
        EXPECT_EQ(d->SuperClassID(), rows[i].super);
        EXPECT_EQ(d->ClassID(), rows[i].id);
        EXPECT_STREQ(d->Category(), rows[i].category);
        EXPECT_STREQ(d->InternalName(), rows[i].internal);
        EXPECT_EQ(d->IsPublic(), 1);
        EXPECT_EQ(d->GetRsrcString(0), nullptr); // the host's default
    }
    // The valid indices are 0 and 1. The module must answer null for the first index past them,
    // for a negative one and for one far outside.
    for (int index : {2, -1, 1000})
        EXPECT_EQ(p.classDesc(index), nullptr) << index;
    // Asking twice must give the same object, and it must be the one the loader recorded, so
    // descriptors can be compared by address.
    EXPECT_EQ(p.classDesc(1), p.classDesc(1));
    EXPECT_EQ(p.classDesc(1), p.descriptors[1]);
    EXPECT_NE(p.classDesc(0), p.classDesc(1));

    // The entry point gave the module its string table.
    char text[64];
    // The return value is the length without the terminator: "Error in VYX export" has 19
    // characters.
    EXPECT_EQ(vyxplatform::LoadStringA(p.instance, 30000, text, sizeof text), 19);
    EXPECT_STREQ(text, "Error in VYX export");
    EXPECT_EQ(vyxplatform::LoadStringA(p.instance, 40256, text, sizeof text), 19);
    EXPECT_STREQ(text, "Error in VYX import");
    // An id with no string gives length 0.
    EXPECT_EQ(vyxplatform::LoadStringA(p.instance, 30001, text, sizeof text), 0);
    // ... and its dialog templates: the warnings and the shape-node dialogs.
    for (int id : {105, 106})
        EXPECT_NE(vyxplatform::FindModuleDialog(p.instance, id), nullptr) << id;
    // Comes last, since the descriptors and the instance used above belong to the loaded module.
    UnloadPlugin(p);
}

TEST(PluginLoad, MissingOrForeignModulesAreRefused)
{
    LoadedPlugin p;
    std::string error;
    EXPECT_FALSE(LoadPlugin("/nonexistent/vyx_orv.so", p, error));
    EXPECT_NE(error.find("cannot load"), std::string::npos) << error;
    // A library without the exports (the C library) is no plug-in.
    EXPECT_FALSE(LoadPlugin("libc.so.6", p, error));
    // The C library does load, so this refusal comes from the later step, the lookup of the entry
    // point.
    EXPECT_NE(error.find("does not export DllMain"), std::string::npos) << error;
}

TEST(PluginLoad, CommandLinePrintsTheModule)
{
    char* out = nullptr;
    size_t outSize = 0;
    FILE* outFile = open_memstream(&out, &outSize);
    FILE* errFile = std::tmpfile();
    std::string module = VYX_ORV_MODULE;
    // argv needs writable pointers, hence the std::string copy of the module path. Naming a
    // plug-in with no command after it is a complete command line and exits with 0.
    char* argv[] = {const_cast<char*>("orvhost"), const_cast<char*>("--plugin"), module.data()};
    EXPECT_EQ(RunOrvHost(3, argv, outFile, errFile), 0);
    std::fclose(outFile);
    std::fclose(errFile);
    std::string text(out, outSize);
    std::free(out);
    // The whole output is compared, so class ids are checked with their padding: a second word of
    // 0 prints as 0x00000000.
    EXPECT_EQ(text,
              "plugin \"VYX File Import/Export DLL\" version 0x1B580D00 classes 2 auto-defer 1 primitives-at-entry 4\n"
              "class 0 \"VYXIMP\" super 0xA10 id 0x00D20EA3 0x00000000 \"Scene Import\" \"VyxImporter\" public 1\n"
              "class 1 \"VYXEXP\" super 0xA20 id 0x27227747 0x00DD6978 \"Scene Export\" \"VyxExporter\" public 1\n");
}
} // namespace
