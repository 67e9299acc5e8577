// Slopes of keys under every tangent mode, auto parameters and their inverses, TCB fitting,
// and the process-wide curve settings.
#include "sdk/fcurve/ZFCurveTangent.h"

#include "sdk/fcurve/ZFCurve.h"
#include "sdk/fcurve/ZFCurveInternal.h"

#include <cmath>

namespace vyxplugins_200602_ZFCurve
{
using namespace detail;

namespace
{
// Turns what a key stores into the slope of the curve on either side of it, and turns slopes back
// into auto parameters or TCB values. ComputeKeySecants supplies the two neighbouring secants, the
// auto functions blend them by a parameter, and AutoParameter inverts that blend. The left side of
// key i is kept in data 1 of key i-1, so KeyGetLeftDerivative picks its formula from both keys and
// LeftSideIsAutoParameter follows the same choice. One settings object is shared by the whole
// process, and its TCB left-equals-right switch changes the slopes computed here.
double SnapZero(double v)
{
    return std::fabs(v) < 0.00001 ? 0.0 : v;
}

// Finds the parameter that gives slope f, where own is the secant on the requested side and other
// the opposite one. The slopes at parameters 500 and -500 split the range: between them the
// relation is a straight line, beyond them a quadratic term is added.
double AutoParameter(double f, double own, double other, bool leftSide)
{
    double p = SnapZero(AutoDerivative(500.0, own, other, leftSide));
    double m = SnapZero(AutoDerivative(-500.0, own, other, leftSide));
    f = SnapZero(f);
    // The sides differ only when both secants are exactly equal: the right side then counts as
    // above and the left side as below. That gives h opposite signs, so a growing parameter raises
    // a right slope but lowers a left one.
    bool ownAbove = leftSide ? own > other : (std::fabs(own - other) < 0.00001 ? own >= other : own > other);
    bool upper = ownAbove ? f > p : f < p;
    bool lower = ownAbove ? f < m : f > m;
    if (upper || lower)
    {
        double h = ownAbove ? 1000.0 : -1000.0;
        if (lower) h = -h;
        // Solves f = (own + other) / 2 + (own - other) * x / 200 + h * (x / 500 - 1)^2 for x, with
        // + 1 in the last bracket for the lower end. The extra term is zero at x = 500 or -500, so
        // it joins the straight line without a jump. For a right side with own = other = 0 and f =
        // 1000: u = 0.004, t = -4, c = 0, the roots are 1000 and 0, and 1000 is returned.
        double u = h * 4e-6;
        double t = (own - other) * 0.005 + (upper ? -0.004 : 0.004) * h;
        double c = (own + other) * 0.5 + h - f;
        double disc = t * t - 4.0 * u * c;
        // Rounding can push the discriminant just below zero near the joint; clamping it keeps
        // sqrt from returning NaN.
        double root = std::sqrt(disc > 0.0 ? disc : 0.0);
        double r1 = (-t + root) / (2.0 * u);
        double r2 = (-t - root) / (2.0 * u);
        double hi = r1 > r2 ? r1 : r2;
        double lo = r1 > r2 ? r2 : r1;
        // Of the two roots, the outer one belongs to the branch beyond 500 or -500.
        return upper ? hi : lo;
    }
    // With equal secants the straight line has no slope to invert and the division below would
    // blow up, so 0 stands for the whole range.
    if (std::fabs(own - other) < 0.00001) return 0.0;
    // With own = 4 and other = 2, slope 3 gives 0, slope 4 gives 100 and slope 2 gives -100: 100
    // means the side's own secant, 0 the average, -100 the opposite secant.
    return (200.0 * f - 100.0 * own - 100.0 * other) / (own - other);
}

// The TCB slope formulas around key i with the given parameters.
double TcbRight(const ZFCurve& c, int i, double t, double cont, double b)
{
    // Key i + 1 must exist, because its secant is read before any test; KeyGetRightDerivative
    // answers for the last key before coming here.
    int n = c.KeyGetCount();
    double dn = Secant(*c.KeyGetPtr(i), *c.KeyGetPtr(i + 1));
    // The first key has no previous secant, so the next one carries the full weight and the factor
    // 0.5 is dropped.
    if (i == 0 || i >= n) return dn * (1.0 - b) * (1.0 - cont) * (1.0 - t);
    double dp = Secant(*c.KeyGetPtr(i - 1), *c.KeyGetPtr(i));
    return ((1.0 + b) * (1.0 + cont) * dp + (1.0 - b) * (1.0 - cont) * dn) * (1.0 - t) * 0.5;
}

// Mirror of TcbRight in which continuity changes sign, so the two slopes agree when it is 0. Key i
// - 1 must exist. With all parameters 0 and secants 2 and 4, both functions give 3.
double TcbLeft(const ZFCurve& c, int i, double t, double cont, double b)
{
    int n = c.KeyGetCount();
    double dp = Secant(*c.KeyGetPtr(i - 1), *c.KeyGetPtr(i));
    if (i >= n - 1) return dp * (1.0 + b) * (1.0 - cont) * (1.0 - t);
    double dn = Secant(*c.KeyGetPtr(i), *c.KeyGetPtr(i + 1));
    return ((1.0 + b) * (1.0 - cont) * dp + (1.0 - b) * (1.0 + cont) * dn) * (1.0 - t) * 0.5;
}

// A TCB key uses data 1 for continuity, so the slot that otherwise describes the next key's left
// side is not available after such a key.
void TcbParams(const ZFCurveKey& k, double& t, double& c, double& b)
{
    t = k.mData0;
    c = k.mData1;
    b = k.GetDataFloat(2);
}

struct Settings
{
    ZTime layerMergePeriod = MakeTime(1539538600);
    int rotationFilter = 2;
    double unrollPrecision = 0.25;
    bool unrollPrecisionTest = false;
    bool useConstantKeyReducer = true;
    bool tcbLeftEqualsRight = false;
    double otherDoubles[5] = {240.0, 5e-13, 0.0005, 5e-13, 5e-13};
    bool otherBools[5] = {true, true, true, false, false};
};
Settings& TheSettings()
{
    static Settings settings;
    return settings;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Free conversions

void ComputeKeySecants(const ZFCurve& curve, int index, double& left, double& right)
{
    int n = curve.KeyGetCount();
    left = right = 0.0;
    // A lone key or an index outside the curve leaves both slopes at 0.
    if (n < 2 || index < 0 || index >= n) return;
    if (index < n - 1) right = Secant(*curve.KeyGetPtr(index), *curve.KeyGetPtr(index + 1));
    if (index > 0) left = Secant(*curve.KeyGetPtr(index - 1), *curve.KeyGetPtr(index));
    // An end key has one neighbour, and its secant serves both sides. For three keys with secants
    // 2 and 4 between them, the results are (2, 2), (2, 4) and (4, 4).
    if (index == 0)
        left = right;
    else if (index == n - 1)
        right = left;
}

double AutoLeftDerivative(double x, double l, double r)
{
    return AutoDerivative(x, l, r, true);
}
// The secants are swapped because the shared function expects the side's own secant first.
double AutoRightDerivative(double x, double l, double r)
{
    return AutoDerivative(x, r, l, false);
}
double AutoLeftParameter(double f, double l, double r)
{
    return AutoParameter(f, l, r, true);
}
double AutoRightParameter(double f, double l, double r)
{
    return AutoParameter(f, r, l, false);
}

double KeyAutoLeftDerivative(const ZFCurve& curve, int index, double parameter)
{
    double l, r;
    ComputeKeySecants(curve, index, l, r);
    return AutoLeftDerivative(parameter, l, r);
}

double KeyAutoRightDerivative(const ZFCurve& curve, int index, double parameter)
{
    double l, r;
    ComputeKeySecants(curve, index, l, r);
    return AutoRightDerivative(parameter, l, r);
}

void KeyAutoDerivatives(const ZFCurve& curve, int index, double leftParameter, double rightParameter,
                        double& leftSlope, double& rightSlope)
{
    double l, r;
    ComputeKeySecants(curve, index, l, r);
    leftSlope = AutoLeftDerivative(leftParameter, l, r);
    rightSlope = AutoRightDerivative(rightParameter, l, r);
}

double KeyAutoLeftParameter(const ZFCurve& curve, int index, double slope)
{
    double l, r;
    ComputeKeySecants(curve, index, l, r);
    return AutoLeftParameter(slope, l, r);
}

double KeyAutoRightParameter(const ZFCurve& curve, int index, double slope)
{
    double l, r;
    ComputeKeySecants(curve, index, l, r);
    return AutoRightParameter(slope, l, r);
}

void ComputeTcbFromDerivatives(const ZFCurve& curve, int index, double a, double b, double& tension,
                               double& continuity, double& bias)
{
    int n = curve.KeyGetCount();
    double s, d;
    ComputeKeySecants(curve, index, s, d);
    if (index == 0)
    {
        a = 0.0;
        b = b / 2.0;
    }
    else if (index == n - 1)
    {
        a = a / 2.0;
        b = 0.0;
    }
    // Equal secants need their own path, since the general solution below divides by s - d.
    if (std::fabs(d - s) < 1e-10)
    {
        if (std::fabs(b - a) < 1e-10)
        {
            tension = continuity = bias = 0.0;
            return;
        }
        continuity = (a + b) / (b - a);
        bias = 1.0;
        double f = (d + s) * (1.0 - continuity);
        tension = f != 0.0 ? (f - a) / f : 0.0;
        return;
    }
    // Tension is an input here, so the caller must set it first. Near 1 the divisions by 1 -
    // tension would explode, so it is replaced by 0 and handed back that way.
    if (std::fabs(1.0 - tension) < 0.01) tension = 0.0;
    // Adding the left and right TCB slopes cancels continuity, which leaves bias as the only
    // unknown; the right slope alone then yields continuity. With secants 2 and 4, slopes 2 and 4
    // and tension 0, bias is 0, e is 2 and continuity is 2 / -2 = -1.
    bias = ((a + b) / (1.0 - tension) - (s + d)) / (s - d);
    double e = 2.0 * b / (1.0 - tension) - d - s - (s - d) * bias;
    continuity = e;
    if (std::fabs(e) > 1e-10) continuity = e / ((s - d) + (s + d) * bias);
}

// ---------------------------------------------------------------------------------------------
// Slopes of keys

void ZFCurve::KeyGetFlatSides(int i, bool& leftFlat, bool& rightFlat) const
{
    leftFlat = rightFlat = false;
    const ZFCurveKey& k = *KeyGetPtr(i);
    // Both bits must be set: an auto key without the clamp bit never has flat sides.
    if ((k.mFlags & (KFCURVE_TANGEANT_AUTO | KFCURVE_GENERIC_CLAMP)) !=
        (KFCURVE_TANGEANT_AUTO | KFCURVE_GENERIC_CLAMP))
        return;
    bool isBreak = (k.mFlags & KFCURVE_GENERIC_BREAK) != 0;
    // The left side can only flatten when the segment before the key is cubic.
    bool prevCubic = i >= 1 && IsCubic(*KeyGetPtr(i - 1));
    if (prevCubic && std::fabs(k.mValue - KeyGetPtr(i - 1)->mValue) <= 0.0001)
    {
        leftFlat = true;
        // Unless the key is broken, one flat side flattens the other. In values 1, 1, 5 with cubic
        // segments, an unbroken clamped middle key is flat on both sides, while a broken one is
        // flat only on the left.
        if (!isBreak)
        {
            rightFlat = true;
            return;
        }
    }
    if (i < mKeyCount - 1 && std::fabs(k.mValue - KeyGetPtr(i + 1)->mValue) <= 0.0001)
    {
        rightFlat = true;
        if (!isBreak && prevCubic) leftFlat = true;
    }
}

float ZFCurve::KeyGetRightDerivative(int i) const
{
    int n = mKeyCount;
    // The last key borrows its left slope and the first key borrows its right one. The n > 1 tests
    // stop the two functions from calling each other forever on a single key.
    if (i >= n - 1) return n > 1 ? KeyGetLeftDerivative(n - 1) : 0.0f;
    const ZFCurveKey& k = *KeyGetPtr(i);
    if (IsLinear(k)) return static_cast<float>(Secant(k, *KeyGetPtr(i + 1)));
    if (!IsCubic(k)) return 0.0f;
    if (IsTcb(k))
    {
        double t, c, b;
        TcbParams(k, t, c, b);
        return static_cast<float>(TcbRight(*this, i, t, c, b));
    }
    if (IsAuto(k))
    {
        bool lf, rf;
        KeyGetFlatSides(i, lf, rf);
        if (rf) return 0.0f;
        return static_cast<float>(KeyAutoRightDerivative(*this, i, k.mData0));
    }
    return k.mData0;
}

float ZFCurve::KeyGetLeftDerivative(int i) const
{
    int n = mKeyCount;
    if (i <= 0) return n > 1 ? KeyGetRightDerivative(0) : 0.0f;
    if (i >= n) return 0.0f;
    const ZFCurveKey& p = *KeyGetPtr(i - 1);
    const ZFCurveKey& k = *KeyGetPtr(i);
    // The segment that ends at key i starts at key i-1, so the interpolation of key i-1 is tested
    // first.
    if (IsLinear(p)) return static_cast<float>(Secant(p, k));
    if (!IsCubic(p)) return 0.0f;
    if (IsCubic(k))
    {
        if (IsTcb(k))
        {
            // The last key's right slope is its left one: the TCB formula answers for it.
            if (GetTcbLeftEqualsRight() && i < n - 1) return KeyGetRightDerivative(i);
            double t, c, b;
            TcbParams(k, t, c, b);
            return static_cast<float>(TcbLeft(*this, i, t, c, b));
        }
        if (IsAuto(k))
        {
            bool lf, rf;
            KeyGetFlatSides(i, lf, rf);
            if (n < 2 || lf) return 0.0f;
            double parameter = p.mData1;
            // Data 1 of a TCB key is its continuity, so a parameter is made up instead. 100 picks
            // the left secant for a broken key. Negating key i's right parameter gives both sides
            // the same slope, as own and other are swapped between them. At the last key the
            // secants are equal, so 0 gives that secant.
            if (IsTcb(p))
                parameter = (k.mFlags & KFCURVE_GENERIC_BREAK) ? 100.0 : (i < n - 1 ? -k.mData0 : 0.0);
            return static_cast<float>(KeyAutoLeftDerivative(*this, i, parameter));
        }
        if (!IsTcb(p)) return p.mData1;
        if ((k.mFlags & KFCURVE_GENERIC_BREAK) == 0)
            return i < n - 1 ? k.mData0 : 0.0f; // user key after a TCB key: both sides equal
        // A broken user key after a TCB key takes that key's parameters, applied to the secants
        // around key i.
        double t, c, b;
        TcbParams(p, t, c, b);
        return static_cast<float>(TcbLeft(*this, i, t, c, b));
    }
    // Key i is linear or constant: the side is described by key i-1 alone.
    if (IsTcb(p)) return (IsLinear(k) && i < n - 1) ? KeyGetRightDerivative(i) : 0.0f;
    if (IsAuto(p)) return static_cast<float>(KeyAutoLeftDerivative(*this, i, p.mData1));
    return p.mData1;
}

// Whether key i-1's data 1 is read as an auto parameter for key i's left side.
static bool LeftSideIsAutoParameter(const ZFCurve& c, int i)
{
    const ZFCurveKey& p = *c.KeyGetPtr(i - 1);
    const ZFCurveKey& k = *c.KeyGetPtr(i);
    if (!IsCubic(p) || IsTcb(p)) return false;
    // A cubic key i decides by its own mode; otherwise key i-1 does. The setters of left sides
    // must store data 1 by this same rule.
    return IsCubic(k) ? IsAuto(k) : IsAuto(p);
}

float ZFCurve::KeyGetRightAuto(int i, bool applyClamp) const
{
    if (i < 0 || i >= mKeyCount) return 0.0f;
    const ZFCurveKey& k = *KeyGetPtr(i);
    // An auto key answers its stored parameter, also as the last key (which stores one too).
    if (IsCubicAuto(k))
    {
        if (applyClamp && i < mKeyCount - 1)
        {
            bool lf, rf;
            KeyGetFlatSides(i, lf, rf);
            // A clamped side reports the parameter that produces slope 0, not the stored one,
            // which stays untouched in the key.
            if (rf) return static_cast<float>(KeyAutoRightParameter(*this, i, 0.0));
        }
        return k.mData0;
    }
    if (i == mKeyCount - 1) return 0.0f;
    // Other modes store no parameter for this side, so the current slope is converted into one.
    return static_cast<float>(KeyAutoRightParameter(*this, i, KeyGetRightDerivative(i)));
}

float ZFCurve::KeyGetLeftAuto(int i, bool applyClamp) const
{
    if (i <= 0 || i >= mKeyCount) return 0.0f;
    if (LeftSideIsAutoParameter(*this, i))
    {
        if (applyClamp)
        {
            bool lf, rf;
            KeyGetFlatSides(i, lf, rf);
            if (lf) return static_cast<float>(KeyAutoLeftParameter(*this, i, 0.0));
        }
        return KeyGetPtr(i - 1)->mData1;
    }
    return static_cast<float>(KeyAutoLeftParameter(*this, i, KeyGetLeftDerivative(i)));
}

// ---------------------------------------------------------------------------------------------
// Settings

ZTime GetLayerMergePeriod()
{
    return TheSettings().layerMergePeriod;
}
void SetLayerMergePeriod(ZTime period)
{
    TheSettings().layerMergePeriod = period;
}
int GetRotationFilter()
{
    return TheSettings().rotationFilter;
}
void SetRotationFilter(int filter)
{
    TheSettings().rotationFilter = filter;
}
double GetUnrollFilterPrecision()
{
    return TheSettings().unrollPrecision;
}
void SetUnrollFilterPrecision(double precision)
{
    TheSettings().unrollPrecision = precision;
}
bool GetUnrollFilterPrecisionTest()
{
    return TheSettings().unrollPrecisionTest;
}
void SetUnrollFilterPrecisionTest(bool on)
{
    TheSettings().unrollPrecisionTest = on;
}
bool GetUseConstantKeyReducer()
{
    return TheSettings().useConstantKeyReducer;
}
void SetUseConstantKeyReducer(bool on)
{
    TheSettings().useConstantKeyReducer = on;
}
bool GetTcbLeftEqualsRight()
{
    return TheSettings().tcbLeftEqualsRight;
}
// Takes effect at the next slope query of any curve; no key data is rewritten.
void SetTcbLeftEqualsRight(bool on)
{
    TheSettings().tcbLeftEqualsRight = on;
}

// Valid indexes are 0 to 4 for both arrays. Outside that range a read gives 0.0 or false and a
// write does nothing.
double GetCurveSettingDouble(int index)
{
    return index >= 0 && index < 5 ? TheSettings().otherDoubles[index] : 0.0;
}
void SetCurveSettingDouble(int index, double value)
{
    if (index >= 0 && index < 5) TheSettings().otherDoubles[index] = value;
}
bool GetCurveSettingBool(int index)
{
    return index >= 0 && index < 5 ? TheSettings().otherBools[index] : false;
}
void SetCurveSettingBool(int index, bool value)
{
    if (index >= 0 && index < 5) TheSettings().otherBools[index] = value;
}

} // namespace vyxplugins_200602_ZFCurve
