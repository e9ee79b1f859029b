#pragma once

#include <cmath>

// The converged solve's stop by its charge: the charge has stopped changing when two reports running, 1000 sweeps
// apart, find it the same to 1e-12 of itself as the report before. Over-relaxation amplifies the rounding of its
// updates, so that on fine grids the charge keeps wandering by some 1e-14 to 1e-13 of itself however long the
// solve goes on, and on the finest grids the largest change of a sweep may never get below its limit. Two in a
// row, so that a crossing of two errors cannot pass for it.
class ChargeSettling {
public:
    // The coil's charge at the latest report: true when it and the report before have both settled.
    bool Settled(double Qt);

private:
    double previous_ = NAN;
    int settledReports_ = 0;
};
