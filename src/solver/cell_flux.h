#pragma once

// The weights of the five-point equations in their symmetric form: the interior equation of column x times 4x, the
// axis equation times 1/8, so that each difference is weighted by the radius of the face it crosses (x + 1/2
// outwards, x - 1/2 inwards, x up and down; on the axis 1/2 outwards and 1/8 up and down). The coupling across
// columns x and x + 1 is x + 1/2 from either side.
struct FaceWeights {
    double east;
    double west;
    double northSouth;
};
inline FaceWeights FaceWeightsOf(int x) {
    return {x == 0 ? 0.5 : x + 0.5, x - 0.5, x == 0 ? 0.125 : static_cast<double>(x)};
}

// The flux out of cell (x, y) into its neighbours inside the room of columns 0 .. Wall and rows 0 .. Ceil, in
// volts times the weights: at a free cell 0 once the field is solved, at a conductor its charge over 2 pi eps0 h.
// The terms in this order.
template <class Field>
double CellFlux(const Field& field, int x, int y, int Wall, int Ceil) {
    const double u = field.a(x, y);
    const FaceWeights w = FaceWeightsOf(x);
    double r = 0;
    if (x + 1 <= Wall) r = r + w.east * (u - static_cast<double>(field.a(x + 1, y)));
    if (x - 1 >= 0) r = r + w.west * (u - static_cast<double>(field.a(x - 1, y)));
    if (y + 1 <= Ceil) r = r + w.northSouth * (u - static_cast<double>(field.a(x, y + 1)));
    if (y - 1 >= 0) r = r + w.northSouth * (u - static_cast<double>(field.a(x, y - 1)));
    return r;
}
