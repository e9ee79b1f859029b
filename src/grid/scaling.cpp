#include "grid/scaling.h"

#include <cmath>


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
