/*
 * Checks how a user's answers in real lengths become a coil measured in grid cells. Answers come
 * either from text, as they would be typed, or from a struct filled in by hand; ScaleToGrid then
 * picks the cells per unit and converts the lengths. ScalingFault and ArrangementFault return a
 * message, and an empty one means there is nothing to refuse.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "grid/arrangement_check.h"
#include "grid/scaling.h"
#include "test_helpers.h"

namespace {

TEST(Scaling, WorkedExampleInCells) {
    const CoilAnswers user = AnsweredCoil(WorkedAnswers({{1, "500"}}));
    EXPECT_EQ(FirstGridScale(user), 6.588078458684124);
    EXPECT_EQ(SecIndHenries(user), 0.025f);
    EXPECT_EQ(FirstTerminalHeight(user), 32.0f);  // 0 puts the first terminal on top of the winding
    EXPECT_EQ(FirstTerminalRadius(user), 2.0f);

    const CoilCells c = ScaleToGrid(user);
    // The first scale gives a radius of 2.25 * 6.588 = 14.82 cells. It is cut to 14, and the scale
    // becomes 28 cells over the diameter of 4.5.
    EXPECT_DOUBLE_EQ(c.AcF, 28 / 4.5);
    EXPECT_EQ(c.AcF, 6.222222222222222);
    // Some lengths become whole cells and others keep their fraction: the terminal height 32 *
    // 6.2222 = 199.11 becomes 199, but its radius 2 * 6.2222 stays 12.444445.
    const struct {
        const char* name;
        float cells;
        float expected;
    } lengths[] = {
        {"Ceil", c.Ceil, 597},  {"Wall", c.Wall, 373},   {"PriH", c.PriH, 62},     {"PriD0", c.PriD0, 50},
        {"PriD", c.PriD, 149},  {"PriH1", c.PriH1, 87},  {"StriH", c.StriH, 0},    {"StriD", c.StriD, 0},
        {"SecB", c.SecB, 75},   {"SecD", c.SecD, 28},    {"SecL", c.SecL, 124},    {"TermH", c.TermH, 199},
        {"TermR", c.TermR, 12.444445f}, {"TermD", c.TermD, 74.666664f}, {"TermH2", c.TermH2, 199},
        {"TermR2", c.TermR2, 0}, {"TermD2", c.TermD2, 0}, {"Htot", c.Htot, 248.77777f}, {"g0", c.g0, 174},
    };
    for (const auto& l : lengths) EXPECT_EQ(l.cells, l.expected) << l.name;
    EXPECT_EQ(ArrangementFault(c, RunKind::Relaxed, {}), "");
}

// Grid size 100 in a room of 100 by 100 with a secondary of diameter 10: one cell per unit, radius 5 cells.
CoilAnswers OneCellPerUnit() {
    CoilAnswers user{};
    user.Acc = 100;
    user.MultD = 3;
    user.BareOrTerminated = 2;
    user.Ceil = 100;
    user.Wall = 100;
    user.SecD = 10;
    return user;
}

// The radius is already 5 whole cells, so fitting it to the grid must not cost a cell or move the
// scale.
TEST(Scaling, ARadiusOfWholeCellsKeepsTheScale) {
    const CoilAnswers user = OneCellPerUnit();
    const CoilCells c = ScaleToGrid(user);
    EXPECT_EQ(c.AcF, 1.0);
    EXPECT_EQ(c.SecD, 10.0f);
}

TEST(Scaling, HtotIsTheHigherReachOfTheTwoTerminals) {
    // At one cell per inch: terminal 1 reaches 40 + 2 + 6 = 48 cells; terminal 2 reaches 44 + 4 = 48, then 50.
    CoilAnswers user = OneCellPerUnit();
    user.TermH = 40;
    user.TermCordD = 4;
    user.TermD = 12;
    user.TermH2 = 44;
    user.TermCordD2 = 8;
    EXPECT_EQ(ScaleToGrid(user).Htot, 48.0f);
    user.TermH2 = 46;
    EXPECT_EQ(ScaleToGrid(user).Htot, 50.0f);
    // Terminal 2 now reaches 30 + 4 = 34, so terminal 1 decides again.
    user.TermH2 = 30;
    EXPECT_EQ(ScaleToGrid(user).Htot, 48.0f);
}

TEST(Scaling, ABareCoilReachesTheTopOfItsWinding) {
    // The third answer, 1, makes the coil bare, so the terminal answers are left out. The winding
    // starts at 12 and is 20 long, which puts both terminal heights at 32.
    const CoilAnswers user = AnsweredCoil("100\n3\n1\n96\n60\n10\n8\n24\n14\n0\n0\n12\n4.5\n20\n25\n1\n1\n");
    EXPECT_TRUE(user.Bare());
    EXPECT_EQ(FirstTerminalHeight(user), 32.0f);
    EXPECT_EQ(SecondTerminalHeight(user), 32.0f);
    const CoilCells c = ScaleToGrid(user);
    EXPECT_EQ(c.Htot, c.TermH);
}

// Neither diameter leaves a whole cell of radius to fit the scale to.
TEST(Scaling, SecondariesThinnerThanACellAreRefused) {
    for (const char* diameter : {"0", "0.1"}) {
        const CoilAnswers user = AnsweredCoil(WorkedAnswers({{13, diameter}}));
        EXPECT_NE(ScalingFault(user).find("larger grid size"), std::string::npos) << diameter;
    }
    EXPECT_EQ(ScalingFault(AnsweredCoil(WorkedAnswers())), "");
}

}  // namespace
