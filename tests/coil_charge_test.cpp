#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "grid/charge_cells.h"
#include "grid/converged_field.h"
#include "grid/electrodes.h"
#include "grid/field_grid.h"
#include "grid/gauss_contour.h"
#include "grid/scaling.h"
#include "solver/charge.h"
#include "solver/converged_solve.h"
#include "painted_rooms.h"
#include "test_helpers.h"

namespace {

using Cells = std::vector<std::pair<int, int>>;

Cells Listed(const std::vector<CellAt>& cells) {
    Cells listed;
    for (const CellAt& cell : cells) listed.emplace_back(cell.x, cell.y);
    return listed;
}

// Each cell goes to the conductor that painted it last, the unpainted cells of the floor, the wall and the ceiling
// to the room, in the order of the sum: from the axis out, each column from the floor up. Cells beyond the wall
// and the ceiling are left out.
TEST(ChargeCells, TheLastPainterOwnsACell) {
    CoilCells c{};
    c.Wall = 4;
    c.Ceil = 3;
    ElectrodeLayout layout;
    layout.cells = {{2, 1, 0, "primary", ConductorKind::Primary},
                    {3, 1, 0, "primary", ConductorKind::Primary},
                    {1, 2, 0, "strike rail", ConductorKind::StrikeRail},
                    {2, 1, 0.5f, "secondary winding", ConductorKind::Winding},
                    {1, 0, 0, "secondary winding", ConductorKind::Winding},
                    {0, 2, 1, "first terminal", ConductorKind::Terminals},
                    {1, 2, 1, "first terminal", ConductorKind::Terminals},
                    {4, 2, 1, "first terminal", ConductorKind::Terminals},
                    {5, 2, 1, "first terminal", ConductorKind::Terminals},
                    {0, 4, 1, "first terminal", ConductorKind::Terminals},
                    {3, 1, 0, "strike rail", ConductorKind::StrikeRail}};
    const ChargeCells cells = SortChargeCells(layout, c, GridCells(c.Wall), GridCells(c.Ceil));
    EXPECT_EQ(Listed(cells.Of(ChargeKind::Winding)), (Cells{{1, 0}, {2, 1}}));
    EXPECT_EQ(Listed(cells.Of(ChargeKind::Terminals)), (Cells{{0, 2}, {1, 2}, {4, 2}}));
    EXPECT_EQ(Listed(cells.coil), (Cells{{0, 2}, {1, 0}, {1, 2}, {2, 1}, {4, 2}}));
    EXPECT_EQ(Listed(cells.Of(ChargeKind::Primary)), Cells{});
    EXPECT_EQ(Listed(cells.Of(ChargeKind::StrikeRail)), (Cells{{3, 1}}));
    EXPECT_EQ(Listed(cells.Of(ChargeKind::Room)), (Cells{{0, 0}, {0, 3}, {1, 3}, {2, 0}, {2, 3}, {3, 0}, {3, 3},
                                                         {4, 0}, {4, 1}, {4, 3}}));
}

// The worked example at grid size 100, its double field solved until no sweep changes a potential by more than
// 1e-12 of the top voltage.
struct SolvedExample {
    CoilCells cells;
    ChargeCells charged;
    ConvergedField field;
};

SolvedExample SolveExample(const std::map<int, std::string>& changes) {
    const PaintedExample painted = PaintExample(WorkedAnswers(changes));
    SolvedExample solved{painted.cells, painted.charged, ConvergedField(painted.grid)};
    ConvergedSettings settings;
    settings.threads = 2;
    ConvergedSolve(painted.grid, solved.cells.Wall, solved.cells.Ceil, solved.field, settings,
                   [](const ConvergedProgress&, const ConvergedField&) { return false; });
    return solved;
}

// Every line of flux that leaves the coil ends on the earthed conductors or on the room's sides: once the field
// has converged, the charges of all the room's cells add up to nothing, to the solve's own residue. Added up in
// pairs across every face, the cells' differences cancel exactly, so what is left is the free cells' residue.
TEST(CoilCharge, TheChargesOfTheRoomAddUpToNothing) {
    for (const auto& changes : {std::map<int, std::string>{}, std::map<int, std::string>{{10, "6"}, {11, "30"}}}) {
        const SolvedExample solved = SolveExample(changes);
        const ChargesByKind q = ChargesOverTopVoltage(solved.field, solved.charged, solved.cells);
        const double coil = q[0] + q[1];
        const double total = q[0] + q[1] + q[2] + q[3] + q[4];
        EXPECT_GT(coil, 10e-12);
        EXPECT_LT(q[static_cast<std::size_t>(ChargeKind::Primary)], -0.5e-12);  // the primary's induced charge
        EXPECT_LT(q[static_cast<std::size_t>(ChargeKind::Room)], -5e-12);
        // Answered as absent, the strike rail is the floor's cell at the axis, with next to no charge.
        if (changes.empty()) EXPECT_LT(std::fabs(q[static_cast<std::size_t>(ChargeKind::StrikeRail)]), 1e-4 * coil);
        else EXPECT_LT(q[static_cast<std::size_t>(ChargeKind::StrikeRail)], -1e-14);
        EXPECT_LT(std::fabs(total), 1e-10 * coil) << "total " << total << " of " << coil;
        // The winding and the terminals make the capacitance.
        EXPECT_NEAR(CoilCharge(solved.field, solved.charged, solved.cells) / solved.cells.TermV, coil, 1e-15 * coil);
    }
}

// The same sum where a conductor of the coil reaches the last column before the wall (a terminal cut by the
// wall): the faces between that column and the wall carry the largest differences of the room, and each must be
// counted on both of its sides. A plate at the top voltage across a small room, from a third of the way out to
// the wall's neighbour, above an earthed plate on the axis.
TEST(CoilCharge, AConductorAtTheWallKeepsTheRoomsSum) {
    CoilCells c{};
    c.Wall = 12;
    c.Ceil = 16;
    c.AcF = 1;
    c.Mult = 1;
    c.TermV = 1;
    FieldGrid grid = MakeFieldGrid(c.Wall, c.Ceil);
    ElectrodeLayout layout;
    for (int x = 4; x < 12; ++x) layout.cells.push_back({x, 9, 1, "first terminal", ConductorKind::Terminals});
    for (int x = 0; x < 3; ++x) layout.cells.push_back({x, 3, 0, "primary", ConductorKind::Primary});
    PaintElectrodes(layout, grid);
    const ChargeCells charged = SortChargeCells(layout, c, grid.xsize, grid.ysize);
    ConvergedField field(grid);
    ConvergedSolve(grid, c.Wall, c.Ceil, field, ConvergedSettings{},
                   [](const ConvergedProgress&, const ConvergedField&) { return false; });
    const ChargesByKind q = ChargesOverTopVoltage(field, charged, c);
    const double coil = q[1];
    EXPECT_GT(coil, 0);
    EXPECT_LT(std::fabs(q[0] + q[1] + q[2] + q[3] + q[4]), 1e-10 * coil);
}

// The capacitance of the last pass line a run printed, in pF.
double LastCapacitance(const std::string& out) {
    const std::size_t at = out.rfind(" C=");
    return at == std::string::npos ? NAN : std::strtod(out.c_str() + at + 3, nullptr);
}

double ConvergedCapacitance(const std::map<int, std::string>& changes) {
    std::map<int, std::string> answers = changes;
    answers[1] = "150";
    ScratchFolder folder;
    folder.Write("input.txt", WorkedAnswers(answers));
    RunOptions options;
    options.arguments = {"--converged"};
    options.timeoutSeconds = 300;
    const ProgramRun run = RunProgram(folder.path, options);
    EXPECT_EQ(run.status, 0) << run.err;
    return LastCapacitance(run.out);
}

// An earthed conductor brought closer raises a coil's capacitance: the worked example, converged at grid size
// 150, with no primary (its outer diameter below its inner one: nothing painted), a flat one at 10 inches, the
// worked one rising from 10 to 14 inches and a steep one to 20 inches. The first two lie outside the Gauss sphere,
// which held the whole coil and nothing else, and the figures stay within 0.2 % of those the flux through the
// sphere gave (18.06410 and 19.10870 pF); the sphere held the others in part, and their figures fell as the
// primary steepened (14.85001 and 13.11500 pF).
TEST(CoilCharge, TheCapacitanceRisesAsThePrimarySteepens) {
    const double none = ConvergedCapacitance({{7, "1"}, {8, "0"}, {9, "10"}});
    const double flat = ConvergedCapacitance({{9, "10"}});
    const double worked = ConvergedCapacitance({});
    const double steep = ConvergedCapacitance({{9, "20"}});
    EXPECT_NEAR(none / 18.06410, 1, 0.002) << none;
    EXPECT_NEAR(flat / 19.10870, 1, 0.002) << flat;
    EXPECT_LT(none, flat);
    EXPECT_LT(flat, worked);
    EXPECT_LT(worked, steep);
    EXPECT_NEAR(worked, 19.88027, 5e-6);
    EXPECT_NEAR(steep, 21.99109, 5e-6);

    // A higher ceiling, the walls at 0.6 of it, moves the figure by little (by the coarser cells of the same grid
    // size, mostly); the sphere's figure moved by up to 25 %, with the sphere's size.
    for (const auto& [ceiling, walls] : {std::pair{"150", "90"}, {"200", "120"}}) {
        const double higher = ConvergedCapacitance({{4, ceiling}, {5, walls}});
        EXPECT_NEAR(higher / worked, 1, 0.02) << "ceiling " << ceiling << ": " << higher;
    }
}

}  // namespace
