#pragma once

#include <array>
#include <cmath>
#include <string_view>

#include "core/coil_answers.h"

// The questions of the dialogue, in its order (question n is element n - 1): each answer's stable name, the kind
// of quantity it is, and the values it accepts. The questionnaire checks its answers against this table, and the
// run summary and the answers file (--answers) write it out, so that tools learn the names and ranges here.

// What an answer measures, for the unit it is given in.
enum class AnswerQuantity {
    Count,    // a count or a choice: no unit
    Length,   // in the unit chosen by question 2
    Inductance,  // millihenries
    Voltage,  // in units of the top voltage: no unit
};

struct Question {
    int number;
    std::string_view name;
    std::string_view about;  // for a message: "the answers ended before the question about ..."
    AnswerQuantity quantity;
    // The range, its ends held when `hasLow` / `hasHigh`, each end in or out of the range.
    bool hasLow;
    double low;
    bool lowInclusive;
    bool hasHigh;
    double high;
    bool highInclusive;
    bool whole;  // only the whole numbers of the range (a choice between numbered answers)
    // A relation to another answer that the value must also satisfy, by a short stable name; empty for none.
    std::string_view rule;
    std::string_view accepted;  // the same in words
};

namespace questions_detail {
constexpr Question AtLeastZero(int number, std::string_view name, std::string_view about) {
    return {number, name, about, AnswerQuantity::Length, true, 0, true, false, 0, false, false, "", "0 or more"};
}
}  // namespace questions_detail

inline constexpr int kQuestions = 22;
inline constexpr std::array<Question, kQuestions> kQuestionTable = [] {
    using questions_detail::AtLeastZero;
    using Q = AnswerQuantity;
    return std::array<Question, kQuestions>{{
        {1, "grid-size", "the grid size", Q::Count, true, 100, true, true, 100000, true, false, "", "100 to 100000"},
        {2, "unit", "the units", Q::Count, true, 1, true, true, 5, true, true, "", "1 to 5"},
        {3, "coil", "a bare or terminated secondary", Q::Count, true, 1, true, true, 2, true, true, "", "1 or 2"},
        {4, "ceiling", "the ceiling height", Q::Length, true, 0, false, false, 0, false, false, "", "above 0"},
        // The walls no closer to the axis than half the ceiling's height.
        {5, "walls", "the wall distance", Q::Length, true, 0, false, false, 0, false, false, "at-least-half-ceiling",
         "above 0, at least half the ceiling height"},
        AtLeastZero(6, "primary-inner-height", "the primary's inner turn height"),
        AtLeastZero(7, "primary-inner-diameter", "the primary's inner diameter"),
        AtLeastZero(8, "primary-outer-diameter", "the primary's outer diameter"),
        AtLeastZero(9, "primary-outer-height", "the primary's outer turn height"),
        AtLeastZero(10, "rail-height", "the strike rail's height"),
        AtLeastZero(11, "rail-diameter", "the strike rail's diameter"),
        AtLeastZero(12, "secondary-base", "the secondary's base height"),
        AtLeastZero(13, "secondary-diameter", "the secondary's diameter"),
        AtLeastZero(14, "secondary-length", "the secondary's length"),
        // Checked on the henries: an answer so small that its henries round to 0 is refused.
        {15, "inductance", "the secondary's inductance", Q::Inductance, true, 0, false, false, 0, false, false, "",
         "above 0"},
        AtLeastZero(16, "terminal-height", "the first terminal's height"),
        AtLeastZero(17, "terminal-cord", "the first terminal's diameter"),
        AtLeastZero(18, "terminal-diameter", "the first terminal's centre-to-centre diameter"),
        AtLeastZero(19, "terminal2-height", "the second terminal's height"),
        AtLeastZero(20, "terminal2-cord", "the second terminal's diameter"),
        AtLeastZero(21, "terminal2-diameter", "the second terminal's centre-to-centre diameter"),
        {22, "voltage", "the top voltage", Q::Voltage, true, 1, true, false, 0, false, false, "", "1 or more"},
    }};
}();

inline constexpr const Question& QuestionNumber(int question) {
    return kQuestionTable[static_cast<std::size_t>(question - 1)];
}

// Whether the value lies in the question's range (its rule aside); a value that is not finite never does.
inline bool InRange(const Question& q, double value) {
    if (!std::isfinite(value)) return false;
    if (q.hasLow && (q.lowInclusive ? value < q.low : value <= q.low)) return false;
    if (q.hasHigh && (q.highInclusive ? value > q.high : value >= q.high)) return false;
    return !q.whole || value == std::floor(value);
}

// The walls' rule: the ceiling no higher than twice the walls' distance (equal is accepted).
inline bool WallsFarEnough(const CoilAnswers& a) { return static_cast<double>(a.Ceil) <= 2.0 * a.Wall; }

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
