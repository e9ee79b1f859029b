#pragma once

#include <string>

// The numbers of the grid tables as printf's "%lf " and "%d " write them, appended to a line. The tables hold
// hundreds of thousands of numbers per pass; std::to_chars gives the same correctly rounded digits as printf,
// several times faster.
void AppendFixed(std::string& line, double value);
void AppendInt(std::string& line, int value);
