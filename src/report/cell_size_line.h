#pragma once

#include <string>

#include "core/coil_answers.h"
#include "core/coil_cells.h"

// What a cell is in the person's unit, and how many the room holds, e.g. "cells of 0.161 in; the room is 373 x 597
// cells, axis to wall by floor to ceiling": the size against which every answer is rounded to whole cells.
std::string CellSizeText(const CoilAnswers& answers, const CoilCells& cells);
