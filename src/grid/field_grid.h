#pragma once

#include <cstddef>
#include <vector>

// The half cross-section of the room in the (radius, height) plane: column x is the distance from the coil's axis,
// row y the height above the floor. Each column is contiguous in height. Three spare columns past the wall and
// three spare rows above the ceiling catch painting that reaches just beyond the room.
struct FieldGrid {
    int xsize = 0;
    int ysize = 0;
    std::vector<float> potential;  // volts, in the unit of the top voltage
    std::vector<int> kind;         // 0 free, 1 conductor, -1 Gauss contour marker

    float& a(int x, int y) { return potential[Index(x, y)]; }
    float a(int x, int y) const { return potential[Index(x, y)]; }
    int& p(int x, int y) { return kind[Index(x, y)]; }
    int p(int x, int y) const { return kind[Index(x, y)]; }
    float* column(int x) { return potential.data() + Index(x, 0); }
    const float* column(int x) const { return potential.data() + Index(x, 0); }

    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(x) * static_cast<std::size_t>(ysize) + static_cast<std::size_t>(y);
    }
};

// Cells along one side of the grids for a room of `cells` whole cells: the cells up to the room's boundary row
// or column, that boundary, and three spare ones beyond it.
inline constexpr int kGridMargin = 4;
inline int GridCells(float cells) { return static_cast<int>(cells) + kGridMargin; }

// The widest (and highest) room in cells. The painting steps along the room in float counters, one cell at a
// time; a float holds every whole number only up to 2^24, and past it adding one cell no longer moves the
// counter. A grid side of 2^24 cells, margin included, is the most the painting can walk to its end.
inline constexpr float kLargestRoomCells = 16777216.0f - kGridMargin;
inline bool RoomSideCountable(float cells) { return cells <= kLargestRoomCells; }

// Bytes the two grids of a room of Wall by Ceil cells take, figured before anything is allocated.
double FieldGridBytes(float Wall, float Ceil);

// Both grids zeroed, (int)Wall + 4 columns by (int)Ceil + 4 rows. Stops the run if the memory cannot be had.
FieldGrid MakeFieldGrid(float Wall, float Ceil);
