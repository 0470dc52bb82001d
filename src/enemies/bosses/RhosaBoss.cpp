/*
 * Runs a boss on two layers: a state says which weapon phase she is in, and a mode says which
 * animation or movement is playing. The state's advance function moves and turns her and starts
 * modes, HandleEndOfAnimation picks the next mode when an animation finishes, and Update handles
 * the fire timer, the aim point and the flame effect around them. The current marker ties these
 * together: the Goto methods set it along with the destination, and arrival and facing are judged
 * against it. Begin has to run first, because it finds the target, fills the marker list and sets
 * the tuning values.
 */
#include "enemies/bosses/RhosaBoss.h"

#include "actors/ActorMode.h"
#include "actors/ActorTypeInfo.h"
#include "actors/DamageInfo.h"
#include "ai/AIMarker.h"
#include "ai/AIWeapon.h"
#include "base/x_math.h"
#include "base/x_random.h"
#include "base/x_strfuncs.h"
#include "collision/Collision.h"
#include "data/GameServices.h"
#include "data/text/StringHash.h"
#include "game/level/Level.h"
#include "particles/ParticleContainer.h"
#include "particles/ParticleSystem.h"
#include "render/Material.h"
#include "rules/ActorAs.h"
#include "rules/DroppedWeapon.h"

#include <cmath>
#include <cstddef>
#include <new>

namespace
{
constexpr float kRhosaHalfPi = 1.5707963f;
constexpr float kRhosaPi     = 3.14159265f;

// The tables hold plain function pointers that take a CActor, so the S_ functions cast back
// through here. The cast is unchecked and relies on the tables being run on a CRhosaBoss.
CRhosaBoss& Rb(CActor& a) { return static_cast<CRhosaBoss&>(a); }

// Rows with these hooks do no work of their own; what happens in such a mode is decided by the
// state's advance function and HandleEndOfAnimation.
void RhosaNoSetup(CActor&) {}
void RhosaNoAdvance(CActor&, float) {}
void RhosaNoExit(CActor&) {}

const ModeTaskFunction RhosaGotoTasks[] = {&CBaseAI::TaskPathfind, &CBaseEnemyAI::TaskSelectTask, nullptr};

// The drop velocity in her frame turned about x, then y, then z.
vector3 RhosaTurned(const vector3& v, const radian3& r)
{
    // sx and cx serve twice, for pitch here and for roll below, so the steps cannot be reordered
    // freely. With yaw at a quarter turn and no pitch or roll, (2, 4, 3) becomes (3, 4, -2).
    float       sx = x_sin(r.pitch), cx = x_cos(r.pitch);
    const float y1 = v.y * cx - v.z * sx, z1 = v.y * sx + v.z * cx;
    const float sy = x_sin(r.yaw), cy = x_cos(r.yaw);
    const float x2 = v.x * cy + z1 * sy, z2 = -v.x * sy + z1 * cy;
    sx = x_sin(r.roll);
    cx = x_cos(r.roll);
    return vector3(x2 * cx - y1 * sx, x2 * sx + y1 * cx, z2);
}

#define RHOSA_ROW(id, name)                                                                                            \
    {                                                                                                                  \
        id, name, &RhosaNoSetup, &RhosaNoAdvance, &RhosaNoExit, 500, 0, nullptr                                        \
    }
} // namespace

const char CRhosaBoss::kFlameParticle[] = "data\\particle\\bosses\\rhosa\\flamethrower\\def_pos01";

CActor* CRhosaBoss::Make() { return new (std::nothrow) CRhosaBoss; }

CRhosaBoss::CRhosaBoss() {}
CRhosaBoss::~CRhosaBoss() {}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define ROW(tag, type, field)                                                                                          \
    {                                                                                                                  \
        tag, CProperty::type, int(offsetof(CRhosaBoss, field)), nullptr                                                \
    }
const CProperty CRhosaBoss::MemberProperties[] = {
    ROW("FSH", TYPE_FLOAT, m_FlamethrowerHealth),
    ROW("FPT", TYPE_FLOAT, m_FacingFactor),
    ROW("FRS", TYPE_FLOAT, m_FlameRunFactor),
    ROW("WFT", TYPE_FLOAT, m_FireTime),
    ROW("BMTx", TYPE_STRING, m_BossMeterTexture),
    ROW("BMRT", TYPE_STRING, m_BossMeterRedTexture),
    {nullptr, 0, 0, nullptr},
};
#undef ROW
#pragma GCC diagnostic pop

// SetMode is also called with names, such as "Fire2" in StartFiring and "GatherWeapons" in
// PrimaryAdvance, so a row renamed here must be renamed there too.
const CActorModeInfo CRhosaBoss::m_ModeTable[] = {
    RHOSA_ROW(MODE_GATHER_WEAPONS, "GatherWeapons"),
    RHOSA_ROW(MODE_FIRE1, "Fire1"),
    RHOSA_ROW(MODE_FIRE2, "Fire2"),
    RHOSA_ROW(MODE_FIRE3, "Fire3"),
    RHOSA_ROW(MODE_DAMAGE, "Damage"),
    RHOSA_ROW(MODE_FLAME_ATTACK, "FlameAttack"),
    RHOSA_ROW(MODE_FLAME_IDLE, "FlameIdle"),
    RHOSA_ROW(MODE_FIRE1_LOOP, "Fire1Loop"),
    RHOSA_ROW(MODE_FIRE2_LOOP, "Fire2Loop"),
    RHOSA_ROW(MODE_FIRE3_LOOP, "Fire3Loop"),
    RHOSA_ROW(MODE_MAJOR_DAMAGE, "MajorDamage"),
    RHOSA_ROW(MODE_DEATH_RHOSA, "Death"),
    RHOSA_ROW(MODE_DROP1, "Drop1"),
    RHOSA_ROW(MODE_DROP2, "Drop2"),
    RHOSA_ROW(MODE_DROP3, "Drop3"),
    RHOSA_ROW(MODE_GRENADE, "Grenade"),
    {MODE_IDLE, "Idle", &RhosaNoSetup, &CRhosaBoss::S_IdleAdvance, &RhosaNoExit, 500, 0, nullptr},
    RHOSA_ROW(MODE_POINT_WEAPON, "PointWeapon"),
    RHOSA_ROW(MODE_GRENADE_ROLL, "GrenadeRoll"),
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
// Chains to the parent's table, which is where a mode without a row here, such as MODE_RUN, has to
// come from.
const CActorModeHierarchy CRhosaBoss::m_ModeHierarchy{m_ModeTable, &CAttackingEnemyAI::m_ModeHierarchy};

// The three gun states share one advance function, which tells them apart by StateId. Their ids
// must stay consecutive, because modes and attack slots are worked out by subtracting
// STATE_SINGLE_FIRE. StateCount in the header adds 6 for these rows and must change with them.
const CActorModeInfo CRhosaBoss::m_StateTable[] = {
    {STATE_SINGLE_FIRE, "SingleFireState", &RhosaNoSetup, &S_PrimaryAdvance, &RhosaNoExit, 0, 0, RhosaGotoTasks},
    {STATE_BURST_FIRE, "BurstFireState", &RhosaNoSetup, &S_PrimaryAdvance, &RhosaNoExit, 0, 0, nullptr},
    {STATE_AUTO_FIRE, "AutoFireState", &RhosaNoSetup, &S_PrimaryAdvance, &RhosaNoExit, 0, 0, nullptr},
    {STATE_FLAMETHROWER, "FlameThrowerState", &S_FlamethrowerSetup, &S_FlamethrowerAdvance, &RhosaNoExit, 0, 0,
     nullptr},
    {STATE_GRENADE, "GrenadeState", &S_GrenadeSetup, &S_PrimaryAdvance, &RhosaNoExit, 0, 0, nullptr},
    {STATE_RHOSA_GOTO, "Goto", &S_GotoSetup, &S_GotoAdvance, &S_GotoExit, 0, STATE_FLAG_UNINTERRUPTED, RhosaGotoTasks},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CRhosaBoss::m_StateHierarchy{m_StateTable, &CAttackingEnemyAI::m_StateHierarchy};
#undef RHOSA_ROW

void CRhosaBoss::S_PrimaryAdvance(CActor& a, float dt) { Rb(a).PrimaryAdvance(dt); }
void CRhosaBoss::S_FlamethrowerSetup(CActor& a) { Rb(a).FlamethrowerSetup(); }
void CRhosaBoss::S_FlamethrowerAdvance(CActor& a, float dt) { Rb(a).FlamethrowerAdvance(dt); }
void CRhosaBoss::S_GrenadeSetup(CActor& a) { Rb(a).GrenadeSetup(); }
void CRhosaBoss::S_GotoSetup(CActor& a) { Rb(a).CBaseEnemyAI::SetupGotoState(); }
void CRhosaBoss::S_GotoAdvance(CActor& a, float dt) { Rb(a).GotoAdvance(dt); }
void CRhosaBoss::S_GotoExit(CActor& a) { Rb(a).CBaseEnemyAI::ExitGotoState(); }
void CRhosaBoss::S_IdleAdvance(CActor& a, float dt) { Rb(a).IdleAdvance(dt); }

bool CRhosaBoss::ParseProperty(CTextFileParser& parser)
{
    // Her own keys are tried first; the parent sees a key only when her table does not take it.
    return parser.GetProperty(this, MemberProperties) || CAttackingEnemyAI::ParseProperty(parser);
}

// Without a mode object the result is 0, which matches none of her own mode ids, as those start at
// 53.
int CRhosaBoss::RhosaModeId() const { return m_pMode ? m_pMode->m_CurrentId : 0; }

CAIMarker* CRhosaBoss::CurrentMarker() const { return ActorAs<CAIMarker>(m_CurrentMarker.get()); }

int CRhosaBoss::CurrentMarkerIndex() const
{
    // -1 equals no marker kind, so callers can compare the result without a null check.
    const CAIMarker* marker = CurrentMarker();
    return marker ? marker->m_MarkerIndex : -1;
}

void CRhosaBoss::SetWeaponAlpha(float alpha) const
{
    // Reaches the weapon selected at the time, so a gun must be hidden before SelectCurrentAttack
    // moves on to another.
    if (CAIWeapon* weapon = CurrentWeapon())
        weapon->SetAlpha(alpha);
}

void CRhosaBoss::SetAutoFire(int on) const
{
    if (CAIWeapon* weapon = CurrentWeapon())
        weapon->m_AutoFire = u8(on);
}

// ---- Markers ---------------------------------------------------------------------------------

CAIMarker* CRhosaBoss::GetMarker(RhosaStandingMarkers kind) const
{
    // Two passes: the first counts the markers of this kind, the second walks to the drawn one.
    int count = 0;
    for (const safe_ptr<CActor>& p : m_MarkerList)
        if (const CAIMarker* m = ActorAs<CAIMarker>(p.get()); m && m->m_MarkerIndex == int(kind))
            ++count;
    if (count == 0)
        return nullptr;
    const u32 x = u32(x_rand());
    // The low 12 bits move above the high 16, and bits 12 to 15 drop out. A draw of 0x00031005
    // gives 0x00050003, which is 327683; with two markers the remainder is 1, so the second is
    // taken.
    const u32 r = ((x & 0xFFFu) << 16) | (x >> 16);
    int       n = int(r % u32(count));
    // n goes down just for markers of the right kind, since && stops before n-- for the others.
    for (const safe_ptr<CActor>& p : m_MarkerList)
        if (CAIMarker* m = ActorAs<CAIMarker>(p.get()); m && m->m_MarkerIndex == int(kind) && n-- == 0)
            return m;
    return nullptr;
}

// Without a marker of the kind she stays where she is; a level that lacks
// one is told once.
void CRhosaBoss::GotoGatherWeapons()
{
    // On failure the mode, destination and current marker stay as they were. PrimaryAdvance can
    // call again each frame while she has no marker, which is why the warning needs a flag.
    CAIMarker* marker = GetMarker(MARKER_WEAPONS_CACHE);
    if (!marker)
    {
        if (!m_MissingMarkerWarned[MARKER_WEAPONS_CACHE])
            GameServices::LogWarning("Rhosa boss %s has no weapons cache marker", IdText());
        m_MissingMarkerWarned[MARKER_WEAPONS_CACHE] = 1;
        return;
    }
    // Marker and destination must change together: MoveToDestination heads for the destination,
    // while PrimaryAdvance tests arrival against the marker.
    m_CurrentMarker = marker;
    SetDesiredPosition(marker->m_Position);
    MoveFast();
    SetMode(MODE_RUN);
}

void CRhosaBoss::GotoFire()
{
    // Same steps as GotoGatherWeapons, for a firing spot. With several spots the draw may give the
    // one she used last.
    CAIMarker* marker = GetMarker(MARKER_FIRING_SPOT);
    if (!marker)
    {
        if (!m_MissingMarkerWarned[MARKER_FIRING_SPOT])
            GameServices::LogWarning("Rhosa boss %s has no firing spot marker", IdText());
        m_MissingMarkerWarned[MARKER_FIRING_SPOT] = 1;
        return;
    }
    m_CurrentMarker = marker;
    SetDesiredPosition(marker->m_Position);
    MoveFast();
    SetMode(MODE_RUN);
}

bool CRhosaBoss::LineOfSight(const vector3& from, const vector3& to, safe_ptr<CActor> target, int kinds) const
{
    // Without a level the answer is false, even when no target is given.
    if (!m_pLevel)
        return false;
    CCollision c;
    if (!m_pLevel->FindClosestBlockingCollisionFromSphere(c, this, kinds, from, to - from, kSightRadius))
        return target.get() == nullptr;
    return target.get() && c.m_Target == target.get();
}

void CRhosaBoss::FlamethrowerOff() const
{
    // The effect is stopped by its type, through the hash of its path, so she keeps no handle to a
    // running flame.
    if (m_pLevel && m_pLevel->m_pParticles && m_pLevel->m_pParticles->m_pParticleSystem)
        m_pLevel->m_pParticles->m_pParticleSystem->KillAllOfType(CStringHash(kFlameParticle));
}

// ---- Life cycle --------------------------------------------------------------------------------

void CRhosaBoss::Begin()
{
    CAttackingEnemyAI::Begin();
    m_Target = m_pLevel ? m_pLevel->Player(0) : nullptr;
    SetSightTarget(m_Target.get());
    // Clearing first keeps a second Begin from listing markers twice. The list is not refreshed
    // afterwards, so a standing marker that enters the level later goes unused.
    m_MarkerList.clear();
    if (m_pLevel)
        m_pLevel->ForEachActor(
            [this](CActor* a)
            {
                const CAIMarker* m = ActorAs<CAIMarker>(a);
                if (m && m->m_MarkerType == STANDING_MARKER_TYPE)
                    m_MarkerList.push_back(safe_ptr<CActor>(a));
            });
    m_CurrentMarker = nullptr;
    // Starting in the single-fire state makes burst the first gun she fires, since PrimaryAdvance
    // moves the state on by one when she reaches the cache. In the do-nothing state she stays put
    // until Update finds her near a flamethrower marker.
    if (StateId() != STATE_DO_NOTHING)
    {
        GotoGatherWeapons();
        SetState(STATE_SINGLE_FIRE);
    }
    m_FireTimeLeft       = 0.0f;
    m_DroppedWeapon      = nullptr;
    // Half her maximum health: with a maximum of 200 the flamethrower phase is due below 100.
    m_FlamethrowerHealth = MaxHealth() * 0.5f;
    m_FacingFactor       = 0.125f;
    m_DropVelocity       = vector3(2.0f, 4.0f, 3.0f);
    m_FlameRunFactor     = 0.5f;
    m_FireTime           = 5.0f;
    // Alpha can be set just on the selected weapon, so each gun is selected in turn to hide it.
    // The loop ends with the automatic slot selected.
    for (int slot : {ATTACK_SINGLE, ATTACK_BURST, ATTACK_AUTOMATIC})
    {
        SelectCurrentAttack(u8(slot));
        SetWeaponAlpha(0.0f);
    }
}

void CRhosaBoss::Update(float dt)
{
    if (IsHidden())
        return;
    CAttackingEnemyAI::Update(dt);
    if (m_PublicSettings & PUBLIC_OFF)
    {
        SetMode(MODE_IDLE);
        return;
    }
    if (StateId() == STATE_DO_NOTHING)
    {
        const CAIMarker* spot = GetMarker(MARKER_FLAMETHROWER);
        if (spot)
        {
            // Height is left out, so an offset of (1, 10, 2) measures about 2.24 and is within the
            // 3 units.
            const float dx = spot->m_Position.x - m_Position.x, dz = spot->m_Position.z - m_Position.z;
            if (std::sqrt(dx * dx + dz * dz) < float(FLAME_SPOT_DISTANCE))
            {
                m_Target = m_pLevel ? m_pLevel->Player(0) : nullptr;
                SetState(STATE_FLAMETHROWER);
                SelectCurrentAttack(ATTACK_FLAMETHROWER);
            }
        }
    }
    // Runs on each frame outside the flame attack, so code that leaves that mode in some other way
    // does not have to stop the flame itself.
    if (RhosaModeId() != MODE_FLAME_ATTACK)
        FlamethrowerOff();
    SetSightTarget(m_Target.get());
    if (CAIWeapon* weapon = CurrentWeapon())
        weapon->m_AutoFireTarget = UpdateAutofireAimPosition(dt);
    if (m_FireTimeLeft > 0.0f)
        m_FireTimeLeft -= dt;
}

// ---- Weapon cycle ------------------------------------------------------------------------------

void CRhosaBoss::FaceTarget(float dt)
{
    // The factor shortens the frame time given to TurnAI: at 0.125, a frame of 0.016 seconds turns
    // her as if 0.002 had passed.
    if (CActor* target = m_Target.get())
        TurnAI(YawTo(*target), dt * m_FacingFactor);
}

// Only a heading almost opposite the marker's own is corrected.
void CRhosaBoss::FaceMarker(float dt)
{
    const CAIMarker* marker = CurrentMarker();
    if (!marker)
        return;
    radian3 mine, its;
    GetRotations(&mine);
    marker->GetRotations(&its);
    // d is the turn that would leave her facing against the marker's yaw. With both yaws at 0 it
    // is -pi, beyond 3 in size, so she turns; with the marker at pi and her at 0 it is 0 and she
    // stays as she is.
    const float d = x_ModAngle2(its.yaw - kRhosaPi - mine.yaw);
    if (std::fabs(d) > kMarkerTurnAngle)
        TurnAI(d, dt);
}

void CRhosaBoss::StartFiring()
{
    static const char* const fires[] = {"Fire1", "Fire2", "Fire3"};
    const int                state   = StateId();
    if (state >= STATE_SINGLE_FIRE && state <= STATE_AUTO_FIRE)
    {
        // The state id picks the name: burst fire is 14, and 14 - 13 = 1 gives "Fire2".
        SetMode(fires[state - STATE_SINGLE_FIRE]);
        // Update counts this down from here on, so the fire time covers the opening Fire animation
        // as well as the loop after it.
        m_FireTimeLeft = m_FireTime;
    }
}

void CRhosaBoss::PrimaryAdvance(float dt)
{
    if (IsHidden() || (m_PublicSettings & PUBLIC_OFF))
        return;
    // Read once, so the choices below go by the state she had on entry, even after a SetState in
    // the switch.
    const int state = StateId();
    switch (RhosaModeId())
    {
    case MODE_GATHER_WEAPONS:
        if (!CurrentMarker())
            GotoGatherWeapons();
        break;
    case MODE_IDLE:
    case MODE_RUN:
    {
        MoveToDestination(dt);
        const CAIMarker* marker = CurrentMarker();
        if (!marker || (marker->m_Position - m_Position).Length() >= float(MARKER_SNAP_DISTANCE))
            break;
        // Within one unit she is put exactly on the marker, which takes up the leftover distance.
        SetPosition(marker->m_Position);
        // No target gives a yaw of 0, which counts as facing.
        const float yaw = m_Target.get() ? YawTo(*m_Target.get()) : 0.0f;
        if (marker->m_MarkerIndex == MARKER_WEAPONS_CACHE)
        {
            // The gun order moves on at arrival, not at the end of the pick-up, so a SwitchWeapon
            // call during the animation already finds the new state and shows its gun.
            SetMode("GatherWeapons");
            if (state == STATE_SINGLE_FIRE)
                SetState(STATE_BURST_FIRE);
            else if (state == STATE_BURST_FIRE)
                SetState(STATE_AUTO_FIRE);
            else if (state == STATE_AUTO_FIRE)
                SetState(STATE_SINGLE_FIRE);
        }
        else if (std::fabs(yaw) < kFacedAngle)
        {
            if (marker->m_MarkerIndex == MARKER_FIRING_SPOT)
                StartFiring();
            SetAutoFire(1);
        }
        else
        {
            CActor* player = m_pLevel ? m_pLevel->Player(0) : nullptr;
            // A yaw below minus one degree picks the right turn; any other, or no player, picks
            // the left.
            SetMode(player && YawTo(*player) < -kTurnedAngle ? MODE_ROTATE_RIGHT : MODE_ROTATE_LEFT);
        }
        break;
    }
    case MODE_ROTATE_LEFT:
    case MODE_ROTATE_RIGHT:
        FaceTarget(dt);
        // Firing waits until she is within one degree of the target and standing at a firing spot.
        // The grenade state plays its throw instead of a Fire mode.
        if (m_Target.get() && std::fabs(YawTo(*m_Target.get())) < kTurnedAngle &&
            CurrentMarkerIndex() == MARKER_FIRING_SPOT)
        {
            if (state == STATE_GRENADE)
                SetMode("Grenade");
            else
                StartFiring();
            SetAutoFire(1);
        }
        break;
    case MODE_FIRE1_LOOP:
    case MODE_FIRE2_LOOP:
    case MODE_FIRE3_LOOP:
        if (m_FireTimeLeft < 0.0f)
        {
            SetAutoFire(0);
            // The drop mode follows the gun: automatic fire is state 15, so 65 + 2 = 67, Drop3.
            if (state >= STATE_SINGLE_FIRE && state <= STATE_AUTO_FIRE)
                SetMode(MODE_DROP1 + (state - STATE_SINGLE_FIRE));
        }
        break;
    default:
        break;
    }
    // The mode is read again because the switch may have changed it. Outside Run she holds still
    // and turns: to the target at a firing spot, by the marker's yaw elsewhere.
    if (RhosaModeId() != MODE_RUN)
    {
        if (CurrentMarker())
        {
            if (CurrentMarkerIndex() == MARKER_FIRING_SPOT)
                FaceTarget(dt);
            else
                FaceMarker(dt);
        }
        HoldPosition();
    }
}

void CRhosaBoss::HandleEndOfAnimation()
{
    CActor::HandleEndOfAnimation();
    if (StateId() == STATE_RHOSA_GOTO)
    {
        SetMode(MODE_IDLE);
        return;
    }
    // Carries the weapon cycle on from gather to the firing spot, from Fire to its loop, and from
    // drop back to the cache. The loops have no case, because the fire timer ends them and not the
    // animation.
    switch (RhosaModeId())
    {
    case MODE_GRENADE_ROLL:
        SetMode(MODE_FLAME_ATTACK);
        break;
    case MODE_DROP1:
    case MODE_DROP2:
    case MODE_DROP3:
        GotoGatherWeapons();
        break;
    case MODE_GRENADE:
        // Set before the run, so reaching the cache turns it into burst fire.
        SetState(STATE_SINGLE_FIRE);
        GotoGatherWeapons();
        break;
    case MODE_GATHER_WEAPONS:
        GotoFire();
        break;
    case MODE_FLAME_ATTACK:
        PlayAnyModeAnimation();
        break;
    case MODE_FIRE1:
    case MODE_FIRE2:
    case MODE_FIRE3:
        // Fire modes 54 to 56 map in order to loops 60 to 62: Fire2 gives 60 + (55 - 54) = 61.
        SetMode(MODE_FIRE1_LOOP + (RhosaModeId() - MODE_FIRE1));
        break;
    default:
        break;
    }
}

void CRhosaBoss::SwitchWeapon()
{
    // The old gun is hidden before the slot changes. Outside the three gun states the slot stays,
    // and the same weapon is shown again.
    SetWeaponAlpha(0.0f);
    const int state = StateId();
    if (state >= STATE_SINGLE_FIRE && state <= STATE_AUTO_FIRE)
        SelectCurrentAttack(u8(ATTACK_SINGLE + (state - STATE_SINGLE_FIRE)));
    SetWeaponAlpha(1.0f);
}

void CRhosaBoss::HideWeapon()
{
    SetWeaponAlpha(0.0f);
    if (CActor* previous = m_DroppedWeapon.get())
        previous->End();
    // Cleared before the early returns, so the pointer does not stay on the weapon just ended when
    // no new one follows.
    m_DroppedWeapon   = nullptr;
    CAIWeapon* weapon = CurrentWeapon();
    if (!weapon || weapon->m_DroppedActorType.empty())
        return;
    CActor* dropped = SpawnActor(weapon->m_DroppedActorType.c_str(), nullptr, nullptr);
    if (!dropped)
        return;
    m_DroppedWeapon = dropped;
    radian3 angles;
    GetRotations(&angles);
    dropped->SetRotations(angles);
    // Turning the velocity by her angles makes the throw follow her heading. Another kind of actor
    // is still placed below, just without the push.
    if (CDroppedWeapon* gun = ActorAs<CDroppedWeapon>(dropped))
        gun->Drop(RhosaTurned(m_DropVelocity, angles));
    const int point = m_pTypeInfo ? m_pTypeInfo->FindHotPointIndex("GunPoint") : -1;
    // The upper limit keeps the index within s8, which holds up to 127. Without the point the
    // weapon stays where SpawnActor put it.
    if (point >= 0 && point < 128)
    {
        matrix4 m;
        GetHotPoint(s8(point), m);
        dropped->SetPosition(m.GetTranslation());
    }
}

// ---- Flamethrower, grenade and goto ------------------------------------------------------------

void CRhosaBoss::FlamethrowerSetup()
{
    // Hides the gun still in hand; after the next line the call would reach the flamethrower slot
    // instead.
    SetWeaponAlpha(0.0f);
    SelectCurrentAttack(ATTACK_FLAMETHROWER);
    const int material = MaterialIndex("Flamethrower");
    if (material >= 0)
        SetMaterialVisibility(material, 1.0f);
    m_FlameTimer = 0.0f;
}

void CRhosaBoss::FlamethrowerAdvance(float dt)
{
    if (IsHidden() || (m_PublicSettings & PUBLIC_OFF))
        return;
    const int mode = RhosaModeId();
    if (mode == MODE_FLAME_ATTACK)
    {
        // The timer rises while the player is out of sight and falls while he is seen, so 4
        // seconds hidden and then 1 second seen leave 3. Past 5 she rolls a grenade, and the end
        // of that animation brings the flame attack back.
        CActor* player = m_pLevel ? m_pLevel->Player(0) : nullptr;
        if (player && LineOfSight(m_Position, player->m_Position, safe_ptr<CActor>(player), kPlayerSightKinds))
            m_FlameTimer -= dt;
        else
            m_FlameTimer += dt;
        // Time in sight is not saved up below zero, so a long clear view does not put off the next
        // grenade.
        if (m_FlameTimer < 0.0f)
            m_FlameTimer = 0.0f;
        if (m_FlameTimer > float(FLAME_OUT_OF_SIGHT_MAX))
        {
            FlamethrowerOff();
            SetMode(MODE_GRENADE_ROLL);
            m_FlameTimer = 0.0f;
        }
    }
    if (mode == MODE_RUN)
    {
        MoveToDestination(dt * m_FlameRunFactor);
        if ((m_FlamePosition - m_Position).Length() < float(MARKER_SNAP_DISTANCE))
        {
            HoldPosition();
            SetDesiredPosition(m_FlamePosition);
            SelectCurrentAttack(ATTACK_FLAMETHROWER);
            SetMode(MODE_FLAME_ATTACK);
        }
    }
    else
    {
        FaceTarget(dt);
        HoldPosition();
    }
}

void CRhosaBoss::GrenadeSetup()
{
    // At a flamethrower marker the grenade state hands over to the flamethrower state, and nothing
    // below runs.
    if (CurrentMarkerIndex() == MARKER_FLAMETHROWER)
    {
        SetState(STATE_FLAMETHROWER);
        return;
    }
    // Starts the run; PrimaryAdvance, which this state shares, plays the throw once she has turned
    // to the target.
    GotoFire();
    SetWeaponAlpha(0.0f);
    if (CActor* dropped = m_DroppedWeapon.get())
        dropped->End();
    m_DroppedWeapon = nullptr;
}

void CRhosaBoss::GotoAdvance(float dt)
{
    // Repeated each frame, which also undoes the Idle that HandleEndOfAnimation sets in this
    // state.
    SetAutoFire(0);
    SetMode(MODE_RUN);
    CBaseEnemyAI::AdvanceGotoState(dt);
}

void CRhosaBoss::IdleAdvance(float dt)
{
    if (StateId() == STATE_DO_NOTHING)
        FlamethrowerOff();
    CBaseEnemyAI::AdvanceIdleMode(dt);
}

// ---- Damage --------------------------------------------------------------------------------------

// Only her fuel tanks, and only from behind.
void CRhosaBoss::HandleDamage(CDamageInfo& info, int raiseCauses)
{
    if (IsHidden() || (m_PublicSettings & PUBLIC_OFF))
        return;
    if (const CActor* player = m_pLevel ? m_pLevel->Player(0) : nullptr)
    {
        // 0 is a player straight ahead, whose hits are dropped; 2.0 radians is past a quarter
        // turn, so the hit goes on. Without a player this test is skipped and the material alone
        // decides.
        const float yaw = YawTo(*player);
        if (yaw > -kRhosaHalfPi && yaw < kRhosaHalfPi)
            return;
    }
    const CCollision* c = info.m_pCollision;
    if (!c || !c->m_Material || x_stricmp(c->m_Material->m_Name.c_str(), "Tanks") != 0)
        return;
    // Health is read before this hit is passed on. With a limit of 100, the hit that takes her
    // from 105 to 95 leaves the state alone, and the next one changes it.
    if (Health() < m_FlamethrowerHealth && StateId() != STATE_FLAMETHROWER)
        SetState(STATE_FLAMETHROWER);
    // Goes straight to CTargettingEnemyAI's version, past CAttackingEnemyAI's.
    CTargettingEnemyAI::HandleDamage(info, raiseCauses);
}
