// What a portal shows: its level's other side drawn again from a camera
// placed behind the attached actor as the real camera stands before the
// portal, or, for a mirror, its own level from the camera reflected in its
// plane. Each is a render nested in the running render of the portal's
// level; the camera is left as it was found.
#include "base/x_printf.h"
#include "cameras/Camera.h"
#include "engine/gfx/E_States.h"
#include "engine/gfx/display_list.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "ps2render/effects/PortalEffect.h"
#include "render/Geometry.h"
#include "render/GeometryResources.h"
#include "render/RenderManager.h"
#include "render/SplittingPlanes.h"
#include "world/Portal.h"
#include "world/PortalManager.h"
#include "world/PortalPane.h"

#include <cmath>

namespace
{
struct CLevelWorld
{
    const CSplittingPlanes* m_pPlanes = nullptr;
    CMesh*                  m_pMesh   = nullptr;
};

// The splitting planes and mesh of the level's world geometry, when loaded.
CLevelWorld LevelWorld(const CLevel* level)
{
    CLevelWorld   w;
    const CActor* world = level ? level->m_pWorldActor : nullptr;
    CGeometry*    g     = world ? world->m_pGeometry : nullptr;
    if (!g || !g->m_Resources.IsLoaded())
        return w;
    // The planes and the mesh are filled apart, so callers test each on its own.
    if (const CGeometryResources* r = g->m_Resources.LookUp())
        w.m_pPlanes = r->m_pSplittingPlanes;
    w.m_pMesh = g->m_pMesh;
    return w;
}

const CSplittingPlanes::Plane* FindPlane(const CSplittingPlanes* planes, const x_std::string& name)
{
    return planes ? planes->GetPlaneByName(name.c_str()) : nullptr;
}

// A half turn about Y: (1, 2, 5) becomes (-1, 2, -5). As the front of a portal is its local +Z,
// this takes an offset in front of one portal to the matching offset behind the other.
matrix4 HalfTurnAbout()
{
    float si = 0.0f, co = 0.0f;
    x_sincos(X_PI, si, co);
    matrix4 r;
    r.Identity();
    r.m[0][0] = co;
    r.m[0][2] = -si;
    r.m[2][0] = si;
    r.m[2][2] = co;
    return r;
}

// As an actor's rotation is built from its angles.
matrix4 AnglesMatrix(const radian3& d)
{
    // For row vectors this is roll about Z, then pitch about X, then yaw about Y; with pitch and
    // roll 0 it has the layout of HalfTurnAbout.
    const float sA = std::sin(d.pitch), cA = std::cos(d.pitch), sB = std::sin(d.yaw), cB = std::cos(d.yaw);
    const float sG = std::sin(d.roll), cG = std::cos(d.roll);
    matrix4     e;
    e.Identity();
    e.m[0][0] = cB * cG + sB * sA * sG;
    e.m[0][1] = cA * sG;
    e.m[0][2] = cB * sA * sG - sB * cG;
    e.m[1][0] = sB * sA * cG - sG * cB;
    e.m[1][1] = cA * cG;
    e.m[1][2] = sB * sG + sA * cG * cB;
    e.m[2][0] = cA * sB;
    e.m[2][1] = -sA;
    e.m[2][2] = cA * cB;
    return e;
}

void NestedRender(CLevel* level, CCamera* camera)
{
    level->BeginRender(camera);
    level->Render(camera);
    level->EndRender(camera);
}
} // namespace

void CPortal::BaseClassRender()
{
    if (m_TriggerDistance != 0.0f && (m_PublicSettings & PUBLIC_OFF))
        return;
    SetRendered(1);
    // Taken before the deferred pass opens, so the byte count given to NoteSurface covers that
    // pass's packets too, while cursor and lastTag below are taken after it and see only the
    // actor's own drawing.
    const u8* const start = DList.m_Cursor;
    if (g_pRenderManager)
        g_pRenderManager->DeferredPreRender();
    // The pass's own packets set state; the actor's and the groups' draw.
    const u8* const         cursor  = DList.m_Cursor;
    const _sceDmaTag* const lastTag = DList.m_LastTag;
    CActor::Render();
    // A pane the microcode culls whole was still sent: it drew nothing. What
    // the deferred pass draws counts whatever the pane did.
    bool drew = (DList.m_Cursor != cursor || DList.m_LastTag != lastTag) && !PortalPane::DrawsNothing(*this);
    if (g_pRenderManager)
    {
        g_pRenderManager->DeferredRender(1, 1);
        drew = drew || g_pRenderManager->m_PassDrew;
    }
    PortalEffect::NoteSurface(drew, long(DList.m_Cursor - start));
    SetRendered(0);
}

int CPortal::ShouldRender() const
{
    if (m_Scale.x < 0.1f || m_Scale.y < 0.1f || m_Scale.z < 0.1f)
        return 0;
    if (CPortalManager::s_renderingDepth >= 2)
        return 0;
    // A mirror needs no attached actor, since it shows its own level.
    if (m_AttachedActors.empty() && !m_Mirror)
        return 0;
    if (m_PublicSettings & PUBLIC_HIDDEN)
        return 0;
    return m_Sn ? 0 : 1;
}

int CPortal::IsCameraInFront(CCamera& camera) const
{
    if (m_PublicSettings & PUBLIC_HIDDEN)
        return 0;
    if (m_Sn || m_Mirror)
        return 1;
    const CSplittingPlanes::Plane* plane = FindPlane(LevelWorld(m_pLevel).m_pPlanes, m_RunTimeName);
    if (!plane)
        return 1;
    // Signed distance to the plane: with normal (0, 0, 1) and distance 10, a camera at z = 12
    // gives 2 and is in front, z = 8 gives -2 and is not. Exactly 0 counts as in front, unlike in
    // InFrontOfPortal.
    return plane->m_Normal.Dot(camera.m_Position) - plane->m_Distance >= 0.0f ? 1 : 0;
}

void CPortal::Render(CCamera* camera)
{
    if (!camera || !m_pLevel || !IsCameraInFront(*camera) || !ShouldRender())
        return;
    // ShouldRender only tests for an empty list, so a list of dead entries gets this far and is
    // purged before GetAttachedActor is asked.
    std::erase_if(m_AttachedActors, [](const safe_ptr<CActor>& a) { return !a.get(); });
    const CLevelWorld own = LevelWorld(m_pLevel);
    CActor*           t   = GetAttachedActor();
    const CLevelWorld far = t ? LevelWorld(t->m_pLevel) : CLevelWorld();
    // One set of planes is enough to go on; the branches below cope with the other being absent.
    if (!own.m_pPlanes && !far.m_pPlanes && !m_Sn)
    {
        x_printf("PORTAL: ********************\n");
        x_printf("PORTAL:\n");
        x_printf("PORTAL: No Splitting Planes... bye...\n");
        x_printf("PORTAL:\n");
        x_printf("PORTAL: ********************\n");
        return;
    }
    const vector3 c0 = camera->m_Position;
    const vector3 p  = m_Position;
    camera->ObjectToWorld();
    view working = camera->m_View;
    // The saved copy already holds the view's matrix as it was.
    const view saved = camera->m_View;
    matrix4    v0;
    working.GetMatrix(&v0);

    const CSplittingPlanes::Plane* hidden     = nullptr;
    CMesh*                         hiddenMesh = nullptr;
    CLevel* const                  level      = m_pLevel;
    if (m_Sn)
    {
        // Nothing is drawn.
    }
    else if (m_Mirror)
    {
        // Used when no plane bears the portal's name: the mirror is still drawn, about a plane
        // facing world -Z, with nothing hidden.
        vector3 n(0.0f, 0.0f, -1.0f);
        if (const CSplittingPlanes::Plane* plane = FindPlane(own.m_pPlanes, m_RunTimeName))
        {
            if (own.m_pMesh)
            {
                own.m_pMesh->HideSubspaces(plane->m_SecondCount, plane->m_pSecond);
                // Remembered so that the end of the method shows again exactly what was hidden
                // here; otherwise those subspaces would stay hidden after the portal is done.
                hidden     = plane;
                hiddenMesh = own.m_pMesh;
            }
            n = plane->m_Normal;
        }
        else
        {
            x_printf("PORTAL: Unable to find plane '%s'\n", m_RunTimeName.c_str());
            if (g_Game)
                g_Game->LogWarning("PORTAL: Unable to find plane '%s'. In order for a mirror portal to work, it MUST "
                                   "have a plane with a runtime name set to the same name as the instance.\n",
                                   m_RunTimeName.c_str());
        }
        // The reflection turns the triangles' winding over.
        const s32 w       = ENG_GetBackfaceWinding();
        // 1 and 2 change places; any other value is left alone.
        const s32 flipped = w == 1 ? 2 : w == 2 ? 1 : w;
        ENG_SetBackfaceWinding(flipped);
        ENG_SetCullMode(flipped);

        matrix4 mirror;
        BuildMirrorMatrix(mirror, p, n);
        const vector3 r = mirror.TransformPoint(c0);
        matrix4       v = v0;
        // The position goes into the translation row before the reflection, so that both are
        // reflected together. With no translation in v0, c0 = (0, 0, 5) and a mirror at z = 0, the
        // row becomes (0, 0, 5) and then (0, 0, -5), which equals r.
        v.m[3][0] += c0.x;
        v.m[3][1] += c0.y;
        v.m[3][2] += c0.z;
        v = v * mirror;
        working.SetMatrix(v);
        working.SetMatrixLocked(1);
        camera->m_View = working;

        camera->m_portalRenderMode     = 2;
        CCamera* previous              = level->m_pCurrentCamera;
        level->m_pCurrentCamera        = camera;
        // The camera's own position stays at c0 in this branch; the reflection is carried by the
        // view matrix and this point.
        camera->m_portalReferencePoint = r;
        NestedRender(level, camera);

        camera->m_portalRenderMode     = 0;
        camera->m_portalReferencePoint = vector3(0.0f, 0.0f, 0.0f);
        level->m_pCurrentCamera        = previous;
        camera->m_View                 = saved;
        camera->SetPosition(c0);
        // The nested render began and ended this same level, so the outer render, still running,
        // is begun again with the restored camera. The winding is put back after this call and so
        // has the last word.
        level->BeginRender(camera);
        ENG_SetBackfaceWinding(w);
        ENG_SetCullMode(w);
    }
    else if (t)
    {
        if (const CSplittingPlanes::Plane* plane = FindPlane(far.m_pPlanes, t->m_RunTimeName); plane && far.m_pMesh)
        {
            far.m_pMesh->HideSubspaces(plane->m_SecondCount, plane->m_pSecond);
            hidden     = plane;
            hiddenMesh = far.m_pMesh;
        }
        radian3 aT, aP;
        t->GetRotations(&aT);
        GetRotations(&aP);
        // Equal rotations give zero angles and an identity e, leaving only the half turn.
        const radian3 d(aT.pitch - aP.pitch, aT.yaw - aP.yaw, aT.roll - aP.roll);
        const matrix4 r = HalfTurnAbout();
        const matrix4 e = AnglesMatrix(d);
        // With equal rotations, t at (100, 0, 0) and the camera at (1, 2, 5) from p, the offset
        // turns to (-1, 2, -5) and v is (99, 2, -5).
        const vector3 v = t->m_Position + (r * e).TransformDirection(c0 - p);
        working.SetMatrix(v0 * e * r);
        camera->m_View = working;
        camera->SetPosition(v);

        CCamera* previous              = level->m_pCurrentCamera;
        level->m_pCurrentCamera        = camera;
        // 1 marks a view through to an attached actor, 2 a mirrored one, 0 neither.
        camera->m_portalRenderMode     = 1;
        camera->m_portalReferencePoint = v;
        CLevel* targetLevel            = t->m_pLevel;
        if (targetLevel)
            NestedRender(targetLevel, camera);
        // Done before the camera is restored, so that the cross-portal actors are seen from v like
        // the other side.
        RigForCrossPortalActors();
        if (m_pPortalManager)
            m_pPortalManager->RenderCrossPortalActors();
        UnRigForCrossPortalActors();

        camera->m_portalRenderMode     = 0;
        camera->m_portalReferencePoint = vector3(0.0f, 0.0f, 0.0f);
        level->m_pCurrentCamera        = previous;
        camera->m_View                 = saved;
        camera->SetPosition(c0);
        if (targetLevel)
            targetLevel->BeginRender(camera);
        // Comes last, so that the final BeginRender is for this portal's own level, whose render
        // goes on from here.
        level->BeginRender(camera);
    }
    if (hidden && hiddenMesh)
        hiddenMesh->ShowSubspaces(hidden->m_SecondCount, hidden->m_pSecond);
}
