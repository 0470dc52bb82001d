/*
 * Reads, writes and adds to values of an actor, its records and behaviours, its level and the
 * game, each named by a numeric channel id. ChannelValue and SetChannel pass extended ids to the
 * game channels, then try the sound channels, then the kFieldChannels table, and only then their
 * own switch. AddToChannel handles the channels where adding differs from setting, and otherwise
 * reads, adds and sets. Level and game values are reached through two file-wide pointers, which
 * SetLevelStateSource and SetGameChannels swap.
 */
#include "actors/channels/ActorChannels.h"

#include "actors/Actor.h"
#include "actors/ActorMode.h"
#include "actors/ActorShadow.h"
#include "actors/ActorTimers.h"
#include "actors/behaviours/ActorCarrier.h"
#include "actors/behaviours/ActorHealth.h"
#include "actors/behaviours/ActorJoystick.h"
#include "actors/behaviours/ActorRecords.h"
#include "actors/behaviours/ActorSounds.h"
#include "actors/behaviours/BounceBehaviour.h"
#include "actors/behaviours/Counters.h"
#include "actors/behaviours/DamageBehaviour.h"
#include "actors/behaviours/PlatformBehaviour.h"
#include "actors/behaviours/SpinBehaviours.h"
#include "base/x_math.h"
#include "cameras/Camera.h"
#include "collision/AngularPhysics.h"
#include "collision/BasicPhysics.h"
#include "collision/FloatingPhysics.h"
#include "collision/physics/GroundStepper.h"
#include "data/GameServices.h"
#include "engine/input/InputManager.h"
#include "game/Game.h"
#include "game/GameControllers.h"
#include "game/GameSettings.h"
#include "render/ActorDrawInfo.h"
#include "world/Light.h"

#include <limits>

namespace ActorChannels
{
// Indexed by channel id. An id added below FIRST_EXTENDED_CHANNEL needs its own entry in the right
// place, since entries left off the end silently become 0.
const u8 IsAngle[FIRST_EXTENDED_CHANNEL] = {
    // clang-format off
    0,0,0,0,0,0,0,0,1,1,1,0,0,0,0,0,0,0,0,0,    // 0-19
    0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,    // 20-39
    0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,1,1,0,0,    // 40-59
    0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,    // 60-79
    0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,    // 80-99
    0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,    // 100-119
    0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,1,1,0,0,0,    // 120-139
    0,0,1,1,0,0,0,0,0,1,1,0,0,0,0,0,0,0,0,0,    // 140-159
    0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,    // 160-179
    0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,    // 180-199
    0,0,0,0,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,    // 200-219
    0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,    // 220-239
    0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,    // 240-259
    0,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,          // 260-276
    // clang-format on
};

namespace
{
// Angle channels speak degrees while the fields hold radians. One constant serves reading and the
// other writing, so a channel has to use both or neither.
constexpr float kToDegrees = 57.295776f;
constexpr float kToRadians = 0.017453292f;

// Light actors (the game's flashing and accent lights) expose their colour.
constexpr s32 kTypeLight = 0x2000;

// The light behind the light-colour channels: only a light actor has a
// specular colour.
CLight* AsLight(CActor& a)
{
    // The cheap flag test comes first, and the cast is valid only once the type hierarchy has
    // confirmed a CLight.
    return (a.m_TypeFlags & kTypeLight) &&
                   CActor::dynamic_cast_type_is_in_hierarchy(&CLight::m_dynamic_cast_info, a.dynamic_cast_info())
               ? static_cast<CLight*>(&a)
               : nullptr;
}

// While this is null LevelState returns null, so level fields read 0 and writes to them do
// nothing.
LevelStateSource g_LevelStateSource = nullptr;
CGameChannels    g_DefaultGameChannels;
CGameChannels*   g_pGameChannels = &g_DefaultGameChannels;
// Shared by all actors without a level state, so a memory value left by one is seen by the next.
CCalculator      g_LevellessCalculator;

// ---- Helpers over the actor ----------------------------------------------------

radian3 Angles(const CActor& a)
{
    radian3 r;
    a.GetRotations(&r);
    return r;
}

// An index other than 0 or 1 lands on z, so callers must pass 0 to 2. The reference forms let a
// caller assign to the chosen component.
float& Component(vector3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
float  Component(const vector3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
// Indexes 0, 1 and 2 mean pitch, yaw and roll, the turns about X, Y and Z.
float& Component(radian3& r, int i) { return i == 0 ? r.pitch : i == 1 ? r.yaw : r.roll; }
float  Component(const radian3& r, int i) { return i == 0 ? r.pitch : i == 1 ? r.yaw : r.roll; }

vector3 Axis(const CActor& a, int i)
{
    return i == 0 ? a.XAxisInWorld() : i == 1 ? a.YAxisInWorld() : a.ZAxisInWorld();
}

// An angle in -180..180 degrees.
float AngleDegrees(const CActor& a, int i)
{
    // Subtracting the wrapped zero makes the result independent of where x_ModAngle starts its
    // range. A difference of 1.5 pi is then folded to -0.5 pi and reads -90.
    float r = x_ModAngle(Component(Angles(a), i)) - x_ModAngle(0.0f);
    if (r > X_PI)
        r -= 2.0f * X_PI;
    else if (r < -X_PI)
        r += 2.0f * X_PI;
    return r * kToDegrees;
}

void TurnTo(CActor& a, int i, float radians)
{
    // All three angles are read and written back, so the two that are not named keep their values.
    radian3 r       = Angles(a);
    Component(r, i) = radians;
    a.SetRotations(r);
}

const vector3& InitialPosition(CActor& a)
{
    CActorInitialValues* initial = CActorInitialValues::Find(a);
    // The record is made on first use, so the warning is logged only when the actor has none. From
    // then on, travelled distances are measured from the position that record holds.
    if (!initial)
    {
        initial = CActorInitialValues::AddInitialValues(a);
        GameServices::LogWarning("Channel uses initial position, use more efficient local channel or add public "
                                 "setting 'Remember initial values' to actor: %s",
                                 a.IdText());
    }
    return initial->m_SavedPosition;
}

float PassengerMass(const CActor& a)
{
    CActorCarrier* carrier = CActorCarrier::Find(a);
    float          mass    = 0.0f;
    // The carrier holds the head of the list, and each passenger's own carrier record holds the
    // link to the next, so every passenger in the list must have such a record. Passengers without
    // physics add nothing, and passengers riding on passengers are not counted.
    if (carrier)
        for (CActor* p = carrier->m_pFirstPassenger; p; p = CActorCarrier::Find(*p)->m_pNextPassenger)
            if (p->m_pPhysics)
                mass += p->m_pPhysics->m_Mass;
    return mass;
}

CBasicPhysics& Physics(CActor& a)
{
    // Used for writing only, since it gives the actor physics. Reads look at m_pPhysics directly
    // and accept null.
    a.AddPhysics();
    return *a.m_pPhysics;
}

CAngularPhysics& AngularPhysics(CActor& a)
{
    if (!a.m_pAngularPhysics)
        a.m_pAngularPhysics = new CAngularPhysics;
    return *a.m_pAngularPhysics;
}

float* FloatingValue(CActor& a, int id, bool create)
{
    // The first id of the run is value 6, kept at index 5, and the four ids after it are indexes 0
    // to 3. Index 4 has no channel in this run.
    static const int kIndex[5] = {5, 0, 1, 2, 3}; // channels 93-97
    if (!a.m_pFloatingPhysics)
    {
        // A read must not give the actor floating physics, so it reports null and the channel
        // reads 0.
        if (!create)
            return nullptr;
        a.m_pFloatingPhysics = new CFloatingPhysics;
    }
    return &a.m_pFloatingPhysics->m_Values[kIndex[id - CHANNEL_FLOATING_VALUE_6]];
}

// Remaining hide (81) or hold (82) time: 0 when not in that state, -1 when
// in it for good.
float TimerValue(const CActor& a, bool hold)
{
    u32 setting = hold ? CActor::PUBLIC_HELD : CActor::PUBLIC_HIDDEN;
    u32 running = hold ? CActor::PRIVATE_HOLD_TIMER : CActor::PRIVATE_HIDE_TIMER;
    // The public setting says whether the actor is in the state at all, and the private flag
    // whether a timer will end it. They must be tested in this order, because a missing timer
    // means "for good" only while the state is on.
    if (!(a.m_PublicSettings & setting))
        return 0.0f;
    if (!(a.m_PrivateFlags & running))
        return -1.0f;
    const CActorTimers* t =
        static_cast<const CActorTimers*>(a.FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorTimers::m_Id));
    return t ? (hold ? t->m_HoldTime : t->m_HideTime) : 0.0f;
}

float* SagField(CPlatformBehaviour& p, int id)
{
    CPlatformBehaviour::CSagInfo& s = p.m_Sag;
    // The order here must match the order of the sag ids, counted from CHANNEL_SAG_AMOUNT.
    float* fields[6] = {&s.m_Amount, &s.m_SagTime, &s.m_ReturnTime, &s.m_HoldTime, &s.m_FullLoad, &s.m_Overshoot};
    return fields[id - CHANNEL_SAG_AMOUNT];
}

// The sound of the actor's set that a sound channel names: 1 and 2 (50-53),
// 3 to 5 (63-65 for volume, 235-237 for pitch); the level's sounds 0 to 4
// (238-242 for volume, 243-247 for pitch).
int SoundNumber(int id)
{
    // The level's ids are the highest and are taken off first; the later tests rely on that. Id
    // 240 gives level sound 2, as does 245.
    if (id >= CHANNEL_LEVEL_SOUND_0_VOLUME)
        return id < CHANNEL_LEVEL_SOUND_0_PITCH ? id - CHANNEL_LEVEL_SOUND_0_VOLUME : id - CHANNEL_LEVEL_SOUND_0_PITCH;
    // The remainder makes the volume and the pitch of a sound share its number: 50 and 52 both
    // give 1, 51 and 53 both give 2.
    if (id <= CHANNEL_SOUND_2_PITCH)
        return (id - CHANNEL_SOUND_1_VOLUME) % 2 + 1;
    return id <= CHANNEL_SOUND_5_VOLUME ? id - CHANNEL_SOUND_3_VOLUME + 3 : id - CHANNEL_SOUND_3_PITCH + 3;
}
bool IsSoundPitch(int id)
{
    // The last test has no upper bound, so this holds only for ids that IsSoundChannel has
    // accepted.
    return id == CHANNEL_SOUND_1_PITCH || id == CHANNEL_SOUND_2_PITCH ||
           (id >= CHANNEL_SOUND_3_PITCH && id <= CHANNEL_SOUND_5_PITCH) || id >= CHANNEL_LEVEL_SOUND_0_PITCH;
}

CSounds* ActorSoundSet(const CActor& a)
{
    // The flag spares a search through the behaviours for actors without sounds.
    if (!(a.m_PrivateFlags & CActor::PRIVATE_HAS_SOUNDS))
        return nullptr;
    auto* b = static_cast<CActorSounds*>(a.FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorSounds::m_Id));
    return b ? &b->m_Sounds : nullptr;
}

CSounds* SoundSet(const CActor& a, int id)
{
    // Ids from CHANNEL_LEVEL_SOUND_0_VOLUME up belong to the level's set, which is null without a
    // level state.
    if (id < CHANNEL_LEVEL_SOUND_0_VOLUME)
        return ActorSoundSet(a);
    const CLevelChannelState* l = LevelState(a);
    return l ? l->m_pSounds : nullptr;
}

float SoundValue(const CActor& a, int id)
{
    const CSounds* s = SoundSet(a, id);
    if (!s)
        return 0.0f;
    return IsSoundPitch(id) ? s->GetPitch(SoundNumber(id)) : s->GetVolume(SoundNumber(id));
}

// The actor's sound volumes and pitches, then the level's.
bool IsSoundChannel(int id)
{
    // The last range runs without a break from the actor's pitches 3 to 5 through the level's
    // volumes to its last pitch, 235 to 247.
    return (id >= CHANNEL_SOUND_1_VOLUME && id <= CHANNEL_SOUND_2_PITCH) ||
           (id >= CHANNEL_SOUND_3_VOLUME && id <= CHANNEL_SOUND_5_VOLUME) ||
           (id >= CHANNEL_SOUND_3_PITCH && id <= CHANNEL_LEVEL_SOUND_4_PITCH);
}

void SetSoundValue(CActor& a, int id, float v)
{
    // No sound set is created for a write: without one the value is dropped, unlike the
    // record-backed channels.
    if (CSounds* s = SoundSet(a, id))
    {
        if (IsSoundPitch(id))
            s->ChangePitch(SoundNumber(id), v, 0, 0.0f);
        else
            s->ChangeVolume(SoundNumber(id), v, 0, 0.0f);
    }
}

// Bouncer channels 105-116.
float* BouncerField(CBounceBehaviour& b, int id)
{
    // The ids are cut off group by group in rising order, so each test relies on the ones before
    // it. Id 109 passes the multipliers (105 to 107) and is 1 past CHANNEL_BOUNCE_KICK_X, which
    // gives kick.y.
    CBounceBehaviour::CDetails& d = b.m_Details;
    if (id <= CHANNEL_BOUNCE_MULTIPLIER_Z)
        return &Component(d.multiplier, id - CHANNEL_BOUNCE_MULTIPLIER_X);
    if (id <= CHANNEL_BOUNCE_KICK_Z)
        return &Component(d.kick, id - CHANNEL_BOUNCE_KICK_X);
    if (id <= CHANNEL_BOUNCE_LIMIT_Z)
        return &Component(d.limit, id - CHANNEL_BOUNCE_LIMIT_X);
    return id == CHANNEL_BOUNCE_MAX_SPEED ? &d.maximumSpeed
           : id == CHANNEL_BOUNCE_SPARE   ? &b.m_Spare
                                          : &b.m_NudgeStrength;
}

// Auto spin channels 117-123 and whether the field is an angle.
float* AutoSpinField(CAutoSpin& s, int id, bool& angle)
{
    // Yaw has a single channel, its rate, between the three of pitch and the three of roll. It has
    // to be handled before the split below, which treats every other id as one of a group of
    // three.
    if (id == CHANNEL_AUTO_SPIN_YAW_RATE)
    {
        angle = true;
        return &s.m_Yaw.rate;
    }
    CAutoSpin::CInfo& info = id < CHANNEL_AUTO_SPIN_YAW_RATE ? s.m_Pitch : s.m_Roll;
    int               field =
        (id < CHANNEL_AUTO_SPIN_YAW_RATE ? id - CHANNEL_AUTO_SPIN_PITCH_RATE : id - CHANNEL_AUTO_SPIN_ROLL_RATE);
    // Field 1 is the factor, a plain number; the rate and the limit are angles. Id 122 is one past
    // the roll rate at 121, so it gives the roll factor and angle = false.
    angle = field != 1;
    return field == 0 ? &info.rate : field == 1 ? &info.factor : &info.limit;
}

float* DamagerField(CDamageBehaviour& d, int id)
{
    return id == CHANNEL_DAMAGER_DAMAGE         ? &d.m_Damage
           : id == CHANNEL_DAMAGER_ENTRY_DAMAGE ? &d.m_EntryDamage
                                                : &d.m_DamageDelay;
}

// Angular physics channels 131-151: seven per axis.
float AngularValue(const CAngularPhysics& p, int id)
{
    // Id 140 is 9 past the first, so 9 / 7 gives axis 1 (Y) and 9 % 7 gives field 2, the friction.
    // SetAngularValue splits ids the same way, and the two switches must agree.
    int axis = (id - CHANNEL_ANGULAR_X_INERTIA) / 7, field = (id - CHANNEL_ANGULAR_X_INERTIA) % 7;
    switch (field)
    {
    case 0:
        return p.m_Inertia[axis];
    case 1:
        return p.m_MaxSpeed[axis] * kToDegrees;
    case 2:
        return p.m_Friction[axis];
    case 3:
        // The spring is scaled by a quarter turn rather than by the degree factor. Writing divides
        // by the same amount, so a value written reads back unchanged.
        return p.m_Spring[axis] * (X_PI / 2.0f);
    case 4:
        return p.m_NegativeLimit[axis] * kToDegrees;
    case 5:
        return p.m_PositiveLimit[axis] * kToDegrees;
    default:
        return p.m_LimitBounce[axis];
    }
}

void SetAngularValue(CAngularPhysics& p, int id, float v)
{
    int axis = (id - CHANNEL_ANGULAR_X_INERTIA) / 7, field = (id - CHANNEL_ANGULAR_X_INERTIA) % 7;
    switch (field)
    {
    case 0:
        p.m_Inertia[axis] = v;
        break;
    case 1:
    {
        float r            = v * kToRadians;
        // A maximum speed of zero or less is replaced by one full turn per second, so writing 0
        // reads back as about 360.
        p.m_MaxSpeed[axis] = r > 0.0f ? r : X_PI * 2.0f;
        break;
    }
    case 2:
        p.m_Friction[axis] = v;
        break;
    case 3:
        p.m_Spring[axis] = v / (X_PI / 2.0f);
        break;
    case 4:
        p.m_NegativeLimit[axis] = v * kToRadians;
        break;
    case 5:
        p.m_PositiveLimit[axis] = v * kToRadians;
        break;
    default:
        p.m_LimitBounce[axis] = v;
        break;
    }
}

// Time of day as a fraction of a day, and the fractions of the hour and minute.
float ClockFraction(const CGeneralClock& c, int id)
{
    // The lengths of the minute, hour and day come from the clock itself, so a level can run days
    // of another length.
    float                    s = float(c.m_SecondsPerMinute), m = float(c.m_MinutesPerHour), h = float(c.m_HoursPerDay);
    const CGeneralClockTime& t = c.m_Time;
    // Guards the divisions below: a clock with an unset length reads 0.
    if (s <= 0.0f || m <= 0.0f || h <= 0.0f)
        return 0.0f;
    // On a clock of 60, 60 and 24, 06:00:00 is 21600 of 86400 seconds and gives 0.25.
    if (id == CHANNEL_TIME_OF_DAY)
        return (t.m_Seconds + s * (float(t.m_Minutes) + m * float(t.m_Hours))) / (h * m * s);
    // The hours are left out here: 06:30:00 gives 1800 / 3600 = 0.5.
    if (id == CHANNEL_HOUR_FRACTION)
        return (t.m_Seconds + s * float(t.m_Minutes)) / (s * m);
    return t.m_Seconds / s;
}

void SetClockFraction(CGeneralClock& c, float f)
{
    int s = c.m_SecondsPerMinute, m = c.m_MinutesPerHour, h = c.m_HoursPerDay;
    if (s <= 0 || m <= 0 || h <= 0)
        return;
    // Only the part within one day counts: 1.25 becomes 0.25 and -0.25 becomes 0.75. No day is
    // carried over.
    f -= x_floor(f);
    float seconds      = f * float(h * m * s);
    // The whole seconds are split by integer division and the remainder of a second is added back
    // at the end. On a clock of 60, 60 and 24, 3725.5 seconds become 1 hour, 2 minutes and 5.5
    // seconds.
    int   whole        = int(seconds);
    c.m_Time.m_Hours   = whole / (m * s);
    c.m_Time.m_Minutes = (whole / s) % m;
    c.m_Time.m_Seconds = float(whole % s) + (seconds - float(whole));
}

CGameControllers* Controllers() { return g_Game ? g_Game->m_pControllers : nullptr; }

// The game settings' channel defaults (the second is also the distance of
// actor shadows); the game channels' own without a game.
float* ChannelDefaults()
{
    if (g_Game && g_Game->m_pSettings)
        return g_Game->m_pSettings->m_ChannelDefaults;
    return g_pGameChannels->m_ChannelDefaults;
}

// The deferral byte from a fraction, held to 0..255 rather than wrapped (a
// fraction above 1 would otherwise come back as a small byte).
u8 DeferralByte(float fraction)
{
    // The product is truncated, not rounded: 0.5 gives 127.5 and is stored as 127, which reads
    // back as about 0.498.
    float scaled = fraction * 255.0f;
    return u8(scaled <= 0.0f ? 0 : scaled >= 255.0f ? 255 : s32(scaled));
}

u8 TimeSource(float v)
{
    // Truncated first, then held to 0..2: 1.9 gives 1, 5 gives 2 and -3 gives 0.
    s32 t = s32(v);
    return u8(t < 0 ? 0 : t > 2 ? 2 : t);
}

const CActor* Fingered(const CActor& a)
{
    // Null both when the actor has no such record and when the record's pointer holds no actor;
    // the channels built on it then read 0.
    const CLastFingeredActor* f = CLastFingeredActor::Find(a);
    return f ? f->m_Actor.get() : nullptr;
}

// ---- Channels that are one float ------------------------------------------------------
// Most channels read and write one float of the actor, of a record or
// behaviour it holds, of its level or of the game: a row names the float,
// the scales from stored to channel units and back, and the clamp of
// writes. The channels that do more stay explicit in the switches below.

template <class H> float* At(H* holder, float H::*member) { return holder ? &(holder->*member) : nullptr; }

// A holder for reading (null when missing) or for writing (created).
CBasicPhysics*   PhysicsOf(CActor& a, bool create) { return create ? &Physics(a) : a.m_pPhysics; }
CAngularPhysics* AngularOf(CActor& a, bool create) { return create ? &AngularPhysics(a) : a.m_pAngularPhysics; }
CActorHealth*    HealthOf(CActor& a, bool create)
{
    return create ? CActorHealth::AddHealthInfo(a) : CActorHealth::Find(a);
}
CActorShadow* ShadowOf(CActor& a, bool create)
{
    return create ? CActorShadow::AddShadow(a) : CActorShadow::FindShadow(a);
}
CDamageBehaviour* DamagerOf(CActor& a, bool create)
{
    return create ? CDamageBehaviour::AddDamager(a) : CDamageBehaviour::Find(a);
}
CPlatformBehaviour* PlatformOf(CActor& a, bool create)
{
    return create ? CPlatformBehaviour::AddPlatformBehaviour(a) : CPlatformBehaviour::Find(a);
}
CGroundStepper* StepperOf(CActor& a, bool create)
{
    return create ? CGroundStepper::AddStepper(a) : CGroundStepper::Find(a);
}
CConstantSpinBehaviour* SpinOf(CActor& a, bool create)
{
    return create ? CConstantSpinBehaviour::AddConstantSpin(a) : CConstantSpinBehaviour::FindConstantSpin(a);
}
CBounceBehaviour* BouncerOf(CActor& a, bool create)
{
    return create ? CBounceBehaviour::AddBouncer(a)
                  : a.FindPresentBehaviour<CBounceBehaviour>(CActorBehaviour::KIND_UPDATED, CActor::STATE_HAS_BOUNCER);
}
CAutoSpin* AutoSpinOf(CActor& a, bool create)
{
    return create ? CAutoSpin::AddAutoSpin(a)
                  : a.FindPresentBehaviour<CAutoSpin>(CActorBehaviour::KIND_UPDATED, CActor::STATE_HAS_AUTO_SPIN);
}

float* AutoSpinValue(CActor& a, int id, bool create)
{
    // The angle flag is dropped here because the rows of the table carry the scales. A change to
    // which fields are angles has to be made in the table as well.
    CAutoSpin* s     = AutoSpinOf(a, create);
    bool       angle = false;
    return s ? AutoSpinField(*s, id, angle) : nullptr;
}
// Infinite bounds let the rows without limits go through the same clamp, which then changes
// nothing.
constexpr float kNoLimit = std::numeric_limits<float>::infinity();

struct CFieldChannel
{
    // Both ends are included, and the accessor receives the whole id and takes off its own first
    // id.
    u16 first, last;
    // The float of channel id; null when its holder is missing and create
    // is false, or when it has no holder to create (a level).
    float* (*field)(CActor& a, int id, bool create);
    // Reading multiplies by readScale and writing by writeScale, so the two must be each other's
    // inverse. The clamp comes before writeScale, so lo and hi are in channel units.
    float readScale  = 1.0f;
    float writeScale = 1.0f;
    float lo         = -kNoLimit;
    float hi         = kNoLimit;
};

// An id covered by a row is served here and never reaches the switches of ChannelValue and
// SetChannel, so a case for it there would be dead. AddToChannel's switch comes before the table
// and may still treat such an id specially.
constexpr CFieldChannel kFieldChannels[] = {
    {CHANNEL_SPIN_X, CHANNEL_SPIN_Z,
     [](CActor& a, int id, bool c) -> float*
     {
         CConstantSpinBehaviour* s = SpinOf(a, c);
         return s ? &s->m_Rates[id - CHANNEL_SPIN_X] : nullptr;
     },
     kToDegrees, kToRadians},
    {CHANNEL_VELOCITY_X, CHANNEL_VELOCITY_Z,
     [](CActor& a, int id, bool c) -> float*
     {
         CBasicPhysics* p = PhysicsOf(a, c);
         return p ? &Component(p->m_Velocity, id - CHANNEL_VELOCITY_X) : nullptr;
     }},
    {CHANNEL_ANGULAR_VELOCITY_X, CHANNEL_ANGULAR_VELOCITY_Z,
     [](CActor& a, int id, bool c) -> float*
     {
         CAngularPhysics* p = AngularOf(a, c);
         return p ? &p->m_Velocity[id - CHANNEL_ANGULAR_VELOCITY_X] : nullptr;
     },
     kToDegrees, kToRadians},
    {CHANNEL_CLOCK_FACTOR, CHANNEL_CLOCK_FACTOR,
     [](CActor& a, int, bool) { return At(LevelState(a), &CLevelChannelState::m_ClockFactor); }},
    {CHANNEL_AMBIENT_RED, CHANNEL_AMBIENT_BLUE,
     [](CActor& a, int id, bool) -> float*
     {
         CLevelChannelState* l = LevelState(a);
         // The ambient colour is elements 6 to 8 of the same array whose elements 0 to 5 are the
         // six lighting channels.
         return l ? &l->m_Lighting[6 + id - CHANNEL_AMBIENT_RED] : nullptr;
     }},
    {CHANNEL_CATEGORY_0_VOLUME, CHANNEL_CATEGORY_5_VOLUME,
     [](CActor&, int id, bool) { return &g_pGameChannels->m_CategoryVolume[id - CHANNEL_CATEGORY_0_VOLUME]; }, 1.0f,
     1.0f, 0.0f, 1.0f},
    {CHANNEL_LIGHTING_0, CHANNEL_LIGHTING_5,
     [](CActor& a, int id, bool) -> float*
     {
         CLevelChannelState* l = LevelState(a);
         return l ? &l->m_Lighting[id - CHANNEL_LIGHTING_0] : nullptr;
     }},
    {CHANNEL_DAMAGE_DELAY, CHANNEL_DAMAGE_DELAY,
     [](CActor& a, int, bool c) { return At(HealthOf(a, c), &CActorHealth::m_DamageDelay); }},
    {CHANNEL_NORMAL_DRAW_DISTANCE, CHANNEL_UPDATE_DISTANCE,
     [](CActor& a, int id, bool)
     {
         // The array holds addresses of the actor's own members, so the pointer returned stays
         // valid after the array is gone.
         float* fields[] = {&a.m_NormalDrawDistance, &a.m_MaxDrawDistance, &a.m_UpdateDistance};
         return fields[id - CHANNEL_NORMAL_DRAW_DISTANCE];
     }},
    {CHANNEL_GRAVITY_EFFECT, CHANNEL_ELASTICITY,
     [](CActor& a, int id, bool c) -> float*
     {
         CBasicPhysics* p = PhysicsOf(a, c);
         // Has to come before the member addresses are formed, since p is null on a read of an
         // actor without physics.
         if (!p)
             return nullptr;
         float* fields[] = {&p->m_GravityEffect, &p->m_Friction, &p->m_Elasticity};
         return fields[id - CHANNEL_GRAVITY_EFFECT];
     }},
    {CHANNEL_FLOATING_VALUE_6, CHANNEL_FLOATING_VALUE_4, FloatingValue},
    {CHANNEL_SHADOW_SIZE, CHANNEL_SHADOW_SIZE,
     [](CActor& a, int, bool c) { return At(ShadowOf(a, c), &CActorShadow::m_Size); }},
    {CHANNEL_SHADOW_MAX_DROP, CHANNEL_SHADOW_FAR_SCALE,
     [](CActor& a, int id, bool c) -> float*
     {
         CActorShadow* s = ShadowOf(a, c);
         return s ? &(id == CHANNEL_SHADOW_MAX_DROP ? s->m_MaxDrop : s->m_FarScale) : nullptr;
     }},
    {CHANNEL_DAMAGER_DAMAGE, CHANNEL_DAMAGER_DELAY,
     [](CActor& a, int id, bool c) -> float*
     {
         CDamageBehaviour* d = DamagerOf(a, c);
         return d ? DamagerField(*d, id) : nullptr;
     }},
    {CHANNEL_BOUNCE_MULTIPLIER_X, CHANNEL_BOUNCE_NUDGE_STRENGTH,
     [](CActor& a, int id, bool c) -> float*
     {
         CBounceBehaviour* b = BouncerOf(a, c);
         return b ? BouncerField(*b, id) : nullptr;
     }},
    // Auto spin: rates and limits are angles, factors are not.
    {CHANNEL_AUTO_SPIN_PITCH_RATE, CHANNEL_AUTO_SPIN_PITCH_RATE, AutoSpinValue, kToDegrees, kToRadians},
    {CHANNEL_AUTO_SPIN_PITCH_FACTOR, CHANNEL_AUTO_SPIN_PITCH_FACTOR, AutoSpinValue},
    {CHANNEL_AUTO_SPIN_PITCH_LIMIT, CHANNEL_AUTO_SPIN_ROLL_RATE, AutoSpinValue, kToDegrees, kToRadians},
    {CHANNEL_AUTO_SPIN_ROLL_FACTOR, CHANNEL_AUTO_SPIN_ROLL_FACTOR, AutoSpinValue},
    {CHANNEL_AUTO_SPIN_ROLL_LIMIT, CHANNEL_AUTO_SPIN_ROLL_LIMIT, AutoSpinValue, kToDegrees, kToRadians},
    {CHANNEL_SAG_AMOUNT, CHANNEL_SAG_OVERSHOOT,
     [](CActor& a, int id, bool c) -> float*
     {
         CPlatformBehaviour* p = PlatformOf(a, c);
         return p ? SagField(*p, id) : nullptr;
     }},
    {CHANNEL_CALCULATOR_MEMORY_1, CHANNEL_CALCULATOR_MEMORY_10,
     [](CActor& a, int id, bool) -> float*
     {
         CLevelChannelState* l = LevelState(a);
         // Memories are numbered from 1, so memory 1 is element 1 and element 0 has no channel.
         // Without a level state this gives null; the levelless calculator is not reached through
         // these channels.
         return l ? &l->m_Calculator.m_Memory[id - CHANNEL_CALCULATOR_MEMORY_1 + 1] : nullptr;
     }},
    {CHANNEL_CATEGORY_0_PITCH, CHANNEL_CATEGORY_5_PITCH,
     [](CActor&, int id, bool) { return &g_pGameChannels->m_CategoryPitch[id - CHANNEL_CATEGORY_0_PITCH]; }, 1.0f, 1.0f,
     0.0f, 1.0f},
    {CHANNEL_IMMUNITY_TIME_LEFT, CHANNEL_IMMUNITY_TIME_LEFT,
     [](CActor& a, int, bool c) { return At(HealthOf(a, c), &CActorHealth::m_ImmunityTimer); }},
    {CHANNEL_TIME_SCALE, CHANNEL_TIME_SCALE,
     [](CActor& a, int, bool) { return At(LevelState(a), &CLevelChannelState::m_TimeScale); }, 1.0f, 1.0f, 0.0f},
    {CHANNEL_PARTICLE_TIME_SCALE, CHANNEL_PARTICLE_TIME_SCALE,
     [](CActor& a, int, bool) { return At(LevelState(a), &CLevelChannelState::m_ParticleTimeScale); }},
    {CHANNEL_MATERIAL_VECTOR_X, CHANNEL_MATERIAL_VECTOR_Z,
     [](CActor& a, int id, bool) -> float*
     {
         CLevelChannelState* l = LevelState(a);
         return l ? &Component(l->m_MaterialVector, id - CHANNEL_MATERIAL_VECTOR_X) : nullptr;
     }},
    {CHANNEL_SHADOW_HEIGHT_OFFSET, CHANNEL_SHADOW_HEIGHT_OFFSET,
     [](CActor& a, int, bool c) { return At(ShadowOf(a, c), &CActorShadow::m_HeightOffset); }},
    {CHANNEL_DEFAULT_1, CHANNEL_DEFAULT_2,
     [](CActor&, int id, bool) { return &ChannelDefaults()[id - CHANNEL_DEFAULT_1]; }},
    {CHANNEL_STEP_MARGIN, CHANNEL_STEP_MARGIN,
     [](CActor& a, int, bool c) { return At(StepperOf(a, c), &CGroundStepper::m_StepMargin); }},
    // The mode record is the mode code's to make: a write without one does nothing.
    {CHANNEL_MODE_TIME, CHANNEL_MODE_TIME,
     [](CActor& a, int, bool) { return At(a.m_pMode, &CActorMode::m_TimeInMode); }},
};
constexpr int kFieldChannelCount = sizeof(kFieldChannels) / sizeof(kFieldChannels[0]);
// 255 is the mark for "no row", so a row number must stay below it.
static_assert(kFieldChannelCount < 255, "row numbers are bytes");

// The row of each framework id, 255 for none.
struct CFieldIndex
{
    u8 row[FIRST_EXTENDED_CHANNEL];
};
constexpr CFieldIndex MakeFieldIndex()
{
    // Each id is marked as having no row before the table is spread over it. Where two rows claim
    // an id, the later row wins.
    CFieldIndex index{};
    for (u8& r : index.row)
        r = 255;
    for (int i = 0; i < kFieldChannelCount; i++)
        for (int id = kFieldChannels[i].first; id <= kFieldChannels[i].last; id++)
            index.row[id] = u8(i);
    return index;
}
// Built at compile time, so a lookup costs one array read, and a row reaching past
// FIRST_EXTENDED_CHANNEL stops the build instead of writing outside the array.
constexpr CFieldIndex kFieldIndex = MakeFieldIndex();

const CFieldChannel* FieldChannel(int id)
{
    // The range test must come first, because it guards the index into the row array.
    return id < FIRST_EXTENDED_CHANNEL && kFieldIndex.row[id] != 255 ? &kFieldChannels[kFieldIndex.row[id]] : nullptr;
}

// The level fog's channels: values and setters of the fog itself.
float FogValue(const CFog& f, int id)
{
    switch (id)
    {
    case CHANNEL_FOG_THICKNESS:
        return f.m_Thickness;
    case CHANNEL_FOG_BEGIN:
        return f.m_StartDistance;
    case CHANNEL_FOG_END:
        return f.m_EndDistance;
    case CHANNEL_FOG_GREEN:
        return f.m_Green;
    case CHANNEL_FOG_BLUE:
        return f.m_Blue;
    case CHANNEL_FOG_PB:
        return f.m_Bias;
    default: // red, and grey, which reads red
        return f.m_Red;
    }
}
void SetFogValue(CFog& f, int id, float v)
{
    switch (id)
    {
    case CHANNEL_FOG_THICKNESS:
        f.SetThickness(v);
        return;
    case CHANNEL_FOG_BEGIN:
        // The fog takes both distances at once, so the end that is not being written is passed
        // back as it stands.
        f.SetDistances(v, f.m_EndDistance);
        return;
    case CHANNEL_FOG_END:
        f.SetDistances(f.m_StartDistance, v);
        return;
    case CHANNEL_FOG_RED:
        f.SetRed(v);
        return;
    case CHANNEL_FOG_GREEN:
        f.SetGreen(v);
        return;
    case CHANNEL_FOG_BLUE:
        f.SetBlue(v);
        return;
    case CHANNEL_FOG_GREY:
        // Writing grey sets all three colours, while reading it gives red alone, so the two agree
        // only while the colour is grey.
        f.SetColor(v, v, v);
        return;
    default: // "f_pb"
        f.m_Bias = x_Clamp(v, 0.0f, 128.0f);
        return;
    }
}

// The record of the controller the actor is bound to alone and actively;
// null otherwise.
const CInputManager::CDeviceState* BoundController(const CActor& a)
{
    const CActorJoystick* j = CActorJoystick::FindJoystick(a);
    // An actor that has no joystick record, is inactive, or has any usage other than USAGE_ONE
    // gets null, and the controller channels that start here read 0.
    if (!j || !j->m_Active || j->m_Usage != CActorJoystick::USAGE_ONE)
        return nullptr;
    const int n = int(j->m_Joystick);
    // The range test keeps an unbound or odd joystick number from indexing outside the device
    // table.
    return n >= 0 && n < CPlatformJoystick::NUM_JOYSTICKS ? &CInputManager::m_joystick[n] : nullptr;
}

float AnalogJoystickValue(const CActor& a, int axis)
{
    const CInputManager::CDeviceState* d = BoundController(a);
    if (!d)
        return 0.0f;
    const float v = d->m_axis[axis];
    // Within 0.1 of the centre the stick reads 0, and the rest is stretched to the full range, so
    // there is no jump at the edge: 0.55 gives 0.5 and 1 gives 1.
    return v < -0.1f ? (v + 0.1f) / 0.9f : v <= 0.1f ? 0.0f : (v - 0.1f) / 0.9f;
}

// Input value k of the two runs over the button timers: 178 on reads the
// down times and then the first up times; 152 on the up times. The two
// values past the up times are the record's table pointers, no input: 0.
float ControllerInputValue(const CActor& a, int id)
{
    const CInputManager::CDeviceState* d = BoundController(a);
    if (!d)
        return 0.0f;
    if (id >= CHANNEL_CONTROLLER_B_0)
    {
        // The run from 178 is the higher one and is tested first. Id 202 gives k = 24 and so reads
        // m_upTime[0].
        const int k = id - CHANNEL_CONTROLLER_B_0;
        return k < 24 ? d->m_downTime[k] : d->m_upTime[k - 24];
    }
    const int k = id - CHANNEL_CONTROLLER_A_0;
    return k < 24 ? d->m_upTime[k] : 0.0f;
}

// Which way a stick points against the actor's facing, as the level's first
// camera sees it, in degrees.
float JoystickFacingDifference(const CActor& a, int axisX, int axisY)
{
    const CInputManager::CDeviceState* d = BoundController(a);
    if (!d)
        return 0.0f;
    float x = d->m_axis[axisX], y = d->m_axis[axisY];
    // Changes x and y in place, so the test for a resting stick must follow it. A stick at rest
    // has no direction and reads 0.
    CJoystick::DeadZoneAdjust(x, y);
    if (x == 0.0f && y == 0.0f)
        return 0.0f;
    const CLevelChannelState* l      = LevelState(a);
    const CCamera*            camera = l ? l->Camera() : nullptr;
    if (!camera)
        return 0.0f;
    float sine, cosine;
    x_sincos(Angles(*camera).yaw, sine, cosine);
    // The stick is turned by the camera's yaw, so "up" means away from the viewer. With the camera
    // at yaw 0, a stick at (0, 1) gives heading 0.
    const float heading = x_atan2(cosine * x + sine * y, cosine * y - sine * x);
    // The half turn accounts for the facing of yaw 0: with heading 0, an actor at yaw pi already
    // faces the way the stick points and reads 0.
    return x_ModAngle2(Angles(a).yaw - (X_PI + heading)) * kToDegrees;
}

// The item of the actor's default history, 0 for none.
unsigned int DefaultHistoryItem(const CActor& a) { return CDefaultHistory::FindDefaultHistory(a); }

// The actor when it is a camera, else its level's first camera.
CCamera* CameraFromActor(const CActor& a)
{
    // The const is cast away because the same lookup serves the setters for field of view and
    // roll.
    if (CActor::dynamic_cast_type_is_in_hierarchy(&CCamera::m_dynamic_cast_info, a.dynamic_cast_info()))
        return static_cast<CCamera*>(const_cast<CActor*>(&a));
    const CLevelChannelState* l = LevelState(a);
    return l ? l->Camera() : nullptr;
}

bool IsReadOnly(int id)
{
    // SetChannel and AddToChannel both drop writes to these ids without a message. The time of day
    // is absent on purpose of writing, while the hour and minute fractions derived from it are
    // read-only.
    return id <= CHANNEL_ONE || id == CHANNEL_PASSENGER_MASS ||
           (id >= CHANNEL_STICK_AXIS_0 && id <= CHANNEL_STICK_AXIS_3) || id == CHANNEL_HOUR_FRACTION ||
           id == CHANNEL_MINUTE_FRACTION || (id >= CHANNEL_CONTROLLER_A_0 && id <= CHANNEL_STICK_2_FACING) ||
           (id >= CHANNEL_FINGERED_LOCAL_X && id <= CHANNEL_IN_FINGERED_FRAME_Z);
}
} // namespace

// ---- Services ---------------------------------------------------------------------

CLevelChannelState::CLevelChannelState() : m_Lighting{1.7f, 0.0f, 1.0f, 0.5f, 1.5f, 1.0f, 0.0f, 0.0f, 0.0f} {}

void CLevelChannelState::SetClockFractionOfDay(float fraction) { SetClockFraction(m_Clock, fraction); }

LevelStateSource SetLevelStateSource(LevelStateSource source)
{
    // The previous source is returned so that a caller can put it back. The swap affects every
    // level lookup from then on.
    LevelStateSource was = g_LevelStateSource;
    g_LevelStateSource   = source;
    return was;
}

CLevelChannelState* LevelState(const CActor& actor)
{
    // The source is asked anew on each call and nothing is kept. Its answer is passed on as it is,
    // so callers test for null.
    return g_LevelStateSource && actor.m_pLevel ? g_LevelStateSource(actor.m_pLevel) : nullptr;
}

CCalculator& LevelCalculator(const CActor& actor)
{
    CLevelChannelState* l = LevelState(actor);
    return l ? l->m_Calculator : g_LevellessCalculator;
}

CGameChannels& GameChannels() { return *g_pGameChannels; }
CGameChannels* SetGameChannels(CGameChannels* channels)
{
    // The default set is reported as null, and null passed in selects the default. Handing the
    // result back therefore restores the earlier state. The caller keeps ownership, since nothing
    // here deletes the channels.
    CGameChannels* was = g_pGameChannels == &g_DefaultGameChannels ? nullptr : g_pGameChannels;
    g_pGameChannels    = channels ? channels : &g_DefaultGameChannels;
    return was;
}

// ---- Reading ------------------------------------------------------------------------

float ChannelValue(const CActor& actor, unsigned short id)
{
    // Extended ids must leave first: the tables below cover only ids under FIRST_EXTENDED_CHANNEL.
    if (id >= FIRST_EXTENDED_CHANNEL)
        return g_pGameChannels->ExtendedChannelValue(actor, id);
    const CActor& a = actor;
    if (IsSoundChannel(id))
        return SoundValue(a, id);
    if (const CFieldChannel* f = FieldChannel(id))
    {
        // The const_cast only fits the signature shared with writing. With create false the
        // accessors look a holder up and do not add one, and a missing holder reads 0.
        const float* p = f->field(const_cast<CActor&>(a), id, false);
        return p ? *p * f->readScale : 0.0f;
    }
    switch (id)
    {
    case CHANNEL_ONE:
        return 1.0f;
    case CHANNEL_POSITION_X:
    case CHANNEL_POSITION_Y:
    case CHANNEL_POSITION_Z:
        return Component(a.m_Position, id - CHANNEL_POSITION_X);
    case CHANNEL_TRAVELLED_X:
    case CHANNEL_TRAVELLED_Y:
    case CHANNEL_TRAVELLED_Z:
        // The offset from the initial position, measured along the actor's axis as it points now,
        // so turning the actor alters the reading even when it has not moved. This read can add
        // the initial-values record to the actor.
        return Dot(a.m_Position - InitialPosition(const_cast<CActor&>(a)), Axis(a, id - CHANNEL_TRAVELLED_X));
    case CHANNEL_ANGLE_X:
    case CHANNEL_ANGLE_Y:
    case CHANNEL_ANGLE_Z:
        return AngleDegrees(a, id - CHANNEL_ANGLE_X);
    case CHANNEL_SHADOW_WIDTH:
    {
        const CActorShadow* shadow = CActorShadow::FindShadow(a);
        // A width that is not above 0 means "not set", and the shadow's size stands in for it.
        return !shadow ? 0.0f : shadow->m_Width > 0.0f ? shadow->m_Width : shadow->m_Size;
    }
    case CHANNEL_SCALE_X:
    case CHANNEL_SCALE_Y:
    case CHANNEL_SCALE_Z:
        return Component(a.m_Scale, id - CHANNEL_SCALE_X);
    case CHANNEL_UNIFORM_SCALE:
        // Reads x alone, so for an actor scaled unevenly this is not a mean of the three.
        return a.m_Scale.x;
    case CHANNEL_ALPHA:
        return a.Alpha();
    case CHANNEL_PASSENGER_MASS:
        return PassengerMass(a);
    case CHANNEL_LOCAL_VELOCITY_X:
    case CHANNEL_LOCAL_VELOCITY_Y:
    case CHANNEL_LOCAL_VELOCITY_Z:
        return a.m_pPhysics ? Dot(a.m_pPhysics->m_Velocity, Axis(a, id - CHANNEL_LOCAL_VELOCITY_X)) : 0.0f;
    case CHANNEL_STRENGTH:
        return a.Strength();
    case CHANNEL_COLOR_RED:
    case CHANNEL_COLOR_GREY:
        return a.Color().r;
    case CHANNEL_COLOR_GREEN:
        return a.Color().g;
    case CHANNEL_COLOR_BLUE:
        return a.Color().b;
    case CHANNEL_SPEED:
        return a.m_pPhysics ? a.m_pPhysics->m_Velocity.Length() : 0.0f;
    case CHANNEL_WRAPPED_ANGLE_X:
    case CHANNEL_WRAPPED_ANGLE_Y:
    case CHANNEL_WRAPPED_ANGLE_Z:
    {
        float d = AngleDegrees(a, id - CHANNEL_WRAPPED_ANGLE_X);
        // AngleDegrees already stays within -180..180, so what this changes is the lower end: -180
        // becomes 180, and a half turn has one reading.
        while (d <= -180.0f)
            d += 360.0f;
        while (d > 180.0f)
            d -= 360.0f;
        return d;
    }
    case CHANNEL_HEALTH:
        return CActorHealth::Health(a);
    case CHANNEL_RUMBLE:
        return Controllers() ? Controllers()->m_rumbleIntensity : 0.0f;
    case CHANNEL_STICK_AXIS_0:
    case CHANNEL_STICK_AXIS_2:
        return AnalogJoystickValue(a, id - CHANNEL_STICK_AXIS_0);
    case CHANNEL_STICK_AXIS_1:
    case CHANNEL_STICK_AXIS_3:
        // Axes 1 and 3 are reported with the sign turned, unlike 0 and 2. The offset from
        // CHANNEL_STICK_AXIS_0 is the axis number itself.
        return -AnalogJoystickValue(a, id - CHANNEL_STICK_AXIS_0);
    case CHANNEL_STICK_1_FACING:
        return JoystickFacingDifference(a, 0, 1);
    case CHANNEL_STICK_2_FACING:
        return JoystickFacingDifference(a, 2, 3);
    case CHANNEL_STEP_HEIGHT:
    {
        const CGroundStepper* stepper = CGroundStepper::Find(a);
        return stepper ? stepper->m_StepUp : 0.0f;
    }
    case CHANNEL_HISTORY_ITEM:
    {
        const unsigned int item = DefaultHistoryItem(a);
        // Reads 0 when the actor names no item or there is no game.
        return item && g_Game ? float(g_Game->HistoryItemValue(item)) : 0.0f;
    }
    case CHANNEL_INTEREST:
        return CInterest::FindInterest(a);
    case CHANNEL_MAX_HEALTH:
    {
        const CActorHealth* h = CActorHealth::Find(a);
        return h ? h->m_MaxHealth : 0.0f;
    }
    case CHANNEL_HIDE_TIME:
        return TimerValue(a, false);
    case CHANNEL_HOLD_TIME:
        return TimerValue(a, true);
    case CHANNEL_ALTERNATIVE_UPDATE_DISTANCE:
        // Gives the ordinary update distance, although SetChannel and AddToChannel ignore this id.
        return a.m_UpdateDistance;
    case CHANNEL_MASS:
        return a.m_pPhysics ? a.m_pPhysics->m_Mass : 0.0f;
    case CHANNEL_SAG_CONTACT_SPEED:
    {
        CPlatformBehaviour* p = CPlatformBehaviour::Find(a);
        return p ? p->m_Sag.m_ContactSpeed : 0.0f;
    }
    case CHANNEL_TIME_OF_DAY:
    case CHANNEL_HOUR_FRACTION:
    case CHANNEL_MINUTE_FRACTION:
    {
        const CLevelChannelState* l = LevelState(a);
        return l ? ClockFraction(l->m_Clock, id) : 0.0f;
    }
    case CHANNEL_FOG_THICKNESS:
    case CHANNEL_FOG_BEGIN:
    case CHANNEL_FOG_END:
    case CHANNEL_FOG_RED:
    case CHANNEL_FOG_GREEN:
    case CHANNEL_FOG_BLUE:
    case CHANNEL_FOG_GREY:
    case CHANNEL_FOG_PB:
    {
        CLevelChannelState* l = LevelState(a);
        return l ? FogValue(l->Fog(), id) : 0.0f;
    }
    case CHANNEL_CAMERA_FOV:
    {
        const CCamera* c = CameraFromActor(a);
        return c ? c->XFOVRadians() * kToDegrees : 0.0f;
    }
    case CHANNEL_CAMERA_ROLL:
    {
        const CCamera* c = CameraFromActor(a);
        return c ? c->Roll() * kToDegrees : 0.0f;
    }
    case CHANNEL_LOCAL_MOVE_X:
    case CHANNEL_LOCAL_MOVE_Y:
    case CHANNEL_LOCAL_MOVE_Z:
        // A local move is a step and not a state, so there is nothing to read back.
        return 0.0f;
    case CHANNEL_UPDATE_DEFERRAL:
        return float(a.m_DeferredUpdate) / 255.0f;
    case CHANNEL_TIME_SOURCE:
        return float(a.m_TimeSource);
    case CHANNEL_FINGERED_LOCAL_X:
    case CHANNEL_FINGERED_LOCAL_Y:
    case CHANNEL_FINGERED_LOCAL_Z:
    {
        const CActor* f = Fingered(a);
        // The fingered actor's position seen from this actor. The channels below take the opposite
        // view, this actor's position in the frame of the fingered one.
        return f ? Component(a.UnscaledLocalPosition(f->m_Position), id - CHANNEL_FINGERED_LOCAL_X) : 0.0f;
    }
    case CHANNEL_IN_FINGERED_FRAME_X:
    case CHANNEL_IN_FINGERED_FRAME_Y:
    case CHANNEL_IN_FINGERED_FRAME_Z:
    {
        const CActor* f = Fingered(a);
        return f ? Component(f->UnscaledLocalPosition(a.m_Position), id - CHANNEL_IN_FINGERED_FRAME_X) : 0.0f;
    }
    case CHANNEL_DRAW_FLAG:
        return (a.m_pDrawInfo && (a.m_pDrawInfo->m_DrawFlags & 1)) ? 1.0f : 0.0f;
    case CHANNEL_LIGHT_RED:
    case CHANNEL_LIGHT_GREEN:
    case CHANNEL_LIGHT_BLUE:
    {
        // Other actors have a colour too, but through these ids they read 0; the plain colour
        // channels serve them.
        if (!(a.m_TypeFlags & kTypeLight))
            return 0.0f;
        fcolor3 c = a.Color();
        return id == CHANNEL_LIGHT_RED ? c.r : id == CHANNEL_LIGHT_GREEN ? c.g : c.b;
    }
    case CHANNEL_LIGHT_SPECULAR_RED:
    case CHANNEL_LIGHT_SPECULAR_GREEN:
    case CHANNEL_LIGHT_SPECULAR_BLUE:
    {
        const CLight* light = AsLight(const_cast<CActor&>(a));
        if (!light)
            return 0.0f;
        const fcolor3 c = light->SpecularColor();
        return id == CHANNEL_LIGHT_SPECULAR_RED ? c.r : id == CHANNEL_LIGHT_SPECULAR_GREEN ? c.g : c.b;
    }
    default:
        break;
    }
    // Long runs of ids are handled as ranges after the switch, so none of them may also have a
    // case above that returns.
    if (id >= CHANNEL_ANGULAR_X_INERTIA && id <= CHANNEL_ANGULAR_Z_LIMIT_BOUNCE)
        return a.m_pAngularPhysics ? AngularValue(*a.m_pAngularPhysics, id) : 0.0f;
    if (id >= CHANNEL_COUNTER_1 && id <= CHANNEL_COUNTER_10)
    {
        // Counters are numbered from 1, hence the + 1; an actor without counters reads 0.
        const CCounters* c = CCounters::Find(a);
        return c ? float(c->Value(id - CHANNEL_COUNTER_1 + 1)) : 0.0f;
    }
    if (id >= CHANNEL_CONTROLLER_A_0 && id <= CHANNEL_CONTROLLER_B_25)
        return ControllerInputValue(a, id);
    // An id that nothing above claims reads 0 rather than failing.
    return 0.0f;
}

// ---- Writing ------------------------------------------------------------------------

void SetChannel(CActor& actor, unsigned short id, float v)
{
    if (id >= FIRST_EXTENDED_CHANNEL)
    {
        g_pGameChannels->SetExtendedChannel(actor, id, v);
        return;
    }
    if (IsReadOnly(id))
        return;
    CActor& a = actor;
    if (IsSoundChannel(id))
    {
        SetSoundValue(a, id, v);
        return;
    }
    if (const CFieldChannel* f = FieldChannel(id))
    {
        // With create true a missing record is added to the actor, but a level or mode field can
        // still be null and the write is then dropped. A category volume of 1.5 is stored as 1,
        // and a spin of 90 as about 1.571.
        if (float* p = f->field(a, id, true))
            *p = x_Clamp(v, f->lo, f->hi) * f->writeScale;
        return;
    }
    switch (id)
    {
    case CHANNEL_POSITION_X:
    case CHANNEL_POSITION_Y:
    case CHANNEL_POSITION_Z:
    {
        // The position goes through SetMovementTowards instead of being assigned, with the other
        // two coordinates kept.
        vector3 p                             = a.m_Position;
        Component(p, id - CHANNEL_POSITION_X) = v;
        a.SetMovementTowards(p);
        return;
    }
    case CHANNEL_TRAVELLED_X:
    case CHANNEL_TRAVELLED_Y:
    case CHANNEL_TRAVELLED_Z:
    {
        vector3 axis = Axis(a, id - CHANNEL_TRAVELLED_X);
        float   now  = Dot(a.m_Position - InitialPosition(a), axis);
        // Adds only what is missing along the axis: at 2 travelled, writing 5 adds a movement of
        // 3. Movement across the axis is left as it was.
        a.m_Movement += axis * (v - now);
        return;
    }
    case CHANNEL_ANGLE_X:
    case CHANNEL_ANGLE_Y:
    case CHANNEL_ANGLE_Z:
    case CHANNEL_WRAPPED_ANGLE_X:
    case CHANNEL_WRAPPED_ANGLE_Y:
    case CHANNEL_WRAPPED_ANGLE_Z:
        // The first remainder folds the wrapped run onto the plain one, so both Y channels give 1.
        // Written angles are not wrapped here; the two runs differ only in reading.
        TurnTo(a, (id - CHANNEL_ANGLE_X) % (CHANNEL_WRAPPED_ANGLE_X - CHANNEL_ANGLE_X) % 3, v * kToRadians);
        return;
    case CHANNEL_SHADOW_WIDTH:
        // Writing 0 or less hands the width back to the shadow's size, as the read shows.
        CActorShadow::AddShadow(a)->m_Width = v;
        return;
    case CHANNEL_TIME_OF_DAY:
        if (CLevelChannelState* l = LevelState(a))
            l->SetClockFractionOfDay(v);
        return;
    case CHANNEL_FOG_THICKNESS:
    case CHANNEL_FOG_BEGIN:
    case CHANNEL_FOG_END:
    case CHANNEL_FOG_RED:
    case CHANNEL_FOG_GREEN:
    case CHANNEL_FOG_BLUE:
    case CHANNEL_FOG_GREY:
    case CHANNEL_FOG_PB:
        if (CLevelChannelState* l = LevelState(a))
            SetFogValue(l->Fog(), id, v);
        return;
    case CHANNEL_CAMERA_FOV:
        if (CCamera* c = CameraFromActor(a))
            c->SetXFOVRadians(v * kToRadians);
        return;
    case CHANNEL_CAMERA_ROLL:
        if (CCamera* c = CameraFromActor(a))
            c->SetRoll(v * kToRadians);
        return;
    case CHANNEL_SCALE_X:
    case CHANNEL_SCALE_Y:
    case CHANNEL_SCALE_Z:
    {
        vector3 s                          = a.m_Scale;
        // One component of a copy is changed and the whole vector handed to SetScale, so the
        // actor's setter sees every change of scale.
        Component(s, id - CHANNEL_SCALE_X) = v;
        a.SetScale(s);
        return;
    }
    case CHANNEL_UNIFORM_SCALE:
        a.SetScale(v, v, v);
        return;
    case CHANNEL_ALPHA:
        a.SetAlpha(v);
        return;
    case CHANNEL_LOCAL_VELOCITY_X:
    case CHANNEL_LOCAL_VELOCITY_Y:
    case CHANNEL_LOCAL_VELOCITY_Z:
    {
        vector3        axis = Axis(a, id - CHANNEL_LOCAL_VELOCITY_X);
        CBasicPhysics& p    = Physics(a);
        // Replaces the part of the velocity along the axis and keeps the rest: with 2 along it,
        // writing 5 adds 3. This relies on the axis having length 1.
        p.m_Velocity += axis * (v - Dot(p.m_Velocity, axis));
        return;
    }
    case CHANNEL_STRENGTH:
        a.SetStrength(v);
        return;
    case CHANNEL_COLOR_RED:
    case CHANNEL_COLOR_GREEN:
    case CHANNEL_COLOR_BLUE:
    {
        // The conditional below names one member of this copy and assigns to it, so the other two
        // colours go back unchanged.
        fcolor3 c                                                               = a.Color();
        (id == CHANNEL_COLOR_RED ? c.r : id == CHANNEL_COLOR_GREEN ? c.g : c.b) = v;
        a.SetColor(c);
        return;
    }
    case CHANNEL_COLOR_GREY:
        a.SetColor(fcolor3(v, v, v));
        return;
    case CHANNEL_SPEED:
    {
        CBasicPhysics& p = Physics(a);
        float          l = p.m_Velocity.Length();
        // The direction is kept and only the length changes: at speed 4, writing 2 halves the
        // vector. A body at rest has no direction to scale and stays at rest; the test also
        // prevents a division by zero.
        if (l > 0.0f)
            p.m_Velocity *= v / l;
        return;
    }
    case CHANNEL_HEALTH:
        CActorHealth::AddHealthInfo(a)->SetHealth(v, 1, 1);
        return;
    case CHANNEL_RUMBLE:
        if (CGameControllers* c = Controllers())
            c->SetRumbleIntensity(v);
        return;
    case CHANNEL_STEP_HEIGHT:
        CGroundStepper::AddStepper(a)->SetStep(v);
        return;
    case CHANNEL_HISTORY_ITEM:
        // The item is a whole number, so the value is truncated: 2.9 stores 2.
        if (const unsigned int item = DefaultHistoryItem(a); item && g_Game)
            g_Game->SetHistoryItem(item, int(v), false, false, true, a.m_pLevel);
        return;
    case CHANNEL_INTEREST:
        CInterest::MakeInterest(a, v);
        return;
    case CHANNEL_MAX_HEALTH:
        CActorHealth::AddHealthInfo(a)->SetMaxHealth(v);
        return;
    case CHANNEL_HIDE_TIME:
        a.Hide(v);
        return;
    case CHANNEL_HOLD_TIME:
        a.Hold(v);
        return;
    case CHANNEL_ALTERNATIVE_UPDATE_DISTANCE: // the alternative update distance is the game's to use
        return;
    case CHANNEL_MASS:
        Physics(a).SetMass(v);
        return;
    case CHANNEL_SAG_CONTACT_SPEED:
        CPlatformBehaviour::AddPlatformBehaviour(a)->SetSagContactSpeed(v);
        return;
    case CHANNEL_LOCAL_MOVE_X:
    case CHANNEL_LOCAL_MOVE_Y:
    case CHANNEL_LOCAL_MOVE_Z:
        // Each write adds a further step on top of the movement already gathered, so two writes of
        // 1 move the actor by 2.
        a.m_Movement += Axis(a, id - CHANNEL_LOCAL_MOVE_X) * v;
        return;
    case CHANNEL_UPDATE_DEFERRAL:
        a.m_DeferredUpdate = DeferralByte(v);
        return;
    case CHANNEL_TIME_SOURCE:
        a.m_TimeSource = TimeSource(v);
        return;
    case CHANNEL_DRAW_FLAG:
        // Anything but 0 sets the bit. Draw info is added in both branches, even when the bit is
        // only being cleared.
        if (v != 0.0f)
            a.AddDrawInfo()->m_DrawFlags |= 1;
        else
            a.AddDrawInfo()->m_DrawFlags &= ~1u;
        return;
    case CHANNEL_LIGHT_RED:
    case CHANNEL_LIGHT_GREEN:
    case CHANNEL_LIGHT_BLUE:
        // Actors that are not lights ignore the write, matching the 0 they read.
        if (a.m_TypeFlags & kTypeLight)
        {
            fcolor3 c                                                               = a.Color();
            (id == CHANNEL_LIGHT_RED ? c.r : id == CHANNEL_LIGHT_GREEN ? c.g : c.b) = v;
            a.SetColor(c);
        }
        return;
    case CHANNEL_LIGHT_SPECULAR_RED:
    case CHANNEL_LIGHT_SPECULAR_GREEN:
    case CHANNEL_LIGHT_SPECULAR_BLUE:
        if (CLight* light = AsLight(a))
        {
            fcolor3 c = light->SpecularColor();
            (id == CHANNEL_LIGHT_SPECULAR_RED ? c.r : id == CHANNEL_LIGHT_SPECULAR_GREEN ? c.g : c.b) = v;
            light->SetSpecularColor(c);
        }
        return;
    default:
        break;
    }
    // Writing creates the angular physics when it is missing, whereas a read leaves it absent and
    // gives 0.
    if (id >= CHANNEL_ANGULAR_X_INERTIA && id <= CHANNEL_ANGULAR_Z_LIMIT_BOUNCE)
        SetAngularValue(AngularPhysics(a), id, v);
    else if (id >= CHANNEL_COUNTER_1 && id <= CHANNEL_COUNTER_10)
        CCounters::SetActorCounter(a, id - CHANNEL_COUNTER_1 + 1, s32(v));
}

void AddToChannel(CActor& actor, unsigned short id, float amount)
{
    if (id >= FIRST_EXTENDED_CHANNEL)
    {
        // Extended channels have no add of their own, so the sum is formed here and set as one
        // value.
        g_pGameChannels->SetExtendedChannel(actor, id, g_pGameChannels->ExtendedChannelValue(actor, id) + amount);
        return;
    }
    if (IsReadOnly(id))
        return;
    CActor& a = actor;
    switch (id)
    {
    case CHANNEL_POSITION_X:
    case CHANNEL_POSITION_Y:
    case CHANNEL_POSITION_Z:
        // A step needs no target, so it goes straight into the movement and adds to whatever other
        // steps are there.
        Component(a.m_Movement, id - CHANNEL_POSITION_X) += amount;
        return;
    case CHANNEL_TRAVELLED_X:
    case CHANNEL_TRAVELLED_Y:
    case CHANNEL_TRAVELLED_Z:
    case CHANNEL_LOCAL_MOVE_X:
    case CHANNEL_LOCAL_MOVE_Y:
    case CHANNEL_LOCAL_MOVE_Z:
        // Adding to a travelled distance is the same as a local move, so no initial position is
        // needed and no record is made. The choice of first id relies on the local-move ids lying
        // above the travelled ones.
        a.m_Movement +=
            Axis(a, (id >= CHANNEL_LOCAL_MOVE_X ? id - CHANNEL_LOCAL_MOVE_X : id - CHANNEL_TRAVELLED_X)) * amount;
        return;
    case CHANNEL_ANGLE_X:
    case CHANNEL_ANGLE_Y:
    case CHANNEL_ANGLE_Z:
    case CHANNEL_WRAPPED_ANGLE_X:
    case CHANNEL_WRAPPED_ANGLE_Y:
    case CHANNEL_WRAPPED_ANGLE_Z:
    {
        int i = (id - CHANNEL_ANGLE_X) % (CHANNEL_WRAPPED_ANGLE_X - CHANNEL_ANGLE_X) % 3;
        // Adds to the stored radians rather than to the reading in degrees, which would fold the
        // angle into -180..180 first.
        TurnTo(a, i, Component(Angles(a), i) + amount * kToRadians);
        return;
    }
    case CHANNEL_LOCAL_VELOCITY_X:
    case CHANNEL_LOCAL_VELOCITY_Y:
    case CHANNEL_LOCAL_VELOCITY_Z:
        Physics(a).m_Velocity += Axis(a, id - CHANNEL_LOCAL_VELOCITY_X) * amount;
        return;
    case CHANNEL_COLOR_GREY:
    {
        fcolor3 c = a.Color();
        // Each colour is raised on its own and capped at 1, so the hue is roughly kept: 0.2, 0.5,
        // 0.9 plus 0.3 gives 0.5, 0.8, 1. The general path would read red and overwrite all three
        // with it.
        c.r       = c.r + amount > 1.0f ? 1.0f : c.r + amount;
        c.g       = c.g + amount > 1.0f ? 1.0f : c.g + amount;
        c.b       = c.b + amount > 1.0f ? 1.0f : c.b + amount;
        a.SetColor(c);
        return;
    }
    case CHANNEL_HIDE_TIME:
        a.Hide(TimerValue(a, false) + amount);
        return;
    case CHANNEL_HOLD_TIME:
        a.Hold(TimerValue(a, true) + amount);
        return;
    case CHANNEL_ALTERNATIVE_UPDATE_DISTANCE:
        return;
    case CHANNEL_SHADOW_WIDTH:
    {
        CActorShadow* shadow = CActorShadow::AddShadow(a);
        // Only a width set on its own is changed. The general path would read the size in its
        // place and so fix a width the shadow did not have.
        if (shadow->m_Width > 0.0f)
            shadow->m_Width += amount;
        return;
    }
    case CHANNEL_COUNTER_1:
    case CHANNEL_COUNTER_2:
    case CHANNEL_COUNTER_3:
    case CHANNEL_COUNTER_4:
    case CHANNEL_COUNTER_5:
    case CHANNEL_COUNTER_6:
    case CHANNEL_COUNTER_7:
    case CHANNEL_COUNTER_8:
    case CHANNEL_COUNTER_9:
    case CHANNEL_COUNTER_10:
        // The amount is truncated before it is added, so 0.5 leaves a counter alone.
        CCounters::AddToActorCounter(a, id - CHANNEL_COUNTER_1 + 1, s32(amount));
        return;
    case CHANNEL_UPDATE_DEFERRAL:
        // The stored byte limits how fine a step can be: 127 / 255 plus 0.001 scales to 127.255
        // and is stored as 127 again, so such small amounts never add up.
        a.m_DeferredUpdate = DeferralByte(float(a.m_DeferredUpdate) / 255.0f + amount);
        return;
    case CHANNEL_TIME_SOURCE:
        // The sum is truncated as well: 1 plus 0.5 stays 1, and the result is held to 0..2.
        a.m_TimeSource = TimeSource(float(a.m_TimeSource) + amount);
        return;
    case CHANNEL_DRAW_FLAG: // adding sets the flag from the amount, as setting does
        SetChannel(a, id, amount);
        return;
    case CHANNEL_STEP_HEIGHT:
    {
        CGroundStepper* stepper = CGroundStepper::AddStepper(a);
        // The stepper is created before its step is read, so the amount is added to the value a
        // new stepper starts with.
        stepper->SetStep(stepper->m_StepUp + amount);
        return;
    }
    case CHANNEL_HISTORY_ITEM:
        if (const unsigned int item = DefaultHistoryItem(a); item && g_Game)
            g_Game->AddToHistoryItem(item, int(amount), true, a.m_pLevel);
        return;
    default:
        break;
    }
    if (id >= CHANNEL_ANGULAR_X_INERTIA && id <= CHANNEL_ANGULAR_Z_LIMIT_BOUNCE)
    {
        // Creating the physics first makes the amount count from the new record's own values. The
        // general path would take a missing record as 0.
        CAngularPhysics& p = AngularPhysics(a);
        SetAngularValue(p, id, AngularValue(p, id) + amount);
        return;
    }
    // For the rest, a missing holder counts as 0: adding 5 to the mass of an actor without physics
    // sets it to 5. SetChannel's limits apply to the sum, so a category volume of 0.9 plus 0.3
    // ends at 1.
    SetChannel(a, id, ChannelValue(a, id) + amount);
}
} // namespace ActorChannels
