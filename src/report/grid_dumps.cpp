#include "report/grid_dumps.h"

#include <cstdio>
#include <string>

#include "report/parallel_rows.h"
#include "report/table_text.h"

namespace {

// The half-plane mirrored about the axis: columns Wall .. 1, 0, 1 .. Wall, rows from the ceiling down.
template <class AppendCell>
void WriteMirroredRows(std::FILE* out, const CoilCells& cells, AppendCell appendCell) {
    const int Wall = static_cast<int>(cells.Wall);
    const int Ceil = static_cast<int>(cells.Ceil);
    WriteRowsInParallel(out, Ceil + 1, [&](int row, std::string& line) {
        const int y = Ceil - row;
        for (int x = Wall; x >= 0; --x) appendCell(line, x, y);
        for (int x = 1; x <= Wall; ++x) appendCell(line, x, y);
        line += '\n';
    });
}

std::string StressMaxText(float StressMax) {
    char text[400];
    std::snprintf(text, sizeof text, "%1f\n", static_cast<double>(StressMax));
    return text;
}

template <class Field>
void DumpPotentialsOf(ResultFiles& files, const Field& grid, const CoilCells& cells) {
    files.Write("voutput.xls", [&](std::FILE* out) {
        WriteMirroredRows(out, cells,
                          [&grid](std::string& line, int x, int y) { AppendFixed(line, grid.a(x, y)); });
    });
}

template <class Stress>
void DumpStressOf(ResultFiles& files, const Stress& stress) {
    const int rows = static_cast<int>(stress.runningMax.size());
    const int cellsPerRow = stress.RowCells();
    auto writeStressMax = [&](int row) {
        files.WriteText("StressMax.txt", StressMaxText(stress.runningMax[static_cast<std::size_t>(row)]));
    };
    bool walked = false;
    files.Write("soutput.xls", [&](std::FILE* out) {
        WriteRowsInParallel(
            out, rows,
            [&](int row, std::string& line) {
                // Columns Wall-1 .. 1, then 1 .. Wall-1 again: column 1 stands twice in the middle.
                for (int i = 0; i < cellsPerRow; ++i) AppendFixed(line, stress.Stress(row, i));
                for (int i = cellsPerRow - 1; i >= 0; --i) AppendFixed(line, stress.Stress(row, i));
                line += '\n';
            },
            writeStressMax);
        walked = true;
    });
    // Without soutput.xls StressMax.txt is still written.
    if (!walked)
        for (int row = 0; row < rows; ++row) writeStressMax(row);
}

}  // namespace

void DumpCellKinds(ResultFiles& files, const FieldGrid& grid, const CoilCells& cells) {
    files.Write("diag.xls", [&](std::FILE* out) {
        WriteMirroredRows(out, cells, [&grid](std::string& line, int x, int y) { AppendInt(line, grid.p(x, y)); });
    });
}

void DumpPotentials(ResultFiles& files, const FieldGrid& grid, const CoilCells& cells) {
    DumpPotentialsOf(files, grid, cells);
}
void DumpPotentials(ResultFiles& files, const ConvergedField& field, const CoilCells& cells) {
    DumpPotentialsOf(files, field, cells);
}
void DumpStress(ResultFiles& files, const StressField& stress) { DumpStressOf(files, stress); }
void DumpStress(ResultFiles& files, const ConvergedStressField& stress) { DumpStressOf(files, stress); }
