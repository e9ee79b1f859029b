#include "magnetics/coaxial_loops.h"

#include <cmath>

#include "magnetics/mu0.h"

double LoopMutualInductance(double a, double b, double d) {
    const double k = std::sqrt(4 * a * b / ((a + b) * (a + b) + d * d));
    return kMu0 * std::sqrt(a * b) * ((2 / k - k) * std::comp_ellint_1(k) - (2 / k) * std::comp_ellint_2(k));
}

double LoopSelfInductance(double a, double rho) { return kMu0 * a * (std::log(8 * a / rho) - 2); }
