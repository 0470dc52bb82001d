// The vectorised span pipeline and the banded threads against the scalar
// reference: randomised primitive streams over every primitive kind, buffer
// and texture format, blend, test and mask setting must leave all of local
// memory byte for byte the same.
#include "GsTestUtil.h"
#include "host/machine/gs_load.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <initializer_list>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace
{

using namespace gst;

using Stream = std::vector<std::pair<unsigned, u64>>;

struct Gen
{
    std::mt19937 rng;
    Stream       out;

    // Common: mostly the common state (32-bit unmasked frame, no fog, no
    // destination alpha test, bandable textures), with colours and the alpha
    // reference from a few values so that they often meet.
    bool common = false;

    // Masked (with common): the frame mask and the destination alpha test
    // kept, as an alpha-only pass or one that writes colour only draws.
    bool masked = false;

    // Forms (with common): textured, and mostly either the usual state
    // (modulated, depth-tested and -written, alpha-tested and blended) or
    // without depth, tests or blend.
    bool forms = false;

    // Opaque (with forms): depth-tested and -written whenever the usual state
    // would be, the alpha test and the blend each left out half the time,
    // FBA a third of the time.
    bool opaque = false;

    // Untested (with forms): depth ALWAYS (32-bit), written only where
    // neither the alpha test nor the blend is on, no dither, as glows over
    // the frame and plain textured passes draw.
    bool untested = false;

    // Centred: texture coordinates (UV) put texel centres on pixel centres
    // and no offset moves them, so that bilinear weights are mostly 0.
    bool centred = false;

    // With centred: U runs this many quarter texels a pixel (4: one), so
    // that a row's eight lanes read one texel row but more or fewer texels.
    u64 stretch = 4;

    // UV below this (in sixteenths of a texel): small ones put pixels within
    // half a texel of the texture's origin, where bilinear samples reach
    // below 0.
    u64 uvRange = 1 << 14;

    explicit Gen(unsigned seed, bool common = false, bool forms = false) : rng(seed), common(common), forms(forms) {}

    u64                            Any(u64 n) { return n ? rng() % n : 0; }
    u64                            Value() { return common ? Pick({0ull, 64ull, 128ull, 255ull}) : Any(256); }
    bool                           Chance(int percent) { return static_cast<int>(Any(100)) < percent; }
    template <class T, size_t N> T Pick(const T (&a)[N]) { return a[Any(N)]; }
    void                           Put(unsigned addr, u64 v) { out.emplace_back(addr, v); }

    // Mostly a 256-pixel-wide layout: frame at page 0 or 40, depth at page
    // 80, textures from page 160; sometimes the buffers share pages or the
    // scissor runs past the buffer's width.
    void Context(unsigned ctx)
    {
        static const u64 kFramePsm[] = {GS_PSMCT32, GS_PSMCT32, GS_PSMCT24, GS_PSMCT16, GS_PSMCT16S};
        static const u64 kZPsm[]     = {0, 1, 2, 10}; // Z32, Z24, Z16, Z16S
        static const u64 kTexPsm[]   = {GS_PSMCT32, GS_PSMCT24, GS_PSMCT16, GS_PSMCT16S, GS_PSMT8,
                                        GS_PSMT4,   GS_PSMT8H,  GS_PSMT4HL, GS_PSMT4HH};
        const u64        fbp         = Chance(10) ? Any(200) : Pick({0ull, 40ull});
        const u64        fbmsk = masked ? Pick<u64>({0, 0xFF000000u, 0x00FFFFFFu, 0xFFFFFFFFu, static_cast<u64>(rng())})
                                 : Chance(15) ? static_cast<u64>(rng()) & (Chance(50) ? 0xFF000000u : ~0u)
                                              : 0;
        const u64        frame = Frame(fbp, Chance(90) ? 4 : 1 + Any(8), Pick(kFramePsm), fbmsk);
        // PSMCT32 and no mask: the format and mask bits cleared.
        Put(GS_FRAME_1 + ctx, common ? frame & (masked ? 0xFFFFFFFFC0FFFFFFull : 0xC0FFFFFFull) : frame);
        Put(GS_ZBUF_1 + ctx, Zbuf(Chance(10) ? fbp : 80, Pick(kZPsm), Chance(30)));
        const u64 test = Any(2) | (Any(8) << 1) | (Value() << 4) | (Any(4) << 12) | (Any(2) << 14) | (Any(2) << 15) |
                         (Any(2) << 16) | (Any(4) << 17);
        Put(GS_TEST_1 + ctx, common && !masked ? test & ~(1ull << 14) : test);
        Put(GS_ALPHA_1 + ctx, Alpha(Any(3), Any(3), Any(3), Any(3), Any(256)));
        Put(GS_FBA_1 + ctx, Chance(20));
        Put(GS_XYOFFSET_1 + ctx, Chance(80) || centred ? 0 : Any(64 * 16) | (Any(64 * 16) << 32));
        const u64 x0 = Any(64), y0 = Any(64);
        Put(GS_SCISSOR_1 + ctx, Scissor(x0, Chance(90) ? x0 + Any(256 - x0) : 400, y0, y0 + Any(256 - y0)));
        const u64 tw = 2 + Any(7), th = 2 + Any(7);
        const u64 tfx = forms && Chance(80) ? 0 : Any(4);
        Put(GS_TEX0_1 + ctx, Tex0(Chance(10) ? fbp * 32 : 160 * 32 + Any(64) * 32, 4, Pick(kTexPsm), tw, th,
                                  opaque ? 1 : Any(2), tfx, 150 * 32 + Any(32), Pick({0ull, 2ull, 10ull}), Any(32), 1));
        Put(GS_TEX1_1 + ctx, (Chance(70) ? 0 : Any(4) << 2) | (Any(2) << 5) | (Any(6) << 6) | (Any(4) << 19) |
                                 (Any(4096) << 32) | Any(2));
        const u64 wms = Chance(70) ? Any(2) : Any(4), wmt = Chance(70) ? Any(2) : Any(4);
        if (forms)
        {
            const bool full = Chance(60);
            // (Opaque: 32-bit depth, GEQUAL, a failed alpha test keeping
            // nothing and no dither, as the sample's scenes draw.)
            Put(GS_ZBUF_1 + ctx, Zbuf(80, opaque || untested ? 0 : Any(2), untested ? full || Chance(50) : !full));
            // (FBA often enough that the usual state meets it.)
            if (opaque)
                Put(GS_FBA_1 + ctx, Chance(30));
            // Mostly tests by order that keep or drop whole pixels, blends by
            // source alpha.
            const u64  atst  = Chance(80) ? Pick({2ull, 3ull, 5ull, 6ull}) : Any(8);
            const u64  afail = opaque || untested ? 0 : Chance(80) ? Any(3) : 3;
            const bool ate = !(opaque && Chance(50)), abe = !(opaque && Chance(50));
            Put(GS_TEST_1 + ctx, full ? TestReg(ate, atst, Value(), afail, 0, 0,
                                                untested ? 1
                                                : opaque ? 2
                                                         : 2 + Any(2))
                                      : TestReg(0, 0, 0, 0, 0, 0, 1));
            Put(GS_ALPHA_1 + ctx, full && abe ? Alpha(0, 1, Chance(80) ? 0 : Any(3), 1, Any(256)) : 0);
        }
        Put(GS_CLAMP_1 + ctx, (common ? (wms & 1) | ((wmt & 1) << 2) : wms | (wmt << 2)) | (Any(1024) << 4) |
                                  (Any(1024) << 14) | (Any(1024) << 24) | (Any(1024) << 34));
    }

    void Globals()
    {
        Put(GS_DTHE, opaque || untested ? 0 : Any(2));
        Put(GS_DIMX, static_cast<u64>(rng()) | (static_cast<u64>(rng()) << 32));
        Put(GS_COLCLAMP, Chance(forms ? 95 : 80));
        Put(GS_PABE, Chance(forms ? 5 : 20));
        Put(GS_FOGCOL, Any(1u << 24));
        Put(GS_SCANMSK, Chance(85) ? 0 : Any(4));
        Put(GS_TEXA, Any(256) | (Any(2) << 15) | (Any(256) << 32));
    }

    void Vertex(unsigned type)
    {
        float q = 0.25f + static_cast<float>(Any(1000)) / 250.0f;
        if (Chance(3))
            q = 0.0f;
        Put(GS_RGBAQ, Rgbaq(Value(), Value(), Value(), Value(), q));
        Put(GS_ST, St(static_cast<float>(Any(3000)) / 1000.0f - 0.5f, static_cast<float>(Any(3000)) / 1000.0f - 0.5f));
        if (!centred)
            Put(GS_UV, Any(uvRange) | (Any(uvRange) << 16));
        Put(GS_FOG, Any(256) << 56);
        // Sprites and big triangles cover many rows, so the bands get work.
        const int reach = type == 6 || Chance(50) ? 300 : 80;
        const u64 x = Any(static_cast<u64>(reach) * 16), y = Any(static_cast<u64>(reach) * 16);
        const u64 z = Chance(50) ? Any(1u << 16) : static_cast<u64>(rng());
        if (centred)
            Put(GS_UV, (x * stretch / 4 + 8) | ((y + 8) << 16));
        Put(GS_XYZ2, x | (y << 16) | (z << 32));
    }

    void Primitive()
    {
        const unsigned type = static_cast<unsigned>(Any(7));
        const u64      prim =
            type | (Any(2) << 3) | (Any(2) << 4) | (Any(2) << 5) | (Any(2) << 6) | (Any(2) << 8) | (Any(2) << 9);
        const u64 noFog = prim & ~(1ull << 5);
        Put(GS_PRIM, forms ? noFog | (1 << 4) | (1 << 6) : (common ? noFog : prim));
        const int n = type == 0 ? 1 : (type <= 2 || type == 6 ? 2 : 3) + static_cast<int>(Any(3));
        for (int i = 0; i < n; ++i)
            Vertex(type);
    }

    // Plain flat fills (the straight-store path) anywhere in memory,
    // including buffers that run past its end; masked: under frame masks,
    // which keep some bits of each word, and FBA now and then.
    Stream MakeFills(int primitives, bool masked = false)
    {
        Put(GS_PRMODECONT, 1);
        Put(GS_DTHE, 0);
        Put(GS_SCANMSK, 0);
        for (int i = 0; i < primitives; ++i)
        {
            if (i % 4 == 0)
            {
                const u64 fbmsk =
                    masked ? Pick<u64>({0xFF000000u, 0x00FFFFFFu, 0xFFFFFFFFu, static_cast<u64>(rng())}) : 0;
                Put(GS_FRAME_1, Frame(Any(512), 1 + Any(12), GS_PSMCT32, fbmsk));
                if (masked)
                    Put(GS_FBA_1, Chance(30));
                Put(GS_ZBUF_1, Zbuf(Any(512), Pick({0ull, 1ull, 2ull}), Chance(50)));
                Put(GS_TEST_1, (1ull << 16) | (1ull << 17)); // depth ALWAYS
                Put(GS_SCISSOR_1, Scissor(0, 2047, 0, 2047));
                Put(GS_XYOFFSET_1, 0);
            }
            Put(GS_PRIM, Chance(50) ? 6 : 3);
            for (int k = 0; k < 3; ++k)
            {
                Put(GS_RGBAQ, Rgbaq(Any(256), Any(256), Any(256), Any(256)));
                Put(GS_XYZ2, Any(900 * 16) | (Any(600 * 16) << 16) | (static_cast<u64>(rng()) << 32));
            }
        }
        return out;
    }

    // Long triangle strips and fans over one frame and depth buffer, as a
    // level draws its meshes, under states that change now and then: queues
    // fill, and the threads draw one while the next fills.
    Stream MakeMeshes(int meshes, int length)
    {
        static const u64 kTexPsm[] = {GS_PSMCT32, GS_PSMCT24, GS_PSMCT16, GS_PSMT8, GS_PSMT4};
        Put(GS_PRMODECONT, 1);
        Context(0);
        Globals();
        Put(GS_FRAME_1, Frame(0, 4, GS_PSMCT32));
        Put(GS_ZBUF_1, Zbuf(80, Any(3), Chance(30)));
        Put(GS_SCISSOR_1, Scissor(0, 255, 0, 255));
        Put(GS_XYOFFSET_1, 0);
        u64 attrs = 0;
        for (int m = 0; m < meshes; ++m)
        {
            if (m % 8 == 0)
            {
                Put(GS_TEST_1,
                    Any(2) | (Any(8) << 1) | (Any(256) << 4) | (Any(4) << 12) | (1 << 16) | ((1 + Any(3)) << 17));
                Put(GS_ALPHA_1, Alpha(Any(3), Any(3), Any(3), Any(3), Any(256)));
                Put(GS_TEX0_1, Tex0(160 * 32 + Any(32) * 32, 4, Pick(kTexPsm), 2 + Any(7), 2 + Any(7), Any(2), Any(4),
                                    150 * 32, 0, 0, 1));
                attrs = (Any(2) << 3) | (Any(2) << 4) | (Any(2) << 6) | (Any(2) << 8);
            }
            const bool fan = Chance(20);
            Put(GS_PRIM, (fan ? 5 : 4) | attrs);
            const u64 y0 = Any(240 * 16), x0 = Any(240 * 16);
            for (int i = 0; i < length; ++i)
            {
                Put(GS_RGBAQ, Rgbaq(Any(256), Any(256), Any(256), Any(256)));
                Put(GS_UV, Any(1 << 14) | (Any(1 << 14) << 16));
                const u64 x = fan ? (i ? x0 + Any(40 * 16) : x0) : (x0 + i * 40) % (256 * 16);
                const u64 y = fan ? (i ? y0 + Any(40 * 16) : y0) : y0 + (i % 2) * 160 + Any(16);
                Put(GS_XYZ2, x | (y << 16) | (Any(1u << 16) << 32));
            }
        }
        return out;
    }

    Stream Make(int primitives)
    {
        Put(GS_PRMODECONT, 1);
        for (int i = 0; i < primitives; ++i)
        {
            if (i % 8 == 0)
            {
                Context(0);
                Context(1);
                Globals();
            }
            Primitive();
        }
        return out;
    }
};

constexpr unsigned kSse2 = 0, kAvx2 = 1, kWidest = ~0u; // vector levels

// Local memory after the stream, drawn from the same random start: random
// words, or with `flat` stretches of one word with an odd one now and then,
// so that most of a texture's bilinear quads are one colour and some differ
// in one texel.
std::vector<unsigned char> Draw(const Stream& s, unsigned seed, bool reference, unsigned threads,
                                unsigned level = kWidest, bool flat = false)
{
    HOST_GsReset();
    HOST_GsSetScalarReference(reference);
    HOST_GsSetThreads(threads);
    // Every thread draws whatever the machine's load: the queues are what
    // is compared.
    HOST_GsSetFreeProcessors(threads);
    HOST_GsSetVectorLevel(level);
    std::mt19937   rng(seed);
    unsigned char* mem     = HOST_GsLocalMemory();
    uint32_t       stretch = 0;
    for (unsigned i = 0; i < (4u << 20); i += 4)
    {
        if (flat && i % 4096 == 0)
            stretch = rng();
        const uint32_t v = !flat || rng() % 40 == 0 ? rng() : stretch;
        std::memcpy(mem + i, &v, 4);
    }
    for (const auto& [addr, data] : s)
        HOST_GsWriteReg(addr, data);
    std::vector<unsigned char> out(HOST_GsLocalMemory(), HOST_GsLocalMemory() + (4u << 20));
    HOST_GsSetScalarReference(false);
    HOST_GsSetThreads(HOST_GsDefaultThreads());
    HOST_GsSetFreeProcessors(0);
    HOST_GsSetVectorLevel(kWidest);
    return out;
}

size_t FirstDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    size_t i = 0;
    while (i < a.size() && a[i] == b[i])
        ++i;
    return i;
}

// Draws s on the vector paths (each of threads at the widest vectors, then,
// with sse2, one thread at AVX2 and at SSE2 only) and expects all of local
// memory as the scalar reference leaves it.
void ExpectReference(const Stream& s, unsigned seed, std::initializer_list<unsigned> threads, bool sse2 = true,
                     bool flat = false)
{
    const auto want = Draw(s, seed, true, 1, kWidest, flat);
    for (unsigned n : threads)
        EXPECT_EQ(FirstDifference(want, Draw(s, seed, false, n, kWidest, flat)), want.size()) << n << " threads";
    if (sse2)
    {
        if (HOST_GsVectorLevel() >= 2) // the AVX2 forms too where AVX-512 is the widest
        {
            EXPECT_EQ(FirstDifference(want, Draw(s, seed, false, 1, kAvx2, flat)), want.size()) << "AVX2 at most";
        }
        EXPECT_EQ(FirstDifference(want, Draw(s, seed, false, 1, kSse2, flat)), want.size()) << "SSE2 only";
    }
}

TEST(GsRenderPath, VectorisedAndBandedMatchTheScalarReference)
{
    for (unsigned seed : {1u, 2u, 3u})
    {
        SCOPED_TRACE(seed);
        // Wider vectors where the processor has them, then the baseline.
        ExpectReference(Gen(seed).Make(240), seed, {1u, 3u, 4u, 8u});
    }
}

// The common state's own span form, with alpha often equal to the reference.
TEST(GsRenderPath, CommonStateMatchesTheScalarReference)
{
    for (unsigned seed : {22u, 23u})
    {
        SCOPED_TRACE(seed);
        ExpectReference(Gen(seed, true).Make(240), seed, {1u, 3u});
    }
}

// The common state under a frame mask and the destination alpha test.
TEST(GsRenderPath, MaskedCommonStateMatchesTheScalarReference)
{
    for (unsigned seed : {51u, 52u})
    {
        SCOPED_TRACE(seed);
        Gen gen(seed, true);
        gen.masked = true;
        ExpectReference(gen.Make(240), seed, {1u, 3u});
    }
}

// The common state's forms compiled for fixed flags: the usual textured,
// depth-tested, alpha-tested and blended state, and texture alone.
TEST(GsRenderPath, CommonStateFormsMatchTheScalarReference)
{
    for (unsigned seed : {31u, 32u})
    {
        SCOPED_TRACE(seed);
        ExpectReference(Gen(seed, true, true).Make(240), seed, {1u, 3u});
    }
}

// Streams of the forms with one of the generator's options set.
void ExpectFormsWith(bool Gen::*option, std::initializer_list<unsigned> seeds)
{
    for (unsigned seed : seeds)
    {
        SCOPED_TRACE(seed);
        Gen g(seed, true, true);
        g.*option = true;
        ExpectReference(g.Make(240), seed, {1u, 3u});
    }
}

// The forms of depth-tested and -written texture without the alpha test,
// the blend or both.
TEST(GsRenderPath, OpaqueFormsMatchTheScalarReference) { ExpectFormsWith(&Gen::opaque, {33u, 34u}); }

// The forms without a depth test: alpha-tested glows blended over the
// frame, and texture alone with or without a depth write.
TEST(GsRenderPath, UntestedFormsMatchTheScalarReference) { ExpectFormsWith(&Gen::untested, {35u, 36u}); }

// The same forms with texel centres on pixel centres: bilinear samples
// whose weights are all 0.
TEST(GsRenderPath, CentredTexelsMatchTheScalarReference) { ExpectFormsWith(&Gen::centred, {41u, 42u}); }

// The forms over textures of flat stretches: bilinear quads of one colour
// take it whatever their weights, and those with one texel apart blend.
TEST(GsRenderPath, FlatTexturesMatchTheScalarReference)
{
    for (unsigned seed : {43u, 44u})
    {
        SCOPED_TRACE(seed);
        ExpectReference(Gen(seed, true, true).Make(240), seed, {1u, 3u}, true, true);
    }
}

// Rows along texel rows, U stretched or shrunk: lanes of a group read one
// texel row over more or fewer texels than they are wide; at two texels a
// pixel, every one on a texel centre (weights of 0) though no group reads
// one run.
TEST(GsRenderPath, StretchedRowsMatchTheScalarReference)
{
    for (unsigned stretch : {3u, 6u, 8u})
    {
        SCOPED_TRACE(stretch);
        Gen g(50 + stretch, true, true);
        g.centred = true;
        g.stretch = stretch;
        ExpectReference(g.Make(240), stretch, {3u});
    }
}

// Triangles with an edge at depth 0 or at the largest depth through pixel
// centres and their far corner at the other extreme: depths worked out along
// that edge fall a rounding either side of it.
TEST(GsRenderPath, ExtremeDepthsMatchTheScalarReference)
{
    std::mt19937 rng(61);
    Stream       s;
    s.emplace_back(GS_PRMODECONT, 1);
    s.emplace_back(GS_FRAME_1, Frame(0, 4, GS_PSMCT32));
    s.emplace_back(GS_XYOFFSET_1, 0);
    s.emplace_back(GS_SCISSOR_1, Scissor(0, 255, 0, 255));
    for (int i = 0; i < 400; ++i)
    {
        if (i % 50 == 0)
        {
            // Z32 or Z24, tested (always or greater-equal) and written.
            s.emplace_back(GS_ZBUF_1, Zbuf(80, i / 50 % 2, false));
            s.emplace_back(GS_TEST_1, TestReg(0, 0, 0, 0, 0, 0, i / 100 % 2 ? 2 : 1));
        }
        const u64 low = rng() % 2 ? 0 : 0xFFFFFFFFull, high = ~low & 0xFFFFFFFFull;
        const u64 x = rng() % 160, y = rng() % 160, a = 1 + rng() % 40, b = 1 + rng() % 40;
        s.emplace_back(GS_PRIM, kPrimTri | (rng() % 2) << 3);
        const u64 corners[3][3] = {{x, y, low}, {x + 2 * a, y + a, low}, {x + rng() % 90, y + b + a, high}};
        for (const auto& c : corners)
        {
            s.emplace_back(GS_RGBAQ, Rgbaq(rng() % 256, rng() % 256, rng() % 256, 128));
            s.emplace_back(GS_XYZ2, Xyz(static_cast<double>(c[0]), static_cast<double>(c[1]), c[2]));
        }
    }
    ExpectReference(s, 61, {1u});
}

// UV within a few texels of the origin: samples half a texel below it wrap
// or clamp.
TEST(GsRenderPath, UvNearTheOriginMatchesTheScalarReference)
{
    for (unsigned seed : {61u, 62u})
    {
        SCOPED_TRACE(seed);
        Gen g(seed, true, true);
        g.uvRange = 64;
        ExpectReference(g.Make(240), seed, {3u});
    }
}

// Gouraud triangles whose colour changes only from row to row: each row's
// colour is flat along it.
TEST(GsRenderPath, ColoursShadedDownTheRowsMatchTheScalarReference)
{
    std::mt19937 rng(71);
    Stream       s;
    s.emplace_back(GS_PRMODECONT, 1);
    s.emplace_back(GS_FRAME_1, Frame(0, 4, GS_PSMCT32));
    s.emplace_back(GS_ZBUF_1, Zbuf(80, 0, false));
    s.emplace_back(GS_TEST_1, TestReg(0, 0, 0, 0, 0, 0, 1)); // depth always passes, written
    s.emplace_back(GS_XYOFFSET_1, 0);
    s.emplace_back(GS_SCISSOR_1, Scissor(0, 255, 0, 255));
    for (int i = 0; i < 100; ++i)
    {
        const u64 x = rng() % 200, y = rng() % 200, w = 8 + rng() % 50, h = 2 + rng() % 50;
        const u64 top = Rgbaq(rng() % 256, rng() % 256, rng() % 256, rng() % 256);
        s.emplace_back(GS_PRIM, kPrimTri | 1 << 3);
        const u64 corners[3][3] = {{x, y, top}, {x + w, y, top}, {x + rng() % w, y + h, rng()}};
        for (const auto& c : corners)
        {
            s.emplace_back(GS_RGBAQ, c[2]);
            s.emplace_back(GS_XYZ2, Xyz(static_cast<double>(c[0]), static_cast<double>(c[1]), 1000 + i));
        }
    }
    ExpectReference(s, 71, {1u});
}

TEST(GsRenderPath, LongMeshesMatchTheScalarReference)
{
    for (unsigned seed : {21u, 22u})
    {
        SCOPED_TRACE(seed);
        ExpectReference(Gen(seed).MakeMeshes(60, 100), seed, {3u, 8u}, false);
    }
}

TEST(GsRenderPath, PlainFillsMatchTheScalarReference) { ExpectReference(Gen(11).MakeFills(120), 11, {1u, 4u}, false); }
TEST(GsRenderPath, MaskedFillsMatchTheScalarReference)
{
    ExpectReference(Gen(13).MakeFills(120, true), 13, {1u, 4u}, false);
}

// Clears in strips, aligned and not, whose depth rows (then frame rows)
// run past the end of memory while the other buffer's do not: such row
// pairs wrap where the lines would not.
TEST(GsRenderPath, ClearsReachingTheEndOfMemoryMatchTheScalarReference)
{
    Stream     s;
    const auto put = [&](unsigned addr, u64 v) { s.emplace_back(addr, v); };
    put(GS_PRMODECONT, 1);
    put(GS_DTHE, 0);
    put(GS_SCANMSK, 0);
    put(GS_TEST_1, TestReg(0, 0, 0, 0, 0, 0, 1));
    put(GS_SCISSOR_1, Scissor(0, 2047, 0, 2047));
    put(GS_XYOFFSET_1, 0);
    for (const auto& [fbp, zbp] : {std::pair<u64, u64>{0, 500}, {500, 0}})
    {
        put(GS_FRAME_1, Frame(fbp, 10, GS_PSMCT32));
        put(GS_ZBUF_1, Zbuf(zbp, 0, false));
        for (const auto& [x, w] : {std::pair<double, double>{0, 32}, {96, 32}, {203, 45}})
        {
            put(GS_PRIM, kPrimSprite);
            put(GS_RGBAQ, Rgbaq(0x12, 0x34, 0x56, 0x78));
            put(GS_XYZ2, Xyz(x, 0, 0x1234567));
            put(GS_XYZ2, Xyz(x + w, 96, 0x1234567));
        }
    }
    ExpectReference(s, 12, {1u, 4u}, false);
}

// A 256 x 256 frame whose depth passes and is not written: the sampler's
// tests draw over it.
Stream SampledStart()
{
    return {{GS_PRMODECONT, 1},
            {GS_FRAME_1, Frame(0, 4, GS_PSMCT32)},
            {GS_ZBUF_1, Zbuf(32, 0, true)},
            {GS_TEST_1, TestReg(0, 0, 0, 0, 0, 0, 1)},
            {GS_XYOFFSET_1, 0},
            {GS_SCISSOR_1, Scissor(0, 255, 0, 255)}};
}

// Frames 256 pixels wide over 512 rows, no depth.
Stream OverlapStart()
{
    return {{GS_PRMODECONT, 1},
            {GS_ZBUF_1, Zbuf(200, 0, true)},
            {GS_TEST_1, (1ull << 16) | (1ull << 17)},
            {GS_SCISSOR_1, Scissor(0, 255, 0, 511)},
            {GS_XYOFFSET_1, 0}};
}

// Drawn on each thread count, RUNS times, the stream must match the scalar
// reference byte for byte.
void ExpectThreadedRunsMatch(const Stream& s, unsigned seed, std::initializer_list<unsigned> threads, int runs)
{
    const auto want = Draw(s, seed, true, 1);
    for (unsigned n : threads)
        for (int run = 0; run < runs; ++run)
            EXPECT_EQ(FirstDifference(want, Draw(s, seed, false, n)), want.size()) << n << " threads, run " << run;
}

// A slow queue: forty textured, blended sprites over one strip of rows of
// the first frame.
void AddSlowSprites(Stream& s)
{
    s.emplace_back(GS_TEX0_1, Tex0(240 * 32, 4, GS_PSMCT32, 8, 8, 1, 0));
    s.emplace_back(GS_TEX1_1, (1 << 5) | (1 << 6));
    s.emplace_back(GS_ALPHA_1, Alpha(0, 1, 0, 1, 0));
    s.emplace_back(GS_FRAME_1, Frame(0, 4, GS_PSMCT32));
    for (unsigned i = 0; i < 40; ++i)
    {
        s.emplace_back(GS_PRIM, kPrimSprite | (1 << 4) | (1 << 6) | (1 << 8));
        s.emplace_back(GS_RGBAQ, Rgbaq(128, 128, 128, 128));
        s.emplace_back(GS_UV, Uv(i + 0.5, 0.5));
        s.emplace_back(GS_XYZ2, Xyz(0, 160));
        s.emplace_back(GS_UV, Uv(i + 200.5, 15.5));
        s.emplace_back(GS_XYZ2, Xyz(256, 176));
    }
}

// Primitives wait in a queue for the drawing threads. A frame buffer that
// starts a page row further down puts its rows on other rows' bytes, so
// those primitives must not be drawn in bands together.
TEST(GsRenderPath, QueuedPrimitivesOnOverlappingBuffersKeepTheirOrder)
{
    Stream s = OverlapStart();
    for (unsigned i = 0; i < 8; ++i)
    {
        // The second frame starts 4 pages (32 rows, four strips of rows: not
        // a multiple of the three threads) into the first.
        s.emplace_back(GS_FRAME_1, Frame(i % 2 ? 4 : 0, 4, GS_PSMCT32));
        s.emplace_back(GS_PRIM, kPrimSprite);
        s.emplace_back(GS_RGBAQ, Rgbaq(i * 30, 255 - i * 30, i, 128));
        s.emplace_back(GS_XYZ2, Xyz(0, 0));
        s.emplace_back(GS_XYZ2, Xyz(256, 288));
    }
    ExpectThreadedRunsMatch(s, 5, {3u}, 4);
}

// Passes that take turns between blend states share the queue's copies of
// their set-ups: each sprite must still blend as its own state says.
TEST(GsRenderPath, QueuedPrimitivesTakingTurnsBetweenStatesKeepTheirOwn)
{
    Stream    s         = OverlapStart();
    const u64 blends[3] = {Alpha(0, 1, 0, 1, 0), Alpha(0, 2, 2, 1, 0x40), Alpha(1, 0, 2, 2, 0x80)};
    s.emplace_back(GS_FRAME_1, Frame(0, 4, GS_PSMCT32));
    unsigned i = 0;
    for (unsigned state : {0u, 1u, 0u, 1u, 2u, 0u, 2u, 1u, 1u, 0u, 1u, 0u, 2u, 2u, 0u})
    {
        s.emplace_back(GS_ALPHA_1, blends[state]);
        s.emplace_back(GS_PRIM, kPrimSprite | (1 << 6));
        s.emplace_back(GS_RGBAQ, Rgbaq(40 + i * 13, 200 - i * 11, i * 17, 64 + i * 4));
        s.emplace_back(GS_XYZ2, Xyz(i * 8, i * 4));
        s.emplace_back(GS_XYZ2, Xyz(i * 8 + 128, i * 4 + 96));
        ++i;
    }
    ExpectThreadedRunsMatch(s, 7, {3u, 8u}, 2);
}

// A queue may start on the threads while the one before it is drawn, each
// strip after the same strip of that one: only when both draw rows of one
// buffer. Here a slow queue of textured sprites on one strip of rows is
// followed by a quick fill of a frame four pages (two strips of rows) further
// on, whose strip over the same bytes the slow one must not overtake.
TEST(GsRenderPath, QueuesOnOverlappingBuffersDrawOneAfterTheOther)
{
    Stream s = OverlapStart();
    s.emplace_back(GS_TEX0_1, Tex0(240 * 32, 4, GS_PSMCT32, 8, 8, 1, 0));
    s.emplace_back(GS_TEX1_1, (1 << 5) | (1 << 6));
    s.emplace_back(GS_ALPHA_1, Alpha(0, 1, 0, 1, 0));
    s.emplace_back(GS_FRAME_1, Frame(0, 4, GS_PSMCT32));
    s.emplace_back(GS_PRIM, kPrimSprite);
    s.emplace_back(GS_RGBAQ, Rgbaq(200, 10, 30, 128));
    s.emplace_back(GS_XYZ2, Xyz(0, 0));
    s.emplace_back(GS_XYZ2, Xyz(256, 288));
    for (unsigned i = 0; i < 40; ++i)
    {
        s.emplace_back(GS_PRIM, kPrimSprite | (1 << 4) | (1 << 6) | (1 << 8));
        s.emplace_back(GS_RGBAQ, Rgbaq(128, 128, 128, 128));
        s.emplace_back(GS_UV, Uv(i + 0.5, 0.5));
        s.emplace_back(GS_XYZ2, Xyz(0, 160));
        s.emplace_back(GS_UV, Uv(i + 200.5, 15.5));
        s.emplace_back(GS_XYZ2, Xyz(256, 176));
    }
    s.emplace_back(GS_FRAME_1, Frame(4, 4, GS_PSMCT32));
    s.emplace_back(GS_PRIM, kPrimSprite | (1 << 6)); // blended: not a plain fill, so it queues
    s.emplace_back(GS_RGBAQ, Rgbaq(10, 200, 30, 128));
    s.emplace_back(GS_XYZ2, Xyz(0, 0));
    s.emplace_back(GS_XYZ2, Xyz(256, 256));
    ExpectThreadedRunsMatch(s, 6, {3u, 8u}, 3);
}

// Queues on buffers whose bytes lie wholly apart start beside each other:
// a slow queue on one frame, fills of a second frame 128 pages on and of the
// first again, then the first draws the second as a texture (which must wait
// for the second's fills) and the second is drawn over once more (which must
// wait for the first to have read it).
TEST(GsRenderPath, QueuesOnBuffersApartMatchTheScalarReference)
{
    Stream s = OverlapStart();
    AddSlowSprites(s);
    const auto fill = [&s](unsigned fbp, unsigned r, unsigned g)
    {
        s.emplace_back(GS_FRAME_1, Frame(fbp, 4, GS_PSMCT32));
        s.emplace_back(GS_PRIM, kPrimSprite | (1 << 6)); // blended: not a plain fill, so it queues
        s.emplace_back(GS_RGBAQ, Rgbaq(r, g, 30, 128));
        s.emplace_back(GS_XYZ2, Xyz(0, 0));
        s.emplace_back(GS_XYZ2, Xyz(256, 256));
    };
    fill(128, 10, 200);
    fill(0, 200, 10);
    // The second frame as a texture, drawn over the first one to one.
    s.emplace_back(GS_TEX0_1, Tex0(128 * 32, 4, GS_PSMCT32, 8, 8, 1, 0));
    s.emplace_back(GS_TEX1_1, 0);
    s.emplace_back(GS_PRIM, kPrimSprite | (1 << 4) | (1 << 6) | (1 << 8));
    s.emplace_back(GS_RGBAQ, Rgbaq(128, 128, 128, 128));
    s.emplace_back(GS_UV, Uv(0, 0));
    s.emplace_back(GS_XYZ2, Xyz(0, 0));
    s.emplace_back(GS_UV, Uv(256, 256));
    s.emplace_back(GS_XYZ2, Xyz(256, 256));
    fill(128, 90, 90);
    fill(0, 30, 60);
    ExpectThreadedRunsMatch(s, 8, {2u, 3u, 8u}, 3);
}

// Two frames drawn with one depth buffer, at the same width and with the
// second narrower (its depth rows then lie on other bytes): each queue's
// depth writes land after those of the queues before. After a slow queue,
// so that they queue up.
TEST(GsRenderPath, FramesSharingADepthBufferMatchTheScalarReference)
{
    for (const unsigned width : {4u, 2u})
    {
        Stream s = OverlapStart();
        AddSlowSprites(s);
        s.emplace_back(GS_ZBUF_1, Zbuf(300, 0, false));
        s.emplace_back(GS_TEST_1, TestReg(0, 0, 0, 0, 0, 0, 1)); // depth always, written: the last write stays
        // The first frame's rows 160-191 and the narrow second frame's rows
        // 320-383 hold the same depth bytes; the slow queue holds up rows 160-175.
        for (unsigned i = 0; i < 6; ++i)
        {
            const bool second = i % 2;
            s.emplace_back(GS_FRAME_1, second ? Frame(128, width, GS_PSMCT32) : Frame(0, 4, GS_PSMCT32));
            s.emplace_back(GS_PRIM, kPrimSprite | (1 << 6)); // blended: not a plain fill, so it queues
            s.emplace_back(GS_RGBAQ, Rgbaq(i * 40, 240 - i * 40, 60, 128));
            s.emplace_back(GS_XYZ2, Xyz(i * 4, second ? 300 + i * 4 : 100 + i * 8, 1000 * (i + 1)));
            s.emplace_back(GS_XYZ2, Xyz(i * 4 + 80, second ? 400 : 260 + i * 8, 1000 * (i + 1)));
        }
        ExpectThreadedRunsMatch(s, 9, {3u, 8u}, 6);
    }
}

// A queued primitive samples its texture as decoded before it was queued:
// what follows may draw over the texture's bytes (as a second frame, or as
// the depth a fill writes) while it is still drawn, and a sprite sampling
// the texture after that sees the new bytes.
TEST(GsRenderPath, TexturesDrawnOverWhileQueuedMatchTheScalarReference)
{
    for (const bool depth : {false, true})
    {
        Stream         s        = OverlapStart();
        const unsigned texPage  = depth ? 200 : 128;
        const auto     sampleAt = [&s, texPage](double y0, unsigned count)
        {
            s.emplace_back(GS_TEX0_1, Tex0(texPage * 32, 4, GS_PSMCT32, 8, 8, 1, 0));
            s.emplace_back(GS_FRAME_1, Frame(0, 4, GS_PSMCT32));
            for (unsigned i = 0; i < count; ++i)
            {
                s.emplace_back(GS_PRIM, kPrimSprite | (1 << 4) | (1 << 6) | (1 << 8));
                s.emplace_back(GS_RGBAQ, Rgbaq(128, 128, 128, 128));
                s.emplace_back(GS_UV, Uv(i + 0.5, 0.5));
                s.emplace_back(GS_XYZ2, Xyz(0, y0));
                s.emplace_back(GS_UV, Uv(i + 200.5, 15.5));
                s.emplace_back(GS_XYZ2, Xyz(256, y0 + 16));
            }
        };
        s.emplace_back(GS_TEX1_1, (1 << 5) | (1 << 6));
        s.emplace_back(GS_ALPHA_1, Alpha(0, 1, 0, 1, 0));
        sampleAt(160, 40);
        if (depth)
        {
            // Depth written, varying along the rows, under an always-passing test.
            s.emplace_back(GS_ZBUF_1, Zbuf(200, 0, false));
            s.emplace_back(GS_TEST_1, 1ull << 16 | 1ull << 17);
            s.emplace_back(GS_PRIM, kPrimTri | (1 << 6));
            s.emplace_back(GS_RGBAQ, Rgbaq(40, 90, 160, 64));
            s.emplace_back(GS_XYZ2, Xyz(0, 0, 0x10000));
            s.emplace_back(GS_XYZ2, Xyz(256, 0, 0x7FFFFFF));
            s.emplace_back(GS_XYZ2, Xyz(0, 256, 0x3FFFFFF));
        }
        else
        {
            s.emplace_back(GS_FRAME_1, Frame(128, 4, GS_PSMCT32));
            s.emplace_back(GS_PRIM, kPrimSprite | (1 << 6));
            s.emplace_back(GS_RGBAQ, Rgbaq(200, 40, 90, 64));
            s.emplace_back(GS_XYZ2, Xyz(0, 0));
            s.emplace_back(GS_XYZ2, Xyz(256, 256));
        }
        sampleAt(200, 4);
        ExpectThreadedRunsMatch(s, 21, {2u, 3u, 8u}, 3);
    }
}

// Particles: a thousand small textured sprites within one strip of rows,
// each few with their own blend factor (more set-ups than a queue used to
// hold), go to the threads although they cover few pixels; a second batch on
// the same rows follows while the first may still be drawn.
TEST(GsRenderPath, ManySmallSpritesInOneStripMatchTheScalarReference)
{
    Stream s = OverlapStart();
    s.emplace_back(GS_FRAME_1, Frame(0, 4, GS_PSMCT32));
    s.emplace_back(GS_TEX0_1, Tex0(240 * 32, 4, GS_PSMCT32, 5, 5, 1, 0));
    s.emplace_back(GS_TEX1_1, (1 << 5) | (1 << 6));
    std::mt19937 rng(9);
    for (unsigned i = 0; i < 2400; ++i)
    {
        if (i % 4 == 0)
            s.emplace_back(GS_ALPHA_1, Alpha(0, 1, 2, 1, i / 4 % 200));
        s.emplace_back(GS_PRIM, kPrimSprite | (1 << 4) | (1 << 6) | (1 << 8));
        s.emplace_back(GS_RGBAQ, Rgbaq(rng() % 256, rng() % 256, rng() % 256, 128));
        const double x = rng() % 250, y = 40 + rng() % 8, u = rng() % 28 + 0.5;
        s.emplace_back(GS_UV, Uv(u, 0.5));
        s.emplace_back(GS_XYZ2, Xyz(x, y));
        s.emplace_back(GS_UV, Uv(u + 3, 3.5));
        s.emplace_back(GS_XYZ2, Xyz(x + 4 + rng() % 4, y + 3));
    }
    ExpectThreadedRunsMatch(s, 12, {2u, 3u, 8u}, 2);
}

// Eight threads asked for while other work leaves fewer processors free,
// the number changing between queued draws (some still on the workers):
// only that many draw, and the bytes stay the scalar reference's.
TEST(GsRenderPath, ThreadsCappedByFreeProcessorsMatchTheScalarReference)
{
    const unsigned seed = 4;
    const Stream   s    = Gen(seed).Make(240);
    const auto     want = Draw(s, seed, true, 1);
    const auto     ref  = Draw({}, seed, true, 1);
    ASSERT_NE(FirstDifference(ref, want), want.size());
    HOST_GsReset();
    HOST_GsSetThreads(8);
    std::mt19937   rng(seed);
    unsigned char* mem = HOST_GsLocalMemory();
    for (unsigned i = 0; i < (4u << 20); i += 4)
    {
        const uint32_t v = rng();
        std::memcpy(mem + i, &v, 4);
    }
    const unsigned free[] = {2, 1, 5, 16, 3, 1, 8, 2};
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (i % (s.size() / 8 + 1) == 0)
        {
            const unsigned n = free[i / (s.size() / 8 + 1)];
            HOST_GsSetFreeProcessors(n);
            EXPECT_EQ(HOST_GsActiveThreads(), std::min(n, 8u));
        }
        HOST_GsWriteReg(s[i].first, s[i].second);
    }
    const std::vector<unsigned char> got(HOST_GsLocalMemory(), HOST_GsLocalMemory() + (4u << 20));
    HOST_GsSetFreeProcessors(0);
    HOST_GsSetThreads(HOST_GsDefaultThreads());
    EXPECT_EQ(FirstDifference(want, got), want.size());
    EXPECT_GE(HOST_GsActiveThreads(), 1u);
    EXPECT_LE(HOST_GsActiveThreads(), HOST_GsThreads());
}

// How many threads the measured load lets draw: a processor counts free
// when three-quarters idle, and with none free the calling thread draws
// alone; a number set for tests outranks the measure.
TEST(GsRenderPath, MeasuredLoadDecidesTheDrawingThreads)
{
    struct Case
    {
        unsigned asked, processors;
        double   free;
        unsigned drawing;
    };
    const Case cases[] = {
        {8, 8, 8.0, 8},    {8, 8, 7.8, 8},  {8, 8, 7.7, 7}, {8, 8, 3.75, 4}, {8, 8, 3.7, 3},
        {16, 8, 12.0, 12}, {8, 8, 1.75, 2}, {8, 8, 1.7, 1}, {8, 8, 0.0, 1},  {8, 4, -3.0, 1},
        {8, 1, 0.0, 1},    {8, 1, 1.0, 1},  {3, 8, 6.0, 3}, {2, 8, 0.0, 1},  {1, 8, 0.0, 1},
    };
    for (const Case& c : cases)
    {
        HOST_GsSetThreads(c.asked);
        HOST_GsSetLoadMeasure(c.processors, c.free);
        EXPECT_EQ(HOST_GsActiveThreads(), c.drawing) << c.asked << " asked, " << c.free << " of " << c.processors;
    }
    HOST_GsSetThreads(8);
    HOST_GsSetLoadMeasure(8, 0.0);
    HOST_GsSetFreeProcessors(1);
    EXPECT_EQ(HOST_GsActiveThreads(), 1u);
    HOST_GsSetLoadMeasure(8, 2.0);
    HOST_GsSetFreeProcessors(0);
    EXPECT_EQ(HOST_GsActiveThreads(), 2u);
    HOST_GsSetLoadMeasure(0, 0.0);
    HOST_GsSetThreads(HOST_GsDefaultThreads());
}

// The load is read from the lines of the processors the process may run
// on: work confined to the others leaves them free. The machine's line
// stands in only when no line names one of them.
TEST(GsRenderPath, LoadIsReadFromTheProcessorsTheProcessMayRunOn)
{
    const char* stat[] = {
        "cpu  4000 50 400 9000 20 10 5 1 0 0\n", "cpu0 1000 0 100 100 0 0 0 0 0 0\n",
        "cpu1 1000 0 100 100 0 0 0 0 0 0\n",     "cpu4 10 20 30 3000 9 1 2 3 0 0\n",
        "cpu5 20 30 40 3000 9 4 5 6 0 0\n",      "intr 123 0 0 0\n",
        "cpu6 999 0 0 0 0 0 0 0 0 0\n",
    };
    const auto read = [&](std::initializer_list<int> cpus, unsigned long long& busy, unsigned long long& all)
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int c : cpus)
            CPU_SET(c, &set);
        gs::ProcessorTicks t;
        for (const char* line : stat)
            if (!t.Add(line, set))
                break;
        return t.Get(busy, all);
    };
    unsigned long long busy = 0, all = 0;
    ASSERT_TRUE(read({4, 5}, busy, all));
    EXPECT_EQ(busy, (10u + 30 + 1 + 2 + 3) + (20u + 40 + 4 + 5 + 6)); // user, system, irq, softirq, steal
    EXPECT_EQ(all, busy + 20 + 30);                                   // and niced
    ASSERT_TRUE(read({3, 6}, busy, all));                             // no line for either: the machine's
    EXPECT_EQ(busy, 4000u + 400 + 10 + 5 + 1);
    EXPECT_EQ(all, busy + 50);
    gs::ProcessorTicks none;
    cpu_set_t          set;
    CPU_ZERO(&set);
    EXPECT_FALSE(none.Add("intr 1 2 3\n", set));
    EXPECT_FALSE(none.Get(busy, all));
}

// Frames paced by the measured time of each thread count: `took` gives a
// frame's seconds for the count it was drawn with, `work` its work (1 when
// not given); the picks, frame by frame, until the first trial has ended
// (or `frames` frames).
template <class Took, class Work = double (*)(unsigned)>
std::vector<unsigned> Pace(
    gs::ThreadPacer& p, Took took, std::initializer_list<unsigned> counts, int frames,
    Work work = [](unsigned) { return 1.0; })
{
    std::vector<unsigned> picks;
    unsigned              pick  = *counts.begin(); // before the first frame: the load measure's
    bool                  tried = false;
    for (int f = 0; f < frames && !(tried && !p.Trying()); ++f)
    {
        const double seconds = took(pick, f);
        pick                 = p.Frame(seconds, work(pick), counts.begin(), static_cast<unsigned>(counts.size()));
        picks.push_back(pick);
        tried |= p.Trying();
    }
    return picks;
}

// Frames of a stretch (settling and timed) drawn in `ms`, a frame over.
unsigned StretchFrames(double ms)
{
    return static_cast<unsigned>((gs::ThreadPacer::kSettle + gs::ThreadPacer::kMeasure) / (ms * 1e-3)) + 2;
}

// The count whose settled frames are fastest on average wins (the first
// listed unless another is 5% faster), the frames held up by a preempted
// helper included (every third frame at 8 threads 24 ms late makes them
// slower than drawing alone, though most are faster), but not the first
// frames after a switch: there the scheduler still evens out the time the
// count before took, and short turns found helpers faster where they were
// slower. The others each cost one stretch.
TEST(GsRenderPath, PacerPicksTheFastestThreadCount)
{
    struct Case
    {
        const char*                     what;
        std::initializer_list<unsigned> counts;
        double   ms[3], late[3], first[3]; // per candidate: a frame, every third one's delay, after a switch
        unsigned want;
    };
    const Case cases[] = {
        {"helpers pay", {1, 8}, {10, 5}, {}, {}, 8},
        {"helpers cost", {1, 8}, {5, 10}, {}, {}, 1},
        {"the middle one", {1, 3, 8}, {10, 7, 8}, {}, {}, 3},
        {"close", {1, 8}, {10, 9}, {}, {}, 8},
        {"within 5%: the first stays", {1, 8}, {10, 9.7}, {}, {}, 1},
        {"held up", {1, 8}, {10, 5}, {0, 24}, {}, 1},
        {"the first frames after a switch count to no mean", {1, 2}, {8, 10}, {}, {16, 4}, 1},
    };
    for (const Case& c : cases)
    {
        gs::ThreadPacer p;
        unsigned        drawn[3] = {}, last = *c.counts.begin();
        double          since = 0; // seconds since the last switch
        const auto      took  = [&](unsigned n, int)
        {
            const size_t i = static_cast<size_t>(std::find(c.counts.begin(), c.counts.end(), n) - c.counts.begin());
            if (n != last)
                since = 0;
            last = n;
            const double ms =
                (since < 0.1 && c.first[i] != 0 ? c.first[i] : c.ms[i]) + (++drawn[i] % 3 == 0 ? c.late[i] : 0.0);
            since += ms * 1e-3;
            return ms * 1e-3;
        };
        const std::vector<unsigned> picks = Pace(p, took, c.counts, 2000);
        EXPECT_EQ(picks.back(), c.want) << c.what;
        EXPECT_FALSE(p.Trying()) << c.what;
        unsigned others = 0, most = 0;
        for (size_t i = 0; i < c.counts.size(); ++i)
            if (c.counts.begin()[i] != c.want)
            {
                others += static_cast<unsigned>(std::count(picks.begin(), picks.end(), c.counts.begin()[i]));
                const double ms = c.first[i] != 0 ? std::min(c.ms[i], c.first[i]) : c.ms[i] + c.late[i] / 3;
                most += StretchFrames(ms) * (i == 0 ? 2 : 1); // the first: before and after
            }
        EXPECT_LE(others, most) << c.what;
    }
}

// The picture's cost drifts while the counts take turns: the held count is
// timed both before and after the others' turn, so a steady drift cancels
// (timed only before, two counts alike looked 9% apart as frames grew
// cheaper, and helpers won).
TEST(GsRenderPath, PacerCancelsASteadyDrift)
{
    for (const double slope : {-0.3, 0.3})
    {
        gs::ThreadPacer p;
        double          t    = 0;
        const auto      took = [&](unsigned, int)
        {
            const double s = 0.010 * (1 + slope * t);
            t += s;
            return s;
        };
        const std::vector<unsigned> picks = Pace(p, took, {1, 8}, 2000);
        EXPECT_FALSE(p.Trying()) << slope;
        EXPECT_EQ(picks.back(), 1u) << slope;
    }
}

// Frames are weighed by their work: a count drawing a heavier part of the
// picture takes longer a frame, but not a unit of work.
TEST(GsRenderPath, PacerWeighsFramesByTheirWork)
{
    struct Case
    {
        const char* what;
        double      perWork1, perWork8, work8; // ms a unit of work; the work of a frame at 8 (at 1: one unit)
        unsigned    want;
    };
    const Case cases[] = {
        {"helpers faster, on heavier frames", 10, 8, 2, 8},
        {"helpers slower, on lighter frames", 8, 10, 0.5, 1},
    };
    for (const Case& c : cases)
    {
        gs::ThreadPacer p;
        const auto      took = [&](unsigned n, int) { return (n == 8 ? c.perWork8 * c.work8 : c.perWork1) * 1e-3; };
        const auto      work = [&](unsigned n) { return n == 8 ? c.work8 : 1.0; };
        const std::vector<unsigned> picks = Pace(p, took, {1, 8}, 2000, work);
        EXPECT_FALSE(p.Trying()) << c.what;
        EXPECT_EQ(picks.back(), c.want) << c.what;
    }
}

// With the front thread on, writes go through its ring: the drawing as the
// scalar reference leaves it, and uploads of more than the ring holds (it
// wraps), in pieces of whole words and not, as one thread stores them.
TEST(GsRenderPath, FrontThreadMatchesTheScalarReference)
{
    HOST_GsSetFrontThread(true);
    ExpectReference(Gen(5).Make(240), 5, {2u, 8u}, false);
    ExpectReference(Gen(6).MakeFills(60), 6, {4u}, false);

    std::vector<unsigned char> img(4u << 20);
    for (size_t i = 0; i < img.size(); ++i)
        img[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
    std::vector<unsigned char> want;
    for (const unsigned threads : {1u, 4u})
    {
        HOST_GsReset();
        HOST_GsSetThreads(threads);
        for (int pass = 0; pass < 3; ++pass)
        {
            Reg(GS_BITBLTBUF, Bitbltbuf(0, 16, GS_PSMCT32));
            Reg(GS_TRXPOS, 0);
            Reg(GS_TRXREG, 1024 | (static_cast<u64>(1024) << 32));
            Reg(GS_TRXDIR, 0);
            const size_t piece = pass == 1 ? 99998 : 300000; // a word split across pieces
            for (size_t at = 0; at < img.size(); at += piece)
                HOST_GsWriteImage(img.data() + at, static_cast<unsigned>(std::min(piece, img.size() - at)));
            std::rotate(img.begin(), img.begin() + 4096, img.end());
        }
        std::vector<unsigned char> got(HOST_GsLocalMemory(), HOST_GsLocalMemory() + img.size());
        if (threads == 1)
            want = got;
        else
            EXPECT_EQ(FirstDifference(want, got), want.size());
        std::rotate(img.begin(), img.begin() + img.size() - 3 * 4096, img.end());
    }
    HOST_GsSetThreads(HOST_GsDefaultThreads());
    HOST_GsSetFrontThread(false);
}

// The counts a trial weighs, by the threads asked for and those counting
// free: the free count first, but with none free two or three draw alone
// and four or more with all, untried.
TEST(GsRenderPath, PacerCandidatesByFreeProcessors)
{
    const struct
    {
        unsigned              threads, allowed;
        std::vector<unsigned> counts;
    } cases[] = {
        {8, 3, {3, 8}}, {8, 7, {7, 8}}, {2, 2, {2}}, {8, 8, {8}}, {8, 1, {8}}, {4, 1, {4}}, {3, 1, {1}}, {2, 1, {1}},
    };
    for (const auto& c : cases)
    {
        unsigned       counts[gs::ThreadPacer::kArms] = {};
        const unsigned n                              = gs::ThreadPacer::Candidates(c.threads, c.allowed, counts);
        EXPECT_EQ(std::vector<unsigned>(counts, counts + n), c.counts) << c.threads << " asked, " << c.allowed;
    }
}

// TurnEnds tells the caller, before each frame that ends a timed stretch,
// to draw what is queued first: exactly before the frames after which the
// pick or the trial changes.
TEST(GsRenderPath, PacerTellsWhereATurnEnds)
{
    gs::ThreadPacer p;
    const unsigned  counts[] = {1, 8};
    int             trials = 0, ends = 0;
    bool            trying = false;
    unsigned        pick   = 1;
    for (int f = 0; f < 1000; ++f)
    {
        const bool     ends1 = p.TurnEnds();
        const unsigned next  = p.Frame(pick == 8 ? 0.009 : 0.010, 1, counts, 2);
        EXPECT_EQ(ends1, f > 0 && (next != pick || p.Trying() != trying)) << f;
        ends += ends1;
        trials += p.Trying() && !trying;
        trying = p.Trying();
        pick   = next;
    }
    EXPECT_GE(trials, 3);
    EXPECT_GE(ends, trials * 2);
}

// Where helpers pay, drawing alone is tried now and then for a stretch:
// the pick holds twice as long each time it wins again (up to 8 s). Once
// helpers stop paying, the next trial finds it, within the longest hold.
TEST(GsRenderPath, PacerHoldsItsPickThenTriesAgain)
{
    gs::ThreadPacer       p;
    const unsigned        counts[] = {1, 8};
    std::vector<unsigned> picks;
    unsigned              n = 1;
    for (int f = 0; f < 5000; ++f)
    {
        const bool helpersPay = f < 2000;
        n                     = p.Frame((n == 8) == helpersPay ? 0.004 : 0.008, 1, counts, 2);
        picks.push_back(n);
    }
    const auto at = [&](unsigned c, int from, int to)
    { return static_cast<unsigned>(std::count(picks.begin() + from, picks.begin() + to, c)); };
    const unsigned stretch = StretchFrames(8);
    EXPECT_GE(at(1, 0, 2000), 3 * stretch / 2); // tried more than once
    EXPECT_LE(at(1, 0, 2000), 5 * stretch);     // not every hold of a second
    const int found = static_cast<int>(std::find(picks.begin() + 2000, picks.end(), 1u) - picks.begin());
    EXPECT_LE(found, 2000 + (gs::ThreadPacer::kHoldMax + gs::ThreadPacer::kSettle) / 0.008 + 2);
    EXPECT_LE(at(8, found, 5000), 4 * stretch); // the trial's turn back, then one a hold
    EXPECT_GT(at(1, found, 5000), at(8, found, 5000));
}

// A step of the threads' progress makes a wake-up call only when a thread
// went to sleep having seen the count at the last call or later: those
// that saw less were woken by it (or find the count moved on). The count
// wraps, so the starts include one that wraps within the sequence.
TEST(GsRenderPath, ProgressWakesOnlySleepersNotWokenYet)
{
    for (const uint32_t s : {0u, 0xFFFFFFFBu, 0x7FFFFFFDu})
    {
        gs::WakeBook b;
        b.Sleeping(s, s);
        EXPECT_TRUE(b.Step(s + 1)) << s;
        EXPECT_FALSE(b.Step(s + 2)) << s << ": woken, not asleep again";
        b.Sleeping(s + 2, s);
        EXPECT_FALSE(b.Step(s + 3)) << s << ": asleep having seen less than the last call";
        b.Sleeping(s + 3, s + 1);
        EXPECT_TRUE(b.Step(s + 4)) << s << ": asleep having seen the last call's count";
        b.Sleeping(s + 8, s + 8);
        b.Sleeping(s + 9, s + 2); // an older count does not hide the newer
        EXPECT_TRUE(b.Step(s + 9)) << s;
        EXPECT_FALSE(b.Step(s + 10)) << s;
    }
}

// A stream that drew nothing would make the comparison above empty.
TEST(GsRenderPath, StreamsDrawIntoTheFrame)
{
    const Stream s      = Gen(7).Make(60);
    const auto   before = Draw({}, 7, true, 1);
    const auto   after  = Draw(s, 7, false, 4);
    EXPECT_NE(FirstDifference(before, after), before.size());
}

} // namespace

// An upload of w x h pixels of format psm at (x, y) of a buffer, its data
// as HWREG writes.
void AddUpload(Stream& s, std::mt19937& rng, unsigned bp, unsigned bw, unsigned psm, unsigned x, unsigned y, unsigned w,
               unsigned h, unsigned bytesPerPixel)
{
    s.emplace_back(GS_BITBLTBUF, Bitbltbuf(bp, bw, psm));
    s.emplace_back(GS_TRXPOS, (static_cast<u64>(x) << 32) | (static_cast<u64>(y) << 48));
    s.emplace_back(GS_TRXREG, w | (static_cast<u64>(h) << 32));
    s.emplace_back(GS_TRXDIR, 0);
    for (unsigned i = 0; i < w * h * bytesPerPixel / 8; ++i)
        s.emplace_back(GS_HWREG, (static_cast<u64>(rng()) << 32) | rng());
}

// A sprite over pixels [x, x + w) x [y, y + h) mapping texels from (u, v)
// one to one, texel centres on pixel centres.
void AddTexelSprite(Stream& s, u64 prim, double x, double y, double w, double h, double u, double v)
{
    s.emplace_back(GS_PRIM, prim);
    s.emplace_back(GS_UV, Uv(u + 0.5, v + 0.5));
    s.emplace_back(GS_XYZ2, Xyz(x, y));
    s.emplace_back(GS_UV, Uv(u + w + 0.5, v + h + 0.5));
    s.emplace_back(GS_XYZ2, Xyz(x + w, y + h));
}

// Full-screen passes that map pixels to texels one to one, which read the
// texels from memory as they draw rather than from a decoded copy: the
// frame's alpha as 8-bit CLUT indices blended over the same frame in
// strips, after queued sprites drew over it; the depth buffer read as
// 16-bit texels, offset, into a 16-bit frame while an upload replaces
// those texels; a pass reading the rows it writes, one row up, which must
// see them as they were before it.
TEST(GsRenderPath, OneToOnePassesMatchTheScalarReference)
{
    std::mt19937 rng(81);
    Stream       s;
    s.emplace_back(GS_PRMODECONT, 1);
    s.emplace_back(GS_COLCLAMP, 1);
    s.emplace_back(GS_FRAME_1, Frame(0, 4, GS_PSMCT32));
    s.emplace_back(GS_ZBUF_1, Zbuf(32, 0, false));
    s.emplace_back(GS_TEST_1, TestReg(0, 0, 0, 0, 0, 0, 2)); // depth GEQUAL, written
    s.emplace_back(GS_XYOFFSET_1, 0);
    s.emplace_back(GS_SCISSOR_1, Scissor(0, 255, 0, 255));
    s.emplace_back(GS_CLAMP_1, 1 | 1 << 2);
    s.emplace_back(GS_TEXA, 0x80ull << 32);
    for (int i = 0; i < 12; ++i)
    {
        const double x = rng() % 200, y = rng() % 200;
        s.emplace_back(GS_PRIM, kPrimSprite);
        s.emplace_back(GS_RGBAQ, rng());
        s.emplace_back(GS_XYZ2, Xyz(x, y, rng()));
        s.emplace_back(GS_XYZ2, Xyz(x + 8 + rng() % 48, y + 8 + rng() % 48, rng()));
    }
    // The CLUT, then the frame's alpha through it over the frame in strips:
    // depth tested, not written, the CLUT's colour blended by its alpha.
    AddUpload(s, rng, 100 * 32, 1, GS_PSMCT32, 0, 0, 16, 16, 4);
    s.emplace_back(GS_ZBUF_1, Zbuf(32, 0, true));
    s.emplace_back(GS_ALPHA_1, Alpha(0, 1, 0, 1, 0));
    s.emplace_back(GS_TEX0_1, Tex0(0, 4, GS_PSMT8H, 8, 8, 1, 1, 100 * 32, 0, 0, 1));
    s.emplace_back(GS_RGBAQ, Rgbaq(128, 128, 128, 128));
    for (int k = 0; k < 8; ++k)
        AddTexelSprite(s, kPrimSprite | kTme | kFst | kAbe, 32 * k, 0, 32, 256, 32 * k, 0);
    // Depth as 16-bit texels, three columns right and five rows down, into
    // a 16-bit frame in 8-column strips; the upload comes while they wait.
    s.emplace_back(GS_FRAME_1, Frame(64, 4, GS_PSMCT16, 0x3FFF));
    s.emplace_back(GS_TEST_1, TestReg(0, 0, 0, 0, 0, 0, 1));
    s.emplace_back(GS_TEX0_1, Tex0(32 * 32, 4, GS_PSMZ16, 8, 9, 1, 1));
    for (int k = 0; k < 31; ++k)
        AddTexelSprite(s, kPrimSprite | kTme | kFst, 8 * k, 0, 8, 400, 8 * k + 3, 5);
    AddUpload(s, rng, 32 * 32, 4, GS_PSMZ16, 192, 0, 64, 64, 2);
    // The 32-bit frame read one row up and one column right: its rows would
    // see those above already drawn.
    s.emplace_back(GS_FRAME_1, Frame(0, 4, GS_PSMCT32));
    s.emplace_back(GS_TEX0_1, Tex0(0, 4, GS_PSMCT32, 8, 8, 1, 1));
    AddTexelSprite(s, kPrimSprite | kTme | kFst, 0, 1, 200, 200, 1, 0);
    ExpectReference(s, 81, {1u, 4u});
}

// A frame read back as a texture, scaled (so decoded, not read in place),
// after queued sprites drew it: its texels are decoded once the sprites are
// drawn, on all the threads, whether the level decodes tile by tile (a
// page-aligned base) or whole, in 32- and 16-bit layouts; then the frame is
// drawn over and read back again.
TEST(GsRenderPath, FramesReadBackAsTexturesMatchTheScalarReference)
{
    for (const unsigned psm : {GS_PSMCT32, GS_PSMCT16})
        for (const unsigned offset : {0u, 8u}) // blocks past the frame's base
        {
            SCOPED_TRACE(psm);
            SCOPED_TRACE(offset);
            Stream s = OverlapStart();
            s.emplace_back(GS_TEX1_1, (1 << 5) | (1 << 6)); // bilinear
            s.emplace_back(GS_ALPHA_1, Alpha(0, 1, 2, 1, 0));
            for (unsigned pass = 0; pass < 2; ++pass)
            {
                s.emplace_back(GS_FRAME_1, Frame(0, 4, psm));
                s.emplace_back(GS_TEX0_1, Tex0(240 * 32, 4, GS_PSMCT32, 8, 8, 1, 0));
                for (unsigned i = 0; i < 12; ++i)
                {
                    s.emplace_back(GS_PRIM, kPrimSprite | (1 << 4) | (1 << 6) | (1 << 8));
                    s.emplace_back(GS_RGBAQ, Rgbaq(40 + i * 10, 200 - i * 7, 90 + pass * 60, 128));
                    s.emplace_back(GS_UV, Uv(i * 3 + 0.5, 0.5));
                    s.emplace_back(GS_XYZ2, Xyz(i * 9, i * 20));
                    s.emplace_back(GS_UV, Uv(i * 3 + 150.5, 180.5));
                    s.emplace_back(GS_XYZ2, Xyz(i * 9 + 150, i * 20 + 60));
                }
                s.emplace_back(GS_FRAME_1, Frame(128, 4, GS_PSMCT32));
                s.emplace_back(GS_TEX0_1, Tex0(offset, 4, psm, 8, 8, 1, 0));
                s.emplace_back(GS_PRIM, kPrimSprite | (1 << 4) | (1 << 6) | (1 << 8));
                s.emplace_back(GS_RGBAQ, Rgbaq(128, 128, 128, 128));
                s.emplace_back(GS_UV, Uv(1.25, 2.5));
                s.emplace_back(GS_XYZ2, Xyz(0, pass * 128));
                s.emplace_back(GS_UV, Uv(250.75, 230.5));
                s.emplace_back(GS_XYZ2, Xyz(256, pass * 128 + 128));
            }
            // Each threaded run follows a one-thread run from another start,
            // whose texels would show where a band was left undecoded.
            const auto want = Draw(s, 41, true, 1);
            for (unsigned n : {3u, 8u})
            {
                Draw(s, 42, false, 1);
                EXPECT_EQ(FirstDifference(want, Draw(s, 41, false, n)), want.size()) << n << " threads";
            }
        }
}

// Queued sprites drawing an indexed texture whose CLUT changes between
// them: loads from other buffers, another offset and format, an upload over
// a CLUT buffer then loaded again, and one loaded from frame bytes a queued
// sprite writes. Each sprite must see the table loaded before it.
TEST(GsRenderPath, ClutChangesBetweenQueuedDrawsMatchTheScalarReference)
{
    Stream       s = OverlapStart();
    std::mt19937 rng(31);
    AddUpload(s, rng, 240 * 32, 2, GS_PSMT8, 0, 0, 128, 128, 1);
    AddUpload(s, rng, 300 * 32, 1, GS_PSMCT32, 0, 0, 16, 16, 4);
    AddUpload(s, rng, 301 * 32, 1, GS_PSMCT32, 0, 0, 16, 16, 4);
    AddUpload(s, rng, 302 * 32, 1, GS_PSMCT16, 0, 0, 16, 16, 2);
    s.emplace_back(GS_FRAME_1, Frame(0, 4, GS_PSMCT32));
    s.emplace_back(GS_TEX1_1, (1 << 5) | (1 << 6)); // bilinear
    s.emplace_back(GS_ALPHA_1, Alpha(0, 1, 2, 1, 0));
    struct Load
    {
        unsigned cbp, cpsm, csa;
        bool     upload; // new bytes over the CLUT buffer first
    };
    const Load loads[] = {{300, GS_PSMCT32, 0, false},  {301, GS_PSMCT32, 0, false}, {302, GS_PSMCT16, 0, false},
                          {302, GS_PSMCT16, 16, false}, {300, GS_PSMCT32, 0, true},  {0, GS_PSMCT32, 0, false},
                          {301, GS_PSMCT32, 0, false},  {300, GS_PSMCT32, 0, false}, {0, GS_PSMCT32, 0, false}};
    for (unsigned i = 0; i < std::size(loads); ++i)
    {
        const Load& l = loads[i];
        if (l.upload)
            AddUpload(s, rng, l.cbp * 32, 1, l.cpsm, 0, 0, 16, 16, 4);
        s.emplace_back(GS_TEX0_1, Tex0(240 * 32, 2, GS_PSMT8, 7, 7, 1, 0, l.cbp * 32, l.cpsm, l.csa, 1));
        // Rows 0-31 hold the bytes of the CLUT at block 0, which the next
        // sprites draw over while queued.
        const double y = (i * 40) % 224;
        s.emplace_back(GS_PRIM, kPrimSprite | (1 << 4) | (1 << 6) | (1 << 8));
        s.emplace_back(GS_RGBAQ, Rgbaq(128, 128, 128, 128));
        s.emplace_back(GS_UV, Uv(3.5 + i, 1.5));
        s.emplace_back(GS_XYZ2, Xyz(0, y));
        s.emplace_back(GS_UV, Uv(120.5 - i, 100.5));
        s.emplace_back(GS_XYZ2, Xyz(256, y + 96));
    }
    ExpectThreadedRunsMatch(s, 31, {2u, 3u, 8u}, 2);
}

// 16-bit texels copied one to one into a 16-bit frame, over every way the
// alpha bit comes about (TEXA's two values, AEM on texels of no colour, the
// vertex alpha without TCC, FBA) and the frame masks, in all four 16-bit
// layouts: texels a multiple of eight columns off go eight pixels at a
// time, others one by one; spans start and end anywhere and cross pages,
// columns one group wide run down through pages, and some rows are left
// out by the scan mask.
TEST(GsRenderPath, SixteenBitCopiesMatchTheScalarReference)
{
    static const u64 kFramePsm[] = {GS_PSMCT16, GS_PSMCT16S};
    static const u64 kTexPsm[]   = {GS_PSMCT16, GS_PSMCT16S, GS_PSMZ16, GS_PSMZ16S};
    static const int kTu[]       = {0, -8, 8, 16, -24, 3, -5};
    static const int kTv[]       = {0, 0, 1, -5};
    std::mt19937     rng(95), cols(96);
    Stream           s;
    s.emplace_back(GS_PRMODECONT, 1);
    s.emplace_back(GS_XYOFFSET_1, 0);
    s.emplace_back(GS_SCISSOR_1, Scissor(0, 255, 0, 255));
    s.emplace_back(GS_TEST_1, TestReg(0, 0, 0, 0, 0, 0, 1));
    s.emplace_back(GS_ZBUF_1, Zbuf(120, 0, true));
    for (unsigned tex = 0; tex < 4; ++tex)
    {
        // Texels of no colour, and of none but the top bit, among the rest.
        s.emplace_back(GS_BITBLTBUF, Bitbltbuf(64 * 32, 8, kTexPsm[tex]));
        s.emplace_back(GS_TRXPOS, 0);
        s.emplace_back(GS_TRXREG, 512 | (static_cast<u64>(320) << 32));
        s.emplace_back(GS_TRXDIR, 0);
        for (unsigned i = 0; i < 512 * 320 / 4; ++i)
        {
            u64 q = 0;
            for (int k = 0; k < 4; ++k)
                q |= static_cast<u64>(rng() % 4 == 0 ? (rng() & 0x8000) : rng() & 0xFFFF) << (16 * k);
            s.emplace_back(GS_HWREG, q);
        }
        for (unsigned state = 0; state < 64; ++state)
        {
            // Alpha bit only, colour only, alternate channels, any.
            const u64 masks[] = {0x00FFFFFF, 0x80000000, 0x00FF00FF, rng()};
            const u64 fbmsk   = state & 1 ? 0 : masks[rng() % 4];
            s.emplace_back(GS_FRAME_1, Frame(0, 4, kFramePsm[(state >> 1) & 1], fbmsk));
            const u64 ta0 = ((state >> 2) & 1) * 0x80 + rng() % 128, aem = (state >> 3) & 1;
            const u64 ta1 = ((state >> 4) & 1) * 0x80 + rng() % 128;
            s.emplace_back(GS_TEXA, ta0 | (aem << 15) | (ta1 << 32));
            s.emplace_back(GS_FBA_1, state >> 5);
            // Without TCC the vertex alpha, below or from 128, is every texel's.
            const bool tcc = rng() % 4 != 0;
            s.emplace_back(GS_TEX0_1, Tex0(64 * 32, 8, kTexPsm[tex], 9, 9, tcc, 1));
            s.emplace_back(GS_RGBAQ, Rgbaq(rng() % 256, rng() % 256, rng() % 256, rng() % 256));
            s.emplace_back(GS_SCANMSK, rng() % 8 == 0 ? 2 + rng() % 2 : 0);
            const int tu = kTu[rng() % 7], tv = kTv[rng() % 4];
            // A third of them whole groups of eight columns, often inside one page.
            const bool   whole = rng() % 3 == 0;
            const double x = 24 + (whole ? 8 * (rng() % 25) : rng() % 200), y = 8 + rng() % 220;
            const double w = whole ? 8 * (1 + rng() % 7) : 1 + rng() % 130, h = 1 + rng() % 24;
            AddTexelSprite(s, kPrimSprite | kTme | kFst, x, y, w, h, x + tu, y + tv);
            // And a column one group wide down through pages of both
            // buffers, its texels 0, 8 or 16 columns off (moved up or down
            // a unit in their word pairs, or not).
            const double cx = 8 * (cols() % 32), cy = cols() % 40;
            const double cu = cx + 8 * (cols() % 3), cv = cy + 2 * (cols() % 40);
            AddTexelSprite(s, kPrimSprite | kTme | kFst, cx, cy, 8, 150 + cols() % 66, cu, cv);
        }
    }
    ExpectReference(s, 95, {1u, 4u});
}

// Textures clamped to a region inside them, bilinear and nearest, over
// sprites that stay inside the region and sprites that reach past its
// edges (a view drawn from part of a buffer reads it this way).
TEST(GsRenderPath, RegionClampedTexturesMatchTheScalarReference)
{
    std::mt19937 rng(91);
    Stream       s      = SampledStart();
    const u64    region = 2 | 2 << 2 | 8ull << 4 | 47ull << 14 | 4ull << 24 | 51ull << 34;
    for (int i = 0; i < 24; ++i)
    {
        s.emplace_back(GS_TEX0_1, Tex0(64 * 32, 1, GS_PSMCT32, 6, 6, 1, i % 3 == 0 ? 0 : 1));
        s.emplace_back(GS_TEX1_1, i % 4 == 3 ? 0 : (1 << 5 | 1 << 6));      // bilinear both ways, or nearest
        s.emplace_back(GS_CLAMP_1, i % 5 == 4 ? (region & ~3ull) : region); // U repeating in some
        const double x = rng() % 180, y = rng() % 180, w = 8 + rng() % 70, h = 2 + rng() % 70;
        // Inside the region (texel centres, one to one or scaled), or past it.
        const double u0 = i % 2 ? 8.5 + rng() % 16 : rng() % 64, v0 = i % 2 ? 4.5 + rng() % 16 : rng() % 64;
        const double du = i % 2 ? std::min(w, 38.0 - (u0 - 8.5)) : rng() % 64;
        const double dv = i % 2 ? std::min(h, 46.0 - (v0 - 4.5)) : rng() % 64;
        s.emplace_back(GS_PRIM, kPrimSprite | kTme | kFst);
        s.emplace_back(GS_RGBAQ, Rgbaq(128, 128, 128, 128));
        s.emplace_back(GS_UV, Uv(u0, v0));
        s.emplace_back(GS_XYZ2, Xyz(x, y));
        s.emplace_back(GS_UV, Uv(u0 + du, v0 + dv));
        s.emplace_back(GS_XYZ2, Xyz(x + w, y + h));
    }
    ExpectReference(s, 91, {1u, 4u});
}

// Regions that reach past the texture's edges (where texels come from
// memory beyond it), regions inverted, or one way only, the other CLAMP,
// over colour and CLUT textures, bilinear and nearest, on triangles in ST
// (with and without perspective, q = 0 making coordinates infinite) and in
// UV, corners near the region's edges, far outside it and far outside the
// level.
TEST(GsRenderPath, RegionsPastTheTextureMatchTheScalarReference)
{
    std::mt19937     rng(97);
    Stream           s      = SampledStart();
    static const u64 kPsm[] = {GS_PSMCT32, GS_PSMCT32, GS_PSMT8, GS_PSMT4, GS_PSMCT16};
    // {minu, maxu} in texels of a 32-texel axis: inside, up to or past the
    // far edge, over all of it, inverted, one texel.
    static const u64 kRegions[][2] = {{4, 27}, {20, 32}, {9, 40}, {0, 1023}, {25, 6}, {31, 31}, {0, 0}};
    for (int i = 0; i < 120; ++i)
    {
        const auto& ru  = kRegions[rng() % 7];
        const auto& rv  = kRegions[rng() % 7];
        const u64   wms = i % 6 == 5 ? 1 : 2, wmt = i % 6 == 4 ? 1 : 2;
        s.emplace_back(GS_TEX0_1, Tex0(64 * 32, 1, kPsm[i % 5], 5, 5, 1, 1, 150 * 32, 0, 0, 1));
        s.emplace_back(GS_TEX1_1, i % 4 == 3 ? 0 : (1 << 5 | 1 << 6));
        s.emplace_back(GS_CLAMP_1, wms | wmt << 2 | ru[0] << 4 | ru[1] << 14 | rv[0] << 24 | rv[1] << 34);
        const bool st = i % 3 != 0;
        s.emplace_back(GS_PRIM, kPrimTri | kTme | (st ? 0u : kFst));
        // Texels about the region's edges, or far off either way.
        auto coord = [&](const u64(&r)[2])
        {
            const double edge = static_cast<double>(r[rng() % 2]) + (rng() % 2 ? 1.0 : 0.0);
            return rng() % 8 == 0 ? (rng() % 2 ? -3000.0 : 5000.0) : edge + static_cast<double>(rng() % 400) / 100 - 2;
        };
        for (int k = 0; k < 3; ++k)
        {
            const float  q = i % 17 == 0 ? 0.0f : i % 5 == 0 ? 1.0f : 0.5f + 0.4f * static_cast<float>(k);
            const double u = coord(ru), v = coord(rv);
            s.emplace_back(GS_RGBAQ, Rgbaq(128, 128, 128, 128, q));
            if (st)
                s.emplace_back(GS_ST, St(static_cast<float>(u / 32 * q), static_cast<float>(v / 32 * q)));
            else
                s.emplace_back(GS_UV, Uv(std::clamp(u, 0.0, 1000.0), std::clamp(v, 0.0, 1000.0)));
            s.emplace_back(GS_XYZ2, Xyz(rng() % 250, rng() % 250));
        }
    }
    ExpectReference(s, 97, {1u, 4u});
}

// Bilinear colours under CLAMP both ways (and REPEAT, for contrast) at
// coordinates far past the texture: beyond the range the floor clamps to
// (2^22 texels either way), beyond 32-bit fixed point, infinite and not a
// number, between corners that are near the texture or far off too, so
// that rows cross from one to the other.
TEST(GsRenderPath, FarCoordinatesMatchTheScalarReference)
{
    std::mt19937 rng(99);
    Stream       s = SampledStart();
    s.emplace_back(GS_TEX0_1, Tex0(64 * 32, 1, GS_PSMCT32, 5, 5, 1, 1));
    s.emplace_back(GS_TEX1_1, 1 << 5 | 1 << 6);
    // In texels of the 32-texel axes; the last three are S or T as given.
    const float        inf    = std::numeric_limits<float>::infinity();
    const float        kFar[] = {-1e12f,
                                 -2e7f,
                                 -7e6f,
                                 -4.5e6f,
                                 -0.3f,
                                 0.6f,
                                 15.0f,
                                 31.6f,
                                 40.0f,
                                 4.5e6f,
                                 7e6f,
                                 1e12f,
                                 std::numeric_limits<float>::quiet_NaN(),
                                 inf,
                                 -inf};
    constexpr unsigned kGiven = 12;
    for (int i = 0; i < 150; ++i)
    {
        s.emplace_back(GS_CLAMP_1, i % 8 == 7 ? 0 : 1 | 1 << 2);
        s.emplace_back(GS_PRIM, kPrimTri | kTme);
        for (int k = 0; k < 3; ++k)
        {
            const float    q  = 0.5f + 0.25f * static_cast<float>(rng() % 5);
            const unsigned ku = rng() % (i % 3 ? kGiven : 15), kv = rng() % (i % 3 ? kGiven : 15);
            const float    u = ku < kGiven ? kFar[ku] / 32 * q : kFar[ku];
            const float    v = kv < kGiven ? kFar[kv] / 32 * q : kFar[kv];
            s.emplace_back(GS_RGBAQ, Rgbaq(128, 128, 128, 128, q));
            s.emplace_back(GS_ST, St(u, v));
            s.emplace_back(GS_XYZ2, Xyz(rng() % 250, rng() % 250));
        }
    }
    ExpectReference(s, 99, {1u});
}

// Bilinear triangles under CLAMP both ways, in ST with and without
// perspective, texture coordinates from `margin` of the texture before its
// first texel to as far past its last; tex0(i) picks triangle i's texture.
template <class Tex> Stream ClampedTriangles(unsigned seed, int count, float margin, int flatEvery, Tex tex0)
{
    std::mt19937 rng(seed);
    Stream       s = SampledStart();
    s.emplace_back(GS_TEX1_1, 1 << 5 | 1 << 6);
    s.emplace_back(GS_CLAMP_1, 1 | 1 << 2);
    auto along = [&](float q) { return (-margin + (1 + 2 * margin) * static_cast<float>(rng() % 1000) / 1000.0f) * q; };
    for (int i = 0; i < count; ++i)
    {
        s.emplace_back(GS_TEX0_1, tex0(i));
        s.emplace_back(GS_PRIM, kPrimTri | kTme);
        for (int k = 0; k < 3; ++k)
        {
            const float q = i % flatEvery ? 1.0f : 0.5f + 0.25f * static_cast<float>(rng() % 5);
            s.emplace_back(GS_RGBAQ, Rgbaq(128, 128, 128, 128, q));
            const float u = along(q), v = along(q);
            s.emplace_back(GS_ST, St(u, v));
            s.emplace_back(GS_XYZ2, Xyz(rng() % 250, rng() % 250));
        }
    }
    return s;
}

// Around every edge of small textures a clamped lane blends its texel with
// itself. Rows of 8 to 32 texels put a group's texels in several rows, its
// runs past a row's end and past the level's last texel.
TEST(GsRenderPath, ClampedEdgesMatchTheScalarReference)
{
    const Stream s = ClampedTriangles(41, 120, 0.2f, 2,
                                      [](int i)
                                      {
                                          const u64 tw = 3 + i % 3, th = 3 + (i / 3) % 3;
                                          return Tex0((64 + i % 4 * 8) * 32, 1, GS_PSMCT32, tw, th, 1, 1);
                                      });
    ExpectReference(s, 41, {1u, 4u});
}

// Textures 512 and 1024 texels wide, whose rows take the sixteen-lane
// index's widest shifts.
TEST(GsRenderPath, WideClampedTexturesMatchTheScalarReference)
{
    const Stream s = ClampedTriangles(
        57, 60, 0.1f, 3, [](int i) { return Tex0(64 * 32, 16, GS_PSMCT32, 9 + i % 2, 2 + i / 2 % 4, 1, 1); });
    ExpectReference(s, 57, {1u});
}

// Triangles whose corners' texture coordinates are all alike, or all past
// one edge of a clamped texture (or near it, either side of where the
// bilinear or nearest taps leave the edge texel), in ST with and without
// perspective and in UV: where every pixel samples one colour it is
// sampled once, which must be the colour each pixel samples (and glows
// take it through the texture function once a row).
TEST(GsRenderPath, TrianglesSamplingOneColourMatchTheScalarReference)
{
    std::mt19937 rng(95);
    Stream       s;
    s.emplace_back(GS_PRMODECONT, 1);
    s.emplace_back(GS_FRAME_1, Frame(0, 4, GS_PSMCT32));
    s.emplace_back(GS_ZBUF_1, Zbuf(32, 0, false));
    s.emplace_back(GS_XYOFFSET_1, 0);
    s.emplace_back(GS_SCISSOR_1, Scissor(0, 255, 0, 255));
    s.emplace_back(GS_ALPHA_1, Alpha(0, 1, 0, 1, 0));
    // In texels of the 64-texel axis: past the low edge, about where its
    // taps leave it, inside, about where the high edge's begin, past it.
    // Corners of one axis come from one of these runs of values.
    const double near[5][4] = {{-40.0, -1.0, 0.3, 0.48},
                               {0.52, 0.7, 0.9, 0.99},
                               {1.01, 3.3, 30.0, 62.98},
                               {63.02, 63.2, 63.4, 63.48},
                               {63.52, 64.0, 70.0, 80.0}};
    for (int i = 0; i < 160; ++i)
    {
        // Usual, glows (alpha-tested and blended, no depth) or decals.
        const bool st = i % 3 != 0, linear = i % 4 != 3, usual = i % 2 == 0, glow = i % 4 == 1;
        s.emplace_back(GS_ZBUF_1, Zbuf(32, 0, glow));
        s.emplace_back(GS_TEX0_1, Tex0(64 * 32, 1, GS_PSMCT32, 6, 6, 1, usual || glow ? 0 : 1));
        s.emplace_back(GS_TEX1_1, linear ? (1 << 5 | 1 << 6) : 0);
        s.emplace_back(GS_CLAMP_1, i % 7 == 6 ? 0 : i % 7 == 5 ? 1 : 1 | 1 << 2); // some repeat
        s.emplace_back(GS_TEST_1,
                       usual || glow ? TestReg(1, 5, 0x40, 0, 0, 0, usual ? 2 : 1) : TestReg(0, 0, 0, 0, 0, 0, 1));
        s.emplace_back(GS_PRIM, kPrimTri | kTme | (usual || glow ? kAbe : 0u) | (st ? 0u : kFst));
        // One axis alike at every corner, or each corner its own.
        const int     alike = static_cast<int>(rng() % 4); // 1: U, 2: V, 3: both
        const double* nu    = near[rng() % 5];
        const double* nv    = near[rng() % 5];
        auto          pick  = [&](const double* n) { return n[rng() % 4]; };
        const double  u = pick(nu), v = pick(nv);
        const float   q = i % 11 == 0 ? 0.0f : 0.25f + static_cast<float>(rng() % 8) / 4.0f;
        for (int k = 0; k < 3; ++k)
        {
            const double cu = alike & 1 ? u : pick(nu), cv = alike & 2 ? v : pick(nv);
            // Perspective in most, a q alike at every corner in the rest.
            const float qk = i % 5 == 0 ? q : q + 0.5f * static_cast<float>(k);
            s.emplace_back(GS_RGBAQ, Rgbaq(128, 100, 60, 90 + 20 * k, qk));
            if (st)
                s.emplace_back(GS_ST, St(static_cast<float>(cu / 64 * qk), static_cast<float>(cv / 64 * qk)));
            else
                s.emplace_back(GS_UV, Uv(std::max(cu, 0.0), std::max(cv, 0.0)));
            s.emplace_back(GS_XYZ2, Xyz(rng() % 250, rng() % 250, rng() % 60000));
        }
    }
    ExpectReference(s, 95, {1u, 4u});
}

// PRIM's attributes from PRIM, no dither, colours clamped, no per-pixel
// blend switch, no offset: the modes the random streams below start from.
void PutPlainModes(Stream& s)
{
    s.emplace_back(GS_PRMODECONT, 1);
    s.emplace_back(GS_DTHE, 0);
    s.emplace_back(GS_COLCLAMP, 1);
    s.emplace_back(GS_PABE, 0);
    s.emplace_back(GS_XYOFFSET_1, 0);
}

// The states a scene draws most, each with a span compiled for it alone:
// flat colour through a frame mask, textured glows, decal passes, depth
// fills through masks, the usual state with and without masks, textures
// under a depth test, and blends over the frame, by FIX or by source alpha. Random colours and alphas from a few values
// put the alpha and destination alpha tests either way; triangles whose corners sample one texel, shaded alike along
// their rows, hit the rows passed over whole when their alpha fails.
TEST(GsRenderPath, SceneStatesMatchTheScalarReference)
{
    struct State
    {
        const char* name;
        bool        tme;
        u64         tfx, tcc;
        bool        zWrite;
        u64         ztst, test; // test: the alpha and destination alpha bits
        bool        abe;
        u64         alpha, fbmsk, fba;
    };
    const u64   kGreater63 = TestReg(1, 6, 63, 0, 0, 0, 0), kDate = 1ull << 14;
    const u64   kOver     = Alpha(0, 1, 0, 1, 0);
    const State kStates[] = {
        {"alpha fill", false, 0, 1, false, 1, 0, false, 0, 0x00FFFFFF, 0},
        {"glow", true, 0, 1, false, 1, kGreater63, true, kOver, 0, 0},
        {"masked glow", true, 0, 1, false, 1, kGreater63 | kDate, true, kOver, 0xFF000000u, 0},
        {"decal", true, 1, 1, false, 2, 0, true, kOver, 0, 0},
        {"depth fill", false, 0, 1, true, 1, kDate, false, 0, 0xFF000000u, 1},
        {"depth only", false, 0, 1, true, 1, kDate, false, 0, 0xFFFFFFFFu, 0},
        {"masked usual", true, 0, 1, true, 2, kGreater63 | kDate, true, kOver, 0xFF000000u, 1},
        {"usual", true, 0, 1, true, 2, kGreater63, true, kOver, 0, 0},
        {"over", true, 0, 1, false, 2, 0, true, kOver, 0, 0},
        {"colour over", true, 0, 0, false, 1, 0, true, kOver, 0, 0},
        {"highlight", true, 2, 1, false, 2, TestReg(1, 6, 125, 0, 0, 0, 0), true, Alpha(1, 2, 2, 2, 64), 0, 0},
        {"untextured glow", false, 0, 1, false, 1, kGreater63, true, kOver, 0, 0},
        {"depth-tested texture", true, 0, 1, false, 2, 0, false, 0, 0, 0},
        {"blend by FIX", true, 0, 0, false, 1, 0, true, Alpha(0, 2, 2, 1, 90), 0, 0},
        {"depth-tested blend", true, 0, 1, false, 2, 0, true, Alpha(0, 2, 0, 1, 0), 0, 0},
        {"masked texture", true, 0, 1, false, 1, kDate, false, 0, 0xFF000000u, 1},
        {"glow of the shaded alpha", true, 0, 0, false, 1, kGreater63, true, kOver, 0, 0},
    };
    std::mt19937 rng(97);
    auto         any = [&](unsigned n) { return rng() % n; };
    for (const State& st : kStates)
    {
        SCOPED_TRACE(st.name);
        Stream s;
        auto   put = [&](unsigned addr, u64 v) { s.emplace_back(addr, v); };
        PutPlainModes(s);
        put(GS_SCANMSK, 0);
        put(GS_SCISSOR_1, Scissor(0, 255, 0, 255));
        put(GS_FRAME_1, Frame(0, 4, GS_PSMCT32, st.fbmsk));
        put(GS_TEX0_1, Tex0(64 * 32, 1, GS_PSMCT32, 6, 6, st.tcc, st.tfx));
        put(GS_CLAMP_1, 1 | 1 << 2);
        put(GS_ALPHA_1, st.alpha);
        put(GS_FBA_1, st.fba);
        for (int i = 0; i < 40; ++i)
        {
            if (i % 10 == 0)
            {
                // Mostly 32-bit depth; the destination alpha test either way.
                put(GS_ZBUF_1, Zbuf(32, any(5) ? 0 : 1, !st.zWrite));
                put(GS_TEST_1, st.test | (any(2) << 15) | (1ull << 16) | (st.ztst << 17));
            }
            const unsigned kind = any(3); // triangle, fan or sprite
            const bool     flat = kind != 2 && any(2), iip = any(2), sprite = kind == 2;
            // Sprites map texels one to one, nearest, as a decal pass reads them.
            put(GS_TEX1_1, sprite ? 0 : (1 << 5 | 1 << 6));
            put(GS_PRIM, (sprite ? kPrimSprite
                          : kind ? kPrimTriFan
                                 : kPrimTri) |
                             (st.tme ? kTme | kFst : 0) | (st.abe ? kAbe : 0u) | (iip ? kIip : 0u));
            const double u0 = any(56), v0 = any(56);
            const int    n  = sprite ? 2 : 3 + static_cast<int>(any(3));
            const u64    x0 = any(200), y0 = any(200);
            for (int k = 0; k < n; ++k)
            {
                static const u64 kLevels[] = {0, 60, 64, 100, 128, 200, 255};
                const u64        a         = iip || k == 0 ? kLevels[any(7)] : 128;
                put(GS_RGBAQ, Rgbaq(kLevels[any(7)], kLevels[any(7)], kLevels[any(7)], a));
                const double x = sprite ? x0 + k * (8 + any(48)) : x0 + any(56),
                             y = sprite ? y0 + k * 30 : y0 + any(56);
                if (sprite)
                    put(GS_UV, Uv(x - x0 + u0, y - y0 + v0));
                else
                    put(GS_UV, flat ? Uv(u0 + 0.5, v0 + 0.5) : Uv(u0 + any(8), v0 + any(8)));
                put(GS_XYZ2, Xyz(x, y, any(4) ? 30000 + any(2000) : rng()));
            }
        }
        ExpectReference(s, 97, {1u, 3u});
    }
}

// Textured passes under the destination alpha test over a mask drawn in the
// frame's alpha: whole rows fail (their texels are never sampled), rows
// pass from an odd pixel, at a single pixel or only across a page's edge.
TEST(GsRenderPath, PassesThroughAnAlphaMaskMatchTheScalarReference)
{
    std::mt19937 rng(211);
    auto         any = [&](unsigned n) { return rng() % n; };
    Stream       s;
    auto         put = [&](unsigned addr, u64 v) { s.emplace_back(addr, v); };
    PutPlainModes(s);
    put(GS_SCANMSK, 0);
    put(GS_SCISSOR_1, Scissor(0, 639, 0, 447));
    put(GS_ZBUF_1, Zbuf(140, 0, false));
    put(GS_TEX0_1, Tex0(300 * 32, 1, GS_PSMCT32, 6, 6, 1, 0));
    put(GS_TEX1_1, 1 << 5 | 1 << 6);
    put(GS_CLAMP_1, 1 | 1 << 2);
    put(GS_ALPHA_1, Alpha(0, 1, 0, 1, 0));
    for (u64 datm : {0u, 1u})
    {
        // The mask: alpha 0 everywhere, then 0x80 in a few thin shapes.
        put(GS_FRAME_1, Frame(0, 10, GS_PSMCT32, 0x00FFFFFFu));
        put(GS_TEST_1, TestReg(0, 1, 0, 0, 0, 0, 1));
        put(GS_PRIM, kPrimSprite);
        put(GS_RGBAQ, Rgbaq(0, 0, 0, 0));
        put(GS_XYZ2, Xyz(0, 0));
        put(GS_XYZ2, Xyz(640, 448));
        put(GS_RGBAQ, Rgbaq(0, 0, 0, 0x80));
        const double boxes[][4] = {{63, 10, 65, 30}, {127, 40, 128, 41}, {301, 300, 302, 340}, {0, 200, 640, 202}};
        for (const auto& b : boxes)
        {
            put(GS_XYZ2, Xyz(b[0], b[1]));
            put(GS_XYZ2, Xyz(b[2], b[3]));
        }
        put(GS_PRIM, kPrimTri);
        put(GS_XYZ2, Xyz(400, 50));
        put(GS_XYZ2, Xyz(420, 50));
        put(GS_XYZ2, Xyz(600, 180));
        // The passes: the usual state through the mask, either way.
        put(GS_FRAME_1, Frame(0, 10, GS_PSMCT32));
        put(GS_TEST_1, TestReg(0, 1, 0, 0, 1, datm, 2));
        for (int i = 0; i < 12; ++i)
        {
            const bool sprite = i % 3 == 2, fst = i % 2 == 0;
            put(GS_PRIM, (sprite ? kPrimSprite : kPrimTri) | kTme | kAbe | kIip | (fst ? kFst : 0u));
            const double x0 = any(200), y0 = any(150);
            const double corners[3][2] = {{x0, y0}, {x0 + 300 + any(140), y0 + 200 + any(98)}, {x0 + any(300), 447}};
            for (int k = 0; k < (sprite ? 2 : 3); ++k)
            {
                put(GS_RGBAQ, Rgbaq(any(256), any(256), any(256), any(256)));
                put(GS_UV, Uv(any(64), any(64)));
                put(GS_XYZ2, Xyz(corners[k][0], corners[k][1], 1000 + any(60000)));
            }
        }
    }
    ExpectReference(s, 211, {1u, 3u});
}

// Triangles and sprites whose rows fill the row queue's texels within a few
// rows (as wide as a 640-pixel frame) or its rows before its texels (a few
// pixels wide and hundreds tall), textured by ST and by UV, under each scan
// mask: the queue is drawn and filled again inside a run of rows.
TEST(GsRenderPath, RowsFillingTheQueueMatchTheScalarReference)
{
    std::mt19937 rng(131);
    auto         any = [&](unsigned n) { return rng() % n; };
    Stream       s;
    auto         put = [&](unsigned addr, u64 v) { s.emplace_back(addr, v); };
    PutPlainModes(s);
    put(GS_SCISSOR_1, Scissor(0, 639, 0, 447));
    put(GS_FRAME_1, Frame(0, 10, GS_PSMCT32));
    put(GS_ZBUF_1, Zbuf(140, 0, false));
    put(GS_TEST_1, TestReg(1, 6, 32, 0, 0, 0, 2)); // the usual state
    put(GS_ALPHA_1, Alpha(0, 1, 0, 1, 0));
    put(GS_TEX0_1, Tex0(300 * 32, 1, GS_PSMCT32, 6, 6, 1, 0));
    put(GS_TEX1_1, 1 << 5 | 1 << 6);
    put(GS_CLAMP_1, 0);
    for (int i = 0; i < 60; ++i)
    {
        if (i % 6 == 0)
            put(GS_SCANMSK, i / 6 % 4 == 1 ? 0 : i / 6 % 4);
        const bool   sprite = i % 3 == 2, fst = any(2) != 0, wide = i % 2 == 0;
        const double w = wide ? 560 + any(80) : 1 + any(6), h = wide ? 20 + any(300) : 300 + any(140);
        const double x0 = wide ? any(640 - static_cast<unsigned>(w) + 1) : any(600), y0 = any(448 - h + 1);
        put(GS_PRIM, (sprite ? kPrimSprite : kPrimTri) | kTme | kAbe | kIip | (fst ? kFst : 0u));
        const double corners[3][2] = {{x0, y0}, {x0 + w, y0 + h}, {x0 + any(static_cast<unsigned>(w)), y0 + h}};
        for (int k = 0; k < (sprite ? 2 : 3); ++k)
        {
            put(GS_RGBAQ, Rgbaq(any(256), any(256), any(256), any(256), 0.5f + static_cast<float>(any(8)) / 4));
            put(GS_ST, St(static_cast<float>(any(300)) / 100, static_cast<float>(any(300)) / 100));
            put(GS_UV, Uv(any(64), any(64)));
            put(GS_XYZ2, Xyz(corners[k][0] + any(16) / 16.0, corners[k][1] + any(16) / 16.0, 1000 + any(60000)));
        }
    }
    ExpectReference(s, 131, {1u, 3u});
}

// Small textures sent one after another into one place, each drawn by a
// small queued sprite that decodes it (scaled, bilinear) on one strip of
// rows: each takes a slot of the texture cache while the sprites before it
// still wait in the queue, more of them than the cache holds, in sizes that
// make slots grow. Now and then a second buffer is drawn over and read back
// as a texture, which must wait for the drawing over it.
TEST(GsRenderPath, TexturesSentBetweenQueuedDrawsMatchTheScalarReference)
{
    std::mt19937 rng(97);
    Stream       s;
    s.emplace_back(GS_PRMODECONT, 1);
    s.emplace_back(GS_FRAME_1, Frame(0, 4, GS_PSMCT32));
    s.emplace_back(GS_TEST_1, 0);
    s.emplace_back(GS_XYOFFSET_1, 0);
    s.emplace_back(GS_SCISSOR_1, Scissor(0, 255, 0, 255));
    s.emplace_back(GS_CLAMP_1, 1 | 1 << 2);
    s.emplace_back(GS_TEX1_1, 1 << 5 | 1 << 6);
    s.emplace_back(GS_ALPHA_1, Alpha(0, 1, 0, 1, 0));
    const auto sprite = [&s](double x0, double y0, double x1, double y1, double u1, double v1)
    {
        s.emplace_back(GS_PRIM, kPrimSprite | kTme | kFst | kAbe);
        s.emplace_back(GS_RGBAQ, Rgbaq(128, 128, 128, 128));
        s.emplace_back(GS_UV, Uv(0, 0));
        s.emplace_back(GS_XYZ2, Xyz(x0, y0));
        s.emplace_back(GS_UV, Uv(u1, v1));
        s.emplace_back(GS_XYZ2, Xyz(x1, y1));
    };
    for (int i = 0; i < 400; ++i)
    {
        const unsigned tw = 2 + rng() % 5, th = 2 + rng() % 5; // 4 to 64 texels
        AddUpload(s, rng, 240 * 32, 1, GS_PSMCT32, 0, 0, 1u << tw, 1u << th, 4);
        s.emplace_back(GS_TEX0_1, Tex0(240 * 32, 1, GS_PSMCT32, tw, th, 1, 0));
        const double x = rng() % 250, y = 40 + rng() % 4;
        sprite(x, y, x + 2 + rng() % 4, y + 2 + rng() % 2, 1u << tw, 1u << th);
        if (i % 100 != 99)
            continue;
        s.emplace_back(GS_FRAME_1, Frame(128, 4, GS_PSMCT32));
        s.emplace_back(GS_PRIM, kPrimSprite | kAbe); // blended: not a plain fill, so it queues
        s.emplace_back(GS_RGBAQ, Rgbaq(rng() % 256, rng() % 256, rng() % 256, 128));
        s.emplace_back(GS_XYZ2, Xyz(0, 0));
        s.emplace_back(GS_XYZ2, Xyz(256, 256));
        s.emplace_back(GS_FRAME_1, Frame(0, 4, GS_PSMCT32));
        s.emplace_back(GS_TEX0_1, Tex0(128 * 32, 4, GS_PSMCT32, 8, 8, 1, 0));
        sprite(20, 60, 200, 180, 256, 256);
    }
    ExpectThreadedRunsMatch(s, 97, {2u, 3u, 8u}, 2);
}

// Each threaded run follows a one-thread run from another start, whose
// texels would show where a band or tile was left undecoded, or decoded
// before the sprites writing it were drawn.
void ExpectReadBackMatches(const Stream& s, unsigned seed)
{
    const auto want = Draw(s, seed, true, 1);
    for (unsigned n : {1u, 2u, 3u, 8u})
    {
        Draw(s, seed + 1, false, 1);
        EXPECT_EQ(FirstDifference(want, Draw(s, seed, false, n)), want.size()) << n << " threads";
    }
}

// Queued, blended, textured sprites over the frame at page fbp, in rows
// y0 to y0 + 240, the texture at block 240 * 32.
void AddScene(Stream& s, unsigned fbp, unsigned count, double y0, unsigned shade)
{
    s.emplace_back(GS_FRAME_1, Frame(fbp, 4, GS_PSMCT32));
    s.emplace_back(GS_TEX0_1, Tex0(240 * 32, 4, GS_PSMCT32, 8, 8, 1, 0));
    for (unsigned i = 0; i < count; ++i)
    {
        s.emplace_back(GS_PRIM, kPrimSprite | kTme | kAbe | kFst);
        s.emplace_back(GS_RGBAQ, Rgbaq(40 + i * 9, 200 - i * 5, shade, 128));
        s.emplace_back(GS_UV, Uv(i * 3 + 0.5, 0.5));
        s.emplace_back(GS_XYZ2, Xyz((i * 23) % 120, y0 + (i * 37) % 180));
        s.emplace_back(GS_UV, Uv(i * 3 + 150.5, 180.5));
        s.emplace_back(GS_XYZ2, Xyz((i * 23) % 120 + 136, y0 + (i * 37) % 180 + 60));
    }
}

// The frame at block `tbp` as a scaled texture (so decoded, not read in
// place) over pixels [x, x + w) x [y, y + h) of the frame at page fbp.
void AddReadBack(Stream& s, unsigned fbp, unsigned tbp, unsigned psm, double x, double y, double w, double h)
{
    s.emplace_back(GS_FRAME_1, Frame(fbp, 4, GS_PSMCT32));
    s.emplace_back(GS_TEX0_1, Tex0(tbp, 4, psm, 8, 8, 1, 0));
    s.emplace_back(GS_PRIM, kPrimSprite | kTme | kAbe | kFst);
    s.emplace_back(GS_RGBAQ, Rgbaq(128, 128, 128, 128));
    s.emplace_back(GS_UV, Uv(x * 0.9 + 1.25, y * 0.9 + 2.5));
    s.emplace_back(GS_XYZ2, Xyz(x, y));
    s.emplace_back(GS_UV, Uv((x + w) * 0.9 + 1.25, (y + h) * 0.9 + 2.5));
    s.emplace_back(GS_XYZ2, Xyz(x + w, y + h));
}

Stream ReadBackStart()
{
    Stream s = OverlapStart();
    s.emplace_back(GS_TEX1_1, (1 << 5) | (1 << 6)); // bilinear
    s.emplace_back(GS_ALPHA_1, Alpha(0, 1, 2, 1, 0));
    return s;
}

// A frame drawn by queued sprites, then read back as a texture by the
// next queue, whose decode the drawing threads do once the sprites are
// drawn; more is queued after it: sprites over the frame it reads (which
// must wait for the decode), over the frame it writes and over a third,
// then a second pass reads the frame again. Tile by tile (a page-aligned
// base) and whole, in 32- and 16-bit layouts, large and small textures.
TEST(GsRenderPath, FramesReadBackByTheNextQueueMatchTheScalarReference)
{
    for (const unsigned psm : {GS_PSMCT32, GS_PSMCT16})
        for (const unsigned offset : {0u, 8u})
        {
            SCOPED_TRACE(psm);
            SCOPED_TRACE(offset);
            Stream s = ReadBackStart();
            AddScene(s, 0, 24, 0, 90);
            AddReadBack(s, 128, offset, psm, 0, 0, 256, 256);
            AddScene(s, 0, 12, 20, 200);
            AddScene(s, 128, 12, 200, 30);
            AddScene(s, 192, 12, 0, 60);
            AddReadBack(s, 192, offset, psm, 16, 100, 200, 120);
            // A small texture: one part, decoded in order all the same.
            AddScene(s, 0, 6, 0, 150);
            s.emplace_back(GS_TEX0_1, Tex0(offset, 4, psm, 5, 5, 1, 0));
            AddTexelSprite(s, kPrimSprite | kTme | kFst | kAbe, 0, 300, 120, 100, 0, 0);
            AddScene(s, 0, 6, 40, 10);
            ExpectReadBackMatches(s, 51);
        }
}

// The frame read back, then drawn over while that decode still waits on
// the threads, and read back again: the second decode goes elsewhere, after
// the drawing over it, and the first pass keeps reading the first one.
// Four rounds, the frame's bytes at a page-aligned base and past it.
TEST(GsRenderPath, TexturesDrawnIntoWhileAnOlderDecodeIsQueuedMatchTheScalarReference)
{
    for (const unsigned offset : {0u, 8u})
    {
        SCOPED_TRACE(offset);
        Stream s = ReadBackStart();
        AddScene(s, 0, 20, 0, 90);
        for (unsigned round = 0; round < 4; ++round)
        {
            AddReadBack(s, 128, offset, GS_PSMCT32, 0, round * 60, 256, 120);
            AddScene(s, 0, 8, round * 40, 60 * round);
        }
        AddReadBack(s, 128, offset, GS_PSMCT32, 0, 300, 256, 200);
        ExpectReadBackMatches(s, 61);
    }
}

// The frame read back a page at a time as 64 x 32 textures while sprites
// on another buffer wait in the queues: drawn before, its pages are written
// by no queued primitive, and each page's decode goes to the drawing
// threads ahead of the sprite sampling it. First with sprites drawing over
// pages whose decode may still wait and an upload over the page just read
// between them; then, the frame drawn over, each page read as three
// textures of its size and smaller, whose tiles lie within the page.
TEST(GsRenderPath, FramePagesReadBackWhileOthersWaitMatchTheScalarReference)
{
    std::mt19937 rng(83);
    Stream       s = ReadBackStart();
    AddScene(s, 0, 24, 0, 90);
    for (unsigned pass = 0; pass < 2; ++pass)
    {
        s.emplace_back(GS_FINISH, 0);
        AddScene(s, 192, 12, 0, 60 + pass * 100);
        s.emplace_back(GS_FRAME_1, Frame(128, 4, GS_PSMCT32));
        for (unsigned k = 0; k < (pass ? 192u : 64u); ++k) // the 256 x 512 frame's 64 pages, 4 across
        {
            const unsigned size = pass ? k / 64 : 0; // 64 x 32, 32 x 32, 64 x 16 texels
            s.emplace_back(GS_TEX0_1, Tex0(k % 64 * 32, 1, GS_PSMCT32, size == 1 ? 5 : 6, size == 2 ? 4 : 5, 1, 0));
            const double x = (k % 4) * 64, y = (k / 4 % 16) * 32;
            s.emplace_back(GS_PRIM, kPrimSprite | kTme | kAbe | kFst);
            s.emplace_back(GS_RGBAQ, Rgbaq(128, 128, 128, 128));
            s.emplace_back(GS_UV, Uv(0.75, 1.25));
            s.emplace_back(GS_XYZ2, Xyz(x, y));
            s.emplace_back(GS_UV, Uv(size == 1 ? 31.25 : 63.25, size == 2 ? 15.5 : 30.5));
            s.emplace_back(GS_XYZ2, Xyz(x + 60 - size * 15, y + 30));
            if (pass)
                continue;
            if (k == 39)
                AddUpload(s, rng, 0, 4, GS_PSMCT32, static_cast<unsigned>(x), static_cast<unsigned>(y), 64, 32, 4);
            if (k % 16 != 7)
                continue;
            s.emplace_back(GS_FRAME_1, Frame(0, 4, GS_PSMCT32));
            s.emplace_back(GS_PRIM, kPrimSprite | kAbe);
            s.emplace_back(GS_RGBAQ, Rgbaq(20 * k % 256, 90, 255 - k, 100));
            s.emplace_back(GS_XYZ2, Xyz(40, y - 32));
            s.emplace_back(GS_XYZ2, Xyz(220, y + 48));
            s.emplace_back(GS_FRAME_1, Frame(128, 4, GS_PSMCT32));
        }
        s.emplace_back(GS_FRAME_1, Frame(0, 4, GS_PSMCT32)); // over every page
        s.emplace_back(GS_PRIM, kPrimSprite | kAbe);
        s.emplace_back(GS_RGBAQ, Rgbaq(200, 30, 90, 100));
        s.emplace_back(GS_XYZ2, Xyz(0, 0));
        s.emplace_back(GS_XYZ2, Xyz(256, 512));
    }
    ExpectReadBackMatches(s, 81);
}

// A full-screen pass over the frame in strips of 32 columns, as a level's
// effects draw it: each strip's tiles are decoded as it needs them, by the
// drawing threads after the sprites writing them. Between strips a sprite
// draws over columns the later strips read, and others over those read.
TEST(GsRenderPath, TilesDecodedStripByStripMatchTheScalarReference)
{
    for (const unsigned psm : {GS_PSMCT32, GS_PSMCT16})
    {
        SCOPED_TRACE(psm);
        Stream s = ReadBackStart();
        AddScene(s, 0, 24, 0, 90);
        for (unsigned k = 0; k < 8; ++k)
        {
            AddReadBack(s, 128, 0, psm, 32 * k, 0, 32, 256);
            s.emplace_back(GS_FRAME_1, Frame(0, 4, psm));
            s.emplace_back(GS_PRIM, kPrimSprite | kAbe);
            s.emplace_back(GS_RGBAQ, Rgbaq(30 * k, 255 - 30 * k, 77, 100));
            s.emplace_back(GS_XYZ2, Xyz(k % 2 ? 32 * k : 256 - 32 * k, 40 + 20 * k));
            s.emplace_back(GS_XYZ2, Xyz(k % 2 ? 32 * k + 64 : 256 - 32 * k + 24, 90 + 20 * k));
        }
        ExpectReadBackMatches(s, 71);
    }
}

// The frame read back in strips of 32 columns, the queue drawing each strip
// handed over (a sprite to another buffer follows it) before the next
// strip's tiles are decoded: the queued sampler loads texels past its own,
// in tiles that decode writes, so it must wait for that queue.
TEST(GsRenderPath, TilesDecodedBesideThoseAQueuedStripReadsMatchTheScalarReference)
{
    Stream s = ReadBackStart();
    AddScene(s, 0, 24, 0, 90);
    s.emplace_back(GS_FINISH, 0);
    s.emplace_back(GS_TEST_1, 0); // no depth buffer: the queues lie apart
    for (unsigned k = 0; k < 8; ++k)
    {
        s.emplace_back(GS_FRAME_1, Frame(128, 4, GS_PSMCT32));
        s.emplace_back(GS_TEX0_1, Tex0(0, 4, GS_PSMCT32, 8, 8, 1, 0));
        for (unsigned i = 0; i < 32; ++i) // a queue slow to draw
        {
            // Nine pixels for 32 texels: a group's last lanes reach far past.
            s.emplace_back(GS_PRIM, kPrimSprite | kTme | kAbe | kFst);
            s.emplace_back(GS_RGBAQ, Rgbaq(128, 128, 128, 128));
            s.emplace_back(GS_UV, Uv(32 * k + 1.5, 1.5));
            s.emplace_back(GS_XYZ2, Xyz(16 * k + 3, 0));
            s.emplace_back(GS_UV, Uv(32 * k + 31.5, 254.5));
            s.emplace_back(GS_XYZ2, Xyz(16 * k + 12, 256));
        }
        s.emplace_back(GS_FRAME_1, Frame(320, 4, GS_PSMCT32));
        s.emplace_back(GS_PRIM, kPrimSprite);
        s.emplace_back(GS_RGBAQ, Rgbaq(30 * k, 90, 200, 128));
        s.emplace_back(GS_XYZ2, Xyz(0, 16 * k));
        s.emplace_back(GS_XYZ2, Xyz(64, 16 * k + 16));
    }
    ExpectReadBackMatches(s, 91);
}

// Several queues on the workers at once, each reading what one some hand-
// overs back drew: slow sprites on one frame, fills of two others lying
// apart, then that frame drawn one to one into a fourth (which must wait for
// the slow queue, not only the fill before it) and drawn over again (which
// must wait for the read). Textures are then sent into one place and drawn
// one to one between the uploads, while slow sprites are still drawn
// elsewhere: an upload waits for the sprites reading the old texels only.
TEST(GsRenderPath, QueuesReadingWhatOnesSeveralBackDrewMatchTheScalarReference)
{
    std::mt19937 rng(83);
    Stream       s    = OverlapStart();
    const auto   slow = [&s](unsigned fbp, double y, unsigned count)
    {
        s.emplace_back(GS_TEX0_1, Tex0(240 * 32, 4, GS_PSMCT32, 8, 8, 1, 0));
        s.emplace_back(GS_TEX1_1, (1 << 5) | (1 << 6));
        s.emplace_back(GS_FRAME_1, Frame(fbp, 4, GS_PSMCT32));
        for (unsigned i = 0; i < count; ++i)
        {
            s.emplace_back(GS_PRIM, kPrimSprite | kTme | kAbe);
            s.emplace_back(GS_RGBAQ, Rgbaq(128, 128, 128, 128));
            s.emplace_back(GS_UV, Uv(i % 50 + 0.5, 0.5));
            s.emplace_back(GS_XYZ2, Xyz(0, y));
            s.emplace_back(GS_UV, Uv(i + 200.5, 15.5));
            s.emplace_back(GS_XYZ2, Xyz(256, y + 16));
        }
    };
    const auto fill = [&s](unsigned fbp, unsigned r, unsigned g)
    {
        s.emplace_back(GS_FRAME_1, Frame(fbp, 4, GS_PSMCT32));
        s.emplace_back(GS_PRIM, kPrimSprite | kAbe); // blended: not a plain fill, so it queues
        s.emplace_back(GS_RGBAQ, Rgbaq(r, g, 30, 128));
        s.emplace_back(GS_XYZ2, Xyz(0, 0));
        s.emplace_back(GS_XYZ2, Xyz(256, 256));
    };
    // Rows from v of one frame (or texture) drawn into another's from y,
    // texels read as drawn: other rows than those written, which the
    // queues' order strip by strip does not keep.
    const auto copy = [&s](unsigned tbp, unsigned tw, unsigned th, unsigned fbp, double y, double h, double v)
    {
        s.emplace_back(GS_TEX0_1, Tex0(tbp, 4, GS_PSMCT32, tw, th, 1, 0));
        s.emplace_back(GS_TEX1_1, 0);
        s.emplace_back(GS_FRAME_1, Frame(fbp, 4, GS_PSMCT32));
        AddTexelSprite(s, kPrimSprite | kTme | kAbe | kFst, 0, y, 256, h, 0, v);
    };
    s.emplace_back(GS_ALPHA_1, Alpha(0, 1, 0, 1, 0));
    s.emplace_back(GS_CLAMP_1, 1 | 1 << 2);
    slow(128, 160, 400);
    fill(192, 10, 200);
    fill(64, 200, 10);
    copy(128 * 32, 8, 8, 0, 0, 48, 150);
    fill(128, 90, 90);
    for (unsigned k = 0; k < 4; ++k)
    {
        slow(0, 64 * k, 40);
        for (unsigned i = 0; i < 2; ++i)
        {
            AddUpload(s, rng, 240 * 32, 4, GS_PSMCT32, 0, 0, 256, 16, 4);
            copy(240 * 32, 8, 4, 64, 64 * k + 16 * i + 16, 16, 0);
        }
    }
    ExpectThreadedRunsMatch(s, 83, {2u, 3u, 8u}, 3);
}

// Textures sent into one place while queued sprites still read the old
// texels from memory, as the sample sends its small textures: the upload
// goes to the drawing threads after those sprites, a register at a time
// (24-bit pixels carried across), and a second one over part of it after
// it. What follows must see the new texels: sprites reading them in place,
// a bilinear sprite reading them decoded, drawing over the texture, and
// sprites reading that. Last, an upload next to the rows a sprite reads.
TEST(GsRenderPath, UploadsOverTexelsQueuedSpritesReadMatchTheScalarReference)
{
    for (const unsigned psm : {GS_PSMCT32, GS_PSMCT24, GS_PSMCT16})
    {
        SCOPED_TRACE(psm);
        const unsigned bytes = psm == GS_PSMCT32 ? 4 : psm == GS_PSMCT24 ? 3 : 2;
        const unsigned tex   = 240 * 32;
        std::mt19937   rng(85);
        Stream         s = OverlapStart();
        // Rows [y, y + 16) of the frame at page 64 from the texture: one to
        // one (texels read as drawn), or scaled (decoded, bilinear).
        const auto read = [&](double y, bool scaled)
        {
            s.emplace_back(GS_TEX0_1, Tex0(tex, 4, psm, 8, 4, 1, 0));
            s.emplace_back(GS_TEX1_1, scaled ? (1 << 5) | (1 << 6) : 0);
            s.emplace_back(GS_FRAME_1, Frame(64, 4, GS_PSMCT32));
            if (!scaled)
                return AddTexelSprite(s, kPrimSprite | kTme | kAbe | kFst, 0, y, 256, 16, 0, 0);
            s.emplace_back(GS_PRIM, kPrimSprite | kTme | kAbe | kFst);
            s.emplace_back(GS_UV, Uv(3.25, 1.5));
            s.emplace_back(GS_XYZ2, Xyz(0, y));
            s.emplace_back(GS_UV, Uv(200.75, 14.5));
            s.emplace_back(GS_XYZ2, Xyz(256, y + 16));
        };
        s.emplace_back(GS_ALPHA_1, Alpha(0, 1, 0, 1, 0));
        s.emplace_back(GS_CLAMP_1, 1 | 1 << 2);
        s.emplace_back(GS_TEXA, 0x80ull << 32 | 0x40);
        for (unsigned k = 0; k < 4; ++k)
        {
            AddSlowSprites(s);
            s.emplace_back(GS_ALPHA_1, Alpha(0, 1, 0, 1, 0));
            read(64 * k, false);
            AddUpload(s, rng, tex, 4, psm, 0, 0, 256, 16, bytes);
            AddUpload(s, rng, tex, 4, psm, 8 * k + 3, 4, 40, 8, bytes);
            read(64 * k + 16, false);
            read(64 * k + 32, true);
            s.emplace_back(GS_FRAME_1, Frame(240, 4, psm)); // over the texture
            s.emplace_back(GS_PRIM, kPrimSprite | kAbe);
            s.emplace_back(GS_RGBAQ, Rgbaq(30 + 50 * k, 200, 90, 100));
            s.emplace_back(GS_XYZ2, Xyz(16 * k, 2));
            s.emplace_back(GS_XYZ2, Xyz(16 * k + 100, 9));
            read(64 * k + 48, false);
        }
        // A sprite whose last texel row is the first of a page row (columns
        // and rows read from an offset), then an upload over that page row
        // alone: it must still come after the sprite.
        const unsigned pageRows = psm == GS_PSMCT16 ? 64 : 32;
        AddSlowSprites(s);
        s.emplace_back(GS_ALPHA_1, Alpha(0, 1, 0, 1, 0));
        s.emplace_back(GS_TEX0_1, Tex0(tex, 4, psm, 8, 7, 1, 0));
        s.emplace_back(GS_TEX1_1, 0);
        s.emplace_back(GS_FRAME_1, Frame(64, 4, GS_PSMCT32));
        AddTexelSprite(s, kPrimSprite | kTme | kAbe | kFst, 8, 0, 120, 16, 100, pageRows - 15);
        AddUpload(s, rng, tex, 4, psm, 0, pageRows, 256, 8, bytes);
        ExpectThreadedRunsMatch(s, 85, {1u, 2u, 3u, 8u}, 2);
    }
}
