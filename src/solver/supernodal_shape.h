#pragma once

#include <cstdint>
#include <vector>

// The shape of a supernodal Cholesky factor L of an n by n matrix: supernode s holds the columns first[s] ..
// first[s + 1] - 1, and rows[rowStart[s] .. rowStart[s + 1] - 1] are the rows of its columns, increasing (its
// own columns first, then rows of later supernodes); its values are a dense block of those rows by its columns,
// stored by columns from valueStart[s]. Each supernode's rows below its columns are among its parent's rows, and
// the supernodes are in postorder: a subtree's supernodes are consecutive and end with its root (parent -1).
struct SupernodalShape {
    std::int64_t n = 0;
    std::vector<std::int64_t> first;       // nsuper + 1
    std::vector<std::int64_t> rowStart;    // nsuper + 1
    std::vector<std::int64_t> valueStart;  // nsuper + 1
    std::vector<std::int64_t> rows;
    std::vector<std::int64_t> parent;      // nsuper
};
