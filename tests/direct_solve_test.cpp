#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "grid/converged_field.h"
#include "painted_rooms.h"
#include "solver/charge.h"
#include "solver/converged_solve.h"
#include "solver/direct_solve.h"

namespace {

void Converge(const FieldGrid& grid, float Wall, float Ceil, ConvergedField& field) {
    ConvergedSettings settings;
    settings.threads = 2;
    ConvergedSolve(grid, Wall, Ceil, field, settings, [](const ConvergedProgress&, const ConvergedField&) { return false; });
}

double LargestDifference(const ConvergedField& a, const ConvergedField& b) {
    double worst = 0;
    for (int x = 0; x < a.xsize; ++x)
        for (int y = 0; y < a.ysize; ++y) worst = std::max(worst, std::fabs(a.a(x, y) - b.a(x, y)));
    return worst;
}

// The factored equations are the converged solve's: in every cell of rooms with held cells on the floor, the
// ceiling, the wall and beyond it, and of painted arrangements (a terminated coil over a primary, a bare one
// standing on the floor), the two agree to the converged solve's own stop; the held cells keep their potentials
// exactly, and the coil's charge agrees to 1e-9 of itself.
TEST(DirectSolve, AgreesWithTheConvergedSolveInEveryCell) {
    for (const auto& [Wall, Ceil] : {std::tuple{14.0f, 20.0f}, std::tuple{48.0f, 30.0f}}) {
        const FieldGrid grid = PaintedRoom(Wall, Ceil);
        ConvergedField relaxed(grid);
        Converge(grid, Wall, Ceil, relaxed);
        ConvergedField direct(grid);
        const FactoredRoom room(grid, Wall, Ceil);
        room.Solve(direct);
        EXPECT_LT(LargestDifference(direct, relaxed), 1e-10) << Wall << " by " << Ceil;
        EXPECT_EQ(direct.a(static_cast<int>(Wall) + 1, 2), 0.9f);
        EXPECT_EQ(direct.a(static_cast<int>(Wall), static_cast<int>(Ceil) / 3), 0.375);
    }
    for (const auto& changes : {std::map<int, std::string>{}, std::map<int, std::string>{{3, "1"}, {12, "0"}}}) {
        const PaintedExample painted = PaintExample(WorkedAnswers(changes));
        const CoilCells& c = painted.cells;
        ConvergedField relaxed(painted.grid);
        Converge(painted.grid, c.Wall, c.Ceil, relaxed);
        ConvergedField direct(painted.grid);
        FactoredRoom(painted.grid, c.Wall, c.Ceil).Solve(direct);
        EXPECT_LT(LargestDifference(direct, relaxed), 1e-10);
        const double q = CoilCharge(relaxed, painted.charged, c);
        EXPECT_NEAR(CoilCharge(direct, painted.charged, c), q, 1e-9 * q);
    }
}

// Solved as one block, each set of held potentials gets what it gets alone.
TEST(DirectSolve, ABlockOfRightHandSidesSolvesEachAsAlone) {
    const FieldGrid grid = PaintedRoom(30, 24);
    const FactoredRoom room(grid, 30, 24);
    ConvergedField alone(grid);
    room.Solve(alone);
    ConvergedField first(grid);
    FieldGrid other = grid;
    for (float& v : other.potential) v = 2 * v;
    ConvergedField second(other);
    ConvergedField* both[] = {&first, &second};
    room.Solve(both);
    EXPECT_LT(LargestDifference(first, alone), 1e-14);
    double worst = 0;
    for (int x = 0; x < grid.xsize; ++x)
        for (int y = 0; y < grid.ysize; ++y) worst = std::max(worst, std::fabs(second.a(x, y) - 2 * alone.a(x, y)));
    EXPECT_LT(worst, 1e-14);
}

}  // namespace
