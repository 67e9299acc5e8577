#pragma once
// orvhost run in-process with the built plug-in module (VYX_ORV_MODULE) and a registry folder.
#include "host/OrvHostCommands.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace vyxtest
{
// Runs orvhost with the built module and a registry folder; its output after the module's
// description lines (and, when asked for, what it printed on stderr).
inline std::string RunWithModule(const std::string& registry, std::vector<std::string> commands, int& status,
                                 std::string* err = nullptr)
{
    std::vector<std::string> args = {"orvhost", "--registry", registry, "--plugin", VYX_ORV_MODULE};
    args.insert(args.end(), commands.begin(), commands.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    char* out = nullptr;
    size_t size = 0;
    FILE* outFile = open_memstream(&out, &size);
    FILE* errFile = std::tmpfile();
    status = orvhost::RunOrvHost(int(argv.size()), argv.data(), outFile, errFile);
    if (err && errFile)
    {
        err->clear();
        std::rewind(errFile);
        for (int c; (c = std::fgetc(errFile)) != EOF;)
            *err += static_cast<char>(c);
    }
    std::fclose(outFile);
    std::fclose(errFile);
    std::string text(out, size);
    std::free(out);
    const size_t classes = text.find("class 1 ");
    const size_t end = classes == std::string::npos ? 0 : text.find('\n', classes) + 1;
    return text.substr(end);
}

// Saves and drops the module's option set now, as unloading it would. The module stays loaded in
// the test process and would otherwise save it at exit, into a registry folder gone by then.
inline void SaveModuleOptionsNow()
{
    void* module = dlopen(VYX_ORV_MODULE, RTLD_NOW | RTLD_NOLOAD);
    if (!module) return;
    using Reset = void (*)();
    if (auto reset = reinterpret_cast<Reset>(dlsym(module, "_ZN17vyxplugins_20060229ResetVyxOrvUserParamsForTestsEv")))
        reset();
    dlclose(module);
}
} // namespace vyxtest
