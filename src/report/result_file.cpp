/*
 * Replaces a file through a temporary copy and a rename, and warns once per name on failure.
 */
#include "report/result_file.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

namespace {

void WarnOnce(const char* name, int error) {
    static std::set<std::string> warned;
    if (!warned.insert(name).second) return;
    std::fflush(stdout);
    std::fprintf(stderr, "tcfreq: warning: cannot write %s: %s; the run goes on without it\n", name,
                 std::strerror(error));
}

}  // namespace

int ReplaceFileWhole(const char* name, const std::function<void(std::FILE*)>& write) {
    const std::string temporary = std::string(name) + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "w");
    if (out == nullptr) return errno;
    write(out);
    // A stream error with errno at 0 becomes EIO, so a failed write is never returned as success.
    int error = std::ferror(out) ? (errno != 0 ? errno : EIO) : 0;
    // Closing flushes buffered bytes and can itself fail; an earlier error takes precedence.
    if (std::fclose(out) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temporary.c_str(), name) != 0) error = errno;
    // The error is already saved, so remove cannot overwrite it.
    if (error != 0) std::remove(temporary.c_str());
    return error;
}

bool WriteResultFile(const char* name, const std::function<void(std::FILE*)>& write) {
    const int error = ReplaceFileWhole(name, write);
    if (error != 0) WarnOnce(name, error);
    return error == 0;
}
