#pragma once
// The stand-in host's scene file (".orvscene"): lines of settings and a nested node tree.
// Reading treats the file as untrusted: line and name lengths, node and modifier counts and
// nesting depth are capped, and an error names its line.
#include "host/HostApp.h"

#include <string>

namespace orvhost
{
struct OrvSceneLimits
{
    static constexpr size_t kMaxLine = 4096;
    static constexpr size_t kMaxName = 1024;
    // As deep as the SDK's scenes go; no walk of the tree takes a stack frame per level.
    static constexpr int kMaxDepth = 10000;
    // Lines are indented two blanks a level down to this level, not further.
    static constexpr int kMaxIndentLevels = 64;
    static constexpr size_t kMaxNodes = 1000000;
    static constexpr int kMaxModifiers = 1024;
};

// The host's unit as a scene file's "unit" line and the `set unit` command give it: TYPE 0 (inch)
// to 6 (kilometre) and a positive finite SCALE; false with why ("TYPE 7 is not 0 to 6").
bool ParseOrvUnit(const std::string& type, const std::string& scale, int& unitType, double& unitScale,
                  std::string& why);

// Replaces the host's scene with the one in text; on failure the scene is left as it was and
// error reads "line N: ...".
bool ReadOrvScene(Interface* host, const std::string& text, std::string& error);
bool LoadOrvScene(Interface* host, const std::string& path, std::string& error);
// The canonical text of the host's scene: the same scene always gives the same bytes.
std::string WriteOrvScene(const Interface* host);
// Writes beside the target and renames over it, so a failed save leaves the old file.
bool SaveOrvScene(const Interface* host, const std::string& path, std::string& error);
} // namespace orvhost
