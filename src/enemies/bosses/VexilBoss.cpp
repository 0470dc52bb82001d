// The two-gun boss's hide, fire, reload and return cycle between its firing
// positions.
#include "enemies/bosses/VexilBoss.h"

#include "actors/ActorMode.h"
#include "actors/DamageInfo.h"
#include "ai/AIMarker.h"
#include "ai/AIWeapon.h"
#include "base/x_random.h"
#include "data/GameServices.h"
#include "game/level/Level.h"
#include "rules/events/ObjectInlineGlobalList.h"

#include <cmath>
#include <cstddef>
#include <new>

namespace
{
// Drives the boss by a phase timer and by animation ends that together step through one cycle:
// appear at a marker, fire or throw a grenade, reload, duck back, appear elsewhere. UpdateHiding
// begins a round, UpdateFiring and UpdateReloading carry it on, and each sets m_PhaseTimer for the
// phase it opens. m_GunHand is chosen once per firing round and picks the left or right variant of
// the modes that follow. HandleDamage interrupts with a flinch, or breaks the round off after
// heavy losses. Begin must run first, as it fills the list of positions.
constexpr float kVexilFacingSlack = 0.2617994f; // 15 degrees

CVexilBoss& VexilOf(CActor& a) { return static_cast<CVexilBoss&>(a); }

// The bosses' draw: the generator's low bits alternate from draw to draw, so
// a coin taken straight from them would repeat whenever draws come in pairs.
int VexilCoin()
{
    // The result is bit 16 of the draw: x = 0x00010000 gives 1 and x = 0x0000FFFF gives 0.
    const u32 x = u32(x_rand());
    return int((((x & 0xFFFu) << 16) | (x >> 16)) % 2u);
}
} // namespace

CActor* CVexilBoss::Make() { return new (std::nothrow) CVexilBoss; }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Each row stores the field's byte offset within CVexilBoss, from which the parser reaches the
// field through the object pointer. The class is not standard-layout, hence the silenced offsetof
// warning.
#define VEXIL_PROPERTY(tag, type, field)                                                                               \
    {                                                                                                                  \
        tag, CProperty::type, int(offsetof(CVexilBoss, field)), nullptr                                                \
    }
const CProperty CVexilBoss::MemberProperties[] = {
    VEXIL_PROPERTY("MHT", TYPE_FLOAT, m_HideTime),
    VEXIL_PROPERTY("MFT", TYPE_FLOAT, m_FireTime),
    VEXIL_PROPERTY("MGP", TYPE_FLOAT, m_GrenadeChance),
    VEXIL_PROPERTY("MRT", TYPE_FLOAT, m_ReloadTime),
    VEXIL_PROPERTY("FHA", TYPE_FLOAT, m_FiringHealthAllowance),
    VEXIL_PROPERTY("BMTx", TYPE_STRING, m_BossMeterTexture),
    VEXIL_PROPERTY("BMRT", TYPE_STRING, m_BossMeterRedTexture),
    {nullptr, 0, 0, nullptr},
};
#undef VEXIL_PROPERTY
#pragma GCC diagnostic pop

#define VEXIL_ROW(id, name, advance)                                                                                   \
    {                                                                                                                  \
        id, name, &CVexilBoss::EmptySetup, advance, &CVexilBoss::EmptyExit, 500, 0, nullptr                            \
    }
// Only the two firing loops have a working advance function, which keeps the weapon's target up to
// date. The other modes just wait for the timer or for their animation to end.
const CActorModeInfo CVexilBoss::m_ModeTable[] = {
    VEXIL_ROW(MODE_MAJOR_DAMAGE_LEFT, "MajorDamageLeft", &EmptyAdvance),
    VEXIL_ROW(MODE_MAJOR_DAMAGE_RIGHT, "MajorDamageRight", &EmptyAdvance),
    VEXIL_ROW(MODE_DAMAGE_LEFT, "DamageLeft", &EmptyAdvance),
    VEXIL_ROW(MODE_DAMAGE_RIGHT, "DamageRight", &EmptyAdvance),
    VEXIL_ROW(MODE_FIRE_LEFT, "FireLeft", &EmptyAdvance),
    VEXIL_ROW(MODE_FIRE_LEFT_LOOP, "FireLeftLoop", &FiringAdvance),
    VEXIL_ROW(MODE_FIRE_RIGHT, "FireRight", &EmptyAdvance),
    VEXIL_ROW(MODE_FIRE_RIGHT_LOOP, "FireRightLoop", &FiringAdvance),
    VEXIL_ROW(MODE_GRENADE, "Grenade", &EmptyAdvance),
    VEXIL_ROW(MODE_BOSS_IDLE, "Idle", &EmptyAdvance),
    VEXIL_ROW(MODE_RELOAD_LEFT, "ReloadLeft", &EmptyAdvance),
    VEXIL_ROW(MODE_RELOAD_RIGHT, "ReloadRight", &EmptyAdvance),
    VEXIL_ROW(MODE_RELOAD_LEFT_LOOP, "ReloadLeftLoop", &EmptyAdvance),
    VEXIL_ROW(MODE_RELOAD_RIGHT_LOOP, "ReloadRightLoop", &EmptyAdvance),
    VEXIL_ROW(MODE_RETURN_LEFT, "ReturnLeft", &EmptyAdvance),
    VEXIL_ROW(MODE_RETURN_RIGHT, "ReturnRight", &EmptyAdvance),
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
#undef VEXIL_ROW
const CActorModeHierarchy CVexilBoss::m_ModeHierarchy{m_ModeTable, &CAttackingEnemyAI::m_ModeHierarchy};

// The boss adds no states of its own; the hierarchy below leads on to the parent's.
const CActorModeInfo CVexilBoss::m_StateTable[] = {
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};
const CActorModeHierarchy CVexilBoss::m_StateHierarchy{m_StateTable, &CAttackingEnemyAI::m_StateHierarchy};

void CVexilBoss::FiringAdvance(CActor& a, float dt) { VexilOf(a).AdvanceFiringMode(dt); }

bool CVexilBoss::ParseProperty(CTextFileParser& parser)
{
    // Its own tags are tried first, and the parent sees only those not found in the table.
    return parser.GetProperty(this, MemberProperties) || CAttackingEnemyAI::ParseProperty(parser);
}

void CVexilBoss::SetAutoFire(int on) const
{
    if (CAIWeapon* weapon = CurrentWeapon())
        weapon->m_AutoFire = u8(on);
}

void CVexilBoss::MoveTo(const CAIMarker& marker)
{
    SetPosition(marker.m_Position);
    radian3 r;
    marker.GetRotations(&r);
    SetRotations(r);
}

void CVexilBoss::UpdateMarkerList()
{
    // Cleared first so that a repeated Begin does not list a marker twice. The list holds plain
    // pointers that this class does not own.
    m_FiringPositions.clear();
    for (CAIMarker* m = CObjectInlineGlobalList<CAIMarker>::First(m_pLevel); m;
         m            = CObjectInlineGlobalList<CAIMarker>::Next(m, m_pLevel))
        if (m->m_MarkerType == MARKER_TYPE)
            m_FiringPositions.push_back(m);
}

CAIMarker* CVexilBoss::GetRandomMarker(const CAIMarker* exclude) const
{
    const size_t count = m_FiringPositions.size();
    if (count == 0)
        return nullptr;
    size_t    at    = 0;
    // Takes 0 to 31 steps. Zero steps return the first position even if it is the excluded one,
    // and so does a list of one position, where each step leads back to it.
    const int steps = x_rand() & 31;
    for (int i = 0; i < steps; ++i)
    {
        at = (at + 1) % count;
        // With three positions, position 1 excluded and two steps, the walk goes from 0 to 1,
        // skips on to 2, then wraps to 0.
        if (m_FiringPositions[at] == exclude)
            at = (at + 1) % count;
    }
    return m_FiringPositions[at];
}

void CVexilBoss::Begin()
{
    CAttackingEnemyAI::Begin();
    SetSightTarget(m_pLevel ? m_pLevel->Player(0) : nullptr);
    m_PhaseTimer = m_HideTime;
    UpdateMarkerList();
    // Without firing positions it keeps its place and never fires.
    if (m_FiringPositions.empty())
        GameServices::LogWarning("%s: no firing positions (AI markers of type %d) in its level", IdText(),
                                 int(MARKER_TYPE));
    // This first choice is not shown: UpdateHiding below excludes it and chooses the position he
    // really appears at.
    m_pCurrentPosition     = GetRandomMarker(nullptr);
    m_GunHand              = 0;
    m_HealthAtFiringStart  = 0.0f;
    m_ModeBeforeDamage     = MODE_RETURN_LEFT;
    // Must be set before UpdateHiding, because StartFiring compares its draw with this value.
    m_CurrentGrenadeChance = m_GrenadeChance;
    SetMode(MODE_RETURN_LEFT);
    UpdateHiding();
    if (m_pCurrentPosition)
    {
        radian3 r;
        m_pCurrentPosition->GetRotations(&r);
        SetRotations(r);
    }
}

void CVexilBoss::UpdateHiding()
{
    m_pCurrentPosition = GetRandomMarker(m_pCurrentPosition);
    // Set before the null test, so a boss without positions waits out the fire time between
    // attempts.
    m_PhaseTimer       = m_FireTime;
    if (!m_pCurrentPosition)
        return;
    MoveTo(*m_pCurrentPosition);
    StartFiring();
}

void CVexilBoss::StartFiring()
{
    const float r = x_frand(0.0f, 100.0f);
    // The draw lies between 0 and 100, so a chance of 25 gives a grenade about one time in four,
    // and 100 or more gives one each time.
    if (r <= m_CurrentGrenadeChance)
    {
        SelectCurrentAttack(2);
        SetMode("Grenade");
        return;
    }
    SelectCurrentAttack(1);
    if (CAIWeapon* weapon = CurrentWeapon())
        weapon->m_LimitYaw = 0;
    // Starting health for this round; HandleDamage measures the losses against it.
    m_HealthAtFiringStart = Health();
    const int index       = m_pCurrentPosition ? m_pCurrentPosition->m_MarkerIndex : 0;
    // Index 1 gives hand 0 (left), index 2 gives hand 1 (right), and index 0 leaves it to the
    // coin. Higher indices give a hand that selects no mode below.
    m_GunHand             = index != 0 ? index - 1 : VexilCoin();
    if (m_GunHand == 1)
        SetMode("FireRight");
    else if (m_GunHand == 0)
        SetMode("FireLeft");
}

void CVexilBoss::Update(float dt)
{
    if (IsHidden())
        return;
    if (Health() <= 0.0f)
        End();
    else
    {
        m_PhaseTimer -= dt;
        // The timer keeps running below zero in modes that have no case here, such as the opening
        // shots, the reloads and the flinches. These end with their animation, and an expired
        // timer then acts as soon as a listed mode is back.
        if (m_PhaseTimer <= 0.0f)
            switch (VexilModeId())
            {
            case MODE_RELOAD_LEFT_LOOP:
            case MODE_RELOAD_RIGHT_LOOP:
                UpdateReloading();
                break;
            case MODE_MAJOR_DAMAGE_LEFT:
            case MODE_MAJOR_DAMAGE_RIGHT:
            case MODE_RETURN_LEFT:
            case MODE_RETURN_RIGHT:
            // A grenade has no reload or return: when the time is up he goes straight to the next
            // position.
            case MODE_GRENADE:
                UpdateHiding();
                break;
            case MODE_FIRE_LEFT_LOOP:
            case MODE_FIRE_RIGHT_LOOP:
                UpdateFiring();
                break;
            default:
                break;
            }
    }
    CAttackingEnemyAI::Update(dt);
}

void CVexilBoss::AdvanceFiringMode(float dt)
{
    const vector3 aim = UpdateAutofireAimPosition(dt);
    if (CAIWeapon* weapon = CurrentWeapon())
        weapon->m_AutoFireTarget = aim;
}

void CVexilBoss::UpdateFiring()
{
    // The gun must stop before the reload animation begins.
    SetAutoFire(0);
    CActor* player = m_pLevel ? m_pLevel->Player(0) : nullptr;
    if (player && m_pCurrentPosition)
    {
        const float a = YawTo(player->m_Position);
        radian3     marker;
        m_pCurrentPosition->GetRotations(&marker);
        // He turns to the player only if the two yaws differ by less than the slack: with the
        // marker at 0, a player at 0.2 radians turns him and one at 0.3 does not.
        if (std::fabs(a - marker.yaw) < kVexilFacingSlack)
            SetRotations(0.0f, a, 0.0f);
    }
    if (m_GunHand == 1)
        SetMode("ReloadRight");
    else if (m_GunHand == 0)
        SetMode("ReloadLeft");
    m_PhaseTimer = m_ReloadTime;
}

void CVexilBoss::UpdateReloading()
{
    if (m_GunHand == 1)
        SetMode("ReturnRight");
    else if (m_GunHand == 0)
        SetMode("ReturnLeft");
    // When this time runs out in the return mode, Update calls UpdateHiding and the next round
    // starts.
    m_PhaseTimer = m_HideTime;
}

void CVexilBoss::HandleEndOfAnimation()
{
    switch (VexilModeId())
    {
    // The end of the reload animation moves the cycle on, without waiting for the phase timer.
    case MODE_RELOAD_LEFT:
    case MODE_RELOAD_RIGHT:
        UpdateReloading();
        break;
    case MODE_FIRE_RIGHT:
        // Automatic fire starts only once the opening animation has played.
        SetAutoFire(1);
        SetMode(MODE_FIRE_RIGHT_LOOP);
        break;
    case MODE_FIRE_LEFT:
        SetAutoFire(1);
        SetMode(MODE_FIRE_LEFT_LOOP);
        break;
    case MODE_DAMAGE_LEFT:
    case MODE_DAMAGE_RIGHT:
        // Resumes the phase that the hit interrupted; the phase timer went on running during the
        // flinch.
        SetMode(m_ModeBeforeDamage);
        break;
    default:
        break;
    }
}

void CVexilBoss::HandleDamage(CDamageInfo& info, int raiseCauses)
{
    if (IsHidden())
        return;
    const int mode = VexilModeId();
    // These ranges rely on the order of the mode ids: 56 to 59 are firing and 62 to 65 reloading,
    // which leaves out the grenade (60) and idle (61).
    if ((mode >= MODE_FIRE_LEFT && mode <= MODE_FIRE_RIGHT_LOOP) ||
        (mode >= MODE_RELOAD_LEFT && mode <= MODE_RELOAD_RIGHT_LOOP))
    {
        // Stored only in this branch, so a second hit during the flinch cannot replace the phase
        // to return to with the flinch itself.
        m_ModeBeforeDamage = mode;
        // The call names CTargettingEnemyAI directly and so passes over any handling in
        // CAttackingEnemyAI.
        CTargettingEnemyAI::HandleDamage(info, raiseCauses);
        SetAutoFire(0);
        if (m_GunHand == 1)
            SetMode(MODE_DAMAGE_RIGHT);
        else if (m_GunHand == 0)
            SetMode(MODE_DAMAGE_LEFT);
    }
    else if (mode == MODE_DAMAGE_LEFT || mode == MODE_DAMAGE_RIGHT)
    {
        CTargettingEnemyAI::HandleDamage(info, raiseCauses);
        // Starting from 100 with an allowance of 20, the round breaks off once health is below 80.
        // Only hits during a flinch are tested, so the first hit of a round just makes him flinch.
        if (m_HealthAtFiringStart - m_FiringHealthAllowance > Health())
        {
            if (m_GunHand == 1)
                SetMode(MODE_MAJOR_DAMAGE_RIGHT);
            else if (m_GunHand == 0)
                SetMode(MODE_MAJOR_DAMAGE_LEFT);
            SetAutoFire(0);
            // Update calls UpdateHiding from the major damage modes when this time runs out, which
            // moves him to another position.
            m_PhaseTimer = m_HideTime;
        }
    }
    // Below a third of his health the chance doubles, for example from 20 to 40. It is computed
    // from the base chance, so further hits do not double it again.
    if (Health() < MaxHealth() / 3.0f)
        m_CurrentGrenadeChance = 2.0f * m_GrenadeChance;
}
