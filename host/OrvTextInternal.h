#pragma once
// Words and numbers of the host's line-based text files (scenes, queued answers).
#include <cstddef>
#include <string>
#include <vector>

namespace orvhost
{
// One line split into words; a quoted word keeps its blanks, takes \" and \\ escapes and is at
// most maxQuoted bytes; control characters are refused.
bool SplitOrvWords(const std::string& line, size_t maxQuoted, std::vector<std::string>& words,
                   std::vector<bool>& quoted, std::string& error);
bool ParseFloat(const std::string& w, float& out);
bool ParseDouble(const std::string& w, double& out);
bool ParseInt(const std::string& w, long long lo, long long hi, long long& out);
// A word in double quotes, '"' and '\\' escaped: what SplitOrvWords reads back as the word.
std::string QuoteOrvWord(const std::string& s);
// A float as "%.9g", which reads back as the same float.
std::string FormatOrvFloat(float v);
} // namespace orvhost
