// The whole pass of a run, as the driver does it: the sweeps, the charge, the pass line and the tables written
// while the next pass relaxes, on the worked example at grid sizes 300, 500 and 1000; its parts one by one; the
// same pass with the literal sweeps and the tables written in turn, to set the whole pass against; and the
// numbers of the tables formatted by printf, by std::to_chars and by the program.
#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <random>
#include <utility>
#include <string>
#include <unistd.h>
#include <vector>

#include "worked_example.h"
#include "core/coil_cells.h"
#include "core/pass_state.h"
#include "core/threads.h"
#include "field/stress.h"
#include "grid/electrodes.h"
#include "grid/field_grid.h"
#include "grid/gauss_contour.h"
#include "grid/scaling.h"
#include "report/grid_dumps.h"
#include "report/pass_report.h"
#include "report/pass_tables.h"
#include "report/row_formatters.h"
#include "report/run_folder.h"
#include "report/table_text.h"
#include "solver/charge.h"
#include "solver/kernel_choice.h"
#include "solver/literal_sweep.h"

namespace {

// The files go to a folder of their own under the temporary folder, as a run's go to its working folder, and the
// console lines go nowhere, as if to a terminal nobody reads; the benchmark's report keeps stdout.
struct InTemporaryFolder {
    InTemporaryFolder() : previous(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tcfreq-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        folder = pattern;
        std::filesystem::current_path(folder);
        std::FILE* header = std::fopen("output.txt", "w");
        if (header != nullptr) std::fclose(header);
        std::fflush(stdout);
        console = dup(1);
        const int nowhere = open("/dev/null", O_WRONLY);
        dup2(nowhere, 1);
        close(nowhere);
    }
    ~InTemporaryFolder() {
        std::fflush(stdout);
        dup2(console, 1);
        close(console);
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path previous;
    std::filesystem::path folder;
    int console = -1;
};

// The threads of a run on this machine, shared as the driver shares them (run/driver.cpp).
unsigned TableThreadsHere() { return TableThreads(UsableCores()); }
unsigned KernelThreadsHere() { return KernelThreadsBesideTables(UsableCores()); }

void Report(RunFolder& folder, const PassRoom& room, PassState& pass) {
    pass.count = pass.count + pass.CountInc;
    pass.Take(PassResults(CoilCharge(room.grid, room.charged, room.cells), room.cells, room.Lfac, pass.Cap1));
    ReportPass(folder, pass);
    pass.Cap1 = pass.Cap;
}

std::map<int, double> literalPassSeconds;

// The pass of the literal build: 1000 literal sweeps (timed over 10, as their rate does not depend on how many),
// the charge and report, the tables written in turn on one thread.
void LiteralPass(benchmark::State& state, int gridSize) {
    PassRoom room = MakeRoom(gridSize);
    const InTemporaryFolder here;
    RunFolder folder;
    RowFormatters alone(0);
    PassState pass;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        RelaxSweeps(room.grid, room.cells.Wall, room.cells.Ceil, 10);
        const auto swept = std::chrono::steady_clock::now();
        Report(folder, room, pass);
        pass.StressMax = DumpPassTables(folder.Tables(), room.grid, room.cells, alone);
        const auto end = std::chrono::steady_clock::now();
        const double pass = 100 * std::chrono::duration<double>(swept - start).count() +
                            std::chrono::duration<double>(end - swept).count();
        state.SetIterationTime(pass);
        seconds += pass;
    }
    literalPassSeconds[gridSize] = seconds / static_cast<double>(state.iterations());
}

void WholePass(benchmark::State& state, int gridSize, unsigned kernelThreads, unsigned tableThreads) {
    PassRoom room = MakeRoom(gridSize);
    const InTemporaryFolder here;
    RunFolder folder;
    PassState pass;
    Relaxer relaxer(RelaxKernel::Fast, kernelThreads);
    PassTables tables(folder.Tables(), room.cells, tableThreads);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        relaxer.Relax(room.grid, room.cells.Wall, room.cells.Ceil, pass.CountInc);
        pass.StressMax = tables.Finish();
        Report(folder, room, pass);
        tables.Begin(room.grid);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    tables.Finish();
    state.counters["cells"] = static_cast<double>(room.grid.xsize) * room.grid.ysize;
    if (literalPassSeconds.count(gridSize) != 0)
        state.counters["vs_literal"] =
            literalPassSeconds[gridSize] / (seconds / static_cast<double>(state.iterations()));
}

// The parts of a pass, each on its own.
void Sweeps(benchmark::State& state, int gridSize) {
    PassRoom room = MakeRoom(gridSize);
    Relaxer relaxer(RelaxKernel::Fast, KernelThreadsHere());
    for (auto _ : state) relaxer.Relax(room.grid, room.cells.Wall, room.cells.Ceil, 1000);
    state.counters["threads"] = KernelThreadsHere();
}

void ChargeAndLine(benchmark::State& state, int gridSize) {
    PassRoom room = MakeRoom(gridSize);
    Relaxer(RelaxKernel::Fast).Relax(room.grid, room.cells.Wall, room.cells.Ceil, 1000);
    const InTemporaryFolder here;
    RunFolder folder;
    PassState pass;
    for (auto _ : state) Report(folder, room, pass);
}

// The three tables to disk, on the run's threads for them, waited for.
void Tables(benchmark::State& state, int gridSize) {
    PassRoom room = MakeRoom(gridSize);
    Relaxer(RelaxKernel::Fast).Relax(room.grid, room.cells.Wall, room.cells.Ceil, 1000);
    const InTemporaryFolder here;
    RunFolder folder;
    PassTables tables(folder.Tables(), room.cells, std::max(1u, TableThreadsHere()));
    for (auto _ : state) {
        tables.Begin(room.grid);
        tables.Finish();
    }
    state.counters["threads"] = std::max(1u, TableThreadsHere());
}

// The text of the two tables alone, on one thread, thrown away.
void Formatting(benchmark::State& state, int gridSize) {
    PassRoom room = MakeRoom(gridSize);
    Relaxer(RelaxKernel::Fast).Relax(room.grid, room.cells.Wall, room.cells.Ceil, 1000);
    const int Wall = static_cast<int>(room.cells.Wall);
    const int Ceil = static_cast<int>(room.cells.Ceil);
    TableLine line;
    for (auto _ : state) {
        for (int y = Ceil; y >= 0; --y) {
            line.clear();
            for (int x = Wall; x >= 0; --x) line.Fixed(room.grid.a(x, y));
            for (int x = 1; x <= Wall; ++x) line.Fixed(room.grid.a(x, y));
            benchmark::DoNotOptimize(line.data());
        }
    }
    state.counters["numbers_per_s"] =
        benchmark::Counter(static_cast<double>((2 * Wall + 1) * (Ceil + 1)), benchmark::Counter::kIsIterationInvariantRate);
}

// Numbers like a table's, as "%lf " writes them: potentials of one volt and less, stresses of a few volts.
std::vector<double> TableNumbers() {
    std::mt19937_64 random(5);
    std::uniform_real_distribution<float> potential(0, 1);
    std::vector<double> values;
    for (int i = 0; i < 4096; ++i) values.push_back(potential(random) * (i % 2 == 0 ? 1.0 : 0.17));
    return values;
}

template <class Put>
void FixedText(benchmark::State& state, Put put) {
    const std::vector<double> values = TableNumbers();
    char text[kMostNumberChars];
    for (auto _ : state)
        for (const double v : values) benchmark::DoNotOptimize(put(text, v));
    state.counters["numbers_per_s"] =
        benchmark::Counter(static_cast<double>(values.size()), benchmark::Counter::kIsIterationInvariantRate);
}

const bool registered = [] {
    benchmark::RegisterBenchmark("FixedText/printf", FixedText<char* (*)(char*, double)>, [](char* out, double v) {
        return out + std::snprintf(out, kMostNumberChars, "%lf ", v);
    });
    benchmark::RegisterBenchmark("FixedText/to_chars", FixedText<char* (*)(char*, double)>, [](char* out, double v) {
        char* end = std::to_chars(out, out + kMostNumberChars, v, std::chars_format::fixed, 6).ptr;
        *end = ' ';
        return end + 1;
    });
    benchmark::RegisterBenchmark("FixedText/program", FixedText<char* (*)(char*, double)>, PutFixed);
    for (int gridSize : {300, 500, 1000}) {
        const std::string size = std::to_string(gridSize);
        benchmark::RegisterBenchmark(("LiteralPass/" + size).c_str(), LiteralPass, gridSize)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(gridSize >= 1000 ? 3 : 10);
        benchmark::RegisterBenchmark(("WholePass/" + size).c_str(), WholePass, gridSize, KernelThreadsHere(),
                                     TableThreadsHere())
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2);
        // Other shares of the processors between the kernel and the tables, to set the driver's against.
        const unsigned cores = UsableCores();
        for (const auto& [kernel, tables] : {std::pair{cores, 1u}, std::pair{cores, 0u}, std::pair{cores - 1, 1u}}) {
            if (kernel < 1 || (kernel == KernelThreadsHere() && tables == TableThreadsHere())) continue;
            benchmark::RegisterBenchmark(("WholePassShared/" + size + "/kernel_" + std::to_string(kernel) +
                                          "_tables_" + std::to_string(tables))
                                             .c_str(),
                                         WholePass, gridSize, kernel, tables)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->MinTime(2);
        }
        benchmark::RegisterBenchmark(("PassPart/" + size + "/sweeps").c_str(), Sweeps, gridSize)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1);
        benchmark::RegisterBenchmark(("PassPart/" + size + "/charge_and_line").c_str(), ChargeAndLine, gridSize)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("PassPart/" + size + "/tables").c_str(), Tables, gridSize)
            ->UseRealTime()  // the calling thread only waits
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1);
        benchmark::RegisterBenchmark(("PassPart/" + size + "/formatting_1_thread").c_str(), Formatting, gridSize)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
