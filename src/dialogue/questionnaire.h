#pragma once

#include "core/coil_answers.h"
#include "dialogue/answer_source.h"

// Asks the whole fixed sequence of questions, each repeated until its answer is accepted, and records the answers
// as given. An answer keeps its value from an earlier cycle until the question is answered again.
void AskQuestions(CoilAnswers& answers, AnswerSource& source);
