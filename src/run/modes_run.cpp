#include "run/solve_steps.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "circuit/coil_circuit.h"
#include "circuit/spice_netlist.h"
#include "core/value_refused.h"
#include "modes/capacitance_matrix.h"
#include "modes/excitations.h"
#include "modes/segment_limits.h"
#include "report/circuit_report.h"
#include "report/modes_report.h"
#include "report/pass_report.h"
#include "report/status_line.h"
#include "solver/charge.h"
#include "solver/direct_solve.h"
#include "field/stress.h"

namespace {

// The lumped figure as the converged solve gives it, from the painted room solved directly: its one pass line
// (no sweeps, no change: the equations are solved to their end at once).
PassState LumpedFigure(RunFolder& folder, const ConvergedField& field, const Room& room, const CoilCells& cells) {
    PassState pass;
    pass.StressMax = LargestStress(field, cells);
    pass.Take(PassResults(CoilCharge(field, room.charged, cells), cells, room.Lfac, pass.Cap1));
    pass.Erp = 0;
    ReportPass(folder, pass);
    StopIfNotFinite(pass);
    StopIfNoCapacitance(pass);  // the one pass is the run's answer
    return pass;
}

// Says on standard error why fewer segments are used than were asked for.
void NoteSegmentsCut(const SegmentChoice& choice) {
    if (choice.segments == choice.asked) return;
    std::fflush(stdout);
    if (choice.asked > choice.windingCells && choice.lightestNode == 0)
        std::fprintf(stderr,
                     " Modes from %d segments, not the %d asked for: the winding has %d cells above its base at this "
                     "grid size, and each node's hat must carry at least a whole cell of it\n",
                     choice.segments, choice.asked, choice.windingCells);
    else
        std::fprintf(stderr,
                     " Modes from %d segments, not the %d asked for: with %d, node %d's hat would carry %.2f of the "
                     "winding's cells, less than a whole one (the winding's cells are few there, or a terminal's "
                     "outline has taken some of them)\n",
                     choice.segments, choice.asked, choice.asked, choice.lightestNode, choice.lightest);
}

// The excitations solved, on the status line: how many, and the time to go at the rate so far.
class ExcitationProgress {
public:
    ExcitationProgress(StatusLine& line, int K) : line_(line), K_(K), start_(std::chrono::steady_clock::now()) {
        line_.Show(" Solving the room for " + std::to_string(K) + " excitations of the winding");
    }
    void operator()(int solved) const {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        line_.Show(" Excitation " + std::to_string(solved) + " of " + std::to_string(K_) + " solved, about " +
                   DurationText(seconds / solved * (K_ - solved)) + " to go");
    }

private:
    StatusLine& line_;
    int K_;
    std::chrono::steady_clock::time_point start_;
};

struct SolvedModes {
    CoilModes modes;
    std::vector<double> C;  // the capacitance matrix they come from
};

// The modes of K segments; when their matrices give none (a node with almost no capacitance of its own), of
// half as many, said on standard error, down to one segment.
SolvedModes ModesOf(const Arrangement& agreed, const Room& room, const FactoredRoom& factored, int K,
                    StatusLine& status) {
    for (;;) {
        const Excitations excitations = MakeExcitations(room.charged, agreed.cells, K);
        const ExcitationProgress progress(status, K);
        std::vector<double> C = CapacitanceMatrix(factored, room.grid, agreed.cells, excitations, progress);
        status.Clear();
        try {
            CoilModes modes =
                SolveCoilModes(C, WindingInductanceMatrix(agreed.answers, K), K, SecIndHenries(agreed.answers));
            return {std::move(modes), std::move(C)};
        } catch (const ModesNotFound& fault) {
            if (K == 1) throw;
            std::fflush(stdout);
            std::fprintf(stderr, " %s: trying %d segments\n", fault.what(), K / 2);
            K /= 2;
        }
    }
}

// How far the first modes lie from their limit of many segments, on standard error: from the modes of half the
// segments, which the same solves give.
void NoteSegmentLimits(const SolvedModes& solved, const CoilAnswers& answers) {
    const int K = solved.modes.segments;
    if (K < 10) return;
    const std::optional<CoilModes> half = HalfSegmentModes(solved.C, answers, K);
    if (!half) return;
    const SegmentLimits limits = LimitsOfSegments(solved.modes, *half);
    std::string parts;
    for (std::size_t m = 0; m < limits.toLimit.size(); ++m) {
        char part[32];
        std::snprintf(part, sizeof part, "%s%.2g %%", m == 0 ? "" : ", ", 100 * limits.toLimit[m]);
        parts += part;
    }
    std::fflush(stdout);
    std::fprintf(stderr,
                 " Modes 1 to %zu lie about %s from their limit of many segments (a third of their change from %d "
                 "to %d segments)\n",
                 limits.toLimit.size(), parts.c_str(), K / 2, K);
}

// The coil in its circuit, after the modes: its figures on the console, transfer.csv and the netlist; the voltage
// along the winding at the firing's first peak (kV, for modes.txt) into `peakKilovolts`.
std::optional<CircuitFigures> CircuitOf(const SolvedModes& solved, const CoilAnswers& answers,
                                        const RunDescription& run, std::vector<double>& peakKilovolts) {
    if (!run.circuit.wanted) return std::nullopt;
    const int K = solved.modes.segments;
    CircuitFigures circuit = ComputeCircuit(solved.C, WindingInductanceMatrix(answers, K), K,
                                            solved.modes.frequencies[0], answers, run.request, run.circuit);
    ReportCircuit(circuit, answers);
    if (circuit.primary && circuit.primary->firing) {
        for (const double v : circuit.primary->firing->peakProfile) peakKilovolts.push_back(v / 1e3);
        WriteTransferFile(*circuit.primary->firing);
    }
    if (!run.circuit.spice.empty())
        WriteSpiceFile(run.circuit.spice,
                       SpiceNetlist(circuit, answers, run.circuit.durationMicroseconds * 1e-6, "input.txt"));
    return circuit;
}

}  // namespace

void RefuseCircuitValues(const CoilAnswers& answers, const RunDescription& run) {
    if (!run.circuit.wanted) return;
    KitRequest geometry = run.request;
    geometry.frequency = 0;
    geometry.tankNanofarads = 0;
    geometry.primaryKilovolts = 0;
    ComputeKit(answers, geometry);
    const double room = std::max(static_cast<double>(answers.Ceil), 2.0 * answers.Wall);  // Wall: the axis to the wall
    if (run.circuit.streamerLength > room) {
        char text[200];
        std::snprintf(text, sizeof text, "option '--streamer-length' takes a length above 0 and at most the room's "
                      "height or width, %.6g %s, not %.6g", room, UnitOf(answers.MultD).symbol,
                      run.circuit.streamerLength);
        throw ValueRefused(text);
    }
}

SolvedRoom SolveModes(const RunDescription& run, const Arrangement& agreed, const Room& room, RunFolder& folder,
                      unsigned threads) {
    const CoilCells& cells = agreed.cells;
    SolvedRoom solved;
    StatusLine status;  // on a terminal only, wiped before anything else is printed
    status.Show(" Factoring the room's equations");
    const FactoredRoom factored(room.grid, cells.Wall, cells.Ceil, threads);
    status.Show(" Solving the room for the painted profile");
    ConvergedField& field = solved.field.emplace(room.grid);
    factored.Solve(field);
    status.Clear();
    solved.pass = LumpedFigure(folder, field, room, cells);
    solved.reports = 1;
    solved.firstReport = true;  // one solve, no earlier figure to change from, as a converged solve of one report

    const SegmentChoice choice = ChooseSegments(run.segments, room.charged, cells);
    NoteSegmentsCut(choice);
    const SolvedModes modes = ModesOf(agreed, room, factored, choice.segments, status);
    ReportModes(modes.modes, solved.pass.Fo);
    NoteSegmentLimits(modes, agreed.answers);
    std::vector<double> peakKilovolts;
    const std::optional<CircuitFigures> circuit = CircuitOf(modes, agreed.answers, run, peakKilovolts);
    WriteModesFile(modes.modes, agreed.answers, peakKilovolts.empty() ? nullptr : &peakKilovolts);
    solved.modes = modes.modes;
    if (circuit) solved.circuit = CircuitJson(*circuit);
    return solved;
}
