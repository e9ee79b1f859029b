#pragma once

// Truncates a coordinate toward zero into an index of 0 .. n-1, as C's (int) conversion does; false when the
// coordinate lies outside (or is not a number), so that no out-of-range value is ever converted.
inline bool TruncIndex(double v, int n, int& index) {
    if (!(v > -1.0 && v < static_cast<double>(n))) return false;
    index = static_cast<int>(v);
    return true;
}
