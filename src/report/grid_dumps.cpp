#include "report/grid_dumps.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "report/result_file.h"
#include "report/table_text.h"

namespace {

void WriteLine(std::FILE* out, std::string& line) {
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out);
    line.clear();
}

// The half-plane mirrored about the axis: columns Wall .. 1, 0, 1 .. Wall.
template <class AppendCell>
void WriteMirroredRows(std::FILE* out, const CoilModel& coil, AppendCell appendCell) {
    const int Wall = static_cast<int>(coil.Wall);
    std::string line;
    for (int y = static_cast<int>(coil.Ceil); y >= 0; --y) {
        for (int x = Wall; x >= 0; --x) appendCell(line, x, y);
        for (int x = 1; x <= Wall; ++x) appendCell(line, x, y);
        WriteLine(out, line);
    }
}

template <class Field>
void DumpPotentialsOf(const Field& grid, const CoilModel& coil) {
    WriteResultFile("voutput.xls", [&](std::FILE* out) {
        WriteMirroredRows(out, coil,
                          [&grid](std::string& line, int x, int y) { AppendFixed(line, grid.a(x, y)); });
    });
}

template <class Field>
double CellStressOf(const Field& grid, const CoilModel& coil, int x, int y) {
    using Level = decltype(grid.a(x, y));
    const double v = grid.a(x, y);
    const Level Str = static_cast<Level>((std::fabs(v - grid.a(x - 1, y)) + std::fabs(v - grid.a(x + 1, y)) +
                                          std::fabs(v - grid.a(x, y + 1)) + std::fabs(v - grid.a(x, y - 1))) /
                                         4.0);
    return coil.AcF * Str / coil.Mult;
}

template <class Field>
void DumpStressOf(const Field& grid, const CoilModel& coil, PassState& pass) {
    const int Wall = static_cast<int>(coil.Wall);
    const int Ceil = static_cast<int>(coil.Ceil);
    std::vector<double> row;
    std::string line;
    // Without soutput.xls (out null) the maximum is still found and StressMax.txt still written.
    auto walkRows = [&](std::FILE* out) {
        pass.StressMax = 0;
        for (int y = Ceil - 1; y >= 1; --y) {
            row.clear();
            for (int x = Wall - 1; x >= 1; --x) {
                const double stress = CellStressOf(grid, coil, x, y);
                row.push_back(stress);
                if (stress > pass.StressMax) pass.StressMax = static_cast<float>(stress);
            }
            if (out != nullptr) {
                for (const double s : row) AppendFixed(line, s);
                for (auto s = row.rbegin(); s != row.rend(); ++s) AppendFixed(line, *s);
                WriteLine(out, line);
            }
            const float running = pass.StressMax;
            WriteResultFile("StressMax.txt",
                            [running](std::FILE* o) { std::fprintf(o, "%1f\n", static_cast<double>(running)); });
        }
    };
    bool walked = false;
    WriteResultFile("soutput.xls", [&](std::FILE* out) {
        walkRows(out);
        walked = true;
    });
    if (!walked) walkRows(nullptr);
}

}  // namespace

void DumpCellKinds(const FieldGrid& grid, const CoilModel& coil) {
    WriteResultFile("diag.xls", [&](std::FILE* out) {
        WriteMirroredRows(out, coil, [&grid](std::string& line, int x, int y) { AppendInt(line, grid.p(x, y)); });
    });
}

void DumpPotentials(const FieldGrid& grid, const CoilModel& coil) { DumpPotentialsOf(grid, coil); }
void DumpPotentials(const ConvergedField& field, const CoilModel& coil) { DumpPotentialsOf(field, coil); }

double CellStress(const FieldGrid& grid, const CoilModel& coil, int x, int y) {
    return CellStressOf(grid, coil, x, y);
}
double CellStress(const ConvergedField& field, const CoilModel& coil, int x, int y) {
    return CellStressOf(field, coil, x, y);
}

void DumpStress(const FieldGrid& grid, const CoilModel& coil, PassState& pass) { DumpStressOf(grid, coil, pass); }
void DumpStress(const ConvergedField& field, const CoilModel& coil, PassState& pass) {
    DumpStressOf(field, coil, pass);
}

float LargestStress(const ConvergedField& field, const CoilModel& coil) {
    float StressMax = 0;
    for (int y = static_cast<int>(coil.Ceil) - 1; y >= 1; --y)
        for (int x = static_cast<int>(coil.Wall) - 1; x >= 1; --x) {
            const double stress = CellStressOf(field, coil, x, y);
            if (stress > StressMax) StressMax = static_cast<float>(stress);
        }
    return StressMax;
}
