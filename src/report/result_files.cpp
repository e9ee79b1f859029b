#include "report/result_files.h"

#include <cerrno>
#include <cstring>

int ReplaceFileWhole(const char* name, const std::function<void(std::FILE*)>& write) {
    const std::string temporary = std::string(name) + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "w");
    if (out == nullptr) return errno;
    try {
        write(out);
    } catch (...) {
        // A run that stops while a table is being written (its memory ran out) leaves the old file alone.
        std::fclose(out);
        std::remove(temporary.c_str());
        throw;
    }
    int error = std::ferror(out) ? (errno != 0 ? errno : EIO) : 0;
    if (std::fclose(out) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temporary.c_str(), name) != 0) error = errno;
    if (error != 0) std::remove(temporary.c_str());
    return error;
}

void ResultFiles::WarnOnce(const char* name, int error) {
    if (!warned_.insert(name).second) return;
    std::fflush(stdout);
    std::fprintf(stderr, "tcfreq: warning: cannot write %s: %s; the run goes on without it\n", name,
                 std::strerror(error));
}

bool ResultFiles::Write(const char* name, const std::function<void(std::FILE*)>& write) {
    const int error = ReplaceFileWhole(name, write);
    if (error != 0) WarnOnce(name, error);
    return error == 0;
}

bool ResultFiles::WriteText(const char* name, const std::string& text) {
    const auto last = written_.find(name);
    if (last != written_.end() && last->second == text) return true;
    // Until the new text is in place the file's content is not known for sure.
    if (last != written_.end()) written_.erase(last);
    const bool written = Write(name, [&text](std::FILE* out) { std::fwrite(text.data(), 1, text.size(), out); });
    if (written) written_[name] = text;
    return written;
}
