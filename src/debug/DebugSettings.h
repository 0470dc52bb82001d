// Global debug and tuning settings read throughout the engine and edited by
// the debug menus.
#pragma once

#include "base/x_types.h"

namespace DebugSettings
{
struct CRenderSettings
{
    s32  m_AspectRatio         = 0;
    bool m_Render              = true;
    bool m_RenderWorld         = true;
    bool m_RenderActors        = true;
    bool m_RenderParticles     = true;
    bool m_RenderDestructible  = true;
    bool m_RenderAlpha         = true;
    bool m_AlphaBlinkRed       = false;
    bool m_UnsortedAlphaBlink  = false;
    bool m_Shadows             = true;
    bool m_SimpleShadows       = true;
    bool m_RenderProps         = true;
    bool m_Fog                 = true;
    bool m_AdjustTvSettings    = false;
    bool m_ProgressiveScan     = false;
    s32  m_FullScreenAntiAlias = 1;
    s32  m_HorizontalScale     = 4;
    s32  m_VerticalScale       = 1;
    s32  m_HorizontalPosition  = 636;
    s32  m_VerticalPosition    = 50;
    s32  m_Width               = 2559;
    s32  m_Height              = 447;
    bool m_MipMapping          = true;
    f32  m_MipMapModifier      = -1.5f;
    bool m_TweakZPlanes        = false;
    f32  m_NearZPlane          = 1.0f;
    f32  m_FarZPlane           = 10000.0f;
    bool m_TweakFov            = false;
    f32  m_Fov                 = 60.0f;
    bool m_UsePvs              = true;
    bool m_AlphaStats          = false;
    bool m_TriangleStrips      = false;
    s32  m_EngineOverride      = 0; // written by the engine's settings override
    s32  m_DesiredFrameRate    = 1;
    bool m_LightingViewer      = false;
    bool m_DrawClothCollision  = false;
    bool m_TestFeature1        = true;
    bool m_TestFeature2        = false;
    bool m_TestFeature3        = false;
};

struct CShowSettings
{
    bool m_Markers                   = false;
    f32  m_ActorMarkerDistance       = 0.0f;
    s32  m_PathSegments              = 0;
    bool m_General                   = true;
    bool m_NavLinks                  = false;
    bool m_Huds                      = true;
    bool m_DynamicMeshWireframe      = false;
    bool m_StaticMeshWireframe       = false;
    f32  m_HotpointSize              = 0.0f;
    bool m_PvsInfo                   = false;
    bool m_ScreenSafeRegion          = false;
    bool m_FileLoads                 = false;
    bool m_SuppressLowMemoryWarnings = false;
};

extern CRenderSettings Rendering;
extern CShowSettings   Show;
} // namespace DebugSettings
