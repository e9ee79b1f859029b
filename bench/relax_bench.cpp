#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>

#include "dialogue/coil_model.h"
#include "grid/electrodes.h"
#include "grid/field_grid.h"
#include "grid/gauss_contour.h"
#include "grid/scaling.h"
#include "solver/fast_relax.h"
#include "solver/relax.h"

namespace {

// The worked example as the dialogue leaves it, in inches: a 4.5 by 20 inch secondary 12 inches above the floor
// under a toroid of 12 inches by 4, a flat primary of 8 to 24 inches at 10 to 14 inches, in a room 96 inches high
// with its walls 60 inches from the axis.
CoilModel WorkedExample(float gridSize) {
    CoilModel c{};
    c.Acc = gridSize;
    c.MultD = 3;
    c.Mult = 1;
    c.Bare = 0;
    c.Ceil = 96;
    c.Wall = 60;
    const double acc = c.Acc;
    c.AcF = std::sqrt(acc * acc / c.Ceil / c.Wall);
    c.PriH = 10;
    c.PriD0 = 8;
    c.PriD = 24;
    c.PriH1 = 14;
    c.SecB = 12;
    c.SecD = 4.5f;
    c.SecL = 20;
    c.SecInd = 0.025f;
    c.TermH = 32;  // on top of the winding
    c.TermR = 2;
    c.TermD = 12;
    c.TermH2 = 32;
    c.TermV = 1;
    c.Qstr = 1;
    return c;
}

struct Room {
    CoilModel cells;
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
    room.cells = ScaleToGrid(WorkedExample(static_cast<float>(gridSize)));
    room.grid = MakeFieldGrid(room.cells.Wall, room.cells.Ceil);
    PaintElectrodes(room.cells, room.grid);
    MarkGaussContour(room.cells, room.grid);
    FastRelaxSweeps(room.grid, room.cells.Wall, room.cells.Ceil, 1000, RelaxThreads());
    const double Wall = room.cells.Wall;
    const double Ceil = room.cells.Ceil;
    room.updatesPerSweep = (Wall - 1) * (Ceil - 1) + (Ceil - 1);
    return rooms.emplace(gridSize, std::move(room)).first->second;
}

std::map<int, double> literalRates;
std::map<int, double> singleThreadRates;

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
    if (literalRates.count(gridSize) != 0) state.counters["vs_literal"] = rate / literalRates[gridSize];
    if (threads > 1 && singleThreadRates.count(gridSize) != 0)
        state.counters["vs_1_thread"] = rate / singleThreadRates[gridSize];
    state.counters["threads"] = pool.LatestThreads();
}

}  // namespace

int main(int argc, char** argv) {
    // Two seconds or more of each, so that a moment's load from other programs weighs little.
    const unsigned all = RelaxThreads();
    auto timed = [](benchmark::internal::Benchmark* b) { b->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2); };
    for (int gridSize : {200, 300, 500, 1000, 2000}) {
        const std::string size = std::to_string(gridSize);
        timed(benchmark::RegisterBenchmark(("Literal/" + size).c_str(), Literal, gridSize));
        timed(benchmark::RegisterBenchmark(("Fast/" + size + "/1_thread").c_str(), Fast, gridSize, 1u,
                                           RelaxInstructions::Widest));
        // What the fused correction gains: the same thread with the vector division.
        timed(benchmark::RegisterBenchmark(("Fast/" + size + "/1_thread_divide").c_str(), Fast, gridSize, 1u,
                                           RelaxInstructions::AvxDivide));
        if (all > 1)
            timed(benchmark::RegisterBenchmark(("Fast/" + size + "/" + std::to_string(all) + "_threads").c_str(), Fast,
                                               gridSize, all, RelaxInstructions::Widest));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
