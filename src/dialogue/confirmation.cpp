#include "dialogue/confirmation.h"

#include <cstdio>

#include "run/run_stop.h"

namespace {

void PrintSummary(const CoilModel& c) {
    std::printf(" Grid Size = %lf\n", static_cast<double>(c.Acc));
    std::printf(" Scale Multiplier = %lf\n", c.Mult);
    std::fputs(c.Bare != 0 ? " Bare Coil\n" : " Terminated Coil\n", stdout);
    std::printf(" Ceiling Height = %lf\n", static_cast<double>(c.Ceil));
    std::printf(" Wall Distance = %lf\n", static_cast<double>(c.Wall));
    std::printf(" Primary Height (Inner Turn) = %lf\n", static_cast<double>(c.PriH));
    std::printf(" Primary Inner Diameter = %lf\n", static_cast<double>(c.PriD0));
    std::printf(" Primary Outer Diameter = %lf\n", static_cast<double>(c.PriD));
    std::printf(" Primary Height (Outer Turn) = %lf\n", static_cast<double>(c.PriH1));
    std::printf(" Strike Rail Height = %1f\n", static_cast<double>(c.StriH));
    std::printf(" Strike Rail Diameter = %1f\n", static_cast<double>(c.StriD));
    std::printf(" Secondary Base Height = %lf\n", static_cast<double>(c.SecB));
    std::printf(" Secondary Diameter = %lf\n", static_cast<double>(c.SecD));
    std::printf(" Secondary Length = %lf\n", static_cast<double>(c.SecL));
    std::printf(" Secondary Inductance (mH) = %lf\n", 1000.0 * c.SecInd);
    std::printf(" Terminal-1 Height (center) = %lf\n", static_cast<double>(c.TermH));
    std::printf(" Terminal-1 Cord Diameter = %lf\n", 2.0 * c.TermR);
    std::printf(" Terminal-1 C-C Diameter (toroid only) = %lf\n", static_cast<double>(c.TermD));
    std::printf(" Terminal-2 Height (center) = %lf\n", static_cast<double>(c.TermH2));
    std::printf(" Terminal-2 Cord Diameter = %lf\n", 2.0 * c.TermR2);
    std::printf(" Terminal-2 C-C Diameter (toroid only) = %lf\n", static_cast<double>(c.TermD2));
    std::printf(" Top Voltage = %lf\n", static_cast<double>(c.TermV));
}

// Allowed, but likely to spoil the result or to be a typing slip.
void PrintWarnings(const CoilModel& c) {
    if (c.Ceil < c.Wall) std::fputs(" WARNING! - Walls are further than the ceiling height.\n", stdout);
    if (static_cast<double>(c.SecL) < 0.25 * c.Ceil)
        std::fputs(" WARNING! - Coil is less than 1/4 of the room height.\n", stdout);
    if (c.PriH > c.SecB) std::fputs(" WARNING! - Primary height is greater than secondary base height.\n", stdout);
}

}  // namespace

bool ConfirmAnswers(CoilModel& coil, AnswerSource& source) {
    PrintSummary(coil);
    PrintWarnings(coil);
    std::fputs(" Is this correct (y=1/n=0) ?\n", stdout);
    coil.Qstr = 0;  // a line without a number counts as no
    ReadAnswer(source, coil.Qstr);
    if (coil.Qstr != 0) return true;
    if (source.fromFile)
        throw RunStopped("input.txt does not confirm its answers, and reading it again would only repeat them; "
                         "end it with a line holding a number other than 0");
    if (source.exhausted) throw RunStopped("the answers ended before the confirmation was given");
    return false;
}
