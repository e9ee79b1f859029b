#pragma once

#include <cstdio>
#include <functional>
#include <string>

// Writes the lines of a table in order, formatting them on several threads: the lines are independent, and
// turning hundreds of thousands of numbers into text is most of a table's cost. formatRow(row, line) appends line
// `row` (0 first, newline included) to `line`; afterRow(row), if given, runs on the calling thread once that line
// has been handed to the file, in order. The text held at any moment stays a small part of the table.
void WriteRowsInParallel(std::FILE* out, int rows, const std::function<void(int, std::string&)>& formatRow,
                         const std::function<void(int)>& afterRow = {});
