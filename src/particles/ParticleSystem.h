// A level's particle system: its clock, its capacity and the pool its
// particles live in, the camera and culling planes emitters test against,
// and the trees of particles under its roots. Spawning refuses by chance,
// depth and capacity; advancing walks the roots; rendering walks the draw
// orders of each pass through the render pass.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"
#include "particles/Particle.h"
#include "particles/ParticleRenderOrderManager.h"
#include "particles/ParticleSystemMemory.h"

class CActor;
class CCamera;
class CEffectSys;
class CEmitDef;
class CPartDef;
class CLevel;
class CLoadParticle;
class CRenderParticleTable;
class CSwooshSystem;
class x_bitmap;
struct CSpawnParticle;

class CParticleSystem
{
public:
    enum
    {
        MAX_TREE_DEPTH = 50,
        MAX_PLANES     = 6,
        PRIORITIES     = 5,
        PARTICLE_LIST  = 0, // plain particles and simple emitters
        EMITTER_LIST   = 1,
    };

    // Bound to its own pool, which has no buffer, until another is bound.
    CParticleSystem();
    virtual ~CParticleSystem();
    CParticleSystem(const CParticleSystem&)            = delete;
    CParticleSystem& operator=(const CParticleSystem&) = delete;

    // The capacity (at least 1) is the budget of live particles. The render
    // table (may be null) is told this system is its own.
    void Initialize(CEffectSys* effects, CSwooshSystem* swooshes, CLoadParticle* loader, CRenderParticleTable* table,
                    CLevel* level, float frameRate, int capacity);
    // The level whose cameras and collision the particles use (null: none).
    void SetLevel(CLevel* level);
    // Binds the system to a pool (null: its own), killing every particle
    // first; a pool that refuses the registration leaves the system on its own.
    void SetMemoryBuffer(CParticleSystemMemory* pool);
    // One frame of every root tree at the system's current times.
    virtual void Advance();
    // The camera (camera to world) taken, the planes built and the frame-rate
    // culling updated, then the pass's draw orders: pass 1 orders 0, 3 and 1,
    // pass 2 order 4, pass 3 the distorting order 2; nothing else.
    void Render(const matrix4& camera, int pass);
    // One draw order: the sorted one back to front, the inline one through
    // the render table, any other list by list in ascending render order.
    // The render pass is not started for an order without particles.
    void RenderDrawOrder(int order, int distortion);
    // Deletes every particle now.
    void KillAll();
    // Kills every living particle of that definition name, in every tree;
    // how many.
    int KillAllOfType(const CStringHash& type);
    // The new particle or null: refused by an emitter definition's chance,
    // below the deepest tree, by the budget, or when the pool has no room
    // even after killing less important particles. An emitter whose
    // effect is one simple particle definition is a simple emitter.
    CParticle* Spawn(const CSpawnParticle& record);
    // Whether a spawn of that priority must be refused with the particles
    // and simple particles about to be added: the chance of refusal grows
    // from the priority's decline start to the end of its range.
    int CheckPriorityBlockSpawning(int priority, int particles, int simpleParticles);
    // Frees up to count + (extra + 6) / 7 particles strictly less important
    // than the priority (levels 4 down): simple emitters give up records
    // (modes 0 and 1), other particles that are not roots are removed (not
    // with mode 3 for plain particles, nor mode 1 for emitters). How many
    // went.
    int KillForPriority(int priority, int mode, int count, int extra);
    // Times for a frame: the previous becomes the current, the scaled one
    // follows the time scale.
    void SetTime(float now)
    {
        m_PrevRealTime = m_RealTime;
        m_RealTime     = now;
        m_Time         = now * m_TimeScale;
    }
    void SetCamera(const matrix4& cameraToWorld)
    {
        m_CameraMatrix   = cameraToWorld;
        m_CameraPosition = cameraToWorld.GetTranslation();
    }
    // The planes as normal and distance: a point p is inside when n.p + d >= 0.
    void SetCullingPlanes(const vector4* planes, int count);
    // Which planes the camera's view gives: 0 none, 1 the camera's own
    // facing plane, 2 near, 3 sides, 4 top and bottom, 5 both pairs, 6 both
    // pairs and far, 7 near and both pairs, 8 all six.
    enum CullMode
    {
        CULL_NONE,
        CULL_CAMERA_PLANE,
        CULL_NEAR,
        CULL_SIDES,
        CULL_TOP_BOTTOM,
        CULL_SIDES_TOP_BOTTOM,
        CULL_SIDES_TOP_BOTTOM_FAR,
        CULL_NEAR_SIDES_TOP_BOTTOM,
        CULL_ALL,
    };
    // Stores the mode and its widenings and offsets; no planes until built.
    void SetCullingMode(CullMode mode, float widenX, float widenY, float nearOffset, float farOffset);
    // The mode's planes from the level's current camera; none without one.
    void  SetCullingPlaneToCurrentCamera();
    void  GetLeftRightCullPlanes(float widen, vector4& left, vector4& right);
    void  GetTopBottomCullPlanes(float widen, vector4& top, vector4& bottom);
    void  GetNearCullPlane(float offset, vector4& plane);
    void  GetFarCullPlane(float offset, vector4& plane);
    float DetermineFrameRateCullDistance() const { return 0.0f; }
    // From the last frame's interval: the fade threshold always, the decline
    // scales only with m_FrameRateCulling (else the configured ranges).
    void UpdateFrameRateCulling();
    // A priority's spawn decline as particle counts: its start and range,
    // the configured fractions of the budget scaled by the frame-rate culling.
    void DeclineRange(int priority, int& start, int& range) const;

    void AddToRootList(CParticle* p);
    // Newest first after the head of the particle's list (its kind and
    // priority), counted in the live count.
    void AddToPriorityList(CParticle* p);
    // Out of its priority list and the count, and the roots' head moves on
    // if it was the first root; its siblings are its own business.
    void RemoveListOne(CParticle* p);
    // A definition's "PRIORITY" as a list index: out of range counts as the
    // least important.
    static int PriorityIndex(int priority)
    {
        return priority < 0 || priority >= PRIORITIES ? PRIORITIES - 1 : priority;
    }
    // The list a particle belongs to and its priority index.
    static void PriorityListOf(const CParticle* p, int& kind, int& priority);
    // The draw order of a definition's particles: 3 for 3D, 2 distorting,
    // 1 sorted, else 0.
    static int DrawOrderOf(const CPartDef* def);
    // A new object into the render order: a simple emitter under its
    // emitted definition's first texture, a 3D particle in the inline list,
    // any other visible one by its texture animation.
    void RegisterForDrawing(CParticle* p);
    // Whether the particle's centre is seen from the camera: re-tested once
    // in 2^m_VisibilityTestShift frames (by its slot), else the last answer;
    // never beyond m_VisibilityRange.
    int ParticleCenterPointVisible(CParticle* p);
    // The warning, naming the definition when there is one.
    static void LogWarning(const char* text, const CPartDef* def);
    static void LogWarning(const char* text, const CEmitDef* def);
    // Destroys the particle and gives its slot back to the pool it came from.
    void Free(CParticle* p);
    int  FreeCapacity() const { return m_MaxParticles > m_ParticleCount ? m_MaxParticles - m_ParticleCount : 0; }

    CEffectSys*           m_pEffectSys      = nullptr;
    CSwooshSystem*        m_pSwooshSystem   = nullptr; // the trails of particles that name a swoosh
    CLoadParticle*        m_pLoader         = nullptr; // its texture table maps texture indices
    CRenderParticleTable* m_pRenderTable    = nullptr; // draws the mesh particles
    x_bitmap*             m_pShimmerTexture = nullptr; // for the distortion particles, set by the shimmer
    float                 m_Time            = 0.0f;    // scaled: spawn times and ages are measured in it
    float                 m_RealTime        = 0.0f;    // the unscaled time of the latest update
    float                 m_PrevRealTime    = 0.0f;    // of the update before: the frame interval
    float                 m_TimeScale       = 1.0f;
    float                 m_FrameRate       = 60.0f;
    int                   m_MaxParticles    = 0;
    int                   m_ParticleCount   = 0;
    CLevel*               m_pLevel          = nullptr;
    CCamera* const*       m_ppLevelCamera   = nullptr; // the level's current camera (SetLevel), read per particle
    int                   m_CullEmitters    = 1;       // emitters skip emission outside the view
    int                   m_UpdateCulling   = 1;       // emitters with an update radius skip frames outside the view
    matrix4               m_CameraMatrix;
    vector3               m_CameraPosition{0.0f, 0.0f, 0.0f};
    vector4               m_CullPlanes[MAX_PLANES];
    int                   m_CullPlaneCount        = 0;
    CParticle*            m_pRootList             = nullptr;
    int                   m_QuadsDrawn            = 0; // plain particles the last render handed to the pass
    int                   m_SimpleParticleCount   = 0;
    int                   m_SimpleRenderCount     = 0; // simple particles drawn by the last render
    CullMode              m_CullMode              = CULL_NEAR_SIDES_TOP_BOTTOM;
    float                 m_CullWidenX            = 0.0f;
    float                 m_CullWidenY            = 0.0f;
    float                 m_CullNearOffset        = 0.0f;
    float                 m_CullFarOffset         = 0.0f;
    float                 m_FrameRateCullDistance = 0.0f;
    int                   m_FrameRateCulling      = 0;    // whether a slow frame may tighten the spawn declines
    float                 m_FadeCullThreshold     = 0.0f; // a fade-out at or below it marks the particle faded
    float                 m_DeclineStartScale     = 1.0f; // of every decline start, by frame-rate culling
    float                 m_DeclineEndScale       = 1.0f; // of every decline end
    int                   m_FrameCount            = 0;    // advances so far
    int                   m_VisibilityTestShift   = 2;
    float                 m_VisibilityRange       = 60.0f;
    vector3               m_LastCollisionNormal{0.0f, 0.0f, 0.0f}; // of the latest particle collision
    CActor*               m_pLastCollisionActor = nullptr;
    float                 m_Gravity             = -9.8f;                            // the level's
    float                 m_DeclineStart[5]     = {1.0f, 0.9f, 0.85f, 0.8f, 0.75f}; // of the capacity, by priority
    float                 m_DeclineEnd[5]       = {1.0f, 0.95f, 0.95f, 0.95f, 0.95f};
    int                   m_MaxTreeDepth        = MAX_TREE_DEPTH;
    int                   m_WarningPriority     = 1; // refusals are logged below this priority
    int                   m_KilledForPriority   = 0; // since the last advance began
    // Sentinels per kind and priority: new entries after the head, so the
    // walk from the tail meets the oldest first.
    CParticle              m_PriorityHeads[2][PRIORITIES];
    CParticle              m_PriorityTails[2][PRIORITIES];
    CParticleSystemMemory  m_Memory;
    CParticleSystemMemory* m_pMemory = nullptr; // the pool in use
    // Draw order 1 is back to front, 3 the inline list of 3D particles.
    CParticleRenderOrderManager m_RenderOrder;

    // Statistics: emitters with a definition, and without one.
    int m_DebugEmitterCount   = 0;
    int m_DebugBigNormalCount = 0;

    // Read and written by the particles' advance and collision sweeps.
    int m_CullParticles = 1; // particles apply their visibility culling
    int m_AdvancedCount = 0; // particles that ran their advance this frame

    // ---- Debug statistics (the particle statistics page) ----
    enum
    {
        DEPRO_LIST_SIZE = 20,
    };
    struct CDeProAgeEntry
    {
        CPartDef* m_pPartDef = nullptr;
        float     m_Age      = 0.0f;
    };
    struct CDeProPartDefCountEntry
    {
        CPartDef* m_pPartDef = nullptr;
        int       m_Count    = 0;
    };
    struct CDeProEmitDefCountEntry
    {
        CEmitDef* m_pEmitDef = nullptr;
        int       m_Count    = 0;
    };
    // Counts every tree (validating it) into the definitions, then builds
    // the three lists.
    virtual void DePro_UpdateDebugAndProfileInformation();
    // The registry's particle definitions by their oldest particle's age.
    void DePro_BuildParticleAgeSortList();
    // Particle and emitter definitions by their live counts.
    void DePro_BuildParticleHardCountSortList();
    // Entry i (0 to 19) of a list: an empty entry or an index out of range
    // answers 0 and an empty name.
    float       Depro_GetOldestParticleAge(int i) const;
    const char* DePro_GetOldestParticleName(int i) const;
    int         DePro_GetMostFrequentPartDefCount(int i) const;
    const char* DePro_GetMostFrequentPartDefName(int i) const;
    int         DePro_GetMostFrequentPartDefSimple(int i) const;
    int         DePro_GetMostFrequentEmitDefCount(int i) const;
    const char* DePro_GetMostFrequentEmitDefName(int i) const;
    int         DePro_GetMostFrequentEmitDefSimple(int i) const;
    // "MAX_LIVING" when it is set and no more than a set "MAX_PARTICLES",
    // else "MAX_PARTICLES".
    int DePro_GetMostFrequentEmitDefMaxEmit(int i) const;

    CDeProAgeEntry          m_DeProAgeList[DEPRO_LIST_SIZE];
    CDeProPartDefCountEntry m_DeProPartDefCountList[DEPRO_LIST_SIZE];
    CDeProEmitDefCountEntry m_DeProEmitDefCountList[DEPRO_LIST_SIZE];
};
