#pragma once

#include "core/answer_origins.h"
#include "core/coil_answers.h"
#include "dialogue/answer_source.h"

// Asks the whole fixed sequence of questions, each repeated until its answer is accepted, and records the answers
// as given. An answer keeps its value from an earlier cycle until the question is answered again. Each answer's
// range is the one the question table (core/questions.h) gives; `origins` gets the line each accepted answer came
// from.
void AskQuestions(CoilAnswers& answers, AnswerSource& source, AnswerOrigins& origins);
void AskQuestions(CoilAnswers& answers, AnswerSource& source);
