// The decoded-level sampler's vector kernel, written once against a set of
// lane steps: gs_texture.cpp includes this three times, with L the
// four-lane (SSE2), the eight-lane (AVX2) or the sixteen-lane (AVX-512)
// steps and GS_LANES_TARGET the matching target attribute. No include
// guard, on purpose.

// a + floor((b - a) * w / 256) in 16-bit lanes, which is the scalar Lerp's
// (a * (256 - w) + b * w) >> 8; w128 holds w * 128.
GS_LANES_TARGET GS_LANES_INLINE L::I Lerp16(L::I a, L::I b, L::I w128)
{
    const L::I d = L::Sub16(b, a);
    return L::Add16(a, L::MulHi16(L::Add16(d, d), w128));
}

// The same blend plus w, from a and b + 256 (w256 holds w * 256): the
// difference, 1..511, takes an unsigned product, whose high half
// (b - a + 256) * w >> 8 is the blend's step plus w, with no doubling.
template <class LL>
GS_LANES_TARGET GS_LANES_INLINE typename LL::I LerpUp(typename LL::I a, typename LL::I b, typename LL::I w256)
{
    return LL::Add16(a, LL::MulHiU16(LL::Sub16(b, a), w256));
}

// LerpUp's bilinear blend of texels biased by -256, 0, 0 and 256: the
// first row's blend comes out w - 256 high, the second's w high, so the
// blend of the rows is biased alike and the result comes out w + v - 256
// high, w + v in its low byte.
template <class LL>
GS_LANES_TARGET GS_LANES_INLINE typename LL::I BilinearUp(typename LL::I c00, typename LL::I c10, typename LL::I c01,
                                                          typename LL::I c11, typename LL::I wu, typename LL::I wv)
{
    return LerpUp<LL>(LerpUp<LL>(c00, c10, wu), LerpUp<LL>(c01, c11, wu), wv);
}

// Lerp(Lerp(c00, c10, wu), Lerp(c01, c11, wu), wv) on every lane: red and
// blue, then green and alpha, in 16-bit halves. fu and fv hold the weights
// in their low bytes.
template <class LL = L>
GS_LANES_TARGET GS_LANES_INLINE typename LL::I Bilinear(typename LL::I c00, typename LL::I c10, typename LL::I c01,
                                                        typename LL::I c11, typename LL::I fu, typename LL::I fv)
{
    using I = typename LL::I;
    if constexpr (LL::kBiasedBlend)
    {
        // 35 operations against 38 below: no doubling, weights not
        // shifted, and once the channels' low bytes are joined one byte
        // subtraction of w + v (mod 256) takes what the biases added.
        const I wu = LL::HighWeights(fu), wv = LL::HighWeights(fv);
        const I rb = BilinearUp<LL>(LL::template LowPlus<-1>(c00), LL::template LowPlus<0>(c10),
                                    LL::template LowPlus<0>(c01), LL::template LowPlus<1>(c11), wu, wv);
        const I ga = BilinearUp<LL>(LL::template HighPlus<-1>(c00), LL::template HighPlus<0>(c10),
                                    LL::template HighPlus<0>(c01), LL::template HighPlus<1>(c11), wu, wv);
        return LL::Sub8(LL::JoinLow(rb, ga), LL::SpreadLow(LL::Add32(fu, fv)));
    }
    else
    {
        const I low = LL::Set(0x00FF00FF), wu = LL::Weights(fu), wv = LL::Weights(fv);
        const I rb = Lerp16(Lerp16(LL::And(c00, low), LL::And(c10, low), wu),
                            Lerp16(LL::And(c01, low), LL::And(c11, low), wu), wv);
        const I ga = Lerp16(Lerp16(LL::template Srl16<8>(c00), LL::template Srl16<8>(c10), wu),
                            Lerp16(LL::template Srl16<8>(c01), LL::template Srl16<8>(c11), wu), wv);
        return LL::Or(rb, LL::template Sll16<8>(ga));
    }
}

// The CLUT colours of each lane's index byte.
GS_LANES_TARGET inline L::I Indexed(const uint8_t* idx, const uint32_t* clut, const L::Clut16& clut16, bool four,
                                    L::I at)
{
    return four ? clut16.At(L::Bytes(idx, at)) : L::GatherClut(idx, clut, at);
}

// Level 0, decoded, REPEAT or CLAMP, one filter: L::kN pixels at a time,
// the last group too (the arrays have room for it). kRuns, kBounded and
// kCentres: see SampleSpan's hints. kRepeat: REPEAT both ways, kClamp:
// CLAMP both ways.
template <bool kIdx, bool kLinear, bool kRuns, bool kBounded = false, bool kRepeat = false, bool kClamp = false,
          bool kCentres = false>
GS_LANES_TARGET void SampleGroups(const Texture& t, int n, const float* u, const float* v, uint32_t* out);

// SampleGroups' REPEAT and CLAMP copies, each a function of its own:
// inlined into the one that picks them, as one function with the others,
// their loops kept the arrays' pointers in vector registers and took a
// tenth more time.
template <bool kIdx, bool kLinear, bool kRuns, bool kBounded, bool kRepeat, bool kClamp, bool kCentres>
GS_LANES_TARGET __attribute__((noinline)) void SampleGroupsApart(const Texture& t, int n, const float* u,
                                                                 const float* v, uint32_t* out)
{
    SampleGroups<kIdx, kLinear, kRuns, kBounded, kRepeat, kClamp, kCentres>(t, n, u, v, out);
}

// L::TexelIndex's turn and row bits for rows of 2^s texels.
struct RowBits
{
    L::I            turn, bits;
    GS_LANES_TARGET GS_LANES_INLINE explicit RowBits(int s)
        : turn(L::Set((s - 8) & 31)),
          bits(L::Set(static_cast<int32_t>(~((1u << s) - 1) & (s < 8 ? (1u << (24 + s)) - 1 : ~0u))))
    {
    }
};

// Under CLAMP both ways, a group's weights (the low bytes of fu and fv) and
// texels from its coordinates at u and v; true when c00 is its colour (see
// L::Quads).
template <bool kRuns, bool kBounded, bool kCentres>
GS_LANES_TARGET GS_LANES_INLINE bool ClampedQuads(const uint32_t* rgba, int w, __m128i wShift, const RowBits& rows,
                                                  L::F lastU, L::F lastV, const float* u, const float* v, L::I& fu,
                                                  L::I& fv, L::I& c00, L::I& c10, L::I& c01, L::I& c11)
{
    // A lane at or past an edge blends the edge texel with itself, which
    // is that texel with a weight of 0: the coordinate (texel centres lie
    // half a texel in) clamped to the first and the last texel centre, NaN
    // to the first (max returns its second operand). The texel after each
    // (the next row's first, or past the level) then counts for nothing.
    // Nothing is left below 0 to floor.
    fu = L::Trunc(L::MinF(L::MaxF(L::Centred(L::LoadF(u)), L::SetF(0.0f)), lastU));
    fv = L::Trunc(L::MinF(L::MaxF(L::Centred(L::LoadF(v)), L::SetF(0.0f)), lastV));
    return L::Quads(rgba, L::TexelIndex(fu, fv, wShift, rows.turn, rows.bits), w, kRuns, kCentres, kBounded, fu, fv,
                    c00, c10, c01, c11);
}

template <bool kIdx, bool kLinear, bool kRuns, bool kBounded, bool kRepeat, bool kClamp, bool kCentres>
GS_LANES_TARGET void SampleGroups(const Texture& t, int n, const float* u, const float* v, uint32_t* out)
{
    // Bilinear colours, the common 3D case, get copies that test no mode.
    if constexpr (!kIdx && kLinear && !kRepeat && !kClamp)
    {
        if (t.wms == 0 && t.wmt == 0)
            return SampleGroupsApart<kIdx, kLinear, kRuns, kBounded, true, false, kCentres>(t, n, u, v, out);
        if (t.wms == 1 && t.wmt == 1)
            return SampleGroupsApart<kIdx, kLinear, kRuns, kBounded, false, true, kCentres>(t, n, u, v, out);
    }
    const TexLevel&       l    = t.level[0];
    const bool            repU = kRepeat || (!kClamp && t.wms == 0), repV = kRepeat || (!kClamp && t.wmt == 0);
    const L::I            topU = L::Set(l.w - 1), topV = L::Set(l.h - 1), one = L::Set(1), down = L::Set(l.w);
    const L::I            belowU = L::Set(l.w - 2), belowV = L::Set(l.h - 2);
    const L::F            lastU       = L::SetF(static_cast<float>((l.w - 1) * 256));
    const L::F            lastV       = L::SetF(static_cast<float>((l.h - 1) * 256));
    const int             w           = l.w;
    const __m128i         wShift      = _mm_cvtsi32_si128(__builtin_ctz(static_cast<unsigned>(l.w)));
    const uint32_t*       rgba        = l.rgba;
    const uint8_t*        idx         = l.idx;
    const uint32_t*       clut        = t.clut;
    const bool            four        = t.clut16;
    static const uint32_t kNoClut[16] = {};
    const L::Clut16       clut16(kIdx && four ? clut : kNoClut);
    bool                  indexRuns = kRuns && kIdx && four;
    const RowBits         rows(__builtin_ctz(static_cast<unsigned>(l.w)));
    if constexpr (kClamp && L::kN < 8)
    {
        for (int i = 0; i < n; i += L::kN)
        {
            L::I fu, fv, c00, c10, c01, c11;
            if (!ClampedQuads<kRuns, kBounded, kCentres>(rgba, w, wShift, rows, lastU, lastV, u + i, v + i, fu, fv, c00,
                                                         c10, c01, c11) &&
                !L::Flat(c00, c10, c01, c11))
                c00 = Bilinear(c00, c10, c01, c11, fu, fv);
            L::Store(out + i, c00);
        }
        return;
    }
    else if constexpr (kClamp)
    {
        // Each group's texels are fetched before the group before it is
        // blended, so that their loads and picks overlap that blend (the
        // blend's operations had come first in the scheduler); two groups
        // a turn, each in registers of its own (with one set, every
        // group's values were moved into the blended one's).
        if (n <= 0)
            return;
        struct Group
        {
            L::I fu, fv, c00, c10, c01, c11;
            bool plain;
        } a, b;
        const auto fetch = [&](Group & g, int i) GS_LANES_TARGET __attribute__((always_inline))
        {
            g.plain = ClampedQuads<kRuns, kBounded, kCentres>(rgba, w, wShift, rows, lastU, lastV, u + i, v + i, g.fu,
                                                              g.fv, g.c00, g.c10, g.c01, g.c11);
        };
        const auto blend = [&](const Group& g, int i) GS_LANES_TARGET __attribute__((always_inline))
        {
            L::Store(out + i, g.plain || L::Flat(g.c00, g.c10, g.c01, g.c11)
                                  ? g.c00
                                  : Bilinear(g.c00, g.c10, g.c01, g.c11, g.fu, g.fv));
        };
        fetch(a, 0);
        for (int i = 0; i < n; i += 2 * L::kN)
        {
            if (i + L::kN >= n)
            {
                blend(a, i);
                break;
            }
            fetch(b, i + L::kN);
            blend(a, i);
            if (i + 2 * L::kN < n)
                fetch(a, i + 2 * L::kN);
            blend(b, i + L::kN);
        }
        return;
    }
    for (int i = 0; i < n; i += L::kN)
    {
        const L::F uu = L::LoadF(u + i), vv = L::LoadF(v + i);
        if (!kLinear)
        {
            const L::I row = L::Sll32(L::Wrap(L::Floor(vv), repV, topV), wShift);
            const L::I col = L::Wrap(L::Floor(uu), repU, topU);
            L::I       i0, i1, unused0, unused1;
            if (indexRuns && L::IndexRuns(idx, row, col, l.w, false, i0, i1, unused0, unused1))
                L::Store(out + i, clut16.At(i0));
            else
            {
                // Spans that leave a row seldom come back to one: the check
                // would mostly fail.
                indexRuns     = false;
                const L::I at = L::Add32(row, col);
                L::Store(out + i, kIdx ? Indexed(idx, clut, clut16, four, at) : L::Gather(rgba, at));
            }
            continue;
        }
        // Texel centres lie half a texel in.
        const L::F su = L::Centred(uu), sv = L::Centred(vv);
        const L::I fu = L::template Floor<kBounded>(su), fv = L::template Floor<kBounded>(sv);
        const L::I u0 = L::Sra32<8>(fu), v0 = L::Sra32<8>(fv);
        L::I       c00, c10, c01, c11;
        if (!kIdx)
        {
            L::I       ua, va;
            const L::M edgeU = L::Edge(u0, repU, topU, belowU, ua), edgeV = L::Edge(v0, repV, topV, belowV, va);
            if (L::None(L::Or(edgeU, edgeV)))
            {
                // No lane wraps between its texels: each row's two are
                // neighbours and the second row is the next.
                if (L::Quads(rgba, L::Add32(L::Sll32(va, wShift), ua), w, kRuns, kCentres, kBounded, fu, fv, c00, c10,
                             c01, c11))
                {
                    L::Store(out + i, c00);
                    continue;
                }
            }
            else
            {
                const L::I ua = L::Wrap(u0, repU, topU), ub = L::Wrap(L::Add32(u0, one), repU, topU);
                const L::I ra = L::Sll32(L::Wrap(v0, repV, topV), wShift);
                const L::I rb = L::Sll32(L::Wrap(L::Add32(v0, one), repV, topV), wShift);
                c00           = L::Gather(rgba, L::Add32(ra, ua));
                if (kCentres && L::NoWeights(fu, fv)) // the blend is c00
                {
                    L::Store(out + i, c00);
                    continue;
                }
                c10 = L::Gather(rgba, L::Add32(ra, ub));
                c01 = L::Gather(rgba, L::Add32(rb, ua));
                c11 = L::Gather(rgba, L::Add32(rb, ub));
            }
            L::Store(out + i, L::Flat(c00, c10, c01, c11) ? c00 : Bilinear(c00, c10, c01, c11, fu, fv));
            continue;
        }
        const L::I ua = L::Wrap(u0, repU, topU), ub = L::Wrap(L::Add32(u0, one), repU, topU);
        const L::I ra = L::Sll32(L::Wrap(v0, repV, topV), wShift);
        const L::I rb = L::Sll32(L::Wrap(L::Add32(v0, one), repV, topV), wShift);
        L::I       i00, i10, i01, i11;
        if (four && kRuns && L::All(L::And(L::Equal(ub, L::Add32(ua, one)), L::Equal(L::Sub32(rb, ra), down))) &&
            L::IndexRuns(idx, ra, ua, l.w, true, i00, i10, i01, i11))
        {
            // Runs of index bytes loaded whole, as for colours above.
            c00 = clut16.At(i00);
            c10 = clut16.At(i10);
            c01 = clut16.At(i01);
            c11 = clut16.At(i11);
        }
        else
        {
            c00 = Indexed(idx, clut, clut16, four, L::Add32(ra, ua));
            c10 = Indexed(idx, clut, clut16, four, L::Add32(ra, ub));
            c01 = Indexed(idx, clut, clut16, four, L::Add32(rb, ua));
            c11 = Indexed(idx, clut, clut16, four, L::Add32(rb, ub));
        }
        L::Store(out + i, Bilinear(c00, c10, c01, c11, fu, fv));
    }
}

// Level 0, decoded, each way clamped to [lo, hi] (CLAMP: the level;
// REGION_CLAMP: its region, which may reach past the level), one filter. A
// group with a texel outside the level goes to scalar (n texels at u, v),
// which reads those from memory.
template <bool kIdx, bool kLinear>
GS_LANES_TARGET void SampleClamped(const Texture& t, int n, const float* u, const float* v, uint32_t* out,
                                   const int (&lo)[2], const int (&hi)[2],
                                   void (*scalar)(const Texture&, int, const float*, const float*, uint32_t*))
{
    const TexLevel&       l   = t.level[0];
    const L::I            loU = L::Set(lo[0]), loV = L::Set(lo[1]), hiU = L::Set(hi[0]), hiV = L::Set(hi[1]);
    const L::I            topU = L::Set(l.w - 1), topV = L::Set(l.h - 1), zero = L::Set(0), one = L::Set(1);
    const __m128i         wShift      = _mm_cvtsi32_si128(__builtin_ctz(static_cast<unsigned>(l.w)));
    const uint32_t*       rgba        = l.rgba;
    const uint8_t*        idx         = l.idx;
    const uint32_t*       clut        = t.clut;
    const bool            four        = t.clut16;
    static const uint32_t kNoClut[16] = {};
    const L::Clut16       clut16(kIdx && four ? clut : kNoClut);
    auto                  texel = [&](L::I at) GS_LANES_TARGET
    { return kIdx ? Indexed(idx, clut, clut16, four, at) : L::Gather(rgba, at); };
    // As under CLAMP in SampleGroups: the fixed-point coordinates clamped
    // to the first and the last texel centre leave a lane clamped either
    // way its texel and a weight of 0 (NaN to the first); the bounds are
    // not negative, so truncation floors. A group reads past the level only
    // where the region does.
    const L::F loUF = L::SetF(static_cast<float>(lo[0] * 256)), hiUF = L::SetF(static_cast<float>(hi[0] * 256));
    const L::F loVF = L::SetF(static_cast<float>(lo[1] * 256)), hiVF = L::SetF(static_cast<float>(hi[1] * 256));
    const bool past = hi[0] > l.w - 1 || hi[1] > l.h - 1;
    for (int i = 0; i < n; i += L::kN)
    {
        const L::F uu = L::LoadF(u + i), vv = L::LoadF(v + i);
        L::I       fu, fv, ua, ub, va, vb;
        if (kLinear && !kIdx)
        {
            fu            = L::Trunc(L::MinF(L::MaxF(L::Centred(uu), loUF), hiUF));
            fv            = L::Trunc(L::MinF(L::MaxF(L::Centred(vv), loVF), hiVF));
            const L::I u0 = L::Sra32<8>(fu), v0 = L::Sra32<8>(fv);
            if (past && !L::None(L::Or(L::Greater(L::Min32(L::Add32(u0, one), hiU), topU),
                                       L::Greater(L::Min32(L::Add32(v0, one), hiV), topV))))
            {
                scalar(t, std::min(L::kN, n - i), u + i, v + i, out + i);
                continue;
            }
            L::I c00, c10, c01, c11;
            if (!L::Quads(rgba, L::Add32(L::Sll32(v0, wShift), u0), l.w, true, false, true, fu, fv, c00, c10, c01, c11))
                c00 = Bilinear(c00, c10, c01, c11, fu, fv);
            L::Store(out + i, c00);
            continue;
        }
        if (kLinear)
        {
            // Texel centres lie half a texel in.
            fu            = L::Floor(L::Centred(uu));
            fv            = L::Floor(L::Centred(vv));
            const L::I u0 = L::Sra32<8>(fu), v0 = L::Sra32<8>(fv);
            ua = L::Clamp(u0, loU, hiU);
            ub = L::Clamp(L::Add32(u0, one), loU, hiU);
            va = L::Clamp(v0, loV, hiV);
            vb = L::Clamp(L::Add32(v0, one), loV, hiV);
        }
        else
        {
            ua = ub = L::Clamp(L::Floor(uu), loU, hiU);
            va = vb = L::Clamp(L::Floor(vv), loV, hiV);
        }
        // Clamping keeps a <= b.
        const L::M outside =
            L::Or(L::Or(L::Greater(zero, ua), L::Greater(ub, topU)), L::Or(L::Greater(zero, va), L::Greater(vb, topV)));
        if (!L::None(outside))
        {
            scalar(t, std::min(L::kN, n - i), u + i, v + i, out + i);
            continue;
        }
        const L::I ra = L::Sll32(va, wShift);
        if (!kLinear)
        {
            L::Store(out + i, texel(L::Add32(ra, ua)));
            continue;
        }
        const L::I rb = L::Sll32(vb, wShift);
        L::Store(out + i, Bilinear(texel(L::Add32(ra, ua)), texel(L::Add32(ra, ub)), texel(L::Add32(rb, ua)),
                                   texel(L::Add32(rb, ub)), fu, fv));
    }
}

// Takes into cmin and cmax the least and the greatest texel that the
// coordinates read (before wrapping; bilinear: the first of each pair), in
// whole groups; returns how many coordinates it took.
template <bool kLinear> GS_LANES_TARGET int Extent(const float* c, int n, int& cmin, int& cmax)
{
    L::I lo = L::Set(cmin), hi = L::Set(cmax);
    int  i = 0;
    for (; i + L::kN <= n; i += L::kN)
    {
        const L::F x = L::LoadF(c + i);
        const L::I k = kLinear ? L::Sra32<8>(L::Floor(L::Centred(x))) : L::Floor(x);
        lo           = L::Min32(lo, k);
        hi           = L::Max32(hi, k);
    }
    alignas(32) int32_t los[L::kN], his[L::kN];
    L::Store(reinterpret_cast<uint32_t*>(los), lo);
    L::Store(reinterpret_cast<uint32_t*>(his), hi);
    for (int j = 0; j < L::kN; ++j)
    {
        cmin = std::min(cmin, los[j]);
        cmax = std::max(cmax, his[j]);
    }
    return i;
}
