#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/run_stopped.h"
#include "field/air_breakdown.h"
#include "field/breakout.h"
#include "field/field_magnitude.h"
#include "grid/converged_field.h"
#include "grid/electrodes.h"
#include "grid/field_grid.h"
#include "json_reader.h"
#include "solver/converged_solve.h"
#include "test_helpers.h"

namespace {

// A sphere of radius r cells at 1 V alone in a room 4r wide and 8r high, the other conductors inside it, the
// room's sides held at the free-space potential r / d of the sphere (d from its centre): the field the grid
// should find is that of a sphere in an unbounded room, r / d everywhere and 1 / r at its surface.
std::vector<TerminalBreakout> IsolatedSphere(int r) {
    CoilCells coil;
    coil.Mult = 1;
    coil.AcF = 1;
    coil.Wall = static_cast<float>(4 * r);
    coil.Ceil = static_cast<float>(8 * r);
    const float H = coil.Ceil / 2;
    coil.PriH = coil.PriH1 = coil.SecB = coil.TermH = coil.TermH2 = H;
    coil.TermR = static_cast<float>(r);
    coil.TermV = 1;
    FieldGrid grid = MakeFieldGrid(coil.Wall, coil.Ceil);
    PaintElectrodes(LayOutElectrodes(coil, grid.xsize, grid.ysize), grid);
    for (int x = 0; x < grid.xsize; ++x)
        for (int y = 0; y < grid.ysize; ++y)
            if (x >= coil.Wall || y == 0 || y >= coil.Ceil) grid.a(x, y) = static_cast<float>(r / std::hypot(x, y - H));
    ConvergedField field(grid);
    ConvergedSettings settings;
    ConvergedSolve(grid, coil.Wall, coil.Ceil, field, settings, [](const ConvergedProgress&, const ConvergedField&) {
        return false;
    });
    return Breakout(grid, field, coil);
}

TEST(Breakout, AnIsolatedSpheresSurfaceFieldIsVOverR) {
    // The error at 10, 20 and 40 cells' radius, as docs/model.md gives it.
    for (const auto& [r, within] : {std::pair{10, 0.05}, std::pair{20, 0.02}, std::pair{40, 0.02}}) {
        const std::vector<TerminalBreakout> terminals = IsolatedSphere(r);
        ASSERT_EQ(terminals.size(), 1U);
        const TerminalBreakout& sphere = terminals[0];
        EXPECT_NEAR(sphere.fieldPerUnit * r, 1, within) << r;
        EXPECT_GT(sphere.fieldPerUnit * r, 1) << "the largest field of a ripple about V / R";
        EXPECT_DOUBLE_EQ(sphere.cordRadius, r);
        // Inches: the onset field of a sphere of r inches, reached at the top voltage onset / (1 / r) per volt.
        // A sphere's own law, 27.2 (1 + 0.54 / sqrt(R)) kV/cm, R in cm.
        EXPECT_DOUBLE_EQ(sphere.onsetKVPerCm, 27.2 * (1 + 0.54 / std::sqrt(r * 2.54)));
        EXPECT_NEAR(sphere.onsetTopKV, sphere.onsetKVPerCm / (sphere.fieldPerUnit / 2.54), 1e-9 * sphere.onsetTopKV);
    }
}

// The same sphere of 20 cells' radius under an earthed ceiling 12 cells above its top, the rest of the room's sides
// far off and earthed too: the field crowds into the narrow gap, so that it is largest straight up (90 degrees about
// the centre), at the sphere's top.
TEST(Breakout, UnderANearCeilingTheLargestFieldIsStraightUp) {
    const int r = 20;
    CoilCells coil;
    coil.Mult = 1;
    coil.AcF = 1;
    coil.Wall = static_cast<float>(5 * r);
    const float H = static_cast<float>(4 * r);
    coil.Ceil = H + static_cast<float>(r + 12);
    coil.PriH = coil.PriH1 = coil.SecB = coil.TermH = coil.TermH2 = H;
    coil.TermR = static_cast<float>(r);
    coil.TermV = 1;
    FieldGrid grid = MakeFieldGrid(coil.Wall, coil.Ceil);
    PaintElectrodes(LayOutElectrodes(coil, grid.xsize, grid.ysize), grid);
    ConvergedField field(grid);
    ConvergedSettings settings;
    ConvergedSolve(grid, coil.Wall, coil.Ceil, field, settings, [](const ConvergedProgress&, const ConvergedField&) {
        return false;
    });
    const std::vector<TerminalBreakout> terminals = Breakout(grid, field, coil);
    ASSERT_EQ(terminals.size(), 1U);
    EXPECT_NEAR(terminals[0].angleDegrees, 90, 15);
    EXPECT_NEAR(terminals[0].height, H + r, 3);
    EXPECT_NEAR(terminals[0].radius, 0, 5);
}

// A sphere of 10 cells' radius resting on the top edge of a winding 20 cells long and `secR` cells in radius, in a
// room of 50 by 90 cells (the floor 30 cells below the sphere, the ceiling 40 above it): where the edge meets the
// sphere's surface, at -acos(secR / 10) about its centre, both are at the top voltage.
std::vector<TerminalBreakout> SphereOnTheWinding(float secR) {
    const float r = 10;
    CoilCells coil;
    coil.Mult = 1;
    coil.AcF = 1;
    coil.Wall = 50;
    coil.TermH = coil.TermH2 = 40;
    coil.Ceil = coil.TermH + r + 40;
    coil.TermR = r;
    coil.TermV = 1;
    coil.SecD = 2 * secR;
    coil.SecL = 20;
    coil.SecB = coil.TermH - static_cast<float>(std::sqrt(r * r - secR * secR)) - coil.SecL;
    coil.PriH = coil.PriH1 = 1;
    FieldGrid grid = MakeFieldGrid(coil.Wall, coil.Ceil);
    PaintElectrodes(LayOutElectrodes(coil, grid.xsize, grid.ysize), grid);
    ConvergedField field(grid);
    ConvergedSettings settings;
    ConvergedSolve(grid, coil.Wall, coil.Ceil, field, settings, [](const ConvergedProgress&, const ConvergedField&) {
        return false;
    });
    return Breakout(grid, field, coil);
}

// The winding's edge and the sphere meet at the same potential in a corner open by less than a half turn, where
// the field falls to 0, so the sphere's largest field lies away from the joint. A fit a few cells out beside the
// winding, whose potential falls away below its top, finds a false peak there instead (1 to 3 degrees from the
// joint at these sizes) unless the cells near the joint are left out.
TEST(Breakout, ASphereOnTheWindingHasItsLargestFieldAwayFromTheJoint) {
    for (const float secR : {2.0f, 3.0f, 4.0f}) {
        const std::vector<TerminalBreakout> terminals = SphereOnTheWinding(secR);
        ASSERT_EQ(terminals.size(), 1U);
        const double joint = -std::acos(secR / 10.0) * 180 / std::numbers::pi;
        EXPECT_GT(std::fabs(terminals[0].angleDegrees - joint), 20) << secR << ": at " << terminals[0].angleDegrees;
        EXPECT_GT(terminals[0].fieldPerUnit, 0) << secR;
    }
}

// A sphere of 4 cells' radius in a room 3 cells wider and higher than it all round: 8 cells out along any normal
// lies beyond the walls, the floor or the ceiling (12 cells from the centre, which no direction keeps within 6
// cells both ways), so no point of its surface has a field to fit. The solve stops with the reason, instead of a
// field of 0 and a breakout voltage that is no number.
TEST(Breakout, ATerminalWithNoRoomToFitItsFieldStopsTheRun) {
    CoilCells coil;
    coil.Mult = 1;
    coil.AcF = 1;
    coil.Wall = 7;
    coil.Ceil = 14;
    coil.PriH = coil.PriH1 = coil.SecB = coil.TermH = coil.TermH2 = 7;
    coil.TermR = 4;
    coil.TermV = 1;
    FieldGrid grid = MakeFieldGrid(coil.Wall, coil.Ceil);
    PaintElectrodes(LayOutElectrodes(coil, grid.xsize, grid.ysize), grid);
    ConvergedField field(grid);
    ConvergedSettings settings;
    ConvergedSolve(grid, coil.Wall, coil.Ceil, field, settings, [](const ConvergedProgress&, const ConvergedField&) {
        return false;
    });
    try {
        Breakout(grid, field, coil);
        ADD_FAILURE() << "no stop";
    } catch (const RunStopped& stopped) {
        EXPECT_TRUE(std::string(stopped.what()).starts_with("the first terminal's surface field cannot be found"))
            << stopped.what();
    }
}

// Peek's laws by hand: a cylinder and a sphere of 1 cm and 4 cm, and of 5 in (12.7 cm), where the sphere's onset
// is 3.7 % below the cylinder's.
TEST(Breakout, PeeksOnsetFields) {
    EXPECT_NEAR(PeekCylinderOnsetKilovoltsPerCm(1), 39.03, 1e-12);
    EXPECT_NEAR(PeekCylinderOnsetKilovoltsPerCm(4), 34.515, 1e-12);
    EXPECT_NEAR(PeekSphereOnsetKilovoltsPerCm(1), 41.888, 1e-12);
    EXPECT_NEAR(PeekSphereOnsetKilovoltsPerCm(4), 34.544, 1e-12);
    EXPECT_NEAR(PeekCylinderOnsetKilovoltsPerCm(12.7), 32.534, 5e-4);
    EXPECT_NEAR(PeekSphereOnsetKilovoltsPerCm(12.7), 31.32, 5e-3);
}

}  // namespace

namespace {

// The converged solve's summary names each terminal's breakout with --breakout, and a bare coil's none. At grid size
// 100 the toroid's cord is 1.8 cells and every point of it lies within a few cells of the winding's joint with the
// spoke: the figure is then that of all its points, not a stopped run.
TEST(Breakout, InTheSummaryOfAConvergedSolve) {
    struct Case {
        std::map<int, std::string> changes;
        const char* part;
    };
    for (const Case& c : {Case{{{1, "300"}}, "\"breakout\": [\n    {\"terminal\": \"first\", \"cord_radius_in\": 2, "},
                          Case{{{1, "100"}}, "\"breakout\": [\n    {\"terminal\": \"first\", \"cord_radius_in\": 2, "},
                          Case{{{1, "300"}, {3, "1"}}, "\"breakout\": []\n}"}}) {
        ScratchFolder folder;
        std::string answers = WorkedAnswers(c.changes);
        if (c.changes.count(3)) {
            // A bare coil is not asked about its terminals: lines 16 .. 21 go.
            std::vector<std::string> lines = Lines(answers);
            lines.erase(lines.begin() + 15, lines.begin() + 21);
            answers.clear();
            for (const std::string& line : lines) answers += line + "\n";
        }
        folder.Write("input.txt", answers);
        RunOptions options;
        options.arguments = {"--converged", "--no-wait", "--summary", "s.json", "--breakout"};
        const ProgramRun run = RunProgram(folder.path, options);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(Has(folder.Read("s.json"), c.part)) << folder.Read("s.json");
        if (c.changes.count(3)) continue;
        // The toroid's onset is a cylinder's of its cord radius, 2 in (5.08 cm): 30 (1 + 0.301 / sqrt(5.08)).
        const Json first = ParseJson(folder.Read("s.json"))["breakout"][0];
        EXPECT_NEAR(first["onset_kV_per_cm"].number, 30 * (1 + 0.301 / std::sqrt(5.08)), 1e-6);
    }
}

}  // namespace

namespace {

// A room of 6 by 5 cells whose potential is set cell by cell, in inches with 2 cells an inch and 1000 V at the top:
// a centimetre is 2 / 2.54 cells, and a kilovolt at the top is the field's own unit.
struct SetField {
    CoilCells cells;
    ConvergedField field;
    SetField(double (*potential)(int x, int y)) {
        cells.Mult = 1;
        cells.AcF = 2;
        cells.Wall = 6;
        cells.Ceil = 5;
        cells.TermV = 1000;
        field = ConvergedField(MakeFieldGrid(cells.Wall, cells.Ceil));
        for (int x = 0; x <= 6; ++x)
            for (int y = 0; y <= 5; ++y) field.a(x, y) = potential(x, y);
    }
    double At(int x, int y) const { return FieldMagnitudeVoltsPerCmPerKilovolt(field, cells, x, y); }
};

}  // namespace

TEST(FieldMagnitude, OfAUniformFieldIsItsGradientEverywhere) {
    // 4 V a cell outwards and 3 V a cell up: 5 V a cell, 1.27 cm, for 1 kV at the top 5 / 1.27 V/cm. The wall, the
    // floor and the ceiling take one-sided steps, exact for a linear potential; on the axis the mirrored field has
    // no radial part, so only the 3 V a cell up is left.
    const SetField f([](int x, int y) { return 4.0 * x + 3.0 * y; });
    for (const auto& [x, y] : {std::pair{3, 2}, std::pair{6, 2}, std::pair{3, 0}, std::pair{3, 5}, std::pair{6, 5}})
        EXPECT_NEAR(f.At(x, y), 5 / 1.27, 1e-12) << x << ", " << y;
    EXPECT_NEAR(f.At(0, 2), 3 / 1.27, 1e-12);
}

TEST(FieldMagnitude, OfAPointChargesPotentialIsItsInverseSquare) {
    // V = 100 / d about the point (0, -10) below the floor: |E| = 100 / d^2 volts a cell, within the central
    // difference's h^2 / d^2 at d of 10 and more; the radial and the vertical parts both count.
    const SetField f([](int x, int y) { return 100 / std::hypot(x, y + 10.0); });
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{5, 3}, std::pair{1, 4}}) {
        const double d = std::hypot(x, y + 10.0);
        EXPECT_NEAR(f.At(x, y), 100 / (d * d) / 1.27, 0.01 * 100 / (d * d) / 1.27) << x << ", " << y;
    }
}
