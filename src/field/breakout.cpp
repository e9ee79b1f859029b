#include "field/breakout.h"

#include <string>

#include "core/run_stopped.h"
#include "core/units.h"
#include "field/air_breakdown.h"
#include "field/surface_field.h"
#include "grid/electrodes.h"

namespace {

TerminalBreakout OneTerminal(const FieldGrid& grid, const ConvergedField& field, const CoilCells& coil,
                             const char* name, float H, float R, float D) {
    const TubeShape shape{D / 2.0, H, R, PaintsInnerSide(R, D)};
    const SurfaceField surface =
        LargestSurfaceField(grid, field, shape, static_cast<int>(coil.Wall), static_cast<int>(coil.Ceil));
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
    if (coil.TermR > 0) terminals.push_back(OneTerminal(grid, field, coil, "first", coil.TermH, coil.TermR, coil.TermD));
    if (coil.TermR2 > 0)
        terminals.push_back(OneTerminal(grid, field, coil, "second", coil.TermH2, coil.TermR2, coil.TermD2));
    return terminals;
}
