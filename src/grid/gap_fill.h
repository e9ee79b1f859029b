#pragma once

#include <algorithm>
#include <cmath>

// A conductor is painted as points of a curve, each into its nearest cell. Where two neighbouring points land in
// cells that do not touch, the cells between them stay free and the field leaks through the conductor; the finer
// the grid, the wider such gaps. FillGap closes them with further points of the same curve.

// A point as the painting puts it into a cell: column r + 0.5 and row h + 0.5, each truncated toward zero.
struct CellPoint {
    double column;
    double row;
};

// The extent of a stretch of a curve, in the coordinates of CellPoint.
struct CellBox {
    double columnLo, columnHi, rowLo, rowHi;
};

inline CellBox BoxOf(const CellPoint& a, const CellPoint& b) {
    return {std::min(a.column, b.column), std::max(a.column, b.column), std::min(a.row, b.row),
            std::max(a.row, b.row)};
}

// Two points' cells are the same or 8-neighbours. A coordinate that is not a number cannot be helped: it counts
// as touching, so that no filling is tried.
inline bool CellsTouch(const CellPoint& a, const CellPoint& b) {
    const double columns = std::trunc(a.column) - std::trunc(b.column);
    const double rows = std::trunc(a.row) - std::trunc(b.row);
    return !(std::fabs(columns) > 1 || std::fabs(rows) > 1);
}

// Paints, in the order of the curve's parameter, points of the curve strictly between parameters s0 and s1 (whose
// points p0 and p1 are painted by the caller) until every two successive cells touch: the point halfway in the
// parameter, then each half again. The curve gives At(s), its point at parameter s, and Box(s0, p0, s1, p1), a
// box that holds the whole stretch. A stretch wholly outside a grid of xsize by ysize cells is left alone (its
// points would be left out anyway), with a cell to spare for the rounding of the curve's points, so that a
// conductor that reaches far past the grid costs no more than the cells it crosses inside. Filling stops where no
// parameter lies between two neighbours.
template <class Curve, class Paint>
void FillGap(const Curve& curve, double s0, const CellPoint& p0, double s1, const CellPoint& p1, int xsize,
             int ysize, const Paint& paint) {
    if (CellsTouch(p0, p1)) return;
    const CellBox box = curve.Box(s0, p0, s1, p1);
    if (box.columnHi <= -2 || box.columnLo >= xsize + 1.0 || box.rowHi <= -2 || box.rowLo >= ysize + 1.0) return;
    const double s = s0 + (s1 - s0) / 2;
    if (s == s0 || s == s1 || std::isnan(s)) return;
    const CellPoint p = curve.At(s);
    FillGap(curve, s0, p0, s, p, xsize, ysize, paint);
    paint(p);
    FillGap(curve, s, p, s1, p1, xsize, ysize, paint);
}
