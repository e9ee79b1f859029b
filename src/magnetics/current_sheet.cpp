#include "magnetics/current_sheet.h"

#include <cmath>
#include <numbers>

#include "magnetics/mu0.h"

namespace {
}

double NagaokaCoefficient(double a, double x) {
    // The modulus and its complement from the same hypotenuse, so that k' keeps its digits for short sheets.
    const double hypotenuse = std::sqrt(4 * a * a + x * x);
    const double k = 2 * a / hypotenuse;
    const double kc = x / hypotenuse;
    const double K = std::comp_ellint_1(k);
    const double E = std::comp_ellint_2(k);
    return 4 / (3 * std::numbers::pi * kc) * ((kc * kc) / (k * k) * (K - E) + E - k);
}

double SheetFunction(double a, double x) {
    const double length = std::fabs(x);
    if (length == 0) return 0;
    return kMu0 * std::numbers::pi * a * a * length * NagaokaCoefficient(a, length);
}

double SheetMutualInductance(double radius, double n, double a1, double a2, double b1, double b2) {
    const auto S = [radius](double x) { return SheetFunction(radius, x); };
    return n * n / 2 * (S(b2 - a1) + S(b1 - a2) - S(b2 - a2) - S(b1 - a1));
}

double SheetInductance(double a, double l, double turns) {
    return kMu0 * std::numbers::pi * a * a * turns * turns * NagaokaCoefficient(a, l) / l;
}

double SheetTurnsFor(double a, double l, double L) { return std::sqrt(L / SheetInductance(a, l, 1)); }

std::vector<double> SegmentInductanceMatrix(double a, double l, double turns, int segments) {
    const double n = turns / l;
    const double piece = l / segments;
    std::vector<double> M(static_cast<std::size_t>(segments) * static_cast<std::size_t>(segments));
    for (int A = 0; A < segments; ++A)
        for (int B = 0; B < segments; ++B)
            M[static_cast<std::size_t>(A) * static_cast<std::size_t>(segments) + static_cast<std::size_t>(B)] =
                SheetMutualInductance(a, n, A * piece, (A + 1) * piece, B * piece, (B + 1) * piece);
    return M;
}
