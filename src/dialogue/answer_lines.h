#pragma once

#include <cstdio>

#include "dialogue/coil_model.h"

// The answers as the user gave them, one line each from the grid size to the top voltage, in the user's unit.
// The console summary and the header of output.txt share them, but for three labels.
enum class AnswerLabels { Console, RunHeader };
void WriteAnswerLines(std::FILE* out, const CoilModel& c, AnswerLabels labels);
