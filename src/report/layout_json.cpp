/*
 * Lists the grid cells of the conductors and of the Gauss ring as JSON coordinate pairs. One
 * sweep, row by row, appends each cell to its painter's list or to the ring's; the lists are then
 * closed and joined into the object.
 */
#include "report/layout_json.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "report/json_text.h"

namespace {

// The JSON keys of the conductors, by ConductorKind.
constexpr std::array<const char*, kConductorKinds> kConductorNames = {"winding", "terminals", "leads", "primary",
                                                                      "strike-rail"};

// An opened list is just "[", so a size above 1 means a pair is already there. The caller adds the
// closing bracket.
void AddCell(std::string& list, int x, int y) {
    list += (list.size() > 1 ? ", [" : "[") + std::to_string(x) + ", " + std::to_string(y) + "]";
}

}  // namespace

std::string LayoutObject(const ElectrodeLayout& layout, const FieldGrid& grid, const CoilCells& cells,
                         const std::string& indent) {
    const std::vector<std::int8_t> painter = LastPainters(layout, grid.xsize, grid.ysize);
    std::array<std::string, kConductorKinds> conductors;
    conductors.fill("[");
    std::string ring = "[";
    // Wall and Ceil are themselves part of the room, hence the + 1; the grid's size caps both
    // counts, so Wall 40 on a grid 30 wide gives 30 columns.
    const int columns = std::min(grid.xsize, static_cast<int>(cells.Wall) + 1);
    const int rows = std::min(grid.ysize, static_cast<int>(cells.Ceil) + 1);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            // The painter is asked first, so a painted cell never enters the ring. Its kind also
            // indexes kConductorNames, whose order must match.
            if (const std::int8_t kind = painter[grid.Index(x, y)]; kind != kNoPainter)
                AddCell(conductors[static_cast<std::size_t>(kind)], x, y);
            else if (grid.p(x, y) == -1)
                AddCell(ring, x, y);
        }
    }
    const std::string inner = indent + "  ";
    std::string object = "{\n" + inner + "\"conductors\": {\n";
    for (std::size_t kind = 0; kind < conductors.size(); ++kind)
        object += inner + "  " + json::Quoted(kConductorNames[kind]) + ": " + conductors[kind] + "]" +
                  (kind + 1 < conductors.size() ? ",\n" : "\n");
    object += inner + "},\n";
    object += inner + "\"gauss_ring\": " + ring + "],\n";
    std::string cut = "[";
    for (const std::string& conductor : layout.cut) cut += (cut.size() > 1 ? ", " : "") + json::Quoted(conductor);
    object += inner + "\"cut\": " + cut + "]\n";
    return object + indent + "}";
}
