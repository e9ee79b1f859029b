#include "dialogue/answer_source.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string>

#include "core/run_stopped.h"

namespace {

constexpr int kLineBuffer = 256;  // a longer line is taken as several answers, 255 characters each

bool StandardInputReadable() {
    const int flags = fcntl(0, F_GETFL);
    return flags != -1 && (flags & O_ACCMODE) != O_WRONLY;
}

// Fills the buffer with the next line that is not a comment; false when the answers have ended.
bool ReadAnswerLine(AnswerSource& source, char (&buffer)[kLineBuffer]) {
    std::fflush(stdout);  // the prompt, which may lack a newline, shows before we wait for its answer
    for (;;) {
        buffer[0] = '\0';
        if (source.exhausted || std::fgets(buffer, kLineBuffer, source.in) == nullptr) {
            source.exhausted = true;
            buffer[0] = '\0';
            return false;
        }
        if (buffer[0] != '*') return true;
    }
}

}  // namespace

AnswerSource::~AnswerSource() {
    if (fromFile && in != nullptr) std::fclose(in);
}

void OpenAnswerSource(AnswerSource& source) {
    if (source.fromFile && source.in != nullptr) std::fclose(source.in);
    source.in = nullptr;
    source.fromFile = false;
    source.exhausted = false;
    if (std::FILE* file = std::fopen("input.txt", "r")) {
        source.in = file;
        source.fromFile = true;
        return;
    }
    if (!StandardInputReadable())
        throw RunStopped("there is no input.txt in the working directory and no standard input to read the answers "
                         "from; put the answers in input.txt or run the program at a terminal");
    source.in = stdin;
}

bool ScanFloat(const char* line, float& field) {
    float value = 0;
    if (std::sscanf(line, "%f", &value) != 1) return false;
    field = value;
    return true;
}

// Like "%d": blanks, a sign, digits; whatever follows is ignored. A number beyond the range of an int is held at
// the nearest end of the range, where every question that takes an int refuses it.
bool ScanInt(const char* line, int& field) {
    const char* c = line;
    while (std::isspace(static_cast<unsigned char>(*c))) ++c;
    const bool negative = *c == '-';
    if (*c == '-' || *c == '+') ++c;
    if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
    long long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*c)); ++c) {
        if (value <= INT_MAX) value = value * 10 + (*c - '0');
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    field = static_cast<int>(value);
    return true;
}

void ReadAnswer(AnswerSource& source, float& field) {
    char buffer[kLineBuffer];
    if (ReadAnswerLine(source, buffer)) ScanFloat(buffer, field);
}

void ReadAnswer(AnswerSource& source, int& field) {
    char buffer[kLineBuffer];
    if (ReadAnswerLine(source, buffer)) ScanInt(buffer, field);
}
