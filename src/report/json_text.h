#pragma once

#include <string>
#include <string_view>

// The pieces of the program's JSON files: strings quoted, numbers that read back to the value they stand for,
// null for a number that is not finite.
namespace json {

// An answer as it was given: the shortest text that reads back to the same float; null if not finite.
std::string Answer(float value);

// A figure with nine significant digits (a float reads back from it unchanged); null if not finite.
std::string Figure(double value);

// A double in the shortest text that reads back to it, a whole number without an exponent (the limits of the
// question table); null if not finite.
std::string Number(double value);

inline std::string Bool(bool value) { return value ? "true" : "false"; }

// A string, quoted, with the characters JSON must escape escaped.
std::string Quoted(std::string_view text);

// A file's top object, written a member a line, each indented by two blanks, in the order they are added.
class FileObject {
public:
    void Field(std::string_view key, const std::string& value);
    std::string Text() const { return text_ + "\n}\n"; }

private:
    std::string text_ = "{";
};

}  // namespace json
