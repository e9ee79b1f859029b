#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "test_helpers.h"

namespace fs = std::filesystem;

namespace {

// Interrupted at random moments, the run leaves the header and one whole line per finished pass in output.txt,
// and every table whole: each file is the last finished pass's or none.
TEST(Faults, AnInterruptAtAnyMomentLeavesWholeFiles) {
    const std::string golden = ReadFile(Fixture("worked-example-100/output.txt"));
    const std::vector<std::string> goldenLines = Lines(golden);
    std::mt19937 random(20261222);
    std::uniform_real_distribution<double> moment(0.0, 0.8);
    for (int attempt = 0; attempt < 16; ++attempt) {
        ScratchFolder folder;
        folder.Write("input.txt", WorkedAnswers());
        RunOptions options;
        options.interruptAfterSeconds = moment(random);
        options.timeoutSeconds = 60;
        const ProgramRun run = RunProgram(folder.path, options);
        ASSERT_FALSE(run.timedOut);
        ASSERT_TRUE(run.signal == SIGINT || run.status == 0) << run.status << " " << run.signal;
        if (!fs::exists(folder.path / "output.txt")) continue;
        const std::string output = folder.Read("output.txt");
        ASSERT_EQ(output.back(), '\n');
        const std::vector<std::string> lines = Lines(output);
        ASSERT_GE(lines.size(), 25u);
        for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], goldenLines.at(i)) << "line " << i + 1;
        ExpectWholeTable(folder, "diag.xls", 86, 107);
        ExpectWholeTable(folder, "voutput.xls", 86, 107);
        ExpectWholeTable(folder, "soutput.xls", 84, 104);
        ExpectWholeTable(folder, "StressMax.txt", 1, 1);
    }
}

std::string WithCrLf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

struct Hostile {
    const char* name;
    std::string answers;
    int status;
    const char* inErr;     // part of standard error, or empty for none at all
    bool goldenPasses;     // settles with exactly the worked example's pass lines
};

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

std::string Comments(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "* comment " + std::to_string(i) + "\n";
    return text;
}

std::string CommentsBetweenLines(const std::string& answers) {
    std::string out;
    for (const std::string& line : Lines(answers)) out += Comments(200) + line + "\n";
    return out;
}

std::string Binary() {
    std::string bytes;
    std::mt19937 random(7);
    for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(random() & 0xff);
    return bytes;
}

// A line of 10,000 characters: the first, then the filler.
std::string LongLine(char first, char filler) {
    std::string line(10000, filler);
    line[0] = first;
    line += '\n';
    return line;
}

class HostileAnswers : public testing::TestWithParam<Hostile> {};

TEST_P(HostileAnswers, EndWithTheirResultOrAClearMessage) {
    const Hostile& h = GetParam();
    ScratchFolder folder;
    folder.Write("input.txt", h.answers);
    RunOptions options;
    options.timeoutSeconds = 20;
    const ProgramRun run = RunProgram(folder.path, options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, h.status) << run.err;
    if (*h.inErr == '\0') {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_TRUE(Has(run.err, h.inErr)) << run.err;
    }
    if (h.goldenPasses) {
        const std::vector<std::string> golden = Lines(ReadFile(Fixture("worked-example-100/output.txt")));
        const std::vector<std::string> lines = Lines(folder.Read("output.txt"));
        ASSERT_EQ(lines.size(), golden.size());
        for (std::size_t i = 25; i < lines.size(); ++i) EXPECT_EQ(lines[i], golden[i]);
    }
}

const std::string kWorked = WorkedAnswers();

INSTANTIATE_TEST_SUITE_P(
    Files, HostileAnswers,
    testing::Values(
        Hostile{"CrLfLineEnds", WithCrLf(kWorked), 0, "", true},
        Hostile{"NoNewlineAtTheEnd", kWorked.substr(0, kWorked.size() - 1), 0, "", true},
        Hostile{"ThousandsOfCommentLines", CommentsBetweenLines(kWorked), 0, "", true},
        Hostile{"HexadecimalGridSize", WorkedAnswers({{1, "0x64"}}), 0, "", true},
        Hostile{"MinusZeroForAStrikeRail", WorkedAnswers({{10, "-0"}, {11, "-0"}}), 0, "", true},
        Hostile{"InfinitySpellingsAreRefusedThenAnswered",
                WorkedAnswers({{4, "INF\ninfinity\n-inf\nNaN\n96"}, {22, "inf\n1"}}), 0, "", true},
        Hostile{"ALongCommentLineSpillsIntoAnswers", LongLine('*', 'x') + kWorked, 1,
                "grid size", false},
        Hostile{"ALongLineOfBlanksHoldsNoNumber", LongLine(' ', ' ') + kWorked, 1,
                "grid size", false},
        Hostile{"BinaryBytes", Binary(), 1, "tcfreq: ", false},
        Hostile{"MinusZeroConfirmationIsNo", WorkedAnswers({{23, "-0"}}), 1, "confirm", false},
        Hostile{"LargestFloatCeiling", WorkedAnswers({{4, "3.4028234e38"}, {5, "3.4028234e38"}}), 1, "input.txt",
                false},
        Hostile{"SizesAtTheEndsOfTheFloatRange", WorkedAnswers({{4, "1e-38"}, {5, "1e38"}}), 1, "input.txt",
                false},
        Hostile{"SmallestFloatSecondary", WorkedAnswers({{13, "1.4e-45"}}), 1, "input.txt", false}),
    [](const testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

}  // namespace
