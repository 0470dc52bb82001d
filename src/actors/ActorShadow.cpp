/*
 * Each frame the behaviour filters an actor through level and actor flags, a debug switch,
 * distance and camera facing, and only then looks for the ground. The ground point comes from the
 * actor's ground tracker or from a downward sweep, and the height sets a size factor. The result
 * is drawn as a mesh if one can be found, otherwise as a flat quad with the game's shadow
 * material. Both drawing functions change global render state and put the earlier value back
 * afterwards.
 */
#include "actors/ActorShadow.h"

#include "actors/Actor.h"
#include "cameras/Camera.h"
#include "collision/Collision.h"
#include "collision/physics/GroundInfo.h"
#include "data/GameServices.h"
#include "debug/DebugEventTimers.h"
#include "debug/DebugSettings.h"
#include "debug/GameProfilingCounters.h"
#include "engine/gfx/PS2_Draw.h"
#include "game/Game.h"
#include "game/GameSettings.h"
#include "game/level/Level.h"
#include "render/Geometry.h"
#include "render/RenderManager.h"

const char                                   CActorShadow::m_IdPlaceholder           = 0;
// The address of the placeholder is the identity that FindShadow searches by; its value is
// irrelevant.
const void*                                  CActorShadow::m_Id                      = &CActorShadow::m_IdPlaceholder;
CGeometry*                                   CActorShadow::m_GlobalAlternativeShadow = nullptr;
std::vector<CActorShadow::ALTERNATIVESHADOW> CActorShadow::m_AlternativeShadowList;

namespace
{
constexpr u32   kOnlyInShadowedLevels = 0x10000; // actor: drawn only where the level allows it
constexpr u32   kNoShadow             = 0x400;   // actor: never a shadow
constexpr u32   kLevelAllowsShadows   = 0x1;
constexpr u32   kLevelNoShadows       = 0x2;
constexpr u32   kGroundLists          = 0x102; // the world and carriers
constexpr float kLift                 = 0.06f;
constexpr u32   kShadowDrawMode       = 0x05535335;
constexpr u32   kShadowRenderFlags    = 0x50000;

float ShadowDistance() { return (g_Game && g_Game->m_pSettings) ? g_Game->m_pSettings->m_ChannelDefaults[1] : 25.0f; }
} // namespace

CActorShadow* CActorShadow::AddShadow(CActor& actor) { return actor.FindOrAddBehaviour<CActorShadow>(KIND_RENDERED); }

CActorShadow* CActorShadow::FindShadow(const CActor& actor)
{
    return static_cast<CActorShadow*>(actor.FindBehaviour(KIND_RENDERED, m_Id));
}

void CActorShadow::Render(CActor& actor, CCamera& camera, float distance) const
{
    // The timer is closed at the end of the function, so a return added in between would leave it
    // running.
    DebugEventTimers::SimpleShadowCollectionTimer.Start();
    const u32 levelSettings = actor.m_pLevel ? actor.m_pLevel->m_PublicSettings : 0;
    // A size of 0, which is the default, means no shadow. An actor or level that forbids shadows
    // wins over a level that allows them, and shadows refused here are not counted as culled.
    if (m_Size > 0.0f &&
        !((actor.m_PublicSettings & kOnlyInShadowedLevels) && !(levelSettings & kLevelAllowsShadows)) &&
        !(actor.m_PublicSettings & kNoShadow) && !(levelSettings & kLevelNoShadows) &&
        DebugSettings::Rendering.m_SimpleShadows)
    {
        // The cheap tests come before any collision query.
        if (distance <= ShadowDistance() && camera.IsFacing2D(actor.m_Position))
        {
            RenderShadow(actor, camera, distance);
            GameProfiling::SimpleShadowsRenderedCounter.Add(1);
        }
        else
            GameProfiling::SimpleShadowsCulledCounter.Add(1);
    }
    DebugEventTimers::SimpleShadowCollectionTimer.TrueEnd();
}

void CActorShadow::RenderShadow(CActor& actor, CCamera&, float) const
{
    if (!actor.m_pLevel)
        return;
    // The ground tracker, when it stands on something, saves the sweep.
    vector3            ground, normal;
    float              factor = 1.0f;
    // The state flag spares the behaviour search for actors that have no ground information.
    const CGroundInfo* tracker =
        (actor.m_StateFlags & CActor::STATE_HAS_GROUND_INFO) ? CGroundInfo::Find(actor) : nullptr;
    if (tracker && tracker->m_Tracking && tracker->m_HasGround)
    {
        ground = tracker->m_GroundPoint;
        normal = tracker->m_GroundNormal;
        // A shadow with no depth to look into keeps its size.
        if (m_MaxDrop > 0.0f)
            factor = 1.0f + ((actor.m_Position - ground).Length() / m_MaxDrop) * (m_FarScale - 1.0f);
    }
    else
    {
        CCollision hit;
        vector3    drop(0.0f, -m_MaxDrop, 0.0f);
        if (!actor.m_pLevel->FindClosestBlockingCollisionFromSphere(hit, nullptr, kGroundLists, actor.m_Position, drop,
                                                                    0.0f, 0, 0, 0, nullptr, 10.0f))
            return;
        ground = hit.SourcePosition();
        normal = hit.m_Contact.m_Normal;
        // The contact time is the fraction of the drop travelled before the hit. With a far scale
        // of 0.5 and ground halfway down, the factor is 1 + 0.5 * (0.5 - 1) = 0.75.
        factor = 1.0f + hit.m_Contact.m_Time * (m_FarScale - 1.0f);
    }
    // Tracked ground may lie deeper than the maximum drop: at 1.5 times the drop with a far scale
    // of 0, the factor would be -0.5 and would mirror the shadow.
    if (factor < 0.0f)
        factor = 0.0f;
    // Raised only after the factor is settled, so the lift does not affect the size.
    ground.y += kLift + m_HeightOffset;
    float width  = factor * m_Width * actor.m_Scale.x;
    float length = factor * m_Size * actor.m_Scale.z;
    // The fallback copies the finished length, which already includes the actor's z scale, so the
    // shadow comes out square.
    if (width <= 0.0f)
        width = length;

    // Later assignments win: the behaviour's own geometry, then the global alternative, then the
    // game's mesh. The material is considered only when all three are null.
    CGeometry* mesh = g_Game ? g_Game->ShadowMesh(0) : nullptr;
    if (m_GlobalAlternativeShadow)
        mesh = m_GlobalAlternativeShadow;
    if (m_pShadowGeometry)
        mesh = m_pShadowGeometry;
    if (mesh)
    {
        DrawShadowAsMesh(actor, mesh, ground, &normal, width, length);
        return;
    }
    int material = g_Game ? g_Game->ShadowMaterial(0) : -1;
    if (material < 0)
        GameServices::LogWarning(
            "WARNING: Actor '%s' was told to render with a shadow.  There aren't any shadow meshes "
            "or shadow materials",
            actor.IdText());
    else
        DrawShadowAsMaterial(material, ground, width, length);
}

void DrawShadowAsMaterial(int material, const vector3& p, float width, float length)
{
    // Two triangles share the diagonal between the (+x, +z) and (-x, -z) corners. All corners have
    // the same y, so this form stays level on a slope.
    const float hw = width * 0.5f, hl = length * 0.5f;
    vector3     positions[6] = {
            vector3(p.x + hw, p.y, p.z + hl), vector3(p.x + hw, p.y, p.z - hl), vector3(p.x - hw, p.y, p.z - hl),
            vector3(p.x - hw, p.y, p.z + hl), vector3(p.x + hw, p.y, p.z + hl), vector3(p.x - hw, p.y, p.z - hl),
    };
    vector2 uvs[6] = {vector2(1.0f, 1.0f), vector2(1.0f, 0.0f), vector2(0.0f, 0.0f),
                      vector2(0.0f, 1.0f), vector2(1.0f, 1.0f), vector2(0.0f, 0.0f)};
    vector3 normals[6];
    color   colours[6];
    for (int i = 0; i < 6; ++i)
    {
        normals[i].Set(0.0f, 1.0f, 0.0f);
        colours[i].Set(255, 255, 255, 255);
    }
    g_pRenderManager->ActivateMaterial(material, 0.0f, nullptr);
    // The corners are already in world space, so no local-to-world matrix is wanted.
    DRAW_SetL2W(nullptr, nullptr);
    const u32 mode = s_DrawMode;
    DRAW_SetMode(kShadowDrawMode);
    DRAW_Triangles(6, positions, colours, uvs, normals);
    DRAW_SetMode(mode);
}

void DrawShadowAsMesh(const CActor&, CGeometry* geometry, const vector3& p, vector3* normal, float width, float length)
{
    matrix4 m;
    m.Identity();
    m(0, 0) = width;
    m(2, 2) = length;
    if (normal)
    {
        const vector3& n     = *normal;
        // Pitch is the angle between the normal and straight up, held to 45 degrees. A normal of
        // (0, 1, 0) gives 0; (0, 0.6, 0.8) gives about 53 degrees and is cut to 45.
        float          pitch = X_PI / 2.0f - x_atan2(n.y, x_sqrt(n.x * n.x + n.z * n.z));
        pitch                = pitch < -X_PI / 4.0f ? -X_PI / 4.0f : pitch > X_PI / 4.0f ? X_PI / 4.0f : pitch;
        matrix4 r(radian3(pitch, x_atan2(n.x, n.z), 0.0f));
        m = m * r; // scaled in the mesh's own axes, then tilted toward the ground
    }
    // Set after the rotation is multiplied in, so the ground point itself is not rotated.
    m.SetTranslation(p);
    const unsigned int flags = g_Game ? g_Game->GlobalRenderFlags() : 0;
    if (g_Game)
        g_Game->SetGlobalRenderFlags(kShadowRenderFlags);
    geometry->Render(&m);
    if (g_Game)
        g_Game->SetGlobalRenderFlags(flags);
}
