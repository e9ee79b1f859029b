/*
 * Formats pass lines and dumps small potential fields to files in a scratch folder, then compares
 * the text that comes back byte for byte. A grid goes with its CoilCells through the dump
 * functions into the tables, and the largest stress comes back as the return value as well as in
 * StressMax.txt. Dumps are repeated with different numbers of helper threads, which must not
 * change the bytes. Other tests make a write fail and check what is left on disk.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "grid/field_grid.h"
#include "report/grid_dumps.h"
#include "report/pass_report.h"
#include "report/pass_tables.h"
#include "report/row_formatters.h"
#include "report/run_folder.h"
#include "core/run_stopped.h"
#include "field/stress.h"
#include "test_helpers.h"
#include "threads_granted.h"

namespace fs = std::filesystem;

namespace {

std::string PassLine(int count, float Cap, float Erp, float Fo) {
    PassState pass;
    pass.count = count;
    pass.Cap = Cap;
    pass.Erp = Erp;
    pass.Fo = Fo;
    char line[512];
    FormatPassLine(pass, line, sizeof line);
    return line;
}

TEST(PassReport, FieldWidthsOfThePassLine) {
    // Cap is in farads and printed in picofarads, so 17.95449e-12 comes out as 17.95449. The count
    // is padded to six characters; a seven-digit count such as 1234000 widens the line and is not
    // cut.
    EXPECT_EQ(PassLine(1000, 17.95449e-12f, 0.000309f, 237554.7f),
              "  1000   C=17.95449       Err%=0.000309       F=237554.70\n");
    EXPECT_EQ(PassLine(1234000, 1e-12f, -2.5f, 0), "1234000   C=1.00000       Err%=-2.500000       F=   0.00\n");
    EXPECT_EQ(PassLine(999000, 123.4f * 1e-12f, 1999900, 1e9f),
              "999000   C=123.40000       Err%=1999900.000000       F=1000000000.00\n");
}

class ReportFiles : public InScratchFolder {};

TEST_F(ReportFiles, APassPrintsTheLastStressThenItsLineAndAppendsTheLine) {
    folder().Write("output.txt", "header\n");
    PassState pass;
    pass.count = 2000;
    pass.Cap = 5e-12f;
    pass.StressMax = 0.25f;
    RunFolder run;
    testing::internal::CaptureStdout();
    ReportPass(run, pass);
    // The stress goes to standard output only; the file gets just the pass line, after the header
    // already there.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "0.250000\n  2000   C=5.00000       Err%=100.000000       F=   0.00\n");
    EXPECT_EQ(folder().Read("output.txt"), "header\n  2000   C=5.00000       Err%=100.000000       F=   0.00\n");
}

TEST_F(ReportFiles, AnOutputTxtThatRefusesThePassLineStopsTheRun) {
    // /dev/full opens normally but refuses written data with "no space left", so a buffered write
    // shows the error only when it is flushed or closed, and that result has to be checked too.
    fs::create_symlink("/dev/full", "output.txt");
    PassState pass;
    RunFolder run;
    testing::internal::CaptureStdout();
    EXPECT_THROW(ReportPass(run, pass), RunStopped);
    testing::internal::GetCapturedStdout();
}

// Wall 3, Ceil 2, potentials x^2 + 10 y, AcF 2 cells per inch.
FieldGrid SmallGrid(CoilCells& c) {
    c.Wall = 3;
    c.Ceil = 2;
    c.AcF = 2;
    c.Mult = 1;
    FieldGrid grid = MakeFieldGrid(c.Wall, c.Ceil);
    // Filled to xsize and ysize rather than to Wall and Ceil: DegenerateRooms raises Ceil to 3 on
    // this same grid and dumps row 3.
    for (int x = 0; x < grid.xsize; ++x)
        for (int y = 0; y < grid.ysize; ++y) grid.a(x, y) = static_cast<float>(x * x + 10 * y);
    // One mark on the axis and one off it: mirrored, the first must appear once in diag.xls and
    // the second twice.
    grid.p(0, 1) = 1;
    grid.p(2, 1) = -1;
    return grid;
}

void ExpectNoTemporaries() {
    for (const auto& entry : fs::directory_iterator(".")) EXPECT_NE(entry.path().extension(), ".tmp");
}

// With helpers to format the rows and without: the same bytes.
class PassTableFiles : public InScratchFolder, public testing::WithParamInterface<unsigned> {};

TEST_P(PassTableFiles, MirrorTheHalfPlaneAboutTheAxis) {
    CoilCells c{};
    const FieldGrid grid = SmallGrid(c);
    RunFolder run;
    RowFormatters formatters(GetParam());
    DumpCellKinds(run, grid, c);
    const float StressMax = DumpPassTables(run.Tables(), grid, c, formatters);
    EXPECT_EQ(folder().Read("diag.xls"), "0 0 0 0 0 0 0 \n0 -1 0 1 0 -1 0 \n0 0 0 0 0 0 0 \n");
    // Rows run from the ceiling down to the floor and the axis column is written once, so a row
    // has 2 * 3 + 1 = 7 values. The first is x = 3, y = 2: 9 + 20 = 29.
    EXPECT_EQ(folder().Read("voutput.xls"),
              "29.000000 24.000000 21.000000 20.000000 21.000000 24.000000 29.000000 \n"
              "19.000000 14.000000 11.000000 10.000000 11.000000 14.000000 19.000000 \n"
              "9.000000 4.000000 1.000000 0.000000 1.000000 4.000000 9.000000 \n");
    // Cell (1,1): steps 1, 3, 10, 10 give 6 volts per cell, 12 per inch; cell (2,1): 3, 5, 10, 10 give 14.
    EXPECT_EQ(folder().Read("soutput.xls"), "14.000000 12.000000 12.000000 14.000000 \n");
    // The largest comes from cell (2,1), which counts although it is marked -1. Only inner cells
    // have a stress, here x = 1 and 2, hence four mirrored values and no axis column.
    EXPECT_EQ(folder().Read("StressMax.txt"), "14.000000\n");
    EXPECT_EQ(StressMax, 14.0f);
    ExpectNoTemporaries();
}

// A table of many blocks of rows, formatted by several threads, comes out in order: the potentials hold their
// own row and column.
TEST_P(PassTableFiles, ComeOutInOrderFromManyRows) {
    CoilCells c{};
    c.Wall = 5;
    c.Ceil = 300;
    c.AcF = 1;
    c.Mult = 1;
    FieldGrid grid = MakeFieldGrid(c.Wall, c.Ceil);
    std::string expected;
    // The largest potential, 300005, is below 2^24, so a float holds these whole numbers exactly
    // and the integer's text with six zeros is the exact output.
    for (int y = 300; y >= 0; --y) {
        for (int x = 5; x >= 0; --x) expected += std::to_string(1000 * y + x) + ".000000 ";
        for (int x = 1; x <= 5; ++x) expected += std::to_string(1000 * y + x) + ".000000 ";
        expected += "\n";
    }
    for (int x = 0; x < grid.xsize; ++x)
        for (int y = 0; y < grid.ysize; ++y) grid.a(x, y) = static_cast<float>(1000 * y + x);
    RunFolder run;
    RowFormatters formatters(GetParam());
    for (int table = 0; table < 3; ++table) {  // the helpers are kept from table to table
        DumpPassTables(run.Tables(), grid, c, formatters);
        ASSERT_EQ(folder().Read("voutput.xls"), expected);
        EXPECT_EQ(Lines(folder().Read("soutput.xls")).size(), 299u);
    }
}

INSTANTIATE_TEST_SUITE_P(Helpers, PassTableFiles, testing::Values(0u, 1u, 3u));

TEST_F(ReportFiles, DegenerateRooms) {
    CoilCells c{};
    FieldGrid grid = SmallGrid(c);
    RunFolder run;
    RowFormatters formatters(0);
    c.Ceil = 1;  // no inner row: an empty stress table and no StressMax.txt
    // This case has to come first: the next one writes StressMax.txt, and its absence could then
    // no longer be checked.
    EXPECT_EQ(DumpPassTables(run.Tables(), grid, c, formatters), 0.0f);
    EXPECT_EQ(folder().Read("soutput.xls"), "");
    EXPECT_FALSE(fs::exists("StressMax.txt"));

    c.Ceil = 3;
    c.Wall = 1;  // no inner column: empty lines
    DumpPassTables(run.Tables(), grid, c, formatters);
    EXPECT_EQ(folder().Read("soutput.xls"), "\n\n");
    EXPECT_EQ(folder().Read("StressMax.txt"), "0.000000\n");

    c.Wall = 0;
    DumpCellKinds(run, grid, c);
    // With only the axis left, a row is one value; counting down from row 3, the mark at (0,1)
    // lands on the third line.
    EXPECT_EQ(folder().Read("diag.xls"), "0 \n0 \n1 \n0 \n");
}

TEST_F(ReportFiles, AUniformFieldHasNoStress) {
    CoilCells c{};
    FieldGrid grid = SmallGrid(c);
    for (float& v : grid.potential) v = 7;
    RunFolder run;
    RowFormatters formatters(0);
    DumpPassTables(run.Tables(), grid, c, formatters);
    EXPECT_EQ(folder().Read("soutput.xls"), "0.000000 0.000000 0.000000 0.000000 \n");
    EXPECT_EQ(folder().Read("StressMax.txt"), "0.000000\n");
}

// Without soutput.xls the largest stress still reaches StressMax.txt and the pass.
TEST_F(ReportFiles, StressMaxWithoutTheStressTable) {
    CoilCells c{};
    const FieldGrid grid = SmallGrid(c);
    // A directory with the temporary's name makes opening it for writing fail, even for root, whom
    // file permissions would not stop.
    fs::create_directory("soutput.xls.tmp");
    RunFolder run;
    RowFormatters formatters(0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(DumpPassTables(run.Tables(), grid, c, formatters), 14.0f);
    EXPECT_TRUE(Has(testing::internal::GetCapturedStderr(), "cannot write soutput.xls"));
    EXPECT_EQ(folder().Read("StressMax.txt"), "14.000000\n");
    EXPECT_FALSE(fs::exists("soutput.xls"));
}

// The tables come out the same whatever threads the system grants for them, down to none.
TEST_F(ReportFiles, PassTablesWithTheThreadsTheSystemGrants) {
    CoilCells c{};
    c.Wall = 40;
    c.Ceil = 90;
    c.AcF = 3;
    c.Mult = 1;
    FieldGrid grid = MakeFieldGrid(c.Wall, c.Ceil);
    for (int x = 0; x < grid.xsize; ++x)
        for (int y = 0; y < grid.ysize; ++y) grid.a(x, y) = std::sin(0.1f * static_cast<float>(x * y)) / 3;
    std::string potentials;
    std::string stress;
    for (const int granted : {4, 0, 1, 2}) {  // all that were asked for, first: the tables to compare with
        ThreadsGranted system(granted);
        RunFolder run;
        float StressMax = 0;
        {
            // The block ends the PassTables object before the files are read and before `system`,
            // whose starter it was given, goes.
            PassTables tables(run.Tables(), c, 4, system.Starter());
            tables.Begin(grid);
            StressMax = tables.Finish();
        }
        // Exact equality can be asked however the rows are shared out, as a maximum does not
        // depend on the order of comparison.
        EXPECT_EQ(StressMax, LargestStress(grid, c));
        if (granted == 4) {
            potentials = folder().Read("voutput.xls");
            stress = folder().Read("soutput.xls");
            continue;
        }
        EXPECT_TRUE(folder().Read("voutput.xls") == potentials) << granted << " threads granted";
        EXPECT_TRUE(folder().Read("soutput.xls") == stress) << granted << " threads granted";
    }
}

// A table whose writing stops the run (its memory ran out) leaves the three tables as they were and no temporary.
TEST_F(ReportFiles, TablesThatStopHalfWayLeaveTheOldOnes) {
    folder().Write("voutput.xls", "old potentials\n");
    folder().Write("soutput.xls", "old stress\n");
    RunFolder run;
    auto text = [](const char* words) { return [words](FileOut& out) { out.Write(words, std::strlen(words)); }; };
    // The potentials' writer succeeds and the stress writer throws, so the old voutput.xls
    // survives only if no finished table is put in place before the others are written.
    EXPECT_THROW(run.Tables().Replace(text("new potentials\n"), [](FileOut&) { throw std::bad_alloc(); },
                                      text("1.000000\n")),
                 std::bad_alloc);
    EXPECT_EQ(folder().Read("voutput.xls"), "old potentials\n");
    EXPECT_EQ(folder().Read("soutput.xls"), "old stress\n");
    EXPECT_FALSE(fs::exists("StressMax.txt"));
    ExpectNoTemporaries();
}

}  // namespace
