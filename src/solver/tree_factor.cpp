/*
 * Factors a sparse symmetric positive definite matrix as L L^T over a tree of supernodes, then
 * solves for many right-hand sides with that factor. The constructor checks the tree's order, cuts
 * it into tasks and factors each supernode's dense front, handing what is left below its columns
 * to its parent as an update. Solve walks the same tasks twice: from the leaves up for L, passing
 * updates along, then from the roots down for L^T. Tasks share the values, the right-hand sides
 * and the update slots without a lock, because the task graph orders each hand-over between child
 * and parent.
 */
#include "solver/tree_factor.h"

#include <Eigen/Cholesky>
#include <Eigen/Core>

#include <algorithm>
#include <utility>

#include "core/run_stopped.h"
#include "solver/dense_blocking.h"
#include "solver/task_crew.h"
#include "solver/zeroed_doubles.h"

namespace {

using Block = Eigen::Map<Eigen::MatrixXd, 0, Eigen::OuterStride<>>;

// Subtrees of at most this share of the whole factor's work go to one thread whole: a few hundred tasks keep every
// thread busy, and the hand-over costs nothing against a task.
constexpr double kTaskShare = 1.0 / 512;

// Fronts of more work than this (their columns times their rows squared) are factored in panels whose parts go
// to idle threads: the largest fronts, at the top of the tree, come one after another, and alone on one thread
// they would keep the others waiting.
constexpr double kPanelledWork = 1e8;
constexpr std::int64_t kPanel = 96;       // columns a panel
constexpr std::int64_t kPartRows = 256;   // rows of a panel's part solved by one thread
constexpr std::int64_t kPartColumns = 96; // columns of the rest of the front updated by one thread

// May be thrown on a helper thread or inside a part; the crew carries it back, and RunTasks throws
// it again on the caller's thread.
void ThrowNotPositive() {
    throw RunStopped("the room's equations could not be factored (not positive definite): check the sizes and "
                     "the top voltage");
}

// The columns of a front eliminated in panels, right-looking: a panel's diagonal block factored, the rows below it
// solved in parts of kPartRows, then the rest of the front (its later columns in X, and the update U) less the
// panel's product with itself, in parts of kPartColumns columns. Every part's size is fixed by the front alone.
void FactorInPanels(double* X, std::int64_t nr, std::int64_t nc, double* U, TaskCrew& crew) {
    // X is nr by nc and U is m by m, both stored by columns. With nr = 1000 and nc = 200 the
    // panels are 96, 96 and 8 columns wide; the first has 904 rows below it, solved in four parts
    // (256, 256, 256, 136).
    const std::int64_t m = nr - nc;
    std::vector<std::pair<std::int64_t, std::int64_t>> blocks;
    for (std::int64_t k = 0; k < nc; k += kPanel) {
        const std::int64_t width = std::min(kPanel, nc - k);
        Block D(X + k + k * nr, width, width, Eigen::OuterStride<>(nr));
        // The Ref makes Eigen factor in place, so the panel's part of L replaces the lower
        // triangle of D in X, where the solves below read it.
        Eigen::Ref<Eigen::MatrixXd> diagonal = D;
        if (Eigen::LLT<Eigen::Ref<Eigen::MatrixXd>>(diagonal).info() != Eigen::Success) ThrowNotPositive();
        const std::int64_t below = nr - k - width;
        // Each part writes only its own rows and reads the finished diagonal block. ForEach
        // returns once all parts are done, which the update after it relies on, since its products
        // read rows solved by several parts. When no rows are left below, the count is 0 and
        // nothing runs.
        crew.ForEach((below + kPartRows - 1) / kPartRows, [&](std::int64_t part) {
            const std::int64_t r0 = k + width + part * kPartRows;
            Block R(X + r0 + k * nr, std::min(kPartRows, nr - r0), width, Eigen::OuterStride<>(nr));
            D.triangularView<Eigen::Lower>().transpose().solveInPlace<Eigen::OnTheRight>(R);
        });
        blocks.clear();
        // Columns in X and columns in U are cut separately, so no block straddles nc and each has
        // one target matrix. For nr = 1000, nc = 200 and k = 0 this gives 96 .. 191 and 192 .. 199
        // in X, then nine blocks from 200 on in U.
        for (std::int64_t j = k + width; j < nc; j += kPartColumns) blocks.emplace_back(j, std::min(nc, j + kPartColumns));
        for (std::int64_t j = nc; j < nr; j += kPartColumns) blocks.emplace_back(j, std::min(nr, j + kPartColumns));
        crew.ForEach(static_cast<std::int64_t>(blocks.size()), [&](std::int64_t part) {
            const auto [j0, j1] = blocks[static_cast<std::size_t>(part)];
            // Rows start at j0 because only the lower triangle is needed. The few entries above
            // the diagonal inside a block are changed too, but later steps read the lower triangle
            // alone.
            const Block P(X + j0 + k * nr, nr - j0, width, Eigen::OuterStride<>(nr));
            const Block Pj(X + j0 + k * nr, j1 - j0, width, Eigen::OuterStride<>(nr));
            if (j0 < nc) {
                Block T(X + j0 + j0 * nr, nr - j0, j1 - j0, Eigen::OuterStride<>(nr));
                T.noalias() -= P * Pj.transpose();
            } else {
                // Row and column j of the front are row and column j - nc of U, whose columns are
                // m apart instead of nr.
                Block T(U + (j0 - nc) + (j0 - nc) * m, nr - j0, j1 - j0, Eigen::OuterStride<>(m));
                T.noalias() -= P * Pj.transpose();
            }
        });
    }
}

// Where each of a child's rows below its own columns sits among its parent's rows: both lists increase, and the
// child's are among the parent's.
void PlaceRows(const std::int64_t* childRows, std::int64_t count, const std::int64_t* parentRows,
               std::int64_t parentCount, std::vector<std::int64_t>& place) {
    place.resize(static_cast<std::size_t>(count));
    // k only moves forward, so the whole match costs one pass over the parent's rows. Child rows
    // 5, 9 among parent rows 4, 5, 7, 9 give places 1, 3; a row that is absent, or out of order,
    // runs k to the end and throws.
    std::int64_t k = 0;
    for (std::int64_t a = 0; a < count; ++a) {
        while (k < parentCount && parentRows[k] != childRows[a]) ++k;
        if (k == parentCount) throw RunStopped("the room's equations were ordered in an unexpected way");
        place[static_cast<std::size_t>(a)] = k;
    }
}

}  // namespace

// A gives a column's entries from the diagonal down, in increasing row order. It is called from
// whichever threads run the tasks, so it must allow calls at the same time.
TreeFactor::TreeFactor(SupernodalShape shape, const LowerColumn& A, unsigned threads, const ThreadStarter& start)
    : shape_(std::move(shape)), threads_(threads), start_(start) {
    PinDenseBlocking();
    const auto nsuper = static_cast<std::int64_t>(shape_.first.size()) - 1;
    const auto& first = shape_.first;
    const auto& rowStart = shape_.rowStart;
    const std::vector<std::int64_t>& parent = shape_.parent;
    // Children are counted one slot late, so that the running sum turns the counts into starts.
    // Parents 2, 2, -1 give counts 0, 0, 0, 2, which are also the starts, and the child list 0, 1.
    childStart_.assign(static_cast<std::size_t>(nsuper) + 1, 0);
    std::vector<double> work(static_cast<std::size_t>(nsuper));
    for (std::int64_t s = 0; s < nsuper; ++s) {
        const auto u = static_cast<std::size_t>(s);
        const std::int64_t nc = first[u + 1] - first[u];
        const std::int64_t nr = rowStart[u + 1] - rowStart[u];
        if (const std::int64_t p = parent[u]; p >= 0) {
            // The passes below reach a supernode only after its children, so a parent must have
            // the higher number.
            if (p <= s) throw RunStopped("the room's equations were ordered in an unexpected way");
            ++childStart_[static_cast<std::size_t>(p) + 1];
        }
        // The product is formed in doubles because it could overflow an integer for a large front.
        // The added 1 gives even the smallest supernode some weight.
        work[u] = static_cast<double>(nc) * static_cast<double>(nr) * static_cast<double>(nr) + 1;
    }
    for (std::int64_t s = 0; s < nsuper; ++s)
        childStart_[static_cast<std::size_t>(s) + 1] += childStart_[static_cast<std::size_t>(s)];
    child_.resize(static_cast<std::size_t>(childStart_.back()));
    {
        // Filling in increasing order of s lists each supernode's children in increasing order.
        // Updates are added in that order whatever thread made them, so rounding does not depend
        // on the scheduling.
        std::vector<std::int64_t> fill(childStart_.begin(), childStart_.end() - 1);
        for (std::int64_t s = 0; s < nsuper; ++s)
            if (const std::int64_t p = parent[static_cast<std::size_t>(s)]; p >= 0)
                child_[static_cast<std::size_t>(fill[static_cast<std::size_t>(p)]++)] = s;
    }

    // Each subtree's work and its first supernode (a subtree's supernodes are consecutive, and end with its root).
    std::vector<double> below(work);
    std::vector<std::int64_t> firstOf(static_cast<std::size_t>(nsuper));
    std::vector<std::int64_t> sizeOf(static_cast<std::size_t>(nsuper), 1);
    for (std::int64_t s = 0; s < nsuper; ++s) firstOf[static_cast<std::size_t>(s)] = s;
    double total = 0;
    for (std::int64_t s = 0; s < nsuper; ++s) {
        const auto u = static_cast<std::size_t>(s);
        // By now all of s's children have been added in. A subtree of 3 ending at s = 2 must begin
        // at 0; if supernode 1 were a separate root, the size would be 2 against a span of 3, and
        // running firstNode .. root as one task would take in a stranger.
        if (sizeOf[u] != s - firstOf[u] + 1) throw RunStopped("the room's equations were ordered in an unexpected way");
        if (const std::int64_t p = parent[u]; p >= 0) {
            const auto up = static_cast<std::size_t>(p);
            below[up] += below[u];
            firstOf[up] = std::min(firstOf[up], firstOf[u]);
            sizeOf[up] += sizeOf[u];
        } else {
            total += below[u];
        }
    }
    // A subtree small enough is one task; every supernode above such subtrees is a task of its own.
    const double small = total * kTaskShare;
    std::vector<std::int64_t> taskOf(static_cast<std::size_t>(nsuper), -1);
    // A subtree's work is never less than that of a subtree inside it, so looking at the parent
    // alone tells whether s is already covered. With a limit of 10, a subtree of 8 under a parent
    // of 30 becomes one task, starting at its first supernode, and the parent becomes a task of
    // one supernode.
    for (std::int64_t s = nsuper - 1; s >= 0; --s) {
        const auto u = static_cast<std::size_t>(s);
        const std::int64_t p = parent[u];
        if (p >= 0 && below[static_cast<std::size_t>(p)] <= small) continue;  // inside its parent's task
        taskOf[u] = static_cast<std::int64_t>(tasks_.root.size());
        tasks_.root.push_back(s);
        tasks_.firstNode.push_back(below[u] <= small ? firstOf[u] : s);
    }
    // Roots were listed from the last supernode down; number the tasks upwards, so a task comes after those it
    // waits for.
    std::reverse(tasks_.root.begin(), tasks_.root.end());
    std::reverse(tasks_.firstNode.begin(), tasks_.firstNode.end());
    const auto taskCount = static_cast<std::int64_t>(tasks_.root.size());
    // Only task roots get a number here; supernodes inside a task keep -1.
    for (std::int64_t t = 0; t < taskCount; ++t) taskOf[static_cast<std::size_t>(tasks_.root[static_cast<std::size_t>(t)])] = t;
    tasks_.parentTask.assign(static_cast<std::size_t>(taskCount), -1);
    tasks_.children.assign(static_cast<std::size_t>(taskCount), 0);
    for (std::int64_t t = 0; t < taskCount; ++t) {
        const std::int64_t p = parent[static_cast<std::size_t>(tasks_.root[static_cast<std::size_t>(t)])];
        if (p < 0) continue;
        // This is never -1: the root has a parent only if that parent's subtree was over the
        // limit, and then the parent is a task root itself.
        const std::int64_t pt = taskOf[static_cast<std::size_t>(p)];
        tasks_.parentTask[static_cast<std::size_t>(t)] = pt;
        ++tasks_.children[static_cast<std::size_t>(pt)];
    }

    // The factor, front by front.
    values_ = ZeroedDoubles(static_cast<std::size_t>(shape_.valueStart.back()));
    // One slot per supernode, filled by the task that factors it and emptied by its parent, which
    // runs later in the same task or in one that waits for it.
    std::vector<ZeroedDoubles> updates(static_cast<std::size_t>(nsuper));
    const auto factorNode = [&](std::int64_t s, std::vector<std::int64_t>& place, TaskCrew& crew) {
        const auto u = static_cast<std::size_t>(s);
        const std::int64_t c0 = first[u];
        const std::int64_t nc = first[u + 1] - c0;
        const std::int64_t nr = rowStart[u + 1] - rowStart[u];
        const std::int64_t m = nr - nc;
        const std::int64_t* rows = shape_.rows.data() + rowStart[u];
        double* X = values_.data() + shape_.valueStart[u];
        // The matrix's own entries are assigned, not added, so this must come before the
        // children's updates. The search starts at row j, the diagonal, since a front's first nc
        // rows are its own columns, and it goes on from the last match.
        for (std::int64_t j = 0; j < nc; ++j) {
            std::int64_t entryRow[kMostColumnEntries];
            double entry[kMostColumnEntries];
            const int entries = A(c0 + j, entryRow, entry);
            std::int64_t k = j;
            for (int e = 0; e < entries; ++e) {
                while (k < nr && rows[k] != entryRow[e]) ++k;
                if (k == nr) throw RunStopped("the room's equations were ordered in an unexpected way");
                X[k + j * nr] = entry[e];
            }
        }
        // Zeroed because children add into it and the front's own product is subtracted from it.
        // Only its lower triangle carries meaning.
        ZeroedDoubles update(static_cast<std::size_t>(m * m));
        for (std::int64_t k = childStart_[u]; k < childStart_[u + 1]; ++k) {
            const auto c = static_cast<std::size_t>(child_[static_cast<std::size_t>(k)]);
            const std::int64_t cc = first[c + 1] - first[c];
            const std::int64_t mc = rowStart[c + 1] - rowStart[c] - cc;
            PlaceRows(shape_.rows.data() + rowStart[c] + cc, mc, rows, nr, place);
            const ZeroedDoubles& from = updates[c];
            for (std::int64_t a = 0; a < mc; ++a) {
                const std::int64_t pa = place[static_cast<std::size_t>(a)];
                const double* column = from.data() + a * mc;
                // A child column that is one of this front's own columns goes into X, any other
                // into the update for the next ancestor. With nc = 3, place 5 means column 2 of
                // the update, and a row at place 6 its row 3. Starting b at a keeps to the lower
                // triangle, as places increase.
                if (pa < nc) {
                    for (std::int64_t b = a; b < mc; ++b) X[place[static_cast<std::size_t>(b)] + pa * nr] += column[b];
                } else {
                    double* to = update.data() + (pa - nc) * m - nc;
                    for (std::int64_t b = a; b < mc; ++b) to[place[static_cast<std::size_t>(b)]] += column[b];
                }
            }
            // Freed as soon as it is added, so that only updates still waiting for their parent
            // take up memory.
            updates[c] = ZeroedDoubles();
        }
        if (static_cast<double>(nc) * static_cast<double>(nr) * static_cast<double>(nr) > kPanelledWork) {
            FactorInPanels(X, nr, nc, update.data(), crew);
            updates[u] = std::move(update);
            return;
        }
        Block F(X, nr, nc, Eigen::OuterStride<>(nr));
        // Factored in place: the top square of X becomes the diagonal block of L, which the solve
        // below and Solve read through its lower triangle.
        Eigen::Ref<Eigen::MatrixXd> diagonal = F.topRows(nc);
        Eigen::LLT<Eigen::Ref<Eigen::MatrixXd>> llt(diagonal);
        if (llt.info() != Eigen::Success) ThrowNotPositive();
        // A root has no rows below its columns and passes nothing on.
        if (m > 0) {
            auto below = F.bottomRows(m);
            F.topRows(nc).triangularView<Eigen::Lower>().transpose().solveInPlace<Eigen::OnTheRight>(below);
            Block U(update.data(), m, m, Eigen::OuterStride<>(m));
            // What the parent must receive: the children's contributions less this front's product
            // with itself, on the lower triangle alone.
            U.selfadjointView<Eigen::Lower>().rankUpdate(below, -1.0);
        }
        updates[u] = std::move(update);
    };
    // Eigen is about to be called from several threads of the program's own, so its shared state
    // is set up first.
    Eigen::initParallel();
    // The place list belongs to one task, so threads never share it. Going up from firstNode meets
    // children before parents.
    RunUpwards([&](std::int64_t firstNode, std::int64_t root, TaskCrew& crew) {
        std::vector<std::int64_t> place;
        for (std::int64_t s = firstNode; s <= root; ++s) factorNode(s, place, crew);
    });
}

// Runs the tasks from the leaves to the roots: each waits for all its child tasks and frees at
// most one, its parent. Parent tasks 2, 2, -1 give waits 0, 0, 2, starts 0, 1, 2, 2 and the list
// 2, 2.
template <class Body>
void TreeFactor::RunUpwards(const Body& body) const {
    const auto count = static_cast<std::int64_t>(tasks_.root.size());
    TaskGraph graph;
    graph.waits = tasks_.children;
    graph.nextStart.resize(static_cast<std::size_t>(count) + 1);
    for (std::int64_t t = 0; t < count; ++t) {
        const bool freesOne = tasks_.parentTask[static_cast<std::size_t>(t)] >= 0;
        graph.nextStart[static_cast<std::size_t>(t) + 1] = graph.nextStart[static_cast<std::size_t>(t)] + (freesOne ? 1 : 0);
        if (freesOne) graph.next.push_back(tasks_.parentTask[static_cast<std::size_t>(t)]);
    }
    RunTasks(graph, threads_, start_, [&](std::int64_t t, TaskCrew& crew) {
        body(tasks_.firstNode[static_cast<std::size_t>(t)], tasks_.root[static_cast<std::size_t>(t)], crew);
    });
}

// The same tree with its arrows turned round: a root task waits for nothing, any other for its
// parent alone, and each frees its children. Parent tasks 2, 2, -1 give waits 1, 1, 0, starts 0,
// 0, 0, 2 and the list 0, 1.
template <class Body>
void TreeFactor::RunDownwards(const Body& body) const {
    const auto count = static_cast<std::int64_t>(tasks_.root.size());
    TaskGraph graph;
    graph.waits.resize(static_cast<std::size_t>(count));
    graph.nextStart.assign(static_cast<std::size_t>(count) + 1, 0);
    for (std::int64_t t = 0; t < count; ++t) {
        const std::int64_t p = tasks_.parentTask[static_cast<std::size_t>(t)];
        graph.waits[static_cast<std::size_t>(t)] = p >= 0 ? 1 : 0;
        if (p >= 0) ++graph.nextStart[static_cast<std::size_t>(p) + 1];
    }
    for (std::int64_t t = 0; t < count; ++t)
        graph.nextStart[static_cast<std::size_t>(t) + 1] += graph.nextStart[static_cast<std::size_t>(t)];
    graph.next.resize(static_cast<std::size_t>(graph.nextStart.back()));
    std::vector<std::int64_t> fill(graph.nextStart.begin(), graph.nextStart.end() - 1);
    for (std::int64_t t = 0; t < count; ++t)
        if (const std::int64_t p = tasks_.parentTask[static_cast<std::size_t>(t)]; p >= 0)
            graph.next[static_cast<std::size_t>(fill[static_cast<std::size_t>(p)]++)] = t;
    RunTasks(graph, threads_, start_, [&](std::int64_t t, TaskCrew& crew) {
        body(tasks_.firstNode[static_cast<std::size_t>(t)], tasks_.root[static_cast<std::size_t>(t)], crew);
    });
}

// B holds width columns of n values, numbered as the factor's columns are, and is overwritten with
// the solution.
void TreeFactor::Solve(double* B, int width) const {
    const auto nsuper = static_cast<std::int64_t>(shape_.first.size()) - 1;
    if (nsuper == 0 || width <= 0) return;
    const auto& first = shape_.first;
    const auto& rowStart = shape_.rowStart;
    const Eigen::OuterStride<> stride(shape_.n);

    // L Y = B, upwards: each supernode's columns take its children's updates, are solved by its diagonal block and
    // pass the rows below them on to its parent.
    std::vector<ZeroedDoubles> updates(static_cast<std::size_t>(nsuper));
    RunUpwards([&](std::int64_t firstNode, std::int64_t root, TaskCrew&) {
        std::vector<std::int64_t> place;
        for (std::int64_t s = firstNode; s <= root; ++s) {
            const auto u = static_cast<std::size_t>(s);
            const std::int64_t nc = first[u + 1] - first[u];
            const std::int64_t nr = rowStart[u + 1] - rowStart[u];
            const std::int64_t m = nr - nc;
            const std::int64_t* rows = shape_.rows.data() + rowStart[u];
            // A task writes only its own supernodes' rows of B. What it owes to rows further up
            // travels in the update instead, so two siblings with a common ancestor never write
            // the same row at once.
            Block Bs(B + first[u], nc, width, stride);
            ZeroedDoubles update(static_cast<std::size_t>(m * width));
            for (std::int64_t k = childStart_[u]; k < childStart_[u + 1]; ++k) {
                const auto c = static_cast<std::size_t>(child_[static_cast<std::size_t>(k)]);
                const std::int64_t cc = first[c + 1] - first[c];
                const std::int64_t mc = rowStart[c + 1] - rowStart[c] - cc;
                PlaceRows(shape_.rows.data() + rowStart[c] + cc, mc, rows, nr, place);
                const ZeroedDoubles& from = updates[c];
                for (int w = 0; w < width; ++w)
                    for (std::int64_t a = 0; a < mc; ++a) {
                        const std::int64_t pa = place[static_cast<std::size_t>(a)];
                        const double v = from.data()[a + w * mc];
                        if (pa < nc)
                            Bs(pa, w) += v;
                        else
                            update.data()[pa - nc + w * m] += v;
                    }
                updates[c] = ZeroedDoubles();
            }
            // Block maps writable memory, hence the cast; the factor is only read here.
            const Block F(const_cast<double*>(values_.data() + shape_.valueStart[u]), nr, nc, Eigen::OuterStride<>(nr));
            // The children's updates must be in Bs before this solve, and the product below needs
            // its result.
            F.topRows(nc).triangularView<Eigen::Lower>().solveInPlace(Bs);
            if (m > 0) {
                Block Us(update.data(), m, width, Eigen::OuterStride<>(m));
                Us.noalias() -= F.bottomRows(m) * Bs;
            }
            updates[u] = std::move(update);
        }
    });

    // L^T X = Y, downwards: each supernode's columns need the solution at the rows below them, all of them its
    // ancestors' columns, solved already.
    RunDownwards([&](std::int64_t firstNode, std::int64_t root, TaskCrew&) {
        std::vector<double> gathered;
        // Downwards even within a task, since a supernode needs its ancestors' final values.
        for (std::int64_t s = root; s >= firstNode; --s) {
            const auto u = static_cast<std::size_t>(s);
            const std::int64_t nc = first[u + 1] - first[u];
            const std::int64_t nr = rowStart[u + 1] - rowStart[u];
            const std::int64_t m = nr - nc;
            const std::int64_t* rows = shape_.rows.data() + rowStart[u];
            Block Bs(B + first[u], nc, width, stride);
            const Block F(const_cast<double*>(values_.data() + shape_.valueStart[u]), nr, nc, Eigen::OuterStride<>(nr));
            if (m > 0) {
                // The rows below are scattered through B, so they are copied together first,
                // letting one dense product handle them all.
                gathered.resize(static_cast<std::size_t>(m * width));
                for (int w = 0; w < width; ++w)
                    for (std::int64_t a = 0; a < m; ++a)
                        gathered[static_cast<std::size_t>(a + w * m)] =
                            B[static_cast<std::size_t>(rows[nc + a]) + static_cast<std::size_t>(w) * static_cast<std::size_t>(shape_.n)];
                const Block Xs(gathered.data(), m, width, Eigen::OuterStride<>(m));
                Bs.noalias() -= F.bottomRows(m).transpose() * Xs;
            }
            // Bs now lacks only its own block's part, which the transposed triangle solves,
            // leaving the final values in B for the descendants to gather.
            F.topRows(nc).triangularView<Eigen::Lower>().transpose().solveInPlace(Bs);
        }
    });
}
