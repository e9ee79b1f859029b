#include "report/run_header.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "report/result_file.h"
#include "run/run_stop.h"

void WriteRunHeader(const CoilModel& c) {
    const int error = ReplaceFileWhole("output.txt", [&c](std::FILE* out) {
        std::fputs(" Tesla Coil Resonant Frequency Calculator\n", out);
        std::fputs("  \n", out);
        std::fprintf(out, " Grid Size = %lf\n", static_cast<double>(c.Acc));
        std::fprintf(out, " Scale Multiplier = %lf\n", c.Mult);
        std::fputs(c.Bare != 0 ? " Bare Coil\n" : " Terminated Coil\n", out);
        std::fprintf(out, " Ceiling Distance = %lf\n", static_cast<double>(c.Ceil));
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
        std::fprintf(out, " Secondary Inductance (mH) = %lf\n", 1000.0 * c.SecInd);
        std::fprintf(out, " Terminal-1 Height (center) = %lf\n", static_cast<double>(c.TermH));
        std::fprintf(out, " Terminal-1 Cord Diameter = %lf\n", 2.0 * c.TermR);
        std::fprintf(out, " Terminal-1 C-C Diameter (toroid only)= %lf\n", static_cast<double>(c.TermD));
        std::fprintf(out, " Terminal-2 Height (center) = %lf\n", static_cast<double>(c.TermH2));
        std::fprintf(out, " Terminal-2 Cord Diameter = %lf\n", 2.0 * c.TermR2);
        std::fprintf(out, " Terminal-2 C-C Diameter (toroid only)= %lf\n", static_cast<double>(c.TermD2));
        std::fprintf(out, " Top Voltage = %lf\n", static_cast<double>(c.TermV));
        std::fputs(" Pass     Ccalc (pF)          Change            Fcalc (Hz)\n", out);
    });
    if (error != 0) throw RunStopped(std::string("cannot create output.txt: ") + std::strerror(error));
}
