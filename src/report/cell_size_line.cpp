#include "report/cell_size_line.h"

#include <cstdio>

namespace {

const char* UnitName(int MultD) {
    static constexpr const char* kNames[] = {"mm", "cm", "in", "ft", "m"};
    return MultD >= 1 && MultD <= 5 ? kNames[MultD - 1] : "units";
}

}  // namespace

std::string CellSizeText(const CoilAnswers& answers, const CoilCells& cells) {
    char text[160];
    std::snprintf(text, sizeof text, "cells of %.3g %s; the room is %.0f x %.0f cells, axis to wall by floor to "
                  "ceiling", 1.0 / cells.AcF, UnitName(answers.MultD), static_cast<double>(cells.Wall),
                  static_cast<double>(cells.Ceil));
    return text;
}
