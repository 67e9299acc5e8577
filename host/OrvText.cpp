/*
 * Holds the word-level text format that the scene readers and writers share. FormatOrvFloat and
 * QuoteOrvWord produce words; SplitOrvWords cuts a line back into them and undoes the quoting, and
 * the Parse functions turn a single word into a number within limits. The parsers use the entire
 * word or fail, and they change their output only on success. OrvKnownClass checks a class pair
 * against a fixed table.
 */
#include "host/OrvTextInternal.h"

#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace orvhost
{
std::string FormatOrvFloat(float v)
{
    char buf[32];
    // Nine significant digits are enough for any finite float to read back as the same value; 0.1f
    // becomes 0.100000001.
    std::snprintf(buf, sizeof buf, "%.9g", double(v));
    return buf;
}

std::string QuoteOrvWord(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        // Plain char may be signed, and without the cast bytes from 0x80 up would be negative and
        // be taken for control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
            // A control character (a name read from another format may hold one) as \xHH, so
            // the line stays one line.
            char hex[5];
            // Four characters and the closing zero fill the buffer exactly; a tab becomes \x09.
            std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(static_cast<unsigned char>(c)));
            out += hex;
            continue;
        }
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

namespace
{
// The value of a hexadecimal digit, -1 for another character.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
} // namespace

// words and quoted stay in step, one flag per word, so a caller can tell "" or a quoted number
// from a bare word. After an error they hold the words before the bad one.
bool SplitOrvWords(const std::string& line, size_t maxQuoted, std::vector<std::string>& words, std::vector<bool>& quoted,
                std::string& error)
{
    words.clear();
    quoted.clear();
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (static_cast<unsigned char>(c) < 0x20) {
            error = "control character";
            return false;
        }
        std::string w;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                bool escapedByte = false;
                if (d == '\\') {
                    // A backslash as the last character leaves the name open, and it is reported
                    // as unterminated.
                    if (i >= line.size()) break;
                    d = line[i++];
                    if (d == 'x') {
                        // \xHH: a byte other than 0, as the writer gives a control character.
                        const int high = i + 1 < line.size() ? HexDigit(line[i]) : -1;
                        const int low = high >= 0 ? HexDigit(line[i + 1]) : -1;
                        if (low < 0 || high * 16 + low == 0) {
                            error = "bad escape in name";
                            return false;
                        }
                        d = char(high * 16 + low);
                        i += 2;
                        escapedByte = true;
                    } else if (d != '"' && d != '\\') {
                        error = "bad escape in name";
                        return false;
                    }
                }
                // A raw control character is refused, but one that came from \xHH is let through.
                if (!escapedByte && static_cast<unsigned char>(d) < 0x20) {
                    error = "control character in name";
                    return false;
                }
                w += d;
                // Counts bytes after unescaping, so \x0A is one byte. Bare words have no length
                // limit here.
                if (w.size() > maxQuoted) {
                    error = "name longer than " + std::to_string(maxQuoted) + " bytes";
                    return false;
                }
            }
            if (!closed) {
                error = "unterminated name";
                return false;
            }
            quoted.push_back(true);
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
                if (static_cast<unsigned char>(line[i]) < 0x20) {
                    error = "control character";
                    return false;
                }
                w += line[i++];
            }
            quoted.push_back(false);
        }
        words.push_back(std::move(w));
    }
    return true;
}

namespace
{
// A whole word as a finite real; an overflow reads as infinite and is refused, an underflow
// keeps its (subnormal or zero) value, which writes back the same.
template <typename T> bool ParseReal(const std::string& w, T& out, T (*convert)(const char*, char**))
{
    // The conversion would stop at once on an empty word, find the end there and pass it as 0.
    if (w.empty()) return false;
    char* end = nullptr;
    T v = convert(w.c_str(), &end);
    // The first test refuses trailing characters as in "1.5x"; the second also refuses the words
    // "inf" and "nan", which the conversion accepts.
    if (*end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}
} // namespace

bool ParseFloat(const std::string& w, float& out)
{
    return ParseReal<float>(w, out, std::strtof);
}

bool ParseDouble(const std::string& w, double& out)
{
    return ParseReal<double>(w, out, std::strtod);
}

// Both bounds are inclusive. Equal bounds demand one exact number, and hi below lo refuses
// everything, which callers use for empty lists.
bool ParseInt(const std::string& w, long long lo, long long hi, long long& out)
{
    if (w.empty()) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it, so an old ERANGE would otherwise
    // refuse a good number.
    errno = 0;
    long long v = std::strtoll(w.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || v < lo || v > hi) return false;
    out = v;
    return true;
}

namespace
{
// One accepted class pair for a word; a word with several classes has several rows.
struct OrvClassRow
{
    const char* word;
    unsigned long long a, b;
};
// The transform controllers (position/rotation/scale, Walkon's, Limbra's), the editable and
// plain mesh objects, the standard materials and the multi-material.
constexpr OrvClassRow kOrvClassRows[] = {
    {"controller", 0x2005, 0},         {"controller", 0x9154, 0},          {"controller", 0x9156, 0},
    {"controller", 0x3011, 0},         {"controller", 0x4E224F10, 0x4F0D3410}, {"trimesh", 9, 0},
    {"trimesh", 0xE44F10B3, 0},        {"polymesh", 0x5D21369A, 0},        {"polymesh", 0x1BF8338D, 0x192F6098},
    {"stdmtl", 2, 0},                  {"stdmtl", 3, 0},                   {"multimtl", 512, 0},
};
} // namespace

bool OrvKnownClass(const std::string& word, unsigned long long a, unsigned long long b, std::string& error)
{
    std::string known;
    for (const OrvClassRow& row : kOrvClassRows) {
        if (word != row.word) continue;
        if (row.a == a && row.b == b) return true;
        // Collects the accepted pairs for the message: class 5 0 for stdmtl is refused with "it
        // takes 2 0, 3 0".
        known += (known.empty() ? "" : ", ") + std::to_string(row.a) + " " + std::to_string(row.b);
    }
    if (known.empty()) return true; // a word without a table takes any class
    error = "unknown class " + std::to_string(a) + " " + std::to_string(b) + " for \"" + word + "\" (it takes " +
            known + ")";
    return false;
}
} // namespace orvhost
