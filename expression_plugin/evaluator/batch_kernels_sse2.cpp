// The batch loops for SSE2, which every target has: two steps per operation, floor and ceil
// included.
#include <emmintrin.h>

#include "expression_plugin/evaluator/batch_kernels.h"
#include "expression_plugin/evaluator/function_table.h"
#include "expression_plugin/math/portable_math.h"

namespace expression {

namespace {

struct Wide {
    using Vector = __m128d;
    using Mask = __m128d;
    static constexpr int32_t kWidth = 2;
    static constexpr int32_t kSampleWidth = 4;
    static Vector load(const double* at) { return _mm_loadu_pd(at); }
    static void store(double* at, Vector value) { _mm_storeu_pd(at, value); }
    static Vector loadSamples(const float* at, float scale) {
        const __m128 two = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)));
        return _mm_cvtps_pd(_mm_mul_ps(two, _mm_set1_ps(scale)));
    }
    static Vector add(Vector a, Vector b) { return _mm_add_pd(a, b); }
    static Vector subtract(Vector a, Vector b) { return _mm_sub_pd(a, b); }
    static Vector multiply(Vector a, Vector b) { return _mm_mul_pd(a, b); }
    static Vector divide(Vector a, Vector b) { return _mm_div_pd(a, b); }
    static Vector negate(Vector a) { return _mm_xor_pd(a, _mm_set1_pd(-0.0)); }
    static Vector absolute(Vector a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }
    static Vector squareRoot(Vector a) { return _mm_sqrt_pd(a); }
    // Exactly the portable floor and ceil: a whole number next to the argument, moved by one
    // toward the side wanted when it lies on the other, takes the argument's sign (as the
    // portable functions' zeros do: floor(0.7) is 0, ceil(-0.7) is -0). Magnitudes from 2^52
    // up, infinities and not-a-numbers are handed on as the library hands them on.
    static Vector floorOf(Vector a) {
        const Vector whole = wholeNear(a);
        return roundedOrKept(a, _mm_sub_pd(whole, _mm_and_pd(_mm_cmpgt_pd(whole, a), one())));
    }
    static Vector ceilingOf(Vector a) {
        const Vector whole = wholeNear(a);
        return roundedOrKept(a, _mm_add_pd(whole, _mm_and_pd(_mm_cmplt_pd(whole, a), one())));
    }
    static Mask unordered(Vector a, Vector b) { return _mm_cmpunord_pd(a, b); }
    static Mask zeroDivisor(Vector a) {
        return _mm_or_pd(_mm_cmpeq_pd(a, _mm_setzero_pd()), _mm_cmpunord_pd(a, a));
    }
    static Vector select(Mask mask, Vector ifSet, Vector otherwise) {
        return _mm_or_pd(_mm_and_pd(mask, ifSet), _mm_andnot_pd(mask, otherwise));
    }
    static bool anyLane(Mask mask) { return _mm_movemask_pd(mask) != 0; }
    static Mask either(Mask a, Mask b) { return _mm_or_pd(a, b); }
    static void storeOutput(float* at, Vector value, double factor) {
        const __m128 two = _mm_cvtpd_ps(_mm_mul_pd(value, _mm_set1_pd(factor)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_castps_si128(two));
    }
    // Four samples, each against the one before it.
    static bool sampleChanges(const float* at, float scale) {
        const __m128 factor = _mm_set1_ps(scale);
        const __m128 volts = _mm_mul_ps(_mm_loadu_ps(at), factor);
        const __m128 previous = _mm_mul_ps(_mm_loadu_ps(at - 1), factor);
        const __m128 changed =
            _mm_and_ps(_mm_cmpord_ps(volts, volts), _mm_cmpneq_ps(volts, previous));
        return _mm_movemask_ps(changed) == 0xf;
    }

  private:
    static Vector one() { return _mm_set1_pd(1.0); }
    static Vector signBit() { return _mm_set1_pd(-0.0); }
    static Vector twoTo52() { return _mm_set1_pd(4503599627370496.0); }
    // Below 2^52 in magnitude, adding and taking away 2^52 leaves a whole number within one of
    // the magnitude, whatever the rounding mode; it gets the argument's sign.
    static Vector wholeNear(Vector a) {
        const Vector magnitude = _mm_andnot_pd(signBit(), a);
        const Vector whole = _mm_sub_pd(_mm_add_pd(magnitude, twoTo52()), twoTo52());
        return _mm_or_pd(whole, _mm_and_pd(signBit(), a));
    }
    static Vector roundedOrKept(Vector a, Vector rounded) {
        const Vector withSign =
            _mm_or_pd(_mm_andnot_pd(signBit(), rounded), _mm_and_pd(signBit(), a));
        const Mask small = _mm_cmplt_pd(_mm_andnot_pd(signBit(), a), twoTo52());
        return select(small, withSign, keptAsTheLibraryReturnsIt(a));
    }
    // The 32-bit calling convention returns a double through the x87 unit, whose load quiets a
    // signalling not-a-number: there the library's floor and ceil hand one on quieted.
    static Vector keptAsTheLibraryReturnsIt(Vector a) {
#if defined(__i386__)
        const Vector quietBit = _mm_castsi128_pd(_mm_set1_epi64x(0x0008000000000000));
        return select(unordered(a, a), _mm_or_pd(a, quietBit), a);
#else
        return a;
#endif
    }
};

#include "expression_plugin/evaluator/batch_loops.inl"

}  // namespace

extern const BatchKernels kSse2BatchKernels = {runBatch, changesAtEveryStep};

}  // namespace expression
