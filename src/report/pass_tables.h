#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "core/coil_cells.h"
#include "core/threads.h"
#include "grid/field_grid.h"
#include "report/row_formatters.h"
#include "report/run_folder.h"

// The tables of a pass (voutput.xls, soutput.xls and StressMax.txt), written by threads kept for the run while the
// next pass relaxes: formatting a million numbers takes a good part of a pass. The potentials are copied first,
// since the next pass relaxes them. A pass's tables are begun only after its line is in output.txt and are
// replaced together, so that at any moment the three are of one finished pass and output.txt is never behind
// them; the bytes are those the tables would have written in turn.
//
// Memory beyond the grids: the copy of the potentials (4 bytes a cell) and the text of a few blocks of rows for
// each thread.
class PassTables {
public:
    // `threads` writing the tables, as many as `start` grants: one that writes the files and the rest helping it
    // to format. With none, or none granted, Begin writes the tables itself before it returns.
    PassTables(PassFiles& files, const CoilCells& cells, unsigned threads,
               const ThreadStarter& start = StartSystemThread);
    PassTables(const PassTables&) = delete;
    PassTables& operator=(const PassTables&) = delete;
    ~PassTables();  // waits for the tables in hand

    // Starts writing the tables of the grid as it stands; the tables begun before must be finished.
    void Begin(const FieldGrid& grid);

    // Waits until the tables begun last are written and returns their largest stress (0 before any).
    float Finish();

private:
    void Write();
    void Serve();

    PassFiles& files_;
    const CoilCells& cells_;
    FieldGrid snapshot_;  // the potentials of the pass being written; its cell kinds are not needed
    RowFormatters formatters_;
    std::thread writer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool pending_ = false;  // tables begun and not yet written
    bool quit_ = false;
    std::exception_ptr failure_;
    float StressMax_ = 0;
};

// Threads for the tables on `cores` processors: enough that the tables of a pass are written well within the
// next pass's sweeps, which take several times longer on the same cores.
unsigned TableThreads(unsigned cores);

// The kernel's threads beside the tables' on `cores` processors: the kernel's threads wait for each other, so
// that one of them descheduled holds up all, and the one that writes the tables is kept a processor of its own;
// the one that helps it format is busy for a small part of each pass. On two processors the kernel keeps both,
// as its second thread is worth more than the tables' share of one.
inline unsigned KernelThreadsBesideTables(unsigned cores) { return cores > 2 ? cores - 1 : cores; }
