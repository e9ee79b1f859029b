#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "test_helpers.h"
#include "report/time_to_go.h"
#include "report/time_to_go_line.h"

namespace {

constexpr double kPassSeconds = 0.5;

// The estimate after each pass of a run whose passes change the capacitance by these percentages, each pass
// taking half a second; element 0 is pass 1.
std::vector<std::optional<TimeToGoEstimate>> Estimates(const std::vector<float>& changes) {
    TimeToGo estimator;
    std::vector<std::optional<TimeToGoEstimate>> estimates;
    for (const float change : changes) {
        estimator.AddPass(change, kPassSeconds);
        estimates.push_back(estimator.Estimate());
    }
    return estimates;
}

// A first pass measured against the made-up start, then a change of 10 % falling by a factor each pass (and
// divided by drop from pass dropAt on), until the first pass below the stop's 0.0001 %.
std::vector<float> GeometricRun(double factor, int dropAt = 0, double drop = 1) {
    std::vector<float> changes = {1.75e6f};
    double change = 10;
    while (std::fabs(changes.back()) >= 0.0001f) {
        const int pass = static_cast<int>(changes.size()) + 1;
        changes.push_back(static_cast<float>(dropAt > 0 && pass >= dropAt ? change / drop : change));
        change *= factor;
    }
    return changes;
}

// Passes still to go after pass n (counted from 1) of a run that stops at its last pass.
int PassesLeft(const std::vector<float>& changes, int n) { return static_cast<int>(changes.size()) - n; }

TEST(TimeToGo, SteadyGeometricDeclineIsForeseenToThePass) {
    const std::vector<float> changes = GeometricRun(0.8);
    ASSERT_EQ(changes.size(), 54u);  // 10 * 0.8^52 is the first change below 0.0001
    const auto estimates = Estimates(changes);
    // Three passes for a line, three predictions of the end that agree.
    for (int n = 1; n <= 5; ++n) EXPECT_FALSE(estimates[n - 1]) << "pass " << n;
    for (int n = 6; n < 54; ++n) {
        ASSERT_TRUE(estimates[n - 1]) << "pass " << n;
        EXPECT_EQ(estimates[n - 1]->passes, PassesLeft(changes, n)) << "pass " << n;
        EXPECT_DOUBLE_EQ(estimates[n - 1]->seconds, PassesLeft(changes, n) * kPassSeconds) << "pass " << n;
    }
    EXPECT_FALSE(estimates.back()) << "the stop is met: nothing to go";
}

// The capacitance may fall as well as rise: the stop looks at the size of the change, and so does the estimate. A
// run falls from its second pass on (the first pass finds the coil's charge against neighbours still at 0), and
// may cross over and rise near its end; each is foreseen as the rising run with the same sizes of change.
TEST(TimeToGo, AFallingCapacitanceCountsByTheSizeOfItsChange) {
    const std::vector<float> rising = GeometricRun(0.8);
    const auto rose = Estimates(rising);
    for (const std::size_t every : {1, 3}) {
        SCOPED_TRACE("every " + std::to_string(every) + " pass falling");
        std::vector<float> changes = rising;
        for (std::size_t i = 1; i < changes.size(); i += every) changes[i] = -changes[i];
        const auto fell = Estimates(changes);
        ASSERT_EQ(fell.size(), rose.size());
        for (std::size_t i = 0; i < fell.size(); ++i) {
            ASSERT_EQ(fell[i].has_value(), rose[i].has_value()) << "pass " << i + 1;
            if (fell[i]) {
                EXPECT_EQ(fell[i]->passes, rose[i]->passes) << "pass " << i + 1;
            }
        }
    }
}

// A change that drops all at once by a factor of 100: the old line no longer holds, the estimate is withdrawn,
// and it comes back, right for the new line, once the drop has left the fitted passes.
TEST(TimeToGo, AnEstimateIsWithdrawnAfterASuddenDropAndComesBackRight) {
    const std::vector<float> changes = GeometricRun(0.9, 21, 100);
    ASSERT_EQ(changes.size(), 68u);  // 10 * 0.9^66 / 100 is the first change below 0.0001
    const auto estimates = Estimates(changes);
    ASSERT_TRUE(estimates[19]) << "pass 20, before the drop";
    EXPECT_EQ(estimates[19]->passes, 92) << "pass 20, the end foreseen without the drop";
    int back = 0;
    for (int n = 21; n < 68 && back == 0; ++n)
        if (estimates[n - 1]) back = n;
    EXPECT_GT(back, 22) << "an estimate right after the drop, from a line that no longer holds";
    EXPECT_LE(back, 40) << "no estimate long after the drop";
    for (int n = std::max(back, 21); n < 68; ++n) {
        ASSERT_TRUE(estimates[n - 1]) << "pass " << n;
        EXPECT_EQ(estimates[n - 1]->passes, PassesLeft(changes, n)) << "pass " << n;
    }
}

// A change that stops falling never meets the stop at its rate: no estimate, however long it lasts; once it
// falls again, the estimate returns.
TEST(TimeToGo, APlateauHasNoEstimate) {
    std::vector<float> changes = GeometricRun(0.8);
    changes.resize(15);
    changes.insert(changes.end(), 30, changes.back());
    const std::vector<float> decline = GeometricRun(0.8);
    for (std::size_t i = 15; i < decline.size(); ++i) changes.push_back(decline[i]);
    const auto estimates = Estimates(changes);
    ASSERT_TRUE(estimates[14]) << "pass 15, before the plateau";
    for (int n = 17; n <= 45; ++n) EXPECT_FALSE(estimates[n - 1]) << "pass " << n << ", on the plateau";
    ASSERT_TRUE(estimates[changes.size() - 2]) << "the pass before the stop";
    EXPECT_EQ(estimates[changes.size() - 2]->passes, 1);
}

// A decline that keeps slowing, its factor a pass creeping 3.5 % nearer to 1 each pass (a field whose slowest
// part is not yet alone): from pass 13 on, the end predicted recedes by 5 to 10 % of the passes left over the
// three predictions that must agree, and from there on no estimate is shown, however long the slowing lasts.
TEST(TimeToGo, AnEndThatRecedesHasNoEstimate) {
    std::vector<float> changes = {1.75e6f};
    double logChange = std::log(10.0);
    double rate = 0.3;
    while (changes.size() < 120) {
        changes.push_back(static_cast<float>(std::exp(logChange)));
        logChange -= rate;
        rate *= 1 - 0.035;
    }
    const auto estimates = Estimates(changes);
    for (int n = 13; n <= 120; ++n) EXPECT_FALSE(estimates[n - 1]) << "pass " << n << ": " << estimates[n - 1]->passes;
}

TEST(TimeToGo, ChangesThatAreNoNumberHaveNoEstimate) {
    std::vector<float> changes = GeometricRun(0.8);
    changes[10] = std::nanf("");
    const auto estimates = Estimates(changes);
    ASSERT_TRUE(estimates[9]);
    for (int n = 11; n <= 15; ++n) EXPECT_FALSE(estimates[n - 1]) << "pass " << n;
    EXPECT_TRUE(estimates[16]);
}

// The estimate after each pass of a run whose passes change the capacitance by these percentages and take these
// seconds.
std::vector<std::optional<TimeToGoEstimate>> Estimates(const std::vector<float>& changes,
                                                       const std::vector<double>& seconds) {
    TimeToGo estimator;
    std::vector<std::optional<TimeToGoEstimate>> estimates;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        estimator.AddPass(changes[i], seconds[i]);
        estimates.push_back(estimator.Estimate());
    }
    return estimates;
}

// A decline whose last digits bounce, pass after pass above and below its line: a little bounce leaves the
// estimate as it was; a bounce of a third of the change (about as far off the line as the fit allows) or more
// withdraws it.
TEST(TimeToGo, PassesThatBounceAboutTheirLine) {
    const std::vector<float> smooth = GeometricRun(0.8);
    const auto steady = Estimates(smooth);
    for (const auto& [bounce, shown] : {std::pair{1.05, true}, std::pair{1.35, false},
                                        std::pair{2.0, false}}) {
        std::vector<float> changes = smooth;
        for (std::size_t i = 1; i + 1 < changes.size(); ++i)
            changes[i] = static_cast<float>(changes[i] * (i % 2 == 0 ? bounce : 1 / bounce));
        const auto estimates = Estimates(changes);
        for (int n = 20; n < 50; ++n) {
            ASSERT_EQ(estimates[n - 1].has_value(), shown) << "bounce " << bounce << ", pass " << n;
            if (shown) {
                EXPECT_NEAR(estimates[n - 1]->passes, steady[n - 1]->passes, 1) << "bounce " << bounce;
            }
        }
    }
}

// The time a pass takes is that of the latest twelve passes: after a step from half a second to two seconds a
// pass, the estimate moves to the new pace within twelve passes, and is then exactly the passes left at it.
TEST(TimeToGo, TheTimeOfAPassIsThatOfTheLatestTwelve) {
    const std::vector<float> changes = GeometricRun(0.8);
    std::vector<double> seconds(changes.size(), 0.5);
    for (std::size_t i = 19; i < seconds.size(); ++i) seconds[i] = 2.0;  // from pass 20 on
    const auto estimates = Estimates(changes, seconds);
    for (int n = 6; n < 54; ++n) {
        ASSERT_TRUE(estimates[n - 1]) << "pass " << n;
        const int left = PassesLeft(changes, n);
        const int slow = std::clamp(n - 19, 0, 12);  // slow passes among the latest twelve
        const double perPass = (slow * 2.0 + (std::min(n, 12) - slow) * 0.5) / std::min(n, 12);
        EXPECT_DOUBLE_EQ(estimates[n - 1]->seconds, left * perPass) << "pass " << n;
    }
}

TEST(TimeToGo, TextReadsInPassesAndTime) {
    const struct {
        TimeToGoEstimate estimate;
        const char* text;
    } cases[] = {
        {{1, 0.2}, " About 1 pass and 1 s to go"},
        {{48, 59.5}, " About 48 passes and 1 min 0 s to go"},
        {{48, 130}, " About 48 passes and 2 min 10 s to go"},
        {{100, 1500}, " About 100 passes and 25 min to go"},
        {{500, 3599.6}, " About 500 passes and 1 h 0 min to go"},
        {{700, 7300}, " About 700 passes and 2 h 2 min to go"},
    };
    for (const auto& c : cases) EXPECT_EQ(TimeToGoText(c.estimate), c.text);
}

// What a terminal shows at the end of the text written to it: carriage returns go back to the line's start,
// backspaces one place; every other character is written over what was there.
std::string ScreenLine(const std::string& written) {
    std::string line;
    std::size_t at = 0;
    for (const char c : written) {
        if (c == '\r') {
            at = 0;
        } else if (c == '\b') {
            if (at > 0) --at;
        } else {
            if (at == line.size()) line += c;
            else line[at] = c;
            ++at;
        }
    }
    return line;
}

// The worked example at grid size 100 with standard error on a terminal: the estimate shows there, and is
// wiped again at the end; standard output and output.txt are the golden ones.
TEST(TimeToGoLine, ShowsOnATerminalOnly) {
    ScratchFolder folder;
    folder.Write("input.txt", WorkedAnswers());
    RunOptions options;
    options.stderrOnTerminal = true;
    options.timeoutSeconds = 120;
    const ProgramRun run = RunProgram(folder.path, options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, ReadFile(Fixture("worked-example-100/console.out")));
    EXPECT_EQ(folder.Read("output.txt"), ReadFile(Fixture("worked-example-100/output.txt")));
    // After pass 6 of 7 the decline has been steady for three passes.
    EXPECT_NE(run.err.find("\r About 1 pass and "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" to go"), std::string::npos) << run.err;
    // The line of the cell size comes first, before the calculation; the estimate is one line rewritten in place.
    ASSERT_EQ(run.err.rfind("tcfreq: cells of ", 0), 0u) << run.err;
    const std::string estimates = run.err.substr(run.err.find('\n') + 1);
    EXPECT_EQ(estimates.find('\n'), std::string::npos) << "a line of its own on the terminal";
    EXPECT_EQ(ScreenLine(estimates).find_first_not_of(' '), std::string::npos) << "left on the screen: " << ScreenLine(estimates);
}

}  // namespace
