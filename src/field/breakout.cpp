#include "field/breakout.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/run_stopped.h"
#include "core/units.h"
#include "field/air_breakdown.h"
#include "field/surface_field.h"
#include "grid/electrodes.h"

namespace {

// Where the winding, a lead or the other terminal meets this terminal's outline: each of their cells on or beside
// (one of the eight neighbours of) a cell the terminal painted within a cell of its smooth surface. The terminal's
// other cells, its spoke and its centre, are its own and no joint; nor do the earthed primary and strike rail
// meet a terminal in an arrangement that can be computed.
std::vector<JointCell> Joints(const ElectrodeLayout& layout, const std::string& terminal, const TubeShape& shape) {
    // The outline's cells, sorted: a few per cell of its length, where a grid of flags would cost a byte a cell.
    std::vector<std::pair<int, int>> outline;
    for (const PaintedCell& cell : layout.cells) {
        const double fromCentre = std::hypot(cell.x - shape.centreRadius, cell.y - shape.centreHeight);
        if (cell.conductor == terminal && std::fabs(fromCentre - shape.cordRadius) <= 1)
            outline.emplace_back(cell.x, cell.y);
    }
    std::sort(outline.begin(), outline.end());
    std::vector<JointCell> joints;
    for (const PaintedCell& cell : layout.cells) {
        const bool atTheTop = cell.kind == ConductorKind::Winding || cell.kind == ConductorKind::Leads ||
                              (cell.kind == ConductorKind::Terminals && cell.conductor != terminal);
        if (!atTheTop) continue;
        bool meets = false;
        for (int x = cell.x - 1; x <= cell.x + 1; ++x)
            for (int y = cell.y - 1; y <= cell.y + 1; ++y)
                meets = meets || std::binary_search(outline.begin(), outline.end(), std::pair{x, y});
        if (meets) joints.push_back({cell.x, cell.y});
    }
    return joints;
}

TerminalBreakout OneTerminal(const FieldGrid& grid, const ConvergedField& field, const CoilCells& coil,
                             const ElectrodeLayout& layout, const char* name, float H, float R, float D) {
    const TubeShape shape{D / 2.0, H, R, PaintsInnerSide(R, D)};
    const std::vector<JointCell> joints = Joints(layout, std::string(name) + " terminal", shape);
    const SurfaceField surface =
        LargestSurfaceField(grid, field, shape, joints, static_cast<int>(coil.Wall), static_cast<int>(coil.Ceil));
    // No point of the outline with a clear normal (the room's edge or another conductor within a few cells of all
    // of it): no field to give, and no breakout voltage but a division by 0.
    if (!(surface.field > 0))
        throw RunStopped(std::string("the ") + name + " terminal's surface field cannot be found: along every point " +
                         "of its outline the room's edge or another conductor lies within " +
                         std::to_string(static_cast<int>(kFarthestCells)) + " cells; give it more room or a larger " +
                         "grid size");
    // Cells to the answers' unit (AcF cells a unit), to inches (Mult a unit), to centimetres.
    const double cmPerCell = CmPerCell(coil);
    TerminalBreakout b;
    b.terminal = name;
    b.cordRadius = R / coil.AcF;
    b.cordRadiusCells = R;
    const double perVolt = surface.field / coil.TermV;  // per cell
    b.fieldPerUnit = perVolt * coil.AcF;
    b.fieldKVPerCmPerKV = perVolt / cmPerCell;
    b.angleDegrees = surface.angle * 180 / std::numbers::pi;
    b.radius = surface.radius / coil.AcF;
    b.height = surface.height / coil.AcF;
    // A toroid's surface is curved like its cord's cylinder (the turn's radius is far larger): the cylinder's law
    // with the cord radius; a sphere has its own.
    b.onsetKVPerCm = D > 0 ? PeekCylinderOnsetKilovoltsPerCm(R * cmPerCell) : PeekSphereOnsetKilovoltsPerCm(R * cmPerCell);
    b.onsetTopKV = b.onsetKVPerCm / b.fieldKVPerCmPerKV;
    return b;
}

}  // namespace

std::vector<TerminalBreakout> Breakout(const FieldGrid& grid, const ConvergedField& field, const CoilCells& coil) {
    std::vector<TerminalBreakout> terminals;
    if (coil.Bare) return terminals;
    // The conductors as painted on this grid, for where they meet the terminals.
    const ElectrodeLayout layout = LayOutElectrodes(coil, grid.xsize, grid.ysize);
    if (coil.TermR > 0)
        terminals.push_back(OneTerminal(grid, field, coil, layout, "first", coil.TermH, coil.TermR, coil.TermD));
    if (coil.TermR2 > 0)
        terminals.push_back(OneTerminal(grid, field, coil, layout, "second", coil.TermH2, coil.TermR2, coil.TermD2));
    return terminals;
}
