#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "report/table_text.h"

namespace {

std::string Printf(const char* format, double value) {
    char text[512];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Fixed(double value) {
    TableLine line;
    line.Fixed(value);
    return std::string(line.data(), line.size());
}

// Each value, its neighbours one unit in the last place away, and their negatives.
void WithNeighbours(std::vector<double>& values, double v) {
    for (const double w : {v, std::nextafter(v, -INFINITY), std::nextafter(v, INFINITY)}) {
        values.push_back(w);
        values.push_back(-w);
    }
}

// The tables must read exactly as printf would have written them, every character.
TEST(TableText, FixedNumbersAreWhatPrintfWrites) {
    std::vector<double> values;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    for (const double v : {0.0, 1.0, 0.5, 0.0000005, 0.0000015, 0.0000025, 0.0000004, 1.01, 0.52625, 1e-300,
                           4.9e-324, 2.2250738585072014e-308, 123456789.123456789, 999999.9999995,
                           999999999999.9999, 1e12, 9007199254740992.0, 3.4028234663852886e38,
                           std::numeric_limits<double>::max(), kInf, std::nan("")})
        WithNeighbours(values, v);
    // Exact halves of the sixth decimal (odd multiples of 2^-7 and finer, on both sides of an even last digit)
    // and sixths with their own rounding.
    for (int k = 7; k <= 26; ++k)
        for (int i = 1; i < 3000; i += 2) WithNeighbours(values, std::ldexp(static_cast<double>(i), -k));
    for (int i = 1; i < 5000; ++i) WithNeighbours(values, (2 * i + 1) * 0.0000005 + 17);
    // Random doubles over the whole range of magnitudes, and floats widened as the potentials are.
    std::mt19937_64 random(99);
    std::uniform_real_distribution<double> unit(-2, 2);
    std::uniform_int_distribution<int> exponent(-30, 30);
    for (int i = 0; i < 300000; ++i) {
        const double v = unit(random) * std::pow(10.0, exponent(random));
        values.push_back(v);
        values.push_back(static_cast<float>(v));
        values.push_back(std::bit_cast<double>(random()));  // any bits at all: subnormals, huge, inf, nan
    }
    for (const double v : values) ASSERT_EQ(Fixed(v), Printf("%lf ", v)) << std::hexfloat << v;
}

TEST(TableText, IntegersAndLines) {
    TableLine line;
    for (const int v : {0, 1, -1, 2147483647, -2147483647 - 1}) line.Int(v);
    line.EndLine();
    for (int i = 0; i < 1000; ++i) line.Fixed(-std::numeric_limits<double>::max());  // the line grows as needed
    const std::string text(line.data(), line.size());
    EXPECT_EQ(text.substr(0, 35), "0 1 -1 2147483647 -2147483648 \n-179");
    EXPECT_EQ(text.size(), 31 + 1000 * Printf("%lf ", -std::numeric_limits<double>::max()).size());
    line.clear();
    EXPECT_EQ(line.size(), 0u);
}

}  // namespace
