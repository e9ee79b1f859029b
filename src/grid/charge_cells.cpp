/*
 * Sorts the room's cells by what holds their charge. LastPainters first settles which conductor
 * owns each cell; one walk over the room then files each cell under its kind or skips it as free.
 */
#include "grid/charge_cells.h"

#include <cstdint>

namespace {

ChargeKind KindOf(ConductorKind conductor) {
    switch (conductor) {
    case ConductorKind::Winding: return ChargeKind::Winding;
    case ConductorKind::Terminals:
    case ConductorKind::Leads: return ChargeKind::Terminals;
    case ConductorKind::Primary: return ChargeKind::Primary;
    case ConductorKind::StrikeRail: return ChargeKind::StrikeRail;
    }
    // Reached only by a value outside the enumerators.
    return ChargeKind::Room;
}

}  // namespace

ChargeCells SortChargeCells(const ElectrodeLayout& layout, const CoilCells& coil, int xsize, int ysize) {
    const std::vector<std::int8_t> painter = LastPainters(layout, xsize, ysize);
    auto at = [ysize](int x, int y) {
        return static_cast<std::size_t>(x) * static_cast<std::size_t>(ysize) + static_cast<std::size_t>(y);
    };

    ChargeCells cells;
    const int Wall = static_cast<int>(coil.Wall);
    const int Ceil = static_cast<int>(coil.Ceil);
    for (int x = 0; x <= Wall && x < xsize; ++x) {
        for (int y = 0; y <= Ceil && y < ysize; ++y) {
            ChargeKind kind = ChargeKind::Room;
            // The painter is asked before the boundary, so a conductor's cell on the floor counts
            // as the conductor's, not the room's.
            if (const std::int8_t painted = painter[at(x, y)]; painted != kNoPainter) {
                // The axis is no boundary: with Wall 10 and Ceil 8, an unpainted (0, 5) is
                // skipped, while (0, 0), (10, 5) and (0, 8) go to the room.
                kind = KindOf(static_cast<ConductorKind>(painted));
            } else if (y != 0 && y != Ceil && x != Wall) {
                continue;  // a free cell
            }
            cells.byKind[static_cast<std::size_t>(kind)].push_back({x, y});
            // Leads arrive here as Terminals, so they are in the coil's list too.
            if (kind == ChargeKind::Winding || kind == ChargeKind::Terminals) cells.coil.push_back({x, y});
        }
    }
    return cells;
}
