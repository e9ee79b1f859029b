#include "dialogue/confirmation.h"

#include <cstdio>

#include "dialogue/answer_lines.h"
#include "run/run_stop.h"

namespace {

// Allowed, but likely to spoil the result or to be a typing slip.
void PrintWarnings(const CoilModel& c) {
    if (c.Ceil < c.Wall) std::fputs(" WARNING! - Walls are further than the ceiling height.\n", stdout);
    if (static_cast<double>(c.SecL) < 0.25 * c.Ceil)
        std::fputs(" WARNING! - Coil is less than 1/4 of the room height.\n", stdout);
    if (c.PriH > c.SecB) std::fputs(" WARNING! - Primary height is greater than secondary base height.\n", stdout);
}

}  // namespace

bool ConfirmAnswers(CoilModel& coil, AnswerSource& source) {
    WriteAnswerLines(stdout, coil, AnswerLabels::Console);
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
