#include "solver/direct_solve.h"

#include <cholmod.h>

#include <new>
#include <string>
#include <vector>

#include "core/run_stopped.h"
#include "solver/cell_flux.h"
#include "solver/literal_sweep.h"

namespace {

// The neighbours of a cell in the order its column of the matrix lists them: below, above, inwards, outwards.
struct Neighbour {
    int dx;
    int dy;
};
constexpr Neighbour kNeighbours[4] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};

double WeightTowards(const FaceWeights& w, const Neighbour& n) {
    return n.dx > 0 ? w.east : n.dx < 0 ? w.west : w.northSouth;
}

void Check(const cholmod_common& common) {
    if (common.status == CHOLMOD_OUT_OF_MEMORY || common.status == CHOLMOD_TOO_LARGE) throw std::bad_alloc();
    // Every room holds earthed sides, so its matrix is positive definite; a factor that finds otherwise has met
    // potentials that are not numbers.
    if (common.status < CHOLMOD_OK || common.status == CHOLMOD_NOT_POSDEF)
        throw RunStopped("the room's equations could not be factored (CHOLMOD status " +
                         std::to_string(common.status) + "): check the sizes and the top voltage");
}

}  // namespace

struct FactoredRoom::Factor {
    int xEnd = 0;
    int yEnd = 0;
    int xsize = 0;
    int ysize = 0;
    std::vector<std::int64_t> unknown;  // by grid cell (FieldGrid::Index): the free cell's number, or -1
    std::vector<int> cellX;             // by unknown
    std::vector<int> cellY;
    cholmod_common common{};
    cholmod_factor* L = nullptr;

    std::int64_t At(int x, int y) const {
        return unknown[static_cast<std::size_t>(x) * static_cast<std::size_t>(ysize) + static_cast<std::size_t>(y)];
    }
    bool Free(int x, int y) const { return x >= 0 && x < xEnd && y >= 1 && y < yEnd && At(x, y) >= 0; }

    Factor() { cholmod_l_start(&common); }
    ~Factor() {
        if (L != nullptr) cholmod_l_free_factor(&L, &common);
        cholmod_l_finish(&common);
    }
};

FactoredRoom::FactoredRoom(const FieldGrid& grid, float Wall, float Ceil) : factor_(std::make_unique<Factor>()) {
    Factor& f = *factor_;
    f.xsize = grid.xsize;
    f.ysize = grid.ysize;
    f.yEnd = FirstNotBelow(Ceil, grid.ysize - 1);
    f.xEnd = FirstNotBelow(Wall, grid.xsize - 1);
    f.common.print = 0;  // the program reports the failures itself
    f.unknown.assign(grid.potential.size(), -1);
    std::int64_t n = 0;
    for (int x = 0; x < f.xEnd; ++x)
        for (int y = 1; y < f.yEnd; ++y)
            if (RelaxedKind(grid.p(x, y))) {
                f.unknown[grid.Index(x, y)] = n++;
                f.cellX.push_back(x);
                f.cellY.push_back(y);
            }
    if (n == 0) return;

    // The lower triangle, column by column: the diagonal (the sum of the cell's weights), then the free
    // neighbours numbered after it, above (the next number) before outwards (the next column).
    cholmod_sparse* A = cholmod_l_allocate_sparse(static_cast<std::size_t>(n), static_cast<std::size_t>(n),
                                                  static_cast<std::size_t>(3 * n), 1, 1, -1, CHOLMOD_REAL, &f.common);
    Check(f.common);
    auto* p = static_cast<SuiteSparse_long*>(A->p);
    auto* i = static_cast<SuiteSparse_long*>(A->i);
    auto* v = static_cast<double*>(A->x);
    SuiteSparse_long entries = 0;
    for (std::int64_t c = 0; c < n; ++c) {
        const int x = f.cellX[static_cast<std::size_t>(c)];
        const int y = f.cellY[static_cast<std::size_t>(c)];
        const FaceWeights w = FaceWeightsOf(x);
        p[c] = entries;
        i[entries] = c;
        v[entries++] = x == 0 ? w.east + 2 * w.northSouth : w.east + w.west + 2 * w.northSouth;
        if (f.Free(x, y + 1)) {
            i[entries] = f.At(x, y + 1);
            v[entries++] = -w.northSouth;
        }
        if (f.Free(x + 1, y)) {
            i[entries] = f.At(x + 1, y);
            v[entries++] = -w.east;
        }
    }
    p[n] = entries;
    f.common.nmethods = 1;
    // Minimum degree: on the rooms of grid size 700 it fills the factor a quarter more than nested dissection,
    // but orders in a fifth of the time, and ordering, factoring and the solves of the modes take less in all.
    f.common.method[0].ordering = CHOLMOD_AMD;
    f.common.postorder = 1;
    f.L = cholmod_l_analyze(A, &f.common);
    if (f.L == nullptr) {
        cholmod_l_free_sparse(&A, &f.common);
        throw std::bad_alloc();
    }
    cholmod_l_factorize(A, f.L, &f.common);
    cholmod_l_free_sparse(&A, &f.common);
    Check(f.common);
}

FactoredRoom::~FactoredRoom() = default;

std::int64_t FactoredRoom::Unknowns() const { return static_cast<std::int64_t>(factor_->cellX.size()); }

double FactoredRoom::FactorEntries() const { return factor_->common.lnz; }

void FactoredRoom::Solve(ConvergedField& field) const {
    ConvergedField* one[] = {&field};
    Solve(one);
}

void FactoredRoom::Solve(std::span<ConvergedField* const> fields) const {
    Factor& f = *factor_;
    const std::size_t n = f.cellX.size();
    if (n == 0 || fields.empty()) return;
    // The right-hand sides: the held neighbours of each free cell, each with its weight.
    cholmod_dense* B = cholmod_l_zeros(n, fields.size(), CHOLMOD_REAL, &f.common);
    Check(f.common);
    auto* b = static_cast<double*>(B->x);
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const ConvergedField& field = *fields[k];
        double* column = b + k * B->d;
        for (std::size_t c = 0; c < n; ++c) {
            const int x = f.cellX[c];
            const int y = f.cellY[c];
            const FaceWeights w = FaceWeightsOf(x);
            double sum = 0;
            for (const Neighbour& nb : kNeighbours) {
                const int nx = x + nb.dx;
                const int ny = y + nb.dy;
                if (nx < 0 || f.Free(nx, ny)) continue;
                sum = sum + WeightTowards(w, nb) * field.a(nx, ny);
            }
            column[c] = sum;
        }
    }
    cholmod_dense* X = cholmod_l_solve(CHOLMOD_A, f.L, B, &f.common);
    cholmod_l_free_dense(&B, &f.common);
    if (X == nullptr) throw std::bad_alloc();
    const auto* u = static_cast<const double*>(X->x);
    for (std::size_t k = 0; k < fields.size(); ++k) {
        ConvergedField& field = *fields[k];
        const double* column = u + k * X->d;
        for (std::size_t c = 0; c < n; ++c) field.a(f.cellX[c], f.cellY[c]) = column[c];
    }
    cholmod_l_free_dense(&X, &f.common);
}
