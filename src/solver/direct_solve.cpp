#include "solver/direct_solve.h"

#include <cholmod.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "core/run_stopped.h"
#include "solver/room_equations.h"

namespace {

[[noreturn]] void Stop(const cholmod_common& common) {
    if (common.status == CHOLMOD_OUT_OF_MEMORY || common.status == CHOLMOD_TOO_LARGE) throw std::bad_alloc();
    // Every room holds earthed sides, so its matrix is positive definite; a factor that finds otherwise has met
    // potentials that are not numbers.
    throw RunStopped("the room's equations could not be factored (CHOLMOD status " + std::to_string(common.status) +
                     "): check the sizes and the top voltage");
}

// Every call of the library is checked: a null result, a false return or a failing status stops the run.
template <class T>
T* Checked(T* result, const cholmod_common& common) {
    if (result == nullptr || common.status < CHOLMOD_OK || common.status == CHOLMOD_NOT_POSDEF) Stop(common);
    return result;
}
void Checked(int ok, const cholmod_common& common) {
    if (!ok || common.status < CHOLMOD_OK || common.status == CHOLMOD_NOT_POSDEF) Stop(common);
}

// One library context a thread: its status and workspace are its own.
struct Context {
    cholmod_common common{};
    Context() {
        cholmod_l_start(&common);
        common.print = 0;  // the program reports the failures itself
    }
    ~Context() { cholmod_l_finish(&common); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
};

// A dense block of the library's, freed with its context.
struct Dense {
    Context& context;
    cholmod_dense* d;
    Dense(Context& c, std::size_t rows, std::size_t columns)
        : context(c), d(Checked(cholmod_l_allocate_dense(rows, columns, rows, CHOLMOD_REAL, &c.common), c.common)) {}
    ~Dense() { cholmod_l_free_dense(&d, &context.common); }
    Dense(const Dense&) = delete;
    Dense& operator=(const Dense&) = delete;
    double* Values() const { return static_cast<double*>(d->x); }
};

}  // namespace

namespace {

// The library's memory from the program's own allocator, so that memory running out inside the library is the
// same event as anywhere else in the run. Each block carries its size before it, for realloc.
constexpr std::size_t kBlockHeader = 16;  // keeps the blocks as aligned as operator new's

void* LibraryMalloc(std::size_t size) {
    if (size > std::numeric_limits<std::size_t>::max() - kBlockHeader) return nullptr;
    try {
        auto* block = static_cast<unsigned char*>(::operator new(size + kBlockHeader));
        std::memcpy(block, &size, sizeof size);
        return block + kBlockHeader;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void LibraryFree(void* memory) {
    if (memory != nullptr) ::operator delete(static_cast<unsigned char*>(memory) - kBlockHeader);
}

void* LibraryCalloc(std::size_t count, std::size_t size) {
    if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) return nullptr;
    void* memory = LibraryMalloc(count * size);
    if (memory != nullptr) std::memset(memory, 0, count * size);
    return memory;
}

void* LibraryRealloc(void* old, std::size_t size) {
    if (old == nullptr) return LibraryMalloc(size);
    void* memory = LibraryMalloc(size);
    if (memory == nullptr) return nullptr;  // the old block stays, as realloc leaves it
    std::size_t oldSize = 0;
    std::memcpy(&oldSize, static_cast<unsigned char*>(old) - kBlockHeader, sizeof oldSize);
    std::memcpy(memory, old, std::min(oldSize, size));
    LibraryFree(old);
    return memory;
}

}  // namespace

void KeepTheSolversLibrariesToOneThread() {
    // CHOLMOD's OpenMP regions would start threads of their own, and the OpenMP runtime ends the process when the
    // system refuses one. With no level of parallel regions active, each runs on the calling thread alone.
    using SetLevels = void (*)(int);
    if (auto* set = reinterpret_cast<SetLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"))) set(0);
}

void TakeTheFactorsLibraryIn() {
    // Once, before the library's first block: a block must be freed by the allocator that gave it.
    static const bool taken = [] {
        SuiteSparse_config.malloc_func = LibraryMalloc;
        SuiteSparse_config.calloc_func = LibraryCalloc;
        SuiteSparse_config.realloc_func = LibraryRealloc;
        SuiteSparse_config.free_func = LibraryFree;
        return true;
    }();
    (void)taken;
    KeepTheSolversLibrariesToOneThread();
}

struct FactoredRoom::Factor {
    explicit Factor(const FieldGrid& grid, float Wall, float Ceil) : equations(grid, Wall, Ceil) {}
    RoomEquations equations;
    Context context;
    cholmod_factor* L = nullptr;

    ~Factor() {
        if (L != nullptr) cholmod_l_free_factor(&L, &context.common);
    }

    // The factor's row of each unknown: the library factors the matrix with its rows and columns reordered.
    std::int64_t Row(std::int64_t unknown) const { return rowOf[static_cast<std::size_t>(unknown)]; }
    std::vector<std::int64_t> rowOf;

    // Block `y` (n by its columns) holds right-hand sides in the factor's order; solved in place.
    void SolveInPlace(Context& c, cholmod_dense* y) const {
        Dense E(c, static_cast<std::size_t>(y->ncol) * L->maxesize, 1);
        Checked(cholmod_l_super_lsolve(L, y, E.d, &c.common), c.common);
        Checked(cholmod_l_super_ltsolve(L, y, E.d, &c.common), c.common);
    }
};

FactoredRoom::FactoredRoom(const FieldGrid& grid, float Wall, float Ceil) {
    TakeTheFactorsLibraryIn();
    factor_ = std::make_unique<Factor>(grid, Wall, Ceil);
    Factor& f = *factor_;
    cholmod_common& common = f.context.common;
    const std::int64_t n = f.equations.Unknowns();
    if (n == 0) return;

    struct Sparse {
        cholmod_common& common;
        cholmod_sparse* A;
        ~Sparse() { cholmod_l_free_sparse(&A, &common); }
    } A{common, Checked(cholmod_l_allocate_sparse(static_cast<std::size_t>(n), static_cast<std::size_t>(n),
                                                  static_cast<std::size_t>(f.equations.LowerEntriesBound()), 1, 1,
                                                  -1, CHOLMOD_REAL, &common),
                        common)};
    static_assert(sizeof(SuiteSparse_long) == sizeof(std::int64_t));
    f.equations.LowerTriangle(static_cast<std::int64_t*>(A.A->p), static_cast<std::int64_t*>(A.A->i),
                              static_cast<double*>(A.A->x));
    common.nmethods = 1;
    // Minimum degree: on the rooms of grid size 700 it fills the factor a quarter more than nested dissection,
    // but orders in a fifth of the time, and ordering, factoring and the solves of the modes take less in all.
    common.method[0].ordering = CHOLMOD_AMD;
    common.postorder = 1;
    // Supernodal always (the library would factor a small room simplicially): its solves work in place.
    common.supernodal = CHOLMOD_SUPERNODAL;
    f.L = Checked(cholmod_l_analyze(A.A, &common), common);
    Checked(cholmod_l_factorize(A.A, f.L, &common), common);
    if (!f.L->is_super || !f.L->is_ll) throw RunStopped("the room's equations were factored in an unexpected form");
    f.rowOf.resize(static_cast<std::size_t>(n));
    const auto* perm = static_cast<const SuiteSparse_long*>(f.L->Perm);
    for (std::int64_t k = 0; k < n; ++k) f.rowOf[static_cast<std::size_t>(perm[k])] = k;
}

FactoredRoom::~FactoredRoom() = default;

bool FactoredRoom::IsFree(int x, int y) const { return factor_->equations.Free(x, y); }

std::int64_t FactoredRoom::Unknowns() const { return factor_->equations.Unknowns(); }

double FactoredRoom::FactorEntries() const { return factor_->context.common.lnz; }

void FactoredRoom::Solve(ConvergedField& field) const {
    const Factor& f = *factor_;
    const std::int64_t n = f.equations.Unknowns();
    if (n == 0) return;
    Context c;
    Dense Y(c, static_cast<std::size_t>(n), 1);
    double* y = Y.Values();
    for (std::int64_t u = 0; u < n; ++u) y[f.Row(u)] = f.equations.HeldSum(u, field);
    f.SolveInPlace(c, Y.d);
    for (std::int64_t u = 0; u < n; ++u) field.a(f.equations.X(u), f.equations.Y(u)) = y[f.Row(u)];
}

std::vector<double> FactoredRoom::SolveAt(const HeldSets& sets, std::span<const CellAt> at,
                                          const std::function<void(int)>& solved) const {
    const Factor& f = *factor_;
    const std::size_t n = static_cast<std::size_t>(f.equations.Unknowns());
    const std::size_t held = sets.cells.size();
    std::vector<double> result(static_cast<std::size_t>(sets.count) * at.size(), 0.0);
    if (n == 0 || sets.count <= 0) return result;

    std::vector<RoomEquations::Pull> pulls = f.equations.PullsOf(sets.cells);
    for (RoomEquations::Pull& pull : pulls) pull.at = f.Row(pull.at);
    std::vector<std::int64_t> wantedRow(at.size());
    for (std::size_t a = 0; a < at.size(); ++a) {
        if (!f.equations.Free(at[a].x, at[a].y)) throw RunStopped("a solved potential was asked of a held cell");
        wantedRow[a] = f.Row(f.equations.At(at[a].x, at[a].y));
    }

    // One block at a time, on the calling thread: the single-threaded OpenBLAS beneath CHOLMOD shares its
    // buffers between calls, and two blocks solved side by side on two threads were measured to spoil each other.
    Context c;
    Dense Y(c, n, static_cast<std::size_t>(std::min(kSetsPerBlock, sets.count)));
    for (int first = 0; first < sets.count; first += kSetsPerBlock) {
        const int width = std::min(kSetsPerBlock, sets.count - first);
        Y.d->ncol = static_cast<std::size_t>(width);  // the last block may be narrower: its columns come first
        double* y = Y.Values();
        std::fill(y, y + n * static_cast<std::size_t>(width), 0.0);
        for (int k = 0; k < width; ++k) {
            const double* potential = sets.potential.data() + static_cast<std::size_t>(first + k) * held;
            double* column = y + static_cast<std::size_t>(k) * n;
            for (const RoomEquations::Pull& pull : pulls) column[pull.at] = pull.Sum(potential);
        }
        f.SolveInPlace(c, Y.d);
        for (int k = 0; k < width; ++k) {
            const double* column = y + static_cast<std::size_t>(k) * n;
            double* out = result.data() + static_cast<std::size_t>(first + k) * at.size();
            for (std::size_t a = 0; a < at.size(); ++a) out[a] = column[wantedRow[a]];
        }
        if (solved) solved(first + width);
    }
    return result;
}
