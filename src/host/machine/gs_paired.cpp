// The common-state span of queued rows, SSE2 and AVX2 (see
// docs/gs-vector-code.md), and the choice of its form.
#include "host/machine/gs_raster.h"
#include "host/machine/gs_span_steps.h"

#include <algorithm>
#include <cstddef>
#include <immintrin.h>
#include <type_traits>

namespace gs
{
// Not file-local: in an anonymous namespace GCC allocated the common-state
// span's registers worse (2-4% more instructions).
namespace vec
{

// The common state's spans work on groups of N pixels aligned to x & ~(N - 1):
// four with SSE2, eight with AVX2 where the processor has it. In a paired
// layout a group is N / 2 word pairs, so its stored pixels and depths come
// in with 8-byte loads and go back whole, each lane new or as it was. In a
// lined layout (see Columns) the eight pixels of an aligned group are
// half of one 16-word line, the other half being the neighbouring row's,
// so the AVX2 form loads the line whole and stores it back with that row's
// words as they were; its lanes then hold pixels 0 1 4 5 2 3 6 7, the
// order two qword unpacks give.
// Colours run as 16-bit channels, red with blue and green with alpha, each
// pixel's two in its 32-bit lane.
// The AVX2 form's wide values cross no call that is not inlined into AVX2
// code, so the warning that their passing differs without AVX does not
// apply; it comes at the end of the file, hence no pop.
// GCC 12 also takes the AVX-512 intrinsics' undefined sources for values
// that may be used uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define GS_AVX2 __attribute__((target("avx2")))
#define GS_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512dq,avx512vl")))
#define GS_INLINE __attribute__((always_inline)) inline

struct V4
{
    using I                          = __m128i;
    using D                          = __m128d;
    static constexpr int  N          = 4;
    static constexpr bool kLines     = false; // groups of word pairs only
    static constexpr bool kWideLines = false; // row pairs in one register
    // Declared only: the half-line paths name them, but are never compiled for
    // four lanes (clang looks the names up all the same).
    template <bool kOdd> static I    LoadRow(const uint32_t* w);
    template <bool kOdd> static void StoreRow(uint32_t* w, I v);
    static I                         Select(I mask, I a, I b);
    static I                         PairRowsOf(I even, I odd);
    static I                         PairRowsOf(uint32_t even, uint32_t odd);
    static I                         PairColumns();
    static I                         PairTexels(const uint32_t* even, const uint32_t* odd);
    struct Z
    {
        D lo, hi; // lane indices as doubles
    };
    static Z    PairIndices(I i);
    static D    PairDepth(double even, double odd);
    static bool PairDepthFits(double z0, double z1, int lead0, int lead1, int last, double dz, double top);
    static I    PairRamp(I start, I cols, I x, uint32_t d);
    static void Store(uint32_t* p, I v);
    static I    Sub32(I a, I b);
    static Z    ZAdd(const Z& z, double k);

    static I   Zero() { return _mm_setzero_si128(); }
    static I   Set(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
    static I   Set4(const int* v) { return _mm_setr_epi32(v[0], v[1], v[2], v[3]); }
    static I   Lanes() { return _mm_setr_epi32(0, 1, 2, 3); }
    static I   Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static I   LoadTexels(const uint32_t* p) { return Load(p); }
    static I   And(I a, I b) { return _mm_and_si128(a, b); }
    static I   Or(I a, I b) { return _mm_or_si128(a, b); }
    static I   Xor(I a, I b) { return _mm_xor_si128(a, b); }
    static I   AndNot(I a, I b) { return _mm_andnot_si128(a, b); } // ~a & b
    static I   Add32(I a, I b) { return _mm_add_epi32(a, b); }
    static I   Add16(I a, I b) { return _mm_add_epi16(a, b); }
    static I   Sub16(I a, I b) { return _mm_sub_epi16(a, b); }
    static I   Gt32(I a, I b) { return _mm_cmpgt_epi32(a, b); }
    static I   Gt16(I a, I b) { return _mm_cmpgt_epi16(a, b); }
    static I   Eq16(I a, I b) { return _mm_cmpeq_epi16(a, b); }
    static I   Min16(I a, I b) { return _mm_min_epi16(a, b); }
    static I   Max16(I a, I b) { return _mm_max_epi16(a, b); }
    static I   Mullo16(I a, I b) { return _mm_mullo_epi16(a, b); }
    static I   Mulhi16(I a, I b) { return _mm_mulhi_epi16(a, b); }
    static I   Sra32(I a, int k) { return _mm_srai_epi32(a, k); }
    static I   Srl16(I a, int k) { return _mm_srli_epi16(a, k); }
    static I   Sll16(I a, int k) { return _mm_slli_epi16(a, k); }
    static I   Packs32(I a, I b) { return _mm_packs_epi32(a, b); }
    static I   UnpackLo16(I a, I b) { return _mm_unpacklo_epi16(a, b); }
    static I   UnpackHi64(I a, I b) { return _mm_unpackhi_epi64(a, b); }
    static int Mask(I m) { return _mm_movemask_ps(_mm_castsi128_ps(m)); }
    static I   GreenAlpha(I g, I a) // g's green, a's alpha
    {
        return _mm_or_si128(_mm_and_si128(g, Set(0xFFFF)), _mm_andnot_si128(Set(0xFFFF), a));
    }
    static I SpreadAlpha(I ga) // each pixel's alpha in both its halves
    {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(ga, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
    }
    static I Ramp(uint32_t v, uint32_t dv)
    {
        return _mm_setr_epi32(static_cast<int>(v), static_cast<int>(v + dv), static_cast<int>(v + 2 * dv),
                              static_cast<int>(v + 3 * dv));
    }
    static I LoadPairs(const uint32_t* page, const uint32_t* t)
    {
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(page + t[0])),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(page + t[2])));
    }
    static void StorePairs(uint32_t* page, const uint32_t* t, I v)
    {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(page + t[0]), v);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(page + t[2]), _mm_unpackhi_epi64(v, v));
    }

    static D    SetD(double v) { return _mm_set1_pd(v); }
    static Z    ZLanes(int first) { return {_mm_setr_pd(first, first + 1), _mm_setr_pd(first + 2, first + 3)}; }
    static void ZNext(Z& z)
    {
        z.lo = _mm_add_pd(z.lo, _mm_set1_pd(4.0));
        z.hi = _mm_add_pd(z.hi, _mm_set1_pd(4.0));
    }
    // z0 + dz * i per lane, known to lie in 0..2^31 - 1.
    static I DepthIn(const Z& i, D z0, D dz)
    {
        return _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_add_pd(z0, _mm_mul_pd(dz, i.lo))),
                                  _mm_cvttpd_epi32(_mm_add_pd(z0, _mm_mul_pd(dz, i.hi))));
    }
    // z0 + dz * i per lane, clamped and truncated as the scalar steps do;
    // wide: zmax reaches 2^31.
    static I Depth(const Z& i, D z0, D dz, D zmax, bool wide)
    {
        const D lo = _mm_add_pd(z0, _mm_mul_pd(dz, i.lo)), hi = _mm_add_pd(z0, _mm_mul_pd(dz, i.hi));
        return wide ? DepthLanes(lo, hi, zmax) : DepthLanesNarrow(lo, hi, zmax);
    }
};

struct V8
{
    using I                          = __m256i;
    using D                          = __m256d;
    static constexpr int  N          = 8;
    static constexpr bool kLines     = true; // half lines too, in lined layouts
    static constexpr bool kWideLines = false;
    struct Z
    {
        D lo, hi;
    };

    GS_AVX2 static I Zero() { return _mm256_setzero_si256(); }
    GS_AVX2 static I Set(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    // Lanes hold pixels 0 1 4 5 2 3 6 7 of their group (see above).
    GS_AVX2 static I    Set4(const int* v) { return _mm256_setr_epi32(v[0], v[1], v[0], v[1], v[2], v[3], v[2], v[3]); }
    GS_AVX2 static I    Lanes() { return _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7); }
    GS_AVX2 static I    Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    GS_AVX2 static void Store(uint32_t* p, I v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    GS_AVX2 static I    Sub32(I a, I b) { return _mm256_sub_epi32(a, b); }
    GS_AVX2 static Z    ZAdd(const Z& z, double k)
    {
        return {_mm256_add_pd(z.lo, _mm256_set1_pd(k)), _mm256_add_pd(z.hi, _mm256_set1_pd(k))};
    }
    GS_AVX2 static I LoadTexels(const uint32_t* p)
    {
        return _mm256_permute4x64_epi64(Load(p), _MM_SHUFFLE(3, 1, 2, 0));
    }
    // The word pairs at table entries t[0], t[4] | t[2], t[6], in lane order.
    GS_AVX2 static __m128i Pair2(const uint32_t* page, uint32_t a, uint32_t b)
    {
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(page + a)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(page + b)));
    }
    GS_AVX2 static I LoadPairs(const uint32_t* page, const uint32_t* t)
    {
        return _mm256_set_m128i(Pair2(page, t[2], t[6]), Pair2(page, t[0], t[4]));
    }
    GS_AVX2 static void StorePairs(uint32_t* page, const uint32_t* t, I v)
    {
        const __m128i lo = _mm256_castsi256_si128(v), hi = _mm256_extracti128_si256(v, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(page + t[0]), lo);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(page + t[4]), _mm_unpackhi_epi64(lo, lo));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(page + t[2]), hi);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(page + t[6]), _mm_unpackhi_epi64(hi, hi));
    }
    // A row's eight pixels of the line at w (rows of odd parity take the
    // upper word pair of each four), and back, the other row's words read
    // again rather than kept in registers.
    template <bool kOdd> GS_AVX2 static I LoadRow(const uint32_t* w)
    {
        return kOdd ? _mm256_unpackhi_epi64(Load(w), Load(w + 8)) : _mm256_unpacklo_epi64(Load(w), Load(w + 8));
    }
    template <bool kOdd> GS_AVX2 static void StoreRow(uint32_t* w, I v)
    {
        constexpr int kMine = kOdd ? 0xCC : 0x33;
        const I       lo    = _mm256_blend_epi32(Load(w), kOdd ? _mm256_unpacklo_epi64(v, v) : v, kMine);
        const I       hi    = _mm256_blend_epi32(Load(w + 8), _mm256_unpackhi_epi64(v, v), kMine);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(w), lo);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(w + 8), hi);
    }
    GS_AVX2 static I   And(I a, I b) { return _mm256_and_si256(a, b); }
    GS_AVX2 static I   Or(I a, I b) { return _mm256_or_si256(a, b); }
    GS_AVX2 static I   Xor(I a, I b) { return _mm256_xor_si256(a, b); }
    GS_AVX2 static I   AndNot(I a, I b) { return _mm256_andnot_si256(a, b); }
    GS_AVX2 static I   Add32(I a, I b) { return _mm256_add_epi32(a, b); }
    GS_AVX2 static I   Add16(I a, I b) { return _mm256_add_epi16(a, b); }
    GS_AVX2 static I   Sub16(I a, I b) { return _mm256_sub_epi16(a, b); }
    GS_AVX2 static I   Gt32(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
    GS_AVX2 static I   Gt16(I a, I b) { return _mm256_cmpgt_epi16(a, b); }
    GS_AVX2 static I   Eq16(I a, I b) { return _mm256_cmpeq_epi16(a, b); }
    GS_AVX2 static I   Min16(I a, I b) { return _mm256_min_epi16(a, b); }
    GS_AVX2 static I   Max16(I a, I b) { return _mm256_max_epi16(a, b); }
    GS_AVX2 static I   Mullo16(I a, I b) { return _mm256_mullo_epi16(a, b); }
    GS_AVX2 static I   Mulhi16(I a, I b) { return _mm256_mulhi_epi16(a, b); }
    GS_AVX2 static I   Sra32(I a, int k) { return _mm256_srai_epi32(a, k); }
    GS_AVX2 static I   Srl16(I a, int k) { return _mm256_srli_epi16(a, k); }
    GS_AVX2 static I   Sll16(I a, int k) { return _mm256_slli_epi16(a, k); }
    GS_AVX2 static I   Packs32(I a, I b) { return _mm256_packs_epi32(a, b); } // within each 128-bit half
    GS_AVX2 static I   UnpackLo16(I a, I b) { return _mm256_unpacklo_epi16(a, b); }
    GS_AVX2 static I   UnpackHi16(I a, I b) { return _mm256_unpackhi_epi16(a, b); }
    GS_AVX2 static I   UnpackHi64(I a, I b) { return _mm256_unpackhi_epi64(a, b); }
    GS_AVX2 static int Mask(I m) { return _mm256_movemask_ps(_mm256_castsi256_ps(m)); }
    GS_AVX2 static I   GreenAlpha(I g, I a) { return _mm256_blend_epi16(g, a, 0xAA); }
    GS_AVX2 static I   Select(I m, I a, I b) { return _mm256_blendv_epi8(b, a, m); } // a where m
    // A whole line of a row pair holds, word by word, pixels 0 1 of the even
    // row, 0 1 of the odd one, 2 3 of the even, 2 3 of the odd, and so on:
    // lanes 2, 3, 6 and 7 are the odd row's, and the columns run as below.
    GS_AVX2 static I PairRowsOf(I even, I odd) { return _mm256_blend_epi32(even, odd, 0xCC); }
    GS_AVX2 static I PairRowsOf(uint32_t even, uint32_t odd)
    {
        return _mm256_blend_epi32(_mm256_set1_epi32(static_cast<int>(even)), _mm256_set1_epi32(static_cast<int>(odd)),
                                  0xCC);
    }
    GS_AVX2 static I PairColumns() { return _mm256_setr_epi32(0, 1, 0, 1, 2, 3, 2, 3); }
    // Columns 0-3 of the two rows' texels, in those lanes.
    GS_AVX2 static I PairTexels(const uint32_t* even, const uint32_t* odd)
    {
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(even));
        const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(odd));
        return _mm256_permute4x64_epi64(_mm256_set_m128i(o, e), _MM_SHUFFLE(3, 1, 2, 0));
    }
    // Lane indices as doubles, in the halves Depth takes them.
    GS_AVX2 static Z PairIndices(I i)
    {
        return {_mm256_cvtepi32_pd(_mm256_castsi256_si128(i)), _mm256_cvtepi32_pd(_mm256_extracti128_si256(i, 1))};
    }
    GS_AVX2 static D PairDepth(double even, double odd) { return _mm256_setr_pd(even, even, odd, odd); }
    // DepthFits of both rows of a pair (their first lanes lead0 and lead1
    // before the groups' start, last the last group's), in one vector.
    GS_AVX2 static bool PairDepthFits(double z0, double z1, int lead0, int lead1, int last, double dz, double top)
    {
        const D i = _mm256_setr_pd(-lead0, last + N - 1 - lead0, -lead1, last + N - 1 - lead1);
        const D e = _mm256_add_pd(PairDepth(z0, z1), _mm256_mul_pd(_mm256_set1_pd(dz), i));
        return _mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(e, _mm256_setzero_pd(), _CMP_GE_OQ),
                                                _mm256_cmp_pd(e, _mm256_set1_pd(top), _CMP_LE_OQ))) == 15;
    }
    // start + (cols - x) * d, wrapping as the ramps do.
    GS_AVX2 static I PairRamp(I start, I cols, I x, uint32_t d)
    {
        return _mm256_add_epi32(start, _mm256_mullo_epi32(_mm256_sub_epi32(cols, x), Set(d)));
    }
    GS_AVX2 static I SpreadAlpha(I ga)
    {
        return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(ga, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
    }
    GS_AVX2 static I Ramp(uint32_t v, uint32_t dv)
    {
        return _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(v)),
                                _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int>(dv)), Lanes()));
    }

    GS_AVX2 static D SetD(double v) { return _mm256_set1_pd(v); }
    GS_AVX2 static Z ZLanes(int first)
    {
        const D f = _mm256_add_pd(_mm256_set1_pd(first), _mm256_setr_pd(0.0, 1.0, 4.0, 5.0));
        return {f, _mm256_add_pd(f, _mm256_set1_pd(2.0))};
    }
    GS_AVX2 static void ZNext(Z& z)
    {
        z.lo = _mm256_add_pd(z.lo, _mm256_set1_pd(8.0));
        z.hi = _mm256_add_pd(z.hi, _mm256_set1_pd(8.0));
    }
    // Four lanes; a wide depth converts floor(z) - 2^31, which is exact, and
    // flips the top bit back. There a NaN (kept by the min, which gives its
    // second operand) or a negative depth is out of range and converts to
    // 2^31, so 0 after the flip, as the scalar clamp has it.
    GS_AVX2 static __m128i Depth4(D i, D z0, D dz, D zmax, bool wide)
    {
        const D z = _mm256_add_pd(z0, _mm256_mul_pd(dz, i));
        if (!wide)
            return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(z, _mm256_setzero_pd()), zmax));
        const D top = _mm256_floor_pd(_mm256_min_pd(zmax, z));
        return _mm_xor_si128(_mm256_cvttpd_epi32(_mm256_sub_pd(top, _mm256_set1_pd(2147483648.0))),
                             _mm_set1_epi32(static_cast<int>(0x80000000u)));
    }
    GS_AVX2 static I DepthIn(const Z& i, D z0, D dz)
    {
        return _mm256_set_m128i(_mm256_cvttpd_epi32(_mm256_add_pd(z0, _mm256_mul_pd(dz, i.hi))),
                                _mm256_cvttpd_epi32(_mm256_add_pd(z0, _mm256_mul_pd(dz, i.lo))));
    }
    GS_AVX2 static I Depth(const Z& i, D z0, D dz, D zmax, bool wide)
    {
        return _mm256_set_m128i(Depth4(i.hi, z0, dz, zmax, wide), Depth4(i.lo, z0, dz, zmax, wide));
    }
};

// A whole line of a row pair in sixteen lanes (AVX-512), word for word as
// it lies: lanes 0-7 are the first half of V8's PairRowsOf order, 8-15 the
// second. Only row pairs take it; single rows stay in eight lanes.
struct V16
{
    using I = __m512i;
    using D = __m512d;
    struct Z
    {
        D lo, hi; // lanes 0-7 and 8-15
    };

    GS_AVX512 static I    Zero() { return _mm512_setzero_si512(); }
    GS_AVX512 static I    Set(uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }
    GS_AVX512 static I    Twice(__m256i v) { return _mm512_inserti64x4(_mm512_castsi256_si512(v), v, 1); }
    GS_AVX512 static I    Load(const uint32_t* p) { return _mm512_loadu_si512(p); }
    GS_AVX512 static void Store(uint32_t* p, I v) { _mm512_storeu_si512(p, v); }
    GS_AVX512 static I    And(I a, I b) { return _mm512_and_si512(a, b); }
    GS_AVX512 static I    Or(I a, I b) { return _mm512_or_si512(a, b); }
    GS_AVX512 static I    Xor(I a, I b) { return _mm512_xor_si512(a, b); }
    GS_AVX512 static I    AndNot(I a, I b) { return _mm512_andnot_si512(a, b); }
    GS_AVX512 static I    Add32(I a, I b) { return _mm512_add_epi32(a, b); }
    GS_AVX512 static I    Sub32(I a, I b) { return _mm512_sub_epi32(a, b); }
    GS_AVX512 static I    Add16(I a, I b) { return _mm512_add_epi16(a, b); }
    GS_AVX512 static I    Sub16(I a, I b) { return _mm512_sub_epi16(a, b); }
    GS_AVX512 static I    Gt32(I a, I b) { return _mm512_movm_epi32(_mm512_cmpgt_epi32_mask(a, b)); }
    GS_AVX512 static I    Gt16(I a, I b) { return _mm512_movm_epi16(_mm512_cmpgt_epi16_mask(a, b)); }
    GS_AVX512 static I    Eq16(I a, I b) { return _mm512_movm_epi16(_mm512_cmpeq_epi16_mask(a, b)); }
    GS_AVX512 static I    Min16(I a, I b) { return _mm512_min_epi16(a, b); }
    GS_AVX512 static I    Max16(I a, I b) { return _mm512_max_epi16(a, b); }
    GS_AVX512 static I    Mullo16(I a, I b) { return _mm512_mullo_epi16(a, b); }
    GS_AVX512 static I    Mulhi16(I a, I b) { return _mm512_mulhi_epi16(a, b); }
    GS_AVX512 static I    Sra32(I a, int k) { return _mm512_srai_epi32(a, static_cast<unsigned>(k)); }
    GS_AVX512 static I    Srl16(I a, int k) { return _mm512_srli_epi16(a, static_cast<unsigned>(k)); }
    GS_AVX512 static I    Sll16(I a, int k) { return _mm512_slli_epi16(a, static_cast<unsigned>(k)); }
    GS_AVX512 static I    Packs32(I a, I b) { return _mm512_packs_epi32(a, b); } // within each 128-bit part
    GS_AVX512 static I    UnpackLo16(I a, I b) { return _mm512_unpacklo_epi16(a, b); }
    GS_AVX512 static I    UnpackHi64(I a, I b) { return _mm512_unpackhi_epi64(a, b); }
    GS_AVX512 static bool Any(I m) { return _mm512_movepi32_mask(m) != 0; }
    GS_AVX512 static I    GreenAlpha(I g, I a) { return _mm512_mask_blend_epi16(0xAAAAAAAAu, g, a); }
    // a where m, bit by bit (the masks fill their lanes).
    GS_AVX512 static I Select(I m, I a, I b) { return _mm512_ternarylogic_epi32(m, a, b, 0xCA); }
    GS_AVX512 static I SpreadAlpha(I ga)
    {
        return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(ga, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
    }
    GS_AVX512 static I PairRowsOf(uint32_t even, uint32_t odd)
    {
        return _mm512_mask_blend_epi32(0xCCCC, _mm512_set1_epi32(static_cast<int>(even)),
                                       _mm512_set1_epi32(static_cast<int>(odd)));
    }
    GS_AVX512 static I PairColumns() { return _mm512_setr_epi32(0, 1, 0, 1, 2, 3, 2, 3, 4, 5, 4, 5, 6, 7, 6, 7); }
    // Columns 0-7 of the two rows' texels, a word pair of each in turn.
    GS_AVX512 static I PairTexels(const uint32_t* even, const uint32_t* odd)
    {
        const I e = _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(even)));
        const I o = _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(odd)));
        return _mm512_permutex2var_epi64(e, _mm512_setr_epi64(0, 8, 1, 9, 2, 10, 3, 11), o);
    }
    GS_AVX512 static Z PairIndices(I i)
    {
        return {_mm512_cvtepi32_pd(_mm512_castsi512_si256(i)), _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(i, 1))};
    }
    GS_AVX512 static D PairDepth(double even, double odd)
    {
        return _mm512_setr_pd(even, even, odd, odd, even, even, odd, odd);
    }
    GS_AVX512 static I PairRamp(I start, I cols, I x, uint32_t d)
    {
        return _mm512_add_epi32(start, _mm512_mullo_epi32(_mm512_sub_epi32(cols, x), Set(d)));
    }
    GS_AVX512 static D SetD(double v) { return _mm512_set1_pd(v); }
    GS_AVX512 static Z ZAdd(const Z& z, double k)
    {
        return {_mm512_add_pd(z.lo, _mm512_set1_pd(k)), _mm512_add_pd(z.hi, _mm512_set1_pd(k))};
    }
    // Eight lanes, as V8's Depth4 works them out.
    GS_AVX512 static __m256i Depth8(D i, D z0, D dz, D zmax, bool wide)
    {
        const D z = _mm512_add_pd(z0, _mm512_mul_pd(dz, i));
        if (!wide)
            return _mm512_cvttpd_epi32(_mm512_min_pd(_mm512_max_pd(z, _mm512_setzero_pd()), zmax));
        const D top = _mm512_roundscale_pd(_mm512_min_pd(zmax, z), _MM_FROUND_TO_NEG_INF);
        return _mm256_xor_si256(_mm512_cvttpd_epi32(_mm512_sub_pd(top, _mm512_set1_pd(2147483648.0))),
                                _mm256_set1_epi32(static_cast<int>(0x80000000u)));
    }
    GS_AVX512 static I Both(__m256i lo, __m256i hi) { return _mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1); }
    GS_AVX512 static I DepthIn(const Z& i, D z0, D dz)
    {
        return Both(_mm512_cvttpd_epi32(_mm512_add_pd(z0, _mm512_mul_pd(dz, i.lo))),
                    _mm512_cvttpd_epi32(_mm512_add_pd(z0, _mm512_mul_pd(dz, i.hi))));
    }
    GS_AVX512 static I Depth(const Z& i, D z0, D dz, D zmax, bool wide)
    {
        return Both(Depth8(i.lo, z0, dz, zmax, wide), Depth8(i.hi, z0, dz, zmax, wide));
    }
};

// The eight-lane form again where the processor has AVX-512: compiled for
// it (the spans keep their values in its 32 registers rather than on the
// stack), with row pairs a whole line at a time.
struct V8x : V8
{
    static constexpr bool kWideLines = true;
    using L                          = V16;

    // A row's eight words of the line at w go back alone, put in their
    // places and stored under a mask: the other row's words are neither read
    // again nor written.
    template <bool kOdd> GS_AVX512 static void StoreRow(uint32_t* w, I v)
    {
        const __m512i at = kOdd ? _mm512_setr_epi32(0, 0, 0, 1, 0, 0, 4, 5, 0, 0, 2, 3, 0, 0, 6, 7)
                                : _mm512_setr_epi32(0, 1, 0, 0, 4, 5, 0, 0, 2, 3, 0, 0, 6, 7, 0, 0);
        _mm512_mask_storeu_epi32(w, kOdd ? 0xCCCC : 0x3333, _mm512_permutexvar_epi32(at, _mm512_castsi256_si512(v)));
    }
};

// Two 16.16 channels clamped to 0..255 and paired in each lane.
template <class V> GS_INLINE void PairChannels(const typename V::I& lo, const typename V::I& hi, typename V::I& out)
{
    const typename V::I p = V::Packs32(V::Sra32(lo, 16), V::Sra32(hi, 16));
    const typename V::I v = V::UnpackLo16(p, V::UnpackHi64(p, p));
    out                   = V::Min16(V::Max16(v, V::Zero()), V::Set(Halves(255, 255)));
}

// The same for two groups at once (lo and hi of the first, then of the
// second), which share the packs.
template <class V>
GS_INLINE void PairChannels2(const typename V::I& lo, const typename V::I& hi, const typename V::I& lo2,
                             const typename V::I& hi2, typename V::I& out, typename V::I& out2)
{
    const typename V::I l = V::Packs32(V::Sra32(lo, 16), V::Sra32(lo2, 16));
    const typename V::I h = V::Packs32(V::Sra32(hi, 16), V::Sra32(hi2, 16));
    const typename V::I w = V::Set(Halves(255, 255));
    out                   = V::Min16(V::Max16(V::UnpackLo16(l, h), V::Zero()), w);
    out2                  = V::Min16(V::Max16(V::UnpackHi16(l, h), V::Zero()), w);
}

// ((A - B) * C >> 7) + D on a channel pair; c8 is C << 3, and (x * c) >> 7
// is the high half of (x << 6) * (c << 3), both factors within 16 bits.
template <class V>
GS_INLINE void BlendPair(const typename V::I& cs, const typename V::I& cd, const typename V::I& c8,
                         const typename V::I& ks, const typename V::I& kd, const typename V::I& ms,
                         const typename V::I& md, typename V::I& out)
{
    const typename V::I x = V::Add16(V::Mullo16(cs, ks), V::Mullo16(cd, kd));
    out                   = V::Add16(V::Mulhi16(V::Sll16(x, 6), c8), V::Or(V::And(cs, ms), V::And(cd, md)));
}

// A state's flags as the groups test them; those the form fixes are
// constants, so that its groups test none of them.
struct PairBits
{
    bool tme, zRead, zWrite, ate, abe, needDst, decal, highlight, tcc, modA, alphaEq, fail, keepA, zGe, zTop;
    bool overDst, byAs, byAd, pabe, dthe, colclamp, fba;
    bool masked, date; // the frame mask and the destination alpha test (both read the frame)
    bool depth;
};

template <class K> GS_INLINE PairBits BitsOf(uint32_t state)
{
    const uint32_t f  = (state & ~K::kKnown) | K::kSet;
    const auto     on = [f](uint32_t bit) { return (f & bit) != 0; };
    return {on(kPfTex),      on(kPfZRead), on(kPfZWrite),    on(kPfAte),  on(kPfAbe),
            on(kPfNeedDst),  on(kPfDecal), on(kPfHighlight), on(kPfTcc),  on(kPfModA),
            on(kPfAlphaEq),  on(kPfFail),  on(kPfKeepA),     on(kPfZGe),  on(kPfZTop),
            on(kPfOverDst),  on(kPfByAs),  on(kPfByAd),      on(kPfPabe), on(kPfDthe),
            on(kPfColclamp), on(kPfFba),   on(kPfMasked),    on(kPfDate), on(kPfZRead | kPfZWrite)};
}

// The common state (see Setup::usual) in one pass, over a primitive's rows
// (in gives the slopes): the set-up that does not change from row to row
// is done once. Lanes outside a span belong to the same row of the same
// buffer, which only this thread draws. A row's texels start at tex + at
// and may be read up to N - 1 entries before and after them.
// Flags and constants are read from d where they are used: as locals they
// would be copied to the stack for every span.
// kRowWork (glow forms only, see kGlows): 1 where every row's alpha is one
// along it, 2 where its texel is one too and its colours flat.
template <class V, class K, bool kZFlat, int kRowWork = 0> struct PairedSpan
{
    using I                     = typename V::I;
    using D                     = typename V::D;
    static constexpr int N      = V::N;
    static constexpr int kAhead = 4; // groups

    // One row's groups: where they start and end, each buffer's page and
    // table entry for the group (stepped along the row: a new page every
    // pwMask + 1 pixels), its texels, and its live lanes and depths.
    struct Walk
    {
        int             xa, xe, lastAt;
        uint32_t*       fp;
        const uint32_t *ft, *fTable;
        uint32_t*       zp;
        const uint32_t *zt, *zTable;
        const uint32_t* t;
        I               live, zRow;
        D               z0;
        typename V::Z   zi;
        bool            zFits;
        // The next row pair's page, in the same page column, and how far
        // its table's entries lie from the row's (read at ft, with no index
        // worked out each group).
        ptrdiff_t nStep, nEntries;
    };

    const Setup&      d;
    const SpanIn&     in;
    const PairConsts& p;
    const PairBits    f;
    uint32_t* const   mem;
    const I           zero, lanes, lo8, w255, gLane, aLane, sign;
    const I           dateX; // flips the frame's top bit where the test wants it clear
    const D           dz, zmax;
    const uint32_t    dr, dg, db, da;
    const I           sr, sg, sb, sa;
    const I           hr, hg, hb, ha; // half a group's steps: a row pair's second half line
    // Colours that do not change along a row are clamped once, as the ramps
    // would clamp them at every pixel.
    const bool ramps;
    // Forms that alpha-test without depth (the glows) are compiled again for
    // rows whose alpha is one along them (kRowWork): such rows go in pairs
    // too when passed over whole, and their groups test nothing; with one
    // texel over colours flat along the rows, the texture function is
    // applied to a row's colour once, not to every group. (Tested in the
    // groups at run time, and in the other forms, these cost more than
    // they saved.)
    static constexpr bool kGlows =
        (K::kKnown & K::kSet & kPfAte) != 0 && (K::kKnown & kPfFail) != 0 && (K::kSet & kPfFail) == 0 &&
        (K::kKnown & (kPfZRead | kPfZWrite)) == (kPfZRead | kPfZWrite) && (K::kSet & (kPfZRead | kPfZWrite)) == 0;
    static constexpr bool texFlat = kRowWork == 2;
    // Where neither the texels nor the shading vary the alpha along a row, a
    // row whose alpha fails a test that then writes nothing is passed over.
    const bool alphaRows;
    // Rows may go two at a time (RowPair).
    const bool pairs;
    const Rows fb, zb;
    // In lined layouts, which share the page shape, the depth buffer lies a
    // fixed number of words from the frame and its table a fixed number of
    // entries from the frame's.
    const ptrdiff_t zUnits, zEntries;
    // Set a row at a time where the row's colours or dither need them.
    I r, g, b, a, rbFlat, gaFlat, dmRb, dmGa;
    // kRowWork: the row's blend factor (see RowFactor), and the last one
    // worked out, of the alpha a; nothing in the other spans.
    struct Factors
    {
        I        c8;
        uint32_t last  = 0;
        int32_t  a     = 0;
        bool     known = false;
    };
    struct NoFactors
    {
    };
    [[no_unique_address]] std::conditional_t<kRowWork != 0, Factors, NoFactors> fc;
    __m128i                                                                     lastRgba = _mm_setzero_si128();
    bool flatKnown = false; // rbFlat and gaFlat hold lastRgba's halves

    GS_INLINE PairedSpan(const Setup& d_, const SpanIn& in_)
        : d(d_), in(in_), p(d_.pairs), f(BitsOf<K>(d_.pairs.flags)), mem(reinterpret_cast<uint32_t*>(Mem())),
          zero(V::Zero()), lanes(V::Lanes()), lo8(V::Set(0x00FF00FF)), w255(V::Set(Halves(255, 255))),
          gLane(V::Set(0xFFFF)), aLane(V::Set(0xFFFF0000u)), sign(V::Set(0x80000000u)),
          dateX(V::Set(d_.datm ? 0u : ~0u)), dz(V::SetD(in_.dz)), zmax(V::SetD(d_.zmax)),
          dr(static_cast<uint32_t>(in_.dr)), dg(static_cast<uint32_t>(in_.dg)), db(static_cast<uint32_t>(in_.db)),
          da(static_cast<uint32_t>(in_.da)), sr(V::Set(N * dr)), sg(V::Set(N * dg)), sb(V::Set(N * db)),
          sa(V::Set(N * da)), hr(V::Set(N / 2 * dr)), hg(V::Set(N / 2 * dg)), hb(V::Set(N / 2 * db)),
          ha(V::Set(N / 2 * da)), ramps(d_.iip && (dr | dg | db | da) != 0), alphaRows(AlphaRows(f, d_, in_)),
          pairs(V::kLines && p.lined && !f.dthe && (kGlows || !alphaRows)), fb(d_.frame), zb(d_.zbuf),
          zUnits(static_cast<ptrdiff_t>(zb.baseUnits) - static_cast<ptrdiff_t>(fb.baseUnits)),
          zEntries(zb.pageTable - fb.pageTable), r(zero), g(zero), b(zero), a(zero), rbFlat(zero), gaFlat(zero),
          dmRb(zero), dmGa(zero)
    {
    }

    // Whether the rows' alpha is one along each (see alphaRows); in the
    // glows, the texture function leaves the shaded alpha unless it takes
    // the texel's.
    GS_INLINE static bool AlphaRows(const PairBits& f, const Setup& d, const SpanIn& in)
    {
        return f.ate && !f.fail && (!f.tme || (kGlows && !d.tex.tcc) || (in.flat && !in.direct)) &&
               !(d.iip && in.da != 0);
    }

    // kRowWork for a glow form's span.
    GS_INLINE static int RowWork(const Setup& d, const SpanIn& in)
    {
        if (!AlphaRows(BitsOf<K>(d.pairs.flags), d, in))
            return 0;
        const bool ramps = d.iip && (in.dr | in.dg | in.db | in.da) != 0;
        return d.tme && in.flat && !in.direct && !ramps ? 2 : 1;
    }

    GS_INLINE void Run(const RowSpan* rows, int count, const uint32_t* tex)
    {
        for (const RowSpan* row = rows; row != rows + count; ++row)
        {
            if constexpr (V::kLines)
            {
                if (row + 1 != rows + count && RowPair(row[0], row[1], tex))
                {
                    ++row;
                    continue;
                }
            }
            if (alphaRows && !RowPasses(*row))
                continue;
            // Groups start at the even pixel at or before the span when they
            // all stay in one page of each buffer (word pairs are what the
            // loads need), else at x & ~(N - 1), so that none straddles a
            // page. Half lines start there too, and are taken where that adds
            // no group.
            const int  xe = row->x + row->n, xs = row->x & ~1, x8 = row->x & ~(N - 1);
            const int  xl    = xs + ((xe - xs - 1) & ~(N - 1)) + N - 1; // the last pixel of the last group
            const bool lines = V::kLines && p.lined && ((xe - x8 - 1) & ~(N - 1)) == ((xe - xs - 1) & ~(N - 1));
            const bool oneXs = !lines && ((xs ^ xl) >> fb.pwShift) == 0 && (!f.depth || ((xs ^ xl) >> zb.pwShift) == 0);
            const int  xa    = oneXs ? xs : x8;
            const int  lead  = row->x - xa;
            RowColours(*row, lead);
            if constexpr (kRowWork != 0)
            {
                if (RowFactored())
                    fc.c8 = V::Set(RowFactor(*row));
            }
            if (f.dthe)
                RowDither(row->y, xa);
            Walk w = Start(*row, xa, lead, lines, tex);
            // By how the buffers' pixels come in: word pairs, or half lines
            // of even or odd rows.
            if constexpr (V::kLines)
            {
                if (!lines)
                    Groups<0>(w);
                else if (row->y & 1)
                    Groups<2>(w);
                else
                    Groups<1>(w);
            }
            else
                Groups<0>(w);
        }
    }

    // Whether the blend's factor is the row's (RowFactor): not under the
    // destination alpha test, which leaves most groups undrawn.
    GS_INLINE bool RowFactored() const { return kRowWork != 0 && f.abe && f.byAs && !f.date; }

    // Whether a row's alpha, one along it (alphaRows), passes the test.
    GS_INLINE bool RowPasses(const RowSpan& row) const
    {
        return AlphaPass(d.atst, RowAlphaOf(row), static_cast<int>(d.aref));
    }

    GS_INLINE int RowAlphaOf(const RowSpan& row) const
    {
        return !f.tme || !d.tex.tcc ? Clamp255(row.a >> 16) : RowAlpha(d, in.texel, row.a);
    }

    // The source alpha blend's factor (as Pixels works it out from each
    // pixel) of a row whose alpha is one along it: set once a row, not
    // spread and shifted again in every group. Rows mostly share their
    // alpha, whose texture function is worked out again only when it changes.
    GS_INLINE uint32_t RowFactor(const RowSpan& row)
    {
        if constexpr (kRowWork != 0)
        {
            if (!fc.known || row.a != fc.a)
            {
                const int c8 = RowAlphaOf(row) << 3;
                fc.last      = Halves(c8, c8);
                fc.a         = row.a;
                fc.known     = true;
            }
            return fc.last;
        }
        else
            return 0;
    }

    // An even row and the odd one below it, in a lined layout, drawn
    // together a whole line at a time: each of the line's two halves holds
    // four pixels of each row (see PairRowsOf), which come in and go back as
    // they lie, with no unpacking and no second read of the other row. Each
    // lane takes the values its own row's steps give it (a ramp from the
    // row's first pixel, a depth z0 + dz * i), so every pixel comes out as
    // the rows drawn one at a time would draw it. Rows whose groups start or
    // end more than a group apart, or that take dither, or of which one is
    // passed over whole (alphaRows), go one at a time.
    GS_INLINE bool RowPair(const RowSpan& r0, const RowSpan& r1, const uint32_t* tex)
    {
        if (!pairs || (r0.y & 1) || r1.y != r0.y + 1)
            return false;
        if (alphaRows && (!RowPasses(r0) || !RowPasses(r1)))
            return false;
        const int e0 = r0.x + r0.n, e1 = r1.x + r1.n;
        const int a0 = r0.x & ~7, a1 = r1.x & ~7, l0 = (e0 - 1) & ~7, l1 = (e1 - 1) & ~7;
        // (|a0 - a1| > 8 or |l0 - l1| > 8, a comparison each.)
        if (static_cast<unsigned>(a0 - a1 + 8) > 16u || static_cast<unsigned>(l0 - l1 + 8) > 16u)
            return false;
        const int xa = std::min(a0, a1), xl = std::max(l0, l1);
        Walk      w;
        w.xa = xa;
        w.xe = xl + 8;
        fb.At(mem, static_cast<unsigned>(r0.y), static_cast<unsigned>(xa), w.fp, w.ft, w.fTable);
        const unsigned yn = static_cast<unsigned>(r0.y) + 2;
        w.nEntries        = fb.pageTable + ((yn & fb.phMask) << fb.pwShift) - w.fTable;
        w.nStep           = (yn & fb.phMask) == 0 ? static_cast<ptrdiff_t>(fb.rowUnits) : 0;
        if constexpr (V::kWideLines)
        {
            WideLines<typename V::L>(r0, r1, tex, w);
            return true;
        }
        // Each lane's column, and its row's first and end columns.
        I       cols = V::Add32(V::Set(static_cast<uint32_t>(xa)), V::PairColumns());
        const I x0 = PairOf(r0.x, r1.x), x1 = PairOf(e0, e1);
        const I four = V::Set(4u), eight = V::Set(8u);
        I       pr = zero, pg = zero, pb = zero, pa = zero, prb = zero, pga = zero;
        if (ramps)
        {
            pr = V::PairRamp(PairOf(r0.r, r1.r), cols, x0, dr);
            pg = V::PairRamp(PairOf(r0.g, r1.g), cols, x0, dg);
            pb = V::PairRamp(PairOf(r0.b, r1.b), cols, x0, db);
            pa = V::PairRamp(PairOf(r0.a, r1.a), cols, x0, da);
        }
        else
            PairFlat(r0, r1, prb, pga);
        // Column xa's texel of each row (up to 15 before the row's first).
        const uint32_t* t0 = tex + r0.at + (xa - r0.x);
        const uint32_t* t1 = tex + r1.at + (xa - r1.x);
        // Depth: each row's z0, and the lanes' steps from their row's first pixel.
        const D       z0 = V::PairDepth(r0.z, r1.z);
        typename V::Z zi{};
        I             zFlat = zero;
        const bool    fits  = PairDepthStart<V>(r0, r1, cols, x0, xa, xl, z0, dz, zmax, zi, zFlat);
        const I       pc8   = RowFactored() ? V::PairRowsOf(RowFactor(r0), RowFactor(r1)) : zero;
        for (int x = xa; x <= xl; x += 8)
        {
            Prefetch<1>(w, x);
            uint32_t* const fl    = w.fp + *w.ft;
            uint32_t* const zl    = w.fp + zUnits + w.ft[zEntries];
            const I         colsB = V::Add32(cols, four);
            I               liveA = V::AndNot(V::Gt32(x0, cols), V::Gt32(x1, cols)),
              liveB               = V::AndNot(V::Gt32(x0, colsB), V::Gt32(x1, colsB));
            I dvA = zero, dvB = zero;
            if (f.date)
            {
                dvA   = V::Load(fl);
                dvB   = V::Load(fl + 8);
                liveA = V::And(liveA, DateOk(dvA, dateX));
                liveB = V::And(liveB, DateOk(dvB, dateX));
            }
            const bool any = !f.date || V::Mask(V::Or(liveA, liveB)) != 0;
            I          zvA = zero, zvB = zero, zoA = zero, zoB = zero;
            if (f.depth && any)
            {
                if (kZFlat)
                    zvA = zvB = zFlat;
                else
                {
                    const typename V::Z zj = V::ZAdd(zi, 4.0);
                    zvA                    = fits ? V::DepthIn(zi, z0, dz) : V::Depth(zi, z0, dz, zmax, p.zWide);
                    zvB                    = fits ? V::DepthIn(zj, z0, dz) : V::Depth(zj, z0, dz, zmax, p.zWide);
                }
                zoA   = V::Load(zl);
                zoB   = V::Load(zl + 8);
                liveA = DepthTest(zvA, zoA, liveA);
                liveB = DepthTest(zvB, zoB, liveB);
            }
            if (f.depth && !kZFlat)
                zi = V::ZAdd(zi, 8.0);
            if (any && !(f.zRead && V::Mask(V::Or(liveA, liveB)) == 0))
            {
                I rbA = prb, gaA = pga, rbB = prb, gaB = pga;
                if (ramps)
                {
                    PairChannels2<V>(pr, pb, V::Add32(pr, hr), V::Add32(pb, hb), rbA, rbB);
                    PairChannels2<V>(pg, pa, V::Add32(pg, hg), V::Add32(pa, ha), gaA, gaB);
                }
                if (f.tme && !texFlat)
                {
                    const int k = x - xa;
                    Texture(V::PairTexels(t0 + k, t1 + k), rbA, gaA);
                    Texture(V::PairTexels(t0 + k + 4, t1 + k + 4), rbB, gaB);
                }
                LineHalf(fl, zl, rbA, gaA, zvA, zoA, liveA, dvA, pc8);
                LineHalf(fl + 8, zl + 8, rbB, gaB, zvB, zoB, liveB, dvB, pc8);
            }
            if (ramps)
            {
                pr = V::Add32(pr, sr);
                pg = V::Add32(pg, sg);
                pb = V::Add32(pb, sb);
                pa = V::Add32(pa, sa);
            }
            cols = V::Add32(cols, eight);
            w.ft += 8;
            if ((static_cast<unsigned>(x + 8) & fb.pwMask) == 0)
            {
                w.fp += fb.unitsPerPage;
                w.ft = w.fTable;
            }
        }
        return true;
    }

    // The flat colours of a row pair, each row's in its lanes. Rows of one
    // colour (a flat triangle's) keep the last one's halves, as RowColours
    // does.
    GS_INLINE void PairFlat(const RowSpan& r0, const RowSpan& r1, I& prb, I& pga)
    {
        const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&r0.r));
        const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&r1.r));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(c0, c1)) == 0xFFFF)
        {
            KeepFlat(c0);
            prb = rbFlat;
            pga = gaFlat;
            return;
        }
        I rb0, ga0, rb1, ga1;
        FlatColours(c0, rb0, ga0);
        FlatColours(c1, rb1, ga1);
        if (texFlat)
        {
            Texture(V::Set(in.texel), rb0, ga0);
            Texture(V::Set(in.texel), rb1, ga1);
        }
        prb = V::PairRowsOf(rb0, rb1);
        pga = V::PairRowsOf(ga0, ga1);
    }

    // A row pair's depth set-up in U's lanes: their indices from their row's
    // first pixel, the depth where it does not change along the rows, and
    // (returned) whether both rows' depths from xa to xl fit without the clamp
    // (tested, as for single rows, only where the pair takes more than one
    // line: the clamp gives the same values, and costs less than the test).
    template <class U>
    GS_INLINE bool PairDepthStart(const RowSpan& r0, const RowSpan& r1, const typename U::I& cols,
                                  const typename U::I& x0, int xa, int xl, const typename U::D& z0,
                                  const typename U::D& dzU, const typename U::D& zmaxU, typename U::Z& zi,
                                  typename U::I& zFlat) const
    {
        if (!f.depth)
            return false;
        zi = U::PairIndices(U::Sub32(cols, x0));
        if (kZFlat)
        {
            zFlat = U::Depth(zi, z0, dzU, zmaxU, p.zWide);
            return false;
        }
        return xl != xa && V::PairDepthFits(r0.z, r1.z, r0.x - xa, r1.x - xa, xl - xa, in.dz,
                                            std::min(static_cast<double>(d.zmax), 2147483647.0));
    }

    // A row pair's lines (from column xa to the last group's, xl) each in one
    // register of W's sixteen lanes: the same steps as the two halves below.
    template <class W> GS_INLINE void WideLines(const RowSpan& r0, const RowSpan& r1, const uint32_t* tex, Walk& w)
    {
        using WI     = typename W::I;
        const int xa = w.xa, xl = w.xe - 8;
        WI        cols  = W::Add32(W::Set(static_cast<uint32_t>(xa)), W::PairColumns());
        const WI  x0    = W::PairRowsOf(static_cast<uint32_t>(r0.x), static_cast<uint32_t>(r1.x));
        const WI  x1    = W::PairRowsOf(static_cast<uint32_t>(r0.x + r0.n), static_cast<uint32_t>(r1.x + r1.n));
        const WI  eight = W::Set(8u), wzero = W::Zero();
        WI        pr = wzero, pg = wzero, pb = wzero, pa = wzero, prb = wzero, pga = wzero;
        if (ramps)
        {
            const auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
            pr           = W::PairRamp(W::PairRowsOf(u(r0.r), u(r1.r)), cols, x0, dr);
            pg           = W::PairRamp(W::PairRowsOf(u(r0.g), u(r1.g)), cols, x0, dg);
            pb           = W::PairRamp(W::PairRowsOf(u(r0.b), u(r1.b)), cols, x0, db);
            pa           = W::PairRamp(W::PairRowsOf(u(r0.a), u(r1.a)), cols, x0, da);
        }
        else
        {
            // The pair's pattern repeats every four lanes.
            I rb8, ga8;
            PairFlat(r0, r1, rb8, ga8);
            prb = W::Twice(rb8);
            pga = W::Twice(ga8);
        }
        const WI            wdateX = W::Set(d.datm ? 0u : ~0u);
        const WI            sr8 = W::Set(8 * dr), sg8 = W::Set(8 * dg), sb8 = W::Set(8 * db), sa8 = W::Set(8 * da);
        const uint32_t*     t0 = tex + r0.at + (xa - r0.x);
        const uint32_t*     t1 = tex + r1.at + (xa - r1.x);
        const typename W::D z0 = W::PairDepth(r0.z, r1.z), wdz = W::SetD(in.dz), wzmax = W::SetD(d.zmax);
        typename W::Z       zi{};
        WI                  zFlat = wzero;
        const bool          fits  = PairDepthStart<W>(r0, r1, cols, x0, xa, xl, z0, wdz, wzmax, zi, zFlat);
        const WI            wc8   = RowFactored() ? W::PairRowsOf(RowFactor(r0), RowFactor(r1)) : wzero;
        for (int x = xa; x <= xl; x += 8)
        {
            Prefetch<1>(w, x);
            uint32_t* const fl   = w.fp + *w.ft;
            uint32_t* const zl   = w.fp + zUnits + w.ft[zEntries];
            WI              live = W::AndNot(W::Gt32(x0, cols), W::Gt32(x1, cols));
            WI              dv   = wzero;
            if (f.date)
            {
                dv   = W::Load(fl);
                live = W::And(live, DateOk<W>(dv, wdateX));
            }
            const bool any = !f.date || W::Any(live);
            WI         zv = wzero, zo = wzero;
            if (f.depth && any)
            {
                zv   = kZFlat ? zFlat : (fits ? W::DepthIn(zi, z0, wdz) : W::Depth(zi, z0, wdz, wzmax, p.zWide));
                zo   = W::Load(zl);
                live = DepthTest<W>(zv, zo, live);
            }
            if (f.depth && !kZFlat)
                zi = W::ZAdd(zi, 8.0);
            if (any && !(f.zRead && !W::Any(live)))
            {
                WI rb = prb, ga = pga;
                if (ramps)
                {
                    PairChannels<W>(pr, pb, rb);
                    PairChannels<W>(pg, pa, ga);
                }
                if (f.tme && !texFlat)
                    Texture<W>(W::PairTexels(t0 + (x - xa), t1 + (x - xa)), rb, ga);
                LineHalf<W>(fl, zl, rb, ga, zv, zo, live, dv, wc8);
            }
            if (ramps)
            {
                pr = W::Add32(pr, sr8);
                pg = W::Add32(pg, sg8);
                pb = W::Add32(pb, sb8);
                pa = W::Add32(pa, sa8);
            }
            cols = W::Add32(cols, eight);
            w.ft += 8;
            if ((static_cast<unsigned>(x + 8) & fb.pwMask) == 0)
            {
                w.fp += fb.unitsPerPage;
                w.ft = w.fTable;
            }
        }
    }

    // A constant in U's lanes: for V's own, the member that holds it.
    template <class U> GS_INLINE static typename U::I Wide(const I& kept, uint32_t v)
    {
        if constexpr (std::is_same_v<U, V>)
            return kept;
        else
            return U::Set(v);
    }

    // The even row's value in its lanes, the odd row's in the others.
    GS_INLINE static I PairOf(int32_t even, int32_t odd)
    {
        return V::PairRowsOf(static_cast<uint32_t>(even), static_cast<uint32_t>(odd));
    }

    // Half of a row pair's line: the tests, blend and writes of its lanes
    // (live has the destination alpha test's lanes already, and dateDv is
    // the frame's words where there is that test).
    template <class U = V>
    GS_INLINE void LineHalf(uint32_t* fl, uint32_t* zl, const typename U::I& rb, const typename U::I& ga,
                            const typename U::I& zv, const typename U::I& zold, const typename U::I& live,
                            const typename U::I& dateDv, const typename U::I& c8) const
    {
        using UI = typename U::I;
        UI mFb = live, mZ = f.zWrite ? live : Wide<U>(zero, 0), mKeep = Wide<U>(zero, 0);
        if (f.ate && kRowWork == 0)
            AlphaTest<U>(ga, mFb, mZ, mKeep);
        const UI dv = f.date ? dateDv : U::Load(fl);
        const UI px = Pixels<U>(dv, rb, ga, c8);
        U::Store(fl, U::Select(mFb, Kept<U>(px, dv, mKeep), dv));
        if (f.zWrite)
        {
            const UI zn = f.zTop ? U::Or(U::And(zold, U::Set(p.zTop)), zv) : zv;
            U::Store(zl, U::Select(mZ, zn, zold));
        }
    }

    // Ramps from the first group's lane 0, lead pixels before the span (the
    // lanes wrap like the scalar steps), or the flat colours.
    GS_INLINE void RowColours(const RowSpan& row, int lead)
    {
        if (ramps)
        {
            const uint32_t back = static_cast<uint32_t>(lead);
            r                   = V::Ramp(static_cast<uint32_t>(row.r) - back * dr, dr);
            g                   = V::Ramp(static_cast<uint32_t>(row.g) - back * dg, dg);
            b                   = V::Ramp(static_cast<uint32_t>(row.b) - back * db, db);
            a                   = V::Ramp(static_cast<uint32_t>(row.a) - back * da, da);
            return;
        }
        // r, g, b, a clamped to 0..255 by saturating packs, then as red-blue
        // and green-alpha halves (through the texture function where the
        // texel is one). Those of the row before are kept when the same.
        static_assert(offsetof(RowSpan, a) == offsetof(RowSpan, r) + 12, "colours side by side");
        KeepFlat(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&row.r)));
    }

    // rbFlat and gaFlat for the colours c (r, g, b, a), worked out again
    // only when they differ from the last ones.
    GS_INLINE void KeepFlat(__m128i c)
    {
        if (flatKnown && _mm_movemask_epi8(_mm_cmpeq_epi32(c, lastRgba)) == 0xFFFF)
            return;
        flatKnown = true;
        lastRgba  = c;
        FlatColours(c, rbFlat, gaFlat);
        if (texFlat)
            Texture(V::Set(in.texel), rbFlat, gaFlat);
    }

    // r, g, b, a (16.16, in c) as red-blue and green-alpha lanes.
    GS_INLINE static void FlatColours(__m128i c, I& rb, I& ga)
    {
        const __m128i w = _mm_packs_epi32(_mm_srai_epi32(c, 16), _mm_srai_epi32(c, 16));
        const __m128i h = _mm_unpacklo_epi8(_mm_packus_epi16(w, w), _mm_setzero_si128());
        const __m128i x = _mm_shufflelo_epi16(h, _MM_SHUFFLE(3, 1, 2, 0));
        rb              = V::Set(static_cast<uint32_t>(_mm_cvtsi128_si32(x)));
        ga              = V::Set(static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x, 4))));
    }

    // The dither of row y, lane k being pixel xa + k.
    GS_INLINE void RowDither(int y, int xa)
    {
        const int* dr4   = d.dither[y & 3];
        const int  dm[4] = {dr4[xa & 3], dr4[(xa + 1) & 3], dr4[(xa + 2) & 3], dr4[(xa + 3) & 3]};
        const int  rb[4] = {static_cast<int>(Halves(dm[0], dm[0])), static_cast<int>(Halves(dm[1], dm[1])),
                            static_cast<int>(Halves(dm[2], dm[2])), static_cast<int>(Halves(dm[3], dm[3]))};
        const int  ga[4] = {static_cast<int>(Halves(dm[0], 0)), static_cast<int>(Halves(dm[1], 0)),
                            static_cast<int>(Halves(dm[2], 0)), static_cast<int>(Halves(dm[3], 0))};
        dmRb             = V::Set4(rb);
        dmGa             = V::Set4(ga);
    }

    // z0 + dz * i rises or falls with i, so when it lies in 0..zmax and
    // below 2^31 at the first and last lanes of the row's groups, it does in
    // every lane between, and truncates without a clamp (worth the test on
    // rows of more than one group).
    GS_INLINE bool DepthFits(double z, int lead, int lastAt) const
    {
        const __m128d z0s = _mm_set_sd(z), dzs = _mm_set_sd(in.dz);
        const __m128d ends =
            _mm_add_pd(_mm_unpacklo_pd(z0s, z0s),
                       _mm_mul_pd(_mm_unpacklo_pd(dzs, dzs), _mm_setr_pd(-lead, lastAt + N - 1 - lead)));
        const __m128d top = _mm_set1_pd(std::min(static_cast<double>(d.zmax), 2147483647.0));
        return _mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(ends, _mm_setzero_pd()), _mm_cmple_pd(ends, top))) == 3;
    }

    GS_INLINE Walk Start(const RowSpan& row, int xa, int lead, bool lines, const uint32_t* tex) const
    {
        Walk w;
        w.xa = xa;
        w.xe = row.x + row.n;
        w.t  = tex + row.at - lead;
        w.z0 = V::SetD(row.z);
        w.zi = V::ZLanes(-lead);
        // A depth flat along the rows (kZFlat: dz is 0) is worked out once
        // a row, z0 + 0 * i being z0 in every lane.
        w.zRow            = f.depth && kZFlat ? V::Depth(w.zi, w.z0, dz, zmax, p.zWide) : zero;
        const unsigned ua = static_cast<unsigned>(xa);
        const unsigned y  = static_cast<unsigned>(row.y);
        fb.At(mem, y, ua, w.fp, w.ft, w.fTable);
        w.zp     = mem;
        w.zt     = w.ft;
        w.zTable = w.fTable;
        if (f.depth && !lines)
            zb.At(mem, y, ua, w.zp, w.zt, w.zTable);
        // Only the first and last groups have lanes outside the span.
        w.lastAt = (w.xe - xa - 1) & ~(N - 1);
        w.live   = V::AndNot(V::Gt32(V::Set(static_cast<uint32_t>(lead)), lanes), V::Set(~0u));
        if (w.lastAt == 0)
            w.live = V::And(w.live, V::Gt32(V::Set(static_cast<uint32_t>(w.xe - xa)), lanes));
        w.zFits           = f.depth && !kZFlat && w.lastAt != 0 && DepthFits(row.z, lead, w.lastAt);
        const unsigned yn = (y | 1) + 1;
        w.nEntries        = fb.pageTable + ((yn & fb.phMask) << fb.pwShift) - w.fTable;
        w.nStep           = (yn & fb.phMask) == 0 ? static_cast<ptrdiff_t>(fb.rowUnits) : 0;
        return w;
    }

    // The lanes whose frame words dv pass the destination alpha test.
    template <class U = V> GS_INLINE typename U::I DateOk(const typename U::I& dv, const typename U::I& x) const
    {
        return U::Sra32(U::Xor(dv, x), 31);
    }

    template <int kWay> GS_INLINE void Groups(Walk& w)
    {
        for (int x = w.xa; x < w.xe; x += N, w.t += N)
        {
            Prefetch<kWay>(w, x);
            // Under the destination alpha test the frame's words come first:
            // a group none of whose pixels passes it (most, in the sample's
            // passes under the test) reads no depth and writes nothing.
            I dv = zero;
            if (f.date)
            {
                dv     = Frame<kWay>(w);
                w.live = V::And(w.live, DateOk(dv, dateX));
            }
            I zv = zero, zold = zero;
            if (f.depth)
            {
                if (!f.date || V::Mask(w.live) != 0)
                    Depth<kWay>(w, zv, zold);
                else if (!kZFlat)
                    V::ZNext(w.zi);
            }
            // A group whose every pixel fails the depth test changes
            // nothing: only the ramps move on (a scene's passes over what is
            // drawn already fail whole groups most of the time).
            if ((f.zRead || f.date) && V::Mask(w.live) == 0)
            {
                if (ramps)
                    StepRamps();
            }
            else
                Group<kWay>(w, zv, zold, dv);
            Next<kWay>(w, x);
        }
    }

    // The group's frame words, as they come in by kWay.
    template <int kWay> GS_INLINE I Frame(const Walk& w) const
    {
        if constexpr (kWay != 0)
            return V::template LoadRow<kWay == 2>(FrameLine<kWay>(w));
        else
            return V::LoadPairs(w.fp, w.ft);
    }

    // The lines kAhead groups on are fetched now: a row's groups lie in
    // different blocks, which the processor does not foresee, and most of a
    // group's time went to waiting for them (a prefetch changes no byte).
    template <int kWay> GS_INLINE void Prefetch(const Walk& w, int x) const
    {
        if (const unsigned ax = static_cast<unsigned>(x + kAhead * N); ax < static_cast<unsigned>(w.xe))
        {
            const unsigned  i  = ax & fb.pwMask;
            const bool      on = ((ax ^ static_cast<unsigned>(x)) >> fb.pwShift) != 0;
            const uint32_t* pg = on ? w.fp + fb.unitsPerPage : w.fp;
            _mm_prefetch(reinterpret_cast<const char*>(pg + w.fTable[i]), _MM_HINT_T0);
            if constexpr (kWay != 0)
            {
                if (f.depth)
                    _mm_prefetch(reinterpret_cast<const char*>(pg + zUnits + w.fTable[i + zEntries]), _MM_HINT_T0);
            }
            else if (f.depth)
            {
                const unsigned  j   = ax & zb.pwMask;
                const bool      zOn = ((ax ^ static_cast<unsigned>(x)) >> zb.pwShift) != 0;
                const uint32_t* zq  = zOn ? w.zp + zb.unitsPerPage : w.zp;
                _mm_prefetch(reinterpret_cast<const char*>(zq + w.zTable[j]), _MM_HINT_T0);
            }
        }
        if constexpr (kWay != 0)
        {
            // And the next row pair's line at this group, which the
            // primitive's next rows mostly read.
            const uint32_t* const np = w.fp + w.nStep;
            _mm_prefetch(reinterpret_cast<const char*>(np + w.ft[w.nEntries]), _MM_HINT_T0);
            if (f.depth)
                _mm_prefetch(reinterpret_cast<const char*>(np + zUnits + w.ft[w.nEntries + zEntries]), _MM_HINT_T0);
        }
    }

    // The group's depths, those stored, and the depth test on its live lanes.
    template <int kWay> GS_INLINE void Depth(Walk& w, I& zv, I& zold) const
    {
        if (kZFlat)
            zv = w.zRow;
        else
        {
            zv = w.zFits ? V::DepthIn(w.zi, w.z0, dz) : V::Depth(w.zi, w.z0, dz, zmax, p.zWide);
            V::ZNext(w.zi);
        }
        if constexpr (kWay != 0)
            zold = V::template LoadRow<kWay == 2>(ZLine<kWay>(w));
        else
            zold = V::LoadPairs(w.zp, w.zt);
        w.live = DepthTest(zv, zold, w.live);
    }

    // The live lanes that pass the depth test.
    template <class U = V>
    GS_INLINE typename U::I DepthTest(const typename U::I& zv, const typename U::I& zold,
                                      const typename U::I& live) const
    {
        if (!f.zRead)
            return live;
        // (Only 24-bit depths have bits to leave.)
        const typename U::I top = Wide<U>(sign, 0x80000000u);
        const typename U::I old = U::Xor(f.zTop ? U::And(zold, U::Set(p.zLow)) : zold, top);
        const typename U::I zx  = U::Xor(zv, top);
        return f.zGe ? U::AndNot(U::Gt32(old, zx), live) : U::And(U::Gt32(zx, old), live);
    }

    // The half line of the group's frame and depth words (odd rows take the
    // upper word pair of each four).
    template <int kWay> GS_INLINE uint32_t* FrameLine(const Walk& w) const
    {
        return w.fp + *w.ft - (kWay == 2 ? 2 : 0);
    }
    template <int kWay> GS_INLINE uint32_t* ZLine(const Walk& w) const
    {
        return w.fp + zUnits + w.ft[zEntries] - (kWay == 2 ? 2 : 0);
    }

    GS_INLINE void StepRamps()
    {
        r = V::Add32(r, sr);
        g = V::Add32(g, sg);
        b = V::Add32(b, sb);
        a = V::Add32(a, sa);
    }

    // A group with a live lane: colour, tests, blend and the writes (live
    // has the destination alpha test's lanes already, and dv is the frame's
    // words where there is that test).
    template <int kWay> GS_INLINE void Group(Walk& w, I zv, I zold, I dv)
    {
        I mFb = w.live, mZ = f.zWrite ? w.live : zero, mKeep = zero;
        I rb, ga;
        Colour(w.t, rb, ga);
        if (f.ate && kRowWork == 0)
            AlphaTest(ga, mFb, mZ, mKeep);
        if (!f.date && (kWay != 0 || f.needDst))
            dv = Frame<kWay>(w);
        I c8 = zero;
        if constexpr (kRowWork != 0)
            c8 = fc.c8;
        const I px = Pixels(dv, rb, ga, c8);
        if constexpr (kWay != 0)
            StoreLines<kWay>(w, px, dv, zv, zold, mFb, mZ, mKeep);
        else
            StorePairs(w, px, dv, zv, zold, mFb, mZ, mKeep);
    }

    // The shaded colour (ramps move on) through the texture function.
    GS_INLINE void Colour(const uint32_t* t, I& rb, I& ga)
    {
        rb = rbFlat;
        ga = gaFlat;
        if (ramps)
        {
            PairChannels<V>(r, b, rb);
            PairChannels<V>(g, a, ga);
            StepRamps();
        }
        if (f.tme && !texFlat)
            Texture(V::LoadTexels(t), rb, ga);
    }

    // The texture function of texels tx over the shaded colour.
    template <class U = V> GS_INLINE void Texture(const typename U::I& tx, typename U::I& rb, typename U::I& ga) const
    {
        using UI     = typename U::I;
        const UI trb = U::And(tx, Wide<U>(lo8, 0x00FF00FF)), tga = U::Srl16(tx, 8);
        const UI gl = Wide<U>(gLane, 0xFFFF), top = Wide<U>(w255, Halves(255, 255));
        if (f.decal)
        {
            rb = trb;
            ga = f.tcc ? tga : U::Or(U::And(tga, gl), U::And(ga, Wide<U>(aLane, 0xFFFF0000u)));
            return;
        }
        const UI af = U::SpreadAlpha(ga); // the shaded alpha
        // (The texel's alpha alone when it modulates.)
        const UI mul = f.modA ? tga : U::Or(U::And(tga, U::Set(p.mulSel)), U::Set(p.mulConst));
        rb           = U::Srl16(U::Mullo16(rb, trb), 7);
        ga           = U::Srl16(U::Mullo16(ga, mul), 7);
        if (f.highlight)
        {
            rb = U::Add16(rb, af);
            ga = U::Add16(ga, U::Or(U::And(af, gl), U::And(tga, U::Set(p.addAlpha))));
        }
        rb = U::Min16(rb, top);
        ga = U::Min16(ga, top);
    }

    template <class U = V>
    GS_INLINE void AlphaTest(const typename U::I& ga, typename U::I& mFb, typename U::I& mZ, typename U::I& mKeep) const
    {
        const typename U::I hit  = f.alphaEq ? U::Eq16(ga, U::Set(p.aK)) : U::Gt16(ga, U::Set(p.aK));
        const typename U::I pass = U::Sra32(U::Xor(hit, U::Set(p.aInvert)), 16);
        if (f.fail)
        {
            mFb = U::And(mFb, U::Or(pass, U::Set(p.failFb)));
            mZ  = U::And(mZ, U::Or(pass, U::Set(p.failZ)));
        }
        else
        {
            mFb = U::And(mFb, pass);
            mZ  = U::And(mZ, pass);
        }
        if (f.keepA)
            mKeep = U::AndNot(pass, U::Set(0xFF000000u));
    }

    // Blend with the frame's dv, dither, clamp and pack (rowC8: the blend's
    // factor of rows whose alpha is one along each, see RowFactor).
    template <class U = V>
    GS_INLINE typename U::I Pixels(const typename U::I& dv, const typename U::I& srb, const typename U::I& sga,
                                   const typename U::I& rowC8) const
    {
        using UI    = typename U::I;
        UI       rb = srb, ga = sga;
        const UI z = Wide<U>(zero, 0), top = Wide<U>(w255, Halves(255, 255)), gl = Wide<U>(gLane, 0xFFFF);
        if (f.abe)
        {
            const UI drb = U::And(dv, Wide<U>(lo8, 0x00FF00FF)), dga = U::Srl16(dv, 8);
            const UI as = U::SpreadAlpha(ga);
            const UI c8 = f.byAs ? (RowFactored() ? rowC8 : U::Sll16(as, 3))
                                 : (f.byAd ? U::Sll16(U::SpreadAlpha(dga), 3) : U::Set(p.fix8));
            UI       vrb, vga;
            if (f.overDst)
            {
                // (Cs - Cd) * C + Cd; the alpha lanes keep the source alpha.
                vrb = U::Add16(U::Mulhi16(U::Sll16(U::Sub16(rb, drb), 6), c8), drb);
                vga = U::Add16(U::Mulhi16(U::Sll16(U::And(U::Sub16(ga, dga), gl), 6), c8), U::GreenAlpha(dga, ga));
            }
            else
            {
                BlendPair<U>(rb, drb, c8, U::Set(p.ksRb), U::Set(p.kdRb), U::Set(p.msRb), U::Set(p.mdRb), vrb);
                BlendPair<U>(ga, dga, c8, U::Set(p.ksGa), U::Set(p.kdGa), U::Set(p.msGa), U::Set(p.mdGa), vga);
            }
            if (f.pabe)
            {
                const UI keep = U::Gt16(U::Set(Halves(0x80, 0x80)), as);
                rb            = U::Or(U::And(keep, rb), U::AndNot(keep, vrb));
                ga            = U::Or(U::And(keep, ga), U::AndNot(keep, vga));
            }
            else
            {
                rb = vrb;
                ga = vga;
            }
        }
        if (f.abe || f.dthe)
        {
            // (Only single rows take dither: see pairs.)
            if constexpr (std::is_same_v<U, V>)
            {
                if (f.dthe)
                {
                    rb = U::Add16(rb, dmRb);
                    ga = U::Add16(ga, dmGa);
                }
            }
            if (f.colclamp)
            {
                rb = U::Min16(U::Max16(rb, z), top);
                ga = U::Min16(U::Max16(ga, z), top);
            }
            else
            {
                rb = U::And(rb, top);
                ga = U::And(ga, top);
            }
        }
        const UI px = U::Or(rb, U::Sll16(ga, 8));
        return f.fba ? U::Or(px, U::Set(p.fba)) : px;
    }

    // Frame bits the mask and a failed alpha test keep from dv.
    template <class U = V>
    GS_INLINE typename U::I Kept(const typename U::I& px, const typename U::I& dv, const typename U::I& mKeep) const
    {
        if (!f.keepA && !f.masked)
            return px;
        const typename U::I keep = f.masked ? U::Or(mKeep, U::Set(p.fbKeep)) : mKeep;
        return U::Or(U::And(keep, dv), U::AndNot(keep, px));
    }

    // Whole half lines go back, dead lanes as they were: no branch on which
    // lanes live, which the ends of rows would mispredict.
    template <int kWay> GS_INLINE void StoreLines(const Walk& w, I px, I dv, I zv, I zold, I mFb, I mZ, I mKeep) const
    {
        V::template StoreRow<kWay == 2>(FrameLine<kWay>(w), V::Select(mFb, Kept(px, dv, mKeep), dv));
        if (f.zWrite)
        {
            const I zn = f.zTop ? V::Or(V::And(zold, V::Set(p.zTop)), zv) : zv;
            V::template StoreRow<kWay == 2>(ZLine<kWay>(w), V::Select(mZ, zn, zold));
        }
    }

    // Word pairs go back where a lane is written, merged with what was
    // stored unless every lane is.
    GS_INLINE void StorePairs(const Walk& w, I px, I dv, I zv, I zold, I mFb, I mZ, I mKeep) const
    {
        constexpr int kAll = (1 << N) - 1;
        if (const int fbBits = V::Mask(mFb))
        {
            if (!f.needDst && fbBits != kAll)
                dv = V::LoadPairs(w.fp, w.ft);
            px = Kept(px, dv, mKeep);
            px = fbBits == kAll ? px : V::Or(V::And(mFb, px), V::AndNot(mFb, dv));
            V::StorePairs(w.fp, w.ft, px);
        }
        if (!f.zWrite)
            return;
        if (const int zBits = V::Mask(mZ))
        {
            I zn = f.zTop ? V::Or(V::And(zold, V::Set(p.zTop)), zv) : zv;
            zn   = zBits == kAll ? zn : V::Or(V::And(mZ, zn), V::AndNot(mZ, zold));
            V::StorePairs(w.zp, w.zt, zn);
        }
    }

    // On to the next group: its live lanes and its place in each buffer.
    template <int kWay> GS_INLINE void Next(Walk& w, int x) const
    {
        w.live = x + N == w.xa + w.lastAt ? V::Gt32(V::Set(static_cast<uint32_t>(w.xe - x - N)), lanes) : V::Set(~0u);
        const unsigned next = static_cast<unsigned>(x + N);
        w.ft += N;
        if constexpr (kWay == 0)
            w.zt += N;
        if ((next & fb.pwMask) == 0)
        {
            w.fp += fb.unitsPerPage;
            w.ft = w.fTable;
        }
        if (kWay == 0 && (next & zb.pwMask) == 0 && f.depth)
        {
            w.zp += zb.unitsPerPage;
            w.zt = w.zTable;
        }
    }
};

// The glows' spans of rows whose alpha is one along each, apart from the
// others: inlined into one function, the three spans were compiled worse
// (by a fifth more instructions).
template <class K, bool kZFlat, int kRowWork>
__attribute__((noinline)) void GlowRows4(const Setup& d, const SpanIn& in, const RowSpan* rows, int count,
                                         const uint32_t* tex)
{
    PairedSpan<V4, K, kZFlat, kRowWork>(d, in).Run(rows, count, tex);
}
template <class K, bool kZFlat, int kRowWork>
GS_AVX2 __attribute__((noinline)) void GlowRows8(const Setup& d, const SpanIn& in, const RowSpan* rows, int count,
                                                 const uint32_t* tex)
{
    PairedSpan<V8, K, kZFlat, kRowWork>(d, in).Run(rows, count, tex);
}

template <class K, bool kZFlat, int kRowWork>
GS_AVX512 __attribute__((noinline)) void GlowRows8x(const Setup& d, const SpanIn& in, const RowSpan* rows, int count,
                                                    const uint32_t* tex)
{
    PairedSpan<V8x, K, kZFlat, kRowWork>(d, in).Run(rows, count, tex);
}

template <class V, class K, bool kZFlat>
GS_INLINE void PairedRows(const Setup& d, const SpanIn& in, const RowSpan* rows, int count, const uint32_t* tex)
{
    if constexpr (PairedSpan<V, K, kZFlat>::kGlows)
    {
        if (const int work = PairedSpan<V, K, kZFlat>::RowWork(d, in))
        {
            if constexpr (std::is_same_v<V, V8x>)
                return work == 2 ? GlowRows8x<K, kZFlat, 2>(d, in, rows, count, tex)
                                 : GlowRows8x<K, kZFlat, 1>(d, in, rows, count, tex);
            else if constexpr (V::kLines)
                return work == 2 ? GlowRows8<K, kZFlat, 2>(d, in, rows, count, tex)
                                 : GlowRows8<K, kZFlat, 1>(d, in, rows, count, tex);
            else
                return work == 2 ? GlowRows4<K, kZFlat, 2>(d, in, rows, count, tex)
                                 : GlowRows4<K, kZFlat, 1>(d, in, rows, count, tex);
        }
    }
    PairedSpan<V, K, kZFlat>(d, in).Run(rows, count, tex);
}

// The flags a form fixes (kKnown) and those of them set (kSet).
template <uint32_t kKnownBits, uint32_t kSetBits> struct Fixed
{
    static constexpr uint32_t kKnown = kKnownBits, kSet = kSetBits;
};
constexpr uint32_t kAllFlags            = (kPfDate << 1) - 1;
constexpr uint32_t kOverDst             = kPfAbe | kPfOverDst | kPfByAs | kPfNeedDst | kPfColclamp;
constexpr uint32_t kTexMod              = kPfTex | kPfModA;
constexpr uint32_t kGlow                = kTexMod | kPfAte | kOverDst;
constexpr uint32_t kUsual               = kTexMod | kPfZRead | kPfZGe | kPfZWrite | kPfAte | kOverDst;
constexpr uint32_t kFrameOps            = kPfMasked | kPfDate | kPfFba;
template <uint32_t kBits> using Exactly = Fixed<kAllFlags, kBits>;

// By Form.
using FormAny       = Fixed<0, 0>;
using FormFull      = Fixed<kPfTex | kPfZRead | kPfZWrite | kPfAte | kPfAbe | kPfNeedDst | kPfDecal | kPfHighlight |
                           kPfAlphaEq | kPfKeepA | kPfByAs | kPfByAd | kPfPabe | kPfColclamp | kPfMasked | kPfDate,
                       kPfTex | kPfZRead | kPfZWrite | kPfAte | kPfAbe | kPfNeedDst | kPfByAs | kPfColclamp>;
using FormPlain     = Fixed<kPfTex | kPfZRead | kPfZWrite | kPfAte | kPfAbe | kPfNeedDst | kPfMasked | kPfDate, kPfTex>;
using FormAlphaFill = Exactly<kPfNeedDst | kPfMasked>;
using FormGlow      = Exactly<kGlow>;
using FormGlowMasked     = Exactly<kGlow | kPfMasked | kPfDate>;
using FormDecal          = Exactly<kPfTex | kPfDecal | kPfTcc | kPfZRead | kPfZGe | kOverDst>;
using FormDepthFill      = Exactly<kPfZWrite | kPfNeedDst | kFrameOps>;
using FormDepthOnly      = Exactly<kPfZWrite | kPfNeedDst | kPfMasked | kPfDate>;
using FormFullMasked     = Exactly<kUsual | kFrameOps>;
using FormUsual          = Exactly<kUsual>;
using FormOver           = Exactly<kTexMod | kPfZRead | kPfZGe | kOverDst>;
using FormOverRgb        = Exactly<kPfTex | kOverDst>;
using FormShadedGlow     = Exactly<kPfAte | kOverDst>;
using FormDepthTexture   = Exactly<kTexMod | kPfZRead | kPfZGe>;
using FormFixBlend       = Exactly<kPfTex | kPfAbe | kPfNeedDst | kPfColclamp>;
using FormDepthBlend     = Exactly<kTexMod | kPfZRead | kPfZGe | kPfAbe | kPfByAs | kPfNeedDst | kPfColclamp>;
using FormMaskedTexture  = Exactly<kTexMod | kPfNeedDst | kFrameOps>;
using FormTexDepth       = Exactly<kTexMod | kPfZRead | kPfZGe | kPfZWrite>;
using FormTexDepthTested = Exactly<kTexMod | kPfZRead | kPfZGe | kPfZWrite | kPfAte>;
using FormUsualOpaque    = Exactly<kUsual & ~kPfAte>;
using FormGlowRgb        = Exactly<kGlow & ~kPfModA>;
using FormTexRgb         = Exactly<kPfTex>;
using FormTexModulated   = Exactly<kTexMod>;
using FormTexZWrite      = Exactly<kPfTex | kPfZWrite>;
using FormUsualFba       = Exactly<kUsual | kPfFba>;

// Every form, in Form's order: X(F, Z, K) for each.
// clang-format off
#define GS_ALL_FORMS(X, F, Z) \
    X(F, Z, FormAny) \
    X(F, Z, FormFull) \
    X(F, Z, FormPlain) \
    X(F, Z, FormAlphaFill) \
    X(F, Z, FormGlow) \
    X(F, Z, FormGlowMasked) \
    X(F, Z, FormDecal) \
    X(F, Z, FormDepthFill) \
    X(F, Z, FormDepthOnly) \
    X(F, Z, FormFullMasked) \
    X(F, Z, FormUsual) \
    X(F, Z, FormOver) \
    X(F, Z, FormOverRgb) \
    X(F, Z, FormShadedGlow) \
    X(F, Z, FormDepthTexture) \
    X(F, Z, FormFixBlend) \
    X(F, Z, FormDepthBlend) \
    X(F, Z, FormMaskedTexture) \
    X(F, Z, FormTexDepth) \
    X(F, Z, FormTexDepthTested) \
    X(F, Z, FormUsualOpaque) \
    X(F, Z, FormGlowRgb) \
    X(F, Z, FormTexRgb) \
    X(F, Z, FormTexModulated) \
    X(F, Z, FormTexZWrite) \
    X(F, Z, FormUsualFba)
// clang-format on
#define GS_KNOWN(F, Z, K) K::kKnown,
#define GS_SET(F, Z, K) K::kSet,
constexpr uint32_t kFormKnown[] = {GS_ALL_FORMS(GS_KNOWN, , )}, kFormSet[] = {GS_ALL_FORMS(GS_SET, , )};
static_assert(sizeof(kFormKnown) == sizeof(uint32_t) * kForms, "a form each");
#undef GS_KNOWN
#undef GS_SET

template <class K, bool kZFlat>
void Paired(const Setup& d, const SpanIn& in, const RowSpan* rows, int count, const uint32_t* tex)
{
    PairedRows<V4, K, kZFlat>(d, in, rows, count, tex);
}

#if defined(__clang__)
// clang wants every function that handles the eight-lane values compiled for
// AVX2, and the span template is shared with the four-lane form: clang builds
// (the fuzz targets) draw these spans with the SSE2 form.
template <class K, bool kZFlat>
void PairedAvx2(const Setup& d, const SpanIn& in, const RowSpan* rows, int count, const uint32_t* tex)
{
    PairedRows<V4, K, kZFlat>(d, in, rows, count, tex);
}
template <class K, bool kZFlat>
void PairedAvx512(const Setup& d, const SpanIn& in, const RowSpan* rows, int count, const uint32_t* tex)
{
    PairedRows<V4, K, kZFlat>(d, in, rows, count, tex);
}
#else
template <class K, bool kZFlat>
GS_AVX2 void PairedAvx2(const Setup& d, const SpanIn& in, const RowSpan* rows, int count, const uint32_t* tex)
{
    PairedRows<V8, K, kZFlat>(d, in, rows, count, tex);
}
template <class K, bool kZFlat>
GS_AVX512 void PairedAvx512(const Setup& d, const SpanIn& in, const RowSpan* rows, int count, const uint32_t* tex)
{
    PairedRows<V8x, K, kZFlat>(d, in, rows, count, tex);
}
#endif

// Forms without depth are compiled once, for a flat depth.
template <class K>
constexpr bool kDepthless = (K::kKnown & (kPfZRead | kPfZWrite)) == (kPfZRead | kPfZWrite) &&
                            (K::kSet & (kPfZRead | kPfZWrite)) == 0;
#define GS_FORM(F, Z, K) F<K, (Z) || kDepthless<K>>,
constexpr PairedFn kPaired[3][2][kForms] = {
    {{GS_ALL_FORMS(GS_FORM, Paired, false)}, {GS_ALL_FORMS(GS_FORM, Paired, true)}},
    {{GS_ALL_FORMS(GS_FORM, PairedAvx2, false)}, {GS_ALL_FORMS(GS_FORM, PairedAvx2, true)}},
    {{GS_ALL_FORMS(GS_FORM, PairedAvx512, false)}, {GS_ALL_FORMS(GS_FORM, PairedAvx512, true)}},
};
#undef GS_FORM
#undef GS_ALL_FORMS

void ChooseForm(const Setup& d, PairConsts& p)
{
    uint32_t f = 0;
    if (d.tme)
    {
        f |= kPfTex;
        if (d.tex.tfx == 1)
            f |= kPfDecal | (d.tex.tcc ? kPfTcc : 0u);
        else
            f |= (d.tex.tfx >= 2 ? kPfHighlight : 0u) | (p.mulSel == ~0u ? kPfModA : 0u);
    }
    if (d.zRead)
        f |= kPfZRead | (d.ztst == 2 ? kPfZGe : 0u);
    if (d.zWrite)
        f |= kPfZWrite;
    if ((d.zRead || d.zWrite) && p.zTop)
        f |= kPfZTop;
    if (d.ate)
        f |= kPfAte | (p.alphaEq ? kPfAlphaEq : 0u) | ((p.failFb | p.failZ) ? kPfFail : 0u) | (p.keepA ? kPfKeepA : 0u);
    if (d.abe)
        f |= kPfAbe | (p.overDst ? kPfOverDst : 0u) | (d.bc == 0 ? kPfByAs : 0u) | (d.bc == 1 ? kPfByAd : 0u) |
             (d.pabe ? kPfPabe : 0u);
    if (d.dthe)
        f |= kPfDthe;
    if ((d.abe || d.dthe) && d.colclamp)
        f |= kPfColclamp;
    if (d.needDst)
        f |= kPfNeedDst;
    if (p.fba)
        f |= kPfFba;
    if (p.fbKeep)
        f |= kPfMasked;
    if (d.date)
        f |= kPfDate;
    p.flags = f;
    // The few states a frame takes come back set-up after set-up: the forms
    // last found, by their flags (set-ups are made on the calling thread).
    static uint32_t known[16];
    static Form     answer[16];
    const unsigned  slot = (f * 0x9E3779B1u) >> 28;
    if (known[slot] == f + 1)
    {
        p.form = answer[slot];
        return;
    }
    // The form that fixes every flag of the state, else the first that fixes some.
    p.form = Form::Any;
    for (int k = 1; k < kForms; ++k)
        if ((f & kFormKnown[k]) == kFormSet[k])
        {
            p.form = static_cast<Form>(k);
            if (kFormKnown[k] == kAllFlags)
                break;
        }
    known[slot]  = f + 1;
    answer[slot] = p.form;
}

#undef GS_INLINE
#undef GS_AVX512
#undef GS_AVX2

} // namespace vec

} // namespace gs
