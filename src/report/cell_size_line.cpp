#include "report/cell_size_line.h"

#include <cstdio>

std::string CellSizeText(const CoilAnswers& answers, const CoilCells& cells) {
    char text[160];
    std::snprintf(text, sizeof text, "cells of %.3g %s; the room is %.0f x %.0f cells, axis to wall by floor to "
                  "ceiling", 1.0 / cells.AcF, UnitOf(answers.MultD).symbol, static_cast<double>(cells.Wall),
                  static_cast<double>(cells.Ceil));
    return text;
}
