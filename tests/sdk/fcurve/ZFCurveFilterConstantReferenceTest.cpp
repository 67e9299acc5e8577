// The constant-key reducer against a run-by-run reference that removes each run from the curve
// as soon as it is found, which is the behaviour the filter must reproduce.
#include "sdk/fcurve/ZFCurveFilter.h"

#include "tests/sdk/fcurve/ZFCurveFilterTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace filtertest;

namespace
{
struct Settings
{
    bool keepFirstAndLast = false;
    bool keepOneKey = false;
    double start = -1; // seconds; negative: unbounded
    double stop = -1;
    double precision = 0.009;
};

bool KeyIsFlat(const ZFCurve& c, int j)
{
    if (!(c.KeyGetInterpolation(j) & KFCURVE_INTERPOLATION_CUBIC)) return true;
    return (c.KeyGetTangentMode(j) & KFCURVE_TANGEANT_AUTO) && c.KeyGetRightAuto(j) == 0.0f &&
           c.KeyGetLeftAuto(j) == 0.0f && !c.KeyIsRightWeighted(j) && !c.KeyIsLeftWeighted(j);
}

// The reduction step by step, each run removed at once with the curve's own key removal.
void ReferenceReduce(ZFCurve& c, const ZFCurveFilter& span, const Settings& s)
{
    if (c.KeyGetCount() == 0) return;
    const int first = span.GetStartKeyIndex(c);
    int last = span.GetStopKeyIndex(c);
    int lower = first;
    int ref = last;
    if (s.keepFirstAndLast)
    {
        lower = first + 1;
        ref = last - 1;
        if (ref < 0) return;
    }
    while (ref >= lower)
    {
        const double v = c.KeyGetValue(ref);
        const float low = static_cast<float>(v - s.precision);
        const float high = static_cast<float>(v + s.precision);
        int run = 0;
        int lowest = ref;
        int i = ref;
        while (i >= lower)
        {
            bool pass = true;
            for (int j = i + 2; j >= i - 2 && pass; --j)
            {
                if (j < first || j > last) continue;
                const float value = c.KeyGetValue(j);
                pass = KeyIsFlat(c, j) && low <= value && value <= high;
            }
            --i;
            if (!pass) break;
            ++run;
            lowest = i + 1;
        }
        if (run > 0)
        {
            if (run != c.KeyGetCount())
            {
                c.KeyRemove(lowest, lowest + run - 1);
            }
            else if (s.keepOneKey)
            {
                c.KeyRemove(first + 1, last);
            }
            else
            {
                const float value = c.KeyGetValue(0);
                c.KeyClear();
                c.SetValue(value);
            }
            last -= run;
        }
        ref = i;
    }
}

void ExpectSameCurve(const ZFCurve& a, const ZFCurve& b, const std::string& where)
{
    ASSERT_EQ(a.KeyGetCount(), b.KeyGetCount()) << where;
    EXPECT_EQ(a.GetValue(), b.GetValue()) << where;
    for (int i = 0; i < a.KeyGetCount(); ++i)
    {
        const ZFCurveKey& x = *a.KeyGetPtr(i);
        const ZFCurveKey& y = *b.KeyGetPtr(i);
        EXPECT_EQ(x.mTime.Get(), y.mTime.Get()) << where << " key " << i;
        EXPECT_EQ(x.mValue, y.mValue) << where << " key " << i;
        EXPECT_EQ(x.mFlags, y.mFlags) << where << " key " << i;
        EXPECT_EQ(x.mData0, y.mData0) << where << " key " << i;
        EXPECT_EQ(x.mData1, y.mData1) << where << " key " << i;
        EXPECT_EQ(0, std::memcmp(x.mData16, y.mData16, sizeof x.mData16)) << where << " key " << i;
    }
}

// Runs the filter and the reference on two copies of the curve and compares them.
void CheckAgainstReference(const ZFCurve& source, const Settings& s, const std::string& where)
{
    CurvePtr expected = NewCurve();
    CurvePtr actual = NewCurve();
    expected->CopyFrom(source, true);
    actual->CopyFrom(source, true);
    ZFCurveFilterConstantKeyReducer f;
    f.SetKeyValuePrecision(s.precision);
    f.SetKeepFirstAndLastKeys(s.keepFirstAndLast);
    f.SetKeepOneKey(s.keepOneKey);
    if (s.start >= 0) f.SetStartTime(Sec(s.start));
    if (s.stop >= 0) f.SetStopTime(Sec(s.stop));
    ReferenceReduce(*expected, f, s);
    f.Apply(*actual);
    ExpectSameCurve(*expected, *actual, where);
}

// Key kinds of the table: a letter per key.
//   L linear, C constant, A cubic auto, B cubic auto-break, U cubic user (flat), S cubic user
//   sloped, K cubic break, T cubic TCB, W cubic auto weighted on the right, P cubic auto with a
//   non-zero auto parameter.
CurvePtr Build(const char* kinds, std::initializer_list<double> values)
{
    CurvePtr c = NewCurve();
    const double* v = values.begin();
    for (int i = 0; kinds[i]; ++i)
    {
        const float value = static_cast<float>(v[i]);
        switch (kinds[i])
        {
        case 'L':
            AddKey(*c, i, value, KFCURVE_INTERPOLATION_LINEAR);
            break;
        case 'C':
            AddKey(*c, i, value, KFCURVE_INTERPOLATION_CONSTANT);
            break;
        case 'A':
            AddKey(*c, i, value);
            break;
        case 'B':
            AddKey(*c, i, value, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO_BREAK);
            break;
        case 'U':
            AddKey(*c, i, value, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER);
            break;
        case 'S':
            AddKey(*c, i, value, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 0.5f, -0.5f);
            break;
        case 'K':
            AddKey(*c, i, value, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_BREAK, 0.2f, 0.0f);
            break;
        case 'T':
            AddKey(*c, i, value, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_TCB);
            break;
        case 'P':
            AddKey(*c, i, value, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 30.0f, 30.0f);
            break;
        case 'W':
        {
            int k = AddKey(*c, i, value);
            c->KeySetRightTangentWeightMode(k, true);
            break;
        }
        default:
            ADD_FAILURE() << "unknown key kind " << kinds[i];
        }
    }
    return c;
}
} // namespace

TEST(ZFCurveFilterConstantReferenceTest, TableMatchesRunByRunRemoval)
{
    struct Case
    {
        const char* kinds;
        std::initializer_list<double> values;
        Settings settings;
    };
    const Case cases[] = {
        {"LLLLLLLLLL", {0, 0, 0, 0, 0, 1, 1, 1, 1, 1}, {}},
        {"AAAAAAAAAA", {0, 0, 0, 0, 0, 1, 1, 1, 1, 1}, {}},
        {"AAAAAAAAAA", {5, 5, 5, 5, 5, 5, 5, 5, 5, 5}, {}},
        {"AAAAAAAAAA", {5, 5, 5, 5, 5, 5, 5, 5, 5, 5}, {false, true}},
        {"AAAAAAAAAA", {5, 5, 5, 5, 5, 5, 5, 5, 5, 5}, {true, false}},
        // Auto keys next to linear, constant and TCB keys whose removed neighbours change the
        // slopes the auto keys derive.
        {"ALLLLLAAAAALLLLLA", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {}},
        {"LLAAAAALAAAAALL", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {}},
        {"CCAAAACCAAAACC", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, {}},
        {"TAAAAAATAAAAAT", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}},
        {"AAAALAAAAALAAAA", {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {}},
        {"BBBBBBBBBB", {0, 0, 0, 0, 0, 0, 0, 0, 0, 3}, {}},
        {"AAAAWAAAAAA", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}},
        {"AAAAPAAAAAA", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}},
        {"LLLLSLLLLKLLLLUL", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}},
        {"LLLLLLLLLLLL", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {false, false, 2.5, 8.5}},
        {"AAAAAAAAAAAA", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {true, false, 3, 9}},
        // A run removed between a linear key and an auto key: the auto key's left side then
        // follows the linear key and is no longer flat when the next band reaches it.
        {"LLLLAAAAAA", {0.006, 0.012, 0.006, 0, 0, 0, 0, 0.005, 0.005, 1}, {}},
        {"LLLTAAAAAA", {0.006, 0.012, 0.006, 0, 0, 0, 0, 0.005, 0.005, 1}, {}},
        {"LLLCAAAAAA", {0.006, 0.012, 0.006, 0, 0, 0, 0, 0.005, 0.005, 1}, {}},
        {"LALALALALALA", {0, 0, 0, 0, 0, 0, 0, 0.005, 0.01, 0.015, 0.02, 0.025}, {}},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        CurvePtr curve = Build(c.kinds, c.values);
        CheckAgainstReference(*curve, c.settings, std::string("case ") + std::to_string(n++) + " " + c.kinds);
    }
}

TEST(ZFCurveFilterConstantReferenceTest, RandomCurvesMatchRunByRunRemoval)
{
    std::mt19937 rng(20061);
    const char kinds[] = "LLCAAAAABUSKTWP";
    const double values[] = {0, 0, 0, 0, 0, 0.005, 0.006, 0.012, 1};
    for (int round = 0; round < 20000; ++round)
    {
        const int n = 1 + static_cast<int>(rng() % 30);
        std::string k;
        std::vector<double> v;
        for (int i = 0; i < n; ++i)
        {
            k += kinds[rng() % (sizeof kinds - 1)];
            v.push_back(values[rng() % (sizeof values / sizeof values[0])]);
        }
        // Each key drawn through the table builder, then placed at its own second.
        CurvePtr c = NewCurve();
        for (int i = 0; i < n; ++i)
        {
            char one[2] = {k[static_cast<size_t>(i)], 0};
            CurvePtr key = Build(one, {v[static_cast<size_t>(i)]});
            ZFCurveKey record = key->KeyGet(0);
            record.mTime = Sec(i);
            c->KeyAdd(Sec(i), record);
        }
        Settings s;
        s.keepFirstAndLast = rng() % 4 == 0;
        s.keepOneKey = rng() % 3 == 0;
        if (rng() % 4 == 0)
        {
            s.start = (rng() % (2 * n)) * 0.5;
            s.stop = s.start + (rng() % (2 * n)) * 0.5;
        }
        CheckAgainstReference(*c, s, "round " + std::to_string(round) + " " + k);
        if (HasFailure()) break;
    }
}
