#include "report/time_to_go.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/pass_state.h"

namespace {

constexpr std::size_t kFitPasses = 12;  // passes in the fitted line: enough to smooth the last digits' noise
constexpr std::size_t kLeastFit = 3;    // passes before a line is fitted at all
constexpr std::size_t kSteadyPasses = 3;  // predictions of the end that must agree before one is shown
constexpr double kSteadyShare = 0.05;     // how far they may differ, as a share of the passes left
constexpr double kMostPasses = 1e7;       // a decline this slow is no decline
// Scatter about the fitted line, as a root mean square of natural logarithms, beyond which the passes do not lie
// on one line (the change jumped, or bounces in its last digits): about a fifth of the change itself.
constexpr double kMostScatter = 0.2;

void Keep(auto& window, auto value, std::size_t size) {
    window.push_back(value);
    if (window.size() > size) window.pop_front();
}

// Passes after the latest one until the fitted line of the change falls below the stop's level; nothing when
// the line does not fall or the passes do not lie on it.
std::optional<double> PassesLeft(const std::deque<double>& logChange) {
    const double n = static_cast<double>(logChange.size());
    const double xMean = (n - 1) / 2;
    const double yMean = std::accumulate(logChange.begin(), logChange.end(), 0.0) / n;
    double sxy = 0;
    double sxx = 0;
    for (std::size_t i = 0; i < logChange.size(); ++i) {
        const double dx = static_cast<double>(i) - xMean;
        sxy += dx * (logChange[i] - yMean);
        sxx += dx * dx;
    }
    const double slope = sxy / sxx;
    if (!(slope < 0)) return std::nullopt;
    double squares = 0;
    for (std::size_t i = 0; i < logChange.size(); ++i) {
        const double residual = logChange[i] - (yMean + slope * (static_cast<double>(i) - xMean));
        squares += residual * residual;
    }
    if (!(std::sqrt(squares / n) <= kMostScatter)) return std::nullopt;
    const double latest = yMean + slope * (n - 1 - xMean);
    const double left = std::max(1.0, std::ceil((std::log(kSettledChange) - latest) / slope));
    if (!(left < kMostPasses)) return std::nullopt;
    return left;
}

}  // namespace

void TimeToGo::AddPass(float Erp, double seconds) {
    ++pass_;
    estimate_.reset();
    Keep(seconds_, seconds, kFitPasses);
    // The first pass is measured against a made-up previous capacitance, and its change says nothing of the
    // decline.
    if (pass_ == 1) return;
    const double change = std::fabs(static_cast<double>(Erp));
    if (!std::isfinite(change) || change == 0) {
        // A break in the decline: start the fit afresh.
        logChange_.clear();
        predictedEnd_.clear();
        return;
    }
    Keep(logChange_, std::log(change), kFitPasses);
    if (change < kSettledChange || logChange_.size() < kLeastFit) {
        predictedEnd_.clear();
        return;
    }
    const std::optional<double> left = PassesLeft(logChange_);
    if (!left) {
        predictedEnd_.clear();
        return;
    }
    Keep(predictedEnd_, pass_ + static_cast<int>(*left), kSteadyPasses);
    const auto [earliest, latest] = std::minmax_element(predictedEnd_.begin(), predictedEnd_.end());
    if (predictedEnd_.size() < kSteadyPasses || *latest - *earliest > std::max(1.0, kSteadyShare * *left)) return;
    const double perPass = std::accumulate(seconds_.begin(), seconds_.end(), 0.0) / static_cast<double>(seconds_.size());
    estimate_ = TimeToGoEstimate{static_cast<int>(*left), *left * perPass};
}
