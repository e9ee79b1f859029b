#pragma once

#include "core/coil_answers.h"
#include "core/coil_cells.h"
#include "grid/charge_cells.h"
#include "grid/electrodes.h"
#include "grid/field_grid.h"
#include "grid/gauss_contour.h"
#include "grid/scaling.h"

// The worked example as the dialogue leaves it, in inches: a 4.5 by 20 inch secondary 12 inches above the floor
// under a toroid of 12 inches by 4, a flat primary of 8 to 24 inches at 10 to 14 inches, in a room 96 inches high
// with its walls 60 inches from the axis.
inline CoilAnswers WorkedExampleAnswers(float gridSize) {
    CoilAnswers a{};
    a.Acc = gridSize;
    a.MultD = 3;
    a.BareOrTerminated = 2;
    a.Ceil = 96;
    a.Wall = 60;
    a.PriH = 10;
    a.PriD0 = 8;
    a.PriD = 24;
    a.PriH1 = 14;
    a.SecB = 12;
    a.SecD = 4.5f;
    a.SecL = 20;
    a.SecIndmH = 25;
    a.TermH = 0;  // on top of the winding
    a.TermCordD = 4;
    a.TermD = 12;
    a.TermV = 1;
    return a;
}

// The worked example at a grid size, painted and its contour marked, as a run leaves it before the first pass.
struct PassRoom {
    CoilCells cells;
    FieldGrid grid;
    float Lfac = 0;
    ChargeCells charged;
};

inline PassRoom MakeRoom(int gridSize) {
    PassRoom room;
    room.cells = ScaleToGrid(WorkedExampleAnswers(static_cast<float>(gridSize)));
    room.grid = MakeFieldGrid(room.cells.Wall, room.cells.Ceil);
    const ElectrodeLayout layout = LayOutElectrodes(room.cells, room.grid.xsize, room.grid.ysize);
    room.Lfac = PaintElectrodes(layout, room.grid);
    MarkGaussContour(room.cells, room.grid);
    room.charged = SortChargeCells(layout, room.cells, room.grid.xsize, room.grid.ysize);
    return room;
}

