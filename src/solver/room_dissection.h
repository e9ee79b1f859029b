#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "solver/supernodal_shape.h"

// An elimination order for the five-point equations of a rectangle of cells, by nested dissection, and the shape
// of its Cholesky factor, both read off the rectangle: it is cut across its longer side by a line of cells, each
// half ordered the same way before the line's own cells, down to pieces of a few cells. A line of the five-point
// stencil parts the cells on either side of it, so eliminating a piece fills only among its own cells and the
// cells around its edge, all of them on the lines of earlier cuts: each cut line (and each last piece) is a
// supernode whose rows are its own cells and the free cells just outside its rectangle, and its parent is the
// cut of the rectangle it lies in. Held cells take no part: where they part a piece, its block keeps a few zeros.
// The two halves of a cut are independent of each other, so the tree is balanced and its subtrees can be factored
// side by side.
struct RoomDissection {
    std::vector<std::int64_t> order;  // the unknowns, in the order they are eliminated
    SupernodalShape shape;            // in that order
};

// `unknown(x, y)` gives the unknown's number of cell (x, y) of [x0, x1) by [y0, y1), or -1 where it is held; every
// unknown of the rectangle is listed once.
RoomDissection DissectRoom(int x0, int x1, int y0, int y1, const std::function<std::int64_t(int x, int y)>& unknown);
