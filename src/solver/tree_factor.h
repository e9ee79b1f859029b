#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/threads.h"
#include "solver/supernodal_shape.h"
#include "solver/zeroed_doubles.h"

// The lower triangle of a symmetric matrix in the factor's order, a column at a time: column j's entries from
// row j on, rows increasing, into `rows` and `values` (at most kMostColumnEntries); how many. It is asked from
// any thread, each column once.
inline constexpr int kMostColumnEntries = 5;
using LowerColumn = std::function<int(std::int64_t j, std::int64_t* rows, double* values)>;

// The numeric Cholesky factor of a symmetric positive definite matrix over a supernodal shape, made and used on
// the supernodes' tree: a supernode's dense block needs only its children's, so the subtrees of one supernode are
// factored side by side, each on whichever thread is free. Each supernode (a front) is assembled from the matrix
// and its children's updates, these always added in the children's order, and factored with dense blocks: so
// every bit of the factor and of every solve is the same whatever the threads and their timing. Small subtrees go
// whole to one thread; the threads are those that `start` grants, up to `threads` with the caller's, down to the
// caller's alone. A matrix that is not positive definite stops the run (RunStopped); memory running out throws
// std::bad_alloc.
class TreeFactor {
public:
    TreeFactor(SupernodalShape shape, const LowerColumn& A, unsigned threads,
               const ThreadStarter& start = StartSystemThread);

    // L L^T X = B for the `width` columns of B (n rows each, column c from B + c * n), in place.
    void Solve(double* B, int width) const;

    double Entries() const { return static_cast<double>(shape_.valueStart.back()); }
    std::int64_t Size() const { return shape_.n; }

private:
    struct Tasks {
        std::vector<std::int64_t> root;        // by task: the supernode it ends with
        std::vector<std::int64_t> firstNode;   // by task: its first supernode (its subtree's, or its own)
        std::vector<std::int64_t> parentTask;  // by task: the task that waits for it, or -1
        std::vector<int> children;             // by task: how many tasks it waits for
    };
    template <class Body>
    void RunUpwards(const Body& body) const;    // each task after the tasks below it
    template <class Body>
    void RunDownwards(const Body& body) const;  // each task after the task above it

    SupernodalShape shape_;
    std::vector<std::int64_t> childStart_;   // by supernode: its children at child_[childStart_[s] ..]
    std::vector<std::int64_t> child_;
    Tasks tasks_;
    ZeroedDoubles values_;  // each supernode's block, first touched by the thread that factors it
    unsigned threads_;
    ThreadStarter start_;
};
