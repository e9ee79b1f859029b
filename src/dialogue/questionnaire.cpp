#include "dialogue/questionnaire.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/run_stopped.h"

namespace {

const char* const kAtLeastZero = " Must be greater than or equal to zero!\n";
const char* const kAtLeastZeroSameLine = " Must be greater than or equal to zero!";  // the prompt follows on its line
const char* const kAboveZero = " Must be greater than zero!\n";

bool AtLeastZero(float v) { return std::isfinite(v) && static_cast<double>(v) >= 0.0; }
bool AboveZero(float v) { return std::isfinite(v) && static_cast<double>(v) > 0.0; }

// A refused answer with no further answer to read: repeating the question could never end.
void StopIfExhausted(const AnswerSource& source, const char* question) {
    if (source.exhausted)
        throw RunStopped(std::string("the answers ended before the question about ") + question +
                         " was given an acceptable answer");
}

void Refuse(const AnswerSource& source, const char* message, const char* question) {
    std::fputs(message, stdout);
    StopIfExhausted(source, question);
}

void AskLength(AnswerSource& source, const char* prompt, float& field, const char* question,
               const char* refusal = kAtLeastZero) {
    for (;;) {
        std::fputs(prompt, stdout);
        ReadAnswer(source, field);
        if (AtLeastZero(field)) return;
        Refuse(source, refusal, question);
    }
}

void AskGridSize(CoilAnswers& coil, AnswerSource& source) {
    for (;;) {
        std::fputs(" Input an ARRAY SIZE 100 (min) to 1000 (or more...).\n"
                   " The higher the number, the longer it takes to calculate.\n",
                   stdout);
        ReadAnswer(source, coil.Acc);
        const double acc = coil.Acc;
        if (std::isfinite(coil.Acc) && acc >= 100.0 && acc <= 100000.0) return;
        coil.Acc = static_cast<float>(std::floor(acc));
        Refuse(source, " Must be between 100 and 100000!\n", "the grid size");
        if (source.fromFile)
            throw RunStopped("input.txt gives a grid size outside 100 to 100000; change its first answer line");
        OpenAnswerSource(source);
    }
}

void AskUnits(CoilAnswers& coil, AnswerSource& source) {
    std::fputs(" Input the measurement UNITs you are using.\n"
               " 1 = mm\n"
               " 2 = cm\n"
               " 3 = inches\n"
               " 4 = feet\n"
               " 5 = meters\n"
               " All dimension inputs will be in these units.\n",
               stdout);
    for (;;) {
        std::fputs(" Units ", stdout);
        ReadAnswer(source, coil.MultD);
        if (coil.MultD >= 1 && coil.MultD <= 5) break;
        Refuse(source, " Try again!\n", "the units");
    }
}

void AskBareOrTerminated(CoilAnswers& coil, AnswerSource& source) {
    for (;;) {
        std::fputs(" Is the secondary BARE or TERMINATED?\n"
                   " 1 = BARE\n"
                   " 2 = TERMINATED\n",
                   stdout);
        ReadAnswer(source, coil.BareOrTerminated);
        if (coil.BareOrTerminated == 1.0f || coil.BareOrTerminated == 2.0f) return;
        Refuse(source, " Must input 1 or 2!\n", "a bare or terminated secondary");
    }
}

void AskRoom(CoilAnswers& coil, AnswerSource& source) {
    for (;;) {
        std::fputs(" How HIGH is the CEILING?\n", stdout);
        ReadAnswer(source, coil.Ceil);
        if (AboveZero(coil.Ceil)) break;
        Refuse(source, kAboveZero, "the ceiling height");
    }
    for (;;) {
        std::fputs(" How FAR are the WALLs from the coil?\n", stdout);
        ReadAnswer(source, coil.Wall);
        if (!AboveZero(coil.Wall)) {
            Refuse(source, kAboveZero, "the wall distance");
        } else if (static_cast<double>(coil.Ceil) > 2.0 * coil.Wall) {
            Refuse(source, " The walls are too close to the coil!\n", "the wall distance");
        } else {
            return;
        }
    }
}

void AskInductance(CoilAnswers& coil, AnswerSource& source) {
    for (;;) {
        std::fputs(" What is the INDUCTANCE in MILLI-HENRIES of the SECONDARY?\n", stdout);
        ReadAnswer(source, coil.SecIndmH);
        if (AboveZero(SecIndHenries(coil))) return;  // an answer so small that its henries round to 0 is refused
        Refuse(source, kAboveZero, "the secondary's inductance");
    }
}

void AskTerminals(CoilAnswers& coil, AnswerSource& source) {
    const char* const kToroidPrompt =
        " What is the CENTER to CENTER DIAMETER of the TOROID?\n"
        " Enter 0 if it is a sphere.\n";
    AskLength(source, " What is the HEIGHT from the floor to the CENTER of the FIRST TOP TERMINAL?\n", coil.TermH,
              "the first terminal's height");
    AskLength(source, " What is the DIAMETER of the FIRST TERMINAL (sphere or toroid cord)?\n", coil.TermCordD,
              "the first terminal's diameter");
    AskLength(source, kToroidPrompt, coil.TermD, "the first terminal's centre-to-centre diameter");
    AskLength(source, " What is the HEIGHT from the floor to the CENTER of the SECOND TOP TERMINAL?\n", coil.TermH2,
              "the second terminal's height", kAtLeastZeroSameLine);
    AskLength(source, " What is the DIAMETER of the SECOND TERMINAL (sphere or toroid cord)?\n", coil.TermCordD2,
              "the second terminal's diameter", kAtLeastZeroSameLine);
    AskLength(source, kToroidPrompt, coil.TermD2, "the second terminal's centre-to-centre diameter");
}

void AskTopVoltage(CoilAnswers& coil, AnswerSource& source) {
    for (;;) {
        coil.TermV = 1;  // the default, kept when the line holds no number
        std::fputs(" What is the TOP VOLTAGE (enter 1 for default)?\n", stdout);
        ReadAnswer(source, coil.TermV);
        if (std::isfinite(coil.TermV) && static_cast<double>(coil.TermV) >= 1.0) return;
        Refuse(source, " Must be greater than or equal to 1!\n", "the top voltage");
    }
}

}  // namespace

void AskQuestions(CoilAnswers& coil, AnswerSource& source) {
    AskGridSize(coil, source);
    AskUnits(coil, source);
    AskBareOrTerminated(coil, source);
    AskRoom(coil, source);
    AskLength(source, " What is the HEIGHT from the floor to the INNER TURN of the PRIMARY coil?\n", coil.PriH,
              "the primary's inner turn height");
    AskLength(source, " What is the INNER DIAMETER of your PRIMARY coil?\n", coil.PriD0,
              "the primary's inner diameter");
    AskLength(source, " What is the OUTER DIAMETER of your PRIMARY coil?\n", coil.PriD,
              "the primary's outer diameter");
    AskLength(source, " What is the HEIGHT from the floor to the OUTER TURN of the PRIMARY?\n", coil.PriH1,
              "the primary's outer turn height");
    AskLength(source, " What is the HEIGHT from the floor to the STRIKE RAIL (0 if none)?\n", coil.StriH,
              "the strike rail's height");
    AskLength(source, " What is the DIAMETER of the the STRIKE RAIL loop (0 if none)?\n", coil.StriD,
              "the strike rail's diameter");
    AskLength(source, " What is the HEIGHT from the floor to the FIRST WINDING of the SECONDARY coil?\n", coil.SecB,
              "the secondary's base height");
    AskLength(source, " What is the DIAMETER of your SECONDARY coil?\n", coil.SecD, "the secondary's diameter",
              kAtLeastZeroSameLine);
    AskLength(source, " What is the LENGTH of your SECONDARY coil?\n", coil.SecL, "the secondary's length");
    AskInductance(coil, source);
    if (!coil.Bare()) AskTerminals(coil, source);  // a bare coil has none; its terminal answers wait for a redo
    AskTopVoltage(coil, source);
}
