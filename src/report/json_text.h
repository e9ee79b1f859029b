#pragma once

#include <string>
#include <string_view>

// The pieces of the program's JSON files.
namespace json {

// An answer as it was given: the shortest text that reads back to the same float; null if not finite.
std::string Answer(float value);

// A figure with nine significant digits (a float reads back from it unchanged); null if not finite.
std::string Figure(double value);

std::string Quoted(std::string_view text);

}  // namespace json
