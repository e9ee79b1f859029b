#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "test_helpers.h"

namespace {

// Answers through a pipe; a 0 at the confirmation starts the dialogue again, and an empty line keeps the answer
// given before. Each case is answered twice: in cycles through the redo, and in one cycle given the final
// arrangement directly. The last cycle's summary and the header of output.txt must be the same.
struct Redo {
    const char* name;
    std::string cycles;  // every cycle but the last ends with a 0 at the confirmation
    int count;           // cycles in `cycles`
    std::string direct;
};

void PrintTo(const Redo& r, std::ostream* os) { *os << r.name; }

// The last summary of the answers the program printed, through its confirmation question.
std::string LastSummary(const std::string& out) {
    const std::size_t start = out.rfind(" Grid Size = ");
    const std::string question = " Is this correct (y=1/n=0) ?\n";
    const std::size_t end = out.find(question, start == std::string::npos ? 0 : start);
    if (start == std::string::npos || end == std::string::npos) return "no summary in: " + out;
    return out.substr(start, end + question.size() - start);
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class RedoKeepsTheAnswers : public testing::TestWithParam<Redo> {};

TEST_P(RedoKeepsTheAnswers, LikeAFirstCycleGivenTheSameArrangement) {
    const Redo& r = GetParam();
    ScratchFolder redone;
    ScratchFolder direct;
    RunOptions options;
    options.stopAfter = kColumnLabels;
    options.timeoutSeconds = 10;
    options.piped = r.cycles;
    const ProgramRun redoneRun = RunProgram(redone.path, options);
    options.piped = r.direct;
    const ProgramRun directRun = RunProgram(direct.path, options);
    ASSERT_FALSE(redoneRun.timedOut);
    ASSERT_FALSE(directRun.timedOut);
    EXPECT_EQ(redoneRun.err, "");
    EXPECT_EQ(Count(redoneRun.out, " Is this correct (y=1/n=0) ?\n"), r.count);
    EXPECT_FALSE(Has(redoneRun.out, "Must input")) << redoneRun.out;
    EXPECT_EQ(LastSummary(redoneRun.out), LastSummary(directRun.out));
    EXPECT_EQ(HeaderOf(redone.Read("output.txt")), HeaderOf(direct.Read("output.txt")));
    EXPECT_TRUE(Has(direct.Read("output.txt"), " Pass "));
}

// Answer lines 1 .. 22 of the worked example with changes, then the confirmation.
std::string Terminated(const std::map<int, std::string>& changes, const char* confirm) {
    std::map<int, std::string> all = changes;
    all[23] = confirm;
    return WorkedAnswers(all);
}

// The worked example as a bare coil: the six terminal answers are not asked.
std::string Bare(const char* confirm) {
    std::vector<std::string> lines = Lines(WorkedAnswers({{3, "1"}, {23, confirm}}));
    lines.erase(lines.begin() + 15, lines.begin() + 21);
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// A cycle of `answers` lines (grid size .. top voltage), empty but for the given ones, then the confirmation.
std::string Kept(int answers, const std::map<int, std::string>& changes, const char* confirm) {
    std::string text;
    for (int line = 1; line <= answers; ++line) {
        const auto change = changes.find(line);
        text += (change == changes.end() ? "" : change->second) + "\n";
    }
    return text + confirm + "\n";
}

constexpr int kTerminatedAnswers = 22;
constexpr int kBareAnswers = 16;

// The second terminal below the first, raised to it whichever height the first takes.
const std::map<int, std::string> kTwoTerminals = {{19, "10"}, {20, "2"}};

INSTANTIATE_TEST_SUITE_P(
    Cycles, RedoKeepsTheAnswers,
    testing::Values(
        Redo{"EveryAnswerKeptTerminated", Terminated({}, "0") + Kept(kTerminatedAnswers, {}, "1"), 2,
             Terminated({}, "1")},
        Redo{"EveryAnswerKeptBare", Bare("0") + Kept(kBareAnswers, {}, "1"), 2, Bare("1")},
        Redo{"TheWindingLengthenedUnderTerminalsOnTop",
             Terminated(kTwoTerminals, "0") + Kept(kTerminatedAnswers, {{14, "30"}}, "1"), 2,
             [] {
                 std::map<int, std::string> longer = kTwoTerminals;
                 longer[14] = "30";
                 return Terminated(longer, "1");
             }()},
        Redo{"ATerminatedCoilTurnedBare", Terminated({}, "0") + Kept(kBareAnswers, {{3, "1"}}, "1"), 2, Bare("1")},
        Redo{"ATerminatedCoilTurnedBareAndBack",
             Terminated({}, "0") + Kept(kBareAnswers, {{3, "1"}}, "0") + Kept(kTerminatedAnswers, {{3, "2"}}, "1"), 3,
             Terminated({}, "1")},
        Redo{"TheUnitChanged", Terminated({}, "0") + Kept(kTerminatedAnswers, {{2, "2"}}, "1"), 2,
             Terminated({{2, "2"}}, "1")}),
    [](const testing::TestParamInfo<Redo>& info) { return std::string(info.param.name); });

}  // namespace
