#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>

#include "worked_example.h"
#include "core/coil_cells.h"
#include "grid/electrodes.h"
#include "grid/field_grid.h"
#include "grid/gauss_contour.h"
#include "grid/scaling.h"
#include "solver/converged_solve.h"
#include "core/threads.h"
#include "solver/literal_sweep.h"
#include "solver/relax_pool.h"

namespace {

struct Room {
    CoilCells cells;
    FieldGrid grid;
    double updatesPerSweep;
};

// The painted grid of the worked example at a grid size, after a first pass, so that every kernel is timed on
// potentials like those of a run's later passes.
Room& PaintedRoom(int gridSize) {
    static std::map<int, Room> rooms;
    auto found = rooms.find(gridSize);
    if (found != rooms.end()) return found->second;
    Room room;
    room.cells = ScaleToGrid(WorkedExampleAnswers(static_cast<float>(gridSize)));
    room.grid = MakeFieldGrid(room.cells.Wall, room.cells.Ceil);
    PaintElectrodes(LayOutElectrodes(room.cells, room.grid.xsize, room.grid.ysize), room.grid);
    MarkGaussContour(room.cells, room.grid);
    FastRelaxSweeps(room.grid, room.cells.Wall, room.cells.Ceil, 1000, UsableCores());
    const double Wall = room.cells.Wall;
    const double Ceil = room.cells.Ceil;
    room.updatesPerSweep = (Wall - 1) * (Ceil - 1) + (Ceil - 1);
    return rooms.emplace(gridSize, std::move(room)).first->second;
}

std::map<int, double> literalRates;
std::map<int, double> singleThreadRates;
std::map<int, double> fastRates;

template <class Relax>
double TimeSweeps(benchmark::State& state, Room& room, int sweeps, Relax relax) {
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        relax(room, sweeps);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        seconds += elapsed.count();
    }
    const double rate = room.updatesPerSweep * sweeps * static_cast<double>(state.iterations()) / seconds;
    state.counters["updates_per_s"] = rate;
    state.counters["sweeps_per_s"] = rate / room.updatesPerSweep;
    state.counters["sweeps"] = sweeps;
    return rate;
}

// The literal kernel's rate does not depend on how many sweeps are timed together, so a few will do.
void Literal(benchmark::State& state, int gridSize) {
    Room& room = PaintedRoom(gridSize);
    literalRates[gridSize] = TimeSweeps(state, room, 10, [](Room& r, int sweeps) {
        for (int k = 0; k < sweeps; ++k) RelaxSweep(r.grid, r.cells.Wall, r.cells.Ceil);
    });
}

// The fast kernel is timed on the program's own batch of 1000 sweeps: its steps fill up and drain at the start
// and end of every batch, and that belongs in the figure. Its pool of threads is made once, as the program does.
void Fast(benchmark::State& state, int gridSize, unsigned threads, RelaxInstructions instructions) {
    Room& room = PaintedRoom(gridSize);
    RelaxPool pool(threads, instructions);
    // A run's first passes settle how many threads the machine rewards; time the passes after them.
    for (int pass = 0; pass < (threads > 1 ? 8 : 0); ++pass)
        pool.Relax(room.grid, room.cells.Wall, room.cells.Ceil, 1000);
    const double rate = TimeSweeps(state, room, 1000, [&pool](Room& r, int sweeps) {
        pool.Relax(r.grid, r.cells.Wall, r.cells.Ceil, sweeps);
    });
    const bool widest = instructions == RelaxInstructions::Widest;
    if (threads == 1 && widest) singleThreadRates[gridSize] = rate;
    if (threads == UsableCores() && widest) fastRates[gridSize] = rate;
    if (literalRates.count(gridSize) != 0) state.counters["vs_literal"] = rate / literalRates[gridSize];
    if (threads > 1 && singleThreadRates.count(gridSize) != 0)
        state.counters["vs_1_thread"] = rate / singleThreadRates[gridSize];
    state.counters["threads"] = pool.LatestThreads();
}

// The converged solve's red-black sweeps in double precision, timed over a fixed number of them from the painted
// room (the report after the last one ends the solve), beside the run's kernel on all threads.
void Converged(benchmark::State& state, int gridSize, unsigned threads) {
    Room& room = PaintedRoom(gridSize);
    FieldGrid painted = MakeFieldGrid(room.cells.Wall, room.cells.Ceil);
    PaintElectrodes(LayOutElectrodes(room.cells, painted.xsize, painted.ysize), painted);
    MarkGaussContour(room.cells, painted);
    constexpr int kSweeps = 500;
    ConvergedSettings settings;
    settings.threads = threads;
    settings.reportEvery = kSweeps;
    settings.tolerance = 0;
    const double rate = TimeSweeps(state, room, kSweeps, [&](Room& r, int) {
        ConvergedField field(painted);
        ConvergedSolve(painted, r.cells.Wall, r.cells.Ceil, field, settings,
                       [](const ConvergedProgress&, const ConvergedField&) { return true; });
        benchmark::DoNotOptimize(field.a(1, 1));
    });
    if (fastRates.count(gridSize) != 0) state.counters["vs_fast"] = rate / fastRates[gridSize];
    state.counters["threads"] = threads;
}

}  // namespace

int main(int argc, char** argv) {
    // Two seconds or more of each, so that a moment's load from other programs weighs little.
    const unsigned all = UsableCores();
    auto timed = [](benchmark::internal::Benchmark* b) { b->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2); };
    for (int gridSize : {200, 300, 500, 1000, 2000}) {
        const std::string size = std::to_string(gridSize);
        timed(benchmark::RegisterBenchmark(("Literal/" + size).c_str(), Literal, gridSize));
        timed(benchmark::RegisterBenchmark(("Fast/" + size + "/1_thread").c_str(), Fast, gridSize, 1u,
                                           RelaxInstructions::Widest));
        if (all > 1)
            timed(benchmark::RegisterBenchmark(("Fast/" + size + "/" + std::to_string(all) + "_threads").c_str(), Fast,
                                               gridSize, all, RelaxInstructions::Widest));
        timed(benchmark::RegisterBenchmark(("Converged/" + size + "/" + std::to_string(all) + "_threads").c_str(),
                                           Converged, gridSize, all));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
