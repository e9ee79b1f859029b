#include "report/grid_dumps.h"

#include <cstdio>
#include <string>

#include "report/table_text.h"

namespace {

void WriteLine(std::FILE* out, std::string& line) {
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out);
    line.clear();
}

// The half-plane mirrored about the axis: columns Wall .. 1, 0, 1 .. Wall.
template <class AppendCell>
void WriteMirroredRows(std::FILE* out, const CoilCells& cells, AppendCell appendCell) {
    const int Wall = static_cast<int>(cells.Wall);
    std::string line;
    for (int y = static_cast<int>(cells.Ceil); y >= 0; --y) {
        for (int x = Wall; x >= 0; --x) appendCell(line, x, y);
        for (int x = 1; x <= Wall; ++x) appendCell(line, x, y);
        WriteLine(out, line);
    }
}

std::string StressMaxText(float StressMax) {
    char text[400];
    std::snprintf(text, sizeof text, "%1f\n", static_cast<double>(StressMax));
    return text;
}

}  // namespace

void DumpCellKinds(ResultFiles& files, const FieldGrid& grid, const CoilCells& cells) {
    files.Write("diag.xls", [&](std::FILE* out) {
        WriteMirroredRows(out, cells, [&grid](std::string& line, int x, int y) { AppendInt(line, grid.p(x, y)); });
    });
}

void DumpPotentials(ResultFiles& files, const FieldGrid& grid, const CoilCells& cells) {
    files.Write("voutput.xls", [&](std::FILE* out) {
        WriteMirroredRows(out, cells,
                          [&grid](std::string& line, int x, int y) { AppendFixed(line, grid.a(x, y)); });
    });
}

void DumpStress(ResultFiles& files, const StressField& stress) {
    const int rows = static_cast<int>(stress.runningMax.size());
    const int cellsPerRow = stress.RowCells();
    std::string line;
    // Without soutput.xls (out null) StressMax.txt is still written.
    auto walkRows = [&](std::FILE* out) {
        for (int k = 0; k < rows; ++k) {
            if (out != nullptr) {
                // Columns Wall-1 .. 1, then 1 .. Wall-1 again: column 1 stands twice in the middle.
                for (int i = 0; i < cellsPerRow; ++i) AppendFixed(line, stress.Stress(k, i));
                for (int i = cellsPerRow - 1; i >= 0; --i) AppendFixed(line, stress.Stress(k, i));
                WriteLine(out, line);
            }
            files.WriteText("StressMax.txt", StressMaxText(stress.runningMax[static_cast<std::size_t>(k)]));
        }
    };
    bool walked = false;
    files.Write("soutput.xls", [&](std::FILE* out) {
        walkRows(out);
        walked = true;
    });
    if (!walked) walkRows(nullptr);
}
