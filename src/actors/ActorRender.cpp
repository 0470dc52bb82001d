// Drawing an actor: the debug switches, the fade towards the maximum draw
// distance, draw-info alpha and material overrides, rendering behaviours
// around the mesh, and the decision whether the actor is a plain mesh.
#include "actors/Actor.h"
#include "cameras/Camera.h"
#include "debug/DebugEventCounters.h"
#include "debug/DebugSettings.h"
#include "game/level/Level.h"
#include "render/ActorDrawInfo.h"
#include "render/Geometry.h"
#include "render/RenderManager.h"

// One static matrix serves all actors: RenderMatrix writes it and hands back a reference, so a
// result must be used before the next actor with a render offset asks for its own.
matrix4 CActor::TemporaryRenderMatrix;

namespace
{
constexpr float kLeastVisibleAlpha = 1.0f / 256.0f;
// A normal draw distance at or above this counts as having no fade when EvaluateRenderSimplicity
// decides.
constexpr float kNoFade            = 1e28f;
constexpr s32   kWorldType         = 0x2; // m_TypeFlags: part of the world, governed by the "World" switch

// Walks the rendering behaviours from *at while before(priority) holds,
// drawing each; a behaviour marked ended is unlinked and deleted instead.
template <class Before>
void RenderBehaviours(CActor& actor, CActorBehaviour*& at, CCamera& camera, float d, Before before)
{
    // The caller's own pointer moves on before b is drawn or deleted, so a deletion cannot strand
    // the walk. When the predicate fails, it still points at the behaviour that stopped it, and a
    // second call resumes there.
    while (at && before(at->Priority()))
    {
        CActorBehaviour* b = at;
        at                 = b->Next();
        if (b->HasEnded())
        {
            if (actor.RemoveBehaviour(b))
                delete b;
        }
        else
            b->Render(actor, camera, d);
    }
}
} // namespace

const matrix4& CActor::RenderMatrix(matrix4&) const
{
    // Without an offset the stored matrix is returned directly and the shared one stays untouched.
    // Otherwise the shift follows the matrix's own row 1 rather than world y, so a tilted actor
    // moves along its tilt.
    if (m_RenderOffset == 0.0f)
        return m_ObjectToWorld;
    TemporaryRenderMatrix = m_ObjectToWorld;
    TemporaryRenderMatrix.Translate(m_ObjectToWorld.GetRow(1) * m_RenderOffset);
    return TemporaryRenderMatrix;
}

const matrix4& CActor::ReallyGetMeTheRenderMatrixPlease(matrix4& m)
{
    // RenderMatrix only reads the stored matrix, so the refresh has to come first.
    UpdateObjectToWorld();
    return RenderMatrix(m);
}

void CActor::Render()
{
    const DebugSettings::CRenderSettings& switches = DebugSettings::Rendering;
    if (!switches.m_Render || !((m_TypeFlags & kWorldType) ? switches.m_RenderWorld : switches.m_RenderActors))
        return;
    CMesh*   mesh   = m_pGeometry ? m_pGeometry->m_pMesh : nullptr;
    CCamera* camera = m_pLevel ? m_pLevel->m_pRenderCamera : nullptr;
    if (!mesh)
    {
        DebugEventCounters::ActorWastedRenders.Add();
        if (!m_Children.empty())
            RenderChildren();
        return;
    }
    if (m_pDrawInfo)
        mesh->m_DrawFlag = m_pDrawInfo->m_DrawFlags & 1;
    // The lights the draw looks up come in the form the console's lighting
    // takes them, whenever the light manager recomputes them.
    mesh->m_LightRequest[0] = 1;
    // Both branches rely on UpdateObjectToWorld having run. The qualified call in the second is
    // bound to the base version even if a subclass overrides RenderMatrix; the flag is what lets
    // an override in.
    auto draw               = [this, mesh]()
    {
        if (m_PrivateFlags & PRIVATE_CUSTOM_RENDER_MATRIX)
            mesh->Render(&RenderMatrix(TemporaryRenderMatrix));
        else
            mesh->Render(&CActor::RenderMatrix(TemporaryRenderMatrix));
    };
    if (!camera)
    {
        // Direct drawing: no alpha, fade, overrides or rendering behaviours.
        DebugEventCounters::ActorRenders.Add();
        UpdateObjectToWorld();
        draw();
        if (!m_Children.empty())
            RenderChildren();
        return;
    }

    float                   d         = (m_Position - camera->m_Position).Length();
    float                   alpha     = 1.0f;
    bool                    faded     = false;
    const CMaterialChanges* overrides = nullptr;
    if (m_pDrawInfo)
    {
        float a = m_pDrawInfo->m_Alpha;
        alpha *= a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
        faded = alpha != 1.0f;
        if (m_pDrawInfo->m_pMaterialChanges && !m_pDrawInfo->m_pMaterialChanges->empty())
            overrides = m_pDrawInfo->m_pMaterialChanges;
    }
    // Alpha falls linearly from 1 at the normal distance to 0 at the maximum. With distances of 50
    // and 60, an actor at 57 gets (60 - 57) / 10 = 0.3; past 60 the factor is negative and the
    // test below drops the actor.
    if (!(m_PublicSettings & PUBLIC_NO_DISTANCE_FADE) && d > m_NormalDrawDistance)
    {
        alpha *= (m_MaxDrawDistance - d) / (m_MaxDrawDistance - m_NormalDrawDistance);
        faded = true;
    }
    float globalAlpha = g_pRenderManager->m_GlobalAlpha;
    // Leaving here skips the rendering behaviours and the children as well, so an ended behaviour
    // waits for a later draw to be deleted.
    if (faded && alpha < kLeastVisibleAlpha)
        return;

    DebugEventCounters::ActorRenders.Add();
    UpdateObjectToWorld();
    CActorBehaviour* at = m_Behaviours[CActorBehaviour::KIND_RENDERED];
    // Behaviours up to the first one with priority 0 or more are drawn ahead of the mesh, while
    // the global alpha is still unfaded. The rest follow the mesh, after that alpha is restored.
    RenderBehaviours(*this, at, *camera, d, [](s8 p) { return p < 0; });
    if (faded)
        g_pRenderManager->m_GlobalAlpha = alpha * globalAlpha;
    mesh->m_CameraDistance = d;
    if (overrides)
        for (const CMaterialChange& c : *overrides)
            mesh->SetMaterialVisibility(c.m_MaterialIndex, c.m_Visibility);
    draw();
    // The visibilities are set on the mesh, not on the actor, so they go back to 1 here; otherwise
    // the next draw of this mesh would inherit them.
    if (overrides)
        for (const CMaterialChange& c : *overrides)
            mesh->SetMaterialVisibility(c.m_MaterialIndex, 1.0f);
    if (faded)
        g_pRenderManager->m_GlobalAlpha = globalAlpha;
    RenderBehaviours(*this, at, *camera, d, [](s8) { return true; });
    if (!m_Children.empty())
        RenderChildren();
}

void CActor::EvaluateRenderSimplicity()
{
    if (!(m_PrivateFlags & PRIVATE_BEGUN))
        return;
    const CMesh* mesh = m_pGeometry ? m_pGeometry->m_pMesh : nullptr;
    bool         complex =
        (m_PrivateFlags & (PRIVATE_FORCE_COMPLEX | PRIVATE_CUSTOM_RENDER_MATRIX | PRIVATE_FORCE_COMPLEX_RENDER)) ||
        !m_Children.empty() || m_RenderOrder != 0;
    // An actor with no mesh and none of the reasons above has nothing to draw. Grid placement is
    // redone only when the flag changes, so repeated calls cost little.
    if (!complex && !mesh)
    {
        if (!(m_PrivateFlags & PRIVATE_NOTHING_TO_RENDER))
        {
            m_PrivateFlags |= PRIVATE_NOTHING_TO_RENDER;
            SetGridPlacements();
        }
        return;
    }
    // The mesh cannot be null here, because the return above took the case of no mesh without
    // complexity.
    if (!complex)
        complex = m_RenderOffset != 0.0f || m_Behaviours[CActorBehaviour::KIND_RENDERED] || m_pDrawInfo ||
                  (m_NormalDrawDistance < kNoFade && !(m_PublicSettings & PUBLIC_NO_DISTANCE_FADE)) ||
                  mesh->GetNumberofLODs() > 0;
    if (complex)
        m_PrivateFlags &= ~u32(PRIVATE_SIMPLE_RENDER);
    else
        m_PrivateFlags |= PRIVATE_SIMPLE_RENDER;
    if (m_PrivateFlags & PRIVATE_NOTHING_TO_RENDER)
    {
        m_PrivateFlags &= ~u32(PRIVATE_NOTHING_TO_RENDER);
        SetGridPlacements();
    }
}

void CActor::SetRendered(int rendered)
{
    if (rendered)
        m_PublicSettings &= ~u32(PUBLIC_NOT_RENDERED);
    else
        m_PublicSettings |= PUBLIC_NOT_RENDERED;
    SetGridPlacements();
    EvaluateRenderSimplicity();
    // A negative value clears the not-rendered flag like a positive one but suppresses the
    // particles like zero: 1 shows both, 0 hides both, and -1 shows the actor without its
    // particles.
    if (!(m_PrivateFlags & PRIVATE_KEEP_PARTICLES_VISIBLE))
        SuppressParticles(rendered <= 0);
}
