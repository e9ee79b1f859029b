#pragma once

#include "core/coil_answers.h"
#include "dialogue/answer_source.h"

// Shows the answers back in the user's unit, warns about doubtful arrangements and asks whether to go on.
// Returns true for yes (y, yes, or a number other than 0); n, no, a 0, or a line holding no number, is no and the
// dialogue starts over.
bool ConfirmAnswers(const CoilAnswers& answers, AnswerSource& source);
