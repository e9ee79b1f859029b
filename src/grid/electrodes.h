#pragma once

#include <string>
#include <vector>

#include "core/coil_cells.h"
#include "grid/field_grid.h"

struct PaintedCell {
    int x;
    int y;
    float V;
    const char* conductor;
};

// The conductors as they land on a grid of xsize by ysize cells, in painting order (a later cell wins), the
// conductors that reach beyond the grid (their outside points left out) and the inductance factor of the
// winding's voltage profile.
struct ElectrodeLayout {
    std::vector<PaintedCell> cells;
    std::vector<std::string> cut;
    float Lfac = 0;
};

ElectrodeLayout LayOutElectrodes(const CoilCells& coil, int xsize, int ysize);

// Paints every conductor of the layout (made for this grid's size) at its fixed potential and returns Lfac.
float PaintElectrodes(const ElectrodeLayout& layout, FieldGrid& grid);
