#include "report/run_summary.h"

#include <cstring>

#include "core/answer_names.h"
#include "core/run_stopped.h"
#include "report/json_text.h"
#include "report/run_folder.h"

namespace {

// The JSON keys of the charges, by ChargeKind.
constexpr const char* kChargeNames[kChargeKinds] = {"winding", "terminals", "primary", "strike-rail", "room"};

}  // namespace

using json::Answer;
using json::Figure;
using json::Quoted;

namespace {

// Each terminal's largest surface field, per volt at the top, where it sits and the top voltage of breakout.
std::string BreakoutJson(const std::vector<TerminalBreakout>& terminals) {
    std::string list = "[";
    for (const TerminalBreakout& t : terminals)
        list += std::string(list.size() > 1 ? ",\n    " : "\n    ") + "{\"terminal\": " + Quoted(t.terminal) +
                ", \"cord_radius\": " + Figure(t.cordRadius) + ", \"cord_radius_cells\": " + Figure(t.cordRadiusCells) +
                ", \"field_per_unit_per_V\": " + Figure(t.fieldPerUnit) +
                ", \"field_kV_per_cm_per_kV\": " + Figure(t.fieldKVPerCmPerKV) +
                ", \"at\": {\"radius\": " + Figure(t.radius) + ", \"height\": " + Figure(t.height) +
                ", \"angle_degrees\": " + Figure(t.angleDegrees) + "}" +
                ", \"onset_kV_per_cm\": " + Figure(t.onsetKVPerCm) + ", \"onset_top_kV\": " + Figure(t.onsetTopKV) +
                "}";
    return list + (terminals.empty() ? "]" : "\n  ]");
}

}  // namespace

std::string SummaryJson(const RunSummary& s) {
    const CoilCells& c = s.cells;
    std::string json = "{\n";
    auto field = [&json](const char* key, const std::string& value, bool last = false) {
        json += "  " + Quoted(key) + ": " + value + (last ? "\n" : ",\n");
    };
    field("program", Quoted("tcfreq"));
    field("version", Quoted(s.version));
    field("solve", Quoted(s.solve));
    field("grid_size", Answer(s.answers.Acc));
    field("cells", "{\"wall\": " + Figure(c.Wall) + ", \"ceiling\": " + Figure(c.Ceil) +
                       ", \"columns\": " + std::to_string(s.columns) + ", \"rows\": " + std::to_string(s.rows) + "}");
    field("cell_size", Figure(1 / c.AcF));
    field("unit", Quoted(UnitOf(s.answers.MultD).name));
    std::string answers = "{";
    for (int question = 1; question <= kQuestions; ++question) {
        if (s.answers.Bare() && AsksAboutTerminals(question)) continue;
        if (answers.size() > 1) answers += ", ";
        answers += Quoted(kAnswerNames[static_cast<std::size_t>(question - 1)]) + ": " +
                   Answer(AnswerTo(s.answers, question));
    }
    field("answers", answers + "}");
    field("inductance_factor", Answer(s.Lfac));
    field("passes", std::to_string(s.passes));
    field("sweeps", std::to_string(s.sweeps));
    field("C_pF", Figure(static_cast<double>(s.last.Cap) * 1e12));
    field("F_Hz", Figure(s.last.Fo));
    field("last_change_percent", Figure(s.last.Erp));
    field("seconds", Figure(s.seconds));
    std::string charges = "{";
    for (std::size_t kind = 0; kind < kChargeKinds; ++kind)
        charges += std::string(kind == 0 ? "" : ", ") + Quoted(kChargeNames[kind]) + ": " +
                   Figure(s.charges[kind] * 1e12);
    field("charge_pF", charges + "}", !s.breakout);
    if (s.breakout) field("breakout", BreakoutJson(*s.breakout), true);
    return json + "}\n";
}

void WriteSummary(const std::string& path, const RunSummary& summary) {
    const std::string json = SummaryJson(summary);
    const int error =
        ReplaceNamedFile(path, [&json](FileOut& out) { out.Write(json.data(), json.size()); });
    if (error != 0) throw RunStopped("cannot write the summary " + path + ": " + std::strerror(error));
}
