#include "solver/vector_kernels.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TCFREQ_X86 1
#endif

namespace {

void SweepInteriorScalar(const HalfColumn<float>& h, int i0, int i1, double eightX) {
    for (int i = i0; i < i1; ++i) {
        const double left = h.left[i];
        const double right = h.right[i];
        const float mean = static_cast<float>(0.25 * (left + right + h.up[i] + h.down[i]));
        h.centre[i] = static_cast<float>(mean + (right - left) / eightX);
    }
}

void SweepAxisScalar(const HalfColumn<float>& h, int i0, int i1) {
    for (int i = i0; i < i1; ++i) h.centre[i] = static_cast<float>((4.0 * h.right[i] + h.down[i] + h.up[i]) / 6);
}

// The over-relaxed step of each cell, given its equation's Gauss-Seidel value.
template <class Equation>
double OverRelaxEach(const HalfColumn<double>& h, int i0, int i1, double omega, double largest, Equation value) {
    for (int i = i0; i < i1; ++i) {
        const double change = omega * (value(i) - h.centre[i]);
        h.centre[i] = h.centre[i] + change;
        largest = std::max(largest, std::fabs(change));
    }
    return largest;
}

double OverRelaxInteriorScalar(const HalfColumn<double>& h, int i0, int i1, double cL, double cR, double omega,
                               double largest) {
    return OverRelaxEach(h, i0, i1, omega, largest,
                         [&](int i) { return (cL * h.left[i] + cR * h.right[i]) + 0.25 * (h.down[i] + h.up[i]); });
}

#ifdef TCFREQ_X86
// Four float cells at a time. A stretch whose length is not a multiple of four ends with four cells that overlap
// the ones before: those are relaxed again to the same values, since a step reads no cell that it writes.
template <class Four>
__attribute__((target("avx"), always_inline)) inline void ByFours(const HalfColumn<float>& h, int i0, int i1,
                                                                   Four four) {
    for (int i = i0;; i += 4) {
        if (i > i1 - 4) i = i1 - 4;
        _mm_storeu_ps(h.centre + i, four(i));
        if (i == i1 - 4) return;
    }
}

// vdivpd is a correctly rounded division.
__attribute__((target("avx"))) void SweepInteriorAvx(const HalfColumn<float>& column, int i0, int i1,
                                                     double eightX) {
    const HalfColumn<float> h = column;  // in registers: the stores cannot change it
    if (i1 - i0 < 4) return SweepInteriorScalar(h, i0, i1, eightX);
    const __m256d quarter = _mm256_set1_pd(0.25);
    const __m256d divisor = _mm256_set1_pd(eightX);
    ByFours(h, i0, i1, [&](int i) __attribute__((target("avx"), always_inline)) {
        const __m256d left = _mm256_cvtps_pd(_mm_loadu_ps(h.left + i));
        const __m256d right = _mm256_cvtps_pd(_mm_loadu_ps(h.right + i));
        const __m256d up = _mm256_cvtps_pd(_mm_loadu_ps(h.up + i));
        const __m256d down = _mm256_cvtps_pd(_mm_loadu_ps(h.down + i));
        const __m256d sum = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(left, right), up), down);
        const __m128 mean = _mm256_cvtpd_ps(_mm256_mul_pd(quarter, sum));
        const __m256d radial = _mm256_div_pd(_mm256_sub_pd(right, left), divisor);
        return _mm256_cvtpd_ps(_mm256_add_pd(_mm256_cvtps_pd(mean), radial));
    });
}

__attribute__((target("avx"))) void SweepAxisAvx(const HalfColumn<float>& column, int i0, int i1) {
    const HalfColumn<float> h = column;
    if (i1 - i0 < 4) return SweepAxisScalar(h, i0, i1);
    const __m256d four = _mm256_set1_pd(4.0);
    const __m256d six = _mm256_set1_pd(6.0);
    ByFours(h, i0, i1, [&](int i) __attribute__((target("avx"), always_inline)) {
        const __m256d right = _mm256_cvtps_pd(_mm_loadu_ps(h.right + i));
        const __m256d up = _mm256_cvtps_pd(_mm_loadu_ps(h.up + i));
        const __m256d down = _mm256_cvtps_pd(_mm_loadu_ps(h.down + i));
        const __m256d sum = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(four, right), down), up);
        return _mm256_cvtpd_ps(_mm256_div_pd(sum, six));
    });
}

__attribute__((target("avx"))) double Largest(__m256d m, double largest) {
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, m);
    for (const double lane : lanes) largest = std::max(largest, lane);
    return largest;
}

// Four double cells at a time, the rest of the stretch in scalar code (an overlap would over-relax twice).
__attribute__((target("avx"))) double OverRelaxInteriorAvx(const HalfColumn<double>& h, int i0, int i1, double cL,
                                                           double cR, double omega, double largest) {
    const __m256d left = _mm256_set1_pd(cL);
    const __m256d right = _mm256_set1_pd(cR);
    const __m256d quarter = _mm256_set1_pd(0.25);
    const __m256d factor = _mm256_set1_pd(omega);
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    __m256d most = _mm256_setzero_pd();
    int i = i0;
    for (; i + 4 <= i1; i += 4) {
        const __m256d sides = _mm256_add_pd(_mm256_mul_pd(left, _mm256_loadu_pd(h.left + i)),
                                            _mm256_mul_pd(right, _mm256_loadu_pd(h.right + i)));
        const __m256d ends = _mm256_mul_pd(quarter, _mm256_add_pd(_mm256_loadu_pd(h.down + i), _mm256_loadu_pd(h.up + i)));
        const __m256d centre = _mm256_loadu_pd(h.centre + i);
        const __m256d change = _mm256_mul_pd(factor, _mm256_sub_pd(_mm256_add_pd(sides, ends), centre));
        _mm256_storeu_pd(h.centre + i, _mm256_add_pd(centre, change));
        most = _mm256_max_pd(most, _mm256_and_pd(change, magnitude));
    }
    return OverRelaxInteriorScalar(h, i, i1, cL, cR, omega, Largest(most, largest));
}
#endif

}  // namespace

SweepKernels ChooseSweepKernels(RelaxInstructions instructions) {
#ifdef TCFREQ_X86
    if (instructions != RelaxInstructions::Scalar && __builtin_cpu_supports("avx"))
        return {SweepInteriorAvx, SweepAxisAvx};
#endif
    (void)instructions;
    return {SweepInteriorScalar, SweepAxisScalar};
}

OverRelaxInterior ChooseOverRelaxInterior() {
#ifdef TCFREQ_X86
    if (__builtin_cpu_supports("avx")) return OverRelaxInteriorAvx;
#endif
    return OverRelaxInteriorScalar;
}

double OverRelaxAxis(const HalfColumn<double>& h, int i0, int i1, double omega, double largest) {
    return OverRelaxEach(h, i0, i1, omega, largest,
                         [&](int i) { return (4.0 * h.right[i] + h.down[i] + h.up[i]) / 6; });
}
