#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/pass_state.h"
#include "core/run_stopped.h"
#include "solver/pass_stops.h"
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

// The answers with their n-th line (from 1) left out.
std::string WithoutLine(const std::string& text, int n) {
    std::size_t start = 0;
    for (int line = 1; line < n; ++line) start = text.find('\n', start) + 1;
    return text.substr(0, start) + text.substr(text.find('\n', start) + 1);
}

// Dropping two characters removes the last answer only while that is a single character and its
// newline.
const std::string kNoConfirmation = WorkedAnswers().substr(0, WorkedAnswers().size() - 2);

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
        // A line left out: every later answer moves onto the question before its own, and the file ends where
        // the confirmation was due. The message shows where each answer came from.
        Ending{"InputTxtMissingALine", WithoutLine(WorkedAnswers(), 11), false, 1,
               {"input.txt ended before the confirmation. A missing or an extra line shifts every answer after it",
                "tcfreq --answers FILE", "\n  line 10: the strike rail's height = 0\n",
                "\n  line 12: the secondary's base height = 4.5\n", "\n  no line, the file had ended: the top "
                "voltage = 1"},
               {}},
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
        // The winding and the terminals must stand inside the room: on its edge or past it they would be held at
        // the earthed room's potential or left out of the grid.
        Ending{"WindingAboveTheCeiling", WorkedAnswers({{4, "10"}}), false, 1, {"input.txt"},
               {" The top of the secondary winding, at 32 in, lies beyond the ceiling at 10 in: lower the "
                "secondary's base height or its length, or raise the ceiling.\n"}},
        Ending{"WindingWithinACellOfTheCeiling", WorkedAnswers({{14, "83.5"}}), false, 1, {"input.txt"},
               {"winding, at 95.5 in, is less than a grid cell (1.125 in) from the ceiling at 96 in"}},
        Ending{"WindingBeyondTheWalls", WorkedAnswers({{8, "140"}, {13, "130"}}), false, 1, {"input.txt"},
               {"winding's radius, at 65 in, lies beyond the walls at 60 in: choose a smaller secondary diameter"}},
        Ending{"TerminalAboveTheCeiling", WorkedAnswers({{16, "200"}}), false, 1, {"input.txt"},
               {" The top of the first terminal, at 202 in, lies beyond the ceiling at 96 in: lower the first "
                "terminal's height or its diameter, or raise the ceiling.\n"}},
        Ending{"SecondToroidOnTheWalls", WorkedAnswers({{19, "40"}, {20, "4"}, {21, "116"}}), false, 1,
               {"input.txt"},
               {" The outer edge of the second terminal, at 60 in, is on the walls at 60 in: choose a smaller "
                "diameter or centre-to-centre diameter for the second terminal"}},
        // Typed or piped, the dialogue starts over.
        Ending{"PipedWindingAboveTheCeilingIsAskedAgain", WorkedAnswers({{4, "10"}}), true, 1, {"ended"},
               {"or raise the ceiling.\n Input an ARRAY SIZE"}},
        Ending{"ACutStrikeRailRunsToTheEnd", WorkedAnswers({{10, "20"}, {11, "200"}}), false, 0, {},
               {" Note: the strike rail reaches beyond the room's edge; its cells outside the grid are left "
                "out.\n Calculations are now under way!\n",
                " type any key and press return ?\n"},
               true}),
    [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

// The arrangement's fate is settled at the confirmation, the same way for every kind of run: nothing is solved or
// written, whatever the run would have made.
TEST(SoundEnding, EveryKindOfRunRefusesAWindingAboveTheCeilingBeforeAnySolve) {
    const std::vector<std::vector<std::string>> kinds = {
        {}, {"--converged"}, {"--modes"}, {"--kit", "kit.json"}, {"--answers", "answers.json"}};
    for (const std::vector<std::string>& arguments : kinds) {
        ScratchFolder folder;
        folder.Write("input.txt", WorkedAnswers({{4, "10"}}));
        RunOptions options;
        options.arguments = arguments;
        options.timeoutSeconds = 10;
        const ProgramRun run = RunProgram(folder.path, options);
        const std::string kind = arguments.empty() ? "plain" : arguments[0];
        EXPECT_EQ(run.status, 1) << kind << run.err;
        EXPECT_TRUE(Has(run.out, "The top of the secondary winding, at 32 in, lies beyond the ceiling")) << kind;
        EXPECT_FALSE(Has(run.out, "Calculations are now under way")) << kind;
        // Only input.txt, and where a tool named its file, that file with the refusal in place of the figures.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        const bool tool = kind == "--kit" || kind == "--answers";
        std::vector<std::string> expected{"input.txt"};
        if (tool) expected.push_back(arguments[1]);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected) << kind;
        if (tool) {
            EXPECT_TRUE(Has(folder.Read(arguments[1]), "\"refusal\": {\"exit_status\": 1")) << kind;
        }
    }
}

// A pass that can never lead to a settled figure stops the run once it is reported: a capacitance that is not
// finite, or a change that is not a number (0 / 0 after a pass of exactly 0). An early pass at or below 0 goes on:
// on a fine grid the first report can be negative before the field has spread to the Gauss sphere (the worked
// example at grid size 2000 reports -12.86 pF first). The figure a run ends with must be above 0.
TEST(SoundEnding, APassThatCannotSettleStopsTheRun) {
    struct Case {
        float Cap;
        float Erp;
        bool stopsAnyPass;  // StopIfNotFinite
        bool stopsAnEnd;    // StopIfNoCapacitance
    };
    const Case cases[] = {
        {10e-12f, 5, false, false},          {10e-12f, -5, false, false},   {0, -100, false, true},
        {-12.86e-12f, -200, false, true},    {NAN, NAN, true, true},        {INFINITY, INFINITY, true, true},
        {10e-12f, NAN, true, false},         {10e-12f, INFINITY, false, false},
    };
    const auto stops = [](void (*check)(const PassState&), const PassState& pass) {
        try {
            check(pass);
        } catch (const RunStopped& stop) {
            EXPECT_TRUE(Has(stop.what(), "the capacitance of this pass (C = ")) << stop.what();
            return true;
        }
        return false;
    };
    for (const Case& c : cases) {
        PassState pass;
        pass.Cap = c.Cap;
        pass.Erp = c.Erp;
        EXPECT_EQ(stops(StopIfNotFinite, pass), c.stopsAnyPass) << c.Cap << " F, " << c.Erp << " %";
        EXPECT_EQ(stops(StopIfNoCapacitance, pass), c.stopsAnEnd) << c.Cap << " F, " << c.Erp << " %";
    }
}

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
