#include "grid/charge_cells.h"

#include <cstdint>

namespace {

ChargeKind KindOf(ConductorKind conductor) {
    switch (conductor) {
    case ConductorKind::Winding: return ChargeKind::Winding;
    case ConductorKind::Terminals: return ChargeKind::Terminals;
    case ConductorKind::Primary: return ChargeKind::Primary;
    case ConductorKind::StrikeRail: return ChargeKind::StrikeRail;
    }
    return ChargeKind::Room;
}

}  // namespace

ChargeCells SortChargeCells(const ElectrodeLayout& layout, const CoilCells& coil, int xsize, int ysize) {
    // The last painter of every cell of the grid; -1 where none painted.
    constexpr std::int8_t kNone = -1;
    std::vector<std::int8_t> painter(static_cast<std::size_t>(xsize) * static_cast<std::size_t>(ysize), kNone);
    auto at = [ysize](int x, int y) {
        return static_cast<std::size_t>(x) * static_cast<std::size_t>(ysize) + static_cast<std::size_t>(y);
    };
    for (const PaintedCell& cell : layout.cells) painter[at(cell.x, cell.y)] = static_cast<std::int8_t>(cell.kind);

    ChargeCells cells;
    const int Wall = static_cast<int>(coil.Wall);
    const int Ceil = static_cast<int>(coil.Ceil);
    for (int x = 0; x <= Wall && x < xsize; ++x) {
        for (int y = 0; y <= Ceil && y < ysize; ++y) {
            ChargeKind kind = ChargeKind::Room;
            if (const std::int8_t painted = painter[at(x, y)]; painted != kNone) {
                kind = KindOf(static_cast<ConductorKind>(painted));
            } else if (y != 0 && y != Ceil && x != Wall) {
                continue;  // a free cell
            }
            cells.byKind[static_cast<std::size_t>(kind)].push_back({x, y});
            if (kind == ChargeKind::Winding || kind == ChargeKind::Terminals) cells.coil.push_back({x, y});
        }
    }
    return cells;
}
