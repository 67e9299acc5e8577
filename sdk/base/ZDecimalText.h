#pragma once
// A fast reader of the common short decimal texts ("-17.25", "0.001", "1.5e-07"), with the very
// value std::from_chars gives them.
#include <cstddef>
#include <cstdint>

namespace vyxplugins_200602_ZBaselib
{
namespace zdecimal_detail
{
// The reader over any text bound: in(q) says whether q still lies in the text. Every step looks
// at one more character only after the one before it was a digit, a sign, a point or an "e", so
// a NUL-terminated text may answer true throughout: the NUL stops the reading.
template <class In> inline const char* ReadShortDecimal(const char* p, In in, double& value)
{
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr int kMaxDigits = 19; // no overflow of 64 bits
    const bool negative = in(p) && *p == '-';
    if (negative) ++p;
    // Digits past the nineteenth wrap the mantissa (unsigned), and the count then refuses it.
    uint64_t mantissa = 0;
    const char* first = p;
    while (in(p) && unsigned(*p - '0') < 10u)
        mantissa = mantissa * 10 + unsigned(*p++ - '0');
    ptrdiff_t digits = p - first;
    int exponent = 0;
    if (in(p) && *p == '.')
    {
        const char* point = ++p;
        while (in(p) && unsigned(*p - '0') < 10u)
            mantissa = mantissa * 10 + unsigned(*p++ - '0');
        digits += p - point;
        if (p - point > kMaxDigits) return nullptr;
        exponent = -int(p - point);
    }
    if (digits == 0 || digits > kMaxDigits || mantissa > (uint64_t(1) << 53)) return nullptr;
    if (in(p) && (*p == 'e' || *p == 'E'))
    {
        const char* q = p + 1;
        const bool down = in(q) && *q == '-';
        if (in(q) && (*q == '-' || *q == '+')) ++q;
        int written = 0, places = 0;
        while (in(q) && unsigned(*q - '0') < 10u)
        {
            if (++places > 4) return nullptr;
            written = written * 10 + (*q++ - '0');
        }
        if (places == 0) return nullptr;
        exponent += down ? -written : written;
        p = q;
    }
    if (exponent < -22 || exponent > 22) return nullptr;
    const double m = static_cast<double>(mantissa);
    const double v = exponent < 0 ? m / kPowers[-exponent] : m * kPowers[exponent];
    value = negative ? -v : v;
    return p;
}
} // namespace zdecimal_detail

// Reads a number at p (before end) of the form [-]digits[.digits][(e|E)[+|-]digits] whose digits
// make an integer of at most 2^53 and whose power of ten lies within 10^-22..10^22: both are
// exact doubles, so one multiplication or division rounds once, correctly, as from_chars
// (general format) does. Answers the end of the number, where from_chars would stop; null, with
// value untouched, for any other text (more digits, a far exponent, an exponent without digits,
// inf, nan, no digits), which the caller reads with from_chars.
inline const char* ZReadShortDecimal(const char* p, const char* end, double& value)
{
    return zdecimal_detail::ReadShortDecimal(p, [end](const char* q) { return q < end; }, value);
}

// The same over a NUL-terminated text.
inline const char* ZReadShortDecimal(const char* p, double& value)
{
    return zdecimal_detail::ReadShortDecimal(p, [](const char*) { return true; }, value);
}
} // namespace vyxplugins_200602_ZBaselib
