#pragma once

#include <cstdio>

#include "core/coil_answers.h"

// The answers in the user's unit, one line each from the grid size to the top voltage, with the terminals where
// they stand and their diameters and the inductance as asked. The console summary and the header of output.txt
// share them, but for three labels.
enum class AnswerLabels { Console, RunHeader };
void WriteAnswerLines(std::FILE* out, const CoilAnswers& answers, AnswerLabels labels);
