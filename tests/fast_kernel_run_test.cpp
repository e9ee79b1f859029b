#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "test_helpers.h"

namespace {

struct WholeRun {
    const char* name;
    std::string answers;
};

void PrintTo(const WholeRun& run, std::ostream* out) { *out << run.name; }

class FastKernelRun : public testing::TestWithParam<WholeRun> {};

// A whole run to its stop, by the program and by a build of it that relaxes with the literal sweeps: the console
// and every result file must match byte for byte.
TEST_P(FastKernelRun, GivesTheSameResultsAsTheLiteralSweeps) {
    ScratchFolder fast;
    ScratchFolder literal;
    fast.Write("input.txt", GetParam().answers);
    literal.Write("input.txt", GetParam().answers);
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

INSTANTIATE_TEST_SUITE_P(
    WorkedExample, FastKernelRun,
    testing::Values(
        WholeRun{"InInchesAtGridSize100", WorkedAnswers()},
        // The worked example turned bare, in millimetres: another unit, another profile, no terminal.
        WholeRun{"BareInMillimetres", "100\n1\n1\n2438.4\n1524\n254\n203.2\n609.6\n355.6\n0\n0\n304.8\n114.3\n508\n"
                                      "25\n1\n1\n"}),
    [](const testing::TestParamInfo<WholeRun>& info) { return std::string(info.param.name); });

}  // namespace
