// The gaussian filter post effect: nine copies of the picture, each moved by
// at most a pixel, laid over it with a low alpha. Every filter shares one
// alpha and one set of vertices, rebuilt only when the viewport or the alpha
// changes.
#pragma once

#include "render/PostEffects.h"

class CGaussianFilterEffect : public CPostEffectOrderedRenderClient
{
public:
    // Sets the alpha of every filter.
    explicit CGaussianFilterEffect(float alpha);
    ~CGaussianFilterEffect() override {}
    // Null when there is no memory for it.
    static CGaussianFilterEffect* Alloc(float alpha);

    void PostRender(CRenderProxy* proxy, view* v) override;
    // Positions, UVs and colours from the last viewport and the alpha.
    void ComputeVertexData() const;

    static constexpr int COPIES    = 9;
    static constexpr int VERTICES  = COPIES * 6;
    static constexpr u32 DRAW_MODE = 0x05353333;

    static f32       m_alpha;
    static vector3   m_vPosition[VERTICES];
    static vector2   m_uvs[VERTICES];
    static color     m_colors[VERTICES];
    static vector3   m_vNormals[VERTICES];
    static s32       m_lastViewportX0, m_lastViewportY0, m_lastViewportX1, m_lastViewportY1;
    static f32       m_lastAlpha;
    static const s16 m_screenXOffset[COPIES];
    static const s16 m_screenYOffset[COPIES];
};
