#include "solver/thread_tuning.h"

#include <algorithm>

unsigned ThreadTuning::Choose(unsigned limit, std::int64_t cells) {
    if (cells != cells_ || limit != limit_) {  // another room: what was measured no longer applies
        cells_ = cells;
        limit_ = limit;
        rates_.assign(limit + 1, 0.0);
        usual_ = limit;
        trying_ = limit;
        cold_ = 3;
        halving_ = true;
        return trying_;
    }
    if (cold_ == 0 && !halving_) {
        trying_ = usual_;
        if (++batches_ % 4 == 0) {
            up_ = !up_;
            trying_ = up_ ? std::min(limit, 2 * usual_) : std::max(1u, usual_ * 3 / 4);
        }
    }
    return trying_;
}

void ThreadTuning::Timed(double updatesPerSecond) {
    if (cold_ > 0) {
        --cold_;
        return;
    }
    rates_[trying_] = updatesPerSecond;
    if (halving_) {
        if (trying_ == usual_) {
            trying_ = usual_ / 2;
        } else if (rates_[trying_] > 1.25 * rates_[usual_]) {
            usual_ = trying_;
            trying_ = usual_ / 2;
        } else {
            trying_ = 0;
        }
        if (trying_ == 0) {
            halving_ = false;
            trying_ = usual_;
        }
        return;
    }
    if (rates_[trying_] > 1.1 * rates_[usual_]) usual_ = trying_;
}
