#pragma once

#include <type_traits>

// The cell updates of both threaded solvers, over one half column (every other row of a column, laid out
// together), in plain scalar code and with AVX where the processor has it. Each vector lane does exactly the
// scalar operations, so both give the same bits.

// Elements i0 .. i1 - 1 of a half column, every one of them a relaxed cell (the kernels store without looking).
// up[i] and down[i] are the rows above and below centre[i], which lie in the other half of the column; left[i] and
// right[i] the same row in the columns beside it.
template <class Cell>
struct HalfColumn {
    Cell* centre;
    const Cell* left;
    const Cell* right;
    const Cell* up;
    const Cell* down;
};

// Half column (x, parity) of a layout whose Half(x, parity) holds the rows 2i + parity of column x. The row above
// element i, 2i + parity + 1, is element i + parity of the other half, the row below element i + parity - 1.
template <class Halves>
auto HalfColumnAt(Halves& halves, int x, int parity) {
    using Cell = std::remove_pointer_t<decltype(halves.Half(x, parity))>;
    const Cell* other = halves.Half(x, 1 - parity);
    return HalfColumn<Cell>{halves.Half(x, parity), x > 0 ? halves.Half(x - 1, parity) : nullptr,
                            halves.Half(x + 1, parity), other + parity, other + parity - 1};
}

// Which instructions the fast kernel relaxes with: AVX where the processor has it, or the plain scalar code that
// a processor without it runs (the tests run both).
enum class RelaxInstructions { Widest, Scalar };

// The literal sweep's arithmetic on float cells, operation for operation: the sum left, right, up, down in
// double, times 0.25, rounded to float; then that float plus (right - left) / 8x in double, rounded again; on the
// axis (4 right + down + up) / 6. The division stays a true division.
struct SweepKernels {
    void (*interior)(const HalfColumn<float>&, int i0, int i1, double eightX);
    void (*axis)(const HalfColumn<float>&, int i0, int i1);
};
SweepKernels ChooseSweepKernels(RelaxInstructions instructions);

// One over-relaxed update of double cells: the cell's equation gives its Gauss-Seidel value (cL left + cR right
// + (down + up) / 4 inside, (4 right + down + up) / 6 on the axis), the cell moves omega times as far. Returns the
// larger of `largest` and the largest change.
using OverRelaxInterior = double (*)(const HalfColumn<double>&, int i0, int i1, double cL, double cR, double omega,
                                     double largest);
OverRelaxInterior ChooseOverRelaxInterior();
double OverRelaxAxis(const HalfColumn<double>& h, int i0, int i1, double omega, double largest);
