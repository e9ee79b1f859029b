#include "solver/relax_pool.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "core/threads.h"
#include "solver/free_stretches.h"
#include "solver/literal_sweep.h"
#include "solver/spin_then_sleep.h"
#include "solver/thread_tuning.h"
#include "solver/wavefront.h"

namespace {

// The potentials of the relaxed region and its border while a batch runs: each column as its even rows then its
// odd rows, so that every step's cells of a column are contiguous.
class Workspace {
public:
    Workspace(int columns, int rows)
        : columns_(columns), rows_(rows), half_(((rows + 1) / 2 + 15) / 16 * 16), values_(new float[Size()]) {}

    bool Fits(int columns, int rows) const { return columns == columns_ && rows == rows_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    float* Half(int x, int parity) { return values_.get() + Offset(x, parity); }

private:
    std::size_t Size() const { return 2 * static_cast<std::size_t>(columns_) * static_cast<std::size_t>(half_); }
    std::size_t Offset(int x, int parity) const {
        return (2 * static_cast<std::size_t>(x) + static_cast<std::size_t>(parity)) * static_cast<std::size_t>(half_);
    }

    int columns_;
    int rows_;
    int half_;
    std::unique_ptr<float[]> values_;
};

// Which cells each step relaxes. Cell (x, y) takes its updates at steps d, d + 2, ..., d + 2 (sweeps - 1), with
// d = x + y in the interior and d = y + 2 on the axis; neighbours differ in d by one, so a step reads only cells
// that it does not write.
class Schedule {
public:
    Schedule(int xEnd, int yEnd, int sweeps) : xEnd_(xEnd), yEnd_(yEnd), sweeps_(sweeps) {}

    std::int64_t FirstStep() const { return 2; }
    std::int64_t LastStep() const { return std::max<std::int64_t>(xEnd_ - 1, 2) + (yEnd_ - 1) + 2 * (sweeps_ - 1); }

    // The half column of column x that step t relaxes, and the range of it.
    int Parity(std::int64_t t, int x) const { return static_cast<int>((t + x) & 1); }
    void Span(std::int64_t t, int x, int& i0, int& i1) const {
        const std::int64_t delay = x == 0 ? 2 : x;
        const std::int64_t lo = std::max<std::int64_t>(1, t - 2 * static_cast<std::int64_t>(sweeps_) + 1 - delay);
        const std::int64_t hi = std::min<std::int64_t>(yEnd_ - 1, t - delay);
        if (hi < lo) {
            i0 = i1 = 0;
            return;
        }
        const int q = Parity(t, x);
        i0 = static_cast<int>((lo - q + 1) >> 1);
        i1 = std::max(i0, static_cast<int>(((hi - q) >> 1) + 1));
    }

private:
    int xEnd_;
    int yEnd_;
    int sweeps_;
};

// How far one thread has come in the batch: the blocks whose run and whose wedge it has finished (its copying in
// counts as wedge 0). Each on a cache line of its own, so that raising one does not disturb the others.
struct alignas(64) Progress {
    Signal runs;
    alignas(64) Signal wedges;
};

// Threads with fewer columns each than this spend more time meeting than relaxing.
constexpr int kColumnsPerThread = 12;

// Steps per block at most: as many as keep the columns of a run's skew, 4 bytes a row each, within a quarter of a
// megabyte.
int DeepestBlock(int rows) {
    const int columns = (256 * 1024) / (4 * std::max(rows, 1));
    return std::clamp(columns - 3, 1, 32);
}

}  // namespace

// The batch is cut once into one run of columns per thread, of equal width but for the first and the last (see
// Plan), and its steps go in blocks (solver/wavefront.h). In each block a thread first takes its run through all
// the block's steps; then it fills in the wedge left around the cut at its run's left edge, once the thread on its
// left has finished that block's run. A thread starts its next block's run once the thread on its right has filled
// in its wedge. So each thread waits only on its two neighbours, and keeps its own columns in its own cache from
// block to block and pass to pass.
struct RelaxPool::Crew {
    Crew(unsigned count, RelaxInstructions instructions)
        : threads(std::max(1u, count)), kernels(ChooseSweepKernels(instructions)), progress(new Progress[threads]),
          spins(SpinsBeforeSleep(threads)) {}

    // The batch that the threads are working on.
    FieldGrid* grid = nullptr;
    Schedule schedule{0, 0, 0};
    unsigned used = 1;  // threads that relax; the others only see the batch go by
    int depth = 1;      // steps per block
    int blocks = 0;
    std::vector<int> cuts;  // run k is the columns cuts[k] .. cuts[k + 1] - 1
    std::unique_ptr<Workspace> work;
    // Found by the caller before the threads start: finding them allocates, and a helper thread must not meet an
    // allocation that fails.
    FreeStretches stretches;
    ThreadTuning tuning;

    unsigned threads;  // the caller and its helpers
    const SweepKernels kernels;
    std::unique_ptr<Progress[]> progress;
    const int spins;
    Signal batch;     // raised for each batch, and once more to end the threads
    Signal finished;  // helpers done with the batch
    bool ending = false;
    std::vector<std::thread> helpers;

    // Thread k's part of the batch: copy in its columns, relax its run and wedge block by block, copy out.
    void Work(unsigned k) {
        if (k >= used) return;
        const bool left = k > 0;
        const bool right = k + 1 < used;
        CopyIn(k);
        progress[k].wedges.Raise(0);
        for (int b = 1; b <= blocks; ++b) {
            const std::int64_t t0 = schedule.FirstStep() + static_cast<std::int64_t>(b - 1) * depth;
            const int steps = static_cast<int>(std::min<std::int64_t>(depth, schedule.LastStep() - t0 + 1));
            if (right) progress[k + 1].wedges.WaitFor(b - 1, spins);
            if (left && b == 1) progress[k - 1].wedges.WaitFor(0, spins);
            RelaxSkewedRun(cuts[k], cuts[k + 1], steps, left, right, [&](int x, int j) { RelaxColumn(t0 + j, x); });
            progress[k].runs.Raise(b);
            if (left) {
                progress[k - 1].runs.WaitFor(b, spins);
                RelaxWedge(cuts[k], steps, [&](int x, int j) { RelaxColumn(t0 + j, x); });
            }
            progress[k].wedges.Raise(b);
        }
        if (right) progress[k + 1].wedges.WaitFor(blocks, spins);
        CopyOut(k);
    }

    void RelaxColumn(std::int64_t t, int x) {
        int i0 = 0;
        int i1 = 0;
        schedule.Span(t, x, i0, i1);
        if (i1 <= i0) return;
        const int parity = schedule.Parity(t, x);
        const HalfColumn<float> h = HalfColumnAt(*work, x, parity);
        const double eightX = static_cast<float>(8 * x);
        for (const Stretch& stretch : stretches.Of(x, parity)) {
            const int lo = std::max(i0, stretch.begin);
            const int hi = std::min(i1, stretch.end);
            if (hi <= lo) continue;
            if (x == 0) {
                kernels.axis(h, lo, hi);
            } else {
                kernels.interior(h, lo, hi, eightX);
            }
        }
    }

    // Thread k copies its run's columns, and the last thread the wall's column beside them too.
    void CopyIn(unsigned k) {
        const int x1 = k + 1 == used ? work->columns() : cuts[k + 1];
        const int rows = work->rows();
        for (int x = cuts[k]; x < x1; ++x) {
            const float* column = grid->column(x);
            for (int y = 0; y < rows; ++y) work->Half(x, y & 1)[y >> 1] = column[y];
        }
    }

    void CopyOut(unsigned k) {
        const int rows = work->rows();
        for (int x = cuts[k]; x < cuts[k + 1]; ++x) {
            float* column = grid->column(x);
            for (int y = 1; y < rows - 1; ++y) column[y] = work->Half(x, y & 1)[y >> 1];
        }
    }

    void Serve(unsigned k) {
        for (int seen = 1;; ++seen) {
            batch.WaitFor(seen, 0);  // between batches the caller does the rest of a pass: milliseconds
            if (ending) return;
            Work(k);
            finished.Add();
        }
    }

    // Lays out the batch: threads, cuts, the depth of the blocks. False when there is nothing to relax.
    bool Plan(FieldGrid& g, float Wall, float Ceil, int sweeps) {
        if (sweeps <= 0) return false;
        const int yEnd = FirstNotBelow(Ceil, g.ysize - 1);
        if (yEnd <= 1) return false;
        const int xEnd = FirstNotBelow(Wall, g.xsize - 1);
        grid = &g;
        schedule = Schedule(xEnd, yEnd, sweeps);
        const unsigned limit = std::clamp(threads, 1u, static_cast<unsigned>(std::max(1, xEnd / kColumnsPerThread)));
        used = tuning.Choose(limit, static_cast<std::int64_t>(xEnd) * yEnd);
        if (!work || !work->Fits(xEnd + 1, yEnd + 1)) {
            work.reset();
            work = std::make_unique<Workspace>(xEnd + 1, yEnd + 1);
        }
        stretches.Find(g, xEnd, yEnd);
        // The runs take equal shares of the work, a column's work being its free cells and a dozen more for each
        // stretch of them (conductors are not relaxed). In a block of depth d a run between two cuts costs w d
        // column steps, whether it narrows them away or fills them in as its wedge, and the wedge d (d - 1). A
        // thread's wedge waits for the run on its left, and that run's next block waits for the wedge: so the run
        // on the left of a wedge and the wedge together take what one thread's run and wedge take. The first run
        // narrows on one side only and fills no wedge, the last fills its wedge; each thus gets (d - 1) / 2
        // columns' work less than the others.
        std::vector<std::int64_t> before(static_cast<std::size_t>(xEnd) + 1, 0);  // the work of the columns left of x
        for (int x = 0; x < xEnd; ++x) {
            const std::int64_t cost = stretches.Cells(x) + 12 * stretches.Count(x);
            before[static_cast<std::size_t>(x) + 1] = before[static_cast<std::size_t>(x)] + cost;
        }
        const double total = static_cast<double>(before[static_cast<std::size_t>(xEnd)]);
        const int deepest = DeepestBlock(yEnd + 1) - 1;  // steps beyond the first
        const int shift = used > 2 ? std::min(deepest, xEnd / static_cast<int>(used) / 2) / 2 : 0;
        const double less = total / std::max(xEnd, 1) * shift;
        const double share = (total + 2 * less) / used;
        cuts.resize(used + 1);
        cuts[0] = 0;
        int x = 0;
        for (unsigned k = 1; k < used; ++k) {
            if (total > 0) {
                while (x < xEnd && static_cast<double>(before[static_cast<std::size_t>(x)]) < share * k - less) ++x;
            } else {
                x = static_cast<int>(static_cast<std::int64_t>(xEnd) * k / used);
            }
            cuts[k] = x;
        }
        cuts[used] = xEnd;
        depth = std::min(deepest + 1, StepsTheCutsAllow(cuts));
        const std::int64_t steps = schedule.LastStep() - schedule.FirstStep() + 1;
        blocks = static_cast<int>((steps + depth - 1) / depth);
        return true;
    }
};

RelaxPool::RelaxPool(unsigned threads, RelaxInstructions instructions, const ThreadStarter& start)
    : crew_(std::make_unique<Crew>(threads, instructions)) {
    crew_->helpers.reserve(crew_->threads - 1);
    for (unsigned k = 1; k < crew_->threads; ++k) {
        std::thread helper;
        // When the system grants no more threads, those it did grant relax the same grid.
        if (!start(helper, [crew = crew_.get(), k] { crew->Serve(k); })) break;
        crew_->helpers.push_back(std::move(helper));
    }
    crew_->threads = static_cast<unsigned>(crew_->helpers.size()) + 1;
}

RelaxPool::~RelaxPool() {
    crew_->ending = true;
    crew_->batch.Add();
    for (std::thread& helper : crew_->helpers) helper.join();
}

unsigned RelaxPool::LatestThreads() const { return crew_->used; }

void RelaxPool::Relax(FieldGrid& grid, float Wall, float Ceil, int sweeps) {
    Crew& crew = *crew_;
    try {
        if (!crew.Plan(grid, Wall, Ceil, sweeps)) return;
    } catch (const std::bad_alloc&) {
        // No room for the working copy: the literal sweeps give the same grid, only slower.
        crew.work.reset();
        for (int k = 0; k < sweeps; ++k) RelaxSweep(grid, Wall, Ceil);
        return;
    }
    for (unsigned k = 0; k < crew.threads; ++k) {
        crew.progress[k].runs.Reset(-1);
        crew.progress[k].wedges.Reset(-1);
    }
    crew.finished.Reset(0);
    const auto start = std::chrono::steady_clock::now();
    crew.batch.Add();
    crew.Work(0);
    crew.finished.WaitFor(static_cast<int>(crew.threads) - 1, crew.spins);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (elapsed.count() > 0)
        crew.tuning.Timed(static_cast<double>(Wall) * static_cast<double>(Ceil) * sweeps / elapsed.count());
}

void FastRelaxSweeps(FieldGrid& grid, float Wall, float Ceil, int sweeps, unsigned threads,
                     RelaxInstructions instructions) {
    RelaxPool pool(threads, instructions);
    pool.Relax(grid, Wall, Ceil, sweeps);
}
