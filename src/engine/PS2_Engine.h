// Engine activation and the frame flip: brings the engine modules up and
// down, brackets each render pass, flips the frame, and keeps the engine-wide
// render context (active view and its matrices, 2D clip area, lighting,
// render target, resolution).
#pragma once

#include "base/x_bitmap.h"
#include "base/x_math.h"
#include "base/x_types.h"
#include "engine/gfx/PS2_FrameBuff.h"

class view;

struct lighting
{
    struct light
    {
        s32     enabled;
        color   colour;
        vector3 direction;
    };
    u32   unused;
    color ambient;
    light lights[3];
};

extern s32 s_Frame;

void            ENG_Activate(int width, int height, int, int scratchBytes);
void            ENG_Deactivate();
void            ENG_BeginRenderMode();
void            ENG_EndRenderMode();
int             ENG_GetRenderMode();
void            ENG_PageFlip();
void            ENG_SetActiveView(const view& v);
view*           ENG_GetActiveView();
void            ENG_GetW2S(matrix4& m);
void            ENG_GetW2C(matrix4& m);
void            ENG_GetC2S(matrix4& m);
void            ENG_GetW2V(matrix4& m);
void            ENG_Set2DClipArea(int left, int top, int right, int bottom);
void            ENG_Get2DClipArea(int& left, int& top, int& right, int& bottom);
void            ENG_SetActiveLighting(const lighting& l);
void            ENG_GetActiveLighting(lighting& l);
void            ENG_GetLightDirAndColor(matrix4& directions, matrix4& colours);
void            ENG_FillScreenArea(int area, color c);
void            ENG_FillZBufferArea(int area, float depth);
void            ENG_GetResolution(int& width, int& height);
void            ENG_WaitForGraphicsSynch();
float           ENG_GetFPS();
int             ENG_GetPageFlipCount();
void            PS2_PrepDListSize(int bytes);
void            PS2_PrepGifListSize(int bytes);
int             ENG_Screenshot(x_bitmap& bitmap);
void            PS2_ClearRenderTargetAlpha(unsigned char alpha, unsigned char);
const x_bitmap* ENG_GetRenderTarget();
x_bitmap*       ENG_GetNonConstRenderTarget();
void            ENG_SetRenderTarget(x_bitmap* target);

// Area codes of the fill functions.
enum
{
    ENG_AREA_SCREEN   = 0,
    ENG_AREA_2D_CLIP  = 1,
    ENG_AREA_VIEWPORT = 2,
};
