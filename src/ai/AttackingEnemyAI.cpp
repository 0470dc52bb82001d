// The attacking enemy's data, its weapons and how it aims and fires them.
#include "ai/AttackingEnemyAI.h"

#include "actors/ActorMode.h"
#include "actors/ActorTypeInfo.h"
#include "actors/behaviours/ActorRecords.h"
#include "ai/AIAttackMediator.h"
#include "ai/PlayerAIServices.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "game/level/Level.h"
#include "rules/ActorAs.h"

#include <cmath>
#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define ROW(tag, type, field)                                                                                          \
    {                                                                                                                  \
        tag, CProperty::type, int(offsetof(CAttackingEnemyAI, field)), nullptr                                         \
    }
// The preprocessor joins the literals, so "WRg" yields "WRg1" to "WRg5" for m_Attacks[1] to
// m_Attacks[5]. Entry 0 gets no row, as attacks are numbered from 1.
#define ATTACK_ROWS(field, type, tag)                                                                                  \
    ROW(tag "1", type, m_Attacks[1].field), ROW(tag "2", type, m_Attacks[2].field),                                    \
        ROW(tag "3", type, m_Attacks[3].field), ROW(tag "4", type, m_Attacks[4].field),                                \
        ROW(tag "5", type, m_Attacks[5].field)
const CProperty CAttackingEnemyAI::MemberProperties[] = {
    ROW("ARDi", TYPE_FLOAT, m_AttackRange),
    ROW("KADi", TYPE_BOOL8, m_KeepAttackDistance),
    ROW("AtMd", TYPE_BOOL8, m_UseMediator),
    ROW("Lead", TYPE_FLOAT, m_Lead),
    ROW("ADly", TYPE_FLOAT, m_AttackDelay),
    {"IAIn", CProperty::TYPE_FLOAT, int(offsetof(CAttackingEnemyAI, m_InitialAimError)), &g_PropertyDegreesToRadians},
    ROW("CRDL", TYPE_FLOAT, m_TokenRequestDelay),
    ROW("LSCl", TYPE_BOOL8, m_CloseInOnLostTarget),
    ROW("LSSh", TYPE_BOOL8, m_ShootAtLastSeen),
    ATTACK_ROWS(m_RightWeaponType, TYPE_STRING, "RNm"),
    ATTACK_ROWS(m_RightHotPoint, TYPE_STRING, "RPt"),
    ATTACK_ROWS(m_LeftWeaponType, TYPE_STRING, "LNm"),
    ATTACK_ROWS(m_LeftHotPoint, TYPE_STRING, "LPt"),
    ATTACK_ROWS(m_Range, TYPE_FLOAT, "WRg"),
    ATTACK_ROWS(m_UsesPrimary, TYPE_BOOL8, "UPr"),
    {nullptr, 0, 0, nullptr},
};
#undef ATTACK_ROWS
#undef ROW
#pragma GCC diagnostic pop

namespace
{
// The first index is 0 for attack 1 and 1 for the others; the second is 0 for the right hand and 1
// for the left.
const char* const AttackWeaponNames[2][2]        = {{"PrimaryRightWeapon", "PrimaryLeftWeapon"},
                                                    {"RightWeapon", "LeftWeapon"}};
const float       AttackMuzzleSpeedWithoutWeapon = 20.0f;
const float       AttackMarkerHeight             = 1.7f;
const float       AttackMarkerSize               = 0.2f;
} // namespace

// ---- Construction ----------------------------------------------------------------

CAttackingEnemyAI::CAttackingEnemyAI() { Init(); }

CAttackingEnemyAI::~CAttackingEnemyAI() {}

void CAttackingEnemyAI::Init()
{
    m_ModeLeftWeapon  = nullptr;
    m_ModeRightWeapon = nullptr;
    for (int i = 0; i < 2; ++i)
    {
        m_SavedRightInaccuracy[i] = 0.0f;
        m_SavedLeftInaccuracy[i]  = 0.0f;
        m_AttackInaccuracy[i]     = 0.0f;
    }
    m_ShootAtTarget       = nullptr;
    m_AttackDelay         = -1.0f;
    // 3 degrees in radians; "IAIn" is read in degrees. At the decay of 0.025 a second set below,
    // it is gone after about 2.1 seconds with a target in sight.
    m_InitialAimError     = 0.0523599f;
    m_HoldRangeTime       = 0.0f;
    m_Lead                = 1.0f;
    m_AimErrorDecay       = 0.025f;
    m_TokenRequestDelay   = 3.0f;
    m_ShotsFired          = 0;
    m_ShotsFiredAtObject  = 0;
    m_ShotsWanted         = 0;
    m_CurrentAttack       = 0;
    m_HostageShotsLeft    = 0;
    m_WeaponsArmed        = 0;
    m_KeepAttackDistance  = 1;
    m_BackingOff          = 0;
    m_HoldRangeRequested  = 0;
    m_HoldingRange        = 0;
    m_HoldsAttackToken    = 0;
    m_UseMediator         = 1;
    m_ShootAtLastSeen     = 1;
    m_CloseInOnLostTarget = 1;
    for (int i = 1; i <= ATTACKS; ++i)
    {
        m_Attacks[i].m_Armed       = 0;
        m_Attacks[i].m_RightWeapon = nullptr;
        m_Attacks[i].m_LeftWeapon  = nullptr;
    }
    // Registered by address, so the timer has to stay a member that lives as long as this AI.
    AddAITimer(&m_AttackTimer);
}

bool CAttackingEnemyAI::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, MemberProperties) || CTargettingEnemyAI::ParseProperty(parser);
}

void CAttackingEnemyAI::Setup()
{
    CTargettingEnemyAI::Setup();
    // SpawnBullet counts down this copy and leaves m_HostageShots alone, so Reset can fill it
    // again.
    m_HostageShotsLeft = m_HostageShots;
}

void CAttackingEnemyAI::Reset()
{
    CTargettingEnemyAI::Reset();
    m_HostageShotsLeft = m_HostageShots;
}

void CAttackingEnemyAI::Begin()
{
    CTargettingEnemyAI::Begin();
    InitWeapons();
}

// ---- Weapons ---------------------------------------------------------------------------

CAIWeapon* CAttackingEnemyAI::Weapon(const safe_ptr<CActor>& p) { return ActorAs<CAIWeapon>(p.get()); }

// Creates and arms the attacks in order, attack 1 first, because attacks that use the primary
// weapon take its pointers and would otherwise find them null. An attack with no weapon in either
// hand stays unarmed, and SelectWeapon passes it over.
void CAttackingEnemyAI::InitWeapons()
{
    m_WeaponsArmed = 0;
    for (int i = 1; i <= ATTACKS; ++i)
    {
        m_Attacks[i].m_Armed       = 0;
        m_Attacks[i].m_RightWeapon = nullptr;
        m_Attacks[i].m_LeftWeapon  = nullptr;
    }
    const CActorTypeInfo* type       = ActorTypeInfo();
    const void*           trackingId = CActorTrackingId::TrackingId(*this);
    for (int i = 1; i <= ATTACKS; ++i)
    {
        AttackData& a = m_Attacks[i];
        // Attack 1 is the primary weapon itself, so a "UPr1" that was read is overruled; it would
        // borrow from itself.
        if (i == 1)
            a.m_UsesPrimary = 0;
        if (a.m_UsesPrimary)
        {
            // Shared, not duplicated: both attacks point at one weapon actor. Loops that treat
            // each weapon skip the borrowers, or that actor would be handled twice.
            a.m_RightWeapon = m_Attacks[1].m_RightWeapon.get();
            a.m_LeftWeapon  = m_Attacks[1].m_LeftWeapon.get();
        }
        else
        {
            const x_std::string* names[2] = {&a.m_RightWeaponType, &a.m_LeftWeaponType};
            safe_ptr<CActor>*    slots[2] = {&a.m_RightWeapon, &a.m_LeftWeapon};
            for (int hand = 0; hand < 2; ++hand)
            {
                if (names[hand]->empty() || !m_pLevel)
                    continue;
                CActor* made = m_pLevel->CreateActor(names[hand]->c_str());
                if (!made)
                    continue;
                // Only weapons join the level: anything else would be left
                // loose, and an enemy type named here would arm itself anew
                // without end.
                if (!ActorAs<CAIWeapon>(made))
                {
                    GameServices::LogWarning("Attack %d of %s: \"%s\" is not a weapon", i, IdText(),
                                             names[hand]->c_str());
                    m_pLevel->DeleteActor(made);
                    continue;
                }
                // Position and tracking id are given before SpawnActor, so the weapon has both
                // when it joins the level.
                made->SetPosition(m_Position);
                if (trackingId)
                    CActorTrackingId::AddTrackingId(*made, trackingId);
                m_pLevel->SpawnActor(made, nullptr);
                made->SetDebugName(AttackWeaponNames[i == 1 ? 0 : 1][hand]);
                *slots[hand] = made;
            }
        }
        CAIWeapon* right = Weapon(a.m_RightWeapon);
        CAIWeapon* left  = Weapon(a.m_LeftWeapon);
        if (!right && !left)
        {
            a.m_Armed = 0;
            continue;
        }
        a.m_Armed = 1;
        if (IsHidden())
            for (CAIWeapon* w : {right, left})
                if (w)
                    w->SetActive(0);
        // The mode is found by adding the attack's number, so the attack modes must follow
        // MODE_ATTACK_IDLE in the same order: attack 3 gets MODE_ATTACK_IDLE + 3.
        a.m_Mode = MODE_ATTACK_IDLE + i;
        // A borrowed weapon got its owner, hot points and hand when attack 1 was armed; setting
        // them again would replace them with this attack's.
        if (!a.m_UsesPrimary)
        {
            const int holster = type ? type->FindHotPointIndex("HolsterPoint") : -1;
            if (right)
            {
                right->SetOwner(this, type ? type->FindHotPointIndex(a.m_RightHotPoint.c_str()) : -1, holster);
                // Overrides a "Hand" value from the weapon's own properties.
                right->m_Hand = CAIWeapon::HAND_RIGHT;
            }
            if (left)
            {
                left->SetOwner(this, type ? type->FindHotPointIndex(a.m_LeftHotPoint.c_str()) : -1, holster);
                left->m_Hand = CAIWeapon::HAND_LEFT;
            }
        }
        m_WeaponsArmed = 1;
    }
    // Selected even when attack 1 is unarmed; CurrentWeapon then gives null and the CanFire and
    // HasAmmo tests fail.
    m_CurrentAttack = 1;
}

// The left hand counts only when the right is empty, so an enemy with two guns is judged by the
// right one: its clip is the one tested and reloaded.
CAIWeapon* CAttackingEnemyAI::PrimaryWeapon() const
{
    if (CAIWeapon* right = Weapon(m_Attacks[1].m_RightWeapon))
        return right;
    return Weapon(m_Attacks[1].m_LeftWeapon);
}

// A borrowing attack goes through PrimaryWeapon, so it follows attack 1's slots and not its own
// copies of the pointers. An index outside 1-5 gives null.
CAIWeapon* CAttackingEnemyAI::CurrentWeapon() const
{
    if (m_CurrentAttack < 1 || m_CurrentAttack > ATTACKS)
        return nullptr;
    const AttackData& a = m_Attacks[m_CurrentAttack];
    if (a.m_UsesPrimary)
        return PrimaryWeapon();
    if (CAIWeapon* right = Weapon(a.m_RightWeapon))
        return right;
    return Weapon(a.m_LeftWeapon);
}

bool CAttackingEnemyAI::PrimaryWeaponCanFire() const
{
    const CAIWeapon* w = PrimaryWeapon();
    return w && w->CanFire();
}

bool CAttackingEnemyAI::CurrentWeaponCanFire() const
{
    const CAIWeapon* w = CurrentWeapon();
    return w && w->CanFire();
}

// False without a weapon, although a weapon that uses no clip counts as having ammunition.
bool CAttackingEnemyAI::PrimaryWeaponHasAmmo() const
{
    const CAIWeapon* w = PrimaryWeapon();
    return w && w->HasAmmo();
}

bool CAttackingEnemyAI::CurrentWeaponHasAmmo() const
{
    const CAIWeapon* w = CurrentWeapon();
    return w && w->HasAmmo();
}

void CAttackingEnemyAI::ReloadPrimaryWeaponOne()
{
    if (CAIWeapon* w = PrimaryWeapon())
        w->ReloadOne();
}

void CAttackingEnemyAI::ReloadPrimaryWeaponFull()
{
    if (CAIWeapon* w = PrimaryWeapon())
        w->ReloadFull();
}

void CAttackingEnemyAI::SelectCurrentAttack(unsigned char index)
{
    // Callers pass 1-5; anything else would index past the attacks.
    if (index < 1 || index > ATTACKS)
    {
        GameServices::LogWarning("Attack %d is not an attack of %s (1-5)", int(index), IdText());
        return;
    }
    m_CurrentAttack = index;
}

// An extra error that FireHand adds to the weapon's own and the initial one. It holds for later
// shots too, until it is set again.
void CAttackingEnemyAI::SetCurrentAttackInaccuracy(float yaw, float pitch)
{
    m_AttackInaccuracy[0] = yaw;
    m_AttackInaccuracy[1] = pitch;
}

// Picks the armed attack with the shortest range that still reaches the target. With ranges 5, 15
// and 30 and a target 10 away, 25 falls short of 100, 225 and 900 reach it, and 225 wins. Equal
// ranges keep the lower number, and when none reaches the selection stays as it was.
int CAttackingEnemyAI::SelectWeapon()
{
    // An attack under way keeps its weapon: changing m_CurrentAttack now would make SpawnBullet
    // fire a different one in the middle of it.
    if (!InAttackAIState() || InAttackMode() || !HasSightTarget())
        return 1;
    const float d2         = TargetDistance2DSquared();
    int         best       = 0;
    float       bestRange2 = 0.0f;
    for (int i = 1; i <= ATTACKS; ++i)
    {
        const AttackData& a = m_Attacks[i];
        if (!a.m_Armed)
            continue;
        const float r2 = a.m_Range * a.m_Range;
        if (r2 < d2)
            continue;
        if (!best || r2 < bestRange2)
        {
            best       = i;
            bestRange2 = r2;
        }
    }
    if (best)
        m_CurrentAttack = (u8)best;
    return 1;
}

// ---- Aiming ------------------------------------------------------------------------------

CActor* CAttackingEnemyAI::AimTarget() const
{
    // While shooting at a given object only that object counts: if it is gone the result is null,
    // even with a sight target.
    if (StateId() == STATE_SHOOT_AT)
        return m_ShootAtTarget.get();
    return SightTarget();
}

// Only a player's movement is led; another AI is aimed at where its chest is now, and a plain
// actor at its position. Without a target the result is this enemy's own position, which is no aim
// point, so SpawnBullet tests AimTarget first.
vector3 CAttackingEnemyAI::TargetAimAtPosition()
{
    CActor* target = AimTarget();
    if (!target)
        return m_Position;
    if (const CBaseAI* player = PlayerAIServices::AsPlayer(target))
    {
        const bool lying = PlayerAIServices::IsInCounterMode(player) || PlayerAIServices::IsInEvadeMode(player);
        return PlayerAimAtPosition(*player,
                                   lying && StateId() != STATE_SHOOT_AT ? CBaseAI::AIM_FIXED : CBaseAI::AIM_CHEST);
    }
    if (const CBaseAI* ai = ActorAs<CBaseAI>(target))
        return ai->AimAtPoint(CBaseAI::AIM_CHEST);
    return target->m_Position;
}

// Aims where the player will be when the shot arrives. At distance 20 and speed 40 the flight
// lasts 0.5 seconds; with m_Lead 1 and a player moving at 4 a second the point shifts by 2. An
// m_Lead of 0 aims at the present spot. The distance is taken from this enemy's position, not from
// the muzzle.
vector3 CAttackingEnemyAI::PlayerAimAtPosition(const CBaseAI& player, CBaseAI::eAimAt kind)
{
    const vector3    p      = player.AimAtPoint(kind);
    const CAIWeapon* weapon = CurrentWeapon();
    const float      speed  = weapon ? weapon->m_MuzzleSpeed : AttackMuzzleSpeedWithoutWeapon;
    // A muzzle speed of 0 or less would throw the lead to infinity.
    const float t = speed > 0.0f ? (p - m_Position).Length() / speed * m_Lead : 0.0f;
    return p + PlayerAIServices::RealVelocity(&player) * t;
}

// The elapsed time is not used: the aim is worked out afresh, lead included, at each call.
vector3 CAttackingEnemyAI::UpdateAutofireAimPosition(float) { return TargetAimAtPosition(); }

// ---- Firing ---------------------------------------------------------------------------------

void CAttackingEnemyAI::FireHand(CAIWeapon* weapon, const f32* saved, const vector3& aim, int hotPoint)
{
    if (!weapon)
        return;
    // A burst under way, or the pause after it, must not be restarted. Single-shot weapons are not
    // held back here, and EnemyFireWeapon does not ask CanFire either, so callers keep their pace.
    if (weapon->m_AutoFire && weapon->m_AutoFireState != CAIWeapon::AUTO_FIRE_NONE)
        return;
    // Per axis the weapon's own error, the fading initial error and the attack's error add up:
    // 0.01 + 0.0524 + 0.02 lets FireParticle draw within 0.0824 radians to either side.
    weapon->SetInaccuracy(saved[0] + m_InitialAimError + m_AttackInaccuracy[0],
                          saved[1] + m_InitialAimError + m_AttackInaccuracy[1]);
    weapon->EnemyFireWeapon(aim, hotPoint);
    // An automatic weapon keeps the summed error for its burst.
    if (!weapon->m_AutoFire)
        weapon->SetInaccuracy(saved[0], saved[1]);
}

// Fires the current attack with the hands asked for. hotPoint is one of this enemy's own; a
// negative one lets the shot leave from the weapon's "ShootPoint". The aim is taken first, then
// the victim is told, and the weapons fire last.
void CAttackingEnemyAI::SpawnBullet(int hotPoint, CAIWeapon::eWeaponHand hand)
{
    if (m_CurrentAttack < 1 || m_CurrentAttack > ATTACKS)
        return;
    // A shot with nothing to aim at has no aim point: nothing is fired.
    if (!AimTarget())
        return;
    const AttackData& a     = m_Attacks[m_CurrentAttack];
    const AttackData& armed = a.m_UsesPrimary ? m_Attacks[1] : a;
    CAIWeapon*        right = Weapon(armed.m_RightWeapon);
    CAIWeapon*        left  = Weapon(armed.m_LeftWeapon);
    if (right && right->m_AutoFireState == CAIWeapon::AUTO_FIRE_NONE)
        right->GetInaccuracy(&m_SavedRightInaccuracy[0], &m_SavedRightInaccuracy[1]);
    if (left && left->m_AutoFireState == CAIWeapon::AUTO_FIRE_NONE)
        left->GetInaccuracy(&m_SavedLeftInaccuracy[0], &m_SavedLeftInaccuracy[1]);
    // Taken once, before the victim hears of the shot, so its reaction cannot move the aim point
    // and both hands fire at the same spot.
    const vector3 aim = TargetAimAtPosition();

    CActor* victim = nullptr;
    if (StateId() == STATE_SHOOT_AT)
    {
        if (CActor* object = m_ShootAtTarget.get())
        {
            // Counts calls, not pellets: a shot with both hands adds 1.
            ++m_ShotsFired;
            ++m_ShotsFiredAtObject;
            // Cleared before FireHand adds it, so shots at a given object carry no initial error.
            // It is not put back afterwards.
            m_InitialAimError = 0.0f;
            victim            = object;
        }
    }
    else if (CActor* target = SightTarget())
    {
        ++m_ShotsFired;
        victim = target;
    }
    if (CBaseAI* ai = ActorAs<CBaseAI>(victim))
        ai->HandleBeingShotAt(*this);

    if (hand == CAIWeapon::HAND_RIGHT || hand == CAIWeapon::HAND_BOTH)
        FireHand(right, m_SavedRightInaccuracy, aim, hotPoint);
    if (hand == CAIWeapon::HAND_LEFT || hand == CAIWeapon::HAND_BOTH)
        FireHand(left, m_SavedLeftInaccuracy, aim, hotPoint);
    // One per call, whatever the number of hands. At 0 CanHostageTakerUseWeapon turns false.
    if (IsHeld() && m_HostageShotsLeft > 0)
        --m_HostageShotsLeft;
}

// The velocity is in the enemy's own frame and is turned by its yaw into the world's: at a yaw of
// 90 degrees (0, 0, 2) becomes (2, 0, 0), and the height is unchanged. Only attack 1's weapons are
// dropped.
void CAttackingEnemyAI::DropWeapon(CAIWeapon::eWeaponHand hand, const vector3& velocity)
{
    if (!m_Attacks[1].m_Armed)
        return;
    radian3 angles;
    GetRotations(&angles);
    const float   s = x_sin(angles.yaw), c = x_cos(angles.yaw);
    const vector3 v(velocity.x * c + velocity.z * s, velocity.y, -velocity.x * s + velocity.z * c);
    if (hand == CAIWeapon::HAND_RIGHT || hand == CAIWeapon::HAND_BOTH)
        if (CAIWeapon* right = Weapon(m_Attacks[1].m_RightWeapon))
            right->SpawnDroppedWeapon(v);
    if (hand == CAIWeapon::HAND_LEFT || hand == CAIWeapon::HAND_BOTH)
        if (CAIWeapon* left = Weapon(m_Attacks[1].m_LeftWeapon))
            left->SpawnDroppedWeapon(v);
}

// ---- Hostage -------------------------------------------------------------------------------

void CAttackingEnemyAI::PrepareWeaponForHostageMode()
{
    // With m_UsesClip at 0 HasAmmo holds and no round is spent, so the hostage shot count is what
    // limits the shooting. Pair each call with a release: a second call in between would save the
    // 0 and lose the weapon's setting.
    CAIWeapon* w    = PrimaryWeapon();
    m_SavedUsesClip = w ? w->m_UsesClip : 0;
    if (w)
        w->m_UsesClip = 0;
}

void CAttackingEnemyAI::ReleaseWeaponFromHostageMode()
{
    if (CAIWeapon* w = PrimaryWeapon())
        w->m_UsesClip = m_SavedUsesClip;
}

bool CAttackingEnemyAI::CanHostageTakerUseWeapon() { return m_HostageShotsLeft > 0; }

void CAttackingEnemyAI::SetAccessoryAlpha(float alpha) const
{
    CBaseEnemyAI::SetAccessoryAlpha(alpha);
    if (!m_WeaponsArmed)
        return;
    // Starts at 2, so attack 1's weapons, and those borrowed from it, are not set by this loop.
    for (int i = 2; i <= ATTACKS; ++i)
    {
        const AttackData& a = m_Attacks[i];
        if (!a.m_Armed || a.m_UsesPrimary)
            continue;
        for (const safe_ptr<CActor>* p : {&a.m_RightWeapon, &a.m_LeftWeapon})
            if (CActor* w = p->get())
                w->SetAlpha(alpha);
    }
}

// ---- Per frame ----------------------------------------------------------------------------

void CAttackingEnemyAI::Update(float dt)
{
    // The delay stands still outside the attack states and may end slightly below 0.
    if (InAttackAIState() && m_AttackDelay > 0.0f)
        m_AttackDelay -= dt;
    if (m_WeaponsArmed)
        for (int i = 1; i <= ATTACKS; ++i)
        {
            const AttackData& a = m_Attacks[i];
            if (!a.m_Armed || a.m_UsesPrimary)
                continue;
            for (const safe_ptr<CActor>* p : {&a.m_RightWeapon, &a.m_LeftWeapon})
                if (CAIWeapon* w = Weapon(*p))
                    w->SyncSettingsToOwner();
        }
    // The longer a target stays in sight, the better the aim: at 60 frames a second each frame
    // takes 0.025 / 60 off. Without one the error neither falls nor grows.
    if (m_InitialAimError > 0.0f && HasSightTarget())
    {
        m_InitialAimError -= m_AimErrorDecay * dt;
        if (m_InitialAimError < 0.0f)
            m_InitialAimError = 0.0f;
    }
    // Comes last, so the base update already works with this frame's delay and aim error.
    CTargettingEnemyAI::Update(dt);
}

void CAttackingEnemyAI::Render()
{
    CTargettingEnemyAI::Render();
    // Marks, above its position, an enemy that holds an attack token, while alert indicators are
    // switched on.
    if (m_DrawAlertIndicators && m_HoldsAttackToken)
        RenderMarker(m_Position + vector3(0.0f, AttackMarkerHeight, 0.0f), color(0, 74, 128, 255), AttackMarkerSize);
}
