#include "field/field_magnitude.h"

#include <cmath>

#include "core/units.h"

namespace {

// The potential's change per cell along one direction at index i of 0 .. last, from the values before and after
// it (a one-sided step at either end).
double StepPerCell(double before, double here, double after, int i, int last) {
    if (last == 0) return 0;
    if (i == 0) return after - here;
    if (i == last) return here - before;
    return (after - before) / 2;
}

}  // namespace

double FieldMagnitudeVoltsPerCmPerKilovolt(const ConvergedField& field, const CoilCells& cells, int x, int y) {
    const int Wall = static_cast<int>(cells.Wall);
    const int Ceil = static_cast<int>(cells.Ceil);
    const double here = field.a(x, y);
    // The field is mirrored about the axis: the cell beyond it is column 1 again, and the radial step there is 0.
    const double radial = x == 0 ? 0
                                 : StepPerCell(field.a(x - 1, y), here, x < Wall ? field.a(x + 1, y) : here, x, Wall);
    const double vertical =
        StepPerCell(y > 0 ? field.a(x, y - 1) : here, here, y < Ceil ? field.a(x, y + 1) : here, y, Ceil);
    // Volts per cell for the top voltage TermV, to volts per centimetre (AcF cells a unit, Mult inches a unit) for
    // one kilovolt at the top.
    const double cmPerCell = CmPerCell(cells);
    return std::hypot(radial, vertical) / cmPerCell / cells.TermV * 1000;
}
