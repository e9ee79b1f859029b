#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "test_helpers.h"
#include "json_reader.h"
#include "program_runner.h"
#include "run/options.h"

namespace fs = std::filesystem;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

struct OptionCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> inOut;  // parts of standard output
    std::vector<std::string> inErr;  // parts of standard error
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class ProgramOption : public testing::TestWithParam<OptionCase> {};

// Beside an input.txt that would run the worked example: an option answers at once, or is refused, and either
// way the program reads and writes no file.
TEST_P(ProgramOption, AnswersWithoutTouchingAFile) {
    const OptionCase& c = GetParam();
    ScratchFolder folder;
    folder.Write("input.txt", WorkedAnswers());
    RunOptions options;
    options.arguments = c.arguments;
    options.timeoutSeconds = 5;
    const ProgramRun run = RunProgram(folder.path, options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, c.status);
    for (const std::string& part : c.inOut) EXPECT_TRUE(Has(run.out, part)) << part << " in\n" << run.out;
    for (const std::string& part : c.inErr) EXPECT_TRUE(Has(run.err, part)) << part << " in\n" << run.err;
    if (c.status == 0) {
        EXPECT_EQ(run.err, "");
    }
    if (c.status == 2) {
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with("tcfreq: ")) << run.err;
    }
    EXPECT_FALSE(Has(run.out, "Tesla Coil")) << "the dialogue began";
    // A refusal goes into the file a tool named for its figures, and nowhere else.
    std::string toolFile;
    for (std::size_t i = 0; i + 1 < c.arguments.size(); ++i)
        if (c.arguments[i] == "--kit" || c.arguments[i] == "--answers") toolFile = c.arguments[i + 1];
    for (const std::string& argument : c.arguments)
        if (argument.starts_with("--answers=")) toolFile = argument.substr(10);
    if (c.status == 2 && !toolFile.empty()) {
        EXPECT_EQ(FolderNames(folder.path), (std::vector<std::string>{toolFile, "input.txt"}));
        const Json refused = ParseJson(folder.Read(toolFile));
        EXPECT_EQ(refused["refusal"]["exit_status"].number, 2);
        EXPECT_TRUE(run.err.starts_with("tcfreq: " + refused["refusal"]["message"].text + "\n")) << run.err;
    } else {
        EXPECT_EQ(FolderNames(folder.path), std::vector<std::string>{"input.txt"});
    }
    EXPECT_EQ(folder.Read("input.txt"), WorkedAnswers());
}

const std::vector<std::string> kHelp = {"Usage: tcfreq [--converged | --modes [--segments K]] [--no-wait] [--summary FILE]\n",
                                        "input.txt", "standard input", "output.txt", "voutput.xls", "--converged",
                                        "double precision", "--no-wait", "--summary FILE", "JSON", "README",
                                        "--version", "       tcfreq [--converged] --answers FILE\n",
                                        "--answers FILE the dialogue", "--modes", "--segments K"};
const std::vector<std::string> kUsage = {"Usage: tcfreq [--converged | --modes [--segments K]] [--no-wait] [--summary FILE]\n", "--help"};

INSTANTIATE_TEST_SUITE_P(
    Options, ProgramOption,
    testing::Values(
        OptionCase{"Help", {"--help"}, 0, kHelp, {}},
        OptionCase{"ShortHelp", {"-h"}, 0, kHelp, {}},
        OptionCase{"HelpBesideConverged", {"--converged", "--help"}, 0, kHelp, {}},
        OptionCase{"HelpBesideTheScriptOptions", {"--no-wait", "--summary", "s.json", "--help"}, 0, kHelp, {}},
        OptionCase{"SummaryWithoutAFile", {"--summary"}, 2, {}, {"'--summary' needs a file name\n", kUsage[0]}},
        OptionCase{"SummaryWithAnEmptyName", {"--summary="}, 2, {}, {"'--summary' needs a file name\n"}},
        OptionCase{"SummaryBesideAnUnknownOption", {"--summary=s.json", "--bogus"}, 2, {}, {"'--bogus'"}},
        OptionCase{"SummaryNamedAsAnOption", {"--summary", "--converged"}, 2, {},
                   {"option '--summary' needs a file name, not the option '--converged'\n"}},
        OptionCase{"SpiceNamedAsAnOption", {"--modes", "--spice", "--segments", "5"}, 2, {},
                   {"option '--spice' needs a file name, not the option '--segments'\n"}},
        OptionCase{"AnswersWithoutAFile", {"--answers"}, 2, {}, {"'--answers' needs a file name\n", kUsage[0]}},
        OptionCase{"AnswersWithAnEmptyName", {"--answers="}, 2, {}, {"'--answers' needs a file name\n"}},
        OptionCase{"AnswersBesideASummary", {"--answers", "a.json", "--summary=s.json"}, 2, {},
                   {"'--answers' and '--summary' cannot be combined"}},
        OptionCase{"HelpBesideAnswers", {"--answers=a.json", "--help"}, 0, kHelp, {}},
        OptionCase{"HelpWinsOverVersion", {"--version", "--help"}, 0, kHelp, {}},
        OptionCase{"Version", {"--version"}, 0, {"tcfreq " TCFREQ_VERSION "\n"}, {}},
        OptionCase{"UnknownOption", {"--bogus"}, 2, {}, {"unknown option '--bogus'\n", kUsage[0], kUsage[1]}},
        OptionCase{"UnknownShortOption", {"-x"}, 2, {}, {"unknown option '-x'\n", kUsage[0]}},
        OptionCase{"OptionWithAValue", {"--help=all"}, 2, {}, {"unknown option '--help=all'\n", kUsage[0]}},
        OptionCase{"AnswerFileNamed", {"input.txt"}, 2, {}, {"unexpected argument 'input.txt'", kUsage[0]}},
        // Every argument is checked before any is acted on.
        OptionCase{"HelpBesideAnUnknownOption", {"--help", "--bogus"}, 2, {}, {"'--bogus'", kUsage[0]}},
        OptionCase{"VersionBesideAStrayWord", {"--version", "500"}, 2, {}, {"'500'", kUsage[0]}},
        // The builder's figures: each value checked, each option only where it has a meaning.
        OptionCase{"KitTurnsNotWhole", {"--kit", "k.json", "--primary-turns", "2.5", "--primary-wire", "0.2"}, 2, {},
                   {"option '--primary-turns' takes a whole number of turns from 1 to 1000, not '2.5'\n"}},
        OptionCase{"KitNoTurns", {"--kit", "k.json", "--secondary-turns=0"}, 2, {}, {"not '0'\n"}},
        OptionCase{"KitTooManyPrimaryTurns", {"--kit", "k.json", "--primary-turns", "1001", "--primary-wire", "0.2"},
                   2, {}, {"option '--primary-turns' takes a whole number of turns from 1 to 1000, not '1001'\n"}},
        OptionCase{"KitWireNotANumber", {"--kit", "k.json", "--secondary-wire", "thin"}, 2, {},
                   {"option '--secondary-wire' takes a diameter above 0, in the answers' unit, not 'thin'\n"}},
        OptionCase{"KitWithoutAFile", {"--kit"}, 2, {}, {"option '--kit' needs a file name\n"}},
        OptionCase{"KitOptionWithoutKit", {"--secondary-turns", "900"}, 2, {}, {"go with '--kit FILE' or '--modes'\n"}},
        OptionCase{"TankWithoutFrequency", {"--kit", "k.json", "--primary-turns", "9", "--primary-wire", "0.2",
                                            "--tank-capacitance", "20"}, 2, {}, {"needs '--primary-turns' and '--frequency'"}},
        OptionCase{"KitBesideConverged", {"--kit", "k.json", "--converged"}, 2, {}, {"runs no solve"}},
        OptionCase{"BreakoutVoltageWithoutAPrimaryVoltage", {"--kit", "k.json", "--breakout-voltage", "300"}, 2, {},
                   {"option '--breakout-voltage' needs '--primary-voltage'"}},
        OptionCase{"KitsCapacitanceBesideModes", {"--modes", "--primary-turns", "9", "--primary-wire", "0.2",
                                                  "--tank-capacitance", "20", "--primary-voltage", "15",
                                                  "--secondary-capacitance", "20"}, 2, {}, {"not '--modes'"}},
        OptionCase{"KitBesideASummary", {"--kit", "k.json", "--summary", "s.json"}, 2, {}, {"writes no summary"}},
        OptionCase{"BreakoutWithoutASummary", {"--converged", "--breakout"}, 2, {}, {"'--breakout' goes with"}},
        // The modes' segments: a whole number from 1 to 2000, and only beside --modes.
        OptionCase{"SegmentsWithoutANumber", {"--modes", "--segments"}, 2, {}, {"'--segments' needs", kUsage[0]}},
        OptionCase{"SegmentsNotWhole", {"--modes", "--segments", "2.5"}, 2, {}, {"not '2.5'", kUsage[0]}},
        OptionCase{"SegmentsZero", {"--modes", "--segments=0"}, 2, {}, {"from 1 to 2000, not '0'", kUsage[0]}},
        OptionCase{"SegmentsNegative", {"--modes", "--segments", "-4"}, 2, {}, {"not '-4'", kUsage[0]}},
        OptionCase{"SegmentsTooMany", {"--modes", "--segments", "2001"}, 2, {}, {"not '2001'", kUsage[0]}},
        OptionCase{"SegmentsWithoutModes", {"--segments", "20"}, 2, {}, {"goes with '--modes'", kUsage[0]}},
        OptionCase{"ModesBesideConverged", {"--modes", "--converged"}, 2, {}, {"exclude each other", kUsage[0]}},
        // The circuit's values: each refused with what it accepts, each only where it has a meaning.
        OptionCase{"DurationZero", {"--modes", "--duration", "0"}, 2, {},
                   {"option '--duration' takes a time above 0 and at most 10000, in microseconds (200 unless given), "
                "not '0'\n"}},
        OptionCase{"DurationNegative", {"--modes", "--duration=-5"}, 2, {}, {"'--duration' takes", "not '-5'\n"}},
        OptionCase{"DurationAbsurd", {"--modes", "--duration", "1e9"}, 2, {}, {"'--duration' takes", "not '1e9'\n"}},
        OptionCase{"GapResistanceNaN", {"--modes", "--gap-resistance", "nan"}, 2, {},
                   {"option '--gap-resistance' takes a resistance from 0 to 1000, in ohms", "not 'nan'\n"}},
        OptionCase{"GapResistanceNegative", {"--modes", "--gap-resistance", "-1"}, 2, {}, {"not '-1'\n"}},
        OptionCase{"ResistivityZero", {"--modes", "--resistivity", "0"}, 2, {}, {"'--resistivity' takes", "not '0'"}},
        OptionCase{"StreamerNotANumber", {"--modes", "--streamer-length", "long"}, 2, {}, {"not 'long'\n"}},
        OptionCase{"CircuitOptionWithoutModes", {"--gap-resistance", "2"}, 2, {},
                   {"option '--gap-resistance' goes with '--modes'\n"}},
        OptionCase{"SpiceWithoutModes", {"--spice", "c.cir"}, 2, {}, {"option '--spice' goes with '--modes'\n"}},
        OptionCase{"DurationWithoutAFiring", {"--modes", "--duration", "50"}, 2, {},
                   {"option '--duration' needs '--primary-voltage'\n"}},
        OptionCase{"TankWithoutAPrimary", {"--modes", "--tank-capacitance", "12"}, 2, {},
                   {"option '--tank-capacitance' needs '--primary-turns'\n"}}),
    [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

// ---- the command line into a run's description, in this process

ProgramOptions Parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "tcfreq");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    return ParseOptions(static_cast<int>(argv.size()), argv.data());
}

// All a description holds, as text, to tell two apart.
std::string Described(const RunDescription& d) {
    const KitRequest& r = d.request;
    const CircuitRequest& c = d.circuit;
    std::ostringstream text;
    text << static_cast<int>(d.solve) << ' ' << d.file << ' ' << d.wait << ' ' << static_cast<int>(d.checkedAs) << ' '
         << d.segments << ' ' << d.breakout << ' ' << r.secondaryTurns << ' ' << r.secondaryWire << ' '
         << r.primaryTurns << ' ' << r.primaryWire << ' ' << r.frequency << ' ' << r.tankNanofarads << ' '
         << r.primaryKilovolts << ' ' << r.secondaryPicofarads << ' ' << r.breakoutKilovolts << ' ' << c.wanted << ' '
         << c.resistivity << ' ' << c.gapOhms << ' ' << c.durationMicroseconds << ' ' << c.streamerLength << ' '
         << c.spice;
    return text.str();
}

// The solves, each as the options that choose it.
const std::vector<std::pair<Solve, std::vector<std::string>>> kSolves = {
    {Solve::Relaxed, {}},
    {Solve::Converged, {"--converged"}},
    {Solve::Modes, {"--modes"}},
    {Solve::Kit, {"--kit", "k.json"}},
    {Solve::Answers, {"--answers", "a.json"}},
};

struct TakenBy {
    std::vector<std::string> option;  // with what it needs beside it
    std::string solves;               // the solves that take it: R, C, M, K, A
};

// Every option beside every solve: taken, and then it changes the run's description and not its solve, or
// refused with a message. Nothing given is silently left out.
TEST(RunDescription, EveryOptionIsTakenByItsSolvesAndRefusedBesideTheOthers) {
    const std::vector<std::string> tank = {"--primary-turns", "9", "--primary-wire", "0.2", "--frequency", "2e5",
                                           "--tank-capacitance", "20"};
    std::vector<std::string> firing = tank;
    firing.insert(firing.end(), {"--primary-voltage", "15"});
    const auto with = [](std::vector<std::string> base, std::vector<std::string> more) {
        base.insert(base.end(), more.begin(), more.end());
        return base;
    };
    // The solves that reach figures to sum up take a summary's file.
    std::string summed;
    for (const auto& [solve, chosen] : kSolves)
        if (NeedsOf(solve).summary) summed += "RCMKA"[static_cast<int>(solve)];
    const std::vector<TakenBy> table = {
        {{"--summary", "s.json"}, summed},
        {{"--no-wait"}, "RCMKA"},
        {{"--segments", "20"}, "M"},
        {{"--breakout", "--summary", "s.json"}, "C"},
        {{"--secondary-turns", "900"}, "MK"},
        {{"--secondary-wire", "0.02"}, "MK"},
        {{"--primary-turns", "9", "--primary-wire", "0.2"}, "MK"},
        {{"--frequency", "200000"}, "MK"},
        {tank, "MK"},
        {firing, "MK"},
        {with(firing, {"--secondary-capacitance", "20"}), "K"},
        {with(firing, {"--breakout-voltage", "300"}), "K"},
        {{"--resistivity", "2e-8"}, "M"},
        {with(tank, {"--gap-resistance", "2"}), "M"},
        {with(firing, {"--duration", "50"}), "M"},
        {{"--streamer-length", "5"}, "M"},
        {{"--spice", "c.cir"}, "M"},
    };
    const std::string letters = "RCMKA";
    for (const TakenBy& row : table) {
        for (const auto& [solve, chosen] : kSolves) {
            const ProgramOptions alone = Parse(chosen);
            ASSERT_EQ(alone.action, OptionAction::Run);
            ASSERT_EQ(alone.run.solve, solve);
            const ProgramOptions beside = Parse(with(chosen, row.option));
            const std::string what = row.option[0] + " beside " + letters[static_cast<int>(solve)];
            if (row.solves.find(letters[static_cast<int>(solve)]) != std::string::npos) {
                ASSERT_EQ(beside.action, OptionAction::Run) << what << ": " << beside.refusal;
                EXPECT_EQ(beside.run.solve, solve) << what;
                EXPECT_NE(Described(beside.run), Described(alone.run)) << what << " is left out";
            } else {
                EXPECT_EQ(beside.action, OptionAction::Refuse) << what;
                EXPECT_FALSE(beside.refusal.empty()) << what;
            }
        }
    }
}

struct Combination {
    const char* name;
    std::vector<std::string> arguments;
    std::string refusal;  // empty: the run is described
    Solve solve = Solve::Relaxed;
    std::string file;     // the run's file
};

Combination Describes(const char* name, std::vector<std::string> arguments, Solve solve, std::string file) {
    return {name, std::move(arguments), "", solve, std::move(file)};
}
Combination Refuses(const char* name, std::vector<std::string> arguments, std::string refusal) {
    return {name, std::move(arguments), std::move(refusal), Solve::Relaxed, ""};
}

void PrintTo(const Combination& c, std::ostream* os) { *os << c.name; }

class OptionCombination : public testing::TestWithParam<Combination> {};

// Options together: the solve they choose and the file of its figures, or, where several options cannot make one
// run, the first refusal by the order of the rules.
TEST_P(OptionCombination, IsDescribedOrRefusedWithItsMessage) {
    const Combination& c = GetParam();
    const ProgramOptions options = Parse(c.arguments);
    if (!c.refusal.empty()) {
        EXPECT_EQ(options.action, OptionAction::Refuse);
        EXPECT_EQ(options.refusal, c.refusal);
        return;
    }
    ASSERT_EQ(options.action, OptionAction::Run) << options.refusal;
    EXPECT_EQ(options.run.solve, c.solve);
    EXPECT_EQ(options.run.file, c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Options, OptionCombination,
    testing::Values(
        Describes("NoneIsTheRelaxedRun", {}, Solve::Relaxed, ""),
        Describes("SummaryOfTheRun", {"--summary=s.json", "--no-wait"}, Solve::Relaxed, "s.json"),
        Describes("ConvergedBreakout", {"--breakout", "--converged", "--summary", "s.json"}, Solve::Converged,
                  "s.json"),
        Describes("ModesInTheirCircuit",
                  {"--modes", "--duration", "50", "--primary-voltage", "15", "--tank-capacitance", "20",
                   "--primary-turns", "9", "--primary-wire", "0.2"},
                  Solve::Modes, ""),
        Describes("KitsFile",
                  {"--kit=k.json", "--breakout-voltage", "300", "--primary-voltage", "15", "--tank-capacitance", "20",
                   "--frequency", "2e5", "--primary-turns", "9", "--primary-wire", "0.2"},
                  Solve::Kit, "k.json"),
        Describes("AnswersCheckedAsConverged", {"--converged", "--answers", "a.json"}, Solve::Answers, "a.json"),
        // The solve options that exclude each other.
        Refuses("ModesAndConverged", {"--converged", "--modes"},
                "options '--modes' and '--converged' exclude each other"),
        Refuses("KitAndConverged", {"--converged", "--kit", "k.json"},
                "'--kit' runs no solve: it cannot go with '--converged'"),
        Refuses("KitAndModes", {"--kit", "k.json", "--modes"}, "'--kit' runs no solve: it cannot go with '--modes'"),
        Refuses("AnswersAndModes", {"--answers", "a.json", "--modes"},
                "options '--answers' and '--modes' cannot be combined"),
        Refuses("AnswersAndKit", {"--answers", "a.json", "--kit", "k.json"},
                "options '--answers' and '--kit' cannot be combined"),
        // Several faults at once: the first rule refuses.
        Refuses("SegmentsBeforeTheSolves", {"--kit", "k.json", "--converged", "--segments", "5"},
                "option '--segments' goes with '--modes'"),
        Refuses("SegmentsBeforeTheCircuit", {"--spice", "c.cir", "--segments", "5"},
                "option '--segments' goes with '--modes'"),
        Refuses("TheFirstCircuitOptionNamed", {"--spice", "c.cir", "--resistivity", "2e-8"},
                "option '--spice' goes with '--modes'"),
        Refuses("ADurationNeedsAFiringNotATank",
                {"--modes", "--duration", "50", "--tank-capacitance", "20", "--primary-turns", "9",
                 "--primary-wire", "0.2"},
                "option '--duration' needs '--primary-voltage'"),
        Refuses("DurationBeforeTheSolves", {"--modes", "--converged", "--duration", "50"},
                "option '--duration' needs '--primary-voltage'"),
        Refuses("ADurationAsTheDefaultStillNeedsAFiring", {"--modes", "--duration", "200"},
                "option '--duration' needs '--primary-voltage'"),
        Refuses("AGapAsTheDefaultStillNeedsATank", {"--modes", "--gap-resistance", "1"},
                "option '--gap-resistance' needs '--tank-capacitance'"),
        Refuses("ConvergedBeforeAnswers", {"--answers", "a.json", "--kit", "k.json", "--converged"},
                "'--kit' runs no solve: it cannot go with '--converged'"),
        Refuses("SummaryBeforeAnswers", {"--answers", "a.json", "--kit", "k.json", "--summary", "s.json"},
                "'--kit' runs no solve and writes no summary: its figures go to its FILE alone"),
        Refuses("BuildersFiguresBeforeTheSummary",
                {"--answers", "a.json", "--summary", "s.json", "--frequency", "1"},
                "the options of the builder's figures go with '--kit FILE' or '--modes'"),
        Refuses("APrimaryBeforeTheKitsOwn", {"--modes", "--secondary-capacitance", "20", "--primary-turns", "9"},
                "option '--primary-turns' needs '--primary-wire'"),
        Describes("TheModesTuneTheirOwnTank",
                  {"--modes", "--tank-capacitance", "20", "--primary-turns", "9", "--primary-wire", "0.2"},
                  Solve::Modes, ""),
        Refuses("TheKitsTankNeedsAFrequency",
                {"--kit", "k.json", "--tank-capacitance", "20", "--primary-turns", "9", "--primary-wire", "0.2"},
                "option '--tank-capacitance' needs '--primary-turns' and '--frequency'"),
        Refuses("BreakoutOfTheAnswers", {"--answers", "a.json", "--converged", "--breakout"},
                "option '--breakout' goes with '--converged' and '--summary FILE'")),
    [](const testing::TestParamInfo<Combination>& info) { return std::string(info.param.name); });

// --converged is an option of the program, not a usage error, whatever the run it leads to.
// The options the help describes, each in its own paragraph (the kit's own options share one).
std::set<std::string> DescribedOptions() {
    const std::string help = HelpText();
    const std::string options = help.substr(help.find("\nOptions:\n"));
    std::set<std::string> described;
    const std::regex optionLine(R"(\n  (-h, )?(--[a-z-]+))");
    for (auto m = std::sregex_iterator(options.begin(), options.end(), optionLine); m != std::sregex_iterator(); ++m)
        described.insert((*m)[2]);
    return described;
}

// Every option the help describes is in a usage line (the kit's own options stand there as "[kit options]") and
// in a row of the README's table of options.
TEST(ProgramOption, EveryOptionOfTheHelpIsInTheUsageAndTheReadme) {
    const std::set<std::string> described = DescribedOptions();
    EXPECT_GE(described.size(), 10u);
    std::set<std::string> rows;
    for (const std::string& line : Lines(ReadFile(std::filesystem::path(TCFREQ_TESTS_DIR) / ".." / "README.md")))
        if (line.starts_with("| `-")) rows.insert(line.substr(0, line.find(" |", 2)));
    for (const std::string& option : described) {
        EXPECT_NE(UsageText().find(option), std::string::npos) << option << " is not in the usage:\n" << UsageText();
        const bool inReadme = std::any_of(rows.begin(), rows.end(), [&option](const std::string& row) {
            return row.find("`" + option + "`") != std::string::npos || row.find("`" + option + " ") != std::string::npos;
        });
        EXPECT_TRUE(inReadme) << option << " has no row in the README's table of options";
    }
}

// A file named for the run's figures that is the answers or one of the run's own files is refused before
// anything is written: a summary over input.txt would lose the answers, one over output.txt the run's record.
TEST(ProgramOption, NeverWritesOverTheAnswersOrTheRunsOwnFiles) {
    const std::string record = "an earlier run's record\n";
    const struct {
        std::vector<std::string> arguments;
        std::string named;
    } cases[] = {
        {{"--kit", "input.txt"}, "input.txt"},
        {{"--answers=./input.txt"}, "input.txt"},
        {{"--converged", "--summary", "output.txt"}, "output.txt"},
        {{"--summary", "../run/diag.xls"}, "diag.xls"},
        {{"--modes", "--summary", "modes.txt.tmp"}, "modes.txt.tmp"},
        {{"--modes", "--spice", "efield.xls"}, "efield.xls"},
        {{"--converged", "--summary", "answers-link"}, "input.txt"},  // a hard link to the answers
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        ScratchFolder folder;
        const fs::path run = folder.path / "run";
        fs::create_directory(run);
        const auto write = [&run](const std::string& name, const std::string& text) {
            std::ofstream(run / name, std::ios::binary) << text;
        };
        write("input.txt", WorkedAnswers());
        write("output.txt", record);
        fs::create_hard_link(run / "input.txt", run / "answers-link");
        RunOptions options;
        options.arguments = c.arguments;
        options.timeoutSeconds = 5;
        const ProgramRun done = RunProgram(run, options);
        ASSERT_FALSE(done.timedOut);
        EXPECT_EQ(done.status, 2);
        EXPECT_TRUE(Has(done.err, "names " + c.named + ", a file the run reads or writes itself: name another file\n"))
            << done.err;
        EXPECT_EQ(ReadFile(run / "input.txt"), WorkedAnswers());
        EXPECT_EQ(ReadFile(run / "output.txt"), record);
        std::vector<std::string> names = FolderNames(run);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"answers-link", "input.txt", "output.txt"}));
    }
}

TEST(ProgramOption, ConvergedIsAccepted) {
    ScratchFolder folder;
    folder.Write("input.txt", WorkedAnswers());
    RunOptions options;
    options.arguments = {"--converged"};
    options.timeoutSeconds = 120;
    const ProgramRun run = RunProgram(folder.path, options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_NE(run.status, 2);
    EXPECT_FALSE(Has(run.err, "Usage:")) << run.err;
}

}  // namespace
