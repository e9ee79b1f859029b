#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <numeric>

#include "magnetics/coaxial_loops.h"
#include "magnetics/current_sheet.h"
#include "magnetics/mu0.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Neumann's formula for two coaxial loops reduced to one angle: (mu0 a b / 2) times the integral over phi of
// cos(phi) / R(phi); the trapezoid rule on a periodic integrand converges geometrically.
double NeumannLoops(double a, double b, double d) {
    const int n = 4000;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const double phi = 2 * kPi * i / n;
        sum += std::cos(phi) / std::sqrt(a * a + b * b + d * d - 2 * a * b * std::cos(phi));
    }
    return kMu0 * a * b / 2 * sum * (2 * kPi / n);
}

TEST(Magnetics, MaxwellsLoopsAgreeWithNeumannsIntegral) {
    struct Case { double a, b, d; };
    for (const Case c : {Case{0.1, 0.1, 0.01}, Case{0.1, 0.1, 0.3}, Case{0.05, 0.2, 0.0}, Case{0.3, 0.07, 0.15},
                         Case{0.057, 0.057, 1.0}}) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.d);
        const double M = LoopMutualInductance(c.a, c.b, c.d);
        EXPECT_NEAR(M, NeumannLoops(c.a, c.b, c.d), 1e-9 * M);
        EXPECT_NEAR(M, LoopMutualInductance(c.b, c.a, c.d), 1e-13 * M);
    }
}

TEST(Magnetics, NagaokasCoefficientMatchesTheTable) {
    // Tabulated: 0.6884 for length = diameter; 0.8181 for length = 2 diameters; 0.5255 for length = diameter / 2.
    EXPECT_NEAR(NagaokaCoefficient(0.5, 1.0), 0.6884, 5e-5);
    EXPECT_NEAR(NagaokaCoefficient(0.5, 2.0), 0.8181, 5e-5);
    EXPECT_NEAR(NagaokaCoefficient(0.5, 0.5), 0.5255, 5e-5);
    // A very long sheet tends to the infinite solenoid.
    EXPECT_NEAR(NagaokaCoefficient(0.01, 100.0), 1.0, 1e-3);
}

// The mutual inductance of two disjoint coaxial sheets as the double integral of the loops' mutual inductance over
// both lengths, n^2 per unit length squared (Gauss-Legendre would do; a fine midpoint rule is plain enough).
double SheetsByLoops(double radius, double n, double a1, double a2, double b1, double b2) {
    const int steps = 400;
    const double ha = (a2 - a1) / steps, hb = (b2 - b1) / steps;
    double sum = 0;
    for (int i = 0; i < steps; ++i)
        for (int j = 0; j < steps; ++j)
            sum += LoopMutualInductance(radius, radius, (b1 + (j + 0.5) * hb) - (a1 + (i + 0.5) * ha));
    return n * n * sum * ha * hb;
}

TEST(Magnetics, TheSheetsMutualInductanceIsTheIntegralOverLoops) {
    const double radius = 0.06, n = 2000;
    for (const auto& [a1, a2, b1, b2] : {std::array{0.0, 0.1, 0.15, 0.3}, std::array{0.0, 0.05, 0.07, 0.4},
                                        std::array{0.2, 0.3, 0.0, 0.02}}) {
        const double M = SheetMutualInductance(radius, n, a1, a2, b1, b2);
        EXPECT_NEAR(M, SheetsByLoops(radius, n, a1, a2, b1, b2), 2e-5 * M);
        EXPECT_DOUBLE_EQ(M, SheetMutualInductance(radius, n, b1, b2, a1, a2));
    }
}

TEST(Magnetics, TheSegmentsAddUpToTheWholeSheet) {
    const double a = 0.0572, l = 0.5, turns = 900;
    const double L = SheetInductance(a, l, turns);
    EXPECT_NEAR(L, kMu0 * kPi * a * a * turns * turns / l * NagaokaCoefficient(a, l), 1e-15);
    for (const int segments : {1, 7, 40}) {
        const std::vector<double> M = SegmentInductanceMatrix(a, l, turns, segments);
        EXPECT_NEAR(std::accumulate(M.begin(), M.end(), 0.0), L, 1e-12 * L) << segments;
        for (int A = 0; A < segments; ++A)
            for (int B = 0; B < A; ++B)
                EXPECT_DOUBLE_EQ(M[A * segments + B], M[B * segments + A]);
    }
    EXPECT_NEAR(SheetTurnsFor(a, l, L), turns, 1e-9 * turns);
}

}  // namespace
