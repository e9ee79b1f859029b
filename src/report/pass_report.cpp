#include "report/pass_report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/run_stopped.h"

int FormatPassLine(const PassState& pass, char* line, int size) {
    const int head = std::snprintf(line, size, "%6ld   ", static_cast<long>(pass.count));
    const int tail = std::snprintf(line + head, size - head, "C=%3.5f       Err%%=%4.6f       F=%7.2f\n",
                                   1e12 * pass.Cap, static_cast<double>(pass.Erp), static_cast<double>(pass.Fo));
    return head + tail;
}

void ReportPass(const PassState& pass) {
    char line[512];
    const int length = FormatPassLine(pass, line, sizeof line);
    std::printf("%1f\n", static_cast<double>(pass.StressMax));
    std::fputs(line, stdout);
    std::fflush(stdout);

    // The file is the run's record: one whole line per finished pass, or the run stops.
    std::FILE* out = std::fopen("output.txt", "a");
    if (out == nullptr) throw RunStopped(std::string("cannot open output.txt to add the pass line: ") + std::strerror(errno));
    const bool written = std::fwrite(line, 1, static_cast<std::size_t>(length), out) == static_cast<std::size_t>(length);
    const int error = errno;
    if (std::fclose(out) != 0 || !written)
        throw RunStopped(std::string("cannot add the pass line to output.txt: ") + std::strerror(written ? errno : error));
}
