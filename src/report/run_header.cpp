#include "report/run_header.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "dialogue/answer_lines.h"
#include "report/pass_report.h"
#include "report/result_file.h"
#include "run/run_stop.h"

void WriteRunHeader(const CoilModel& c) {
    const int error = ReplaceFileWhole("output.txt", [&c](std::FILE* out) {
        std::fputs(" Tesla Coil Resonant Frequency Calculator\n", out);
        std::fputs("  \n", out);
        WriteAnswerLines(out, c, AnswerLabels::RunHeader);
        std::fputs(kPassColumnLabels, out);
    });
    if (error != 0) throw RunStopped(std::string("cannot create output.txt: ") + std::strerror(error));
}
