/*
 * Runs the program to its end on many sets of answers and checks how each run finishes: exit
 * status, parts of its messages, and whether the calculation began. A table of endings feeds one
 * parameterised test, which hands over the answers as input.txt or through a pipe in a fresh
 * scratch folder. Two separate tests cover a run with no source of answers and the survival of an
 * earlier output.txt.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_helpers.h"

namespace {

struct Ending {
    const char* name;
    std::string answers;
    bool piped;
    int status;
    // Each part must occur somewhere in the text, in no set order; an empty list checks nothing,
    // so a row with none would still pass if the program wrote to standard error.
    std::vector<std::string> inErr;  // parts of the message on standard error
    std::vector<std::string> inOut;  // parts of the console dialogue
    // Independent of the status: the row whose capacitance is not a number calculates and still
    // exits with 1.
    bool calculates = false;         // gets as far as the calculation
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure
// messages.
void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class SoundEnding : public testing::TestWithParam<Ending> {};

// Each ends by itself, promptly, with its message: none may loop on answers that can only repeat.
TEST_P(SoundEnding, StopsWithItsMessage) {
    const Ending& e = GetParam();
    ScratchFolder folder;
    RunOptions options;
    options.timeoutSeconds = 5;
    // Piped rows leave the folder without an input.txt, so the pipe is the only source of answers.
    if (e.piped) {
        options.piped = e.answers;
    } else {
        folder.Write("input.txt", e.answers);
    }
    const ProgramRun run = RunProgram(folder.path, options);
    // A loop shows up here as a timeout; asserting stops the test before it judges the status and
    // text of an unfinished run.
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, e.status) << run.err;
    for (const std::string& part : e.inErr) EXPECT_TRUE(Has(run.err, part)) << run.err;
    for (const std::string& part : e.inOut) EXPECT_TRUE(Has(run.out, part)) << run.out;
    // Compared for equality, so rows left at false also prove that the calculation was never
    // announced.
    EXPECT_EQ(Has(run.out, "Calculations are now under way"), e.calculates);
}

// Dropping two characters removes the last answer only while that is a single character and its
// newline.
const std::string kNoConfirmation = WorkedAnswers().substr(0, WorkedAnswers().size() - 2);

// Pairs such as {23, "0"} replace one numbered answer of the worked example, here the
// confirmation. The last argument makes each name part of a test name, so names must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Endings, SoundEnding,
    testing::Values(
        Ending{"InputTxtEndsAtARefusedQuestion", "100\n3\n2\n", false, 1, {"ceiling height"}, {}},
        Ending{"PipedAnswersEndAtARefusedQuestion", "100\n", true, 1, {"units"}, {" Units  Try again!\n"}},
        Ending{"EmptyInputTxt", "", false, 1, {"grid size"}, {" Must be between 100 and 100000!\n"}},
        Ending{"InputTxtWithARefusedGridSize", WorkedAnswers({{1, "99.9"}}), false, 1, {"input.txt", "grid size"},
               {" Must be between 100 and 100000!\n"}},
        Ending{"InputTxtAnsweringNo", WorkedAnswers({{23, "0"}}), false, 1, {"input.txt", "confirm"}, {}},
        Ending{"InputTxtAnsweringN", WorkedAnswers({{23, "n"}}), false, 1, {"input.txt", "confirm"}, {}},
        Ending{"InputTxtAnsweringYes", WorkedAnswers({{23, "Yes"}}), false, 0, {}, {" type any key"}, true},
        Ending{"InputTxtWithoutConfirmation", kNoConfirmation, false, 1, {"input.txt", "confirm"}, {}},
        Ending{"PipedAnswersEndAtTheConfirmation", kNoConfirmation, true, 1, {"confirmation"}, {}},
        Ending{"ZeroSecondaryDiameter", WorkedAnswers({{13, "0"}}), false, 1, {"input.txt"},
               {"radius is 0.000 grid cells", "larger grid size"}},
        Ending{"GridBeyondTheMachinesMemory", WorkedAnswers({{1, "100000"}}), false, 1, {"input.txt"},
               {"The run needs 201951 MB of memory, more than ", " MB): choose a smaller grid size."}},
        // The Gauss sphere reaches above the ceiling: only its ring's cells inside the room are drawn.
        Ending{"GaussSphereAboveTheCeiling", WorkedAnswers({{6, "90"}, {9, "90"}}), false, 0, {},
               {" type any key and press return ?\n"}, true},
        Ending{"PrimaryAsWideAsTheSecondary", WorkedAnswers({{7, "0"}, {8, "4.5"}}), false, 1, {"input.txt"},
               {"primary's outer diameter equals the secondary's diameter"}},
        Ending{"SecondaryOfNoLength", WorkedAnswers({{14, "0"}}), false, 1, {"input.txt"},
               {"secondary is shorter than half a grid cell"}},
        Ending{"CapacitanceNotANumber", WorkedAnswers({{22, "3.4e38"}}), false, 1, {"not a finite number"},
               {"  1000   C=-nan"}, true},
        Ending{"ACutStrikeRailRunsToTheEnd", WorkedAnswers({{10, "20"}, {11, "200"}}), false, 0, {},
               {" Note: the strike rail reaches beyond the room's edge; its cells outside the grid are left "
                "out.\n Calculations are now under way!\n",
                " type any key and press return ?\n"},
               true}),
    [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

TEST(SoundEnding, NeitherInputTxtNorStandardInput) {
    ScratchFolder folder;
    RunOptions options;
    options.stdinKind = Stdin::Closed;
    options.timeoutSeconds = 5;
    const ProgramRun run = RunProgram(folder.path, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Has(run.err, "no input.txt")) << run.err;
}

TEST(SoundEnding, ARefusedArrangementDoesNotTouchAnEarlierOutputTxt) {
    ScratchFolder folder;
    folder.Write("input.txt", WorkedAnswers({{13, "0"}}));
    // The zero in answer 13 gets the arrangement refused, so this text must survive the run
    // unchanged.
    folder.Write("output.txt", "an earlier run\n");
    RunProgram(folder.path);
    EXPECT_EQ(folder.Read("output.txt"), "an earlier run\n");
}

}  // namespace
