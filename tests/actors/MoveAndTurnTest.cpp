/*
 * Checks the settings and behaviours that move and turn actors over time. Property text is parsed
 * into a settings object, that object picks the mover and the target from the actors of an event,
 * and a behaviour built from it is added to the mover and advanced by the mover's updates. Moves
 * cover fixed offsets, speeds, tracking, initial positions and launches, while turns cover speed,
 * time, tracking and immediate facing. A behaviour reports its end in the update that finishes it
 * and is removed by a later one, so the tests read it before that.
 */
#include "ActorTestSupport.h"
#include "actors/behaviours/ActorRecords.h"
#include "actors/behaviours/MoveBehaviour.h"
#include "actors/behaviours/TurnBehaviour.h"
#include "collision/BasicPhysics.h"
#include "data/PlainTextFileParser.h"
#include "game/level/Level.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
// For positions built up over several float steps. Where a move must land on its goal, the tests
// compare exactly instead.
void ExpectNearMove(const vector3& a, const vector3& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Reads every property of text into info; the tags it did not take.
std::string Parse(CMotionInfo& info, const std::string& text)
{
    CPlainTextFileParser parser;
    parser.Load(text.data(), int(text.size()));
    std::string rejected;
    // ParseProperty returns false for a tag it does not know. The refused names are joined without
    // a separator, so a single "Q" means that all the others were taken.
    while (parser.GetNext())
        if (!info.ParseProperty(parser))
            rejected += parser.Name();
    return rejected;
}

radian3 Angles(const CActor& a)
{
    radian3 r;
    a.GetRotations(&r);
    return r;
}

// The behaviour the event adds to its mover.
template <class B> B* Running(const CActor& a)
{
    // The lookup uses B's own id, which is what makes the cast valid. The result is null once the
    // behaviour has been removed.
    return static_cast<B*>(a.FindBehaviour(CActorBehaviour::KIND_UPDATED, B::m_Id));
}
} // namespace

TEST(MoveAndTurnSettings, TagsMoverChoiceAndTurnSpeedInRadians)
{
    CMoveInfo move;
    // The mover choice is stored one higher than written, the target choice as it stands: "*M = 0"
    // and "*D = 1" both end up as 1, the source.
    EXPECT_EQ(Parse(move, "*M = 0\n*D = 1\n*K = 2\n*T = 2.5\n*S = 90\n*X = 1\n*Y = 2\n*Z = 3\n*ok = 1\n*F = 1\n*Q = 4"),
              "Q");
    EXPECT_EQ(move.m_MoverChoice, 1);
    EXPECT_EQ(move.m_TargetChoice, 1);
    EXPECT_EQ(move.m_Kind, 2);
    EXPECT_EQ(move.m_Time, 2.5f);
    EXPECT_EQ(move.m_Speed, 90.0f);
    EXPECT_EQ(move.m_Offset, vector3(1, 2, 3));
    EXPECT_EQ(move.m_OffsetFrame, 1);
    EXPECT_EQ(move.m_Flags, 1);

    CTurnInfo turn;
    Parse(turn, "*S = 90\n*M = 2");
    // Turn speeds are written in degrees and stored in radians, so 90 becomes half of pi. The move
    // above keeps its 90 because its speed is a distance per second.
    EXPECT_NEAR(turn.m_Speed, X_PI / 2.0f, 1e-6f);
    EXPECT_EQ(turn.m_MoverChoice, 3);
    {
        // The mover choice is stored plus one: the top value is refused.
        PrintCapture printed;
        Parse(turn, "*M = 2147483647");
        // Adding one to the largest int would overflow. The tag is refused with a message and the
        // 3 from the earlier parse survives.
        EXPECT_EQ(turn.m_MoverChoice, 3);
        EXPECT_EQ(printed.Count("Motion settings: actor 2147483647 is out of range"), 1) << printed.Text();
    }

    // Choices, from the actors in the order events are applied with (other,
    // source, target): 1 the source, 2 the target, 3 the other actor, 4 and
    // 5 the actors that the source and the target fingered last.
    CActor source, target, other, fingeredBySource, fingeredByTarget;
    CLastFingeredActor::AddLastFingeredActor(source)->m_Actor = &fingeredBySource;
    CLastFingeredActor::AddLastFingeredActor(target)->m_Actor = &fingeredByTarget;
    // The index is the choice. Choice 0 names nobody, and 6 gives null here because the source has
    // no level yet.
    CActor* actors[] = {nullptr, &source, &target, &other, &fingeredBySource, &fingeredByTarget, nullptr};
    for (int choice = 0; choice <= 6; choice++)
    {
        CMoveInfo info;
        info.m_MoverChoice  = choice;
        info.m_TargetChoice = choice;
        // Both pointers start out non-null so that a choice without an actor is seen to clear
        // them, not merely to leave them alone.
        CActor *mover = &source, *chosen = &source;
        info.GetActors(mover, chosen, &other, &source, &target);
        EXPECT_EQ(mover, actors[choice]) << choice;
        EXPECT_EQ(chosen, actors[choice]) << choice;
    }

    // 6 is player 0 of the source's level, 7 to 10 its players 1 to 4 as
    // the level numbers them from 1.
    CLevel level, targetLevel;
    // The target gets a level without players, so a lookup through the target's level instead of
    // the source's would fail.
    CActor p0, p1, p2, p3;
    level.m_Players   = {&p0, &p1, &p2, &p3};
    source.m_pLevel   = &level;
    target.m_pLevel   = &targetLevel;
    // Choices 6 and 7 both give the first player: 6 asks for index 0, and 7 asks for player 1 in a
    // count that starts at 1. Choice 11 lies past the last one and gives null.
    CActor* players[] = {&p0, &p0, &p1, &p2, &p3, nullptr};
    for (int choice = 6; choice <= 11; choice++)
    {
        CTurnInfo info;
        info.m_MoverChoice = info.m_TargetChoice = choice;
        CActor *mover = nullptr, *chosen = nullptr;
        info.GetActors(mover, chosen, &other, &source, &target);
        EXPECT_EQ(mover, players[choice - 6]) << choice;
        EXPECT_EQ(chosen, players[choice - 6]) << choice;
    }
    // The levels are declared after these actors and destroyed before them, so the pointers are
    // dropped first.
    source.m_pLevel = target.m_pLevel = nullptr;
}

// Kind 0 measures the offset from where the mover starts: (1, 0, 1) plus (4, 0, -2) gives (5, 0,
// -1). Over two seconds, each update of half a second covers a quarter of that, (1, 0, -0.5).
TEST(MoveBehaviour, ATimedMovePlacesAlongAStraightLine)
{
    CActor target;
    target.SetPosition(1, 0, 1);
    // A value other than the default shows that the move puts back the actor's own gravity effect
    // when it ends.
    target.SetGravityEffect(2.0f);
    CMoveInfo info;
    Parse(info, "*M = 0\n*D = 1\n*K = 0\n*T = 2\n*X = 4\n*Z = -2");
    CActor *mover, *to;
    info.GetActors(mover, to, nullptr, &target, nullptr);
    ASSERT_EQ(mover, &target);
    CMoveBehaviour* move = static_cast<CMoveBehaviour*>(mover->AddBehaviour(new CMoveBehaviour(info, mover, to, -1)));
    EXPECT_EQ(target.m_pPhysics->m_GravityEffect, 0.0f); // no falling on the way

    const vector3 expected[] = {{2, 0, 0.5f}, {3, 0, 0}, {4, 0, -0.5f}, {5, 0, -1}};
    for (const vector3& p : expected)
    {
        EXPECT_FALSE(move->HasEnded());
        target.Update(0.5f);
        ExpectNearMove(target.m_Position, p);
    }
    EXPECT_TRUE(move->HasEnded());
    EXPECT_EQ(target.m_pPhysics->m_GravityEffect, 2.0f);
    // The finished behaviour stays attached until this further update, which takes it off without
    // moving the actor. The move pointer is not used from here on.
    target.Update(0.5f);
    EXPECT_EQ(Running<CMoveBehaviour>(target), nullptr);
    EXPECT_EQ(target.m_Position, vector3(5, 0, -1));
}

TEST(MoveBehaviour, FlagOneMovesThroughTheCollisionMovement)
{
    CActor mover;
    mover.SetCollision(0.5f, 1);
    mover.SetCollides(true);
    CMoveInfo info;
    info.m_Kind   = CMotionInfo::KIND_START_POSITION;
    info.m_Time   = 1.0f;
    info.m_Offset = vector3(0, 0, 4);
    // With this flag the step goes into the pending movement instead of the position: a quarter of
    // 4 along z is 1.
    info.m_Flags  = CMoveInfo::FLAG_COLLIDE;
    mover.AddBehaviour(new CMoveBehaviour(info, &mover, nullptr, -1));
    mover.Update(0.25f);
    EXPECT_EQ(mover.m_Position, vector3(0, 0, 0)); // left to the actor mover
    ExpectNearMove(mover.m_Movement, vector3(0, 0, 1));
}

// Ten units at 5 per second take two seconds. Seven updates make 1.75 seconds and 8.75 units, and
// the eighth sets the target position exactly.
TEST(MoveBehaviour, ASpeedArrivesAfterDistanceOverSpeed)
{
    CActor mover, target;
    target.SetPosition(10, 0, 0);
    CMoveInfo info;
    info.m_Speed = 5.0f;
    mover.AddBehaviour(new CMoveBehaviour(info, &mover, &target, -1));
    for (int i = 1; i <= 7; i++)
        mover.Update(0.25f);
    ExpectNearMove(mover.m_Position, vector3(8.75f, 0, 0));
    EXPECT_FALSE(Running<CMoveBehaviour>(mover)->HasEnded());
    mover.Update(0.25f); // two seconds
    EXPECT_EQ(mover.m_Position, vector3(10, 0, 0));
    EXPECT_TRUE(Running<CMoveBehaviour>(mover)->HasEnded());
}

// Each step covers the elapsed time divided by the time left, applied to the remaining distance.
// From 1 to the new goal at 7, with 1.5 seconds left, a third of 6 gives 3, and the move still
// arrives on time.
TEST(MoveBehaviour, TrackingFollowsTheTargetAndLostTargetsKeepTheLastPoint)
{
    CActor  mover;
    CActor* target = new CActor;
    target->SetPosition(4, 0, 0);
    CMoveInfo info;
    info.m_Kind = CMotionInfo::KIND_TRACK;
    info.m_Time = 2.0f;
    mover.AddBehaviour(new CMoveBehaviour(info, &mover, target, -1));
    mover.Update(0.5f); // a quarter of the way in the first of four steps
    ExpectNearMove(mover.m_Position, vector3(1, 0, 0));
    target->SetPosition(7, 0, 0);
    mover.Update(0.5f); // a third of what is left
    ExpectNearMove(mover.m_Position, vector3(3, 0, 0));
    // The behaviour outlives its target here and must not read it again. It goes on towards the
    // last point seen, (7, 0, 0): half of the remaining 4, then the rest.
    delete target;
    mover.Update(0.5f);
    ExpectNearMove(mover.m_Position, vector3(5, 0, 0));
    mover.Update(0.5f);
    ExpectNearMove(mover.m_Position, vector3(7, 0, 0));
    EXPECT_TRUE(Running<CMoveBehaviour>(mover)->HasEnded());
}

TEST(MoveBehaviour, InitialPositionsNeedTheRecordAndOffsetsCanUseTheTargetAxes)
{
    CActor target;
    target.SetDebugName("crate");
    target.SetPosition(10, 0, 0);
    target.SetRotations(0.0f, X_PI / 2.0f, 0.0f);
    CMoveInfo info;
    info.m_Kind   = CMotionInfo::KIND_INITIAL_POSITION;
    info.m_Offset = vector3(0, 0, 1);
    PrintCapture capture;
    // Without a record of initial values the move falls back to the origin, so the destination is
    // the offset alone, and a message names the actor.
    ExpectNearMove(info.Destination(target, &target, -1), vector3(0, 0, 1));
    EXPECT_EQ(capture.Count("Move to target actor's initial position, actor needs public setting 'Remember "
                            "initial values': 'crate'"),
              1);

    target.SetPosition(2, 0, 0);
    // The record keeps the position held at this moment, so the actor is placed at 2 beforehand
    // and moved to 10 afterwards. The destination is then 2 plus the offset.
    CActorInitialValues::AddInitialValues(target);
    target.SetPosition(10, 0, 0);
    ExpectNearMove(info.Destination(target, &target, -1), vector3(2, 0, 1));

    // Turned 90 degrees about y, the target's z axis points along world x.
    info.m_Kind        = CMotionInfo::KIND_START_POSITION;
    info.m_OffsetFrame = 1;
    // The offset of 1 along z becomes 1 along x, giving 10 + 1 = 11. The tolerance is wider
    // because the offset passes through a rotation.
    ExpectNearMove(info.Destination(target, &target, -1), vector3(11, 0, 0), 1e-3f);
    info.m_Kind = 9; // unknown kinds head for the origin
    ExpectNearMove(info.Destination(target, &target, -1), vector3(1, 0, 0), 1e-3f);
}

// The target lies 5 units away in direction (0.8, 0, 0.6), so backing off at speed 3 gives (-2.4,
// 0, -1.8). The launch phase gets half of the two seconds, and the velocity turns straight up
// after the first update.
TEST(MoveBehaviour, ALaunchBacksOffThenClimbsAndLandsWhenTimeIsUp)
{
    CActor mover, target;
    target.SetPosition(4, 0, 3);
    CMoveInfo info;
    info.m_Kind          = CMotionInfo::KIND_LAUNCH;
    info.m_Time          = 2.0f;
    info.m_Speed         = 3.0f;
    CMoveBehaviour* move = new CMoveBehaviour(info, &mover, &target, -1);
    mover.AddBehaviour(move);
    ExpectNearMove(mover.m_pPhysics->m_Velocity, vector3(-2.4f, 0, -1.8f)); // away from the target
    EXPECT_EQ(move->m_LaunchTime, 1.0f);
    mover.Update(0.5f);
    ExpectNearMove(mover.m_pPhysics->m_Velocity, vector3(0, 3, 0));
    mover.Update(0.5f);
    EXPECT_EQ(move->m_LaunchTime, 0.0f);
    // The last second uses up the time: the mover is put on the target exactly and its velocity is
    // cleared, so it does not drift on.
    mover.Update(1.0f);
    EXPECT_TRUE(move->HasEnded());
    EXPECT_EQ(mover.m_Position, vector3(4, 0, 3));
    EXPECT_EQ(mover.m_pPhysics->m_Velocity, vector3(0, 0, 0));
}

// At 90 degrees per second a quarter second turns pi / 8, so four updates reach the target yaw.
// The turn ends only in the fifth, which finds almost nothing left to turn.
TEST(TurnBehaviour, ASpeedTurnStopsWhenTheStepIsTiny)
{
    CActor turner, target;
    target.SetPosition(-5, 0, 0); // a yaw of 90 degrees faces it
    CTurnInfo info;
    Parse(info, "*S = 90\n*F = 1");
    CTurnBehaviour* turn = new CTurnBehaviour(info, &turner, &target);
    turner.AddBehaviour(turn);
    for (int i = 1; i <= 4; i++)
    {
        turner.Update(0.25f);
        EXPECT_NEAR(Angles(turner).yaw, i * X_PI / 8.0f, 1e-5f);
        EXPECT_FALSE(turn->HasEnded());
    }
    turner.Update(0.25f);
    EXPECT_TRUE(turn->HasEnded());
    EXPECT_NEAR(Angles(turner).yaw, X_PI / 2.0f, 1e-5f);
}

TEST(TurnBehaviour, ATimedTurnLandsExactlyOnTheTargetYaw)
{
    CActor turner, target;
    turner.SetRotations(0.2f, 0.0f, 0.0f);
    target.SetPosition(-5, 0, -5);
    CTurnInfo info;
    info.m_Time          = 1.0f;
    info.m_Flags         = CTurnInfo::FLAG_YAW;
    CTurnBehaviour* turn = new CTurnBehaviour(info, &turner, &target);
    turner.AddBehaviour(turn);
    const float targetYaw = turner.WorldYawTo(target);
    EXPECT_NEAR(targetYaw, X_PI / 4.0f, 1e-5f);
    turner.Update(0.25f);
    turner.Update(0.25f);
    EXPECT_NEAR(Angles(turner).yaw, targetYaw / 2.0f, 1e-6f);
    turner.Update(0.25f);
    turner.Update(0.25f);
    // Exact equality is intended: the last update has to land on the target yaw itself, without
    // the rounding of four added steps.
    EXPECT_EQ(Angles(turner).yaw, targetYaw);
    EXPECT_EQ(Angles(turner).pitch, 0.2f); // the pitch was not asked for
    EXPECT_TRUE(turn->HasEnded());
}

TEST(TurnBehaviour, TrackingPitchTurnsOverForPointsBehind)
{
    CActor turner, target;
    target.SetPosition(0, 3, 4); // behind: forward is -z
    CTurnInfo info;
    info.m_Kind          = CMotionInfo::KIND_TRACK;
    info.m_Time          = 1.0f;
    info.m_Flags         = CTurnInfo::FLAG_PITCH;
    CTurnBehaviour* turn = new CTurnBehaviour(info, &turner, &target);
    turner.AddBehaviour(turn);
    turner.Update(1.0f);
    // Yaw is not flagged, so pitch alone has to reach a point behind the actor. It goes over the
    // top: pi minus the elevation of 0.6435 is about 2.498 radians.
    EXPECT_NEAR(Angles(turner).pitch, X_PI - x_atan2(3.0f, 4.0f), 1e-5f);
    EXPECT_TRUE(turn->HasEnded());

    // Unknown kinds only wait for their time.
    CActor still;
    info.m_Kind          = 7;
    info.m_Flags         = CTurnInfo::FLAG_YAW;
    CTurnBehaviour* wait = new CTurnBehaviour(info, &still, &target);
    still.AddBehaviour(wait);
    still.Update(0.5f);
    EXPECT_FALSE(wait->HasEnded());
    still.Update(0.5f);
    EXPECT_TRUE(wait->HasEnded());
    EXPECT_EQ(Angles(still), ZeroRotations);
}

TEST(TurnBehaviour, AnImmediateTurnFacesThePointOnTheFlaggedAxes)
{
    CActor turner, target;
    target.SetPosition(-3, 4, 0);
    CTurnInfo info;
    info.m_Flags = CTurnInfo::FLAG_YAW | CTurnInfo::FLAG_PITCH;
    // Called directly on the settings, without a behaviour or an update. The point is 4 up and 3
    // to the side, so the yaw is 90 degrees and the pitch the arctangent of 4 / 3.
    info.Turn(turner, &target);
    EXPECT_NEAR(Angles(turner).yaw, X_PI / 2.0f, 1e-5f);
    EXPECT_NEAR(Angles(turner).pitch, x_atan2(4.0f, 3.0f), 1e-5f);
    EXPECT_TRUE(turner.IsFacing2D(target.m_Position));
}
