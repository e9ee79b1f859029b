#pragma once

#include <string>

#include "core/coil_answers.h"
#include "core/coil_cells.h"
#include "grid/charge_cells.h"
#include "grid/electrodes.h"
#include "grid/field_grid.h"
#include "grid/gauss_contour.h"
#include "grid/scaling.h"
#include "test_helpers.h"

// Rooms painted for the solvers' tests.

// A room with a terminal on the axis, a conductor off it at half the voltage, an earthed one, a marked ring cell
// that had been painted, painted cells on the floor, the ceiling, the wall and beyond.
inline FieldGrid PaintedRoom(float Wall, float Ceil) {
    FieldGrid grid = MakeFieldGrid(Wall, Ceil);
    const int w = static_cast<int>(Wall);
    const int c = static_cast<int>(Ceil);
    for (int x = 0; x <= 2; ++x)
        for (int y = c / 2 - 2; y <= c / 2 + 1; ++y) {
            grid.a(x, y) = 1;
            grid.p(x, y) = 1;
        }
    for (int x = w / 2; x <= w / 2 + 1; ++x) {
        grid.a(x, c - 4) = 0.5f;
        grid.p(x, c - 4) = 1;
    }
    grid.p(w - 3, 3) = 1;  // earthed, potential 0
    grid.a(3, c / 2) = 0.75f;
    grid.p(3, c / 2) = -1;
    grid.a(w / 3, 0) = 0.25f;
    grid.a(w / 3, c) = 0.125f;
    grid.a(w, c / 3) = 0.375f;
    grid.a(w + 1, 2) = 0.9f;
    return grid;
}

// An arrangement answered as in input.txt, scaled and painted as a run paints it, its contour marked.
struct PaintedExample {
    CoilAnswers answers;
    CoilCells cells;
    FieldGrid grid;
    float Lfac = 0;
    ChargeCells charged;
};

inline PaintedExample PaintExample(const std::string& answers) {
    PaintedExample painted;
    painted.answers = AnsweredCoil(answers);
    painted.cells = ScaleToGrid(painted.answers);
    const CoilCells& c = painted.cells;
    painted.grid = MakeFieldGrid(c.Wall, c.Ceil);
    const ElectrodeLayout layout = LayOutElectrodes(c, painted.grid.xsize, painted.grid.ysize);
    painted.Lfac = PaintElectrodes(layout, painted.grid);
    MarkGaussContour(c, painted.grid);
    painted.charged = SortChargeCells(layout, c, painted.grid.xsize, painted.grid.ysize);
    return painted;
}
