#pragma once
// Flags a fuzz target adds to its command line before libFuzzer reads it (from
// LLVMFuzzerInitialize), each only when the command line does not set it.
//
// -entropic=0: the entropic schedule keeps every feature seen fewer than 256 times in a list and
// searches that list for each such feature an input reaches. A whole scene read reaches some
// 20,000 edges and 40,000 features, so in a short run that search took more time than the
// reads themselves (a profile: 41-56 % of the run); without it, 20-second runs from the seeds
// made 2-4 times the inputs and reached as much coverage. `-entropic=1` brings it back.
#include <cstring>
#include <vector>

namespace vyxfuzz
{
inline void AddDefaultFlags(int* argc, char*** argv)
{
    static const char* const kDefaults[][2] = {{"-entropic=", "-entropic=0"}};
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    for (const auto& flag : kDefaults)
    {
        bool given = false;
        for (int i = 1; i < *argc; ++i)
            given = given || std::strncmp((*argv)[i], flag[0], std::strlen(flag[0])) == 0;
        if (!given) args.push_back(const_cast<char*>(flag[1]));
    }
    args.push_back(nullptr);
    *argc = int(args.size()) - 1;
    *argv = args.data();
}
} // namespace vyxfuzz
