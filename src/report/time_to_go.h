#pragma once

#include <deque>
#include <optional>

// How many passes and how long until a pass changes the capacitance by less than the stop's
// kSettledChange percent.
struct TimeToGoEstimate {
    int passes = 0;
    double seconds = 0;
};

// Estimates the time to go from the passes so far, for a capacitance that falls or rises alike (only the size of
// its change counts). Relaxation damps the field's slowest part by about the same factor every pass, so later in
// a run the size of the change falls geometrically: its logarithm, fitted by a straight line over the latest
// passes, crosses the stop's level at the estimated end. Early passes still carry faster parts, which make the
// decline look steeper than it will be, and the end predicted then moves later from pass to pass; so nothing is
// said until the predicted end has stood still for a few passes, nor while the latest passes lie far off their
// line (a sudden drop of the change, the bouncing of its last digits near the end). At the very end the change
// often falls faster than its line, as the relaxation in floats comes to rest, so the estimate is then more often
// long than short.
class TimeToGo {
public:
    // One finished pass: its change of the capacitance in percent (as the pass line prints it) and how long the
    // pass took.
    void AddPass(float Erp, double seconds);
    // The estimate after the latest pass, or nothing while it is not steady, when the change does not fall, or
    // when the stop is already met.
    std::optional<TimeToGoEstimate> Estimate() const { return estimate_; }

private:
    int pass_ = 0;
    std::deque<double> logChange_;         // natural logarithm of the size of the change, latest passes
    std::deque<double> seconds_;           // durations of the latest passes
    std::deque<int> predictedEnd_;         // the pass that meets the stop, as predicted after the latest passes
    std::optional<TimeToGoEstimate> estimate_;
};
