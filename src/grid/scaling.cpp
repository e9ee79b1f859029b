#include "grid/scaling.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "run/run_stop.h"

namespace {

float Rounded(double AcF, float length) { return static_cast<float>(std::floor(AcF * length + 0.5)); }
float Scaled(double AcF, float length) { return static_cast<float>(AcF * length); }

}  // namespace

double SecondaryRadiusCells(const CoilModel& user) { return user.SecD * user.AcF / 2; }

CoilModel ScaleToGrid(const CoilModel& user) {
    CoilModel c = user;
    // The worked example (grid size 500, inches) has the secondary's radius at 14.82 cells; the scale drops by
    // 14/14.82 to 6.2222 cells per inch, so that the winding lies exactly on a grid column.
    const double h = SecondaryRadiusCells(user);
    c.AcF = (std::floor(h) * user.AcF) / h;
    const double AcF = c.AcF;
    c.Ceil = Rounded(AcF, c.Ceil);
    c.Wall = Rounded(AcF, c.Wall);
    c.PriH = Rounded(AcF, c.PriH);
    c.PriD0 = Rounded(AcF, c.PriD0);
    c.PriD = Rounded(AcF, c.PriD);
    c.PriH1 = Rounded(AcF, c.PriH1);
    c.StriH = Rounded(AcF, c.StriH);
    c.StriD = Rounded(AcF, c.StriD);
    c.SecB = Rounded(AcF, c.SecB);
    c.SecD = Scaled(AcF, c.SecD);
    c.SecL = Rounded(AcF, c.SecL);
    c.TermH = Rounded(AcF, c.TermH);
    c.TermR = Scaled(AcF, c.TermR);
    c.TermD = Scaled(AcF, c.TermD);
    c.TermH2 = Rounded(AcF, c.TermH2);
    c.TermR2 = Scaled(AcF, c.TermR2);
    c.TermD2 = Scaled(AcF, c.TermD2);

    // Highest reach of either terminal: centre height plus cord radius plus half the toroid's diameter.
    c.Htot = static_cast<float>(c.TermD / 2.0 + c.TermR + c.TermH);
    const double reach2 = static_cast<double>(c.TermR2) + c.TermH2 + c.TermD2 / 2.0;
    if (reach2 > c.Htot) c.Htot = static_cast<float>(reach2);
    c.g0 = static_cast<float>(std::floor(((static_cast<double>(c.Htot) - c.SecB) + (static_cast<double>(c.Ceil) - c.SecB)) / 4 + 0.5));
    return c;
}

void WriteRunHeader(const CoilModel& c) {
    std::FILE* out = std::fopen("output.txt", "w");
    if (out == nullptr) throw RunStopped(std::string("cannot create output.txt: ") + std::strerror(errno));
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
    const bool failed = std::ferror(out) != 0;
    if (std::fclose(out) != 0 || failed)
        throw RunStopped(std::string("cannot write output.txt: ") + std::strerror(errno));
}
