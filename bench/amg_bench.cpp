// The modes' solves by an iteration instead of the factor: hypre's BoomerAMG (algebraic multigrid) as the
// preconditioner of a conjugate gradient, on the same room's equations the direct solve factors (the program's own
// assembly, solver/room_equations.h), for the painted profile and the K = 40 excitations, each from a zero start
// to a relative residual that gives the capacitance matrix as the factor gives it. Timed in one process beside the
// direct solve (the factor, the painted room, the excitations) and the converged solve of the same room on all
// usable cores, with the largest difference of the two capacitance matrices. A measurement for choosing the
// method, not a path of the program.
//
// Debian's hypre is built with MPI and without OpenMP: in one process BoomerAMG runs on one core, and MPI is
// started here as a single process of its own (no launcher needed).
#include <HYPRE.h>
#include <HYPRE_parcsr_ls.h>
#include <benchmark/benchmark.h>
#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "converged_timing.h"
#include "core/threads.h"
#include "worked_example.h"
#include "grid/converged_field.h"
#include "modes/capacitance_matrix.h"
#include "modes/coil_modes.h"
#include "modes/excitations.h"
#include "solver/direct_solve.h"
#include "solver/room_equations.h"
#include "solver/room_solves.h"

namespace {

constexpr int kSegments = 40;

void Check(HYPRE_Int error, const char* what) {
    if (error == 0) return;
    char text[256];
    HYPRE_DescribeError(error, text);
    std::fprintf(stderr, "hypre: %s failed: %s\n", what, text);
    std::abort();
}

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The room's equations set up once for BoomerAMG-preconditioned conjugate gradients: the whole symmetric matrix
// (the lower triangle and its mirror) in hypre's distributed rows, all of them this process's, and the multigrid
// hierarchy built from it.
class AmgRoom final : public RoomSolves {
public:
    // The multigrid's settings, both for a two-dimensional diffusion problem with a symmetric smoother (as
    // conjugate gradients need), one V-cycle an iteration: hypre's classical ones (Falgout coarsening, classical
    // interpolation, symmetric hybrid Gauss-Seidel), or the lighter ones its authors suggest for large problems
    // (HMIS coarsening, extended+i interpolation of at most four elements a row, l1 symmetric Gauss-Seidel).
    enum class Settings { Classical, Light };

    // Only the first `setsSolved` of the sets asked for are solved (the others left at 0), to time the finest grids
    // within a few minutes.
    AmgRoom(const FieldGrid& grid, float Wall, float Ceil, double tolerance, Settings settings, int setsSolved)
        : equations_(grid, Wall, Ceil), setsSolved_(setsSolved) {
        const std::int64_t n64 = equations_.Unknowns();
        if (n64 > 0x7fffffff) std::abort();  // hypre's rows are ints in Debian's build
        n_ = static_cast<HYPRE_Int>(n64);
        const auto n = static_cast<std::size_t>(n_);
        std::vector<std::int64_t> start(n + 1);
        std::vector<std::int64_t> row(static_cast<std::size_t>(equations_.LowerEntriesBound()));
        std::vector<double> value(row.size());
        equations_.LowerTriangle(start.data(), row.data(), value.data());

        // Rows of the whole matrix: a column of the lower triangle is the row of the same number, and each entry
        // below the diagonal is mirrored into the row it names.
        std::vector<HYPRE_Int> count(n, 0);
        for (std::size_t c = 0; c < n; ++c)
            for (auto e = static_cast<std::size_t>(start[c]); e < static_cast<std::size_t>(start[c + 1]); ++e) {
                const auto r = static_cast<std::size_t>(row[e]);
                ++count[c];
                if (r != c) ++count[r];
            }
        std::vector<std::size_t> fill(n + 1, 0);  // each row's next place; its start at first
        std::partial_sum(count.begin(), count.end(), fill.begin() + 1);
        std::vector<HYPRE_BigInt> cols(fill.back());
        std::vector<double> values(cols.size());
        const auto Put = [&](std::size_t r, std::size_t c, double v) {
            cols[fill[r]] = static_cast<HYPRE_BigInt>(c);
            values[fill[r]++] = v;
        };
        for (std::size_t c = 0; c < n; ++c)
            for (auto e = static_cast<std::size_t>(start[c]); e < static_cast<std::size_t>(start[c + 1]); ++e) {
                const auto r = static_cast<std::size_t>(row[e]);
                Put(c, r, value[e]);
                if (r != c) Put(r, c, value[e]);
            }
        std::vector<HYPRE_BigInt> rows(static_cast<std::size_t>(n_));
        std::iota(rows.begin(), rows.end(), 0);
        Check(HYPRE_IJMatrixCreate(MPI_COMM_WORLD, 0, n_ - 1, 0, n_ - 1, &ij_), "IJMatrixCreate");
        Check(HYPRE_IJMatrixSetObjectType(ij_, HYPRE_PARCSR), "IJMatrixSetObjectType");
        Check(HYPRE_IJMatrixSetRowSizes(ij_, count.data()), "IJMatrixSetRowSizes");
        Check(HYPRE_IJMatrixInitialize(ij_), "IJMatrixInitialize");
        Check(HYPRE_IJMatrixSetValues(ij_, n_, count.data(), rows.data(), cols.data(), values.data()),
              "IJMatrixSetValues");
        Check(HYPRE_IJMatrixAssemble(ij_), "IJMatrixAssemble");
        Check(HYPRE_IJMatrixGetObject(ij_, reinterpret_cast<void**>(&A_)), "IJMatrixGetObject");
        Vector(b_, bIJ_);
        Vector(x_, xIJ_);

        Check(HYPRE_BoomerAMGCreate(&amg_), "BoomerAMGCreate");
        HYPRE_BoomerAMGSetPrintLevel(amg_, 0);
        if (settings == Settings::Classical) {
            HYPRE_BoomerAMGSetCoarsenType(amg_, 6);
            HYPRE_BoomerAMGSetRelaxType(amg_, 6);
        } else {
            HYPRE_BoomerAMGSetCoarsenType(amg_, 10);
            HYPRE_BoomerAMGSetInterpType(amg_, 6);
            HYPRE_BoomerAMGSetPMaxElmts(amg_, 4);
            HYPRE_BoomerAMGSetRelaxType(amg_, 8);
        }
        HYPRE_BoomerAMGSetNumSweeps(amg_, 1);
        HYPRE_BoomerAMGSetStrongThreshold(amg_, 0.25);
        HYPRE_BoomerAMGSetTol(amg_, 0.0);
        HYPRE_BoomerAMGSetMaxIter(amg_, 1);
        Check(HYPRE_ParCSRPCGCreate(MPI_COMM_WORLD, &pcg_), "ParCSRPCGCreate");
        HYPRE_PCGSetTol(pcg_, tolerance);
        HYPRE_PCGSetTwoNorm(pcg_, 1);
        HYPRE_PCGSetMaxIter(pcg_, 1000);
        HYPRE_PCGSetPrintLevel(pcg_, 0);
        HYPRE_PCGSetLogging(pcg_, 1);
        HYPRE_PCGSetPrecond(pcg_, reinterpret_cast<HYPRE_PtrToSolverFcn>(HYPRE_BoomerAMGSolve),
                            reinterpret_cast<HYPRE_PtrToSolverFcn>(HYPRE_BoomerAMGSetup), amg_);
        Check(HYPRE_ParCSRPCGSetup(pcg_, A_, b_, x_), "ParCSRPCGSetup");
    }
    ~AmgRoom() override {
        HYPRE_ParCSRPCGDestroy(pcg_);
        HYPRE_BoomerAMGDestroy(amg_);
        HYPRE_IJVectorDestroy(xIJ_);
        HYPRE_IJVectorDestroy(bIJ_);
        HYPRE_IJMatrixDestroy(ij_);
    }
    AmgRoom(const AmgRoom&) = delete;
    AmgRoom& operator=(const AmgRoom&) = delete;

    bool IsFree(int x, int y) const override { return equations_.Free(x, y); }

    // The painted room: its held cells at their potentials, its free cells solved.
    void Solve(ConvergedField& field) const {
        std::vector<double> rhs(static_cast<std::size_t>(n_));
        for (HYPRE_Int u = 0; u < n_; ++u) rhs[static_cast<std::size_t>(u)] = equations_.HeldSum(u, field);
        const std::vector<double> x = Solved(rhs);
        for (HYPRE_Int u = 0; u < n_; ++u) field.a(equations_.X(u), equations_.Y(u)) = x[static_cast<std::size_t>(u)];
    }

    std::vector<double> SolveAt(const HeldSets& sets, std::span<const CellAt> at,
                                const std::function<void(int)>& solved) const override {
        const std::size_t held = sets.cells.size();
        std::vector<double> result(static_cast<std::size_t>(sets.count) * at.size(), 0.0);
        const std::vector<RoomEquations::Pull> pulls = equations_.PullsOf(sets.cells);
        std::vector<double> rhs(static_cast<std::size_t>(n_));
        for (int j = 0; j < std::min(sets.count, setsSolved_); ++j) {
            std::fill(rhs.begin(), rhs.end(), 0.0);
            const double* potential = sets.potential.data() + static_cast<std::size_t>(j) * held;
            for (const RoomEquations::Pull& pull : pulls) rhs[static_cast<std::size_t>(pull.at)] = pull.Sum(potential);
            const std::vector<double> x = Solved(rhs);
            for (std::size_t a = 0; a < at.size(); ++a)
                result[static_cast<std::size_t>(j) * at.size() + a] =
                    x[static_cast<std::size_t>(equations_.At(at[a].x, at[a].y))];
            if (solved) solved(j + 1);
        }
        return result;
    }

    const std::vector<int>& Iterations() const { return iterations_; }  // of each solve so far

private:
    void Vector(HYPRE_ParVector& v, HYPRE_IJVector& ij) {
        Check(HYPRE_IJVectorCreate(MPI_COMM_WORLD, 0, n_ - 1, &ij), "IJVectorCreate");
        Check(HYPRE_IJVectorSetObjectType(ij, HYPRE_PARCSR), "IJVectorSetObjectType");
        Check(HYPRE_IJVectorInitialize(ij), "IJVectorInitialize");
        Check(HYPRE_IJVectorAssemble(ij), "IJVectorAssemble");
        Check(HYPRE_IJVectorGetObject(ij, reinterpret_cast<void**>(&v)), "IJVectorGetObject");
    }

    // One right-hand side (in the unknowns' order) solved from a zero start.
    std::vector<double> Solved(const std::vector<double>& rhs) const {
        std::vector<HYPRE_BigInt> index(static_cast<std::size_t>(n_));
        std::iota(index.begin(), index.end(), 0);
        std::vector<double> x(static_cast<std::size_t>(n_), 0.0);
        Check(HYPRE_IJVectorInitialize(bIJ_), "IJVectorInitialize");
        Check(HYPRE_IJVectorSetValues(bIJ_, n_, index.data(), rhs.data()), "IJVectorSetValues");
        Check(HYPRE_IJVectorAssemble(bIJ_), "IJVectorAssemble");
        Check(HYPRE_IJVectorInitialize(xIJ_), "IJVectorInitialize");
        Check(HYPRE_IJVectorSetValues(xIJ_, n_, index.data(), x.data()), "IJVectorSetValues");
        Check(HYPRE_IJVectorAssemble(xIJ_), "IJVectorAssemble");
        const HYPRE_Int error = HYPRE_ParCSRPCGSolve(pcg_, A_, b_, x_);
        if (error != 0 && !HYPRE_CheckError(error, HYPRE_ERROR_CONV)) Check(error, "ParCSRPCGSolve");
        HYPRE_ClearAllErrors();
        HYPRE_Int its = 0;
        HYPRE_PCGGetNumIterations(pcg_, &its);
        iterations_.push_back(its);
        Check(HYPRE_IJVectorGetValues(xIJ_, n_, index.data(), x.data()), "IJVectorGetValues");
        return x;
    }

    RoomEquations equations_;
    int setsSolved_;
    HYPRE_Int n_ = 0;
    HYPRE_IJMatrix ij_{};
    HYPRE_ParCSRMatrix A_{};
    HYPRE_IJVector bIJ_{};
    HYPRE_IJVector xIJ_{};
    HYPRE_ParVector b_{};
    HYPRE_ParVector x_{};
    HYPRE_Solver amg_{};
    HYPRE_Solver pcg_{};
    mutable std::vector<int> iterations_;
};

// The largest difference of two capacitance matrices (in their first `columns` columns) over the larger of the
// two diagonal elements the element couples (the off-diagonal elements far from the diagonal are small, and a
// relative difference of them says little); and the direct matrix's own asymmetry on the same scale, the rounding
// of the factor's solves.
double LargestDifference(const std::vector<double>& a, const std::vector<double>& b, int K, int columns) {
    const auto At = [K](int i, int j) { return static_cast<std::size_t>(i) * static_cast<std::size_t>(K) +
                                               static_cast<std::size_t>(j); };
    double largest = 0;
    for (int i = 0; i < K; ++i)
        for (int j = 0; j < columns; ++j)
            largest = std::max(largest, std::fabs(a[At(i, j)] - b[At(i, j)]) / std::max(a[At(i, i)], a[At(j, j)]));
    return largest;
}
double Asymmetry(const std::vector<double>& C, int K) {
    std::vector<double> transposed(C.size());
    for (int i = 0; i < K; ++i)
        for (int j = 0; j < K; ++j)
            transposed[static_cast<std::size_t>(j * K + i)] = C[static_cast<std::size_t>(i * K + j)];
    return LargestDifference(C, transposed, K, K);
}

// Arguments: the grid size, the relative residual's exponent (1e-8 as 8), the settings (0 classical, 1 light) and
// the excitations solved by the iteration: all 40, or the first few, when `amg_s` is the setup, the painted room
// and 40 excitations at the rate measured, and the matrices are compared in the columns solved.
void AmgModes(benchmark::State& state) {
    const int gridSize = static_cast<int>(state.range(0));
    const double tolerance = std::pow(10.0, -static_cast<double>(state.range(1)));
    const auto settings = state.range(2) == 0 ? AmgRoom::Settings::Classical : AmgRoom::Settings::Light;
    const int solvedByAmg = static_cast<int>(state.range(3));
    const PassRoom room = MakeRoom(gridSize);
    const CoilAnswers answers = WorkedExampleAnswers(static_cast<float>(gridSize));
    const int K = SegmentsFor(kSegments, room.charged, room.cells);
    const Excitations e = MakeExcitations(room.charged, room.cells, K);
    for (auto _ : state) {
        // The direct solve as --modes makes it: the factor, the painted room, the excitations.
        auto start = Clock::now();
        std::vector<double> direct;
        {
            const FactoredRoom factored(room.grid, room.cells.Wall, room.cells.Ceil, UsableCores());
            ConvergedField field(room.grid);
            factored.Solve(field);
            direct = CapacitanceMatrix(factored, room.grid, room.cells, e);
        }
        const double directSeconds = Since(start);

        const double convergedSeconds = ConvergedSolveSeconds(room);

        start = Clock::now();
        const AmgRoom amg(room.grid, room.cells.Wall, room.cells.Ceil, tolerance, settings, solvedByAmg);
        const double setupSeconds = Since(start);
        start = Clock::now();
        ConvergedField field(room.grid);
        amg.Solve(field);
        const std::vector<double> iterative = CapacitanceMatrix(amg, room.grid, room.cells, e);
        const int solved = std::min(K, solvedByAmg);
        const double perSolve = Since(start) / (solved + 1);
        const double solveSeconds = perSolve * (K + 1);

        if (solved == K) {
            const std::vector<double> L = WindingInductanceMatrix(answers, K);
            const double f1Direct = SolveCoilModes(direct, L, K, SecIndHenries(answers)).frequencies.at(0);
            const double f1Amg = SolveCoilModes(iterative, L, K, SecIndHenries(answers)).frequencies.at(0);
            state.counters["F1_difference"] = std::fabs(f1Amg - f1Direct) / f1Direct;
        }

        const std::vector<int>& its = amg.Iterations();
        state.counters["amg_setup_s"] = setupSeconds;
        state.counters["amg_solves_s"] = solveSeconds;
        state.counters["amg_per_solve_s"] = perSolve;
        state.counters["amg_s"] = setupSeconds + solveSeconds;
        state.counters["iterations_mean"] =
            static_cast<double>(std::accumulate(its.begin(), its.end(), 0)) / static_cast<double>(its.size());
        state.counters["iterations_max"] = *std::max_element(its.begin(), its.end());
        state.counters["direct_s"] = directSeconds;
        state.counters["converged_s"] = convergedSeconds;
        state.counters["amg_vs_direct"] = (setupSeconds + solveSeconds) / directSeconds;
        state.counters["amg_vs_converged"] = (setupSeconds + solveSeconds) / convergedSeconds;
        state.counters["C_difference"] = LargestDifference(direct, iterative, K, solved);
        state.counters["C_direct_asymmetry"] = Asymmetry(direct, K);
        state.SetIterationTime(setupSeconds + solveSeconds);
    }
}

BENCHMARK(AmgModes)
    ->ArgsProduct({{700, 1000, 1400}, {12}, {0}, {40}})
    ->Args({2000, 12, 0, 8})
    ->ArgsProduct({{700}, {8, 10, 14}, {0}, {40}})
    ->Args({700, 10, 1, 40})
    ->ArgNames({"grid", "tolerance_exponent", "light", "excitations"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    // MPI as one process started without a launcher (a singleton), which hypre's distributed matrices need.
    MPI_Init(&argc, &argv);
    HYPRE_Init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    HYPRE_Finalize();
    MPI_Finalize();
    return 0;
}
