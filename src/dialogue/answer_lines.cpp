/*
 * Prints the coil's answers as labelled text lines on whichever stream the caller passes. The
 * label set changes only the wording of the ceiling line and the two toroid lines, never a number.
 * Lengths are printed as stored, so the call belongs before they are converted to grid cells. The
 * inductance and the cord diameters are turned back from henries and radii on the way out.
 */
#include "dialogue/answer_lines.h"

void WriteAnswerLines(std::FILE* out, const CoilModel& c, AnswerLabels labels) {
    const bool header = labels == AnswerLabels::RunHeader;
    // The two forms differ only in the blank before the equals sign; the format that uses them
    // adds the blank after it.
    const char* const toroidOnly = header ? "(toroid only)=" : "(toroid only) =";
    std::fprintf(out, " Grid Size = %lf\n", static_cast<double>(c.Acc));
    std::fprintf(out, " Scale Multiplier = %lf\n", c.Mult);
    std::fputs(c.Bare != 0 ? " Bare Coil\n" : " Terminated Coil\n", out);
    std::fprintf(out, header ? " Ceiling Distance = %lf\n" : " Ceiling Height = %lf\n", static_cast<double>(c.Ceil));
    std::fprintf(out, " Wall Distance = %lf\n", static_cast<double>(c.Wall));
    std::fprintf(out, " Primary Height (Inner Turn) = %lf\n", static_cast<double>(c.PriH));
    std::fprintf(out, " Primary Inner Diameter = %lf\n", static_cast<double>(c.PriD0));
    std::fprintf(out, " Primary Outer Diameter = %lf\n", static_cast<double>(c.PriD));
    std::fprintf(out, " Primary Height (Outer Turn) = %lf\n", static_cast<double>(c.PriH1));
    std::fprintf(out, " Strike Rail Height = %1f\n", static_cast<double>(c.StriH));
    std::fprintf(out, " Strike Rail Diameter = %1f\n", static_cast<double>(c.StriD));
    std::fprintf(out, " Secondary Base Height = %lf\n", static_cast<double>(c.SecB));
    std::fprintf(out, " Secondary Diameter = %lf\n", static_cast<double>(c.SecD));
    std::fprintf(out, " Secondary Length = %lf\n", static_cast<double>(c.SecL));
    // A stored 0.025 henries prints as 25.000000.
    std::fprintf(out, " Secondary Inductance (mH) = %lf\n", 1000.0 * c.SecInd);  // back in millihenries
    std::fprintf(out, " Terminal-1 Height (center) = %lf\n", static_cast<double>(c.TermH));
    // A radius of 2.5 prints as 5.000000.
    std::fprintf(out, " Terminal-1 Cord Diameter = %lf\n", 2.0 * c.TermR);  // kept as a radius
    std::fprintf(out, " Terminal-1 C-C Diameter %s %lf\n", toroidOnly, static_cast<double>(c.TermD));
    std::fprintf(out, " Terminal-2 Height (center) = %lf\n", static_cast<double>(c.TermH2));
    std::fprintf(out, " Terminal-2 Cord Diameter = %lf\n", 2.0 * c.TermR2);
    std::fprintf(out, " Terminal-2 C-C Diameter %s %lf\n", toroidOnly, static_cast<double>(c.TermD2));
    std::fprintf(out, " Top Voltage = %lf\n", static_cast<double>(c.TermV));
}
