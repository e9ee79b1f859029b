// The modes' K = 40 solves of the worked example, two ways: the room factored once and solved directly for the
// excitations in blocks (what --modes does), and the converged solve run once for each excitation on all the
// machine's cores, which would need no factor in memory. Both end with the same capacitance matrix; the factor
// and the eigenproblem are timed apart as well, and the whole of the modes' solves against the converged solve of
// the same room.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "converged_timing.h"
#include "worked_example.h"
#include "core/threads.h"
#include "grid/converged_field.h"
#include "modes/capacitance_matrix.h"
#include "modes/coil_modes.h"
#include "modes/excitations.h"
#include "solver/cell_flux.h"
#include "solver/charge.h"
#include "solver/charge_settling.h"
#include "solver/converged_solve.h"
#include "solver/direct_solve.h"

namespace {

constexpr int kSegments = 40;

// The capacitance matrix from one converged solve an excitation, over 2 pi eps0 h as CapacitanceMatrix's is
// before its scale: the same sums. Each solve stops as --converged stops: once two reports running, 1000 sweeps
// apart, find the excitation's own charge (its diagonal element) the same to 1e-12 of itself.
std::vector<double> ConvergedCapacitance(const PassRoom& room, const Excitations& e) {
    const int K = e.segments;
    const std::size_t n = e.cells.size();
    FieldGrid painted = room.grid;
    ConvergedSettings settings;
    settings.threads = UsableCores();
    std::vector<double> C(static_cast<std::size_t>(K) * static_cast<std::size_t>(K));
    for (int j = 1; j <= K; ++j) {
        std::fill(painted.potential.begin(), painted.potential.end(), 0.0f);
        for (std::size_t c = 0; c < n; ++c) painted.a(e.cells[c].x, e.cells[c].y) = static_cast<float>(e.At(j, c));
        ConvergedField field(painted);
        for (std::size_t c = 0; c < n; ++c) field.a(e.cells[c].x, e.cells[c].y) = e.At(j, c);
        const auto element = [&](const ConvergedField& now, int i) {
            double sum = 0;
            for (std::size_t c = 0; c < n; ++c)
                sum = sum + e.At(i, c) * CellFlux(now, e.cells[c].x, e.cells[c].y, static_cast<int>(room.cells.Wall),
                                                  static_cast<int>(room.cells.Ceil));
            return sum;
        };
        double previous = NAN;
        int settled = 0;
        ConvergedSolve(painted, room.cells.Wall, room.cells.Ceil, field, settings,
                       [&](const ConvergedProgress&, const ConvergedField& now) {
                           const double own = element(now, j);
                           settled = std::fabs(own - previous) <= 1e-12 * std::fabs(own) ? settled + 1 : 0;
                           previous = own;
                           return settled == 2;
                       });
        for (int i = 1; i <= K; ++i)
            C[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(K) + static_cast<std::size_t>(j - 1)] =
                element(field, i);
    }
    return C;
}

void ModesFactor(benchmark::State& state) {
    const PassRoom room = MakeRoom(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const FactoredRoom factored(room.grid, room.cells.Wall, room.cells.Ceil, UsableCores());
        benchmark::DoNotOptimize(factored.FactorEntries());
        state.counters["factor_nonzeros"] = factored.FactorEntries();
        state.counters["unknowns"] = static_cast<double>(factored.Unknowns());
    }
}

void ModesSolvesDirect(benchmark::State& state) {
    const PassRoom room = MakeRoom(static_cast<int>(state.range(0)));
    const Excitations e = MakeExcitations(room.charged, room.cells, SegmentsFor(kSegments, room.charged, room.cells));
    for (auto _ : state) {
        const FactoredRoom factored(room.grid, room.cells.Wall, room.cells.Ceil, UsableCores());
        benchmark::DoNotOptimize(CapacitanceMatrix(factored, room.grid, room.cells, e));
    }
}

void ModesSolvesConverged(benchmark::State& state) {
    const PassRoom room = MakeRoom(static_cast<int>(state.range(0)));
    const Excitations e = MakeExcitations(room.charged, room.cells, SegmentsFor(kSegments, room.charged, room.cells));
    for (auto _ : state) benchmark::DoNotOptimize(ConvergedCapacitance(room, e));
}

void ModesEigenproblem(benchmark::State& state) {
    const PassRoom room = MakeRoom(300);
    const int K = static_cast<int>(state.range(0));
    const FactoredRoom factored(room.grid, room.cells.Wall, room.cells.Ceil, UsableCores());
    const std::vector<double> C =
        CapacitanceMatrix(factored, room.grid, room.cells, MakeExcitations(room.charged, room.cells, K));
    const CoilAnswers answers = WorkedExampleAnswers(300);
    for (auto _ : state)
        benchmark::DoNotOptimize(SolveCoilModes(C, WindingInductanceMatrix(answers, K), K, SecIndHenries(answers)));
}

// The modes' solves against the converged solve of the same room, as the two runs make them: the converged solve
// on all usable cores from the painted room to its stop (the coil's charge settled as --converged settles it); the
// modes from the factor, the painted room solved directly, the 40 excitations and the eigenproblem. The ratio of
// the two times is the counter `modes_vs_converged`; the painting, the header and the tables, the same in both
// runs, are left out. Peak memory is the process's: measure it with whole runs.
void ModesAgainstConverged(benchmark::State& state) {
    const PassRoom room = MakeRoom(static_cast<int>(state.range(0)));
    const CoilAnswers answers = WorkedExampleAnswers(static_cast<float>(state.range(0)));
    using Clock = std::chrono::steady_clock;
    double converged = 0;
    double modes = 0;
    for (auto _ : state) {
        converged += ConvergedSolveSeconds(room);
        const auto between = Clock::now();
        {
            const FactoredRoom factored(room.grid, room.cells.Wall, room.cells.Ceil, UsableCores());
            ConvergedField field(room.grid);
            factored.Solve(field);
            const int K = SegmentsFor(kSegments, room.charged, room.cells);
            const std::vector<double> C =
                CapacitanceMatrix(factored, room.grid, room.cells, MakeExcitations(room.charged, room.cells, K));
            benchmark::DoNotOptimize(SolveCoilModes(C, WindingInductanceMatrix(answers, K), K, SecIndHenries(answers)));
        }
        const auto end = Clock::now();
        modes += std::chrono::duration<double>(end - between).count();
        state.SetIterationTime(std::chrono::duration<double>(end - between).count());
    }
    state.counters["converged_s"] = converged / static_cast<double>(state.iterations());
    state.counters["modes_s"] = modes / static_cast<double>(state.iterations());
    state.counters["modes_vs_converged"] = modes / converged;
}

}  // namespace

BENCHMARK(ModesAgainstConverged)
    ->Arg(700)
    ->Arg(1000)
    ->Arg(1400)
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(ModesFactor)->Arg(300)->Arg(700)->Arg(1000)->Arg(1400)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(ModesSolvesDirect)->Arg(300)->Arg(700)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(ModesSolvesConverged)->Arg(300)->Arg(700)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ModesEigenproblem)->Arg(40)->Unit(benchmark::kMillisecond);
