// The level's time of day and the clock causes it raises, its performance
// groups and cinemas, the expensive-task queue, and the menu camera and
// microphone placed from the screen proxy.
#include "GameFixture.h"
#include "actors/channels/ActorChannels.h"
#include "actors/engine/Microphone.h"
#include "actors/engine/ScreenProxy.h"
#include "cameras/Camera.h"
#include "collision/octree/CollisionOctree.h"
#include "game/cinema/Cinema.h"
#include "game/cinema/PerformanceGroups.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/video/StreamingVideoManager.h"
#include "support/ClockText.h"
#include "support/ScopedGlobals.h"
#include "support/TestVideoManager.h"

#include <cmath>
#include <filesystem>

namespace
{
std::vector<std::string> s_Heard;

// Logs the clock and cinema causes it hears.
class CListener : public CActor
{
public:
    explicit CListener(const char* name) { SetDebugName(name); }
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        std::string line = std::string(m_DebugName.c_str()) + " c" + std::to_string(cause);
        if (cause == CAUSE_TIME_OF_DAY || cause == CAUSE_TIME_OF_DAY_RANGE)
            line += data ? " from " + ClockText(*static_cast<const CGeneralClockTime*>(data)) : " first";
        if (cause == CAUSE_CINEMA)
            line += std::string(" ") + static_cast<const char*>(data) + (other == this ? " by self" : "");
        s_Heard.push_back(line);
        CActor::HandleCause(cause, other, data);
    }
};

class CCountingTask : public CLevel::CTask
{
public:
    CCountingTask(const char* name, int frames, bool* deleted = nullptr)
        : m_Name(name), m_Frames(frames), m_pDeleted(deleted)
    {
    }
    ~CCountingTask() override
    {
        if (m_pDeleted)
            *m_pDeleted = true;
    }
    void Update(float) override
    {
        s_Heard.push_back(m_Name);
        if (--m_Frames <= 0)
            m_Done = 1;
    }
    std::string m_Name;
    int         m_Frames;
    bool*       m_pDeleted;
};

class LevelTime : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        s_Heard.clear();
    }
    CListener* Listen(const char* name)
    {
        CListener* a = new CListener(name);
        m_Level.AddActor(a, nullptr);
        m_Level.m_TimeOfDayActors.push_back(a);
        return a;
    }
    void SetClock(int h, int m, float s)
    {
        m_Level.Clock().m_Time           = CGeneralClockTime();
        m_Level.Clock().m_Time.m_Hours   = h;
        m_Level.Clock().m_Time.m_Minutes = m;
        m_Level.Clock().m_Time.m_Seconds = s;
    }
    std::vector<std::string> Heard()
    {
        std::vector<std::string> heard;
        heard.swap(s_Heard);
        return heard;
    }
    CLevel m_Level;
};
using Lines = std::vector<std::string>;
} // namespace

TEST_F(LevelTime, ClockFractionGoesTheShorterWayAndTellsEveryMinute)
{
    Listen("a");
    struct Case
    {
        int         h, m;
        float       s, fraction;
        std::string after;
        size_t      causes; // two a minute
        std::string first;
    } cases[] = {
        // 23:59 to midnight is one minute forward, not a day back.
        {23, 59, 0, 0.0f, "d1 00:00:00.0", 2, "a c3 from d0 23:59:00.0"},
        {0, 0, 0, 1.25f, "d0 06:00:00.0", 720, "a c3 from d0 00:00:00.0"},
        {0, 0, 0, -0.25f, "d0 18:00:00.0", 720, "a c3 from d0 00:00:00.0"},
        {12, 0, 0, 0.5f, "d0 12:00:00.0", 0, ""},
        // Under a minute: told only when a minute boundary is crossed.
        {0, 0, 10, 40.0f / 86400, "d0 00:00:40.0", 0, ""},
        {0, 0, 50, 80.0f / 86400, "d0 00:01:20.0", 2, "a c3 from d0 00:00:50.0"},
        {0, 1, 20, 50.0f / 86400, "d0 00:00:50.0", 2, "a c3 from d0 00:01:20.0"},
        // Ninety seconds back: a minute, then thirty seconds over a boundary.
        {0, 2, 0, 30.0f / 86400, "d0 00:00:30.0", 4, "a c3 from d0 00:02:00.0"},
    };
    for (const Case& c : cases)
    {
        SetClock(c.h, c.m, c.s);
        m_Level.SetClockFractionOfDay(c.fraction);
        const Lines heard = Heard();
        EXPECT_EQ(ClockText(m_Level.Clock().m_Time), c.after) << c.fraction;
        ASSERT_EQ(heard.size(), c.causes) << c.fraction;
        if (c.causes)
        {
            EXPECT_EQ(heard[0], c.first);
            EXPECT_EQ(heard[1], "a c4" + c.first.substr(4));
        }
    }
    // The clock keeps the fraction's part of a second.
    SetClock(0, 0, 0);
    m_Level.SetClockFractionOfDay(90.5f / 86400);
    EXPECT_EQ(m_Level.Clock().m_Time.m_Minutes, 1);
    EXPECT_NEAR(m_Level.Clock().m_Time.m_Seconds, 30.5f, 0.01f);
    // Values that name no time leave the clock alone.
    m_Level.SetClockFractionOfDay(NAN);
    m_Level.SetClockFractionOfDay(INFINITY);
    EXPECT_EQ(m_Level.Clock().m_Time.m_Minutes, 1);
    // A huge value is whole days: midnight.
    m_Level.SetClockFractionOfDay(1e30f);
    EXPECT_EQ(ClockText(m_Level.Clock().m_Time), "d0 00:00:00.0");
}

TEST_F(LevelTime, ClockCausesReachTheTimeOfDayActorsInOrder)
{
    Listen("a");
    Listen("b");
    m_Level.AddActor(new CListener("deaf"), nullptr);
    const CGeneralClockTime before;
    m_Level.TriggerClockEvents(&before);
    m_Level.TriggerClockEvents(nullptr);
    EXPECT_EQ(Heard(), (Lines{"a c3 from d0 00:00:00.0", "a c4 from d0 00:00:00.0", "b c3 from d0 00:00:00.0",
                              "b c4 from d0 00:00:00.0", "a c3 first", "a c4 first", "b c3 first", "b c4 first"}));
}

TEST_F(LevelTime, UpdateRunsTheClockAtItsFactorAndTellsNewMinutes)
{
    Listen("a");
    m_Level.m_LoadState           = LEVEL_LOADED;
    m_Level.m_State.m_ClockFactor = 2.0f;
    SetClock(0, 0, 50);
    m_Level.Update(2.0f); // 54 s
    EXPECT_TRUE(Heard().empty());
    m_Level.Update(3.0f); // 1:00
    EXPECT_EQ(Heard(), (Lines{"a c3 from d0 00:00:54.0", "a c4 from d0 00:00:54.0"}));
    // A time warp's other factor drives the clock; the time scale does not.
    m_Level.m_State.m_TimeScale = 0.0f;
    m_Level.ActivateTimeWarp(CLevelTimeWarp{-1.0f, 1.0f, 0.5f});
    m_Level.Update(4.0f);
    EXPECT_EQ(ClockText(m_Level.Clock().m_Time), "d0 00:01:04.0");
}

// The time-of-day channel goes through the level: the causes it passes are
// raised on the level's actors.
TEST_F(LevelTime, TimeOfDayChannelMovesTheClockWithItsCauses)
{
    CListener* a = Listen("a");
    ActorChannels::SetChannel(*a, ActorChannels::CHANNEL_TIME_OF_DAY, 0.25f);
    EXPECT_EQ(ClockText(m_Level.Clock().m_Time), "d0 06:00:00.0");
    EXPECT_EQ(Heard().size(), 720u);
    EXPECT_FLOAT_EQ(ActorChannels::ChannelValue(*a, ActorChannels::CHANNEL_TIME_OF_DAY), 0.25f);
    ActorChannels::AddToChannel(*a, ActorChannels::CHANNEL_TIME_OF_DAY, 0.5f);
    EXPECT_EQ(ClockText(m_Level.Clock().m_Time), "d0 18:00:00.0");
    ActorChannels::SetChannel(*a, ActorChannels::CHANNEL_CLOCK_FACTOR, 3.0f);
    EXPECT_EQ(m_Level.m_State.m_ClockFactor, 3.0f);
}

// A level from files, run at a fixed step: the time-of-day links fire at
// their minutes.
TEST_F(LevelTime, TimeOfDayLinksFireAtTheirTimesInAFixedStepRun)
{
    Write("rec.atr", "*Actor = \"rec.atr\" { *Actor_Code = \"Actor\" }\n");
    Write("clock.atr", "*Actor = \"clock.atr\" { *Actor_Code = \"Actor\" *ActorInstances = \"clock.ati\" }\n");
    // Counter 1 counts the minutes that are 00:02; counter 2 the entries
    // into the window 00:03 to 00:05; counter 3 the leaving of it.
    Write("clock.ati", "*Actor = \"rec.atr\" { *a_rn = \"watch\"\n"
                       " *Link = \"L\" { *Cause = \"c_td\" { *D = -1 *H = 0 *M = 2 }\n"
                       "   *Event = \"_ctr\" { *A = 1 *N = 1 *V = 1 } }\n"
                       " *Link = \"L\" { *Cause = \"c_dr\" { *D = -1 *H = 0 *M = 3 *MC = 2 }\n"
                       "   *Event = \"_ctr\" { *A = 1 *N = 2 *V = 1 } }\n"
                       " *Link = \"L\" { *Cause = \"c_dr\" { *C = 8 *D = -1 *H = 0 *M = 3 *MC = 2 }\n"
                       "   *Event = \"_ctr\" { *A = 1 *N = 3 *V = 1 } } }\n");
    CLevel level;
    level.Load("clock.atr");
    CActor* watch = level.FindActor("watch");
    ASSERT_TRUE(watch);
    ASSERT_EQ(level.m_TimeOfDayActors.size(), 1u);
    Lines       changes;
    std::string counters = "0 0 0";
    for (int frame = 0; frame < 8 * 60 * 4; ++frame) // eight minutes in quarter seconds
    {
        level.Update(0.25f);
        char text[32];
        std::snprintf(text, sizeof(text), "%i %i %i",
                      int(ActorChannels::ChannelValue(*watch, ActorChannels::CHANNEL_COUNTER_1)),
                      int(ActorChannels::ChannelValue(*watch, ActorChannels::CHANNEL_COUNTER_2)),
                      int(ActorChannels::ChannelValue(*watch, ActorChannels::CHANNEL_COUNTER_3)));
        if (counters != text)
        {
            counters = text;
            changes.push_back(ClockText(level.Clock().m_Time) + " " + counters);
        }
    }
    EXPECT_EQ(changes, (Lines{"d0 00:02:00.0 1 0 0", "d0 00:03:00.0 1 1 0", "d0 00:05:00.0 1 1 1"}));
}

TEST_F(LevelTime, PerformanceGroupsAreFoundByTheirFileNames)
{
    Write("groups.txt", "*Key = \"dance\" *Value = \"Perf/Dance.prf\"\n*Key = \"fight\" *Value = \"Perf/Fight.prf\"\n");
    m_Level.m_Properties.m_PerformanceGroupFile = "groups.txt";
    m_Level.Setup();
    ASSERT_EQ(m_Level.m_pPerformanceGroups->Count(), 2);
    m_Level.PlayPerformanceGroup("$/Perf/Fight.prf");
    EXPECT_TRUE(m_Level.m_pPerformanceGroups->IsActive(1));
    m_Level.PlayPerformanceGroup("perf/fight.prf");
    EXPECT_TRUE(PrintedSomething("Performance group 'fight' already active."));
    EXPECT_TRUE(PrintedSomething("Could not play group: 'perf/fight.prf'"));
    m_Level.PlayPerformanceGroup("perf/waltz.prf");
    m_Level.StopPerformanceGroup("perf/waltz.prf");
    EXPECT_TRUE(PrintedSomething("Performance group not found: 'perf/waltz.prf'"));
    // A group with nothing left to play leaves the active list.
    m_Level.UpdatePerformanceGroups(0.1f);
    EXPECT_FALSE(m_Level.m_pPerformanceGroups->IsActive(1));
    // An index that lists nothing is reported.
    Write("none.txt", "*Comment = \"no groups\"\n");
    EXPECT_EQ(m_Level.m_pPerformanceGroups->LoadIndex("none.txt"), 0);
    EXPECT_TRUE(PrintedSomething("Performance group file was empty or could not be read: none.txt"));
    EXPECT_EQ(m_Level.m_pPerformanceGroups->LoadIndex(""), 0);
}

TEST_F(LevelTime, CinemasPlayOnceAndEndWithTheirCause)
{
    CListener* starter = new CListener("s");
    m_Level.AddActor(starter, nullptr);
    std::filesystem::create_directories(m_Dir / "cine");
    Write("cine/intro.cin", "*CINEMA = \"intro\"\n*TYPE = \"Script\"\n*DURATION = 1.0\n");
    Write("cine/outro.cin", "*CINEMA = \"outro\"\n*TYPE = \"Script\"\n*DURATION = 5.0\n");
    m_Level.PlayCinema("$/Cine/Intro.cin", starter);
    m_Level.PlayCinema("cine/intro.cin", starter);
    EXPECT_TRUE(PrintedSomething("Cinema already playing: 'cine\\intro.cin'"));
    m_Level.PlayCinema("", starter);
    m_Level.PlayCinema(nullptr, starter);
    m_Level.StopCinema(nullptr);
    EXPECT_TRUE(PrintedSomething("Bad cinema filename: ''"));
    ASSERT_EQ(m_Level.m_Cinemas.size(), 1u);
    m_Level.m_Cinemas[0]->m_RemainingTime = 1.0f;
    m_Level.PlayCinema("cine/outro.cin", nullptr);
    m_Level.m_Cinemas[1]->m_RemainingTime = 5.0f;

    // The intro runs out; the outro is stopped early. Both tell their owners.
    m_Level.UpdateCinemas(0.6f);
    EXPECT_TRUE(Heard().empty());
    m_Level.UpdateCinemas(0.6f);
    EXPECT_EQ(Heard(), (Lines{"s c16 cine\\intro.cin by self"}));
    ASSERT_EQ(m_Level.m_Cinemas.size(), 1u);
    m_Level.StopCinema("cine/nothing.cin");
    m_Level.StopCinema("Cine/Outro.cin");
    EXPECT_TRUE(m_Level.m_Cinemas.empty());

    // A cinema with no script ends at its first update, with no name.
    m_Level.PlayCinema("cine/none.cin", starter);
    m_Level.UpdateCinemas(0.0f);
    EXPECT_EQ(Heard(), (Lines{"s c16  by self"}));
    EXPECT_TRUE(m_Level.m_Cinemas.empty());
}

TEST_F(LevelTime, ExpensiveTasksAreServedOneAtATimeFromTheFront)
{
    bool    firstDeleted = false, orphanDeleted = false;
    CActor* owner = new CActor;
    m_Level.AddActor(owner, nullptr);
    CCountingTask kept("kept", 1);
    m_Level.AddExpensiveTask(new CCountingTask("first", 2, &firstDeleted), nullptr, true);
    m_Level.AddExpensiveTask(new CCountingTask("orphan", 1, &orphanDeleted), owner, true);
    m_Level.AddExpensiveTask(&kept, nullptr, false);
    m_Level.RemoveActor(owner);
    m_Level.DeleteActor(owner);
    for (int frame = 0; frame < 5; ++frame)
        m_Level.UpdateExpensiveTasks(0.1f);
    // The second waits for the first; the orphan leaves unserved.
    EXPECT_EQ(Heard(), (Lines{"first", "first", "kept"}));
    EXPECT_TRUE(firstDeleted);
    EXPECT_TRUE(orphanDeleted);
    EXPECT_TRUE(m_Level.m_Tasks.empty());
    // A reset cleans up what is still queued.
    m_Level.AddExpensiveTask(new CCountingTask("late", 3, &firstDeleted), nullptr, true);
    firstDeleted = false;
    m_Level.Reset();
    EXPECT_TRUE(firstDeleted);
    EXPECT_TRUE(m_Level.m_Tasks.empty());
}

TEST_F(LevelTime, MenuCameraAndMicrophoneFaceTheScreenProxy)
{
    // Without a proxy the camera keeps its default view.
    CCamera* plain = m_Level.AddMenuCamera();
    EXPECT_TRUE(PrintedSomething("No screen proxy in menu level: "));
    EXPECT_EQ(plain->m_pLevel, &m_Level);

    CScreenProxy* proxy = new CScreenProxy;
    proxy->m_Position   = vector3(1, 2, 3);
    proxy->m_Scale      = vector3(4, 1, 1);
    m_Level.SpawnActor(proxy, nullptr); // registers itself when set up
    CCamera* camera = m_Level.AddMenuCamera();
    EXPECT_NEAR((camera->m_Position - vector3(1, 2, 43)).Length(), 0.0f, 1e-4f);
    EXPECT_NEAR((camera->m_LookAtPoint - vector3(1, 2, 3)).Length(), 0.0f, 1e-4f);
    // Forty units away, a proxy four wide fills the view's width.
    float nearZ, farZ;
    camera->m_View.GetZLimits(nearZ, farZ);
    EXPECT_FLOAT_EQ(nearZ, 1.0f);
    EXPECT_FLOAT_EQ(farZ, 1040.0f);
    float fov = 0.0f;
    camera->m_View.GetXFOV(fov);
    EXPECT_NEAR(fov, 2.0f * std::atan(2.0f / 40.0f), 1e-6f);

    proxy->SetRotations(0.0f, 0.5f, 0.0f);
    CMicrophone* microphone = m_Level.AddMenuMicrophone();
    EXPECT_EQ(m_Level.Microphone(0), microphone);
    EXPECT_EQ(m_Level.MicrophoneCount(), 1);
    EXPECT_STREQ(microphone->m_DebugName.c_str(), "[Microphone]");
    EXPECT_EQ(microphone->m_Position, vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(microphone->m_Rotation.m_Angles.yaw, 0.5f);
}

TEST_F(LevelTime, TheLevelThatStartedAVideoHearsItEnd)
{
    TestVideoManager            video;
    ScopedStreamingVideoManager installed(&video);
    m_Level.AddActor(new CListener("a"), nullptr);
    {
        CLevel other;
        other.SetHandlerForEndOfVideoStream();
        m_Level.SetHandlerForEndOfVideoStream(); // the last to ask is told
    }
    ASSERT_TRUE(video.m_pEndOfStreamCallback);
    video.m_pEndOfStreamCallback(video.m_pCallbackData);
    EXPECT_EQ(Heard(), (Lines{"a c45"}));
    EXPECT_EQ(video.m_pEndOfStreamCallback, nullptr);
    EXPECT_EQ(video.m_pEndOfStreamHandler, nullptr);
    // A level that has gone is not told.
    {
        CLevel gone;
        gone.SetHandlerForEndOfVideoStream();
    }
    EXPECT_EQ(video.m_pEndOfStreamCallback, nullptr);
}

// The level's material vector (channels 264 to 266, here set by a link as the
// level begins) reaches the material manager at the level's next update, as
// the wind its cloth blows in; an update also clears a face mask left set.
TEST_F(LevelTime, TheMaterialVectorBecomesTheWindAtEachUpdate)
{
    Write("blower.atr", "*Actor = \"blower.atr\" { *Actor_Code = \"Actor\" }\n");
    Write("gust.atr", "*Actor = \"gust.atr\" { *Actor_Code = \"Actor\" *ActorInstances = \"gust.ati\" }\n");
    Write("gust.ati", "*Actor = \"blower.atr\" { *a_rn = \"gust\"\n"
                      " *Link = \"L\" { *Cause = \"c_se\" *Event = \"_sch\" { *C = 264 *V = 0.02 } } }\n");
    CPS2MaterialManager   materials;
    ScopedMaterialManager installed(&materials);
    CLevel                level;
    level.Load("gust.atr");
    level.Update(0.1f); // the link sets the channel
    CollisionOctree::SetNonCollidingFaceFlags(4);
    level.Update(0.1f);
    EXPECT_FLOAT_EQ(materials.m_Wind.x, 0.02f);
    EXPECT_EQ(materials.m_Wind.y, 0.0f);
    EXPECT_EQ(CollisionOctree::NonCollidingFaceFlags(), 0);
}
