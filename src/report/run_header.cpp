#include "report/run_header.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/run_stopped.h"
#include "report/answer_lines.h"
#include "report/pass_report.h"
#include "report/result_files.h"

void WriteRunHeader(const CoilAnswers& answers) {
    const int error = ReplaceFileWhole("output.txt", [&answers](std::FILE* out) {
        std::fputs(" Tesla Coil Resonant Frequency Calculator\n", out);
        std::fputs("  \n", out);
        WriteAnswerLines(out, answers, AnswerLabels::RunHeader);
        std::fputs(kPassColumnLabels, out);
    });
    if (error != 0) throw RunStopped(std::string("cannot create output.txt: ") + std::strerror(error));
}
