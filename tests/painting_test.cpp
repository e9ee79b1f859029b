#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>
#include <string>
#include <utility>

#include "grid/electrodes.h"
#include "grid/field_grid.h"

namespace {

using Cells = std::set<std::pair<int, int>>;

// A coil in cells whose conductors stay clear of each other unless a test moves them: the winding in column 4,
// rows 10 to 30, the terminals high above it.
CoilCells CoilInCells() {
    CoilCells c{};
    c.Ceil = 100;
    c.Wall = 60;
    c.SecB = 10;
    c.SecL = 20;
    c.SecD = 8;
    c.TermV = 1;
    c.TermH = 60;
    c.TermH2 = 60;
    c.PriD0 = 40;  // no primary: its inner diameter beyond the outer
    return c;
}

ElectrodeLayout Layout(const CoilCells& c) { return LayOutElectrodes(c, GridCells(c.Wall), GridCells(c.Ceil)); }

Cells CellsOf(const ElectrodeLayout& layout, const std::string& conductor) {
    Cells cells;
    for (const PaintedCell& cell : layout.cells)
        if (conductor == cell.conductor) cells.insert({cell.x, cell.y});
    return cells;
}

TEST(Painting, APrimaryLineIsAnchoredAtTheSecondarysRadius) {
    CoilCells c = CoilInCells();
    c.PriH = 5;
    c.PriH1 = 9;
    c.PriD0 = 14;
    c.PriD = 30;
    c.SecD = 10;
    const ElectrodeLayout layout = Layout(c);
    EXPECT_EQ(CellsOf(layout, "primary"),
              (Cells{{7, 6}, {8, 6}, {9, 7}, {10, 7}, {11, 7}, {12, 8}, {13, 8}, {14, 9}, {15, 9}}));
    for (const PaintedCell& cell : layout.cells)
        if (std::string(cell.conductor) == "primary") {
            EXPECT_EQ(cell.V, 0.0f);
        }
    c.PriD0 = 32;
    EXPECT_TRUE(CellsOf(Layout(c), "primary").empty());
}

TEST(Painting, AStrikeRailOfZeroSizeIsTheFloorCellOnTheAxis) {
    EXPECT_EQ(CellsOf(Layout(CoilInCells()), "strike rail"), (Cells{{0, 0}}));
}

TEST(Painting, WindingProfilesAndInductanceFactor) {
    CoilCells c = CoilInCells();
    for (const bool bare : {false, true}) {
        c.Bare = bare;
        const ElectrodeLayout layout = Layout(c);
        std::map<int, float> rows;
        for (const PaintedCell& cell : layout.cells) {
            if (std::string(cell.conductor) != "secondary winding") continue;
            EXPECT_EQ(cell.x, 4);
            rows[cell.y] = cell.V;
        }
        ASSERT_EQ(rows.size(), 21u);
        EXPECT_EQ(rows.begin()->first, 10);
        EXPECT_EQ(rows[10], 0.0f);
        EXPECT_EQ(rows[20], bare ? 0.5825f : 0.52625f);
        EXPECT_EQ(rows[30], 1.01f);
        EXPECT_EQ(layout.Lfac, bare ? 0.93213552f : 1.0f);
    }
    c.Bare = false;
    c.SecL = 1;
    c.TermV = 1000;
    std::vector<float> values;
    for (const PaintedCell& cell : Layout(c).cells)
        if (std::string(cell.conductor) == "secondary winding") values.push_back(cell.V);
    EXPECT_EQ(values, (std::vector<float>{0.0f, static_cast<float>(1000 * ((0.95 + 0.35) - 0.29))}));
}

TEST(Painting, TerminalOutlines) {
    const struct {
        const char* shape;
        float TermH, TermR, TermD;
        Cells cells;
    } cases[] = {
        {"sphere", 20, 3, 0,
         {{0, 17}, {0, 20}, {0, 23}, {1, 17}, {1, 23}, {2, 17}, {2, 18}, {2, 22}, {2, 23}, {3, 18}, {3, 19},
          {3, 20}, {3, 21}, {3, 22}}},
        {"toroid", 30, 2, 10,
         {{0, 30}, {1, 30}, {2, 30}, {3, 29}, {3, 30}, {3, 31}, {4, 28}, {4, 29}, {4, 30}, {4, 31}, {4, 32},
          {5, 28}, {5, 30}, {5, 32}, {6, 28}, {6, 29}, {6, 31}, {6, 32}, {7, 29}, {7, 30}, {7, 31}}},
        {"sphere of cord radius 1", 20, 1, 0, {{0, 19}, {0, 20}, {0, 21}, {1, 19}, {1, 20}, {1, 21}}},
        {"single cell", 20, 0, 0, {{0, 20}}},
    };
    for (const auto& t : cases) {
        CoilCells c = CoilInCells();
        c.SecB = 2;
        c.SecL = 2;
        c.TermH = c.TermH2 = t.TermH;
        c.TermR = c.TermR2 = t.TermR;
        c.TermD = c.TermD2 = t.TermD;
        c.TermV = 5;
        const ElectrodeLayout layout = Layout(c);
        EXPECT_EQ(CellsOf(layout, "first terminal"), t.cells) << t.shape;
        EXPECT_EQ(CellsOf(layout, "second terminal"), t.cells) << t.shape;
        for (const PaintedCell& cell : layout.cells)
            if (std::string(cell.conductor) == "first terminal") {
                EXPECT_EQ(cell.V, 5.0f) << t.shape;
            }
    }
}

TEST(Painting, LeadsRunUpTheAxisFromTheWindingToBothTerminals) {
    CoilCells c = CoilInCells();
    c.TermH = 33;
    c.TermH2 = 35;
    const ElectrodeLayout layout = Layout(c);
    EXPECT_EQ(CellsOf(layout, "lead from the winding to the first terminal"), (Cells{{0, 30}, {0, 31}, {0, 32}, {0, 33}}));
    EXPECT_EQ(CellsOf(layout, "lead between the terminals"), (Cells{{0, 33}, {0, 34}, {0, 35}}));
    c.TermH = c.TermH2 = 25;  // below the top of the winding: no first lead
    EXPECT_TRUE(CellsOf(Layout(c), "lead from the winding to the first terminal").empty());
}

TEST(Painting, ALaterConductorWinsACell) {
    CoilCells c = CoilInCells();
    c.TermH = c.TermH2 = 28;
    c.TermR = 4;  // the sphere's outline crosses the winding at (4, 28)
    FieldGrid grid = MakeFieldGrid(c.Wall, c.Ceil);
    PaintElectrodes(Layout(c), grid);
    EXPECT_EQ(grid.a(4, 28), 1.0f);
    EXPECT_EQ(grid.p(4, 28), 1);
    EXPECT_EQ(grid.a(4, 20), 0.52625f);  // clear of the sphere, the winding's own value
}

TEST(Painting, ConductorsBeyondTheGridAreCutAndNamed) {
    CoilCells c = CoilInCells();
    c.StriD = 200;   // a strike rail far outside the walls
    c.StriH = 10;
    c.TermH = 60;
    c.TermH2 = 102;  // the lead between the terminals ends in the margin rows, the second terminal above them
    c.TermR2 = 5;
    const ElectrodeLayout layout = Layout(c);
    EXPECT_EQ(layout.cut, (std::vector<std::string>{"strike rail", "second terminal"}));
    for (const PaintedCell& cell : layout.cells) {
        EXPECT_LT(cell.x, 64);
        EXPECT_LT(cell.y, 104);
    }
}

}  // namespace
