// Stands in for libFuzzer in a census build (VYX_FUZZ_CENSUS): runs a fuzz target over every file
// of a folder once and counts the compare hooks the instrumented code calls, by call site. Under
// libFuzzer each such call feeds its tables, and they take a third or more of a slow target's
// time; unlike inputs a second, the count is the same from run to run on any machine.
// Usage: <target> FOLDER [SITES]  (prints the top functions and the SITES busiest call sites).
// Built without coverage: nothing here may call code that the hooks would count.
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace
{
// Open addressing by return address: no library code, which the instrumented objects may share.
constexpr uint64_t kSlots = uint64_t(1) << 20;
uintptr_t gSites[kSlots];
uint64_t gCalls[kSlots];
uint64_t gTotal;

inline void Count(void* returnAddress)
{
    const uintptr_t site = reinterpret_cast<uintptr_t>(returnAddress);
    uint64_t at = (site * 0x9E3779B97F4A7C15ull) >> 44;
    while (gSites[at] && gSites[at] != site) at = (at + 1) & (kSlots - 1);
    gSites[at] = site;
    ++gCalls[at];
    ++gTotal;
}
} // namespace

#define VYX_CENSUS_HOOK(name, T) \
    extern "C" void name(T, T) { Count(__builtin_return_address(0)); }
VYX_CENSUS_HOOK(__sanitizer_cov_trace_cmp1, uint8_t)
VYX_CENSUS_HOOK(__sanitizer_cov_trace_cmp2, uint16_t)
VYX_CENSUS_HOOK(__sanitizer_cov_trace_cmp4, uint32_t)
VYX_CENSUS_HOOK(__sanitizer_cov_trace_cmp8, uint64_t)
VYX_CENSUS_HOOK(__sanitizer_cov_trace_const_cmp1, uint8_t)
VYX_CENSUS_HOOK(__sanitizer_cov_trace_const_cmp2, uint16_t)
VYX_CENSUS_HOOK(__sanitizer_cov_trace_const_cmp4, uint32_t)
VYX_CENSUS_HOOK(__sanitizer_cov_trace_const_cmp8, uint64_t)
extern "C" void __sanitizer_cov_trace_switch(uint64_t, uint64_t*) { Count(__builtin_return_address(0)); }
extern "C" void __sanitizer_cov_8bit_counters_init(char*, char*) {}

namespace
{
struct Site
{
    uint64_t calls;
    uintptr_t site;
    std::string function;
    std::string line; // source file and line
};

// Names each site's function and line with addr2line, one run for each module (the program or a
// shared library of the SDK); sites stay unnamed without it.
void NameFunctions(std::vector<Site>& sites)
{
    std::map<std::string, std::vector<Site*>> byModule;
    std::map<std::string, uintptr_t> bases;
    for (Site& s : sites)
    {
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void*>(s.site), &info) || !info.dli_fname) continue;
        std::string module = info.dli_fname;
        if (module.empty() || module.find('/') == std::string::npos)
        {
            char exe[4096];
            const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
            if (length <= 0) continue;
            module.assign(exe, size_t(length));
        }
        byModule[module].push_back(&s);
        bases[module] = reinterpret_cast<uintptr_t>(info.dli_fbase);
    }
    for (auto& [module, members] : byModule)
    {
        // A position-independent module (ELF type 3) is named by offsets from where it was
        // loaded; a fixed one by the addresses themselves.
        unsigned char head[18] = {};
        if (FILE* file = std::fopen(module.c_str(), "rb"))
        {
            if (std::fread(head, 1, sizeof head, file) != sizeof head) head[16] = 0;
            std::fclose(file);
        }
        const uintptr_t base = head[16] == 3 ? bases[module] : 0;
        char list[] = "/tmp/vyx_census_XXXXXX";
        const int fd = mkstemp(list);
        if (fd < 0) return;
        if (FILE* out = fdopen(fd, "w"))
        {
            for (const Site* s : members)
                std::fprintf(out, "0x%lx\n", static_cast<unsigned long>(s->site - 1 - base));
            std::fclose(out);
        }
        // The module's path quoted for the shell, a quote inside it too.
        std::string quoted = "'";
        for (const char c : module) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        const std::string command = "addr2line -f -C -e " + quoted + "' < " + list;
        if (FILE* names = popen(command.c_str(), "r"))
        {
            char line[8192];
            for (Site* s : members)
            {
                if (!std::fgets(line, sizeof line, names)) break;
                line[std::strcspn(line, "\n")] = '\0';
                s->function = line;
                if (!std::fgets(line, sizeof line, names)) break;
                line[std::strcspn(line, "\n")] = '\0';
                s->line = line;
            }
            pclose(names);
        }
        unlink(list);
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER [SITES]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const size_t shown = argc > 2 ? size_t(std::strtoul(argv[2], nullptr, 10)) : 0;
    // A target's start-up may add libFuzzer flags to the arguments; its compares are not counted.
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::memset(gSites, 0, sizeof gSites);
    std::memset(gCalls, 0, sizeof gCalls);
    gTotal = 0;
    std::vector<std::string> files;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') files.push_back(folder + "/" + entry->d_name);
        closedir(dir);
    }
    std::sort(files.begin(), files.end());
    std::vector<uint8_t> bytes;
    for (const std::string& file : files)
    {
        bytes.clear();
        if (FILE* in = std::fopen(file.c_str(), "rb"))
        {
            uint8_t chunk[65536];
            for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
            std::fclose(in);
        }
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    const uint64_t calls = gTotal; // what follows may run counted code of its own
    std::vector<Site> sites;
    for (uint64_t i = 0; i < kSlots; ++i)
        if (gSites[i]) sites.push_back(Site{gCalls[i], gSites[i], "", ""});
    NameFunctions(sites);
    std::map<std::string, uint64_t> byFunction;
    for (const Site& s : sites) byFunction[s.function] += s.calls;
    std::vector<Site> functions;
    for (const auto& [name, count] : byFunction) functions.push_back(Site{count, 0, name, ""});
    auto busiest = [](const Site& a, const Site& b) { return a.calls > b.calls; };
    std::sort(functions.begin(), functions.end(), busiest);
    std::sort(sites.begin(), sites.end(), busiest);
    const double total = calls ? double(calls) : 1.0;
    std::printf("%zu inputs, %llu compare hooks, %.0f an input\n", files.size(),
                static_cast<unsigned long long>(calls), files.empty() ? 0.0 : total / double(files.size()));
    for (size_t i = 0; i < functions.size() && i < 30; ++i)
        std::printf("%6.2f %%  %s\n", 100.0 * double(functions[i].calls) / total, functions[i].function.c_str());
    for (size_t i = 0; i < sites.size() && i < shown; ++i)
        std::printf("%6.2f %%  %s\n", 100.0 * double(sites[i].calls) / total, sites[i].line.c_str());
    return 0;
}
