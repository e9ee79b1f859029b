#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_helpers.h"

namespace {

// The whole worked example, run to its stop at grid size 100, by the program and by a build of it that relaxes with
// the literal sweeps: the console and every result file must match byte for byte.
TEST(WorkedExample, RunsToTheSameResultsAsWithTheLiteralSweeps) {
    ScratchFolder fast;
    ScratchFolder literal;
    fast.Write("input.txt", WorkedAnswers());
    literal.Write("input.txt", WorkedAnswers());
    RunOptions options;
    options.timeoutSeconds = 120;
    const ProgramRun fastRun = RunProgram(fast.path, options);
    options.binary = TCFREQ_LITERAL_BINARY;
    const ProgramRun literalRun = RunProgram(literal.path, options);

    ASSERT_EQ(literalRun.status, 0) << literalRun.err;
    ASSERT_NE(literalRun.out.find(" type any key and press return ?\n"), std::string::npos) << literalRun.out;
    EXPECT_EQ(fastRun.status, 0) << fastRun.err;
    EXPECT_EQ(fastRun.out, literalRun.out);
    EXPECT_EQ(fastRun.err, literalRun.err);
    for (const char* file : {"output.txt", "diag.xls", "voutput.xls", "soutput.xls", "StressMax.txt"}) {
        const std::string expected = literal.Read(file);
        EXPECT_FALSE(expected.empty()) << file;
        EXPECT_TRUE(fast.Read(file) == expected) << file << " differs";
    }
}

}  // namespace
