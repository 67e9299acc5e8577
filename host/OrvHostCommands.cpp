/*
 * Runs a command line against the one host scene: options first, then commands from left to right,
 * each working on what the earlier ones left. RunOrvHost stops at the first failure, prints its
 * reason and returns 1; the effects of commands already run remain. Export and import create a
 * fresh object from the loaded plug-in and wrap its run in a log capture and a count of unanswered
 * prompts, from which the reason for a failure is chosen. A loaded plug-in is released on each way
 * out.
 */
#include "host/OrvHostCommands.h"

#include "host/HostScript.h"
#include "host/OrvAnswers.h"
#include "host/OrvScene.h"
#include "host/PluginLoader.h"
#include "host/SceneIO.h"
#include "platform/HeadlessDialogs.h"
#include "platform/LoggedText.h"
#include "platform/Registry.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace orvhost
{
namespace
{
const char* kUsage =
    "usage: orvhost [--plugin MODULE] [--registry DIR] COMMAND...\n"
    "       orvhost --help | --version\n"
    "commands: load FILE | save FILE | dump | new | set fps N | set unit TYPE SCALE |\n"
    "          set app-id N | set range START END | addon limbra|walkon|morph on|off |\n"
    "          select NAME | script TEXT | answers FILE | export FILE [--selected] [--prompts] |\n"
    "          import FILE [--prompts]\n";
const char* kVersion = "orvhost 1.0 (host interface 0x1B580D00)\n";

// What each command takes after its name, for the message when they are missing.
struct CommandArguments
{
    // The count is the least number of words that must follow the command; the text names them in
    // the error.
    const char* name;
    int count;
    const char* what;
};
constexpr CommandArguments kCommandArguments[] = {
    {"load", 1, "FILE"},         {"save", 1, "FILE"},        {"set", 2, "WHAT VALUE"},
    {"addon", 2, "NAME on|off"}, {"select", 1, "NAME"},      {"answers", 1, "FILE"},
    {"export", 1, "FILE"},       {"import", 1, "FILE"},      {"script", 1, "TEXT"},
};

// The messages an operation's logs wrote (the lines that begin with a tab), in order: this
// process's own, whatever other processes add to the same per-user log files meanwhile. A
// failure's entry ends with its most specific detail (the writer's reason).
std::vector<std::string> LoggedMessages(const vyxplatform::LoggedTextCapture& logs)
{
    std::vector<std::string> messages;
    const std::string text = logs.Text();
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        // Lines without a leading tab are passed over, as is a line holding nothing but the tab.
        // "Head\n\tno mesh\n" yields the single message "no mesh".
        if (text[at] == '\t' && end > at + 1) messages.push_back(text.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return messages;
}

// What a successful operation logged (what it left out and why), on stderr: it is no failure.
void PrintLoggedMessages(const std::string& what, const vyxplatform::LoggedTextCapture& logs, FILE* err)
{
    constexpr size_t kMaxLines = 20;
    const std::vector<std::string> messages = LoggedMessages(logs);
    // Keeps the newest lines, as the end of a log is the most specific. With 25 messages from is
    // 5: five are counted as not shown and 20 are printed.
    const size_t from = messages.size() > kMaxLines ? messages.size() - kMaxLines : 0;
    if (from > 0) std::fprintf(err, "orvhost: %s: %zu earlier log lines not shown\n", what.c_str(), from);
    for (size_t i = from; i < messages.size(); ++i)
        std::fprintf(err, "orvhost: %s: %s\n", what.c_str(), messages[i].c_str());
}

// The first prompt that found no answer since the count given, or "".
std::string NewPromptFailure(size_t before)
{
    // The list is compared with its size before the operation, so the entry at index before is the
    // first new one and older failures are not blamed on this run.
    const auto& failures = vyxplatform::HeadlessFailures();
    return failures.size() > before ? failures[before] : "";
}

// The extension of a file name (after the last dot of its last part), or "".
std::string ExtensionOf(const std::string& file)
{
    const size_t slash = file.rfind('/');
    const size_t dot = file.rfind('.');
    // A dot before the last slash belongs to a folder: "dir.v2/scene" has no extension, while
    // "dir.v2/scene.abc" has "abc". A trailing dot gives "" as well.
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : file.substr(dot + 1);
}

bool HasExtension(SceneIODescription& io, const std::string& extension)
{
    // Letter case is ignored, and a null entry in the list is skipped.
    for (int n = 0; n < io.ExtCount(); ++n)
        if (const char* e = io.Ext(n); e && strcasecmp(e, extension.c_str()) == 0) return true;
    return false;
}

// The reason an export or import failed: the prompt that found no answer, else the last
// message the module logged, else the fallback.
std::string FailureReason(const std::string& what, size_t prompts, const vyxplatform::LoggedTextCapture& logs,
                          const std::string& fallback)
{
    // An unanswered prompt comes first because it is the likelier cause; what the module logged
    // afterwards may only be a consequence.
    std::string why = NewPromptFailure(prompts);
    if (why.empty()) {
        const std::vector<std::string> messages = LoggedMessages(logs);
        if (!messages.empty()) why = messages.back();
    }
    if (why.empty()) why = fallback;
    return what + " failed" + (why.empty() ? "" : ": " + why);
}

bool ToInt(const char* text, long long lo, long long hi, long long& out)
{
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    // Refuses empty text and anything left after the digits, so "30fps" fails. A number too large
    // for strtoll comes back as the long long limit, which lies outside the ranges used here. On
    // failure out is untouched.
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
        // An empty slot still prints its number, so the numbers shown stay the indexes that
        // RunExport and RunImport use.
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
               FILE* out, FILE* err, std::string& error)
{
    ClassDesc* desc = plugin.descriptors.size() > 1 ? plugin.descriptors[1] : nullptr;
    // The static_cast is not checked at run time, so the super class id has to be compared before
    // the object is created and cast.
    auto* exporter = desc && desc->SuperClassID() == 0xA20 ? static_cast<SceneExport*>(desc->Create()) : nullptr;
    if (!exporter) {
        error = "the plug-in has no exporter";
        return false;
    }
    // A name without an extension gets the exporter's first, as the host's file dialog adds it.
    std::string name = file;
    // For example, "scene" with a first extension of "ABC" is exported as "scene.abc"; a name that
    // already has an extension is kept as given.
    if (ExtensionOf(name).empty() && exporter->ExtCount() > 0 && exporter->Ext(0)) {
        std::string extension = exporter->Ext(0);
        for (char& c : extension)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        name += "." + extension;
    }
    ExpInterface ei;
    // The count and the capture must both be taken before DoExport, or the reasons it leaves
    // behind could not be told from earlier ones.
    const size_t prompts0 = vyxplatform::HeadlessFailures().size();
    const vyxplatform::LoggedTextCapture logs;
    // Without --prompts the exporter is asked to suppress its prompts, by the 1.
    int answer = exporter->DoExport(name.c_str(), &ei, host, prompts ? 0 : 1, selected ? kExportSelected : 0);
    delete exporter;
    // A prompt left without an answer fails the command, whatever the exporter answered.
    const std::string unanswered = NewPromptFailure(prompts0);
    // Cleared before printing, so the printed result and the command's outcome agree.
    if (!unanswered.empty()) answer = 0;
    std::fprintf(out, "export %s: %d\n", name.c_str(), answer);
    if (answer == 0) error = FailureReason("export of " + name, prompts0, logs, "");
    if (answer != 0) PrintLoggedMessages("export of " + name, logs, err);
    return answer != 0;
}
// File > Import: a fresh importer from the plug-in's import descriptor (class index 0).
bool RunImport(const LoadedPlugin& plugin, Interface* host, const std::string& file, bool prompts, FILE* out,
               FILE* err, std::string& error)
{
    ClassDesc* desc = plugin.descriptors.empty() ? nullptr : plugin.descriptors[0];
    auto* importer = desc && desc->SuperClassID() == 0xA10 ? static_cast<SceneImport*>(desc->Create()) : nullptr;
    if (!importer) {
        error = "the plug-in has no importer";
        return false;
    }
    ImpInterface ii(host);
    const size_t prompts0 = vyxplatform::HeadlessFailures().size();
    const vyxplatform::LoggedTextCapture logs;
    int answer = importer->DoImport(file.c_str(), &ii, host, prompts ? 0 : 1);
    const std::string extension = ExtensionOf(file);
    // The importer is asked for its extensions before it is deleted; the result is needed only for
    // the failure text below.
    const bool known = !extension.empty() && HasExtension(*importer, extension);
    delete importer;
    if (!NewPromptFailure(prompts0).empty()) answer = 0;
    std::fprintf(out, "import %s: %d\n", file.c_str(), answer);
    // The hint about the extension is a last resort: FailureReason uses it only when no prompt
    // went unanswered and nothing was logged.
    if (answer == 0)
        error = FailureReason("import of " + file, prompts0, logs,
                              known ? ""
                              : extension.empty() ? "the name has no extension"
                                                  : "no importer is listed for ." + extension + " files");
    if (answer != 0) PrintLoggedMessages("import of " + file, logs, err);
    return answer != 0;
}
} // namespace

int RunOrvHost(int argc, char** argv, FILE* out, FILE* err)
{
    Interface* host = GetCOREInterface();
    LoadedPlugin plugin;
    bool havePlugin = false;
    int i = 1;
    // The way out for every error: it prints the reason, releases the plug-in if one is loaded and
    // gives the exit code 1.
    auto fail = [&](const std::string& why) {
        std::fprintf(err, "orvhost: %s\n", why.c_str());
        if (havePlugin) UnloadPlugin(plugin);
        return 1;
    };
    // Options must stand before the first command and act at once, in order. A --registry given
    // before --plugin is therefore in force while the module loads.
    while (i < argc && std::strncmp(argv[i], "--", 2) == 0) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "--version") == 0) {
            // The character after the two dashes tells --help from --version.
            std::fputs(argv[i][2] == 'h' ? kUsage : kVersion, out);
            if (havePlugin) UnloadPlugin(plugin);
            return 0;
        }
        const bool known = std::strcmp(argv[i], "--registry") == 0 || std::strcmp(argv[i], "--plugin") == 0;
        if (!known) return fail(std::string("unknown option ") + argv[i] + "\n" + kUsage);
        if (i + 1 >= argc) return fail(std::string(argv[i]) + " needs a value");
        if (std::strcmp(argv[i], "--registry") == 0) {
            // The store's folder must be absolute to be taken: a relative one is made so.
            std::string folder = argv[i + 1];
            if (folder.empty()) return fail("--registry needs a folder");
            if (folder[0] != '/') {
                // With a null buffer getcwd allocates one of the needed size, which has to be
                // freed here.
                char* cwd = getcwd(nullptr, 0);
                if (!cwd) return fail("--registry " + folder + ": cannot find the current folder");
                folder = std::string(cwd) + "/" + folder;
                std::free(cwd);
            }
            // The variable must be set before the store is reset, since the new store is placed
            // under it.
            setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
            vyxplatform::RegSetStoreFile(nullptr); // the store under the new folder
        } else if (std::strcmp(argv[i], "--plugin") == 0) {
            std::string error;
            if (havePlugin) return fail("one --plugin only");
            if (!LoadPlugin(argv[i + 1], plugin, error)) return fail(error);
            havePlugin = true;
            PrintPlugin(plugin, out);
        }
        i += 2;
    }
    // A --plugin alone is a complete run: it loads the module, prints its description and ends.
    if (i >= argc && !havePlugin) return fail(std::string("no command\n") + kUsage);
    while (i < argc) {
        std::string cmd = argv[i++];
        // Counts from the word after the command, as i has already moved on. With "load" as the
        // last word, i equals argc and need(1) is false.
        auto need = [&](int n) { return i + n <= argc; };
        std::string error;
        // Checked ahead of the chain below, so a known command short of words gets its own message
        // instead of "bad command".
        for (const CommandArguments& c : kCommandArguments)
            if (cmd == c.name && !need(c.count))
                return fail(cmd + " needs " + c.what + "\n" + kUsage);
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
            // The value is read through argv[i] without moving i, so a branch that does not match
            // leaves it for the next one; the branch taken steps over what it used.
            if (what == "fps" && ToInt(argv[i], 1, 10000, a)) {
                host->SetFrameRate(int(a));
                ++i;
            } else if (what == "app-id" && ToInt(argv[i], 0, 1000, a)) {
                host->SetAppID(int(a));
                ++i;
            } else if (what == "unit") {
                // The same TYPE and SCALE as a scene file's "unit" line.
                if (!need(2)) return fail("set unit needs TYPE SCALE\n" + std::string(kUsage));
                if (!ParseOrvUnit(argv[i], argv[i + 1], host->unitType, host->unitScale, error))
                    return fail("bad set unit: " + error);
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
            // The state is checked first, so SetAddOn is not called for a word other than on or
            // off.
            if ((state != "on" && state != "off") || !SetAddOn(host, name, state == "on"))
                return fail("bad addon " + name + " " + state);
        } else if (cmd == "select" && need(1)) {
            // The node is looked up before the selection is cleared, so an unknown name leaves the
            // selection as it was.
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
            // Takes the two flags in either order and ends at the first other word, which is the
            // next command. The letter after the dashes tells them apart.
            for (; i < argc && (std::strcmp(argv[i], "--selected") == 0 || std::strcmp(argv[i], "--prompts") == 0); ++i)
                (argv[i][2] == 's' ? selected : prompts) = true;
            if (!havePlugin) return fail("export needs --plugin");
            if (!RunExport(plugin, host, file, selected, prompts, out, err, error)) return fail(error);
        } else if (cmd == "import" && need(1)) {
            std::string file = argv[i++];
            bool prompts = i < argc && std::strcmp(argv[i], "--prompts") == 0;
            if (prompts) ++i;
            if (!havePlugin) return fail("import needs --plugin");
            if (!RunImport(plugin, host, file, prompts, out, err, error)) return fail(error);
        } else if (cmd == "script" && need(1)) {
            // An error means there is no answer to print. A refusal still has one, so below the
            // answer is printed first and only then does the run fail.
            const Value answer = EvaluateHostScript(argv[i]);
            if (!LastScriptError().empty()) {
                // Below, rfind from position 0 matches only at the start of the error, so the hint
                // about --plugin is added just for an unknown function.
                std::string why = "script " + std::string(argv[i]) + " failed: " + LastScriptError();
                // The plug-in's functions register as the module loads.
                if (!havePlugin && LastScriptError().rfind("no script function", 0) == 0)
                    why += " (the plug-in's functions need --plugin)";
                return fail(why);
            }
            std::fprintf(out, "%s\n", answer.ToText().c_str());
            // A function that refused its arguments answered false: the run ends with its reason.
            if (!LastScriptRefusal().empty())
                return fail("script " + std::string(argv[i]) + " failed: " + LastScriptRefusal());
            // Moved on only now because the messages above still quote argv[i].
            ++i;
        } else {
            return fail("bad command " + cmd + "\n" + kUsage);
        }
    }
    // The failing ways out release the plug-in in fail, so this one serves the run that reached
    // its end.
    if (havePlugin) UnloadPlugin(plugin);
    return 0;
}
} // namespace orvhost
