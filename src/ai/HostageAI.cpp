/*
 * Turns an enemy into a hostage that a taker can seize, steer, slam, throw or execute. TakeHostage
 * saves the blend time, state and collision set-up and enters STATE_HOSTAGE. From then on the
 * taker picks modes through DoHostageAction, and the mode tables route each mode to its method
 * through the thunks. While held, the advance methods place the hostage relative to the taker and
 * watch the break-free timer, which leads to struggling and then to breaking loose. Letting go
 * takes two steps: ReleaseHostage puts back the kind and gravity, and RestoreSavedMasks later puts
 * back the masks and forgets the saved values.
 */
#include "ai/HostageAI.h"

#include "actors/ActorTypeInfo.h"
#include "actors/DamageInfo.h"
#include "ai/PlayerAIServices.h"
#include "collision/BasicPhysics.h"
#include "data/TextFileParser.h"
#include "render/Geometry.h"
#include "render/Mesh.h"

#include <cmath>
#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The parser gets just a tag, a type and a byte offset, so the type in a row has to agree with the
// declared type of the member it names.
#define HOSTAGE_ROW(tag, type, field)                                                                                  \
    {                                                                                                                  \
        tag, CProperty::type, int(offsetof(CHostageAI, field)), nullptr                                                \
    }
const CProperty CHostageAI::MemberProperties[] = {
    HOSTAGE_ROW("HaMx", TYPE_U8, m_HostageShots),     HOSTAGE_ROW("CHos", TYPE_BOOL, m_CanBeTaken),
    HOSTAGE_ROW("BigH", TYPE_BOOL, m_BigHostage),     HOSTAGE_ROW("BFDl", TYPE_FLOAT, m_BreakFreeDelay),
    HOSTAGE_ROW("SgDl", TYPE_FLOAT, m_StruggleDelay), {nullptr, 0, 0, nullptr},
};
#undef HOSTAGE_ROW
#pragma GCC diagnostic pop

namespace
{
// The cast is unchecked. It holds because the thunks below appear in CHostageAI's own tables, so
// the actor running them is a CHostageAI.
CHostageAI& Hostage(CActor& actor) { return static_cast<CHostageAI&>(actor); }

// Where the hostage stands against its taker, in the taker's frame.
const vector3 kTakeOffset(-0.154f, 0.0f, -0.4385f);
// At yaw 0 an actor faces -z, so a negative z puts the hostage in front of the taker. The held
// spot is about 0.23 from the taker, against about 0.46 while being taken.
const vector3 kHeldOffset(-0.12f, 0.0f, -0.194f);
// The part of the remaining gap closed by one advance call, for both position and yaw. After ten
// calls about 35% of the gap is left.
const float   kSlideShare        = 0.1f;
// Compared with the turn of one call, which is a tenth of the gap, so the yaw counts as settled
// once the gap before that turn was under 0.5 radians.
const float   kSlideYawSettled   = 0.05f;
// Compared with a squared distance, so the position counts as settled within about 0.22 of the
// target.
const float   kSlideDistSettled  = 0.05f;
const float   kBreakFreeStepDist = 0.25f;

// (x, y, z) turned by a about the vertical axis.
vector3 TurnedBy(const vector3& v, float a)
{
    // Agrees with Facing: (0, 0, -1) turned by a gives (-sin a, 0, -cos a). An offset given in an
    // actor's frame therefore turns with that actor's yaw.
    const float s = x_sin(a), c = x_cos(a);
    return vector3(v.x * c + v.z * s, v.y, v.z * c - v.x * s);
}

float ActorYaw(const CActor& a)
{
    radian3 r;
    a.GetRotations(&r);
    return r.yaw;
}

// A yaw y faces (-sin y, 0, -cos y).
vector3 Facing(const CActor& a)
{
    const float yaw = ActorYaw(a);
    return vector3(-x_sin(yaw), 0.0f, -x_cos(yaw));
}

void SetActorYaw(CActor& a, float yaw)
{
    radian3 r;
    // Reads all three angles first so that pitch and roll survive the change of yaw.
    a.GetRotations(&r);
    r.yaw = yaw;
    a.SetRotations(r);
}

// Table rows hold plain function pointers taking a CActor, so each method needs a free function
// that casts and forwards.
void SetupHostageThunk(CActor& a) { Hostage(a).SetupHostageMode(); }
void AdvanceHostageThunk(CActor& a, float dt) { Hostage(a).AdvanceHostageMode(dt); }
void ExitHostageThunk(CActor& a) { Hostage(a).ExitHostageMode(); }
void SetupHostageMoveThunk(CActor& a) { Hostage(a).SetupHostageMoveMode(); }
void ExitHostageMoveThunk(CActor& a) { Hostage(a).ExitHostageMoveMode(); }
void SetupTakeHostageThunk(CActor& a) { Hostage(a).SetupTakeHostageMode(); }
void AdvanceTakeHostageThunk(CActor& a, float dt) { Hostage(a).AdvanceTakeHostageMode(dt); }
void ExitTakeHostageThunk(CActor& a) { Hostage(a).ExitTakeHostageMode(); }
void ExitHostageThrownThunk(CActor& a) { Hostage(a).ExitHostageThrownMode(); }
void SetupBreakFreeThunk(CActor& a) { Hostage(a).SetupBreakFreeMode(); }
void ExitBreakFreeThunk(CActor& a) { Hostage(a).ExitBreakFreeMode(); }
void SetupHostageDeathThunk(CActor& a) { Hostage(a).SetupDeathMode(); }
void AdvanceHostageDeathThunk(CActor& a, float dt) { Hostage(a).AdvanceDeathMode(dt); }
void ExitHostageDeathThunk(CActor& a) { Hostage(a).ExitDeathMode(); }
// Getting up runs the ordinary idle mode's methods under its own id, which lets
// HandleEndOfAnimation recognise it and move on to MODE_IDLE.
void SetupGetupThunk(CActor& a) { Hostage(a).SetupIdleMode(); }
void AdvanceGetupThunk(CActor& a, float dt) { Hostage(a).AdvanceIdleMode(dt); }
void ExitGetupThunk(CActor& a) { Hostage(a).ExitIdleMode(); }
void SetupHostageStateThunk(CActor& a) { Hostage(a).SetupHostageState(); }
void AdvanceHostageStateThunk(CActor& a, float dt) { Hostage(a).AdvanceHostageState(dt); }
void ExitHostageStateThunk(CActor& a) { Hostage(a).ExitHostageState(); }
} // namespace

#define HELD_ROW(id, name, priority)                                                                                   \
    {                                                                                                                  \
        CHostageAI::id, name, &SetupHostageThunk, &AdvanceHostageThunk, &ExitHostageThunk, priority, 0, nullptr        \
    }
// Walking and struggling steps follow the taker just as the standing modes do. They differ on
// exit, where the normal blend time is put back.
#define MOVE_ROW(id, name, priority)                                                                                   \
    {                                                                                                                  \
        CHostageAI::id, name, &SetupHostageMoveThunk, &AdvanceHostageThunk, &ExitHostageMoveThunk, priority, 0,        \
            nullptr                                                                                                    \
    }
// Priority 1100 stands above the other rows of this table, whose values run from 900 to 1000.
#define DEATH_ROW(id, name)                                                                                            \
    {                                                                                                                  \
        CHostageAI::id, name, &SetupHostageDeathThunk, &AdvanceHostageDeathThunk, &ExitHostageDeathThunk, 1100,        \
            CBaseEnemyAI::MODE_FLAG_DEATH, nullptr                                                                     \
    }
// The thrown and break-free rows have no advance function, so in those modes nothing here ties the
// hostage to the taker's position. The row with a null name ends the table.
const CActorModeInfo CHostageAI::m_ModeTable[] = {
    {MODE_HOSTAGE_TAKEN, "HostageTaken", &SetupTakeHostageThunk, &AdvanceTakeHostageThunk, &ExitTakeHostageThunk, 900,
     0, nullptr},
    HELD_ROW(MODE_HOSTAGE_IDLE, "HostageIdle", 900),
    MOVE_ROW(MODE_HOSTAGE_WALK, "HostageWalk", 900),
    MOVE_ROW(MODE_HOSTAGE_BACKPEDAL, "HostageBackpedal", 900),
    MOVE_ROW(MODE_HOSTAGE_STRAFE_LEFT, "HostageStrafeLeft", 900),
    MOVE_ROW(MODE_HOSTAGE_STRAFE_RIGHT, "HostageStrafeRight", 900),
    {MODE_HOSTAGE_THROWN, "HostageThrown", nullptr, nullptr, &ExitHostageThrownThunk, 1000, MODE_FLAG_NO_TURN, nullptr},
    DEATH_ROW(MODE_HOSTAGE_EXECUTION, "HostageExecution"),
    HELD_ROW(MODE_HOSTAGE_REACTION, "HostageReaction", 920),
    HELD_ROW(MODE_HOSTAGE_WALL_SLAM, "HostageWallSlam", 950),
    HELD_ROW(MODE_HOSTAGE_SHELF_SLAM, "HostageShelfSlam", 950),
    DEATH_ROW(MODE_HOSTAGE_WALL_SLAM_DEATH, "HostageWallSlamDeath"),
    DEATH_ROW(MODE_HOSTAGE_SHELF_SLAM_DEATH, "HostageShelfSlamDeath"),
    DEATH_ROW(MODE_HOSTAGE_DEATH, "HostageDeath"),
    HELD_ROW(MODE_HOSTAGE_STRUGGLE, "HostageStruggle", 920),
    MOVE_ROW(MODE_HOSTAGE_STRUGGLE_FORWARD, "HostageStruggleForward", 920),
    MOVE_ROW(MODE_HOSTAGE_STRUGGLE_BACKWARD, "HostageStruggleBackward", 920),
    MOVE_ROW(MODE_HOSTAGE_STRUGGLE_LEFT, "HostageStruggleLeft", 920),
    MOVE_ROW(MODE_HOSTAGE_STRUGGLE_RIGHT, "HostageStruggleRight", 920),
    {MODE_HOSTAGE_BREAK_FREE, "HostageBreakFree", &SetupBreakFreeThunk, nullptr, &ExitBreakFreeThunk, 1000, 0, nullptr},
    HELD_ROW(MODE_HOSTAGE_WALL_SLAM_PULL_BACK, "HostageWallSlamPullBack", 950),
    HELD_ROW(MODE_HOSTAGE_WALL_SLAM_CHARGE, "HostageWallSlamCharge", 950),
    DEATH_ROW(MODE_HOSTAGE_WALL_SLAM_RELEASE, "HostageWallSlamRelease"),
    {MODE_HOSTAGE_GETUP, "HostageGetup", &SetupGetupThunk, &AdvanceGetupThunk, &ExitGetupThunk, 1000, MODE_FLAG_NO_TURN,
     nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
#undef DEATH_ROW
#undef MOVE_ROW
#undef HELD_ROW
// Links to the base enemy's table, so the ordinary modes such as MODE_IDLE stay available beside
// the hostage ones.
const CActorModeHierarchy CHostageAI::m_ModeHierarchy{m_ModeTable, &CBaseEnemyAI::m_ModeHierarchy};

const CActorModeInfo CHostageAI::m_StateTable[] = {
    {STATE_HOSTAGE, "Hostage", &SetupHostageStateThunk, &AdvanceHostageStateThunk, &ExitHostageStateThunk, 0,
     STATE_FLAG_UNINTERRUPTED, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CHostageAI::m_StateHierarchy{m_StateTable, &CBaseEnemyAI::m_StateHierarchy};

// ---- Construction and the actor's operations ---------------------------------------------

CHostageAI::CHostageAI() { AddAITimer(&m_BreakFreeTimer); }

CHostageAI::~CHostageAI() {}

bool CHostageAI::ParseProperty(CTextFileParser& parser)
{
    if (parser.GetProperty(this, MemberProperties))
        return true;
    return CBaseEnemyAI::ParseProperty(parser);
}

void CHostageAI::Update(float dt) { CBaseEnemyAI::Update(dt); }
void CHostageAI::Setup() { CBaseEnemyAI::Setup(); }
void CHostageAI::Begin() { CBaseEnemyAI::Begin(); }

void CHostageAI::Reset()
{
    CBaseEnemyAI::Reset();
    m_pTaker = nullptr;
    m_Held   = 0;
}

void CHostageAI::HandleDamage(CDamageInfo& info, int raiseCauses)
{
    CBaseEnemyAI::HandleDamage(info, raiseCauses);
    // Positive damage restarts the full break-free delay, so a hurt hostage takes longer to get
    // loose. With a delay of 8 and a struggle delay of 3, struggling is due once 5 have passed; a
    // hit at 6 sets the time left back to 8 and struggling is no longer due. The amount is read
    // after the base class has handled the blow, which it receives by reference.
    if (info.m_Amount > 0.0f && CanBreakFree())
        m_BreakFreeTimer.SetTimer(m_BreakFreeDelay);
}

void CHostageAI::SelectDeathMode()
{
    if (!m_Held)
    {
        CBaseEnemyAI::SelectDeathMode();
        return;
    }
    // A second call while already dying must not restart or replace the death mode.
    if (IsInDeathMode())
        return;
    const int mode = m_pMode ? m_pMode->m_CurrentId : 0;
    SetMode(mode == MODE_HOSTAGE_WALL_SLAM ? MODE_HOSTAGE_WALL_SLAM_DEATH : MODE_HOSTAGE_DEATH);
    // Tells the taker that it no longer holds anyone. This needs m_pTaker, so the pointer must
    // still be set when a held hostage dies.
    PlayerAIServices::SetCurrentHostage(m_pTaker.get(), nullptr);
}

void CHostageAI::HandleEndOfAnimation()
{
    const int mode = m_pMode ? m_pMode->m_CurrentId : 0;
    switch (mode)
    {
    case MODE_HOSTAGE_REACTION:
    case MODE_HOSTAGE_WALL_SLAM:
    case MODE_HOSTAGE_SHELF_SLAM:
        SetMode(MODE_HOSTAGE_IDLE);
        // Sets the hostage blend time and chooses again between idle and struggle, since the timer
        // may have come close to its end during the animation.
        DoHostageAction(ACTION_STAND);
        break;
    case MODE_HOSTAGE_TAKEN:
        SetMode(MODE_HOSTAGE_IDLE);
        DoHostageAction(ACTION_STAND);
        // Has to follow DoHostageAction, which overwrites the blend time. TakeHostage had set it
        // to zero for the taking animation.
        m_DefaultBlendTime = m_SavedBlendTime;
        break;
    case MODE_HOSTAGE_BREAK_FREE:
        m_DefaultBlendTime = m_SavedBlendTime;
        // Leaving the mode runs ExitBreakFreeMode, which returns to the saved state and clears
        // m_Held. The collision masks come back after that, so they keep their held values for the
        // whole break-free animation.
        SetMode(MODE_IDLE);
        RestoreSavedMasks();
        break;
    case MODE_HOSTAGE_THROWN:
        m_DefaultBlendTime = m_SavedBlendTime;
        SetMode(MODE_HOSTAGE_GETUP);
        RestoreSavedMasks();
        // ReleaseHostage already gave back the kind and gravity at the moment of the throw. The
        // masks wait until the thrown animation has ended.
        break;
    case MODE_HOSTAGE_GETUP:
        SetMode(MODE_IDLE);
        break;
    default:
        CBaseEnemyAI::HandleEndOfAnimation();
        break;
    }
}

// ---- Taking, holding and letting go ---------------------------------------------------------

bool CHostageAI::CanBeTakenHostage(const CActor&) const { return !IsDead() && m_CanBeTaken != 0; }

// Begins the hold. The blend time and state must be saved before they are overwritten here,
// because release, throw and break-free all return to these saved values.
void CHostageAI::TakeHostage(CActor* taker)
{
    m_pTaker           = taker;
    m_Held             = 1;
    m_SavedBlendTime   = m_DefaultBlendTime;
    // With no blend time the taking animation starts at once instead of blending from the previous
    // one.
    m_DefaultBlendTime = 0.0f;
    m_SavedState       = StateId();
    SetState(STATE_HOSTAGE);
    SetMode(MODE_HOSTAGE_TAKEN);
    PrepareWeaponForHostageMode();
    SaveCollisionForHostage();
    if (CanBreakFree())
        m_BreakFreeTimer.SetTimer(m_BreakFreeDelay);
    // The direction from the taker to the hostage, fixed for the whole take.
    // AdvanceTakeHostageMode uses it for the target spot, so it must be set before the first
    // advance. Without a taker the hostage's own yaw serves.
    m_TakenYaw     = taker ? x_ModAngle(taker->WorldYawTo(*this)) : ActorYaw(*this);
    m_InPlace      = 0;
    m_TakeFinished = 0;
}

// Ends the hold but leaves the solid and ignore masks as they are; the caller or the end of the
// thrown animation restores them through RestoreSavedMasks.
void CHostageAI::ReleaseHostage()
{
    m_pTaker = nullptr;
    RestoreSavedKindAndGravity();
    // A state entered in the meantime is kept; the saved one returns only if the hostage state is
    // still current.
    if (StateId() == STATE_HOSTAGE)
        SetState(m_SavedState);
    ReleaseWeaponFromHostageMode();
    m_Held = 0;
    // A dead hostage keeps its death mode instead of standing up into idle.
    if (!IsDead())
        SetMode(MODE_IDLE);
}

// Carries out one request of the taker and returns the result of the mode change, or 0 for an
// action it does not know.
int CHostageAI::DoHostageAction(eHostageAction action)
{
    const bool struggle = ShouldBeStruggling();
    switch (action)
    {
    case ACTION_STAND:
        m_DefaultBlendTime = kHostageBlendTime;
        return AIStateSetMode(struggle ? MODE_HOSTAGE_STRUGGLE : MODE_HOSTAGE_IDLE);
    case ACTION_WALK_FORWARD:
    case ACTION_WALK_BACKWARD:
    case ACTION_STRAFE_LEFT:
    case ACTION_STRAFE_RIGHT:
    {
        m_DefaultBlendTime = 0.0f;
        // Relies on the four movement actions, the four walk modes and the four struggle steps
        // each being numbered consecutively in the same order: forward, backward, left, right. The
        // second action gives step 1, hence the backward mode of either group.
        const int step     = action - ACTION_WALK_FORWARD;
        return AIStateSetMode(struggle ? MODE_HOSTAGE_STRUGGLE_FORWARD + step : MODE_HOSTAGE_WALK + step);
    }
    case ACTION_THROW:
        m_DefaultBlendTime = m_SavedBlendTime;
        // Must come before the thrown mode is set, because ReleaseHostage itself ends by setting
        // MODE_IDLE on a living hostage.
        ReleaseHostage();
        return AIStateSetMode(MODE_HOSTAGE_THROWN);
    case ACTION_EXECUTE:
    {
        m_DefaultBlendTime = kHostageBlendTime;
        // The blow is dealt while m_Held is still set, so a death mode chosen during it is a
        // hostage one. The execution mode is then requested on top, and the hold ends last.
        KillFromTaker();
        const int result = SetMode(MODE_HOSTAGE_EXECUTION);
        m_Held           = 0;
        return result;
    }
    case ACTION_WALL_SLAM:
        m_DefaultBlendTime = kHostageBlendTime;
        return AIStateSetMode(MODE_HOSTAGE_WALL_SLAM);
    case ACTION_SHELF_SLAM:
        m_DefaultBlendTime = kHostageBlendTime;
        return AIStateSetMode(MODE_HOSTAGE_SHELF_SLAM);
    case ACTION_WALL_SLAM_PULLBACK:
        m_DefaultBlendTime = kHostageBlendTime;
        return AIStateSetMode(MODE_HOSTAGE_WALL_SLAM_PULL_BACK);
    case ACTION_WALL_SLAM_CHARGE:
        m_DefaultBlendTime = kHostageBlendTime;
        return AIStateSetMode(MODE_HOSTAGE_WALL_SLAM_CHARGE);
    case ACTION_WALL_SLAM_RELEASE:
    {
        m_DefaultBlendTime = kHostageBlendTime;
        KillFromTaker();
        const int result = AIStateSetMode(MODE_HOSTAGE_WALL_SLAM_RELEASE);
        m_Held           = 0;
        return result;
    }
    default:
        // 7, anything from 13 on, and anything below 0.
        return 0;
    }
}

// Deals a blow equal to the current health, so a hostage with 35 left takes 35. The masks are
// restored first, so the body no longer has the collision set-up of a held hostage.
void CHostageAI::KillFromTaker()
{
    RestoreSavedMasks();
    CDamageInfo blow(Health(), 0, m_pTaker.get(), nullptr);
    HandleDamage(blow, 1);
}

bool CHostageAI::IsStruggling() const
{
    const int mode = m_pMode ? m_pMode->m_CurrentId : 0;
    // The range test needs the struggle ids to be consecutive, with the standing struggle first
    // and the right step last.
    return mode >= MODE_HOSTAGE_STRUGGLE && mode <= MODE_HOSTAGE_STRUGGLE_RIGHT;
}

bool CHostageAI::ShouldBeStruggling() const
{
    // The timer must be running, so one that has finished or was not started does not count as a
    // struggle. AdvanceHostageMode handles the finished timer itself.
    return CanBreakFree() && m_BreakFreeTimer.m_State == CAITimer::RUNNING &&
           m_BreakFreeTimer.TimeLeft() < m_StruggleDelay;
}

// Maps the progress of the playing animation onto the length of the current mode's animation. At
// 0.5 into an animation of 2.0, with a mode animation of 1.2, the result is 0.3. Without a mesh, a
// mode or a mode animation it is 0.
float CHostageAI::StruggleAnimTime() const
{
    const CMesh* mesh = m_pGeometry ? m_pGeometry->m_pMesh : nullptr;
    if (!mesh || !m_pMode)
        return 0.0f;
    const float duration = mesh->GetCurrentAnimationDuration();
    // Also guards the division below.
    if (duration <= 0.0f)
        return 0.0f;
    const CAnimationVariation* variation = GetModeAnimation(m_pMode->m_pCurrentRow);
    const float modeDuration             = variation ? mesh->GetAnimationDuration(variation->m_AnimationIndex) : 0.0f;
    return mesh->GetCurrentAnimationTime() / duration * modeDuration;
}

// ---- The modes --------------------------------------------------------------------------------

void CHostageAI::SetupTakeHostageMode() {}

void CHostageAI::AdvanceTakeHostageMode(float)
{
    const CActor* taker = m_pTaker.get();
    if (!taker)
    {
        // The taker went away without letting go.
        ReleaseHostage();
        // Needed as well, since ReleaseHostage leaves the masks in their held setting.
        RestoreSavedMasks();
        return;
    }
    // Follows the taker's position but keeps the angle fixed by TakeHostage, so the taker turning
    // does not swing the target around during the slide.
    const vector3 target = taker->m_Position + TurnedBy(kTakeOffset, m_TakenYaw);
    // Once the slide has settled, the hostage is put exactly on the target and takes the taker's
    // yaw without easing.
    if (m_InPlace)
    {
        SetPosition(target);
        SetActorYaw(*this, ActorYaw(*taker));
        return;
    }
    const float yaw   = ActorYaw(*this);
    float       goal  = m_TakenYaw;
    const float twoPi = 2.0f * X_PI;
    // Brings the goal within half a turn of the current yaw so that the hostage turns the short
    // way. From yaw 3.0 to a goal of -3.0 the gap of -6.0 becomes about 0.28, and this call turns
    // by 0.028.
    while (goal - yaw > X_PI)
        goal -= twoPi;
    while (goal - yaw < -X_PI)
        goal += twoPi;
    const float turn = (goal - yaw) * kSlideShare;
    SetActorYaw(*this, yaw + turn);
    const vector3 moved = m_Position + (target - m_Position) * kSlideShare;
    SetPosition(moved);
    const vector3 left = target - moved;
    // Both tests must pass in the same call. A hostage starting 0.3 from a still target is 0.27,
    // 0.243 and then 0.219 away, and the third call passes the distance test, as 0.219 squared is
    // 0.048.
    if (std::fabs(turn) < kSlideYawSettled && left.Dot(left) < kSlideDistSettled)
        m_InPlace = 1;
}

// Follows the current mode, unlike m_Held, which spans the hold from TakeHostage on. It is not set
// by the setup of the taking mode.
void CHostageAI::SetupHostageMode() { m_HeldAsHostage = 1; }
void CHostageAI::ExitHostageMode() { m_HeldAsHostage = 0; }

void CHostageAI::SetupHostageMoveMode() { m_HeldAsHostage = 1; }

void CHostageAI::ExitHostageMoveMode()
{
    m_HeldAsHostage    = 0;
    // Undoes the zero blend time that DoHostageAction sets for a walking or struggling step.
    m_DefaultBlendTime = m_SavedBlendTime;
}

void CHostageAI::AdvanceHostageMode(float)
{
    const CActor* taker = m_pTaker.get();
    if (!taker)
    {
        ReleaseHostage();
        RestoreSavedMasks();
        return;
    }
    const float takerYaw = ActorYaw(*taker);
    // Uses the taker's present yaw, so the hostage swings round with the taker. At yaw 0 it stands
    // 0.12 toward -x and 0.194 toward -z; after a half turn both signs flip.
    SetPosition(taker->m_Position + TurnedBy(kHeldOffset, takerYaw));
    SetActorYaw(*this, takerYaw);
    if (!CanBreakFree())
        return;
    // Tested before the struggle, so an expired timer leads straight to breaking free.
    if (m_BreakFreeTimer.m_State == CAITimer::FINISHED)
    {
        m_DefaultBlendTime = kHostageBlendTime;
        AIStateSetMode(MODE_HOSTAGE_BREAK_FREE);
    }
    else if (m_BreakFreeTimer.TimeLeft() < m_StruggleDelay && !IsStruggling())
    {
        // Entered just when no struggle mode is playing; otherwise this would replace a
        // directional struggle with the standing one on the next advance.
        m_DefaultBlendTime = kHostageBlendTime;
        AIStateSetMode(MODE_HOSTAGE_STRUGGLE);
    }
}

void CHostageAI::SetupBreakFreeMode()
{
    // The hostage stands in front of the taker and shares its yaw, so a step along its own facing
    // leads away. At yaw 0 it moves from 0.194 to 0.444 ahead of the taker.
    SetPosition(m_Position + Facing(*this) * kBreakFreeStepDist);
    // Gravity returns as soon as the hostage is loose, while the kind and masks wait for the end
    // of the animation. A kind of -1 or a negative gravity means nothing is saved.
    if (m_SavedKindBits != -1 && m_SavedGravity >= 0.0f)
        SetGravityEffect(m_SavedGravity);
    PlayerAIServices::HostageBrokeFree(m_pTaker.get());
    ReleaseWeaponFromHostageMode();
}

void CHostageAI::ExitBreakFreeMode()
{
    // Done on exit, so the hold also ends when another mode cuts the break-free animation short.
    SetState(m_SavedState);
    m_Held = 0;
}

void CHostageAI::SetupHostageState() { SetSummarizeString("Taken Hostage"); }

// ---- The collision set-up while held -----------------------------------------------------------

void CHostageAI::SaveCollisionForHostage()
{
    // Must run before the held values are written below. A second call without a restore in
    // between would save the held values over the real ones.
    m_SavedKindBits     = m_TypeFlags;
    m_SavedCollidesWith = s32(m_SolidMask | m_GhostMask);
    m_SavedThirdMask    = s32(m_IgnoreMask);
    m_SavedGravity      = m_pPhysics ? m_pPhysics->m_GravityEffect : 0.0f;
    m_SavedGroundTilt   = m_GroundTilt;
    m_SavedShadow       = (m_PublicSettings & SETTING_SHADOW) ? 1 : 0;
    m_SolidMask         = HOSTAGE_COLLIDES_WITH;
    m_IgnoreMask        = HOSTAGE_THIRD_MASK;
    m_TypeFlags         = s32(HOSTAGE_KIND);
    // The advance methods set the position themselves, so gravity must not pull the hostage away
    // from the taker.
    SetGravityEffect(0.0f);
}

// Leaves the saved values in place, so it can run at release and once more from RestoreSavedMasks
// with the same result.
void CHostageAI::RestoreSavedKindAndGravity()
{
    if (m_SavedKindBits == -1)
        return;
    m_TypeFlags = m_SavedKindBits;
    if (m_SavedGravity >= 0.0f)
        SetGravityEffect(m_SavedGravity);
}

void CHostageAI::RestoreSavedMasks()
{
    if (m_SavedKindBits == -1)
        return;
    RestoreSavedKindAndGravity();
    m_SolidMask         = u32(m_SavedCollidesWith);
    m_IgnoreMask        = u32(m_SavedThirdMask);
    // Marks the saved values as used up. Further restore calls then return early and cannot
    // overwrite settings made later.
    m_SavedKindBits     = -1;
    m_SavedCollidesWith = -1;
    m_SavedThirdMask    = -1;
    m_SavedGravity      = -1.0f;
    m_SavedGroundTilt   = 0;
    m_SavedShadow       = 0;
}
