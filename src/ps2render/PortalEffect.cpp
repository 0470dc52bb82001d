// Stand-in until the console portal effect: stage 4 keeps the views through
// the portals to the portals' pixels with the GS's destination-alpha test
// over immediate-mode drawing.
//
// The portals' meshes are drawn with the alpha top bit forced on (FBA) over
// an alpha cleared to 0, so only their pixels carry it; a screen-sized pair
// of triangles then sets the depth of those pixels to the far plane (the
// view through starts behind the portal's surface); the views through are
// drawn with the destination-alpha test passing only where the bit is set,
// still forcing it so their own pixels keep passing.
#include "ps2render/PortalEffect.h"

#include "engine/PS2_Engine.h"
#include "engine/gfx/E_States.h"
#include "engine/gfx/PS2_Draw.h"
#include "render/OrderedRender.h"

namespace
{
int s_RenderingOtherSide = 0;

// Drawing modes of the immediate mode: untextured 2D without blending or
// depth test, and the ordinary mode it goes back to.
constexpr u32 SCREEN_DRAW_MODE   = 0x5555503;
constexpr u32 ORDINARY_DRAW_MODE = 0x5335335;

const int     kEntries[]  = {PS2_CS_FRAME_MASK,      PS2_CS_ALPHA_CORRECTION, PS2_CS_DEST_ALPHA_TEST,
                             PS2_CS_DEST_ALPHA_MODE, PS2_CS_ZTEST_ENABLE,     PS2_CS_ZWRITE_ENABLE};
constexpr int kEntryCount = int(sizeof(kEntries) / sizeof(kEntries[0]));

// Context-0 entries held against the renderer's own state changes.
void Force(int entry, s32 value)
{
    PS2ContextValue& c         = g_PS2_ContextSettings[entry].context[0];
    c.override                 = 1;
    c.persistent               = 1;
    c.value                    = value;
    g_PS2_RenderStatesDirty[0] = 1;
}

void ApplyStates()
{
    if (ENG_GetRenderMode())
        PS2_ApplyRenderStateChanges(0);
}

void ScreenTriangles(s32 alpha)
{
    if (!ENG_GetRenderMode())
        return;
    int w = 640, h = 448;
    ENG_GetResolution(w, h);
    const float   fw = float(w), fh = float(h);
    const vector3 p[6] = {vector3(0, 0, 0),  vector3(fw, 0, 0),  vector3(0, fh, 0),
                          vector3(fw, 0, 0), vector3(fw, fh, 0), vector3(0, fh, 0)};
    const color   c(0, 0, 0, (u8)alpha);
    const color   cs[6] = {c, c, c, c, c, c};
    DRAW_SetMode(SCREEN_DRAW_MODE);
    DRAW_2DTriangles(6, p, cs, nullptr, nullptr, 1);
    DRAW_SetMode(ORDINARY_DRAW_MODE);
}
} // namespace

int PortalEffect::RenderStage1(CRenderProxy*, CRenderProxy*) { return 0; }
int PortalEffect::RenderStage2(CRenderProxy*, CRenderProxy*) { return 0; }
int PortalEffect::RenderStage3(CRenderProxy*, CRenderProxy*) { return 0; }
int PortalEffect::RenderStage5(CRenderProxy*, CRenderProxy*) { return 0; }
int PortalEffect::RenderStage6(CRenderProxy*, CRenderProxy*) { return 0; }

int PortalEffect::IsRenderingOtherSide() { return s_RenderingOtherSide; }

int PortalEffect::RenderStage4(CRenderProxy* base, CRenderProxy* through)
{
    PS2ContextValue kept[kEntryCount];
    for (int i = 0; i < kEntryCount; ++i)
        kept[i] = g_PS2_ContextSettings[kEntries[i]].context[0];

    // The alpha of the whole target to 0, colour and depth untouched.
    Force(PS2_CS_FRAME_MASK, s32(0x00FFFFFF));
    Force(PS2_CS_ALPHA_CORRECTION, 0);
    Force(PS2_CS_DEST_ALPHA_TEST, 0);
    Force(PS2_CS_ZTEST_ENABLE, 0);
    Force(PS2_CS_ZWRITE_ENABLE, 0);
    ApplyStates();
    ScreenTriangles(0);

    // The portals' meshes, as ordinarily drawn, mark their pixels.
    for (int i = 0; i < kEntryCount; ++i)
        g_PS2_ContextSettings[kEntries[i]].context[0] = kept[i];
    Force(PS2_CS_ALPHA_CORRECTION, 1);
    ApplyStates();
    if (base)
        base->Render();

    // Their depth goes back to the far plane, nothing else changes.
    Force(PS2_CS_FRAME_MASK, s32(0xFFFFFFFF));
    Force(PS2_CS_DEST_ALPHA_TEST, 1);
    Force(PS2_CS_DEST_ALPHA_MODE, 1);
    Force(PS2_CS_ZTEST_ENABLE, 0);
    Force(PS2_CS_ZWRITE_ENABLE, 1);
    ApplyStates();
    ScreenTriangles(0);

    // The views through, kept to the marked pixels.
    g_PS2_ContextSettings[PS2_CS_FRAME_MASK].context[0]    = kept[0];
    g_PS2_ContextSettings[PS2_CS_ZTEST_ENABLE].context[0]  = kept[4];
    g_PS2_ContextSettings[PS2_CS_ZWRITE_ENABLE].context[0] = kept[5];
    g_PS2_RenderStatesDirty[0]                             = 1;
    ApplyStates();
    s_RenderingOtherSide = 1;
    if (through)
        through->Render();
    s_RenderingOtherSide = 0;

    for (int i = 0; i < kEntryCount; ++i)
        g_PS2_ContextSettings[kEntries[i]].context[0] = kept[i];
    g_PS2_RenderStatesDirty[0] = 1;
    ApplyStates();
    return 0;
}
