#include "report/table_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

void AppendFixed(std::string& line, double value) {
    char text[400];  // the largest double takes 309 digits before the point
    int length = 0;
    if (std::isfinite(value)) {
        length = static_cast<int>(std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6).ptr - text);
    } else {
        length = std::snprintf(text, sizeof text, "%lf", value);  // printf's own spelling of inf and nan
    }
    line.append(text, static_cast<std::size_t>(length));
    line += ' ';
}

void AppendInt(std::string& line, int value) {
    char text[16];
    line.append(text, static_cast<std::size_t>(std::to_chars(text, text + sizeof text, value).ptr - text));
    line += ' ';
}
