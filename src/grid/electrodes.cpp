#include "grid/electrodes.h"

#include <cmath>

#include "grid/cell_index.h"
#include "core/constants.h"

namespace {

class Painter {
public:
    Painter(ElectrodeLayout& layout, int xsize, int ysize) : layout_(layout), xsize_(xsize), ysize_(ysize) {}

    void Begin(const char* conductor) { conductor_ = conductor; }

    // A point (radius r, height h) goes into the nearest cell, halves upwards.
    void PaintPoint(double r, double h, double V) { PaintCell(r + 0.5, h + 0.5, V); }

    void PaintCell(double column, double row, double V) {
        int x = 0;
        int y = 0;
        if (TruncIndex(column, xsize_, x) && TruncIndex(row, ysize_, y)) {
            layout_.cells.push_back({x, y, static_cast<float>(V), conductor_});
        } else {
            Cut();
        }
    }

    // Loops that step outwards or upwards end once they leave the grid: every later point would lie outside too.
    bool PastWall(float r) {
        if (r + 0.5 < xsize_) return false;
        Cut();
        return true;
    }
    bool PastTop(float h) {
        if (h + 0.5 < ysize_) return false;
        Cut();
        return true;
    }

private:
    void Cut() {
        if (layout_.cut.empty() || layout_.cut.back() != conductor_) layout_.cut.emplace_back(conductor_);
    }

    ElectrodeLayout& layout_;
    int xsize_;
    int ysize_;
    const char* conductor_ = "";
};

float Next(float v) { return static_cast<float>(v + 1.0); }

// A straight primary anchored at the secondary's radius: the line through (SecD/2, PriH) and (PriD/2, PriH1),
// painted from the inner turn outwards.
void PaintPrimary(const CoilCells& c, Painter& paint) {
    paint.Begin("primary");
    const double Q = c.PriD / 2.0 - c.SecD / 2.0;
    for (float r = static_cast<float>(c.PriD0 / 2.0); r <= c.PriD / 2.0 && !paint.PastWall(r); r = Next(r)) {
        const double h = (static_cast<double>(c.PriH1) - c.PriH) * (r - c.SecD / 2.0) / Q + c.PriH;
        paint.PaintPoint(r, h, 0);
    }
}

// Voltage along the winding at its self-resonance, a cubic in the height fraction z: 0 at the base turn and 1.01 of
// the top voltage at the top turn, nearly linear under a terminal (which holds most of the charge), bowed more on
// a bare coil. Lfac is the factor the frequency applies to the inductance for that profile: 1 with a terminal,
// 0.932 for a bare coil, whose resonance sees less than its whole inductance.
float PaintWinding(const CoilCells& c, Painter& paint) {
    paint.Begin("secondary winding");
    float Lfac = 0;
    const double top = static_cast<double>(c.SecB) + c.SecL;
    for (float h = c.SecB; h <= top && !paint.PastTop(h); h = Next(h)) {
        const float nz = static_cast<float>((static_cast<double>(h) - c.SecB) / c.SecL);
        const double z = nz;
        double P = 0;
        if (!c.Bare) {
            P = (0.95 * z + 0.35 * z * z) - 0.29 * z * z * z;
            Lfac = 1;
        } else {
            P = (0.65 * z * z + z) - 0.64 * z * z * z;
            Lfac = 0.93213552f;
        }
        paint.PaintPoint(c.SecD / 2.0, h, c.TermV * P);
    }
    return Lfac;
}

// A line of cells up the axis at the top voltage.
void PaintAxisLead(float from, float to, float TermV, Painter& paint) {
    for (float h = from; h <= to && !paint.PastTop(h); h = Next(h)) paint.PaintPoint(0, h, TermV);
}

// A sphere (TermD 0) or a toroid: a spoke from the axis to the tube's centre, the tube's outline in 41 angles
// (its inner half only where it stays clear of the axis), then the top and bottom of the tube.
void PaintTerminal(float TermH, float TermR, float TermD, float TermV, Painter& paint) {
    const double halfD = TermD / 2.0;
    for (float r = 0; r <= halfD && !paint.PastWall(r); r = Next(r)) paint.PaintPoint(r, TermH, TermV);
    const bool innerSide = TermR <= halfD + 1;
    for (float t = -pi / 2; t <= pi / 2; t = static_cast<float>(t + 0.0785)) {
        const float r = static_cast<float>(halfD + TermR * std::cos(static_cast<double>(t)));
        const float h = static_cast<float>(TermH + TermR * std::sin(static_cast<double>(t)));
        paint.PaintPoint(r, h, TermV);
        if (innerSide) {
            const float rInner = static_cast<float>(halfD - TermR * std::cos(static_cast<double>(t)));
            paint.PaintPoint(rInner, h, TermV);
        }
    }
    const double column = halfD + 0.5;
    paint.PaintCell(column, (TermH + 0.5) + TermR, TermV);
    paint.PaintCell(column, (TermH + 0.5) - TermR, TermV);
}

}  // namespace

ElectrodeLayout LayOutElectrodes(const CoilCells& c, int xsize, int ysize) {
    ElectrodeLayout layout;
    Painter paint(layout, xsize, ysize);
    PaintPrimary(c, paint);
    paint.Begin("strike rail");
    paint.PaintPoint(c.StriD / 2.0, c.StriH, 0);
    layout.Lfac = PaintWinding(c, paint);
    paint.Begin("lead from the winding to the first terminal");
    PaintAxisLead(static_cast<float>(static_cast<double>(c.SecB) + c.SecL), c.TermH, c.TermV, paint);
    paint.Begin("first terminal");
    PaintTerminal(c.TermH, c.TermR, c.TermD, c.TermV, paint);
    paint.Begin("lead between the terminals");
    PaintAxisLead(c.TermH, c.TermH2, c.TermV, paint);
    paint.Begin("second terminal");
    PaintTerminal(c.TermH2, c.TermR2, c.TermD2, c.TermV, paint);
    return layout;
}

float PaintElectrodes(const ElectrodeLayout& layout, FieldGrid& grid) {
    for (const PaintedCell& cell : layout.cells) {
        grid.a(cell.x, cell.y) = cell.V;
        grid.p(cell.x, cell.y) = 1;
    }
    return layout.Lfac;
}
