/*
 * Turns a request to shoot into particles, sounds and a pause. Fire and EnemyFireWeapon lead to
 * FireParticle, at once or through a burst; it finds the muzzle, limits the aim around the owner's
 * facing, spawns pellets, flash and shell, and puts a non-automatic weapon in reload mode. The
 * mode table drives the rest: reload waits out a drawn time and returns to idle, and auto-fire
 * repeats FireParticle until the burst time is up. A shot needs a live owner, and m_Dropped blocks
 * further ones.
 */
#include "ai/AIWeapon.h"

#include "actors/ActorMode.h"
#include "actors/ActorTypeInfo.h"
#include "actors/HotPoints.h"
#include "actors/behaviours/ActorSounds.h"
#include "ai/BaseAI.h"
#include "ai/TargettingEnemyAI.h"
#include "base/x_printf.h"
#include "base/x_random.h"
#include "collision/Collision.h"
#include "game/level/Level.h"
#include "particles/Emit.h"
#include "particles/Particle.h"
#include "particles/ParticleContainer.h"
#include "particles/SpawnParticleVars.h"
#include "render/Geometry.h"
#include "render/Mesh.h"
#include "rules/ActorAs.h"
#include "rules/DroppedWeapon.h"

#include <cstddef>
#include <cstring>

namespace
{
// "SpLR" and "SpUD" are written in degrees.
const float AIWeaponDegreesToRadians = 0.0174533f;
// The owner kind flags the shot looks at.
const s32 AIWeaponPlayerKind    = 8;
const s32 AIWeaponCharacterKind = 0x20;
// The player's special-attack state.
const int AIWeaponSpecialAttackState = 9;
// Spawn flags of a player's shot.
const u32 AIWeaponPlayerShot        = 1;
const u32 AIWeaponSpecialAttackShot = 2;
// What the muzzle test sweeps against.
const int   AIWeaponMuzzleLists     = 0x40000003;
const float AIWeaponMuzzleStep      = 10.0f;
const float AIWeaponCharacterMargin = 0.2f;
// The velocity change of a shot at a far target.
const float AIWeaponMaxSpeedFactor = 3.0f;
// Shots fly along local -z, so a more negative z is faster and this is the least speed, not the
// greatest.
const float AIWeaponSlowestForward = -5.0f;

// Rx(a) and Ry(a) for row vectors, as the shot's matrix is built from them.
matrix4 AIWeaponRotationX(float a)
{
    // Row 2 becomes (0, -s, c), so local -z turns to (0, s, -c): a positive angle raises the shot.
    matrix4 r;
    r.Identity();
    const float c = x_cos(a), s = x_sin(a);
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

matrix4 AIWeaponRotationY(float a)
{
    matrix4 r;
    r.Identity();
    const float c = x_cos(a), s = x_sin(a);
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

// Rx(pitch) · Ry(yaw) · m, a zero angle skipped.
matrix4 AIWeaponTurned(float pitch, float yaw, const matrix4& m)
{
    // Each turn is multiplied on the left, which with row vectors makes it act before m. Pitch
    // goes on last and so acts first, then yaw swings the raised direction round. The translation
    // in m is untouched, so the shot still starts at the muzzle.
    matrix4 out = m;
    if (yaw != 0.0f)
        out = AIWeaponRotationY(yaw) * out;
    if (pitch != 0.0f)
        out = AIWeaponRotationX(pitch) * out;
    return out;
}

// A draw between two bounds in either order.
int AIWeaponDraw(int a, int b) { return a <= b ? x_irand(a, b) : x_irand(b, a); }

// A chance of 3 passes on draws 1, 2 and 3; 0 never passes.
bool AIWeaponChance(int tenths) { return x_irand(1, 10) <= tenths; }

// An index outside the type's hot points, -1 included, gives the actor's own position with found
// false. MuzzlePoint reads found to choose its fallback; FirePoint takes the position as it is.
vector3 AIWeaponHotPointInWorld(const CActor& actor, int index, bool& found)
{
    const CActorTypeInfo* type = actor.ActorTypeInfo();
    found                      = type && type->m_pHotPoints && index >= 0 && index < type->m_pHotPoints->Count();
    if (!found)
        return actor.m_Position;
    return actor.ObjectToWorld().TransformPoint((*type->m_pHotPoints)[index].m_Position);
}
} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The field is reached by raw offset, so the compiler cannot check that the type fits it: change a
// member's type and its row together.
#define ROW(tag, type, field)                                                                                          \
    {                                                                                                                  \
        tag, CProperty::type, int(offsetof(CAIWeapon, field)), nullptr                                                 \
    }
// Adds a pointer to the degree factor, so 90 in the file is stored as about 1.5708.
#define ANGLE_ROW(tag, field)                                                                                          \
    {                                                                                                                  \
        tag, CProperty::TYPE_FLOAT, int(offsetof(CAIWeapon, field)), &AIWeaponDegreesToRadians                         \
    }
const CProperty CAIWeapon::MemberProperties[] = {
    ROW("PNam", TYPE_STRING, m_PrimaryName),
    ROW("APNm", TYPE_STRING, m_AlternateName),
    ROW("AlCh", TYPE_S8, m_AlternateChance),
    ROW("FlCh", TYPE_S8, m_FlashChance),
    ROW("FlNm", TYPE_STRING, m_FlashName),
    ROW("MnRT", TYPE_FLOAT, m_MinRefireTime),
    ROW("MxRT", TYPE_FLOAT, m_MaxRefireTime),
    ROW("MnFi", TYPE_U8, m_MinShots),
    ROW("MxFi", TYPE_U8, m_MaxShots),
    ROW("MnPS", TYPE_U8, m_MinPellets),
    ROW("MxPS", TYPE_U8, m_MaxPellets),
    ROW("ModV", TYPE_BOOL8, m_ModifyVelocity),
    ROW("ThrD", TYPE_FLOAT, m_ThrowDistance),
    ROW("HldD", TYPE_BOOL8, m_HoldToFire),
    ROW("MAmm", TYPE_U16, m_ClipSize),
    ROW("UAmm", TYPE_BOOL8, m_UsesClip),
    ROW("Clss", TYPE_INT, m_WeaponClass),
    ROW("Hand", TYPE_INT, m_Hand),
    ANGLE_ROW("SpLR", m_SpreadLR),
    ANGLE_ROW("SpUD", m_SpreadUD),
    ROW("DrAc", TYPE_STRING, m_DroppedActorType),
    ROW("Muzz", TYPE_FLOAT, m_MuzzleSpeed),
    ROW("AFir", TYPE_BOOL8, m_AutoFire),
    ROW("AuFR", TYPE_FLOAT, m_AutoFireRate),
    ROW("AFTm", TYPE_FLOAT, m_AutoFireTime),
    ROW("ShPa", TYPE_STRING, m_ShellName),
    ROW("ShHP", TYPE_STRING, m_ShellHotPointName),
    ROW("HPWO", TYPE_BOOL8, m_ShellOnOwner),
    ROW("ShCh", TYPE_S8, m_ShellChance),
    ROW("AISn", TYPE_INT, m_AISound),
    {nullptr, 0, 0, nullptr},
};
#undef ANGLE_ROW
#undef ROW
#pragma GCC diagnostic pop

// Each row gives a mode's setup, advance and exit functions in that order, and the zero row ends
// the table. Charge has none: HandleEndOfAnimation brings it back to idle.
const CActorModeInfo CAIWeapon::m_ModeTable[] = {
    {MODE_IDLE, "Idle", &CAIWeapon::IdleSetup, nullptr, nullptr, 0, 0, nullptr},
    {MODE_RELOAD, "Reload", &CAIWeapon::ReloadSetup, &CAIWeapon::ReloadAdvance, &CAIWeapon::ReloadExit, 0, 0, nullptr},
    {MODE_CHARGE, "Charge", nullptr, nullptr, nullptr, 0, 0, nullptr},
    {MODE_AUTO_FIRE, "AutoFire", &CAIWeapon::AutoFireSetup, &CAIWeapon::AutoFireAdvance, &CAIWeapon::AutoFireExit, 0, 0,
     nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

const CActorModeHierarchy CAIWeapon::m_ModeHierarchy = {CAIWeapon::m_ModeTable, nullptr};

CAIWeapon::CAIWeapon() { Init(); }

CAIWeapon::~CAIWeapon() = default;

// Runs from the constructor, so these values stand for the tags that a weapon's properties leave
// out.
void CAIWeapon::Init()
{
    m_MinRefireTime   = 0.0f;
    m_MaxRefireTime   = 0.0f;
    m_Hand            = 0;
    m_WeaponClass     = 0;
    m_AISound         = 0;
    m_ThrowDistance   = 40.0f;
    m_SpreadLR        = 0.0f;
    m_SpreadUD        = 0.0f;
    m_InaccuracyYaw   = 0.0f;
    m_InaccuracyPitch = 0.0f;
    m_MuzzleSpeed     = 40.0f;
    m_AutoFireRate    = 120.0f;
    m_AutoFireTimer   = 0.0f;
    m_AutoFireTime    = 4.0f;
    m_ShootHotPoint   = -1;
    m_AlternateChance = 0;
    m_FlashChance     = 10;
    m_ShellChance     = 0;
    m_MinShots        = 1;
    m_MaxShots        = 1;
    m_ClipSize        = 6;
    m_ClipCount       = 6;
    m_MinPellets      = 1;
    m_MaxPellets      = 1;
    m_AutoFireState   = AUTO_FIRE_NONE;
    m_ModifyVelocity  = 0;
    m_HoldToFire      = 0;
    m_UsesClip        = 0;
    m_InaccuracySet   = 0;
    m_AutoFire        = 0;
    m_ShellOnOwner    = 1;
    m_LimitYaw        = 1;
    SetMaxPitchYaw(0.7853982f, 0.7853982f);
    // Drawn in full, never on the simplified path.
    m_PrivateFlags |= PRIVATE_FORCE_COMPLEX_RENDER;
}

bool CAIWeapon::ParseProperty(CTextFileParser& parser)
{
    if (parser.GetProperty(this, MemberProperties))
        return true;
    x_std::string sound;
    if (parser.Get("PSnd", &sound))
    {
        // The sound is a CSoundInfo that parses its own text, so it is handled outside the table.
        m_FireSound.Parse(sound.c_str());
        return true;
    }
    return CAIAccessory::ParseProperty(parser);
}

void CAIWeapon::Setup()
{
    CAIAccessory::Setup();
    CActor::SetMode(MODE_IDLE);
    const CActorTypeInfo* type = ActorTypeInfo();
    // Looked up once and kept as an s8, so the index has to stay within 127. Without the hot
    // point, shots start at the weapon's position.
    m_ShootHotPoint            = (s8)(type ? type->FindHotPointIndex("ShootPoint") : -1);
    SetCollides(false);
    // m_ClipCount may still hold the 6 from Init, whatever size "MAmm" gave, so the clip is filled
    // here.
    if (m_UsesClip)
        m_ClipCount = m_ClipSize;
    if (m_pGeometry && m_pGeometry->m_pMesh)
        m_pGeometry->m_pMesh->SetShadowType(0);
}

int CAIWeapon::FindMode(const char* name) const
{
    const CActorModeInfo* row = ModeInfo(name);
    return row ? row->m_Id : -1;
}

void CAIWeapon::SetOwner(CActor* owner, int hotPoint, int secondHotPoint)
{
    CAIAccessory::SetOwner(owner, hotPoint);
    m_SecondHotPoint = (s8)secondHotPoint;
}

void CAIWeapon::HandleEndOfAnimation()
{
    // Read before the base call, in case that changes the mode. Reload and auto-fire are left
    // alone, as they end by their own timers.
    const bool charging = m_pMode && m_pMode->m_CurrentId == MODE_CHARGE;
    CActor::HandleEndOfAnimation();
    if (charging)
        CActor::SetMode(MODE_IDLE);
}

// ---- Queries ------------------------------------------------------------------------

bool CAIWeapon::CanFire() const { return m_pMode && m_pMode->m_CurrentId == MODE_IDLE && HasAmmo() && !m_Dropped; }

void CAIWeapon::ReloadOne()
{
    if (m_UsesClip && m_ClipCount < m_ClipSize)
        ++m_ClipCount;
}

void CAIWeapon::ReloadFull()
{
    if (m_UsesClip)
        m_ClipCount = m_ClipSize;
}

vector3 CAIWeapon::FirePoint() const
{
    bool found = false;
    return AIWeaponHotPointInWorld(*this, m_ShootHotPoint, found);
}

// ---- The shot -----------------------------------------------------------------------

vector3 CAIWeapon::MuzzlePoint(int ownerHotPoint) const
{
    // The owner's hot point wins when it exists; a bad index or a missing owner falls through to
    // the weapon's "ShootPoint".
    bool found = false;
    if (ownerHotPoint >= 0)
        if (const CActor* owner = m_pOwner.get())
        {
            const vector3 p = AIWeaponHotPointInWorld(*owner, ownerHotPoint, found);
            if (found)
                return p;
        }
    return AIWeaponHotPointInWorld(*this, m_ShootHotPoint, found);
}

CParticle* CAIWeapon::SpawnShotParticle(const char* name, const matrix4& m, const CSpawnParticleVars& vars) const
{
    CParticleContainer* container = m_pLevel ? m_pLevel->m_pParticles : nullptr;
    return container ? container->SpawnFirstParticle(name, m, &vars) : nullptr;
}

// Does not ask CanFire; that is left to callers such as Fire. The muzzle must be final before the
// aim is taken from it, and the aim matrix, inaccuracy included, is shared by the pellets and the
// flash. Null means no pellet, not that nothing happened: flash, shell, sound and reload can still
// follow.
CParticle* CAIWeapon::FireParticle(const vector3& target, int ownerHotPoint, int muzzleTest)
{
    // A dropped weapon, or one whose owner is gone or has ended, does nothing: no sound, no round
    // used, no mode change.
    CActor* owner = m_pOwner.get();
    if (m_Dropped || !owner || owner->HasEnded())
        return nullptr;

    if (m_WeaponClass == 1)
    {
        if (m_UsesClip && m_ClipCount > 0)
            --m_ClipCount;
        CActor::SetMode(MODE_RELOAD);
    }

    CSpawnParticleVars vars;
    vars.m_Spawner  = owner;
    vars.m_HotPoint = -1;
    vars.m_Flags    = 0;
    if (owner->m_TypeFlags & AIWeaponPlayerKind)
    {
        vars.m_Flags |= AIWeaponPlayerShot;
        const CBaseAI* ai = ActorAs<CBaseAI>(owner);
        if (ai && ai->StateId() == AIWeaponSpecialAttackState)
            vars.m_Flags |= AIWeaponSpecialAttackShot;
    }

    vector3 muzzle = MuzzlePoint(ownerHotPoint);

    if (muzzleTest && m_pLevel)
    {
        // Sweeps at muzzle height from the owner's vertical axis out to the muzzle, so a gun that
        // reaches through a wall or a nearby body does not start its shot on the far side.
        const vector3 from(owner->m_Position.x, muzzle.y, owner->m_Position.z);
        const vector3 along(muzzle.x - from.x, 0.0f, muzzle.z - from.z);
        CCollision    c;
        if (m_pLevel->FindClosestBlockingCollisionFromSphere(c, owner, AIWeaponMuzzleLists, from, along, 0.0f, 0, 0, 0,
                                                             nullptr, AIWeaponMuzzleStep))
        {
            muzzle = c.m_Contact.m_Point;
            // On a character the start is drawn back 0.2 along the sweep, so the pellet begins in
            // front of the body.
            if (c.m_Target && (c.m_Target->m_TypeFlags & AIWeaponCharacterKind))
            {
                vector3 unit = along;
                // A muzzle almost on the owner's axis gives a tiny vector, which is scaled up
                // before its length is taken. An exact zero stays zero and is skipped by the
                // length test.
                if (unit.LengthSquared() < 1e-7f)
                    unit *= 1000000.0f;
                const float length = unit.Length();
                if (length > 0.0f)
                    muzzle -= unit * (AIWeaponCharacterMargin / length);
            }
        }
    }

    // Aim, limited around the owner's facing.
    const vector3 d = target - muzzle;
    radian3       ownerAngles;
    owner->GetRotations(&ownerAngles);
    // A target 3 up and 4 away gives atan2(3, 4), about 37 degrees, which is inside the default
    // limit of 45.
    const float elevation = x_atan2(d.y, x_sqrt(d.x * d.x + d.z * d.z));
    const float heading   = x_atan2(d.x, d.z);
    float       phi       = elevation < -m_MaxPitch ? -m_MaxPitch : (elevation > m_MaxPitch ? m_MaxPitch : elevation);
    // The owner faces local -z, so its heading is yaw plus half a turn, and delta is how far the
    // target lies off it. With yaw 0 and a target heading of 120 degrees, delta is 180 - 120 = 60,
    // cut to 45.
    float       delta     = x_ModAngle2(X_PI + ownerAngles.yaw - heading);
    if (m_LimitYaw)
        delta = delta < -m_MaxYaw ? -m_MaxYaw : (delta > m_MaxYaw ? m_MaxYaw : delta);
    // Undoes the subtraction with the limited delta, then adds half a turn because the pellet too
    // flies along -z. The example gives 180 + (180 - 45) = 315, which sends it at heading 135, 45
    // degrees off the facing of 180.
    const float theta = X_PI + (X_PI + ownerAngles.yaw - delta);
    matrix4     m;
    m.Identity();
    m.SetTranslation(muzzle);
    m = AIWeaponTurned(phi, theta, m);

    // One draw for the whole shot: it moves the common aim, while the spread below scatters single
    // pellets around it. It comes after the limits, so the shot may end up slightly beyond them.
    if (m_InaccuracySet)
    {
        const float b = x_frand(-m_InaccuracyPitch, m_InaccuracyPitch);
        const float a = x_frand(-m_InaccuracyYaw, m_InaccuracyYaw);
        m             = AIWeaponTurned(b, a, m);
    }

    CParticle*  last = nullptr;
    // If the chosen name is empty no pellet is spawned, yet flash, shell and sound go on.
    const char* name = AIWeaponChance(m_AlternateChance) ? m_AlternateName.c_str() : m_PrimaryName.c_str();
    if (name[0])
    {
        for (int count = 0; count < AIWeaponDraw(m_MinPellets, m_MaxPellets); ++count)
        {
            const float v = x_frand(-m_SpreadUD, m_SpreadUD);
            const float u = x_frand(-m_SpreadLR, m_SpreadLR);
            last          = SpawnShotParticle(name, AIWeaponTurned(v, u, m), vars);
        }
        if (!last)
            x_printf("Weapon particle did not spawn! [%s]\n", name);
        else if (m_ModifyVelocity && m_ThrowDistance > 0.0f)
        {
            // Speed grows with distance. With a throw distance of 40 and a target 60 away, k is
            // 1.5 and a z of -20 becomes -30; at 5 away k is 0.125, and the resulting -2.5 is
            // replaced by -5. Past three throw distances k stays 3.
            float k = d.Length() / m_ThrowDistance;
            if (k > AIWeaponMaxSpeedFactor)
                k = AIWeaponMaxSpeedFactor;
            const float z      = last->m_Velocity.z * k;
            last->m_Velocity.z = z < AIWeaponSlowestForward ? z : AIWeaponSlowestForward;
        }
    }

    if (!m_FlashName.empty() && AIWeaponChance(m_FlashChance))
        SpawnShotParticle(m_FlashName.c_str(), m, vars);

    if (m_ShellChance > 0 && !m_ShellName.empty() && AIWeaponChance(m_ShellChance))
    {
        // The hot point is looked up on the actor that ejects the shell, the owner by default; if
        // its type lacks that name there is no shell.
        CActor*               shooter = m_ShellOnOwner ? owner : this;
        const CActorTypeInfo* type    = shooter->ActorTypeInfo();
        const int             point   = type ? type->FindHotPointIndex(m_ShellHotPointName.c_str()) : -1;
        if (point >= 0)
            shooter->SpawnParticle(m_ShellName.c_str(), PARTICLE_INDEPENDENT, 0, 0, 1, 0, m_ZeroVector,
                                   radian3(0.0f, 0.0f, 0.0f), (signed char)point, 0);
    }

    PlayPrimarySound(muzzle);

    // An automatic weapon skips this so that AdvanceAutoFireMode can go on firing; EndAutoFire
    // takes the round and starts the pause once for the burst.
    if (!m_AutoFire)
    {
        if (m_UsesClip && m_ClipCount > 0)
            --m_ClipCount;
        CActor::SetMode(MODE_RELOAD);
    }
    return last;
}

// The pellet pointer is written only when the result is 1; on 0 the caller's variable is
// unchanged. A result of 1 can still come with a null pellet, for instance when the weapon has no
// particle name.
int CAIWeapon::Fire(const vector3& target, CParticle** pellet, int muzzleTest)
{
    if (!CanFire())
        return 0;
    CParticle* last = FireParticle(target, -1, muzzleTest);
    if (pellet)
        *pellet = last;
    if (m_AISound != 0)
        CTargettingEnemyAI::MakeAISound(m_pLevel, m_Position, CTargettingEnemyAI::eSoundType(m_AISound), nullptr);
    // FireParticle does not start the pause for an automatic weapon, or when it returns early for
    // want of an owner, so it is started here.
    CActor::SetMode(MODE_RELOAD);
    return 1;
}

void CAIWeapon::SetPelletForwardVelocity(CParticle* pellet, float z)
{
    if (pellet)
        pellet->m_Velocity.z = z;
}

void CAIWeapon::EnemyFireWeapon(const vector3& target, int ownerHotPoint)
{
    if (m_AutoFire)
    {
        // Stored before the mode change, because the burst reads them on later frames. Nothing is
        // fired yet: the mode's setup zeroes the timer, so the first shot comes one interval
        // later.
        m_AutoFireTarget   = target;
        m_AutoFireHotPoint = (s8)ownerHotPoint;
        CActor::SetMode(MODE_AUTO_FIRE);
        return;
    }
    FireParticle(target, ownerHotPoint, 0);
}

// Shoots where the weapon points, with no target, aim limits or inaccuracy, and with no chance
// drawn for the flash. It neither spends a round nor enters reload, so the caller sets the pace.
void CAIWeapon::FireSingleShotForward()
{
    CActor* owner = m_pOwner.get();
    if (m_Dropped || !owner || owner->HasEnded())
        return;
    CSpawnParticleVars vars;
    vars.m_Spawner  = owner;
    vars.m_HotPoint = -1;
    vars.m_Flags    = (owner->m_TypeFlags & AIWeaponPlayerKind) ? AIWeaponPlayerShot : 0;
    matrix4               m;
    const CActorTypeInfo* type = ActorTypeInfo();
    if (type && type->m_pHotPoints && m_ShootHotPoint >= 0 && m_ShootHotPoint < type->m_pHotPoints->Count())
        GetHotPoint(m_ShootHotPoint, m);
    else
        m = ObjectToWorld();
    if (!m_PrimaryName.empty())
    {
        CParticle* last = nullptr;
        for (int count = 0; count < AIWeaponDraw(m_MinPellets, m_MaxPellets); ++count)
        {
            const float v = x_frand(-m_SpreadUD, m_SpreadUD);
            const float u = x_frand(-m_SpreadLR, m_SpreadLR);
            last          = SpawnShotParticle(m_PrimaryName.c_str(), AIWeaponTurned(v, u, m), vars);
        }
        if (!last)
            x_printf("Weapon particle did not spawn! [%s]\n", m_PrimaryName.c_str());
    }
    if (!m_FlashName.empty())
        SpawnShotParticle(m_FlashName.c_str(), m, vars);
    PlayPrimarySound(m.GetTranslation());
}

void CAIWeapon::EndAutoFire()
{
    // The enemy's FireHand refuses an automatic weapon until the state is back to none, which
    // happens when reload mode ends, so the pause is not cut short.
    m_AutoFireState = AUTO_FIRE_ENDED;
    CActor::SetMode(MODE_RELOAD);
    if (m_UsesClip && m_ClipCount > 0)
        --m_ClipCount;
}

void CAIWeapon::PlayPrimarySound(vector3 position)
{
    // Leaving here also avoids adding a sounds behaviour to a weapon that has no fire sound.
    if (m_FireSound.m_SoundId == -1)
        return;
    CActorSounds* sounds = CActorSounds::AddSounds(*this);
    sounds->LoadSound(m_FireSound, 0);
    sounds->m_Sounds.SetPosition(m_FireSound, position);
    sounds->m_Sounds.SetSoundDistance(m_FireSound, 75, 0);
    sounds->m_Sounds.PlayASound(m_FireSound, nullptr);
}

// ---- Modes --------------------------------------------------------------------------

void CAIWeapon::SetupReloadMode()
{
    // A maximum at or below the minimum means a fixed pause: 0.5 and 0 give 0.5 seconds. Otherwise
    // each pause is drawn anew between the two.
    m_RefireTimer = 0.0f;
    m_RefireTime  = m_MaxRefireTime <= m_MinRefireTime ? m_MinRefireTime : x_frand(m_MinRefireTime, m_MaxRefireTime);
}

void CAIWeapon::AdvanceReloadMode(float dt)
{
    m_RefireTimer += dt;
    if (m_RefireTimer > m_RefireTime)
        CActor::SetMode(MODE_IDLE);
}

void CAIWeapon::ExitReloadMode() { m_AutoFireState = AUTO_FIRE_NONE; }

void CAIWeapon::SetupAutoFireMode()
{
    m_AutoFireTimer = 0.0f;
    m_AutoFireState = AUTO_FIRE_FIRING;
}

void CAIWeapon::AdvanceAutoFireMode(float dt)
{
    if (!m_AutoFire)
        return;
    m_AutoFireTimer += dt;
    // A rate of 0 or less fires nothing.
    if (m_AutoFireRate > 0.0f)
    {
        // 120 shots a minute give 0.5 seconds between shots.
        const float interval = 60.0f / m_AutoFireRate;
        if (m_AutoFireTimer >= interval)
        {
            FireParticle(m_AutoFireTarget, m_AutoFireHotPoint, 0);
            // Carries the remainder over instead of zeroing the timer: 0.52 leaves 0.02 towards
            // the next shot, so frame lengths do not slow the rate.
            m_AutoFireTimer -= interval;
        }
    }
    // The mode is tested again because the shot above can have moved a class 1 weapon to reload,
    // and the burst must not be ended on top of that.
    if (m_pMode && m_pMode->m_CurrentId == MODE_AUTO_FIRE && m_pMode->m_TimeInMode >= m_AutoFireTime)
        EndAutoFire();
}

// These adapt the table's plain function pointers to virtual methods, so a derived weapon can
// change a mode without its own table. The casts are unchecked: the table is only for a CAIWeapon.
void CAIWeapon::IdleSetup(CActor& actor) { static_cast<CAIWeapon&>(actor).SetupIdleMode(); }
void CAIWeapon::ReloadSetup(CActor& actor) { static_cast<CAIWeapon&>(actor).SetupReloadMode(); }
void CAIWeapon::ReloadAdvance(CActor& actor, float dt) { static_cast<CAIWeapon&>(actor).AdvanceReloadMode(dt); }
void CAIWeapon::ReloadExit(CActor& actor) { static_cast<CAIWeapon&>(actor).ExitReloadMode(); }
void CAIWeapon::AutoFireSetup(CActor& actor) { static_cast<CAIWeapon&>(actor).SetupAutoFireMode(); }
void CAIWeapon::AutoFireAdvance(CActor& actor, float dt) { static_cast<CAIWeapon&>(actor).AdvanceAutoFireMode(dt); }
void CAIWeapon::AutoFireExit(CActor& actor) { static_cast<CAIWeapon&>(actor).ExitAutoFireMode(); }

// ---- Dropping -----------------------------------------------------------------------

CActor* CAIWeapon::SpawnDroppedWeapon(const vector3& velocity)
{
    CActor* spawned = SpawnActor(m_DroppedActorType.c_str(), nullptr, nullptr);
    if (spawned)
    {
        const CActorTypeInfo* type  = spawned->ActorTypeInfo();
        const char*           name  = type ? type->Name() : "";
        const char*           slash = std::strrchr(name, '\\');
        // Keeps what follows the last backslash, so a type named "A\B" gives "B".
        spawned->SetDebugName(slash ? slash + 1 : "Dropped Weapon");
        if (CDroppedWeapon* dropped = ActorAs<CDroppedWeapon>(spawned))
        {
            radian3 angles;
            GetRotations(&angles);
            dropped->SetRotations(angles);
            dropped->Drop(velocity);
        }
    }
    // Done even when no pickup was spawned: the weapon still counts as dropped, and both CanFire
    // and FireParticle refuse from here on.
    SetOwnerWantsHidden(1);
    m_Dropped = 1;
    return spawned;
}
