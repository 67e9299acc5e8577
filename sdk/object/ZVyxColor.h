#pragma once
// The colour value that scene accessors take and return: red, green, blue and alpha, each kept
// within 0 and 1.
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
    ~ZVyxColor() {}

    double mRed;
    double mGreen;
    double mBlue;
    double mAlpha;

private:
    // NaN counts as below 0.
    static double Clamp(double value) { return value > 1.0 ? 1.0 : (value >= 0.0 ? value : 0.0); }
};
} // namespace vyxplugins_200602
