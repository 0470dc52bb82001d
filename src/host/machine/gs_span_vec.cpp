// The span steps four pixels at a time (SSE2), and the one-pass span of
// primitives whose buffers are apart.
#include "host/machine/gs_raster.h"
#include "host/machine/gs_span_steps.h"

#include <immintrin.h>

namespace gs
{

// The same steps four pixels at a time (SSE2). Each gives exactly its
// scalar step's result; the arrays are padded, so the last group may run past
// n. Not file-local: in an anonymous namespace GCC allocated the
// common-state span's registers worse (2-4% more instructions).
namespace vec
{

// Loads and stores here are the aligned kind and fault on an address that is not a multiple of 16.
// Arrays must start on such an address and be stepped through by whole groups of four.
inline __m128i Ld(const int32_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Ld(const uint32_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
inline void    St(int32_t* p, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
inline void    St(uint32_t* p, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }

// Any int32 lanes clamped to 0..255.
inline __m128i Sat255(__m128i x)
{
    // SSE2 has minimum and maximum for signed 16-bit lanes but not for 32-bit ones, so the lanes
    // are narrowed first. The pack saturates rather than truncates: 70000 becomes 32767 and then
    // 255, -70000 becomes -32768 and then 0. Interleaving with zero widens the low four back to 32
    // bits.
    const __m128i z = _mm_setzero_si128();
    __m128i       s = _mm_packs_epi32(x, x);
    s               = _mm_min_epi16(_mm_max_epi16(s, z), _mm_set1_epi16(255));
    return _mm_unpacklo_epi16(s, z);
}

// a * b for lanes with a in 16 signed bits and b in 0..32767.
inline __m128i Mul(__m128i a, __m128i b) { return _mm_madd_epi16(a, b); }

// Works bit by bit, so the mask may cover whole lanes, as in Blend4, or just some bits of a lane,
// as the frame mask does in WriteGroup.
inline __m128i Select(__m128i mask, __m128i a, __m128i b) // mask ? a : b
{
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// Lanes v, v + dv, v + 2dv, v + 3dv, wrapping like the scalar steps.
inline __m128i Ramp(int32_t v, int32_t dv)
{
    // The sums are made unsigned because signed overflow is undefined in C++, while the vector
    // additions that carry the ramp on wrap.
    const uint32_t u = static_cast<uint32_t>(v), d = static_cast<uint32_t>(dv);
    return _mm_setr_epi32(static_cast<int32_t>(u), static_cast<int32_t>(u + d), static_cast<int32_t>(u + 2 * d),
                          static_cast<int32_t>(u + 3 * d));
}

void Shade(const Setup& d, const SpanIn& in, Scratch& w, int n)
{
    // Without iip the span has one colour, so the 16.16 start values are clamped once and the
    // deltas are not read.
    if (!d.iip)
    {
        const __m128i r = _mm_set1_epi32(Clamp255(in.r >> 16)), g = _mm_set1_epi32(Clamp255(in.g >> 16)),
                      b = _mm_set1_epi32(Clamp255(in.b >> 16)), a = _mm_set1_epi32(Clamp255(in.a >> 16));
        for (int i = 0; i < n; i += 4)
        {
            St(w.R + i, r);
            St(w.G + i, g);
            St(w.B + i, b);
            St(w.A + i, a);
        }
        return;
    }
    // Each vector holds four neighbouring pixels, so a group advances by four deltas. With in.r at
    // 16.0 (0x100000) and in.dr at 0.5 (0x8000), the first group stores 16, 16, 17, 17 and the
    // second starts at 18.
    __m128i       r = Ramp(in.r, in.dr), g = Ramp(in.g, in.dg), b = Ramp(in.b, in.db), a = Ramp(in.a, in.da);
    const __m128i sr = _mm_set1_epi32(static_cast<int32_t>(4u * static_cast<uint32_t>(in.dr)));
    const __m128i sg = _mm_set1_epi32(static_cast<int32_t>(4u * static_cast<uint32_t>(in.dg)));
    const __m128i sb = _mm_set1_epi32(static_cast<int32_t>(4u * static_cast<uint32_t>(in.db)));
    const __m128i sa = _mm_set1_epi32(static_cast<int32_t>(4u * static_cast<uint32_t>(in.da)));
    for (int i = 0; i < n; i += 4)
    {
        // Only the stored copy is clamped. The ramp itself keeps its full value, so a channel that
        // starts below 0 or passes 255 comes back into range at the right pixel.
        St(w.R + i, Sat255(_mm_srai_epi32(r, 16)));
        St(w.G + i, Sat255(_mm_srai_epi32(g, 16)));
        St(w.B + i, Sat255(_mm_srai_epi32(b, 16)));
        St(w.A + i, Sat255(_mm_srai_epi32(a, 16)));
        r = _mm_add_epi32(r, sr);
        g = _mm_add_epi32(g, sg);
        b = _mm_add_epi32(b, sb);
        a = _mm_add_epi32(a, sa);
    }
}

// The texture function on four pixels' colours, given their texels.
inline void TexFunction4(unsigned tfx, bool tcc, __m128i t, __m128i& r, __m128i& g, __m128i& b, __m128i& a)
{
    const __m128i m255 = _mm_set1_epi32(255);
    const __m128i tr = _mm_and_si128(t, m255), tg = _mm_and_si128(_mm_srli_epi32(t, 8), m255),
                  tb = _mm_and_si128(_mm_srli_epi32(t, 16), m255), ta = _mm_srli_epi32(t, 24);
    // The shaded alpha, which the colour sums below and the alpha result both need.
    const __m128i af = a;
    // The texel replaces the colour outright. Its channels are already bytes, so nothing needs
    // clamping, and without tcc the shaded alpha stays.
    if (tfx == 1)
    {
        r = tr;
        g = tg;
        b = tb;
        if (tcc)
            a = ta;
        return;
    }
    // A factor of 128 stands for one: 128 * t >> 7 gives t back. Larger factors brighten, up to
    // 255 * 255 >> 7 = 508, which is why the result is clamped further down.
    r = _mm_srai_epi32(Mul(r, tr), 7);
    g = _mm_srai_epi32(Mul(g, tg), 7);
    b = _mm_srai_epi32(Mul(b, tb), 7);
    // Modes other than 0 and 1 add the shaded alpha to the product. The sum is clamped just once,
    // after the addition; both terms are non-negative, and 508 + 255 still fits easily.
    if (tfx != 0)
    {
        r = _mm_add_epi32(r, af);
        g = _mm_add_epi32(g, af);
        b = _mm_add_epi32(b, af);
    }
    r = Sat255(r);
    g = Sat255(g);
    b = Sat255(b);
    // This comes last because the colours above use the shaded alpha. Mode 0 multiplies the
    // alphas, mode 2 adds them, and what remains takes the texel's alpha as it is.
    if (tcc)
        a = tfx == 0 ? Sat255(_mm_srai_epi32(Mul(af, ta), 7)) : (tfx == 2 ? Sat255(_mm_add_epi32(ta, af)) : ta);
}

// Works in place on the colours Shade left, with the texels in w.tex. It has to run before Write,
// whose Pack puts finished pixels over those texels.
void Combine(const Setup& d, Scratch& w, int n)
{
    for (int i = 0; i < n; i += 4)
    {
        __m128i r = Ld(w.R + i), g = Ld(w.G + i), b = Ld(w.B + i), a = Ld(w.A + i);
        TexFunction4(d.tex.tfx, d.tex.tcc, Ld(w.tex + i), r, g, b, a);
        St(w.R + i, r);
        St(w.G + i, g);
        St(w.B + i, b);
        St(w.A + i, a);
    }
}

void Fog(const Setup& d, const SpanIn& in, Scratch& w, int n)
{
    // The fog factor is 16.16 like the colours. Without iip it is constant, and the zero step in
    // sf lets the same loop serve both cases.
    __m128i       f  = d.iip ? Ramp(in.f, in.df) : _mm_set1_epi32(in.f);
    const __m128i sf = _mm_set1_epi32(d.iip ? static_cast<int32_t>(4u * static_cast<uint32_t>(in.df)) : 0);
    const __m128i fr = _mm_set1_epi32(d.fogr), fg = _mm_set1_epi32(d.fogg), fb = _mm_set1_epi32(d.fogb);
    const __m128i m255 = _mm_set1_epi32(255);
    for (int i = 0; i < n; i += 4, f = _mm_add_epi32(f, sf))
    {
        // The two weights add up to 255 but the sum is divided by 256, so full weight still loses
        // a little: a channel of 255 with fv = 255 gives 65025 >> 8 = 254. Alpha is left alone.
        const __m128i fv = Sat255(_mm_srai_epi32(f, 16)), nf = _mm_sub_epi32(m255, fv);
        St(w.R + i, _mm_srai_epi32(_mm_add_epi32(Mul(Ld(w.R + i), fv), Mul(fr, nf)), 8));
        St(w.G + i, _mm_srai_epi32(_mm_add_epi32(Mul(Ld(w.G + i), fv), Mul(fg, nf)), 8));
        St(w.B + i, _mm_srai_epi32(_mm_add_epi32(Mul(Ld(w.B + i), fv), Mul(fb, nf)), 8));
    }
}

// The alpha formula's constant weights: A - B and D as weights on Cs and Cd.
struct BlendWeights
{
    // ks and kd lie in -1..1. With ba = 0 and bb = 1 they are 1 and -1, which makes Cs - Cd; equal
    // selectors cancel to 0 and leave only the D term. ms and md are whole-lane masks, both clear
    // when bd is neither 0 nor 1, so that D then adds nothing.
    __m128i ks, kd, ms, md, fix;
    explicit BlendWeights(const Setup& d)
        : ks(_mm_set1_epi32((d.ba == 0) - (d.bb == 0))), kd(_mm_set1_epi32((d.ba == 1) - (d.bb == 1))),
          ms(_mm_set1_epi32(d.bd == 0 ? -1 : 0)), md(_mm_set1_epi32(d.bd == 1 ? -1 : 0)),
          fix(_mm_set1_epi32(static_cast<int32_t>(d.fix)))
    {
    }
};

// The alpha formula on four pixels' colours over their stored pixels dv.
inline void Blend4(Store fs, unsigned bc, bool pabe, const BlendWeights& k, __m128i as, __m128i dv, __m128i& r,
                   __m128i& g, __m128i& b)
{
    const __m128i m255 = _mm_set1_epi32(255), m31 = _mm_set1_epi32(31), half = _mm_set1_epi32(0x80);
    __m128i       cd[3], ad;
    if (fs == Store::Bits16)
    {
        // Five-bit channels move to the top of a byte with zeros below, so 31 becomes 248 and not
        // 255. The single alpha bit, bit 15, lands on bit 7 and reads as 0x80 or 0.
        cd[0] = _mm_slli_epi32(_mm_and_si128(dv, m31), 3);
        cd[1] = _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(dv, 5), m31), 3);
        cd[2] = _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(dv, 10), m31), 3);
        ad    = _mm_and_si128(_mm_srli_epi32(dv, 8), half);
    }
    else
    {
        cd[0] = _mm_and_si128(dv, m255);
        cd[1] = _mm_and_si128(_mm_srli_epi32(dv, 8), m255);
        cd[2] = _mm_and_si128(_mm_srli_epi32(dv, 16), m255);
        // A 24-bit pixel stores no alpha, so it counts as 0x80, which the shift by 7 below turns
        // into a factor of one.
        ad    = fs == Store::Bits24 ? half : _mm_srli_epi32(dv, 24);
    }
    // Whichever source is picked goes into Mul as its second operand, so it must lie in 0..32767.
    const __m128i c      = bc == 0 ? as : (bc == 1 ? ad : k.fix);
    // With pabe, pixels whose source alpha is below 0x80 keep their own colour unblended. The
    // formula still runs for them and its result is dropped by the Select below.
    const __m128i keep   = pabe ? _mm_cmplt_epi32(as, half) : _mm_setzero_si128();
    __m128i*      out[3] = {&r, &g, &b};
    for (int j = 0; j < 3; ++j)
    {
        // out points at the caller's registers, so the source channel is copied before its slot is
        // overwritten.
        const __m128i cs = *out[j];
        // Mul's operands swap roles here: the weight is the signed one and may be -1, while the
        // colour has a clear upper half, so the upper halves add nothing to the product.
        const __m128i x  = _mm_add_epi32(Mul(cs, k.ks), Mul(cd[j], k.kd));
        // The shift rounds down, also for negative products. With Cs = 100, Cd = 101, D = Cd and
        // an alpha of 64, -1 * 64 >> 7 is -1, and the result is 100.
        __m128i       v  = _mm_srai_epi32(Mul(x, c), 7);
        // The result is not clamped: with an alpha of 255 it can run from about -509 to 763. The
        // dither and clamp step has to follow before the channels can be packed.
        v                = _mm_add_epi32(v, _mm_add_epi32(_mm_and_si128(k.ms, cs), _mm_and_si128(k.md, cd[j])));
        *out[j]          = Select(keep, cs, v);
    }
}

inline void Blend4(const Setup& d, const BlendWeights& k, __m128i as, __m128i dv, __m128i& r, __m128i& g, __m128i& b)
{
    Blend4(d.frame.store, d.bc, d.pabe, k, as, dv, r, g, b);
}

// Needs w.dst to hold the stored pixels already, in the frame's own format. Alpha is read but not
// changed, so Pack still finds the shaded or textured one.
void Blend(const Setup& d, Scratch& w, int n)
{
    const BlendWeights k(d);
    for (int i = 0; i < n; i += 4)
    {
        __m128i r = Ld(w.R + i), g = Ld(w.G + i), b = Ld(w.B + i);
        Blend4(d, k, Ld(w.A + i), Ld(w.dst + i), r, g, b);
        St(w.R + i, r);
        St(w.G + i, g);
        St(w.B + i, b);
    }
}

void DitherClamp(const Setup& d, const SpanIn& in, Scratch& w, int n)
{
    __m128i dm = _mm_setzero_si128();
    if (d.dthe)
    {
        // The pattern repeats every four pixels, the width of a group, so one vector rotated to
        // start at in.x fits every group of the span.
        const int* row = d.dither[in.y & 3];
        dm             = _mm_setr_epi32(row[in.x & 3], row[(in.x + 1) & 3], row[(in.x + 2) & 3], row[(in.x + 3) & 3]);
    }
    const __m128i m255  = _mm_set1_epi32(255);
    int32_t*      ch[3] = {w.R, w.G, w.B};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < n; i += 4)
        {
            // This runs without dithering too, with dm at zero, because blended values still have
            // to be brought into a byte. With colclamp 260 becomes 255 and -1 becomes 0; without
            // it the low byte is kept, giving 4 and 255.
            const __m128i v = _mm_add_epi32(Ld(ch[k] + i), dm);
            St(ch[k] + i, d.colclamp ? Sat255(v) : _mm_and_si128(v, m255));
        }
}

// Packs the colours into w.tex as 32-bit pixels.
void Pack(const Setup& d, Scratch& w, int n)
{
    const __m128i fba = _mm_set1_epi32(static_cast<int32_t>(d.fba << 7));
    for (int i = 0; i < n; i += 4)
    {
        // The channels are joined without masking, so each must already lie in 0..255; a stray
        // higher bit would leak into the next channel. fba can only set the alpha's top bit.
        __m128i v = _mm_or_si128(Ld(w.R + i), _mm_slli_epi32(Ld(w.G + i), 8));
        v         = _mm_or_si128(v, _mm_slli_epi32(Ld(w.B + i), 16));
        v         = _mm_or_si128(v, _mm_slli_epi32(_mm_or_si128(Ld(w.A + i), fba), 24));
        St(w.tex + i, v);
    }
}

// WritePixels takes its pixels from w.tex, so packing has to come first.
void Write(const Setup& d, Scratch& w, int n)
{
    Pack(d, w, n);
    WritePixels(d, w, n);
}

// The lanes of a group of four as an array, and back.
struct alignas(16) Lanes
{
    uint32_t v[4];
    explicit Lanes(__m128i x) { _mm_store_si128(reinterpret_cast<__m128i*>(v), x); }
};

// The offsets count units of the stored format, 32-bit words or 16-bit halves, not bytes. All four
// are read whatever the masks say, so unused lanes need valid offsets as well.
inline __m128i GatherUnits(Store s, const uint32_t* off)
{
    const uint8_t* m = Mem();
    uint32_t       v[4];
    switch (s)
    {
    case Store::Bits32:
        for (int k = 0; k < 4; ++k)
            v[k] = reinterpret_cast<const uint32_t*>(m)[off[k]];
        break;
    case Store::Bits24:
        // The top byte of the word is not part of a 24-bit value and is cleared, so that
        // comparisons and blends do not see it.
        for (int k = 0; k < 4; ++k)
            v[k] = reinterpret_cast<const uint32_t*>(m)[off[k]] & 0xFFFFFF;
        break;
    case Store::Bits16:
        for (int k = 0; k < 4; ++k)
            v[k] = reinterpret_cast<const uint16_t*>(m)[off[k]];
        break;
    default:
        for (int k = 0; k < 4; ++k)
            v[k] = ReadUnit(s, off[k]);
        break;
    }
    return _mm_setr_epi32(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                          static_cast<int>(v[3]));
}

// Storage offsets of pixels x..x+3 of a row; one page base when they share a page.
inline void Offsets4(const Row& r, unsigned x, uint32_t* o)
{
    const unsigned c = x & r.pwMask;
    // The group crosses into another page when its last column passes pwMask. With a pwMask of 63,
    // x = 60 ends at column 63 and takes the quick path, while x = 62 would need column 65 and
    // looks up each pixel by itself.
    if (c + 3 > r.pwMask)
    {
        for (unsigned k = 0; k < 4; ++k)
            o[k] = r.At(x + k);
        return;
    }
    const uint32_t  page = r.base + (x >> r.pwShift) * r.unitsPerPage;
    const uint32_t* t    = r.table + c;
    // The mask is applied after the page base and the table entry are added, so an offset past the
    // end wraps round.
    for (unsigned k = 0; k < 4; ++k)
        o[k] = (page + t[k]) & r.mask;
}

inline __m128i AlphaPassV(unsigned atst, __m128i a, __m128i ref)
{
    switch (atst)
    {
    case 0:
        return _mm_setzero_si128();
    case 1:
        return _mm_set1_epi32(-1);
    case 2:
        return _mm_cmplt_epi32(a, ref);
    case 3:
        // SSE2 has no less-or-equal for integers, so it is built from two comparisons; the default
        // case likewise inverts equality. Each result is a whole lane of ones or zeros, as the
        // mask arithmetic in Fused needs.
        return _mm_or_si128(_mm_cmplt_epi32(a, ref), _mm_cmpeq_epi32(a, ref));
    case 4:
        return _mm_cmpeq_epi32(a, ref);
    case 5:
        return _mm_or_si128(_mm_cmpgt_epi32(a, ref), _mm_cmpeq_epi32(a, ref));
    case 6:
        return _mm_cmpgt_epi32(a, ref);
    default:
        return _mm_andnot_si128(_mm_cmpeq_epi32(a, ref), _mm_set1_epi32(-1));
    }
}

inline __m128i To16V(__m128i c)
{
    // Each colour loses its low three bits and alpha keeps just its top one. For 0x80FF8040, red
    // 0x40 gives 8, green 0x80 gives 16, blue 0xFF gives 31 and alpha gives 1, which pack to
    // 0xFE08.
    const __m128i m = _mm_set1_epi32(0x1F);
    __m128i       v = _mm_and_si128(_mm_srli_epi32(c, 3), m);
    v               = _mm_or_si128(v, _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(c, 11), m), 5));
    v               = _mm_or_si128(v, _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(c, 19), m), 10));
    return _mm_or_si128(v, _mm_slli_epi32(_mm_srli_epi32(c, 31), 15));
}

// A group's pixels px and depths zv where mFb and mZ say, the frame's
// words dv kept where mKeep and the frame mask say.
inline void WriteGroup(Store fs, Store zs, uint32_t fbmsk, const uint32_t* fo, const uint32_t* zo, __m128i px,
                       __m128i dv, __m128i zv, __m128i mFb, __m128i mZ, __m128i mKeep)
{
    uint8_t* const mem     = Mem();
    // The bits that mKeep protects are the alpha's place in the stored word: bit 15 for 16-bit
    // pixels, otherwise the top byte.
    const uint32_t keepTop = fs == Store::Bits16 ? 0x8000u : 0xFF000000u;
    const bool     plain32 = fs == Store::Bits32 && fbmsk == 0;
    // One bit per pixel, lane 0 lowest, taken from each lane's sign bit.
    const int      fbBits = _mm_movemask_ps(_mm_castsi128_ps(mFb)), zBits = _mm_movemask_ps(_mm_castsi128_ps(mZ));
    if (fbBits)
    {
        if (plain32)
        {
            // With no frame mask only the alpha can be kept. Where mKeep is set, dv must hold the
            // real frame words, or zeros would be written as alpha.
            const __m128i top = _mm_and_si128(mKeep, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
            const Lanes   v(Select(top, dv, px));
            uint32_t*     m32 = reinterpret_cast<uint32_t*>(mem);
            if (fbBits == 15)
                for (int k = 0; k < 4; ++k)
                    m32[fo[k]] = v.v[k];
            else
                for (int k = 0; k < 4; ++k)
                    if (fbBits & (1 << k))
                        m32[fo[k]] = v.v[k];
        }
        else
        {
            // The conversion has to precede the merge below, because dv and the mask are applied
            // to words in the stored format.
            if (fs == Store::Bits16)
                px = To16V(px);
            // A set bit keeps what the frame holds, a clear one takes the new pixel.
            const __m128i keep = _mm_or_si128(_mm_set1_epi32(static_cast<int>(fbmsk)),
                                              _mm_and_si128(mKeep, _mm_set1_epi32(static_cast<int>(keepTop))));
            const Lanes   v(Select(keep, dv, px));
            for (int k = 0; k < 4; ++k)
                if (fbBits & (1 << k))
                    WriteUnit(fs, fo[k], v.v[k]);
        }
    }
    // Depth has its own mask, since the alpha test can let one buffer be written and not the
    // other. Nothing is merged, so the old depth is not needed.
    if (zBits)
    {
        const Lanes v(zv);
        if (zs == Store::Bits32)
        {
            uint32_t* m32 = reinterpret_cast<uint32_t*>(mem);
            for (int k = 0; k < 4; ++k)
                if (zBits & (1 << k))
                    m32[zo[k]] = v.v[k];
        }
        else
            for (int k = 0; k < 4; ++k)
                if (zBits & (1 << k))
                    WriteUnit(zs, zo[k], v.v[k]);
    }
}

// Depth, shading, the texture function, fog, the tests, blend, dither,
// clamp and the writes in one pass, four pixels at a time, on the texels
// already in w.tex. Only for primitives whose buffers are apart: a group's
// reads then never see an earlier group's writes, so the result is the
// scalar steps' (which read the whole span before writing any of it).
// tex holds the span's texels from its index 0.
void Fused(const Setup& d, const SpanIn& in, const uint32_t* tex, int n)
{
    const Row      fr(d.frame, static_cast<unsigned>(in.y));
    const Row      zr(d.zbuf, static_cast<unsigned>(in.y));
    const Store    fs = d.frame.store, zs = d.zbuf.store;
    const unsigned bc   = d.bc;
    const bool     pabe = d.pabe;
    // Locals, so the compiler need not reload them after every store to memory.
    const bool           zRead = d.zRead, zWrite = d.zWrite, depth = zRead || zWrite, ge = d.ztst == 2;
    const bool           iip = d.iip, tme = d.tme, fge = d.fge, ate = d.ate, needDst = d.needDst, abe = d.abe;
    const bool           colclamp = d.colclamp;
    const unsigned       atst     = d.atst;
    const __m128i        m255     = _mm_set1_epi32(255);
    const __m128i        lane     = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i        sign     = _mm_set1_epi32(static_cast<int>(0x80000000u));
    const __m128i        ones     = _mm_set1_epi32(-1);
    // Flat spans get zero steps, so the loop adds them without testing iip.
    const uint32_t       step     = iip ? 4u : 0u;
    __m128i              r        = iip ? Ramp(in.r, in.dr) : _mm_set1_epi32(in.r);
    __m128i              g        = iip ? Ramp(in.g, in.dg) : _mm_set1_epi32(in.g);
    __m128i              b        = iip ? Ramp(in.b, in.db) : _mm_set1_epi32(in.b);
    __m128i              a        = iip ? Ramp(in.a, in.da) : _mm_set1_epi32(in.a);
    __m128i              f        = iip ? Ramp(in.f, in.df) : _mm_set1_epi32(in.f);
    const __m128i        sr       = _mm_set1_epi32(static_cast<int32_t>(step * static_cast<uint32_t>(in.dr)));
    const __m128i        sg       = _mm_set1_epi32(static_cast<int32_t>(step * static_cast<uint32_t>(in.dg)));
    const __m128i        sb       = _mm_set1_epi32(static_cast<int32_t>(step * static_cast<uint32_t>(in.db)));
    const __m128i        sa       = _mm_set1_epi32(static_cast<int32_t>(step * static_cast<uint32_t>(in.da)));
    const __m128i        sf       = _mm_set1_epi32(static_cast<int32_t>(step * static_cast<uint32_t>(in.df)));
    const __m128d        z0 = _mm_set1_pd(in.z), dz = _mm_set1_pd(in.dz), zmax = _mm_set1_pd(d.zmax);
    const bool           tcc  = d.tex.tcc;
    const unsigned       tfx  = d.tex.tfx;
    const __m128i        fogr = _mm_set1_epi32(d.fogr), fogg = _mm_set1_epi32(d.fogg), fogb = _mm_set1_epi32(d.fogb);
    const __m128i        aref     = _mm_set1_epi32(static_cast<int>(d.aref));
    // Indexed by afail, which must be 0..3: a pixel failing the alpha test writes nothing, the
    // frame only, depth only, or the frame with its old alpha kept.
    static const uint8_t kFail[4] = {0, kWriteFb, kWriteZ, kWriteFb | kKeepA};
    const uint8_t        fail     = kFail[d.afail];
    const __m128i        failFb   = (fail & kWriteFb) ? ones : _mm_setzero_si128();
    const __m128i        failZ    = (fail & kWriteZ) ? ones : _mm_setzero_si128();
    const __m128i        failKeep = (fail & kKeepA) ? ones : _mm_setzero_si128();
    const BlendWeights   weights(d);
    __m128i              dm = _mm_setzero_si128();
    if (d.dthe)
    {
        const int* row = d.dither[in.y & 3];
        dm             = _mm_setr_epi32(row[in.x & 3], row[(in.x + 1) & 3], row[(in.x + 2) & 3], row[(in.x + 3) & 3]);
    }
    const __m128i  fba     = _mm_set1_epi32(static_cast<int32_t>(d.fba << 7));
    // The destination alpha test looks at the alpha's top bit in the stored word. 24-bit frames
    // have none, so the test is off for them.
    const unsigned dateBit = fs == Store::Bits16 ? 15 : 31;
    const bool     date    = d.date && fs != Store::Bits24;
    const __m128i  datm    = _mm_set1_epi32(d.datm ? 1 : 0);
    const uint32_t fbmsk   = d.fbmsk;

    uint32_t fo[4] = {}, zo[4] = {};
    for (int i = 0; i < n; i += 4)
    {
        const unsigned x = static_cast<unsigned>(in.x + i);
        Offsets4(fr, x, fo);
        // Lanes past the span read its first pixel: past the buffer's width
        // they would land in other rows, which another thread may draw.
        for (int k = n - i; k < 4; ++k)
            fo[k] = fo[0];
        // Only lanes inside the span start out live. With n = 6 the second group has n - i = 2, so
        // lanes 0 and 1 are set, and the repeated offsets in the other two are never written
        // through.
        __m128i mFb = _mm_cmpgt_epi32(_mm_set1_epi32(n - i), lane), mZ, mKeep = _mm_setzero_si128();
        __m128i zv = _mm_setzero_si128();
        if (depth)
        {
            Offsets4(zr, x, zo);
            for (int k = n - i; k < 4; ++k)
                zo[k] = zo[0];
            // Each depth is computed from the pixel's index rather than by repeated addition, so
            // rounding errors do not build up along the span. The conversion uses the low two
            // lanes, giving i and i + 1 here and i + 2 and i + 3 below.
            const __m128d il = _mm_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(i), lane));
            const __m128d ih = _mm_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(i + 2), lane));
            zv               = DepthLanes(_mm_add_pd(z0, _mm_mul_pd(dz, il)), _mm_add_pd(z0, _mm_mul_pd(dz, ih)), zmax);
            if (zRead)
            {
                // SSE2 compares only signed integers. Flipping the top bit of both sides keeps
                // unsigned order, so 0x80000000 still ranks above 0x7FFFFFFF.
                const __m128i old = _mm_xor_si128(GatherUnits(zs, zo), sign), zx = _mm_xor_si128(zv, sign);
                const __m128i pass = ge ? _mm_andnot_si128(_mm_cmpgt_epi32(old, zx), ones) : _mm_cmpgt_epi32(zx, old);
                mFb                = _mm_and_si128(mFb, pass);
            }
        }
        // Copied after the depth test, which binds both buffers, and before the alpha test, which
        // may treat them differently.
        mZ = zWrite ? mFb : _mm_setzero_si128();

        __m128i cr = Sat255(_mm_srai_epi32(r, 16)), cg = Sat255(_mm_srai_epi32(g, 16)),
                cb = Sat255(_mm_srai_epi32(b, 16)), ca = Sat255(_mm_srai_epi32(a, 16));
        r = _mm_add_epi32(r, sr);
        g = _mm_add_epi32(g, sg);
        b = _mm_add_epi32(b, sb);
        a = _mm_add_epi32(a, sa);
        // The texels are loaded only when tme is set, and then in whole aligned groups, so tex
        // needs room up to the next multiple of four.
        if (tme)
            TexFunction4(tfx, tcc, Ld(tex + i), cr, cg, cb, ca);
        if (fge)
        {
            const __m128i fv = Sat255(_mm_srai_epi32(f, 16)), nf = _mm_sub_epi32(m255, fv);
            cr = _mm_srai_epi32(_mm_add_epi32(Mul(cr, fv), Mul(fogr, nf)), 8);
            cg = _mm_srai_epi32(_mm_add_epi32(Mul(cg, fv), Mul(fogg, nf)), 8);
            cb = _mm_srai_epi32(_mm_add_epi32(Mul(cb, fv), Mul(fogb, nf)), 8);
            f  = _mm_add_epi32(f, sf);
        }
        if (ate)
        {
            // Tests the alpha after texturing, before fba is applied. mKeep is set only in failing
            // lanes, so passing pixels write their new alpha.
            const __m128i pass = AlphaPassV(atst, ca, aref);
            mFb                = _mm_and_si128(mFb, _mm_or_si128(pass, failFb));
            mZ                 = _mm_and_si128(mZ, _mm_or_si128(pass, failZ));
            mKeep              = _mm_andnot_si128(pass, failKeep);
        }
        // The destination test, the blend and the masked writes all read dv, so needDst has to be
        // set when one of them depends on the frame; otherwise they would work on zeros.
        __m128i dv = _mm_setzero_si128();
        if (needDst)
            dv = GatherUnits(fs, fo);
        if (date)
        {
            const __m128i bit = _mm_and_si128(_mm_srli_epi32(dv, static_cast<int>(dateBit)), _mm_set1_epi32(1));
            const __m128i ok  = _mm_cmpeq_epi32(bit, datm);
            mFb               = _mm_and_si128(mFb, ok);
            mZ                = _mm_and_si128(mZ, ok);
            mKeep             = _mm_and_si128(mKeep, ok);
        }
        if (abe)
            Blend4(fs, bc, pabe, weights, ca, dv, cr, cg, cb);
        // Dither is added after the blend and before the clamp, as in the separate steps; dm is
        // zero when dithering is off.
        cr = _mm_add_epi32(cr, dm);
        cg = _mm_add_epi32(cg, dm);
        cb = _mm_add_epi32(cb, dm);
        if (colclamp)
        {
            cr = Sat255(cr);
            cg = Sat255(cg);
            cb = Sat255(cb);
        }
        else
        {
            cr = _mm_and_si128(cr, m255);
            cg = _mm_and_si128(cg, m255);
            cb = _mm_and_si128(cb, m255);
        }
        __m128i px = _mm_or_si128(cr, _mm_slli_epi32(cg, 8));
        px         = _mm_or_si128(px, _mm_slli_epi32(cb, 16));
        // fba joins the alpha only here, so neither the alpha test nor the blend sees the forced
        // bit.
        px         = _mm_or_si128(px, _mm_slli_epi32(_mm_or_si128(ca, fba), 24));

        // fo and zo may repeat an offset in dead lanes, and zo stays zero when depth is unused;
        // the masks are clear in both cases.
        WriteGroup(fs, zs, fbmsk, fo, zo, px, dv, zv, mFb, mZ, mKeep);
    }
}

} // namespace vec

} // namespace gs
