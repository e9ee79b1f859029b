#pragma once

#include <array>
#include <string_view>

#include "core/coil_answers.h"

// The answers' stable names, one per question in the dialogue's order (question n is element n - 1), for the run
// summary and the tools that read it or change input.txt by name.
inline constexpr int kQuestions = 22;
inline constexpr std::array<std::string_view, kQuestions> kAnswerNames = {
    "grid-size",          "unit",           "coil",
    "ceiling",            "walls",          "primary-inner-height",
    "primary-inner-diameter", "primary-outer-diameter", "primary-outer-height",
    "rail-height",        "rail-diameter",  "secondary-base",
    "secondary-diameter", "secondary-length", "inductance",
    "terminal-height",    "terminal-cord",  "terminal-diameter",
    "terminal2-height",   "terminal2-cord", "terminal2-diameter",
    "voltage"};

// The questions about the terminals, which a bare coil is not asked.
inline constexpr bool AsksAboutTerminals(int question) { return question >= 16 && question <= 21; }

// The answer to question 1 .. 22 as the user gave it, in the user's unit (the inductance in millihenries).
inline float AnswerTo(const CoilAnswers& a, int question) {
    switch (question) {
    case 1: return a.Acc;
    case 2: return static_cast<float>(a.MultD);
    case 3: return a.BareOrTerminated;
    case 4: return a.Ceil;
    case 5: return a.Wall;
    case 6: return a.PriH;
    case 7: return a.PriD0;
    case 8: return a.PriD;
    case 9: return a.PriH1;
    case 10: return a.StriH;
    case 11: return a.StriD;
    case 12: return a.SecB;
    case 13: return a.SecD;
    case 14: return a.SecL;
    case 15: return a.SecIndmH;
    case 16: return a.TermH;
    case 17: return a.TermCordD;
    case 18: return a.TermD;
    case 19: return a.TermH2;
    case 20: return a.TermCordD2;
    case 21: return a.TermD2;
    case 22: return a.TermV;
    default: return 0;
    }
}
