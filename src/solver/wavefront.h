#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <span>

// How both threaded solvers take their columns through a block of steps (the fast kernel's steps, the converged
// solve's half sweeps) on several threads without meeting at every step. A column's update at a step reads its
// neighbours' values of the step before, one column to either side, and nothing else of other columns. So the
// columns are cut into runs; each run first goes through all the block's steps, narrowing by one column per step
// at every cut, so that it needs nothing from the runs beside it (after j steps of the block only the columns at
// least j from a cut have had all they need from their own run); then the wedge left around each cut is filled
// in, once the runs on both sides of it are through. Every cell gets the same updates in the same order as in
// plain steps, whatever the cuts, so the result does not depend on them.

// Run lo .. hi - 1 through a block of `steps` steps, skewed: at position s, step j relaxes column s - j, so that
// the few columns being worked on stay in the cache. A run narrows at a side that has a cut (not at the axis or
// the end of the relaxed columns). `relax(x, j)` relaxes column x at step j of the block.
template <class Relax>
void RelaxSkewedRun(int lo, int hi, int steps, bool cutOnLeft, bool cutOnRight, Relax&& relax) {
    const int narrowsLeft = cutOnLeft ? 1 : 0;
    const int narrowsRight = cutOnRight ? 1 : 0;
    for (int s = lo; s < hi + steps - 1; ++s) {
        for (int j = 0; j < steps; ++j) {
            const int x = s - j;
            if (x < lo + narrowsLeft * j) break;
            if (x < hi - narrowsRight * j) relax(x, j);
        }
    }
}

// The wedge that the runs left around a cut: step j relaxes the 2j columns centred on it.
template <class Relax>
void RelaxWedge(int cut, int steps, Relax&& relax) {
    for (int j = 1; j < steps; ++j)
        for (int x = cut - j; x < cut + j; ++x) relax(x, j);
}

// The most steps a block may take on these cuts (run k is columns cuts[k] .. cuts[k + 1] - 1): no run may narrow
// away, and a wedge must not reach past the runs beside it. A run between two cuts narrows by two columns a step,
// one at the edge by one. No limit for a single run.
inline int StepsTheCutsAllow(std::span<const int> cuts) {
    const std::size_t runs = cuts.size() - 1;
    if (runs <= 1) return INT_MAX;
    int steps = INT_MAX;
    for (std::size_t k = 0; k < runs; ++k) {
        const int width = cuts[k + 1] - cuts[k];
        steps = std::min(steps, (k == 0 || k + 1 == runs ? width : width / 2) + 1);
    }
    return steps;
}
