#pragma once

#include "core/coil_answers.h"
#include "report/run_folder.h"

// Creates output.txt afresh with the run header: the answers in the user's unit and the column labels of the
// pass lines. Stops the run when the file cannot be written.
void WriteRunHeader(RunFolder& folder, const CoilAnswers& answers);
