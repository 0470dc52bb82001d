// Recorded performances: playback with its start delay, walk to the first
// sample, obstacles and end actions; recording from a controller; saving.
#include "game/cinema/Performance.h"

#include "actors/ActorMode.h"
#include "actors/ActorTimers.h"
#include "collision/BasicPhysics.h"
#include "collision/CollisionGeometry.h"
#include "collision/parts/BoxCollisionPart.h"
#include "collision/physics/GroundStepper.h"
#include "data/CompiledTextFileParser.h"
#include "data/TextFile.h"
#include "debug/DebugMessages.h"
#include "debug/DebugSettings.h"
#include "engine/input/InputManager.h"
#include "game/GameFixture.h"
#include "game/cinema/PerformanceGroup.h"
#include "lib/PerfWriter.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace
{
// The mode keeps its default and y, pitch and roll are zero, so records built from these differ
// only in x, z and yaw.
CPerformanceSnapShot At(float x, float z = 0.0f, float yaw = 0.0f)
{
    CPerformanceSnapShot s;
    s.m_Position  = vector3(x, 0.0f, z);
    s.m_Rotations = radian3(0.0f, yaw, 0.0f);
    return s;
}

// Fixture for one level with a single performer called "Runner". Tests lay down a stream with
// Walk, start playback themselves and step it with Run, so every expected position follows from 2
// m/s at a rate of 1.
class PerformanceTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        m_Game->m_FrameTime = 1.0f / 60.0f;
        // These depths are static members of CActor and outlive a test, so they are put back to
        // zero before any actor is moved.
        CActor::m_MoveDepth = CActor::m_TurnDepth = CActor::m_ScaleDepth = 0;
        // List 4, blocked by list 1. The walls go on list 1, so they stop the runner, while the
        // runner's own list is not in its mask.
        m_Runner                                                         = Add(vector3(0, 0, 0), 4, 1, 0.4f);
        m_Runner->SetRunTimeName("Runner");
    }
    void TearDown() override
    {
        // The level is emptied while the game set up by the base fixture still exists; the base
        // tears that down afterwards.
        m_Level.Reset();
        GameTest::TearDown();
    }

    // A colliding actor of the level: its lists, the lists that block it,
    // and a sphere or a box.
    CActor* Add(const vector3& p, u32 lists, u32 solid, float radius, const vector3* half = nullptr)
    {
        CActor* a = new CActor;
        m_Level.AddActor(a, nullptr);
        a->m_TypeFlags          = s32(lists);
        a->m_SolidMask          = solid;
        a->m_pCollisionGeometry = new CCollisionGeometry;
        if (half)
        {
            CBoxCollisionPart* box = new CBoxCollisionPart(*half);
            box->SetRadius();
            a->m_pCollisionGeometry->AddPart(box, *a);
        }
        else
            a->m_pCollisionGeometry->AddSpherePart(radius, *a);
        // The bounding sphere is marked stale before it is set again, because the part just added
        // changed what it has to enclose. The position comes last, once the actor has its full
        // collision setup.
        a->m_pCollisionGeometry->m_SphereIsCurrent = 0;
        a->m_pCollisionGeometry->SetSphere(a);
        a->m_PublicSettings |= CActor::PUBLIC_COLLIDES;
        a->RefreshWorldSphere();
        a->SetPosition(p);
        return a;
    }
    void AddWallAt(float x)
    {
        // The wall is one metre thick, so its near face is at x - 0.5. Its mask is 0: it blocks
        // others and is blocked by nothing.
        const vector3 half(0.5f, 5.0f, 5.0f);
        Add(vector3(x, 0, 0), 1, 0, 0.0f, &half);
    }

    // Synchronisations one "Sample" apart walking +x one metre each.
    static void Walk(CPerformance& p, int metres)
    {
        p.m_Sample = 0.5f;
        for (int x = 0; x <= metres; ++x)
            p.m_Stream.AddSynchronization(At(float(x)), nullptr);
    }
    // Runs for SECONDS in steps of 1/8 s; the number of updates that returned 1.
    static int Run(CPerformance& p, float seconds)
    {
        int ended = 0;
        // The half guards the cast against a product just below a whole number: 0.75 s gives 6.5,
        // cut to 6 updates. A step of 1/8 is exact in binary, so the playback times add up without
        // drift.
        for (int i = 0; i < int(seconds * 8.0f + 0.5f); ++i)
            ended += p.Update(0.125f);
        return ended;
    }

    CLevel  m_Level;
    CActor* m_Runner = nullptr;
};
} // namespace

TEST_F(PerformanceTest, TheStartWaitsInPlaybackTimeThenTheSamplesPlayAtTheirInterval)
{
    struct Case
    {
        float start, rate, runFor, x;
    };
    // The delay is taken off playback time, not real time. With start 2 and rate 2, 1.5 s of
    // updates make 3 s of playback; 1 s is left after the delay, which is 2 m.
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f, 2.0f},                            // 1 m per half second
        {0.0f, 1.0f, 0.75f, 1.5f},                           // between samples it blends
        {2.0f, 1.0f, 2.0f, 0.0f},                            // still waiting
        {2.0f, 1.0f, 3.0f, 2.0f},  {2.0f, 2.0f, 1.0f, 0.0f}, // 2 s of playback time at twice the rate
        {2.0f, 2.0f, 1.5f, 2.0f},
    };
    for (const Case& c : cases)
    {
        CPerformance p("Runner");
        Walk(p, 4);
        p.m_Start = c.start;
        p.m_Rate  = c.rate;
        // Somewhere off the path, so that the next check can only pass if StartPlaying itself
        // moved the runner.
        m_Runner->SetPosition(7, 0, 7);
        ASSERT_TRUE(p.StartPlaying(m_Level));
        EXPECT_EQ(m_Runner->m_Position, vector3(0, 0, 0)); // BeginWith 0: on the first sample at once
        // No case gets to the end: the longest plays 1 s of a 2 s walk, so no update may return 1.
        EXPECT_EQ(Run(p, c.runFor), 0);
        EXPECT_NEAR(m_Runner->m_Position.x, c.x, 1e-4f) << c.start << " " << c.rate << " " << c.runFor;
    }
}

TEST_F(PerformanceTest, TheEndReportsOnceAndHandsTheSettingsBackUnlessItLoops)
{
    CPerformance p("Runner");
    Walk(p, 2);
    ASSERT_TRUE(p.StartPlaying(m_Level));
    // Two metres take exactly 1 s. Reaching the last record is not yet the end; the update after
    // it finds nothing more to play and returns 1.
    EXPECT_EQ(Run(p, 1.0f), 0);
    EXPECT_EQ(m_Runner->m_Position, vector3(2, 0, 0));
    EXPECT_EQ(p.Update(0.125f), 1);
    EXPECT_EQ(p.m_Playing, 0);
    EXPECT_EQ(p.Performer(), nullptr);
    EXPECT_EQ(m_Runner->m_PublicSettings & CActor::PUBLIC_NEVER_UPDATES, 0u);

    // EndWith 1 plays again from the start for ever.
    CPerformance loop("Runner");
    Walk(loop, 2);
    loop.m_EndWith = 1;
    ASSERT_TRUE(loop.StartPlaying(m_Level));
    float furthest = 0.0f, nearest = 9.0f;
    // Ten seconds of a one-second walk. The first update already leaves the runner at 0.25 m, so a
    // nearest of 0 is only seen if playback went back to the first record.
    for (int i = 0; i < 80; ++i)
    {
        EXPECT_EQ(loop.Update(0.125f), 0);
        furthest = std::max(furthest, m_Runner->m_Position.x);
        nearest  = std::min(nearest, m_Runner->m_Position.x);
    }
    EXPECT_EQ(loop.m_Playing, 1);
    EXPECT_EQ(furthest, 2.0f);
    EXPECT_EQ(nearest, 0.0f);
}

TEST_F(PerformanceTest, ObstaclesHoldThePerformerBackAsTheAbortActionSays)
{
    struct Case
    {
        int  abortWith;
        bool through;   // reaches the far end
        bool restarted; // seen back at the first sample after being held
        int  ended;
    };
    // The walk takes 3 s and each case runs for 8 s, which leaves time to finish it, or to be held
    // for the one second of "Fall" and start over.
    const Case cases[] = {
        {1, true, false, 1},  // walks through the wall
        {0, false, false, 0}, // waits at it
        {2, false, true, 0},  // restarts after "Fall" seconds of being held
    };
    AddWallAt(3.5f); // its face at 3: the runner's sphere stops before 2.6
    for (const Case& c : cases)
    {
        CPerformance p("Runner");
        Walk(p, 6);
        p.m_AbortWith = c.abortWith;
        p.m_Fall      = 1.0f;
        ASSERT_TRUE(p.StartPlaying(m_Level));
        float furthest  = 0.0f;
        bool  restarted = false;
        int   ended     = 0;
        for (int i = 0; i < 8 * 8; ++i)
        {
            // The performer is released at the end, and Update returns 1 whenever there is none.
            // Without this test the case that walks through would count an end for every remaining
            // update.
            if (p.Performer()) // with none, every update says so
                ended += p.Update(0.125f);
            const float x = m_Runner->m_Position.x;
            // Being at 0 counts only after the runner has been beyond 2 m, otherwise the start of
            // the walk would pass for a restart.
            restarted |= furthest > 2.0f && x == 0.0f;
            furthest = std::max(furthest, x);
        }
        EXPECT_EQ(furthest >= 6.0f, c.through) << c.abortWith << " " << furthest;
        EXPECT_EQ(restarted, c.restarted) << c.abortWith;
        EXPECT_EQ(ended, c.ended) << c.abortWith;
        if (!c.through)
        {
            EXPECT_LT(furthest, 2.61f) << c.abortWith;
        }
        // The held and the restarting cases are still playing here. Stopping gives the shared
        // runner its settings back before the next case saves them again.
        p.StopPlaying();
        m_Runner->SetPosition(0, 0, 0);
    }
}

TEST_F(PerformanceTest, BeginWithOneWalksToTheFirstSampleAndTurnsToItsYaw)
{
    CPerformance p("Runner");
    p.m_BeginWith = 1;
    p.m_Sample    = 0.5f;
    // Both records have a yaw of 1, so the turn measured below belongs to the approach and not to
    // the samples.
    p.m_Stream.AddSynchronization(At(0, 0, 1.0f), nullptr);
    p.m_Stream.AddSynchronization(At(1, 0, 1.0f), nullptr);
    m_Runner->SetPosition(0, 0, -10);
    ASSERT_TRUE(p.StartPlaying(m_Level));
    EXPECT_EQ(m_Runner->m_Position, vector3(0, 0, -10));
    Run(p, 0.5f);
    EXPECT_NEAR(m_Runner->m_Position.z, -5.0f, 1e-4f); // 10 m/s

    radian3 r;
    m_Runner->GetRotations(&r);
    float lastYaw = r.yaw, biggestTurn = 0.0f;
    int   steps = 0;
    // The flags are tested before each update, so the loop stops on the update that completes the
    // approach, before the second record can move the runner on. Forty updates, 5 s, bound the
    // loop if it never arrives.
    while (!(p.m_InPlace && p.m_Facing) && steps++ < 40)
    {
        p.Update(0.125f);
        m_Runner->GetRotations(&r);
        // Compared as the shortest difference, so a yaw that wraps at the half turn is not taken
        // for a turn of nearly 2 pi.
        biggestTurn = std::max(biggestTurn, std::fabs(x_MinAngleDiff(r.yaw, lastYaw)));
        lastYaw     = r.yaw;
    }
    ASSERT_TRUE(p.m_InPlace && p.m_Facing);
    EXPECT_EQ(m_Runner->m_Position, vector3(0, 0, 0));
    EXPECT_NEAR(r.yaw, 1.0f, 0.017453292f);
    // One turn a second allows 6.283 * 0.125 = 0.785 rad an update. The lower bound of 0.5 shows
    // that the runner does turn at a good part of that speed.
    EXPECT_LE(biggestTurn, 6.2831853f * 0.125f + 1e-4f); // one turn a second at most
    EXPECT_GT(biggestTurn, 0.5f);
}

TEST_F(PerformanceTest, AStreamWithoutRecordsEndsWithoutMovingThePerformer)
{
    CPerformance p("Runner");
    p.m_BeginWith = 1;
    m_Runner->SetPosition(5, 0, 5);
    // Starting succeeds although there is no first sample to walk to; it is the first update that
    // reports the end.
    ASSERT_TRUE(p.StartPlaying(m_Level));
    EXPECT_EQ(p.Update(0.125f), 1);
    EXPECT_EQ(m_Runner->m_Position, vector3(5, 0, 5));

    CPerformance nobody("Nobody");
    EXPECT_FALSE(nobody.StartPlaying(m_Level));
    EXPECT_TRUE(PrintedSomething("Unable to find actor matching performance 'Nobody'"));
    EXPECT_EQ(nobody.Update(0.125f), 1); // no performer
}

TEST_F(PerformanceTest, ThePerformersSettingsAreSavedChangedAndRestored)
{
    // Two bits, of which playback keeps only 0x1. Getting 0x3 back therefore proves that the old
    // mask was saved.
    m_Runner->m_SolidMask = 0x3;
    m_Runner->SetGravityEffect(2.0f);
    m_Runner->SetModeIsManaged(0);
    CGroundStepper::AddStepper(*m_Runner);
    // Held before playback starts, to check at the end that stopping does not release a hold that
    // playback did not place.
    m_Runner->Hold(-1.0f);

    CPerformance p("Runner");
    Walk(p, 1);
    ASSERT_TRUE(p.StartPlaying(m_Level));
    EXPECT_EQ(m_Runner->m_pMode->m_Updated, 0);
    EXPECT_NE(m_Runner->m_PublicSettings & CActor::PUBLIC_NEVER_UPDATES, 0u);
    EXPECT_EQ(m_Runner->m_pPhysics->m_GravityEffect, 0.0f);
    EXPECT_EQ(m_Runner->m_SolidMask, 0x1u);
    EXPECT_EQ(CGroundStepper::Find(*m_Runner)->m_Stepping, 0);

    p.StopPlaying();
    EXPECT_EQ(m_Runner->m_pMode->m_Updated, 1);
    EXPECT_EQ(m_Runner->m_pMode->m_Managed, 0);
    EXPECT_EQ(m_Runner->m_PublicSettings & CActor::PUBLIC_NEVER_UPDATES, 0u);
    EXPECT_EQ(m_Runner->m_pPhysics->m_GravityEffect, 2.0f);
    EXPECT_EQ(m_Runner->m_SolidMask, 0x3u);
    EXPECT_EQ(CGroundStepper::Find(*m_Runner)->m_Stepping, 1);
    EXPECT_NE(m_Runner->m_PublicSettings & CActor::PUBLIC_HELD, 0u);
}

TEST_F(PerformanceTest, RecordingWaitsForTheButtonThenSamplesAndSynchronises)
{
    CPerformanceGroup group("g");
    // The group's clock becomes the performance's "Start" when the button starts the recording, so
    // the recording later plays at the same point of the group.
    group.m_Time = 4.0f;
    CPerformance p("Runner");
    p.m_Sample = 0.25f;
    p.SetRecordStartCondition("Press L1", CJoystick(), CPlatformJoystick::BUTTON_L1, &group);
    p.StartRecording(m_Runner);
    Run(p, 0.5f);
    EXPECT_EQ(p.Size(), 0);
    {
        // The button is down for this one update only. It starts the recording and need not stay
        // pressed, as the updates below show.
        ScopedGlobal<u32> pressed(CInputManager::m_joystick[0].m_buttonsDown, CPlatformJoystick::BUTTON_L1);
        p.Update(0.125f);
    }
    // Two mask bytes, six floats and the mode: 2 + 24 + 1 = 27. The half second spent waiting
    // wrote nothing.
    ASSERT_EQ(p.Size(), 27); // a full synchronisation
    EXPECT_EQ(u8(p.m_Stream.Data()[0]), 0x7F);
    EXPECT_EQ(p.m_Start, 4.0f);

    for (int i = 1; i <= 24; ++i) // three seconds
    {
        m_Runner->SetPosition(0.05f * float(i), 0, 0);
        p.Update(0.125f);
    }
    p.StopRecording();
    EXPECT_EQ(p.m_Recording, 0);
    EXPECT_EQ(p.Performer(), nullptr);

    // A record every quarter second, full ones every 1.5 s and at the end.
    std::string          ops;
    CPerformanceStream&  s = p.m_Stream;
    CPerformanceSnapShot state;
    s.SetIndex(0);
    // Samples hold changes from the state before, so the records must be read in order into the
    // same state and with the step sizes they were written with. The top two bits of a record's
    // first byte tell its kind.
    while (s.CanRead(1))
    {
        ops += (u8(s.Data()[size_t(s.Index())]) & 0xC0) == PerformanceStreamOp::SYNCHRONIZATION ? 'Y' : 'S';
        ASSERT_TRUE(s.GetSnapShot(state, p.m_Meters, p.m_Degrees));
    }
    // One full record at the button, then twelve at quarter seconds with every sixth full, and one
    // more from StopRecording. The last two are both full, which is why the final x matches to
    // 1e-6.
    EXPECT_EQ(ops, "YSSSSSYSSSSSYY");
    EXPECT_NEAR(state.m_Position.x, 1.2f, 1e-6f);
    EXPECT_NEAR(p.m_Length, 3.0f, 1e-6f);
}

TEST_F(PerformanceTest, SaveWritesTheTokensInOrderAndCompilesBackToTheSameBytes)
{
    CPerformance p("Runner");
    Walk(p, 2);
    // A sample after the full records, so that both kinds of record go through the text and back.
    p.m_Stream.AddSample(At(2.03f, 0.0f, 0.5f), p.m_Meters, p.m_Degrees);
    p.m_Start     = 1.5f;
    p.m_Length    = 1.0f;
    p.m_EndWith   = 2;
    p.m_EndMode   = "Idle";
    p.m_AbortWith = 3;
    {
        CTextFile file;
        ASSERT_TRUE(file.CreateTextFile("group.txt"));
        p.Save(file);
        file.CloseTextFile();
    }
    std::ifstream     in(m_Dir / "group.txt");
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    std::string       order;
    // Collects the word after each asterisk up to a space or an equals sign, so only the names and
    // their order are compared and not the layout of the values.
    for (size_t at = text.find('*'); at != std::string::npos; at = text.find('*', at + 1))
        order += text.substr(at + 1, text.find_first_of(" =", at) - at - 1) + " ";
    EXPECT_EQ(order, "Performance Size Start Time Sample Rate BeginMode EndMode AbortMode Degrees Meters Fall "
                     "BeginWith EndWith AbortWith Stream ");

    std::vector<unsigned char> compiled;
    std::string                error;
    ASSERT_TRUE(PERF_Compile(text, compiled, error)) << error;
    CCompiledTextFileParser parser;
    ASSERT_TRUE(parser.OpenStream(compiled.data(), int(compiled.size()), "group"));
    CPerformanceGroup group("g");
    ASSERT_TRUE(group.Parse(parser));
    ASSERT_EQ(group.Count(), 1);
    const CPerformance& back = *group.Performance(0);
    EXPECT_STREQ(back.Name(), "Runner");
    // The bytes are compared, not the decoded poses, so the text has to carry each record without
    // any further rounding.
    EXPECT_EQ(back.m_Stream.Data(), p.m_Stream.Data());
    EXPECT_EQ(back.m_Start, 1.5f);
    EXPECT_EQ(back.m_Sample, 0.5f);
    EXPECT_EQ(back.m_EndWith, 2);
    EXPECT_EQ(back.m_EndMode, "Idle");
    EXPECT_EQ(back.m_AbortWith, 3);
}

TEST_F(PerformanceTest, TheProgressDisplayShowsHowFarAndHowLongHeldWithoutDividingByZero)
{
    ScopedGlobal<bool> shown(DebugSettings::Miscellaneous.m_DisplayProgress, true);
    auto               Shown = [this]()
    {
        std::vector<std::string> texts;
        for (const CDebugMessage* m : m_Game->m_pDebugMessages->Messages(CDebugMessages::PLACE_BOTTOM_RIGHT))
            texts.push_back(m->Text());
        return texts;
    };
    struct Case
    {
        float       rate, length;
        bool        wall;
        const char* text;
    };
    // Progress is playback time over length: 0.5 s of 2 s is 25.0%. Numbers are padded to four
    // characters, hence the two spaces before 0.0.
    const Case cases[] = {
        {1.0f, 2.0f, false, "Runner 25.0%"},
        {0.0f, 2.0f, false, "Runner  0.0%"}, // a rate of 0 plays nothing and shows 0
        {1.0f, 0.0f, false, "Runner  0.0%"}, // nothing recorded
    };
    for (const Case& c : cases)
    {
        CPerformance p("Runner");
        Walk(p, 4);
        p.m_Rate   = c.rate;
        p.m_Length = c.length;
        ASSERT_TRUE(p.StartPlaying(m_Level));
        Run(p, 0.5f);
        const std::vector<std::string> texts = Shown();
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.text), texts.end()) << c.rate << " " << c.length;
    }

    // Held back by a wall: the time held follows.
    AddWallAt(1.5f);
    CPerformance p("Runner");
    Walk(p, 4);
    p.m_AbortWith = 0;
    p.m_Length    = 2.0f;
    ASSERT_TRUE(p.StartPlaying(m_Level));
    Run(p, 1.0f);
    bool held = false;
    for (const std::string& t : Shown())
        held |= t.rfind("Runner 50.0% -", 0) == 0;
    EXPECT_TRUE(held);
}
