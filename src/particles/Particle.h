// A particle of the particle system: spawned into a slot of its system's
// pool from a spawn record, a child of an emitter or a root, it moves by its
// velocity and gravity, lives for its definition's life span and goes when
// its parent's walk (or the system's) deletes it. Link events kill, place,
// push and bounce it and load sounds on it.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

class CActor;
class CCollision;
class CEmit;
class CLevel;
class CPartDef;
class CParticleSystem;
class CSoundInfo;
class CSounds;
class CStringHash;
struct CSpawnParticle;
struct SParticleSortNode;
struct CParticleAlignData;

// The particle collision being handled: the actor hit and the contact's
// normal, set only while a particle's collision cause is raised.
struct CParticleCollisionRecord
{
    CActor* m_pHitActor = nullptr;
    vector3 m_Normal{0.0f, 1.0f, 0.0f};
};

class CParticle
{
public:
    // The flags word.
    enum : u32
    {
        PF_EMITTER            = 1u << 0,
        PF_SIMPLE_EMITTER     = 1u << 1,
        PF_EMITTED            = 1u << 2, // by its parent emitter
        PF_REMOVED            = 1u << 9,
        PF_UPDATED            = 1u << 15, // within its distances this frame
        PF_RENDER_DISABLED    = 1u << 16,
        PF_ANIM_DONE          = 1u << 20, // texture animation evaluated this frame
        PF_ADVANCING_CHILDREN = 1u << 22,
        PF_IN_RENDER_LIST     = 1u << 26,
        PF_ALIVE              = 1u << 30,
    };

    CParticle() { m_WorldMatrix.Identity(); }
    CParticle(const CParticle&)            = delete;
    CParticle& operator=(const CParticle&) = delete;
    virtual ~CParticle();
    // Ends the particle by its own rules.
    virtual void Kill()
    {
        m_Killed = true;
        m_Flags &= ~u32(PF_ALIVE);
    }
    // Sets the particle up from the record: definition, system, parent (it
    // joins the parent's children, or the system's roots), times and
    // placement.
    virtual void Spawn(const CSpawnParticle& record);
    // One frame of life: motion, age, the distance test; it dies past its
    // life span (a life span of 0 or less lasts for ever).
    virtual void Advance();
    // Kills it and marks it for deletion by the next walk.
    virtual void Remove();
    // Unlinks it and gives its slot back to the system's pool.
    virtual void Delete();
    // 1 if of that definition (and killed), else 0.
    virtual int  KillAllOfType(const CStringHash& type);
    virtual int  DePro_GetTypeOfParticle() const { return 1; }
    virtual void SetGameSpecificData(unsigned int data) { m_GameSpecificData = data; }
    virtual void SetRenderDisabled(int disabled)
    {
        m_Flags = disabled ? (m_Flags | PF_RENDER_DISABLED) : (m_Flags & ~u32(PF_RENDER_DISABLED));
    }
    // Out of the parent's child list (or the system's roots) and the counts.
    void RemoveParticleReferences();
    bool IsAlive() const { return (m_Flags & PF_ALIVE) != 0; }
    bool IsEmitter() const { return (m_Flags & PF_EMITTER) != 0; }
    // The actor of the particle's root emitter, or null.
    virtual CActor* GetActorFromRoot() const { return m_pRootActor; }
    // Loads the sound onto the channel, making the particle's sound list
    // first; the sound's instance handle, or null.
    virtual unsigned int* LoadSound(const CSoundInfo& info, int index);
    // Puts the particle at a position and orientation, scaling it and its
    // velocity by the factor.
    virtual void Place(const vector3& position, const radian3& orientation, float scale);
    virtual void AddVelocity(const vector3& v) { m_Velocity += v; }
    // Whether a particle just spawned onto a collision surface lies outside
    // it and must go.
    // Stand-in until the particle code: keeps every particle.
    virtual bool ClipToCollisionSurface() { return false; }
    // Reflects the velocity along the contact normal scaled by normalFactor
    // and scales the rest by tangentFactor, once a step.
    virtual void BounceEvent(const CCollision* collision, float normalFactor, float tangentFactor);

    // The rotation whose z axis points from one point to the other, with no
    // translation; the identity for coincident points.
    static void GetMatrixWithZFacingFromPointToPoint(matrix4& m, const vector3& from, const vector3& to);

    CLevel* Level() const { return m_pLevel; }

    // Colour, alpha, size, texture animation, orientation and drawing
    // Red, green and blue of m_Color from the definition's colours, ramps and pulses.
    void UpdateColor();
    // One channel at local time t between c1, c2 and c3: 0..255, or -1 for no change.
    int AdvanceColorSingle(float t, int c1, int c2, int c3);
    // The alpha of m_Color from the alpha formula, the fades and the centre point's visibility.
    void UpdateAlpha();
    // 0..1, fading in and out as the centre point's visibility changes.
    float GetCenterPointVisibilityAlpha();
    // m_Scale from the scale formulas or the scale target.
    void UpdateScale();
    // Start frame, rate and direction of the texture animation.
    void SetupAnimation();
    // The texture frame; a new texture moves the particle to that texture's render list.
    void UpdateAnimation();
    // The direction-of-travel orientation, for the "DIR" alignment only.
    void Align();
    void AlignDirection();
    // The parent's (or the emitter's actor's) orientation at spawn.
    void Setup_ParentAlign();
    // 1 when the quad is drawn: its corners in the particle's plane and its render matrix.
    int Render2D(vector2& q1, vector2& q2, vector2& q3, matrix4& m);
    // 1 when the mesh is drawn, with its render matrix.
    int Render3D(matrix4& m);

    // The tracking id stored at the particle's root; may be null.
    const void* GetTrackingId() const { return m_TrackingId; }
    // The direction of travel, from the velocity; false when it has none.
    bool Direction(vector3& d) const
    {
        const float length = m_Velocity.Length();
        if (length <= 0.0f)
            return false;
        d = m_Velocity * (1.0f / length);
        return true;
    }

    vector3            m_Position{0.0f, 0.0f, 0.0f};
    vector3            m_Velocity{0.0f, 0.0f, 0.0f};
    vector3            m_PhysicalPosition{0.0f, 0.0f, 0.0f};
    radian3            m_Orientation{0.0f, 0.0f, 0.0f};
    vector3            m_Scale{1.0f, 1.0f, 1.0f};
    matrix4            m_WorldMatrix;
    u32                m_Flags            = 0;
    CPartDef*          m_pPartDef         = nullptr; // null for a link event's stand-in emitter
    CParticleSystem*   m_pSystem          = nullptr;
    CEmit*             m_pParent          = nullptr;
    CParticle*         m_pPrev            = nullptr; // siblings in the parent's list (or the roots)
    CParticle*         m_pNext            = nullptr;
    float              m_BirthTime        = 0.0f;
    float              m_LastUpdateTime   = 0.0f;
    float              m_LifeSpan         = 0.0f;
    float              m_Age              = 0.0f;
    int                m_Depth            = 0;
    u32                m_SpawnIndex       = 0;
    int                m_PositionRelative = 0;
    bool               m_Linked           = false;        // in a child list or the roots, and counted
    vector3            m_LocalPosition{0.0f, 0.0f, 0.0f}; // in the parent's frame, when relative
    u32                m_UserWord         = 0;
    u32                m_GameSpecificData = 0; // the spawn record's game data
    const void*        m_TrackingId       = nullptr;
    CLevel*            m_pLevel           = nullptr;
    CActor*            m_pRootActor       = nullptr;
    CSounds*           m_pSounds          = nullptr; // null until a sound is loaded
    int                m_AnimTexture   = -1; // current texture, the render-list key; -1 until the animation is set up
    CParticle*         m_pPriorityPrev = nullptr; // toward the priority list's head (newer)
    CParticle*         m_pPriorityNext = nullptr; // toward its tail (older)
    CParticle*         m_pRenderPrev   = nullptr; // render-order list links
    CParticle*         m_pRenderNext   = nullptr;
    SParticleSortNode* m_pSortNode     = nullptr; // in the back-to-front list
    bool               m_Killed        = false;
    bool               m_Bounced       = false; // in this step

    // The collision being handled while a particle's collision cause runs.
    static const CParticleCollisionRecord* m_pCurrentCollision;
};
