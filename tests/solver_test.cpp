/*
 * Checks the relaxation of the potentials and the figures taken from them, mostly with exact
 * comparisons. RelaxSweep updates a grid in place within the given wall and ceiling, and cells
 * whose p is 1 keep their potential. CoilCharge then gets a charge from the potentials, and
 * PassResults turns a charge into capacitance, change in percent and frequency.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "grid/field_grid.h"
#include "grid/gauss_contour.h"
#include "solver/charge.h"
#include "solver/literal_sweep.h"

namespace {

// The fixed seed gives the same start on each run, and the random values let a cell that was
// wrongly changed, or wrongly left alone, be noticed.
FieldGrid RandomGrid(float Wall, float Ceil, unsigned seed) {
    FieldGrid grid = MakeFieldGrid(Wall, Ceil);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> volts(0, 1);
    for (float& v : grid.potential) v = volts(random);
    return grid;
}

TEST(Sweep, SingleCellUpdates) {
    FieldGrid grid = MakeFieldGrid(6, 6);
    // Cell (1,1) is held at 1 and the rest start at 0. The expected figures count the other
    // neighbours of the checked cells as still 0 when those are updated.
    grid.a(1, 1) = 1;
    grid.p(1, 1) = 1;
    RelaxSweep(grid, 6, 6);
    EXPECT_EQ(grid.a(2, 1), 0.1875f);  // mean 0.25, then (0 - 1) / 16
    EXPECT_EQ(static_cast<double>(grid.a(0, 1)), 0.6666666865348816);  // 4 / 6 on the axis

    // A new grid clears the first case. The source is now on the axis; the divisor of the radial
    // term is 8 times the column, hence 8 here and 16 above.
    grid = MakeFieldGrid(6, 6);
    grid.a(0, 1) = 1;
    grid.p(0, 1) = 1;
    RelaxSweep(grid, 6, 6);
    EXPECT_EQ(grid.a(1, 1), 0.125f);  // mean 0.25, then (0 - 1) / 8
}

TEST(Sweep, ConductorsStayAndMarkersRelaxLikeFreeCells) {
    FieldGrid free = RandomGrid(9, 11, 1);
    free.p(3, 4) = 1;
    free.p(0, 6) = 1;
    // Copied after the conductors are set, so the two grids differ only in the markers of -1 added
    // below.
    FieldGrid marked = free;
    marked.p(5, 5) = -1;
    marked.p(0, 3) = -1;
    const float conductor = free.a(3, 4);
    const float axisConductor = free.a(0, 6);
    for (int i = 0; i < 5; ++i) {
        RelaxSweep(free, 9, 11);
        RelaxSweep(marked, 9, 11);
    }
    EXPECT_EQ(free.potential, marked.potential);
    EXPECT_EQ(free.a(3, 4), conductor);
    EXPECT_EQ(free.a(0, 6), axisConductor);
}

TEST(Sweep, TheRoomsBoundaryAndTheMarginNeverChange) {
    const float Wall = 7;
    const float Ceil = 9;
    const FieldGrid before = RandomGrid(Wall, Ceil, 2);
    FieldGrid grid = before;
    for (int i = 0; i < 20; ++i) RelaxSweep(grid, Wall, Ceil);
    for (int x = 0; x < grid.xsize; ++x) {
        for (int y = 0; y < grid.ysize; ++y) {
            // The axis, x = 0, relaxes with the inside, while row 0, the wall, the ceiling and all
            // beyond them hold still.
            const bool relaxed = x < Wall && y >= 1 && y < Ceil;
            if (!relaxed) {
                EXPECT_EQ(grid.a(x, y), before.a(x, y)) << x << "," << y;
            } else {
                EXPECT_NE(grid.a(x, y), before.a(x, y)) << x << "," << y;
            }
        }
    }
}

TEST(Sweep, NarrowAndLowRooms) {
    // With a wall of 0 or 1 there is no column between the axis and the wall, but the axis is
    // relaxed even at 0.
    for (const float Wall : {0.0f, 1.0f}) {
        const FieldGrid before = RandomGrid(Wall, 8, 3);
        FieldGrid grid = before;
        RelaxSweep(grid, Wall, 8);
        for (int y = 1; y < 8; ++y) {
            EXPECT_NE(grid.a(0, y), before.a(0, y));  // the axis still relaxes
            EXPECT_EQ(grid.a(1, y), before.a(1, y));
        }
    }
    // No row lies between 0 and a ceiling of 0 or 1, so even the axis must stay as it was.
    for (const float Ceil : {0.0f, 1.0f}) {
        const FieldGrid before = RandomGrid(8, Ceil, 4);
        FieldGrid grid = before;
        RelaxSweep(grid, 8, Ceil);
        EXPECT_EQ(grid.potential, before.potential);
    }
}

// Three batches of 1000 must match 3000 single sweeps to the bit, so a batch may not change the
// order in which values are used.
TEST(Sweep, BatchesAreSweepsOneAfterTheOther) {
    FieldGrid grid = RandomGrid(5, 5, 5);
    FieldGrid reference = grid;
    for (int n = 1; n <= 3; ++n) RelaxSweeps(grid, 5, 5, 1000);
    for (int n = 0; n < 3000; ++n) RelaxSweep(reference, 5, 5);
    EXPECT_EQ(grid.potential, reference.potential);
}

TEST(Charge, CapacitanceChangeAndFrequency) {
    CoilCells c{};
    c.TermV = 1;
    c.SecInd = 0.05f;
    // The change is (20e-12 - 1e-15) / 1e-15 * 100 = 1999900 percent. The frequency is 1 / (2 pi
    // sqrt(L C)) with L C = 1e-12, about 159155 Hz.
    const PassFigures first = PassResults(20e-12, c, 1, PassState{}.Cap1);
    EXPECT_EQ(first.Cap, 20e-12f);
    EXPECT_EQ(first.Erp, 1999900.0f);  // against the starting 1e-15 farad
    EXPECT_EQ(first.Fo, 159154.9375f);

    EXPECT_LT(PassResults(19e-12, c, 1, first.Cap).Erp, 0);  // a falling capacitance
    // A negative capacitance has no real root and gives a frequency of 0, whereas a capacitance of
    // exactly 0 gives infinity below.
    EXPECT_EQ(PassResults(-1e-12, c, 1, first.Cap).Fo, 0.0f);
    const PassFigures zero = PassResults(0, c, 1, first.Cap);
    EXPECT_EQ(zero.Erp, -100.0f);
    EXPECT_TRUE(std::isinf(zero.Fo));
}

// A bare coil's frequency takes its inductance times Lfac, the product formed in double: pinned to the bit, so
// that leaving Lfac out (3.6 % higher) or multiplying it in float (one unit in the last place lower here) fails.
TEST(Charge, ABareCoilsFrequencyTakesLfacInDouble) {
    CoilCells c{};
    c.TermV = 1;
    c.SecInd = 0.0312345f;
    EXPECT_EQ(PassResults(6.02627e-12, c, 0.93213552f, PassState{}.Cap1).Fo, 379961.0f);
}

TEST(Charge, TheCapacitanceDoesNotDependOnTheTopVoltage) {
    CoilCells c{};
    c.Wall = 16;
    c.Ceil = 16;
    c.AcF = 1;
    c.Mult = 1;
    FieldGrid one = MakeFieldGrid(c.Wall, c.Ceil);
    FieldGrid thousand = one;
    for (int x = 0; x < one.xsize; ++x) {
        for (int y = 0; y < one.ysize; ++y) {
            // Both grids have the same shape, one 1000 times the other, so their charges must
            // differ by that factor.
            one.a(x, y) = 1.0f / (1 + x + y);
            thousand.a(x, y) = 1000.0f / (1 + x + y);
        }
    }
    ChargeCells cells;
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 3; ++y) cells.coil.push_back({x, y});
    const double q1 = CoilCharge(one, cells, c);
    // Without this check two charges of 0 would pass the comparison below, whose tolerance is
    // relative because the float potentials are rounded separately in each grid.
    EXPECT_GT(q1, 0);
    EXPECT_NEAR(CoilCharge(thousand, cells, c) / 1000, q1, 1e-6 * q1);
}

}  // namespace
