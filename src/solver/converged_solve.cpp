#include "solver/converged_solve.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <numeric>
#include <thread>
#include <vector>

#include "solver/relax.h"
#include "solver/spin_barrier.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TCFREQ_X86 1
#endif

namespace {

// A run of relaxed cells i0 .. i1 - 1 of a half column (rows 2i + parity).
struct Span {
    int i0;
    int i1;
};

// The cells one half column relaxes and the cells around them: up[i] and down[i] are the rows above and below
// centre[i], in the other half of the column; left and right the same row in the columns beside it.
struct HalfColumn {
    double* centre;
    const double* left;
    const double* right;
    const double* up;
    const double* down;
};

// One over-relaxed update: the cell's equation gives its Gauss-Seidel value, the cell moves omega times as far.
// Returns the largest change. The vector versions below do exactly these operations in this order.
double InteriorScalar(const HalfColumn& h, int i0, int i1, double cL, double cR, double omega, double largest) {
    for (int i = i0; i < i1; ++i) {
        const double value = (cL * h.left[i] + cR * h.right[i]) + 0.25 * (h.down[i] + h.up[i]);
        const double change = omega * (value - h.centre[i]);
        h.centre[i] = h.centre[i] + change;
        largest = std::max(largest, std::fabs(change));
    }
    return largest;
}

double AxisScalar(const HalfColumn& h, int i0, int i1, double omega, double largest) {
    for (int i = i0; i < i1; ++i) {
        const double value = (4.0 * h.right[i] + h.down[i] + h.up[i]) / 6;
        const double change = omega * (value - h.centre[i]);
        h.centre[i] = h.centre[i] + change;
        largest = std::max(largest, std::fabs(change));
    }
    return largest;
}

#ifdef TCFREQ_X86
__attribute__((target("avx"))) double Largest(__m256d m, double largest) {
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, m);
    for (const double lane : lanes) largest = std::max(largest, lane);
    return largest;
}

__attribute__((target("avx"))) double InteriorAvx(const HalfColumn& h, int i0, int i1, double cL, double cR,
                                                   double omega, double largest) {
    const __m256d left = _mm256_set1_pd(cL);
    const __m256d right = _mm256_set1_pd(cR);
    const __m256d quarter = _mm256_set1_pd(0.25);
    const __m256d factor = _mm256_set1_pd(omega);
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    __m256d most = _mm256_setzero_pd();
    int i = i0;
    for (; i + 4 <= i1; i += 4) {
        const __m256d sides = _mm256_add_pd(_mm256_mul_pd(left, _mm256_loadu_pd(h.left + i)),
                                            _mm256_mul_pd(right, _mm256_loadu_pd(h.right + i)));
        const __m256d ends = _mm256_mul_pd(quarter, _mm256_add_pd(_mm256_loadu_pd(h.down + i), _mm256_loadu_pd(h.up + i)));
        const __m256d centre = _mm256_loadu_pd(h.centre + i);
        const __m256d change = _mm256_mul_pd(factor, _mm256_sub_pd(_mm256_add_pd(sides, ends), centre));
        _mm256_storeu_pd(h.centre + i, _mm256_add_pd(centre, change));
        most = _mm256_max_pd(most, _mm256_and_pd(change, magnitude));
    }
    return InteriorScalar(h, i, i1, cL, cR, omega, Largest(most, largest));
}
#endif

using InteriorKernel = double (*)(const HalfColumn&, int, int, double, double, double, double);

InteriorKernel ChooseInterior() {
#ifdef TCFREQ_X86
    if (__builtin_cpu_supports("avx")) return InteriorAvx;
#endif
    return InteriorScalar;
}

// The relaxed cells of every half column, as runs between the fixed ones.
class RelaxedSpans {
public:
    RelaxedSpans(const FieldGrid& grid, int xEnd, int yEnd) : first_(2 * static_cast<std::size_t>(xEnd) + 1, 0) {
        for (int x = 0; x < xEnd; ++x) {
            for (int q = 0; q < 2; ++q) {
                bool open = false;
                for (int y = q; y < yEnd; y += 2) {
                    const bool relaxed = y >= 1 && grid.p(x, y) <= 0;
                    if (relaxed && !open) spans_.push_back({y >> 1, 0});
                    if (!relaxed && open) spans_.back().i1 = y >> 1;
                    open = relaxed;
                }
                if (open) spans_.back().i1 = ((yEnd - 1 - q) >> 1) + 1;
                first_[2 * static_cast<std::size_t>(x) + static_cast<std::size_t>(q) + 1] = spans_.size();
            }
        }
    }

    const Span* begin(int x, int q) const { return spans_.data() + first_[Slot(x, q)]; }
    const Span* end(int x, int q) const { return spans_.data() + first_[Slot(x, q) + 1]; }

    std::int64_t Cells(int x) const {
        std::int64_t cells = 0;
        for (int q = 0; q < 2; ++q)
            for (const Span* s = begin(x, q); s != end(x, q); ++s) cells += s->i1 - s->i0;
        return cells;
    }

private:
    static std::size_t Slot(int x, int q) { return 2 * static_cast<std::size_t>(x) + static_cast<std::size_t>(q); }

    std::vector<Span> spans_;
    std::vector<std::size_t> first_;
};

// Chebyshev's sequence of factors for the red-black order, from 1 towards the optimal one: the factor of the
// half sweep after one with `omega`, the first half sweep (index 0) having 1.
double NextFactor(double omega, long halfSweep, double rho) {
    return halfSweep == 0 ? 1 / (1 - rho * rho / 2) : 1 / (1 - rho * rho * omega / 4);
}

// The threads of one solve, kept for the whole solve. The half sweeps go in blocks of a few: a half sweep at
// column x needs only columns x - 1 .. x + 1 after the half sweep before, so the columns are cut into runs, two per
// thread, and each run is first taken through all the block's half sweeps, narrowing by one column per half sweep
// at every cut, needing nothing from the runs beside it; then the wedges left around the cuts are filled in.
// Threads take the next run or wedge as they come free, and meet twice a block, not twice a sweep, so that one
// which loses its core for a while holds the others up less. Within a run the half sweeps go skewed, half sweep j
// on the column j behind half sweep 0, so that the few columns being worked on stay in the cache. Every cell gets
// the same updates in the same order as in plain half sweeps, whatever the cuts, so the result is the same.
class Solve {
public:
    static constexpr int kRunsPerThread = 2;
    static constexpr int kNarrowestRun = 4;

    Solve(ConvergedField& field, const RelaxedSpans& spans, int xEnd, double rho, double limit, unsigned threads,
          const ConvergedSettings& settings, const ConvergedReport& report)
        : field_(field), spans_(spans), rho_(rho), limit_(limit), threads_(threads), settings_(settings),
          report_(report), interior_(ChooseInterior()),
          barrier_(threads, threads <= std::max(1u, std::thread::hardware_concurrency())),
          window_(StopWindow(settings.reportEvery)) {
        CutRuns(xEnd, threads == 1 ? 1 : static_cast<int>(threads) * kRunsPerThread);
        depth_ = BlockDepth(field.ysize);
        largest_.assign(static_cast<std::size_t>(threads) * static_cast<std::size_t>(depth_), 0.0);
    }

    // The stop is looked at every few sweeps, the same number whatever the blocks: the solve ends at the first
    // multiple of it at or after the first sweep that met the limit, so after the same sweep on any number of
    // threads. It divides the report's interval, so that reports fall on it.
    static int StopWindow(int reportEvery) { return reportEvery > 0 ? std::gcd(reportEvery, 10) : 10; }

private:
    // Runs of equal work, none narrower than kNarrowestRun columns (the caller leaves that many columns a run).
    void CutRuns(int xEnd, int wanted) {
        runs_ = std::clamp(xEnd / kNarrowestRun, 1, wanted);
        std::vector<std::int64_t> work(static_cast<std::size_t>(xEnd) + 1, 0);
        for (int x = 0; x < xEnd; ++x)
            work[static_cast<std::size_t>(x) + 1] = work[static_cast<std::size_t>(x)] + spans_.Cells(x);
        cuts_.assign(static_cast<std::size_t>(runs_) + 1, 0);
        int x = 0;
        for (int k = 1; k < runs_; ++k) {
            const std::int64_t share = work.back() * k / runs_;
            while (x < xEnd && work[static_cast<std::size_t>(x)] < share) ++x;
            x = std::clamp(x, cuts_[static_cast<std::size_t>(k) - 1] + kNarrowestRun, xEnd - (runs_ - k) * kNarrowestRun);
            cuts_[static_cast<std::size_t>(k)] = x;
        }
        cuts_[static_cast<std::size_t>(runs_)] = xEnd;
    }

    // Half sweeps per block: twice a number of sweeps that divides the stop's window, as many as keep the skew's
    // columns (8 bytes a row) within about a third of a megabyte and as the narrowest run allows (a run between
    // two cuts narrows by two columns a half sweep, one at the edge by one).
    int BlockDepth(int rows) const {
        int depth = std::clamp((384 * 1024) / (8 * std::max(rows, 1)) - 2, 2, 32);
        for (int k = 0; k < runs_ && runs_ > 1; ++k) {
            const int width = cuts_[static_cast<std::size_t>(k) + 1] - cuts_[static_cast<std::size_t>(k)];
            depth = std::min(depth, (k == 0 || k + 1 == runs_ ? width : width / 2) + 1);
        }
        int sweeps = std::max(1, depth / 2);
        while (window_ % sweeps != 0) --sweeps;
        return 2 * sweeps;
    }

public:
    void Run(unsigned thread) {
        std::vector<double> omegas(static_cast<std::size_t>(depth_));
        std::vector<double> mine(static_cast<std::size_t>(depth_));
        double omega = 1;
        long halfSweeps = 0;
        int sweeps = 0;
        bool met = false;
        const int blockSweeps = depth_ / 2;
        for (;;) {
            // Every thread works out the same factors.
            for (double& o : omegas) {
                o = omega;
                omega = NextFactor(omega, halfSweeps++, rho_);
            }
            std::fill(mine.begin(), mine.end(), 0.0);
            if (threads_ == 1) {
                RelaxRun(0, omegas, mine);
                Publish(thread, mine);
            } else {
                for (int run = nextRun_.fetch_add(1); run < runs_; run = nextRun_.fetch_add(1)) RelaxRun(run, omegas, mine);
                barrier_.ArriveAndWait();
                if (thread == 0) nextRun_.store(0, std::memory_order_relaxed);
                for (int cut = nextCut_.fetch_add(1) + 1; cut < runs_; cut = nextCut_.fetch_add(1) + 1)
                    RelaxWedge(cuts_[static_cast<std::size_t>(cut)], omegas, mine);
                // The slots are next written just before the second meeting of the next block, which every thread
                // reaches only after reading them below.
                Publish(thread, mine);
                barrier_.ArriveAndWait();
                if (thread == 0) nextCut_.store(0, std::memory_order_relaxed);
            }
            // The largest change of each sweep of the block; every thread finds the same and takes the same way.
            double change = 0;
            for (int m = 0; m < blockSweeps; ++m) {
                change = 0;
                for (unsigned t = 0; t < threads_; ++t)
                    for (int j = 2 * m; j < 2 * m + 2; ++j) {
                        const double c = largest_[static_cast<std::size_t>(t) * static_cast<std::size_t>(depth_) +
                                                  static_cast<std::size_t>(j)];
                        change = std::isnan(c) || std::isnan(change) ? NAN : std::max(change, c);
                    }
                met = met || change <= limit_;
            }
            sweeps += blockSweeps;
            if (sweeps % window_ == 0 && met) {
                Finish(thread, sweeps, change, false);
                return;
            }
            if (settings_.reportEvery > 0 && sweeps % settings_.reportEvery == 0) {
                if (thread == 0) settled_ = Report({sweeps, change});
                if (threads_ > 1) barrier_.ArriveAndWait();
                if (settled_) {
                    Finish(thread, sweeps, change, true);
                    return;
                }
            }
        }
    }

    ConvergedProgress last() const { return last_; }
    bool endedByReport() const { return endedByReport_; }
    void Rethrow() const {
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    // One run through the block, skewed: at position s, half sweep j relaxes column s - j.
    void RelaxRun(int run, const std::vector<double>& omegas, std::vector<double>& mine) {
        const int lo = cuts_[static_cast<std::size_t>(run)];
        const int hi = cuts_[static_cast<std::size_t>(run) + 1];
        const int narrowsLeft = run > 0 ? 1 : 0;
        const int narrowsRight = run + 1 < runs_ ? 1 : 0;
        for (int s = lo; s < hi + depth_ - 1; ++s) {
            for (int j = 0; j < depth_; ++j) {
                const int x = s - j;
                if (x < lo + narrowsLeft * j) break;
                if (x < hi - narrowsRight * j) Relax(x, j, omegas, mine);
            }
        }
    }

    // The wedge that the runs left around a cut: half sweep j relaxes the 2j columns centred on it.
    void RelaxWedge(int cut, const std::vector<double>& omegas, std::vector<double>& mine) {
        for (int j = 1; j < depth_; ++j)
            for (int x = cut - j; x < cut + j; ++x) Relax(x, j, omegas, mine);
    }

    // Half sweep j of a block relaxes colour j & 1 (blocks start on an even half sweep): in column x the half
    // whose rows have parity (colour + x) & 1.
    void Relax(int x, int j, const std::vector<double>& omegas, std::vector<double>& mine) {
        const std::size_t k = static_cast<std::size_t>(j);
        mine[k] = RelaxHalfColumn(x, (j + x) & 1, omegas[k], mine[k]);
    }

    double RelaxHalfColumn(int x, int q, double omega, double largest) {
        const double* other = field_.Half(x, 1 - q);
        const HalfColumn h{field_.Half(x, q), x > 0 ? field_.Half(x - 1, q) : nullptr, field_.Half(x + 1, q),
                           other + q, other + q - 1};
        // The interior equation as weights of the left and right neighbours: 1/4 -/+ 1/(8x).
        const double radial = 1.0 / (8.0 * x);
        for (const Span* s = spans_.begin(x, q); s != spans_.end(x, q); ++s) {
            largest = x == 0 ? AxisScalar(h, s->i0, s->i1, omega, largest)
                             : interior_(h, s->i0, s->i1, 0.25 - radial, 0.25 + radial, omega, largest);
        }
        return largest;
    }

    void Publish(unsigned thread, const std::vector<double>& mine) {
        std::copy(mine.begin(), mine.end(), largest_.begin() + static_cast<std::ptrdiff_t>(thread) * depth_);
    }

    // The caller's report runs on thread 0 while the others wait; what it throws ends the solve and is thrown
    // again once every thread has stopped.
    bool Report(const ConvergedProgress& progress) {
        try {
            return report_(progress, field_);
        } catch (...) {
            failure_ = std::current_exception();
            return true;
        }
    }

    void Finish(unsigned thread, int sweeps, double change, bool byReport) {
        if (thread != 0) return;
        last_ = {sweeps, change};
        endedByReport_ = byReport;
    }

    ConvergedField& field_;
    const RelaxedSpans& spans_;
    double rho_;
    double limit_;
    unsigned threads_;
    const ConvergedSettings& settings_;
    const ConvergedReport& report_;
    InteriorKernel interior_;
    SpinBarrier barrier_;
    int window_;
    int runs_ = 1;
    int depth_ = 2;
    std::vector<int> cuts_;
    std::vector<double> largest_;  // per thread, the largest change of each half sweep of the block
    alignas(64) std::atomic<int> nextRun_{0};
    alignas(64) std::atomic<int> nextCut_{0};
    bool settled_ = false;
    std::exception_ptr failure_;
    ConvergedProgress last_;
    bool endedByReport_ = false;
};

// The Jacobi iteration's spectral radius for an empty room of Wall by Ceil cells, from its lowest modes.
double EmptyRoomJacobiRadius(int Wall, int Ceil) {
    const double kr = 2.404825557695773 / std::max(Wall, 1);
    const double kz = 3.141592653589793 / std::max(Ceil, 1);
    return std::clamp(1 - (kr * kr + kz * kz) / 4, 0.0, 1.0);
}

}  // namespace

ConvergedOutcome ConvergedSolve(const FieldGrid& grid, float Wall, float Ceil, ConvergedField& field,
                                const ConvergedSettings& settings, const ConvergedReport& report) {
    ConvergedOutcome outcome;
    for (const float v : grid.potential) outcome.topVoltage = std::max(outcome.topVoltage, std::fabs(static_cast<double>(v)));
    const int yEnd = FirstNotBelow(Ceil, grid.ysize - 1);
    const int xEnd = FirstNotBelow(Wall, grid.xsize - 1);
    if (yEnd <= 1) return outcome;
    const RelaxedSpans spans(grid, xEnd, yEnd);
    // Threads with fewer columns each than this spend more time meeting than relaxing.
    constexpr int kColumnsPerThread = Solve::kRunsPerThread * Solve::kNarrowestRun;
    const unsigned threads =
        std::clamp(settings.threads, 1u, static_cast<unsigned>(std::max(1, xEnd / kColumnsPerThread)));
    Solve solve(field, spans, xEnd, EmptyRoomJacobiRadius(xEnd, yEnd), settings.tolerance * outcome.topVoltage,
                threads, settings, report);
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (unsigned thread = 1; thread < threads; ++thread) helpers.emplace_back([&solve, thread] { solve.Run(thread); });
    solve.Run(0);
    for (std::thread& helper : helpers) helper.join();
    solve.Rethrow();
    outcome.last = solve.last();
    outcome.endedByReport = solve.endedByReport();
    return outcome;
}
