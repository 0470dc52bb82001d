// The base class of every placed object of a level: its members and flag
// words, its place in the parent-child hierarchy, its local placement and the
// cached matrices derived from it, its behaviour lists and its life cycle.
//
// Matrices transform row vectors (p' = p * M, translation in row 3); an
// actor's world matrix is ((((p * scale) * rotation) * orientation) +
// position) * parent world. Euler angles apply roll about Z, then pitch about
// X, then yaw about Y; forward is (0, 0, -1).
#pragma once

#include "actors/ActorBehaviour.h"
#include "actors/ActorMode.h"
#include "actors/InlineList.h"
#include "base/safe_ptr.h"
#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"
#include "data/CauseTypes.h"
#include "render/Mesh.h"

#include <list>

class CActor;
class CActorModeBehaviour;
class CAnimationLinksList;
struct CAnimationVariation;
class CActorLinks;
class CActorMode;
class CActorTypeInfo;
class CActorDrawInfo;
class CActorChannelConnections;
class CChannelConnection;
class CDamageInfo;
class CMachineConnection;
class CPath;
class CSoundInfo;
class CTextFileParser;
struct CProperty;
class CAngularPhysics;
class CBasicPhysics;
class CCollision;
class CCollisionGeometry;
class CCollisionResponse;
class CCollisionSubspace;
class CFloatingPhysics;
class CEmit;
class CParticle;
class CGeometry;
class CStringHash;
class CLevel;
class CLinkCauseIterator;
class CNavLink;
class CNavNode;
class CPortal;
class CRegion;
class CTimeEvents;
class view;
class CTextFileParser;

// Intrusive {next, previous} pairs: membership in a cell of each of the
// level's grids, and in the parent's child list.
struct CActorsInSameOctreeNodeLinks
{
    CActor* m_pNext     = nullptr;
    CActor* m_pPrevious = nullptr;
};
struct CActorsInSameUpdateGridLinks
{
    CActor* m_pNext     = nullptr;
    CActor* m_pPrevious = nullptr;
};
struct CActorsInSameRenderGridLinks
{
    CActor* m_pNext     = nullptr;
    CActor* m_pPrevious = nullptr;
};
struct CActorSiblingLinks
{
    CActor* m_pNext     = nullptr;
    CActor* m_pPrevious = nullptr;
};

class CActor : public safe_ptr_base<CActor>,
               public CActorsInSameOctreeNodeLinks,
               public CActorsInSameUpdateGridLinks,
               public CActorsInSameRenderGridLinks,
               public CActorSiblingLinks
{
public:
    // m_PublicSettings.
    enum PublicSettingType : u32
    {
        PUBLIC_HIDDEN                  = 0x1,
        PUBLIC_HELD                    = 0x2,
        PUBLIC_OFF                     = 0x4,
        PUBLIC_NOT_RENDERED            = 0x8,
        PUBLIC_COLLIDES                = 0x10,
        PUBLIC_IN_REGIONS              = 0x20,
        PUBLIC_NEVER_UPDATES           = 0x80,
        PUBLIC_ALWAYS_UPDATES          = 0x100,
        PUBLIC_IMMOVABLE               = 0x200,
        PUBLIC_IGNORES_PASSENGERS      = 0x2000,
        PUBLIC_REFUSES_TURNING         = 0x4000,
        PUBLIC_NOT_DAMAGEABLE          = 0x8000,
        PUBLIC_MAY_PUSH                = 0x40000,
        PUBLIC_PUSH_OUT_CHECK          = 0x80000,
        PUBLIC_WORLD_ACTOR             = 0x200000,
        PUBLIC_REMEMBER_INITIAL_VALUES = 0x800000,
        PUBLIC_NO_DISTANCE_FADE        = 0x1000000,
        PUBLIC_ROTATION_IS_ORIENTATION = 0x4000000,
        // Of physics and collision responses.
        PUBLIC_GRAVITY            = 0x40,
        PUBLIC_OWN_BOUNCE_OFF     = 0x800,
        PUBLIC_OWN_DAMAGE_OFF     = 0x1000,
        PUBLIC_HEAVY_PUSHER       = 0x20000,
        PUBLIC_TESTS_TURNS        = 0x2000000,
        PUBLIC_EXCHANGES_MOMENTUM = 0x8000000,
    };
    // m_PrivateFlags.
    enum : u32
    {
        PRIVATE_SIMPLE_RENDER          = 0x1,
        PRIVATE_NOTHING_TO_RENDER      = 0x2,
        PRIVATE_WANTS_UPDATE_STATUS    = 0x4,
        PRIVATE_FORCE_COMPLEX          = 0x8,
        PRIVATE_CONSTANT_SPIN          = 0x10,
        PRIVATE_HIDE_TIMER             = 0x20,
        PRIVATE_ENDED                  = 0x100,
        PRIVATE_HELD_PHYSICS           = 0x200,
        PRIVATE_HOLD_TIMER             = 0x400,
        PRIVATE_KEEP_PARTICLES_VISIBLE = 0x800,
        PRIVATE_SHOVE_PENDING          = 0x1000,
        PRIVATE_HAS_SOUNDS             = 0x4000,
        PRIVATE_SET_UP                 = 0x10000,
        PRIVATE_BEGUN                  = 0x20000,
        PRIVATE_NEVER_COLLIDES         = 0x40000,
        PRIVATE_NEVER_IN_REGIONS       = 0x100000,
        PRIVATE_CUSTOM_RENDER_MATRIX   = 0x80,
        PRIVATE_FORCE_COMPLEX_RENDER   = 0x800000,
        PRIVATE_DRAWN                  = 0x1000000,
    };
    // m_StateFlags: behaviour presence and motion.
    enum : u16
    {
        STATE_ROOT_TRANSLATES    = 0x1, // the running animation drives the root's translation
        STATE_ROOT_ROTATES       = 0x2, // and its rotation
        STATE_HAS_CARRIER        = 0x4,
        STATE_HAS_TRACKING_ID    = 0x10,
        STATE_HAS_MATERIAL_TYPES = 0x20,
        STATE_HAS_STEPPER        = 0x8,
        STATE_MOVED              = 0x40,
        STATE_HAS_PLATFORM       = 0x100,
        STATE_HAS_AUTO_SPIN      = 0x200,
        STATE_HAS_GROUND_INFO    = 0x400,
        STATE_HAS_BOUNCER        = 0x800,
        STATE_HAS_DAMAGER        = 0x1000,
        STATE_WORLD_ACTOR        = 0x2000,
    };
    // m_TypeFlags.
    enum : s32
    {
        TYPE_CAN_PICK_UP        = 0x8,
        TYPE_NO_PLACEMENT_NOTES = 0x80,
        TYPE_IMMOVABLE          = 0x100,
        TYPE_CAN_BE_PICKED_UP   = 0x200,
    };
    // m_DirtyFlags: which cached matrices are stale. 2 or more means
    // m_ObjectToWorld must be rebuilt; exactly 1 only m_WorldToObject.
    enum : u8
    {
        DIRTY_INVERSE     = 0x1,
        DIRTY_SCALE       = 0x2,
        DIRTY_ROTATION    = 0x4,
        DIRTY_ORIENTATION = 0x8,
        DIRTY_POSITION    = 0x10,
        DIRTY_ALL         = 0x1E,
    };
    // m_TransformKind: the non-trivial parts of the local transform. Exactly
    // TRANSFORM_TRANSLATED selects the translation-only fast paths.
    enum : u8
    {
        TRANSFORM_SCALED     = 0x2,
        TRANSFORM_ROTATED    = 0x4,
        TRANSFORM_ORIENTED   = 0x8,
        TRANSFORM_TRANSLATED = 0x10,
    };

    // The rotation: m_Quaternion when m_UsesQuaternion is 1, else m_Angles.
    struct CRotation
    {
        u32        m_UsesQuaternion;
        quaternion m_Quaternion;
        radian3    m_Angles;
    };

    // The update in progress, read by motion code.
    struct CUpdateInfo
    {
        CCollisionSubspace* m_pSubspace = nullptr; // lent while the updated behaviours run
        vector3             m_StartPosition{0.0f, 0.0f, 0.0f};
        vector3             m_PhysicsStep{0.0f, 0.0f, 0.0f};
        int                 m_PushOutArmed = 0;
        vector3             m_PushOutDirection{0.0f, 0.0f, 0.0f};
        float               m_PushOutDepth = 0.0f;
    };

    // Run-time type record: the base class's record, null for CActor.
    struct dynamic_cast_info_type
    {
        const dynamic_cast_info_type* m_pParent;
    };

    struct CCount
    {
        int m_Current;
        int m_Peak;
    };

    CActor();
    CActor(const CActor&)            = delete;
    CActor& operator=(const CActor&) = delete;

    // Null when memory is exhausted.
    static CActor* Make();

    // ---- Virtual operations, in slot order -------------------------------
    virtual const dynamic_cast_info_type* dynamic_cast_info() const { return &m_dynamic_cast_info; }
    virtual void                          Update(float dt);
    virtual void                          UpdateMode(float dt);
    // Draws the mesh, faded by distance and alpha, then the children.
    virtual void        Render();
    virtual void        HandleEndOfAnimation() { HandleCause(CAUSE_END_OF_ANIMATION, nullptr, nullptr); }
    virtual void        HandleCause(short cause, CActor* other, const void* data);
    virtual void        HandleFingeredActor(CActor* fingered);
    virtual void        HandleChangeInUpdateStatus(int updating);
    virtual void        HandleChangeInRenderStatus(int rendering);
    virtual const char* ChooseActorTypeName(const char* name);
    virtual const char* ChooseParticleName(const char* name);
    virtual void        HandleCarrierChange(CActor* previous, CActor* current);
    virtual void        HandlePassengerEmbarks(CActor* passenger);
    virtual void        HandlePassengerDisembarks(CActor* passenger);
    virtual void        SetPath(const CPath* path);
    virtual void        SetupPath(const CPath* path);
    virtual bool CanFacilitateNavigationLink(const CActor& traveller, const CNavLink& link, const CNavNode& node) const
    {
        return traveller.CanCrossNavigationLink(link, node);
    }
    virtual bool CanCrossNavigationLink(const CNavLink&, const CNavNode&) const { return true; }
    virtual void HandleBeingCrushed(CActor*) {}
    virtual void HandleCrushingOther(CActor&) {}
    virtual void HandleEntryIntoRegion(CRegion&) {}
    virtual void HandleExitFromRegion(CRegion&) {}
    virtual void HandleNudge(unsigned int mask, float)
    {
        if (mask)
            m_NudgedThisFrame = 1;
    }
    virtual void    HandleHey(CActor&, CActor*, const char*, float) {}
    virtual bool    ParseProperty(CTextFileParser& parser);
    virtual void    HandleBeingAddedToLevel() {}
    virtual void    HandleBeingRemovedFromLevel() { RemoveGridPlacements(); }
    virtual void    Setup();
    virtual void    Begin();
    virtual int     HandleMessage(CActor*, int, const void*, const void*) { return 0; }
    virtual void    End();
    virtual void    HandleTimer() { HandleCause(CAUSE_TIMER, nullptr, nullptr); }
    virtual void    HandleTimerN(int) {}
    virtual void    HandleDamage(CDamageInfo& info, int raiseCauses);
    virtual void    HandleDeath();
    virtual void    HandleHold() { HandleCause(CAUSE_HOLD, nullptr, nullptr); }
    virtual void    HandleRelease() { HandleCause(CAUSE_RELEASE, nullptr, nullptr); }
    virtual float   Strength() const { return 0.0f; }
    virtual void    SetStrength(float) {}
    virtual fcolor3 Color() const { return fcolor3(0.0f, 0.0f, 0.0f); }
    virtual void    SetColor(const fcolor3&) {}
    virtual void    TurnOn();
    virtual void    Reset();
    virtual void    TurnOff();
    virtual bool    CanBePickedUp(const CActor& by) const
    {
        return (m_TypeFlags & TYPE_CAN_BE_PICKED_UP) && (by.m_TypeFlags & TYPE_CAN_PICK_UP);
    }
    virtual bool CanPickUp(const CActor& what) const
    {
        return (m_TypeFlags & TYPE_CAN_PICK_UP) && (what.m_TypeFlags & TYPE_CAN_BE_PICKED_UP);
    }
    virtual void    PickUp(CActor& what);
    virtual void    HandlePickUp(CActor& what) { HandleCause(CAUSE_PICK_UP, &what, nullptr); }
    virtual void    HandleBeingPickedUp(CActor& by) { HandleCause(CAUSE_BEING_PICKED_UP, &by, nullptr); }
    virtual void    HandleNotBeingPickedUp(CActor& by) { HandleCause(CAUSE_NOT_BEING_PICKED_UP, &by, nullptr); }
    virtual bool    ShouldPlaySound(int) const { return true; }
    virtual void    HandlePlayedSound(const CSoundInfo& sound, int, int count, int started);
    virtual void    HandleBeingSpawned(CActor&) {}
    virtual CActor* RootOwner() const { return Root(); }
    virtual ~CActor();
    virtual vector3 CameraTrackingPosition() { return m_Position; }
    virtual void    HandlePortalCrossed(CPortal*, CActor*);
    virtual void    HandleImpendingPortalCrossing(CPortal*) {}
    virtual void    RenderDebugActorMarker() const {}
    virtual void    UpdateDuringPerformance(float dt) { Update(dt); }
    virtual void    RecomputeMatrices(const matrix4* parentObjectToWorld) const;

    // ---- Modes (ActorModes.cpp) -----------------------------------------------
    // The class's own table (the base returns the type's user modes) and its
    // place in the chain of tables.
    virtual const CActorModeInfo*      ModeTable() const;
    virtual const CActorModeHierarchy* ModeHierarchy() const { return nullptr; }
    // 1 when changed or already there, 0 when refused.
    virtual int  SetMode(int id, int checkPriority);
    virtual int  SetMode(const char* name, int checkPriority);
    virtual void HandleModeChange(const char* previousModeName);
    virtual void GetAnimationTransitionInfo(int fromMode, int toMode, CMesh::eBlendType& blend, float& blendTime,
                                            unsigned int& flags) const;
    virtual int  PlayAnyModeAnimation();
    int          SetMode(int id) { return SetMode(id, 0); }
    int          SetMode(const char* name) { return SetMode(name, 0); }
    int          ChangeMode(const CActorModeInfo* row, int checkPriority);
    const CActorModeInfo*      ModeInfo(int id) const;
    const CActorModeInfo*      ModeInfo(const char* name) const;
    const char*                ModeName() const;
    const char*                ModeName(int id) const;
    u32                        ModeFlags() const;
    bool                       HasAnyModeFlags(int mask) const;
    void                       SetModeUpdated(int updated);
    void                       SetModeIsManaged(int managed);
    void                       SetModeTaskList(ModeTaskList list);
    void                       ResetModeInfo();
    void                       RemoveParticlesOnModeChange();
    CActorModeBehaviour*       AddActorMode();
    const CAnimationVariation* GetModeAnimation(const CActorModeInfo* row) const;
    const CAnimationVariation* AnyModeAnimation() const;
    const CAnimationVariation* AnyModeAnimationFor(int id) const;
    int                        PlayAnyModeAnimationFrom(int mode);
    void GetTransitionDataBasedOnModeChange(CMesh::eBlendType& blend, float& blendTime, unsigned int& flags) const;
    void CreateModeTableLookup();
    void CreateModeTableLookupEntry(const CActorModeInfo& row);
    void CreateAnimationTransitions();
    void CreateAnimationTransitionEntry(const CActorModeInfo& row);
    void BindModeRows(int CActorTypeInfo::*bound, void (CActor::*entry)(const CActorModeInfo&));

    // ---- Animation, morphs and materials (ActorAnimation.cpp) -----------------
    // 1 when a request was handed to the geometry.
    int  SetAnimation(int index, float startTime, Anim::ePlayMode mode, CMesh::eBlendType blend, float blendTime,
                      unsigned int flags);
    int  SetAnimation(const CAnimationVariation& v, CMesh::eBlendType blend, float blendTime, unsigned int flags);
    bool PlayMorph(const CMorphExpressionData& d);
    int  GetMorphIndex(const char* name) const;
    void LoadMorphExpressions();
    virtual void HandleRootTranslate(const vector3& t);
    int          AnimationLoopNumber() const;
    void         SetAnimationMultiplier(float m, int which);
    float        AnimationMultiplier() const;
    int          MaterialIndex(const char* name) const;
    void         SetMaterialVisibility(int material, float visibility);
    void         SetMaterialPlayAndHoldAtFrame(int material, int frame);
    // Registers a bone's override callback with the mesh; nothing without
    // geometry. The last argument 1 makes it active.
    void InitializeBoneOverride(int bone, CMesh::BoneOverrideCallback callback, void* data, int active) const;

    // ---- Geometry and hot points (ActorGeometry.cpp, HotPoints.cpp) ----------
    virtual void LoadGeometry(const char* fileName, int waitForLoad);
    virtual void HandleMeshLoaded(CGeometry* geometry);
    virtual void HandleAnimationsLoaded(CGeometry* geometry);
    virtual void HandleAllResourcesLoaded(CGeometry* geometry);
    void         UnloadGeometry();
    void         AddComplexCollisionGeometry();
    void         RemoveComplexCollisionGeometry();
    // Takes the geometry; a different one deletes the current one.
    void        SetGeometry(CGeometry* geometry);
    const char* GeometryFileName() const;
    bool        ResourcesAreLoaded() const;
    void        CreateMeshHotPoints();
    // The index must be one of the type's hot points.
    void GetHotPoint(signed char index, matrix4& out) const;
    void GetCollisionHotPoint(signed char index, matrix4& out) const;

    // ---- Rendering (ActorRender.cpp) -------------------------------------------
    virtual const matrix4& RenderMatrix(matrix4& m) const;
    const matrix4&         ReallyGetMeTheRenderMatrixPlease(matrix4& m);
    // Decides whether the actor is only a mesh to draw (private bit 1) or has
    // nothing to draw (bit 2); nothing before Begin.
    void EvaluateRenderSimplicity();
    void SetRendered(int rendered);
    // Shared by every actor: valid until the next call that fills it.
    static matrix4 TemporaryRenderMatrix;

    // ---- Messages and time events (ActorMessages.cpp) ------------------------
    int SendMessageTo(CActor* to, int message, const void* a, const void* b)
    {
        return SendMessageFrom(this, to, message, a, b);
    }
    static int  SendMessageFrom(CActor* from, CActor* to, int message, const void* a, const void* b);
    void        SetAnimationLinksList(CAnimationLinksList* list);
    void        SetTimeEvents(CTimeEvents* events);
    float       PreviousAnimationTime() const;
    float       CurrentAnimationTime() const;
    float       PreviousActorTime() const;
    float       CurrentActorTime() const;
    bool        ProcessingAnimationTimeLinks() const;
    void        UpdateTimeEvents(float dt);
    static void UpdateAnimationTimeEvents(CActor& actor, float previousTime, float currentTime, int animation);

    // ---- Run-time type test ----------------------------------------------
    static bool dynamic_cast_type_is_in_hierarchy(const dynamic_cast_info_type* wanted,
                                                  const dynamic_cast_info_type* info);

    // ---- Identity and state ----------------------------------------------
    void SetDebugName(const char* name) { m_DebugName = name; }
    // In a level the actor moves to the level's list of named actors.
    void                  SetRunTimeName(const char* name);
    const CActorTypeInfo* ActorTypeInfo() const { return m_pTypeInfo; }
    // The type's bounds record, or null without type information.
    const vector3* Bounds() const;
    void           SetActorTypeInfo(const CActorTypeInfo* t); // moves the type reference
    bool           IsHidden() const { return (m_PublicSettings & PUBLIC_HIDDEN) != 0; }
    // Without a health behaviour, or with no health left.
    bool IsDead() const;
    bool HasEnded() const { return (m_PrivateFlags & PRIVATE_ENDED) != 0; }

    // ---- Debug texts (ActorDebug.cpp) -------------------------------------
    enum
    {
        ID_TEXT_SIZE    = 2000, // each of the three identification buffers
        ID_TEXT_BUFFERS = 3,
    };
    // 'debug name'[run-time name](type name), each part only when not
    // empty. Three buffers are used in turn, so three texts can be alive at
    // once; a longer text is cut.
    const char* IdText() const;
    // The summary sections switched on in the debug settings, written into
    // size bytes (terminator included) and cut to fit; returns the end of
    // the text.
    virtual char* Summarize(char* buffer, int size, int compact) const;
    void          RenderDebugTextOverActor(const char* text, int scaleWithDistance) const;
    // Shows the text through the actor's level for some seconds; nothing
    // outside a level.
    void DisplayDebugMessage(const char* text, float seconds);
    // Where text over a point is drawn for a view: false when the point is
    // nearer than 1 or beyond the summary distance (at least 20); else the
    // screen point and the text scale.
    static bool DebugTextPlacement(view& v, const vector3& point, int scaleWithDistance, vector3& screen, float& scale);

    // ---- Behaviours -------------------------------------------------------
    // Inserts by priority into the list of its kind; returns it.
    CActorBehaviour* AddBehaviour(CActorBehaviour* behaviour);
    // Unlinks without deleting; null when it was not there.
    CActorBehaviour* RemoveBehaviour(CActorBehaviour* behaviour);
    CActorBehaviour* RemoveFirstBehaviour(CActorBehaviour::BehaviourKindType kind, const void* id);
    CActorBehaviour* FindBehaviour(CActorBehaviour::BehaviourKindType kind, const void* id) const
    {
        return CActorBehaviour::FindInList(m_Behaviours[kind], id);
    }
    // The find-or-create step shared by the behaviour classes: the first
    // behaviour of class B (by its m_Id) in the list of that kind, or a new
    // default-constructed one added to the actor.
    template <class B> B* FindOrAddBehaviour(CActorBehaviour::BehaviourKindType kind)
    {
        if (CActorBehaviour* b = FindBehaviour(kind, B::m_Id))
            return static_cast<B*>(b);
        return static_cast<B*>(AddBehaviour(new B));
    }
    // The same for a class with a presence bit in m_StateFlags: set when it
    // is made, and a clear bit means missing without a walk.
    template <class B> B* FindOrAddBehaviour(CActorBehaviour::BehaviourKindType kind, u16 presenceBit)
    {
        B* b = FindOrAddBehaviour<B>(kind);
        m_StateFlags |= presenceBit;
        return b;
    }
    template <class B> B* FindPresentBehaviour(CActorBehaviour::BehaviourKindType kind, u16 presenceBit) const
    {
        return (m_StateFlags & presenceBit) ? static_cast<B*>(FindBehaviour(kind, B::m_Id)) : nullptr;
    }
    void TurnOnBehaviours();
    void TurnOffBehaviours();
    void ResetBehaviours();

    // ---- Causes -------------------------------------------------------------
    // Whether the instance links, or else the type's, hold a link on cause.
    bool FindFirstCause(short cause, CLinkCauseIterator& it) const;

    // ---- Life cycle ---------------------------------------------------------
    void SetActive(int active);
    void Hide(float seconds);
    void UpdateHideTimer(float dt);
    void SetCollision(float radius, int addSphere);
    void SetCollides(bool on);
    // Held in place: a positive time releases through the hold timer, a
    // negative one holds until Release, 0 releases now.
    void Hold(float seconds);
    void Release();
    // Particles resume only while the actor is shown and rendered.
    void SuppressParticles(bool suppress)
    {
        if (suppress || !(m_PublicSettings & (PUBLIC_HIDDEN | PUBLIC_NOT_RENDERED)))
            m_ParticlesSuppressed = suppress ? 1 : 0;
    }
    // Level grid placements; nothing while the actor is in no level.
    void SetGridPlacements();
    void RemoveGridPlacements();
    void SetCollisionGridPlacement();
    void SetUpdateGridPlacement();
    void SetRenderGridPlacement();
    void RemoveCollisionGridPlacement();
    void RemoveUpdateGridPlacement();
    void RemoveRenderGridPlacement();
    void AddPhysics();
    // Moves a movable actor by its accumulated shove at once (or crushes it
    // between two shovers); the mover applies what is left.
    void GetShoved(const vector3& shove, CActor* shover, const vector3* normal);
    void ClearShove() { m_Shove.Zero(); }

    // ---- Placement ----------------------------------------------------------
    void SetPosition(float x, float y, float z) { SetPosition(vector3(x, y, z)); }
    void SetPosition(const vector3& p);
    void SetRotations(float pitch, float yaw, float roll) { SetRotations(radian3(pitch, yaw, roll)); }
    void SetRotations(const radian3& r);
    void SetRotation(const quaternion& q);
    void GetRotations(radian3* out) const;
    void SetOrientation(const radian3& r);
    void ResetScale();
    void SetScale(float x, float y, float z) { SetScale(vector3(x, y, z)); }
    void SetScale(const vector3& s);
    void ForceRefresh() { m_DirtyFlags |= DIRTY_ALL; }
    void RefreshWorldSphere();
    // The collision sphere recomputed from the parts, then the world sphere.
    void RefreshCollisionGeometry();

    // ---- Matrices -----------------------------------------------------------
    const matrix4* ParentObjectToWorldMatrix() const;
    void           RecomputeWorldToObject() const;
    // m_ObjectToWorld brought up to date.
    const matrix4& ObjectToWorld() const
    {
        UpdateObjectToWorld();
        return m_ObjectToWorld;
    }
    const matrix4& WorldToObject() const
    {
        UpdateWorldToObject();
        return m_WorldToObject;
    }

    // ---- Queries between local and world space ----------------------------
    vector3 WorldPosition(const vector3& p) const;
    void    GetWorldPosition(vector3& p) const { p = WorldPosition(p); }
    vector3 UnscaledWorldPosition(const vector3& p) const;
    vector3 WorldDirection(const vector3& d) const;
    void    GetWorldDirection(vector3& d) const { d = WorldDirection(d); }
    vector3 UnscaledWorldDirection(const vector3& d) const;
    void    GetUnscaledWorldDirection(vector3& d) const { d = UnscaledWorldDirection(d); }
    vector3 LocalPosition(const vector3& p) const;
    void    GetLocalPosition(vector3& out, const vector3& p) const { out = LocalPosition(p); }
    vector3 UnscaledLocalPosition(const vector3& p) const;
    vector3 LocalDirection(const vector3& d) const;
    vector3 UnscaledLocalDirection(const vector3& d) const;
    vector3 XAxisInWorld() const { return AxisInWorld(m_XAxis); }
    vector3 YAxisInWorld() const { return AxisInWorld(m_YAxis); }
    vector3 ZAxisInWorld() const { return AxisInWorld(m_ZAxis); }
    vector3 ForwardInWorld() const { return UnscaledWorldDirection(m_Forward); }
    vector3 BackwardInWorld() const { return UnscaledWorldDirection(m_Backward); }
    vector3 RightwardInWorld() const { return UnscaledWorldDirection(m_Rightward); }
    vector3 LeftwardInWorld() const { return UnscaledWorldDirection(m_Leftward); }
    vector3 UpwardInWorld() const { return UnscaledWorldDirection(m_Upward); }

    // ---- Machine parts and channel connections (ActorConnections.cpp) ------
    CActor*             DrivingMachinePart() const;
    void                SetDrivingMachinePart(CActor* driver);
    int                 DrivenMachinePartCount() const;
    CActor*             DrivenMachinePart(int i) const;
    void                AddDrivenMachinePart(CMachineConnection* connection);
    CMachineConnection* FindMachineConnection(CActor* part) const;
    bool                RemoveDrivenMachinePart(CActor* part);
    void                DriveMachineParts(float dt);
    void                DriveMachinePart(CMachineConnection& connection, float dt);
    void                ResetMachineParts() {}
    int                 ChannelConnectionCount() const;
    CChannelConnection* ChannelConnection(int i);
    void                AddChannelConnection(CChannelConnection* connection);
    void                RemoveChannelConnection(int i);
    bool                HasChannelConnectionThatDrives(const CActor* target) const;
    int                 ChannelDriverCount() const;
    CActor*             ChannelDriver(int i) const;
    void                RemoveChannelDriver(const CActor* driver);

    // ---- Collision queries (collision/ActorCollision.cpp) -------------------
    // Whether the actor answers collision queries.
    bool Collides() const { return (m_PublicSettings & 17) == PUBLIC_COLLIDES; }
    bool FindClosestBlockingCollisionFromSphere(CCollision& c, const vector3& start, const vector3& movement,
                                                float radius) const;
    bool FindBetterBlockingCollisionFromSphere(CCollision& c, const vector3& start, const vector3& movement,
                                               float radius) const;
    bool FindBetterBlockingCollisionFromSphere(CCollision& c, const vector3& start, const vector3& movement,
                                               float radius, unsigned int mask) const;
    bool FindBetterBlockingCollisionFromSphere(CCollision& c, const vector3& start, const vector3& movement,
                                               float radius, unsigned int mask, int types) const;
    bool FindBetterPartCollisionToActor(CCollision& c, int part, const CActor& other, const vector3& movement) const;
    bool FindBetterBlockingPartCollisionToActor(CCollision& c, const CActor& other, const vector3& movement) const;
    int  ClosestPartWhichIntersectsSphere(vector3& point, const vector3& centre, float radius, unsigned int mask) const;
    int  ClosestPartWhichIntersectsCylinder(vector3& point, const vector3& centre, float radius, float height,
                                            const vector3& axis, unsigned int mask) const;
    void RenderCollisionGeometry(color col) const;

    // ---- Movement with collision (collision/movement/) ------------------------
    // m_PrivateFlags: the actor steps (set with its ground stepper).
    enum : u32
    {
        PRIVATE_STEPS = 0x40,
    };
    // True when no solid obstacle stopped the move.
    bool Move(const vector3& displacement, CCollision& c, CCollisionResponse& response, CCollisionSubspace* subspace);
    bool Move(const vector3& displacement, CCollisionSubspace* subspace, bool push);
    // Spends the pending movement.
    void         Move(CCollisionSubspace& subspace);
    void         MoveWithoutStepping(CCollisionSubspace& subspace);
    void         MoveWithStepping(CCollisionSubspace& subspace);
    void         CheckForSpecialRegionConsiderations(const vector3& start, const CActor* const* first,
                                                     const CActor* const* last);
    virtual bool HandleFailedStep(int attempt, const CCollision& c, vector3& movement);
    // Movable: a physics record with 0 < mass < 1e30.
    bool IsMovable() const;
    // The mask of lists a move lists its candidates from.
    int MoveListMask() const;

    // ---- Collision responses (collision/movement/ActorCollisionResponses.cpp) --
    virtual bool  ShouldBeCarriedBy(const CActor& carrier, const CCollision& c) const;
    virtual void  HandleCollisionToActor(CActor& other, CCollision& c, CCollisionResponse& response);
    virtual bool  HandleCollisionFromActor(CActor& mover, const CCollision& c);
    virtual void  HandleEntryByActor(CActor& other);
    virtual void  HandleExitByActor(CActor& other);
    virtual float BounceBack(CActor& other, const CCollision& c);
    static u8     DetermineCollisionStatus(const CActor& mover, const CActor& other, const CCollision& c);
    float         Nudge(CActor& other, const CCollision& c, bool push);
    bool ResolveCollisionToSpinningObject(CActor& mover, CActor& other, const vector3& point, const vector3& normal,
                                          bool push);
    bool ResolveCollisionFromSpinningObject(CActor& mover, CActor& other, const vector3& point, const vector3& normal,
                                            bool push);

    // ---- Turning and scaling with collision (collision/movement/ActorTurning.cpp)
    // To the target orientation when given, else by the Euler increment.
    bool Turn(const quaternion* target, const radian3* by, CCollisionSubspace* subspace, bool push, CCollision* c,
              int* keepMoving);
    bool Scale(const vector3& scale, bool push, CCollision* c);
    void HandleScaleCollisions(const vector3& ratio, bool push, const CActor* ignored);

    // ---- Orientation and turning (ActorOrientation.cpp) ----------------------
    bool       IsFacing(const vector3& p) const;
    bool       IsFacing2D(const vector3& p) const;
    float      WorldYawTo(float x, float z) const;
    float      WorldYawTo(const vector3& p) const { return WorldYawTo(p.x, p.z); }
    float      WorldYawTo(const CActor& a) const { return WorldYawTo(a.m_Position); }
    float      YawTo(float x, float z) const;
    float      YawTo(const vector3& p) const { return YawTo(p.x, p.z); }
    float      YawTo(const CActor& a) const { return YawTo(a.m_Position); }
    float      WorldPitchTo(const vector3& p) const;
    float      PitchTo(const vector3& p) const;
    float      PitchTo(const CActor& a) const { return PitchTo(a.m_Position); }
    quaternion NetRotation() const;
    void       TurnTo(const radian3& angles);
    void       TurnTo(const quaternion& q);
    void       SetMovementTowards(const vector3& target);
    // Collision-aware turns by a difference of angles, or to a rotation.
    void Turn(const radian3& by) { Turn(nullptr, &by, nullptr, false, nullptr, nullptr); }
    void Turn(const quaternion& to) { Turn(&to, nullptr, nullptr, false, nullptr, nullptr); }

    // ---- Settings and attribute records (ActorAttributes.cpp) ---------------
    // Records are made only for a value that differs from the default.
    float             Alpha() const;
    void              SetAlpha(float alpha);
    void              SetGravityEffect(float g);
    void              SetFriction(float f);
    void              SetElasticity(float e);
    CFloatingPhysics* AddFloatingPhysics();
    void              MakeAngularPhysics();
    CActorDrawInfo*   AddDrawInfo();
    void              AddPublicSetting(u32 setting);
    void              RemovePublicSetting(u32 setting);
    void              SetPublicSettings(u32 settings);
    void              SetNeverUpdates(int on);
    // 0 takes the game's default, a negative distance is unlimited.
    void SetUpdateDistance(float d);
    void SetAlternativeUpdateDistance(float d) { SetUpdateDistance(d); }
    void SetNormalDrawDistance(float d);
    void SetMaxDrawDistance(float d);
    void SetRenderOrder(signed char order);
    // Kind 0 adds to the velocity, 1 to the pending movement, 2 adds f / mass.
    virtual void HandleForceEvent(int kind, CActor* source, const vector3& f);
    // Where a sound played on the actor's ground contact sits and on what
    // surface; false when the actor stands on nothing it knows of.
    virtual bool GetInformationAboutSoundToBePlayed(unsigned int& surface, vector3& offset,
                                                    const CSoundInfo& sound) const;
    // Rumbles the one controller the actor is bound to, scaled by the
    // game's rumble intensity and fade.
    void ActivateRumble(float intensity, float seconds);

    // ---- Spawning and owned particles (ActorSpawning.cpp) --------------------
    // What becomes of an owned particle when the actor ends: removed at once,
    // let go at spawn, told to die, or left to live on.
    enum ParticleRelationshipType : s32
    {
        PARTICLE_OWNED           = 0,
        PARTICLE_INDEPENDENT     = 1,
        PARTICLE_KILLED_ON_END   = 2,
        PARTICLE_RELEASED_ON_END = 3,
    };
    struct CParticleOwnedByActor
    {
        CEmit*                   m_pEmitter;
        int                      m_EndOnModeChange;
        ParticleRelationshipType m_Relationship;
    };
    CEmit*       SpawnParticle(const char* name, ParticleRelationshipType relationship, int follow, int endOnModeChange,
                               int useOffset, int inheritRotation, const vector3& offset, const radian3& rotation,
                               signed char hotPoint, unsigned int flags);
    void         AddFollowingParticle(CEmit* emit);
    void         RemoveFollowingParticle(CEmit* emit);
    virtual void ParticleFollowingRemove(CEmit* emit) { RemoveFollowingParticle(emit); }
    // Every owned particle (null) or those of one particle or effect name.
    void    EndFollowingParticles(const CStringHash* name);
    CActor* SpawnActor(const char* typeName, const vector3* localOffset, const vector3* worldOffset);
    // Null when the spawn made no actor.
    virtual void HandleSpawnedActor(CActor* spawned);
    // Told of a particle spawned for it under a name; the base does nothing.
    virtual void HandleSpawnedParticle(CParticle&, const char*) {}
    // Whether a particle that swept into the actor runs its collision links.
    virtual int HandleCollisionFromParticle(CParticle&, const CCollision&) { return 1; }

    // ---- Hierarchy ----------------------------------------------------------
    void         AddChild(CActor* child);
    void         PrivatelyAttachChild(CActor* child);
    void         PrivatelyDetachChild(CActor* child);
    CActor*      GetChild(unsigned int n) const;
    int          ChildIndex(const CActor* child) const;
    CActor*      Root() const;
    CActor*      Parent() const { return m_pParent; }
    unsigned int ChildCount() const { return m_Children.size(); }
    void         UpdateChildren(float dt);
    void         RenderChildren();

    // ---- Members, in declaration order --------------------------------------
    s8                                      m_RenderOrder;
    s8                                      m_UpdateOrder;
    u16                                     m_UpdateListIndex;
    u16                                     m_RenderListIndex;
    mutable u8                              m_DirtyFlags;
    u16                                     m_StateFlags;
    s32                                     m_TypeFlags;
    s32                                     m_Flags;
    u32                                     m_PublicSettings;
    u32                                     m_GameSpecificSettings; // the game's own flags
    u32                                     m_PrivateFlags;
    vector3                                 m_Position;       // the world sphere's centre: the local position ("Pos")
    float                                   m_BoundingRadius; // the world sphere's radius
    CLevel*                                 m_pLevel;
    float                                   m_UpdateDistance;
    float                                   m_NormalDrawDistance;
    float                                   m_MaxDrawDistance;
    float                                   m_UpdateCost;
    x_std::string                           m_DebugName;
    u8                                      m_PreviousCollisionStatus;
    u8                                      m_CollisionStatus;
    mutable u8                              m_TransformKind;
    u8                                      m_GroupNumber;
    u8                                      m_AnimationFinished;
    u8                                      m_AnimationLock;
    u8                                      m_NudgedThisFrame;
    u8                                      m_NudgedLastFrame;
    u8                                      m_JustReset;
    u8                                      m_ParticlesSuppressed;
    u8                                      m_TimeSource;
    u8                                      m_DeferredUpdate;
    x_std::string                           m_RunTimeName;
    CActor*                                 m_pParent;
    CInlineList<CActor, CActorSiblingLinks> m_Children;
    CGeometry*                              m_pGeometry;
    vector3                                 m_Scale;
    CCollisionGeometry*                     m_pCollisionGeometry;
    float                                   m_RenderOffset;
    radian3                                 m_Orientation;
    mutable CRotation                       m_Rotation; // the angles are wrapped when matrices are rebuilt
    CBasicPhysics*                          m_pPhysics;
    CFloatingPhysics*                       m_pFloatingPhysics;
    vector3                                 m_Movement;
    vector3                                 m_Shove;
    safe_ptr<CActor>                        m_Pusher;
    CAngularPhysics*                        m_pAngularPhysics;
    CActorMode*                             m_pMode;
    mutable matrix4                         m_ObjectToWorld;
    mutable matrix4                         m_WorldToObject;
    float                                   m_UpdateInterval;
    float                                   m_LastUpdateTime;
    s32                                     m_InstanceId;
    CActorLinks*                            m_pLinks;
    CActorDrawInfo*                         m_pDrawInfo;
    const CActorTypeInfo*                   m_pTypeInfo;
    CActorChannelConnections*               m_pChannelConnections;
    CTimeEvents*                            m_pTimeEvents;
    u32                                     m_SolidMask;
    u32                                     m_GhostMask;
    u32                                     m_IgnoreMask;
    const void*                             m_CollisionGridHandle;
    const void*                             m_RenderGridHandle;
    const void*                             m_UpdateGridHandle;
    CActorBehaviour*                        m_Behaviours[CActorBehaviour::KIND_COUNT];
    std::list<CParticleOwnedByActor>        m_OwnedParticles;
    u32                                     m_CollisionStamp     = 0; // the level's query step that last tested it
    u8                                      m_UpdateCostCategory = 0; // which profiling group its update cost joins

    // ---- Statics ------------------------------------------------------------
    static CCount                       m_TotalCount;
    static CUpdateInfo                  m_CurrentUpdateInfo;
    static int                          m_MoveDepth;  // nesting of Move
    static int                          m_TurnDepth;  // nesting of Turn
    static int                          m_ScaleDepth; // nesting of Scale
    static const dynamic_cast_info_type m_dynamic_cast_info;
    static const vector3                m_XAxis, m_YAxis, m_ZAxis;
    static const vector3                m_Forward, m_Backward, m_Rightward, m_Leftward, m_Upward, m_Downward;
    static const vector3                m_ZeroVector;
    static const CProperty              m_MemberProperties[];

private:
    void Initialize();
    void UpdateObjectToWorld() const
    {
        if (m_DirtyFlags >= DIRTY_SCALE)
            RecomputeMatrices(m_pParent ? ParentObjectToWorldMatrix() : nullptr);
    }
    void UpdateWorldToObject() const
    {
        UpdateObjectToWorld();
        if (m_DirtyFlags & DIRTY_INVERSE)
        {
            RecomputeWorldToObject();
            m_DirtyFlags = 0;
        }
    }
    vector3 AxisInWorld(const vector3& axis) const;
    void    PushOutCheck();
    void    WarnAboutScale() const;
};

// 1 while the base update runs its own steps, 0 while it updates children
// and after it.
extern int           IsDoingBaseUpdate;
extern const radian3 ZeroRotations;
extern const float   Cosine_SlopeToConsiderWall;
extern const float   Cosine_SlopeToConsiderCeiling;
