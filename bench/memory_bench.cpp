// The memory a whole run of the worked example takes, measured: the built program run at grid sizes 1000 and 1500,
// relaxed until its second pass line (by then the first pass's tables have been written beside the grids and the
// kernel's copy) and converged to its end; and its modes (K = 40) to their end at grid sizes 1000 and 2000 and at
// the largest grid size this machine's memory check lets a modes run have, where the factor's growth, counted by a
// model, leaves the count the least margin. Each run's largest resident set stands beside the budget the memory
// check gives it. The figures depend on the machine (its cores, its allocator), so they are measured here rather
// than tested.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "grid/memory_limit.h"
#include "grid/run_memory.h"
#include "grid/scaling.h"
#include "worked_example.h"

namespace fs = std::filesystem;

namespace {

// The worked example's input.txt at the grid size, its comments left out.
std::string WorkedInput(int gridSize) {
    std::ifstream example(TCFREQ_SOURCE_DIR "/examples/worked-example/input.txt");
    std::string line, text;
    bool first = true;
    while (std::getline(example, line)) {
        if (!line.empty() && line[0] == '*') continue;
        text += (first ? std::to_string(gridSize) : line) + "\n";
        first = false;
    }
    return text;
}

// The program's largest resident set, in bytes, over a run in a scratch folder: to its end, or until its standard
// output holds `stopAfter`; and whether it ran to a successful end (or was stopped there).
struct RunPeak {
    double bytes = 0;
    bool ended = false;
};
RunPeak PeakBytes(int gridSize, RunKind kind, const std::string& stopAfter) {
    char pattern[] = "/tmp/tcfreq-memory-XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    std::ofstream(folder / "input.txt") << WorkedInput(gridSize);
    int out[2];
    if (pipe(out) != 0) std::abort();
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 2);
        dup2(out[1], 1);
        close(out[0]);
        if (kind == RunKind::Converged)
            execl(TCFREQ_BINARY, TCFREQ_BINARY, "--converged", "--no-wait", static_cast<char*>(nullptr));
        else if (kind == RunKind::Modes)
            execl(TCFREQ_BINARY, TCFREQ_BINARY, "--modes", "--no-wait", static_cast<char*>(nullptr));
        else
            execl(TCFREQ_BINARY, TCFREQ_BINARY, "--no-wait", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[65536];
    ssize_t n = 0;
    bool stopped = false;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
        if (!stopAfter.empty() && text.find(stopAfter) != std::string::npos) {
            kill(child, SIGKILL);
            stopped = true;
            break;
        }
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    fs::remove_all(folder);
    return {1024.0 * static_cast<double>(usage.ru_maxrss), stopped || (WIFEXITED(status) && WEXITSTATUS(status) == 0)};
}

void RunMemory(benchmark::State& state) {
    const int gridSize = static_cast<int>(state.range(0));
    const bool converged = state.range(1) != 0;
    const CoilCells cells = ScaleToGrid(WorkedExampleAnswers(static_cast<float>(gridSize)));
    const double budget = RunMemoryBytes(cells.Wall, cells.Ceil, converged ? RunKind::Converged : RunKind::Relaxed);
    double peak = 0;
    for (auto _ : state)
        peak = PeakBytes(gridSize, converged ? RunKind::Converged : RunKind::Relaxed, converged ? "" : "  2000   C=")
                   .bytes;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["budget_MB"] = budget / 1e6;
    state.counters["budget_over_peak"] = budget / peak;
}

double ModesBudget(int gridSize) {
    const CoilCells cells = ScaleToGrid(WorkedExampleAnswers(static_cast<float>(gridSize)));
    return RunMemoryBytes(cells.Wall, cells.Ceil, RunKind::Modes);
}

// The largest grid size whose modes run the memory check lets this machine have (the count grows with the grid).
int LargestModesGrid(double limit) {
    int accepted = 100;
    int refused = 100000;
    while (refused - accepted > 1) {
        const int middle = accepted + (refused - accepted) / 2;
        (ModesBudget(middle) <= limit ? accepted : refused) = middle;
    }
    return accepted;
}

// The memory the system can give without taking it from anything (MemAvailable), in bytes; 0 if not told.
double AvailableBytes() {
    std::ifstream meminfo("/proc/meminfo");
    std::string name;
    double kilobytes = 0;
    std::string unit;
    while (meminfo >> name >> kilobytes >> unit)
        if (name == "MemAvailable:") return 1024 * kilobytes;
    return 0;
}

void MeasureModes(benchmark::State& state, int gridSize) {
    const double budget = ModesBudget(gridSize);
    // A run near the machine's whole memory would push out everything else on it: only where most of it is free
    // (the peaks have come to 0.77 to 0.86 of the count).
    const double available = AvailableBytes();
    if (available > 0 && available < 0.85 * budget) {
        state.SkipWithError(("the machine has " + std::to_string(static_cast<long>(available / 1e6)) +
                             " MB free, less than 0.85 of the " + std::to_string(static_cast<long>(budget / 1e6)) +
                             " MB counted for grid size " + std::to_string(gridSize))
                                .c_str());
        for (auto _ : state) {
        }
        return;
    }
    RunPeak peak;
    for (auto _ : state) peak = PeakBytes(gridSize, RunKind::Modes, "");
    if (!peak.ended) state.SkipWithError("the modes run did not end successfully (out of memory?)");
    state.counters["grid"] = gridSize;
    state.counters["peak_MB"] = peak.bytes / 1e6;
    state.counters["budget_MB"] = budget / 1e6;
    state.counters["budget_over_peak"] = budget / peak.bytes;
}

void RunMemoryModes(benchmark::State& state) { MeasureModes(state, static_cast<int>(state.range(0))); }

// The grid found from the machine's own limit, as a run finds it: the memory it has, its container's, ulimit -v.
void RunMemoryModesLargest(benchmark::State& state) {
    const MemoryLimit limit = ProcessMemoryLimit();
    if (limit.bytes <= 0) {
        state.SkipWithError("this machine's memory could not be told");
        for (auto _ : state) {
        }
        return;
    }
    state.counters["limit_MB"] = limit.bytes / 1e6;
    MeasureModes(state, LargestModesGrid(limit.bytes));
}

BENCHMARK(RunMemory)
    ->ArgsProduct({{1000, 1500}, {0, 1}})
    ->ArgNames({"grid", "converged"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

BENCHMARK(RunMemoryModes)
    ->Arg(1000)
    ->Arg(2000)
    ->ArgName("grid")
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(RunMemoryModesLargest)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
