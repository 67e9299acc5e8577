#pragma once
// The host side of a plug-in module: the class descriptor interface and the loader, which
// opens the module (its static initialisers run), calls its entry point and then asks its five
// exported functions, in the host's order.
#include "host/HostApp.h"
#include "platform/Module.h"

#include <string>
#include <vector>

namespace orvhost
{
// The interface version this host offers: release 7000, interface 13, revision 0.
constexpr unsigned long kHostApiVersion = 0x1B580D00ul;

class ClassDesc
{
public:
    virtual ~ClassDesc() = default;
    virtual int IsPublic() = 0;
    // A new instance the caller owns (an importer or exporter), or null.
    virtual void* Create(bool loading = false) = 0;
    virtual const char* ClassName() = 0;
    virtual SClass_ID SuperClassID() = 0;
    virtual Class_ID ClassID() = 0;
    virtual const char* Category() = 0;
    virtual const char* InternalName() { return nullptr; }
    virtual const char* GetRsrcString(long) { return nullptr; }
};

// Exported by a module, called by name.
using LibDescriptionFn = const char* (*)();
using LibNumberClassesFn = int (*)();
using LibClassDescFn = ClassDesc* (*)(int);
using LibVersionFn = unsigned long (*)();
using CanAutoDeferFn = int (*)();
using DllMainFn = int (*)(vyxplatform::HINSTANCE, unsigned long reason, void*);
constexpr unsigned long kProcessAttach = 1;

struct LoadedPlugin
{
    void* dl = nullptr;
    vyxplatform::HINSTANCE instance = nullptr;
    std::string description;
    int numberClasses = 0;
    unsigned long version = 0;
    int canAutoDefer = 0;
    std::vector<ClassDesc*> descriptors;
    // Script primitives registered when the entry point was called.
    size_t primitivesAtEntry = 0;
    LibClassDescFn classDesc = nullptr;
};

// Loads the module at path. False with a reason when it cannot be opened, lacks an export,
// its entry fails, or it was built for another host interface version.
bool LoadPlugin(const std::string& path, LoadedPlugin& out, std::string& error);
void UnloadPlugin(LoadedPlugin& plugin);
} // namespace orvhost
