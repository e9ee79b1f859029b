#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>

// The result files of a run, in the working folder. Every file is replaced whole through a temporary file beside
// it (see temporary_files.h), but for the pass lines, appended whole to output.txt. output.txt is the run's
// record: a run that cannot write it stops. A table that cannot be written earns one warning on standard error
// per run and the run goes on; later passes try again.

enum class ResultFile { Output, CellKinds, Potentials, Stress, StressMax };
const char* NameOf(ResultFile file);

// The modes of a --modes run, written at its end (report/modes_report.h).
inline constexpr const char* kModesFile = "modes.txt";

// Where the text of a file goes, with the first error met on the way.
class FileOut {
public:
    explicit FileOut(int fd) : fd_(fd) {}
    void Write(const char* text, std::size_t size);
    int error() const { return error_; }

private:
    int fd_;
    int error_ = 0;
};
using WriteFile = std::function<void(FileOut&)>;

// The warnings already given, one per file and run.
class FileWarnings {
public:
    void Warn(ResultFile file, int error);

private:
    std::set<ResultFile> warned_;
};

// voutput.xls, soutput.xls and StressMax.txt, the tables of a pass. All three are written into their temporaries,
// in that order, and then renamed into place in that order, so that at any moment (an interrupt included) the
// three are of one finished pass. Used by one thread at a time: the one that writes the tables.
class PassFiles {
public:
    // The writers in order; StressMax.txt is left as it is when `stressMax` is empty.
    void Replace(const WriteFile& potentials, const WriteFile& stress, const WriteFile& stressMax);

private:
    FileWarnings warnings_;
};

// The run's folder: output.txt and diag.xls, written by the run itself, and the pass tables, written by the
// thread that writes them.
class RunFolder {
public:
    // output.txt afresh, with the header; stops the run when it cannot be written. Every other result file of an
    // earlier run is then removed, so that the folder never shows an earlier coil's tables or modes beside this
    // run's record: each is written anew when this run comes to it.
    void CreateOutput(const WriteFile& header);
    // A pass line at the end of output.txt, whole or not at all; stops the run when it cannot be added.
    void AppendToOutput(const char* line, std::size_t size);
    // diag.xls, once before the first pass.
    void WriteCellKinds(const WriteFile& write);

    PassFiles& Tables() { return tables_; }

private:
    FileWarnings warnings_;
    PassFiles tables_;
};

// The file of the working folder that `path` names among those a run reads or writes itself (input.txt, a result
// file, modes.txt, efield.xls, or the temporary of one), or empty. A file named for a summary, the kit's or the
// answers' figures or a netlist must be none of them: written there, it would replace the answers or a result.
std::string RunFileNamed(const std::string& path);

// A file of the user's naming (the run summary, the answers file), replaced whole like the result files: 0, or the
// error.
int ReplaceNamedFile(const std::string& path, const WriteFile& write);

// The same with the whole text at once; stops the run (RunStopped) when it cannot, naming `what` and the path.
void ReplaceNamedFileOrStop(const std::string& path, const std::string& text, const char* what);

// The working folder taken for one run at a time: two runs in one folder would append their pass lines under one
// header and rename each other's temporaries away. Held until the object goes (or the process ends); a folder
// already taken stops the run (RunStopped). Where the file system keeps no locks, the run goes on without one.
class FolderLock {
public:
    FolderLock();
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

// Stops the run (RunStopped) when a file of the user's naming could not be written where it is named (no such
// folder, no permission, a folder of that name): found before the dialogue, not after the solve. Writes nothing
// that stays.
void CheckNamedFileWritable(const std::string& path, const char* what);
