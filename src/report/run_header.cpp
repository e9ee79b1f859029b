/*
 * Forms the header text in memory and has the run's folder write it out as a fresh output.txt.
 */
#include "report/run_header.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "report/answer_lines.h"
#include "report/pass_report.h"

void WriteRunHeader(RunFolder& folder, const CoilAnswers& answers) {
    // The answer lines are printf's: formed in memory, then written.
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&text, &size);
    if (memory == nullptr) throw std::bad_alloc();
    std::fputs(" Tesla Coil Resonant Frequency Calculator\n", memory);
    std::fputs("  \n", memory);
    WriteAnswerLines(memory, answers, AnswerLabels::RunHeader);
    std::fputs(kPassColumnLabels, memory);
    // `text` and `size` are final only once the stream is closed, so they are read after this.
    std::fclose(memory);
    const std::string header(text, size);
    std::free(text);
    folder.CreateOutput([&header](FileOut& out) { out.Write(header.data(), header.size()); });
}
