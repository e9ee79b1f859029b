#include "solver/fast_relax.h"

#include "solver/relax.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TCFREQ_X86 1
#endif

namespace {

// The cells of one colour of one column that a step relaxes, i0 .. i1 - 1 of its half column. up[i] and down[i]
// are the rows above and below centre[i], which lie in the other half.
struct HalfColumn {
    float* centre;
    const float* left;
    const float* right;
    const float* up;
    const float* down;
    const unsigned char* relaxed;  // 0xFF where the cell is relaxed, 0 where it keeps its potential
};

// Operation for operation the arithmetic of RelaxSweep: the sum left, right, up, down in double, times 0.25,
// rounded to float; then that float plus (right - left) / 8x in double, rounded again.
void InteriorScalar(const HalfColumn& h, int i0, int i1, double eightX) {
    for (int i = i0; i < i1; ++i) {
        const double left = h.left[i];
        const double right = h.right[i];
        const float mean = static_cast<float>(0.25 * (left + right + h.up[i] + h.down[i]));
        const float value = static_cast<float>(mean + (right - left) / eightX);
        if (h.relaxed[i] != 0) h.centre[i] = value;
    }
}

void AxisScalar(const HalfColumn& h, int i0, int i1) {
    for (int i = i0; i < i1; ++i) {
        const float value = static_cast<float>((4.0 * h.right[i] + h.down[i] + h.up[i]) / 6);
        if (h.relaxed[i] != 0) h.centre[i] = value;
    }
}

#ifdef TCFREQ_X86
// Four cells at a time, each lane doing exactly the scalar operations; vdivpd is a correctly rounded division.
__attribute__((target("avx"))) inline void StoreRelaxed(const HalfColumn& h, int i, __m128 value) {
    int flags = 0;
    std::memcpy(&flags, h.relaxed + i, sizeof flags);
    const __m128 take = _mm_castsi128_ps(_mm_cvtepi8_epi32(_mm_cvtsi32_si128(flags)));
    _mm_storeu_ps(h.centre + i, _mm_blendv_ps(_mm_loadu_ps(h.centre + i), value, take));
}

__attribute__((target("avx"))) void InteriorAvx(const HalfColumn& h, int i0, int i1, double eightX) {
    const __m256d quarter = _mm256_set1_pd(0.25);
    const __m256d divisor = _mm256_set1_pd(eightX);
    int i = i0;
    for (; i + 4 <= i1; i += 4) {
        const __m256d left = _mm256_cvtps_pd(_mm_loadu_ps(h.left + i));
        const __m256d right = _mm256_cvtps_pd(_mm_loadu_ps(h.right + i));
        const __m256d up = _mm256_cvtps_pd(_mm_loadu_ps(h.up + i));
        const __m256d down = _mm256_cvtps_pd(_mm_loadu_ps(h.down + i));
        const __m256d sum = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(left, right), up), down);
        const __m128 mean = _mm256_cvtpd_ps(_mm256_mul_pd(quarter, sum));
        const __m256d radial = _mm256_div_pd(_mm256_sub_pd(right, left), divisor);
        StoreRelaxed(h, i, _mm256_cvtpd_ps(_mm256_add_pd(_mm256_cvtps_pd(mean), radial)));
    }
    InteriorScalar(h, i, i1, eightX);
}

__attribute__((target("avx"))) void AxisAvx(const HalfColumn& h, int i0, int i1) {
    const __m256d four = _mm256_set1_pd(4.0);
    const __m256d six = _mm256_set1_pd(6.0);
    int i = i0;
    for (; i + 4 <= i1; i += 4) {
        const __m256d right = _mm256_cvtps_pd(_mm_loadu_ps(h.right + i));
        const __m256d up = _mm256_cvtps_pd(_mm_loadu_ps(h.up + i));
        const __m256d down = _mm256_cvtps_pd(_mm_loadu_ps(h.down + i));
        const __m256d sum = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(four, right), down), up);
        StoreRelaxed(h, i, _mm256_cvtpd_ps(_mm256_div_pd(sum, six)));
    }
    AxisScalar(h, i, i1);
}
#endif

struct Kernels {
    void (*interior)(const HalfColumn&, int, int, double);
    void (*axis)(const HalfColumn&, int, int);
};

Kernels ChooseKernels(RelaxInstructions instructions) {
#ifdef TCFREQ_X86
    if (instructions == RelaxInstructions::Widest && __builtin_cpu_supports("avx")) return {InteriorAvx, AxisAvx};
#endif
    (void)instructions;
    return {InteriorScalar, AxisScalar};
}

// The first n >= 1 that the sweep's strict bound n < bound stops at (compared in floating point, as the sweep
// does), kept inside the grid.
int FirstNotBelow(float bound, int limit) {
    int n = 1;
    while (n < bound && n < limit) ++n;
    return n;
}

// The potentials of the relaxed region and its border for the duration of a batch: each column as its even rows
// then its odd rows, so that every step's cells of a column are contiguous.
class Workspace {
public:
    Workspace(int columns, int rows)
        : columns_(columns), rows_(rows), half_(((rows + 1) / 2 + 15) / 16 * 16),
          values_(new float[Size()]), relaxed_(new unsigned char[Size()]) {}

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    float* Half(int x, int parity) { return values_.get() + Offset(x, parity); }
    unsigned char* Relaxed(int x, int parity) { return relaxed_.get() + Offset(x, parity); }

private:
    std::size_t Size() const { return 2 * static_cast<std::size_t>(columns_) * static_cast<std::size_t>(half_); }
    std::size_t Offset(int x, int parity) const {
        return (2 * static_cast<std::size_t>(x) + static_cast<std::size_t>(parity)) * static_cast<std::size_t>(half_);
    }

    int columns_;
    int rows_;
    int half_;
    std::unique_ptr<float[]> values_;
    std::unique_ptr<unsigned char[]> relaxed_;
};

// Which cells each step relaxes. Cell (x, y) takes its updates at steps d, d + 2, ..., d + 2 (sweeps - 1), with
// d = x + y in the interior and d = y + 2 on the axis; neighbours differ in d by one, so a step reads only cells
// that it does not write.
class Schedule {
public:
    Schedule(int xEnd, int yEnd, int sweeps) : xEnd_(xEnd), yEnd_(yEnd), sweeps_(sweeps) {}

    std::int64_t FirstStep() const { return 2; }
    std::int64_t LastStep() const { return std::max<std::int64_t>(xEnd_ - 1, 2) + (yEnd_ - 1) + 2 * (sweeps_ - 1); }
    int RelaxedColumns() const { return xEnd_; }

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

inline void Pause() {
#ifdef TCFREQ_X86
    _mm_pause();
#endif
}

// Every thread waits here for all the others after each phase of a block. Phases are short, so the waiters spin
// a while before they sleep; when there are more threads than cores they go to sleep almost at once.
class StepBarrier {
public:
    StepBarrier(unsigned threads, bool spin) : threads_(threads), spins_(spin ? 20000 : 50) {}

    void ArriveAndWait() {
        const unsigned generation = generation_.load(std::memory_order_relaxed);
        if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == threads_) {
            arrived_.store(0, std::memory_order_relaxed);
            generation_.store(generation + 1, std::memory_order_release);
            generation_.notify_all();
            return;
        }
        for (int spin = 0; spin < spins_; ++spin) {
            if (generation_.load(std::memory_order_acquire) != generation) return;
            // A long wait usually means a thread of ours lost its core to another program: offer it ours.
            if (spin < 1000) {
                Pause();
            } else {
                std::this_thread::yield();
            }
        }
        while (generation_.load(std::memory_order_acquire) == generation)
            generation_.wait(generation, std::memory_order_acquire);
    }

private:
    alignas(64) std::atomic<unsigned> arrived_{0};
    alignas(64) std::atomic<unsigned> generation_{0};
    unsigned threads_;
    int spins_;
};

// The steps go in blocks of a few. For a block the relaxed columns are cut into runs, two per thread, with equal
// work at the block's middle step. First every run is taken through all the block's steps, narrowing by one column
// per step at every cut, so that it needs nothing from the runs beside it; then the wedges left around the cuts
// are filled in. Threads take the next run or wedge as they come free, so that one which loses its core for a
// while holds the others up less. Within a run the steps go skewed, step j on the column j behind step 0, so that
// the few columns being worked on stay in the cache.
class Relaxation {
public:
    static constexpr int kRunsPerThread = 2;

    Relaxation(FieldGrid& grid, const Schedule& schedule, Workspace& work, Kernels kernels, unsigned threads)
        : grid_(grid), schedule_(schedule), work_(work), kernels_(kernels), threads_(threads),
          barrier_(threads, threads <= std::max(1u, std::thread::hardware_concurrency())),
          runs_(threads == 1 ? 1 : static_cast<int>(threads) * kRunsPerThread),
          deepest_(DeepestBlock(work.rows())) {}

    void Run(unsigned thread) {
        CopyIn(thread);
        barrier_.ArriveAndWait();
        std::vector<int> cuts(static_cast<std::size_t>(runs_) + 1);
        std::vector<std::int64_t> work(static_cast<std::size_t>(schedule_.RelaxedColumns()) + 1);
        for (std::int64_t t0 = schedule_.FirstStep(); t0 <= schedule_.LastStep();) {
            const int steps = PlanBlock(t0, cuts, work);
            if (runs_ == 1) {
                RelaxRun(0, t0, steps, cuts);
            } else {
                for (int run = nextRun_.fetch_add(1); run < runs_; run = nextRun_.fetch_add(1))
                    RelaxRun(run, t0, steps, cuts);
                barrier_.ArriveAndWait();
                if (thread == 0) nextRun_.store(0, std::memory_order_relaxed);
                for (int cut = nextCut_.fetch_add(1) + 1; cut < runs_; cut = nextCut_.fetch_add(1) + 1)
                    RelaxWedge(t0, steps, cuts[static_cast<std::size_t>(cut)]);
                barrier_.ArriveAndWait();
                if (thread == 0) nextCut_.store(0, std::memory_order_relaxed);
            }
            t0 += steps;
        }
        CopyOut(thread);
    }

private:
    // Steps per block when the runs are wide enough: as many as keep the columns of the skew, about 5 bytes a row
    // each, within a quarter of a megabyte.
    static int DeepestBlock(int rows) {
        const int columns = (256 * 1024) / (5 * std::max(rows, 1));
        return std::clamp(columns - 3, 1, 32);
    }

    // Cuts the relaxed columns into runs [cuts[k], cuts[k + 1]) and returns the block's number of steps, which the
    // narrowest run bounds: a run between two cuts narrows by two columns a step, one at the edge by one.
    int PlanBlock(std::int64_t t0, std::vector<int>& cuts, std::vector<std::int64_t>& work) const {
        const unsigned runs = static_cast<unsigned>(runs_);
        const int columns = schedule_.RelaxedColumns();
        const std::int64_t middle = std::min(t0 + deepest_ / 2, schedule_.LastStep());
        work[0] = 0;
        for (int x = 0; x < columns; ++x) {
            int i0 = 0;
            int i1 = 0;
            schedule_.Span(middle, x, i0, i1);
            work[static_cast<std::size_t>(x) + 1] = work[static_cast<std::size_t>(x)] + (i1 - i0);
        }
        const std::int64_t total = work[static_cast<std::size_t>(columns)];
        cuts[0] = 0;
        int x = 0;
        for (unsigned k = 1; k < runs; ++k) {
            if (total > 0) {
                const std::int64_t share = total * k / runs;
                while (x < columns && work[static_cast<std::size_t>(x)] < share) ++x;
            } else {
                x = static_cast<int>(static_cast<std::int64_t>(columns) * k / runs);
            }
            cuts[k] = x;
        }
        cuts[runs] = columns;
        int depth = deepest_ - 1;  // steps beyond the first
        for (unsigned k = 0; k < runs && runs > 1; ++k) {
            const int width = cuts[k + 1] - cuts[k];
            depth = std::min(depth, k == 0 || k + 1 == runs ? width : width / 2);
        }
        return static_cast<int>(std::min<std::int64_t>(depth + 1, schedule_.LastStep() - t0 + 1));
    }

    // One run through the block, skewed: at position s, step t0 + j relaxes column s - j.
    void RelaxRun(int run, std::int64_t t0, int steps, const std::vector<int>& cuts) {
        const int lo = cuts[static_cast<std::size_t>(run)];
        const int hi = cuts[static_cast<std::size_t>(run) + 1];
        const int narrowsLeft = run > 0 ? 1 : 0;
        const int narrowsRight = run + 1 < runs_ ? 1 : 0;
        for (int s = lo; s < hi + steps - 1; ++s) {
            for (int j = 0; j < steps; ++j) {
                const int x = s - j;
                if (x < lo + narrowsLeft * j) break;
                if (x < hi - narrowsRight * j) RelaxColumn(t0 + j, x);
            }
        }
    }

    // The wedge that the runs left around a cut: step t0 + j relaxes the 2j columns centred on it.
    void RelaxWedge(std::int64_t t0, int steps, int cut) {
        for (int j = 1; j < steps; ++j)
            for (int x = cut - j; x < cut + j; ++x) RelaxColumn(t0 + j, x);
    }

    void RelaxColumn(std::int64_t t, int x) {
        int i0 = 0;
        int i1 = 0;
        schedule_.Span(t, x, i0, i1);
        if (i1 <= i0) return;
        const int parity = schedule_.Parity(t, x);
        const float* other = work_.Half(x, 1 - parity);
        const HalfColumn h{work_.Half(x, parity),
                           x > 0 ? work_.Half(x - 1, parity) : nullptr,
                           work_.Half(x + 1, parity),
                           other + parity,
                           other + parity - 1,
                           work_.Relaxed(x, parity)};
        if (x == 0) {
            kernels_.axis(h, i0, i1);
        } else {
            kernels_.interior(h, i0, i1, static_cast<float>(8 * x));
        }
    }

    // This thread's share of the columns for copying in and out.
    void Columns(unsigned thread, int columns, int& x0, int& x1) const {
        x0 = static_cast<int>(static_cast<std::int64_t>(columns) * thread / threads_);
        x1 = static_cast<int>(static_cast<std::int64_t>(columns) * (thread + 1) / threads_);
    }

    void CopyIn(unsigned thread) {
        int x0 = 0;
        int x1 = 0;
        Columns(thread, work_.columns(), x0, x1);
        const int rows = work_.rows();
        for (int x = x0; x < x1; ++x) {
            const float* column = grid_.column(x);
            for (int y = 0; y < rows; ++y) {
                work_.Half(x, y & 1)[y >> 1] = column[y];
                const bool relaxed = x < schedule_.RelaxedColumns() && y >= 1 && y < rows - 1 && grid_.p(x, y) <= 0;
                work_.Relaxed(x, y & 1)[y >> 1] = relaxed ? 0xFF : 0;
            }
        }
    }

    void CopyOut(unsigned thread) {
        int x0 = 0;
        int x1 = 0;
        Columns(thread, schedule_.RelaxedColumns(), x0, x1);
        const int rows = work_.rows();
        for (int x = x0; x < x1; ++x) {
            float* column = grid_.column(x);
            for (int y = 1; y < rows - 1; ++y) column[y] = work_.Half(x, y & 1)[y >> 1];
        }
    }

    FieldGrid& grid_;
    const Schedule& schedule_;
    Workspace& work_;
    Kernels kernels_;
    unsigned threads_;
    StepBarrier barrier_;
    int runs_;
    int deepest_;
    alignas(64) std::atomic<int> nextRun_{0};
    alignas(64) std::atomic<int> nextCut_{0};
};

}  // namespace

void FastRelaxSweeps(FieldGrid& grid, float Wall, float Ceil, int sweeps, unsigned threads,
                     RelaxInstructions instructions) {
    if (sweeps <= 0) return;
    const int yEnd = FirstNotBelow(Ceil, grid.ysize - 1);
    if (yEnd <= 1) return;
    const int xEnd = FirstNotBelow(Wall, grid.xsize - 1);
    // Threads with fewer columns each than this spend more time meeting than relaxing.
    constexpr int kColumnsPerThread = 12;
    threads = std::clamp(threads, 1u, static_cast<unsigned>(std::max(1, xEnd / kColumnsPerThread)));

    const Schedule schedule(xEnd, yEnd, sweeps);
    std::unique_ptr<Workspace> held;
    try {
        held = std::make_unique<Workspace>(xEnd + 1, yEnd + 1);
    } catch (const std::bad_alloc&) {
        // No room for the working copy: the literal sweeps give the same grid, only slower.
        for (int k = 0; k < sweeps; ++k) RelaxSweep(grid, Wall, Ceil);
        return;
    }
    Workspace& work = *held;
    Relaxation relaxation(grid, schedule, work, ChooseKernels(instructions), threads);
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (unsigned thread = 1; thread < threads; ++thread)
        helpers.emplace_back([&relaxation, thread] { relaxation.Run(thread); });
    relaxation.Run(0);
    for (std::thread& helper : helpers) helper.join();
}

unsigned RelaxThreads() { return std::max(1u, std::thread::hardware_concurrency()); }
