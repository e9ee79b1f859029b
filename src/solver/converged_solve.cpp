#include "solver/converged_solve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <numbers>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

#include "core/threads.h"
#include "solver/free_stretches.h"
#include "solver/literal_sweep.h"
#include "solver/spin_then_sleep.h"
#include "solver/vector_kernels.h"
#include "solver/wavefront.h"

namespace {

// Chebyshev's sequence of factors for the red-black order, from 1 towards the optimal one: the factor of the
// half sweep after one with `omega`, the first half sweep (index 0) having 1.
double NextFactor(double omega, long halfSweep, double rho) {
    return halfSweep == 0 ? 1 / (1 - rho * rho / 2) : 1 / (1 - rho * rho * omega / 4);
}

// The threads of one solve, kept for the whole solve. The half sweeps go in blocks of a few (solver/wavefront.h):
// a half sweep at column x needs only columns x - 1 .. x + 1 after the half sweep before, so the columns are cut
// into runs, two per thread, each first taken through all the block's half sweeps, then the wedges left around the
// cuts are filled in. Threads take the next run or wedge as they come free, and meet twice a block, not twice a
// sweep, so that one which loses its core for a while holds the others up less.
class Solve {
public:
    static constexpr int kRunsPerThread = 2;
    static constexpr int kNarrowestRun = 4;

    Solve(ConvergedField& field, const FreeStretches& spans, int xEnd, double rho, double limit, unsigned threads,
          const ConvergedSettings& settings, const ConvergedReport& report)
        : field_(field), spans_(spans), rho_(rho), limit_(limit), threads_(threads), settings_(settings),
          report_(report), interior_(ChooseOverRelaxInterior()), barrier_(threads),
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
    // columns (8 bytes a row) within about a third of a megabyte and as the cuts allow.
    int BlockDepth(int rows) const {
        const int cached = std::clamp((384 * 1024) / (8 * std::max(rows, 1)) - 2, 2, 32);
        const int depth = std::min(cached, StepsTheCutsAllow(cuts_));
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
                    RelaxWedgeAt(cuts_[static_cast<std::size_t>(cut)], omegas, mine);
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
    void RelaxRun(int run, const std::vector<double>& omegas, std::vector<double>& mine) {
        RelaxSkewedRun(cuts_[static_cast<std::size_t>(run)], cuts_[static_cast<std::size_t>(run) + 1], depth_, run > 0,
                       run + 1 < runs_, [&](int x, int j) { Relax(x, j, omegas, mine); });
    }

    void RelaxWedgeAt(int cut, const std::vector<double>& omegas, std::vector<double>& mine) {
        RelaxWedge(cut, depth_, [&](int x, int j) { Relax(x, j, omegas, mine); });
    }

    // Half sweep j of a block relaxes colour j & 1 (blocks start on an even half sweep): in column x the half
    // whose rows have parity (colour + x) & 1.
    void Relax(int x, int j, const std::vector<double>& omegas, std::vector<double>& mine) {
        const std::size_t k = static_cast<std::size_t>(j);
        mine[k] = RelaxHalfColumn(x, (j + x) & 1, omegas[k], mine[k]);
    }

    double RelaxHalfColumn(int x, int q, double omega, double largest) {
        const HalfColumn<double> h = HalfColumnAt(field_, x, q);
        // The interior equation as weights of the left and right neighbours: 1/4 -/+ 1/(8x).
        const double radial = 1.0 / (8.0 * x);
        for (const Stretch& s : spans_.Of(x, q)) {
            largest = x == 0 ? OverRelaxAxis(h, s.begin, s.end, omega, largest)
                             : interior_(h, s.begin, s.end, 0.25 - radial, 0.25 + radial, omega, largest);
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
    const FreeStretches& spans_;
    double rho_;
    double limit_;
    unsigned threads_;
    const ConvergedSettings& settings_;
    const ConvergedReport& report_;
    OverRelaxInterior interior_;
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
    const double kz = std::numbers::pi / std::max(Ceil, 1);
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
    FreeStretches spans;
    spans.Find(grid, xEnd, yEnd);
    // Threads with fewer columns each than this spend more time meeting than relaxing.
    constexpr int kColumnsPerThread = Solve::kRunsPerThread * Solve::kNarrowestRun;
    const unsigned wanted =
        std::clamp(settings.threads, 1u, static_cast<unsigned>(std::max(1, xEnd / kColumnsPerThread)));
    // The helpers start first and wait until the solve is laid out for as many threads as the system granted.
    std::optional<Solve> solve;
    Signal laidOut;
    const int spins = SpinsBeforeSleep(wanted);
    std::vector<std::thread> helpers;
    helpers.reserve(wanted - 1);
    for (unsigned thread = 1; thread < wanted; ++thread) {
        std::thread helper;
        const bool started = settings.startThread(helper, [&solve, &laidOut, spins, thread] {
            laidOut.WaitFor(1, spins);
            if (solve) solve->Run(thread);
        });
        if (!started) break;
        helpers.push_back(std::move(helper));
    }
    try {
        solve.emplace(field, spans, xEnd, EmptyRoomJacobiRadius(xEnd, yEnd), settings.tolerance * outcome.topVoltage,
                      static_cast<unsigned>(helpers.size()) + 1, settings, report);
    } catch (...) {
        laidOut.Raise(1);  // the helpers see no solve and end
        for (std::thread& helper : helpers) helper.join();
        throw;
    }
    laidOut.Raise(1);
    solve->Run(0);
    for (std::thread& helper : helpers) helper.join();
    solve->Rethrow();
    outcome.last = solve->last();
    outcome.endedByReport = solve->endedByReport();
    return outcome;
}
