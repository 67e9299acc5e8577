/*
 * Opens a plug-in module, resolves its exports by name, runs its entry point and records what the
 * module reports about itself in a LoadedPlugin. Once the handle is stored there, each failure
 * goes through UnloadPlugin, which is also the normal teardown.
 */
#include "host/PluginLoader.h"

#include "host/HostScript.h"

#include <dlfcn.h>

namespace orvhost
{
namespace
{
// Stores null in fn and names the export in error when it is missing, so a chain joined with ||
// stops at the first gap.
template <typename Fn>
bool Lookup(void* dl, const char* name, Fn& fn, std::string& error)
{
    fn = reinterpret_cast<Fn>(dlsym(dl, name));
    if (!fn) error = std::string("the module does not export ") + name;
    return fn != nullptr;
}
} // namespace

bool LoadPlugin(const std::string& path, LoadedPlugin& out, std::string& error)
{
    out = LoadedPlugin();
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps the
    // module's symbols from resolving those of modules loaded afterwards.
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        const char* why = dlerror();
        error = "cannot load " + path + ": " + (why ? why : "unknown error");
        return false;
    }
    DllMainFn entry;
    LibDescriptionFn description;
    LibNumberClassesFn numberClasses;
    LibVersionFn version;
    CanAutoDeferFn canAutoDefer;
    LibClassDescFn classDesc;
    if (!Lookup(dl, "DllMain", entry, error) || !Lookup(dl, "LibDescription", description, error) ||
        !Lookup(dl, "LibNumberClasses", numberClasses, error) ||
        !Lookup(dl, "LibVersion", version, error) || !Lookup(dl, "CanAutoDefer", canAutoDefer, error) ||
        !Lookup(dl, "LibClassDesc", classDesc, error)) {
        // out does not hold the handle yet, so it is closed directly.
        dlclose(dl);
        return false;
    }
    out.dl = dl;
    out.instance = vyxplatform::CreateModuleHandle(path.c_str());
    out.primitivesAtEntry = PrimitiveCount();
    if (entry(out.instance, kProcessAttach, nullptr) != 1) {
        error = "the module's entry point failed";
        UnloadPlugin(out);
        return false;
    }
    out.numberClasses = numberClasses();
    const char* text = description();
    out.description = text ? text : "";
    out.version = version();
    out.canAutoDefer = canAutoDefer();
    out.classDesc = classDesc;
    // Checked before classDesc is called, so no descriptor is requested from a module built for
    // another interface.
    if (out.version != kHostApiVersion) {
        error = "the module was built for another host interface version";
        UnloadPlugin(out);
        return false;
    }
    // At most 1024 descriptors are fetched, while numberClasses keeps the reported count: loop
    // over descriptors.size(), not numberClasses.
    for (int i = 0; i < out.numberClasses && i < 1024; ++i)
        out.descriptors.push_back(classDesc(i));
    return true;
}

void UnloadPlugin(LoadedPlugin& plugin)
{
    plugin.descriptors.clear();
    plugin.classDesc = nullptr;
    if (plugin.dl) dlclose(plugin.dl);
    plugin.dl = nullptr;
    vyxplatform::DestroyModuleHandle(plugin.instance);
    plugin.instance = nullptr;
}
} // namespace orvhost
