#pragma once
// The options of the COLLADA writer and reader: the three labelled options every format on
// ZStreamOptionsBase shows (Reset restores those only), and a text, a time, a count and a frame
// rate that the reader sets.
#include "sdk/formats/exchange/ZStreamOptionsTable.h"
#include "sdk/object/ZClassInfo.h"

namespace vyxplugins_200602_ZBaselib
{
// The folder's start-up class, registered by its own initialiser (ZClassInfo.h).
#define VYX_COLLADA_CLASSES(X) X(ZStreamOptionsCollada, ZStreamOptionsBase, 42)
VYX_COLLADA_CLASSES(VYX_DECLARE_CLASS_RECORD)
} // namespace vyxplugins_200602_ZBaselib

namespace vyxplugins_200602
{
class ZStreamOptionsCollada : public ZStreamOptionsTable
{
public:
    enum EOption
    {
        eCreateReferenceNode = 1,
        eForceTriangulation = 2,
        eEvaluateDeformations = 3
    };

    ZStreamOptionsCollada();
    ~ZStreamOptionsCollada() override;
    ZStreamOptionsCollada(const ZStreamOptionsCollada&) = delete;
    // Copies the base options and each entry's value and label.
    ZStreamOptionsCollada& operator=(const ZStreamOptionsCollada& other);
    // Null when memory runs out.
    static ZStreamOptionsCollada* Create() { return CreateDestroyable<ZStreamOptionsCollada>(); }
    VYX_DECLARE_CLASS_IDENTITY()

    void SetText(const ZString& text) { mText = text; }
    ZString GetText() const { return mText; }
    void SetTime(ZTime time) { mTime = time; }
    ZTime GetTime() const { return mTime; }
    void SetCount(int count) { mCount = count < 0 ? 0 : count; }
    int GetCount() const { return mCount; }
    // A mode other than 0 wins; else a rate picks the matching mode (0 when none matches within
    // 0.001); else the global mode.
    void SetTimeMode(int mode, double rate);
    int GetTimeMode() const { return mTimeMode; }
    double GetFrameRate() const { return mFrameRate; }
    ZTime GetFramePeriod() const;

private:
    ZString mText;
    ZTime mTime;
    int mCount = 0;
    int mTimeMode = 0;
    double mFrameRate = 0.0;
};
} // namespace vyxplugins_200602
