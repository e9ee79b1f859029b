#include "field/surface_field.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// The potential at a point of the room (in cells) by bilinear interpolation, the half-plane mirrored at the
// axis; NAN where one of the four cells is a conductor.
double PotentialAt(const FieldGrid& grid, const ConvergedField& field, double x, double y) {
    x = std::fabs(x);
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    if (grid.p(x0, y0) > 0 || grid.p(x0 + 1, y0) > 0 || grid.p(x0, y0 + 1) > 0 || grid.p(x0 + 1, y0 + 1) > 0) return NAN;
    const double fx = x - x0;
    const double fy = y - y0;
    return (1 - fx) * ((1 - fy) * field.a(x0, y0) + fy * field.a(x0, y0 + 1)) +
           fx * ((1 - fy) * field.a(x0 + 1, y0) + fy * field.a(x0 + 1, y0 + 1));
}

// Within kJointCells of a joint; the point's column taken as its distance from the axis, where the mirrored half
// of the room meets the painted one.
bool NearAJoint(const std::vector<JointCell>& joints, double X, double Y) {
    return std::any_of(joints.begin(), joints.end(), [&](const JointCell& joint) {
        return std::hypot(std::fabs(X) - joint.x, Y - joint.y) < kJointCells;
    });
}

}  // namespace

SurfaceField LargestSurfaceField(const FieldGrid& grid, const ConvergedField& field, const TubeShape& shape,
                                 const std::vector<JointCell>& joints, int Wall, int Ceil) {
    const double R = shape.centreRadius;
    const double r = shape.cordRadius;
    // The outline's angles: the whole tube, or its outer half from the bottom (-pi/2) to the top (pi/2).
    const double from = shape.innerSide ? -std::numbers::pi : -std::numbers::pi / 2;
    const double to = shape.innerSide ? std::numbers::pi : std::numbers::pi / 2;
    const double step = kSampleArcCells / r;
    struct Point {
        double angle, field, radius, height;
        bool nearAJoint;
    };
    std::vector<Point> profile;
    for (double t = from + step / 2; t < to; t += step) {
        const double c = std::cos(t);
        const double s = std::sin(t);
        const double X = R + r * c;
        const double Y = shape.centreHeight + r * s;
        // The surface's mean curvature there, the sum of its principal curvatures: the cord's 1 / r and the
        // turn's cos t / X (a sphere: 2 / r).
        const double curvature = 1 / r + (X > 0 ? c / X : 1 / r);
        // Least squares of V = A - E g(d) over the points d out along the normal, with
        // g(d) = d / (1 + curvature d / 2): Laplace's equation near a smooth conductor, V'' = -curvature V', to
        // second order in d (exact for a sphere), A free for where the staircase's surface lies.
        double n = 0, sg = 0, sgg = 0, sv = 0, sgv = 0;
        bool inside = true;  // every point in the room and clear of conductors
        for (double d = kNearestCells; d <= kFarthestCells + 1e-9; d += kSampleArcCells) {
            const double x = X + d * c;
            const double y = Y + d * s;
            if (std::fabs(x) + 1 > Wall || y < 0 || y + 1 > Ceil) {
                inside = false;
                break;
            }
            const double g = d / std::max(0.5, 1 + curvature * d / 2);
            const double v = PotentialAt(grid, field, x, y);
            if (std::isnan(v)) {
                inside = false;
                break;
            }
            n += 1;
            sg += g;
            sgg += g * g;
            sv += v;
            sgv += g * v;
        }
        if (!inside) continue;
        const double E = -(n * sgv - sg * sv) / (n * sgg - sg * sg);
        profile.push_back({t, E, X, Y, NearAJoint(joints, X, Y)});
    }
    // A terminal of a few cells may have no point clear of a joint: its cells cannot tell the joint from the rest,
    // and every point stays, as on a terminal that nothing meets.
    if (std::any_of(profile.begin(), profile.end(), [](const Point& p) { return !p.nearAJoint; }))
        std::erase_if(profile, [](const Point& p) { return p.nearAJoint; });
    SurfaceField largest;
    const double half = kSmoothingDegrees * std::numbers::pi / 180;
    for (const Point& p : profile) {
        double sum = 0;
        int n = 0;
        for (const Point& q : profile) {
            const double apart =
                shape.innerSide ? std::remainder(q.angle - p.angle, 2 * std::numbers::pi) : q.angle - p.angle;
            if (std::fabs(apart) <= half) {
                sum += q.field;
                ++n;
            }
        }
        const double E = sum / n;
        if (E > largest.field) largest = {E, p.angle, p.radius, p.height};
    }
    return largest;
}
