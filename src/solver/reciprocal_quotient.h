#pragma once

// The radial term divides by 8x, and its quotient must be the correctly rounded one. A division is the slowest
// instruction of the sweep, so where the processor has fused multiply-add the fast kernel gets the same double
// from the reciprocal y = 1 / (8x), itself correctly rounded, and one correction (Markstein): q = a y is within
// one unit in the last place of a / b, the residual q b - a is exact in one fused operation, and q - (q b - a) y,
// rounded once, is the correctly rounded a / b. Taking the residual as q b - a rather than a - q b keeps the sign
// of a zero quotient as the division gives it. The fused operations are written out here: the compiler itself
// never fuses anything (-ffp-contract=off).
//
// The tests check these bits against the true division for every 8x up to kReciprocalColumns; the kernel divides
// truly in columns beyond them.
inline constexpr int kReciprocalColumns = 1 << 18;

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

__attribute__((target("avx,fma"))) inline __m256d QuotientByReciprocal(__m256d a, __m256d b, __m256d y) {
    const __m256d q = _mm256_mul_pd(a, y);
    const __m256d residual = _mm256_fmsub_pd(q, b, a);
    return _mm256_fnmadd_pd(residual, y, q);
}
#endif
