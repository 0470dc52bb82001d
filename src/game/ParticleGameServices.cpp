/*
 * Passes the particle code's requests on to the game, level, camera, collision and link objects
 * through free functions. Most are single forwards. The two sphere queries fix the collision
 * arguments themselves, and SightBlocked also changes shared octree state for the length of its
 * query. The render-state functions use g_Game unchecked and so need a running game, while the two
 * functions that read the settings work without one.
 */
#include "particles/ParticleGameServices.h"

#include "cameras/Camera.h"
#include "collision/Collision.h"
#include "collision/octree/CollisionOctree.h"
#include "game/Game.h"
#include "game/GameSettings.h"
#include "game/level/Level.h"
#include "links/Link.h"

namespace ParticleGameServices
{
unsigned GlobalRenderFlags() { return g_Game->GlobalRenderFlags(); }
void     SetGlobalRenderFlags(unsigned flags) { g_Game->SetGlobalRenderFlags(flags); }
float    GlobalAlpha() { return g_Game->GlobalAlpha(); }
void     SetGlobalAlpha(float alpha) { g_Game->SetGlobalAlpha(alpha); }
color    GlobalColor() { return g_Game->GlobalColor(); }
void     SetGlobalColor(color& c) { g_Game->SetGlobalColor(c); }

float DefaultMaximumDrawDistance()
{
    // A default-constructed settings object supplies the distance when there is no game or the
    // game has no settings.
    const CGameSettings fallback;
    return (g_Game && g_Game->m_pSettings ? g_Game->m_pSettings : &fallback)->m_DefaultMaximumDrawDistance;
}

bool SightBlocked(const CLevel& level, const vector3& camera, const vector3& toPoint)
{
    const CGameSettings* settings = g_Game ? g_Game->m_pSettings : nullptr;
    // These flags are static and shared by other octree queries, so the old value is kept and put
    // back after the query. A return added in between would leave the extra flags in force for
    // later queries.
    const u8             old      = CollisionOctree::NonCollidingFaceFlags();
    // The settings' flags are added to those in force: 0x01 with 0x04 gives 0x05. Without settings
    // the old value is written back unchanged.
    CollisionOctree::SetNonCollidingFaceFlags(u8(old | (settings ? settings->m_ParticleVisibilityFlags : 0)));
    CCollision hit;
    const bool blocked = level.FindClosestBlockingCollisionFromSphere(
        hit, nullptr, 7, camera, toPoint, 0.0f, settings ? unsigned(settings->m_ParticleVisibilitySetting) : 0u, 0, 0,
        nullptr, 10.0f);
    CollisionOctree::SetNonCollidingFaceFlags(old);
    return blocked;
}

bool SweepSphere(const CLevel& level, const CActor* ignored, const vector3& start, const vector3& move, float radius,
                 HitHandler onHit, void* context)
{
    CCollision hit;
    if (!level.FindClosestBlockingCollisionFromSphere(hit, ignored, 0x8003, start, move, radius, 0x20, 0, 0, nullptr,
                                                      10.0f))
        return false;
    // The handler is optional, and the hit is a local, so the handler must copy whatever it wants
    // to keep.
    if (onHit)
        onHit(context, hit);
    return true;
}

const Intersection::CContact& HitContact(const CCollision& hit) { return hit.m_Contact; }
const CActor*                 HitTarget(const CCollision& hit) { return hit.m_Target; }
vector3                       HitSourcePosition(const CCollision& hit) { return hit.SourcePosition(); }
vector3                       HitUnitTangent(const CCollision& hit) { return hit.UnitTangent(); }

// Returns a reference to the level's own pointer, so a caller can set the current collision and
// restore it afterwards.
const CCollision*& CurrentCollision(CLevel& level) { return level.m_pCurrentCollision; }

// Gives the address of the level's pointer and not the camera, so the reader sees later camera
// changes for as long as the level exists.
CCamera* const* CurrentCameraSlot(CLevel* level) { return level ? &level->m_pCurrentCamera : nullptr; }
CCamera*        DefaultCamera(CLevel& level) { return level.DefaultCamera(); }
CPostEffects&   PostEffects(CLevel& level) { return level.PostEffects(); }
int             CameraViewIndex(const CCamera& camera) { return camera.m_ViewIndex; }

const CMicrophone* FirstMicrophone(const CLevel& level)
{
    return level.MicrophoneCount() > 0 ? level.Microphone(0) : nullptr;
}

CLinks* NewLinks() { return new CLinks; }

void DeleteLinks(CLinks* links) { delete links; }

bool ParseLinks(CLinks& links, CTextFileParser& parser)
{
    return links.ParseAndAddLinks(parser, CLink::CONTEXT_PARTICLE);
}

bool LinksHaveCause(const CLinks& links, s16 type) { return links.HasCause(type); }

bool TriggerLinks(const CLinks& links, s16 type, CLevel& level, CParticle* particle, const void* details)
{
    // False means there are no links at all. A list that has links but none of this type still
    // returns true, with nothing triggered.
    if (!links.m_pHead)
        return false;
    if (links.MayHave(type))
        links.Trigger(type, level, particle, details);
    return true;
}
} // namespace ParticleGameServices
