#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "grid/converged_field.h"
#include "grid/field_grid.h"
#include "grid/memory_limit.h"
#include "grid/run_memory.h"
#include "grid/scaling.h"
#include "test_helpers.h"

namespace fs = std::filesystem;

namespace {

// The answers of a room 20,000,000 cells wide and 4 high: every check of the dialogue passes them.
const std::string kWideRoom = "10000\n3\n1\n1\n5e6\n0\n0\n1e7\n0\n0\n0\n0\n0.5\n0.25\n20\n1\n1\n";

// The worked example at grid size 3000 is 2347 by 3755 cells.
std::string NeededMegabytes(RunKind kind) {
    char text[64];
    std::snprintf(text, sizeof text, " The run needs %.0f MB of memory, more than ",
                  RunMemoryBytes(2347, 3755, kind) / 1e6);
    return text;
}

const char* const kOutOfMemory = "tcfreq: the memory ran out: this run needs more than the system would give it; "
                                 "choose a smaller grid size";

// Pass lines that depend on the processors' count: at least one, all whole.
constexpr int kSomePasses = 1 << 20;

struct Limit {
    const char* name;
    std::string answers;
    bool piped = false;
    std::vector<std::string> arguments;
    double addressSpace = 0;          // RLIMIT_AS of the run, bytes
    std::string failAllocation;       // <bytes>:<n>, the n-th allocation of that size on failing
    std::vector<std::string> inOut;   // parts of the console dialogue
    std::vector<std::string> inErr;   // parts of the message on standard error
    int passLines = -1;               // the pass lines output.txt holds, -1: no output.txt at all
};

void PrintTo(const Limit& l, std::ostream* os) { *os << l.name; }

class MachineLimit : public testing::TestWithParam<Limit> {};

// Each ends by itself with status 1 and its message, and leaves no temporary file beside the tables: whatever it
// wrote is whole.
TEST_P(MachineLimit, EndsWithItsMessage) {
    const Limit& l = GetParam();
    if (kSanitizedBuild && (l.addressSpace > 0 || !l.failAllocation.empty()))
        GTEST_SKIP() << "needs the program's own allocator";
    ScratchFolder folder;
    RunOptions options;
    // Only a guard against a run that never ends: a converged solve at grid size 500 takes well over 20 s on a
    // loaded machine, and how long it takes is no part of how it ends.
    options.timeoutSeconds = 300;
    options.arguments = l.arguments;
    options.addressSpaceLimit = l.addressSpace;
    if (!l.failAllocation.empty())
        options.environment = {std::string("LD_PRELOAD=") + TCFREQ_FAILING_ALLOCATION,
                               "TCFREQ_FAIL_ALLOCATION=" + l.failAllocation};
    if (l.piped) {
        options.piped = l.answers;
    } else {
        folder.Write("input.txt", l.answers);
    }
    const ProgramRun run = RunProgram(folder.path, options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1) << run.err;
    for (const std::string& part : l.inOut) EXPECT_TRUE(Has(run.out, part)) << run.out;
    for (const std::string& part : l.inErr) EXPECT_TRUE(Has(run.err, part)) << run.err;
    for (const auto& entry : fs::directory_iterator(folder.path))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path().filename();
    if (l.passLines < 0) {
        EXPECT_FALSE(fs::exists(folder.path / "output.txt"));
    } else {
        const std::string output = folder.Read("output.txt");
        ASSERT_FALSE(output.empty());
        EXPECT_EQ(output.back(), '\n');
        int passes = 0;
        for (const std::string& line : Lines(output)) passes += Has(line, "C=") ? 1 : 0;
        if (l.passLines == kSomePasses) {
            EXPECT_GE(passes, 1);
        } else {
            EXPECT_EQ(passes, l.passLines);
        }
    }
}

const std::string kWorked500 = WorkedAnswers({{1, "500"}});
const std::string kWorked3000 = WorkedAnswers({{1, "3000"}});
// At grid size 500 the grids, the kernel's copy and a pass's copy are the only allocations of 512 kB or more, in
// that order; the converged run's third is its double field.
const std::string kLarge = "512000:";

INSTANTIATE_TEST_SUITE_P(
    Runs, MachineLimit,
    testing::Values(
        Limit{"ARoomWiderThanFloatsCountInInputTxt", kWideRoom, false, {}, 0, "",
              {" The room is 20000000 cells wide and 4 cells high, more than the 16777212 cells a side that whole "
               "cells can be counted in: choose a smaller room or a smaller grid size.\n"},
              {"input.txt"}},
        Limit{"ARoomWiderThanFloatsCountGoesBackToTheDialogue", kWideRoom, true, {}, 0, "",
              {"more than the 16777212 cells a side", "cells can be counted in: choose a smaller room"},
              {"the answers ended before the confirmation"}},
        Limit{"ARelaxedRunBeyondTheAddressSpaceLimit", kWorked3000, false, {}, 150e6, "",
              {NeededMegabytes(RunKind::Relaxed) + "the address space this process's limit leaves it (ulimit -v) (",
               " MB): choose a smaller grid size.\n"},
              {"input.txt"}},
        Limit{"AConvergedRunBeyondTheAddressSpaceLimit", kWorked3000, false, {"--converged"}, 150e6, "",
              {NeededMegabytes(RunKind::Converged), "(ulimit -v)"}, {"input.txt"}},
        Limit{"AModesRunBeyondTheAddressSpaceLimit", kWorked3000, false, {"--modes"}, 150e6, "",
              {NeededMegabytes(RunKind::Modes), "(ulimit -v)"}, {"input.txt"}},
        Limit{"NoMemoryForAPasssCopyOfThePotentials", kWorked500, false, {}, 0, kLarge + "4", {}, {kOutOfMemory}, 1},
        // Text blocks of the tables are the allocations of 60 kB or more after the grids and copies: with 8
        // processors or more the fifth falls to the thread that writes the tables, the sixth and seventh to the
        // threads that help it format; with fewer, to the writer in a later pass.
        Limit{"NoMemoryWhileTheWriterFormatsATable", kWorked500, false, {}, 0, "60000:5", {}, {kOutOfMemory}, kSomePasses},
        Limit{"NoMemoryWhileAHelperFormatsATable", kWorked500, false, {}, 0, "60000:6", {}, {kOutOfMemory}, kSomePasses},
        Limit{"NoMemoryWhileAnotherHelperFormatsATable", kWorked500, false, {}, 0, "60000:7", {}, {kOutOfMemory}, kSomePasses},
        Limit{"NoMemoryForTheConvergedField", kWorked500, false, {"--converged"}, 0, kLarge + "3", {},
              {"the double field of 377 by 601 cells for the converged solve could not be allocated: choose a "
               "smaller grid size"},
              0},
        Limit{"NoMemoryForTheConvergedTables", kWorked500, false, {"--converged"}, 0, "60000:5", {},
              {kOutOfMemory}, 3}),
    [](const testing::TestParamInfo<Limit>& info) { return std::string(info.param.name); });

// A modes run at grid size 300 makes a few dozen allocations of 200 kB or more: the grids, the solver's
// bookkeeping, the ordering and the factor's shape, the factor and the largest fronts' updates, the solves. Made to fail from each one on, the run ends with the memory's message (the
// grids' own for the first two), status 1 and no temporary file, until one comes after the last and the run ends
// as usual.
TEST(ModesMemory, EveryLargeAllocationFailingEndsTheRunWithItsMessage) {
    if (kSanitizedBuild) GTEST_SKIP() << "needs the program's own allocator";
    const std::string answers = WorkedAnswers({{1, "300"}});
    int failed = 0;
    for (int from = 1; from < 200; ++from) {
        ScratchFolder folder;
        folder.Write("input.txt", answers);
        RunOptions options;
        options.arguments = {"--modes"};
        options.environment = {std::string("LD_PRELOAD=") + TCFREQ_FAILING_ALLOCATION,
                               "TCFREQ_FAIL_ALLOCATION=200000:" + std::to_string(from)};
        const ProgramRun run = RunProgram(folder.path, options);
        ASSERT_FALSE(run.timedOut) << from;
        for (const auto& entry : fs::directory_iterator(folder.path))
            EXPECT_NE(entry.path().extension(), ".tmp") << from << ": " << entry.path().filename();
        if (run.status == 0) break;
        ++failed;
        ASSERT_EQ(run.status, 1) << from << ": " << run.err;
        EXPECT_TRUE(Has(run.err, from <= 2 ? "could not be allocated" : kOutOfMemory)) << from << ": " << run.err;
    }
    EXPECT_GT(failed, 20) << "the factor's allocations are the program's";
}

// The dense eigenproblem's library (OpenBLAS beneath LAPACK) takes a working buffer of 128 MiB on its first call,
// and tries again for ever when the system refuses it (as under an address-space limit): the run ends with the
// memory's message instead of hanging.
TEST(ModesMemory, NoMemoryForLapacksBufferEndsTheRunWithItsMessage) {
    if (kSanitizedBuild) GTEST_SKIP() << "needs the program's own allocator";
    ScratchFolder folder;
    folder.Write("input.txt", WorkedAnswers({{1, "100"}}));
    RunOptions options;
    options.timeoutSeconds = 30;
    options.arguments = {"--modes"};
    options.environment = {std::string("LD_PRELOAD=") + TCFREQ_FAILING_ALLOCATION, "TCFREQ_REFUSE_MEMORY=100000000"};
    const ProgramRun run = RunProgram(folder.path, options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Has(run.err, kOutOfMemory)) << run.err;
    for (const auto& entry : fs::directory_iterator(folder.path))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path().filename();
}

// ---- the budget against the memory a run takes

// The budget against what the run's largest parts take, counted in this process rather than measured: the grids
// are what FieldGridBytes says, and the converged solve's double field (every column's two halves, each a cell
// longer than its rows) lies within its share of the converged budget, for rooms square, odd, a few cells high and
// a few cells wide. The measured largest resident set of whole runs beside the budget is the benchmark
// RunMemory/grid:N/converged:B (bench/memory_bench.cpp): a machine's cores and allocator move it.
TEST(RunMemory, TheBudgetHoldsTheGridsAndTheDoubleField) {
    struct Room { float Wall, Ceil; };
    for (const Room r : {Room{500, 500}, Room{257, 331}, Room{20000, 3}, Room{3, 20000}, Room{1, 1}}) {
        SCOPED_TRACE(testing::Message() << r.Wall << " by " << r.Ceil);
        const FieldGrid grid = MakeFieldGrid(r.Wall, r.Ceil);
        const double gridBytes = static_cast<double>(grid.potential.capacity() * sizeof(float) +
                                                     grid.kind.capacity() * sizeof(int));
        EXPECT_EQ(FieldGridBytes(r.Wall, r.Ceil), gridBytes);
        ConvergedField field(grid);
        const double halfLength = static_cast<double>(field.Half(0, 1) - field.Half(0, 0));
        const double fieldBytes =
            static_cast<double>(field.Half(grid.xsize - 1, 1) - field.Half(0, 0) + (field.Half(0, 1) - field.Half(0, 0))) *
            sizeof(double);
        EXPECT_EQ(fieldBytes, 2 * halfLength * grid.xsize * sizeof(double));
        const double cells = static_cast<double>(grid.xsize) * grid.ysize;
        EXPECT_LE(fieldBytes, kConvergedBytesPerCell * cells + kConvergedBytesPerColumn * grid.xsize);
        EXPECT_GE(RunMemoryBytes(r.Wall, r.Ceil, RunKind::Converged), kRunFixedBytes + gridBytes + fieldBytes);
    }
}

// ---- the container's limit, from control-group trees laid out in a scratch folder

struct Group {
    const char* name;
    std::string procSelfCgroup;
    std::vector<std::pair<std::string, std::string>> files;  // path below the root, content
    double limit;
};

void PrintTo(const Group& g, std::ostream* os) { *os << g.name; }

class ContainerLimit : public testing::TestWithParam<Group> {};

TEST_P(ContainerLimit, IsTheLeastLimitOfTheGroupAndThoseAboveIt) {
    const Group& g = GetParam();
    ScratchFolder root;
    for (const auto& [path, content] : g.files) {
        fs::create_directories((root.path / path).parent_path());
        root.Write(path, content);
    }
    EXPECT_EQ(ControlGroupMemoryLimit(g.procSelfCgroup, root.path), g.limit);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, ContainerLimit,
    testing::Values(
        Group{"Version2", "0::/box/run\n", {{"box/run/memory.max", "2147483648\n"}}, 2147483648.0},
        Group{"Version2NoLimit", "0::/box\n", {{"box/memory.max", "max\n"}}, 0},
        Group{"Version2ParentLower", "0::/box/run\n",
              {{"box/memory.max", "1000000000\n"}, {"box/run/memory.max", "max\n"}}, 1e9},
        Group{"Version2InItsOwnNamespace", "0::/\n", {{"memory.max", "536870912\n"}}, 536870912.0},
        Group{"Version1", "4:memory:/box\n3:cpu,cpuacct:/box\n",
              {{"memory/box/memory.limit_in_bytes", "3000000000\n"}}, 3e9},
        Group{"Version1Unlimited", "4:memory:/box\n", {{"memory/box/memory.limit_in_bytes", "9223372036854771712\n"}},
              0},
        Group{"Version1GroupNotMounted", "11:cpuset,memory:/elsewhere/box\n",
              {{"memory/memory.limit_in_bytes", "4000000000\n"}}, 4e9},
        Group{"HybridTakesTheLesser", "4:memory:/box\n0::/box\n",
              {{"memory/box/memory.limit_in_bytes", "3000000000\n"}, {"unified/box/memory.max", "2000000000\n"}},
              2e9},
        Group{"NoGroups", "", {}, 0}),
    [](const testing::TestParamInfo<Group>& info) { return std::string(info.param.name); });

TEST(ProcessMemoryLimit, IsNoMoreThanThePhysicalMemory) {
    const MemoryLimit limit = ProcessMemoryLimit();
    ASSERT_GT(limit.bytes, 0);
    EXPECT_LE(limit.bytes, static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGESIZE)));
    EXPECT_FALSE(limit.what.empty());
}

}  // namespace

// ---- a process limit: a user allowed one process gets no thread beside the program's own, and every
// threaded part (the kernel, the table writers, the converged solve, the modes' factor and its solves) runs on
// what it gets, to the same bytes.

TEST(ProcessLimit, ARunWithoutThreadsGivesTheSameFiles) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as another user under a process limit";
    if (kSanitizedBuild) GTEST_SKIP() << "the leak checker needs a thread of its own at the end";
    const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    if (std::system((asNobody + "prlimit --nproc=1:1 test -x " TCFREQ_BINARY " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "setpriv or prlimit is missing, or the unprivileged user cannot run " TCFREQ_BINARY;
    for (const char* option : {"", "--converged", "--modes"}) {
        ScratchFolder free;
        ScratchFolder limited;
        const std::string answers = WorkedAnswers({{1, "150"}});
        free.Write("input.txt", answers);
        limited.Write("input.txt", answers);
        fs::permissions(limited.path, fs::perms::all);
        RunOptions options;
        if (*option != '\0') options.arguments = {option};
        ASSERT_EQ(RunProgram(free.path, options).status, 0);
        const std::string command = "cd " + limited.path.string() + " && " + asNobody + "prlimit --nproc=1:1 " +
                                    TCFREQ_BINARY + " " + option + " < /dev/null > console.out 2> console.err";
        ASSERT_EQ(std::system(command.c_str()), 0) << option << ": " << limited.Read("console.err");
        for (const char* file : {"output.txt", "diag.xls", "voutput.xls", "soutput.xls", "StressMax.txt"})
            EXPECT_TRUE(limited.Read(file) == free.Read(file)) << option << " " << file;
        if (std::string(option) == "--modes") {
            EXPECT_EQ(limited.Read("modes.txt"), free.Read("modes.txt"));
        }
    }
}
