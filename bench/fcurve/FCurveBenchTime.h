#pragma once
#include <cstdint>

namespace fcurvebench
{
inline constexpr int64_t kFrame = 1539538600; // 1/30 s
} // namespace fcurvebench
