#include "grid/room.h"

#include <utility>

#include "grid/gauss_contour.h"

ElectrodeLayout LayOutRoom(const CoilCells& cells) {
    return LayOutElectrodes(cells, GridCells(cells.Wall), GridCells(cells.Ceil));
}

Room PaintRoom(const CoilCells& cells, ElectrodeLayout layout) {
    Room room;
    room.layout = std::move(layout);
    room.grid = MakeFieldGrid(cells.Wall, cells.Ceil);
    room.Lfac = PaintElectrodes(room.layout, room.grid);
    MarkGaussContour(cells, room.grid);
    return room;
}
