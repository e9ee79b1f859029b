#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "solver/reciprocal_quotient.h"

#if defined(__x86_64__) || defined(__i386__)

namespace {

// A small fast generator: the test draws tens of millions of numbers.
class Bits {
public:
    explicit Bits(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Any finite float, subnormals included, of any sign and with its exponent drawn evenly.
    float AnyFloat() {
        for (;;) {
            const auto bits = static_cast<std::uint32_t>(Next());
            float f = 0;
            std::memcpy(&f, &bits, sizeof f);
            if (std::isfinite(f)) return f;
        }
    }
    // A float within a few thousand units in the last place of f, so that their difference cancels.
    float Near(float f) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        bits += static_cast<std::uint32_t>(Next() % 8192) - 4096u;
        float g = 0;
        std::memcpy(&g, &bits, sizeof g);
        return std::isfinite(g) ? g : f;
    }

private:
    std::uint64_t state_;
};

// The radial term's numerator as the sweep forms it: the difference of two floats in double.
double Difference(float right, float left) { return static_cast<double>(right) - static_cast<double>(left); }

// A numerator whose quotient by b lies within a rounding of the point halfway between a random double q and the
// next one up, where a quotient rounded one way too many would land on the wrong side.
double NearHalfway(Bits& bits, double b) {
    const int exponent = static_cast<int>(bits.Next() % 280) - 150;  // quotients of floats' differences by 8x
    const double q = std::ldexp(1 + static_cast<double>(bits.Next() >> 12) * 0x1p-52, exponent);
    const double halfUlp = std::ldexp(1.0, exponent - 53);
    const double a = std::fma(q, b, halfUlp * b);  // (q + half an ulp) b, rounded once; halfUlp b is exact
    return (bits.Next() & 1) != 0 ? a : -a;
}

__attribute__((target("avx,fma"))) void Quotients(const std::vector<double>& a, double b, std::vector<double>& q) {
    const __m256d divisor = _mm256_set1_pd(b);
    const __m256d y = _mm256_set1_pd(1 / b);
    for (std::size_t i = 0; i + 4 <= a.size(); i += 4)
        _mm256_storeu_pd(q.data() + i, QuotientByReciprocal(_mm256_loadu_pd(a.data() + i), divisor, y));
}

// Empty when every quotient has the bits of the true division, else the first that does not.
std::string Mismatch(const std::vector<double>& a, double b, std::vector<double>& q) {
    Quotients(a, b, q);
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double expected = a[i] / b;
        if (std::memcmp(&expected, &q[i], sizeof expected) != 0) {
            char text[160];
            std::snprintf(text, sizeof text, "%a / %a: the division gives %a, the reciprocal %a", a[i], b, expected,
                          q[i]);
            return text;
        }
    }
    return "";
}

// Numerators that are not random: zeros of both signs, the smallest and largest differences of floats, neighbours
// of a float, exact multiples of the divisor.
std::vector<double> EdgeNumerators(double b) {
    const float one = 1;
    const double edges[] = {0.0,
                            -0.0,
                            0x1p-149,
                            Difference(FLT_MIN, std::nextafter(FLT_MIN, 0.0f)),
                            FLT_MIN,
                            1,
                            Difference(std::nextafter(one, 2.0f), one),
                            Difference(one, std::nextafter(one, 0.0f)),
                            Difference(0.1f, std::nextafter(0.1f, 1.0f)),
                            Difference(FLT_MAX, std::nextafter(FLT_MAX, 0.0f)),
                            FLT_MAX,
                            Difference(FLT_MAX, -FLT_MAX),
                            b,
                            3 * b,
                            b / 3,
                            Difference(static_cast<float>(b), -1.5f)};
    std::vector<double> a;
    for (double edge : edges) {
        a.push_back(edge);
        a.push_back(-edge);
    }
    return a;
}

// Every divisor 8x of the columns that the kernel relaxes with the reciprocal, each with the edge numerators and a
// few random differences of floats and near-halfway quotients.
TEST(QuotientByReciprocal, EqualsTheDivisionForEveryDivisorTheKernelMeets) {
    if (!__builtin_cpu_supports("avx") || !__builtin_cpu_supports("fma")) GTEST_SKIP() << "no FMA here";
    Bits bits(1);
    std::vector<double> q;
    for (int x = 1; x <= kReciprocalColumns; ++x) {
        const double b = static_cast<float>(8 * x);
        std::vector<double> a = EdgeNumerators(b);
        for (int k = 0; k < 8; ++k) {
            const float f = bits.AnyFloat();
            a.push_back(Difference(bits.AnyFloat(), f));
            a.push_back(Difference(bits.Near(f), f));
            a.push_back(NearHalfway(bits, b));
            a.push_back(std::nextafter(a.back(), 0.0));
        }
        q.resize(a.size());
        const std::string mismatch = Mismatch(a, b, q);
        ASSERT_EQ(mismatch, "") << "column " << x;
    }
}

// Many random numerators for a sample of the divisors, the largest and the powers of two among them.
TEST(QuotientByReciprocal, EqualsTheDivisionForManyNumeratorsOfSampledDivisors) {
    if (!__builtin_cpu_supports("avx") || !__builtin_cpu_supports("fma")) GTEST_SKIP() << "no FMA here";
    Bits bits(2);
    std::vector<int> columns = {1, 2, 3, 5, 7, 1 << 10, (1 << 10) - 1, 99999, 100000, kReciprocalColumns - 1,
                                kReciprocalColumns};
    for (int k = 0; k < 2000; ++k) columns.push_back(1 + static_cast<int>(bits.Next() % kReciprocalColumns));
    std::vector<double> a(8192);
    std::vector<double> q(a.size());
    for (int x : columns) {
        const double b = static_cast<float>(8 * x);
        for (std::size_t i = 0; i < a.size(); i += 4) {
            const float f = bits.AnyFloat();
            a[i] = Difference(bits.AnyFloat(), f);
            a[i + 1] = Difference(bits.Near(f), f);
            a[i + 2] = NearHalfway(bits, b);
            a[i + 3] = std::nextafter(a[i + 2], 2 * a[i + 2]);
        }
        ASSERT_EQ(Mismatch(a, b, q), "") << "column " << x;
    }
}

}  // namespace

#endif
