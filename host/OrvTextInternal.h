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
// A float as "%.9g" (reads back to the same float) and a word quoted with " and \\ escaped.
std::string FormatOrvFloat(float v);
std::string QuoteOrvWord(const std::string& s);
bool ParseDouble(const std::string& w, double& out);
bool ParseInt(const std::string& w, long long lo, long long hi, long long& out);
// The class ids a scene file may give a "controller", "trimesh", "polymesh", "stdmtl" or
// "multimtl" line (the classes the host and the plug-in treat as such); false with the reason
// for any other, which would load as a class the export does not recognise.
bool OrvKnownClass(const std::string& word, unsigned long long a, unsigned long long b, std::string& error);
} // namespace orvhost
