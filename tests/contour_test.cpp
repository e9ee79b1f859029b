#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "grid/field_grid.h"
#include "grid/gauss_contour.h"

namespace {

using Cells = std::set<std::pair<int, int>>;

Cells Ring(float PriH, float g0, FieldGrid& grid, float* y_zero = nullptr, float Wall = 20, float Ceil = 20) {
    CoilCells c{};
    c.PriH = PriH;
    c.g0 = g0;
    c.Wall = Wall;
    c.Ceil = Ceil;
    const float centre = MarkGaussContour(c, grid);
    if (y_zero != nullptr) *y_zero = centre;
    Cells ring;
    for (int x = 0; x < grid.xsize; ++x)
        for (int y = 0; y < grid.ysize; ++y)
            if (grid.p(x, y) == -1) ring.insert({x, y});
    return ring;
}

TEST(GaussContour, RingsOfSeveralSizes) {
    const Cells ring4 = {{0, 1}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {3, 4},
                         {3, 5}, {3, 6}, {3, 7}, {2, 7}, {2, 8}, {1, 8}, {0, 8}};
    FieldGrid grid = MakeFieldGrid(20, 20);
    float y_zero = 0;
    EXPECT_EQ(Ring(0, 4, grid, &y_zero), ring4);  // the outermost column is g0 - 1, never g0
    EXPECT_EQ(y_zero, 4.5f);

    Cells raised;
    for (const auto& [x, y] : ring4) raised.insert({x, y + 2});
    grid = MakeFieldGrid(20, 20);
    EXPECT_EQ(Ring(2, 4, grid), raised);
    grid = MakeFieldGrid(20, 20);
    EXPECT_EQ(Ring(5, 1, grid), (Cells{{0, 6}, {0, 7}}));
    grid = MakeFieldGrid(20, 20);
    EXPECT_EQ(Ring(5, 0, grid), (Cells{{0, 6}, {0, 5}}));
}

TEST(GaussContour, AConductorOnTheRingStaysAConductor) {
    FieldGrid grid = MakeFieldGrid(20, 20);
    grid.a(3, 4) = 0.75f;
    grid.p(3, 4) = 1;
    const Cells ring = Ring(0, 4, grid);
    EXPECT_EQ(grid.p(3, 4), 1);
    EXPECT_EQ(grid.a(3, 4), 0.75f);
    EXPECT_EQ(ring.size(), 13u);  // the other cells of the ring are marked
    EXPECT_EQ(ring.count({3, 4}), 0u);
}

// A ring that the room cuts (a low ceiling, near walls) is drawn where it lies inside the room, columns 0 .. Wall
// and rows 0 .. Ceil, and nowhere else, whatever its size (a negative one included).
TEST(GaussContour, OnlyTheCellsInsideTheRoomAreDrawn) {
    FieldGrid grid = MakeFieldGrid(3, 6);
    Cells ring = Ring(0, 4, grid, nullptr, 3, 6);
    EXPECT_EQ(ring, (Cells{{0, 1}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}}));

    // A ring far larger than the room: only the flat of its bottom, in row 1 (its first angle already a cell off
    // the axis).
    grid = MakeFieldGrid(10, 10);
    Cells bottom;
    for (int x = 1; x <= 10; ++x) bottom.insert({x, 1});
    EXPECT_EQ(Ring(0, 1000, grid, nullptr, 10, 10), bottom);
    grid = MakeFieldGrid(10, 10);
    EXPECT_EQ(Ring(9, 4, grid, nullptr, 10, 10), (Cells{{0, 10}, {1, 10}, {2, 10}}));  // only its bottom fits
    grid = MakeFieldGrid(10, 10);
    EXPECT_EQ(Ring(3, -2, grid, nullptr, 10, 10), (Cells{{0, 0}, {0, 4}}));
}

}  // namespace
