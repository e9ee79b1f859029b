#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "core/coil_cells.h"
#include "grid/electrodes.h"

// The kinds of cell that carry charge: the four kinds of conductor and the room's boundary (floor, wall and
// ceiling), which holds the charge that the room's earthed sides take up.
enum class ChargeKind { Winding, Terminals, Primary, StrikeRail, Room };
inline constexpr std::size_t kChargeKinds = 5;

struct CellAt {
    int x;
    int y;
};

// The charged cells of the room of columns 0 .. Wall and rows 0 .. Ceil, column by column from the axis out and
// each column from the floor up, the order in which their charges are summed. A cell belongs to the conductor
// that painted it last; the boundary cells that no conductor painted belong to the room.
struct ChargeCells {
    std::vector<CellAt> coil;  // the winding's and the terminals' cells together
    std::array<std::vector<CellAt>, kChargeKinds> byKind;

    const std::vector<CellAt>& Of(ChargeKind kind) const { return byKind[static_cast<std::size_t>(kind)]; }
};

ChargeCells SortChargeCells(const ElectrodeLayout& layout, const CoilCells& coil, int xsize, int ysize);
