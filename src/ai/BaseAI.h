// The base of every thinking character: a second, table-driven machine of AI
// states beside the actor's animation modes, whose rows run a set-up, an
// advance and a null-ended task list shared out under a per-frame budget; a
// health budget and damage multiplier; targeting masks; registered AI
// timers; navigation over the level's graph, movement, vision, accessories,
// ground and water status and a lip-sync layer. Every live instance is on
// one list, newest first.
#pragma once

#include "actors/ActorMode.h"
#include "base/CInlineGlobalLister.h"
#include "base/safe_ptr.h"
#include "base/x_math.h"
#include "base/x_string.h"
#include "rules/CorvaneActor.h"
#include "rules/GameCauses.h"

#include <new>
#include <vector>

class CAIAccessory;
class CAIMarker;
class CAITimer;
class CAIBoneOverride;
class CBoneOverrideManager;
class CDamageInfo;
class CGeometry;
class CNavData;
class CNavLink;
class CNavNode;
class CTextFileParser;
struct CProperty;

class CBaseAI : public CCorvaneActor, public CInlineGlobalLister<CBaseAI>
{
public:
    enum
    {
        DAMAGE_SCALED_KIND = 11, // multiplied by "FDMl"
        TYPE_PLAYER        = 8,  // of a_t: thinks even when dead
        ACCESSORY_SLOTS    = 3,
        PATH_NODES         = 4,
        STATE_ROW_ABSENT   = CActorModeInfo::FLAG_WITHDRAWN,
    };
    // Where others aim at the AI.
    enum eAimAt : s32
    {
        AIM_CHEST     = 0,
        AIM_HEAD      = 1,
        AIM_FIXED     = 2, // 1.5 above the feet
        AIM_WEAKPOINT = 3,
    };
    // One accessory slot: "AcN1"-"AcN3" and "AcP1"-"AcP3".
    struct AccessoryData
    {
        x_std::string m_TypeName;
        x_std::string m_HotPointName;
        CAIAccessory* m_pAccessory = nullptr; // an actor of the level
        u8            m_Active     = 0;
    };

    CBaseAI();
    ~CBaseAI() override;

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCorvaneActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // ---- The actor's operations ---------------------------------------------
    void Update(float dt) override;
    void Render() override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Begin() override;
    void HandleAllResourcesLoaded(CGeometry* geometry) override;
    void End() override;
    void HandleDamage(CDamageInfo& info, int raiseCauses) override;
    void Reset() override;

    // ---- The AI's own operations, in slot order ----------------------------
    virtual int                        StateCount() const { return 0; }
    virtual const CActorModeInfo*      StateTable() const { return nullptr; }
    virtual const CActorModeHierarchy* StateHierarchy() const { return nullptr; }
    virtual int                        SetState(int id) { return SetState(id, 0); }
    virtual int                        SetState(const char* name) { return SetState(name, 0); }
    // 1 when changed (or already there), 0 when refused.
    virtual int         SetState(int id, int checkPriority);
    virtual int         SetState(const char* name, int checkPriority);
    virtual const char* StateName(int id) const;
    virtual bool        CanChangeToState(int) { return true; }
    // 0 when no row has the name.
    virtual int              State(const char* name) const;
    virtual void             UpdateState(float dt);
    virtual void             HandleNotificationOfDamage(const CBaseAI&, const CDamageInfo&) {}
    virtual void             HandleBeingShotAt(const CActor&) {}
    virtual void             SetDestinationPosition(const vector3& p);
    virtual void             SetTemporaryDestinationPosition(const vector3& p);
    virtual float            AimAtHeight() const { return m_AimAtHeight; }
    virtual void             SetAIMarker(const CActor* marker);
    virtual void             SetFrontMarker(const CAIMarker* marker);
    virtual const CAIMarker* FrontAIMarker() const;
    virtual float            PointValue() const { return m_PointValue; }
    virtual void             SetPointValue(float value) { m_PointValue = value; }
    virtual vector3          AimAtPoint(eAimAt kind) const;
    virtual vector3          WeakPointPosition() const;
    virtual bool             SetLipSyncAnimLayer(int modeId);
    virtual void             TurnAI(float angle, float dt);
    virtual void             MoveToPosition(const vector3& p, float dt);
    virtual void             MoveToPosition(float x, float y, float z, float dt);
    virtual void             UpdateOnGround();
    virtual bool             IsOnGround() const;
    virtual void             SetOnFire(int onFire);
    virtual bool             IsUnderwater() const;
    virtual bool             IsOnWaterSurface() const;
    virtual bool             IsInWater() const;
    virtual bool             IsInShallowWater() const;
    virtual bool             IsOnFire() const;
    virtual int              UpdateInShallowWater();
    virtual int              Jump();
    virtual void             UpdateClosestNode();
    virtual void             UpdateDestinationPosition();
    virtual vector3          VisionCheckPosition() const;
    // Run by their tasks; 1 when done.
    virtual int Pathfind();
    virtual int VisionCheck();

    // ---- State machine --------------------------------------------------------
    // The row of an id or a name, the most derived table first; null when
    // none, or when the row found is marked absent.
    const CActorModeInfo* StateInfo(int id) const;
    const CActorModeInfo* StateInfo(const char* name) const;
    // The current row's name, "" without one.
    const char* StateName() const;
    int         StateId() const { return m_StateId; }
    int         PreviousStateId() const { return m_PreviousStateId; }
    float       StateTime() const { return m_StateTime; }
    bool        HasAnyStateFlags(unsigned int mask) const;
    void        SetStateFromInfo(const CActorModeInfo* row);
    void        SetStateTaskList(ModeTaskList tasks);
    void        ResetStateInfo();
    // The animation mode, asked with the priority check.
    int        AIStateSetMode(int id);
    int        AIStateSetMode(const char* name);
    static int TaskPathfind(CActor& actor);
    static int TaskVisionCheck(CActor& actor);

    // ---- Health, damage and targeting -----------------------------------------
    float Health() const;
    void  SetHealth(float health);
    // 0 without a health behaviour.
    float MaxHealth() const;
    // False for an AI type outside 1-8.
    bool CanTarget(const CBaseAI& other) const;
    bool CanBeTargettedBy(const CBaseAI& other) const;

    // ---- AI timers: not owned, never removed ------------------------------------
    void AddAITimer(CAITimer* timer);
    void UpdateAITimers(float dt);

    // ---- Navigation ------------------------------------------------------------
    // Null without a graph or with "IgNv".
    CNavData* NavData() const;
    void      SetDesiredPosition(const vector3& p);
    void      SetClosestNode(const CNavNode* node) { m_pClosestNode = node; }
    void      SetPreviousNode(const CNavNode* node) { m_pPreviousNode = node; }
    void      SetDestinationNode(const CNavNode* node);
    void      ClearPathNodes();
    // Shifts the path one node on; true while a next node remains.
    bool  UpdatePathNodes();
    bool  IsAsCloseAsCanGetToDestination();
    float DistanceSquaredToNode(const CNavNode* node) const;
    float DistanceSquaredToNode2D(const CNavNode* node) const;

    // ---- Movement and turning ------------------------------------------------------
    float TurnToFaceDirection(float yaw, float dt);
    float TurnToFacePosition(float x, float y, float z, float dt);
    float TurnToFacePosition(const vector3& p, float dt);
    // The rate is a fraction per call.
    void BlendToVelocityInLocalDirection(const vector3& direction, float rate, float speed);

    // ---- Angles and distances ----------------------------------------------------------
    float YAngleToPosition(float x, float z) const;
    float YAngleToPosition(const vector3& p) const;
    float YawToPosition(float x, float z) const;
    float YawToObject(const CActor* actor) const;
    float AIRadius() const;
    float Distance2DBetweenAI(const CBaseAI& other) const;
    float Distance2DSquaredBetweenAI(const CBaseAI& other) const;

    // ---- Vision ---------------------------------------------------------------------
    // Range and fields of view only; no line of sight.
    bool CanSeeObject(const CActor* target, float range, float horizontalFov, float verticalFov) const;

    // ---- Accessories -------------------------------------------------------------------
    void InitAccessories();
    void RemoveAccessory(const CActor* accessory);
    void UnlinkAccessories();

    // ---- Lip sync ------------------------------------------------------------------------
    void UpdateLipSyncAnimLayer(float dt);

    // ---- Bone overrides ------------------------------------------------------------------
    CAIBoneOverride* InitBoneOverride(int bone, int referenceBone);
    CAIBoneOverride* GetBoneOverride(int bone) const;
    // Registered with the mesh; the owner comes back as the user data.
    static const matrix4& staticBoneOverrideCallback(const matrix4* parent, const matrix4* local, const vector3& offset,
                                                     int bone, void* owner);
    const matrix4&        HandleBoneOverrideCallback(const matrix4* parent, const matrix4* local, const vector3& offset,
                                                     int bone);

    // ---- Debug drawing -------------------------------------------------------------------
    void RenderMarker(const vector3& p, color c, float size);
    void DebugDrawDisc(const vector3& centre, float radius, color c) const;

    // ---- Members, in declaration order ----------------------------------------------------
    f32                   m_MovementSpeed          = 0.0f; // filled by subclass properties
    f32                   m_SecondaryMovementSpeed = 0.0f;
    f32                   m_TurnSpeed              = 0.0f; // radians per second
    f32                   m_SecondaryTurnSpeed     = 0.0f;
    f32                   m_PSMA                   = 0.0f;
    f32                   m_PSMD                   = 0.0f;
    f32                   m_PSMP                   = 0.0f;
    u8                    m_PSMO                   = 0;
    u8                    m_OnSpecialLink          = 0; // the link followed is of type 10
    s32                   m_StateId                = 0;
    const CActorModeInfo* m_pStateInfo             = nullptr;
    s32                   m_PreviousStateId        = 0;
    f32                   m_StateTime              = 0.0f;
    ModeTaskList          m_pStateTasks            = nullptr;
    ModeTaskList          m_pStateTask             = nullptr; // the next task to run
    vector3               m_DesiredPosition{0.0f, 0.0f, 0.0f};
    vector3               m_DestinationPosition{0.0f, 0.0f, 0.0f};
    vector3               m_TemporaryDestination{0.0f, 0.0f, 0.0f};
    vector3               m_NodeOffset{0.0f, 0.0f, 0.0f};
    safe_ptr<CActor>      m_VisionTarget;
    const CNavLink*       m_pCurrentLink = nullptr;
    // A marker of the level, which may end before the AI does.
    safe_ptr<CActor>       m_pFrontMarker;
    CBoneOverrideManager*  m_pBoneOverrideManager = nullptr; // owned
    std::vector<CAITimer*> m_AITimers;
    f32                    m_TemporaryDestinationTimer = 0.0f;
    f32                    m_AIRadius                  = 0.5f; // "AIRd", unscaled
    f32                    m_ShallowWaterHeight        = 1.0f; // "SWHt"
    f32                    m_AimAtHeight               = 0.0f; // "AAtH"
    f32                    m_DamageMultiplier          = 1.0f; // "FDMl"
    f32                    m_HealthBudget              = 0.0f; // health at Begin less all health lost since
    f32                    m_EyeHeight                 = 0.0f; // "EyeH", unscaled
    f32                    m_PointValue                = 0.0f; // "PVal"
    s32                    m_LTar                      = 0;
    s32                    m_AIType                    = 0; // "AITy", 1-based
    const CNavNode*        m_pClosestNode              = nullptr;
    const CNavNode*        m_pPreviousNode             = nullptr;
    const CNavNode*        m_pDestinationNode          = nullptr;
    const CNavNode*        m_PathNodes[PATH_NODES]     = {nullptr, nullptr, nullptr, nullptr};
    const CNavNode*        m_pSearchedDestination      = nullptr;
    const CNavNode*        m_pOffsetNode               = nullptr;
    AccessoryData          m_Accessories[ACCESSORY_SLOTS];
    u8                     m_HasAccessories     = 0;
    u8                     m_IgnoresNavigation  = 0; // "IgNv"
    u8                     m_PathComplete       = 0;
    u8                     m_OnGround           = 1;
    u8                     m_OnWaterSurface     = 0;
    u8                     m_Underwater         = 0;
    u8                     m_InShallowWater     = 0;
    u8                     m_OnFire             = 0;
    u8                     m_TargetVisible      = 0;
    u8                     m_HideWeaponRequest  = 0;
    u8                     m_HeadingForPathNode = 0;
    u8                     m_CanTargetMask      = 0; // "CTTy": bit t-1 = may target type t
    u8                     m_TargettedByMask    = 0; // "TBTy": bit t-1 = may be targeted by type t
    s32                    m_LipSyncLayer       = 0; // the mesh's layer handle, 0 = none

    // Nonzero: no AI thinks (the debug menus' switch).
    static inline int      m_BrainDead = 0;
    static const CProperty MemberProperties[];

    // The defaults of every field above that has one.
    void Init();

private:
    // The clearing shared by Init and Reset.
    void ClearNavigationAndStatus();
};
