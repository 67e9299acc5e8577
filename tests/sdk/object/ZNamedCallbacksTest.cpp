/*
 * Exercises a registry of callbacks filed by group path and name, the global progress object, file
 * streams and extension libraries. Streams depend on the registry: a file's extension picks the
 * callback that makes the stream, so the stream fixture builds on the registry fixture. The
 * library tests copy real shared libraries into a temporary folder, set their modes and then load
 * them. Registry, system folder, library folder and proxies are process-wide, so fixtures or tests
 * reset them before the next one runs.
 */
#include "ObjectTestSupport.h"
#include "tests/support/TempHome.h"

#include "sdk/object/ZNamedCallbacks.h"
#include "sdk/object/ZProgress.h"
#include "sdk/object/ZStream.h"

#include <cmath>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace objtest;

namespace
{
// Counts calls of MakeA and MakeB; SetUp sets it back to 0.
int gCalls = 0;
ZObject* MakeA(int, const char*, int)
{
    ++gCalls;
    return nullptr;
}
// Returns a marker pointer that is compared but not dereferenced, to tell its call from MakeA's,
// which returns null.
ZObject* MakeB(int, const char*, int)
{
    ++gCalls;
    return reinterpret_cast<ZObject*>(0x1);
}

class NamedCallbacksTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        gCalls = 0;
    }
    void TearDown() override
    {
        // Cleared before the base fixture is taken down, in the reverse order of SetUp.
        DestroyNamedCallbackRegistry();
        ObjectModelTest::TearDown();
    }
};

TEST_F(NamedCallbacksTest, GroupsPerPrefixAndCaseInsensitiveNames)
{
    EXPECT_TRUE(RegisterNamedCallback("Stream/Reader/Image", "tga", "Targa", &MakeA, true, "x", nullptr));
    // Registering one path also opens a group for each of its prefixes, so all three lookups
    // succeed.
    EXPECT_GE(FindNamedGroup("Stream"), 0);
    EXPECT_GE(FindNamedGroup("Stream/Reader"), 0);
    const int group = FindNamedGroup("Stream/Reader/Image");
    ASSERT_GE(group, 0);
    EXPECT_STREQ(GetNamedGroupPath(group), "Stream/Reader/Image");
    EXPECT_EQ(GetNamedEntryCount(group), 1);
    EXPECT_EQ(FindNamedEntry(group, "TGA"), 0);
    EXPECT_STREQ(GetNamedEntryDescription(group, 0, 0), "Targa");
    EXPECT_TRUE(GetNamedEntryFlag(group, 0, 0));
    EXPECT_STREQ(GetNamedEntryExtraText(group, 0, 0), "x");
    EXPECT_EQ(GetNamedEntryCallback(group, 0, 0), &MakeA);
    // The last two arguments are the entry and its position in the chain of callbacks under that
    // name. Past the end of either, the getters return null.
    EXPECT_EQ(GetNamedEntry(group, 0, 1), nullptr);
    EXPECT_EQ(GetNamedEntryDescription(group, 5, 0), nullptr);
    CallNamedCallback("Stream/Reader/Image", "Tga", 0, "", 0, 0);
    EXPECT_EQ(gCalls, 1);
}

TEST_F(NamedCallbacksTest, UnknownNamesCallNothing)
{
    RegisterNamedCallback("G", "n", "", &MakeA, false, nullptr, nullptr);
    EXPECT_EQ(CallNamedCallback("Nope", "n", 0, "", 0, 0), nullptr);
    EXPECT_EQ(CallNamedCallback("G", "m", 0, "", 0, 0), nullptr);
    EXPECT_EQ(CallNamedCallback(nullptr, "n", 0, "", 0, 0), nullptr);
    // MakeA returns null as well, so the null results above do not prove that it was not called;
    // the counter does.
    EXPECT_EQ(gCalls, 0);
    EXPECT_EQ(FindNamedGroup(nullptr), -1);
}

TEST_F(NamedCallbacksTest, ChainsAndUnregistering)
{
    RegisterNamedCallback("G", "n", "first", &MakeA, false, nullptr, nullptr);
    // A second registration under the same name does not replace the first but joins its chain at
    // position 1.
    RegisterNamedCallback("G", "n", "second", &MakeB, false, nullptr, nullptr);
    const int group = FindNamedGroup("G");
    EXPECT_STREQ(GetNamedEntryDescription(group, 0, 0), "first");
    EXPECT_STREQ(GetNamedEntryDescription(group, 0, 1), "second");
    // The last argument picks the chain position: 1 reaches MakeB and its marker, where 0 would
    // give MakeA's null.
    EXPECT_EQ(CallNamedCallback("G", "n", 0, "", 0, 1), reinterpret_cast<ZObject*>(0x1));
    EXPECT_FALSE(UnregisterNamedCallback("G", "n", 5));
    EXPECT_TRUE(UnregisterNamedCallback("G", "n", 0));
    // With position 0 removed, the second callback moves down into its place.
    EXPECT_STREQ(GetNamedEntryDescription(FindNamedGroup("G"), 0, 0), "second");
    EXPECT_EQ(GetNamedEntry(FindNamedGroup("G"), 0, 1), nullptr);
    // A name missing from an existing group still answers true, while a missing group answers
    // false.
    EXPECT_TRUE(UnregisterNamedCallback("G", "missing", 0));
    EXPECT_FALSE(UnregisterNamedCallback("NoGroup", "n", 0));
    // Taking out the last callback removes the entry and then the empty group, so the lookup gives
    // -1.
    EXPECT_TRUE(UnregisterNamedCallback("G", "n", 0));
    EXPECT_EQ(FindNamedGroup("G"), -1);
}

TEST_F(NamedCallbacksTest, SynonymsOwnersAndLibraryNames)
{
    // The name current at registration is stored with the entry. It is cleared straight after, so
    // that the registrations below are not put down to this library.
    SetCurrentLibraryName("/ext/lib.so");
    RegisterNamedCallback("G", "n", "", &MakeB, true, nullptr, nullptr);
    SetCurrentLibraryName("");
    // The synonym finds G/n through "N", as names ignore case, and takes over its callback. The
    // flag is not carried over: true on the source, false on the synonym.
    RegisterNamedSynonym("H", "alias", "", "G", "N", nullptr, nullptr);
    const int h = FindNamedGroup("H");
    EXPECT_EQ(GetNamedEntryCallback(h, 0, 0), &MakeB);
    EXPECT_FALSE(GetNamedEntryFlag(h, 0, 0));
    EXPECT_STREQ(GetNamedEntryLibrary(FindNamedGroup("G"), 0, 0), "/ext/lib.so");
    ZObject* owner = new ZObject;
    RegisterNamedCallback("O", "o", "", &MakeA, false, nullptr, owner);
    const int o = FindNamedGroup("O");
    EXPECT_EQ(GetNamedEntryOwner(o, 0, 0), owner);
    // The entry must let go of its owner when that object dies, or the getter would return a
    // dangling pointer.
    owner->Destroy();
    EXPECT_EQ(GetNamedEntryOwner(o, 0, 0), nullptr);
}

TEST_F(NamedCallbacksTest, LibraryClassesResolvePendingNames)
{
    EXPECT_FALSE(IsLibraryClass(ZClassIdOf_ZStream));
    AddPendingLibraryClass("ZStream");
    AddPendingLibraryClass("NoSuchClass");
    AddLibraryClass(ZClassIdOf_ZEntity);
    EXPECT_TRUE(IsLibraryClass(ZClassIdOf_ZStream));
    // ZStream, added by name, and ZEntity, added by id, make 2; the name that matches no class is
    // not counted.
    EXPECT_EQ(GetLibraryClassCount(), 2);
    DestroyLibraryClassLists();
    EXPECT_EQ(GetLibraryClassCount(), 0);
}

// ---- progress

TEST(ZProgressTest, InterfacesTextsAndCancel)
{
    IProgress* global = GetGlobalProgress();
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(GetGlobalProgress(), global);
    ZProgress* object = static_cast<ZProgress*>(global);
    // The object has several interface bases, which may lie at different addresses, so the
    // expected pointer is cast through the same base that the query should return.
    EXPECT_EQ(object->GetInterface(kInterfaceIProgress), static_cast<IZObject*>(global));
    EXPECT_EQ(object->GetInterface(kInterfaceIRegister),
              static_cast<IZObject*>(static_cast<IRegister*>(object)));
    EXPECT_EQ(object->GetInterface(5), nullptr);
    EXPECT_EQ(QueryInterface(nullptr, 12, nullptr), nullptr);
    global->SetText("Reading");
    EXPECT_STREQ(global->GetText().Buffer(), "Reading");
    EXPECT_STREQ(global->GetDetail().Buffer(), "");
    EXPECT_TRUE(global->Update("a", "b", 3));
    // Update accepts new texts and returns true, yet the text set before stays.
    EXPECT_STREQ(global->GetText().Buffer(), "Reading");
    EXPECT_FALSE(global->CheckCancel());
    global->RequestCancel();
    EXPECT_TRUE(global->CheckCancel());
    EXPECT_TRUE(global->IsCancelled());
    // Reset has to clear the request as well as the cancelled state, or the next CheckCancel would
    // cancel again.
    global->Reset();
    EXPECT_FALSE(global->IsCancelled());
    EXPECT_FALSE(global->CheckCancel());
    global->Destroy();
    // After Destroy the getter makes a new object; the empty text shows that nothing of the old
    // one is left.
    IProgress* fresh = GetGlobalProgress();
    ASSERT_NE(fresh, nullptr);
    EXPECT_STREQ(fresh->GetText().Buffer(), "");
}

// ---- streams

class TestStream : public ZStream
{
public:
    // Live streams, counted so that tests can tell whether the stream functions destroy what they
    // create.
    static int sLive;
    // Static because the registry callback creates the streams inside StoreToFile, where a test
    // cannot reach the instance.
    static bool sStoreResult;
    TestStream() { ++sLive; }
    ~TestStream() override { --sLive; }
    bool Store(intptr_t) override { return sStoreResult; }
    bool Retrieve(intptr_t) override
    {
        // Adding 1 lets a caller see that its value went into the stream and came back changed.
        SetUserData(GetUserData() + 1);
        return true;
    }
    bool Finish() override { return true; }
};
int TestStream::sLive = 0;
bool TestStream::sStoreResult = true;
ZObject* MakeStream(int, const char*, int)
{
    return new TestStream;
}

class StreamTest : public NamedCallbacksTest
{
protected:
    void SetUp() override
    {
        NamedCallbacksTest::SetUp();
        mFolder = std::filesystem::path(mHome.Path()) / "streams";
        std::filesystem::create_directories(mFolder / "system");
        RegisterNamedCallback("Stream/Reader/Image", "tga", "", &MakeStream, false, nullptr, nullptr);
        // The setting is process-wide and names a temporary folder, so TearDown has to clear it.
        SetStreamSystemFolder((mFolder / "system").c_str());
    }
    void TearDown() override
    {
        SetStreamSystemFolder("");
        NamedCallbacksTest::TearDown();
    }
    vyxtest::TempHome mHome;
    std::filesystem::path mFolder;
};

TEST_F(StreamTest, ExtensionRules)
{
    // Both slashes end a folder name, so the dot in "b.c" belongs to a folder and the file has no
    // extension. A found extension comes back in lower case.
    EXPECT_STREQ(GetStreamExtension("a/b.c\\file").Buffer(), "");
    EXPECT_STREQ(GetStreamExtension("dir.x/name").Buffer(), "");
    EXPECT_STREQ(GetStreamExtension("IMAGE.TGA").Buffer(), "tga");
    EXPECT_STREQ(GetStreamExtension("noext").Buffer(), "");
}

TEST_F(StreamTest, ReadCreatesByExtensionAndSearchesTheSystemFolderOnce)
{
    const std::string inSystem = "pic.TGA";
    std::ofstream((mFolder / "system" / inSystem).string()) << "x";
    EXPECT_EQ(CreateStreamForRead("missing.tga", "Stream/Reader/Image", false), nullptr);
    EXPECT_EQ(TestStream::sLive, 0);
    ZStream* stream = CreateStreamForRead(inSystem.c_str(), "Stream/Reader/Image", true);
    ASSERT_NE(stream, nullptr);
    // The stream carries the full path in the system folder where the file was found, not the bare
    // name asked for.
    EXPECT_EQ(std::string(stream->GetFileName()), (mFolder / "system" / inSystem).string());
    stream->SetDestroyable(true);
    stream->Destroy();
    // The value 41 goes in as user data, Retrieve adds 1, and 42 comes back. The stream is gone
    // afterwards, as the live count shows.
    EXPECT_EQ(RetrieveFromFile(inSystem.c_str(), 41, "Stream/Reader/Image", true), 42);
    EXPECT_EQ(TestStream::sLive, 0);
    EXPECT_EQ(CreateStreamForRead("x.png", "Stream/Reader/Image", true), nullptr);
}

TEST_F(StreamTest, SystemFolderFallbackStaysInside)
{
    // The file really exists one level above the system folder, so the null results come from
    // refusing the path and not from a missing file.
    std::ofstream((mFolder / "outside.tga").string()) << "x";
    EXPECT_EQ(CreateStreamForRead("../outside.tga", "Stream/Reader/Image", true), nullptr);
    EXPECT_EQ(CreateStreamForRead("a/../../outside.tga", "Stream/Reader/Image", true), nullptr);
    EXPECT_EQ(TestStream::sLive, 0);
}

TEST_F(StreamTest, StoreDestroysTheStream)
{
    EXPECT_TRUE(StoreToFile("out.tga", 5, "Stream/Reader/Image"));
    TestStream::sStoreResult = false;
    // A failed Store must not leak the stream either: the live count at the end covers both
    // outcomes.
    EXPECT_FALSE(StoreToFile("out.tga", 5, "Stream/Reader/Image"));
    TestStream::sStoreResult = true;
    EXPECT_FALSE(StoreToFile("out.bmp", 5, "Stream/Reader/Image"));
    EXPECT_EQ(TestStream::sLive, 0);
}

TEST(ZStreamSystemFolderTest, EmptyLogFolderGivesSystem)
{
    SetStreamSystemFolder("");
    EXPECT_STREQ(GetStreamSystemFolder().Buffer(), "/system");
    SetStreamSystemFolder("");
}

TEST(ZStreamOptionsTest, DefaultCallbacksAndCopy)
{
    ZStreamOptions options;
    // Called just to show that a default options object already has something callable here.
    options.mCallback0();
    EXPECT_EQ(options.mCallback1(1, 2, 3, 4, 5, 6), 6);
    ZStreamOptions copy(options);
    EXPECT_EQ(copy.mCallback2, options.mCallback2);
}

// ---- extension libraries

class ExtensionLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFolder = std::filesystem::path(mHome.Path()) / "extensions";
        std::filesystem::create_directories(mFolder);
        // Set explicitly because the mode of a new folder depends on the umask: 002 would give
        // 0775, which is group-writable and refused.
        chmod(mFolder.c_str(), 0755);
        // A library of the system stands in for an extension: any loadable file does.
        Dl_info info{};
        // Finds the file that holds cos, so that it can be copied. The inner cast picks the double
        // overload, since the address of an overloaded name is ambiguous.
        ASSERT_NE(dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&std::cos)), &info), 0);
        mSource = info.dli_fname;
    }
    // Null unsets the folder, so a test starts with nothing configured, as the first one below
    // relies on.
    void TearDown() override { SetExtensionLibraryFolder(nullptr); }
    std::string CopyLibrary(const char* name, mode_t mode)
    {
        const std::filesystem::path target = mFolder / name;
        std::filesystem::copy_file(mSource, target, std::filesystem::copy_options::overwrite_existing);
        chmod(target.c_str(), mode);
        return target.string();
    }
    // Copies the test extension, which has a LIBRARY_INIT that answers 100 plus its argument and
    // exports counters of its calls.
    std::string CopyTestExtension(const char* name, mode_t mode)
    {
        const std::filesystem::path target = mFolder / name;
        std::filesystem::copy_file(VYX_TEST_EXTENSION_LIBRARY, target,
                                   std::filesystem::copy_options::overwrite_existing);
        chmod(target.c_str(), mode);
        return target.string();
    }
    // Looks an export up by library name without ".so". The pointer belongs to the loaded copy and
    // must not be used after UnloadLibrary.
    template <typename F> F Export(const char* name, const char* exportName)
    {
        return reinterpret_cast<F>(GetLibraryProcAddress(mFolder.c_str(), name, exportName));
    }
    vyxtest::TempHome mHome;
    std::filesystem::path mFolder;
    std::string mSource;
};

TEST_F(ExtensionLibraryTest, FolderMustBeConfiguredAbsoluteAndPrivate)
{
    EXPECT_FALSE(SetExtensionLibraryFolder("relative/folder"));
    chmod(mFolder.c_str(), 0777);
    EXPECT_FALSE(SetExtensionLibraryFolder(mFolder.c_str()));
    chmod(mFolder.c_str(), 0755);
    const std::string lib = CopyLibrary("libext.so", 0644);
    // Nothing configured: nothing loads.
    EXPECT_FALSE(CanLoadLibrary(lib.c_str()));
    // The refused attempts above left no folder set, so even listing the files gives nothing.
    EXPECT_STREQ(FindLibraryFile(mFolder.c_str(), 0).Buffer(), "");
    ASSERT_TRUE(SetExtensionLibraryFolder(mFolder.c_str()));
    EXPECT_TRUE(CanLoadLibrary(lib.c_str()));
    EXPECT_FALSE(CanLoadLibrary("libext.so")); // not an absolute path
    EXPECT_STREQ(FindLibraryFile(mFolder.c_str(), 0).Buffer(), "libext.so");
    EXPECT_STREQ(FindLibraryFile(mFolder.c_str(), 1).Buffer(), "");
    EXPECT_STREQ(FindLibraryFile("/tmp", 0).Buffer(), "");
}

TEST_F(ExtensionLibraryTest, WritableFilesAreRefused)
{
    ASSERT_TRUE(SetExtensionLibraryFolder(mFolder.c_str()));
    const std::string lib = CopyLibrary("libopen.so", 0666);
    EXPECT_FALSE(CanLoadLibrary(lib.c_str()));
    EXPECT_EQ(LoadLibraryAndInit(lib.c_str(), 0), 0);
    // Unloading answers false because the refused file was not loaded in the first place.
    EXPECT_FALSE(UnloadLibrary(lib.c_str()));
}

TEST_F(ExtensionLibraryTest, ExportsAndUnloadingOnce)
{
    ASSERT_TRUE(SetExtensionLibraryFolder(mFolder.c_str()));
    const std::string lib = CopyLibrary("libmath.so", 0644);
    // The lookup loads the library itself, which is why UnloadLibrary has something to do below.
    EXPECT_NE(GetLibraryProcAddress(mFolder.c_str(), "libmath", "cos"), nullptr);
    // The name may not step out of the folder, even though a path check alone would fail to tell
    // this from a missing file.
    EXPECT_EQ(GetLibraryProcAddress(mFolder.c_str(), "../libmath", "cos"), nullptr);
    EXPECT_EQ(GetLibraryProcAddress(mFolder.c_str(), "libmath", "no_such_export"), nullptr);
    EXPECT_TRUE(UnloadLibrary(lib.c_str()));
    EXPECT_FALSE(UnloadLibrary(lib.c_str()));
    // Without LIBRARY_INIT the initialisation answers 0; the loop goes through every file.
    EXPECT_EQ(LoadAllLibraries(mFolder.c_str(), 7), 0);
    EXPECT_STREQ(GetCurrentLibraryName().Buffer(), lib.c_str());
    EXPECT_TRUE(UnloadLibrary(lib.c_str()));
}

TEST_F(ExtensionLibraryTest, EmptyFolderLoadsNothing)
{
    ASSERT_TRUE(SetExtensionLibraryFolder(mFolder.c_str()));
    GetGlobalProgress()->SetText("unchanged");
    // With no files the loop answers 1, unlike the 0 that a library without LIBRARY_INIT gives.
    EXPECT_EQ(LoadAllLibraries(mFolder.c_str(), 0), 1);
    EXPECT_STREQ(GetGlobalProgress()->GetText().Buffer(), "unchanged");
}

TEST_F(ExtensionLibraryTest, InitEntryPointRunsOnceLoadedAndAgainAfterUnload)
{
    ASSERT_TRUE(SetExtensionLibraryFolder(mFolder.c_str()));
    const std::string lib = CopyTestExtension("ext.so", 0644);
    // 100 + 7 = 107: the argument reaches the entry point and its result comes back.
    EXPECT_EQ(LoadLibraryAndInit(lib.c_str(), 7), 107);
    EXPECT_STREQ(GetCurrentLibraryName().Buffer(), lib.c_str());
    auto initCalls = Export<int (*)()>("ext", "ExtensionInitCalls");
    auto initArgument = Export<intptr_t (*)()>("ext", "ExtensionInitArgument");
    ASSERT_NE(initCalls, nullptr);
    ASSERT_NE(initArgument, nullptr);
    EXPECT_EQ(initCalls(), 1);
    EXPECT_EQ(initArgument(), 7);
    // A second initialisation reaches the same loaded copy: its state is kept.
    EXPECT_EQ(LoadLibraryAndInit(lib.c_str(), 8), 108);
    EXPECT_EQ(initCalls(), 2);
    EXPECT_TRUE(UnloadLibrary(lib.c_str()));
    EXPECT_FALSE(UnloadLibrary(lib.c_str()));

    // Loaded afresh by the folder loop: a new copy whose entry point has run once.
    EXPECT_EQ(LoadAllLibraries(mFolder.c_str(), 5), 105);
    EXPECT_STREQ(GetCurrentLibraryName().Buffer(), lib.c_str());
    // Fetched again because the old pointer led into the copy that was unloaded.
    initCalls = Export<int (*)()>("ext", "ExtensionInitCalls");
    ASSERT_NE(initCalls, nullptr);
    EXPECT_EQ(initCalls(), 1);
    EXPECT_TRUE(UnloadLibrary(lib.c_str()));
}

TEST_F(ExtensionLibraryTest, ProxyForwardsTheLifeCycleEventToTheLibrary)
{
    ASSERT_TRUE(SetExtensionLibraryFolder(mFolder.c_str()));
    const std::string lib = CopyTestExtension("proxied.so", 0644);
    ASSERT_TRUE(AddLibraryProxy(lib.c_str()));
    EXPECT_TRUE(FireNamedEvent("LIBRARY_OPEN", 0, nullptr));
    EXPECT_TRUE(FireNamedEvent("LIBRARY_OPEN", 0, nullptr));
    auto openCalls = Export<int (*)()>("proxied", "ExtensionOpenCalls");
    ASSERT_NE(openCalls, nullptr);
    // Both events reached one loaded copy; loading it anew for each event would leave the count at
    // 1.
    EXPECT_EQ(openCalls(), 2);
    // The library exports no LIBRARY_CLOSE: the event reaches the proxy and calls nothing.
    EXPECT_TRUE(FireNamedEvent("LIBRARY_CLOSE", 0, nullptr));
    // The proxies go first, so that no later event is passed on to a library that has been
    // unloaded.
    DestroyLibraryProxies();
    EXPECT_TRUE(UnloadLibrary(lib.c_str()));
}

// Group-writable (not only world-writable) folders and files are refused, and a refused
// library's entry point never runs.
TEST_F(ExtensionLibraryTest, GroupWritableFolderOrFileIsRefused)
{
    struct Case
    {
        mode_t folderMode, fileMode;
    };
    // Each pair has the group write bit on the folder or on the file, and none is world-writable.
    // By the folder test below, 0775 and 0770 cannot be configured (& 022 gives 020), while 0755
    // and 0700 can.
    const Case cases[] = {{0775, 0644}, {0755, 0664}, {0770, 0600}, {0700, 0620}};
    const std::string lib = CopyTestExtension("guarded.so", 0644);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::oct << c.folderMode << " " << c.fileMode);
        // Configured while the folder is still 0755 and loosened afterwards, so the refusals show
        // that modes are checked again at loading.
        ASSERT_TRUE(SetExtensionLibraryFolder(mFolder.c_str()));
        chmod(mFolder.c_str(), c.folderMode);
        chmod(lib.c_str(), c.fileMode);
        EXPECT_FALSE(CanLoadLibrary(lib.c_str()));
        EXPECT_EQ(GetLibraryExport(lib.c_str(), "LIBRARY_INIT"), nullptr);
        EXPECT_EQ(LoadLibraryAndInit(lib.c_str(), 1), 0);
        EXPECT_EQ(LoadAllLibraries(mFolder.c_str(), 1), 0);
        EXPECT_EQ(GetLibraryProcAddress(mFolder.c_str(), "guarded", "ExtensionInitCalls"), nullptr);
        EXPECT_FALSE(UnloadLibrary(lib.c_str()));
        // A folder that is writable by others cannot be configured either.
        EXPECT_EQ(SetExtensionLibraryFolder(mFolder.c_str()), (c.folderMode & 022) == 0);
        chmod(mFolder.c_str(), 0755);
    }
    ASSERT_TRUE(SetExtensionLibraryFolder(mFolder.c_str()));
    chmod(lib.c_str(), 0644);
    EXPECT_EQ(LoadLibraryAndInit(lib.c_str(), 1), 101);
    auto initCalls = Export<int (*)()>("guarded", "ExtensionInitCalls");
    ASSERT_NE(initCalls, nullptr);
    // A count of 1 shows that no refused attempt left behind a loaded copy whose entry point had
    // run.
    EXPECT_EQ(initCalls(), 1);
    EXPECT_TRUE(UnloadLibrary(lib.c_str()));
}

TEST_F(ExtensionLibraryTest, LinkOutOfTheFolderIsRefused)
{
    const std::filesystem::path outside = std::filesystem::path(mHome.Path()) / "outside.so";
    std::filesystem::copy_file(VYX_TEST_EXTENSION_LIBRARY, outside);
    // The mode is acceptable, so what gets the link refused is where its target lies.
    chmod(outside.c_str(), 0644);
    const std::filesystem::path link = mFolder / "link.so";
    std::filesystem::create_symlink(outside, link);
    ASSERT_TRUE(SetExtensionLibraryFolder(mFolder.c_str()));
    EXPECT_FALSE(CanLoadLibrary(link.c_str()));
    EXPECT_EQ(LoadLibraryAndInit(link.c_str(), 1), 0);
    EXPECT_EQ(LoadLibraryAndInit(outside.c_str(), 1), 0);
}

TEST(LibraryProxyTest, ProxiesSubscribeAndGo)
{
    // Adding a proxy does not need the file to exist; the path matters when an event arrives.
    EXPECT_TRUE(AddLibraryProxy("/nonexistent/lib.so"));
    EXPECT_EQ(GetLibraryProxyCount(), 1);
    // The library may not be loaded: the event reaches the proxy, which calls nothing.
    FireNamedEvent("LIBRARY_OPEN", 0, nullptr);
    DestroyLibraryProxies();
    EXPECT_EQ(GetLibraryProxyCount(), 0);
}
} // namespace
