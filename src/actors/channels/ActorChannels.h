// Channels: float quantities of an actor that data reads, sets and adds to
// by a 16-bit id without knowing the actor's class. Ids 0 to 276 are the
// framework's; from 277 they go to the game's extended channels. Angles are
// exposed in degrees.
#pragma once

#include "actors/channels/ChannelIds.h"
#include "base/CGeneralClock.h"
#include "base/math/CCalculator.h"
#include "base/x_math.h"
#include "base/x_types.h"
#include "world/Fog.h"

class CActor;
class CCamera;
class CLevel;

class CSounds;

namespace ActorChannels
{
float ChannelValue(const CActor& actor, unsigned short id);
void  SetChannel(CActor& actor, unsigned short id, float value);
void  AddToChannel(CActor& actor, unsigned short id, float amount);

// 1 for each framework id whose value is an angle in degrees.
extern const u8 IsAngle[FIRST_EXTENDED_CHANNEL];

// The values of a level that channels expose. The level keeps one; until a
// level is bound through SetLevelStateSource its channels read 0 and ignore
// writes.
struct CLevelChannelState
{
    CLevelChannelState();
    virtual ~CLevelChannelState() {}
    // The write of CHANNEL_TIME_OF_DAY. Here the clock just takes the time; a level also
    // raises the clock causes that the change passes.
    virtual void SetClockFractionOfDay(float fraction);

    // The fog the fog channels set: a level's own; a state of no level
    // keeps one of its own.
    virtual CFog& Fog() { return m_Fog; }
    // The level's first camera, for the camera channels of actors that are
    // not cameras; none here.
    virtual CCamera* Camera() const { return nullptr; }

    float         m_ClockFactor = 1.0f;
    CGeneralClock m_Clock;
    CFog          m_Fog;
    float         m_Lighting[9]; // six values, then the ambient colour
    CCalculator   m_Calculator;
    float         m_TimeScale         = 1.0f;
    float         m_ParticleTimeScale = 1.0f;
    vector3       m_MaterialVector{0.0f, 0.0f, 0.0f};
    CSounds*      m_pSounds = nullptr; // the level's own sound list
};
typedef CLevelChannelState* (*LevelStateSource)(const CLevel* level);
// Binds the source (null for none); returns the previous one.
LevelStateSource    SetLevelStateSource(LevelStateSource source);
CLevelChannelState* LevelState(const CActor& actor);
// The calculator whose memories a level's formulas share: the level's, or
// one shared by actors in no level.
CCalculator& LevelCalculator(const CActor& actor);

// The game's values that channels expose, and its extended channels.
class CGameChannels
{
public:
    virtual ~CGameChannels() {}
    virtual float ExtendedChannelValue(const CActor&, unsigned short) const { return 0.0f; }
    virtual void  SetExtendedChannel(CActor&, unsigned short, float) const {}

    float m_ChannelDefaults[2] = {20.0f, 25.0f};
    float m_CategoryVolume[6]  = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float m_CategoryPitch[6]   = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
};
// The game's channel services; a default that has no extended channels
// until the game installs its own.
CGameChannels& GameChannels();
// Installs channels (null restores the default); returns the previous ones.
CGameChannels* SetGameChannels(CGameChannels* channels);
} // namespace ActorChannels
