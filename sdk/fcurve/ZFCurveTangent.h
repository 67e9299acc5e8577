#pragma once
// Slopes from auto parameters and back, TCB parameters from slopes, and the process-wide
// curve settings.
#include "sdk/base/ZTime.h"

namespace vyxplugins_200602_ZFCurve
{
using vyxplugins_200602_ZBaselib::ZTime;
class ZFCurve;

// One-sided secant slopes around a key (value units per second).
void ComputeKeySecants(const ZFCurve& curve, int index, double& left, double& right);

double AutoLeftDerivative(double parameter, double leftSecant, double rightSecant);
double AutoRightDerivative(double parameter, double leftSecant, double rightSecant);
double AutoLeftParameter(double slope, double leftSecant, double rightSecant);
double AutoRightParameter(double slope, double leftSecant, double rightSecant);

double KeyAutoLeftDerivative(const ZFCurve& curve, int index, double parameter);
double KeyAutoRightDerivative(const ZFCurve& curve, int index, double parameter);
void KeyAutoDerivatives(const ZFCurve& curve, int index, double leftParameter, double rightParameter,
                        double& leftSlope, double& rightSlope);
double KeyAutoLeftParameter(const ZFCurve& curve, int index, double slope);
double KeyAutoRightParameter(const ZFCurve& curve, int index, double slope);

// TCB continuity and bias (and tension, which may be reset) that reproduce two slopes at a key.
void ComputeTcbFromDerivatives(const ZFCurve& curve, int index, double leftSlope, double rightSlope,
                               double& tension, double& continuity, double& bias);

// Process-wide curve settings.
ZTime GetLayerMergePeriod();
void SetLayerMergePeriod(ZTime period);
int GetRotationFilter();
void SetRotationFilter(int filter);
double GetUnrollFilterPrecision();
void SetUnrollFilterPrecision(double precision);
bool GetUnrollFilterPrecisionTest();
void SetUnrollFilterPrecisionTest(bool on);
bool GetUseConstantKeyReducer();
void SetUseConstantKeyReducer(bool on);
bool GetTcbLeftEqualsRight();
void SetTcbLeftEqualsRight(bool on);
// Settings without a reader in this system; index 0..9, stored and returned only.
double GetCurveSettingDouble(int index);
void SetCurveSettingDouble(int index, double value);
bool GetCurveSettingBool(int index);
void SetCurveSettingBool(int index, bool value);

} // namespace vyxplugins_200602_ZFCurve
