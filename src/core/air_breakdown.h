#pragma once

#include <cmath>

// Peek's onset field of a smooth cylinder of radius r in air at sea level (relative density 1), where the air
// at its surface begins to glow and break out: E = 30 (1 + 0.301 / sqrt(r)) kV/cm peak, r in cm. Taken for a
// sphere too, with its radius (its own law gives about the same onset for the sizes of terminals).
inline double PeekOnsetKilovoltsPerCm(double radiusCm) { return 30 * (1 + 0.301 / std::sqrt(radiusCm)); }
