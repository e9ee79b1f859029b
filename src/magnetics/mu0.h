#pragma once

#include <numbers>

// The magnetic constant in henries per metre, 4 pi 10^-7 (within 1e-9 of the measured value).
inline constexpr double kMu0 = 4e-7 * std::numbers::pi;
