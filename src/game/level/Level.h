// A level of the game: the container of one loaded level's actors and props,
// its cameras and microphones, its timing and its place in the game's level
// stack. A level loads itself from a level file, an actor type whose instance
// files place the level's actors; it updates its actors in three ordered
// passes and draws them per camera in render phases.
//
// The code is split by what it does: Level.cpp (construction, reset, loading,
// destruction), LevelInstances.cpp (instance files), LevelActors.cpp (adding,
// removing and ending actors, cameras), LevelUpdate.cpp (the update passes)
// LevelRender.cpp (the render phases), LevelCollision.cpp (sweeps),
// LevelRecords.cpp (the fingered actors, paths and post effects that links
// reach), LevelServices.cpp (damage, shake, flash and rumble, cause
// broadcasts, players, focus, run-time names and the state setters) and
// LevelTime.cpp (the time of day and its causes, performance groups,
// cinemas, expensive tasks, the menu camera and microphone).
#pragma once

#include "actors/Actor.h"
#include "actors/InlineList.h"
#include "actors/channels/ActorChannels.h"
#include "base/CGeneralClock.h"
#include "base/CQuickVector.h"
#include "base/safe_ptr.h"
#include "base/x_string.h"
#include "base/x_types.h"
#include "data/CauseTypes.h"
#include "engine/input/Joystick.h"
#include "game/level/LevelFragment.h"
#include "game/level/LevelProperties.h"
#include "game/level/Lighting.h"
#include "game/level/SceneRenderProxy.h"
#include "world/ActorCollisionGrids.h"
#include "world/ActorRenderGrids.h"
#include "world/ActorUpdateGrids.h"
#include "world/Prop.h"
#include "world/RenderOptimizer.h"

#include <vector>

class CActorTypeInfo;
class CBlurEffect;
class CCamera;
class CCinema;
class CPerformanceGroups;
class CDeity;
class CMicrophone;
class CCollision;
class CCollisionOctree;
class CCollisionResponse;
class CCollisionSubspace;
class CRegion;
template <class A> class CActorList;
class CParticle;
class CEffectSys;
class CLoadParticle;
class CParticleContainer;
class CPaths;
class CNavData;
class CPostEffects;
class CPortalManager;
class CPreCacheManager;
class CScreenFlash;
class CSounds;
class CTextFileParser;
class CDebugDemons;
class CDebugMarkers;
class CLightManager;
class CVisibility;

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

// Detail bits of CAUSE_LEVEL raised by the game shell.
enum
{
    LEVEL_CAUSE_FINISHED_LOADING = 64,
    LEVEL_CAUSE_TO_STANDBY       = 128,
    LEVEL_CAUSE_OFF_STANDBY      = 256,
    LEVEL_CAUSE_KILLED           = 2048,
};

class CLevel
{
public:
    typedef CInlineList<CActor, CActorSiblingLinks> CTopActors;

    enum
    {
        SHARED_LIST_SIZE         = 3000,
        SHARED_SPECIAL_LIST_SIZE = 1000,
        RESERVED_IDS             = 1000,
        RESERVED_PROPS           = 1000,
        TIME_OF_DAY_WARNING      = 60,
        WORLD_GEOMETRY_ATTEMPTS  = 11,
    };

    explicit CLevel(const char* name = nullptr);
    virtual ~CLevel();
    CLevel(const CLevel&)            = delete;
    CLevel& operator=(const CLevel&) = delete;

    // ---- Virtual operations ------------------------------------------------
    virtual void     Reload(int load);
    virtual void     Setup();
    virtual void     InitializeParticleSystem();
    virtual void     EnableParticleSystem();
    virtual void     Update(float dt);
    virtual CCamera* DefaultCamera() const { return Camera(0); }
    virtual void     PrepareForPlayerEntry(int) {}
    virtual void     Render();
    virtual void     Render(CCamera* camera);
    virtual void     HandleActorBeingRemovedFromLevel(CActor*) {}
    virtual void     HandleActorBeingAddedToLevel(CActor*) {}
    virtual void     Load(const char* fileName);

    // ---- Construction and loading (Level.cpp) -----------------------------
    void                  Initialize();
    void                  Reset();
    void                  ClearState();
    void                  CreateLevel(const char* fileName);
    void                  LoadSteps(const char* fileName, bool whole);
    const CActorTypeInfo* LoadActorTypes(const char* fileName);
    void                  CreateWorldActor(const CActorTypeInfo& levelType);
    void                  LoadPreCacheFiles();
    bool                  GetPreCacheFileName(x_std::string& out, const char* levelFile) const;
    void                  LoadVisibilityInfo(const char* levelFile);
    void                  FinalizeLevelLoad();
    void                  DoSetup();
    void                  SetupActors();
    void                  SetupProps();
    void                  SetupWorldCollisionOctree();
    // Builds the three grid sets over the world limits and places every actor.
    void         SetupGrids();
    virtual void SetupActor(CActor*) {}
    void         CreatePreCacheManager();
    // The level's particle container with its own effect system and loader.
    void MakeParticles();
    void DeleteParticles();
    // A level loaded from the file that this level keeps and deletes.
    void        AddChild(const char* fileName);
    bool        GetWorldLimits(vector3& min, vector3& max) const;
    static bool IsValidFile(const char* fileName);
    void        DeleteActors();
    void        DeleteProps();
    void        DeleteActor(CActor* actor);
    // Every actor of the level, depth first: top actors with their
    // descendants, then the actors of the fragments.
    template <class F> void ForEachActor(F f) const;
    template <class F> void ForEachTopActorDeep(F f) const;

    // ---- Instance files (LevelInstances.cpp) ------------------------------
    void AddActorInstancesFromType(const CActorTypeInfo& type);
    void AddActorInstancesFromType(const char* typeName, const CActor* origin);
    void AddActorInstances(const char* fileName, const CActor* origin);
    bool AddActorInstancesFromFile(CTextFileParser& parser, const CActor* origin);
    void ParseNextActor(CTextFileParser& parser, const char* parentName, const CActor* origin);
    // The number of the fragment of that nick name, made when missing (off
    // unless enabled).
    int             AddFragment(const char* nickName, const char* typeName, int enabled);
    CLevelFragment* Fragment(int number) const { return m_Fragments.Fragment(number); }
    int             FragmentCount() const { return m_Fragments.Count(); }
    void            SetCurrentFragmentNumber(int number);

    // ---- Actors (LevelActors.cpp) ------------------------------------------
    CActor*                 CreateActor(const char* typeFile) const;
    CActor*                 CreateActor(const CActorTypeInfo& type) const;
    CActor*                 CreateActorFromClassName(const char* className) const;
    CProp*                  CreateProp(const char* typeFile) const;
    CProp*                  CreateProp(const CActorTypeInfo& type) const;
    CRenderOptimizer&       RenderOptimizer() { return m_RenderOptimizer; }
    const CRenderOptimizer& RenderOptimizer() const { return m_RenderOptimizer; }
    CActor*                 AddActor(CActor* actor, CActor* parent);
    void                    AddChildren(CActor* actor);
    void                    RemoveActor(CActor* actor);
    void                    RemoveChildren(CActor* actor);
    void                    AddBasicActor(CActor* actor);
    void                    RemoveBasicActor(CActor* actor);
    CActor*                 SpawnActor(CActor* actor, CActor* parent);
    // A new actor of the type file at position, set up and begun; the
    // tracking id, when given, marks the actor as its spawner's.
    virtual CActor* SpawnActor(const void* trackingId, const char* typeFile, const vector3& position, CActor* parent);
    void            EndActor(CActor* actor);
    void            RemoveEndingActors();
    void            NotePlayer(CActor* actor);
    CActor*         ActorById(int id) const;

    int                  CameraCount() const { return (int)m_Cameras.size(); }
    CCamera*             Camera(int i) const;
    void                 AddCamera(CCamera* camera);
    bool                 RemoveCamera(CCamera* camera);
    void                 SetCamera(CCamera* camera);
    int                  MicrophoneCount() const { return (int)m_Microphones.size(); }
    virtual CMicrophone* Microphone(int i) const;
    void                 AddMicrophone(CMicrophone* microphone);
    void                 SetMicrophone(CMicrophone* microphone);

    // ---- Update (LevelUpdate.cpp) --------------------------------------------
    void                        PreUpdate(float) {}
    void                        DoNotUpdate() { m_ScaledFrameTime = m_RealFrameTime = 0.0f; }
    float                       SetupTiming(float dt, float* times);
    void                        DoCleanUpAndInitialUpdateManagement();
    void                        CleanUp();
    void                        UpdateClock(float scaled);
    void                        UpdateActors(float* times);
    void                        UpdateFirstActors(float* times);
    void                        UpdateRegularActors(float* times, const std::vector<CActor*>& list);
    void                        UpdateLastActors(float* times);
    const std::vector<CActor*>& ListUpdatingActors() const;
    void                        ListAllUpdatingActors(std::vector<CActor*>& list) const;
    bool                        FindUpdateReferencePoint(vector3& point) const;
    void                        DoNotUpdateActor(CActor& actor);
    void                        UpdateActor(CActor& actor, float* times);
    static void                 InsertByUpdateOrder(std::vector<CActor*>& list, CActor* actor);

    // ---- Render (LevelRender.cpp) --------------------------------------------
    void BeginRender(CCamera* camera);
    void EndRender(CCamera* camera);
    void RenderActorsAndProps(CCamera* camera);
    bool RenderProps(CCamera* camera);
    bool RenderFirstActors(size_t& at, const std::vector<CActor*>& list);
    bool RenderActors(const std::vector<CActor*>& list);
    bool RenderLastActors(size_t& at, const std::vector<CActor*>& list);
    void DrawActor(CActor& actor);
    void DoNotRenderActor(CActor& actor);
    void ListRenderedActors(CCamera* camera) const;
    void ListAllRenderingActors(std::vector<CActor*>& normal, std::vector<CActor*>& special) const;
    bool FindRenderReferencePoint(vector3& point, CCamera* camera) const;
    void RenderOverlays(CCamera* camera);
    void RenderParticlesAfterOverlays(CCamera* camera);
    void RenderActorsDrawnAfterOverlays(CCamera* camera);
    void RenderPortals(CCamera* camera);
    void RenderAlphaTriangles();
    // The grids of the debug grid settings around the camera.
    void RenderDebugGrids(CCamera* camera) const;
    // COrderedRender::PostRender with the scene proxy.
    void FinishPostRenderSpecialEffects();

    // ---- Services (LevelServices.cpp) ---------------------------------------
    enum
    {
        FOCUS_SLOTS             = 9,
        RUN_TIME_NAMES_RESERVED = 50,
        NO_CONTROLLER           = 8,
    };

    // Pre-order walk over every actor of the level from the first top actor:
    // an actor, then its children, then its next sibling.
    class CDeepIterator
    {
    public:
        explicit CDeepIterator(const CLevel& level) : m_pActor(level.m_TopActors.first()) {}
        CActor*        Actor() const { return m_pActor; }
        CDeepIterator& operator++();

    private:
        CActor* m_pActor;
    };

    // The run-time named actors, all of them or those of one name. The
    // iterator holds an index: removing actors while walking shifts it.
    class CIteratorByRunTimeName
    {
    public:
        bool                   AtEnd() const;
        CActor*                Actor() const { return AtEnd() ? nullptr : m_pLevel->m_RunTimeNamed[(size_t)m_Index]; }
        CIteratorByRunTimeName Next(const char* name) const;

        int           m_Index  = 0;
        const CLevel* m_pLevel = nullptr;
    };

    // Damage to the level's actors. The radius forms centre on the source
    // (its hot point when 0 or more) or on the particle and visit the top
    // actors only; each returns true when it damaged an actor. The game's
    // level may do more.
    virtual bool DamageActorsWithinRadiusOfActor(const CActor* source, float radius, float centreDamage,
                                                 float edgeDamage, int typeMask, int damageOthers, int damageSelf,
                                                 signed char hotPoint, int kind, const CActor* excluded);
    virtual bool DamageActorsWithinRadiusOfParticle(const CParticle* particle, float radius, float centreDamage,
                                                    float edgeDamage, int typeMask, int, int, int kind,
                                                    const CActor* excluded);
    virtual bool DamageActors(const CActor* source, float damage, int typeMask, int damageOthers, int damageSelf,
                              int kind, const CActor* excluded);
    // The damage at squared distance d2 of a radius whose square is r2.
    static float DamageAt(float centreDamage, float edgeDamage, float d2, float r2);
    virtual void AddSphereDebugMarker(const vector3&, float /*radius*/, u32 /*colour*/, float /*seconds*/) {}

    // ---- Time of day, shows and expensive tasks (LevelTime.cpp) -------------
    // The level's values that channels reach. Writing the time of day goes
    // through the level so that the clock causes it passes are raised.
    class CChannelState : public ActorChannels::CLevelChannelState
    {
    public:
        explicit CChannelState(CLevel& level) : m_Level(level) {}
        void     SetClockFractionOfDay(float fraction) override { m_Level.SetClockFractionOfDay(fraction); }
        CFog&    Fog() override { return m_Level.m_Properties.m_Fog; }
        CCamera* Camera() const override { return m_Level.Camera(0); }

    private:
        CLevel& m_Level;
    };
    // What the channels of the level's actors read and write.
    static ActorChannels::CLevelChannelState* ChannelState(const CLevel* level);

    // Work spread over frames: the queue serves its front task once a frame
    // until the task says it is done.
    class CTask
    {
    public:
        virtual ~CTask() {}
        virtual void Update(float dt) = 0;
        s32          m_Done           = 0;
    };
    struct CTaskInfo
    {
        CTask*           m_pTask = nullptr;
        safe_ptr<CActor> m_Owner;
        s32              m_DeleteWhenDone = 0;
        s32              m_HasOwner       = 0; // dropped unserved once the owner is gone
        void             CleanUp();
    };

    CGeneralClock&       Clock() { return m_State.m_Clock; }
    const CGeneralClock& Clock() const { return m_State.m_Clock; }
    // Moves the clock the shorter way round to the fraction of a day,
    // raising the clock causes minute by minute.
    void SetClockFractionOfDay(float fraction);
    // Cause 3 then 4 on each actor with time-of-day causes; the time before
    // the change, or null at set-up.
    void TriggerClockEvents(const CGeneralClockTime* previous);
    void ActivateTimeWarp(const CLevelTimeWarp& warp) { m_TimeWarp = warp; }
    // Performance groups and cinemas by file name. The game's level may do
    // more.
    virtual void PlayPerformanceGroup(const char* fileName);
    virtual void StopPerformanceGroup(const char* fileName);
    virtual void PlayCinema(const char* fileName, CActor* starter);
    virtual void StopCinema(const char* fileName);
    CCinema*     FindCinema(const char* dataFileName) const;
    void         UpdatePerformanceGroups(float dt);
    void         UpdateCinemas(float dt);
    void         DeleteCinemas();
    void         AddExpensiveTask(CTask* task, CActor* owner, bool deleteWhenDone);
    void         UpdateExpensiveTasks(float dt);
    void         DeleteExpensiveTasks();
    // A menu level's view of its screen proxy, and the microphone there.
    void         SetScreenProxy(CActor* proxy) { m_ScreenProxy = proxy; }
    CCamera*     AddMenuCamera();
    CMicrophone* AddMenuMicrophone();

    // ---- Collision and region queries (LevelCollision.cpp) ------------------
    // A bool result is true when the query improved the collision record.
    void ListCollidingActors(CQuickVector<CActor*>& out, const Intersection::CBox& box, int lists) const;
    bool FindClosestSolidCollision(CCollision& c, const CActor& mover, const vector3& move) const;
    bool FindClosestSolidCollision(CCollision& c, const CActor& mover, const vector3& move,
                                   const CQuickVector<CActor*>& candidates) const;
    bool FindClosestSolidCollision(CCollision& c, const CActor& mover, const vector3& move,
                                   CCollisionSubspace& subspace) const;
    bool FindClosestSolidCollisionOnTurn(CCollision& c, vector3& move, const CActor* mover, const quaternion& turn,
                                         const CQuickVector<CActor*>& candidates) const;
    bool FindClosestSolidCollisionOnScale(CCollision& c, const CActor* mover, const vector3& ratio) const;
    bool FindClosestBlockingCollisionFromSphere(CCollision& c, const CActor* ignored, int lists, const vector3& start,
                                                const vector3& move, float radius, unsigned int partMask = 0,
                                                int types = 0, int excluded = 0,
                                                const CCollisionSubspace* subspace = nullptr,
                                                float                     maxStep  = 10.0f) const;
    void HandleGhostCollisions(CActor& mover, const vector3& move, const CQuickVector<CActor*>& candidates,
                               const CActor* ignored);
    void HandleMoveCollision(CActor& mover, CActor& other, CCollision& c, CCollisionResponse& response);
    void HandleScaleCollisions(CActor& actor, const vector3& ratio, bool push, const CActor* ignored);
    int  FindRegions(CQuickVector<CRegion*>& out, const vector3& point, const CCollisionSubspace* subspace,
                     const CActor* excluded) const;
    int  FindRegions(CActorList<CRegion>& out, const vector3& point, const CCollisionSubspace* subspace,
                     const CActor* excluded) const;
    CRegion* FluidRegionContaining(const vector3& point) const;
    int      PlayerCount() const { return (int)m_Players.size(); }
    CActor*  Player(int i) const { return i >= 0 && i < PlayerCount() ? m_Players[size_t(i)] : nullptr; }
    vector3  YAxis() const { return vector3(0.0f, 1.0f, 0.0f); }

    // ---- Records links reach (LevelRecords.cpp) --------------------------------
    // Fingered-actor slots 1 to 5; other numbers hold nothing.
    void          SetFingeredActor(int slot, CActor* actor);
    CActor*       FingeredActor(int slot) const;
    CPaths&       Paths();                    // made on first use
    void          SetNavData(CNavData* data); // deletes the one it replaces
    CPostEffects& PostEffects();              // made on first use
    // Makes this level the one told when the streamed video ends.
    void SetHandlerForEndOfVideoStream();
    // A level's video has ended: the video manager forgets its callback and
    // every actor hears cause 45.
    virtual void HandleEndOfVideoStream();
    // The video manager's end-of-stream callback: tells the level when it is
    // still the one that asked.
    static void HandleEndOfVideoStream(void* level);
    void        DeleteRecords();

    // Short-lived actors that shake and tint the views, placed and spawned
    // into the level.
    void          ActivateScreenShake(float duration, unsigned int type, unsigned int directions, float centreMagnitude,
                                      float edgeMagnitude, float radius, const vector3& position, float frequency, float fadeIn,
                                      float fadeOut, unsigned int lookAtOnly);
    CScreenFlash* ActivateScreenFlash(float red, float green, float blue, float alpha, float hold, float fadeIn,
                                      float fadeOut, float radius, const vector3& position, const CCamera* camera);

    // Controller rumble: by distance from a point or an actor, or on one
    // controller.
    void ActivateRumble(float strength, float duration, float radius, float edgeFactor, const vector3& position);
    void ActivateRumble(float strength, float duration, float radius, float edgeFactor, CActor* actor);
    void ActivateRumble(float strength, float duration, CPlatformJoystick::Number controller);
    // The factor of a player at squared distance d2 (0: no rumble).
    static float RumbleFactor(float radius, float edgeFactor, float d2);

    // Causes raised on every actor of the level.
    void TriggerLinks(short cause, CActor* other, const void* details);
    void TriggerHistoryEvents(const void* details);
    void TriggerAllHistoryEvents();

    // Players in set-up order, the deity and focus.
    virtual CActor* FindPlayerN(int n) const { return Player(n - 1); }
    vector3         AveragePlayerPosition(bool includeDead) const;
    void            SetDeity(CDeity* deity);
    void            SetFocus(CActor* actor, int notify) { SetFocus(0, actor, notify); }
    void            SetFocus(int slot, CActor* actor, int notify);
    CActor*         FocusActor(int slot = 0) const;
    CActor*         PreviousFocusActor(int slot = 0) const;

    // Names and ids.
    int                    LastActorId() const { return (int)m_ActorIds.size() - 1; }
    CActor*                FindActor(const char* runTimeName) const;
    void                   AddActorToRunTimeNameList(CActor& actor);
    void                   RemoveActorFromRunTimeNameList(CActor& actor);
    CIteratorByRunTimeName IteratorByRunTimeName(const char* name) const;

    // The level's sounds and those of its actors.
    void SuppressSounds(bool suppress);
    void StopAndFreeAllSounds();

    // A timed debug message in this level, stacked with its others.
    void         DisplayDebugMessage(const char* text, float seconds);
    virtual bool ParseProperty(CTextFileParser&) { return false; }
    virtual void Print(const char*, int, int) const {}
    virtual void HandlePortalAboutToBeOpened(CActor&, const char*) {}
    void         UpdateLevelLoad() {}

    // ---- Debug drawing, shadows and resource reports (LevelDebug.cpp) -------
    // Bytes of meshes, textures and animations.
    struct CResourceUsage
    {
        u32 m_Mesh      = 0;
        u32 m_Texture   = 0;
        u32 m_Animation = 0;
    };
    // Nothing without a marker set.
    void AddSphereDebugMarker(const vector3& position, float radius, float time, float duration, color c);
    void AddCylinderDebugMarker(const vector3& position, float radius, float height, float time, float duration,
                                color c);
    void AddLineDebugMarker(const vector3& start, const vector3& end, float time, float duration, color c);
    // Collision flags 0 mean 3.
    void ShowDebugRayCasts(const vector3& start, const vector3& movement, const CActor* ignore, float radius, int casts,
                           color c, int collisionFlags) const;
    void RenderActorSummariesAndMarkers() const;
    void CollectShadows(int allActors, int playerShadow);
    CResourceUsage ActorResourceUsage() const;
    CResourceUsage LevelResourceUsage() const;
    CResourceUsage PreCacheResourceUsage() const;

    // ---- Status --------------------------------------------------------------
    static u32  HashedId(const char* name);
    u32         HashedId() const { return m_HashedId; }
    const char* FileName() const { return m_FileName.c_str(); }
    bool        IsMenuLevel() const { return (m_Properties.m_LevelKind & LEVEL_KIND_MENU) != 0; }
    bool        IsGameLevel() const { return (m_Properties.m_LevelKind & LEVEL_KIND_GAME) != 0; }
    bool        IsEmpty() const { return m_TopActors.empty(); }
    bool        IsLoadedOrEmpty() const { return m_LoadState == LEVEL_NOT_LOADED || m_LoadState == LEVEL_LOADED; }
    // True once, when the level is loaded or empty.
    bool WasJustLoaded();
    bool ResourcesHaveBeenLoaded() const;
    void RemoveFromRenderList(CActor& actor);

    void SetStatusBit(u32 bit, bool on) { m_Status = on ? (m_Status | bit) : (m_Status & ~bit); }
    void SetAllowsOthersToRender(bool on) { SetStatusBit(LEVEL_ALLOWS_OTHERS_TO_RENDER, on); }
    void SetAllowsOthersToUpdate(bool on) { SetStatusBit(LEVEL_ALLOWS_OTHERS_TO_UPDATE, on); }
    void SetRendered(bool on) { SetStatusBit(LEVEL_NOT_RENDERED, !on); }
    void SetUpdated(bool on) { SetStatusBit(LEVEL_NOT_UPDATED, !on); }
    void SetIsPortalTarget(bool on) { SetStatusBit(LEVEL_PORTAL_TARGET, on); }
    // Kills the level (or moves it to standby when its kind asks for that)
    // and the levels linked to it; a dead level is never revived.
    void            SetDead(bool on);
    void            SetPendingStandby(bool on) { m_PendingStandby = on; }
    void            SetPendingReload(bool on) { m_PendingReload = on; }
    void            SetWasJustMovedOffStandby(bool on) { m_WasJustMovedOffStandby = on; }
    void            SetOriginatingLevelHashedId(u32 id) { m_OriginatingLevelHashedId = id; }
    void            SetMemorySequenceId(u32 id) { m_MemorySequenceId = id; }
    void            SetPublicSettings(u32 settings) { m_PublicSettings = settings; }
    bool            IsDead() const { return m_Dead; }
    bool            IsPendingStandby() const { return m_PendingStandby; }
    CPortalManager* PortalManager() const { return m_pPortalManager; }

    // ---- Members ---------------------------------------------------------------
    x_std::string                      m_FileName;
    x_std::string                      m_SecondName;
    u32                                m_HashedId = 0;
    CLevelProperties                   m_Properties; // the deity's, copied at set-up
    CLighting                          m_Lighting;
    CTopActors                         m_TopActors;
    std::vector<CProp*>                m_Props;
    std::vector<CActor*>               m_ActorIds; // by instance id; entry 0 holds none
    std::vector<CCamera*>              m_Cameras;
    std::vector<CMicrophone*>          m_Microphones;
    std::vector<CActor*>               m_ActorsToEnd;
    std::vector<CActor*>               m_FirstUpdateActors;
    std::vector<CActor*>               m_LastUpdateActors;
    std::vector<CActor*>               m_UpdatedLastFrame;
    std::vector<CActor*>               m_UpdatedThisFrame;
    std::vector<CActor*>               m_RenderedLastFrame;
    std::vector<CActor*>               m_RenderedThisFrame;
    std::vector<CActor*>               m_EarlySetupActors;
    std::vector<CActor*>               m_TimeOfDayActors;
    std::vector<CActor*>               m_DrawnAfterOverlays;
    std::vector<CActor*>               m_RunTimeNamed;
    std::vector<u32>                   m_LinkedLevelIds; // hashed ids of levels that die with this one
    safe_ptr<CActor>                   m_Focus[FOCUS_SLOTS];
    safe_ptr<CActor>                   m_PreviousFocus[FOCUS_SLOTS];
    CSounds*                           m_pSounds = nullptr;
    std::vector<CLevel*>               m_ChildLevels;
    CLevelFragments                    m_Fragments;
    std::vector<const CActorTypeInfo*> m_LoadedTypes;
    // Types whose instance files are being read, outermost first.
    std::vector<const CActorTypeInfo*> m_PlacingTypes;
    int                                m_WarningCount    = 0;
    CCamera*                           m_pCurrentCamera  = nullptr;
    CCamera*                           m_pRenderCamera   = nullptr;
    int                                m_FrameCount      = 0;
    f32                                m_LevelTime       = 0.0f;
    f32                                m_ParticleTime    = 0.0f;
    f32                                m_ScaledFrameTime = 0.0f;
    f32                                m_RealFrameTime   = 0.0f;
    // The clock of the day, its factor, the time scales and the other values
    // channels reach.
    CChannelState           m_State{*this};
    CLevelTimeWarp          m_TimeWarp;
    CPerformanceGroups*     m_pPerformanceGroups = nullptr;
    std::vector<CCinema*>   m_Cinemas; // playing, owned
    std::vector<CTaskInfo>  m_Tasks;   // served from the front
    safe_ptr<CActor>        m_ScreenProxy;
    CActor*                 m_pWorldActor               = nullptr;
    CDeity*                 m_pDeity                    = nullptr;
    CPreCacheManager*       m_pPreCacheManager          = nullptr;
    CPortalManager*         m_pPortalManager            = nullptr;
    CBlurEffect*            m_pBlurEffect               = nullptr; // game levels only, owned
    CParticleContainer*     m_pParticles                = nullptr; // with its effect system and loader
    CVisibility*            m_pVisibility               = nullptr; // owned; null without a valid ".pvsx"
    int                     m_CurrentFragmentNumber     = 0;
    CLevelFragment*         m_pCurrentFragment          = nullptr;
    s32                     m_LoadState                 = LEVEL_NOT_LOADED;
    u32                     m_OriginatingLevelHashedId  = 0;
    u32                     m_MemorySequenceId          = 0;
    int                     m_RenderPhase               = 0;
    u32                     m_Status                    = 0;
    u32                     m_PublicSettings            = 0;
    bool                    m_Dead                      = false;
    bool                    m_PendingStandby            = false;
    bool                    m_PendingReload             = false;
    bool                    m_WasJustMovedOffStandby    = false;
    bool                    m_WasJustLoaded             = false;
    bool                    m_WasJustLoadedReported     = false;
    bool                    m_Reloading                 = false;
    bool                    m_ParticleSystemEnabled     = false;
    bool                    m_ParticleSystemInitialized = false;
    f32                     m_LoadTime                  = 0.0f;
    f32                     m_AlphaFactor               = 1.0f;    // multiplies the alpha of the level's text
    const CCollision*       m_pCurrentCollision         = nullptr; // the collision whose cause is being raised
    safe_ptr<CActor>        m_FingeredActors[5];
    CPaths*                 m_pPaths       = nullptr;
    CNavData*               m_pNavData     = nullptr; // owned; at most one graph
    CPostEffects*           m_pPostEffects = nullptr;
    std::vector<CActor*>    m_Players;
    const CCollisionOctree* m_pWorldCollisionOctree = nullptr; // the world actor's, when it has one
    mutable u32             m_CollisionQueryCounter = 0;       // one step per query step
    CActorCollisionGrids    m_CollisionGrids;
    CActorUpdateGrids       m_UpdateGrids;
    CActorRenderGrids       m_RenderGrids{this};
    CRenderOptimizer        m_RenderOptimizer; // the prop grids, built once the level has props
    CSceneRenderProxy       m_SceneRenderProxy;
    int                     m_StaticMeshTriangles = 0;       // of the loaded level, for the debug display
    CDebugMarkers*          m_pDebugMarkers       = nullptr; // owned; only while markers are on
    CDebugDemons*           m_pDebugDemons        = nullptr; // owned
    CLightManager*          m_pLightManager       = nullptr; // owned

    static s32 m_LoadingCount; // levels being loaded
    // Set while a level updates its actors (read by the actor code).
    static bool m_UpdatingActors;
    // The listings shared by every level: updating actors, then the normal
    // and special rendering lists.
    static std::vector<CActor*> SharedStaticActorList;
    static std::vector<CActor*> SharedStaticSpecialActorList;
    static const char           CompiledAtiPrefix[];
    static const int            CompiledAtiPrefixLength;
};

// Whether the actor's collision shape is drawn under the debug settings, and
// in which colour.
bool CollisionShouldBeRendered(const CActor& actor, color& c);

template <class F> void CLevelWalkDeep(CActor* a, F& f)
{
    f(a);
    for (CActor* c = a->m_Children.first(); c; c = a->m_Children.next(c))
        CLevelWalkDeep(c, f);
}

template <class F> void CLevel::ForEachTopActorDeep(F f) const
{
    for (CActor* a = m_TopActors.first(); a;)
    {
        CActor* next = CTopActors::next(a);
        CLevelWalkDeep(a, f);
        a = next;
    }
}

template <class F> void CLevel::ForEachActor(F f) const
{
    ForEachTopActorDeep(f);
    for (CLevelFragment* fragment : m_Fragments.m_Fragments)
        if (fragment)
            for (CActor* a : fragment->m_Owned)
                CLevelWalkDeep(a, f);
}
