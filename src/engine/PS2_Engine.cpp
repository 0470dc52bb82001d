/*
 * Brings the renderer and its subsystems up and down and drives each frame. Drawing code fills
 * DList and GifList between ENG_BeginRenderMode and ENG_EndRenderMode, which hands the stretch
 * written to the DMA manager as a task. ENG_PageFlip adds the text as a last task, waits for the
 * previous frame's transfers, flips, starts the new tasks and switches the lists. The active view
 * and lighting are turned into matrices once, when set, and the getters return those. The list
 * sizes must be given before ENG_Activate, which reads them.
 */
#include "engine/PS2_Engine.h"

#include "base/x_memory.h"
#include "base/x_printf.h"
#include "base/x_time.h"
#include "engine/AudioServices.h"
#include "engine/PS2_Main.h"
#include "engine/Ps2RenderServices.h"
#include "engine/debug/E_Text.h"
#include "engine/debug/PS2Perf.h"
#include "engine/debug/PS2_Font.h"
#include "engine/gfx/DMAMAN.h"
#include "engine/gfx/E_States.h"
#include "engine/gfx/PS2_Draw.h"
#include "engine/gfx/PS2_GsPacket.h"
#include "engine/gfx/PS2_MicroCode.h"
#include "engine/gfx/PS2_VRAM.h"
#include "engine/gfx/RenderState.h"
#include "engine/gfx/SMEM.h"
#include "engine/gfx/display_list.h"
#include "engine/gfx/view.h"
#include "engine/input/E_Input.h"
#include "engine/io/PS2_MemoryUnit.h"
#include "host/dma.h"
#include "host/gslib.h"
#include "host/kernel.h"
#include "host/picture.h"

s32 s_Frame = 0;

namespace
{
enum : u32
{
    // At 4 bytes a pixel this is 1,146,880 bytes, at 3 bytes 860,160. The screenshot buffer has
    // the larger size, while the brightening loop covers only the 24-bit pixels.
    kScreenshotBytes = 640 * 448 * 4,
    kPixelBytes      = 640 * 448 * 3,
    kDmaTimeoutTicks = 9216001,
    // The largest 19-bit value, used as the depth of the near plane in ENG_SetActiveView.
    kZMax            = 524287,
};

s32         s_XRes = 640, s_YRes = 448;
s32         s_InRenderMode = 0;
// Set at the start so that the first render mode clears the screen; ENG_PageFlip decides it again
// for each later frame.
s32         s_ClearScreen  = 1;
const color s_BackgroundColor(0, 0, 0, 0);
x_bitmap    s_DisplayRenderTarget;
x_bitmap*   s_pRenderTarget = &s_DisplayRenderTarget;
view        s_ActiveView;
matrix4     s_W2V, s_W2C, s_C2S, s_W2S;
s32         s_ClipLeft, s_ClipTop, s_ClipRight, s_ClipBottom;
lighting    s_Lighting;
matrix4     s_LightDir, s_LightColor;
s32         s_DListSize = -1, s_GifListSize = -1;
u8*         s_DListTaskStart;
u8*         s_GifListTaskStart;
accum_timer s_FPSTimer, s_CPUTimer, s_GSTimer;
s32         s_LastOverlayToggle = 0;
f32         s_OverlayPointer    = 0.0f;

void Report(const char* text) { x_printf("%s", text); }

matrix4 ZeroMatrix()
{
    // Zeroed explicitly, since the callers fill in only some of the elements.
    matrix4 m;
    m.Zero();
    return m;
}

// Rectangle of an area code: 0 the screen, 1 the 2D clip area, 2 the
// viewport; false for other codes.
bool AreaRect(int area, int& l, int& t, int& r, int& b)
{
    switch (area)
    {
    case ENG_AREA_SCREEN:
        l = 0;
        t = 0;
        r = s_XRes;
        b = s_YRes;
        return true;
    case ENG_AREA_2D_CLIP:
        // These edges are inclusive, 639 for a 640-wide area, while the screen case above returns
        // 640. ENG_FillScreenArea evens this out.
        l = s_ClipLeft;
        t = s_ClipTop;
        r = s_ClipRight;
        b = s_ClipBottom;
        return true;
    case ENG_AREA_VIEWPORT:
        s_ActiveView.GetViewport(l, t, r, b);
        return true;
    default:
        return false;
    }
}
} // namespace

// Only remembers the size; the list is created with it at the next ENG_Activate.
void PS2_PrepDListSize(int bytes) { s_DListSize = bytes; }
void PS2_PrepGifListSize(int bytes) { s_GifListSize = bytes; }

void ENG_Activate(int, int height, int, int scratchBytes)
{
    // Back to defaults, so a second activation does not inherit the settings of the one before.
    for (PS2ContextSetting& e : g_PS2_ContextSettings)
        e = PS2ContextSetting{};
    ExpandScratchPad(0x7000000);
    // The width is fixed at 640 and only the height comes from the caller. The render target below
    // stays 640 x 448 whatever the height.
    s_XRes          = 640;
    s_YRes          = height;
    s_pRenderTarget = &s_DisplayRenderTarget;

    Report("---------------------------------------\n");
    Report("ENGINE: Initializing graphics.\n");
    Report("ENGINE: Initializing scratch memory.\n");
    SMEM_InitModule(scratchBytes);

    Report("ENGINE: Initializing render environment.\n");
    sceDmaReset(1);
    sceDmaEnv env;
    // The current settings are read first, so that writing them back changes nothing but notify.
    sceDmaGetEnv(&env);
    env.notify = 0x0100;
    sceDmaPutEnv(&env);
    sceGsResetPath();

    Report("ENGINE: Initializing vram manager.\n");
    VRAM_Init();

    Report("ENGINE: Initializing display lists.\n");
    DList.Init(s_DListSize);
    GifList.Init(s_GifListSize);
    // VU1's micro memory may have been cleared since the last activation
    // (a console started over): the first activation sends its code again.
    s_MCodeActive = -1;

    s_DisplayRenderTarget.SetupRenderTargetBitmap(VRAM_GetRenderTargetBitmapFormat(), 640, 448);
    s_DisplayRenderTarget.m_VRAMID = 0xFFFF;
    VRAM_RegisterDefaultRenderTarget(s_DisplayRenderTarget, 0, 0x8C, 0x118);

    Report("ENGINE: Initializing controllers.\n");
    INPUT_InitModule();

    Report("ENGINE: Initializing Memory Unit Support.\n");
    char name[] = "Brenholt";
    MEMORY_UNIT_Create(name);

    Report("ENGINE: Initializing dma task manager.\n");
    DMAMAN_Init();

    s_FPSTimer.Clear();
    s_CPUTimer.Clear();
    s_GSTimer.Clear();
    // Inclusive edges: a height of 448 gives a bottom of 447.
    ENG_Set2DClipArea(0, 0, 639, height - 1);
    s_InRenderMode = 0;

    Report("ENGINE: Initializing draw.\n");
    DRAW_Init();

    Report("ENGINE: Initializing default lighting.\n");
    lighting l  = {};
    // A dim grey ambient with a red light along Y, a green one along X and a blue one along Z, in
    // force until a caller sets its own.
    l.ambient   = color(32, 32, 32, 255);
    l.lights[0] = {1, color(128, 0, 0, 255), vector3(0, 1, 0)};
    l.lights[1] = {1, color(0, 128, 0, 255), vector3(1, 0, 0)};
    l.lights[2] = {1, color(0, 0, 128, 255), vector3(0, 0, 1)};
    ENG_SetActiveLighting(l);

    RenderState::Install();

    Report("ENGINE: Initializing font.\n");
    FONT_InitModule();
    Report("ENGINE: Initializing text manager.\n");
    TEXT_InitModule(640, height, 16, 16, 16, 16, FONT_RenderColorText);

    Report("ENGINE: Initialized.\n");
    Report("---------------------------------------\n");
}

void ENG_Deactivate()
{
    AudioServices::ShutDown();
    MEMORY_UNIT_Destroy();
    DMAMAN_Kill();
    FONT_KillModule();
    SMEM_KillModule();
    TEXT_KillModule();
    INPUT_KillModule();
    // Comes before the lists are killed, because a transfer still running would be reading from
    // them.
    PS2_ResetVifAndGs();
    DList.Kill();
    GifList.Kill();
    PS2_VRAM_ReleaseRawTextureList();
}

void ENG_BeginRenderMode()
{
    HOST_FramePart(HOST_PART_RENDER);
    s_InRenderMode = 1;
    VRAM_NewVramChain();
    // Marks where this task begins in both lists. There is one pair of marks, so render mode must
    // be ended before it is begun again.
    s_DListTaskStart   = DList.m_Cursor;
    s_GifListTaskStart = GifList.m_Cursor;
    if (s_ClearScreen)
    {
        // Dropped at once, so only the first render mode of a frame clears and later ones draw
        // over it.
        s_ClearScreen = 0;
        PS2_ResetRenderStates();
        PS2_ApplyDisplayChanges(0);
        PS2_ApplyDisplayChanges(1);
        PS2FRAMEBUFF_ClearScreen(s_BackgroundColor, 0);
    }
}

void ENG_EndRenderMode()
{
    s_InRenderMode = 0;
    VRAM_EndVramChain();
    // The end mark must be in the list before the task is handed over, or the transfer would run
    // on past this stretch.
    AddDMAEnd();
    DMAMAN_NewTask(s_DListTaskStart, s_GifListTaskStart);
}

int ENG_GetRenderMode() { return s_InRenderMode ? 1 : 0; }

void ENG_PageFlip()
{
    // The CPU time runs from the end of the last flip to here, so the overlay and the waiting
    // below are not counted.
    s_CPUTimer.EndTiming();
    PS2PERF_DrawStats();

    // Overlay controls on pad 0.
    if (INPUT_GetButton(0, 356) && INPUT_GetButton(0, 350) && s_Frame > s_LastOverlayToggle + 5)
    {
        // The frame test spaces the toggles out: after one at frame 100 the next can come at frame
        // 106.
        PERF_Toggle();
        s_LastOverlayToggle = s_Frame;
    }
    if (INPUT_GetButton(0, 348) && INPUT_GetButton(0, 350))
        s_OverlayPointer -= 0.01f;
    if (INPUT_GetButton(0, 349) && INPUT_GetButton(0, 351))
        s_OverlayPointer += 0.01f;
    if (s_OverlayPointer < 0.0f)
        s_OverlayPointer = 0.0f;
    if (s_OverlayPointer > 1.0f)
        s_OverlayPointer = 1.0f;
    PS2PERF_SetPointerPosition(s_OverlayPointer);

    // The text has to be recorded before DMAMAN_ExecuteTasks below to appear in this frame, and
    // comes last so that it lies over the rest.
    ENG_BeginRenderMode();
    FONT_BeginRender();
    TEXT_RenderAllText();
    FONT_EndRender();
    ENG_EndRenderMode();

    // Wait for the previous frame's DMA, at most one second.
    const u64 start = x_GetTimerTicks();
    u32       polls = 0;
    while (!DMAMAN_AreTasksFinished())
    {
        // The clock is read only on every 4096th poll; the other rounds go straight back to the
        // test.
        if ((++polls & 4095) != 0)
            continue;
        HOST_PollDelay(4096);
        if (x_GetTimerTicks() - start >= kDmaTimeoutTicks)
        {
            x_printf("DMA Timeout, resetting VIF1/GIF (last execute address was 0x%08X.\n", g_lastExecuteAddress);
            // After a timeout the hardware is reset and the flip carries on, so one stuck transfer
            // does not hang the game.
            PS2_ResetVifAndGs();
            break;
        }
    }

    sceGsSyncPath(0, 0);
    // The handlers stay off while the buffers are flipped and come back on just before the new
    // tasks start.
    DMAMAN_HandlersOff();

    s_GSTimer.EndTiming();
    PS2FRAMEBUFF_PageFlip(1);
    HOST_FrameShown();
    s_FPSTimer.EndTiming();
    s_FPSTimer.StartTiming();
    s_GSTimer.StartTiming();

    // Writes the data cache back to main memory. DMA reads memory, not the cache, and would
    // otherwise fetch stale list data.
    FlushCache(0);
    Ps2RenderServices::UpdateBackgroundVideo();

    DMAMAN_HandlersOn();
    // Starts what was recorded during this frame. The flip above showed the work of the one
    // before, so the picture trails the recording by a frame.
    DMAMAN_ExecuteTasks();
    ++s_Frame;

    SMEM_Toggle();
    TEXT_SwitchBuffers();
    INPUT_CheckDevices();
    MEMORY_UNIT_Update();

    // Only after the tasks have started: the CPU then records into the other buffer while the
    // hardware reads the one just filled.
    DList.Switch();
    GifList.Switch();

    s_CPUTimer.StartTiming();
    // No clear when a video is drawn as the background, since that would wipe it.
    s_ClearScreen = !Ps2RenderServices::VideoIsBackgroundRender();
    UnlockAllRenderStates();
    PS2PERF_Pageflip();
}

void ENG_SetActiveView(const view& v)
{
    s_ActiveView = v;
    int l, t, r, b;
    s_ActiveView.GetViewport(l, t, r, b);
    float n, f, xfov, yfov;
    s_ActiveView.GetZLimits(n, f);
    s_ActiveView.GetXFOV(xfov);
    s_ActiveView.GetYFOV(yfov);

    PS2_ApplyDisplayChanges(0);
    s_ActiveView.GetW2VMatrix(s_W2V);

    matrix4 p = ZeroMatrix();
    // A field of view of 90 degrees gives a factor of 1. The minus sign mirrors x between view and
    // clip space.
    p.m[0][0] = -1.0f / x_tan(xfov / 2);
    p.m[1][1] = 1.0f / x_tan(yfov / 2);
    p.m[2][2] = (f + n) / (f - n);
    // Copies the view depth into w, so the later division by w gives the perspective.
    p.m[2][3] = 1.0f;
    p.m[3][2] = -2.0f * f * n / (f - n);

    // The viewport edges are inclusive: 0 to 639 is 640 pixels wide.
    const float w = (float)(r - l + 1), h = (float)(b - t + 1);
    int         gx, gy;
    PS2_GetGuardbandOffset(gx, gy);
    // The offset is in sixteenths of a pixel; the shift makes it whole pixels, the unit of this
    // matrix.
    gx >>= 4;
    gy >>= 4;

    matrix4 s = ZeroMatrix();
    s.m[0][0] = w / 2;
    // Negative because clip space y points up and screen y points down.
    s.m[1][1] = -h / 2;
    // Depth is reversed: the near plane, -1 after the division, becomes 524287 and the far plane,
    // +1, becomes 0. Larger values are nearer.
    s.m[2][2] = -(float)kZMax / 2;
    s.m[3][0] = (float)(l + gx) + w / 2;
    s.m[3][1] = (float)(t + gy) + h / 2;
    s.m[3][2] = (float)kZMax / 2;
    s.m[3][3] = 1.0f;

    // The factors apply from left to right: world to view, then projection, then screen.
    s_W2C = s_W2V * p;
    s_C2S = s;
    s_W2S = s_W2C * s;
}

view* ENG_GetActiveView() { return &s_ActiveView; }
void  ENG_GetW2S(matrix4& m) { m = s_W2S; }
void  ENG_GetW2C(matrix4& m) { m = s_W2C; }
void  ENG_GetC2S(matrix4& m) { m = s_C2S; }
void  ENG_GetW2V(matrix4& m) { m = s_W2V; }

void ENG_Set2DClipArea(int left, int top, int right, int bottom)
{
    s_ClipLeft   = left;
    s_ClipTop    = top;
    s_ClipRight  = right;
    s_ClipBottom = bottom;
}

void ENG_Get2DClipArea(int& left, int& top, int& right, int& bottom)
{
    left   = s_ClipLeft;
    top    = s_ClipTop;
    right  = s_ClipRight;
    bottom = s_ClipBottom;
}

void ENG_SetActiveLighting(const lighting& l)
{
    s_Lighting   = l;
    // Zeroed first, so a disabled light adds nothing. Directions fill columns and colours fill
    // rows: a normal times the first matrix gives one strength per light, and those times the
    // second give the colour. Under the default lights the normal (0, 1, 0) gives strengths 1, 0,
    // 0 and so red 128 + 32 = 160, with green and blue at the ambient 32.
    s_LightDir   = ZeroMatrix();
    s_LightColor = ZeroMatrix();
    for (int i = 0; i < 3; ++i)
    {
        const lighting::light& li = l.lights[i];
        if (!li.enabled)
            continue;
        s_LightDir.m[0][i]   = li.direction.x;
        s_LightDir.m[1][i]   = li.direction.y;
        s_LightDir.m[2][i]   = li.direction.z;
        s_LightColor.m[i][0] = li.colour.r;
        s_LightColor.m[i][1] = li.colour.g;
        s_LightColor.m[i][2] = li.colour.b;
        s_LightColor.m[i][3] = li.colour.a;
    }
    // Carries w through unchanged, so a w of 1 adds the ambient row exactly once.
    s_LightDir.m[3][3]   = 1.0f;
    s_LightColor.m[3][0] = l.ambient.r;
    s_LightColor.m[3][1] = l.ambient.g;
    s_LightColor.m[3][2] = l.ambient.b;
    s_LightColor.m[3][3] = l.ambient.a;
}

void ENG_GetActiveLighting(lighting& l) { l = s_Lighting; }

void ENG_GetLightDirAndColor(matrix4& directions, matrix4& colours)
{
    directions = s_LightDir;
    colours    = s_LightColor;
}

void ENG_FillScreenArea(int area, color c)
{
    int l, t, r, b;
    if (!AreaRect(area, l, t, r, b))
        return;
    DRAW_SetMode(0x5553533);
    if (area == ENG_AREA_2D_CLIP)
    {
        // The fill takes exclusive edges, so the inclusive clip edges grow by one: 639 becomes
        // 640.
        ++r;
        ++b;
    }
    PS2FRAMEBUFF_FillRegion(c, l, t, r, b, 1, 0);
}

void ENG_FillZBufferArea(int area, float)
{
    int l, t, r, b;
    if (!AreaRect(area, l, t, r, b))
        return;
    DRAW_SetMode(0x5535533);
    // With the depth test off and depth writes on, the rectangle replaces the stored depth
    // whatever was there.
    RenderState::Set(RenderState::ZTestEnable, RenderState::Disable);
    RenderState::Set(RenderState::ZWriteEnable, RenderState::Enable);
    RenderState::Set(RenderState::AlphaTestEnable, RenderState::Disable);
    RenderState::Set(RenderState::DestAlphaTestEnable, RenderState::Enable);
    // The full mask keeps the colour buffer untouched. Only this state is put back at the end; the
    // others stay as set here, so later drawing must set its own.
    RenderState::Set(RenderState::FrameBufferMask, RenderState::Enable, (s32)0xFFFFFFFF);
    RenderState::Set(RenderState::BlendA, RenderState::SourceColour);
    RenderState::Set(RenderState::BlendB, RenderState::SourceColour);
    RenderState::Set(RenderState::BlendC, RenderState::SourceAlpha);
    RenderState::Set(RenderState::BlendD, RenderState::SourceColour);
    RenderState::Apply();

    int gx, gy;
    PS2_GetGuardbandOffset(gx, gy);
    // Six quadwords: one of VIF codes, one GIF tag and two for each of the two corners. The DIRECT
    // count of 5 leaves out the VIF one.
    u64* p = PS2_AddCntPacket(DList, 6);
    u32* v = (u32*)p;
    v[0]   = VIF_NOP;
    v[1]   = VIF_NOP;
    v[2]   = VIF_NOP;
    v[3]   = VIF_DIRECT | 5;
    p[2]   = PS2_GifTagLow(2, true, GIF_FLG_PACKED, 2, true, 6);
    p[3]   = GIF_REG_RGBAQ | GIF_REG_XYZ2 << 4;
    // PACKED RGBAQ and XYZ2 quadwords.
    u32* q = (u32*)(p + 4);
    for (int corner = 0; corner < 2; ++corner)
    {
        const int x = corner ? r : l, y = corner ? b : t;
        q[0] = 0;
        q[1] = 0;
        q[2] = 0;
        q[3] = 0x80;
        // Vertex positions are in sixteenths of a pixel, hence the factor 16 and the unshifted
        // offset.
        q[4] = (u32)(gx + x * 16);
        q[5] = (u32)(gy + y * 16);
        // Depth 0 is the far plane in ENG_SetActiveView's mapping. The function's depth argument
        // is unnamed and plays no part.
        q[6] = 0;
        q[7] = 0;
        q += 8;
    }

    RenderState::Set(RenderState::FrameBufferMask, RenderState::Enable, 0);
    RenderState::Apply();
}

void ENG_GetResolution(int& width, int& height)
{
    width  = s_XRes;
    height = s_YRes;
}

void ENG_WaitForGraphicsSynch()
{
    // Spins with no time limit, unlike the wait in ENG_PageFlip.
    while (!DMAMAN_AreTasksFinished())
    {
    }
}

float ENG_GetFPS() { return 1.0f / s_FPSTimer.GetAvgTime(); }

int ENG_GetPageFlipCount() { return s_Frame; }

int ENG_Screenshot(x_bitmap& bitmap)
{
    u8* data = (u8*)x_fn_malloc(kScreenshotBytes, __FILE__, __LINE__);
    if (!data)
        return 0;
    // The transfers must be finished and the handlers off before the frame buffer is read; both
    // are resumed below even when the read fails.
    ENG_WaitForGraphicsSynch();
    DMAMAN_HandlersOff();

    // The buffer on screen is the one this frame's lists draw into.
    const int       page = PS2FRAMEBUFF_GetOddEven() ? 140 : 0;
    sceGsStoreImage si;
    FlushCache(0);
    // A page is 32 blocks, so page 140 starts at block 4480; 140 is the 0x8C registered for the
    // second buffer. The width of 10 is 640 / 64.
    sceGsSetDefStoreImage(&si, page * 32, 10, GS_PSMCT24, 0, 0, 640, 448);
    const bool read = sceGsExecStoreImage(&si, data) == 0;
    sceGsSyncPath(0, 0);

    DMAMAN_HandlersOn();
    DMAMAN_ExecuteTasks();
    if (!read)
    {
        x_free(data);
        return 0;
    }

    // The frame buffer holds colours at half intensity.
    for (u32 i = 0; i < kPixelBytes; ++i)
        data[i] = data[i] < 170 ? (u8)(data[i] + data[i] / 2) : 255;

    // The old contents go only now, so a failed read leaves the caller's bitmap as it was. On
    // success the buffer passes to the bitmap and is not freed here.
    bitmap.KillBitmap();
    bitmap.SetupBitmap(x_bitmap::FMT_24_RGB_888, 640, 448, 640, 448, 1, kScreenshotBytes, data, 0, 0, nullptr, 0, 0);
    return 1;
}

void PS2_ClearRenderTargetAlpha(unsigned char alpha, unsigned char)
{
    int x, y, w, h;
    PS2_GetScissorSettings(x, y, w, h, 0);
    // The scissor gives a position and a size, the fill wants edges, hence x + w and y + h.
    PS2FRAMEBUFF_FillRegion(color(0, 0, 0, (u8)(2 * alpha)), x, y, x + w, y + h, 0, 1);
}

const x_bitmap* ENG_GetRenderTarget() { return s_pRenderTarget; }
x_bitmap*       ENG_GetNonConstRenderTarget() { return s_pRenderTarget; }
// Keeps the pointer, so the target must outlive its use here; ENG_Activate puts the default one
// back.
void            ENG_SetRenderTarget(x_bitmap* target) { s_pRenderTarget = target; }
