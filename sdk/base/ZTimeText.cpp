// Text forms of a time: timecode ("hhh:mm:ss.ff") and frame count.
#include "sdk/base/ZTime.h"
#include "sdk/base/ZTimeModeRules.h"

#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vyxplugins_200602_ZBaselib
{
using namespace ztime_detail;

namespace
{
// Texts of 19 characters or more are refused before anything is copied.
constexpr size_t kMaxTextLength = 18;

int ResolveFormat(int format)
{
    return format == ZTime::kDefaultFormat ? ZTime::GetGlobalTimeFormat() : format;
}

// Writes a formatted text; a text that does not fit leaves the empty text.
void WriteText(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
void WriteText(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    if (written < 0 || static_cast<size_t>(written) >= size) buffer[0] = '\0';
}

// atoi without its undefined behaviour on out-of-range numbers: clamps to the int range.
int64_t ReadInt(const char* text)
{
    long long value = std::strtoll(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return value;
}

int ClampToInt(int64_t value)
{
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// Hundredths typed after a ".": longer numbers are cut to two digits, one digit means tenths.
int64_t ReadHundredths(const char* piece)
{
    int64_t value = ReadInt(piece);
    while (value > 99 || value < -99)
        value /= 10;
    if (std::strlen(piece) < 2) value *= 10;
    return value;
}

void WriteTimecode(const ZTime& time, char* buffer, size_t size, int level, int mode)
{
    const int64_t ticks = time.Get();
    const bool infinite = ticks == ZTime::kInfinite;
    const bool minusInfinite = ticks == ZTime::kMinusInfinite || ticks == INT64_MIN;
    if (level >= 5 && (infinite || minusInfinite))
    {
        static const char* const kTexts[2][2] = {{"---:--:--.--", "- ---:--:--.--"},
                                                 {"---:--:--.-- (--)", "- ---:--:--.-- (--)"}};
        WriteText(buffer, size, "%s", kTexts[level - 5][minusInfinite ? 1 : 0]);
        return;
    }
    int64_t h, m, s, f, field, r;
    if (!time.GetTime(h, m, s, f, field, r, mode)) return;
    switch (level)
    {
    case 1:
        WriteText(buffer, size, "%03" PRId64, h);
        break;
    case 2:
        WriteText(buffer, size, "%03" PRId64 ":%02" PRId64, h, m);
        break;
    case 3:
        WriteText(buffer, size, "%03" PRId64 ":%02" PRId64 ":%02" PRId64, h, m, s);
        break;
    case 4:
        WriteText(buffer, size, "%03" PRId64 ":%02" PRId64 ":%02" PRId64 ".%02" PRId64, h, m, s, f);
        break;
    case 5:
        WriteText(buffer, size, "%03" PRId64 ":%02" PRId64 ":%02" PRId64 ".%02" PRId64 "%s", h, m, s, f,
                  r != 0 ? "*" : "");
        break;
    default:
        WriteText(buffer, size, "%03" PRId64 ":%02" PRId64 ":%02" PRId64 ".%02" PRId64 " (%02" PRId64 ")", h,
                  m, s, f, r);
        break;
    }
}

void WriteFrames(const ZTime& time, char* buffer, size_t size, int level, int mode)
{
    const int64_t ticks = time.Get();
    const bool infinite = ticks == ZTime::kInfinite;
    const bool minusInfinite = ticks == ZTime::kMinusInfinite || ticks == INT64_MIN;
    if (infinite || minusInfinite)
    {
        const char* text = level <= 4   ? "---"
                           : level == 5 ? (minusInfinite ? "- ---" : "  ---")
                                        : (minusInfinite ? "- --- (--)" : "  --- (--)");
        WriteText(buffer, size, "%s", text);
        return;
    }
    const bool negative = ticks < 0;
    int64_t n = time.GetFrame(true, mode);
    if (n < 0) n = -n;
    const int64_t r = time.GetResidual(mode);
    if (level <= 4)
        WriteText(buffer, size, negative ? "- %" PRId64 : "%" PRId64, n);
    else if (level == 5 && r == 0)
        WriteText(buffer, size, negative ? "-%" PRId64 : "%" PRId64, n);
    else if (level == 5)
        WriteText(buffer, size, negative ? "- %" PRId64 "*" : "%" PRId64 "*", n);
    else
        WriteText(buffer, size, negative ? "- %" PRId64 " (%02" PRId64 ")" : "%" PRId64 " (%02" PRId64 ")", n,
                  r);
}

bool ParseTimecode(ZTime& time, char* work, int mode)
{
    int64_t residual = 0;
    if (char* paren = std::strchr(work, '('))
    {
        residual = ReadInt(paren + 1);
        *paren = '\0';
    }
    // The appended "." makes a lone number read as seconds.
    size_t end = std::strlen(work);
    work[end] = '.';
    work[end + 1] = '\0';
    const bool leadingDot = work[0] == '.';
    int colons = 0, dots = 0;
    for (char* p = work; *p; ++p)
    {
        if (*p == ':' || *p == ';')
            ++colons;
        else if (*p == '.')
        {
            ++dots;
            *p = ':';
        }
    }

    // Empty pieces are skipped, so ".5" reads 5 as the frames.
    char* state = nullptr;
    char* from = work;
    auto next = [&]() -> const char*
    {
        const char* piece = strtok_r(from, ":;", &state);
        from = nullptr;
        return piece ? piece : "";
    };
    int64_t hours = colons > 1 ? ReadInt(next()) : 0;
    int64_t minutes = colons > 0 ? ReadInt(next()) : 0;
    int64_t seconds = dots > 0 && (!leadingDot || colons > 0) ? ReadInt(next()) : 0;
    int64_t frames = dots > 1 ? ReadInt(next()) : 0;
    if (dots > 2) residual += ReadHundredths(next());
    return time.SetTimeWithResidual(static_cast<int>(hours), static_cast<int>(minutes),
                                    static_cast<int>(seconds), static_cast<int>(frames), 0,
                                    ClampToInt(residual), mode);
}

bool ParseFrames(ZTime& time, char* work, int64_t frameTicks, bool negativeText)
{
    int64_t hundredths = 0;
    if (char* paren = std::strchr(work, '('))
    {
        hundredths = ReadInt(paren + 1);
        *paren = '\0';
    }
    else if (char* dot = std::strchr(work, '.'))
    {
        hundredths = ReadHundredths(dot + 1);
        *dot = '\0';
    }
    // The printed form of a negative time has a blank after the sign ("- 2 (50)").
    if (work[0] == '-')
    {
        size_t blanks = 1;
        while (work[blanks] == ' ') ++blanks;
        if (blanks > 1) std::memmove(work + 1, work + blanks, std::strlen(work + blanks) + 1);
    }
    int64_t frames = 0;
    if (work[0] != '\0')
    {
        char* end = nullptr;
        frames = std::strtoll(work, &end, 10);
        if (end == work) return false;
    }
    // A negative text's fraction counts up from the frame below its whole part, as the printed
    // form writes it: "-0.25" is a quarter past frame -1, "-2.5" half past frame -3 (-2.5
    // frames), and -1.25 frames print and read as "- 1 (75)". A zero fraction stays zero.
    if (negativeText && hundredths != 0) hundredths += hundredths > 0 ? -100 : 100;
    time = ZTime(frames) * ZTime(frameTicks) + ZTime(ResidualTicks(hundredths, frameTicks));
    return true;
}
} // namespace

const char* ZTime::GetTimeString(char* buffer, size_t size, int level, int mode, int format) const
{
    if (!buffer || size == 0) return buffer;
    buffer[0] = '\0';
    if (level < 1 || level > 6 || !FindModeRule(mode)) return buffer;
    if (ResolveFormat(format) == kTimecodeFormat)
        WriteTimecode(*this, buffer, size, level, mode);
    else
        WriteFrames(*this, buffer, size, level, mode);
    return buffer;
}

ZString ZTime::GetTimeString(int level, int mode, int format) const
{
    char text[64]; // the longest text has about 20 characters
    return ZString(GetTimeString(text, sizeof(text), level, mode, format));
}

bool ZTime::ParseText(const char* text, int mode, int format)
{
    if (!text) return false;
    size_t length = strnlen(text, kMaxTextLength + 1);
    const ZTimeModeRule* rule = FindModeRule(mode);
    if (length == 0 || length > kMaxTextLength || !rule) return false;
    // Room for the text, the "." the timecode parser appends and the terminator.
    char work[kMaxTextLength + 2];
    std::memcpy(work, text, length);
    work[length] = '\0';
    if (ResolveFormat(format) == kTimecodeFormat) return ParseTimecode(*this, work, mode);
    return ParseFrames(*this, work, rule->mFrameTicks, text[0] == '-');
}
} // namespace vyxplugins_200602_ZBaselib
