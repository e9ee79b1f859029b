#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "solver/thread_tuning.h"

namespace {

using Speed = std::function<double(unsigned threads)>;

// The counts chosen for `batches` batches of a room of `cells` cells, each batch timed at the speed (in cell
// updates a second, any unit) that `speed` gives for its count.
std::vector<unsigned> Chosen(ThreadTuning& tuning, unsigned limit, int batches, const Speed& speed,
                             std::int64_t cells = 1000000) {
    std::vector<unsigned> chosen;
    for (int batch = 0; batch < batches; ++batch) {
        chosen.push_back(tuning.Choose(limit, cells));
        tuning.Timed(speed(chosen.back()));
    }
    return chosen;
}

// A quiet machine: every thread adds its share. Three batches untimed, one with all 16 threads, one with half (much
// slower: back to all), then all but every fourth batch, which tries twice as many (no more than 16) or three
// quarters as many, and keeps neither.
TEST(ThreadTuning, OnAQuietMachineAllTheThreadsRelax) {
    ThreadTuning tuning;
    const Speed linear = [](unsigned threads) { return 1.0 * threads; };
    EXPECT_EQ(Chosen(tuning, 16, 17, linear),
              (std::vector<unsigned>{16, 16, 16, 16, 8, 16, 16, 16, 16, 16, 16, 16, 12, 16, 16, 16, 16}));
}

// A machine whose other programs hold most of its cores: 4 threads go fastest. The halving goes on while it is
// faster by more than a quarter (8, then 4) and stops at the first count that is not (2); the tries of 8 and 3
// threads are slower and not kept. Once the other programs end, the tries of twice as many are faster each time,
// and the count climbs back to all 16 in two steps.
TEST(ThreadTuning, OnABusyMachineFewerThreadsRelaxUntilItQuietens) {
    const std::map<unsigned, double> busy = {{16, 1.0}, {8, 1.8}, {4, 3.0}, {3, 2.6}, {2, 2.0}};
    ThreadTuning tuning;
    EXPECT_EQ(Chosen(tuning, 16, 16, [&](unsigned threads) { return busy.at(threads); }),
              (std::vector<unsigned>{16, 16, 16, 16, 8, 4, 2, 4, 4, 4, 8, 4, 4, 4, 3, 4}));
    const std::vector<unsigned> quiet = Chosen(tuning, 16, 12, [](unsigned threads) { return 1.0 * threads; });
    EXPECT_EQ(quiet, (std::vector<unsigned>{4, 4, 8, 8, 8, 8, 6, 8, 8, 8, 16, 16}));
}

// A count less than a tenth faster than the usual one's latest (or, halving, less than a quarter) is no clear
// gain: the timings of a batch vary by some percent. A room of another size, or a narrower limit, starts the
// tuning afresh, untimed at first.
TEST(ThreadTuning, SmallGainsAreNotKeptAndAnotherRoomStartsAfresh) {
    ThreadTuning tuning;
    const Speed closeAtHalf = [](unsigned threads) { return threads == 8 ? 1.2 : threads == 12 ? 1.09 : 1.0; };
    EXPECT_EQ(Chosen(tuning, 16, 14, closeAtHalf),
              (std::vector<unsigned>{16, 16, 16, 16, 8, 16, 16, 16, 16, 16, 16, 16, 12, 16}));
    const Speed faster = [](unsigned threads) { return threads == 8 ? 2.0 : 1.0; };
    EXPECT_EQ(Chosen(tuning, 16, 6, faster, 2000000), (std::vector<unsigned>{16, 16, 16, 16, 8, 4}));
    EXPECT_EQ(Chosen(tuning, 10, 5, faster, 2000000), (std::vector<unsigned>{10, 10, 10, 10, 5}));
}

}  // namespace
