// The whole pass of a run, as the driver does it: the sweeps, the charge, the pass line and the three grid files,
// on the worked example at grid sizes 300, 500 and 1000; and the files alone, to show their share.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <map>
#include <string>

#include "worked_example.h"
#include "core/coil_cells.h"
#include "core/pass_state.h"
#include "grid/electrodes.h"
#include "grid/field_grid.h"
#include "grid/gauss_contour.h"
#include "grid/scaling.h"
#include "report/grid_dumps.h"
#include "report/pass_report.h"
#include "report/result_files.h"
#include "solver/charge.h"
#include "solver/kernel_choice.h"
#include "solver/stress.h"

namespace {

struct PassRoom {
    CoilCells cells;
    FieldGrid grid;
    float Lfac = 0;
    ChargeCells charged;
};

PassRoom MakeRoom(int gridSize) {
    PassRoom room;
    room.cells = ScaleToGrid(WorkedExampleAnswers(static_cast<float>(gridSize)));
    room.grid = MakeFieldGrid(room.cells.Wall, room.cells.Ceil);
    const ElectrodeLayout layout = LayOutElectrodes(room.cells, room.grid.xsize, room.grid.ysize);
    room.Lfac = PaintElectrodes(layout, room.grid);
    MarkGaussContour(room.cells, room.grid);
    room.charged = SortChargeCells(layout, room.cells, room.grid.xsize, room.grid.ysize);
    return room;
}

// The files go to a folder of their own under the temporary folder, as a run's go to its working folder.
struct InTemporaryFolder {
    InTemporaryFolder() : previous(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tcfreq-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        folder = pattern;
        std::filesystem::current_path(folder);
        std::FILE* header = std::fopen("output.txt", "w");
        if (header != nullptr) std::fclose(header);
    }
    ~InTemporaryFolder() {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path previous;
    std::filesystem::path folder;
};

void WriteTables(ResultFiles& files, const PassRoom& room, PassState& pass) {
    DumpPotentials(files, room.grid, room.cells);
    const StressField stress = ComputeStress(room.grid, room.cells);
    DumpStress(files, stress);
    pass.StressMax = stress.StressMax;
}

void WholePass(benchmark::State& state, int gridSize) {
    PassRoom room = MakeRoom(gridSize);
    const InTemporaryFolder here;
    ResultFiles files;
    PassState pass;
    Relaxer relaxer(RelaxKernel::Fast);
    // The console lines go nowhere, as if to a terminal nobody reads; the benchmark's report keeps stdout.
    std::fflush(stdout);
    const int console = dup(1);
    const int nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, 1);
    for (auto _ : state) {
        relaxer.Relax(room.grid, room.cells.Wall, room.cells.Ceil, pass.CountInc);
        pass.count = pass.count + pass.CountInc;
        pass.Take(PassResults(CoilCharge(room.grid, room.charged, room.cells), room.cells, room.Lfac, pass.Cap1));
        ReportPass(pass);
        pass.Cap1 = pass.Cap;
        WriteTables(files, room, pass);
    }
    std::fflush(stdout);
    dup2(console, 1);
    close(console);
    close(nowhere);
    state.counters["cells"] = static_cast<double>(room.grid.xsize) * room.grid.ysize;
}

void TablesOnly(benchmark::State& state, int gridSize) {
    PassRoom room = MakeRoom(gridSize);
    Relaxer(RelaxKernel::Fast).Relax(room.grid, room.cells.Wall, room.cells.Ceil, 1000);
    const InTemporaryFolder here;
    ResultFiles files;
    PassState pass;
    for (auto _ : state) WriteTables(files, room, pass);
}

const bool registered = [] {
    for (int gridSize : {300, 500, 1000}) {
        const std::string size = std::to_string(gridSize);
        benchmark::RegisterBenchmark(("WholePass/" + size).c_str(), WholePass, gridSize)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2);
        benchmark::RegisterBenchmark(("PassFiles/" + size).c_str(), TablesOnly, gridSize)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1);
    }
    return true;
}();

}  // namespace
