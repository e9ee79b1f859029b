#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "test_helpers.h"

namespace fs = std::filesystem;

namespace {

// The worked example run in a folder where one file cannot be written. output.txt is the run's record: without it
// the run stops before the calculation. A result table that cannot be written earns one warning and the run goes
// on; its later passes try again.
struct Unwritable {
    const char* name;
    std::function<void(const fs::path&)> breakIt;
    bool unprivileged;               // run as nobody, so that the folder's permissions hold even for root
    int status;
    std::string err;                 // standard error, whole
    std::vector<std::string> files;  // the folder afterwards, sorted, folders with a trailing '/'
};

void PrintTo(const Unwritable& u, std::ostream* os) { *os << u.name; }

std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

class UnwritableFile : public testing::TestWithParam<Unwritable> {};

TEST_P(UnwritableFile, StopsOrWarnsAndLeavesNoPart) {
    const Unwritable& u = GetParam();
    ScratchFolder folder;
    folder.Write("input.txt", WorkedAnswers());
    u.breakIt(folder.path);
    RunOptions options;
    options.unprivileged = u.unprivileged;
    const ProgramRun run = RunProgram(folder.path, options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, u.status);
    EXPECT_EQ(run.err, u.err);
    EXPECT_EQ(Listing(folder.path), u.files);
    const bool ran = u.status == 0;
    EXPECT_EQ(Has(run.out, "Calculations are now under way"), ran);
    if (!ran) return;
    EXPECT_EQ(folder.Read("output.txt"), ReadFile(Fixture("worked-example-100/output.txt")));
    // Every table the folder holds as a file (a folder stands where one could not be written) is whole.
    const struct {
        const char* name;
        std::size_t rows;
        std::size_t columns;
    } tables[] = {{"diag.xls", 86, 107}, {"voutput.xls", 86, 107}, {"soutput.xls", 84, 104}, {"StressMax.txt", 1, 1}};
    for (const auto& table : tables)
        if (std::find(u.files.begin(), u.files.end(), table.name) != u.files.end())
            ExpectWholeTable(folder, table.name, table.rows, table.columns);
}

auto Folder(const char* name) {
    return [name](const fs::path& folder) { fs::create_directory(folder / name); };
}
auto FullDiskUnder(const char* name) {
    return [name](const fs::path& folder) { fs::create_symlink("/dev/full", folder / name); };
}
void ReadOnly(const fs::path& folder) {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
}

std::string Warning(const char* file, const char* why) {
    return std::string("tcfreq: warning: cannot write ") + file + ": " + why + "; the run goes on without it\n";
}

const std::vector<std::string> kAllFiles = {"StressMax.txt", "diag.xls",    "input.txt",
                                            "output.txt",    "soutput.xls", "voutput.xls"};

std::vector<std::string> AllFilesWithFolder(const std::string& name) {
    std::vector<std::string> files = kAllFiles;
    std::replace(files.begin(), files.end(), name, name + "/");
    return files;
}

// The full disk sits under the temporary file each file is written into before it is renamed over the old one.
INSTANTIATE_TEST_SUITE_P(
    Files, UnwritableFile,
    testing::Values(
        Unwritable{"OutputTxtIsAFolder", Folder("output.txt"), false, 1,
                   "tcfreq: cannot create output.txt: Is a directory\n", {"input.txt", "output.txt/"}},
        Unwritable{"AReadOnlyWorkingFolder", ReadOnly, true, 1,
                   "tcfreq: cannot create output.txt: Permission denied\n", {"input.txt"}},
        Unwritable{"AFullDiskUnderOutputTxt", FullDiskUnder("output.txt.tmp"), false, 1,
                   "tcfreq: cannot create output.txt: No space left on device\n", {"input.txt"}},
        Unwritable{"DiagXlsIsAFolder", Folder("diag.xls"), false, 0, Warning("diag.xls", "Is a directory"),
                   AllFilesWithFolder("diag.xls")},
        Unwritable{"VoutputXlsIsAFolder", Folder("voutput.xls"), false, 0, Warning("voutput.xls", "Is a directory"),
                   AllFilesWithFolder("voutput.xls")},
        Unwritable{"AFullDiskUnderVoutputXls", FullDiskUnder("voutput.xls.tmp"), false, 0,
                   Warning("voutput.xls", "No space left on device"), kAllFiles},
        Unwritable{"AFullDiskUnderStressMaxTxt", FullDiskUnder("StressMax.txt.tmp"), false, 0,
                   Warning("StressMax.txt", "No space left on device"), kAllFiles}),
    [](const testing::TestParamInfo<Unwritable>& info) { return std::string(info.param.name); });

// A disk that fills while a pass line is added: output.txt keeps whole lines only, and the run stops with a
// message. The file size limit stands for the full disk: the program ignores the signal it would raise, so that
// the write fails as on a full disk.
TEST(FullDisk, APassLineIsAddedWholeOrNotAtAll) {
    const std::vector<std::string> golden = Lines(ReadFile(Fixture("worked-example-100/output.txt")));
    std::size_t limit = 0;
    for (std::size_t i = 0; i < 25 + 3; ++i) limit += golden[i].size() + 1;
    limit += golden[28].size() / 2;  // the fourth pass line only half fits
    ScratchFolder folder;
    folder.Write("input.txt", WorkedAnswers());
    RunOptions options;
    options.fileSizeLimit = static_cast<double>(limit);
    const ProgramRun run = RunProgram(folder.path, options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Has(run.err, "tcfreq: cannot add the pass line to output.txt: File too large\n")) << run.err;
    const std::string output = folder.Read("output.txt");
    EXPECT_EQ(Lines(output), std::vector<std::string>(golden.begin(), golden.begin() + 28));
    EXPECT_EQ(output.back(), '\n');
    for (const auto& entry : fs::directory_iterator(folder.path)) EXPECT_NE(entry.path().extension(), ".tmp");
}

}  // namespace

namespace {

// A limit on the size of a file (ulimit -f) is a full disk for the files that reach it: the write fails with
// "File too large" instead of the signal that would end the run on the spot, with a temporary file left behind
// and no word said. At 512 bytes output.txt's header cannot be written; at 1000 the third pass line cannot be
// added; at 4096 (ulimit -f 4) the tables cannot be written and the run goes on without them.
struct SizeLimit {
    const char* name;
    double bytes;
    int status;
    std::vector<std::string> inErr;
    std::size_t passLines;  // whole pass lines in output.txt
};

void PrintTo(const SizeLimit& l, std::ostream* os) { *os << l.name; }

class FileSizeLimit : public testing::TestWithParam<SizeLimit> {};

TEST_P(FileSizeLimit, EndsAsAFullDiskDoes) {
    const SizeLimit& l = GetParam();
    ScratchFolder folder;
    folder.Write("input.txt", WorkedAnswers());
    RunOptions options;
    options.fileSizeLimit = l.bytes;
    const ProgramRun run = RunProgram(folder.path, options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, l.status) << run.err;
    for (const std::string& part : l.inErr) EXPECT_TRUE(Has(run.err, part)) << run.err;
    for (const auto& entry : fs::directory_iterator(folder.path))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    const std::vector<std::string> golden = Lines(ReadFile(Fixture("worked-example-100/output.txt")));
    if (l.passLines == 0) {
        EXPECT_FALSE(fs::exists(folder.path / "output.txt"));
    } else {
        EXPECT_EQ(Lines(folder.Read("output.txt")),
                  std::vector<std::string>(golden.begin(), golden.begin() + 25 + static_cast<long>(l.passLines)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, FileSizeLimit,
    testing::Values(SizeLimit{"NoRoomForTheHeader", 512, 1, {"tcfreq: cannot create output.txt: File too large\n"}, 0},
                    SizeLimit{"NoRoomForAPassLine", 1000, 1,
                              {"tcfreq: cannot add the pass line to output.txt: File too large\n"}, 2},
                    SizeLimit{"NoRoomForTheTables", 4096, 0,
                              {Warning("diag.xls", "File too large"), Warning("voutput.xls", "File too large")}, 7}),
    [](const testing::TestParamInfo<SizeLimit>& info) { return std::string(info.param.name); });

}  // namespace
