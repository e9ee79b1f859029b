#include <gtest/gtest.h>

#include <cmath>

#include "core/pass_state.h"
#include "test_helpers.h"

namespace {

// A coil whose winding and terminal reach above the Gauss sphere, so that only the charge on its own cells gives
// its capacitance: it falls from its second pass on (by 5.9 % at first), as every run's does, the first pass
// finding the coil's charge against neighbours still at 0; it runs on until the size of the change is below
// 0.0001 %, 13 passes, to 12.48251 pF and 196367.25 Hz.
TEST(Settling, AFallingCapacitanceRunsOnUntilItSettles) {
    ScratchFolder folder;
    folder.Write("input.txt", ReadFile(Fixture("falling-120/input.txt")));
    RunOptions options;
    options.timeoutSeconds = 120;
    const ProgramRun run = RunProgram(folder.path, options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, ReadFile(Fixture("falling-120/console.out")));
    EXPECT_EQ(folder.Read("output.txt"), ReadFile(Fixture("falling-120/output.txt")));
}

// The stop looks at the size of the change: a capacitance that falls by more than 0.0001 % runs on, as one that
// rises does (the golden runs fall from their second pass on, and a signed stop would have ended them there); a
// change that is no number is not settled (the run stops on it with its own message).
TEST(Settling, TheSizeOfTheChangeDecides) {
    const struct {
        float Erp;
        bool settled;
    } cases[] = {{-5.9f, false},   {-0.00011f, false}, {-0.0000999f, true}, {0, true},
                 {0.0000999f, true}, {0.00011f, false},  {1.75e6f, false},    {std::nanf(""), false},
                 {-INFINITY, false}};
    for (const auto& c : cases) {
        PassState pass;
        pass.Erp = c.Erp;
        EXPECT_EQ(Settled(pass), c.settled) << c.Erp;
    }
}

}  // namespace
