// A level of the game: what the game object reads and sets of it. Loading,
// actors and the render passes come with the level's own code; until then a
// level reads its level-kind bits and number from its file and has one stand-in
// for its world actor once loaded.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"

enum
{
    LEVEL_KIND_GAME = 0x1,
    LEVEL_KIND_MENU = 0x2,
};

// Status word bits.
enum
{
    LEVEL_ALLOWS_OTHERS_TO_RENDER = 0x1,
    LEVEL_ALLOWS_OTHERS_TO_UPDATE = 0x2,
    LEVEL_NOT_RENDERED            = 0x40,
    LEVEL_NOT_UPDATED             = 0x80,
    LEVEL_PORTAL_TARGET           = 0x400,
    LEVEL_KEEP_DEPTH_BUFFER       = 0x4000,
};

// Load states.
enum
{
    LEVEL_NOT_LOADED     = 0,
    LEVEL_LOAD_ABANDONED = 10,
    LEVEL_LOADED         = 11,
};

class CActor;
class CMicrophone;
class CCollision;
class CParticle;
class CParticleContainer;
class CCamera;

class CLevel
{
public:
    CLevel() {}
    virtual ~CLevel() {}
    // A new actor of the named type at position, set up and begun; the
    // level's actor management makes it.
    virtual CActor* SpawnActor(const void*, const char*, const vector3&, CActor*) { return nullptr; }
    // The level's n-th microphone, null for none.
    virtual CMicrophone* Microphone(int) const { return nullptr; }

    virtual void Load(const char* fileName);
    virtual void Update(float) {}
    virtual void Render() {}
    void         PreUpdate(float) {}
    void         DoNotUpdate() { m_ScaledFrameTime = m_RealFrameTime = 0.0f; }
    void         CleanUp() {}
    bool         IsEmpty() const { return m_ActorCount == 0; }

    static u32  HashedId(const char* name);
    u32         HashedId() const { return m_HashedId; }
    const char* FileName() const { return m_FileName.c_str(); }
    bool        IsMenuLevel() const { return (m_LevelKind & LEVEL_KIND_MENU) != 0; }

    void SetStatusBit(u32 bit, bool on) { m_Status = on ? (m_Status | bit) : (m_Status & ~bit); }
    void SetAllowsOthersToRender(bool on) { SetStatusBit(LEVEL_ALLOWS_OTHERS_TO_RENDER, on); }
    void SetAllowsOthersToUpdate(bool on) { SetStatusBit(LEVEL_ALLOWS_OTHERS_TO_UPDATE, on); }
    void SetRendered(bool on) { SetStatusBit(LEVEL_NOT_RENDERED, !on); }
    void SetUpdated(bool on) { SetStatusBit(LEVEL_NOT_UPDATED, !on); }
    void SetIsPortalTarget(bool on) { SetStatusBit(LEVEL_PORTAL_TARGET, on); }
    void SetDead(bool on) { m_Dead = on; }
    void SetPendingStandby(bool on) { m_PendingStandby = on; }
    void SetPendingReload(bool on) { m_PendingReload = on; }
    void SetWasJustMovedOffStandby(bool on) { m_WasJustMovedOffStandby = on; }
    bool IsDead() const { return m_Dead; }
    bool IsPendingStandby() const { return m_PendingStandby; }

    // Damage to the level's actors, the damaging actor excepted unless
    // 'damager' is set and the others only when 'others' is; the radius forms
    // centre on the damaging actor (its hot point when 0 or more) or on the
    // particle. The level's actor management does the walk.
    virtual void DamageActors(CActor*, float /*amount*/, u32 /*typeMask*/, bool /*others*/, bool /*damager*/,
                              int /*kind*/, CActor* /*excluded*/)
    {
    }
    virtual void DamageActorsWithinRadiusOfActor(CActor*, float /*radius*/, float /*amount*/, float /*edge*/,
                                                 u32 /*typeMask*/, bool /*others*/, bool /*damager*/,
                                                 s8 /*hotPoint*/, int /*kind*/, CActor* /*excluded*/)
    {
    }
    virtual void DamageActorsWithinRadiusOfParticle(CParticle*, float /*radius*/, float /*amount*/, float /*edge*/,
                                                    u32 /*typeMask*/, bool /*others*/, bool /*damager*/,
                                                    int /*kind*/, CActor* /*excluded*/)
    {
    }
    virtual void AddSphereDebugMarker(const vector3&, float /*radius*/, u32 /*colour*/, float /*seconds*/) {}

    x_std::string       m_FileName;
    x_std::string       m_SecondName;
    u32                 m_HashedId                 = 0;
    u32                 m_Status                   = 0;
    bool                m_Dead                     = false;
    bool                m_PendingStandby           = false;
    bool                m_PendingReload            = false;
    bool                m_WasJustMovedOffStandby   = false;
    bool                m_WasJustLoaded            = false;
    s32                 m_LoadState                = LEVEL_NOT_LOADED;
    u32                 m_LevelKind                = 0; // level-kind bits ("d_t")
    s32                 m_LevelNumber              = 0; // "d_ln"
    f32                 m_Clock                    = 0.0f;
    f32                 m_ScaledFrameTime          = 0.0f;
    f32                 m_RealFrameTime            = 0.0f;
    u32                 m_MemorySequenceId         = 0;
    u32                 m_OriginatingLevelHashedId = 0;
    s32                 m_ActorCount               = 0;
    f32                 m_AlphaFactor              = 1.0f;    // multiplies the alpha of the level's text
    CActor*             m_pWorld                   = nullptr; // the world actor
    CParticleContainer* m_pParticles               = nullptr;
    CCamera*            m_pRenderCamera            = nullptr; // the camera being drawn for; null while drawing directly
    s32                 m_FrameCount               = 0; // level updates so far
    const CCollision*   m_pCurrentCollision        = nullptr; // the collision whose cause is being raised

    static s32 m_LoadingCount; // levels being loaded
};
