#include "solver/room_dissection.h"

#include <algorithm>

namespace {

// Pieces of this many cells or fewer are not cut again: their dense blocks cost less than more, smaller ones.
constexpr long kLeafCells = 16;

struct Piece {
    int x0, x1, y0, y1;  // the rectangle whose cut (or whole piece, for a last one) this supernode is
    int cx0, cx1, cy0, cy1;  // the cells of its columns: the cut line, or the whole piece
};

struct Dissector {
    int roomX0, roomX1, roomY0, roomY1;
    const std::function<std::int64_t(int, int)>& unknown;
    std::vector<std::int64_t> order;
    std::vector<Piece> pieces;           // by supernode
    std::vector<std::int64_t> firstColumn;  // by supernode
    std::vector<std::int64_t> parent;

    // Appends the free cells of a rectangle to the order; how many.
    std::int64_t Cells(int x0, int x1, int y0, int y1) {
        const auto before = static_cast<std::int64_t>(order.size());
        for (int x = x0; x < x1; ++x)
            for (int y = y0; y < y1; ++y)
                if (const std::int64_t u = unknown(x, y); u >= 0) order.push_back(u);
        return static_cast<std::int64_t>(order.size()) - before;
    }

    // Orders a piece and lists in `roots` the supernodes of its tree that still want a parent: its cut's, or, where
    // the cut holds no free cell, those of its halves.
    void Dissect(int x0, int x1, int y0, int y1, std::vector<std::int64_t>& roots) {
        const int width = x1 - x0;
        const int height = y1 - y0;
        if (width <= 0 || height <= 0) return;
        Piece piece{x0, x1, y0, y1, x0, x1, y0, y1};
        std::vector<std::int64_t> below;
        if (static_cast<long>(width) * height > kLeafCells) {
            if (width >= height) {
                const int cut = x0 + width / 2;
                Dissect(x0, cut, y0, y1, below);
                Dissect(cut + 1, x1, y0, y1, below);
                piece.cx0 = cut;
                piece.cx1 = cut + 1;
            } else {
                const int cut = y0 + height / 2;
                Dissect(x0, x1, y0, cut, below);
                Dissect(x0, x1, cut + 1, y1, below);
                piece.cy0 = cut;
                piece.cy1 = cut + 1;
            }
        }
        const auto before = static_cast<std::int64_t>(order.size());
        if (Cells(piece.cx0, piece.cx1, piece.cy0, piece.cy1) == 0) {
            roots.insert(roots.end(), below.begin(), below.end());
            return;
        }
        const auto s = static_cast<std::int64_t>(pieces.size());
        for (const std::int64_t b : below) parent[static_cast<std::size_t>(b)] = s;
        pieces.push_back(piece);
        firstColumn.push_back(before);
        parent.push_back(-1);
        roots.push_back(s);
    }
};

}  // namespace

RoomDissection DissectRoom(int x0, int x1, int y0, int y1, const std::function<std::int64_t(int, int)>& unknown) {
    Dissector d{x0, x1, y0, y1, unknown, {}, {}, {}, {}};
    std::vector<std::int64_t> roots;
    d.Dissect(x0, x1, y0, y1, roots);
    RoomDissection result;
    SupernodalShape& shape = result.shape;
    const auto n = static_cast<std::int64_t>(d.order.size());
    const auto nsuper = d.pieces.size();
    shape.n = n;
    shape.first = std::move(d.firstColumn);
    shape.first.push_back(n);
    shape.parent = std::move(d.parent);

    // Each supernode's rows: its columns, then the free cells just outside its rectangle, by their place in the
    // order (all of them on later cuts).
    std::vector<std::int64_t> place(static_cast<std::size_t>(n));
    for (std::int64_t k = 0; k < n; ++k) place[static_cast<std::size_t>(d.order[static_cast<std::size_t>(k)])] = k;
    const auto PlaceOf = [&](int x, int y) {
        if (x < x0 || x >= x1 || y < y0 || y >= y1) return std::int64_t{-1};
        const std::int64_t u = unknown(x, y);
        return u < 0 ? u : place[static_cast<std::size_t>(u)];
    };
    shape.rowStart.assign(1, 0);
    shape.valueStart.assign(1, 0);
    std::vector<std::int64_t> around;
    for (std::size_t s = 0; s < nsuper; ++s) {
        const Piece& p = d.pieces[s];
        for (std::int64_t k = shape.first[s]; k < shape.first[s + 1]; ++k) shape.rows.push_back(k);
        around.clear();
        for (int y = p.y0; y < p.y1; ++y)
            for (const int x : {p.x0 - 1, p.x1})
                if (const std::int64_t k = PlaceOf(x, y); k >= 0) around.push_back(k);
        for (int x = p.x0; x < p.x1; ++x)
            for (const int y : {p.y0 - 1, p.y1})
                if (const std::int64_t k = PlaceOf(x, y); k >= 0) around.push_back(k);
        std::sort(around.begin(), around.end());
        shape.rows.insert(shape.rows.end(), around.begin(), around.end());
        const std::int64_t columns = shape.first[s + 1] - shape.first[s];
        const auto rows = static_cast<std::int64_t>(shape.rows.size()) - shape.rowStart.back();
        shape.rowStart.push_back(static_cast<std::int64_t>(shape.rows.size()));
        shape.valueStart.push_back(shape.valueStart.back() + rows * columns);
    }
    result.order = std::move(d.order);
    return result;
}
