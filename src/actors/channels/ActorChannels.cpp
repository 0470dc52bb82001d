#include "actors/channels/ActorChannels.h"

#include "actors/Actor.h"
#include "actors/ActorDrawInfo.h"
#include "actors/ActorShadow.h"
#include "actors/ActorTimers.h"
#include "actors/behaviours/ActorCarrier.h"
#include "actors/behaviours/ActorHealth.h"
#include "actors/behaviours/ActorRecords.h"
#include "actors/behaviours/ActorSounds.h"
#include "actors/behaviours/BounceBehaviour.h"
#include "actors/behaviours/Counters.h"
#include "actors/behaviours/DamageBehaviour.h"
#include "actors/behaviours/PlatformBehaviour.h"
#include "actors/behaviours/SpinBehaviours.h"
#include "base/x_math.h"
#include "collision/AngularPhysics.h"
#include "collision/BasicPhysics.h"
#include "collision/FloatingPhysics.h"
#include "game/Game.h"
#include "game/GameControllers.h"
#include "game/GameServices.h"
#include "game/GameSettings.h"

namespace ActorChannels
{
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
constexpr float kToDegrees = 57.295776f;
constexpr float kToRadians = 0.017453292f;

// Light actors (the game's flashing and accent lights) expose their colour.
constexpr s32 kTypeLight = 0x2000;

LevelStateSource g_LevelStateSource = nullptr;
CGameChannels    g_DefaultGameChannels;
CGameChannels*   g_pGameChannels = &g_DefaultGameChannels;
CCalculator      g_LevellessCalculator;

// ---- Helpers over the actor ----------------------------------------------------

radian3 Angles(const CActor& a)
{
    radian3 r;
    a.GetRotations(&r);
    return r;
}

float& Component(vector3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
float  Component(const vector3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
float& Component(radian3& r, int i) { return i == 0 ? r.pitch : i == 1 ? r.yaw : r.roll; }
float  Component(const radian3& r, int i) { return i == 0 ? r.pitch : i == 1 ? r.yaw : r.roll; }

vector3 Axis(const CActor& a, int i)
{
    return i == 0 ? a.XAxisInWorld() : i == 1 ? a.YAxisInWorld() : a.ZAxisInWorld();
}

// An angle in -180..180 degrees.
float AngleDegrees(const CActor& a, int i)
{
    float r = x_ModAngle(Component(Angles(a), i)) - x_ModAngle(0.0f);
    if (r > X_PI)
        r -= 2.0f * X_PI;
    else if (r < -X_PI)
        r += 2.0f * X_PI;
    return r * kToDegrees;
}

void TurnTo(CActor& a, int i, float radians)
{
    radian3 r       = Angles(a);
    Component(r, i) = radians;
    a.SetRotations(r);
}

const vector3& InitialPosition(CActor& a)
{
    CActorInitialValues* initial = CActorInitialValues::Find(a);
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
    if (carrier)
        for (CActor* p = carrier->m_pFirstPassenger; p; p = CActorCarrier::Find(*p)->m_pNextPassenger)
            if (p->m_pPhysics)
                mass += p->m_pPhysics->m_Mass;
    return mass;
}

CBasicPhysics& Physics(CActor& a)
{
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
    static const int kIndex[5] = {5, 0, 1, 2, 3}; // channels 93-97
    if (!a.m_pFloatingPhysics)
    {
        if (!create)
            return nullptr;
        a.m_pFloatingPhysics = new CFloatingPhysics;
    }
    return &a.m_pFloatingPhysics->m_Values[kIndex[id - 93]];
}

// Remaining hide (81) or hold (82) time: 0 when not in that state, -1 when
// in it for good.
float TimerValue(const CActor& a, bool hold)
{
    u32 setting = hold ? CActor::PUBLIC_HELD : CActor::PUBLIC_HIDDEN;
    u32 running = hold ? CActor::PRIVATE_HOLD_TIMER : CActor::PRIVATE_HIDE_TIMER;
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
    float* fields[6] = {&s.m_Amount, &s.m_SagTime, &s.m_ReturnTime, &s.m_HoldTime, &s.m_FullLoad, &s.m_Overshoot};
    return fields[id - 124];
}

const vector3 zero_spin(0.0f, 0.0f, 0.0f);

// The sound of the actor's set that a sound channel names: 1 and 2 (50-53),
// 3 to 5 (63-65 for volume, 235-237 for pitch); the level's sounds 0 to 4
// (238-242 for volume, 243-247 for pitch).
int SoundNumber(int id)
{
    if (id >= 238)
        return id < 243 ? id - 238 : id - 243;
    if (id <= 53)
        return (id - 50) % 2 + 1;
    return id <= 65 ? id - 60 : id - 232;
}
bool IsSoundPitch(int id) { return id == 52 || id == 53 || (id >= 235 && id <= 237) || id >= 243; }

CSounds* ActorSoundSet(const CActor& a)
{
    if (!(a.m_PrivateFlags & CActor::PRIVATE_HAS_SOUNDS))
        return nullptr;
    auto* b = static_cast<CActorSounds*>(a.FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorSounds::m_Id));
    return b ? &b->m_Sounds : nullptr;
}

CSounds* SoundSet(const CActor& a, int id)
{
    if (id < 238)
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
bool IsSoundChannel(int id) { return (id >= 50 && id <= 53) || (id >= 63 && id <= 65) || (id >= 235 && id <= 247); }

void SetSoundValue(CActor& a, int id, float v)
{
    if (CSounds* s = SoundSet(a, id))
    {
        if (IsSoundPitch(id))
            s->ChangePitch(SoundNumber(id), v, 0, 0.0f);
        else
            s->ChangeVolume(SoundNumber(id), v, 0, 0.0f);
    }
}

float* ShadowField(CActorShadow& s, int id)
{
    return id == 98    ? &s.m_Size
           : id == 99  ? &s.m_Width
           : id == 100 ? &s.m_MaxDrop
           : id == 101 ? &s.m_FarScale
                       : &s.m_HeightOffset;
}

// Bouncer channels 105-116.
float* BouncerField(CBounceBehaviour& b, int id)
{
    CBounceBehaviour::CDetails& d = b.m_Details;
    if (id <= 107)
        return &Component(d.multiplier, id - 105);
    if (id <= 110)
        return &Component(d.kick, id - 108);
    if (id <= 113)
        return &Component(d.limit, id - 111);
    return id == 114 ? &d.maximumSpeed : id == 115 ? &b.m_Spare : &b.m_NudgeStrength;
}

// Auto spin channels 117-123 and whether the field is an angle.
float* AutoSpinField(CAutoSpin& s, int id, bool& angle)
{
    if (id == 120)
    {
        angle = true;
        return &s.m_Yaw.rate;
    }
    CAutoSpin::CInfo& info  = id < 120 ? s.m_Pitch : s.m_Roll;
    int               field = (id < 120 ? id - 117 : id - 121);
    angle                   = field != 1;
    return field == 0 ? &info.rate : field == 1 ? &info.factor : &info.limit;
}

float* DamagerField(CDamageBehaviour& d, int id)
{
    return id == 102 ? &d.m_Damage : id == 103 ? &d.m_EntryDamage : &d.m_DamageDelay;
}

// Angular physics channels 131-151: seven per axis.
float AngularValue(const CAngularPhysics& p, int id)
{
    int axis = (id - 131) / 7, field = (id - 131) % 7;
    switch (field)
    {
    case 0:
        return p.m_Inertia[axis];
    case 1:
        return p.m_MaxSpeed[axis] * kToDegrees;
    case 2:
        return p.m_Friction[axis];
    case 3:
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
    int axis = (id - 131) / 7, field = (id - 131) % 7;
    switch (field)
    {
    case 0:
        p.m_Inertia[axis] = v;
        break;
    case 1:
    {
        float r            = v * kToRadians;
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

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// Time of day as a fraction of a day, and the fractions of the hour and minute.
float ClockFraction(const CGeneralClock& c, int id)
{
    float                    s = float(c.m_SecondsPerMinute), m = float(c.m_MinutesPerHour), h = float(c.m_HoursPerDay);
    const CGeneralClockTime& t = c.m_Time;
    if (s <= 0.0f || m <= 0.0f || h <= 0.0f)
        return 0.0f;
    if (id == 35)
        return (t.m_Seconds + s * (float(t.m_Minutes) + m * float(t.m_Hours))) / (h * m * s);
    if (id == 36)
        return (t.m_Seconds + s * float(t.m_Minutes)) / (s * m);
    return t.m_Seconds / s;
}

void SetClockFraction(CGeneralClock& c, float f)
{
    int s = c.m_SecondsPerMinute, m = c.m_MinutesPerHour, h = c.m_HoursPerDay;
    if (s <= 0 || m <= 0 || h <= 0)
        return;
    f -= x_floor(f);
    float seconds      = f * float(h * m * s);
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
    float scaled = fraction * 255.0f;
    return u8(scaled <= 0.0f ? 0 : scaled >= 255.0f ? 255 : s32(scaled));
}

u8 TimeSource(float v)
{
    s32 t = s32(v);
    return u8(t < 0 ? 0 : t > 2 ? 2 : t);
}

const CActor* Fingered(const CActor& a)
{
    const CLastFingeredActor* f = CLastFingeredActor::Find(a);
    return f ? f->m_Actor.get() : nullptr;
}

float LevelValue(const CLevelChannelState& l, int id)
{
    switch (id)
    {
    case 34:
        return l.m_ClockFactor;
    case 35:
    case 36:
    case 37:
        return ClockFraction(l.m_Clock, id);
    case 38:
        return l.m_Fog.m_Thickness;
    case 39:
        return l.m_Fog.m_Begin;
    case 40:
        return l.m_Fog.m_End;
    case 41:
    case 44:
        return l.m_Fog.m_Red;
    case 42:
        return l.m_Fog.m_Green;
    case 43:
        return l.m_Fog.m_Blue;
    case 58:
    case 59:
    case 60:
        return l.m_Lighting[6 + id - 58];
    case 251:
        return l.m_TimeScale;
    case 252:
        return l.m_ParticleTimeScale;
    case 264:
    case 265:
    case 266:
        return Component(l.m_MaterialVector, id - 264);
    case 270:
        return l.m_Fog.m_PB;
    default:
        if (id >= 72 && id <= 77)
            return l.m_Lighting[id - 72];
        if (id >= 207 && id <= 216)
            return l.m_Calculator.m_Memory[id - 206];
        return 0.0f;
    }
}

void SetLevelValue(CLevelChannelState& l, int id, float v)
{
    switch (id)
    {
    case 34:
        l.m_ClockFactor = v;
        break;
    case 35:
        l.SetClockFractionOfDay(v);
        break;
    case 38:
        l.m_Fog.m_Thickness = v;
        break;
    case 39:
        l.m_Fog.m_Begin = v;
        break;
    case 40:
        l.m_Fog.m_End = v;
        break;
    case 41:
        l.m_Fog.m_Red = v;
        break;
    case 42:
        l.m_Fog.m_Green = v;
        break;
    case 43:
        l.m_Fog.m_Blue = v;
        break;
    case 44:
        l.m_Fog.m_Red = l.m_Fog.m_Green = l.m_Fog.m_Blue = v;
        break;
    case 58:
    case 59:
    case 60:
        l.m_Lighting[6 + id - 58] = v;
        break;
    case 251:
        l.m_TimeScale = v < 0.0f ? 0.0f : v;
        break;
    case 252:
        l.m_ParticleTimeScale = v;
        break;
    case 264:
    case 265:
    case 266:
        Component(l.m_MaterialVector, id - 264) = v;
        break;
    case 270:
        l.m_Fog.m_PB = Clamp(v, 0.0f, 128.0f);
        break;
    default:
        if (id >= 72 && id <= 77)
            l.m_Lighting[id - 72] = v;
        else if (id >= 207 && id <= 216)
            l.m_Calculator.m_Memory[id - 206] = v;
        break;
    }
}

bool IsLevelChannel(int id)
{
    return (id >= 34 && id <= 44) || (id >= 58 && id <= 60) || (id >= 72 && id <= 77) || (id >= 207 && id <= 216) ||
           id == 251 || id == 252 || (id >= 264 && id <= 266) || id == 270;
}

bool IsReadOnly(int id)
{
    return id <= 1 || id == 20 || (id >= 30 && id <= 33) || id == 36 || id == 37 || (id >= 152 && id <= 205) ||
           (id >= 255 && id <= 260);
}
} // namespace

// ---- Services ---------------------------------------------------------------------

CLevelChannelState::CLevelChannelState() : m_Lighting{1.7f, 0.0f, 1.0f, 0.5f, 1.5f, 1.0f, 0.0f, 0.0f, 0.0f} {}

void CLevelChannelState::SetClockFractionOfDay(float fraction) { SetClockFraction(m_Clock, fraction); }

LevelStateSource SetLevelStateSource(LevelStateSource source)
{
    LevelStateSource was = g_LevelStateSource;
    g_LevelStateSource   = source;
    return was;
}

CLevelChannelState* LevelState(const CActor& actor)
{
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
    CGameChannels* was = g_pGameChannels == &g_DefaultGameChannels ? nullptr : g_pGameChannels;
    g_pGameChannels    = channels ? channels : &g_DefaultGameChannels;
    return was;
}

// ---- Reading ------------------------------------------------------------------------

float ChannelValue(const CActor& actor, unsigned short id)
{
    if (id >= FIRST_EXTENDED_CHANNEL)
        return g_pGameChannels->ExtendedChannelValue(actor, id);
    const CActor& a = actor;
    if (IsSoundChannel(id))
        return SoundValue(a, id);
    switch (id)
    {
    case 1:
        return 1.0f;
    case 2:
    case 3:
    case 4:
        return Component(a.m_Position, id - 2);
    case 5:
    case 6:
    case 7:
        return Dot(a.m_Position - InitialPosition(const_cast<CActor&>(a)), Axis(a, id - 5));
    case 8:
    case 9:
    case 10:
        return AngleDegrees(a, id - 8);
    case 11:
    case 12:
    case 13:
    {
        const CConstantSpinBehaviour* spin = CConstantSpinBehaviour::FindConstantSpin(a);
        return (spin ? spin->m_Rates[id - 11] : Component(zero_spin, id - 11)) * kToDegrees;
    }
    case 98:
    case 100:
    case 101:
    case 267:
    {
        CActorShadow* shadow = CActorShadow::FindShadow(a);
        return shadow ? *ShadowField(*shadow, id) : 0.0f;
    }
    case 99:
    {
        const CActorShadow* shadow = CActorShadow::FindShadow(a);
        return !shadow ? 0.0f : shadow->m_Width > 0.0f ? shadow->m_Width : shadow->m_Size;
    }
    case 14:
    case 15:
    case 16:
        return Component(a.m_Scale, id - 14);
    case 17:
        return a.m_Scale.x;
    case 19:
        return a.Alpha();
    case 20:
        return PassengerMass(a);
    case 21:
    case 22:
    case 23:
        return a.m_pPhysics ? Component(a.m_pPhysics->m_Velocity, id - 21) : 0.0f;
    case 24:
    case 25:
    case 26:
        return a.m_pPhysics ? Dot(a.m_pPhysics->m_Velocity, Axis(a, id - 24)) : 0.0f;
    case 27:
    case 28:
    case 29:
        return a.m_pAngularPhysics ? a.m_pAngularPhysics->m_Velocity[id - 27] * kToDegrees : 0.0f;
    case 45:
        return a.Strength();
    case 46:
    case 49:
        return a.Color().r;
    case 47:
        return a.Color().g;
    case 48:
        return a.Color().b;
    case 54:
        return a.m_pPhysics ? a.m_pPhysics->m_Velocity.Length() : 0.0f;
    case 55:
    case 56:
    case 57:
    {
        float d = AngleDegrees(a, id - 55);
        while (d <= -180.0f)
            d += 360.0f;
        while (d > 180.0f)
            d -= 360.0f;
        return d;
    }
    case 61:
        return CActorHealth::Health(a);
    case 62:
        return Controllers() ? Controllers()->m_rumbleIntensity : 0.0f;
    case 66:
    case 67:
    case 68:
    case 69:
    case 70:
    case 71:
        return g_pGameChannels->m_CategoryVolume[id - 66];
    case 78:
        return CInterest::FindInterest(a);
    case 79:
    case 80:
    case 234:
    {
        const CActorHealth* h = CActorHealth::Find(a);
        if (!h)
            return 0.0f;
        return id == 79 ? h->m_MaxHealth : id == 80 ? h->m_DamageDelay : h->m_ImmunityTimer;
    }
    case 81:
        return TimerValue(a, false);
    case 82:
        return TimerValue(a, true);
    case 85:
        return a.m_NormalDrawDistance;
    case 86:
        return a.m_MaxDrawDistance;
    case 87:
    case 88:
        return a.m_UpdateDistance;
    case 89:
        return a.m_pPhysics ? a.m_pPhysics->m_Mass : 0.0f;
    case 90:
        return a.m_pPhysics ? a.m_pPhysics->m_GravityEffect : 0.0f;
    case 91:
        return a.m_pPhysics ? a.m_pPhysics->m_Friction : 0.0f;
    case 92:
        return a.m_pPhysics ? a.m_pPhysics->m_Elasticity : 0.0f;
    case 93:
    case 94:
    case 95:
    case 96:
    case 97:
    {
        float* v = FloatingValue(const_cast<CActor&>(a), id, false);
        return v ? *v : 0.0f;
    }
    case 102:
    case 103:
    case 104:
    {
        CDamageBehaviour* d = CDamageBehaviour::Find(a);
        return d ? *DamagerField(*d, id) : 0.0f;
    }
    case 124:
    case 125:
    case 126:
    case 127:
    case 128:
    case 129:
    case 130:
    {
        CPlatformBehaviour* p = CPlatformBehaviour::Find(a);
        if (!p)
            return 0.0f;
        return id == 130 ? p->m_Sag.m_ContactSpeed : *SagField(*p, id);
    }
    case 217:
    case 218:
    case 219:
    case 220:
    case 221:
    case 222:
        return g_pGameChannels->m_CategoryPitch[id - 217];
    case 248:
    case 249:
    case 250:
        return 0.0f;
    case 253:
        return float(a.m_DeferredUpdate) / 255.0f;
    case 254:
        return float(a.m_TimeSource);
    case 255:
    case 256:
    case 257:
    {
        const CActor* f = Fingered(a);
        return f ? Component(a.UnscaledLocalPosition(f->m_Position), id - 255) : 0.0f;
    }
    case 258:
    case 259:
    case 260:
    {
        const CActor* f = Fingered(a);
        return f ? Component(f->UnscaledLocalPosition(a.m_Position), id - 258) : 0.0f;
    }
    case 263:
        return (a.m_pDrawInfo && (a.m_pDrawInfo->m_DrawFlags & 1)) ? 1.0f : 0.0f;
    case 268:
    case 269:
        return ChannelDefaults()[id - 268];
    case 271:
    case 272:
    case 273:
    {
        if (!(a.m_TypeFlags & kTypeLight))
            return 0.0f;
        fcolor3 c = a.Color();
        return id == 271 ? c.r : id == 272 ? c.g : c.b;
    }
    default:
        break;
    }
    if (id >= 131 && id <= 151)
        return a.m_pAngularPhysics ? AngularValue(*a.m_pAngularPhysics, id) : 0.0f;
    if (id >= 105 && id <= 116)
    {
        auto* bouncer =
            a.FindPresentBehaviour<CBounceBehaviour>(CActorBehaviour::KIND_UPDATED, CActor::STATE_HAS_BOUNCER);
        return bouncer ? *BouncerField(*bouncer, id) : 0.0f;
    }
    if (id >= 117 && id <= 123)
    {
        auto* spin = a.FindPresentBehaviour<CAutoSpin>(CActorBehaviour::KIND_UPDATED, CActor::STATE_HAS_AUTO_SPIN);
        if (!spin)
            return 0.0f;
        bool  angle = false;
        float v     = *AutoSpinField(*spin, id, angle);
        return angle ? v * kToDegrees : v;
    }
    if (id >= 223 && id <= 232)
    {
        const CCounters* c = CCounters::Find(a);
        return c ? float(c->Value(id - 222)) : 0.0f;
    }
    if (IsLevelChannel(id))
    {
        const CLevelChannelState* l = LevelState(a);
        return l ? LevelValue(*l, id) : 0.0f;
    }
    // The holders of the remaining channels (controllers, stepper, mode,
    // histories, cameras, light specular colour) come with their subsystems;
    // without them they read 0.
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
    switch (id)
    {
    case 2:
    case 3:
    case 4:
    {
        vector3 p            = a.m_Position;
        Component(p, id - 2) = v;
        a.SetMovementTowards(p);
        return;
    }
    case 5:
    case 6:
    case 7:
    {
        vector3 axis = Axis(a, id - 5);
        float   now  = Dot(a.m_Position - InitialPosition(a), axis);
        a.m_Movement += axis * (v - now);
        return;
    }
    case 8:
    case 9:
    case 10:
    case 55:
    case 56:
    case 57:
        TurnTo(a, (id - 8) % 47 % 3, v * kToRadians);
        return;
    case 11:
    case 12:
    case 13:
        CConstantSpinBehaviour::AddConstantSpin(a)->m_Rates[id - 11] = v * kToRadians;
        return;
    case 98:
    case 99:
    case 100:
    case 101:
    case 267:
        *ShadowField(*CActorShadow::AddShadow(a), id) = v;
        return;
    case 14:
    case 15:
    case 16:
    {
        vector3 s             = a.m_Scale;
        Component(s, id - 14) = v;
        a.SetScale(s);
        return;
    }
    case 17:
        a.SetScale(v, v, v);
        return;
    case 19:
        a.SetAlpha(v);
        return;
    case 21:
    case 22:
    case 23:
        Component(Physics(a).m_Velocity, id - 21) = v;
        return;
    case 24:
    case 25:
    case 26:
    {
        vector3        axis = Axis(a, id - 24);
        CBasicPhysics& p    = Physics(a);
        p.m_Velocity += axis * (v - Dot(p.m_Velocity, axis));
        return;
    }
    case 27:
    case 28:
    case 29:
        AngularPhysics(a).m_Velocity[id - 27] = v * kToRadians;
        return;
    case 45:
        a.SetStrength(v);
        return;
    case 46:
    case 47:
    case 48:
    {
        fcolor3 c                               = a.Color();
        (id == 46 ? c.r : id == 47 ? c.g : c.b) = v;
        a.SetColor(c);
        return;
    }
    case 49:
        a.SetColor(fcolor3(v, v, v));
        return;
    case 54:
    {
        CBasicPhysics& p = Physics(a);
        float          l = p.m_Velocity.Length();
        if (l > 0.0f)
            p.m_Velocity *= v / l;
        return;
    }
    case 61:
        CActorHealth::AddHealthInfo(a)->SetHealth(v, 1, 1);
        return;
    case 62:
        if (CGameControllers* c = Controllers())
            c->SetRumbleIntensity(v);
        return;
    case 66:
    case 67:
    case 68:
    case 69:
    case 70:
    case 71:
        g_pGameChannels->m_CategoryVolume[id - 66] = Clamp(v, 0.0f, 1.0f);
        return;
    case 78:
        CInterest::MakeInterest(a, v);
        return;
    case 79:
        CActorHealth::AddHealthInfo(a)->SetMaxHealth(v);
        return;
    case 80:
        CActorHealth::AddHealthInfo(a)->m_DamageDelay = v;
        return;
    case 234:
        CActorHealth::AddHealthInfo(a)->m_ImmunityTimer = v;
        return;
    case 81:
        a.Hide(v);
        return;
    case 82:
        a.Hold(v);
        return;
    case 85:
        a.m_NormalDrawDistance = v;
        return;
    case 86:
        a.m_MaxDrawDistance = v;
        return;
    case 87:
        a.m_UpdateDistance = v;
        return;
    case 88: // the alternative update distance is the game's to use
        return;
    case 89:
        Physics(a).SetMass(v);
        return;
    case 90:
        Physics(a).m_GravityEffect = v;
        return;
    case 91:
        Physics(a).m_Friction = v;
        return;
    case 92:
        Physics(a).m_Elasticity = v;
        return;
    case 93:
    case 94:
    case 95:
    case 96:
    case 97:
        *FloatingValue(a, id, true) = v;
        return;
    case 102:
    case 103:
    case 104:
        *DamagerField(*CDamageBehaviour::AddDamager(a), id) = v;
        return;
    case 124:
    case 125:
    case 126:
    case 127:
    case 128:
    case 129:
        *SagField(*CPlatformBehaviour::AddPlatformBehaviour(a), id) = v;
        return;
    case 130:
        CPlatformBehaviour::AddPlatformBehaviour(a)->SetSagContactSpeed(v);
        return;
    case 217:
    case 218:
    case 219:
    case 220:
    case 221:
    case 222:
        g_pGameChannels->m_CategoryPitch[id - 217] = Clamp(v, 0.0f, 1.0f);
        return;
    case 248:
    case 249:
    case 250:
        a.m_Movement += Axis(a, id - 248) * v;
        return;
    case 253:
        a.m_DeferredUpdate = DeferralByte(v);
        return;
    case 254:
        a.m_TimeSource = TimeSource(v);
        return;
    case 263:
        if (v != 0.0f)
            a.AddDrawInfo()->m_DrawFlags |= 1;
        else
            a.AddDrawInfo()->m_DrawFlags &= ~1u;
        return;
    case 268:
    case 269:
        ChannelDefaults()[id - 268] = v;
        return;
    case 271:
    case 272:
    case 273:
        if (a.m_TypeFlags & kTypeLight)
        {
            fcolor3 c                                 = a.Color();
            (id == 271 ? c.r : id == 272 ? c.g : c.b) = v;
            a.SetColor(c);
        }
        return;
    default:
        break;
    }
    if (id >= 131 && id <= 151)
        SetAngularValue(AngularPhysics(a), id, v);
    else if (id >= 105 && id <= 116)
        *BouncerField(*CBounceBehaviour::AddBouncer(a), id) = v;
    else if (id >= 117 && id <= 123)
    {
        bool   angle = false;
        float* field = AutoSpinField(*CAutoSpin::AddAutoSpin(a), id, angle);
        *field       = angle ? v * kToRadians : v;
    }
    else if (id >= 223 && id <= 232)
        CCounters::SetActorCounter(a, id - 222, s32(v));
    else if (IsLevelChannel(id))
    {
        if (CLevelChannelState* l = LevelState(a))
            SetLevelValue(*l, id, v);
    }
}

void AddToChannel(CActor& actor, unsigned short id, float amount)
{
    if (id >= FIRST_EXTENDED_CHANNEL)
    {
        g_pGameChannels->SetExtendedChannel(actor, id, g_pGameChannels->ExtendedChannelValue(actor, id) + amount);
        return;
    }
    if (IsReadOnly(id))
        return;
    CActor& a = actor;
    switch (id)
    {
    case 2:
    case 3:
    case 4:
        Component(a.m_Movement, id - 2) += amount;
        return;
    case 5:
    case 6:
    case 7:
    case 248:
    case 249:
    case 250:
        a.m_Movement += Axis(a, (id >= 248 ? id - 248 : id - 5)) * amount;
        return;
    case 8:
    case 9:
    case 10:
    case 55:
    case 56:
    case 57:
    {
        int i = (id - 8) % 47 % 3;
        TurnTo(a, i, Component(Angles(a), i) + amount * kToRadians);
        return;
    }
    case 24:
    case 25:
    case 26:
        Physics(a).m_Velocity += Axis(a, id - 24) * amount;
        return;
    case 49:
    {
        fcolor3 c = a.Color();
        c.r       = c.r + amount > 1.0f ? 1.0f : c.r + amount;
        c.g       = c.g + amount > 1.0f ? 1.0f : c.g + amount;
        c.b       = c.b + amount > 1.0f ? 1.0f : c.b + amount;
        a.SetColor(c);
        return;
    }
    case 81:
        a.Hide(TimerValue(a, false) + amount);
        return;
    case 82:
        a.Hold(TimerValue(a, true) + amount);
        return;
    case 88:
        return;
    case 99:
    {
        CActorShadow* shadow = CActorShadow::AddShadow(a);
        if (shadow->m_Width > 0.0f)
            shadow->m_Width += amount;
        return;
    }
    case 223:
    case 224:
    case 225:
    case 226:
    case 227:
    case 228:
    case 229:
    case 230:
    case 231:
    case 232:
        CCounters::AddToActorCounter(a, id - 222, s32(amount));
        return;
    case 253:
        a.m_DeferredUpdate = DeferralByte(float(a.m_DeferredUpdate) / 255.0f + amount);
        return;
    case 254:
        a.m_TimeSource = TimeSource(float(a.m_TimeSource) + amount);
        return;
    case 263: // adding sets the flag from the amount, as setting does
        SetChannel(a, id, amount);
        return;
    default:
        break;
    }
    if (id >= 131 && id <= 151)
    {
        CAngularPhysics& p = AngularPhysics(a);
        SetAngularValue(p, id, AngularValue(p, id) + amount);
        return;
    }
    SetChannel(a, id, ChannelValue(a, id) + amount);
}
} // namespace ActorChannels
