#pragma once
// Answers for the headless dialogs, queued from a text file:
//   dialog ID / check ID 0|1 / text ID "..." / select ID N / press ID / end
//   message ANSWER      file "PATH"      strict on|off
// The file is untrusted: lines, texts and counts are capped, errors name their line, and
// nothing is queued unless the whole file reads.
#include <string>

namespace orvhost
{
struct OrvAnswersLimits
{
    static constexpr size_t kMaxLine = 4096;
    static constexpr size_t kMaxText = 1024;
    static constexpr size_t kMaxActions = 1024; // per dialog
    static constexpr size_t kMaxEntries = 10000;
};

bool QueueAnswersText(const std::string& text, std::string& error);
bool QueueAnswersFile(const std::string& path, std::string& error);
} // namespace orvhost
