// The player's everyday modes in the sample's arena, driven by a desired
// heading and movement type set frame by frame (the controller gives none):
// move speeds with their ramp, evades, the idle turn and landing.
#include "ArenaWorld.h"
#include "actors/behaviours/ActorHealth.h"
#include "engine/input/InputManager.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
// The arena without its script, the player on the open floor facing north
// (-z) as it was set up, with room to run ahead.
struct MovesWorld : ArenaWorld
{
    MovesWorld() : ArenaWorld(WITHOUT_SCRIPT)
    {
        if (!player)
            return;
        Place(vector3(0.0f, 0.0f, 0.0f));
        player->PlayerController().SetControllerState(CPlayerController::CONTROLLER_NO_CONTROL);
        Drive(CPlayer::MOVEMENT_STANDING, 10, dt);
    }
    // Frames of the stance along -z (standing: no heading).
    void Drive(int type, int frames, float step = dt)
    {
        for (int i = 0; i < frames; i++)
        {
            player->SetMovementType(type);
            player->SetDesiredHeading(type == CPlayer::MOVEMENT_STANDING ? vector3(0.0f, 0.0f, 0.0f)
                                                                         : vector3(0.0f, 0.0f, -1.0f));
            Frames(1, step);
        }
    }
    float Z() const { return -player->m_Position.z; } // distance north
    float Yaw() const
    {
        radian3 r;
        player->GetRotations(&r);
        return r.yaw;
    }
};
} // namespace

// After the 0.1 s ramp the moves cover their speed: at 60 Hz a second's
// walk is 2.0 units, a run 4.0, a duck forward 1.267; at 30 Hz the walk is
// the same 2.0.
TEST(NormalModes, MovesCoverTheirSpeedAfterTheRamp)
{
    const struct
    {
        int   type;
        float hz, distance;
        int   mode;
    } cases[] = {
        {CPlayer::MOVEMENT_WALKING, 60.0f, 2.0f, 10072},
        {CPlayer::MOVEMENT_RUNNING, 60.0f, 4.0f, 10088},
        {CPlayer::MOVEMENT_DUCKING, 60.0f, 1.267f, 10014},
        {CPlayer::MOVEMENT_WALKING, 30.0f, 2.0f, 10072},
    };
    for (const auto& c : cases)
    {
        MovesWorld w;
        ASSERT_NE(w.player, nullptr);
        const float step  = 1.0f / c.hz;
        const int   ramp  = int(std::lround(0.1f * c.hz));
        const float start = w.Z();
        w.Drive(c.type, 1, step); // the mode is set after the frame's movement
        EXPECT_EQ(w.player->CurrentModeId(), c.mode) << c.hz;
        EXPECT_NEAR(w.Z(), start, 1e-4f) << c.type;
        w.Drive(c.type, ramp, step);
        EXPECT_FLOAT_EQ(w.player->ModeHandler().m_normalValues.m_MoveScale, 1.0f);
        const float from = w.Z();
        w.Drive(c.type, int(c.hz), step);
        EXPECT_NEAR(w.Z() - from, c.distance, 0.01f) << c.type << " at " << c.hz;
        EXPECT_NEAR(w.player->m_Position.x, 0.0f, 1e-3f);
    }
}

// Idle to walk starts from standing still and reaches full speed in 0.1 s;
// run to walk starts at twice the walk and slows to it in 0.1 s.
TEST(NormalModes, TheMoveScaleRampsAtTenASecond)
{
    MovesWorld w;
    ASSERT_NE(w.player, nullptr);
    const NormalModeFunctions::CValues& v = w.player->ModeHandler().m_normalValues;
    w.Drive(CPlayer::MOVEMENT_WALKING, 1);
    EXPECT_FLOAT_EQ(v.m_MoveScale, 0.0f);
    float at = w.Z();
    w.Drive(CPlayer::MOVEMENT_WALKING, 1);
    EXPECT_NEAR(w.Z() - at, 2.0f * (1.0f / 6.0f) / 60.0f, 1e-4f);

    w.Drive(CPlayer::MOVEMENT_RUNNING, 1);
    EXPECT_EQ(w.player->CurrentModeId(), CPlayer::MODE_RUN_FORWARD_ONE_PISTOL);
    EXPECT_FLOAT_EQ(v.m_MoveScale, 0.5f); // a walk becoming a run
    w.Drive(CPlayer::MOVEMENT_RUNNING, 10);
    w.Drive(CPlayer::MOVEMENT_WALKING, 1);
    EXPECT_EQ(w.player->CurrentModeId(), CPlayer::MODE_WALK_FORWARD_ONE_PISTOL);
    EXPECT_FLOAT_EQ(v.m_MoveScale, 2.0f);
    at = w.Z();
    w.Drive(CPlayer::MOVEMENT_WALKING, 1);
    EXPECT_NEAR(w.Z() - at, 2.0f * (2.0f - 1.0f / 6.0f) / 60.0f, 1e-4f);
    w.Drive(CPlayer::MOVEMENT_WALKING, 5);
    EXPECT_FLOAT_EQ(v.m_MoveScale, 1.0f);
    at = w.Z();
    w.Drive(CPlayer::MOVEMENT_WALKING, 1);
    EXPECT_NEAR(w.Z() - at, 2.0f / 60.0f, 1e-4f);

    // Stopping picks the idle at once.
    w.Drive(CPlayer::MOVEMENT_STANDING, 1);
    EXPECT_EQ(w.player->CurrentModeId(), CPlayer::MODE_IDLE_ONE_PISTOL);
}

// A forward evade goes at "FES" along the heading it started with, or
// straight ahead without one; every evade ends ducked.
TEST(NormalModes, EvadesKeepTheirDirectionAndEndDucked)
{
    for (const bool withHeading : {true, false})
    {
        MovesWorld w;
        ASSERT_NE(w.player, nullptr);
        CPlayer& p = *w.player;
        p.SetDesiredHeading(withHeading ? vector3(1.0f, 0.0f, 0.0f) : vector3(0.0f, 0.0f, 0.0f));
        p.SetMovementType(CPlayer::MOVEMENT_EVADING);
        ASSERT_TRUE(p.SetMode(int(CPlayer::MODE_EVADE_FORWARD_ONE_PISTOL)));
        p.SetDesiredHeading(vector3(-1.0f, 0.0f, 0.0f)); // later headings do not steer it
        const vector3 from  = p.m_Position;
        const float   speed = p.CurrentProperties().Get(CPlayerProperties::FES);
        ASSERT_GT(speed, 0.0f);
        w.Frames(6);
        const vector3 by = p.m_Position - from;
        if (withHeading)
            EXPECT_NEAR(by.x, speed * 0.1f, 0.01f);
        else
            EXPECT_NEAR(-by.z, speed * 0.1f, 0.01f); // its forward axis: north
        EXPECT_EQ(p.CurrentModeId(), CPlayer::MODE_EVADE_FORWARD_ONE_PISTOL);
        ASSERT_TRUE(p.SetMode(int(CPlayer::MODE_IDLE_ONE_PISTOL)));
        EXPECT_EQ(p.MovementType(), CPlayer::MOVEMENT_DUCKING);
        EXPECT_FLOAT_EQ(p.ModeHandler().m_normalValues.m_EvadeDirection.LengthSquared(), 0.0f);
    }
}

// The idle turns toward an aim more than 30 degrees off for 0.65 s; beside
// a corridor it never starts.
TEST(NormalModes, TheIdleTurnsTowardAnAimFarOff)
{
    for (const bool corridor : {false, true})
    {
        MovesWorld w;
        ASSERT_NE(w.player, nullptr);
        CPlayer& p = *w.player;
        ASSERT_EQ(p.CurrentModeId(), CPlayer::MODE_IDLE_ONE_PISTOL);
        p.ModeHandler().CorridorInfo().m_Valid = corridor;
        const NormalModeFunctions::CValues& v  = p.ModeHandler().m_normalValues;
        // Whatever turn the settling frames' aim started is over.
        p.ModeHandler().m_normalValues.m_IdleTurnTimer = 0.0f;
        // The player faces -z; an aim 23 degrees off starts nothing.
        p.PlayerController().m_TargetVector = vector3(std::sin(0.4f), 0.0f, -std::cos(0.4f));
        NormalModeFunctions::AdvanceIdleMode(p, ArenaWorld::dt);
        EXPECT_FLOAT_EQ(v.m_IdleTurnTimer, 0.0f);
        p.PlayerController().m_TargetVector = vector3(std::sin(1.0f), 0.0f, -std::cos(1.0f));
        const float before                  = w.Yaw();
        NormalModeFunctions::AdvanceIdleMode(p, ArenaWorld::dt);
        if (corridor)
        {
            EXPECT_FLOAT_EQ(v.m_IdleTurnTimer, 0.0f);
            continue;
        }
        EXPECT_NEAR(v.m_IdleTurnTimer, 0.65f - ArenaWorld::dt, 1e-5f);
        EXPECT_LT(x_ModAngle2(w.Yaw() - before), 0.0f); // toward +x
        // The turn runs its time out even once the aim is back ahead.
        p.PlayerController().m_TargetVector = vector3(0.0f, 0.0f, -1.0f);
        for (int i = 0; i < 38; i++)
            NormalModeFunctions::AdvanceIdleMode(p, ArenaWorld::dt);
        EXPECT_FLOAT_EQ(v.m_IdleTurnTimer, 0.0f);
    }
}

// "Land" hands over to the idle at once; the next selection picks the
// idle of the stance and grip.
TEST(NormalModes, LandingSetsTheIdleAtOnce)
{
    MovesWorld w;
    ASSERT_NE(w.player, nullptr);
    ASSERT_TRUE(w.player->SetMode(int(CPlayer::MODE_LAND)));
    EXPECT_EQ(w.player->CurrentModeId(), CPlayer::MODE_IDLE_ONE_PISTOL);
}

namespace
{
// Stick 1's vertical axis in controller 0's record, put back at the end.
struct StickRecord
{
    ~StickRecord() { Set(0.0f); }
    void Set(float y) { CInputManager::SetAxisValue(CPlatformJoystick::JOYSTICK_0, CPlatformJoystick::AXIS_LEFT_Y, y); }
};
} // namespace

// Through the controller (which the camera behaviour runs after the
// player's update, so the mode follows the stick a frame later): stick 1
// pushed up to -0.85 in the record (0.7857 past the dead zone) runs, -0.80
// (0.7143) walks, and letting go stands in the idle; the frame the walk is
// entered moves nothing, full speed comes 0.1 s later, and after a run the
// walk starts at twice its speed.
TEST(NormalModes, TheStickRunsWalksAndStops)
{
    ArenaWorld w(ArenaWorld::WITHOUT_SCRIPT);
    ASSERT_NE(w.player, nullptr);
    CPlayer& p = *w.player;
    w.Frames(30);
    ASSERT_EQ(p.StateId(), CPlayer::STATE_NORMAL);
    ASSERT_EQ(p.WeaponGrip(), 0);
    StickRecord stick;
    // Frames until the mode changes, at most three; the position before the last.
    auto untilMode = [&](int mode, float& before)
    {
        for (int i = 0; i < 3 && p.CurrentModeId() != mode; i++)
        {
            before = p.m_Position.z;
            w.Frames(1);
        }
        return p.CurrentModeId();
    };
    float before = 0.0f;
    stick.Set(-0.80f);
    EXPECT_EQ(untilMode(CPlayer::MODE_WALK_FORWARD_ONE_PISTOL, before), CPlayer::MODE_WALK_FORWARD_ONE_PISTOL);
    EXPECT_EQ(p.MovementType(), CPlayer::MOVEMENT_WALKING);
    EXPECT_NEAR(p.m_Position.z, before, 1e-4f);
    w.Frames(6);
    float at = p.m_Position.z;
    w.Frames(1);
    EXPECT_NEAR(at - p.m_Position.z, 2.0f / 60.0f, 1e-4f);

    stick.Set(-0.85f);
    EXPECT_EQ(untilMode(CPlayer::MODE_RUN_FORWARD_ONE_PISTOL, before), CPlayer::MODE_RUN_FORWARD_ONE_PISTOL);
    EXPECT_EQ(p.MovementType(), CPlayer::MOVEMENT_RUNNING);
    w.Frames(10);
    stick.Set(-0.80f);
    EXPECT_EQ(untilMode(CPlayer::MODE_WALK_FORWARD_ONE_PISTOL, before), CPlayer::MODE_WALK_FORWARD_ONE_PISTOL);
    at = p.m_Position.z;
    w.Frames(1);
    EXPECT_NEAR(at - p.m_Position.z, 2.0f * (2.0f - 1.0f / 6.0f) / 60.0f, 1e-4f);
    EXPECT_NEAR(p.m_Position.x, 0.0f, 1e-3f); // straight ahead, along the aim

    stick.Set(0.0f);
    EXPECT_EQ(untilMode(CPlayer::MODE_IDLE_ONE_PISTOL, before), CPlayer::MODE_IDLE_ONE_PISTOL);
    EXPECT_EQ(p.MovementType(), CPlayer::MOVEMENT_STANDING);
    at = p.m_Position.z;
    w.Frames(2);
    EXPECT_NEAR(p.m_Position.z, at, 1e-4f);
}

// The modes' running values belong to each player: a second, inactive
// player starting to walk ramps its own move scale, not the first one's.
TEST(NormalModes, EachPlayerKeepsItsOwnRunningValues)
{
    MovesWorld w;
    ASSERT_NE(w.player, nullptr);
    CPlayer* second = static_cast<CPlayer*>(w.level.CreateActor(*w.player->m_pTypeInfo));
    ASSERT_NE(second, nullptr);
    second->CurrentProperties().m_PlayerType = CPlayerProperties::PLAYER_SECOND;
    w.level.SpawnActor(second, nullptr);
    second->SetPosition(vector3(-3.0f, ArenaWorld::kStanding, 0.0f));
    second->SetPlayerActive(0);                                  // the level here has no slots to make it so
    CActorHealth* health = CActorHealth::AddHealthInfo(*second); // alive, as the first one's link makes it
    ASSERT_NE(health, nullptr);
    health->m_MaxHealth = health->m_Health = 100.0f;
    second->m_updateFlags |= 1u; // its movement class follows its heading, as after an active frame
    w.Drive(CPlayer::MOVEMENT_WALKING, 20);
    ASSERT_FLOAT_EQ(w.player->ModeHandler().m_normalValues.m_MoveScale, 1.0f);

    second->PlayerController().SetControllerState(CPlayerController::CONTROLLER_NO_CONTROL);
    ASSERT_TRUE(second->SetMode(int(CPlayer::MODE_IDLE_ONE_PISTOL)));
    second->SetMovementType(CPlayer::MOVEMENT_WALKING);
    second->SetDesiredHeading(vector3(0.0f, 0.0f, -1.0f));
    w.Drive(CPlayer::MOVEMENT_WALKING, 2);
    EXPECT_EQ(second->CurrentModeId(), CPlayer::MODE_WALK_FORWARD_ONE_PISTOL);
    EXPECT_NEAR(second->ModeHandler().m_normalValues.m_MoveScale, 1.0f / 6.0f, 1e-5f);
    EXPECT_FLOAT_EQ(w.player->ModeHandler().m_normalValues.m_MoveScale, 1.0f);
    EXPECT_LT(second->m_Position.z, 0.0f); // it moved
}
