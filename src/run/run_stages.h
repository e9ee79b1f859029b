#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/answer_origins.h"
#include "core/coil_answers.h"
#include "core/coil_cells.h"
#include "core/pass_state.h"
#include "grid/charge_cells.h"
#include "grid/electrodes.h"
#include "grid/field_grid.h"
#include "grid/run_memory.h"
#include "field/breakout.h"
#include "modes/coil_modes.h"
#include "solver/charge.h"
#include "report/run_folder.h"
#include "grid/room.h"
#include "solver/pass_stops.h"
#include "run/run_description.h"

// The stages that every kind of run goes through in the same way, before and around its solve.

void PrintBanner();

// What a run that writes the folder's result files settles before its dialogue, so that nothing that could stop it
// at once stops it after the solve: the folder held for this run alone (a folder another run holds stops this
// one), and the summary's file (--summary) found writable. A run without tables takes nothing.
class FolderTakenForTheRun {
public:
    explicit FolderTakenForTheRun(const RunDescription& run);

private:
    std::optional<FolderLock> lock_;
};

struct Arrangement {
    CoilAnswers answers;  // as the user gave them, for the header
    CoilCells cells;      // in grid cells, for everything after it
    AnswerOrigins origins;  // the lines the accepted answers and the confirmation came from
    bool fromFile = false;  // the answers came from input.txt, else from standard input
};

// Dialogue cycles until the user confirms an arrangement that the run's solve can compute (its memory checked
// where the solve needs one). A cycle starts from the answers of the one before, so an empty line keeps an answer
// as it was given.
Arrangement AgreeOnArrangement(const RunDescription& run);

// The room ready to relax: the header of output.txt written, the room painted (its cut conductors named on the
// console, then the lines that announce the calculation), and the cells whose charges are summed.
Room BuildRoom(const Arrangement& agreed, RunFolder& folder);

// The summary file of a solve that reached its end, when --summary asked for one. The solve's time counts from
// the making of this object, right after the dialogue.
class SolveSummary {
public:
    SolveSummary(std::string path, const char* solve)
        : path_(std::move(path)), solve_(solve), start_(std::chrono::steady_clock::now()) {}
    bool Wanted() const { return !path_.empty(); }
    // Stops the run if the file cannot be written.
    void Write(const Arrangement& agreed, const Room& room, const PassState& pass, long long passes,
               const ChargesByKind& charges, std::optional<std::vector<TerminalBreakout>> breakout = {},
               const CoilModes* modes = nullptr, const std::string& circuit = "") const;

private:
    std::string path_;
    const char* solve_;
    std::chrono::steady_clock::time_point start_;
};

// Runs a whole run and returns its exit status; a run that cannot go on has its message printed on standard error
// and ends with status 1 (2 for a value refused). An interrupt ends it as before, leaving no temporary file. With
// `refusalFile`, the file a tool asked for (the answers file, the kit's file), a run that stops writes its refusal
// there instead (report/refusal_file.h).
int ExitStatusOf(const std::function<int()>& run, const std::string& refusalFile = {});
