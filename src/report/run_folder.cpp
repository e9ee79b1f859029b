#include "report/run_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/run_stopped.h"
#include "report/grid_dumps.h"
#include "report/temporary_files.h"

namespace {

// The one place of the files' names, in the order of ResultFile.
constexpr FileName kFiles[] = {
    {"output.txt", "output.txt.tmp"},       {"diag.xls", "diag.xls.tmp"},
    {"voutput.xls", "voutput.xls.tmp"},     {"soutput.xls", "soutput.xls.tmp"},
    {"StressMax.txt", "StressMax.txt.tmp"},
};
// The file of the user's naming (the run summary) takes the slot after them.
constexpr int kNamedSlot = static_cast<int>(std::size(kFiles));
static_assert(kNamedSlot < kMostFiles);

int SlotOf(ResultFile file) { return static_cast<int>(file); }

// The temporary of the file in `slot` written, then closed: 0, or the error (the temporary then removed).
int WriteTemporary(int slot, const FileName& name, const WriteFile& write) {
    const int fd = CreateTemporary(slot, name);
    if (fd < 0) return -fd;
    FileOut out(fd);
    try {
        write(out);
    } catch (...) {
        // A run that stops while a file is being written (its memory ran out) leaves the old file alone.
        close(fd);
        RemoveTemporary(slot);
        throw;
    }
    int error = out.error();
    if (close(fd) != 0 && error == 0) error = errno;
    if (error != 0) RemoveTemporary(slot);
    return error;
}

int WriteTemporary(ResultFile file, const WriteFile& write) {
    return WriteTemporary(SlotOf(file), kFiles[SlotOf(file)], write);
}

// One file replaced whole: 0 or the error.
int ReplaceFile(int slot, const FileName& name, const WriteFile& write) {
    int error = WriteTemporary(slot, name, write);
    if (error != 0) return error;
    RenamesDue({&slot, 1});
    return RenameTemporary(slot);
}

int ReplaceFile(ResultFile file, const WriteFile& write) {
    return ReplaceFile(SlotOf(file), kFiles[SlotOf(file)], write);
}

}  // namespace

const char* NameOf(ResultFile file) { return kFiles[SlotOf(file)].name; }

void FileOut::Write(const char* text, std::size_t size) {
    while (size > 0 && error_ == 0) {
        const ssize_t written = write(fd_, text, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            error_ = written < 0 ? errno : EIO;
            return;
        }
        text += written;
        size -= static_cast<std::size_t>(written);
    }
}

void FileWarnings::Warn(ResultFile file, int error) {
    if (!warned_.insert(file).second) return;
    std::fflush(stdout);
    std::fprintf(stderr, "tcfreq: warning: cannot write %s: %s; the run goes on without it\n", NameOf(file),
                 std::strerror(error));
}

void PassFiles::Replace(const WriteFile& potentials, const WriteFile& stress, const WriteFile& stressMax) {
    int written[3];
    int count = 0;
    const std::pair<ResultFile, const WriteFile*> parts[] = {
        {ResultFile::Potentials, &potentials}, {ResultFile::Stress, &stress}, {ResultFile::StressMax, &stressMax}};
    try {
        for (const auto& [file, write] : parts) {
            if (!*write) continue;
            if (const int error = WriteTemporary(file, *write); error != 0) {
                warnings_.Warn(file, error);
                continue;
            }
            written[count++] = SlotOf(file);
        }
    } catch (...) {
        for (int i = 0; i < count; ++i) RemoveTemporary(written[i]);  // none of the three, as none is complete
        throw;
    }
    RenamesDue({written, static_cast<std::size_t>(count)});
    for (int i = 0; i < count; ++i)
        if (const int error = RenameTemporary(written[i]); error != 0)
            warnings_.Warn(static_cast<ResultFile>(written[i]), error);
}

void RunFolder::CreateOutput(const WriteFile& header) {
    if (const int error = ReplaceFile(ResultFile::Output, header); error != 0)
        throw RunStopped(std::string("cannot create output.txt: ") + std::strerror(error));
    const FileStep step;  // an interrupt waits: the folder holds this run's record and no earlier table
    for (const ResultFile file : {ResultFile::CellKinds, ResultFile::Potentials, ResultFile::Stress,
                                  ResultFile::StressMax})
        (void)unlink(NameOf(file));
    (void)unlink(kModesFile);
}

void RunFolder::AppendToOutput(const char* line, std::size_t size) {
    const char* const name = NameOf(ResultFile::Output);
    const FileStep step;  // an interrupt lets the line be added, or cut back, first
    const int fd = open(name, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) throw RunStopped(std::string("cannot open output.txt to add the pass line: ") + std::strerror(errno));
    // A full disk may take part of the line: the file is then cut back to where it ended, so that it holds whole
    // lines only.
    const off_t end = lseek(fd, 0, SEEK_END);
    FileOut out(fd);
    out.Write(line, size);
    int error = out.error();
    if (error != 0 && end >= 0) (void)ftruncate(fd, end);
    if (close(fd) != 0 && error == 0) error = errno;
    if (error != 0) throw RunStopped(std::string("cannot add the pass line to output.txt: ") + std::strerror(error));
}

void RunFolder::WriteCellKinds(const WriteFile& write) {
    if (const int error = ReplaceFile(ResultFile::CellKinds, write); error != 0)
        warnings_.Warn(ResultFile::CellKinds, error);
}

int ReplaceNamedFile(const std::string& path, const WriteFile& write) {
    // Kept for the process's life: an interrupt's handler may read the names at any moment.
    static std::string name;
    static std::string temporary;
    static FileName file{};
    name = path;
    temporary = path + ".tmp";
    file = {name.c_str(), temporary.c_str()};
    return ReplaceFile(kNamedSlot, file, write);
}

void ReplaceNamedFileOrStop(const std::string& path, const std::string& text, const char* what) {
    const int error = ReplaceNamedFile(path, [&text](FileOut& out) { out.Write(text.data(), text.size()); });
    if (error != 0) throw RunStopped(std::string("cannot write ") + what + " " + path + ": " + std::strerror(error));
}

namespace {

// Whether two paths name one file: the same place once links and dots are resolved, or, both existing, one inode
// (a hard link).
bool SameFile(const std::string& a, const std::string& b) {
    // Absolute first: of a path none of whose parts exists, weakly_canonical keeps it relative.
    std::error_code error;
    const std::filesystem::path first = std::filesystem::weakly_canonical(std::filesystem::absolute(a, error), error);
    if (error) return false;
    const std::filesystem::path second = std::filesystem::weakly_canonical(std::filesystem::absolute(b, error), error);
    if (error) return false;
    if (first == second) return true;
    struct stat one {};
    struct stat other {};
    return stat(a.c_str(), &one) == 0 && stat(b.c_str(), &other) == 0 && one.st_dev == other.st_dev &&
           one.st_ino == other.st_ino;
}

}  // namespace

std::string RunFileNamed(const std::string& path) {
    std::vector<std::string> names = {"input.txt", kModesFile, kFieldMagnitudeFile};
    for (const FileName& file : kFiles) names.push_back(file.name);
    for (std::size_t i = 0, count = names.size(); i < count; ++i) names.push_back(names[i] + ".tmp");
    for (const std::string& name : names)
        if (SameFile(path, name)) return name;
    return "";
}

FolderLock::FolderLock() {
    fd_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;  // a folder that cannot be opened will refuse the files themselves, with their names
    if (fd_ <= STDERR_FILENO) {
        // Standard input, output or error was closed: the lock must not take its place, where the answers or the
        // messages would be looked for.
        const int above = fcntl(fd_, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        close(fd_);
        fd_ = above;
        if (fd_ < 0) return;
    }
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    const int error = errno;
    close(fd_);
    fd_ = -1;
    if (error == EWOULDBLOCK)
        throw RunStopped("another tcfreq run is working in this folder, and two runs would mix their result files; "
                         "wait for it to end, or run in another folder");
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) close(fd_);
}

void CheckNamedFileWritable(const std::string& path, const char* what) {
    struct stat status {};
    int error = 0;
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        error = EISDIR;
    } else {
        // The file is written as its temporary beside it and renamed: the temporary must be possible.
        const std::string temporary = path + ".tmp";
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            close(fd);
            unlink(temporary.c_str());
        } else if (errno != EEXIST) {
            error = errno;
        }
    }
    if (error != 0) throw RunStopped(std::string("cannot write ") + what + " " + path + ": " + std::strerror(error));
}
