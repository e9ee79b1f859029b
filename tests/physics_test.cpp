#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/constants.h"
#include "field/stress.h"
#include "grid/charge_cells.h"
#include "grid/electrodes.h"
#include "grid/field_grid.h"
#include "grid/gauss_contour.h"
#include "grid/scaling.h"
#include "solver/charge.h"
#include "solver/kernel_choice.h"
#include "solver/literal_sweep.h"
#include "solver/relax_pool.h"
#include "test_helpers.h"

namespace {

// ---- the unit of the answers

struct Figures {
    CoilCells cells;
    PassFigures pass;
    float StressMax = 0;
    double cornerStress = 0;  // the table's stress of the inner cell at the axis and the ceiling
};

// The worked example with every length given in unit `MultD`, relaxed for its seven passes.
Figures WorkedExampleIn(int MultD) {
    std::map<int, std::string> changes = {{2, std::to_string(MultD)}};
    const std::vector<std::string> inches = Lines(WorkedAnswers());
    for (int line = 4; line <= 21; ++line) {
        if (line == 15) continue;  // the inductance, in millihenries whatever the unit
        char converted[32];
        std::snprintf(converted, sizeof converted, "%.9g",
                      std::stod(inches.at(static_cast<std::size_t>(line - 1))) / InchesPerUnit(MultD));
        changes[line] = converted;
    }
    Figures f;
    f.cells = ScaleToGrid(AnsweredCoil(WorkedAnswers(changes)));
    const CoilCells& c = f.cells;
    FieldGrid grid = MakeFieldGrid(c.Wall, c.Ceil);
    const ElectrodeLayout layout = LayOutElectrodes(c, GridCells(c.Wall), GridCells(c.Ceil));
    const float Lfac = PaintElectrodes(layout, grid);
    MarkGaussContour(c, grid);
    Relaxer(RelaxKernel::Fast).Relax(grid, c.Wall, c.Ceil, 7000);
    f.pass = PassResults(CoilCharge(grid, SortChargeCells(layout, c, grid.xsize, grid.ysize), c), c, Lfac, 1e-15f);
    f.StressMax = LargestStress(grid, c);
    f.cornerStress = CellStress(grid, c, 1, static_cast<int>(c.Ceil) - 1);
    return f;
}

// The same room and coil in millimetres, centimetres, inches, feet or metres: the same cells, hence the same
// capacitance, frequency and stress, up to the rounding of the converted answers and of the scale.
TEST(Units, TheWorkedExampleInEveryUnitGivesTheSameFigures) {
    const Figures inches = WorkedExampleIn(3);
    EXPECT_NEAR(inches.pass.Cap * 1e12, 19.82973, 5e-6);  // the printed worked example
    EXPECT_NEAR(inches.pass.Fo, 226043.36, 0.005);
    for (const int MultD : {1, 2, 4, 5}) {
        SCOPED_TRACE("unit " + std::to_string(MultD));
        const Figures f = WorkedExampleIn(MultD);
        const CoilCells& c = f.cells;
        const CoilCells& i = inches.cells;
        EXPECT_NEAR(c.AcF / c.Mult, i.AcF, 1e-7 * i.AcF);  // cells per inch, to the answers' float rounding
        for (const auto& [cells, expected] : {std::pair{c.Ceil, i.Ceil}, {c.Wall, i.Wall}, {c.PriH, i.PriH},
                                               {c.PriD0, i.PriD0}, {c.PriD, i.PriD}, {c.PriH1, i.PriH1},
                                               {c.SecB, i.SecB}, {c.SecL, i.SecL}, {c.TermH, i.TermH},
                                               {c.TermH2, i.TermH2}, {c.g0, i.g0}})
            ASSERT_EQ(cells, expected);
        for (const auto& [cells, expected] : {std::pair{c.SecD, i.SecD}, {c.TermR, i.TermR}, {c.TermD, i.TermD}})
            ASSERT_NEAR(cells, expected, 1e-5f * expected);
        EXPECT_NEAR(f.pass.Cap, inches.pass.Cap, 1e-6 * inches.pass.Cap);
        EXPECT_NEAR(f.pass.Fo, inches.pass.Fo, 1e-6 * inches.pass.Fo);
        EXPECT_NEAR(f.StressMax, inches.StressMax, 1e-6 * inches.StressMax);
        EXPECT_NEAR(f.cornerStress, inches.cornerStress, 1e-6 * inches.cornerStress);
    }
}

// ---- the sweep

// V = r^2 - 2 z^2 solves the axisymmetric Laplace equation: d2V/dr2 + (1/r) dV/dr + d2V/dz2 = 2 + 2 - 4. The five
// points hold it exactly: the neighbours' mean is V - 1/2 and the radial term (right - left) / 8r adds 1/2; on the
// axis (4 V(1, z) + V(0, z - 1) + V(0, z + 1)) / 6 = -2 z^2. Here z counts from row 11, so that the field changes
// sign inside the room, and the boundary holds the same field, so every cell can be checked. With whole numbers
// every step is exact and the field is a fixed point bit for bit; scaled and shifted it is one to float rounding.
TEST(Sweep, TheFieldRSquaredMinusTwoZSquaredIsAFixedPoint) {
    const float Wall = 23;
    const float Ceil = 31;
    for (const auto& [scale, shift] : {std::pair{1.0, 0.0}, {0.0137, 3.5}}) {
        FieldGrid field = MakeFieldGrid(Wall, Ceil);
        for (int x = 0; x < field.xsize; ++x)
            for (int y = 0; y < field.ysize; ++y)
                field.a(x, y) = static_cast<float>(scale * (x * x - 2.0 * (y - 11) * (y - 11)) + shift);
        const float largest = static_cast<float>(scale * 2 * 23 * 23 + shift);
        FieldGrid literal = field;
        FieldGrid fast = field;
        RelaxSweeps(literal, Wall, Ceil, 10);
        FastRelaxSweeps(fast, Wall, Ceil, 10, 2);
        for (int x = 0; x < field.xsize; ++x) {
            for (int y = 0; y < field.ysize; ++y) {
                if (scale == 1) {
                    ASSERT_EQ(literal.a(x, y), field.a(x, y)) << x << "," << y;
                } else {
                    ASSERT_NEAR(literal.a(x, y), field.a(x, y), 1e-6f * largest) << x << "," << y;
                }
                ASSERT_EQ(fast.a(x, y), literal.a(x, y)) << x << "," << y;
            }
        }
    }
}

// ---- the charge on a block of cells

// V = k / R about a point charge on the axis, R its distance in cells and k in volt-cells. Its field's flux
// through any closed surface around it is 4 pi k, so Gauss's law gives the charge 4 pi eps0 k, with k in
// volt-metres: k volt-cells are k / AcF volt-units, k Mult / AcF volt-inches, k Mult / (AcF 39.37...) volt-metres.
// The summed fluxes of a block of cells around the charge are the flux through the block's outline, the inner
// faces cancelling; the program takes pi^2 / sqrt(3) where Gauss's law has 2 pi, so it finds (pi^2 / sqrt(3)) /
// (2 pi) of the charge. What is left is the five-point difference of the field across the outline: of order
// 1 / d^2 for an outline d cells from the charge.
TEST(Charge, ABlockAroundAPointChargeOnTheAxisHoldsItsCharge) {
    CoilCells c{};
    c.Wall = 100;
    c.Ceil = 150;
    c.AcF = 2.5;   // cells per foot
    c.Mult = 12;  // inches per foot
    const double k = 3.0;
    const double pid = pi;
    const double expected =
        (pid * pid / std::sqrt(3.0)) / (2 * pid) * 4 * pid * kEpsilon0 * k * c.Mult / (c.AcF * kInchesPerMetre);
    // The charge half a cell off a row, so that no cell holds it; the block as wide as high, its centre on the
    // charge and off it by a third of its half height up and down.
    const double y_charge = 70.5;
    FieldGrid grid = MakeFieldGrid(c.Wall, c.Ceil);
    for (int x = 0; x < grid.xsize; ++x)
        for (int y = 0; y < grid.ysize; ++y) grid.a(x, y) = static_cast<float>(k / std::hypot(x, y - y_charge));
    for (const int offset : {0, 10, -10}) {
        ChargeCells block;
        for (int x = 0; x <= 30; ++x)
            for (int y = 40 + offset; y <= 101 + offset; ++y) block.coil.push_back({x, y});
        EXPECT_NEAR(CoilCharge(grid, block, c), expected, 2e-3 * expected) << "block off by " << offset;
    }
}

}  // namespace
