#include "solver/charge.h"

#include <cmath>

#include "grid/gauss_contour.h"
#include "core/constants.h"

namespace {

// The same arithmetic over the float grid of a run and over the double field of a converged solve: the cells are
// widened to double as they are read.
template <class Field>
double SampleField(const Field& grid, double R, float ts, float y_zero) {
    const ContourPoint point = PointOnContour(R, ts, y_zero);
    const double xr = point.xr;
    const double yr = point.yr;
    // The cells are picked by truncation and their distances figured with floor: the two differ only at the
    // first and last angle, where xr is a hair below zero.
    const int i0 = static_cast<int>(xr);
    const int i1 = static_cast<int>(xr + 1);
    const int j0 = static_cast<int>(yr);
    const int j1 = static_cast<int>(yr + 1);
    const double Vr1 = grid.a(i0, j0);
    const double Vr2 = grid.a(i1, j0);
    const double Vr3 = grid.a(i0, j1);
    const double Vr4 = grid.a(i1, j1);
    const double x0 = std::floor(xr);
    const double x1 = std::floor(xr + 1);
    const double y0 = std::floor(yr) - y_zero;
    const double y1 = std::floor(yr + 1) - y_zero;
    const double Dr1 = std::sqrt(x0 * x0 + y0 * y0);
    const double Dr2 = std::sqrt(x1 * x1 + y0 * y0);
    const double Dr3 = std::sqrt(x0 * x0 + y1 * y1);
    const double Dr4 = std::sqrt(x1 * x1 + y1 * y1);
    const double Qtt = (Vr1 / Dr1 + Vr2 / Dr2 + Vr3 / Dr3 + Vr4 / Dr4) / 4;
    const double dy = yr - y_zero;
    return std::sqrt(xr * xr + dy * dy) * Qtt;
}

template <class Field>
double ChargeOf(const Field& grid, const CoilCells& coil) {
    double Et = 0;
    const float y_zero = ContourCentre(coil);
    ForEachChargeAngle([&](float ts) {
        // The zone of the unit sphere between ts -/+ half a step, over 2 pi.
        const double CircFac = std::sin(ts + 5e-05) - std::sin(ts - 5e-05);
        const double vs1 = SampleField(grid, coil.g0 - 0.5, ts, y_zero);
        const double vs2 = SampleField(grid, coil.g0 + 0.5, ts, y_zero);
        const double vs = vs1 - vs2;  // outward field, volts per cell
        Et = CircFac * vs + Et;
    });
    // Et sums the outward field (volts per cell) over the sphere's zones, each weighted by its share of the unit
    // sphere's height, so Gauss's law would take the flux as 2 pi R^2 Et over the sphere of radius R = g0 cells.
    // The factor used is pi^2 / sqrt(3), about 0.907 of 2 pi: the printed capacitance is that share of the enclosed
    // flux, and it stays so that figures compare with those of older runs. Then volt-cells to volt-metres: cells
    // to the user's unit (AcF), to inches (Mult, below), to metres.
    const double piD = pi;
    Et = ((((((piD * Et) * piD) / std::sqrt(3.0)) * coil.g0) * coil.g0) / coil.AcF) / kInchesPerMetre;
    return kEpsilon0 * Et * coil.Mult;
}

}  // namespace

double SamplePotential(const FieldGrid& grid, double R, float ts, float y_zero) {
    return SampleField(grid, R, ts, y_zero);
}

double SamplePotential(const ConvergedField& field, double R, float ts, float y_zero) {
    return SampleField(field, R, ts, y_zero);
}

double ContourCharge(const FieldGrid& grid, const CoilCells& coil) { return ChargeOf(grid, coil); }

double ContourCharge(const ConvergedField& field, const CoilCells& coil) { return ChargeOf(field, coil); }

PassFigures PassResults(double Qt, const CoilCells& coil, float Lfac, float Cap1) {
    PassFigures figures;
    figures.Cap = static_cast<float>(Qt / coil.TermV);
    figures.Erp = static_cast<float>(100 * ((static_cast<double>(figures.Cap) - Cap1) / Cap1));
    if (figures.Cap < 0) {
        figures.Fo = 0;
    } else {
        const double pid = pi;
        figures.Fo =
            static_cast<float>(1 / (2 * pid * std::sqrt(static_cast<double>(Lfac) * coil.SecInd * figures.Cap)));
    }
    return figures;
}
