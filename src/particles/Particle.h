// A particle of the particle system: spawned into a slot of its system's
// pool from a spawn record, a child of an emitter or a root, it moves by its
// velocity and gravity, lives for its definition's life span and goes when
// its parent's walk (or the system's) deletes it. Link events kill, place,
// push and bounce it and load sounds on it.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"
#include "particles/SimpleParticle.h"

class CActor;
class CCollision;
class CEmit;
class CLevel;
class CPartDef;
class CParticleSystem;
class CSoundInfo;
class CSounds;
class CStringHash;
class CSwoosh;
struct CSpawnParticle;
struct SParticleSortNode;
struct CParticleAlignData;
struct CSpawnParticleVars;
using ParticleFormulaFunction = float (*)();

// The particle collision being handled: the actor hit and the contact's
// normal, set only while a particle's collision cause is raised.
struct CParticleCollisionRecord
{
    CActor* m_pHitActor = nullptr;
    vector3 m_Normal{0.0f, 1.0f, 0.0f};
};

// The alignment state of the "DIR" and "PARENTSALIGN" alignments.
struct CParticleAlignData
{
    int     m_HasReference = 0; // m_Reference holds a position
    int     m_First        = 1; // until the first orientation is built
    vector3 m_Reference{0.0f, 0.0f, 0.0f};
    matrix4 m_AlignMatrix;
    vector3 m_LastDirection{0.0f, 0.0f, 0.0f}; // the latest one that could be normalised
};

// The previous matrices of a particle, newest first, and a frame counter.
struct CParticlePrevList
{
    CParticlePrevList() = default;
    ~CParticlePrevList() { delete[] m_pMatrices; }
    CParticlePrevList(const CParticlePrevList&)            = delete;
    CParticlePrevList& operator=(const CParticlePrevList&) = delete;

    matrix4* m_pMatrices    = nullptr;
    int      m_Count        = 0;
    int      m_Capacity     = 0;
    int      m_FrameCounter = 0;
};

class CParticle : public CSimpleParticle
{
public:
    CParticle();
    CParticle(const CParticle&)            = delete;
    CParticle& operator=(const CParticle&) = delete;
    virtual ~CParticle();
    // Ends a living particle: its trail and actor are told, its death
    // cause raised once and it leaves the render order; it stays linked
    // until deleted.
    virtual void Kill();
    // Makes the object live from the record: definition, system, parent,
    // times, life, physics start values, mass, gravity, size, ghosts,
    // alignment state, previous-matrix list and follow flags.
    virtual void Spawn(const CSpawnParticle& record);
    // One frame of life: culled or aged, formula channels, death, motion,
    // physics and collision, the first colour, the birth cause, sounds.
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
    void         RemoveParticleReferences();
    virtual void TellActorWeDied() {}
    // Lets the trail go.
    void            TellSwooshWeDied();
    virtual CActor* GetActor() const { return nullptr; }
    virtual int     IsFollowingActor() const { return 0; }
    virtual int     GetChildCount() const { return 0; }
    virtual int     GetEmittedCount() const { return 0; }
    // Takes the set, deleting the present one.
    virtual void SetSounds(CSounds* sounds);
    // Statistics: its age to the definition's oldest, one more counted.
    virtual void DePro_UpdateDebugAndProfileInfo();
    virtual void DePro_CountParticles(int& simpleParticles, int& particles, int& emitters, int& simpleEmitters);
    // False when the velocity is out of bounds.
    virtual bool Validate() const;
    // In [0, 65533/65534], drawn on first use and kept for life.
    float GetRandomValue1();
    float GetRandomValue2();
    // The ghost count, else the parent's planned, emitted or present particles.
    int  CountSiblings() const;
    void SetEmitIndex(int index);
    // The camera position the system stores for the frame.
    const vector3& RenderGetCameraPos() const;
    float          GetDistanceToCamera() const;
    float          GetSpeed() const { return m_Velocity.Length(); }
    float          GetRotSpeed() const { return vector3(m_RotVelocity[0], m_RotVelocity[1], m_RotVelocityZ).Length(); }
    bool           IsEmitter() const { return (m_Flags & PF_EMITTER) != 0; }
    // The actor of the particle's root emitter, or null.
    virtual CActor* GetActorFromRoot() const;
    // Loads the sound onto the channel, making the particle's sound list
    // first; the sound's instance handle, or null.
    virtual unsigned int* LoadSound(const CSoundInfo& info, int index);
    // Puts the particle at a position and orientation, scaling it and its
    // velocity by the factor.
    virtual void Place(const vector3& position, const radian3& orientation, float scale);
    virtual void AddVelocity(const vector3& v);
    // Whether a particle just spawned onto the level's current collision
    // does not fit on its surface (a corner hangs over an edge) and must go.
    virtual bool ClipToCollisionSurface();
    // The bounce link event's call with the level's current collision: one
    // bounce per hit, the normal part scaled by nm and the tangent by tm.
    virtual void BounceEvent(const CCollision* collision, float nm, float tm);

    // The rotation whose z axis points from one point to the other, with no
    // translation; the identity for coincident points.
    static void GetMatrixWithZFacingFromPointToPoint(matrix4& m, const vector3& from, const vector3& to);

    // The level of the owning system.
    CLevel* Level() const;
    // The top of the particle's tree (itself without a parent).
    CParticle* GetRoot() const;
    // The tracking id kept by the root emitter; null without one.
    const void* GetTrackingId() const;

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

    // Per-frame advance, motion, physics and collision
    // System time since spawn before the time scale, at least 0.
    float GetTimeUnmodified() const;
    // Each channel's formula for this particle: the precompiled function, else the interpreter.
    float EvaluateFormulaX();
    float EvaluateFormulaY();
    float EvaluateFormulaZ();
    float EvaluateFormulaXRot();
    float EvaluateFormulaYRot();
    float EvaluateFormulaZRot();
    float EvaluateFormulaXScale();
    float EvaluateFormulaYScale();
    float EvaluateFormulaZScale();
    float EvaluateFormulaAlpha();
    // Records m_Matrix in the previous-matrix list, every "POS_PREV_SKIP" updated frames.
    void StorePrevList();
    // The motion base, fixed at the first advance (parent included); moved is read and written.
    void AdvanceBaseNotFollow(int& moved);
    // The base, then the followed frame of this frame.
    void AdvanceBaseFollow(int& moved, const matrix4& follow);
    // The base, then the emitter's followed actor or hot point.
    void AdvanceBaseFollowActor(int& moved);
    // The followed actor's (or hot point's) frame now, a followed position as
    // a translation; the emitter keeps it. False when the actor is gone.
    bool FollowActorFrame(matrix4& frame);
    // Stops following the actor (gone, or letting go of the emitter): the
    // particle carries on from where the actor's last frame put it.
    void LetGoOfActor();
    // One physics step at local time t, in the followed frame or beside the followed position.
    void AdvancePhysics(float t, const matrix4* followFrame, const vector3* followPosition);
    // Applies m_Displacement, sweeping against the level with collision links; 1 when anything was hit.
    int SetNewPhyPos(float dt);
    // The bounce response; tv is the time of the sweep's current sub-step.
    void BouncePhysics(const CCollision* collision, float nm, float tm, float& tv);
    // Reports the hits of this frame's movement without changing it; 1 when the particle died.
    int CollideNonBounce();
    // The identity turned by a about z, no translation.
    static void SetRotationZOnly(matrix4& m, float a);
    // The follow settings of an emitter, else null.
    const CSpawnParticleVars* FollowSettings() const;

private:
    float EvaluateFormula(ParticleFormulaFunction function, const x_std::string& text);
    void  AdvanceFormulaChannels();
    void  SetUpBase(bool withParent);
    void  ApplyBase(int& moved);
    void  PhysicsStartUp(bool follows);
    // Position, motion and orientation taken out of a followed frame into the world.
    void PhysicsLeaveFrame(const matrix4& frame);
    // Velocity, displacement and spin zeroed; for good also acceleration and gravity.
    void ComeToRest();
    void ComeToRestForGood();

public:
    void SetTrackingId(const void* id);
    // The unit direction of travel: the "DIR" alignment's, or a free
    // physics particle's velocity; false when there is none.
    bool Direction(vector3& d) const;

    CPartDef*           m_pPartDef      = nullptr; // null for a link event's stand-in emitter
    CParticleSystem*    m_pSystem       = nullptr;
    CEmit*              m_pParent       = nullptr;
    float               m_Life          = 0.0f;   // local seconds
    u16                 m_RandomValue1  = 0xFFFF; // drawn on first use
    u16                 m_RandomValue2  = 0xFFFF;
    int                 m_EmitIndex     = 0; // among its emitter's particles
    float               m_EmitFraction  = 0.0f;
    float               m_AnimFps       = 0.0f;
    int                 m_AnimTexture   = 0; // the render-list key; -1 until the animation is set up
    float               m_PulseOffset   = 0.0f;
    u8                  m_PickColorA[3] = {0, 0, 0};
    u8                  m_PickColorB[3] = {0, 0, 0};
    u16                 m_Generation    = 0; // 0 without a parent
    float               m_PulsePhase    = 0.0f;
    matrix4             m_Matrix; // world: rotation rows and the position
    float               m_VisibilityChangeTime = 0.0f;
    int                 m_RandFrameLast        = 0;
    u32                 m_GameSpecificData     = 0; // the spawn record's game data
    float               m_Mass                 = 0.0f;
    float               m_Gravity              = 0.0f;
    vector3             m_LocalPosition{0.0f, 0.0f, 0.0f}; // relative to the motion base
    vector3             m_Acceleration{0.0f, 0.0f, 0.0f};
    radian3             m_Rotation{0.0f, 0.0f, 0.0f};
    float               m_RotVelocity[2] = {0.0f, 0.0f};  // about x and y
    vector3             m_Displacement{0.0f, 0.0f, 0.0f}; // of the current physics step
    float               m_TimeScale = 1.0f;
    float               m_Age       = 0.0f; // local time since spawn
    vector3             m_ScaleRandom{0.0f, 0.0f, 0.0f};
    CSwoosh*            m_pSwoosh      = nullptr;
    matrix4*            m_pGhostMatrix = nullptr; // owned
    matrix4             m_SpawnMatrix;
    matrix4             m_BaseMatrix;               // the motion base frame
    CParticlePrevList*  m_pPrevPositions = nullptr; // owned
    CParticle*          m_pPrevSibling   = nullptr; // in the parent's child list (or the roots)
    CParticle*          m_pNextSibling   = nullptr;
    CParticle*          m_pPriorityNext  = nullptr; // toward the priority list's tail (older)
    CParticle*          m_pPriorityPrev  = nullptr; // toward its head (newer)
    CParticle*          m_pRenderPrev    = nullptr; // render-order list links
    CParticle*          m_pRenderNext    = nullptr;
    SParticleSortNode*  m_pSortNode      = nullptr; // in the back-to-front list
    CSounds*            m_pSounds        = nullptr; // owned; null until a sound is loaded
    CParticleAlignData* m_pAlignData     = nullptr; // owned

    // The collision being handled while a particle's collision cause runs.
    static const CParticleCollisionRecord* m_pCurrentCollision;
};

// Where a followed actor (or its hot point) is: 1 with its matrix, 0 with
// its position; 0 writing nothing when the actor is gone.
int ParticleFollow(const CSpawnParticleVars* vars, vector3& position, matrix4& matrix);
