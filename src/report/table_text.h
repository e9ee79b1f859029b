#pragma once

#include <cstddef>
#include <string>

// The numbers of the grid tables as printf's "%lf " and "%d " write them. The tables hold hundreds of thousands of
// numbers a pass, so the six decimals are worked out here with integers: the exact product of the double and a
// million, rounded half to even as printf rounds it, for every number below a million million; larger ones and
// those that are no number go to printf itself.

// Room that one number of a table may need: the largest double has 309 digits before the point.
inline constexpr std::size_t kMostNumberChars = 320;

// Writes `value` as "%lf " does at `out`, which has room for kMostNumberChars; returns the end.
char* PutFixed(char* out, double value);
// Writes `value` as "%d " does; returns the end.
char* PutInt(char* out, int value);

// A line of a table being built: numbers appended at its end.
class TableLine {
public:
    void Fixed(double value) { MoveTo(PutFixed(Room(), value)); }
    void Int(int value) { MoveTo(PutInt(Room(), value)); }
    void EndLine() { MoveTo(Room() + 1)[-1] = '\n'; }

    // The text so far, then a fresh start keeping the memory.
    const char* data() const { return text_.data(); }
    std::size_t size() const { return end_; }
    void clear() { end_ = 0; }

private:
    char* Room() {
        if (text_.size() - end_ < kMostNumberChars) text_.resize(2 * text_.size() + kMostNumberChars);
        return text_.data() + end_;
    }
    char* MoveTo(char* end) {
        end_ = static_cast<std::size_t>(end - text_.data());
        return end;
    }

    std::string text_;
    std::size_t end_ = 0;
};
