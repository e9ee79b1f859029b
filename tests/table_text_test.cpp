#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "report/table_text.h"

namespace {

std::string Printf(const char* format, double value) {
    char text[512];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The tables must read exactly as printf would have written them.
TEST(TableText, FixedNumbersAreWhatPrintfWrites) {
    std::vector<double> values = {0.0, -0.0, 1.0, 0.5, 0.0000005, 0.0000015, 0.0000025, -0.0000004, 1.01f,
                                  0.52625f, 1e-300, 123456789.123456789, 3.4028234663852886e38,
                                  std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(), std::nan(""), -std::nan("")};
    std::mt19937_64 random(99);
    std::uniform_real_distribution<double> unit(-2, 2);
    std::uniform_int_distribution<int> exponent(-30, 30);
    for (int i = 0; i < 200000; ++i) {
        const double v = unit(random) * std::pow(10.0, exponent(random));
        values.push_back(v);
        values.push_back(static_cast<float>(v));
    }
    for (const double v : values) {
        std::string line;
        AppendFixed(line, v);
        ASSERT_EQ(line, Printf("%lf ", v)) << v;
    }
}

TEST(TableText, Integers) {
    std::string line;
    for (const int v : {0, 1, -1, 2147483647, -2147483647 - 1}) AppendInt(line, v);
    EXPECT_EQ(line, "0 1 -1 2147483647 -2147483648 ");
}

}  // namespace
