#pragma once

#include <exception>
#include <thread>

#include "core/coil_cells.h"
#include "grid/field_grid.h"
#include "report/result_files.h"

// The tables of a pass (voutput.xls, soutput.xls and StressMax.txt), written on a thread of their own while the
// next pass relaxes: formatting hundreds of thousands of numbers takes as long as the sweeps themselves. The
// potentials are copied first, since the next pass relaxes them. A pass's tables are begun only after its line is
// in output.txt and each is still replaced whole, so that at any moment every file holds one finished pass and
// output.txt is never behind the tables; the bytes are those the tables would have written in turn.
class PassTables {
public:
    PassTables(ResultFiles& files, const CoilCells& cells) : files_(files), cells_(cells) {}
    PassTables(const PassTables&) = delete;
    PassTables& operator=(const PassTables&) = delete;
    ~PassTables();  // waits for the tables in hand

    // Starts writing the tables of the grid as it stands; the tables begun before must be finished.
    void Begin(const FieldGrid& grid);

    // Waits until the tables begun last are written and returns their largest stress (0 before any).
    float Finish();

private:
    ResultFiles& files_;
    const CoilCells& cells_;
    FieldGrid snapshot_;  // the potentials of the pass being written; its cell kinds are not needed
    std::thread writer_;
    std::exception_ptr failure_;
    float StressMax_ = 0;
};
