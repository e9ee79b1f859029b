#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "report/time_to_go.h"

// The estimate of the time to go as one line of text, e.g. " About 48 passes and 2 min 10 s to go".
std::string TimeToGoText(const TimeToGoEstimate& estimate);

// The estimate for the person watching a run: one line on standard error, rewritten in place after every pass,
// and only when standard error is a terminal. Standard output and the files never see it; the line is wiped
// before anything else is printed, so that the console reads as it would without it.
class TimeToGoLine {
public:
    TimeToGoLine();
    ~TimeToGoLine();
    TimeToGoLine(const TimeToGoLine&) = delete;
    TimeToGoLine& operator=(const TimeToGoLine&) = delete;

    // After a pass: takes the pass's change in percent, times the pass, and shows the estimate if it has one.
    void AfterPass(float Erp);
    // Wipes the line, before the program prints anything.
    void Clear();

private:
    bool onTerminal_;
    std::chrono::steady_clock::time_point passStart_;
    TimeToGo estimator_;
    std::size_t shown_ = 0;  // characters of the line on the screen
};
