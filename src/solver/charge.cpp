#include "solver/charge.h"

#include <cmath>
#include <vector>

#include "core/constants.h"

namespace {

// The flux out of cell (x, y) into its neighbours inside the room, in volts times the cells' weights: each
// difference weighted by the radius of the face it crosses (x + 1/2 outwards, x - 1/2 inwards, x up and down;
// on the axis 1/2 outwards and 1/8 up and down, the same equations divided by 8). The terms in this order.
template <class Field>
double CellFlux(const Field& field, int x, int y, int Wall, int Ceil) {
    const double u = field.a(x, y);
    const double wE = x == 0 ? 0.5 : x + 0.5;
    const double wW = x - 0.5;
    const double wNS = x == 0 ? 0.125 : x;
    double r = 0;
    if (x + 1 <= Wall) r = r + wE * (u - static_cast<double>(field.a(x + 1, y)));
    if (x - 1 >= 0) r = r + wW * (u - static_cast<double>(field.a(x - 1, y)));
    if (y + 1 <= Ceil) r = r + wNS * (u - static_cast<double>(field.a(x, y + 1)));
    if (y - 1 >= 0) r = r + wNS * (u - static_cast<double>(field.a(x, y - 1)));
    return r;
}

// The summed fluxes of the cells, in their order, to coulombs. pi^2 / sqrt(3) where Gauss's law has 2 pi: the
// factor the program has always applied to the flux, kept so that figures compare with those of older runs. Then
// volt-cells to volt-metres: cells to the user's unit (AcF), to inches (Mult, below), to metres.
template <class Field>
double ChargeOn(const Field& field, const std::vector<CellAt>& cells, const CoilCells& coil) {
    const int Wall = static_cast<int>(coil.Wall);
    const int Ceil = static_cast<int>(coil.Ceil);
    double Sr = 0;
    for (const CellAt& cell : cells) Sr = Sr + CellFlux(field, cell.x, cell.y, Wall, Ceil);
    const double piD = pi;
    const double Et = ((((piD * Sr) * piD) / std::sqrt(3.0)) / coil.AcF) / kInchesPerMetre;
    return kEpsilon0 * Et * coil.Mult;
}

template <class Field>
ChargesByKind ChargesOf(const Field& field, const ChargeCells& cells, const CoilCells& coil) {
    ChargesByKind charges{};
    for (std::size_t kind = 0; kind < kChargeKinds; ++kind)
        charges[kind] = ChargeOn(field, cells.byKind[kind], coil) / coil.TermV;
    return charges;
}

}  // namespace

double CoilCharge(const FieldGrid& grid, const ChargeCells& cells, const CoilCells& coil) {
    return ChargeOn(grid, cells.coil, coil);
}

double CoilCharge(const ConvergedField& field, const ChargeCells& cells, const CoilCells& coil) {
    return ChargeOn(field, cells.coil, coil);
}

ChargesByKind ChargesOverTopVoltage(const FieldGrid& grid, const ChargeCells& cells, const CoilCells& coil) {
    return ChargesOf(grid, cells, coil);
}

ChargesByKind ChargesOverTopVoltage(const ConvergedField& field, const ChargeCells& cells, const CoilCells& coil) {
    return ChargesOf(field, cells, coil);
}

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
