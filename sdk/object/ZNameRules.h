#pragma once
// The name rules shared by the unique-name rule of properties and the unique-name table: trimming
// and the numeric suffix, counted in decimal text so that no counter can overflow.
#include "sdk/base/ZString.h"

namespace vyxplugins_200602_ZBaselib
{
// The text without leading and trailing blanks (spaces and tabs); the empty text becomes the
// fallback.
ZString ZTrimName(const char* text, const char* fallback);

// Length of the base before the numeric suffix, or -1 without a suffix. With the media rule a
// suffix preceded by ".mpg", ".mp" or ".sd" starts one digit later (song.mp3 keeps its 3).
int ZFindNumericSuffix(const ZString& name, bool mediaRule);

// The decimal number of the text plus one, without leading zeros: "07" gives "8", "99" gives
// "100". Any number of digits works.
ZString ZIncrementDecimal(const char* digits, int count);

// Walks the candidates of a taken name: the first call gives the first numbered candidate,
// each next call the following one (Cube 1, Cube 2 ...; Cube5: Cube6, Cube7 ...).
class ZNameCounter
{
public:
    ZNameCounter(const ZString& name, bool mediaRule);
    const ZString& Next();
    // The base and the counter of the last candidate (before the first: the start value).
    const ZString& GetBase() const { return mBase; }
    const ZString& GetCounter() const { return mCounter; }
    // Continues after a counter already known to be taken.
    void SetCounter(const ZString& counter) { mCounter = counter; }

private:
    ZString mBase;
    ZString mCounter;
    ZString mCandidate;
};
} // namespace vyxplugins_200602_ZBaselib
