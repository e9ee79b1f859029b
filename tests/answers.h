#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogue/answer_source.h"
#include "core/coil_answers.h"
#include "dialogue/confirmation.h"
#include "dialogue/questionnaire.h"

// The worked example's answers, one per line, at grid size 100 (it settles in under a second), with the lines
// numbered from 1 open to change: 1 grid size, 4 ceiling, 5 walls, 6-9 primary, 10-11 strike rail, 12-15
// secondary, 16-21 terminals, 22 top voltage, 23 confirmation.
inline std::string WorkedAnswers(const std::map<int, std::string>& changes = {}) {
    std::vector<std::string> lines = {"100", "3",  "2", "96", "60", "10", "8", "24", "14", "0", "0", "12",
                                      "4.5", "20", "25", "0", "4", "12", "0", "0", "0", "1", "1"};
    for (const auto& [line, text] : changes) lines.at(static_cast<std::size_t>(line - 1)) = text;
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Runs the questionnaire and the confirmation in this process on the given answers, the console discarded.
inline CoilAnswers AnsweredCoil(const std::string& answers, bool* confirmed = nullptr) {
    std::string storage = answers;
    AnswerSource source;
    source.in = fmemopen(storage.data(), storage.size(), "r");
    source.fromFile = true;
    CoilAnswers coil{};
    testing::internal::CaptureStdout();
    AskQuestions(coil, source);
    const bool yes = ConfirmAnswers(coil, source);
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();
    if (confirmed != nullptr) *confirmed = yes;
    return coil;
}
