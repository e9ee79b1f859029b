/*
 * Formats a pass's line once and sends the same text to the console and to output.txt.
 */
#include "report/pass_report.h"

#include <cstdio>

int FormatPassLine(const PassState& pass, char* line, int size) {
    const int head = std::snprintf(line, size, "%6ld   ", static_cast<long>(pass.count));
    // Starts on the first piece's terminating zero, joining the two; a Cap of 2.5e-11 shows as
    // C=25.00000.
    const int tail = std::snprintf(line + head, size - head, "C=%3.5f       Err%%=%4.6f       F=%7.2f\n",
                                   1e12 * pass.Cap, static_cast<double>(pass.Erp), static_cast<double>(pass.Fo));
    return head + tail;
}

void ReportPass(RunFolder& folder, const PassState& pass) {
    char line[512];
    const int length = FormatPassLine(pass, line, sizeof line);
    std::printf("%1f\n", static_cast<double>(pass.StressMax));
    std::fputs(line, stdout);
    std::fflush(stdout);
    folder.AppendToOutput(line, static_cast<std::size_t>(length));
}
