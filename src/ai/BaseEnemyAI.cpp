/*
 * Gives enemies their common behaviour: settings read from level text, a table of animation modes
 * and one of states, reactions to damage, death and its corpse, sitting, alert level and grouping.
 * The table rows point at small thunks that call virtual methods, so a derived enemy changes a
 * mode or state by overriding a method. Update refreshes ground, damage and destination data
 * before the base AI update, and runs the stuck check after it. Entering death mode saves the live
 * collision settings and swaps in a corpse's; Reset puts them back, so the two sides must cover
 * the same fields. One shared counter spreads the enemies' slower checks over five frames.
 */
#include "ai/BaseEnemyAI.h"

#include "actors/ActorBehaviour.h"
#include "actors/ActorLinks.h"
#include "actors/ActorTypeInfo.h"
#include "actors/DamageInfo.h"
#include "actors/behaviours/ActorHealth.h"
#include "actors/behaviours/ActorRecords.h"
#include "actors/behaviours/ActorSounds.h"
#include "actors/channels/ActorChannels.h"
#include "actors/channels/ChannelIds.h"
#include "ai/AIGroupController.h"
#include "ai/AIMarker.h"
#include "base/x_random.h"
#include "base/x_strfuncs.h"
#include "cameras/Camera.h"
#include "collision/BasicPhysics.h"
#include "collision/CollisionGeometry.h"
#include "collision/FloatingPhysics.h"
#include "collision/physics/GroundInfo.h"
#include "collision/physics/GroundStepper.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneGameState.h"
#include "rules/CorvaneLevel.h"
#include "rules/CorvaneOptions.h"
#include "world/ActorRegions.h"
#include "world/Light.h"
#include "world/NavData.h"
#include "world/PathFollower.h"
#include "world/Region.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// A row stores the field's byte offset in the object, and the parser writes through it using the
// given type. The type must therefore match the field's real size: a u8 flag given a four-byte
// type would let the write spill into its neighbours. The warning is silenced because the class
// has virtual functions, which offsetof does not formally cover.
#define ROW(tag, type, field)                                                                                          \
    {                                                                                                                  \
        tag, CProperty::type, int(offsetof(CBaseEnemyAI, field)), nullptr                                              \
    }
// The level text gives these in degrees while the field holds radians, so 180 in the text ends up
// as about 3.14 in the field.
#define DEGREES_ROW(tag, field)                                                                                        \
    {                                                                                                                  \
        tag, CProperty::TYPE_FLOAT, int(offsetof(CBaseEnemyAI, field)), &g_PropertyDegreesToRadians                    \
    }
// The row with the null tag ends the table, so new rows must go above it. The spawn rows address
// fixed elements of m_SpawnActors, and more slots would need more rows here as well as a larger
// SPAWN_SLOTS.
const CProperty CBaseEnemyAI::MemberProperties[] = {
    ROW("LESH", TYPE_BOOL8, m_Leashed),
    ROW("LSHR", TYPE_FLOAT, m_LeashRadius),
    ROW("MSpd", TYPE_FLOAT, m_MovementSpeed),
    DEGREES_ROW("TSpd", m_TurnSpeed),
    DEGREES_ROW("PSpd", m_SecondaryTurnSpeed),
    ROW("SMSd", TYPE_FLOAT, m_SecondaryMovementSpeed),
    ROW("ARun", TYPE_BOOL8, m_AlwaysRun),
    ROW("AWlk", TYPE_BOOL8, m_AlwaysWalk),
    ROW("Avod", TYPE_BOOL8, m_Avoid),
    ROW("ISta", TYPE_STRING, m_InitialState),
    ROW("IMod", TYPE_STRING, m_InitialMode),
    ROW("IAlr", TYPE_INT, m_InitialAlertLevel),
    ROW("RWDi", TYPE_BOOL8, m_ResetWhenDead),
    ROW("RDel", TYPE_FLOAT, m_RDel),
    ROW("DDFd", TYPE_U8, m_DeathFadeDelay),
    ROW("CntP", TYPE_BOOL8, m_IgnoresForceEvents),
    ROW("LToR", TYPE_BOOL8, m_LeashedToRegion),
    ROW("UGrT", TYPE_BOOL8, m_GroundTilt),
    ROW("UHdT", TYPE_BOOL8, m_UHdT),
    ROW("DLCA", TYPE_FLOAT, m_DamageAccumulatorLimit),
    ROW("FThr", TYPE_FLOAT, m_FThr),
    ROW("CThr", TYPE_FLOAT, m_CriticalHealth),
    ROW("CNoC", TYPE_S8, m_CriticalLogicCount),
    ROW("DTrB", TYPE_FLOAT, m_DefaultBlendTime),
    ROW("GibD", TYPE_BOOL8, m_GibOnDeath),
    ROW("GibP", TYPE_STRING, m_GibParticle),
    ROW("SpA1", TYPE_STRING, m_SpawnActors[0].m_TypeName),
    ROW("SpA2", TYPE_STRING, m_SpawnActors[1].m_TypeName),
    ROW("SpA3", TYPE_STRING, m_SpawnActors[2].m_TypeName),
    ROW("SpA4", TYPE_STRING, m_SpawnActors[3].m_TypeName),
    ROW("SpA5", TYPE_STRING, m_SpawnActors[4].m_TypeName),
    ROW("SpV1", TYPE_FLOAT, m_SpawnActors[0].m_Speed),
    ROW("SpV2", TYPE_FLOAT, m_SpawnActors[1].m_Speed),
    ROW("SpV3", TYPE_FLOAT, m_SpawnActors[2].m_Speed),
    ROW("SpV4", TYPE_FLOAT, m_SpawnActors[3].m_Speed),
    ROW("SpV5", TYPE_FLOAT, m_SpawnActors[4].m_Speed),
    ROW("SpC1", TYPE_S16, m_SpawnActors[0].m_Chance),
    ROW("SpC2", TYPE_S16, m_SpawnActors[1].m_Chance),
    ROW("SpC3", TYPE_S16, m_SpawnActors[2].m_Chance),
    ROW("SpC4", TYPE_S16, m_SpawnActors[3].m_Chance),
    ROW("SpC5", TYPE_S16, m_SpawnActors[4].m_Chance),
    {nullptr, 0, 0, nullptr},
};
#undef DEGREES_ROW
#undef ROW
#pragma GCC diagnostic pop

namespace
{
// The cast is not checked at run time. It holds because the thunks are reached through this
// class's own mode and state rows, so those rows must not be put in the table of an actor that is
// not a CBaseEnemyAI.
CBaseEnemyAI& Enemy(CActor& actor) { return static_cast<CBaseEnemyAI&>(actor); }

const float EnemyGroundSlopeLimit   = 0.7071f; // cos 45 degrees
const float EnemyStuckCheckInterval = 0.1f;
const float EnemyAccumulatorDrain   = 5.0f; // per second
const float EnemyCorpseTime         = 8.0f;
// Distance below the lower edge of the world at which an enemy counts as having fallen out.
const float EnemyFallBelowLimit     = 100.0f;

// A level's types are named by their files; the name the game's creation
// table made the actor from is the type's class name.
bool EnemyTypeNameIs(const CActor& actor, const char* name)
{
    // Either name may match, since a level can name the type by its file while the class name
    // stays the same. An actor without type info matches nothing.
    const CActorTypeInfo* type = actor.ActorTypeInfo();
    return type && (x_stricmp(type->m_ClassName.c_str(), name) == 0 || x_stricmp(type->Name(), name) == 0);
}

// Both the corpse and limbo wait on this, so that an actor is not frozen or ended while its links
// still have events to deliver.
bool EnemyLinksPending(const CActor& actor) { return actor.m_pLinks && !actor.m_pLinks->m_PendingEvents.IsEmpty(); }

bool EnemyViolenceOn()
{
    // Violence counts as on when there is no game state or no options object; only options that
    // say otherwise turn it off.
    return !CorvaneGameState() || !CorvaneGameState()->m_pOptions || CorvaneGameState()->m_pOptions->IsViolence();
}

CActorSounds* EnemySounds(CActor& actor)
{
    // The flag spares a search of the behaviour list for actors that have no sounds. Callers must
    // expect null.
    if (!(actor.m_PrivateFlags & CActor::PRIVATE_HAS_SOUNDS))
        return nullptr;
    return static_cast<CActorSounds*>(actor.FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorSounds::m_Id));
}

// Gives a zero-based number for the summary text, with -1 standing for no node: a node numbered 1
// shows as 0.
int EnemyNodeNumber(const CNavNode* node) { return node ? node->m_Number - 1 : -1; }

// The rows call the virtual operations, so that a layer above changes a
// mode's or state's behaviour without a row of its own.
void SetupIdleThunk(CActor& a) { Enemy(a).SetupIdleMode(); }
void AdvanceIdleThunk(CActor& a, float dt) { Enemy(a).AdvanceIdleMode(dt); }
void ExitIdleThunk(CActor& a) { Enemy(a).ExitIdleMode(); }
void SetupMoveThunk(CActor& a) { Enemy(a).SetupMoveMode(); }
void AdvanceMoveThunk(CActor& a, float dt) { Enemy(a).AdvanceMoveMode(dt); }
void ExitMoveThunk(CActor& a) { Enemy(a).ExitMoveMode(); }
void SetupDeathThunk(CActor& a) { Enemy(a).SetupDeathMode(); }
void AdvanceDeathThunk(CActor& a, float dt) { Enemy(a).AdvanceDeathMode(dt); }
void ExitDeathThunk(CActor& a) { Enemy(a).ExitDeathMode(); }
void SetupRotateThunk(CActor& a) { Enemy(a).SetupRotateMode(); }
void AdvanceRotateThunk(CActor& a, float dt) { Enemy(a).AdvanceRotateMode(dt); }
void ExitRotateThunk(CActor& a) { Enemy(a).ExitRotateMode(); }
void SetupLimboThunk(CActor& a) { Enemy(a).SetupLimboMode(); }
void AdvanceLimboThunk(CActor& a, float dt) { Enemy(a).AdvanceLimboMode(dt); }
void ExitLimboThunk(CActor& a) { Enemy(a).ExitLimboMode(); }
void SetupSitThunk(CActor& a) { Enemy(a).SetupSitMode(); }
void AdvanceSitThunk(CActor& a, float dt) { Enemy(a).AdvanceSitMode(dt); }
void ExitSitThunk(CActor& a) { Enemy(a).ExitSitMode(); }
void SetupDoNothingThunk(CActor& a) { Enemy(a).SetupDoNothingState(); }
void AdvanceDoNothingThunk(CActor& a, float dt) { Enemy(a).AdvanceDoNothingState(dt); }
void ExitDoNothingThunk(CActor& a) { Enemy(a).ExitDoNothingState(); }
void SetupGotoThunk(CActor& a) { Enemy(a).SetupGotoState(); }
void AdvanceGotoThunk(CActor& a, float dt) { Enemy(a).AdvanceGotoState(dt); }
void ExitGotoThunk(CActor& a) { Enemy(a).ExitGotoState(); }
void SetupFollowPathThunk(CActor& a) { Enemy(a).SetupFollowPathState(); }
void AdvanceFollowPathThunk(CActor& a, float dt) { Enemy(a).AdvanceFollowPathState(dt); }
void ExitFollowPathThunk(CActor& a) { Enemy(a).ExitFollowPathState(); }

// The goto and follow-path states share this list: pathfinding comes first, then the choice of
// task. The null ends it.
const ModeTaskFunction EnemyPathfindTasks[] = {&CBaseAI::TaskPathfind, &CBaseEnemyAI::TaskSelectTask, nullptr};
} // namespace

#define IDLE_ROW(id, name, priority)                                                                                   \
    {                                                                                                                  \
        id, name, &SetupIdleThunk, &AdvanceIdleThunk, &ExitIdleThunk, priority, 0, nullptr                             \
    }
// Limbo carries the death flag as well as the death mode, so IsInDeathMode is true in both and
// SelectDeathMode does not pull an enemy out of limbo. The twelve special modes behave as idles
// and differ only in id and name. The all-null row ends the table.
const CActorModeInfo CBaseEnemyAI::m_ModeTable[] = {
    IDLE_ROW(MODE_IDLE, "Idle", 100),
    IDLE_ROW(MODE_IDLE_ALTERNATE, "IdleAlternate", 110),
    {MODE_ROTATE_LEFT, "RotateLeft", &SetupRotateThunk, &AdvanceRotateThunk, &ExitRotateThunk, 200, MODE_FLAG_ROTATION,
     nullptr},
    {MODE_ROTATE_RIGHT, "RotateRight", &SetupRotateThunk, &AdvanceRotateThunk, &ExitRotateThunk, 200,
     MODE_FLAG_ROTATION, nullptr},
    {MODE_WALK, "Walk", &SetupMoveThunk, &AdvanceMoveThunk, &ExitMoveThunk, 100, MODE_FLAG_MOVEMENT, nullptr},
    {MODE_RUN, "Run", &SetupMoveThunk, &AdvanceMoveThunk, &ExitMoveThunk, 100, MODE_FLAG_MOVEMENT, nullptr},
    {MODE_DEATH, "Death", &SetupDeathThunk, &AdvanceDeathThunk, &ExitDeathThunk, 1100, MODE_FLAG_DEATH, nullptr},
    {MODE_SIT, "Sit", &SetupSitThunk, &AdvanceSitThunk, &ExitSitThunk, 300, 0, nullptr},
    IDLE_ROW(MODE_SPECIAL1 + 0, "Special1", 100),
    IDLE_ROW(MODE_SPECIAL1 + 1, "Special2", 100),
    IDLE_ROW(MODE_SPECIAL1 + 2, "Special3", 100),
    IDLE_ROW(MODE_SPECIAL1 + 3, "Special4", 100),
    IDLE_ROW(MODE_SPECIAL1 + 4, "Special5", 100),
    IDLE_ROW(MODE_SPECIAL1 + 5, "Special6", 100),
    IDLE_ROW(MODE_SPECIAL1 + 6, "Special7", 100),
    IDLE_ROW(MODE_SPECIAL1 + 7, "Special8", 100),
    IDLE_ROW(MODE_SPECIAL1 + 8, "Special9", 100),
    IDLE_ROW(MODE_SPECIAL1 + 9, "Special10", 100),
    IDLE_ROW(MODE_SPECIAL1 + 10, "Special11", 100),
    IDLE_ROW(MODE_SPECIAL1 + 11, "Special12", 100),
    {MODE_LIMBO, "Limbo", &SetupLimboThunk, &AdvanceLimboThunk, &ExitLimboThunk, 1900, MODE_FLAG_DEATH, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
#undef IDLE_ROW
const CActorModeHierarchy CBaseEnemyAI::m_ModeHierarchy{m_ModeTable, nullptr};

// All three states carry the flag that keeps a newly noticed threat from interrupting them. Doing
// nothing needs no path and so has no task list.
const CActorModeInfo CBaseEnemyAI::m_StateTable[] = {
    {STATE_DO_NOTHING, "DoNothing", &SetupDoNothingThunk, &AdvanceDoNothingThunk, &ExitDoNothingThunk, 0,
     STATE_FLAG_UNINTERRUPTED, nullptr},
    {STATE_GOTO, "Goto", &SetupGotoThunk, &AdvanceGotoThunk, &ExitGotoThunk, 0, STATE_FLAG_UNINTERRUPTED,
     EnemyPathfindTasks},
    {STATE_FOLLOW_PATH, "FollowPath", &SetupFollowPathThunk, &AdvanceFollowPathThunk, &ExitFollowPathThunk, 0,
     STATE_FLAG_UNINTERRUPTED, EnemyPathfindTasks},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CBaseEnemyAI::m_StateHierarchy{m_StateTable, nullptr};

// ---- Construction ----------------------------------------------------------------

CBaseEnemyAI::CBaseEnemyAI() { Init(); }

CBaseEnemyAI::~CBaseEnemyAI() {}

void CBaseEnemyAI::Init()
{
    AddPhysics();
    AddFloatingPhysics();
    AddPublicSetting(SETTING_KEEP_INITIAL | SETTING_SHADOW);
    // The timer counts up because IsDeathFading compares the time elapsed since death with the
    // fade delay.
    m_DeathTimer.SetType(CAITimer::COUNT_UP);
    AddAITimer(&m_DeathTimer);
    ResetStuckMovementCheck();
    // Slots are handed out in turn from a counter shared by all enemies: the first gets 0, the
    // fifth 4, the sixth 0 again. This keeps enemies made together from all doing their infrequent
    // update on the same frame.
    m_InfrequentSlot        = m_InfrequentUpdateCount;
    m_InfrequentUpdateCount = u8((m_InfrequentUpdateCount + 1) % INFREQUENT_SLOTS);
}

// ---- Tables -------------------------------------------------------------------------

bool CBaseEnemyAI::ParseProperty(CTextFileParser& parser)
{
    // The table is tried first, then the three sound tags, which need parsing of their own, and
    // last the base class.
    if (parser.GetProperty(this, MemberProperties))
        return true;
    CSoundInfo* sound = nullptr;
    if (parser == "LDSd")
        sound = &m_LightDamageSound;
    else if (parser == "MDSd")
        sound = &m_MediumDamageSound;
    else if (parser == "HDSd")
        sound = &m_HeavyDamageSound;
    if (sound)
    {
        x_std::string text;
        if (parser.Get(&text))
            sound->Parse(text.c_str());
        // The tag is claimed even when no text could be read, so the base class does not see it;
        // the sound then keeps its earlier value.
        return true;
    }
    return CBaseAI::ParseProperty(parser);
}

// ---- Life cycle -----------------------------------------------------------------------

vector3 CBaseEnemyAI::ReferencePoint() const
{
    // The offset grows with the actor's scale: at height 10 with an offset of 1 and a vertical
    // scale of 2, the point lies at 12.
    return vector3(m_Position.x, m_Position.y + m_RenderOffset * m_Scale.y, m_Position.z);
}

void CBaseEnemyAI::Setup()
{
    CBaseAI::Setup();
    m_AlertLevel         = m_InitialAlertLevel;
    m_PreviousAlertLevel = 0;
    // A mode named in the level text wins; idle is used only when no name was given.
    if (!m_InitialMode.empty())
        SetMode(m_InitialMode.c_str());
    else
        SetMode(MODE_IDLE);
    m_HomePosition = ReferencePoint();
    if (CGroundInfo* ground = CGroundInfo::AddGroundInfo(*this))
    {
        ground->m_Tracking = 1;
        ground->SetGroundTypes(GROUND_KINDS, GROUND_EXCLUDED);
        ground->m_MinimumNormalHeight = EnemyGroundSlopeLimit;
    }
    m_ArrivalDistance = 1.0f;
}

void CBaseEnemyAI::EnterInitialState()
{
    // The named state is looked up in the current table. The fallback is checked with StateInfo
    // first, because a derived class may supply a table that has no such state.
    if (!m_InitialState.empty())
        SetState(m_InitialState.c_str());
    else if (StateInfo(STATE_DO_NOTHING))
        SetState(STATE_DO_NOTHING);
}

void CBaseEnemyAI::HandleAllResourcesLoaded(CGeometry* geometry)
{
    CBaseAI::HandleAllResourcesLoaded(geometry);
    // Home is taken again, replacing the point stored by Setup, so that a position or render
    // offset changed in between is counted. The state is entered afterwards and can rely on it.
    m_HomePosition = ReferencePoint();
    EnterInitialState();
}

void CBaseEnemyAI::Begin()
{
    CBaseAI::Begin();
    m_HeldAsHostage  = 0;
    // The stepper is set up only for a positive step height. One that already exists is reused, so
    // a second Begin updates its values and does not add another.
    const float step = ChannelValue(*this, ActorChannels::CHANNEL_STEP_HEIGHT);
    if (step > 0.0f)
    {
        CGroundStepper* stepper = CGroundStepper::Find(*this);
        if (!stepper)
            stepper = CGroundStepper::AddStepper(*this);
        if (stepper)
        {
            stepper->SetStep(step);
            stepper->m_StepMargin = ChannelValue(*this, ActorChannels::CHANNEL_STEP_MARGIN);
        }
    }
    // Naming the base class skips the virtual override. The enemy starts with its destination at
    // its own reference point, so it has nowhere to go until something sets a target.
    CBaseAI::SetDestinationPosition(ReferencePoint());
    m_StuckCheckPosition = m_Position;
    m_LeashRegion        = nullptr;
    if (!m_LeashedToRegion)
        return;
    // Among overlapping regions the smallest one wins, judged by the radius of its collision
    // sphere: with radii 20 and 5 the enemy is leashed to the second. On a tie the first one found
    // stays.
    CRegion* best = nullptr;
    if (m_pLevel)
    {
        CQuickVectorN<CRegion*, CActorRegions::MAX_REGIONS> regions;
        m_pLevel->FindRegions(regions, m_Position, nullptr, this);
        for (CRegion* region : regions)
        {
            // Only regions with collision geometry can hold a leash.
            if (!region || !region->m_pCollisionGeometry)
                continue;
            if (!best ||
                region->m_pCollisionGeometry->m_LocalSphere.Radius < best->m_pCollisionGeometry->m_LocalSphere.Radius)
                best = region;
        }
    }
    if (best)
        m_LeashRegion = best;
    else
        GameServices::LogWarning("Creature %s leashed to region but was not in a region", m_DebugName.c_str());
}

void CBaseEnemyAI::Update(float dt)
{
    CGroundStepper* stepper = CGroundStepper::Find(*this);
    CGroundInfo*    ground  = CGroundInfo::Find(*this);
    // Stepping is allowed only while there is ground underfoot and the enemy is not held as a
    // hostage. It is decided anew each update, before anything moves.
    if (stepper && ground)
        stepper->m_Stepping = (ground->m_HasGround && !m_HeldAsHostage) ? 1 : 0;
    UpdateOnGround();
    UpdateDamageLogic(dt);
    // This counts updates, not seconds, so the quiet time between damage sounds depends on the
    // frame rate.
    if (m_DamageSoundCooldown > 0)
        --m_DamageSoundCooldown;
    if (m_GroundTilt)
        ApplyGroundTilt();
    if (ShouldDoInfrequentUpdate())
        DoInfrequentUpdate(dt);
    if (NavData())
        UpdateClosestNode();
    UpdateDestinationPosition();
    CBaseAI::Update(dt);
    // The check needs some distance to measure, so it runs about every tenth of a second instead
    // of every frame. The timer goes back to zero, dropping any overshoot.
    m_StuckCheckTimer += dt;
    if (m_StuckCheckTimer > EnemyStuckCheckInterval)
    {
        UpdateStuckMovementCheck();
        m_StuckCheckTimer = 0.0f;
    }
    // Cleared last, so that contacts noted since the previous update stay readable through the
    // whole of this one, the stuck check included.
    m_BlockedThisFrame  = 0;
    m_BumpedAIThisFrame = 0;
}

void CBaseEnemyAI::Render()
{
    const CCorvaneLevel* level = dynamic_cast<const CCorvaneLevel*>(m_pLevel);
    // The answer is kept in a local so that switching on and switching off stay paired. The lights
    // belong to the level, and leaving them on would affect whatever is drawn next.
    const bool           lit   = level && level->KeyLightLit();
    if (lit)
        UpdateLights(1);
    CBaseAI::Render();
    if (lit)
        UpdateLights(0);
}

void CBaseEnemyAI::Reset()
{
    CBaseAI::Reset();
    if (CActorSounds* sounds = EnemySounds(*this))
        sounds->m_Sounds.StopAndFreeAllSounds();
    // Undoes the collision changes made by SetupDeathMode, and does nothing for an enemy that has
    // not died. It also marks the saved values as empty, so that the next death saves afresh.
    RestoreSavedCollision();
    m_Invulnerable = 0;
    if (!m_InitialMode.empty())
        SetMode(m_InitialMode.c_str());
    else
        SetMode(MODE_IDLE);
    EnterInitialState();
    if (m_pPathFollower)
        m_pPathFollower->Restart();
    // Written directly and not through SetAlertLevel, so a reset raises no alert cause and sends
    // no alert message.
    m_AlertLevel         = m_InitialAlertLevel;
    m_PreviousAlertLevel = 0;
    m_PathPointReached   = 0;
    m_PathFollowMode     = 0;
    m_pGotoObject        = nullptr;
    if (CActorHealth* health = CActorHealth::Find(*this))
        health->SetHealth(health->m_MaxHealth, 1, 0);
    if (CFloatingPhysics* floating = AddFloatingPhysics())
        floating->m_Values[5] = 1.0f;
    // Lets the critical damage logic be chosen once more in the enemy's next life.
    m_CriticalLogicChosen = 0;
    EndFollowingParticles(nullptr);
    SetAlpha(1.0f);
    SetAccessoryAlpha(1.0f);
    ResetStuckMovementCheck();
    m_GroupAction     = 0;
    m_pSeat           = nullptr;
    m_SeatHotPoint    = -1;
    m_OwnSeatHotPoint = -1;
}

int CBaseEnemyAI::HandleMessage(CActor* from, int message, const void* a, const void* b)
{
    return CActor::HandleMessage(from, message, a, b);
}

bool CBaseEnemyAI::HandleCollisionFromActor(CActor& mover, const CCollision& c)
{
    return CActor::HandleCollisionFromActor(mover, c);
}

void CBaseEnemyAI::HandleEndOfAnimation()
{
    // Read before the base call, which may change the mode; the tests below are about the mode
    // whose animation just ended.
    const int mode = m_pMode ? m_pMode->m_CurrentId : 0;
    CBaseAI::HandleEndOfAnimation();
    if (mode == MODE_IDLE_ALTERNATE)
    {
        // The alternate idle plays once and falls back to the plain idle. Idle and sitting instead
        // pick an animation again each time one ends, which keeps them going.
        SetMode(MODE_IDLE);
        Idle();
    }
    else if (mode == MODE_IDLE || mode == MODE_SIT)
        PlayAnyModeAnimation();
}
void CBaseEnemyAI::HandleHey(CActor& from, CActor* other, const char*, float)
{
    // When another actor is named, only that actor counts, and the sender is ignored even if it is
    // itself a marker or a group controller.
    if (other)
    {
        if (EnemyTypeNameIs(*other, "AIMarker"))
            SetAIMarker(other);
        return;
    }
    if (EnemyTypeNameIs(from, "AIMarker"))
        SetAIMarker(&from);
    if (CAIGroupController* controller = const_cast<CAIGroupController*>(ActorAs<CAIGroupController>(&from)))
    {
        // The link is made on both sides: the controller gets this enemy as a member, and the
        // enemy keeps the controller for its later action requests.
        controller->AddToController(this);
        SetGroupController(controller);
    }
}
void CBaseEnemyAI::GetAnimationTransitionInfo(int fromMode, int toMode, CMesh::eBlendType& blend, float& blendTime,
                                              unsigned int& flags) const
{
    CBaseAI::GetAnimationTransitionInfo(fromMode, toMode, blend, blendTime, flags);
    // The default only fills in where the base class chose no blend at all, so a transition with a
    // blend of its own keeps its type and time.
    if (blend == CMesh::BLEND_NONE)
    {
        blend     = CMesh::BLEND_LINEAR;
        blendTime = m_DefaultBlendTime;
    }
}
void CBaseEnemyAI::HandleForceEvent(int kind, CActor* source, const vector3& f)
{
    if (m_IgnoresForceEvents)
        return;
    CBaseAI::HandleForceEvent(kind, source, f);
}

char* CBaseEnemyAI::Summarize(char* buffer, int size, int compact) const
{
    char* p = CBaseAI::Summarize(buffer, size, compact);
    // The base class has already written its part, and p marks where it stopped. With no usable
    // buffer or no current state, nothing is added.
    if (!buffer || size <= 0 || !*StateName())
        return p;
    return SummaryAppend(p, buffer + size, "S:%s  CN:%d  DN:%d\n%s", StateName(), EnemyNodeNumber(m_pClosestNode),
                         EnemyNodeNumber(m_pDestinationNode), m_DebugSummary.c_str());
}

void CBaseEnemyAI::SetAIMarker(const CActor* marker)
{
    // The name is checked before the cast, and only a marker of the goto type becomes a goto
    // target. Null and every other marker go to the base class.
    const CAIMarker* goal = marker && EnemyTypeNameIs(*marker, "AIMarker") ? ActorAs<CAIMarker>(marker) : nullptr;
    if (goal && goal->m_MarkerType == CAIMarker::TYPE_GOTO)
        SetGotoTarget(goal);
    else
        CBaseAI::SetAIMarker(marker);
}

// ---- For the layers above and the link events -----------------------------------------

void CBaseEnemyAI::SetPathFollowMode(const char* modeName)
{
    if (!modeName)
        return;
    if (const CActorModeInfo* row = ModeInfo(modeName))
        m_PathFollowMode = row->m_Id;
}

void CBaseEnemyAI::SetSittingObject(CActor* seat, s8 hotPoint)
{
    m_pSeat        = seat;
    m_SeatHotPoint = hotPoint;
}

void CBaseEnemyAI::SetGroupController(CAIGroupController* controller) { m_GroupController = controller; }

CAIGroupController* CBaseEnemyAI::GroupController() const
{
    // The controller is held as a plain actor pointer, so its type is checked on each call. The
    // result is null when there is none, and callers have to test for it.
    return const_cast<CAIGroupController*>(ActorAs<CAIGroupController>(m_GroupController.get()));
}

bool CBaseEnemyAI::RequestGroupAction(eGroupAction action)
{
    // A refusal by the controller leaves the current action as it was. An enemy without a
    // controller needs no permission and takes the action at once.
    if (CAIGroupController* controller = GroupController())
        if (!controller->RequestAnAction(CAIGroupController::eGroupAction(action)))
            return false;
    m_GroupAction = action;
    return true;
}

void CBaseEnemyAI::SetAlertLevel(eAlertLevel level)
{
    // Both levels are stored before the cause and the message go out, so whoever reacts can
    // compare old with new. Setting the same level again still notifies, with both values then
    // equal.
    m_PreviousAlertLevel = m_AlertLevel;
    m_AlertLevel         = level;
    HandleCause(CAUSE_ALERT_CHANGE, this, nullptr);
    SendMessageTo(this, MESSAGE_ALERT, nullptr, nullptr);
}

bool CBaseEnemyAI::IsInMovementMode() const
{
    // The test is on the row's flag and not on mode ids, so a movement mode added by a derived
    // class counts too. Before any mode has been set the answer is false.
    return m_pMode && m_pMode->m_pCurrentRow && (m_pMode->m_pCurrentRow->m_Flags & MODE_FLAG_MOVEMENT);
}
bool CBaseEnemyAI::IsInRotationMode() const
{
    return m_pMode && m_pMode->m_pCurrentRow && (m_pMode->m_pCurrentRow->m_Flags & MODE_FLAG_ROTATION);
}
bool CBaseEnemyAI::IsInDeathMode() const
{
    return m_pMode && m_pMode->m_pCurrentRow && (m_pMode->m_pCurrentRow->m_Flags & MODE_FLAG_DEATH);
}

void CBaseEnemyAI::UpdateLights(int on)
{
    CCorvaneLevel* level = dynamic_cast<CCorvaneLevel*>(m_pLevel);
    if (!level)
        return;
    if (!on)
    {
        level->SwitchOffKeyAndRimLights();
        return;
    }
    // The positions are offsets in the camera's space, so the lights move with the view. Without a
    // default camera they are left as they are.
    if (const CCamera* camera = level->DefaultCamera())
        level->PlaceKeyAndRimLights(camera->WorldPosition(level->m_KeyLightOffset),
                                    camera->WorldPosition(level->m_RimLightOffset));
}

bool CBaseEnemyAI::ShouldDoInfrequentUpdate() const
{
    const u32 frame = g_Game ? g_Game->m_FrameCount : 0;
    // With five slots, frame 12 serves slot 2, as 12 % 5 is 2. Without a game object the frame
    // counts as 0, so only enemies in slot 0 pass.
    return m_InfrequentSlot == frame % INFREQUENT_SLOTS;
}

int CBaseEnemyAI::PathFollowDirection() const { return m_pPathFollower ? m_pPathFollower->m_Forward : 0; }

// Does nothing at this level. Reset calls it, so a derived class that has accessories can override
// it to make them visible again.
void CBaseEnemyAI::SetAccessoryAlpha(float) const {}

// ---- Falling out of the world ----------------------------------------------------------------

void CBaseEnemyAI::DoInfrequentUpdate(float)
{
    vector3 lower, upper;
    if (!m_pLevel || !m_pLevel->GetWorldLimits(lower, upper))
        return;
    // With the world's lower edge at -50, the enemy is lost once it is below -150.
    if (m_Position.y < lower.y - EnemyFallBelowLimit)
    {
        // Death is handled before limbo so that a fall still brings the death handling and its
        // spawned actors. The check keeps an enemy that is already dead from going through this
        // twice.
        if (!IsDead())
            HandleDeath();
        SetMode(MODE_LIMBO);
    }
}

// ---- Damage and death -----------------------------------------------------------------------

void CBaseEnemyAI::HandleDamage(CDamageInfo& info, int raiseCauses)
{
    // The hit is still passed on with an amount of zero, so the base class's other handling of
    // damage goes ahead.
    if (m_Invulnerable)
        info.m_Amount = 0.0f;
    m_Flags |= 0x2;
    CBaseAI::HandleDamage(info, raiseCauses);
    // Tested after the base call, which has to take the damage off before the health can be
    // judged. It applies only with violence on and for enemies set to burst.
    if (EnemyViolenceOn() && Health() <= 0.0f && m_GibOnDeath)
    {
        LeaveAllRegions();
        if (!m_GibParticle.empty())
            SpawnParticle(m_GibParticle.c_str(), PARTICLE_INDEPENDENT, 0, 0, 0, 0, vector3(0.0f, 0.0f, 0.0f),
                          radian3(0.0f, 0.0f, 0.0f), -1, 0);
        if (m_ResetWhenDead)
        {
            Reset();
            // Reset has just refilled the health and restored the starting mode, so the rest of
            // this method must not treat the old hit as damage to the new life.
            return;
        }
        SetMode(MODE_LIMBO);
    }
    if (!IsDead())
    {
        // At most one damage sound starts per quiet period of 30 updates; hits in between are
        // silent but still add to the accumulator.
        if (m_DamageSoundCooldown == 0)
        {
            // The upper bounds are inclusive: 2 is light, 2.5 and 10 are medium, and 10.5 is
            // heavy.
            const CSoundInfo& sound = info.m_Amount <= 2.0f    ? m_LightDamageSound
                                      : info.m_Amount <= 10.0f ? m_MediumDamageSound
                                                               : m_HeavyDamageSound;
            PlayDamageSound(sound);
            m_DamageSoundCooldown = SOUND_QUIET_FRAMES;
        }
        IncreaseDamageAccumulator(info.m_Amount);
    }
    EvaluateDamageMotivators();
}

void CBaseEnemyAI::PlayDamageSound(const CSoundInfo& sound)
{
    if (sound.m_SoundId == -1)
        return;
    CActorSounds* sounds = CActorSounds::AddSounds(*this);
    if (!sounds)
        return;
    // A copy is placed in the world, so the enemy's stored sound keeps its settings for the next
    // hit. An id of -1 means that no sound was set, and such a sound never gets this far.
    CSoundInfo placed = sound;
    placed.SetPosition(m_Position);
    sounds->LoadSound(placed, 0);
    sounds->m_Sounds.PlayASound(placed, m_pLevel);
    m_LastDamageSound = sound.m_SoundId;
}

void CBaseEnemyAI::HandleDeath()
{
    // The choice of mode is a virtual step, so a derived class can pick another death without
    // repeating the spawning and the base call that follow.
    SelectDeathMode();
    SpawnActorsOnDeath();
    CBaseAI::HandleDeath();
}

void CBaseEnemyAI::UpdateDamageLogic(float dt)
{
    if (m_DamageAccumulatorLimit < 0.0f)
        return;
    // Five points drain away each second, never below zero: 12 points of damage are down to 7 a
    // second later. A negative limit, which is the default, turns the whole accumulator off.
    m_DamageAccumulator -= EnemyAccumulatorDrain * dt;
    if (m_DamageAccumulator < 0.0f)
        m_DamageAccumulator = 0.0f;
}

void CBaseEnemyAI::IncreaseDamageAccumulator(float amount)
{
    if (m_DamageAccumulatorLimit < 0.0f)
        return;
    m_DamageAccumulator += amount;
    if (m_DamageAccumulator >= m_DamageAccumulatorLimit)
        m_DamageAccumulator = 0.0f;
}

void CBaseEnemyAI::SpawnActorsOnDeath()
{
    if (!m_pLevel)
        return;
    for (int i = 0; i < SPAWN_SLOTS; i++)
    {
        const SpawnActorData& slot = m_SpawnActors[i];
        if (slot.m_TypeName.empty())
            continue;
        // Each slot draws for itself, so one death can spawn several actors or none. A chance of
        // 25 passes on a draw of 25 or less; 0 never passes and 100 always does.
        const int draw = x_irand(1, 100);
        if (slot.m_Chance < draw)
            continue;
        // Each slot starts 0.2 higher than the one before, so the fifth is 0.8 above the enemy.
        // This keeps actors spawned together from starting at the same point.
        const vector3 at = m_Position + vector3(0.0f, 0.2f * float(i), 0.0f);
        CActor*       spawned =
            m_pLevel->SpawnActor(CActorTrackingId::TrackingId(*this), slot.m_TypeName.c_str(), at, nullptr);
        // A type that cannot be made is skipped.
        if (!spawned)
            continue;
        spawned->m_DebugName = "enemy-spawned actor";
        // Covers 0 to 6.285 radians, a full turn, in thousandths. Sine and cosine of the same
        // angle give a horizontal speed equal to the slot's own in any direction, while the upward
        // speed is fixed at 2.
        const float angle    = 0.001f * float(x_irand(0, 6285));
        spawned->AddPhysics();
        if (spawned->m_pPhysics)
            spawned->m_pPhysics->m_Velocity = vector3(slot.m_Speed * x_sin(angle), 2.0f, slot.m_Speed * x_cos(angle));
    }
}

bool CBaseEnemyAI::IsDeathFading() const
{
    // With the default delay of 5, this turns true once more than five seconds have passed since
    // SetupDeathMode started the timer.
    return IsDead() && m_DeathTimer.m_State == CAITimer::RUNNING &&
           m_DeathTimer.TimeElapsed() > float(m_DeathFadeDelay);
}

void CBaseEnemyAI::SelectDeathMode()
{
    if (!IsInDeathMode())
        SetMode(MODE_DEATH);
}

void CBaseEnemyAI::SelectCriticalDamageLogic()
{
    // Latched, so that further hits at low health do not choose again; Reset clears it.
    if (!m_CriticalLogicChosen)
        m_CriticalLogicChosen = 1;
}

void CBaseEnemyAI::EvaluateDamageMotivators()
{
    // Runs at the end of HandleDamage. With the default threshold of 0 it takes effect only once
    // the health is gone.
    if (Health() <= m_CriticalHealth)
        SelectCriticalDamageLogic();
}

void CBaseEnemyAI::SetupDeathMode()
{
    // Started as well as reset, so that the corpse can fade.
    m_DeathTimer.Reset();
    m_DeathTimer.Start();
    LeaveAllRegions();
    // Saved only while nothing is stored, with -1 as the empty mark. Entering death mode a second
    // time would otherwise store the corpse's values over the live ones, and Reset would bring
    // back an enemy that collides as a corpse.
    if (m_TypeFlags != 0 && m_SavedKindBits == -1)
    {
        m_SavedKindBits     = m_TypeFlags;
        m_SavedCollidesWith = s32(m_SolidMask | m_GhostMask);
        m_SavedThirdMask    = s32(m_IgnoreMask);
        m_SavedGravity      = m_pPhysics ? m_pPhysics->m_GravityEffect : 0.0f;
        m_SavedGroundTilt   = m_GroundTilt;
        m_SavedShadow       = (m_PublicSettings & SETTING_SHADOW) ? 1 : 0;
    }
    m_SolidMask  = CORPSE_COLLIDES_WITH;
    m_TypeFlags  = s32(CORPSE_KIND);
    // Turned on even for enemies that normally stay upright, so that the body lies along the
    // slope; the earlier setting is among the values saved above.
    m_GroundTilt = 1;
}

void CBaseEnemyAI::AdvanceDeathMode(float)
{
    HoldPosition();
    if (!m_AnimationFinished)
        return;
    RemovePublicSetting(SETTING_SHADOW);
    // The time runs from entering the mode, so the animation is part of the eight seconds. A
    // longer animation is still waited for, as are link events not yet delivered.
    if (!m_pMode || m_pMode->m_TimeInMode <= EnemyCorpseTime || EnemyLinksPending(*this))
        return;
    // The setting also marks that the corpse is already frozen, so the steps below run only once.
    if (m_PublicSettings & SETTING_NEVER_UPDATES)
        return;
    UnlinkAccessories();
    SetCollides(false);
    SetGravityEffect(0.0f);
    AddPublicSetting(SETTING_NEVER_UPDATES);
    SetNormalDrawDistance(25.0f);
    SetMaxDrawDistance(35.0f);
}

void CBaseEnemyAI::SetupLimboMode()
{
    // The enemy vanishes from view and from collision at once but still exists, so
    // AdvanceLimboMode can wait for its links before ending it.
    SetRendered(0);
    SetCollides(false);
    SetGravityEffect(0.0f);
    if (CActorSounds* sounds = EnemySounds(*this))
        sounds->m_Sounds.StopAndFreeAllSounds();
}

void CBaseEnemyAI::AdvanceLimboMode(float)
{
    if (!EnemyLinksPending(*this) && !HasEnded())
        End();
}

void CBaseEnemyAI::LeaveAllRegions()
{
    auto* regions = static_cast<CActorRegions*>(FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorRegions::m_Id));
    if (!regions)
        return;
    for (size_t i = 0; i < regions->m_Regions.size(); i++)
        if (CRegion* r = regions->m_Regions.Actor(i))
        {
            // Both sides are told, the enemy and the region. The list is emptied only after the
            // loop, so the indexes hold while it runs, and a later call finds nothing left to
            // leave.
            HandleExitFromRegion(*r);
            r->HandleExitByActor(*this);
        }
    regions->m_Regions.clear();
}

void CBaseEnemyAI::RestoreSavedCollision()
{
    if (m_SavedKindBits == -1)
        return;
    m_TypeFlags  = m_SavedKindBits;
    m_SolidMask  = u32(m_SavedCollidesWith);
    m_IgnoreMask = u32(m_SavedThirdMask);
    // Gravity has its own empty mark of -1, so a saved value of 0 is still restored.
    if (m_SavedGravity >= 0.0f)
        SetGravityEffect(m_SavedGravity);
    if (m_SavedShadow)
        AddPublicSetting(SETTING_SHADOW);
    m_GroundTilt        = m_SavedGroundTilt;
    m_SavedKindBits     = -1;
    m_SavedCollidesWith = -1;
    m_SavedThirdMask    = -1;
    m_SavedGravity      = -1.0f;
    m_SavedGroundTilt   = 0;
    m_SavedShadow       = 0;
}

// ---- Seating ---------------------------------------------------------------------------------

void CBaseEnemyAI::SetupSitMode()
{
    if (m_OwnSeatHotPoint != -1)
        return;
    const CActorTypeInfo* type = ActorTypeInfo();
    // Stays -1 when the type or the hot point is missing, and AdvanceSitMode then leaves the enemy
    // where it is.
    m_OwnSeatHotPoint          = s8(type ? type->FindHotPointIndex("SittingPoint") : -1);
    SetGravityEffect(0.0f);
}

void CBaseEnemyAI::AdvanceSitMode(float)
{
    HoldPosition();
    const CActor* seat = m_pSeat.get();
    if (!seat || m_SeatHotPoint < 0 || m_OwnSeatHotPoint < 0)
        return;
    matrix4 seatPoint, ownPoint;
    seat->GetHotPoint(m_SeatHotPoint, seatPoint);
    GetHotPoint(m_OwnSeatHotPoint, ownPoint);
    const vector3 origin(0.0f, 0.0f, 0.0f);
    const vector3 own = ownPoint.TransformPoint(origin);
    // Moves the enemy so that its own sitting point lands on the seat's. With the seat point at
    // height 1 and its own point 0.5 above its position, it is placed at height 0.5.
    SetPosition(seatPoint.TransformPoint(origin) - (own - m_Position));
    SetRotation(quaternion(seatPoint));
}
