#pragma once

#include <string>
#include <vector>

#include "core/coil_cells.h"
#include "grid/converged_field.h"
#include "grid/field_grid.h"

// Where each terminal would break out: its largest surface field per volt at the top (surface_field.h) and the
// top voltage at which that field reaches Peek's onset field for its cord radius.
struct TerminalBreakout {
    std::string terminal;          // "first" or "second"
    double cordRadius = 0;         // the answers' unit
    double cordRadiusCells = 0;    // the same in cells: the field is the surer the more it has
    double fieldPerUnit = 0;       // volts per unit of the answers, per volt at the top
    double fieldKVPerCmPerKV = 0;  // kV/cm per kV at the top
    double angleDegrees = 0;       // where, about the tube's centre: 0 outwards, 90 up
    double radius = 0;             // where, in the answers' unit
    double height = 0;
    double onsetKVPerCm = 0;
    double onsetTopKV = 0;         // the top voltage at which the largest field reaches the onset field
};

// The terminals of the converged field of this arrangement's painted grid (none for a bare coil, and none of
// cord 0).
std::vector<TerminalBreakout> Breakout(const FieldGrid& grid, const ConvergedField& field, const CoilCells& coil);
