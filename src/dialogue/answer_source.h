#pragma once

#include <cstdio>

// Where the answers come from: input.txt in the working directory when it can be opened, otherwise the standard
// input the program was started with (the terminal, or a pipe of prepared answers).
struct AnswerSource {
    std::FILE* in = nullptr;
    bool fromFile = false;   // reading input.txt: replaying it can only repeat itself
    bool exhausted = false;  // a read has met the end of the answers
    // Where an answer read otherwise than it was typed is noted for the person (standard error on a terminal);
    // none by default, so that the console and the files never change.
    std::FILE* notes = nullptr;
    ~AnswerSource();
};

// (Re)attaches the source: input.txt is read again from its first line; standard input simply goes on.
void OpenAnswerSource(AnswerSource& source);

// Reads one answer line, skipping comment lines that begin with '*', and takes the number at its start into the
// field. A line without a number, or the end of the answers, leaves the field as it was. Two readings that may
// surprise the person typing are noted on source.notes: a number cut short at a comma ("10,5" is 10), and a line
// of text that holds no number (the answer stays as it was).
void ReadAnswer(AnswerSource& source, float& field);
void ReadAnswer(AnswerSource& source, int& field);

// The same, on a line already read: what the two readers above do after the line is in.
bool ScanFloat(const char* line, float& field);
bool ScanInt(const char* line, int& field);
