#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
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

// The cells in 8-connected pieces: cells of one piece touch along an edge or at a corner.
std::vector<Cells> Pieces(const Cells& cells) {
    std::vector<Cells> pieces;
    Cells left = cells;
    while (!left.empty()) {
        Cells piece;
        std::vector<std::pair<int, int>> todo = {*left.begin()};
        left.erase(left.begin());
        while (!todo.empty()) {
            const auto [x, y] = todo.back();
            todo.pop_back();
            piece.insert({x, y});
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    const auto next = left.find({x + dx, y + dy});
                    if (next == left.end()) continue;
                    todo.push_back(*next);
                    left.erase(next);
                }
        }
        pieces.push_back(piece);
    }
    return pieces;
}

// Whether a free cell inside the circle of radius R about (r0, h0) reaches, from free cell to free cell across
// edges (the way the relaxation couples them), a cell outside it: the field would leak through the outline.
bool Leaks(const Cells& wall, double r0, double h0, double R) {
    const auto distance = [&](int x, int y) { return std::hypot(x - r0, y - h0); };
    std::vector<std::pair<int, int>> todo;
    Cells seen;
    for (int x = 0; x <= r0 + R; ++x)
        for (int y = static_cast<int>(h0 - R); y <= h0 + R; ++y)
            if (distance(x, y) < R - 1 && !wall.count({x, y}) && seen.insert({x, y}).second) todo.push_back({x, y});
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        if (distance(x, y) > R + 1) return true;
        for (const auto& next : {std::pair{x + 1, y}, std::pair{x - 1, y}, std::pair{x, y + 1}, std::pair{x, y - 1}})
            if (next.first >= 0 && !wall.count(next) && seen.insert(next).second) todo.push_back(next);
    }
    return false;
}

// Every cell of a layout in its order, with its potential and conductor, and the conductors cut.
std::uint64_t Fingerprint(const ElectrodeLayout& layout) {
    std::uint64_t hash = 14695981039346656037ull;
    const auto mix = [&](std::uint64_t v) { hash = (hash ^ v) * 1099511628211ull; };
    for (const PaintedCell& cell : layout.cells) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &cell.V, sizeof bits);
        mix(static_cast<std::uint64_t>(cell.x));
        mix(static_cast<std::uint64_t>(cell.y));
        mix(bits);
        for (const char* c = cell.conductor; *c != 0; ++c) mix(static_cast<unsigned char>(*c));
    }
    for (const std::string& conductor : layout.cut)
        for (const char c : conductor) mix(static_cast<unsigned char>(c));
    return hash;
}

// Terminals and primaries with and without gaps between their painted points (a terminal's outline points lie
// TermR times 0.0785 apart, more than a cell above a cord radius of 12.74 cells; a primary steeper than a cell a
// column). Each line's cells must form one 8-connected piece holding its ends, or, where the line leaves the
// grid, pieces that each reach the grid's edge; a closed outline must keep the field in; and a painting that had
// no gaps must stay exactly as it was, cell for cell in the same order.
TEST(Painting, EveryConductorIsAClosedLine) {
    const struct {
        const char* name;
        std::function<void(CoilCells&)> arrange;
        const char* conductor;
        Cells ends;              // the line's first and last cells: the poles of a terminal
        std::size_t pieces;      // 1, or more where the line leaves the grid
        bool cut;                // named as reaching beyond the grid
        bool closedOutline;      // a toroid's whole circle, which must keep the field in
        std::uint64_t unchanged; // the layout as painted before lines were closed (0: it had gaps)
    } cases[] = {
        {"sphere of cord radius 12", [](CoilCells& c) { c.TermR = 12; }, "first terminal", {{0, 38}, {0, 62}}, 1, false,
         false, 13816225158975365166u},
        {"sphere of cord radius 13, its points still touching", [](CoilCells& c) { c.TermR = 13; },
         "first terminal", {{0, 37}, {0, 63}}, 1, false, false, 14291828589968111087u},
        {"sphere of cord radius 22", [](CoilCells& c) { c.TermR = 22; }, "first terminal", {{0, 28}, {0, 72}}, 1, false,
         false, 0},
        {"sphere of cord radius 1200, its last point beside its top",
         [](CoilCells& c) {
             c.Ceil = 2600;
             c.Wall = 1300;
             c.TermH = c.TermH2 = 1250;
             c.TermR = 1200;
         },
         "first terminal", {{0, 50}, {0, 2450}}, 1, false, false, 0},
        {"toroid of cord radius 12.5, inner side", [](CoilCells& c) { c.TermR = 12.5f; c.TermD = 30; },
         "first terminal", {{15, 38}, {15, 63}}, 1, false, true, 8757540681754623703u},
        {"toroid of cord radius 14, inner side, its points still touching",
         [](CoilCells& c) { c.TermR = 14; c.TermD = 30; }, "first terminal", {{15, 36}, {15, 64}}, 1, false, true,
         17735429926481246760u},
        {"toroid of cord radius 16, inner side", [](CoilCells& c) { c.TermR = 16; c.TermD = 40; }, "first terminal",
         {{20, 34}, {20, 66}}, 1, false, true, 0},
        {"toroid of fractional sizes, inner side", [](CoilCells& c) { c.TermR = 5.3f; c.TermD = 12.6f; },
         "first terminal", {{6, 45}, {6, 55}}, 1, false, true, 14481989321708195916u},
        {"toroid of cord radius 20, no inner side", [](CoilCells& c) { c.TermR = 20; c.TermD = 20; },
         "first terminal", {{10, 30}, {10, 70}}, 1, false, false, 0},
        {"second terminal of cord radius 22", [](CoilCells& c) { c.TermH2 = 52; c.TermR2 = 22; c.TermD2 = 3; },
         "second terminal", {{2, 30}, {2, 74}}, 1, false, false, 0},
        {"sphere past the wall", [](CoilCells& c) { c.Wall = 15; c.TermR = 20; }, "first terminal",
         {{0, 30}, {0, 70}}, 2, true, false, 0},
        {"flat primary", [](CoilCells& c) { c.PriH = c.PriH1 = 5; c.PriD0 = 14; c.PriD = 30; c.SecD = 10; },
         "primary", {{7, 5}, {15, 5}}, 1, false, false, 5924517866993619975u},
        {"gentle primary", [](CoilCells& c) { c.PriH = 5; c.PriH1 = 9; c.PriD0 = 14; c.PriD = 30; c.SecD = 10; },
         "primary", {{7, 6}, {15, 9}}, 1, false, false, 8509546532789570061u},
        {"primary rising 1.5 cells a column",
         [](CoilCells& c) { c.PriH = 5; c.PriH1 = 20; c.PriD0 = 14; c.PriD = 30; c.SecD = 10; }, "primary",
         {{7, 8}, {15, 20}}, 1, false, false, 0},
        {"steep primary", [](CoilCells& c) { c.PriH = 5; c.PriH1 = 45; c.PriD0 = 14; c.PriD = 30; c.SecD = 10; },
         "primary", {{7, 13}, {15, 45}}, 1, false, false, 0},
        {"steep primary falling outwards",
         [](CoilCells& c) { c.PriH = 45; c.PriH1 = 5; c.PriD0 = 14; c.PriD = 30; c.SecD = 10; }, "primary",
         {{7, 37}, {15, 5}}, 1, false, false, 0},
        {"steep primary through the wall",
         [](CoilCells& c) { c.Wall = 12; c.PriH = 5; c.PriH1 = 65; c.PriD0 = 14; c.PriD = 40; c.SecD = 10; },
         "primary", {{7, 13}}, 1, true, false, 0},
        {"primary through the ceiling",
         [](CoilCells& c) { c.PriH = 5; c.PriH1 = 1e6f; c.PriD0 = 10; c.PriD = 30; c.SecD = 10; }, "primary",
         {{5, 5}, {5, 103}}, 1, true, false, 0},
    };
    for (const auto& t : cases) {
        CoilCells c = CoilInCells();
        c.TermH = c.TermH2 = 50;
        c.SecB = 2;
        c.SecL = 20;  // the winding's top below every terminal
        t.arrange(c);
        const ElectrodeLayout layout = Layout(c);
        const int xsize = GridCells(c.Wall);
        const int ysize = GridCells(c.Ceil);
        Cells line = CellsOf(layout, t.conductor);
        ASSERT_FALSE(line.empty()) << t.name;
        const bool second = std::string(t.conductor) == "second terminal";
        const double R = second ? c.TermR2 : c.TermR;
        const double r0 = (second ? c.TermD2 : c.TermD) / 2.0;
        const double h0 = second ? c.TermH2 : c.TermH;
        if (std::string(t.conductor) != "primary") {
            // The spoke's stretch inside the tube is no part of the outline, whose cells lie within half a cell's
            // diagonal of the circle.
            for (auto cell = line.begin(); cell != line.end();)
                cell = std::hypot(cell->first - r0, cell->second - h0) < R - 0.75 ? line.erase(cell)
                                                                                  : std::next(cell);
        }
        for (const auto& end : t.ends)
            EXPECT_TRUE(line.count(end)) << t.name << ": no cell " << end.first << "," << end.second;
        const bool named = std::find(layout.cut.begin(), layout.cut.end(), t.conductor) != layout.cut.end();
        EXPECT_EQ(named, t.cut) << t.name;
        const std::vector<Cells> pieces = Pieces(line);
        EXPECT_EQ(pieces.size(), t.pieces) << t.name;
        for (const Cells& piece : pieces) {
            bool reachesAnEnd = false;
            for (const auto& [x, y] : piece)
                reachesAnEnd = reachesAnEnd || t.ends.count({x, y}) || x == xsize - 1 || y == ysize - 1;
            EXPECT_TRUE(reachesAnEnd) << t.name << ": a piece of the line hangs free, from " << piece.begin()->first
                                      << "," << piece.begin()->second;
        }
        if (t.closedOutline) {
            EXPECT_FALSE(Leaks(CellsOf(layout, t.conductor), r0, h0, R)) << t.name;
        }
        for (const char* lead : {"secondary winding", "lead from the winding to the first terminal",
                                 "lead between the terminals"})
            EXPECT_LE(Pieces(CellsOf(layout, lead)).size(), 1u) << t.name << ": " << lead;
        if (t.unchanged != 0) {
            EXPECT_EQ(Fingerprint(layout), t.unchanged) << t.name;
        }
    }
}

}  // namespace
