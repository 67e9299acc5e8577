#pragma once
// The colour value that property handles and scene accessors take and return: red, green, blue
// and alpha, each kept within 0 and 1 when stored through the constructor or Set. Header only.
namespace vyxplugins_200602
{
class ZVyxColor
{
public:
    ZVyxColor() : mRed(1.0), mGreen(1.0), mBlue(1.0), mAlpha(1.0) {}
    ZVyxColor(double red, double green, double blue, double alpha = 1.0)
        : mRed(Clamp(red)), mGreen(Clamp(green)), mBlue(Clamp(blue)), mAlpha(Clamp(alpha))
    {
    }
    ZVyxColor(const ZVyxColor& other) = default;
    ~ZVyxColor() {}

    void Set(double red, double green, double blue, double alpha = 1.0)
    {
        mRed = Clamp(red);
        mGreen = Clamp(green);
        mBlue = Clamp(blue);
        mAlpha = Clamp(alpha);
    }
    ZVyxColor& operator=(const ZVyxColor& other)
    {
        Set(other.mRed, other.mGreen, other.mBlue, other.mAlpha);
        return *this;
    }
    bool IsValid() const { return InRange(mRed) && InRange(mGreen) && InRange(mBlue) && InRange(mAlpha); }
    // Exact comparison: a NaN component makes a colour unequal to itself.
    bool operator==(const ZVyxColor& other) const
    {
        return mRed == other.mRed && mGreen == other.mGreen && mBlue == other.mBlue && mAlpha == other.mAlpha;
    }
    bool operator!=(const ZVyxColor& other) const { return !(*this == other); }

    double mRed;
    double mGreen;
    double mBlue;
    double mAlpha;

private:
    // NaN passes unchanged (neither comparison holds), so IsValid then answers false.
    static double Clamp(double value) { return value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value); }
    static bool InRange(double value) { return value >= 0.0 && value <= 1.0; }
};
} // namespace vyxplugins_200602
