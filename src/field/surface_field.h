#pragma once

#include <vector>

#include "grid/converged_field.h"
#include "grid/field_grid.h"

// The field on a terminal's surface, from the converged field around it. The potential step from a staircase
// surface to the first free cell misses the smooth surface's field (by 8 % above a sphere of 25 cells' radius),
// and the stress tables' mean step to the four neighbours is about half the field along an axis. The charge on
// the terminal's cells over the smooth surface's area gets the mean right, but a step's corner holds far more
// than its share: under a window of 8 cells of arc it still wanders by 5 % along a sphere's surface. A few cells
// out the steps have faded, and the potential along the smooth surface's normal follows Laplace's equation near
// a smooth conductor: V(d) = A - E d / (1 + kappa d / 2) to second order in d (exact for a sphere), kappa the
// surface's mean curvature, E the field at the surface, A free for where the staircase's surface lies. E is
// fitted by least squares to the potential (interpolated bilinearly) from kNearestCells to kFarthestCells out.
// Even there the staircase leaves a ripple of a few percent along the surface, tens of degrees long (the steps
// lie inside the sphere along its diagonals, outside it near its axes), so the field is averaged over
// kSmoothingDegrees either side, which lowers a toroid's smooth peak by well under 1 %. Against an isolated
// sphere's V / R the largest field so found is 4.2 %, 1.6 % and 1.5 % high at 10, 20 and 40 cells' radius.
//
// Where the winding or a lead meets the terminal, the fit's few cells out reach beside the other conductor, whose
// own potential (the winding's falls away below its top) the smooth surface's expansion knows nothing of; at a
// coarse grid those cells span much of the terminal. A sphere of 10 cells' radius resting on the winding's top edge
// so finds its largest field beside the joint, 15 % above the sphere's largest, where a fine grid finds the field
// there 29 % below it (the joint is a corner that the field avoids). The surface's points within kJointCells of a
// joint are therefore left out of the profile, of its average and of its largest value, unless no point is
// further from one (a terminal of a few cells, whose cells cannot tell the joint from the rest).

// A sphere (centre radius 0) or a toroid as painted: the tube's centre and its cord radius, in cells; `innerSide`
// where its outline has its side towards the axis (else the outline is the tube's outer half).
struct TubeShape {
    double centreRadius;
    double centreHeight;
    double cordRadius;
    bool innerSide;
};

struct SurfaceField {
    double field = 0;  // in the top voltage's unit per cell
    double angle = 0;  // where, about the tube's centre, radians: 0 outwards, pi/2 up
    double radius = 0; // that point of the smooth surface, in cells
    double height = 0;
};

inline constexpr double kNearestCells = 3;
inline constexpr double kFarthestCells = 8;
// A joint disturbs the fit as far as the fit looks out.
inline constexpr double kJointCells = kFarthestCells;

// A cell (column, row) where another conductor meets the terminal.
struct JointCell {
    int x;
    int y;
};
// The surface's points are looked at every kSampleArcCells cells of arc, and along the normal in the same steps.
inline constexpr double kSampleArcCells = 0.5;
// The field's average about each point, in degrees of the tube's angle either side.
inline constexpr double kSmoothingDegrees = 12;

// The largest field along the terminal's outline, in the room of columns 0 .. Wall and rows 0 .. Ceil of the
// converged field of `grid`; points whose normal meets a conductor (another, or the terminal's own spoke and lead)
// or leaves the room within kFarthestCells are left out, and so are points within kJointCells of one of `joints`
// where any point lies further from them.
SurfaceField LargestSurfaceField(const FieldGrid& grid, const ConvergedField& field, const TubeShape& shape,
                                 const std::vector<JointCell>& joints, int Wall, int Ceil);
