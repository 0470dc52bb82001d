/*
 * Runs one fighter of a boxing match, steered by a player or by its own decisions. A state handler
 * or a player action asks for a mode; the mode table then routes setup, advance and exit to shared
 * handlers that brake, pull or chain the boxer, and HandleEndOfAnimation picks the mode that
 * follows. The two boxers act on each other directly: a grab, counter or hit in one sets modes,
 * yaws and flags in the other, so a change on one side may need its match on the other. HandleHey
 * has to pair them first, as attacks, grabs and the AI's decisions do nothing without an opponent.
 */
#include "enemies/BoxerAI.h"

#include "actors/ActorBehaviour.h"
#include "actors/DamageInfo.h"
#include "actors/engine/Microphone.h"
#include "ai/AIBoneOverride.h"
#include "base/x_random.h"
#include "cameras/Camera.h"
#include "collision/BasicPhysics.h"
#include "data/TextFileParser.h"
#include "enemies/BoxingHUD.h"
#include "game/level/Level.h"
#include "player/BoxingCamera.h"
#include "render/MaterialManager.h"
#include "render/ShadowManager.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"
#include "world/Light.h"

#include <cmath>
#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// A row stores a raw byte offset into CBoxerAI, so the type written in it has to agree with the
// field's declared type. Taking offsetof in a class that is not standard-layout is what the
// disabled warning is about.
#define ROW(tag, type, field)                                                                                          \
    {                                                                                                                  \
        tag, CProperty::type, int(offsetof(CBoxerAI, field)), nullptr                                                  \
    }
// Ties the tags of the text files to the tuning fields. TSpd has a converter because it is given
// in degrees and kept in radians: 180 becomes about 3.14. The row with the null tag ends the table
// and must stay last.
const CProperty CBoxerAI::MemberProperties[] = {
    ROW("Play", TYPE_BOOL, m_PlayerControlled),
    ROW("IBCh", TYPE_U8, m_BlockChance),
    ROW("ABCh", TYPE_U8, m_AttackBlockChance),
    ROW("MnBT", TYPE_FLOAT, m_BlockTimeMin),
    ROW("MxBT", TYPE_FLOAT, m_BlockTimeMax),
    ROW("Comb", TYPE_U8, m_ComboChance),
    ROW("Coun", TYPE_U8, m_CounterChance),
    ROW("MnIA", TYPE_FLOAT, m_InitialAttackMin),
    ROW("MxIA", TYPE_FLOAT, m_InitialAttackMax),
    ROW("MnFU", TYPE_FLOAT, m_FollowUpMin),
    ROW("MxFU", TYPE_FLOAT, m_FollowUpMax),
    ROW("KBVl", TYPE_FLOAT, m_KnockBackVelocity),
    ROW("MvDl", TYPE_FLOAT, m_MoveDelay),
    {"TSpd", CProperty::TYPE_FLOAT, int(offsetof(CBoxerAI, m_TurnSpeed)), &g_PropertyDegreesToRadians},
    ROW("MnBF", TYPE_FLOAT, m_BreakFreeMin),
    ROW("MxBF", TYPE_FLOAT, m_BreakFreeMax),
    ROW("GRFr", TYPE_U8, m_GrabRecoveryFrames),
    ROW("GICh", TYPE_U8, m_GrabChance),
    ROW("MnGA", TYPE_FLOAT, m_GrabDelayMin),
    ROW("MxGA", TYPE_FLOAT, m_GrabDelayMax),
    ROW("HlTx", TYPE_STRING, m_HealthTexture),
    ROW("HlRT", TYPE_STRING, m_HealthRedTexture),
    ROW("HlMn", TYPE_FLOAT, m_HealthRangeMin),
    ROW("HlMx", TYPE_FLOAT, m_HealthRangeMax),
    {nullptr, 0, 0, nullptr},
};
#undef ROW
#pragma GCC diagnostic pop

namespace
{
// An unchecked downcast, so the mode and state tables below may only be run on actors that really
// are CBoxerAI.
CBoxerAI& Boxer(CActor& a) { return static_cast<CBoxerAI&>(a); }

const float   BoxerHoldRate        = 0.3f;
const float   BoxerPunchChainTime  = 0.25f;
const float   BoxerWaitToGetUpTime = 1.0f;
const float   BoxerPullTime        = 0.1667f;
// This and the next value are shares of the remaining gap closed by each call of BoxerPull, not
// rates per second. At 0.2, five calls leave 0.8^5 of the gap, about a third.
const float   BoxerCounteredPull   = 0.2f;
const float   BoxerGrabbedPull     = 0.1f;
const float   BoxerGrabMissTime    = 0.134f;
const float   BoxerGrabbedLimit    = 2.5f;
const float   BoxerTauntBackOff    = 0.5f;
const float   BoxerFlinchAngle     = 0.261799f; // 15 degrees
const int     BoxerHeadBone        = 2;
// Where the victim is placed relative to the other boxer, before turning by yaw. Yaw 0 faces -z,
// so a z of -1.355 lies in front of that boxer and the small x shifts the victim sideways.
const vector3 vCOUNTEROFFSET(0.16f, 0.0f, -1.355f);
const vector3 vGRABOFFSET(0.11f, 0.0f, -1.355f);

// Chances are tested as roll <= chance, so a chance of 0 cannot pass and a chance of 100 cannot
// fail.
int BoxerRoll() { return x_irand(1, 100); }

// The offset turned about the vertical by yaw.
vector3 BoxerTurned(const vector3& offset, float yaw)
{
    // With a yaw of a quarter turn c is 0 and s is 1, so an offset of (0, 0, -1) becomes (-1, 0,
    // 0): what was ahead at yaw 0 is still ahead after the turn.
    const float c = std::cos(yaw), s = std::sin(yaw);
    return vector3(offset.x * c + offset.z * s, offset.y, offset.z * c - offset.x * s);
}

radian3 BoxerAngles(const CActor& a)
{
    radian3 r;
    a.GetRotations(&r);
    return r;
}

// Moves the boxer a share of the way to the target and its yaw a share of
// the way to the wanted yaw, taken within half a turn.
void BoxerPull(CBoxerAI& boxer, const vector3& target, float yaw, float share)
{
    boxer.SetPosition(boxer.m_Position + (target - boxer.m_Position) * share);
    radian3 r = BoxerAngles(boxer);
    // The difference is wrapped before it is scaled, so the turn takes the short way round. From
    // 350 to 10 degrees it is 20 rather than -340, and a share of 0.5 gives 360, which wraps to 0.
    r.yaw     = x_ModAngle(r.yaw + x_ModAngle2(yaw - r.yaw) * share);
    boxer.SetRotations(r);
}

// The yaw the camera looks along, in the actors' sense (0 faces -z).
float BoxerCameraYaw(const CCamera& camera)
{
    const vector3 d = camera.m_LookAtPoint - camera.m_Position;
    // Looking straight up or down leaves no horizontal direction to take an angle from, so the
    // camera's own yaw is used.
    if (d.x * d.x + d.z * d.z < 1e-12f)
        return BoxerAngles(camera).yaw;
    return x_ModAngle(std::atan2(-d.x, -d.z));
}
} // namespace

// The tables hold plain function pointers, so each member handler needs a static function like
// these to forward the actor to it. The names matter: BOXER_ROW builds them from the handler set's
// name plus Setup, Advance or Exit.
void CBoxerAI::IdleSetup(CActor& a) { Boxer(a).SetupIdleMode(); }
void CBoxerAI::IdleAdvance(CActor& a, float dt) { Boxer(a).AdvanceIdleMode(dt); }
void CBoxerAI::IdleExit(CActor& a) { Boxer(a).ExitIdleMode(); }
void CBoxerAI::MoveSetup(CActor& a) { Boxer(a).SetupMoveMode(); }
void CBoxerAI::MoveAdvance(CActor& a, float dt) { Boxer(a).AdvanceMoveMode(dt); }
void CBoxerAI::MoveExit(CActor& a) { Boxer(a).ExitMoveMode(); }
void CBoxerAI::AttackSetup(CActor& a) { Boxer(a).SetupAttackMode(); }
void CBoxerAI::AttackAdvance(CActor& a, float dt) { Boxer(a).AdvanceAttackMode(dt); }
void CBoxerAI::AttackExit(CActor& a) { Boxer(a).ExitAttackMode(); }
void CBoxerAI::ReactionSetup(CActor& a) { Boxer(a).SetupReactionMode(); }
void CBoxerAI::ReactionAdvance(CActor& a, float dt) { Boxer(a).AdvanceReactionMode(dt); }
void CBoxerAI::ReactionExit(CActor& a) { Boxer(a).ExitReactionMode(); }
void CBoxerAI::BlockSetup(CActor& a) { Boxer(a).SetupBlockMode(); }
void CBoxerAI::BlockAdvance(CActor& a, float dt) { Boxer(a).AdvanceBlockMode(dt); }
void CBoxerAI::BlockExit(CActor& a) { Boxer(a).ExitBlockMode(); }
void CBoxerAI::CounterSetup(CActor& a) { Boxer(a).SetupCounterMode(); }
void CBoxerAI::CounterAdvance(CActor& a, float dt) { Boxer(a).AdvanceCounterMode(dt); }
void CBoxerAI::CounterExit(CActor& a) { Boxer(a).ExitCounterMode(); }
void CBoxerAI::CounteredSetup(CActor& a) { Boxer(a).SetupCounteredMode(); }
void CBoxerAI::CounteredAdvance(CActor& a, float dt) { Boxer(a).AdvanceCounteredMode(dt); }
void CBoxerAI::CounteredExit(CActor& a) { Boxer(a).ExitCounteredMode(); }
void CBoxerAI::GrabSetup(CActor& a) { Boxer(a).SetupGrabMode(); }
void CBoxerAI::GrabAdvance(CActor& a, float dt) { Boxer(a).AdvanceGrabMode(dt); }
void CBoxerAI::GrabExit(CActor& a) { Boxer(a).ExitGrabMode(); }
void CBoxerAI::GrabbedSetup(CActor& a) { Boxer(a).SetupGrabbedMode(); }
void CBoxerAI::GrabbedAdvance(CActor& a, float dt) { Boxer(a).AdvanceGrabbedMode(dt); }
void CBoxerAI::GrabbedExit(CActor& a) { Boxer(a).ExitGrabbedMode(); }
void CBoxerAI::ControlledStateSetup(CActor& a) { Boxer(a).SetupControlledState(); }
void CBoxerAI::ControlledStateAdvance(CActor& a, float dt) { Boxer(a).AdvanceControlledState(dt); }
void CBoxerAI::ControlledStateExit(CActor& a) { Boxer(a).ExitControlledState(); }
void CBoxerAI::BoxerAIStateSetup(CActor& a) { Boxer(a).SetupBoxerAIState(); }
void CBoxerAI::BoxerAIStateAdvance(CActor& a, float dt) { Boxer(a).AdvanceBoxerAIState(dt); }
void CBoxerAI::BoxerAIStateExit(CActor& a) { Boxer(a).ExitBoxerAIState(); }
void CBoxerAI::TauntStateSetup(CActor& a) { Boxer(a).SetupTauntState(); }
void CBoxerAI::TauntStateAdvance(CActor& a, float dt) { Boxer(a).AdvanceTauntState(dt); }
void CBoxerAI::TauntStateExit(CActor& a) { Boxer(a).ExitTauntState(); }

// The set argument is pasted into three names, so Idle yields IdleSetup, IdleAdvance and IdleExit.
// A new handler set needs all three functions.
#define BOXER_ROW(id, name, set, priority, flags)                                                                      \
    {                                                                                                                  \
        id, name, &CBoxerAI::set##Setup, &CBoxerAI::set##Advance, &CBoxerAI::set##Exit, priority, flags, nullptr       \
    }
// Many modes share one handler set, and the handlers tell them apart by CurrentMode();
// WaitToGetUp, Taunt and GrabBreak all run on the Idle set, for example. The order of the move
// rows carries no meaning, but their ids do: DoBoxerAction computes them. The row with the null
// name ends the table.
const CActorModeInfo CBoxerAI::m_ModeTable[] = {
    BOXER_ROW(MODE_IDLE, "Idle", Idle, 100, MODE_FLAG_IDLE),
    BOXER_ROW(MODE_IDLE_ALT, "IdleAlt", Idle, 110, MODE_FLAG_IDLE),
    BOXER_ROW(MODE_MOVE_FORWARD, "MoveForward", Move, 100, MODE_FLAG_MOVING),
    BOXER_ROW(MODE_MOVE_BACKWARD, "MoveBackward", Move, 100, MODE_FLAG_MOVING),
    BOXER_ROW(MODE_MOVE_LEFT, "MoveLeft", Move, 100, MODE_FLAG_MOVING),
    BOXER_ROW(MODE_MOVE_RIGHT, "MoveRight", Move, 100, MODE_FLAG_MOVING),
    BOXER_ROW(MODE_ATTACK1, "Attack1", Attack, 500, MODE_FLAG_ATTACKING),
    BOXER_ROW(MODE_ATTACK2, "Attack2", Attack, 500, MODE_FLAG_ATTACKING),
    BOXER_ROW(MODE_ATTACK3, "Attack3", Attack, 500, MODE_FLAG_ATTACKING),
    BOXER_ROW(MODE_KICK1, "Kick1", Attack, 500, MODE_FLAG_ATTACKING),
    BOXER_ROW(MODE_REACTION1, "Reaction1", Reaction, 900, MODE_FLAG_HIT_REACTION),
    BOXER_ROW(MODE_REACTION2, "Reaction2", Reaction, 900, MODE_FLAG_HIT_REACTION),
    BOXER_ROW(MODE_REACTION3, "Reaction3", Reaction, 900, MODE_FLAG_HIT_REACTION | MODE_FLAG_NO_TURNING),
    BOXER_ROW(MODE_REACTION_KICK1, "ReactionKick1", Reaction, 900, MODE_FLAG_HIT_REACTION | MODE_FLAG_NO_TURNING),
    BOXER_ROW(MODE_KNOCKED_OUT, "KnockedOut", Reaction, 2000, MODE_FLAG_HIT_REACTION | MODE_FLAG_NO_TURNING),
    BOXER_ROW(MODE_COUNTER, "Counter", Counter, 1000, MODE_FLAG_NO_TURNING),
    BOXER_ROW(MODE_COUNTERED, "Countered", Countered, 1000, MODE_FLAG_NO_TURNING),
    BOXER_ROW(MODE_ATTACK_COUNTER, "AttackCounter", Attack, 500, MODE_FLAG_ATTACKING),
    BOXER_ROW(MODE_COUNTERED_REACTION, "CounteredReaction", Reaction, 1100,
              MODE_FLAG_HIT_REACTION | MODE_FLAG_NO_TURNING),
    BOXER_ROW(MODE_WAIT_TO_GET_UP, "WaitToGetUp", Idle, 900, MODE_FLAG_NO_TURNING),
    BOXER_ROW(MODE_GET_UP, "GetUp", Idle, 900, MODE_FLAG_NO_TURNING | MODE_FLAG_GETTING_UP),
    BOXER_ROW(MODE_GET_UP_STOMACH, "GetUpStomach", Idle, 900, MODE_FLAG_NO_TURNING | MODE_FLAG_GETTING_UP),
    BOXER_ROW(MODE_BLOCK, "Block", Block, 300, MODE_FLAG_BLOCKING),
    BOXER_ROW(MODE_REACTION_BLOCK, "ReactionBlock", Block, 400, MODE_FLAG_BLOCKING),
    BOXER_ROW(MODE_TAUNT, "Taunt", Idle, 300, 0),
    BOXER_ROW(MODE_CELEBRATION, "Celebration", Idle, 300, 0),
    BOXER_ROW(MODE_GRAB_ATTEMPT, "GrabAttempt", Grab, 600, MODE_FLAG_GRAB),
    BOXER_ROW(MODE_GRAB_HOLD, "GrabHold", Grab, 600, MODE_FLAG_GRAB),
    BOXER_ROW(MODE_GRAB_ATTACK, "GrabAttack", Grab, 650, MODE_FLAG_ATTACKING | MODE_FLAG_GRAB),
    BOXER_ROW(MODE_GRAB_ATTACK2, "GrabAttack2", Grab, 650, MODE_FLAG_ATTACKING | MODE_FLAG_GRAB),
    BOXER_ROW(MODE_GRAB_SUCCESSFUL, "GrabSuccessful", Grabbed, 600, MODE_FLAG_GRAB),
    BOXER_ROW(MODE_GRABBED, "Grabbed", Grabbed, 600, MODE_FLAG_GRAB),
    BOXER_ROW(MODE_REACTION_GRAB, "ReactionGrab", Grabbed, 700, MODE_FLAG_HIT_REACTION | MODE_FLAG_GRAB),
    BOXER_ROW(MODE_REACTION_GRAB2, "ReactionGrab2", Grabbed, 700,
              MODE_FLAG_HIT_REACTION | MODE_FLAG_GRAB | MODE_FLAG_NO_TURNING),
    BOXER_ROW(MODE_GRAB_BREAK, "GrabBreak", Idle, 700, MODE_FLAG_GRAB | MODE_FLAG_NO_TURNING),
    BOXER_ROW(MODE_SPECIAL1 + 0, "Special1", Idle, 100, 0),
    BOXER_ROW(MODE_SPECIAL1 + 1, "Special2", Idle, 100, 0),
    BOXER_ROW(MODE_SPECIAL1 + 2, "Special3", Idle, 100, 0),
    BOXER_ROW(MODE_SPECIAL1 + 3, "Special4", Idle, 100, 0),
    BOXER_ROW(MODE_SPECIAL1 + 4, "Special5", Idle, 100, 0),
    BOXER_ROW(MODE_SPECIAL1 + 5, "Special6", Idle, 100, 0),
    BOXER_ROW(MODE_SPECIAL1 + 6, "Special7", Idle, 100, 0),
    BOXER_ROW(MODE_SPECIAL1 + 7, "Special8", Idle, 100, 0),
    BOXER_ROW(MODE_SPECIAL1 + 8, "Special9", Idle, 100, 0),
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
// The boxer's tables stand alone: no chaining to the AI base's.
const CActorModeHierarchy CBoxerAI::m_ModeHierarchy{m_ModeTable, nullptr};

// States sit above modes: they choose what to do, and the modes carry it out. DoNothing has no
// handlers, so a boxer in it makes no decisions of its own.
const CActorModeInfo CBoxerAI::m_StateTable[] = {
    BOXER_ROW(STATE_CONTROLLED, "Controlled", ControlledState, 0, 0),
    BOXER_ROW(STATE_BOXER_AI, "BoxerAI", BoxerAIState, 0, 0),
    BOXER_ROW(STATE_TAUNT, "Taunt", TauntState, 0, 0),
    {STATE_DO_NOTHING, "DoNothing", nullptr, nullptr, nullptr, 0, 0, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
#undef BOXER_ROW
const CActorModeHierarchy CBoxerAI::m_StateHierarchy{m_StateTable, nullptr};

// ---- Life ---------------------------------------------------------------------

CBoxerAI::CBoxerAI()
{
    // The base is given pointers to members of this object, so the timers must remain members or
    // otherwise live as long as it does.
    AddAITimer(&m_BlockTimer);
    AddAITimer(&m_MoveDelayTimer);
    AddAITimer(&m_AttackTimer);
    AddAITimer(&m_BreakFreeTimer);
    AddAITimer(&m_GrabTimer);
    Init();
}

CBoxerAI::~CBoxerAI()
{
    // Only a boxer that replaced the shadow value at Begin puts it back.
    if (m_PlayerControlled && m_SavedShadowValue > 0.0f && g_pMaterialManager && g_pMaterialManager->m_pShadowManager)
        g_pMaterialManager->m_pShadowManager->m_ShadowAreaSize = m_SavedShadowValue;
}

// Sets the defaults that the property table can then override. m_GrabRecoveryTime is not among
// them, because Begin derives it from m_GrabRecoveryFrames.
void CBoxerAI::Init()
{
    m_Opponent     = nullptr;
    m_BoxingCamera = nullptr;
    m_HUD          = nullptr;
    m_SummaryText.clear();
    m_HealthTexture.clear();
    m_HealthRedTexture.clear();
    m_HealthRangeMin     = 0.0f;
    m_HealthRangeMax     = 1.0f;
    m_BlendTime          = DEFAULT_BLEND_TIME;
    m_BlockChance        = 50;
    m_AttackBlockChance  = 70;
    m_BlockTimeMin       = 0.6f;
    m_BlockTimeMax       = 1.2f;
    m_ApproachState      = 0;
    m_InitialAttackMin   = 0.5f;
    m_InitialAttackMax   = 1.1f;
    m_FollowUpMin        = 0.2f;
    m_FollowUpMax        = 1.5f;
    m_ComboChance        = 33;
    m_CounterChance      = 33;
    m_PunishBlock        = 0;
    m_KnockBackVelocity  = 5.0f;
    m_MoveDelay          = 1.25f;
    m_GrabRange          = 2.25f;
    m_GrabHits           = 0;
    m_BreakFreeMin       = 6.0f;
    m_BreakFreeMax       = 8.0f;
    m_GrabRecoveryFrames = 81;
    m_GrabChance         = 50;
    m_GrabDelayMin       = 0.75f;
    m_GrabDelayMax       = 1.2f;
    m_GrabTimerArmed     = 0;
    m_PlayerControlled   = 0;
    m_SecondPunchQueued = m_ThirdPunchQueued = 0;
    m_HitLanded                              = 0;
    m_TauntBackedOff                         = 0;
    m_CounterOffered                         = 0;
    m_CounterAvailable                       = 0;
    m_GrabConnected                          = 0;
    m_Celebrated                             = 0;
    m_SavedShadowValue                       = 0.0f;
}

bool CBoxerAI::ParseProperty(CTextFileParser& parser)
{
    // The boxer's own tags are tried first, and only a tag not found there goes on to the base. A
    // tag used in both places would therefore set the boxer's field.
    return parser.GetProperty(this, MemberProperties) || CBaseAI::ParseProperty(parser);
}

void CBoxerAI::Setup()
{
    AddPublicSetting(PUBLIC_CHARACTER);
    CActor::Setup();
}

void CBoxerAI::Begin()
{
    CBaseAI::Begin();
    SetMode(MODE_IDLE);
    // The property decides once, here, which state drives the boxer. Changing m_PlayerControlled
    // later would switch the checks in the handlers but not the state.
    if (m_PlayerControlled)
    {
        SetState(STATE_CONTROLLED);
        if (g_pMaterialManager && g_pMaterialManager->m_pShadowManager)
        {
            // The old value is kept so that the destructor can restore it. The shadow manager is
            // shared, so the larger scene is affected for as long as this boxer exists.
            m_SavedShadowValue = g_pMaterialManager->m_pShadowManager->m_ShadowAreaSize;
            g_pMaterialManager->m_pShadowManager->m_ShadowAreaSize = BOXER_SHADOW_VALUE;
        }
        if (CCorvaneLevel* level = dynamic_cast<CCorvaneLevel*>(m_pLevel))
            level->m_PlayerBoxer = this;
    }
    else
        SetState(STATE_BOXER_AI);
    // Frames are counted at 30 a second, so the default of 81 gives 2.7 seconds.
    m_GrabRecoveryTime = m_GrabRecoveryFrames / 30.0f;
}

void CBoxerAI::Update(float dt)
{
    CBaseAI::Update(dt);
    // Only the player's boxer moves the microphone, and only when the level has exactly one; with
    // any other count the microphones are left alone.
    if (m_PlayerControlled && m_pLevel && m_pLevel->MicrophoneCount() == 1)
        SetMicrophoneOrientation(m_pLevel->Microphone(0));
}

void CBoxerAI::SetMicrophoneOrientation(CMicrophone* microphone)
{
    if (!m_pLevel)
        return;
    // The camera is looked up on first use and remembered. While it is held, later frames skip the
    // search, which also keeps the HUD from being spawned again.
    if (!m_BoxingCamera.get())
        for (int i = 0; i < m_pLevel->CameraCount(); i++)
        {
            CBoxingCamera* camera = ActorAs<CBoxingCamera>(m_pLevel->Camera(i));
            if (!camera)
                continue;
            m_BoxingCamera = camera;
            CBoxerHUD* hud = new (std::nothrow) CBoxerHUD(camera);
            if (!hud)
                continue;
            hud->SetPlayerBoxer(this);
            hud->SetEnemyBoxer(GetOpponent());
            // The HUD learns its two boxers before it is spawned, and the counter indicator starts
            // hidden until HandleCounterOpportunity shows it.
            m_pLevel->SpawnActor(hud, nullptr);
            m_HUD = hud;
            hud->ShowCounterIndicator(0);
        }
    const CCamera* camera = ActorAs<CCamera>(m_BoxingCamera.get());
    if (!camera || !microphone)
        return;
    microphone->SetPosition(camera->m_Position);
    if (!microphone->m_pPhysics)
        microphone->AddPhysics();
    // The microphone moves with the camera's velocity as well as its position. A camera without
    // physics gives zero, so that no speed from an earlier frame stays behind.
    if (microphone->m_pPhysics)
        microphone->m_pPhysics->m_Velocity =
            camera->m_pPhysics ? camera->m_pPhysics->m_Velocity : vector3(0.0f, 0.0f, 0.0f);
    // Facing where the camera looks: the yaw of a zero vector would always face one way.
    microphone->SetRotations(0.0f, BoxerCameraYaw(*camera), 0.0f);
}

void CBoxerAI::Render()
{
    const CCorvaneLevel* level = dynamic_cast<const CCorvaneLevel*>(m_pLevel);
    // A key light colour with no positive component means the level uses no boxer lights. This one
    // test also decides for the rim light, whatever its own colour.
    const bool           light = level && (level->m_KeyLightColour.r > 0.0f || level->m_KeyLightColour.g > 0.0f ||
                                 level->m_KeyLightColour.b > 0.0f);
    // The lights are switched on just before this boxer is drawn and off right after, so they are
    // active only around its own drawing.
    if (light)
        UpdateLights(1);
    CBaseAI::Render();
    if (light)
        UpdateLights(0);
}

void CBoxerAI::UpdateLights(int on)
{
    CCorvaneLevel* level = dynamic_cast<CCorvaneLevel*>(m_pLevel);
    if (!level)
        return;
    CLight* key = level->m_pKeyLight;
    CLight* rim = level->m_pRimLight;
    // Switching off needs neither colour nor camera, so it returns early and leaves both as they
    // were last set.
    if (!on)
    {
        if (key)
            key->SetActive(0);
        if (rim)
            rim->SetActive(0);
        return;
    }
    const CCamera* camera = level->Camera(0);
    if (key)
    {
        key->SetColor(level->m_KeyLightColour);
        key->SetActive(1);
        // The offset is given in the space of camera 0 and turned into a world position on each
        // draw, so the light follows the view rather than the boxer. Without a camera the light
        // keeps its last position.
        if (camera)
            key->SetPosition(camera->WorldPosition(level->m_KeyLightOffset));
    }
    if (rim)
    {
        rim->SetColor(level->m_RimLightColour);
        rim->SetActive(1);
        if (camera)
            rim->SetPosition(camera->WorldPosition(level->m_RimLightOffset));
    }
}

char* CBoxerAI::Summarize(char* buffer, int size, int compact) const
{
    char* p = CBaseAI::Summarize(buffer, size, compact);
    // Nothing is added without a usable buffer or a named state; the end reached by the base is
    // returned unchanged. Otherwise buffer + size is the limit for the appended text.
    if (!buffer || size <= 0 || !*StateName())
        return p;
    return SummaryAppend(p, buffer + size, "S:%s\n%s", StateName(), m_SummaryText.c_str());
}

// ---- Opponent, HUD ------------------------------------------------------------------

CBoxerAI*  CBoxerAI::Opponent() const { return ActorAs<CBoxerAI>(m_Opponent.get()); }
// Null when no HUD was made or the actor held is not a CBoxerHUD, so callers test the result.
CBoxerHUD* CBoxerAI::HUD() const { return ActorAs<CBoxerHUD>(m_HUD.get()); }

float CBoxerAI::DistanceFromOpponent() const
{
    // The value is a squared distance, so the limits it is compared with are squared too: the
    // default m_GrabRange of 2.25 stands for 1.5 units. Without an opponent it is 0, which would
    // read as touching, so callers check for an opponent first.
    const CBoxerAI* opponent = Opponent();
    return opponent ? Distance2DSquaredBetweenAI(*opponent) : 0.0f;
}

void CBoxerAI::HandleHey(CActor& sender, CActor* other, const char* text, float value)
{
    CBoxerAI* boxer = ActorAs<CBoxerAI>(&sender);
    // A boxer does not box itself.
    if (!boxer || boxer == this)
    {
        CActor::HandleHey(sender, other, text, value);
        return;
    }
    // Both links are set at once, so one message from either boxer is enough to pair them.
    boxer->SetOpponent(this);
    SetOpponent(boxer);
}

// Returns 0 when there is no mode controller; the same value marks the end of the mode table.
int   CBoxerAI::CurrentMode() const { return m_pMode ? m_pMode->m_CurrentId : 0; }
float CBoxerAI::TimeInMode() const { return m_pMode ? m_pMode->m_TimeInMode : 0.0f; }

// ---- Actions --------------------------------------------------------------------------

void CBoxerAI::DoBoxerAction(eBoxerAction action)
{
    switch (action)
    {
    case ACTION_IDLE:
        AIStateSetMode(MODE_IDLE);
        break;
    case ACTION_MOVE_FORWARD:
    case ACTION_MOVE_BACKWARD:
    case ACTION_MOVE_LEFT:
    case ACTION_MOVE_RIGHT:
        // A step starts only from Idle, so a change of direction has to pass through Idle. The
        // mode is found by distance from the first move action, which requires the four move
        // actions and the four move modes to be numbered in the same order.
        if (CurrentMode() == MODE_IDLE)
            AIStateSetMode(MODE_MOVE_FORWARD + (action - ACTION_MOVE_FORWARD));
        break;
    case ACTION_BLOCK:
        AIStateSetMode(MODE_BLOCK);
        break;
    case ACTION_PUNCH:
    case ACTION_KICK:
        AttemptAttack(action);
        break;
    case ACTION_GRAB:
        AttemptGrab();
        break;
    case ACTION_COUNTER:
        // The order of the tests matters: the opponent is thrown into its countered mode only
        // after the window was found open and this boxer's own change to Counter was accepted.
        // Otherwise the victim would react to a counter that is not playing.
        if (CBoxerAI* opponent = Opponent(); opponent && m_CounterAvailable && AIStateSetMode(MODE_COUNTER))
            opponent->SetIntoCounteredMode();
        break;
    // The player's block has no time limit in AdvanceBlockMode, so this action is what lowers the
    // guard.
    case ACTION_STOP_BLOCK:
        if (IsBlocking())
            SetMode(MODE_IDLE);
        break;
    default:
        break;
    }
}

void CBoxerAI::AttemptAttack(eBoxerAction action)
{
    CBoxerAI* opponent = Opponent();
    // An opponent that is getting up cannot be attacked, and the press is dropped rather than
    // queued.
    if (!opponent || opponent->IsGettingUp())
        return;
    if (CurrentMode() == MODE_GRAB_HOLD && action == ACTION_PUNCH)
    {
        // m_GrabHits counts the blows finished in this hold. At 0 and 1 the ordinary grab attack
        // plays; at 2 the third press plays GrabAttack2, which ends the hold. The victim's
        // reaction is set in the same call, so that both animations start together.
        if (m_GrabHits != 2)
        {
            if (AIStateSetMode(MODE_GRAB_ATTACK))
            {
                // Through Idle, so that a reaction already playing starts again.
                opponent->SetMode(MODE_IDLE);
                opponent->SetMode(MODE_REACTION_GRAB);
            }
        }
        else if (AIStateSetMode(MODE_GRAB_ATTACK2))
            opponent->SetMode(MODE_REACTION_GRAB2);
        return;
    }
    if (action == ACTION_KICK)
    {
        // A kick can start from standing or from walking forward, not from the other steps.
        if (CurrentMode() == MODE_IDLE || CurrentMode() == MODE_MOVE_FORWARD)
            AIStateSetMode(MODE_KICK1);
        return;
    }
    // The first press starts Attack1 and clears the queue. Presses during an attack only set
    // flags, the second punch first and then the third; AdvanceAttackMode acts on them. Three
    // quick presses thus play Attack1, Attack2 and Attack3, and further ones change nothing.
    if (!IsAttacking())
    {
        if (AIStateSetMode(MODE_ATTACK1))
            m_SecondPunchQueued = m_ThirdPunchQueued = 0;
    }
    else if (!m_SecondPunchQueued)
        m_SecondPunchQueued = 1;
    else
        m_ThirdPunchQueued = 1;
}

void CBoxerAI::AttemptGrab()
{
    // The outcome is settled here, when the grab starts, and stored in m_GrabConnected for
    // AdvanceGrabMode and HandleEndOfAnimation to read. The attempt plays even if it misses.
    CBoxerAI* opponent = Opponent();
    if (!opponent || !(IsIdling() || IsMoving()) || !AIStateSetMode(MODE_GRAB_ATTEMPT))
        return;
    bool connected = false;
    if (DistanceFromOpponent() < m_GrabRange)
    {
        // Within range, a blocking opponent is caught without a roll, since a block does not stop
        // a grab. One that stands or walks is rolled against this boxer's m_GrabChance, and
        // answers with a punch when the roll fails. In any other mode it is simply missed.
        if (opponent->IsBlocking())
            connected = true;
        else if (opponent->IsIdling() || opponent->IsMoving())
        {
            if (BoxerRoll() <= m_GrabChance)
                connected = true;
            else
                opponent->AIStateSetMode(MODE_ATTACK1);
        }
    }
    if (connected)
        opponent->SetIntoGrabbedMode();
    m_GrabConnected = connected ? 1 : 0;
}

void CBoxerAI::SetIntoGrabbedMode()
{
    // The yaw from the victim to the grabber is taken once, at the catch. AdvanceGrabbedMode keeps
    // pulling towards it, so both stay lined up even if their positions shift.
    if (CBoxerAI* opponent = Opponent())
        m_GrabbedYaw = x_ModAngle(WorldYawTo(*opponent));
    SetMode(MODE_GRAB_SUCCESSFUL);
}

void CBoxerAI::SetIntoCounteredMode()
{
    if (CBoxerAI* opponent = Opponent())
    {
        // This yaw runs from the opponent to the victim, the opposite sense to m_GrabbedYaw. That
        // is why the countered handlers add half a turn to get the victim's facing and the grabbed
        // handler adds it to get the grabber's.
        m_CounteredYaw = x_ModAngle(opponent->WorldYawTo(*this));
        SetRotations(BoxerAngles(*this));
    }
    // Set ahead of the mode change so that the countered animation starts without a blend, in step
    // with the counter. HandleEndOfAnimation puts the default back when that animation ends.
    m_BlendTime = 0.0f;
    SetMode(MODE_COUNTERED);
}

// ---- Counters and blocks ----------------------------------------------------------------

void CBoxerAI::HandleCounterOpportunity()
{
    // The call starts on the boxer whose attack can be countered. An AI boxer notes that it has
    // offered a window and passes the call on; the player's boxer, as the receiver, opens
    // m_CounterAvailable, which ACTION_COUNTER requires, and shows the indicator.
    if (m_PlayerControlled)
    {
        m_CounterAvailable = 1;
        if (CBoxerHUD* hud = HUD())
            hud->ShowCounterIndicator(1);
        return;
    }
    m_CounterOffered = 1;
    if (CBoxerAI* opponent = Opponent())
        opponent->HandleCounterOpportunity();
}

void CBoxerAI::HandleCounterCancel()
{
    // Mirrors HandleCounterOpportunity: the AI side withdraws its offer and passes the call on,
    // and the player's side loses the chance and the indicator together.
    if (m_PlayerControlled)
    {
        m_CounterAvailable = 0;
        if (CBoxerHUD* hud = HUD())
            hud->ShowCounterIndicator(0);
        return;
    }
    m_CounterOffered = 0;
    if (CBoxerAI* opponent = Opponent())
        opponent->HandleCounterCancel();
}

void CBoxerAI::HandleModeChange(const char* previousModeName)
{
    // A window belongs to the attack that opened it. Any change of mode ends it, so that the
    // player cannot counter an attack that was broken off.
    if (!m_PlayerControlled && m_CounterOffered)
        HandleCounterCancel();
    CBaseAI::HandleModeChange(previousModeName);
}

void CBoxerAI::HandleBlockOpportunity()
{
    if (m_PlayerControlled)
        return;
    // A further chance while already blocking draws a new block time instead of rolling again, so
    // repeated attacks keep the guard up.
    if (IsBlocking())
    {
        m_BlockTimer.SetTimerRandom(m_BlockTimeMin, m_BlockTimeMax);
        return;
    }
    if (HasOpponent() && DistanceFromOpponent() < TOO_FAR_BLOCK_DISTANCE && BoxerRoll() <= m_BlockChance)
        AIStateSetMode(MODE_BLOCK);
}

// ---- Damage ----------------------------------------------------------------------------

void CBoxerAI::HandleDamage(CDamageInfo& info, int raiseCauses)
{
    CBoxerAI* opponent         = Opponent();
    // Read before the calls below, which may change the opponent's mode, so that the reaction
    // chosen at the end fits the blow that was struck.
    const int opponentMode     = opponent ? opponent->CurrentMode() : 0;
    bool      blockReaction    = false;
    bool      reactionRuledOut = false;
    if (IsBlocking())
    {
        // The amount is cut before the base sees it, so blocked damage never reaches the base in
        // full. For the player's block only the counter attack gets through, at half strength: 10
        // becomes 5. Other blows are reduced to 0 and shake the guard.
        if (m_PlayerControlled)
        {
            if (opponentMode == MODE_ATTACK_COUNTER)
            {
                info.m_Amount *= 0.5f;
                SetMode(MODE_REACTION1);
            }
            else
            {
                info.m_Amount = 0.0f;
                SetMode(MODE_REACTION_BLOCK);
            }
        }
        else if (opponentMode == MODE_KICK1)
        {
            // A kick is the player's answer to an AI boxer's guard: it gets through at half
            // strength and breaks the block with a kick reaction.
            info.m_Amount *= 0.5f;
            SetMode(MODE_REACTION_KICK1);
        }
        else
        {
            // Blocking the last punch of a combo marks a chance to strike back.
            // AdvanceBoxerAIState uses it to attack straight out of the block.
            if (opponentMode == MODE_ATTACK3)
                m_PunishBlock = 1;
            info.m_Amount = 0.0f;
            SetMode(MODE_REACTION_BLOCK);
        }
        // The head override is made on the first blocked hit and reused afterwards.
        CAIBoneOverride* head = GetBoneOverride(BoxerHeadBone);
        if (!head)
            head = InitBoneOverride(BoxerHeadBone, BoxerHeadBone);
        if (head)
        {
            head->m_FlinchAmplitude = BoxerFlinchAngle;
            head->SetMode(CAIBoneOverride::BO_FLINCH);
            head->StartFlinch();
        }
        blockReaction = reactionRuledOut = true;
    }
    else if (!m_PlayerControlled && CurrentMode() == MODE_ATTACK_COUNTER)
    {
        // An AI boxer takes no damage while its counter attack plays, so plain punches cannot
        // interrupt it.
        info.m_Amount    = 0.0f;
        reactionRuledOut = true;
    }
    CBaseAI::HandleDamage(info, raiseCauses);
    // A blow without damage ends here, and so does damage without an opposing boxer: the attacker
    // is not told of a hit and no reaction is chosen. Written as !(x > 0), the test also catches a
    // NaN.
    if (!(info.m_Amount > 0.0f) || !opponent)
        return;
    // A blow taken on the guard does not count as a success for the attacker, even at half damage.
    if (!blockReaction)
        opponent->HandleSuccessfulAttack();
    // Tested ahead of the ruled-out reactions, because half damage through a block can also be the
    // final blow.
    if (IsDead())
    {
        AIStateSetMode(MODE_KNOCKED_OUT);
        return;
    }
    if (reactionRuledOut)
        return;
    // The reaction follows the kind of attack. The grab modes choose none, as AttemptAttack has
    // already set the victim's reaction. A counter attack floors only the player's boxer, and
    // modes without a case get the light Reaction1.
    switch (opponentMode)
    {
    case MODE_KICK1:
        AIStateSetMode(MODE_REACTION_KICK1);
        break;
    case MODE_GRAB_ATTEMPT:
    case MODE_GRAB_ATTACK:
    case MODE_GRAB_ATTACK2:
        break;
    case MODE_ATTACK_COUNTER:
        if (m_PlayerControlled)
            AIStateSetMode(MODE_REACTION3);
        break;
    case MODE_ATTACK3:
        AIStateSetMode(MODE_REACTION3);
        break;
    case MODE_ATTACK2:
        AIStateSetMode(MODE_REACTION2);
        break;
    default:
        AIStateSetMode(MODE_REACTION1);
        break;
    }
}

// ---- End of an animation -------------------------------------------------------------

void CBoxerAI::HandleEndOfAnimation()
{
    CActor::HandleEndOfAnimation();
    CBoxerAI* opponent = Opponent();
    switch (CurrentMode())
    {
    case MODE_IDLE_ALT:
    case MODE_COUNTER:
    case MODE_GET_UP:
    case MODE_GET_UP_STOMACH:
    case MODE_KICK1:
    case MODE_REACTION1:
    case MODE_REACTION2:
    case MODE_REACTION_KICK1:
    case MODE_GRAB_BREAK:
        SetMode(MODE_IDLE);
        break;
    case MODE_ATTACK1:
    case MODE_ATTACK2:
        // Only an AI boxer whose punch landed may go on to Attack3, by default at 33 in 100.
        // Otherwise the follow-up timer sets the pause before its next attack.
        if (!m_PlayerControlled && m_HitLanded && BoxerRoll() <= m_ComboChance)
            AIStateSetMode(MODE_ATTACK3);
        else
        {
            SetMode(MODE_IDLE);
            m_AttackTimer.SetTimerRandom(m_FollowUpMin, m_FollowUpMax);
        }
        break;
    case MODE_ATTACK3:
        SetMode(MODE_IDLE);
        // m_HitLanded is still valid after the change to Idle, because only SetupAttackMode clears
        // it.
        if (!m_PlayerControlled && m_HitLanded)
            SetState(STATE_TAUNT);
        m_AttackTimer.SetTimerRandom(m_FollowUpMin, m_FollowUpMax);
        break;
    case MODE_ATTACK_COUNTER:
        SetMode(MODE_IDLE);
        if (!m_PlayerControlled && m_HitLanded)
            SetState(STATE_TAUNT);
        m_AttackTimer.SetTimerRandom(m_InitialAttackMin, m_InitialAttackMax);
        break;
    case MODE_REACTION3:
    case MODE_COUNTERED_REACTION:
        // The player's boxer lies for a moment first, and AdvanceIdleMode gets it up; an AI boxer
        // rises at once.
        SetMode(m_PlayerControlled ? MODE_WAIT_TO_GET_UP : MODE_GET_UP);
        break;
    case MODE_COUNTERED:
        // Undoes the zero blend set by SetIntoCounteredMode, before the change to GetUp so that
        // this one blends again.
        m_BlendTime = DEFAULT_BLEND_TIME;
        SetMode(MODE_GET_UP);
        break;
    case MODE_REACTION_BLOCK:
        // Entering Block again draws a new block time, so an AI boxer's guard lasts on after a
        // blocked hit.
        SetMode(MODE_BLOCK);
        break;
    case MODE_TAUNT:
        SetMode(MODE_IDLE);
        m_AttackTimer.SetTimerRandom(m_InitialAttackMin, m_InitialAttackMax);
        break;
    case MODE_CELEBRATION:
        SetMode(MODE_IDLE);
        SetState(STATE_BOXER_AI);
        // Keeps AdvanceBoxerAIState from starting another celebration over an opponent that is
        // still knocked out.
        m_Celebrated = 1;
        break;
    case MODE_GRAB_ATTEMPT:
        // A caught opponent is now held, and the count of blows starts from zero. After a miss an
        // AI boxer taunts. Its own grab in AdvanceBoxerAIState does not set m_GrabConnected, so
        // that grab does not by itself lead to a hold.
        if (m_GrabConnected)
        {
            SetMode(MODE_GRAB_HOLD);
            m_GrabHits = 0;
        }
        else
        {
            if (!m_PlayerControlled)
            {
                SetState(STATE_TAUNT);
                m_AttackTimer.SetTimerRandom(m_InitialAttackMin, m_InitialAttackMax);
            }
            SetMode(MODE_IDLE);
        }
        break;
    case MODE_GRAB_SUCCESSFUL:
        // The player's boxer is not held: it gets up after being grabbed. An AI boxer stays
        // Grabbed until its timer, 6 to 8 seconds by default, lets it break free.
        if (m_PlayerControlled)
            SetMode(MODE_GET_UP);
        else
        {
            SetMode(MODE_GRABBED);
            m_BreakFreeTimer.SetTimerRandom(m_BreakFreeMin, m_BreakFreeMax);
        }
        break;
    case MODE_GRAB_ATTACK:
        ++m_GrabHits;
        // A dead opponent cannot be held any longer, so the grabber lets go.
        SetMode(opponent && opponent->IsDead() ? MODE_IDLE : MODE_GRAB_HOLD);
        break;
    case MODE_GRAB_ATTACK2:
        ++m_GrabHits;
        SetMode(MODE_IDLE);
        break;
    case MODE_REACTION_GRAB:
        SetMode(MODE_GRABBED);
        break;
    case MODE_REACTION_GRAB2:
        SetMode(MODE_GET_UP_STOMACH);
        break;
    default:
        break;
    }
}

void CBoxerAI::GetAnimationTransitionInfo(int fromMode, int toMode, CMesh::eBlendType& blend, float& blendTime,
                                          unsigned int& flags) const
{
    CBaseAI::GetAnimationTransitionInfo(fromMode, toMode, blend, blendTime, flags);
    // Only transitions for which the base chose no blend are changed; they get a linear one. This
    // is the way m_BlendTime takes effect, including the zero set for a counter.
    if (blend == CMesh::BLEND_NONE)
    {
        blend     = CMesh::BLEND_LINEAR;
        blendTime = m_BlendTime;
    }
}

// ---- Turning and standing ---------------------------------------------------------------

void CBoxerAI::TurnAI(float angle, float dt)
{
    // One check at this point enforces the no-turning flag for turns made through TurnAI, so state
    // handlers may ask to face the opponent in any mode.
    if (HasAnyModeFlags(MODE_FLAG_NO_TURNING) || dt <= 0.0f)
        return;
    CBaseAI::TurnAI(angle, dt);
}

void CBoxerAI::HoldPosition()
{
    // Slows the boxer along its three axes by blending each speed towards 0. In the air it does
    // nothing, so a fall or a flight is not braked.
    if (!IsOnGround())
        return;
    BlendToVelocityInLocalDirection(m_Forward, BoxerHoldRate, 0.0f);
    BlendToVelocityInLocalDirection(m_Rightward, BoxerHoldRate, 0.0f);
    BlendToVelocityInLocalDirection(m_Upward, BoxerHoldRate, 0.0f);
}

// ---- Mode handlers ----------------------------------------------------------------------

void CBoxerAI::AdvanceIdleMode(float)
{
    const int mode = CurrentMode();
    // GrabBreak is the one mode of this set that is not braked, so movement during the break is
    // kept.
    if (mode != MODE_GRAB_BREAK)
        HoldPosition();
    if (mode == MODE_WAIT_TO_GET_UP && TimeInMode() > BoxerWaitToGetUpTime)
        SetMode(MODE_GET_UP);
}

void CBoxerAI::ExitIdleMode()
{
    // Leaving the taunt for whatever reason, its end or a hit, also ends the taunt state. This
    // relies on CurrentMode() still naming the mode being left.
    if (CurrentMode() == MODE_TAUNT)
        SetState(MainState());
}

// Runs for each attack mode, so a chained punch has to land by itself to count; an earlier hit in
// the combo does not carry over.
void CBoxerAI::SetupAttackMode() { m_HitLanded = 0; }

void CBoxerAI::AdvanceAttackMode(float)
{
    HoldPosition();
    const int mode = CurrentMode();
    // A queued punch waits until the current one has played for a quarter of a second, then cuts
    // it short. The flags stay set, and AttemptAttack clears them when a new Attack1 starts.
    if (mode == MODE_ATTACK1 && m_SecondPunchQueued && TimeInMode() > BoxerPunchChainTime)
        AIStateSetMode(MODE_ATTACK2);
    else if (mode == MODE_ATTACK2 && m_ThirdPunchQueued && TimeInMode() > BoxerPunchChainTime)
        AIStateSetMode(MODE_ATTACK3);
}

void CBoxerAI::SetupReactionMode()
{
    // Reaction3 alone throws the boxer back, so it needs physics to carry the speed. The push is
    // given once, at the start.
    if (CurrentMode() != MODE_REACTION3)
        return;
    if (!m_pPhysics)
        AddPhysics();
    if (m_pPhysics)
        m_pPhysics->m_Velocity = BackwardInWorld() * m_KnockBackVelocity;
}

void CBoxerAI::AdvanceReactionMode(float)
{
    // Braking here would cancel the push from SetupReactionMode within a few frames.
    if (CurrentMode() != MODE_REACTION3)
        HoldPosition();
}

// Drawn for ReactionBlock as well, since it shares this handler set. The player's boxer gets a
// time too, but nothing ends its block by it.
void CBoxerAI::SetupBlockMode() { m_BlockTimer.SetTimerRandom(m_BlockTimeMin, m_BlockTimeMax); }

void CBoxerAI::AdvanceBlockMode(float)
{
    HoldPosition();
    // A timer that has run out is what drops an AI boxer's guard.
    if (!m_PlayerControlled && m_BlockTimer.m_State != CAITimer::RUNNING)
        SetMode(MODE_IDLE);
}

void CBoxerAI::AdvanceCounterMode(float) { HoldPosition(); }

void CBoxerAI::AdvanceCounteredMode(float)
{
    HoldPosition();
    const CBoxerAI* opponent = Opponent();
    // The victim is drawn into place only during the first sixth of a second; after that it is
    // held where it stands.
    if (!opponent || TimeInMode() >= BoxerPullTime)
        return;
    const vector3 target = opponent->m_Position + BoxerTurned(vCOUNTEROFFSET, m_CounteredYaw);
    // The victim is put in front of the countering boxer and turned to face it, hence the added
    // half turn.
    BoxerPull(*this, target, m_CounteredYaw + X_PI, BoxerCounteredPull);
}

void CBoxerAI::ExitCounteredMode()
{
    // The window is closed here, so the indicator cannot outlast the counter.
    HandleCounterCancel();
    radian3 r = BoxerAngles(*this);
    // The pull covers only a share of the turn each time, so the exact facing is set on the way
    // out.
    r.yaw     = x_ModAngle(m_CounteredYaw + X_PI);
    SetRotations(r);
}

void CBoxerAI::AdvanceGrabMode(float)
{
    HoldPosition();
    // The player gets out of a missed grab after 0.134 seconds instead of playing it to the end.
    // An AI boxer has to finish the animation.
    if (m_PlayerControlled && CurrentMode() == MODE_GRAB_ATTEMPT && !m_GrabConnected &&
        TimeInMode() > BoxerGrabMissTime)
        SetMode(MODE_IDLE);
}

void CBoxerAI::AdvanceGrabbedMode(float)
{
    // Ends the hold on the player's boxer after 2.5 seconds in one mode, so it is no longer braked
    // or drawn to the grabber.
    if (m_PlayerControlled && TimeInMode() > BoxerGrabbedLimit)
        return;
    HoldPosition();
    if (CBoxerAI* opponent = Opponent())
    {
        // Half a turn from the victim's facing gives the grabber's. With a grabber at the origin
        // facing yaw 0, m_GrabbedYaw is half a turn, b is a full turn, and the victim is drawn to
        // (0.11, 0, -1.355), facing back.
        const float b = m_GrabbedYaw + X_PI;
        BoxerPull(*this, opponent->m_Position + BoxerTurned(vGRABOFFSET, b), m_GrabbedYaw, BoxerGrabbedPull);
    }
    // The opponent is moved to GrabBreak only once this boxer's own change was accepted, so that
    // both let go together.
    if (!m_PlayerControlled && CurrentMode() == MODE_GRABBED && m_BreakFreeTimer.m_State != CAITimer::RUNNING &&
        AIStateSetMode(MODE_GRAB_BREAK))
        if (CBoxerAI* opponent = Opponent())
            opponent->SetMode(MODE_GRAB_BREAK);
}

// ---- States ------------------------------------------------------------------------------

void CBoxerAI::AdvanceControlledState(float dt)
{
    // The player's boxer faces its opponent by itself, except in a grab, where the positions are
    // already fixed.
    if (const CBoxerAI* opponent = Opponent(); opponent && !IsGrabbing())
        TurnToFacePosition(opponent->m_Position, dt);
}

// 0 means near enough to fight, 1 means closing in. Each return to this state judges the distance
// afresh.
void CBoxerAI::SetupBoxerAIState() { m_ApproachState = 0; }

void CBoxerAI::AdvanceBoxerAIState(float dt)
{
    CBoxerAI* opponent = Opponent();
    if (!opponent)
        return;
    // The sign gives only the side to turn to; ATTACK_CONE below limits the size, so that no
    // attack starts while facing away.
    const float a = std::fabs(TurnToFacePosition(opponent->m_Position, dt));
    if (opponent->CurrentMode() == MODE_KNOCKED_OUT)
    {
        if (!m_Celebrated)
            SetState(STATE_TAUNT);
        return;
    }
    const float d = DistanceFromOpponent();
    // Closing in starts beyond TOO_FAR_DISTANCE and stops under OK_DISTANCE. Using two limits
    // keeps the boxer from switching to and fro at a single one. It waits m_MoveDelay, 1.25
    // seconds by default, before the first step, and draws a new attack delay on arrival.
    if (m_ApproachState == 0)
    {
        if (d > TOO_FAR_DISTANCE)
        {
            m_ApproachState = 1;
            m_MoveDelayTimer.SetTimer(m_MoveDelay);
            m_MoveDelayTimer.Start();
        }
        else if (IsMoving())
            AIStateSetMode(MODE_IDLE);
    }
    else if (d < OK_DISTANCE)
    {
        m_ApproachState = 0;
        m_AttackTimer.SetTimerRandom(m_InitialAttackMin, m_InitialAttackMax);
    }
    else if (m_MoveDelayTimer.m_State != CAITimer::RUNNING)
        AIStateSetMode(MODE_MOVE_FORWARD);

    // A guard held up is answered with a grab. The timer is armed once per block and disarmed when
    // the guard drops, so short blocks do not add up. While this boxer attacks, the timer is left
    // as it is.
    if (opponent->IsBlocking() && !IsAttacking())
    {
        if (!m_GrabTimerArmed)
        {
            m_GrabTimerArmed = 1;
            m_GrabTimer.SetTimerRandom(m_GrabDelayMin, m_GrabDelayMax);
        }
        else if (m_GrabTimer.m_State != CAITimer::RUNNING && AIStateSetMode(MODE_GRAB_ATTEMPT))
            opponent->SetIntoGrabbedMode();
    }
    else if (!opponent->IsBlocking())
        m_GrabTimerArmed = 0;

    // Blocking normally rules out an attack; a blocked Attack3, noted in HandleDamage, is the
    // exception.
    const bool punished  = IsBlocking() && m_PunishBlock;
    const bool mayAttack = IsIdling() || IsMoving() || punished;
    if (!mayAttack || m_ApproachState != 0 || a > ATTACK_CONE || m_AttackTimer.m_State == CAITimer::RUNNING)
        return;
    // Striking back comes before the rolls and uses up the mark. Otherwise, with the default
    // m_CounterChance of 33, about 33 in 100 attacks are AttackCounter; the second roll splits the
    // other 67 at 60 to 40, giving about 40 Attack1 and 27 Attack2.
    if (m_PunishBlock)
    {
        m_PunishBlock = 0;
        AIStateSetMode(MODE_ATTACK3);
    }
    else if (BoxerRoll() <= m_CounterChance)
        AIStateSetMode(MODE_ATTACK_COUNTER);
    else if (BoxerRoll() < 61)
        AIStateSetMode(MODE_ATTACK1);
    else
        AIStateSetMode(MODE_ATTACK2);
}

// Makes each taunt begin with the step back.
void CBoxerAI::SetupTauntState() { m_TauntBackedOff = 0; }

void CBoxerAI::AdvanceTauntState(float dt)
{
    CBoxerAI* opponent = Opponent();
    if (!opponent)
    {
        SetState(MainState());
        return;
    }
    TurnToFacePosition(opponent->m_Position, dt);
    if (!m_TauntBackedOff)
    {
        // Asked for on each frame until it is accepted, and timed by the mode itself, so half a
        // second of real backing off has to pass before the taunt.
        AIStateSetMode(MODE_MOVE_BACKWARD);
        if (CurrentMode() == MODE_MOVE_BACKWARD && TimeInMode() > BoxerTauntBackOff)
            m_TauntBackedOff = 1;
        return;
    }
    // Celebration ends through HandleEndOfAnimation, which returns to the AI state, while Taunt
    // ends through ExitIdleMode.
    AIStateSetMode(opponent->IsDead() ? MODE_CELEBRATION : MODE_TAUNT);
}
