// The underwater wobble: the finished view redrawn through a 3 x 3 grid of
// quads whose texture coordinates swing on a small random simulation, tinted.
#pragma once

#include "base/x_math.h"
#include "render/PostEffects.h"

class x_bitmap;

class CWaterWarpEffect : public CPostEffectOrderedRenderClient
{
public:
    struct WarpPoint
    {
        f32 m_Angle;        // of the UV offset
        f32 m_Offset;       // signed length of the UV offset
        f32 m_AngularSpeed; // radians a second
        f32 m_AngleRange;
        f32 m_Velocity; // of the offset, a second
        f32 m_OffsetLimit;
        f32 m_Ramp; // 0 to 1: the share of the velocity used, after a turn
    };

    // Null when the effect cannot be made.
    static CWaterWarpEffect* Alloc();

    CWaterWarpEffect();
    ~CWaterWarpEffect() override;
    CWaterWarpEffect(const CWaterWarpEffect&)            = delete;
    CWaterWarpEffect& operator=(const CWaterWarpEffect&) = delete;

    // Moves every point on by one frame time step.
    void Simulation();

    s32        m_CellsAcross    = 3;
    s32        m_CellsDown      = 3;
    s32        m_PointsAcross   = 4;
    s32        m_PointsDown     = 4;
    s32        m_PointCount     = 16;
    f32        m_Amplitude      = 0.03f; // the largest UV offset
    s32        m_CellCount      = 9;
    WarpPoint* m_pPoints        = nullptr;
    s32        m_Unused[2]      = {0, 0};
    vector3*   m_pGridPositions = nullptr;
    vector2*   m_pGridUVs       = nullptr;
    color*     m_pGridColours   = nullptr;
    vector3*   m_pPositions     = nullptr; // six per cell
    vector2*   m_pUVs           = nullptr;
    color*     m_pColours       = nullptr;
    u8         m_Color[4]       = {64, 128, 255, 0}; // the tint: red, green, blue, unused
    f32        m_WarpScales[2]  = {0.5f, 0.5f};      // angular speed and velocity scales
};

class CWaterWarpEffectPS2 : public CWaterWarpEffect
{
public:
    CWaterWarpEffectPS2();
    void PostRender(CRenderProxy* proxy, view* v) override;
    // The grid over the view (xl, yt, width, height) from the copy's UV
    // window (ul, vt)-(ur, vb).
    void Display(float ul, float vt, float ur, float vb, float width, float height, float xl, float yt);

    const x_bitmap* m_pRenderTarget = nullptr; // current at construction; not used
};
