#pragma once

#include <cstdint>
#include <vector>

// How many threads relax. The machine may be shared: when other programs hold cores, threads that wait on each
// other gain less than they lose, and fewer do better. So every batch is timed, but a room's first few, which fill
// the working copy's memory and find the processors idle and slow. After them a room's batches go with all the
// threads, then half as many, and so on while that is much faster (by a quarter); after that every fourth batch
// tries twice or three quarters the usual number of threads (in turn). A batch's time varies by some percent from
// one to the next, so another count is kept only when its batch was clearly faster (by a tenth) than the usual
// count's latest. On a quiet machine this costs a few percent; the results do not depend on it, only the time does.
class ThreadTuning {
public:
    // The threads for the next batch, at most `limit`, in a room of `cells` cells.
    unsigned Choose(unsigned limit, std::int64_t cells);
    // How fast that batch went, in cell updates a second.
    void Timed(double updatesPerSecond);

private:
    std::int64_t cells_ = -1;
    unsigned limit_ = 0;
    unsigned usual_ = 1;
    unsigned trying_ = 1;
    unsigned batches_ = 0;
    int cold_ = 0;  // batches still to go before timing them
    bool halving_ = false;
    bool up_ = false;
    std::vector<double> rates_;  // cell updates a second, the latest for each count of threads
};
