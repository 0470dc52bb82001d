/*
 * Draws lists of 2D particles through the shared render helper, as textured quads or as
 * displacement quads. A pass runs from PartRend_Initialize over any number of PartRend_RenderList
 * calls to PartRend_Deinitialize, which closes the buffer that quads are added to. File-level
 * variables remember the last texture, definition, blend, depth test and atlas frame, so states
 * are sent only when they differ. RenderOneSimpleUV draws single quads inside the same pass and
 * shares that memory, so code that changes a state elsewhere must also reset the matching
 * variable.
 */
#include "particles/PartRend.h"

#include "data/GameServices.h"
#include "engine/gfx/RenderState.h"
#include "particles/EmitSimple.h"
#include "particles/LoadParticle.h"
#include "particles/Particle.h"
#include "particles/ParticleContainer.h"
#include "particles/ParticleSystem.h"
#include "particles/RenderSimple.h"
#include "ps2render/particles/ParticleRenderHelper.h"
#include "render/BaseMaterial.h"
#include "render/MaterialManager.h"
#include "render/RenderManager.h"

namespace
{
CParticleSystem*    g_pParticleSystem    = nullptr;
const CPartDef*     g_pPartDef           = nullptr;
// In these cached values -1 means unknown. It equals no real index, mode or switch, so the next
// comparison fails and the state is sent.
int                 g_nLastTexture       = -1;
int                 g_LastBlend          = -1;
int                 g_AnimationFrame     = -1;
int                 g_bNoZTest           = -1;
int                 g_bMustAllowClipping = 0;
int                 g_bDisplacement      = 0;
float               StaticUVDisplacementMap[8 * 8 * 2];
vector3             s_Transformed[3]; // the scratch places of the transformed corners
bool                s_Registered = false;
CPartDef::SUVCoords g_UV         = {0.0f, 0.0f, 1.0f};

enum
{
    STAGE_MODE_SELF_ILLUMINATED = 20,
};

// The material the system's loader (else its level's) lists for texture T;
// without a loader, the definition's own first texture.
int MaterialOfTexture(int t, const CPartDef* def)
{
    CLevel*              level  = g_pParticleSystem ? g_pParticleSystem->m_pLevel : nullptr;
    const CLoadParticle* loader = g_pParticleSystem ? g_pParticleSystem->m_pLoader : nullptr;
    // The system's own loader comes first; the level's is asked only when the system has none.
    if (!loader && GameServices::LevelParticles(level))
        loader = GameServices::LevelParticles(level)->m_pLoadParticle;
    if (loader && t >= 0 && t < (int)loader->m_Textures.size())
        return loader->m_Textures[(size_t)t];
    // Also reached when a loader exists but t lies outside its list. The definition knows the
    // material of its first texture only, so any other index gives -1, which UseTexture treats as
    // untextured.
    return def && t == def->m_FirstTextureIndex ? def->m_FirstTextureMaterial : -1;
}

// Step 4 of a particle: the texture's material, unless it is the active one.
void UseTexture(int t, const CPartDef* def, int distortion)
{
    if (t == g_nLastTexture)
        return;
    const int material = MaterialOfTexture(t, def);
    if (distortion)
        SetupVU1DisplacementInfoFromMaterialID(10, 9, material);
    else
    {
        CParticleRenderHelper& helper = g_ParticleRenderHelper;
        // The buffer is closed around the material change, so quads of the old and new texture
        // never share one.
        helper.CloseParticleBuffer();
        const CBaseTextureStage* stage = g_pMaterialManager && material >= 0
                                             ? g_pMaterialManager->GetBaseTextureStageFromMaterial(material, 0)
                                             : nullptr;
        if (material >= 0 && g_pRenderManager)
            g_pRenderManager->ActivateMaterial(material, 0.0f, nullptr);
        g_bSelfIllum  = stage && stage->m_Setting6 == STAGE_MODE_SELF_ILLUMINATED;
        g_bUntextured = material < 0;
        helper.OpenParticleBuffer();
        // Forces the atlas cell to be looked up again for the next particle.
        g_AnimationFrame = -1;
    }
    g_nLastTexture = t;
}

// Read as the PS2 blend (A - B) * C + D. ADD gives source * alpha + destination, SUBTRACT gives
// destination - source * alpha, and the default mixes the two by alpha. C and D are the same in
// all modes.
void SetBlend(int mode)
{
    using RS = RenderState;
    switch (mode)
    {
    case CPartDef::ADD:
        RS::Set(RS::BlendA, RS::SourceColour);
        RS::Set(RS::BlendB, RS::Zero);
        break;
    case CPartDef::SUBTRACT:
        RS::Set(RS::BlendA, RS::Zero);
        RS::Set(RS::BlendB, RS::SourceColour);
        break;
    default: // "NORMAL", "DISTORT", "MULTIPLY", "SATURATEX2" and anything else
        RS::Set(RS::BlendA, RS::SourceColour);
        RS::Set(RS::BlendB, RS::DestColour);
        break;
    }
    RS::Set(RS::BlendC, RS::SourceAlpha);
    RS::Set(RS::BlendD, RS::DestColour);
}

// Step 5: method, blend and depth states of a new definition. Simple
// particles never use the displacement method.
void UseDefinition(const CPartDef* d, int distortion)
{
    if (d == g_pPartDef)
        return;
    CParticleRenderHelper& helper  = g_ParticleRenderHelper;
    const int              clip    = d->Flag(CPartDef::PDF_ALLOW_CLIPPING) ? 1 : 0;
    const int              noz     = d->Flag(CPartDef::PDF_NO_Z_TEST) ? 1 : 0;
    bool                   changed = false;
    g_AnimationFrame               = -1;
    // Clipping wins over displacement when both are wanted. Both switches are stored, so a change
    // in either one selects the method again.
    if (clip != g_bMustAllowClipping || distortion != g_bDisplacement)
    {
        helper.RenderMethod(clip         ? CParticleRenderHelper::RENDER_METHOD_CLIPPED
                            : distortion ? CParticleRenderHelper::RENDER_METHOD_DISPLACEMENT
                                         : CParticleRenderHelper::RENDER_METHOD_NORMAL);
        g_bMustAllowClipping = clip;
        g_bDisplacement      = distortion;
        changed              = true;
    }
    if (d->m_BlendMode != g_LastBlend)
    {
        SetBlend(d->m_BlendMode);
        g_LastBlend = d->m_BlendMode;
        changed     = true;
    }
    if (noz != g_bNoZTest)
    {
        RenderState::Set(RenderState::ZTestEnable, noz ? RenderState::Disable : RenderState::Enable);
        g_bNoZTest = noz;
        changed    = true;
    }
    // The states set above take effect with Apply. Closing and reopening the buffer around it
    // separates the quads already added from those that follow, and is skipped when nothing
    // differs.
    if (changed)
    {
        helper.CloseParticleBuffer();
        RenderState::Apply();
        helper.OpenParticleBuffer();
    }
    g_pPartDef       = d;
    g_AnimationFrame = -1;
}

// Colour and alpha brought up to date unless this frame's already are.
void UpdateLook(CParticle* p)
{
    if (!(p->m_Flags & CParticle::PF_COLOR_DONE))
        p->UpdateColor();
    if (!(p->m_Flags & CParticle::PF_ALPHA_DONE))
        p->UpdateAlpha();
}

// The atlas cell of a frame: with no cells per row the table has one entry.
const CPartDef::SUVCoords& Cell(const CPartDef* d, int frame)
{
    if (d->m_FramesPerRow <= 0)
        return d->m_UVCoords[0];
    // The mask wraps the frame into the table and relies on the cell count being a power of two.
    // With 4 cells per row the mask is 15, so frame 18 uses cell 2.
    return d->m_UVCoords[frame & (d->m_FramesPerRow * d->m_FramesPerRow - 1)];
}

// (x, y, 0, 1) by the render matrix, as row vectors.
inline vector3 Corner(const matrix4& m, const vector2& c)
{
    // The matrix's third row drops out because z is 0, and its fourth adds the translation. With
    // an identity rotation and translation (5, 0, 0), corner (1, 2) becomes (6, 2, 0).
    return vector3(c.x * m.m[0][0] + c.y * m.m[1][0] + m.m[3][0], c.x * m.m[0][1] + c.y * m.m[1][1] + m.m[3][1],
                   c.x * m.m[0][2] + c.y * m.m[1][2] + m.m[3][2]);
}
} // namespace

void PartRend_Setup()
{
    static bool scaled = false;
    // The map is scaled in place, so the guard keeps later calls from shrinking it again.
    if (!scaled)
    {
        for (float& f : StaticUVDisplacementMap)
            f = (float)((double)f * 0.0390625);
        scaled = true;
    }
    g_ParticleRenderHelper.SetupVU1DisplacementInfo(8, 8, StaticUVDisplacementMap);
}

void PartRend_Initialize(CParticleSystem* system)
{
    g_pParticleSystem             = system;
    CParticleRenderHelper& helper = g_ParticleRenderHelper;
    // The microcode is registered once per run but activated for each pass.
    if (!s_Registered)
    {
        helper.RegisterParticleMicroCode();
        s_Registered = true;
    }
    helper.ActivateParticleMicroCode();
    helper.SendTransInfo();
    RenderState::Set(RenderState::ZTestEnable, RenderState::Enable);
    RenderState::Set(RenderState::ZWriteEnable, RenderState::Disable);
    RenderState::Set(RenderState::AlphaTestEnable, RenderState::Disable);
    // Other drawing may have changed the states since the last pass, so what was remembered is
    // dropped. The blend is reset per list instead.
    g_pPartDef     = nullptr;
    g_nLastTexture = -1;
    g_bNoZTest     = -1;
    helper.OpenParticleBuffer();
    helper.RenderMethod(CParticleRenderHelper::RENDER_METHOD_NORMAL);
    // These match the normal method just selected, so the first plain definition does not select
    // it again.
    g_bMustAllowClipping = 0;
    g_bDisplacement      = 0;
}

// Follows m_pRenderNext to null, so an empty list draws nothing. The bitmap argument is not used.
void PartRend_RenderList(CParticle* first, int distortion, x_bitmap*)
{
    CParticleRenderHelper& helper = g_ParticleRenderHelper;
    g_LastBlend                   = -1;
    bool    sent                  = false; // the displacement grid goes once per list
    vector2 corner[3];
    matrix4 m;
    for (CParticle* p = first; p; p = p->m_pRenderNext)
    {
        // An emitter of simple particles draws them itself. The cast relies on this flag being set
        // on CEmitSimple objects only.
        if (p->m_Flags & CParticle::PF_SIMPLE_EMITTER)
        {
            static_cast<CEmitSimple*>(p)->RenderSimples();
            continue;
        }
        // Fills the corners and the matrix; on false they are not used and the particle is
        // skipped.
        if (!p->Render2D(corner[0], corner[1], corner[2], m))
            continue;
        // Must come before the texture is chosen, since m_AnimTexture is added to the definition's
        // first texture index.
        if (!(p->m_Flags & CParticle::PF_ANIM_DONE))
            p->UpdateAnimation();
        const CPartDef* d = p->m_pPartDef;
        UseTexture(d->m_FirstTextureIndex + p->m_AnimTexture, d, distortion);
        UseDefinition(d, distortion);
        if (!(p->m_Flags & CParticle::PF_ANIM_DONE))
            p->UpdateAnimation();
        // Equal frame numbers can mean different cells in different atlases, which is why
        // UseDefinition sets the remembered frame to -1.
        if (p->m_AnimFrame != g_AnimationFrame)
        {
            g_UV             = Cell(d, p->m_AnimFrame);
            g_AnimationFrame = p->m_AnimFrame;
        }
        UpdateLook(p);
        if (distortion)
        {
            if (!sent)
            {
                helper.SendVU1DisplacementInfo();
                sent = true;
            }
            // Alpha scales the strength of the displacement. Scale (2, 4, 0.5) with alpha 51 gives
            // k = 0.2 and the axes (0.2, 0) and (0, 0.4).
            const float k = (float)p->m_Color.a / 255.0f;
            vector2     x(p->m_Scale.x * p->m_Scale.z * k, 0.0f), y(0.0f, p->m_Scale.y * p->m_Scale.z * k);
            UpdateLook(p);
            DisplacementRenderOneParticle(m, p->m_Color, corner[0], corner[1], corner[2], x, y);
            continue;
        }
        vector3 q[3] = {Corner(m, corner[0]), Corner(m, corner[1]), Corner(m, corner[2])};
        // The helper takes v before u.
        helper.AddParticle(q[0], q[1], q[2], p->m_Color, g_UV.v, g_UV.u, g_UV.size);
        if (g_pParticleSystem)
            ++g_pParticleSystem->m_QuadsDrawn;
    }
}

// The buffer is closed while the microcode is still active. With the system cleared, later texture
// lookups no longer reach its loader.
void PartRend_Deinitialize()
{
    g_ParticleRenderHelper.CloseParticleBuffer();
    g_ParticleRenderHelper.DeactivateParticleMicroCode();
    g_pParticleSystem = nullptr;
}

// The colour is ignored, because RenderList has already worked alpha into the axes. The corners
// are stored even when no buffer is open.
void DisplacementRenderOneParticle(matrix4& m, color&, vector2& c0, vector2& c1, vector2& c2, vector2& axisX,
                                   vector2& axisY)
{
    s_Transformed[0] = Corner(m, c0);
    s_Transformed[1] = Corner(m, c1);
    s_Transformed[2] = Corner(m, c2);
    // Outside a pass there is no buffer to add to.
    if (g_ParticleRenderHelper.m_pOpenBuffer)
        g_ParticleRenderHelper.AddDisplacementParticle(s_Transformed[0], s_Transformed[1], s_Transformed[2], axisX,
                                                       axisY);
}

// The caller picks the atlas cell, and only the definition's first texture is used. The
// transformed quad also goes to RenderSimpleRecordQuad.
void RenderOneSimpleUV(CPartDef* d, matrix4& m, color& colour, vector2& c0, vector2& c1, vector2& c2,
                       CPartDef::SUVCoords& cell)
{
    CParticleRenderHelper& helper = g_ParticleRenderHelper;
    // Outside a pass there is no buffer to add to.
    if (!d || !helper.m_pOpenBuffer)
        return;
    const int t = d->m_FirstTextureIndex;
    if (t != g_nLastTexture)
    {
        UseTexture(t, d, 0);
        // Dropping the definition makes the test below succeed, so its states are compared again
        // after a texture change.
        g_pPartDef = nullptr;
    }
    if (d != g_pPartDef)
    {
        // The displacement method is left even when the clip switch matches.
        if (g_bDisplacement)
            g_bMustAllowClipping = -1;
        UseDefinition(d, 0);
    }
    vector3 p[3] = {Corner(m, c0), Corner(m, c1), Corner(m, c2)};
    helper.AddParticle(p[0], p[1], p[2], colour, cell.v, cell.u, cell.size);
    RenderSimpleRecordQuad(p, cell, colour);
}

// A copy of the current values; later drawing does not alter it.
PartRendState PartRend_State()
{
    return PartRendState{g_pPartDef, g_nLastTexture,       g_LastBlend,     g_AnimationFrame,
                         g_bNoZTest, g_bMustAllowClipping, g_bDisplacement, g_bSelfIllum};
}

// Points at shared storage for three corners, overwritten by the next displacement particle.
// Ordinary quads do not touch it.
const vector3* PartRend_TransformedCorners() { return s_Transformed; }

// Holds 128 floats, two for each cell of the 8 by 8 grid.
const float* PartRend_StaticDisplacementMap() { return StaticUVDisplacementMap; }
