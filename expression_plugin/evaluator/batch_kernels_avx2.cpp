// The batch loops for AVX2 (x86-64 processors that have it): four steps per operation, floor and
// ceil as one rounding instruction. Built with AVX2 but without FMA and without contraction, so
// that every product and sum is rounded on its own, as in the SSE2 build.
#include <immintrin.h>

#include "expression_plugin/evaluator/batch_kernels.h"
#include "expression_plugin/evaluator/function_table.h"
#include "expression_plugin/math/portable_math.h"

#if defined(__x86_64__)

namespace expression {

namespace {

struct Wide {
    using Vector = __m256d;
    using Mask = __m256d;
    static constexpr int32_t kWidth = 4;
    static constexpr int32_t kSampleWidth = 8;
    static Vector load(const double* at) { return _mm256_loadu_pd(at); }
    static void store(double* at, Vector value) { _mm256_storeu_pd(at, value); }
    static Vector loadSamples(const float* at, float scale) {
        return _mm256_cvtps_pd(_mm_mul_ps(_mm_loadu_ps(at), _mm_set1_ps(scale)));
    }
    static Vector add(Vector a, Vector b) { return _mm256_add_pd(a, b); }
    static Vector subtract(Vector a, Vector b) { return _mm256_sub_pd(a, b); }
    static Vector multiply(Vector a, Vector b) { return _mm256_mul_pd(a, b); }
    static Vector divide(Vector a, Vector b) { return _mm256_div_pd(a, b); }
    static Vector negate(Vector a) { return _mm256_xor_pd(a, _mm256_set1_pd(-0.0)); }
    static Vector absolute(Vector a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
    static Vector squareRoot(Vector a) { return _mm256_sqrt_pd(a); }
    // The portable floor and ceil give exactly the rounded value (zeros keep their sign, values
    // in (-1, 1) give -1, -0, 0 or 1 as rounding does) and a not-a-number unchanged, where the
    // rounding instruction would quiet a signalling one.
    static Vector floorOf(Vector a) {
        return keepNotANumber(a, _mm256_round_pd(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
    }
    static Vector ceilingOf(Vector a) {
        return keepNotANumber(a, _mm256_round_pd(a, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC));
    }
    static Mask unordered(Vector a, Vector b) { return _mm256_cmp_pd(a, b, _CMP_UNORD_Q); }
    // Equal to zero or unordered: neither less nor greater than zero.
    static Mask zeroDivisor(Vector a) { return _mm256_cmp_pd(a, _mm256_setzero_pd(), _CMP_EQ_UQ); }
    static Vector select(Mask mask, Vector ifSet, Vector otherwise) {
        return _mm256_blendv_pd(otherwise, ifSet, mask);
    }
    static bool anyLane(Mask mask) { return _mm256_movemask_pd(mask) != 0; }
    static Mask either(Mask a, Mask b) { return _mm256_or_pd(a, b); }
    static void storeOutput(float* at, Vector value, double factor) {
        _mm_storeu_ps(at, _mm256_cvtpd_ps(_mm256_mul_pd(value, _mm256_set1_pd(factor))));
    }
    // Eight samples, each against the one before it.
    static bool sampleChanges(const float* at, float scale) {
        const __m256 factor = _mm256_set1_ps(scale);
        const __m256 volts = _mm256_mul_ps(_mm256_loadu_ps(at), factor);
        const __m256 previous = _mm256_mul_ps(_mm256_loadu_ps(at - 1), factor);
        const __m256 changed = _mm256_and_ps(_mm256_cmp_ps(volts, volts, _CMP_ORD_Q),
                                             _mm256_cmp_ps(volts, previous, _CMP_NEQ_UQ));
        return _mm256_movemask_ps(changed) == 0xff;
    }

  private:
    static Vector keepNotANumber(Vector a, Vector rounded) {
        return _mm256_blendv_pd(rounded, a, unordered(a, a));
    }
};

#include "expression_plugin/evaluator/batch_loops.inl"

}  // namespace

extern const BatchKernels kAvx2BatchKernels = {runBatch, changesAtEveryStep};

}  // namespace expression

#endif
