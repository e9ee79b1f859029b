#include "grid/scaling.h"

#include <cmath>

namespace {

float Rounded(double AcF, float length) { return static_cast<float>(std::floor(AcF * length + 0.5)); }
float Scaled(double AcF, float length) { return static_cast<float>(AcF * length); }

}  // namespace

double SecondaryRadiusCells(const CoilAnswers& a) { return a.SecD * FirstGridScale(a) / 2; }

CoilCells ScaleToGrid(const CoilAnswers& a) {
    CoilCells c;
    c.Mult = InchesPerUnit(a.MultD);
    c.Bare = a.Bare();
    c.SecInd = SecIndHenries(a);
    c.TermV = a.TermV;
    // The worked example (grid size 500, inches) has the secondary's radius at 14.82 cells; the scale drops by
    // 14/14.82 to 6.2222 cells per inch, so that the winding lies exactly on a grid column.
    const double h = SecondaryRadiusCells(a);
    c.AcF = (std::floor(h) * FirstGridScale(a)) / h;
    const double AcF = c.AcF;
    c.Ceil = Rounded(AcF, a.Ceil);
    c.Wall = Rounded(AcF, a.Wall);
    c.PriH = Rounded(AcF, a.PriH);
    c.PriD0 = Rounded(AcF, a.PriD0);
    c.PriD = Rounded(AcF, a.PriD);
    c.PriH1 = Rounded(AcF, a.PriH1);
    c.StriH = Rounded(AcF, a.StriH);
    c.StriD = Rounded(AcF, a.StriD);
    c.SecB = Rounded(AcF, a.SecB);
    c.SecD = Scaled(AcF, a.SecD);
    c.SecL = Rounded(AcF, a.SecL);
    c.TermH = Rounded(AcF, FirstTerminalHeight(a));
    c.TermR = Scaled(AcF, FirstTerminalRadius(a));
    c.TermD = Scaled(AcF, FirstTerminalToroid(a));
    c.TermH2 = Rounded(AcF, SecondTerminalHeight(a));
    c.TermR2 = Scaled(AcF, SecondTerminalRadius(a));
    c.TermD2 = Scaled(AcF, SecondTerminalToroid(a));

    // Highest reach of either terminal: centre height plus cord radius plus half the toroid's diameter.
    c.Htot = static_cast<float>(c.TermD / 2.0 + c.TermR + c.TermH);
    const double reach2 = static_cast<double>(c.TermR2) + c.TermH2 + c.TermD2 / 2.0;
    if (reach2 > c.Htot) c.Htot = static_cast<float>(reach2);
    // A quarter of the heights from the winding's base up to the terminals and up to the ceiling.
    c.g0 = static_cast<float>(
        std::floor(((static_cast<double>(c.Htot) - c.SecB) + (static_cast<double>(c.Ceil) - c.SecB)) / 4 + 0.5));
    return c;
}
