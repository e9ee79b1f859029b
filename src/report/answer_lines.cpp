#include "report/answer_lines.h"

void WriteAnswerLines(std::FILE* out, const CoilAnswers& a, AnswerLabels labels) {
    const bool header = labels == AnswerLabels::RunHeader;
    const char* const toroidOnly = header ? "(toroid only)=" : "(toroid only) =";
    std::fprintf(out, " Grid Size = %lf\n", static_cast<double>(a.Acc));
    std::fprintf(out, " Scale Multiplier = %lf\n", InchesPerUnit(a.MultD));
    std::fputs(a.Bare() ? " Bare Coil\n" : " Terminated Coil\n", out);
    std::fprintf(out, header ? " Ceiling Distance = %lf\n" : " Ceiling Height = %lf\n", static_cast<double>(a.Ceil));
    std::fprintf(out, " Wall Distance = %lf\n", static_cast<double>(a.Wall));
    std::fprintf(out, " Primary Height (Inner Turn) = %lf\n", static_cast<double>(a.PriH));
    std::fprintf(out, " Primary Inner Diameter = %lf\n", static_cast<double>(a.PriD0));
    std::fprintf(out, " Primary Outer Diameter = %lf\n", static_cast<double>(a.PriD));
    std::fprintf(out, " Primary Height (Outer Turn) = %lf\n", static_cast<double>(a.PriH1));
    std::fprintf(out, " Strike Rail Height = %1f\n", static_cast<double>(a.StriH));
    std::fprintf(out, " Strike Rail Diameter = %1f\n", static_cast<double>(a.StriD));
    std::fprintf(out, " Secondary Base Height = %lf\n", static_cast<double>(a.SecB));
    std::fprintf(out, " Secondary Diameter = %lf\n", static_cast<double>(a.SecD));
    std::fprintf(out, " Secondary Length = %lf\n", static_cast<double>(a.SecL));
    // Back from the henries the run computes with, so that the figure shown is the one the run uses.
    std::fprintf(out, " Secondary Inductance (mH) = %lf\n", 1000.0 * SecIndHenries(a));
    std::fprintf(out, " Terminal-1 Height (center) = %lf\n", static_cast<double>(FirstTerminalHeight(a)));
    std::fprintf(out, " Terminal-1 Cord Diameter = %lf\n", 2.0 * FirstTerminalRadius(a));
    std::fprintf(out, " Terminal-1 C-C Diameter %s %lf\n", toroidOnly, static_cast<double>(FirstTerminalToroid(a)));
    std::fprintf(out, " Terminal-2 Height (center) = %lf\n", static_cast<double>(SecondTerminalHeight(a)));
    std::fprintf(out, " Terminal-2 Cord Diameter = %lf\n", 2.0 * SecondTerminalRadius(a));
    std::fprintf(out, " Terminal-2 C-C Diameter %s %lf\n", toroidOnly, static_cast<double>(SecondTerminalToroid(a)));
    std::fprintf(out, " Top Voltage = %lf\n", static_cast<double>(a.TermV));
}
