// What the span files share (gs_spans.cpp, gs_span_vec.cpp, gs_paired.cpp):
// the scalar clamp and alpha test, and depth lanes as the scalar cast gives them.
#pragma once

#include "host/machine/gs_raster.h"

#include <immintrin.h>

namespace gs
{

inline int32_t Clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

inline bool AlphaPass(unsigned atst, int a, int ref)
{
    switch (atst)
    {
    case 0:
        return false;
    case 1:
        return true;
    case 2:
        return a < ref;
    case 3:
        return a <= ref;
    case 4:
        return a == ref;
    case 5:
        return a >= ref;
    case 6:
        return a > ref;
    default:
        return a != ref;
    }
}

// The alpha of a pixel shaded a (16.16) whose texel (if textured) is texel,
// as the texture step leaves it.
int RowAlpha(const Setup& d, uint32_t texel, int32_t a);

// Stores the packed pixels (w.tex) and depths that pass (w.flags).
void WritePixels(const Setup& d, Scratch& w, int n);

namespace vec
{

// The span steps four pixels at a time (gs_span_vec.cpp), each giving its
// scalar step's result, and the one-pass span of primitives whose buffers
// are apart (tex: the span's texels from its index 0).
void Shade(const Setup& d, const SpanIn& in, Scratch& w, int n);
void Combine(const Setup& d, Scratch& w, int n);
void Fog(const Setup& d, const SpanIn& in, Scratch& w, int n);
void Blend(const Setup& d, Scratch& w, int n);
void DitherClamp(const Setup& d, const SpanIn& in, Scratch& w, int n);
void Write(const Setup& d, Scratch& w, int n);
void Fused(const Setup& d, const SpanIn& in, const uint32_t* tex, int n);

// Depths of four lanes, clamped to 0..zmax and truncated as the scalar cast does.
inline __m128i DepthLanes(__m128d lo, __m128d hi, __m128d zmax)
{
    const __m128d zero = _mm_setzero_pd(), two31 = _mm_set1_pd(2147483648.0);
    auto          half = [&](__m128d z)
    {
        z                 = _mm_max_pd(z, zero); // NaN (max gives the second) and negatives to 0
        z                 = _mm_min_pd(z, zmax);
        const __m128d big = _mm_cmpge_pd(z, two31);
        const __m128i i   = _mm_cvttpd_epi32(_mm_sub_pd(z, _mm_and_pd(big, two31)));
        const __m128i top = _mm_and_si128(_mm_shuffle_epi32(_mm_castpd_si128(big), _MM_SHUFFLE(3, 3, 2, 0)),
                                          _mm_set1_epi32(static_cast<int>(0x80000000u)));
        return _mm_xor_si128(i, top);
    };
    return _mm_unpacklo_epi64(half(lo), half(hi));
}

// Depths of four lanes when the largest (zmax) is below 2^31: no lane needs
// the unsigned conversion.
inline __m128i DepthLanesNarrow(__m128d lo, __m128d hi, __m128d zmax)
{
    const __m128d zero = _mm_setzero_pd();
    auto          half = [&](__m128d z) { return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(z, zero), zmax)); };
    return _mm_unpacklo_epi64(half(lo), half(hi));
}

} // namespace vec
} // namespace gs
