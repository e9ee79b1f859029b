#include "report/table_text.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// GCC's and Clang's 128-bit integer, for the exact product of a significand and a million.
__extension__ using Wide = unsigned __int128;

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* PutPair(char* out, unsigned pair) {
    std::memcpy(out, kDigitPairs + 2 * pair, 2);
    return out + 2;
}

// |value| times a million, rounded to the nearest whole number and half to even, as printf rounds the exact
// binary value; only for |value| below 1e12, where the product fits in 64 bits.
std::uint64_t Millionths(std::uint64_t bits) {
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    // |value| = significand * 2^exponent, exactly.
    const std::uint64_t significand = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    const int exponent = biased == 0 ? -1074 : biased - 1075;
    if (exponent >= 0) return (significand << exponent) * 1000000;  // a whole number below 1e12
    const int shift = -exponent;
    // The product is below 2^73: past 74 bits of shift it is below half a millionth and rounds to 0.
    if (shift > 74) return 0;
    const Wide product = static_cast<Wide>(significand) * 1000000u;
    const std::uint64_t whole = static_cast<std::uint64_t>(product >> shift);
    const Wide rest = product & ((static_cast<Wide>(1) << shift) - 1);
    const Wide half = static_cast<Wide>(1) << (shift - 1);
    return whole + ((rest > half || (rest == half && (whole & 1) != 0)) ? 1 : 0);
}

}  // namespace

char* PutFixed(char* out, double value) {
    if (!(value < 1e12 && value > -1e12)) {
        // Rare in a table: printf's own digits for huge numbers and its spelling of inf and nan.
        const int length = std::snprintf(out, kMostNumberChars, "%lf ", value);
        return out + length;
    }
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    if ((bits >> 63) != 0) *out++ = '-';  // printf keeps the sign of -0.0 and of what rounds to zero
    const std::uint64_t millionths = Millionths(bits);
    out = std::to_chars(out, out + 13, millionths / 1000000).ptr;
    *out++ = '.';
    const auto decimals = static_cast<unsigned>(millionths % 1000000);
    out = PutPair(out, decimals / 10000);
    out = PutPair(out, decimals / 100 % 100);
    out = PutPair(out, decimals % 100);
    *out++ = ' ';
    return out;
}

char* PutInt(char* out, int value) {
    out = std::to_chars(out, out + 12, value).ptr;
    *out++ = ' ';
    return out;
}
