// Rasterisation by pixels: primitive kinds and their coverage rules,
// shading, offsets, scissor, contexts and the vertex queue.
#include "GsTestUtil.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace gst;

namespace
{

// Additive blend: every covered pixel gains the source colour, so a pixel
// drawn twice shows it.
void AddBlend() { Reg(GS_ALPHA_1, Alpha(0, 2, 2, 1, 0x80)); }

int Count(unsigned v) { return CountPx(v); }

} // namespace

TEST(GsDraw, SpriteCoversHalfOpenRectangleWithFractionalCorners)
{
    SetupDraw();
    Sprite(2, 3, 6, 5, 0x80FF0000);
    EXPECT_EQ(Count(0x80FF0000), 8);
    EXPECT_EQ(Px(2, 3), 0x80FF0000u);
    EXPECT_EQ(Px(5, 4), 0x80FF0000u);
    EXPECT_EQ(Px(6, 4), 0u);
    EXPECT_EQ(Px(5, 5), 0u);

    // Corners given in reverse order and off the pixel grid: pixels whose
    // top-left corner lies inside are covered.
    SetupDraw();
    Sprite(10.5, 20.0625, 7.25, 17.5, 0x80123456);
    for (unsigned y = 16; y < 23; ++y)
        for (unsigned x = 6; x < 12; ++x)
            EXPECT_EQ(Px(x, y), (x >= 8 && x <= 10 && y >= 18 && y <= 20) ? 0x80123456u : 0u) << x << "," << y;
}

// Pixels of a 64 x 64 frame whose sample point (the pixel's top-left corner)
// lies inside the convex quad a, b, c, d, with vertices on the GS's 1/16 grid.
int SamplesInsideQuad(const double* xy)
{
    double q[8];
    for (int i = 0; i < 8; ++i)
        q[i] = (int)(xy[i] * 16) / 16.0;
    int n = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            int  sign   = 0;
            bool inside = true;
            for (int e = 0; e < 4 && inside; ++e)
            {
                const double* a = q + 2 * e;
                const double* b = q + 2 * ((e + 1) % 4);
                const double  c = (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
                const int     s = c > 0 ? 1 : -1;
                inside          = sign == 0 || s == sign;
                sign            = s;
            }
            n += inside;
        }
    return n;
}

TEST(GsDraw, TrianglesSharingAnEdgeCoverEachPixelOnce)
{
    struct Case
    {
        const char* name;
        unsigned    prim;
        double      xy[8];     // in drawing order
        int         around[4]; // the vertices in order around the quad
    } cases[] = {
        // A quad from (3.3,2.7) to (40.6,30.2) split along its diagonal.
        {"strip", kPrimTriStrip | kAbe, {3.3, 2.7, 40.6, 2.7, 3.3, 30.2, 40.6, 30.2}, {0, 1, 3, 2}},
        {"fan", kPrimTriFan | kAbe, {3.3, 2.7, 40.6, 2.7, 40.6, 30.2, 3.3, 30.2}, {0, 1, 2, 3}},
        // A slanted quad: no gaps or double cover along a diagonal edge.
        {"slanted", kPrimTriStrip | kAbe, {10.1, 1.9, 50.7, 12.3, 2.2, 40.6, 44.9, 55.5}, {0, 1, 3, 2}},
        // Shallow and steep edges row after row, one corner past the scissor.
        {"shallow and steep", kPrimTriFan | kAbe, {0.4, 20.3, 63.2, 0.9, 90.7, 33.3, 5.6, 62.8}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        SetupDraw();
        AddBlend();
        Reg(GS_PRIM, c.prim);
        Reg(GS_RGBAQ, Rgbaq(1, 0, 0, 0x80));
        for (int i = 0; i < 4; ++i)
            Reg(GS_XYZ2, Xyz(c.xy[2 * i], c.xy[2 * i + 1]));
        double quad[8];
        for (int i = 0; i < 4; ++i)
        {
            quad[2 * i]     = c.xy[2 * c.around[i]];
            quad[2 * i + 1] = c.xy[2 * c.around[i] + 1];
        }
        EXPECT_EQ(CountPx(0x80000002), 0) << c.name << ": a pixel drawn twice";
        EXPECT_EQ(CountPx(0x80000001), SamplesInsideQuad(quad)) << c.name;
    }
}

TEST(GsDraw, TriangleFollowsTopLeftRule)
{
    SetupDraw();
    // Right triangle with legs on x = 2 and y = 2: the left and top edges
    // are inside, the hypotenuse's pixels on the edge are not.
    Reg(GS_PRIM, kPrimTri);
    Reg(GS_RGBAQ, 0x80FFFFFF);
    Reg(GS_XYZ2, Xyz(2, 2));
    Reg(GS_XYZ2, Xyz(6, 2));
    Reg(GS_XYZ2, Xyz(2, 6));
    // Rows 2..5: x from 2 to (6 - (y - 2)) exclusive of the diagonal.
    const int widths[] = {4, 3, 2, 1};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const bool in = y >= 2 && y < 6 && x >= 2 && x < 2 + widths[y - 2];
            EXPECT_EQ(Px(x, y), in ? 0x80FFFFFFu : 0u) << x << "," << y;
        }
}

// Whether sample (x, y) lies in the triangle by the GS's rule: rows from the
// top vertex's y (inclusive) to the bottom one's (exclusive), and on a row
// from the left edge (inclusive) to the right one (exclusive). Corners in
// 16ths; the edges' x compared exactly as fractions.
bool SampleInside(const int (&t)[6], int x, int y)
{
    struct Frac
    {
        long long n, d; // n / d, d > 0
    };
    const long long sy = y * 16, sx = x * 16;
    Frac            at[2];
    int             found = 0;
    for (int e = 0; e < 3; ++e)
    {
        const int* a = t + 2 * e;
        const int* b = t + 2 * ((e + 1) % 3);
        if (a[1] > b[1])
            std::swap(a, b);
        if (a[1] == b[1] || sy < a[1] || sy >= b[1])
            continue;
        const long long d = b[1] - a[1];
        if (found < 2)
            at[found++] = {a[0] * d + (sy - a[1]) * (b[0] - a[0]), d};
    }
    if (found < 2)
        return false;
    const bool firstLeft = at[0].n * at[1].d <= at[1].n * at[0].d;
    const Frac lo = firstLeft ? at[0] : at[1], hi = firstLeft ? at[1] : at[0];
    return sx * lo.d >= lo.n && sx * hi.d < hi.n;
}

// Specks of a pixel or less and slivers under a pixel wide, which mostly
// fall between sample points, one to each 8 x 8 cell: each covers exactly
// the samples inside it (the rasteriser passes over most such triangles
// before working out their attributes).
TEST(GsDraw, SpecksAndSliversCoverExactlyTheirSamples)
{
    SetupDraw();
    AddBlend();
    Reg(GS_PRIM, kPrimTri | kAbe);
    Reg(GS_RGBAQ, Rgbaq(1, 0, 0, 0x80));
    unsigned rng = 12345;
    auto     any = [&](int n)
    {
        rng = rng * 1103515245u + 12345u;
        return static_cast<int>((rng >> 16) % static_cast<unsigned>(n));
    };
    std::vector<unsigned> want(64 * 64, 0);
    int                   covered = 0, empty = 0;
    for (int cell = 0; cell < 64; ++cell)
    {
        const int cx = (cell % 8) * 8 * 16 + 24, cy = (cell / 8) * 8 * 16 + 24; // 16ths, 1.5 px into the cell
        // Specks within 2 px, slivers up to 0.9 px wide and 5 px tall.
        const bool sliver = cell % 2;
        const int  w = sliver ? 15 : 32, h = sliver ? 80 : 32;
        int        t[6];
        for (int i = 0; i < 3; ++i)
        {
            t[2 * i]     = cx + any(w);
            t[2 * i + 1] = cy + any(h);
        }
        for (int i = 0; i < 3; ++i)
            Reg(GS_XYZ2, Xyz(t[2 * i] / 16.0, t[2 * i + 1] / 16.0));
        int n = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (SampleInside(t, x, y))
                {
                    want[y * 64 + x] = 0x80000001u;
                    ++n;
                }
        (n ? covered : empty) += 1;
    }
    EXPECT_GT(covered, 8) << empty;
    EXPECT_GT(empty, 8) << covered;
    EXPECT_EQ(Pixels64(), want);
}

TEST(GsDraw, PointsLinesAndStrips)
{
    SetupDraw();
    Reg(GS_PRIM, kPrimPoint);
    Reg(GS_RGBAQ, 0x80000011);
    Reg(GS_XYZ2, Xyz(5, 7));
    Reg(GS_XYZ2, Xyz(9.25, 1));
    EXPECT_EQ(Px(5, 7), 0x80000011u);
    EXPECT_EQ(Px(9, 1), 0x80000011u);
    EXPECT_EQ(Count(0x80000011), 2);

    // Horizontal line: from its start up to, not including, its end.
    Reg(GS_PRIM, kPrimLine);
    Reg(GS_RGBAQ, 0x80000022);
    Reg(GS_XYZ2, Xyz(2, 20));
    Reg(GS_XYZ2, Xyz(10, 20));
    EXPECT_EQ(Count(0x80000022), 8);
    EXPECT_EQ(Px(2, 20), 0x80000022u);
    EXPECT_EQ(Px(9, 20), 0x80000022u);

    // Diagonal line: one pixel per step of the major axis.
    Reg(GS_RGBAQ, 0x80000033);
    Reg(GS_XYZ2, Xyz(30, 30));
    Reg(GS_XYZ2, Xyz(40, 35));
    EXPECT_EQ(Count(0x80000033), 10);
    EXPECT_EQ(Px(30, 30), 0x80000033u);
    EXPECT_EQ(Px(34, 32), 0x80000033u);

    // Line strip: each new vertex continues from the last.
    Reg(GS_PRIM, kPrimLineStrip);
    Reg(GS_RGBAQ, 0x80000044);
    Reg(GS_XYZ2, Xyz(50, 2));
    Reg(GS_XYZ2, Xyz(50, 12));
    Reg(GS_XYZ2, Xyz(60, 12));
    EXPECT_EQ(Count(0x80000044), 20);
    EXPECT_EQ(Px(50, 11), 0x80000044u);
    EXPECT_EQ(Px(59, 12), 0x80000044u);
}

TEST(GsDraw, GouraudInterpolatesAndFlatTakesTheLastVertex)
{
    SetupDraw();
    // Gouraud across a triangle: red falls from 255 at x = 0 to 0 at x = 64.
    Reg(GS_PRIM, kPrimTri | kIip);
    Reg(GS_RGBAQ, Rgbaq(255, 0, 0, 0x80));
    Reg(GS_XYZ2, Xyz(0, 0));
    Reg(GS_RGBAQ, Rgbaq(255, 0, 0, 0x80));
    Reg(GS_XYZ2, Xyz(0, 64));
    Reg(GS_RGBAQ, Rgbaq(0, 0, 255, 0x80));
    Reg(GS_XYZ2, Xyz(64, 0));
    for (unsigned x : {0u, 16u, 32u, 48u})
    {
        const unsigned p = Px(x, 4);
        EXPECT_NEAR(static_cast<int>(p & 255), 255 - static_cast<int>(x) * 255 / 64, 1) << x;
        EXPECT_NEAR(static_cast<int>((p >> 16) & 255), static_cast<int>(x) * 255 / 64, 1) << x;
    }

    // Flat: the whole triangle takes the third vertex's colour.
    SetupDraw();
    Reg(GS_PRIM, kPrimTri);
    Reg(GS_RGBAQ, Rgbaq(255, 0, 0, 0x80));
    Reg(GS_XYZ2, Xyz(0, 0));
    Reg(GS_RGBAQ, Rgbaq(0, 255, 0, 0x80));
    Reg(GS_XYZ2, Xyz(0, 64));
    Reg(GS_RGBAQ, Rgbaq(0, 0, 255, 0x80));
    Reg(GS_XYZ2, Xyz(64, 0));
    EXPECT_EQ(Count(0x80FF0000), 64 * 65 / 2) << "every covered pixel blue";
}

// Each colour channel and the fog value shade on their own: one that varies
// across the vertices is interpolated while the others keep their value,
// whichever vertex, in top-to-bottom order, holds the odd value.
TEST(GsDraw, GouraudShadesEachVaryingChannelAndFog)
{
    struct Case
    {
        const char* what;
        unsigned    even, odd; // RGBA at two vertices and at the third
        unsigned    fogEven, fogOdd;
    };
    const Case cases[] = {
        {"alpha alone varies", 0x00605040, 0x80605040, 255, 255},
        {"fog alone varies", 0x80808080, 0x80808080, 0, 255},
        {"red varies under even fog", 0x800000FF, 0x80000000, 0x80, 0x80},
    };
    const unsigned fogcol[3] = {0x30, 0x20, 0x10};
    for (const Case& c : cases)
        for (bool oddBelow : {false, true}) // the odd vertex at (64, 0) or at (0, 64)
        {
            SCOPED_TRACE(testing::Message() << c.what << (oddBelow ? ", odd vertex below" : ", odd vertex right"));
            SetupDraw();
            Reg(GS_FOGCOL, fogcol[0] | (fogcol[1] << 8) | (fogcol[2] << 16));
            Reg(GS_PRIM, kPrimTri | kIip | kFge);
            const double xs[3] = {0, oddBelow ? 64.0 : 0.0, oddBelow ? 0.0 : 64.0};
            const double ys[3] = {0, oddBelow ? 0.0 : 64.0, oddBelow ? 64.0 : 0.0};
            for (int i = 0; i < 3; ++i)
            {
                const unsigned v = i == 2 ? c.odd : c.even;
                Reg(GS_RGBAQ, Rgbaq(v & 255, (v >> 8) & 255, (v >> 16) & 255, v >> 24));
                Reg(GS_XYZF2, Xyz(xs[i], ys[i]) | (static_cast<u64>(i == 2 ? c.fogOdd : c.fogEven) << 56));
            }
            for (int t : {0, 16, 32, 48})
            {
                const unsigned p  = oddBelow ? Px(4, t) : Px(t, 4);
                auto           at = [t](unsigned e, unsigned o)
                { return static_cast<int>(e) + (static_cast<int>(o) - static_cast<int>(e)) * t / 64; };
                const int f = at(c.fogEven, c.fogOdd);
                for (int k = 0; k < 3; ++k)
                {
                    const int colour = at((c.even >> (8 * k)) & 255, (c.odd >> (8 * k)) & 255);
                    const int want   = (f * colour + (255 - f) * static_cast<int>(fogcol[k])) >> 8;
                    EXPECT_NEAR(static_cast<int>((p >> (8 * k)) & 255), want, c.fogEven == c.fogOdd ? 1 : 2)
                        << "channel " << k << " at " << t;
                }
                EXPECT_NEAR(static_cast<int>(p >> 24), at(c.even >> 24, c.odd >> 24), 1) << "alpha at " << t;
            }
        }
}

TEST(GsDraw, OffsetScissorAndContexts)
{
    SetupDraw();
    Reg(GS_XYOFFSET_1, (100ull * 16) | (200ull * 16 << 32));
    Reg(GS_SCISSOR_1, Scissor(4, 9, 2, 5)); // inclusive
    Sprite(100, 200, 164, 264, 0x80ABCDEF);
    EXPECT_EQ(Count(0x80ABCDEF), 6 * 4);
    EXPECT_EQ(Px(4, 2), 0x80ABCDEFu);
    EXPECT_EQ(Px(9, 5), 0x80ABCDEFu);

    // CTXT selects the second context's frame, offset and scissor.
    SetupDraw();
    Reg(GS_FRAME_2, Frame(4, 1, GS_PSMCT32));
    Reg(GS_ZBUF_2, Zbuf(8, 0, true));
    Reg(GS_XYOFFSET_2, 0);
    Reg(GS_SCISSOR_2, Scissor(0, 63, 0, 63));
    Reg(GS_TEST_2, TestReg(0, 1, 0, 0, 0, 0, 1));
    Sprite(0, 0, 4, 4, 0x80111111, kPrimSprite | kCtxt2);
    EXPECT_EQ(Px(0, 0), 0u);
    EXPECT_EQ(HOST_GsReadPixel(4 * 32, 1, GS_PSMCT32, 3, 3), 0x80111111u);

    // With PRMODECONT clear, the attributes (here the context) come from
    // PRMODE and PRIM gives only the kind.
    Reg(GS_PRMODECONT, 0);
    Reg(GS_PRMODE, kCtxt2);
    Sprite(10, 10, 12, 12, 0x80222222, kPrimSprite);
    EXPECT_EQ(HOST_GsReadPixel(4 * 32, 1, GS_PSMCT32, 11, 11), 0x80222222u);
    EXPECT_EQ(Px(11, 11), 0u);
}

TEST(GsDraw, VertexQueueKicksAndPackedDecoding)
{
    SetupDraw();
    // XYZ3 adds a vertex without drawing: the sprite below is not drawn,
    // but its vertex stays queued.
    Reg(GS_PRIM, kPrimSprite);
    Reg(GS_RGBAQ, 0x80555555);
    Reg(GS_XYZ2, Xyz(0, 0));
    Reg(GS_XYZ3, Xyz(8, 8));
    EXPECT_EQ(Count(0x80555555), 0);
    Reg(GS_XYZ2, Xyz(0, 0));
    Reg(GS_XYZ2, Xyz(2, 2));
    EXPECT_EQ(Count(0x80555555), 4);

    // PACKED: PRIM, RGBAQ, XYZ2 with and without ADC, A+D.
    SetupDraw();
    HOST_GsPackedTagStart();
    auto packed = [](unsigned desc, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
    {
        const uint32_t q[4] = {a, b, c, d};
        HOST_GsWritePacked(desc, q);
    };
    packed(0xE, static_cast<uint32_t>(Scissor(0, 63, 0, 31)), static_cast<uint32_t>(Scissor(0, 63, 0, 31) >> 32),
           GS_SCISSOR_1, 0);
    packed(0x0, kPrimSprite, 0, 0, 0);
    packed(0x1, 0x12, 0x34, 0x56, 0x80);
    packed(0x5, 9 * 16, 9 * 16, 0, 0);
    packed(0x5, 5 * 16, 5 * 16, 0, 0x8000); // ADC: completes the sprite without drawing it
    packed(0x5, 1 * 16, 1 * 16, 0, 0);
    packed(0x5, 3 * 16, 3 * 16, 0, 0);
    EXPECT_EQ(Count(0x80563412), 4);
    EXPECT_EQ(Px(2, 2), 0x80563412u);
    packed(0x5, 0, 40 * 16, 0, 0);
    packed(0x5, 4 * 16, 50 * 16, 0, 0);
    EXPECT_EQ(Px(1, 40), 0u) << "scissor set through A+D";

    // ST latches Q for the next RGBAQ; a new tag resets it to 1.0.
    packed(0x2, 0, 0, 0x40000000 /* 2.0f */, 0);
    float q;
    HOST_GsTraceStart();
    packed(0x1, 1, 2, 3, 4);
    HOST_GsPackedTagStart();
    packed(0x1, 1, 2, 3, 4);
    ASSERT_EQ(HOST_GsTrace().size(), 2u);
    uint32_t qb = static_cast<uint32_t>(HOST_GsTrace()[0].data >> 32);
    std::memcpy(&q, &qb, 4);
    EXPECT_EQ(q, 2.0f);
    EXPECT_EQ(HOST_GsTrace()[0].data & 0xFFFFFFFF, 0x04030201u);
    qb = static_cast<uint32_t>(HOST_GsTrace()[1].data >> 32);
    std::memcpy(&q, &qb, 4);
    EXPECT_EQ(q, 1.0f);
}

// A write of the value a register last held still changes the state where
// the state differs from it: a set-up kept across repeated writes must see
// these.
TEST(GsDraw, WritesOfARegistersLastValueThatChangeTheStateAreSeen)
{
    // COLCLAMP starts on while its register reads 0: writing 0 turns it off.
    HOST_GsReset();
    Reg(GS_FRAME_1, Frame(0, 1, GS_PSMCT32));
    Reg(GS_ZBUF_1, Zbuf(8, 0, true));
    Reg(GS_SCISSOR_1, Scissor(0, 63, 0, 63));
    Reg(GS_TEST_1, TestReg(0, 1, 0, 0, 0, 0, 1));
    AddBlend();
    Sprite(0, 0, 2, 1, 0x80C0C0C0, kPrimSprite | kAbe);
    Sprite(0, 0, 1, 1, 0x80C0C0C0, kPrimSprite | kAbe);
    EXPECT_EQ(Px(0, 0), 0x80FFFFFFu); // clamped
    Reg(GS_COLCLAMP, 0);
    Sprite(1, 0, 2, 1, 0x80C0C0C0, kPrimSprite | kAbe);
    EXPECT_EQ(Px(1, 0), 0x80808080u); // wrapped

    // TEX2 changes TEX0's format: TEX0 written again with its old value
    // brings the old format back (and its set-up, kept as the one before).
    SetupDraw();
    constexpr unsigned kTbp = 0x1000;
    HOST_GsWritePixel(kTbp, 1, GS_PSMCT32, 0, 0, 0x40112233);
    const u64  tex0  = Tex0(kTbp, 1, GS_PSMCT32, 0, 0, 1, 1);
    const auto texel = [](unsigned x)
    {
        Reg(GS_PRIM, kPrimSprite | kTme | kFst);
        Reg(GS_UV, Uv(0, 0));
        Reg(GS_XYZ2, Xyz(x, 0));
        Reg(GS_UV, Uv(1, 1));
        Reg(GS_XYZ2, Xyz(x + 1, 1));
        return Px(x, 0);
    };
    Reg(GS_TEX0_1, tex0);
    EXPECT_EQ(texel(0), 0x40112233u);
    Reg(GS_TEX2_1, static_cast<u64>(GS_PSMCT24) << 20); // alpha from TEXA: 0
    EXPECT_EQ(texel(1), 0x00112233u);
    Reg(GS_TEX0_1, tex0);
    EXPECT_EQ(texel(2), 0x40112233u);
    // Taking turns between the two: each comes back as it was.
    Reg(GS_TEX2_1, static_cast<u64>(GS_PSMCT24) << 20);
    EXPECT_EQ(texel(3), 0x00112233u);
    Reg(GS_TEX0_1, tex0);
    EXPECT_EQ(texel(4), 0x40112233u);
}

TEST(GsDraw, QueuedVerticesKeepTheValuesOfTheirKick)
{
    // Each vertex takes the colour, fog and coordinates current when it is
    // kicked; XYZ2 keeps the fog of the last FOG or XYZF write, and a strip
    // keeps earlier vertices as they were kicked.
    SetupDraw();
    Reg(GS_FOGCOL, 0x102030);
    Reg(GS_PRIM, kPrimTri | kIip | kFge);
    Reg(GS_FOG, 0ull << 56); // all fog colour
    Reg(GS_RGBAQ, Rgbaq(0xFF, 0xFF, 0xFF, 0x80));
    Reg(GS_XYZ2, Xyz(0, 0));
    Reg(GS_XYZ2, Xyz(16, 0));
    Reg(GS_XYZ2, Xyz(0, 16));
    EXPECT_EQ(Px(1, 1), 0x800F1F2Fu) << "fog colour, times 255/256";

    Reg(GS_PRIM, kPrimTri | kIip | kFge);
    Reg(GS_XYZF2, Xyz(32, 0) | (255ull << 56)); // no fog, kept by the XYZ2 writes
    Reg(GS_XYZ2, Xyz(48, 0));
    Reg(GS_XYZ2, Xyz(32, 16));
    EXPECT_EQ(Px(33, 1), 0x80FEFEFEu) << "first vertex's own fog";
    EXPECT_EQ(Px(33, 13), 0x80FEFEFEu);

    // Flat strip: the colour is the last vertex's; each triangle's vertices
    // are where they were kicked.
    Reg(GS_PRIM, 4); // triangle strip, flat, no fog
    const unsigned colours[4] = {0x80000011, 0x80000022, 0x80000033, 0x80000044};
    const double   xs[4] = {0, 0, 16, 16}, ys[4] = {32, 48, 32, 48};
    for (int i = 0; i < 4; ++i)
    {
        const unsigned c = colours[i];
        Reg(GS_RGBAQ, Rgbaq(c & 255, (c >> 8) & 255, (c >> 16) & 255, c >> 24));
        Reg(GS_XYZ2, Xyz(xs[i], ys[i]));
    }
    EXPECT_EQ(Px(2, 34), 0x80000033u) << "first triangle, upper left";
    EXPECT_EQ(Px(14, 46), 0x80000044u) << "second triangle, lower right";
    EXPECT_EQ(Px(20, 34), 0u) << "nothing right of the strip";
}

TEST(GsDraw, TraceRecordsRegisterPrivilegedAndImageWrites)
{
    HOST_GsReset();
    HOST_GsTraceStart();
    Reg(GS_PRIM, 6);
    HOST_GsWritePriv(GS_PRIV_BGCOLOR, 0x123456);
    const unsigned char data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    HOST_GsWriteImage(data, 12);
    HOST_GsTraceStop();
    Reg(GS_PRIM, 3);
    const auto& t = HOST_GsTrace();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].addr, unsigned(GS_PRIM));
    EXPECT_EQ(t[1].addr, unsigned(GS_TRACE_PRIV) | unsigned(GS_PRIV_BGCOLOR));
    EXPECT_EQ(t[1].data, 0x123456u);
    EXPECT_EQ(t[2].addr, unsigned(GS_HWREG));
    EXPECT_EQ(t[2].data, 0x0807060504030201ull);
    EXPECT_EQ(t[3].data, 0x0C0B0A09ull);
}

TEST(GsDraw, SurvivesArbitraryRegisterStreams)
{
    // Random register values, vertices and image data must never read or
    // write outside local memory (the sanitizers watch). Scissors stay
    // small so the run stays quick.
    HOST_GsReset();
    uint32_t seed = 12345;
    auto     next = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    const unsigned addrs[] = {GS_PRIM,       GS_RGBAQ,  GS_ST,      GS_UV,      GS_XYZF2,     GS_XYZ2,
                              GS_TEX0_1,     GS_TEX0_2, GS_CLAMP_1, GS_CLAMP_2, GS_FOG,       GS_XYZF3,
                              GS_XYZ3,       GS_TEX1_1, GS_TEX1_2,  GS_TEX2_1,  GS_TEX2_2,    GS_XYOFFSET_1,
                              GS_PRMODECONT, GS_PRMODE, GS_TEXCLUT, GS_SCANMSK, GS_MIPTBP1_1, GS_MIPTBP2_1,
                              GS_TEXA,       GS_FOGCOL, GS_ALPHA_1, GS_DIMX,    GS_DTHE,      GS_COLCLAMP,
                              GS_TEST_1,     GS_PABE,   GS_FBA_1,   GS_FRAME_1, GS_ZBUF_1,    GS_BITBLTBUF,
                              GS_TRXPOS,     GS_TRXREG, GS_TRXDIR,  GS_HWREG,   GS_SIGNAL,    GS_FINISH};
    for (int i = 0; i < 4000; ++i)
    {
        const unsigned addr = addrs[next() % (sizeof addrs / sizeof addrs[0])];
        u64            data = (static_cast<u64>(next()) << 32) | next();
        if (addr == GS_TRXREG)
            data &= 0x0000001F0000001Full; // small areas
        if (addr == GS_TRXDIR)
            data &= 1; // host transfers (local-to-local is exercised with small areas too)
        Reg(addr, data);
        const unsigned x0 = next() & 2047, y0 = next() & 2047;
        Reg(GS_SCISSOR_1 + (next() & 1),
            Scissor(x0, std::min(2047u, x0 + (next() & 31)), y0, std::min(2047u, y0 + (next() & 31))));
        if ((next() & 15) == 0)
        {
            unsigned char junk[37];
            for (unsigned char& b : junk)
                b = static_cast<unsigned char>(next());
            HOST_GsWriteImage(junk, sizeof junk);
            HOST_GsReadImage(junk, sizeof junk);
        }
        if ((next() & 63) == 0)
        {
            HOST_GsWritePriv(GS_PRIV_PMODE, next());
            HOST_GsWritePriv(GS_PRIV_DISPFB2, (static_cast<u64>(next()) << 32) | next());
            HOST_GsWritePriv(GS_PRIV_DISPLAY2, (static_cast<u64>(next()) << 32) | next());
            HOST_GsComposePicture();
        }
    }
    SUCCEED();
}

// The run summary's pixel counts: each kind gets the pixels it rasterised,
// drawn on the calling thread or by the drawing threads alike.
TEST(GsDraw, CountsThePixelsItDrawsByKind)
{
    for (const unsigned threads : {1u, 4u})
    {
        SetupDraw();
        HOST_GsSetThreads(threads);
        unsigned long long before[HOST_GS_DRAWN_KINDS], after[HOST_GS_DRAWN_KINDS];
        HOST_GsPixelsDrawn(before);
        // 16 full-frame sprites: enough for the queue to go to the threads.
        for (int i = 0; i < 16; ++i)
            Sprite(0, 0, 64, 64, 0x80000011);
        Sprite(0, 0, 10, 10, 0x80000022);
        Reg(GS_TEX0_1, Tex0(0x1000, 1, GS_PSMCT32, 2, 2, 1, 1));
        Reg(GS_PRIM, kPrimSprite | kTme | kFst);
        Reg(GS_UV, Uv(0, 0));
        Reg(GS_XYZ2, Xyz(0, 0));
        Reg(GS_UV, Uv(4, 4));
        Reg(GS_XYZ2, Xyz(4, 4));
        // Two triangles over an 8 x 8 square, a line of 8 and a point.
        Reg(GS_PRIM, kPrimTriStrip);
        for (const auto& p : {std::pair{0, 0}, std::pair{8, 0}, std::pair{0, 8}, std::pair{8, 8}})
            Reg(GS_XYZ2, Xyz(p.first, p.second));
        Reg(GS_PRIM, kPrimLine);
        Reg(GS_XYZ2, Xyz(2, 20));
        Reg(GS_XYZ2, Xyz(10, 20));
        Reg(GS_PRIM, kPrimPoint);
        Reg(GS_XYZ2, Xyz(5, 7));
        HOST_GsPixelsDrawn(after);
        const unsigned long long want[HOST_GS_DRAWN_KINDS] = {64, 0, 16 * 4096 + 100, 16, 9, 0};
        for (int k = 0; k < HOST_GS_DRAWN_KINDS; ++k)
            EXPECT_EQ(after[k] - before[k], want[k]) << threads << " threads, kind " << k;
    }
    HOST_GsSetThreads(HOST_GsDefaultThreads());
}
