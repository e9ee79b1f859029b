#pragma once

#include <string>
#include <vector>

#include "dialogue/coil_model.h"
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

ElectrodeLayout LayOutElectrodes(const CoilModel& coil, int xsize, int ysize);

// Paints every conductor into the grid at its fixed potential and returns Lfac.
float PaintElectrodes(const CoilModel& coil, FieldGrid& grid);
