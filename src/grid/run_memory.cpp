#include "grid/run_memory.h"

#include <algorithm>
#include <cmath>

#include "grid/field_grid.h"

double RunMemoryBytes(float Wall, float Ceil, RunKind kind, int segments) {
    const double columns = static_cast<double>(Wall) + kGridMargin;
    const double cells = columns * (static_cast<double>(Ceil) + kGridMargin);
    const double innerCells =
        std::max(0.0, static_cast<double>(Wall) - 1) * std::max(0.0, static_cast<double>(Ceil) - 1);
    // The tables mirror the half-plane about the axis: 2 Wall + 1 values a row, Ceil + 1 rows.
    const double rowsInFlight = std::min(kTableRowsInFlight, static_cast<double>(Ceil) + 1);
    const double tableText = rowsInFlight * (2 * static_cast<double>(Wall) + 1) * kTableBytesPerValue;
    double own = 0;
    if (kind == RunKind::Relaxed) {
        own = (kFastKernelBytesPerCell + kTableWriterBytesPerCell) * cells + kFastKernelBytesPerColumn * columns +
              kTableWriterBytesPerInnerCell * innerCells;
    } else {
        if (kind == RunKind::Modes) {
            const double K = segments;
            const double coilCells = kModesCoilCellsPerSide * (static_cast<double>(Wall) + static_cast<double>(Ceil));
            own = kModesBytesPerCell * cells + 8 * kModesFactorEntriesPerCellAndLog * cells * std::log2(cells + 2) +
                  16 * K * coilCells + 8 * kModesDenseMatrices * K * K;
        }
        own = own + kConvergedBytesPerCell * cells + kConvergedBytesPerColumn * columns +
              kConvergedStressBytesPerInnerCell * innerCells;
    }
    return kRunFixedBytes + FieldGridBytes(Wall, Ceil) + own + tableText;
}
