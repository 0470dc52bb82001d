// GS fill rate: flat sprites (plain and through a frame mask), Gouraud
// triangles and bilinear textured triangles over a 640 x 448 PSMCT32 frame,
// beside memset of the same bytes.
// Counters: "pix/s" (pixels a second) and "of_console" (that rate over the
// console's peak: 2.4 Gpixel/s flat, 1.2 Gpixel/s textured). The argument is
// the drawing threads (0: the default for the machine); rates are wall-clock.
// SceneFrame draws 20,160 small textured, depth-tested triangles at three
// times overdraw and composes the picture. TextureUploads and
// SixteenBitStrips are the sample's texture sends and 16-bit strip passes,
// FramePagesReadBack its frame read back as one-page textures. AtLevel<...>
// runs a case at one thread and a given vector level: the span forms' and the
// sampler's lane widths side by side in one build.
#include "host/gs.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace
{

using u64 = unsigned long long;

constexpr int    kW = 640, kH = 448, kTile = 64;
constexpr double kPixels = double(kW) * kH;

u64 Xyz(int x, int y) { return static_cast<u64>(x * 16) | (static_cast<u64>(y * 16) << 16); }

void SetupFrame(benchmark::State& state)
{
    HOST_GsSetThreads(state.range(0) ? static_cast<unsigned>(state.range(0)) : HOST_GsDefaultThreads());
    state.counters["threads"] = HOST_GsThreads();
    HOST_GsReset();
    HOST_GsWriteReg(GS_FRAME_1, 10ull << 16);
    HOST_GsWriteReg(GS_ZBUF_1, 280 | (1ull << 32)); // no Z writes
    HOST_GsWriteReg(GS_XYOFFSET_1, 0);
    HOST_GsWriteReg(GS_SCISSOR_1, (639ull << 16) | (447ull << 48));
    HOST_GsWriteReg(GS_TEST_1, 0x30002); // Z test ALWAYS
    HOST_GsWriteReg(GS_PRMODECONT, 1);
    HOST_GsWriteReg(GS_COLCLAMP, 1);
}

void Report(benchmark::State& state, double pixelsPerIteration, double consolePeak)
{
    const double n               = pixelsPerIteration * static_cast<double>(state.iterations());
    state.counters["pix/s"]      = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.counters["of_console"] = benchmark::Counter(n / consolePeak, benchmark::Counter::kIsRate);
}

void FlatSprites(benchmark::State& state)
{
    SetupFrame(state);
    for (auto _ : state)
    {
        HOST_GsWriteReg(GS_PRIM, 6);
        for (int y = 0; y < kH; y += kTile)
            for (int x = 0; x < kW; x += kTile)
            {
                HOST_GsWriteReg(GS_RGBAQ, 0x80000000u | static_cast<unsigned>(x + y));
                HOST_GsWriteReg(GS_XYZ2, Xyz(x, y));
                HOST_GsWriteReg(GS_XYZ2, Xyz(x + kTile, y + kTile));
            }
        HOST_GsWriteReg(GS_FINISH, 0); // draws what waits for the threads
        benchmark::ClobberMemory();
    }
    Report(state, kPixels, 2.4e9);
}

// The same sprites through a frame mask that keeps all but alpha, as the
// frame's alpha is set before the passes that test it.
void MaskedFlatSprites(benchmark::State& state)
{
    SetupFrame(state);
    HOST_GsWriteReg(GS_FRAME_1, (10ull << 16) | (0x00FFFFFFull << 32));
    for (auto _ : state)
    {
        HOST_GsWriteReg(GS_PRIM, 6);
        HOST_GsWriteReg(GS_RGBAQ, 0x40000000u);
        for (int y = 0; y < kH; y += kTile)
            for (int x = 0; x < kW; x += kTile)
            {
                HOST_GsWriteReg(GS_XYZ2, Xyz(x, y));
                HOST_GsWriteReg(GS_XYZ2, Xyz(x + kTile, y + kTile));
            }
        HOST_GsWriteReg(GS_FINISH, 0); // draws what waits for the threads
        benchmark::ClobberMemory();
    }
    Report(state, kPixels, 2.4e9);
}

// Each tile is a two-triangle strip.
void Quads(unsigned prim, bool textured)
{
    for (int y = 0; y < kH; y += kTile)
        for (int x = 0; x < kW; x += kTile)
        {
            HOST_GsWriteReg(GS_PRIM, prim);
            const int corners[4][2] = {{x, y}, {x + kTile, y}, {x, y + kTile}, {x + kTile, y + kTile}};
            for (int i = 0; i < 4; ++i)
            {
                HOST_GsWriteReg(GS_RGBAQ, 0x80000000u | (static_cast<unsigned>(i * 60) << (i * 4)) | 0x404040);
                if (textured)
                {
                    const int u = (corners[i][0] & 255) * 16 + 8, v = (corners[i][1] & 255) * 16 + 8;
                    HOST_GsWriteReg(GS_UV, static_cast<u64>(u) | (static_cast<u64>(v) << 16));
                }
                HOST_GsWriteReg(GS_XYZ2, Xyz(corners[i][0], corners[i][1]));
            }
        }
}

void GouraudTriangles(benchmark::State& state)
{
    SetupFrame(state);
    for (auto _ : state)
    {
        Quads(4 | (1 << 3), false);
        HOST_GsWriteReg(GS_FINISH, 0); // draws what waits for the threads
        benchmark::ClobberMemory();
    }
    Report(state, kPixels, 2.4e9);
}

// A 256 x 256 PSMCT32 texture at page 420, filtered bilinearly.
void BilinearTexture()
{
    for (unsigned y = 0; y < 256; ++y)
        for (unsigned x = 0; x < 256; ++x)
            HOST_GsWritePixel(420 * 32, 4, GS_PSMCT32, x, y, 0x80000000u | (x * 0x010203u + y * 0x030201u));
    HOST_GsWriteReg(GS_TEX1_1, (1 << 5) | (1 << 6));
    HOST_GsWriteReg(GS_TEX0_1, (420ull * 32) | (4ull << 14) | (8ull << 26) | (8ull << 30));
}

void TexturedBilinearTriangles(benchmark::State& state)
{
    SetupFrame(state);
    BilinearTexture();
    for (auto _ : state)
    {
        Quads(4 | (1 << 3) | (1 << 4) | (1 << 8), true);
        HOST_GsWriteReg(GS_FINISH, 0); // draws what waits for the threads
        benchmark::ClobberMemory();
    }
    Report(state, kPixels, 1.2e9);
}

// The texture turned by 30 degrees and scaled by 0.9, off texel centres:
// every pixel blends four different texels, and rows of a group seldom
// share a texel row. With a depth slope the depth changes along every row,
// as it does in a perspective scene.
void TurnedQuads(unsigned prim, bool depthSlope)
{
    const double c = 0.9 * 0.8660254, s = 0.9 * 0.5;
    for (int y = 0; y < kH; y += kTile)
        for (int x = 0; x < kW; x += kTile)
        {
            HOST_GsWriteReg(GS_PRIM, prim);
            const int corners[4][2] = {{x, y}, {x + kTile, y}, {x, y + kTile}, {x + kTile, y + kTile}};
            for (const auto& p : corners)
            {
                const double u = 300.3 + p[0] * c - p[1] * s, v = 20.7 + p[0] * s + p[1] * c;
                const u64    z = depthSlope ? static_cast<u64>(100000 + p[0] * 37 + p[1] * 11) : 0;
                HOST_GsWriteReg(GS_RGBAQ, 0x80404040u);
                HOST_GsWriteReg(GS_UV, static_cast<u64>(u * 16) | (static_cast<u64>(v * 16) << 16));
                HOST_GsWriteReg(GS_XYZ2, Xyz(p[0], p[1]) | (z << 32));
            }
        }
}

void TexturedBilinearTurned(benchmark::State& state)
{
    SetupFrame(state);
    BilinearTexture();
    for (auto _ : state)
    {
        TurnedQuads(4 | (1 << 3) | (1 << 4) | (1 << 8), false);
        HOST_GsWriteReg(GS_FINISH, 0); // draws what waits for the threads
        benchmark::ClobberMemory();
    }
    Report(state, kPixels, 1.2e9);
}

// The engine's usual 3D state: bilinear texture, Z test GEQUAL with Z
// writes, alpha test GEQUAL 15 and (Cs - Cd) * As + Cd blending.
void UsualState()
{
    for (unsigned y = 0; y < 256; ++y)
        for (unsigned x = 0; x < 256; ++x)
            HOST_GsWritePixel(420 * 32, 4, GS_PSMCT32, x, y, 0x40000000u | (x * 0x010203u + y * 0x030201u));
    HOST_GsWriteReg(GS_TEX1_1, (1 << 5) | (1 << 6));
    HOST_GsWriteReg(GS_TEX0_1, (420ull * 32) | (4ull << 14) | (8ull << 26) | (8ull << 30) | (1ull << 34));
    HOST_GsWriteReg(GS_ZBUF_1, 280);
    HOST_GsWriteReg(GS_TEST_1, 1 | (5 << 1) | (15 << 4) | (1 << 16) | (2 << 17));
    HOST_GsWriteReg(GS_ALPHA_1, 0x44);
}

void TexturedBlendedDepthTested(benchmark::State& state)
{
    SetupFrame(state);
    UsualState();
    for (auto _ : state)
    {
        Quads(4 | (1 << 3) | (1 << 4) | (1 << 6) | (1 << 8), true);
        HOST_GsWriteReg(GS_FINISH, 0); // draws what waits for the threads
        benchmark::ClobberMemory();
    }
    Report(state, kPixels, 1.2e9);
}

// The usual state on geometry as a 3D scene draws it: depth changing along
// the rows and the texture turned, off texel centres. The case above has
// flat depth and texels on pixel centres, which spans draw more cheaply.
void TexturedBlendedDepthTestedTurned(benchmark::State& state)
{
    SetupFrame(state);
    UsualState();
    for (auto _ : state)
    {
        TurnedQuads(4 | (1 << 3) | (1 << 4) | (1 << 6) | (1 << 8), true);
        HOST_GsWriteReg(GS_FINISH, 0); // draws what waits for the threads
        benchmark::ClobberMemory();
    }
    Report(state, kPixels, 1.2e9);
}

// Glows as the sample draws them over the whole frame: 64 x 64 textured
// sprites, alpha-tested (GEQUAL 15) and blended by source alpha over the
// frame, no depth, the texel's colour only.
void GlowSprites(benchmark::State& state)
{
    SetupFrame(state);
    BilinearTexture();
    HOST_GsWriteReg(GS_TEST_1, 1 | (5 << 1) | (15 << 4) | (1 << 16) | (1 << 17));
    HOST_GsWriteReg(GS_ALPHA_1, 0x44);
    for (auto _ : state)
    {
        HOST_GsWriteReg(GS_PRIM, 6 | (1 << 4) | (1 << 6) | (1 << 8));
        for (int y = 0; y < kH; y += kTile)
            for (int x = 0; x < kW; x += kTile)
            {
                HOST_GsWriteReg(GS_RGBAQ, 0x60000000u | static_cast<unsigned>(x * 0x101 + y));
                HOST_GsWriteReg(GS_UV,
                                static_cast<u64>(8 + (x & 255) * 16) | (static_cast<u64>(8 + (y & 255) * 16) << 16));
                HOST_GsWriteReg(GS_XYZ2, Xyz(x, y));
                HOST_GsWriteReg(GS_UV, static_cast<u64>(8 + ((x & 255) + kTile) * 16) |
                                           (static_cast<u64>(8 + ((y & 255) + kTile) * 16) << 16));
                HOST_GsWriteReg(GS_XYZ2, Xyz(x + kTile, y + kTile));
            }
        HOST_GsWriteReg(GS_FINISH, 0); // draws what waits for the threads
        benchmark::ClobberMemory();
    }
    Report(state, kPixels, 1.2e9);
}

// Text-like load: 8 x 8 sprites from a 4-bit CLUT texture; shows the cost
// per primitive.
// The same state over two screen-sized triangles: the case banded threads
// are for.
void LargeTexturedBlendedDepthTested(benchmark::State& state)
{
    SetupFrame(state);
    UsualState();
    for (auto _ : state)
    {
        HOST_GsWriteReg(GS_PRIM, 4 | (1 << 3) | (1 << 4) | (1 << 6) | (1 << 8));
        const int corners[4][2] = {{0, 0}, {kW, 0}, {0, kH}, {kW, kH}};
        for (int i = 0; i < 4; ++i)
        {
            HOST_GsWriteReg(GS_RGBAQ, 0x80000000u | (static_cast<unsigned>(i * 60) << (i * 4)) | 0x404040);
            HOST_GsWriteReg(GS_UV, static_cast<u64>(corners[i][0] * 16) | (static_cast<u64>(corners[i][1] * 16) << 16));
            HOST_GsWriteReg(GS_XYZ2, Xyz(corners[i][0], corners[i][1]));
        }
        HOST_GsWriteReg(GS_FINISH, 0); // draws what waits for the threads
        benchmark::ClobberMemory();
    }
    Report(state, kPixels, 1.2e9);
}

void SmallTexturedSprites(benchmark::State& state)
{
    SetupFrame(state);
    for (unsigned y = 0; y < 128; ++y)
        for (unsigned x = 0; x < 128; ++x)
            HOST_GsWritePixel(420 * 32, 2, GS_PSMT4, x, y, (x ^ y) & 15);
    for (unsigned i = 0; i < 16; ++i)
        HOST_GsWritePixel(422 * 32, 1, GS_PSMCT32, i % 8, i / 8, 0x80000000u | (i * 0x111111u));
    HOST_GsWriteReg(GS_TEX0_1, (420ull * 32) | (2ull << 14) | (20ull << 20) | (7ull << 26) | (7ull << 30) |
                                   (1ull << 34) | (422ull * 32 << 37) | (1ull << 61));
    HOST_GsWriteReg(GS_ALPHA_1, 0x44);
    int sprites = 0;
    for (auto _ : state)
    {
        sprites = 0;
        HOST_GsWriteReg(GS_PRIM, 6 | (1 << 4) | (1 << 6) | (1 << 8));
        for (int y = 0; y < 64; y += 8)
            for (int x = 0; x < kW; x += 8, ++sprites)
            {
                const u64 u = static_cast<u64>((x & 127) * 16), v = static_cast<u64>((y & 127) * 16);
                HOST_GsWriteReg(GS_RGBAQ, 0x80808080);
                HOST_GsWriteReg(GS_UV, u | (v << 16));
                HOST_GsWriteReg(GS_XYZ2, Xyz(x, y));
                HOST_GsWriteReg(GS_UV, (u + 128) | ((v + 128) << 16));
                HOST_GsWriteReg(GS_XYZ2, Xyz(x + 8, y + 8));
            }
        HOST_GsWriteReg(GS_FINISH, 0);
        benchmark::ClobberMemory();
    }
    state.counters["prims/s"] = benchmark::Counter(
        static_cast<double>(sprites) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    Report(state, sprites * 64.0, 1.2e9);
}

// Three layers of 70 x 48 cells, each row of cells one triangle strip: about
// 20,000 triangles of some 43 pixels, every pixel drawn three times, then
// the shown picture composed as after a flip.
// The frame read back a page at a time, as the sample does every frame:
// drawn over, then each of its 140 pages decoded as a 64 x 32 texture and
// drawn small into a second buffer, the sprites queued while the next
// pages are decoded. Counter "texels/s": texels decoded a second.
void FramePagesReadBack(benchmark::State& state)
{
    SetupFrame(state);
    HOST_GsWriteReg(GS_TEX1_1, (1 << 5) | (1 << 6));
    constexpr int kPagesX = kW / 64, kPagesY = kH / 32;
    for (auto _ : state)
    {
        HOST_GsWriteReg(GS_FRAME_1, 10ull << 16);
        HOST_GsWriteReg(GS_PRIM, 6 | (1 << 6)); // blended: queued, not a plain fill
        HOST_GsWriteReg(GS_RGBAQ, 0x80204060u);
        HOST_GsWriteReg(GS_XYZ2, Xyz(0, 0));
        HOST_GsWriteReg(GS_XYZ2, Xyz(kW, kH));
        HOST_GsWriteReg(GS_FINISH, 0);
        HOST_GsWriteReg(GS_FRAME_1, 140 | (10ull << 16));
        for (int p = 0; p < kPagesX * kPagesY; ++p)
        {
            HOST_GsWriteReg(GS_TEX0_1, (static_cast<u64>(p) * 32) | (1ull << 14) | (6ull << 26) | (5ull << 30));
            HOST_GsWriteReg(GS_PRIM, 6 | (1 << 4) | (1 << 8));
            const int x = p % kPagesX * 16, y = p / kPagesX * 8;
            HOST_GsWriteReg(GS_UV, 8 | (8ull << 16));
            HOST_GsWriteReg(GS_XYZ2, Xyz(x, y));
            HOST_GsWriteReg(GS_UV, (63 * 16 + 8) | ((31ull * 16 + 8) << 16));
            HOST_GsWriteReg(GS_XYZ2, Xyz(x + 16, y + 8));
        }
        HOST_GsWriteReg(GS_FINISH, 0);
        benchmark::ClobberMemory();
    }
    state.counters["texels/s"] = benchmark::Counter(
        2048.0 * kPagesX * kPagesY * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void SceneFrame(benchmark::State& state)
{
    SetupFrame(state);
    UsualState();
    HOST_GsWritePriv(GS_PRIV_PMODE, 2 | (1 << 5) | (0x80 << 8));
    HOST_GsWritePriv(GS_PRIV_DISPFB2, 10 << 9);
    HOST_GsWritePriv(GS_PRIV_DISPLAY2, 636 | (50 << 12) | (3 << 23) | (2559ull << 32) | (447ull << 44));
    constexpr int kCols = 70, kRows = 48;
    int           triangles = 0;
    for (auto _ : state)
    {
        HOST_GsWriteReg(GS_ZBUF_1, 280);
        triangles = 0;
        for (int layer = 0; layer < 3; ++layer)
            for (int r = 0; r < kRows; ++r)
            {
                HOST_GsWriteReg(GS_PRIM, 4 | (1 << 3) | (1 << 4) | (1 << 6) | (1 << 8));
                for (int c = 0; c <= kCols; ++c)
                    for (int k = 0; k < 2; ++k)
                    {
                        const int x = c * kW * 16 / kCols, y = (r + k) * kH * 16 / kRows;
                        HOST_GsWriteReg(GS_RGBAQ, 0x80000000u | static_cast<unsigned>(0x404040 + layer * 0x102030));
                        HOST_GsWriteReg(GS_UV, static_cast<u64>((x + layer * 512) & 0x3FFF) |
                                                   (static_cast<u64>(y & 0x3FFF) << 16));
                        HOST_GsWriteReg(GS_XYZ2, static_cast<u64>(x) | (static_cast<u64>(y) << 16) |
                                                     (static_cast<u64>(1000 + layer * 1000 + c) << 32));
                    }
                triangles += 2 * kCols;
            }
        HOST_GsComposePicture();
        benchmark::ClobberMemory();
    }
    state.counters["triangles"] = triangles;
    Report(state, 3 * kPixels, 1.2e9);
}

// Textures sent each frame into one place, as the sample's texture cache
// sends them: four 256 x 256 PSMCT32 uploads, then a sprite that reads the
// last one. Counter "bytes/s": the upload stream.
void TextureUploads(benchmark::State& state)
{
    SetupFrame(state);
    std::vector<unsigned> texels(256 * 256);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = 0x80000000u | static_cast<unsigned>(i * 2654435761u >> 8);
    const unsigned tbp = 420 * 32;
    for (auto _ : state)
    {
        for (int k = 0; k < 4; ++k)
        {
            HOST_GsWriteReg(GS_BITBLTBUF, static_cast<u64>(tbp) << 32 | 4ull << 48);
            HOST_GsWriteReg(GS_TRXPOS, 0);
            HOST_GsWriteReg(GS_TRXREG, 256 | 256ull << 32);
            HOST_GsWriteReg(GS_TRXDIR, 0);
            HOST_GsWriteImage(texels.data(), static_cast<unsigned>(texels.size() * 4));
        }
        HOST_GsWriteReg(GS_TEX0_1, static_cast<u64>(tbp) | (4ull << 14) | (8ull << 26) | (8ull << 30) | (1ull << 34));
        HOST_GsWriteReg(GS_PRIM, 6 | (1 << 4) | (1 << 8));
        HOST_GsWriteReg(GS_RGBAQ, 0x80808080);
        HOST_GsWriteReg(GS_UV, 8);
        HOST_GsWriteReg(GS_XYZ2, Xyz(0, 0));
        HOST_GsWriteReg(GS_UV, (256 * 16 + 8) | (256ull * 16 << 16));
        HOST_GsWriteReg(GS_XYZ2, Xyz(512, 256));
        HOST_GsWriteReg(GS_FINISH, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * texels.size() * 4 * 4));
}

// A full-screen pass that reads the depth buffer's 16-bit view in 8-pixel
// strips, eight texels to the right, and copies it one to one onto a 16-bit
// frame keeping the frame's low byte, as the sample's effects do.
void SixteenBitStrips(benchmark::State& state)
{
    SetupFrame(state);
    const unsigned tbp = 256 * 32;
    for (unsigned y = 0; y < 448; ++y)
        for (unsigned x = 0; x < 648; x += 3)
            HOST_GsWritePixel(tbp, 11, GS_PSMZ16, x, y, (x * 31 + y * 7) & 0xFFFF);
    HOST_GsWriteReg(GS_FRAME_1, (10ull << 16) | (static_cast<u64>(GS_PSMCT16) << 24) | (0xFFull << 32));
    HOST_GsWriteReg(GS_TEX0_1, static_cast<u64>(tbp) | (11ull << 14) | (static_cast<u64>(GS_PSMZ16) << 20) |
                                   (10ull << 26) | (9ull << 30) | (1ull << 34) | (1ull << 35));
    for (auto _ : state)
    {
        HOST_GsWriteReg(GS_PRIM, 6 | (1 << 4) | (1 << 8));
        for (int x = 0; x < kW; x += 8)
        {
            HOST_GsWriteReg(GS_RGBAQ, 0x80808080);
            HOST_GsWriteReg(GS_UV, static_cast<u64>(x * 16 + 8 + 128) | (8ull << 16));
            HOST_GsWriteReg(GS_XYZ2, Xyz(x, 0));
            HOST_GsWriteReg(GS_UV, static_cast<u64>((x + 8) * 16 + 8 + 128) | (static_cast<u64>(kH * 16 + 8) << 16));
            HOST_GsWriteReg(GS_XYZ2, Xyz(x + 8, kH));
        }
        HOST_GsWriteReg(GS_FINISH, 0);
        benchmark::ClobberMemory();
    }
    Report(state, kPixels, 1.2e9);
}

void MemsetFrame(benchmark::State& state)
{
    std::vector<unsigned char> frame(static_cast<size_t>(kPixels) * 4);
    // The buffer must escape, or the stores go as dead.
    benchmark::DoNotOptimize(frame.data());
    for (auto _ : state)
    {
        std::memset(frame.data(), static_cast<int>(state.iterations() & 255), frame.size());
        benchmark::ClobberMemory();
    }
    Report(state, kPixels, 2.4e9);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
}

// The shown picture after a flip: both circuits blended, as the engine sets
// them up.
void ComposePicture(benchmark::State& state)
{
    HOST_GsReset();
    HOST_GsWritePriv(GS_PRIV_PMODE, 3 | (1 << 2) | (1 << 5) | (0x80 << 8));
    HOST_GsWritePriv(GS_PRIV_DISPFB2, 10 << 9);
    HOST_GsWritePriv(GS_PRIV_DISPLAY2, 636 | (50 << 12) | (3 << 23) | (2559ull << 32) | (447ull << 44));
    HOST_GsWritePriv(GS_PRIV_DISPFB1, (10 << 9) | (1ull << 43));
    HOST_GsWritePriv(GS_PRIV_DISPLAY1, 640 | (50 << 12) | (3 << 23) | (2559ull << 32) | (446ull << 44));
    for (auto _ : state)
    {
        HOST_GsComposePicture();
        benchmark::ClobberMemory();
    }
    state.counters["pix/s"] =
        benchmark::Counter(kPixels * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The sample's usual textured state on perspective triangles: a 32 x 32
// texture under CLAMP both ways, bilinear, magnified and turned, ST and Q
// changing across each tile, the texture's edges inside the tiles so that
// samples clamp there.
void ClampedPerspectiveQuads(benchmark::State& state)
{
    SetupFrame(state);
    for (unsigned y = 0; y < 32; ++y)
        for (unsigned x = 0; x < 32; ++x)
            HOST_GsWritePixel(420 * 32, 1, GS_PSMCT32, x, y, 0x60000000u | (x * 0x070503u + y * 0x030507u));
    HOST_GsWriteReg(GS_TEX1_1, (1 << 5) | (1 << 6));
    HOST_GsWriteReg(GS_TEX0_1, (420ull * 32) | (1ull << 14) | (5ull << 26) | (5ull << 30) | (1ull << 34));
    HOST_GsWriteReg(GS_CLAMP_1, 1 | (1 << 2));
    HOST_GsWriteReg(GS_ZBUF_1, 280);
    HOST_GsWriteReg(GS_TEST_1, 1 | (5 << 1) | (15 << 4) | (1 << 16) | (2 << 17));
    HOST_GsWriteReg(GS_ALPHA_1, 0x44);
    const auto bits = [](float f)
    {
        u64 b = 0;
        std::memcpy(&b, &f, sizeof f);
        return b;
    };
    for (auto _ : state)
    {
        for (int y = 0; y < kH; y += kTile)
            for (int x = 0; x < kW; x += kTile)
            {
                HOST_GsWriteReg(GS_PRIM, 4 | (1 << 3) | (1 << 4) | (1 << 6));
                const int   corners[4][2] = {{x, y}, {x + kTile, y}, {x, y + kTile}, {x + kTile, y + kTile}};
                const float qs[4]         = {1.0f, 1.3f, 0.8f, 1.1f};
                for (int i = 0; i < 4; ++i)
                {
                    const float a = static_cast<float>(i & 1), b = static_cast<float>(i >> 1), q = qs[i];
                    const float s = -0.05f + 1.1f * a + 0.08f * b, t = -0.05f + 1.1f * b - 0.08f * a;
                    HOST_GsWriteReg(GS_RGBAQ, 0x80404040u | (bits(q) << 32));
                    HOST_GsWriteReg(GS_ST, bits(s * q) | (bits(t * q) << 32));
                    HOST_GsWriteReg(GS_XYZ2, Xyz(corners[i][0], corners[i][1]) | (static_cast<u64>(100000 + i) << 32));
                }
            }
        HOST_GsWriteReg(GS_FINISH, 0); // draws what waits for the threads
        benchmark::ClobberMemory();
    }
    Report(state, kPixels, 1.2e9);
}

// A case again at the vector level of the second argument (0 SSE2, 1 AVX2,
// 2 AVX-512, as far as the machine goes): the span forms of each, side by side.
template <void (*kCase)(benchmark::State&)> void AtLevel(benchmark::State& state)
{
    HOST_GsSetVectorLevel(static_cast<unsigned>(state.range(1)));
    state.counters["level"] = HOST_GsVectorLevel();
    kCase(state);
    HOST_GsSetVectorLevel(~0u);
}

} // namespace

BENCHMARK(ComposePicture)->Unit(benchmark::kMicrosecond);
BENCHMARK(MemsetFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(FlatSprites)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(MaskedFlatSprites)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(GouraudTriangles)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(TexturedBilinearTriangles)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(TexturedBilinearTurned)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(TexturedBlendedDepthTested)->Arg(1)->Arg(4)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(TexturedBlendedDepthTestedTurned)->Arg(1)->Arg(4)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(LargeTexturedBlendedDepthTested)->Arg(1)->Arg(4)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(GlowSprites)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(SmallTexturedSprites)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(TextureUploads)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(SixteenBitStrips)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(FramePagesReadBack)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(SceneFrame)->Arg(1)->Arg(4)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(AtLevel<TexturedBlendedDepthTestedTurned>)->ArgsProduct({{1}, {1, 2}})->Unit(benchmark::kMicrosecond);
BENCHMARK(AtLevel<GlowSprites>)->ArgsProduct({{1}, {1, 2}})->Unit(benchmark::kMicrosecond);
BENCHMARK(AtLevel<SceneFrame>)->ArgsProduct({{1}, {1, 2}})->Unit(benchmark::kMicrosecond);
BENCHMARK(ClampedPerspectiveQuads)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(AtLevel<ClampedPerspectiveQuads>)->ArgsProduct({{1}, {1, 2}})->Unit(benchmark::kMicrosecond);
