// The console's particle render pass: the particle system draws one draw
// order as PartRend_Initialize, PartRend_RenderList per list, then
// PartRend_Deinitialize. Textures, render method, blend and depth states are
// cached and sent only when they change; every change closes the particle
// buffer, applies the states and opens a new one.
#pragma once

#include "base/x_math.h"
#include "particles/PartDef.h"

class CParticle;
class CParticleSystem;
class x_bitmap;

// Scales the default displacement grid (the first time) and prepares its
// packet; run when a particle system is initialised.
void PartRend_Setup();
void PartRend_Initialize(CParticleSystem* system);
// Draws the list from FIRST along m_pRenderNext; DISTORTION is 1 in the
// distortion pass. The bitmap is not read.
void PartRend_RenderList(CParticle* first, int distortion, x_bitmap* shimmer);
void PartRend_Deinitialize();

// Transforms the three corners by M into the pass's scratch corners and adds
// them with the two displacement axes to the particle buffer, whose grid
// strip redraws the copied frame under the particle displaced.
void DisplacementRenderOneParticle(matrix4& m, color& c, vector2& c0, vector2& c1, vector2& c2, vector2& axisX,
                                   vector2& axisY);

// The pass's caches, for tests.
struct PartRendState
{
    const CPartDef* partDef;
    int             lastTexture;
    int             lastBlend;
    int             animationFrame;
    int             noZTest;
    int             mustAllowClipping;
    int             displacement;
    int             selfIllum;
};
PartRendState PartRend_State();
// The scratch corners DisplacementRenderOneParticle wrote last.
const vector3* PartRend_TransformedCorners();
// The default displacement grid, 8 x 8 pairs.
const float* PartRend_StaticDisplacementMap();
