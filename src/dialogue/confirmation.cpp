#include "dialogue/confirmation.h"

#include <cstdio>

#include "core/run_stopped.h"
#include "report/answer_lines.h"

namespace {

// Allowed, but likely to spoil the result or to be a typing slip.
void PrintWarnings(const CoilAnswers& a) {
    if (a.Ceil < a.Wall) std::fputs(" WARNING! - Walls are further than the ceiling height.\n", stdout);
    if (static_cast<double>(a.SecL) < 0.25 * a.Ceil)
        std::fputs(" WARNING! - Coil is less than 1/4 of the room height.\n", stdout);
    if (a.PriH > a.SecB) std::fputs(" WARNING! - Primary height is greater than secondary base height.\n", stdout);
}

}  // namespace

bool ConfirmAnswers(const CoilAnswers& answers, AnswerSource& source) {
    WriteAnswerLines(stdout, answers, AnswerLabels::Console);
    PrintWarnings(answers);
    std::fputs(" Is this correct (y=1/n=0) ?\n", stdout);
    float Qstr = 0;  // a line without a number counts as no
    ReadYesOrNo(source, Qstr);
    if (Qstr != 0) return true;
    if (source.fromFile)
        throw RunStopped("input.txt does not confirm its answers, and reading it again would only repeat them; "
                         "end it with a line holding a number other than 0");
    if (source.exhausted) throw RunStopped("the answers ended before the confirmation was given");
    return false;
}
