#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "grid/field_grid.h"
#include "solver/literal_sweep.h"

// The cells each half column of the relaxed region relaxes, as stretches between the fixed ones. Half column
// (x, parity) holds the rows 2i + parity of column x; a stretch is its elements begin .. end - 1, every one of
// them a cell that RelaxedKind lets relax, in rows 1 .. yEnd - 1. Both solvers relax exactly these cells, and
// their kernels store to them without looking.
struct Stretch {
    int begin;
    int end;
};

class FreeStretches {
public:
    // Columns 0 .. xEnd - 1 and rows 1 .. yEnd - 1 of the grid; the storage of an earlier room is reused.
    void Find(const FieldGrid& grid, int xEnd, int yEnd) {
        stretches_.clear();
        first_.assign(2 * static_cast<std::size_t>(xEnd) + 1, 0);
        for (int x = 0; x < xEnd; ++x) {
            for (int parity = 0; parity < 2; ++parity) {
                bool open = false;
                for (int y = parity; y < yEnd; y += 2) {
                    const bool relaxed = y >= 1 && RelaxedKind(grid.p(x, y));
                    if (relaxed && !open) stretches_.push_back({y >> 1, 0});
                    if (!relaxed && open) stretches_.back().end = y >> 1;
                    open = relaxed;
                }
                if (open) stretches_.back().end = ((yEnd - 1 - parity) >> 1) + 1;
                first_[Slot(x, parity) + 1] = stretches_.size();
            }
        }
    }

    std::span<const Stretch> Of(int x, int parity) const {
        return {stretches_.data() + first_[Slot(x, parity)], stretches_.data() + first_[Slot(x, parity) + 1]};
    }

    // The relaxed cells of column x, and how many stretches they lie in.
    std::int64_t Cells(int x) const {
        std::int64_t cells = 0;
        for (int parity = 0; parity < 2; ++parity)
            for (const Stretch& s : Of(x, parity)) cells += s.end - s.begin;
        return cells;
    }
    std::int64_t Count(int x) const {
        return static_cast<std::int64_t>(first_[Slot(x, 1) + 1] - first_[Slot(x, 0)]);
    }

private:
    static std::size_t Slot(int x, int parity) {
        return 2 * static_cast<std::size_t>(x) + static_cast<std::size_t>(parity);
    }

    std::vector<Stretch> stretches_;
    std::vector<std::size_t> first_;
};
