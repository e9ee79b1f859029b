#include "report/result_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

int ReplaceFileWhole(const char* name, const std::function<void(std::FILE*)>& write) {
    const std::string temporary = std::string(name) + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "w");
    if (out == nullptr) return errno;
    write(out);
    int error = std::ferror(out) ? (errno != 0 ? errno : EIO) : 0;
    if (std::fclose(out) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temporary.c_str(), name) != 0) error = errno;
    if (error != 0) std::remove(temporary.c_str());
    return error;
}

namespace {

// ReplaceFileWhole for a text already in memory, with the fewest calls to the system: the small files that are
// rewritten many times a pass spend most of their time there.
int ReplaceTextWhole(const char* name, const std::string& text) {
    const std::string temporary = std::string(name) + ".tmp";
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) return errno;
    int error = 0;
    for (std::size_t done = 0; done < text.size() && error == 0;) {
        const ssize_t wrote = ::write(out, text.data() + done, text.size() - done);
        if (wrote > 0) {
            done += static_cast<std::size_t>(wrote);
        } else if (wrote < 0 && errno != EINTR) {
            error = errno;
        } else if (wrote == 0) {
            error = EIO;
        }
    }
    if (::close(out) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temporary.c_str(), name) != 0) error = errno;
    if (error != 0) std::remove(temporary.c_str());
    return error;
}

}  // namespace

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
    const int error = ReplaceTextWhole(name, text);
    if (error != 0) {
        WarnOnce(name, error);
        return false;
    }
    written_[name] = text;
    return true;
}
