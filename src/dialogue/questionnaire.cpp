#include "dialogue/questionnaire.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "run/run_stop.h"

namespace {

const char* const kAtLeastZero = " Must be greater than or equal to zero!\n";
const char* const kAtLeastZeroSameLine = " Must be greater than or equal to zero!";  // the prompt follows on its line
const char* const kAboveZero = " Must be greater than zero!\n";

bool AtLeastZero(float v) { return std::isfinite(v) && static_cast<double>(v) >= 0.0; }
bool AboveZero(float v) { return std::isfinite(v) && static_cast<double>(v) > 0.0; }

// A refused answer with no further answer to read: repeating the question could never end.
float TopOfWinding(const CoilModel& coil) { return static_cast<float>(static_cast<double>(coil.SecL) + coil.SecB); }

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

void AskGridSize(CoilModel& coil, AnswerSource& source) {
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

void AskUnits(CoilModel& coil, AnswerSource& source) {
    static const double kInchesPerUnit[] = {0.0393700787402, 0.393700787402, 1, 12, 39.3700787402};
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
    coil.Mult = kInchesPerUnit[coil.MultD - 1];
}

void AskBareOrTerminated(CoilModel& coil, AnswerSource& source) {
    for (;;) {
        std::fputs(" Is the secondary BARE or TERMINATED?\n"
                   " 1 = BARE\n"
                   " 2 = TERMINATED\n",
                   stdout);
        ReadAnswer(source, coil.Bare);
        if (coil.Bare == 1.0f || coil.Bare == 2.0f) break;
        Refuse(source, " Must input 1 or 2!\n", "a bare or terminated secondary");
    }
    if (coil.Bare == 2.0f) coil.Bare = 0;
}

void AskRoom(CoilModel& coil, AnswerSource& source) {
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
            break;
        }
    }
    // The scale at which ceiling cells times wall cells make the grid size squared.
    const double acc = coil.Acc;
    coil.AcF = std::sqrt(acc * acc / coil.Ceil / coil.Wall);
}

void AskInductance(CoilModel& coil, AnswerSource& source) {
    for (;;) {
        std::fputs(" What is the INDUCTANCE in MILLI-HENRIES of the SECONDARY?\n", stdout);
        ReadAnswer(source, coil.SecInd);
        coil.SecInd = static_cast<float>(coil.SecInd / 1000.0);  // millihenries in, henries kept
        if (AboveZero(coil.SecInd)) return;
        Refuse(source, kAboveZero, "the secondary's inductance");
    }
}

void AskTerminals(CoilModel& coil, AnswerSource& source) {
    const char* const kToroidPrompt =
        " What is the CENTER to CENTER DIAMETER of the TOROID?\n"
        " Enter 0 if it is a sphere.\n";
    AskLength(source, " What is the HEIGHT from the floor to the CENTER of the FIRST TOP TERMINAL?\n", coil.TermH,
              "the first terminal's height");
    if (coil.TermH == 0) coil.TermH = TopOfWinding(coil);  // sits on top of the winding
    AskLength(source, " What is the DIAMETER of the FIRST TERMINAL (sphere or toroid cord)?\n", coil.TermR,
              "the first terminal's diameter");
    coil.TermR = static_cast<float>(coil.TermR / 2.0);  // kept as a radius
    AskLength(source, kToroidPrompt, coil.TermD, "the first terminal's centre-to-centre diameter");
    AskLength(source, " What is the HEIGHT from the floor to the CENTER of the SECOND TOP TERMINAL?\n", coil.TermH2,
              "the second terminal's height", kAtLeastZeroSameLine);
    if (coil.TermH > coil.TermH2) coil.TermH2 = coil.TermH;  // never below the first terminal
    AskLength(source, " What is the DIAMETER of the SECOND TERMINAL (sphere or toroid cord)?\n", coil.TermR2,
              "the second terminal's diameter", kAtLeastZeroSameLine);
    coil.TermR2 = static_cast<float>(coil.TermR2 / 2.0);
    AskLength(source, kToroidPrompt, coil.TermD2, "the second terminal's centre-to-centre diameter");
}

void AskTopVoltage(CoilModel& coil, AnswerSource& source) {
    for (;;) {
        coil.TermV = 1;  // the default, kept when the line holds no number
        std::fputs(" What is the TOP VOLTAGE (enter 1 for default)?\n", stdout);
        ReadAnswer(source, coil.TermV);
        if (std::isfinite(coil.TermV) && static_cast<double>(coil.TermV) >= 1.0) return;
        Refuse(source, " Must be greater than or equal to 1!\n", "the top voltage");
    }
}

}  // namespace

void AskQuestions(CoilModel& coil, AnswerSource& source) {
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
    if (coil.Bare == 1) {
        // A bare coil has no terminals: both heights sit at the top of the winding.
        coil.TermH = TopOfWinding(coil);
        coil.TermH2 = coil.TermH;
    } else {
        AskTerminals(coil, source);
    }
    AskTopVoltage(coil, source);
}
