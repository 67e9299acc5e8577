#include "host/OrvHostCommands.h"

#include "host/HostScript.h"
#include "host/OrvAnswers.h"
#include "host/OrvScene.h"
#include "host/PluginLoader.h"
#include "host/SceneIO.h"
#include "platform/Registry.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace orvhost
{
namespace
{
const char* kUsage =
    "usage: orvhost [--plugin MODULE] [--registry DIR] COMMAND...\n"
    "commands: load FILE | save FILE | dump | new | set fps N | set unit TYPE SCALE |\n"
    "          set app-id N | set range START END | addon NAME on|off | select NAME |\n"
    "          script TEXT | answers FILE | export FILE [--selected] [--prompts] |\n"
    "          import FILE [--prompts]\n";

bool ToInt(const char* text, long long lo, long long hi, long long& out)
{
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (!*text || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

void PrintPlugin(const LoadedPlugin& p, FILE* out)
{
    std::fprintf(out, "plugin \"%s\" version 0x%08lX classes %d auto-defer %d primitives-at-entry %zu\n",
                 p.description.c_str(), p.version, p.numberClasses, p.canAutoDefer, p.primitivesAtEntry);
    for (size_t i = 0; i < p.descriptors.size(); ++i) {
        ClassDesc* d = p.descriptors[i];
        if (!d) {
            std::fprintf(out, "class %zu none\n", i);
            continue;
        }
        std::fprintf(out, "class %zu \"%s\" super 0x%X id 0x%08X 0x%08X \"%s\" \"%s\" public %d\n", i, d->ClassName(),
                     d->SuperClassID(), d->ClassID().a, d->ClassID().b, d->Category(),
                     d->InternalName() ? d->InternalName() : "", d->IsPublic());
    }
}
// File > Export: a fresh exporter from the plug-in's export descriptor (class index 1).
bool RunExport(const LoadedPlugin& plugin, Interface* host, const std::string& file, bool selected, bool prompts,
               FILE* out, std::string& error)
{
    ClassDesc* desc = plugin.descriptors.size() > 1 ? plugin.descriptors[1] : nullptr;
    auto* exporter = desc && desc->SuperClassID() == 0xA20 ? static_cast<SceneExport*>(desc->Create()) : nullptr;
    if (!exporter) {
        error = "the plug-in has no exporter";
        return false;
    }
    ExpInterface ei;
    const int answer =
        exporter->DoExport(file.c_str(), &ei, host, prompts ? 0 : 1, selected ? kExportSelected : 0);
    delete exporter;
    std::fprintf(out, "export %s: %d\n", file.c_str(), answer);
    if (answer == 0) error = "export of " + file + " failed";
    return answer != 0;
}
// File > Import: a fresh importer from the plug-in's import descriptor (class index 0).
bool RunImport(const LoadedPlugin& plugin, Interface* host, const std::string& file, bool prompts, FILE* out,
               std::string& error)
{
    ClassDesc* desc = plugin.descriptors.empty() ? nullptr : plugin.descriptors[0];
    auto* importer = desc && desc->SuperClassID() == 0xA10 ? static_cast<SceneImport*>(desc->Create()) : nullptr;
    if (!importer) {
        error = "the plug-in has no importer";
        return false;
    }
    ImpInterface ii(host);
    const int answer = importer->DoImport(file.c_str(), &ii, host, prompts ? 0 : 1);
    delete importer;
    std::fprintf(out, "import %s: %d\n", file.c_str(), answer);
    if (answer == 0) error = "import of " + file + " failed";
    return answer != 0;
}
} // namespace

int RunOrvHost(int argc, char** argv, FILE* out, FILE* err)
{
    Interface* host = GetCOREInterface();
    LoadedPlugin plugin;
    bool havePlugin = false;
    int i = 1;
    auto fail = [&](const std::string& why) {
        std::fprintf(err, "orvhost: %s\n", why.c_str());
        if (havePlugin) UnloadPlugin(plugin);
        return 1;
    };
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        if (i + 1 >= argc) return fail(std::string(argv[i]) + " needs a value");
        if (std::strcmp(argv[i], "--registry") == 0) {
            setenv("XDG_CONFIG_HOME", argv[i + 1], 1);
            vyxplatform::RegSetStoreFile(nullptr); // the store under the new folder
        } else if (std::strcmp(argv[i], "--plugin") == 0) {
            std::string error;
            if (havePlugin) return fail("one --plugin only");
            if (!LoadPlugin(argv[i + 1], plugin, error)) return fail(error);
            havePlugin = true;
            PrintPlugin(plugin, out);
        } else {
            return fail(std::string("unknown option ") + argv[i] + "\n" + kUsage);
        }
    }
    if (i >= argc && !havePlugin) return fail(std::string("no command\n") + kUsage);
    while (i < argc) {
        std::string cmd = argv[i++];
        auto need = [&](int n) { return i + n <= argc; };
        std::string error;
        if (cmd == "load" && need(1)) {
            if (!LoadOrvScene(host, argv[i++], error)) return fail(error);
        } else if (cmd == "save" && need(1)) {
            if (!SaveOrvScene(host, argv[i++], error)) return fail(error);
        } else if (cmd == "dump") {
            std::fputs(WriteOrvScene(host).c_str(), out);
        } else if (cmd == "new") {
            host->ResetScene();
        } else if (cmd == "set" && need(2)) {
            std::string what = argv[i++];
            long long a, b;
            if (what == "fps" && ToInt(argv[i], 1, 10000, a)) {
                host->SetFrameRate(int(a));
                ++i;
            } else if (what == "app-id" && ToInt(argv[i], 0, 1000, a)) {
                host->SetAppID(int(a));
                ++i;
            } else if (what == "unit" && need(2) && ToInt(argv[i], 0, 1000, a) && std::atof(argv[i + 1]) > 0) {
                host->unitType = int(a);
                host->unitScale = std::atof(argv[i + 1]);
                i += 2;
            } else if (what == "range" && need(2) && ToInt(argv[i], INT32_MIN, INT32_MAX, a) &&
                       ToInt(argv[i + 1], INT32_MIN, INT32_MAX, b) && a <= b) {
                host->SetAnimRange(Interval{TimeValue(a), TimeValue(b)});
                i += 2;
            } else {
                return fail("bad set " + what);
            }
        } else if (cmd == "addon" && need(2)) {
            std::string name = argv[i], state = argv[i + 1];
            i += 2;
            if ((state != "on" && state != "off") || !SetAddOn(host, name, state == "on"))
                return fail("bad addon " + name + " " + state);
        } else if (cmd == "select" && need(1)) {
            INode* node = host->FindNode(argv[i]);
            if (!node) return fail(std::string("no node named ") + argv[i]);
            ++i;
            host->ClearSelection();
            node->selected = true;
        } else if (cmd == "answers" && need(1)) {
            if (!QueueAnswersFile(argv[i++], error)) return fail(error);
        } else if (cmd == "export" && need(1)) {
            std::string file = argv[i++];
            bool selected = false, prompts = false;
            for (; i < argc && (std::strcmp(argv[i], "--selected") == 0 || std::strcmp(argv[i], "--prompts") == 0); ++i)
                (argv[i][2] == 's' ? selected : prompts) = true;
            if (!havePlugin) return fail("export needs --plugin");
            if (!RunExport(plugin, host, file, selected, prompts, out, error)) return fail(error);
        } else if (cmd == "import" && need(1)) {
            std::string file = argv[i++];
            bool prompts = i < argc && std::strcmp(argv[i], "--prompts") == 0;
            if (prompts) ++i;
            if (!havePlugin) return fail("import needs --plugin");
            if (!RunImport(plugin, host, file, prompts, out, error)) return fail(error);
        } else if (cmd == "script" && need(1)) {
            std::fprintf(out, "%s\n", EvaluateHostScript(argv[i++]).ToText().c_str());
        } else {
            return fail("bad command " + cmd + "\n" + kUsage);
        }
    }
    if (havePlugin) UnloadPlugin(plugin);
    return 0;
}
} // namespace orvhost
