#include "report/grid_dumps.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "report/result_file.h"

namespace {

// The half-plane mirrored about the axis: columns Wall .. 1, 0, 1 .. Wall.
template <class WriteCell>
void WriteMirroredRows(std::FILE* out, const CoilModel& coil, WriteCell writeCell) {
    const int Wall = static_cast<int>(coil.Wall);
    for (int y = static_cast<int>(coil.Ceil); y >= 0; --y) {
        for (int x = Wall; x >= 0; --x) writeCell(out, x, y);
        for (int x = 1; x <= Wall; ++x) writeCell(out, x, y);
        std::fputc('\n', out);
    }
}

}  // namespace

void DumpCellKinds(const FieldGrid& grid, const CoilModel& coil) {
    WriteResultFile("diag.xls", [&](std::FILE* out) {
        WriteMirroredRows(out, coil, [&grid](std::FILE* o, int x, int y) { std::fprintf(o, "%d ", grid.p(x, y)); });
    });
}

void DumpPotentials(const FieldGrid& grid, const CoilModel& coil) {
    WriteResultFile("voutput.xls", [&](std::FILE* out) {
        WriteMirroredRows(out, coil, [&grid](std::FILE* o, int x, int y) {
            std::fprintf(o, "%lf ", static_cast<double>(grid.a(x, y)));
        });
    });
}

double CellStress(const FieldGrid& grid, const CoilModel& coil, int x, int y) {
    const double v = grid.a(x, y);
    const float Str = static_cast<float>((std::fabs(v - grid.a(x - 1, y)) + std::fabs(v - grid.a(x + 1, y)) +
                                          std::fabs(v - grid.a(x, y + 1)) + std::fabs(v - grid.a(x, y - 1))) /
                                         4.0);
    return coil.AcF * Str / coil.Mult;
}

void DumpStress(const FieldGrid& grid, const CoilModel& coil, PassState& pass) {
    const int Wall = static_cast<int>(coil.Wall);
    const int Ceil = static_cast<int>(coil.Ceil);
    std::vector<double> row;
    // Without soutput.xls (out null) the maximum is still found and StressMax.txt still written.
    auto walkRows = [&](std::FILE* out) {
        pass.StressMax = 0;
        for (int y = Ceil - 1; y >= 1; --y) {
            row.clear();
            for (int x = Wall - 1; x >= 1; --x) {
                const double stress = CellStress(grid, coil, x, y);
                row.push_back(stress);
                if (stress > pass.StressMax) pass.StressMax = static_cast<float>(stress);
            }
            if (out != nullptr) {
                for (const double s : row) std::fprintf(out, "%lf ", s);
                for (auto s = row.rbegin(); s != row.rend(); ++s) std::fprintf(out, "%lf ", *s);
                std::fputc('\n', out);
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
