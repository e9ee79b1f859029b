#pragma once

#include "dialogue/answer_source.h"
#include "dialogue/coil_model.h"

// Asks the whole fixed sequence of questions, each repeated until its answer is accepted, and fills the coil in
// the user's unit, with the unit factor Mult and the first grid scale AcF. Fields keep their values from an
// earlier cycle until answered again.
void AskQuestions(CoilModel& coil, AnswerSource& source);
