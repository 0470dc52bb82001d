// Channel connections, channel changes over time and machine connections,
// with expected values worked out by hand frame by frame.
#include "ActorTestSupport.h"
#include "actors/channels/ActorChannelConnections.h"
#include "actors/channels/ActorChannels.h"
#include "actors/channels/ChannelChangeBehaviour.h"
#include "actors/channels/ChannelConnection.h"
#include "actors/channels/MachineConnection.h"
#include "collision/HeldPhysicsBehaviour.h"
#include "data/PlainTextFileParser.h"
#include "support/ScopedGlobals.h"

#include <gtest/gtest.h>
#include <string>

using namespace ActorChannels;

namespace
{
constexpr float kConnectionPi = 3.14159265f;
// The engine's sine and cosine are approximations: turned positions are
// checked to within their error.

// Connection settings read from their property text.
struct Settings
{
    // Feeds each property of the text to the connection info. A property that is not accepted
    // fails the test and is named in the message.
    explicit Settings(const std::string& text)
    {
        CPlainTextFileParser parser;
        parser.Load(text.data(), int(text.size()));
        while (parser.GetNext())
            EXPECT_TRUE(info.ParseProperty(parser)) << parser.Name();
    }
    CChannelConnection::CConnectionInfo info;
};

// Runs n frames of dt seconds. Connections are worked by the source's DriveMachineParts, so the
// driven actor needs no update of its own.
void Frames(CActor& source, int n, float dt)
{
    for (int i = 0; i < n; i++)
        source.DriveMachineParts(dt);
}
} // namespace

TEST(ChannelConnection, ConstantFormulaSetsTheTargetEveryFrame)
{
    // T is the target channel, 9 being the Y angle, and F is the formula. With no action given the
    // result is set, so two frames give 3 and not 6.
    Settings s("*T = 9 *F = 3");
    CActor   source, driven;
    CChannelConnection::ConnectChannels(source, driven, &s.info);
    Frames(source, 2, 0.1f);
    EXPECT_NEAR(ChannelValue(driven, CHANNEL_ANGLE_Y), 3.0f, 1e-4f);
    EXPECT_EQ(driven.ChannelDriverCount(), 1);
    EXPECT_EQ(driven.ChannelDriver(0), &source);
}

TEST(ChannelConnection, ChangeSinceLastFrameMovesTheDrivenActorWithTheSource)
{
    // S1 names the source channel, 2 being the X position; S1K = 1 reads its change since the last
    // frame, and A = 1 adds the result to the target.
    Settings s("*T = 2 *S1 = 2 *S1K = 1 *A = 1 *F = \"S1\"");
    CActor   source, driven;
    source.SetPosition(10, 0, 0);
    driven.SetPosition(-5, 0, 0);
    CChannelConnection::ConnectChannels(source, driven, &s.info);
    // The driven actor should go to -4, -3.5 and -5.5. It is never updated, so its position stays
    // at -5 and the movement gathers the steps; only their sum shows the place reached.
    const float steps[] = {1.0f, 0.5f, -2.0f};
    float       x       = -5.0f;
    for (float step : steps)
    {
        source.SetPosition(source.m_Position.x + step, 0, 0);
        source.DriveMachineParts(0.1f);
        x += step; // adding to the position channel moves through the movement
        EXPECT_NEAR(driven.m_Movement.x + driven.m_Position.x, x, 1e-4f);
    }
}

TEST(ChannelConnection, ChangeSinceConnectingKeepsTheStartValue)
{
    // S1K = 2 reads the change since connecting, and A = 2 adds the result to the value the target
    // had at that moment. Channel 3 is the Y position.
    Settings s("*T = 3 *S1 = 2 *S1K = 2 *A = 2 *F = \"s1 * 2\"");
    CActor   source, driven;
    driven.SetPosition(0, 7, 0);
    // The source must be at 1 before connecting, since that is the value its changes are measured
    // from.
    source.SetPosition(1, 0, 0);
    CChannelConnection::ConnectChannels(source, driven, &s.info);
    // From 1 to 4 is a change of 3, doubled to 6. Back at 2 the change is 1, doubled to 2: the
    // result replaces the earlier 6 instead of adding to it.
    source.SetPosition(4, 0, 0);
    Frames(source, 1, 0.1f);
    EXPECT_NEAR(driven.m_Position.y, 7.0f + 6.0f, 1e-4f);
    source.SetPosition(2, 0, 0);
    Frames(source, 1, 0.1f);
    EXPECT_NEAR(driven.m_Position.y, 7.0f + 2.0f, 1e-4f);
}

TEST(ChannelConnection, WavesKeepTheirPhaseThroughPauses)
{
    // The wave has a period of 2 seconds and is scaled to run between -10 and 10. Waves are
    // counted while the text is parsed, before any connection exists.
    Settings s("*T = 9 *F = \"sinwave(2) * 10\"");
    EXPECT_EQ(s.info.m_WaveCount, 1);
    CActor source, driven;
    CChannelConnection::ConnectChannels(source, driven, &s.info);
    Frames(source, 1, 0.5f); // a quarter period
    EXPECT_NEAR(ChannelValue(driven, CHANNEL_ANGLE_Y), 10.0f, 5e-3f);
    CActorChannelConnections::SetChannelConnectionsPaused(true, source, nullptr, CHANNEL_ANGLE_Y);
    // These 1.5 seconds must not count. If they did, the last check would fall at 3 seconds, one
    // and a half periods, where the wave is 0 and not -10.
    Frames(source, 3, 0.5f);
    // A null actor and channel 0 put no limit on the call, so it also frees the connection paused
    // by its channel.
    CActorChannelConnections::SetChannelConnectionsPaused(false, source, nullptr, 0);
    Frames(source, 1, 1.0f); // three quarters
    EXPECT_NEAR(ChannelValue(driven, CHANNEL_ANGLE_Y), -10.0f, 5e-3f);
}

TEST(ChannelConnection, TimedConnectionsApplyTheirLastStepAndGo)
{
    // Tm is the connection's life in seconds. The formula adds 1 per frame, not per second.
    Settings s("*T = 2 *A = 1 *Tm = 1.5 *F = 1");
    CActor   source, driven;
    CChannelConnection::ConnectChannels(source, driven, &s.info);
    auto framesUntilGone = [&](float dt)
    {
        int frames = 0;
        // The limit of 200 frames ends the loop if the connection never goes away.
        while (source.ChannelConnectionCount() && frames < 200)
        {
            source.DriveMachineParts(dt);
            frames++;
        }
        return frames;
    };
    // 1.5 * 64 = 96 frames. A step of 1/64 is exact in binary, so the count does not hang on
    // rounding.
    EXPECT_EQ(framesUntilGone(1.0f / 64.0f), 96);
    EXPECT_NEAR(driven.m_Movement.x, 96.0f, 1e-3f);
    EXPECT_EQ(driven.ChannelDriverCount(), 0);
    // 1.1, 0.7 and 0.3 seconds left, then the last 0.3.
    CChannelConnection::ConnectChannels(source, driven, &s.info);
    EXPECT_EQ(framesUntilGone(0.4f), 4);
}

TEST(ChannelConnection, CancellingAndRemovingKeepDriverListsTrue)
{
    Settings s9("*T = 9 *F = 1"), s2("*T = 2 *F = 1");
    CActor   source, a, b;
    CChannelConnection::ConnectChannels(source, a, &s9.info);
    CChannelConnection::ConnectChannels(source, a, &s2.info);
    CChannelConnection::ConnectChannels(source, b, &s9.info);
    // Two connections from the same source make one entry in the driver list, which must last
    // until the later of them is gone.
    EXPECT_EQ(a.ChannelDriverCount(), 1);
    source.RemoveChannelConnection(0);
    EXPECT_EQ(a.ChannelDriverCount(), 1); // the second still drives it
    EXPECT_TRUE(source.HasChannelConnectionThatDrives(&a));
    // No actor and no channel are given, so the connections to both a and b go, and each loses its
    // driver entry.
    CActorChannelConnections::CancelChannelConnections(source, nullptr, 0);
    EXPECT_EQ(source.ChannelConnectionCount(), 0);
    EXPECT_EQ(a.ChannelDriverCount(), 0);
    EXPECT_EQ(b.ChannelDriverCount(), 0);

    // A driven actor that goes away takes its connection with it.
    CActor* gone = new CActor;
    CChannelConnection::ConnectChannels(source, *gone, &s9.info);
    delete gone;
    // The count is read after a frame has run, with the driven actor already destroyed, so this
    // drive must not touch it.
    Frames(source, 1, 0.1f);
    EXPECT_EQ(source.ChannelConnectionCount(), 0);
}

TEST(ChannelConnection, BadFormulasWarnAndStillRun)
{
    // The capture has to exist before the settings, because the warnings are printed while they
    // are parsed.
    PrintCapture capture;
    Settings     bad("*T = 9 *F = \"S3 + 1\"");
    // The name begins with that of a known function but must not be taken for it.
    Settings     prefix("*T = 9 *F = \"sinwavex(1)\"");
    EXPECT_EQ(capture.Count("Channel connect: Cannot compile calculation: S3 + 1"), 1);
    EXPECT_EQ(capture.Count("Channel connect: Cannot compile calculation: sinwavex(1)"), 1);
    CActor source, driven;
    // A formula that did not compile can still be connected and driven, and the angle is 0
    // afterwards.
    CChannelConnection::ConnectChannels(source, driven, &bad.info);
    Frames(source, 1, 0.1f);
    EXPECT_EQ(ChannelValue(driven, CHANNEL_ANGLE_Y), 0.0f);
}

TEST(ChannelChange, SetTurnsTheShortWayAroundAngles)
{
    CActor a;
    // From 170 to -170 is 340 degrees one way and 20 the other. Taking the 20, the halfway point
    // is 180, which may be reported with either sign.
    SetChannel(a, CHANNEL_ANGLE_Y, 170.0f);
    auto* change = new CChannelChangeBehaviour(CHANNEL_ANGLE_Y, -170.0f, 1.0f, CChannelChangeBehaviour::APPLY_SET,
                                               CChannelChangeBehaviour::CURVE_LINEAR, 0.0f);
    a.AddBehaviour(change);
    change->Start(a);
    change->Update(a, 0.5f);
    EXPECT_NEAR(std::abs(ChannelValue(a, CHANNEL_ANGLE_Y)), 180.0f, 1e-2f);
    change->Update(a, 0.5f);
    EXPECT_NEAR(ChannelValue(a, CHANNEL_ANGLE_Y), -170.0f, 1e-3f);
    EXPECT_TRUE(change->HasEnded());
}

TEST(ChannelChange, AddSumsToTheTargetWhateverElseWrites)
{
    CActor a;
    auto*  change = new CChannelChangeBehaviour(CHANNEL_INTEREST, 10.0f, 2.0f, CChannelChangeBehaviour::APPLY_ADD,
                                                CChannelChangeBehaviour::CURVE_EASE_IN, 0.0f);
    a.AddBehaviour(change);
    change->Start(a);
    change->Update(a, 1.0f); // ease in: a quarter of the total
    EXPECT_NEAR(ChannelValue(a, CHANNEL_INTEREST), 2.5f, 1e-4f);
    // The change adds only the difference between steps: 2.5 is already in, so the remaining 7.5
    // lands on top of the 100 written in between, giving 107.5.
    SetChannel(a, CHANNEL_INTEREST, 100.0f);
    change->Update(a, 1.0f);
    EXPECT_NEAR(ChannelValue(a, CHANNEL_INTEREST), 107.5f, 1e-4f);
}

TEST(ChannelChange, MultiplyAppliesEveryUpdate)
{
    CActor a;
    SetChannel(a, CHANNEL_INTEREST, 1024.0f);
    // The factor is applied whole at every update, whatever the curve: 1024 halved ten times is 1.
    // The result therefore depends on the number of updates, not just on the duration.
    auto* change = new CChannelChangeBehaviour(CHANNEL_INTEREST, 0.5f, 1.0f, CChannelChangeBehaviour::APPLY_MULTIPLY,
                                               CChannelChangeBehaviour::CURVE_SMOOTH, 0.0f);
    a.AddBehaviour(change);
    change->Start(a);
    int updates = 0;
    while (!change->HasEnded())
    {
        change->Update(a, 0.1f);
        updates++;
    }
    EXPECT_EQ(updates, 10);
    EXPECT_NEAR(ChannelValue(a, CHANNEL_INTEREST), 1.0f, 1e-4f);
}

TEST(ChannelChange, OscillatingCurveStartsRisesSwingsAndEndsAtOne)
{
    EXPECT_EQ(OscillatingReducingSine(0.0f, 10.0f, 1.0f), 0.0f);
    EXPECT_NEAR(OscillatingReducingSine(1.0f, 10.0f, 1.0f), 1.0f, 1e-5f);
    // The starting values lie outside the expected swing, so the first samples replace them.
    // Sampling begins at 1.1, after the rise, so that the climb from 0 is not taken for the lowest
    // swing.
    float highest = 0.0f, lowest = 2.0f;
    for (float t = 1.1f; t < 10.0f; t += 0.05f)
    {
        float v = OscillatingReducingSine(t, 10.0f, 1.0f);
        highest = std::max(highest, v);
        lowest  = std::min(lowest, v);
    }
    EXPECT_GT(highest, 1.1f);
    EXPECT_LT(lowest, 0.9f);
    EXPECT_NEAR(OscillatingReducingSine(9.99f, 10.0f, 1.0f), 1.0f, 1e-2f);
    EXPECT_EQ(OscillatingReducingSine(10.0f, 10.0f, 1.0f), 1.0f);
}

TEST(ChannelChange, CancelPauseAndTheLocalChannelWarning)
{
    PrintCapture capture;
    CActor       a;
    a.SetDebugName("lift");
    // Setting a local channel is what brings the warning when the change starts; the second change
    // adds to another channel and gives none.
    auto* first  = new CChannelChangeBehaviour(CHANNEL_LOCAL_MOVE_Y, 1.0f, 1.0f, CChannelChangeBehaviour::APPLY_SET,
                                               CChannelChangeBehaviour::CURVE_LINEAR, 0.0f);
    auto* second = new CChannelChangeBehaviour(CHANNEL_INTEREST, 1.0f, 1.0f, CChannelChangeBehaviour::APPLY_ADD,
                                               CChannelChangeBehaviour::CURVE_LINEAR, 0.0f);
    a.AddBehaviour(first);
    a.AddBehaviour(second);
    first->Start(a);
    second->Start(a);
    EXPECT_EQ(capture.Count("channel change on local channel must use action Add or results will be unpredictable "
                            "on actor ''lift''"),
              1);
    // Only the change on the named channel stands still, so after the next update the first has
    // run 0.5 seconds and the second none.
    CChannelChangeBehaviour::SetChannelChangesPaused(true, a, CHANNEL_INTEREST);
    a.Update(0.5f);
    EXPECT_EQ(second->m_Elapsed, 0.0f);
    EXPECT_EQ(first->m_Elapsed, 0.5f);
    CChannelChangeBehaviour::SetChannelChangesPaused(false, a, 0);
    a.Update(0.25f);
    EXPECT_EQ(second->m_Elapsed, 0.25f);
    // Neither change has used up its one second, 0.75 and 0.25 having passed, so both can only
    // have ended through the cancel.
    CChannelChangeBehaviour::CancelChannelChanges(a, 0);
    EXPECT_TRUE(first->HasEnded());
    EXPECT_TRUE(second->HasEnded());
}

TEST(MachineConnection, WeldKeepsPlaceAndRotationInTheDriversFrame)
{
    CActor driver, driven;
    driver.SetPosition(1, 0, 0);
    driven.SetPosition(3, 0, 0);
    // The two -1 arguments name no hot points, so the weld keeps the offset between the origins,
    // here (2, 0, 0).
    CMachineConnection::ConnectMachineParts(driver, driven, -1, -1, CMachineConnection::WELD);
    CMachineConnection::ConnectMachineParts(driver, driven, -1, -1, CMachineConnection::WELD); // ignored
    EXPECT_EQ(driver.DrivenMachinePartCount(), 1);
    EXPECT_EQ(driven.DrivingMachinePart(), &driver);
    // Counts the entries in the list, because a mere search would not show a second held-physics
    // behaviour added by the repeated connection.
    int held = 0;
    for (CActorBehaviour* b = driven.m_Behaviours[0]; b; b = b->Next())
        held += b->Id() == CActorHeldPhysicsBehaviour::m_Id;
    EXPECT_EQ(held, 1);

    // A quarter turn of the driver about Y takes +X to -Z.
    for (int frame = 1; frame <= 2; frame++)
    {
        driver.SetRotations(0, frame * kConnectionPi / 2, 0);
        driver.SetPosition(1, float(frame), 0);
        driver.DriveMachineParts(0.1f);
    }
    // Half a turn: the offset (2, 0, 0) now points along -X.
    EXPECT_NEAR(driven.m_Position.x, -1.0f, 2e-3f);
    EXPECT_NEAR(driven.m_Position.y, 2.0f, 2e-3f);
    EXPECT_NEAR(driven.m_Position.z, 0.0f, 2e-3f);
    // Forward is -Z, so half a turn about Y leaves it pointing along +Z.
    vector3 forward = driven.ForwardInWorld();
    EXPECT_NEAR(forward.z, 1.0f, 1e-2f);
}

TEST(MachineConnection, SlideDragsButNeverTurns)
{
    CActor driver, driven;
    driven.SetPosition(0, 0, -2);
    CMachineConnection::ConnectMachineParts(driver, driven, -1, -1, CMachineConnection::SLIDE);
    driver.SetRotations(0, kConnectionPi / 2, 0);
    driver.SetPosition(5, 0, 0);
    driver.DriveMachineParts(0.1f);
    // (0, 0, -2) turned a quarter about Y is (-2, 0, 0).
    EXPECT_NEAR(driven.m_Position.x, 3.0f, 2e-3f);
    EXPECT_NEAR(driven.m_Position.z, 0.0f, 2e-3f);
    EXPECT_EQ(driven.m_Rotation.m_UsesQuaternion, 0u);
    EXPECT_EQ(driven.m_Rotation.m_Angles, radian3(0, 0, 0));

    // A driven part that goes away is dropped by the next drive.
    CActor* part = new CActor;
    CMachineConnection::ConnectMachineParts(driver, *part, -1, -1, CMachineConnection::WELD);
    delete part;
    driver.DriveMachineParts(0.1f);
    EXPECT_EQ(driver.DrivenMachinePartCount(), 1);
    EXPECT_TRUE(driver.RemoveDrivenMachinePart(&driven));
    EXPECT_EQ(driver.DrivenMachinePartCount(), 0);
}

namespace
{
// Hot points of the linkage actors as offsets in their own frames.
struct HotPoints
{
    // The table is static because Source is a static function with no object to read it from.
    static inline std::vector<std::pair<const CActor*, vector3>> s_Points;
    // The index counts only the entries of the given actor, in table order, so an actor's points
    // must be listed in the order the connections number them. An index of -1 or one past the last
    // matches nothing and returns false.
    static bool Source(const CActor& actor, signed char index, matrix4& world, int& bone)
    {
        for (size_t i = 0, n = 0; i < s_Points.size(); i++)
            if (s_Points[i].first == &actor && int(n++) == index)
            {
                // The point takes the actor's rotation; only the translation is replaced by its
                // own place.
                world = actor.ObjectToWorld();
                world.SetTranslation(actor.WorldPosition(s_Points[i].second));
                bone = -1;
                return true;
            }
        return false;
    }
    HotPoints() { CMachineConnection::m_HotPointSource = Source; }
    // Uninstalls the source and empties the table, so that no later test finds points of actors
    // that are gone.
    ~HotPoints()
    {
        CMachineConnection::m_HotPointSource = nullptr;
        s_Points.clear();
    }
};
} // namespace

TEST(MachineConnection, WeldsByHotPointPutTheHotPointsTogether)
{
    HotPoints points;
    CActor    driver, byDriverPoint, byOwnPoint;
    driver.SetPosition(5, 0, 0);
    // The driver's hot point 0 sits 2 up; the second actor's hot point 0
    // sits 1 along its own X.
    HotPoints::s_Points = {{&driver, vector3(0, 2, 0)}, {&byOwnPoint, vector3(1, 0, 0)}};
    // The arguments are the driver's hot point, then the part's; -1 leaves that side without one.
    CMachineConnection::ConnectMachineParts(driver, byDriverPoint, 0, -1, CMachineConnection::WELD);
    CMachineConnection::ConnectMachineParts(driver, byOwnPoint, -1, 0, CMachineConnection::WELD);
    driver.SetRotations(0, 0, kConnectionPi / 2);
    driver.SetPosition(6, 1, 0);
    driver.DriveMachineParts(0.1f);

    // Only the driver names a point: the part sits on it, turned as the driver.
    vector3 point = driver.WorldPosition(vector3(0, 2, 0));
    EXPECT_NEAR((byDriverPoint.m_Position - point).Length(), 0.0f, 1e-3f);
    EXPECT_NEAR((byDriverPoint.UpwardInWorld() - driver.UpwardInWorld()).Length(), 0.0f, 1e-2f);
    // Only the part names one: its point lands on the driver's origin, and
    // it takes the driver's angles.
    EXPECT_EQ(byOwnPoint.m_Rotation.m_Angles, radian3(0, 0, kConnectionPi / 2));
    EXPECT_NEAR((byOwnPoint.WorldPosition(vector3(1, 0, 0)) - vector3(6, 1, 0)).Length(), 0.0f, 1e-3f);
}

TEST(ChannelConnection, FormulasShareTheLevelsMemories)
{
    // The lambda captures nothing, which it can do only because the state is static.
    static CLevelChannelState state;
    ScopedLevelStateSource    installed([](const CLevel*) { return &state; });
    Settings                  s("*T = 78 *F = \"m1 * 2 + m10\"");
    CActor                    source, driven;
    // The state's address only marks the actor as having a level; the installed source ignores the
    // pointer it is given.
    driven.m_pLevel = reinterpret_cast<CLevel*>(&state);
    SetChannel(driven, CHANNEL_CALCULATOR_MEMORY_1, 3.0f);
    SetChannel(driven, CHANNEL_CALCULATOR_MEMORY_10, 0.5f);
    CChannelConnection::ConnectChannels(source, driven, &s.info);
    Frames(source, 1, 0.1f);
    // 3 * 2 + 0.5 = 6.5. Here m10 has to be read as memory 10 and not as memory 1 followed by a 0.
    EXPECT_EQ(ChannelValue(driven, CHANNEL_INTEREST), 6.5f);
}

TEST(MachineConnection, WheelRodWheelTurnsTheSecondWheelToKeepTheRodLength)
{
    HotPoints points;
    CActor    w1, rod, w2;
    w1.SetPosition(0, 0, 0);
    w2.SetPosition(4, 0, 0);
    // Crank pin 1 from the first wheel's centre, pin 1 from the second's,
    // both along +X; the rod runs from one to the other, length 4.
    HotPoints::s_Points = {
        {&w1, vector3(1, 0, 0)}, {&w2, vector3(1, 0, 0)}, {&rod, vector3(0, 0, 0)}, {&rod, vector3(0, 0, -4)}};
    rod.SetPosition(1, 0, 0);
    rod.SetRotations(0, kConnectionPi / 2, 0); // the rod's forward (-Z) along +X
    // The rod's point 0 rides on the first wheel's pin. The rod in turn drives the second wheel
    // from its point 1, so each link names the next as its driven part.
    CMachineConnection::ConnectMachineParts(w1, rod, 0, 0, CMachineConnection::ROD_END_ON_WHEEL);
    CMachineConnection::ConnectMachineParts(rod, w2, 1, 0, CMachineConnection::WHEEL_TO_ROD_TO_WHEEL);

    // The first wheel turns the crank pin a quarter about Y, to (0, 0, -1).
    w1.SetRotations(0, kConnectionPi / 2, 0);
    // The first wheel's drive carries the rod along; the rod's own drive then turns the second
    // wheel.
    w1.DriveMachineParts(0.1f);
    rod.DriveMachineParts(0.1f);
    EXPECT_NEAR(rod.m_Position.x, 0.0f, 2e-3f);
    EXPECT_NEAR(rod.m_Position.z, -1.0f, 2e-3f);
    // Centres 4 apart with a rod of 4: the aligned rule puts the pin 4 on
    // from the crank pin along the centre line, at (4, 0, -1).
    vector3 pin = w2.WorldPosition(vector3(1, 0, 0));
    EXPECT_NEAR(pin.x, 4.0f, 1e-2f);
    EXPECT_NEAR(pin.z, -1.0f, 1e-2f);
    // The rod now points from the crank pin at the new pin.
    vector3 along = rod.WorldPosition(vector3(0, 0, -4));
    EXPECT_NEAR(along.x, 4.0f, 1e-2f);
    EXPECT_NEAR(along.z, -1.0f, 1e-2f);
}

TEST(MachineConnection, WheelRodPistonMovesThePistonAlongItsAxis)
{
    HotPoints points;
    CActor    w1, rod, piston;
    piston.SetPosition(0, 5, 0);
    // Crank pin 1 out along +X; the rod from it up to the piston pin at the
    // piston's origin: length sqrt(1 + 25).
    HotPoints::s_Points = {
        {&w1, vector3(1, 0, 0)}, {&piston, vector3(0, 0, 0)}, {&rod, vector3(0, 0, 0)}, {&rod, vector3(-1, 5, 0)}};
    // With the rod here its far point lies at (1, 0, 0) + (-1, 5, 0) = (0, 5, 0), exactly on the
    // piston's origin.
    rod.SetPosition(1, 0, 0);
    CMachineConnection::ConnectMachineParts(w1, rod, 0, 0, CMachineConnection::ROD_END_ON_WHEEL);
    CMachineConnection::ConnectMachineParts(rod, piston, 1, 0, CMachineConnection::WHEEL_TO_ROD_TO_PISTON);

    // A quarter turn about Z takes the crank pin to (0, 1, 0) or (0, -1, 0).
    w1.SetRotations(0, 0, kConnectionPi / 2);
    // Only the rod is driven, so its connection has to take the new crank pin from the first wheel
    // by itself.
    rod.DriveMachineParts(0.1f);
    vector3 crank = w1.WorldPosition(vector3(1, 0, 0));
    // The crank pin is now on the piston's axis, so the whole rod length, about 5.1, stands above
    // it.
    EXPECT_NEAR(piston.m_Position.y, crank.y + x_sqrt(26.0f), 1e-2f);
    EXPECT_NEAR(piston.m_Position.x, 0.0f, 2e-3f);
}

TEST(MachineConnection, BrokenLinkagesWarnOnceAndZeroLengthsAreSkipped)
{
    PrintCapture capture;
    // The flag is shared by all connections and would silence the warning if an earlier test had
    // set it.
    CMachineConnection::m_WheelWarningGiven = false;
    CActor rod, w2;
    // No wheel drives this rod and no hot points are named, so the linkage is incomplete. Two
    // drives must still give a single warning.
    CMachineConnection::ConnectMachineParts(rod, w2, -1, -1, CMachineConnection::WHEEL_TO_ROD_TO_WHEEL);
    rod.DriveMachineParts(0.1f);
    rod.DriveMachineParts(0.1f);
    EXPECT_EQ(capture.Count("Wheel->rod->wheel connection is not set up correctly"), 1);

    // Every hot point at the wheels' centres: no lengths to divide by.
    HotPoints points;
    CActor    w1, r, w;
    HotPoints::s_Points = {
        {&w1, vector3(0, 0, 0)}, {&w, vector3(0, 0, 0)}, {&r, vector3(0, 0, 0)}, {&r, vector3(0, 0, 0)}};
    CMachineConnection::ConnectMachineParts(w1, r, 0, 0, CMachineConnection::ROD_END_ON_WHEEL);
    CMachineConnection::ConnectMachineParts(r, w, 1, 0, CMachineConnection::WHEEL_TO_ROD_TO_WHEEL);
    r.DriveMachineParts(0.1f);
    // The wheel's rotation was never written, so the zero-length linkage was passed over instead
    // of yielding a turn.
    EXPECT_EQ(w.m_Rotation.m_UsesQuaternion, 0u);
}
