// Textures and immediate drawing: converting a 512 x 512 picture between
// pixel formats and building its mips, uploading a 512 x 512 texture into
// GS memory through its VRAM chain, and drawing 10,000 lit triangles (the
// packets alone, with clipping, and through the DMA and the software GS).
#include "BenchEngine.h"
#include "base/AUX_Bitmap.h"
#include "base/x_bitmap.h"
#include "base/x_memory.h"
#include "base/x_stdio.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/PS2_Draw.h"
#include "engine/gfx/PS2_VRAM.h"
#include "engine/gfx/display_list.h"
#include "engine/gfx/view.h"
#include "host/dma.h"
#include "host/gs.h"
#include "host/host.h"
#include "host/pad.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
typedef x_bitmap B;

struct Engine
{
    Engine()
    {
        // Room for 30,000 lit vertices in one frame.
        BENCH_StartEngine(0x200000);
        view v;
        v.SetViewport(0, 0, 640, 448);
        ENG_SetActiveView(v);
    }
    ~Engine()
    {
        ENG_Deactivate();
        x_Kill();
    }
};

// A 512 x 512 picture with colour and alpha everywhere.
void Picture(x_bitmap& b, s32 fmt)
{
    const s32 bpp   = B::s_Format[fmt][B::FMT_COL_BPP];
    const s32 bytes = 512 * 512 * bpp / 8;
    u8*       data  = (u8*)x_fn_malloc(bytes, __FILE__, __LINE__);
    void*     clut  = nullptr;
    if (B::s_Format[fmt][B::FMT_COL_PALETTED])
        clut = x_fn_malloc(1024, __FILE__, __LINE__);
    b.SetupBitmap(fmt, 512, 512, 512, 512, 1, bytes, data, clut != nullptr, clut ? 1024 : 0, clut, 256, 0);
    B::SetPixelFormat(b, b, 0, 0, 0);
    for (s32 i = 0; clut && i < 256; i++)
        B::SetClutColor(i, color((u8)i, (u8)(255 - i), (u8)(i * 3), 128));
    for (s32 y = 0; y < 512; y++)
        for (s32 x = 0; x < 512; x++)
        {
            if (clut)
                B::SetPixelIndex(x, y, (x ^ y) & 255, 0);
            else
                B::SetPixelColor(x, y, color((u8)x, (u8)y, (u8)(x + y), (u8)(x ^ y)), 0);
        }
}

void BM_ConvertTexture512(benchmark::State& state)
{
    x_bitmap src;
    Picture(src, B::FMT_32_ARGB_8888);
    const s32 to = (s32)state.range(0);
    for (auto _ : state)
    {
        x_bitmap dst;
        benchmark::DoNotOptimize(AUXBMP_Convert(dst, to, src));
    }
    state.SetItemsProcessed(state.iterations() * 512 * 512);
    state.SetLabel(to == B::FMT_32_ABGR_8888 ? "ARGB to ABGR" : "ARGB to 16-bit ABGR 1555");
}
BENCHMARK(BM_ConvertTexture512)->Arg(B::FMT_32_ABGR_8888)->Arg(B::FMT_16_ABGR_1555)->Unit(benchmark::kMillisecond);

void BM_BuildMips512(benchmark::State& state)
{
    const s32 fmt = (s32)state.range(0);
    for (auto _ : state)
    {
        state.PauseTiming();
        x_bitmap b;
        Picture(b, fmt);
        state.ResumeTiming();
        b.BuildMips(8);
        benchmark::DoNotOptimize(b.m_pData);
    }
    state.SetItemsProcessed(state.iterations() * 512 * 512);
    state.SetLabel(fmt == B::FMT_P8_ABGR_8888 ? "8-bit, palette search" : "32-bit");
}
BENCHMARK(BM_BuildMips512)->Arg(B::FMT_32_ABGR_8888)->Arg(B::FMT_P8_ABGR_8888)->Unit(benchmark::kMillisecond);

// Registration builds the chains once; each activation sends the palette and
// the 256 KiB of pixels into the upload slot.
void BM_UploadTexture512(benchmark::State& state)
{
    Engine   e;
    x_bitmap tex;
    Picture(tex, B::FMT_P8_ABGR_8888);
    VRAM_Register(tex);
    for (auto _ : state)
    {
        DList.Switch();
        GifList.Switch();
        u8* start = DList.m_Cursor;
        VRAM_Activate(tex);
        AddDMAEnd();
        sceDmaSend(sceDmaGetChan(SCE_DMA_VIF1), start);
    }
    state.SetBytesProcessed(state.iterations() * (512 * 512 + 1024));
    VRAM_UnRegister(tex);
}
BENCHMARK(BM_UploadTexture512)->Unit(benchmark::kMicrosecond);

void BM_RegisterTexture(benchmark::State& state)
{
    x_bitmap tex;
    Picture(tex, B::FMT_P8_ABGR_8888);
    VRAM_Init();
    for (auto _ : state)
    {
        VRAM_Register(tex);
        VRAM_UnRegister(tex);
    }
}
BENCHMARK(BM_RegisterTexture);

// 10,000 small lit, coloured triangles in front of the camera, a few
// crossing the edges of the view.
struct Triangles
{
    std::vector<vector3> pos, nrm;
    std::vector<color>   col;
    Triangles()
    {
        for (s32 i = 0; i < 10000; i++)
        {
            const f32 x = (f32)(i % 100) * 0.25f - 12.5f, y = (f32)(i / 100) * 0.18f - 9.0f;
            pos.push_back(vector3(x, y, 20));
            pos.push_back(vector3(x + 0.3f, y, 20));
            pos.push_back(vector3(x, y + 0.3f, 20.5f));
            for (s32 k = 0; k < 3; k++)
            {
                nrm.push_back(vector3(0.3f, 0.8f, -0.5f));
                col.push_back(color((u8)i, 200, 100, 255));
            }
        }
    }
};

void BM_DrawLitTriangles(benchmark::State& state)
{
    Engine    e;
    Triangles t;
    const u32 clip = state.range(0) ? DRAW_CLIP_ON : DRAW_CLIP_OFF;
    const u32 mode = 0x5535535 - DRAW_LIGHTING_OFF + DRAW_LIGHTING_ON - DRAW_CLIP_OFF + clip;
    ENG_BeginRenderMode();
    DRAW_SetL2W(nullptr, nullptr);
    DRAW_SetMode(mode);
    u8* const         start = DList.m_Cursor;
    _sceDmaTag* const last  = DList.m_LastTag;
    for (auto _ : state)
    {
        DRAW_Triangles(30000, t.pos.data(), t.col.data(), nullptr, t.nrm.data());
        // The packets only: the list starts afresh.
        DList.m_Cursor  = start;
        DList.m_LastTag = last;
    }
    ENG_EndRenderMode();
    state.SetItemsProcessed(state.iterations() * 10000);
    state.SetLabel(clip == DRAW_CLIP_ON ? "packets, clipped" : "packets");
}
BENCHMARK(BM_DrawLitTriangles)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The whole frame: packets, the flip, DMA and rasterising in the software GS.
void BM_DrawLitTrianglesFrame(benchmark::State& state)
{
    Engine    e;
    Triangles t;
    for (auto _ : state)
    {
        ENG_BeginRenderMode();
        DRAW_SetL2W(nullptr, nullptr);
        DRAW_SetMode(0x5535535 - DRAW_LIGHTING_OFF + DRAW_LIGHTING_ON);
        DRAW_Triangles(30000, t.pos.data(), t.col.data(), nullptr, t.nrm.data());
        ENG_EndRenderMode();
        ENG_PageFlip();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_DrawLitTrianglesFrame)->Unit(benchmark::kMillisecond);
} // namespace
