#include "report/pass_tables.h"

#include <system_error>
#include <utility>

#include "report/grid_dumps.h"
#include "solver/stress.h"

PassTables::~PassTables() {
    if (writer_.joinable()) writer_.join();
}

void PassTables::Begin(const FieldGrid& grid) {
    snapshot_.xsize = grid.xsize;
    snapshot_.ysize = grid.ysize;
    snapshot_.potential = grid.potential;
    auto write = [this] {
        try {
            DumpPotentials(files_, snapshot_, cells_);
            const StressField stress = ComputeStress(snapshot_, cells_);
            DumpStress(files_, stress);
            StressMax_ = stress.StressMax;
        } catch (...) {
            failure_ = std::current_exception();
        }
    };
    try {
        writer_ = std::thread(write);
    } catch (const std::system_error&) {
        write();  // no thread to be had: the same tables, written before the next pass relaxes
    }
}

float PassTables::Finish() {
    if (writer_.joinable()) writer_.join();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return StressMax_;
}
