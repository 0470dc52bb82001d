// Every framework channel read, set and added to on a fresh actor, with the
// unit conversions and clamps of each; then the channels whose behaviour
// depends on the actor's state.
#include "actors/channels/ActorChannels.h"

#include "ActorTestSupport.h"
#include "actors/ActorMode.h"
#include "actors/ActorShadow.h"
#include "actors/behaviours/ActorHealth.h"
#include "actors/behaviours/ActorJoystick.h"
#include "actors/behaviours/ActorRecords.h"
#include "actors/behaviours/ActorSounds.h"
#include "actors/behaviours/Counters.h"
#include "actors/behaviours/SpinBehaviours.h"
#include "collision/AngularPhysics.h"
#include "collision/BasicPhysics.h"
#include "engine/input/InputManager.h"
#include "game/level/Level.h"
#include "render/ActorDrawInfo.h"
#include "support/ScopedGlobals.h"
#include "world/Light.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

using namespace ActorChannels;

namespace
{
constexpr float kPi = 3.14159265f;

// An actor with a strength and a colour of its own.
class TestActor : public CActor
{
public:
    // Strength and colour are reached through virtual calls, so plain storage here lets a test see
    // exactly what a channel wrote.
    float   Strength() const override { return m_Strength; }
    void    SetStrength(float s) override { m_Strength = s; }
    fcolor3 Color() const override { return m_Color; }
    void    SetColor(const fcolor3& c) override { m_Color = c; }
    float   m_Strength = 0.0f;
    fcolor3 m_Color{0.0f, 0.0f, 0.0f};
};

// One level and the game's channels for each case.
struct Scene
{
    Scene()
    {
        // The state source below captures nothing and finds the record through this static, so it
        // has to be set before a level channel is used. It names the latest Scene, which is why
        // the tests keep one alive at a time.
        s_State        = &state;
        // With 24 hours to the day, a time of day of 0.75 must come out as hour 18 in the table.
        state.m_Clock  = CGeneralClock(60, 60, 24, 1.0f);
        // Level channels read 0 and drop writes on an actor that has no level.
        actor.m_pLevel = &level;
    }
    static inline CLevelChannelState* s_State = nullptr;
    CLevel                            level; // its channel record is the state below
    CLevelChannelState                state;
    CGameChannels                     game;
    TestActor                         actor;
    // The level passed in is ignored, so any level yields this state. The two scoped members come
    // last in the struct and are therefore destroyed first, before the state and the game channels
    // they refer to.
    ScopedLevelStateSource            stateInstalled{[](const CLevel*) { return s_State; }};
    ScopedGameChannels                channelsInstalled{&game};
};

struct Row
{
    // The range includes both ends, and each id in it is run separately with the same numbers.
    int   first, last;
    // The value written, the value then read back, the amount added and the value read after that.
    // The reads differ from plain arithmetic where a channel clamps, rounds or measures from
    // somewhere else.
    float set, afterSet, add, afterAdd;
    // Optional: prepares the actor, and reads what the channel stores.
    std::function<void(TestActor&)>       prepare        = nullptr;
    // Reads the field behind the channel in its own unit, which may be radians, a byte or hours
    // while the channel speaks degrees or fractions. It is called after the add, so a holder that
    // the writes create exists by then.
    std::function<float(TestActor&, int)> stored         = nullptr;
    float                                 storedAfterAdd = 0.0f;
};

// Rows that read 0 and ignore writes: read-only ids, and ids whose holders
// (animation, a bound controller, sounds, mode, default history, cameras,
// lights) the actor lacks and a write does not make.
Row Inert(int first, int last) { return {first, last, 7.0f, 0.0f, 3.0f, 0.0f}; }
// No clamp and no rounding: 7 is read back as 7, and adding 3 gives 10.
Row Plain(int first, int last) { return {first, last, 7.0f, 7.0f, 3.0f, 10.0f}; }

// Turns degrees into radians, the unit in which angles and turning rates are stored.
const float kDeg = kPi / 180.0f;

std::vector<Row> Table()
{
    // Ids 2, 3 and 4 become the indices 0, 1 and 2 for x, y and z.
    auto movement   = [](TestActor& a, int id) { return a.m_Movement[(id - 2) % 3]; };
    // Serves two runs of ids: 8 to 10 give 0 to 2 directly, and 55 to 57 give 47 to 49, which the
    // remainder by 47 brings back to 0 to 2. Indexing from pitch relies on the three angles lying
    // next to each other.
    auto angle      = [](TestActor& a, int id) { return (&a.m_Rotation.m_Angles.pitch)[(id - 8) % 47 % 3]; };
    auto angular    = [](TestActor& a, int id) { return a.m_pAngularPhysics->m_Velocity[id - 27]; };
    // The maximum makes the clamp visible: health 50 plus 70 reads 100, not 120.
    auto withHealth = [](TestActor& a) { CActorHealth::AddHealthInfo(a)->SetMaxHealth(100.0f); };
    auto moving     = [](TestActor& a)
    {
        a.AddPhysics();
        // The speed here is 5, and the speed channel scales the vector without turning it. Raised
        // to 15 it becomes (9, 12, 0), which is why the row expects 12 for y.
        a.m_pPhysics->m_Velocity.Set(3, 4, 0);
    };
    auto light      = [](TestActor& a) { a.m_TypeFlags |= 0x2000; };
    auto withSounds = [](TestActor& a)
    {
        CSoundInfo info;
        // The actor's sounds are numbered from 1, while the level's below start at 0.
        for (int n = 1; n <= 5; n++)
        {
            info.m_SoundId = s16(100 + n);
            CActorSounds::AddSounds(a)->LoadSound(info, n);
        }
    };
    auto withLevelSounds = [](TestActor& a)
    {
        // Static, so it outlives each Scene whose state points at it.
        static CSounds sounds;
        // This preparation runs again for every id in the row, so sounds left by the previous id
        // are dropped first.
        sounds.StopAndFreeAllSounds();
        CSoundInfo info;
        for (int n = 0; n <= 4; n++)
        {
            info.m_SoundId = s16(200 + n);
            sounds.LoadSound(info, n, 1);
        }
        LevelState(a)->m_pSounds = &sounds;
    };
    // There is no null test: the set and add that come before this read have already made the spin
    // behaviour.
    auto spinRate = [](TestActor& a, int id) { return CConstantSpinBehaviour::FindConstantSpin(a)->m_Rates[id - 11]; };
    // The ids must run on from 0 to 277 without a gap. Some rows show rounding and limits: 2.9 is
    // cut to 2, and 2 plus 1.7 to 3; a deferral of 0.5 becomes the byte 127 and reads 127/255; 1.7
    // reads 1, and adding 5 stops at 2. The travelled rows read 0 because the actor has not moved
    // yet, while its pending movement gathers 3 plus 2.
    return {
        Inert(0, 0),
        {1, 1, 7, 1, 3, 1},
        // Setting places a non-colliding actor; adding goes to the movement.
        {2, 4, 5, 5, 2, 5, nullptr, movement, 2},
        // Measured from the initial placement; both write the movement.
        {5, 7, 3, 0, 2, 0, nullptr, [](TestActor& a, int id) { return a.m_Movement[id - 5]; }, 5},
        {8, 10, 30, 30, 15, 45, nullptr, angle, 45 * kDeg},
        {11, 13, 90, 90, 45, 135, nullptr, spinRate, 135 * kDeg},
        {14, 16, 2, 2, 1, 3},
        {17, 17, 2, 2, 1, 3, nullptr, [](TestActor& a, int) { return a.m_Scale.z; }, 3},
        Inert(18, 18),
        {19, 19, 0.5f, 0.5f, 0.25f, 0.75f},
        Inert(20, 20),
        {21, 23, 4, 4, 1, 5},
        {24, 26, 4, 4, 1, 5},
        {27, 29, 90, 90, 90, 180, nullptr, angular, kPi},
        Inert(30, 33),
        Plain(34, 34),
        {35, 35, 0.5f, 0.5f, 0.25f, 0.75f, nullptr,
         [](TestActor& a, int) { return float(LevelState(a)->m_Clock.m_Time.m_Hours); }, 18},
        Inert(36, 37),
        Plain(38, 40),
        {41, 43, 0.5f, 0.5f, 0.25f, 0.75f}, // fog colours keep to 0..1
        {44, 44, 0.5f, 0.5f, 0.25f, 0.75f, nullptr, [](TestActor& a, int) { return LevelState(a)->m_Fog.m_Blue; },
         0.75f},
        Plain(45, 45),
        {46, 48, 0.2f, 0.2f, 0.3f, 0.5f},
        {49, 49, 0.5f, 0.5f, 0.75f, 1.0f, nullptr, [](TestActor& a, int) { return a.m_Color.g; }, 1.0f},
        {50, 51, 0.5f, 0.5f, 0.25f, 0.75f, withSounds}, // volume held to 0..1
        {52, 53, 7, 7, 3, 10, withSounds},
        {54, 54, 10, 10, 5, 15, moving, [](TestActor& a, int) { return a.m_pPhysics->m_Velocity.y; }, 12},
        {55, 57, 30, 30, 15, 45, nullptr, angle, 45 * kDeg},
        Plain(58, 60),
        {61, 61, 50, 50, 70, 100, withHealth},
        Inert(62, 62), // the rumble belongs to the game's controllers
        {63, 65, 0.5f, 0.5f, 0.75f, 1.0f, withSounds},
        {66, 71, 0.5f, 0.5f, 0.75f, 1.0f},
        Plain(72, 78),
        {79, 79, 40, 40, 10, 50},
        Plain(80, 80),
        {81, 81, 2, 2, 1, 3, nullptr, [](TestActor& a, int) { return float(a.IsHidden()); }, 1},
        {82, 82, 2, 2, 1, 3, nullptr, [](TestActor& a, int) { return float(a.m_PublicSettings & CActor::PUBLIC_HELD); },
         2},
        Plain(83, 84), // the ground stepper is made by a write
        Plain(85, 87),
        {88, 88, 7, 1e28f, 3, 1e28f},
        Plain(89, 97),
        Plain(98, 101),
        Plain(102, 104),
        Plain(105, 116),
        {117, 117, 90, 90, 45, 135, nullptr,
         [](TestActor& a, int) {
             // The base pointer can be cast because the search was made with CAutoSpin's own id.
             // The rate is in radians, so 135 degrees is compared after conversion.
             return static_cast<CAutoSpin*>(a.FindBehaviour(CActorBehaviour::KIND_UPDATED, CAutoSpin::m_Id))
                 ->m_Pitch.rate;
         },
         135 * kDeg},
        Plain(118, 123),
        Plain(124, 130),
        // Angular physics per axis: inertia, maximum speed and limits in
        // degrees, friction, spring, limit bounce.
        Plain(131, 131),
        {132, 132, 90, 90, 90, 180, nullptr, [](TestActor& a, int) { return a.m_pAngularPhysics->m_MaxSpeed[0]; }, kPi},
        Plain(133, 133),
        {134, 134, 2, 2, 1, 3, nullptr, [](TestActor& a, int) { return a.m_pAngularPhysics->m_Spring[0]; },
         3 / (kPi / 2)},
        {135, 136, 45, 45, 45, 90, nullptr,
         [](TestActor& a, int id)
         { return id == 135 ? a.m_pAngularPhysics->m_NegativeLimit[0] : a.m_pAngularPhysics->m_PositiveLimit[0]; },
         kPi / 2},
        Plain(137, 138),
        {139, 139, 90, 90, 90, 180},
        Plain(140, 141),
        {142, 143, 45, 45, 45, 90},
        Plain(144, 145),
        {146, 146, 90, 90, 90, 180},
        Plain(147, 148),
        {149, 150, 45, 45, 45, 90},
        Plain(151, 151),
        Inert(152, 206),
        Plain(207, 216),
        {217, 222, 0.5f, 0.5f, 0.75f, 1.0f},
        {223, 232, 2.9f, 2, 1.7f, 3},
        Inert(233, 233),
        Plain(234, 234),
        {235, 237, 7, 7, 3, 10, withSounds},
        {238, 242, 0.5f, 0.5f, 0.75f, 1.0f, withLevelSounds},
        {243, 247, 7, 7, 3, 10, withLevelSounds},
        {248, 250, 3, 0, 2, 0, nullptr, [](TestActor& a, int id) { return a.m_Movement[id - 248]; }, 5},
        {251, 251, 2, 2, -5, 0},
        Plain(252, 252),
        {253, 253, 0.5f, 127 / 255.0f, 0.5f, 254 / 255.0f, nullptr,
         [](TestActor& a, int) { return float(a.m_DeferredUpdate); }, 254},
        {254, 254, 1.7f, 1, 5, 2},
        Inert(255, 262),
        {263, 263, 1, 1, 0, 0},
        Plain(264, 266),
        Plain(267, 267),
        Plain(268, 269),
        {270, 270, 200, 128, -300, 0},
        {271, 273, 0.2f, 0.2f, 0.3f, 0.5f, light},
        Inert(274, 276),
        Inert(277, 277),
        Inert(65535, 65535),
    };
}
} // namespace

TEST(ActorChannels, EveryChannelReadsSetsAndAddsWithItsConversion)
{
    std::vector<Row> table = Table();
    int              next  = 0;
    for (const Row& row : table)
    {
        // The closing row for 65535 lies outside the framework's range and is left out of the gap
        // check.
        if (row.first <= 277)
        {
            EXPECT_EQ(row.first, next) << "table gap before " << row.first;
            next = row.last + 1;
        }
        for (int id = row.first; id <= row.last; id++)
        {
            // A new scene for every id keeps holders and values made by one channel from reaching
            // the next.
            Scene   scene;
            CActor& a = scene.actor;
            // Preparation comes before the first write, since channels such as the sound ones do
            // not make their holder and would ignore it.
            if (row.prepare)
                row.prepare(scene.actor);
            u16 channel = u16(id);
            SetChannel(a, channel, row.set);
            EXPECT_NEAR(ChannelValue(a, channel), row.afterSet, 1e-4f) << "set " << id;
            AddToChannel(a, channel, row.add);
            EXPECT_NEAR(ChannelValue(a, channel), row.afterAdd, 1e-4f) << "add " << id;
            // One check after both writes is enough, because the stored value carries the result
            // of the set and the add together.
            if (row.stored)
            {
                EXPECT_NEAR(row.stored(scene.actor, id), row.storedAfterAdd, 1e-4f) << "stored " << id;
            }
        }
    }
    // The gap check sees holes between rows but not a table that stops early; this catches that.
    EXPECT_EQ(next, 278);
}

// A light actor's colour and specular colour through channels 271 to 276:
// set and added, with the effective colours following; a plain actor with
// the light bit has no specular colour and reads 0.
TEST(ActorChannels, LightColoursAndSpecularColours)
{
    CLight light;
    light.m_TypeFlags = 0x2000;
    // The effective colours are the plain ones times the strength, so 2 makes a specular red of
    // 0.625 come out as 1.25.
    light.SetStrength(2.0f);
    for (u16 id = CHANNEL_LIGHT_RED; id <= CHANNEL_LIGHT_SPECULAR_BLUE; ++id)
    {
        SetChannel(light, id, 0.25f);
        // The six channels end at 0.25, 0.375, 0.5, 0.625, 0.75 and 0.875. A different value for
        // each shows up swapped components, and these fractions are exact in binary, so the checks
        // can ask for equality.
        AddToChannel(light, id, 0.125f * float(id - CHANNEL_LIGHT_RED));
    }
    EXPECT_EQ(light.Color(), fcolor3(0.25f, 0.375f, 0.5f));
    EXPECT_EQ(light.SpecularColor(), fcolor3(0.625f, 0.75f, 0.875f));
    EXPECT_EQ(light.m_EffectiveSpecular, fcolor3(1.25f, 1.5f, 1.75f));
    EXPECT_EQ(ChannelValue(light, CHANNEL_LIGHT_SPECULAR_GREEN), 0.75f);

    Scene scene;
    // The type bit alone does not make a light: this actor is not a CLight, so the write is
    // dropped.
    scene.actor.m_TypeFlags = 0x2000;
    SetChannel(scene.actor, CHANNEL_LIGHT_SPECULAR_RED, 1.0f);
    EXPECT_EQ(ChannelValue(scene.actor, CHANNEL_LIGHT_SPECULAR_RED), 0.0f);
}

TEST(ActorChannels, AnglesReadInTheirRangesAndAreFlagged)
{
    Scene   scene;
    CActor& a = scene.actor;
    // Three quarters of a turn is 270 degrees, which both channels give as -90.
    a.SetRotations(0.0f, 3.0f * kPi / 2.0f, 0.0f);
    EXPECT_NEAR(ChannelValue(a, CHANNEL_ANGLE_Y), -90.0f, 1e-3f);
    EXPECT_NEAR(ChannelValue(a, CHANNEL_WRAPPED_ANGLE_Y), -90.0f, 1e-3f);
    a.SetRotations(0.0f, kPi, 0.0f);
    // Half a turn sits on the edge of the range and reads as 180, not -180.
    EXPECT_NEAR(ChannelValue(a, CHANNEL_WRAPPED_ANGLE_Y), 180.0f, 1e-3f);

    const int angles[] = {8, 9, 10, 55, 56, 57, 119, 123, 135, 136, 142, 143, 149, 150, 204, 205, 261, 262};
    int       flagged  = 0;
    // The flags are summed, so each has to be exactly 0 or 1. An equal total together with the
    // check of every listed id proves that no other id is flagged.
    for (int id = 0; id < FIRST_EXTENDED_CHANNEL; id++)
        flagged += IsAngle[id];
    EXPECT_EQ(flagged, int(sizeof angles / sizeof angles[0]));
    for (int id : angles)
        EXPECT_EQ(IsAngle[id], 1) << id;
}

TEST(ActorChannels, PositionFollowsHiddenHeldAndCollidingRules)
{
    Scene   scene;
    CActor& a = scene.actor;
    a.m_PublicSettings |= CActor::PUBLIC_HIDDEN;
    SetChannel(a, CHANNEL_POSITION_X, 5.0f);
    // A hidden actor is neither placed nor given movement; the write is lost.
    EXPECT_EQ(a.m_Position.x, 0.0f);
    EXPECT_EQ(a.m_Movement.x, 0.0f);
    // Placed before it collides.
    a.m_PublicSettings = 0;
    // The actor is put at 1 while no setting is on, so the start position does not turn into
    // movement.
    a.SetPosition(1, 0, 0);
    a.m_PublicSettings = CActor::PUBLIC_COLLIDES;
    SetChannel(a, CHANNEL_POSITION_X, 5.0f);
    EXPECT_EQ(a.m_Position.x, 1.0f);
    // For a colliding actor the channel asks for the distance still to go, 5 minus 1, and leaves
    // the position to the mover.
    EXPECT_EQ(a.m_Movement.x, 4.0f);
}

TEST(ActorChannels, HoldersAreCreatedOnlyWhereWritesCreateThem)
{
    Scene   scene;
    CActor& a = scene.actor;
    EXPECT_EQ(ChannelValue(a, CHANNEL_ANGULAR_VELOCITY_X), 0.0f);
    // Reading must not create the holder; the same goes for the health reads that follow.
    EXPECT_EQ(a.m_pAngularPhysics, nullptr);
    EXPECT_EQ(ChannelValue(a, CHANNEL_HEALTH), 0.0f);
    EXPECT_EQ(ChannelValue(a, CHANNEL_MAX_HEALTH), 0.0f);
    EXPECT_EQ(CActorHealth::Find(a), nullptr);
    SetChannel(a, CHANNEL_HEALTH, 5.0f);
    EXPECT_NE(CActorHealth::Find(a), nullptr);
    SetChannel(a, CHANNEL_ANGULAR_VELOCITY_X, 10.0f);
    EXPECT_NE(a.m_pAngularPhysics, nullptr);
    // Sounds are never made by their channels; a shadow width is added to
    // only once it is set.
    SetChannel(a, CHANNEL_SOUND_1_VOLUME, 0.5f);
    AddToChannel(a, CHANNEL_SOUND_1_PITCH, 1.0f);
    EXPECT_EQ(a.FindBehaviour(CActorBehaviour::KIND_UPDATED, CActorSounds::m_Id), nullptr);
    SetChannel(a, CHANNEL_SHADOW_SIZE, 2.0f);
    AddToChannel(a, CHANNEL_SHADOW_WIDTH, 1.0f);
    // The add finds a width of 0, meaning not set, and leaves it so; the read then falls back to
    // the size.
    EXPECT_EQ(CActorShadow::FindShadow(a)->m_Width, 0.0f);
    EXPECT_EQ(ChannelValue(a, CHANNEL_SHADOW_WIDTH), 2.0f); // the width follows the size
    // Alpha 1 is the default: no draw information for it.
    SetChannel(a, CHANNEL_ALPHA, 1.0f);
    EXPECT_EQ(a.m_pDrawInfo, nullptr);

    // Counter 2 of an actor with one counter reads 0.
    CActor one;
    // Counters are numbered from 1, so a size of 1 holds counter 1 and puts counter 2 past the
    // end.
    CCounters::AddCounters(one)->Resize(1);
    CCounters::SetActorCounter(one, 1, 4);
    EXPECT_EQ(ChannelValue(one, CHANNEL_COUNTER_1), 4.0f);
    EXPECT_EQ(ChannelValue(one, CHANNEL_COUNTER_2), 0.0f);

    // Without a level, level channels read 0 and ignore writes.
    CActor loose;
    SetChannel(loose, CHANNEL_TIME_SCALE, 3.0f);
    EXPECT_EQ(ChannelValue(loose, CHANNEL_TIME_SCALE), 0.0f);
}

TEST(ActorChannels, DeferralFractionsAreHeldToAByte)
{
    // No scene is needed, because the deferral is kept on the actor itself.
    CActor a;
    const struct
    {
        float value;
        // The fraction is multiplied by 255 and cut, so 0.5 gives 127.5 and then 127. Values
        // outside 0 to 1 stop at 0 or 255 and do not wrap around.
        u8    byte;
    } cases[] = {{0.5f, 127}, {1.0f, 255}, {1.5f, 255}, {-0.5f, 0}};
    for (const auto& c : cases)
    {
        SetChannel(a, CHANNEL_UPDATE_DEFERRAL, c.value);
        EXPECT_EQ(a.m_DeferredUpdate, c.byte) << c.value;
    }
    // Relies on the last case having left the byte at 0. The first add gives 191.25, cut to 191;
    // the second would pass 255 and is held there.
    AddToChannel(a, CHANNEL_UPDATE_DEFERRAL, 0.75f); // from 0: 191
    AddToChannel(a, CHANNEL_UPDATE_DEFERRAL, 0.75f);
    EXPECT_EQ(a.m_DeferredUpdate, 255);
}

TEST(ActorChannels, HideTimeReadsMinusOneWhenHiddenForGood)
{
    Scene   scene;
    CActor& a = scene.actor;
    // A negative time hides the actor with no end, and the channel reports that as -1 rather than
    // as time left.
    a.Hide(-1.0f);
    EXPECT_EQ(ChannelValue(a, CHANNEL_HIDE_TIME), -1.0f);
    a.Hide(0.0f);
    EXPECT_EQ(ChannelValue(a, CHANNEL_HIDE_TIME), 0.0f);
    a.Hide(2.5f);
    EXPECT_EQ(ChannelValue(a, CHANNEL_HIDE_TIME), 2.5f);
}

TEST(ActorChannels, InitialPositionIsMadeOnceWithAWarning)
{
    Scene        scene;
    CActor&      a = scene.actor;
    // Has to exist before the first read, since that read is what prints the warning.
    PrintCapture capture;
    a.SetDebugName("mover");
    // The actor is moved before any read, so the initial position is taken as 4 on the first one.
    // That is why travelled reads 0 here and 6 minus 4 later.
    a.SetPosition(4, 0, 0);
    EXPECT_EQ(ChannelValue(a, CHANNEL_TRAVELLED_X), 0.0f);
    EXPECT_EQ(ChannelValue(a, CHANNEL_TRAVELLED_X), 0.0f);
    EXPECT_EQ(capture.Count("add public setting 'Remember initial values' to actor: 'mover'"), 1);
    a.SetPosition(6, 0, 0);
    EXPECT_EQ(ChannelValue(a, CHANNEL_TRAVELLED_X), 2.0f);
}

TEST(ActorChannels, ExtendedChannelsGoToTheGame)
{
    struct Extended : CGameChannels
    {
        // Answers for id 300 alone, so a value arriving there proves that the id was passed
        // through unchanged.
        float ExtendedChannelValue(const CActor&, unsigned short id) const override { return id == 300 ? m_Value : 0; }
        void  SetExtendedChannel(CActor&, unsigned short id, float v) const override
        {
            if (id == 300)
                m_Value = v;
        }
        // Mutable because the interface declares the setter const.
        mutable float m_Value = 0.0f;
    } game;
    CActor a;
    {
        ScopedGameChannels installed(&game);
        SetChannel(a, 300, 2.0f);
        // Only the read and the set are overridden, so adding has to work through them: read 2,
        // then set 5.
        AddToChannel(a, 300, 3.0f);
        EXPECT_EQ(ChannelValue(a, 300), 5.0f);
    }
    // Once the scoped installation has ended, the same id reads 0 although the game object still
    // holds 5.
    EXPECT_EQ(ChannelValue(a, 300), 0.0f);
}

namespace
{
// An actor holding every record and behaviour the channels reach, placed
// and turned so that each channel reads something of its own.
void Furnish(TestActor& a)
{
    a.m_TypeFlags |= 0x2000; // a light
    a.SetPosition(1.0f, 2.0f, 3.0f);
    a.SetRotations(0.2f, 0.4f, 0.6f);
    a.AddPhysics();
    a.m_pPhysics->m_Velocity.Set(3.0f, 4.0f, 0.0f);
    a.m_Color = fcolor3(0.1f, 0.2f, 0.3f);
    // Gives health a ceiling, so that setting 200 later is recorded as clamped.
    CActorHealth::AddHealthInfo(a)->SetMaxHealth(100.0f);
    CCounters::AddCounters(a)->Resize(10);
    CSoundInfo info;
    for (int n = 1; n <= 5; n++)
    {
        info.m_SoundId = s16(100 + n);
        CActorSounds::AddSounds(a)->LoadSound(info, n);
    }
    static CSounds sounds;
    // Furnish runs once for every id, and the static holder still has the sounds of the run
    // before.
    sounds.StopAndFreeAllSounds();
    for (int n = 0; n <= 4; n++)
    {
        info.m_SoundId = s16(200 + n);
        sounds.LoadSound(info, n, 1);
    }
    LevelState(a)->m_pSounds = &sounds;
}

// Per id: the value read on the furnished actor, after setting 0.6, after
// adding 0.3, after setting 200 and after adding -500.
struct Recorded
{
    // The order is that of the columns in the included rows and of the arguments printed below;
    // all three have to change together.
    float fresh, set, added, setHigh, addedLow;
};
// clang-format off
const Recorded kRecorded[FIRST_EXTENDED_CHANNEL] = {
#include "ChannelRecord.inc"
};
// clang-format on
} // namespace

// Every framework channel gives the values recorded from the channels as
// first written; CORVANE_RECORD_CHANNELS=1 prints the rows afresh.
TEST(ActorChannels, EveryChannelKeepsItsRecordedValues)
{
    // Just the presence of the variable counts, so setting it to 0 prints as well. While printing,
    // nothing is compared and the test cannot fail on a value.
    const bool print = getenv("CORVANE_RECORD_CHANNELS") != nullptr;
    for (int id = 0; id < FIRST_EXTENDED_CHANNEL; id++)
    {
        Scene scene;
        Furnish(scene.actor);
        CActor&  a       = scene.actor;
        u16      channel = u16(id);
        Recorded got{};
        // Read before any write, so it also records what a channel gives while its holder is as
        // Furnish left it.
        got.fresh = ChannelValue(a, channel);
        SetChannel(a, channel, 0.6f);
        got.set = ChannelValue(a, channel);
        AddToChannel(a, channel, 0.3f);
        got.added = ChannelValue(a, channel);
        // The large set and the large negative add push each channel against its upper and lower
        // limit, if it has one.
        SetChannel(a, channel, 200.0f);
        got.setHigh = ChannelValue(a, channel);
        AddToChannel(a, channel, -500.0f);
        got.addedLow = ChannelValue(a, channel);
        if (print)
        {
            // Nine significant digits are enough to bring a float back unchanged, and the braces
            // make each line a ready initialiser.
            printf("    {%.9g, %.9g, %.9g, %.9g, %.9g}, // %s\n", got.fresh, got.set, got.added, got.setHigh,
                   got.addedLow, ChannelName(channel));
            continue;
        }
        // Rows are matched by position, not by name. Should rows be missing at the end, the
        // language fills them with zeros, and those ids would be compared with 0.
        const Recorded& want = kRecorded[id];
        const float     g[5] = {got.fresh, got.set, got.added, got.setHigh, got.addedLow};
        const float     w[5] = {want.fresh, want.set, want.added, want.setHigh, want.addedLow};
        // The tolerance grows with the value: 0.0001 around 0, but about 0.01 around 100.
        for (int k = 0; k < 5; k++)
            EXPECT_NEAR(g[k], w[k], 1e-4f * (1.0f + std::fabs(w[k]))) << ChannelName(channel) << " value " << k;
    }
}

// The controller an actor is bound to alone: its sticks past the dead zone,
// its button timers in two runs, and how a stick points against the facing.
TEST(ActorChannels, ABoundControllerFeedsItsSticksAndButtonTimers)
{
    Scene                             scene;
    CActor&                           a     = scene.actor;
    CInputManager::CDeviceState&      pad   = CInputManager::m_joystick[0];
    // The device state is shared by the whole program, so it is copied here and put back on the
    // last line. The checks in between do not leave the function when they fail.
    const CInputManager::CDeviceState saved = pad;
    // The expected values fit a dead zone of 0.1 with the rest stretched to full range: (0.55 -
    // 0.1) / 0.9 is 0.5, and 0.05 reads 0. Axes 1 and 3 also change sign, so -0.55 reads 0.5 and 1
    // reads -1.
    pad.m_axis[0]                           = 0.55f;
    pad.m_axis[1]                           = -0.55f;
    pad.m_axis[2]                           = 0.05f;
    pad.m_axis[3]                           = 1.0f;
    // Different times on different buttons show which run reads which timer: the B run takes the
    // down times and the A run the up times.
    pad.m_downTime[3]                       = 2.5f;
    pad.m_upTime[1]                         = 0.75f;
    EXPECT_EQ(ChannelValue(a, CHANNEL_STICK_AXIS_0), 0.0f); // not bound
    CActorJoystick::AddJoystick(a);
    const struct
    {
        int   id;
        float value;
    } cases[] = {
        {CHANNEL_STICK_AXIS_0, 0.5f},     {CHANNEL_STICK_AXIS_1, 0.5f},        {CHANNEL_STICK_AXIS_2, 0.0f},
        {CHANNEL_STICK_AXIS_3, -1.0f},    {CHANNEL_CONTROLLER_B_0 + 3, 2.5f},  {CHANNEL_CONTROLLER_A_0 + 1, 0.75f},
        {CHANNEL_CONTROLLER_B_25, 0.75f}, {CHANNEL_CONTROLLER_A_0 + 24, 0.0f}, {CHANNEL_CONTROLLER_A_25, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ChannelValue(a, u16(c.id)), c.value, 1e-5f) << ChannelName(u16(c.id));
    SetChannel(a, CHANNEL_CONTROLLER_A_0 + 1, 9.0f); // read-only
    EXPECT_EQ(pad.m_upTime[1], 0.75f);
    // Bound to every controller, the actor reads none.
    CActorJoystick::UseAllJoysticks(a);
    EXPECT_EQ(ChannelValue(a, CHANNEL_STICK_AXIS_0), 0.0f);
    EXPECT_EQ(ChannelValue(a, CHANNEL_CONTROLLER_B_0 + 3), 0.0f);
    pad = saved;
}

TEST(ActorChannels, ModeTimeNeedsTheModeRecord)
{
    Scene   scene;
    CActor& a = scene.actor;
    SetChannel(a, CHANNEL_MODE_TIME, 2.0f);
    // A write neither fails nor makes the record when the actor has none.
    EXPECT_EQ(a.m_pMode, nullptr);
    CActorMode mode;
    a.m_pMode = &mode;
    SetChannel(a, CHANNEL_MODE_TIME, 2.0f);
    AddToChannel(a, CHANNEL_MODE_TIME, 0.5f);
    EXPECT_EQ(mode.m_TimeInMode, 2.5f);
    EXPECT_EQ(ChannelValue(a, CHANNEL_MODE_TIME), 2.5f);
    // The local mode is destroyed before the scene, so the actor must let go of it first.
    a.m_pMode = nullptr;
}
