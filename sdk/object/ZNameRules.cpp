/*
 * Cleans raw names and, when a name is taken, produces a series of numbered candidates for it.
 * ZNameCounter splits the name once with ZFindNumericSuffix, then ZIncrementDecimal advances the
 * counter text at each Next. The counter stays a string of digits and is not turned into an
 * integer at any point.
 */
#include "sdk/object/ZNameRules.h"

#include <cstring>
#include <initializer_list>

namespace vyxplugins_200602_ZBaselib
{
namespace
{
bool IsBlankChar(char c)
{
    return c == ' ' || c == '\t';
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

ZString ZTrimName(const char* text, const char* fallback)
{
    if (!text) text = "";
    while (IsBlankChar(*text))
        ++text;
    size_t n = std::strlen(text);
    while (n > 0 && IsBlankChar(text[n - 1]))
        --n;
    if (n == 0) return ZString(fallback);
    return ZString(text, static_cast<int>(n));
}

int ZFindNumericSuffix(const ZString& name, bool mediaRule)
{
    int start = name.GetLen();
    while (start > 0 && IsDigit(name.GetAt(start - 1)))
        --start;
    if (start == name.GetLen()) return -1;
    if (mediaRule && start >= 3)
    {
        const char* text = name.Buffer();
        for (const char* ext : {".mpg", ".mp", ".sd"})
        {
            const int n = static_cast<int>(std::strlen(ext));
            if (start >= n && std::strncmp(text + start - n, ext, static_cast<size_t>(n)) == 0)
            {
                // Gives the digit to the extension: in "song.mp3" start goes from 7 to 8, the full
                // length, so the test below answers -1; "song.mp312" splits into "song.mp3" and
                // "12".
                ++start;
                break;
            }
        }
        if (start == name.GetLen()) return -1;
    }
    return start;
}

ZString ZIncrementDecimal(const char* digits, int count)
{
    // Stops at the last digit, so "000" becomes "0" and then "1".
    while (count > 1 && *digits == '0')
    {
        ++digits;
        --count;
    }
    ZString out(digits, count);
    if (count <= 0) return ZString("1");
    int i = count - 1;
    for (; i >= 0; --i)
    {
        char& c = out[i];
        if (c == '9')
            c = '0';
        else
        {
            ++c;
            break;
        }
    }
    // The carry ran past the first digit, so the number was all nines: "99" is "00" by now and
    // becomes "100".
    if (i < 0) out = ZString("1") + out;
    return out;
}

ZNameCounter::ZNameCounter(const ZString& name, bool mediaRule)
{
    const int suffix = ZFindNumericSuffix(name, mediaRule);
    if (suffix >= 0)
    {
        mBase = name.Left(suffix);
        // The first candidate is the suffix plus one; Next adds one before each answer.
        mCounter = ZString(name.Buffer() + suffix);
    }
    else
    {
        mBase = name + " ";
        mCounter = "0";
    }
}

const ZString& ZNameCounter::Next()
{
    mCounter = ZIncrementDecimal(mCounter.Buffer(), mCounter.GetLen());
    mCandidate = mBase + mCounter;
    return mCandidate;
}
} // namespace vyxplugins_200602_ZBaselib
