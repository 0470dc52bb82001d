// What the pad's presses make the player do: fire with its delayed first
// shot and the arms-down timer, the action button, evade and counter,
// hostages, the special attack and the snap shot, the melee combo, weapon
// selection, reload and the debug fly switch.
#include "ai/EnemyServices.h"
#include "ai/HostageAI.h"
#include "collision/Collision.h"
#include "game/level/Level.h"
#include "player/Player.h"
#include "player/PlayerController.h"
#include "player/PlayerHUD.h"
#include "player/Weapon.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneGameState.h"
#include "rules/GameCauses.h"

#include <algorithm>
#include <random>

namespace
{
typedef CPlayerController PC;

// Skills of the inventory the handlers ask for.
enum
{
    SKILL_FIRE           = 2,
    SKILL_COUNTER        = 3,
    SKILL_MELEE          = 4,
    SKILL_EVADE          = 6,
    SKILL_WALL_HUG       = 10,
    SKILL_BLIND_FIRE     = 12,
    SKILL_SNAP_SHOT      = 15,
    SKILL_SPECIAL_ATTACK = 16,
    SKILL_TAKE_HOSTAGE   = 17,
    SKILL_THROW_HOSTAGE  = 19,
    SKILL_WALL_SLAM      = 20,
    SKILL_SHELF_SLAM     = 21,
    SKILL_EXECUTE        = 22,
    SKILL_SLAM_CHARGE    = 26,
};

// Loaded into m_DelayedFire when a shot has to wait for the arms to come up. While that is above
// zero, HandleFire and HandleFireRelease return early.
constexpr float kDelayedFire   = 0.12f;
constexpr float kComboGap      = 0.25f;
constexpr float kSpecialHold   = 0.25f;
constexpr float kDebugFlyHold  = 0.5f;
// A cosine: for unit vectors, the player may look at most about 40 degrees away from straight at
// the wall.
constexpr float kFacingTheWall = 0.767f;

bool Skill(CPlayer& p, int skill) { return p.InventoryManager()->IsSkillEnabled(skill); }

bool InMode(int mode, std::initializer_list<int> modes)
{
    return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

// Looks at the mode as well as the movement type, so a backward evade from idle counts whatever
// the type says. The range test needs those rows to keep consecutive ids, from one pistol to
// rifle.
bool Evading(const CPlayer& p)
{
    const int mode = p.CurrentModeId();
    const int t    = p.MovementType();
    return (mode >= CPlayer::MODE_EVADE_BACKWARD_IDLE_ONE_PISTOL && mode <= CPlayer::MODE_EVADE_BACKWARD_IDLE_RIFLE) ||
           t == CPlayer::MOVEMENT_EVADING || t == CPlayer::MOVEMENT_EVADING_FROM_DUCK;
}

bool Ducking(const CPlayer& p) { return p.MovementType() == CPlayer::MOVEMENT_DUCKING; }

CWeapon* Weapon(const CPlayer& p) { return ActorAs<CWeapon>(p.CurrentWeapon()); }

// An actor that is not a CHostageAI counts as not big and so gets the ordinary hostage modes.
bool BigHostage(const CActor* h)
{
    const CHostageAI* hostage = ActorAs<CHostageAI>(h);
    return hostage && hostage->IsBigHostage();
}

// The blind-fire modes and where the arms-down timer sends them.
const int kBlindFireReturns[][2] = {
    {CPlayer::MODE_WALL_HUG_BLIND_FIRE_LEFT_ONE_PISTOL, CPlayer::MODE_WALL_HUG_BF_TO_CL_LEFT_ONE_PISTOL},
    {CPlayer::MODE_WALL_HUG_BLIND_FIRE_LEFT_TWO_PISTOLS, CPlayer::MODE_WALL_HUG_BF_TO_CL_LEFT_TWO_PISTOLS},
    {CPlayer::MODE_WALL_HUG_BLIND_FIRE_LEFT_RIFLE, CPlayer::MODE_WALL_HUG_BF_TO_CL_LEFT_RIFLE},
    {CPlayer::MODE_WALL_HUG_BLIND_FIRE_RIGHT_ONE_PISTOL, CPlayer::MODE_WALL_HUG_BF_TO_CL_RIGHT_ONE_PISTOL},
    {CPlayer::MODE_WALL_HUG_BLIND_FIRE_RIGHT_TWO_PISTOLS, CPlayer::MODE_WALL_HUG_BF_TO_CL_RIGHT_TWO_PISTOLS},
    {CPlayer::MODE_WALL_HUG_BLIND_FIRE_RIGHT_RIFLE, CPlayer::MODE_WALL_HUG_BF_TO_CL_RIGHT_RIFLE},
    {CPlayer::MODE_WALL_HUG_DUCK_BLIND_FIRE_LEFT_ONE_PISTOL, CPlayer::MODE_WALL_HUG_DUCK_BF_TO_CL_LEFT_ONE_PISTOL},
    {CPlayer::MODE_WALL_HUG_DUCK_BLIND_FIRE_LEFT_TWO_PISTOLS, CPlayer::MODE_WALL_HUG_DUCK_BF_TO_CL_LEFT_TWO_PISTOLS},
    {CPlayer::MODE_WALL_HUG_DUCK_BLIND_FIRE_LEFT_RIFLE, CPlayer::MODE_WALL_HUG_DUCK_BF_TO_CL_LEFT_RIFLE},
    {CPlayer::MODE_WALL_HUG_DUCK_BLIND_FIRE_RIGHT_ONE_PISTOL, CPlayer::MODE_WALL_HUG_DUCK_BF_TO_CL_RIGHT_ONE_PISTOL},
    {CPlayer::MODE_WALL_HUG_DUCK_BLIND_FIRE_RIGHT_TWO_PISTOLS, CPlayer::MODE_WALL_HUG_DUCK_BF_TO_CL_RIGHT_TWO_PISTOLS},
    {CPlayer::MODE_WALL_HUG_DUCK_BLIND_FIRE_RIGHT_RIFLE, CPlayer::MODE_WALL_HUG_DUCK_BF_TO_CL_RIGHT_RIFLE},
    {CPlayer::MODE_SHELF_BLIND_FIRE_IDLE_ONE_PISTOL, CPlayer::MODE_SHELF_BLIND_FIRE_TO_WALL_HUG_DUCK_ONE_PISTOL},
    {CPlayer::MODE_SHELF_BLIND_FIRE_IDLE_TWO_PISTOLS, CPlayer::MODE_SHELF_BLIND_FIRE_TO_WALL_HUG_DUCK_TWO_PISTOLS},
    {CPlayer::MODE_SHELF_BLIND_FIRE_IDLE_RIFLE, CPlayer::MODE_SHELF_BLIND_FIRE_TO_WALL_HUG_DUCK_RIFLE},
};

// One generator with a fixed seed, kept for the whole run, so the same series of shuffles gives
// the same orders in each run.
std::minstd_rand& ShuffleRandom()
{
    static std::minstd_rand random(96u);
    return random;
}
} // namespace

// ---- Fire ---------------------------------------------------------------------------

void CPlayerController::HandleFirePress(float time, float value)
{
    Trace(H_FIRE_PRESS, time);
    CPlayer* player = m_pPlayer;
    // Only the press is turned away for the M79; the hold and release handlers make no such test.
    if (!player || player->InventoryManager()->CurrentWeapon() == CInventoryManager::WEAPON_M79)
        return;
    // With this targeting type a press marks a target instead of firing. It ends here even when
    // there is no primary target to mark.
    if (m_TargetingSystemType == 4)
    {
        CActor *primary = nullptr, *secondary = nullptr;
        player->GetCurrentTargets(primary, secondary);
        if (primary)
        {
            // An actor marked twice is listed twice, as no duplicates are looked for. The whole
            // list is shuffled after each addition, so its order does not follow the order of the
            // presses.
            std::vector<safe_ptr<CActor>>& list = player->StateHandler().SpecialAttackMachine().m_Targets;
            list.push_back(primary);
            std::shuffle(list.begin(), list.end(), ShuffleRandom());
            SpawnTargetingParticle();
        }
        return;
    }
    if (Skill(*player, SKILL_FIRE) && !(player->ModeFlags() & PMF_NO_FIRE))
        HandleFire(time, value, 0);
}

void CPlayerController::HandleFireHold(float time, float value)
{
    Trace(H_FIRE_HOLD, time);
    CPlayer* player = m_pPlayer;
    if (!player)
        return;
    const int state = player->State();
    // While targeting, each press marks a target, so the same button held down must not get
    // through to the weapon.
    if (state == CPlayer::STATE_SPECIAL_ATTACK_TARGET || state == CPlayer::STATE_SPECIAL_ATTACK)
        return;
    if (Skill(*player, SKILL_FIRE) && !(player->ModeFlags() & PMF_NO_FIRE))
        HandleFire(time, value, 1);
}

// Takes a press (hold 0) or a held button (hold 1) through one gate after another: a pending
// delayed shot, a reload, the arms coming up and the blind-fire mode. Only what passes them all
// reaches the weapon. Both handlers above test the player pointer, which is used here without a
// test.
void CPlayerController::HandleFire(float time, float, int hold)
{
    CPlayer* player = m_pPlayer;
    u32      flags  = player->ModeFlags();
    if (m_DelayedFire > 0.0f || (flags & PMF_COUNTER))
        return;
    CWeapon* weapon = Weapon(*player);
    if (player->IsReloading())
    {
        // A reload blocks the shot for everything but a shotgun. m_bWasReloading remembers the
        // attempt, so that a button still held after the reload takes the delayed arms-up path
        // below, as a fresh press does.
        if (!weapon || !weapon->IsShotgun())
        {
            m_bWasReloading = 1;
            return;
        }
        // A shotgun with something in its clip breaks off the reload: player and weapon both go to
        // idle and the shot carries on. The flags are read again because they belong to the mode
        // just left.
        if (weapon->CurrentAmmoInClip() != 0)
        {
            player->SetMode(CPlayer::MODE_IDLE_RIFLE);
            weapon->SetMode(CAIWeapon::MODE_IDLE);
            player->ModeHandler().SetAnimLayers(0, 0, 0, 0, 1, 0, 1);
            flags = player->ModeFlags();
        }
    }
    const int state = player->State();
    // Away from walls, corners and shelves the arms come up before the weapon fires. A plain hold
    // asks for them and goes on at once. A press with the arms down asks for them, starts the 0.12
    // delay and returns, so that call fires nothing; a press with the arms already up passes
    // straight through.
    if (!(flags & (PMF_AT_CORNER | PMF_SHELF)) && state != CPlayer::STATE_WALLHUG)
    {
        if (hold && !m_bWasReloading)
            player->SetArmsInFiringPosition(1);
        else if (!player->ArmsInFiringPosition())
        {
            player->SetArmsInFiringPosition(1);
            m_DelayedFire   = kDelayedFire;
            m_bWasReloading = 0;
            return;
        }
    }
    // From here on a held button matters only to a weapon with m_HoldToFire; for the others only
    // the press goes further.
    if (hold && !(weapon && weapon->m_HoldToFire))
        return;
    bool blindFireSet = false;
    // Ducked against a wall and away from its corner, the one possible shot is over the top, so
    // without a shelf the press is dropped. SetBlindFireMode is given 1 for the shelf here and 0
    // for the corner below.
    if (state == CPlayer::STATE_WALLHUG && Ducking(*player) && !(flags & (PMF_SHELF | PMF_AT_CORNER | PMF_STEP_BACK)))
    {
        const bool shelf = player->CanGoToShelfFire();
        if (!shelf && !(flags & PMF_AT_CORNER))
            return;
        player->ModeHandler().SetBlindFireMode(shelf ? 1 : 0);
        blindFireSet = true;
    }
    // The shot round a corner asks for the blind-fire skill on top of the fire skill. blindFireSet
    // keeps a shelf shot chosen above from being replaced by it.
    if (!blindFireSet && (flags & PMF_AT_CORNER))
    {
        if (!Skill(*player, SKILL_BLIND_FIRE))
            return;
        player->ModeHandler().SetBlindFireMode(0);
    }
    // Mode and flags are both read again, because SetBlindFireMode may have changed the mode since
    // they were first taken.
    const int mode = player->CurrentModeId();
    if (mode == 0)
        return;
    flags = player->ModeFlags();
    // Away from corner and shelf the arms-down timer is stopped, so the arms do not drop between
    // shots; HandleFireRelease starts it again. At a corner or shelf the timer is left as it is.
    if (flags & (PMF_AT_CORNER | PMF_SHELF))
    {
        // While the player is still moving out of cover into blind fire, the trigger is only
        // marked as held and neither fire call is made. Both ranges rely on the order of the ids:
        // a mode given an id between the two ends would be treated the same way.
        if ((mode >= CPlayer::MODE_WALL_HUG_CL_TO_BF_RIGHT_ONE_PISTOL &&
             mode <= CPlayer::MODE_WALL_HUG_DUCK_CL_TO_BF_LEFT_RIFLE) ||
            (mode >= CPlayer::MODE_WALL_HUG_DUCK_TO_SHELF_BLIND_FIRE_ONE_PISTOL &&
             mode <= CPlayer::MODE_WALL_HUG_DUCK_TO_SHELF_BLIND_FIRE_RIFLE))
        {
            if (weapon)
                weapon->m_TriggerHeld = 1;
            return;
        }
    }
    else
        m_ArmsDownTimer.Stop();
    if (!weapon)
        return;
    if (hold)
        weapon->HandleFireHold(time);
    else
        weapon->HandleFirePress();
}

void CPlayerController::HandleFireRelease(float time)
{
    Trace(H_FIRE_RELEASE, time);
    // With a delayed shot pending, the release is dropped whole: the arms-down timer is not
    // started and the weapon is not told.
    if (m_DelayedFire > 0.0f)
        return;
    // The count begins again at each release, so the arms stay up for the timer's full length
    // after the last one.
    m_ArmsDownTimer.m_Elapsed = 0.0f;
    m_ArmsDownTimer.Start();
    if (CWeapon* weapon = m_pPlayer ? Weapon(*m_pPlayer) : nullptr)
        weapon->HandleFireRelease();
}

// Runs out the arms-down timer. A blind-fire mode goes back to cover through its own transition
// mode and returns early, which leaves the firing-position request set; in any other mode the
// request is simply withdrawn.
void CPlayerController::HandleTimeExpired(const CTimer&)
{
    CPlayer* player = m_pPlayer;
    if (!player)
        return;
    const int mode = player->CurrentModeId();
    for (const auto& r : kBlindFireReturns)
        if (r[0] == mode)
        {
            player->SetMode(r[1]);
            return;
        }
    player->SetArmsInFiringPosition(0);
}

// ---- Action button ------------------------------------------------------------------

void CPlayerController::HandleActionPress(float time, float)
{
    Trace(H_ACTION_PRESS, time);
    CPlayer* player = m_pPlayer;
    if (!player || !IsButtonEnabled(BUTTON_ACTION) || player->m_bShelfFire || (player->ModeFlags() & PMF_COUNTER))
        return;
    // An action offered by the world comes first: it uses up the press even with a wall in reach
    // or a hostage in hand.
    if (IsActionButtonEnabled())
    {
        player->TriggerPlayerActionLinks();
        return;
    }
    const int  grip  = player->WeaponGrip();
    const int  state = player->State();
    const int  type  = player->MovementType();
    CCollision wall;
    int        low = 0;
    // IsNearHuggableWall stands last because it fills wall and low, which are read only once it
    // has answered true. The cheaper tests before it rule out the launcher, a wall already hugged,
    // a hostage and a running evade.
    if (grip != CWeapon::GRIP_ROCKET_LAUNCHER && state != CPlayer::STATE_WALLHUG && state != CPlayer::STATE_HOSTAGE &&
        Skill(*player, SKILL_WALL_HUG) && type != CPlayer::MOVEMENT_EVADING &&
        type != CPlayer::MOVEMENT_EVADING_FROM_DUCK && player->IsNearHuggableWall(wall, low))
    {
        player->SetState(CPlayer::STATE_WALLHUG);
        if (low)
        {
            player->SetMovementType(CPlayer::MOVEMENT_DUCKING);
            player->SetState(CPlayer::STATE_WALLHUG);
            // Grip 1 means two pistols and grip 2 the rifle; any other gets the one-pistol mode.
            // The standing case below adds the grip to the first id instead, so its three modes
            // must stay consecutive and in grip order: grip 2 gives MODE_WALL_HUG_ONE_PISTOL + 2.
            player->SetMode(grip == 1   ? CPlayer::MODE_WALL_HUG_DUCK_TWO_PISTOLS
                            : grip == 2 ? CPlayer::MODE_WALL_HUG_DUCK_RIFLE
                                        : CPlayer::MODE_WALL_HUG_DUCK_ONE_PISTOL);
        }
        else
            player->SetMode(CPlayer::MODE_WALL_HUG_ONE_PISTOL + std::clamp(grip, 0, 2));
        player->SetWallHugNormal(wall.FaceNormal());
        return;
    }
    CActor* hostage = player->CurrentHostage();
    // From here the press can only be a slam, which needs the hostage state, an actual hostage and
    // a wall in reach. The state alone is not enough, as it can be entered before a hostage is
    // recorded.
    if (state != CPlayer::STATE_HOSTAGE || !hostage || !player->IsNearHuggableWall(wall, low))
        return;
    const bool big = BigHostage(hostage);
    // Without the shelf-slam skill a low wall is not refused; it goes on to the wall-slam tests
    // like a high one.
    if (low && Skill(*player, SKILL_SHELF_SLAM))
    {
        player->SetMode(big ? CPlayer::MODE_HOSTAGE_LARGE_SHELFSLAM : CPlayer::MODE_HOSTAGE_SHELFSLAM);
        return;
    }
    if (!Skill(*player, SKILL_WALL_SLAM))
        return;
    // The face normal points out of the wall, so the dot product is negated to give 1 when looking
    // straight at it. Turned 30 degrees away it is about 0.87 and passes; at 45 degrees it is
    // about 0.71 and the slam is refused.
    const float facing = -player->ForwardInWorld().Dot(wall.FaceNormal());
    if (facing < kFacingTheWall || player->CurrentModeId() == CPlayer::MODE_HOSTAGE_WALLSLAM)
        return;
    // With the charge skill the press only begins the charge, and HandleActionRelease turns it
    // into the slam. Without the skill the slam starts at once.
    if (Skill(*player, SKILL_SLAM_CHARGE))
        player->SetMode(big ? CPlayer::MODE_HOSTAGE_LARGE_WALLSLAMCHARGE : CPlayer::MODE_HOSTAGE_WALLSLAMCHARGE);
    else
        player->SetMode(big ? CPlayer::MODE_HOSTAGE_LARGE_WALLSLAM : CPlayer::MODE_HOSTAGE_WALLSLAM);
}

void CPlayerController::HandleActionRelease(float time)
{
    Trace(H_ACTION_RELEASE, time);
    if (!m_pPlayer)
        return;
    // Each pair holds the current mode and the one that letting go leads to: a hold goes to its
    // release, a charge to the slam itself. In a mode not listed the release does nothing.
    static const int releases[][2] = {
        {CPlayer::MODE_HOSTAGE_WALLSLAMHOLD, CPlayer::MODE_HOSTAGE_WALLSLAMRELEASE},
        {CPlayer::MODE_HOSTAGE_WALLSLAMCHARGE, CPlayer::MODE_HOSTAGE_WALLSLAM},
        {CPlayer::MODE_HOSTAGE_LARGE_WALLSLAMHOLD, CPlayer::MODE_HOSTAGE_LARGE_WALLSLAMRELEASE},
        {CPlayer::MODE_HOSTAGE_LARGE_WALLSLAMCHARGE, CPlayer::MODE_HOSTAGE_LARGE_WALLSLAM}};
    const int mode = m_pPlayer->CurrentModeId();
    for (const auto& r : releases)
        if (r[0] == mode)
        {
            m_pPlayer->SetMode(r[1]);
            return;
        }
}

// ---- Evade, counter and hostages ----------------------------------------------------

void CPlayerController::HandleEvadePress(float time, float)
{
    Trace(H_EVADE_PRESS, time);
    CPlayer* player = m_pPlayer;
    if (!player)
        return;
    // A counter offer claims the button entirely. Even when the opponent is no bad guy or the
    // skill is missing, the press does not become a throw or an evade.
    if (CActor* opponent = player->m_counterInfo.m_opponent.get())
    {
        if (EnemyServices::IsBadguy(opponent) && Skill(*player, SKILL_COUNTER))
        {
            // Set before the trigger, so the victim is already known while TriggerCounter runs.
            player->m_counterVictim = opponent;
            player->TriggerCounter();
        }
        return;
    }
    const int state   = player->State();
    const int mode    = player->CurrentModeId();
    CActor*   hostage = player->CurrentHostage();
    // Without the throw skill the button does nothing for a player in the hostage state, because
    // the evade below refuses that state too.
    if (state == CPlayer::STATE_HOSTAGE && Skill(*player, SKILL_THROW_HOSTAGE) && hostage)
    {
        // The throw row lets go of the hostage.
        player->SetMode(BigHostage(hostage) ? CPlayer::MODE_HOSTAGE_LARGE_THROW : CPlayer::MODE_HOSTAGE_THROW);
        return;
    }
    // More than ERT must have passed since the last evade began. The two throw modes are named
    // besides the hostage state because a throw lets go of the hostage, and an evade must not cut
    // into one still running.
    if (m_TimeSinceEvade > player->CurrentProperties().Get(CPlayerProperties::ERT) && IsButtonEnabled(BUTTON_EVADE) &&
        !player->IsReloading() && state != CPlayer::STATE_WALLHUG && !player->m_bShelfFire &&
        Skill(*player, SKILL_EVADE) && state != CPlayer::STATE_HOSTAGE && mode != CPlayer::MODE_HOSTAGE_THROW &&
        mode != CPlayer::MODE_HOSTAGE_LARGE_THROW)
    {
        // The evade is asked for through the movement type alone; no mode is set here. The stance
        // is read before it is overwritten, so that a ducked player gets the evade from the duck.
        player->SetMovementType(Ducking(*player) ? CPlayer::MOVEMENT_EVADING_FROM_DUCK : CPlayer::MOVEMENT_EVADING);
        m_TimeSinceEvade = 0.0f;
    }
}

void CPlayerController::HandleTakeHostagePress(float time, float)
{
    Trace(H_TAKE_HOSTAGE_PRESS, time);
    CPlayer* player = m_pPlayer;
    if (!player || !Skill(*player, SKILL_TAKE_HOSTAGE))
        return;
    const int mode  = player->CurrentModeId();
    const u32 flags = player->ModeFlags();
    if (player->m_bShelfFire || player->State() == CPlayer::STATE_WALLHUG || Evading(*player) ||
        (flags & (PMF_NO_FIRE | PMF_COUNTER)) || mode == CPlayer::MODE_THROWN_PINDERMILITIA ||
        mode == CPlayer::MODE_THROWN_PINDERMILITIA_GETUP || player->State() == CPlayer::STATE_SPECIAL_ATTACK ||
        player->m_bInDuckRegion || player->ArmsInFiringPosition())
        return;
    // Only the state is entered; no hostage has been picked at this point. Handlers that act on a
    // hostage therefore have to test CurrentHostage() as well as the state.
    player->SetState(CPlayer::STATE_HOSTAGE);
}

// ---- Special attack and snap shot ---------------------------------------------------

void CPlayerController::HandleSpecialAttackPress(float time, float)
{
    Trace(H_SPECIAL_ATTACK_PRESS, time);
    CPlayer* player = m_pPlayer;
    if (!player || !IsButtonEnabled(BUTTON_ACTION) || !Skill(*player, SKILL_EXECUTE))
        return;
    CActor* hostage = player->CurrentHostage();
    // The execution needs a hostage in hand and must not break into a slam, so every stage of both
    // sizes of slam is listed, from charge to release.
    if (!hostage || InMode(player->CurrentModeId(),
                           {CPlayer::MODE_HOSTAGE_WALLSLAM, CPlayer::MODE_HOSTAGE_SHELFSLAM,
                            CPlayer::MODE_HOSTAGE_WALLSLAMCHARGE, CPlayer::MODE_HOSTAGE_WALLSLAMHOLD,
                            CPlayer::MODE_HOSTAGE_WALLSLAMRELEASE, CPlayer::MODE_HOSTAGE_LARGE_WALLSLAM,
                            CPlayer::MODE_HOSTAGE_LARGE_SHELFSLAM, CPlayer::MODE_HOSTAGE_LARGE_WALLSLAMCHARGE,
                            CPlayer::MODE_HOSTAGE_LARGE_WALLSLAMHOLD, CPlayer::MODE_HOSTAGE_LARGE_WALLSLAMRELEASE}))
        return;
    player->SetMode(BigHostage(hostage) ? CPlayer::MODE_HOSTAGE_LARGE_EXECUTE : CPlayer::MODE_HOSTAGE_EXECUTE);
}

void CPlayerController::HandleSpecialAttackHold(float time, float)
{
    Trace(H_SPECIAL_ATTACK_HOLD, time);
    CPlayer* player = m_pPlayer;
    // A button let go before 0.25 never reaches targeting, which leaves the short press to the
    // snap shot in HandleSpecialAttackRelease.
    if (!player || time < kSpecialHold)
        return;
    const int state = player->State();
    if (state == CPlayer::STATE_SPECIAL_ATTACK || state == CPlayer::STATE_SPECIAL_ATTACK_TARGET ||
        state == CPlayer::STATE_WALLHUG || !Skill(*player, SKILL_SPECIAL_ATTACK) || player->m_bInDuckRegion ||
        player->InventoryManager()->PowerLevel() <= 0)
        return;
    player->SetState(CPlayer::STATE_SPECIAL_ATTACK_TARGET);
}

void CPlayerController::HandleSpecialAttackRelease(float time)
{
    Trace(H_SPECIAL_ATTACK_RELEASE, time);
    CPlayer* player = m_pPlayer;
    if (!player)
        return;
    const int state = player->State();
    if (state == CPlayer::STATE_SPECIAL_ATTACK)
        return;
    // Letting go ends the targeting that the hold began and starts the attack. Only a release from
    // neither special-attack state gets as far as the snap shot below.
    if (state == CPlayer::STATE_SPECIAL_ATTACK_TARGET)
    {
        if (!player->m_bInDuckRegion)
            player->SetState(CPlayer::STATE_SPECIAL_ATTACK);
        return;
    }
    const CWeapon* weapon = Weapon(*player);
    if (weapon && weapon->CanFire() && !(player->ModeFlags() & PMF_NO_FIRE) && Skill(*player, SKILL_SNAP_SHOT) &&
        !player->m_bInDuckRegion && player->InventoryManager()->PowerLevel() >= 1)
    {
        // shot starts out as the current mode and CalcSnapShotTarget may replace it. If it comes
        // back unchanged there is no snap shot, and the running mode is not set a second time.
        const int mode = player->CurrentModeId();
        int       shot = mode;
        player->ModeHandler().CalcSnapShotTarget(shot);
        if (shot != mode)
            player->SetMode(shot);
    }
}

// ---- Melee ----------------------------------------------------------------------------

void CPlayerController::HandleMeleeAttackPress(float time, float)
{
    Trace(H_MELEE_PRESS, time);
    CPlayer* player = m_pPlayer;
    if (!player)
        return;
    const int state = player->State();
    const int mode  = player->CurrentModeId();
    const u32 flags = player->ModeFlags();
    if (player->m_bShelfFire || state == CPlayer::STATE_WALLHUG || state == CPlayer::STATE_HOSTAGE ||
        Evading(*player) || player->IsReloading() || mode == CPlayer::MODE_THROWN_PINDERMILITIA ||
        mode == CPlayer::MODE_THROWN_PINDERMILITIA_GETUP || (flags & PMF_COUNTER) ||
        state == CPlayer::STATE_SPECIAL_ATTACK || !Skill(*player, SKILL_MELEE) || player->m_bInDuckRegion)
        return;
    // The count of presses starts over only when the gap is long enough and no melee mode is
    // running, so a slow press in the middle of a blow still adds to the combo.
    if (m_MeleeHoldTime + m_MeleeRestTime >= kComboGap && !(flags & PMF_MELEE))
    {
        m_MeleeHoldTime = m_MeleeRestTime = 0.0f;
        m_MeleePresses                    = 0;
    }
    // Only the opening blow is started here. During a melee mode a press does no more than raise
    // the count below.
    if (!(flags & PMF_MELEE))
    {
        // Read before the movement type becomes standing, which would otherwise hide that the
        // player was ducking.
        const bool ducking = Ducking(*player);
        player->SetMovementType(CPlayer::MOVEMENT_STANDING);
        player->SetMode(ducking ? CPlayer::MODE_DUCK_MELEE_ONE : CPlayer::MODE_MELEE_ONE);
    }
    // Stops at 3: four quick presses count 1, 2, 3, 3.
    m_MeleePresses = u8(std::min(3, m_MeleePresses + 1));
}

void CPlayerController::HandleMeleeAttackHold(float time, float)
{
    Trace(H_MELEE_HOLD, time);
    // The last value reported stays after the button is let go, so that the next press can add it
    // to the rest time and get the whole gap since the press before.
    m_MeleeHoldTime = time;
}

void CPlayerController::HandleMeleeAttackRest(float time)
{
    Trace(H_MELEE_REST, time);
    m_MeleeRestTime = time;
}

// ---- Weapons ----------------------------------------------------------------------------

void CPlayerController::HandleWeaponSelectUpPress(float time, float)
{
    Trace(H_WEAPON_SELECT_UP_PRESS, time);
    SelectWeapon(0);
    // The HUD is told of every press that has a player, even when SelectWeapon refused it or ended
    // on the same weapon.
    if (CPlayerHUD* hud = m_pPlayer ? m_pPlayer->HUD() : nullptr)
        hud->NotifyOfWeaponChange();
}

void CPlayerController::HandleWeaponSelectDownPress(float time, float)
{
    Trace(H_WEAPON_SELECT_DOWN_PRESS, time);
    SelectWeapon(1);
    if (CPlayerHUD* hud = m_pPlayer ? m_pPlayer->HUD() : nullptr)
        hud->NotifyOfWeaponChange();
}

void CPlayerController::SelectWeapon(int direction)
{
    CPlayer* player = m_pPlayer;
    if (!player || !IsButtonEnabled(BUTTON_WEAPON_SELECTION))
        return;
    const int state = player->State();
    const int mode  = player->CurrentModeId();
    if (state == CPlayer::STATE_SPECIAL_ATTACK || state == CPlayer::STATE_HOSTAGE ||
        (player->ModeFlags() & (PMF_SHELF | PMF_MELEE | PMF_RL_CHANGE)) || mode == CPlayer::MODE_IDLE_RELOAD_RL ||
        mode == CPlayer::MODE_DUCK_IDLE_RELOAD_RL)
        return;
    const CWeapon* weapon = Weapon(*player);
    if (!weapon)
        return;
    const int  next    = NextWeaponType(direction);
    const bool ducking = Ducking(*player);
    if (weapon->Grip() != CWeapon::GRIP_ROCKET_LAUNCHER)
    {
        // Changing to the launcher plays its own mode, but the inventory switches straight away
        // below, unlike the change from the launcher. When NextWeaponType finds nothing else, next
        // is the weapon already held.
        if (next == CInventoryManager::WEAPON_ROCKET_LAUNCHER)
            player->SetMode(ducking ? CPlayer::MODE_DUCK_IDLE_CHANGE_TO_RL : CPlayer::MODE_IDLE_CHANGE_TO_RL);
        player->InventoryManager()->SetCurrentWeapon(next);
        return;
    }
    // Putting the launcher away takes time, so the inventory is not touched here. The chosen type
    // waits in m_pendingWeaponType, stored before the mode is set so that it is there once the
    // change begins.
    player->ModeHandler().m_pendingWeaponType = next;
    player->SetMode(ducking ? CPlayer::MODE_DUCK_IDLE_CHANGE_FROM_RL : CPlayer::MODE_IDLE_CHANGE_FROM_RL);
}

int CPlayerController::NextWeaponType(int direction)
{
    CInventoryManager* inventory = InventoryManager();
    if (!inventory)
        return 0;
    const int  current = inventory->CurrentWeapon();
    const bool all     = CorvaneGameState() && CorvaneGameState()->m_AllWeapons;
    const int  count   = CInventoryManager::WEAPON_ITEM_TYPE_COUNT;
    // Bounded: a current type outside 1-24 never comes round again.
    int t = current;
    // Each pass moves one type up (direction 0) or down and wraps at the ends: up from 24 goes to
    // 1, down from 1 goes to 24. From a valid type the 24th step is back at the start, where the
    // search gives up and the current type is kept.
    for (int i = 0; i < count; ++i)
    {
        if (direction == 0)
            t = (t < 1 || t >= count) ? 1 : t + 1;
        else
            t = (t <= 1 || t > count) ? count : t - 1;
        if (t == current)
            break;
        if (t == CInventoryManager::WEAPON_MELEE)
            continue;
        // With every weapon switched on, the first type met that is not melee is taken, whether or
        // not it is owned or has ammunition.
        if (all)
            return t;
        if (!inventory->HasWeapon(t))
            continue;
        // The SW99 and the pair can be chosen even with no ammunition left. Any other owned weapon
        // that uses clips needs some in the clip or in reserve.
        if (t == CInventoryManager::WEAPON_SW99 || t == CInventoryManager::WEAPON_DUAL_SW99)
            return t;
        const CWeapon* w = inventory->WeaponInstanceForType(t);
        if (w && (!w->m_UsesClips || w->CurrentAmmoInClip() > 0 || w->CurrentAmmoInReserve() > 0))
            return t;
    }
    return current;
}

void CPlayerController::HandleReloadPress(float time, float)
{
    Trace(H_RELOAD_PRESS, time);
    // No skill, state or ammunition is tested here; the loading mode is simply asked of the
    // weapon.
    if (CWeapon* weapon = m_pPlayer ? Weapon(*m_pPlayer) : nullptr)
        weapon->SetMode(CWeapon::MODE_LOAD_CLIP);
}

// ---- Debug fly and the empty handlers ---------------------------------------------------

void CPlayerController::HandleDebugFlyHold(float time, float)
{
    Trace(H_DEBUG_FLY_HOLD, time);
    CPlayer* player = m_pPlayer;
    // The mode test keeps a button that stays down from entering the fly mode again on each later
    // call.
    if (!player || time < kDebugFlyHold || player->CurrentModeId() == CPlayer::MODE_DEBUGFLY)
        return;
    // Paired with the Release in HandleDebugFlyPress; leaving the fly mode without it would keep
    // the player held.
    player->Hold(-1.0f);
    player->SetMode(CPlayer::MODE_DEBUGFLY);
    SetControllerState(CONTROLLER_FREE);
}

void CPlayerController::HandleDebugFlyPress(float time, float)
{
    Trace(H_DEBUG_FLY_PRESS, time);
    CPlayer* player = m_pPlayer;
    // Outside the fly mode a press does nothing, which leaves the hold handler to enter it.
    // Inside, the press leaves at once, but holding on for another 0.5 enters again.
    if (!player || player->CurrentModeId() != CPlayer::MODE_DEBUGFLY)
        return;
    player->Release();
    player->SetMode(0);
    SetControllerState(CONTROLLER_NORMAL);
}

// This press and the pause press below are only traced; they change nothing in the controller or
// the player.
void CPlayerController::HandleCameraSnapToPlayerPress(float time, float) { Trace(H_CAMERA_SNAP_PRESS, time); }

void CPlayerController::HandlePausePress(float time, float) { Trace(H_PAUSE_PRESS, time); }

// ---- What the player adds ---------------------------------------------------------------

void CPlayer::TriggerPlayerActionLinks()
{
    // The target can be null, and then nothing is sent.
    if (CActor* target = m_pActionTarget.get())
        target->HandleCause(CAUSE_PLAYER_ACTION, this, nullptr);
}
