#include "report/grid_dumps.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/run_stopped.h"
#include "field/field_magnitude.h"
#include "field/stress.h"

namespace {

// The half-plane mirrored about the axis: columns Wall .. 1, 0, 1 .. Wall, rows from the ceiling down.
template <class PutCell>
void WriteMirroredRows(FileOut& out, const CoilCells& cells, RowFormatters& formatters, PutCell putCell) {
    const int Wall = static_cast<int>(cells.Wall);
    const int Ceil = static_cast<int>(cells.Ceil);
    formatters.WriteRows(out, Ceil + 1, [&](int row, TableLine& line) {
        const int y = Ceil - row;
        for (int x = Wall; x >= 0; --x) putCell(line, x, y);
        for (int x = 1; x <= Wall; ++x) putCell(line, x, y);
        line.EndLine();
    });
}

// soutput.xls: rows Ceil-1 down to 1, each with columns Wall-1 .. 1, then 1 .. Wall-1 again, so that column 1
// stands twice in the middle. The largest stress of each row is kept for StressMax.txt.
template <class Field>
void WriteStressRows(FileOut& out, const Field& grid, const CoilCells& cells, RowFormatters& formatters,
                     std::vector<float>& rowMax) {
    const int Wall = static_cast<int>(cells.Wall);
    const int Ceil = static_cast<int>(cells.Ceil);
    formatters.WriteRows(out, static_cast<int>(rowMax.size()), [&](int row, TableLine& line) {
        const int y = Ceil - 1 - row;
        thread_local std::vector<double> stress;
        stress.clear();
        float largest = 0;
        for (int x = Wall - 1; x >= 1; --x) {
            stress.push_back(CellStress(grid, cells, x, y));
            largest = TakeLarger(largest, stress.back());
            line.Fixed(stress.back());
        }
        for (auto s = stress.rbegin(); s != stress.rend(); ++s) line.Fixed(*s);
        line.EndLine();
        rowMax[static_cast<std::size_t>(row)] = largest;
    });
}

template <class Field>
float DumpPassTablesOf(PassFiles& files, const Field& grid, const CoilCells& cells, RowFormatters& formatters) {
    const int rows = cells.Ceil > 1 ? static_cast<int>(cells.Ceil) - 1 : 0;
    std::vector<float> rowMax(static_cast<std::size_t>(rows));
    bool stressWalked = false;
    bool found = false;
    float StressMax = 0;
    // The largest stress, from the rows of soutput.xls; without them it is found all the same.
    auto largest = [&] {
        if (!found && rows > 0) {
            if (stressWalked)
                for (const float rowLargest : rowMax) StressMax = TakeLarger(StressMax, rowLargest);
            else
                StressMax = LargestStress(grid, cells);
        }
        found = true;
        return StressMax;
    };
    files.Replace(
        [&](FileOut& out) {
            WriteMirroredRows(out, cells, formatters,
                              [&grid](TableLine& line, int x, int y) { line.Fixed(grid.a(x, y)); });
        },
        [&](FileOut& out) {
            WriteStressRows(out, grid, cells, formatters, rowMax);
            stressWalked = true;
        },
        rows == 0 ? WriteFile{} : [&](FileOut& out) {
            char text[400];
            const int length = std::snprintf(text, sizeof text, "%1f\n", static_cast<double>(largest()));
            out.Write(text, static_cast<std::size_t>(length));
        });
    return largest();
}

}  // namespace

void DumpCellKinds(RunFolder& folder, const FieldGrid& grid, const CoilCells& cells) {
    RowFormatters alone(0);  // once a run: not worth threads
    folder.WriteCellKinds([&](FileOut& out) {
        WriteMirroredRows(out, cells, alone, [&grid](TableLine& line, int x, int y) { line.Int(grid.p(x, y)); });
    });
}

float DumpPassTables(PassFiles& files, const FieldGrid& grid, const CoilCells& cells, RowFormatters& formatters) {
    return DumpPassTablesOf(files, grid, cells, formatters);
}
float DumpPassTables(PassFiles& files, const ConvergedField& field, const CoilCells& cells,
                     RowFormatters& formatters) {
    return DumpPassTablesOf(files, field, cells, formatters);
}

void DumpFieldMagnitude(const ConvergedField& field, const CoilCells& cells, RowFormatters& formatters) {
    const int error = ReplaceNamedFile(kFieldMagnitudeFile, [&](FileOut& out) {
        WriteMirroredRows(out, cells, formatters, [&](TableLine& line, int x, int y) {
            line.Fixed(FieldMagnitudeVoltsPerCmPerKilovolt(field, cells, x, y));
        });
    });
    if (error != 0)
        throw RunStopped(std::string("cannot write ") + kFieldMagnitudeFile + ": " + std::strerror(error));
}
