#include "run/options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "core/pass_state.h"
#include "report/refusal_file.h"
#include "report/run_folder.h"

#ifndef TCFREQ_VERSION
#error "TCFREQ_VERSION is set from the project's version by the build"
#endif

namespace {

ProgramOptions Refused(const std::string& why) {
    ProgramOptions refused;
    refused.action = OptionAction::Refuse;
    refused.refusal = why;
    return refused;
}

// A text written whole to a stream that must take it all, as a pipe closed early or a full disk may not.
bool WriteText(std::FILE* stream, const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && written;
}

// An option's value: the next argument, or the text after '=' in --name=VALUE. Empty when there is none.
struct OptionValue {
    bool matched = false;
    bool missing = false;
    std::string text;
};
OptionValue ValueOf(std::string_view name, int argc, const char* const* argv, int& i) {
    const std::string_view argument = argv[i];
    OptionValue value;
    if (argument == name) {
        value.matched = true;
        if (i + 1 == argc) value.missing = true;
        else value.text = argv[++i];
    } else if (argument.starts_with(name) && argument.size() > name.size() && argument[name.size()] == '=') {
        value.matched = true;
        value.text = std::string(argument.substr(name.size() + 1));
    }
    value.missing = value.missing || (value.matched && value.text.empty());
    return value;
}

// A file's name that is another option ("--summary --converged"): the option was meant, and the file forgotten.
bool LooksLikeAnOption(const OptionValue& value) { return value.text.starts_with("--"); }

// The refusal of a file option whose value is another option; empty when the value may be a file's name.
std::string FileNameFault(const char* name, const OptionValue& value) {
    if (!LooksLikeAnOption(value)) return "";
    return std::string("option '") + name + "' needs a file name, not the option '" + value.text + "'";
}

// A number above 0 that the whole text gives; NAN if it does not.
double PositiveNumber(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || errno != 0 || !std::isfinite(value) || !(value > 0)) return NAN;
    return value;
}

// The kit's options and what each accepts: turns from 1 to `mostTurns` (the kit's bounds of its work), the others
// numbers above 0.
struct KitOption {
    const char* name;
    const char* accepted;
    int KitRequest::*turns;
    int mostTurns;
    double KitRequest::*number;
};
constexpr KitOption kKitOptions[] = {
    {"--secondary-turns", "a whole number of turns from 1 to 100000", &KitRequest::secondaryTurns, kMostSecondaryTurns,
     nullptr},
    {"--secondary-wire", "a diameter above 0, in the answers' unit", nullptr, 0, &KitRequest::secondaryWire},
    {"--primary-turns", "a whole number of turns from 1 to 1000", &KitRequest::primaryTurns, kMostPrimaryTurns,
     nullptr},
    {"--primary-wire", "a diameter above 0, in the answers' unit", nullptr, 0, &KitRequest::primaryWire},
    {"--frequency", "a frequency above 0, in Hz", nullptr, 0, &KitRequest::frequency},
    {"--tank-capacitance", "a capacitance above 0, in nF", nullptr, 0, &KitRequest::tankNanofarads},
    {"--primary-voltage", "a voltage above 0, in kV", nullptr, 0, &KitRequest::primaryKilovolts},
    {"--secondary-capacitance", "a capacitance above 0, in pF", nullptr, 0, &KitRequest::secondaryPicofarads},
    {"--breakout-voltage", "a voltage above 0, in kV", nullptr, 0, &KitRequest::breakoutKilovolts},
};

// Reads a kit option into the request; the refusal when its value is not accepted, else empty.
std::string TakeKitOption(const KitOption& option, const std::string& text, KitRequest& request) {
    const double value = PositiveNumber(text);
    if (option.turns) {
        if (!(value >= 1 && value <= option.mostTurns && value == std::floor(value)))
            return std::string("option '") + option.name + "' takes " + option.accepted + ", not '" + text + "'";
        request.*option.turns = static_cast<int>(value);
    } else {
        if (std::isnan(value))
            return std::string("option '") + option.name + "' takes " + option.accepted + ", not '" + text + "'";
        request.*option.number = value;
    }
    return "";
}

// The circuit's numbers and what each accepts, from above `least` (or from it, where `fromLeast`) to `most`.
struct CircuitOption {
    const char* name;
    const char* accepted;
    double CircuitRequest::*number;
    double least;
    bool fromLeast;
    double most;
};
constexpr CircuitOption kCircuitOptions[] = {
    {"--resistivity", "a resistivity above 0 and at most 1e-3, in ohm metres (copper's 1.7241e-8 unless given)",
     &CircuitRequest::resistivity, 0, false, 1e-3},
    {"--gap-resistance", "a resistance from 0 to 1000, in ohms (1 unless given)", &CircuitRequest::gapOhms, 0, true,
     1000},
    {"--duration", "a time above 0 and at most 10000, in microseconds (200 unless given)",
     &CircuitRequest::durationMicroseconds, 0, false, 10000},
    {"--streamer-length", "a length above 0, in the answers' unit (at most the room's height or width)",
     &CircuitRequest::streamerLength, 0, false, 1e9},
};

// Reads a circuit option; the refusal when its value is not accepted, else empty.
std::string TakeCircuitOption(const CircuitOption& option, const std::string& text, CircuitRequest& request) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    const bool number = end != text.c_str() && *end == '\0' && errno == 0 && std::isfinite(value);
    if (!number || !(option.fromLeast ? value >= option.least : value > option.least) || !(value <= option.most))
        return std::string("option '") + option.name + "' takes " + option.accepted + ", not '" + text + "'";
    request.*option.number = value;
    return "";
}

// The circuit option the argument at i names, its value read; none if it names none.
const CircuitOption* MatchedCircuitOption(int argc, const char* const* argv, int& i, OptionValue& value) {
    for (const CircuitOption& option : kCircuitOptions) {
        value = ValueOf(option.name, argc, argv, i);
        if (value.matched) return &option;
    }
    return nullptr;
}

// More segments than this would make the modes' dense matrices larger than the field they come from.
constexpr int kMostSegments = 2000;

// A count of the modes' segments: digits alone, 1 .. kMostSegments; 0 when the text is not one.
int SegmentCount(const std::string& text) {
    if (text.empty() || text.size() > 4) return 0;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        value = 10 * value + (c - '0');
    }
    return value <= kMostSegments ? value : 0;
}

// The command line as given, before it is a description: which options were given, and their values.
enum Given : unsigned {
    kConverged = 1u << 0,
    kModes = 1u << 1,
    kKit = 1u << 2,
    kAnswers = 1u << 3,
    kSummary = 1u << 4,
    kSegments = 1u << 5,
    kBreakout = 1u << 6,
    kBuildersFigures = 1u << 7,  // any of the kit's options
    kPrimaryTurns = 1u << 8,
    kPrimaryWire = 1u << 9,
    kFrequency = 1u << 10,
    kTank = 1u << 11,
    kPrimaryVoltage = 1u << 12,
    kSecondaryCapacitance = 1u << 13,
    kBreakoutVoltage = 1u << 14,
    kCircuit = 1u << 15,          // any of the circuit's options, --spice among them
    kDuration = 1u << 16,         // --duration, whatever its value
    kGap = 1u << 17,              // --gap-resistance, whatever its value
};

struct CommandLine {
    unsigned given = 0;
    std::string circuitName;  // the first circuit option given, for the message that it needs --modes
    std::string kit, answers, summary;
    bool wait = true;
    bool help = false;
    bool version = false;
    int segments = kDefaultModesSegments;
    KitRequest request;
    CircuitRequest circuit;
};

// The solve the solve options choose; one that excludes another is refused by the rules below.
Solve SolveOf(unsigned given) {
    if (given & kModes) return Solve::Modes;
    if (given & kKit) return Solve::Kit;
    if (given & kAnswers) return Solve::Answers;
    if (given & kConverged) return Solve::Converged;
    return Solve::Relaxed;
}

constexpr unsigned Only(Solve solve) { return 1u << static_cast<unsigned>(solve); }
constexpr unsigned kEverySolve = Only(Solve::Relaxed) | Only(Solve::Converged) | Only(Solve::Modes) |
                                 Only(Solve::Kit) | Only(Solve::Answers);
constexpr unsigned AllBut(unsigned solves) { return kEverySolve & ~solves; }

// An option given in one of `solves` is refused, outright (`needs` 0) or unless every option of `needs` is given
// beside it; %s stands for the circuit option given first. Where several options are at fault, the first rule
// that refuses gives the message, so the order of the rules is part of what the program says.
struct Rule {
    unsigned options;  // any of these given
    unsigned solves;
    unsigned needs;
    const char* message;
};

constexpr Rule kRules[] = {
    {kSegments, AllBut(Only(Solve::Modes)), 0, "option '--segments' goes with '--modes'"},
    {kCircuit, AllBut(Only(Solve::Modes)), 0, "option '%s' goes with '--modes'"},
    {kDuration, kEverySolve, kPrimaryVoltage, "option '--duration' needs '--primary-voltage'"},
    {kGap, kEverySolve, kTank, "option '--gap-resistance' needs '--tank-capacitance'"},
    {kConverged, Only(Solve::Modes), 0, "options '--modes' and '--converged' exclude each other"},
    {kConverged, Only(Solve::Kit), 0, "'--kit' runs no solve: it cannot go with '--converged'"},
    {kKit, Only(Solve::Modes), 0, "'--kit' runs no solve: it cannot go with '--modes'"},
    {kBuildersFigures, AllBut(Only(Solve::Kit) | Only(Solve::Modes)), 0,
     "the options of the builder's figures go with '--kit FILE' or '--modes'"},
    {kSummary, Only(Solve::Kit), 0, "'--kit' runs no solve and writes no summary: its figures go to its FILE alone"},
    {kSummary, Only(Solve::Answers), 0,
     "options '--answers' and '--summary' cannot be combined: --answers ends before the solve"},
    {kAnswers, Only(Solve::Modes), 0, "options '--answers' and '--modes' cannot be combined"},
    {kAnswers, Only(Solve::Kit), 0, "options '--answers' and '--kit' cannot be combined"},
    {kPrimaryTurns, kEverySolve, kPrimaryWire, "option '--primary-turns' needs '--primary-wire'"},
    {kPrimaryWire, kEverySolve, kPrimaryTurns, "option '--primary-wire' needs '--primary-turns'"},
    // The modes tune the primary to their own first frequency.
    {kTank, Only(Solve::Modes), kPrimaryTurns, "option '--tank-capacitance' needs '--primary-turns'"},
    {kTank, AllBut(Only(Solve::Modes)), kPrimaryTurns | kFrequency,
     "option '--tank-capacitance' needs '--primary-turns' and '--frequency'"},
    {kPrimaryVoltage, kEverySolve, kTank, "option '--primary-voltage' needs '--tank-capacitance'"},
    // The modes know their own energy capacitance and give no lossless top voltage to compare.
    {kSecondaryCapacitance | kBreakoutVoltage, Only(Solve::Modes), 0,
     "options '--secondary-capacitance' and '--breakout-voltage' go with '--kit FILE', not '--modes'"},
    {kSecondaryCapacitance, kEverySolve, kPrimaryVoltage, "option '--secondary-capacitance' needs '--primary-voltage'"},
    {kBreakoutVoltage, kEverySolve, kPrimaryVoltage, "option '--breakout-voltage' needs '--primary-voltage'"},
    {kBreakout, AllBut(Only(Solve::Converged)), 0, "option '--breakout' goes with '--converged' and '--summary FILE'"},
    {kBreakout, Only(Solve::Converged), kSummary, "option '--breakout' goes with '--converged' and '--summary FILE'"},
};

// Why the options given cannot make one run, or an empty string.
std::string CombinationFault(const CommandLine& line) {
    const unsigned solve = Only(SolveOf(line.given));
    for (const Rule& rule : kRules) {
        if (!(line.given & rule.options) || !(rule.solves & solve)) continue;
        if (rule.needs != 0 && (line.given & rule.needs) == rule.needs) continue;
        std::string message = rule.message;
        if (const std::size_t name = message.find("%s"); name != std::string::npos)
            message.replace(name, 2, line.circuitName);
        return message;
    }
    return "";
}

// The description of a command line that no rule refuses: each option where its solve takes it.
RunDescription Describe(const CommandLine& line) {
    RunDescription run;
    run.solve = SolveOf(line.given);
    run.file = run.solve == Solve::Kit ? line.kit : run.solve == Solve::Answers ? line.answers : line.summary;
    run.wait = line.wait;
    run.checkedAs = line.given & kConverged ? Solve::Converged : Solve::Relaxed;
    run.segments = line.segments;
    run.breakout = (line.given & kBreakout) != 0;
    run.request = line.request;
    run.circuit = line.circuit;
    run.circuit.wanted = run.solve == Solve::Modes && (line.given & (kBuildersFigures | kCircuit));
    return run;
}

// The options whose values say whether they were given.
unsigned GivenByValue(const CommandLine& line) {
    const KitRequest& r = line.request;
    unsigned given = 0;
    if (r.primaryTurns > 0) given |= kPrimaryTurns;
    if (r.primaryWire > 0) given |= kPrimaryWire;
    if (r.frequency > 0) given |= kFrequency;
    if (r.tankNanofarads > 0) given |= kTank;
    if (r.primaryKilovolts > 0) given |= kPrimaryVoltage;
    if (r.secondaryPicofarads > 0) given |= kSecondaryCapacitance;
    if (r.breakoutKilovolts > 0) given |= kBreakoutVoltage;
    return given;
}

}  // namespace

namespace {

ProgramOptions ParseArguments(int argc, const char* const* argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const KitOption* kitOption = nullptr;
        OptionValue value;
        for (const KitOption& option : kKitOptions) {
            value = ValueOf(option.name, argc, argv, i);
            if (value.matched) {
                kitOption = &option;
                break;
            }
        }
        if (kitOption) {
            if (value.missing) return Refused(std::string("option '") + kitOption->name + "' needs a value: " +
                                              kitOption->accepted);
            if (const std::string fault = TakeKitOption(*kitOption, value.text, line.request); !fault.empty())
                return Refused(fault);
            line.given |= kBuildersFigures;
        } else if (const CircuitOption* circuit = MatchedCircuitOption(argc, argv, i, value)) {
            if (value.missing)
                return Refused(std::string("option '") + circuit->name + "' needs a value: " + circuit->accepted);
            if (const std::string fault = TakeCircuitOption(*circuit, value.text, line.circuit); !fault.empty())
                return Refused(fault);
            if (line.circuitName.empty()) line.circuitName = circuit->name;
            line.given |= kCircuit;
            // Given as its default, a firing's duration or a gap's resistance still asks for what it belongs to.
            if (circuit->number == &CircuitRequest::durationMicroseconds) line.given |= kDuration;
            if (circuit->number == &CircuitRequest::gapOhms) line.given |= kGap;
        } else if (value = ValueOf("--spice", argc, argv, i); value.matched) {
            if (value.missing) return Refused("option '--spice' needs a file name");
            if (const std::string fault = FileNameFault("--spice", value); !fault.empty()) return Refused(fault);
            line.circuit.spice = value.text;
            if (line.circuitName.empty()) line.circuitName = "--spice";
            line.given |= kCircuit;
        } else if (value = ValueOf("--kit", argc, argv, i); value.matched) {
            if (value.missing) return Refused("option '--kit' needs a file name");
            if (const std::string fault = FileNameFault("--kit", value); !fault.empty()) return Refused(fault);
            line.kit = value.text;
            line.given |= kKit;
        } else if (argument == "--breakout") {
            line.given |= kBreakout;
        } else if (argument == "--help" || argument == "-h") {
            line.help = true;
        } else if (argument == "--version") {
            line.version = true;
        } else if (argument == "--converged") {
            line.given |= kConverged;
        } else if (argument == "--modes") {
            line.given |= kModes;
        } else if (value = ValueOf("--segments", argc, argv, i); value.matched) {
            if (value.missing) return Refused("option '--segments' needs a number of segments");
            line.segments = SegmentCount(value.text);
            if (line.segments == 0)
                return Refused("option '--segments' takes a whole number of segments from 1 to " +
                               std::to_string(kMostSegments) + ", not '" + value.text + "'");
            line.given |= kSegments;
        } else if (argument == "--no-wait") {
            line.wait = false;
        } else if (value = ValueOf("--summary", argc, argv, i); value.matched) {
            if (value.missing) return Refused("option '--summary' needs a file name");
            if (const std::string fault = FileNameFault("--summary", value); !fault.empty()) return Refused(fault);
            line.summary = value.text;
            line.given |= kSummary;
        } else if (value = ValueOf("--answers", argc, argv, i); value.matched) {
            if (value.missing) return Refused("option '--answers' needs a file name");
            if (const std::string fault = FileNameFault("--answers", value); !fault.empty()) return Refused(fault);
            line.answers = value.text;
            line.given |= kAnswers;
        } else if (argument.size() > 1 && argument[0] == '-') {
            return Refused("unknown option '" + std::string(argument) + "'");
        } else {
            // Most likely an answer file named on the command line; the program never takes one there.
            return Refused("unexpected argument '" + std::string(argument) +
                           "': the answers come from input.txt in the working folder, else from standard input");
        }
    }
    line.given |= GivenByValue(line);
    if (const std::string fault = CombinationFault(line); !fault.empty()) return Refused(fault);
    const std::pair<const char*, const std::string*> files[] = {
        {"--summary", &line.summary}, {"--kit", &line.kit}, {"--answers", &line.answers},
        {"--spice", &line.circuit.spice}};
    for (const auto& [name, file] : files)
        if (!file->empty())
            if (const std::string own = RunFileNamed(*file); !own.empty())
                return Refused(std::string("option '") + name + "' names " + own +
                               ", a file the run reads or writes itself: name another file");
    ProgramOptions options;
    options.run = Describe(line);
    if (line.help) options.action = OptionAction::Help;
    else if (line.version) options.action = OptionAction::Version;
    return options;
}

// The file a tool named for its figures (--kit FILE or --answers FILE), wherever it stands among the arguments;
// empty when there is none.
std::string ToolFileNamed(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i)
        for (const char* name : {"--kit", "--answers"})
            if (const OptionValue value = ValueOf(name, argc, argv, i); value.matched && !value.missing)
                // Never into the answers or a result file, nor into a file named as an option.
                return LooksLikeAnOption(value) || !RunFileNamed(value.text).empty() ? "" : value.text;
    return "";
}

}  // namespace

ProgramOptions ParseOptions(int argc, const char* const* argv) {
    ProgramOptions options = ParseArguments(argc, argv);
    if (options.action == OptionAction::Refuse) options.refusalFile = ToolFileNamed(argc, argv);
    return options;
}

std::string UsageText() {
    return "Usage: tcfreq [--converged | --modes [--segments K]] [--no-wait] [--summary FILE]\n"
           "       tcfreq --modes [--segments K] [kit options] [circuit options] [--no-wait]\n"
           "                      [--summary FILE]\n"
           "       tcfreq --converged --breakout --summary FILE [--no-wait]\n"
           "       tcfreq [--converged] --answers FILE\n"
           "       tcfreq --kit FILE [kit options]\n"
           "       tcfreq --help | --version\n";
}

std::string ProgramVersion() { return TCFREQ_VERSION; }

std::string VersionText() { return "tcfreq " + ProgramVersion() + "\n"; }

std::string HelpText() {
    // The pass's sweeps and the stop's change as the run has them.
    char sweeps[32];
    std::snprintf(sweeps, sizeof sweeps, "%d", PassState{}.CountInc);
    char stop[32];
    std::snprintf(stop, sizeof stop, "%g", kSettledChange);
    return UsageText() +
           "\n"
           "Computes the self-capacitance and the resonant frequency of a Tesla coil's\n"
           "secondary from the geometry of the coil and its room. The half cross-section\n"
           "of the room is laid on a grid, the potentials are relaxed towards Laplace's\n"
           "equation pass after pass of " + sweeps + " sweeps, and after every pass the charge\n"
           "the field puts on the coil's own cells (winding, leads, terminals) gives the\n"
           "capacitance and, with the secondary's inductance, the frequency. The run\n"
           "ends when a pass changes the capacitance by less than " + stop + " percent.\n"
           "\n"
           "The answers to its questions come from input.txt in the working folder when\n"
           "that file can be read, one answer a line; otherwise from standard input (the\n"
           "terminal, or a pipe: tcfreq < answers.txt). A line whose first character\n"
           "other than blanks is * is a comment; the last answer, to \"Is this correct\",\n"
           "is y, yes or a number other than 0 to go on.\n"
           "\n"
           "It writes its results into the working folder:\n"
           "  output.txt     the answers, then one line per pass (sweeps, capacitance,\n"
           "                 change in percent, frequency)\n"
           "  diag.xls       the kind of every cell: free, conductor, Gauss ring\n"
           "  voutput.xls    the potential of every cell\n"
           "  soutput.xls    the field stress of every inner cell, in volts per inch\n"
           "  StressMax.txt  the largest stress\n"
           "The pass lines also go to standard output. Standard error notes answers\n"
           "read otherwise than typed (10,5 is 10); when it is a terminal, it also shows\n"
           "the size of a cell and an estimate of the passes and the time left.\n"
           "\n"
           "Options:\n"
           "  --converged    the same questions, equations and files, but the equations\n"
           "                 solved in double precision to convergence: the best answer\n"
           "                 of the model at that grid size. The plain run stops short of\n"
           "                 it, the more so the finer the grid, and is the one whose\n"
           "                 figures compare with older results.\n"
           "  --modes        the same questions, header and files as --converged, the\n"
           "                 room solved directly, and then the coil's own modes: the\n"
           "                 winding as K segments with the capacitance matrix of their\n"
           "                 nodes from the field and their mutual inductances; the\n"
           "                 first five frequencies, the capacitance that tunes the\n"
           "                 inductance to the first (C_eff) and the lumped figure beside\n"
           "                 them; modes.txt holds the first three modes' voltages and\n"
           "                 the first one's current along the winding\n"
           "  --segments K   the modes' segments (1 to 2000, at most the winding's cells\n"
           "                 above its base; 40 unless given)\n"
           "  --no-wait      end without the final wait for a key (for scripts); the\n"
           "                 prompt is printed all the same, as when there is no terminal\n"
           "  --summary FILE at the end of the run or converged solve, write FILE (JSON):\n"
           "                 the version, the kind of solve, the grid and its cells, the\n"
           "                 unit, every answer by name, passes and sweeps, C, F, the last\n"
           "                 change, the time taken and the charge on each kind of\n"
           "                 conductor (winding, terminals, primary, strike rail, room),\n"
           "                 and the cells of every conductor and of the Gauss ring\n"
           "  --answers FILE the dialogue as a run has it (every check, re-ask and the\n"
           "                 confirmation), then FILE (JSON): every accepted answer by\n"
           "                 name with its unit, its accepted range and the line of the\n"
           "                 answers it came from, the cells and the conductors' cells;\n"
           "                 no solve and no result files. For tools that change answers:\n"
           "                 they ask the program, which is the one reader of input.txt\n"
           "  --breakout     with --converged and --summary: each terminal's largest\n"
           "                 surface field per volt at the top, where it sits, and the\n"
           "                 top voltage at which air breaks out there, in the summary;\n"
           "                 and efield.xls, the field's magnitude at every cell in V/cm\n"
           "                 for each kV at the top\n"
           "  --kit FILE     ask the questions, then write FILE (JSON) with a builder's\n"
           "                 figures instead of solving: the secondary's inductance\n"
           "                 summed over its turns, its current sheet's and Wheeler's,\n"
           "                 the wire's length and copper weight; with the kit options,\n"
           "                 the primary's inductance, its coupling to the secondary, the\n"
           "                 tank capacitance of every tap, the tap for a tank and the\n"
           "                 top voltage. Lengths in the answers' unit.\n"
           "  Kit options:   --secondary-turns N (else the turns whose current sheet has\n"
           "                 the answered inductance), --secondary-wire D (else the\n"
           "                 pitch), --primary-turns N with --primary-wire D, --frequency\n"
           "                 HZ (the secondary's), --tank-capacitance NF, --primary-voltage\n"
           "                 KV, --secondary-capacitance PF (the secondary's energy\n"
           "                 capacitance with its top at 1 V, a mode's; else the one that\n"
           "                 tunes the answered inductance to HZ), --breakout-voltage KV\n"
           "                 (a terminal's, for a word when the top voltage exceeds it)\n"
           "  With --modes, the kit options put the coil in its circuit: the winding's\n"
           "                 resistance and Q for each mode and for a uniform current;\n"
           "                 with --primary-turns, --primary-wire and --tank-capacitance\n"
           "                 the primary tuned to the first mode (or --frequency) and\n"
           "                 the coupled modes of the whole network; with\n"
           "                 --primary-voltage the firing in time (transfer.csv), its\n"
           "                 first notch and the first peak of the top voltage.\n"
           "  Circuit options: --resistivity OHM_M (copper's 1.7241e-8 unless given),\n"
           "                 --gap-resistance OHMS (1 unless given), --duration US (the\n"
           "                 firing's, 200 unless given), --streamer-length L (adds about\n"
           "                 1 pF a foot at the top: the loaded modes and tuning),\n"
           "                 --spice FILE (the network as a SPICE netlist)\n"
           "  -h, --help     show this help and exit\n"
           "  --version      show the version and exit\n"
           "\n"
           "The README beside the program's sources (README.md) describes every question,\n"
           "the result files and how to choose a grid size.\n";
}

int AnswerWithoutRunning(const ProgramOptions& options) {
    switch (options.action) {
    case OptionAction::Help:
    case OptionAction::Version: {
        const bool written = WriteText(stdout, options.action == OptionAction::Help ? HelpText() : VersionText());
        if (written) return 0;
        std::fputs("tcfreq: cannot write to standard output\n", stderr);
        return 1;
    }
    case OptionAction::Refuse: {
        WriteText(stderr, "tcfreq: " + options.refusal + "\n" + UsageText() + "Try 'tcfreq --help' for more.\n");
        Refusal refusal;
        refusal.exitStatus = 2;
        refusal.message = options.refusal;
        if (!options.refusalFile.empty()) WriteRefusalFile(options.refusalFile, ProgramVersion(), refusal);
        return 2;
    }
    case OptionAction::Run:
        break;
    }
    return 0;
}
