#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/threads.h"
#include "threads_granted.h"
#include "grid/field_grid.h"
#include "solver/literal_sweep.h"
#include "solver/relax_pool.h"

namespace {

// A room of Wall by Ceil cells (with the spare rows and columns) holding potentials of many magnitudes and signs,
// a few exact zeros, and every kind of cell scattered at random: free, conductor, contour marker, and a kind above
// 1, which must keep its potential like a conductor.
FieldGrid RandomGrid(float Wall, float Ceil, unsigned seed) {
    FieldGrid grid = MakeFieldGrid(Wall, Ceil);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> mantissa(-1, 1);
    std::uniform_int_distribution<int> exponent(-24, 24);
    std::discrete_distribution<int> pick({66, 15, 14, 3, 2});
    const int kinds[] = {0, 1, -1, 2, 0};
    for (std::size_t i = 0; i < grid.potential.size(); ++i) {
        const int choice = pick(random);
        grid.kind[i] = kinds[choice];
        grid.potential[i] = choice == 4 ? 0.0f : std::ldexp(mantissa(random), exponent(random));
    }
    return grid;
}

// Empty when both grids hold the same bits everywhere, else where they first differ.
std::string Difference(const FieldGrid& expected, const FieldGrid& actual) {
    if (expected.kind != actual.kind) return "the cell kinds changed";
    const std::size_t bytes = expected.potential.size() * sizeof(float);
    if (std::memcmp(expected.potential.data(), actual.potential.data(), bytes) == 0) return "";
    for (int x = 0; x < expected.xsize; ++x) {
        for (int y = 0; y < expected.ysize; ++y) {
            const float e = expected.a(x, y);
            const float a = actual.a(x, y);
            if (std::memcmp(&e, &a, sizeof e) != 0) {
                char text[128];
                std::snprintf(text, sizeof text, "cell (%d, %d): expected %a, got %a", x, y, static_cast<double>(e),
                              static_cast<double>(a));
                return text;
            }
        }
    }
    return "";
}

struct Room {
    float Wall;
    float Ceil;
    std::vector<int> sweeps;
};

void PrintTo(const Room& r, std::ostream* os) { *os << r.Wall << " by " << r.Ceil; }

class FastRelaxation : public testing::TestWithParam<Room> {};

// The fast kernel must leave every bit of the grid as the literal sweeps do, whatever the batch length and
// however many threads share it, more threads than cores included, with the vector instructions and with the plain
// scalar code of a processor without them.
TEST_P(FastRelaxation, MatchesTheLiteralSweepsBitForBit) {
    const Room& room = GetParam();
    const unsigned most = UsableCores() + 3;
    for (int sweeps : room.sweeps) {
        const unsigned seed = static_cast<unsigned>(room.Wall * 7919 + room.Ceil * 104729 + sweeps);
        const FieldGrid start = RandomGrid(room.Wall, room.Ceil, seed);
        FieldGrid literal = start;
        for (int k = 0; k < sweeps; ++k) RelaxSweep(literal, room.Wall, room.Ceil);
        for (unsigned threads = 1; threads <= most; ++threads) {
            FieldGrid fast = start;
            FastRelaxSweeps(fast, room.Wall, room.Ceil, sweeps, threads);
            EXPECT_EQ(Difference(literal, fast), "") << sweeps << " sweeps on " << threads << " threads";
        }
        for (unsigned threads : {1u, 3u}) {
            FieldGrid scalar = start;
            FastRelaxSweeps(scalar, room.Wall, room.Ceil, sweeps, threads, RelaxInstructions::Scalar);
            EXPECT_EQ(Difference(literal, scalar), "") << sweeps << " sweeps on " << threads << " threads, scalar";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, FastRelaxation,
    testing::Values(
        // Nothing or only the axis to relax.
        Room{0, 0, {1, 3}}, Room{0, 6, {1, 4}}, Room{1, 1, {2}}, Room{1, 9, {1, 5}}, Room{2, 2, {1, 3}},
        Room{2, 11, {1, 6}}, Room{6, 0, {2}}, Room{7, 1, {2}}, Room{9, 2, {1, 4}},
        // Small, odd and prime rooms, a fractional bound, and rooms wider than high and higher than wide; the
        // longer batches keep all cells busy at once for a while, the shorter ones never.
        Room{3, 3, {1, 2, 9}}, Room{4, 5, {1, 2, 7}}, Room{5.5f, 7.5f, {3, 8}}, Room{13, 17, {1, 2, 5, 33}},
        Room{31, 29, {1, 4, 40}}, Room{37, 64, {3, 17, 70}}, Room{64, 37, {2, 9, 70}},
        Room{101, 97, {1, 5, 33, 120}}, Room{127, 211, {2, 7, 200}}, Room{257, 331, {1, 4, 300}}),
    [](const testing::TestParamInfo<Room>& info) {
        char name[64];
        std::snprintf(name, sizeof name, "%gby%g", static_cast<double>(info.param.Wall),
                      static_cast<double>(info.param.Ceil));
        std::string text = name;
        for (char& c : text)
            if (c == '.') c = '_';
        return text;
    });

// Neighbours chosen so that the radial term (R - L) / 392 puts the sum exactly halfway between two floats, where
// a plain multiplication by the reciprocal of 392 would land one double off the tie and round the other way (the
// vector division must not, nor the scalar code). Column 49 has four cells to relax, rows 2 to 8, enough for a
// full vector; rows 2 and 6 have the chosen upper and lower neighbours, every other cell is a conductor, so that
// every sweep gives them the same value; it takes a batch of several sweeps before the steps relax more than one
// cell of a column at once.
TEST(FastRelaxation, GivesTheTrueQuotientByEightXWhereAPlainReciprocalWouldNot) {
    const float L = 0x1.98p-16f;
    const float R = 0x1.6746dp+9f;
    const float U = -0x1.6746dp+9f;
    const float D = -0x1.898518p+1f;
    const float correctlyRounded = 0x1.108038p+0f;  // by the reciprocal it would be 0x1.108036p+0
    FieldGrid start = MakeFieldGrid(60, 12);
    for (int& kind : start.kind) kind = 1;
    for (int y : {2, 4, 6, 8}) {
        start.p(49, y) = 0;
        start.a(48, y) = L;
        start.a(50, y) = R;
    }
    for (int y : {1, 5, 9}) start.a(49, y) = D;
    for (int y : {3, 7}) start.a(49, y) = U;
    FieldGrid literal = start;
    for (int k = 0; k < 10; ++k) RelaxSweep(literal, 60, 12);
    EXPECT_EQ(literal.a(49, 2), correctlyRounded);
    EXPECT_EQ(literal.a(49, 6), correctlyRounded);
    for (RelaxInstructions instructions : {RelaxInstructions::Widest, RelaxInstructions::Scalar}) {
        FieldGrid fast = start;
        FastRelaxSweeps(fast, 60, 12, 10, 1, instructions);
        EXPECT_EQ(Difference(literal, fast), "");
    }
}

// One pool relaxes pass after pass, as a run does: each batch carries on from the one before exactly as the
// literal sweeps do, and a pool that has relaxed one room relaxes another of a different size as well.
TEST(RelaxPool, CarriesOnFromBatchToBatchAndFromRoomToRoom) {
    RelaxPool pool(4);
    const struct {
        float Wall;
        float Ceil;
    } rooms[] = {{97, 41}, {13, 9}, {230, 180}};
    FieldGrid literal = RandomGrid(61, 53, 5);
    FieldGrid fast = literal;
    for (int batch = 0; batch < 3; ++batch) {
        for (int k = 0; k < 25; ++k) RelaxSweep(literal, 61, 53);
        pool.Relax(fast, 61, 53, 25);
    }
    EXPECT_EQ(Difference(literal, fast), "");
    for (const auto& room : rooms) {
        literal = RandomGrid(room.Wall, room.Ceil, 11);
        fast = literal;
        for (int k = 0; k < 30; ++k) RelaxSweep(literal, room.Wall, room.Ceil);
        pool.Relax(fast, room.Wall, room.Ceil, 30);
        EXPECT_EQ(Difference(literal, fast), "") << room.Wall << " by " << room.Ceil;
    }
}

// Threads refused by the system, down to none besides the caller's: the pool relaxes with those it was granted,
// to the same bits, batch after batch.
TEST(RelaxPool, RelaxesTheSameOnTheThreadsTheSystemGrants) {
    const FieldGrid start = RandomGrid(101, 97, 3);
    FieldGrid literal = start;
    for (int k = 0; k < 2 * 33; ++k) RelaxSweep(literal, 101, 97);
    for (const int granted : {0, 1, 3}) {
        FieldGrid fast = start;
        ThreadsGranted system(granted);
        RelaxPool pool(6, RelaxInstructions::Widest, system.Starter());
        EXPECT_EQ(system.Left(), 0) << "the pool asked for fewer threads than refused";
        for (int batch = 0; batch < 2; ++batch) {
            pool.Relax(fast, 101, 97, 33);
            EXPECT_LE(pool.LatestThreads(), static_cast<unsigned>(granted) + 1);
        }
        EXPECT_EQ(Difference(literal, fast), "") << granted << " threads granted";
    }
}

}  // namespace
