#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "test_helpers.h"

namespace {

// The change of each pass, as output.txt prints it.
std::vector<double> Changes(const std::string& output) {
    std::vector<double> changes;
    for (const std::string& line : Lines(output)) {
        const std::size_t at = line.find("Err%=");
        if (at != std::string::npos) changes.push_back(std::stod(line.substr(at + 5)));
    }
    return changes;
}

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

// Both golden runs, whose capacitance falls from the second pass on, end at the first pass whose change is below
// 0.0001 % in size.
TEST(Settling, TheGoldenRunsStopAtTheFirstSmallChange) {
    for (const char* golden : {"falling-120/output.txt", "worked-example-100/output.txt"}) {
        SCOPED_TRACE(golden);
        const std::vector<double> changes = Changes(ReadFile(Fixture(golden)));
        ASSERT_GE(changes.size(), 2u);
        for (std::size_t pass = 0; pass + 1 < changes.size(); ++pass)
            EXPECT_GE(std::fabs(changes[pass]), 0.0001) << "pass " << pass + 1;
        EXPECT_LT(std::fabs(changes.back()), 0.0001);
        for (std::size_t pass = 1; pass + 1 < changes.size(); ++pass)
            EXPECT_LT(changes[pass], 0) << "pass " << pass + 1;  // where a signed stop would have ended it
    }
    EXPECT_EQ(Changes(ReadFile(Fixture("falling-120/output.txt"))).size(), 13u);
}

}  // namespace
