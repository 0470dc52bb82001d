// Performance groups on a common clock, loaded from compiled group files
// that a level's index lists.
#include "game/cinema/PerformanceGroup.h"

#include "data/CauseTypes.h"
#include "devtools/DebugDemon.h"
#include "game/GameFixture.h"
#include "game/cinema/Performance.h"
#include "game/cinema/PerformanceGroups.h"
#include "lib/PerfWriter.h"

#include <filesystem>
#include <fstream>

namespace
{
// Run time names of performers whose performance has ended, in the order the causes came in. Tests
// that step the clock empty it after each step, so a repeated cause would show.
std::vector<std::string> s_Ended;

class CPerformer : public CActor
{
public:
    // Other causes are not logged, but each cause goes on to CActor so that normal handling is
    // kept.
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        if (cause == CAUSE_PERFORMANCE_ENDED)
            s_Ended.push_back(m_RunTimeName.c_str());
        CActor::HandleCause(cause, other, data);
    }
};

// A performance walking +x one metre a half second for METRES metres.
std::string Walk(const char* name, int metres, const char* extra = "")
{
    std::string text = std::string("*Performance = \"") + name + "\"\n{\n*Sample = 0.5\n" + extra + "*Stream =\n{\n";
    // The end is included, so a walk of 2 metres has three samples, x = 0, 1, 2, and lasts two
    // intervals of 0.5 s, which is 1 s.
    for (int x = 0; x <= metres; ++x)
        text += "Y, 62, " + std::to_string(x) + ".0, 0.0, 0.0, 0.0, 0.0, \n";
    return text + "}\n}\n";
}

class PerformanceGroupTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        s_Ended.clear();
        for (const char* name : {"Runner", "Crate"})
        {
            // The level takes the actor over; TearDown's Reset lets it go.
            CActor* a = new CPerformer;
            a->SetRunTimeName(name);
            m_Level.AddActor(a, nullptr);
        }
        std::filesystem::create_directories(m_Dir / "perf");
        // The file says "crate" and the actor is called "Crate", so playing this group also relies
        // on names being matched without case.
        Compile("perf/walk.grp", Walk("Runner", 2) + Walk("crate", 4));
        // A sound performance followed by a record of another kind, to show what a load does with
        // the part that is good.
        Compile("perf/bad.grp", Walk("Runner", 2) + "*Dance = \"Crate\"\n{\n*Start = 1.0\n}\n");
        // Positions matter, because the tests address groups by index: 0 is the walk, 1 the same
        // file in capitals, 2 the bad one.
        Write("perf/index.txt", "*Key = \"walk\" *Value = \"perf/walk.grp\"\n"
                                "*Key = \"again\" *Value = \"PERF/WALK.GRP\"\n"
                                "*Key = \"bad\" *Value = \"perf/bad.grp\"\n");
        ASSERT_EQ(m_Groups.LoadIndex("perf/index.txt"), 3);
    }
    // Groups are cleared before the level is reset, because a performance still playing has to
    // hand back an actor that still exists.
    void TearDown() override
    {
        m_Groups.Clear();
        m_Level.Reset();
        GameTest::TearDown();
    }
    // Compiles the text and stores the bytes under the test's folder. The string is built from a
    // range, so zero bytes inside the data are kept.
    void Compile(const std::string& name, const std::string& text)
    {
        std::vector<unsigned char> bytes;
        std::string                error;
        ASSERT_TRUE(PERF_Compile(text, bytes, error)) << error;
        Write(name, std::string(bytes.begin(), bytes.end()));
    }

    CLevel             m_Level;
    CPerformanceGroups m_Groups;
};
} // namespace

TEST_F(PerformanceGroupTest, AGroupPlaysOnOneClockAndLeavesWhenItsLastPerformanceEnds)
{
    ASSERT_TRUE(m_Groups.PlayGroup(0, m_Level));
    // Playing an active group again is refused with a message, and the run already under way goes
    // on.
    EXPECT_FALSE(m_Groups.PlayGroup(0, m_Level));
    EXPECT_TRUE(PrintedSomething("Performance group 'walk' already active."));
    CPerformanceGroup* group = m_Groups.Group(0);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Count(), 2);
    // Three samples for the runner and five for the crate, at 21 bytes each: 168.
    EXPECT_EQ(group->ByteSize(), (3 + 5) * 21);

    // The runner ends after 1 s, the crate after 2 s: each cause once, and
    // the group goes in the update in which the crate ends.
    std::vector<std::string> seen;
    // In steps of 0.125 s the runner's 1 s is 8 steps and its end is reported in update 9; the
    // crate's 2 s is 16 steps, reported in update 17. The bound of 24 updates, 3 s, stops the loop
    // if the group never leaves.
    for (int i = 1; i <= 24 && m_Groups.IsActive(0); ++i)
    {
        m_Groups.Update(0.125f);
        for (const std::string& e : s_Ended)
            seen.push_back(std::to_string(i) + " " + e);
        s_Ended.clear();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"9 Runner", "17 Crate"}));
    EXPECT_FALSE(m_Groups.IsActive(0));
    // The group is off the active list but still loaded, so the pointer may be read. Its clock
    // stands at the crate's full length, 16 * 0.125 = 2 s.
    EXPECT_EQ(group->m_Time, 2.0f);
    // The crate stays at its last sample, x = 4, and is not put back where it started.
    EXPECT_EQ(m_Level.FindActor("Crate")->m_Position, vector3(4, 0, 0));
}

TEST_F(PerformanceGroupTest, NamesAndFileNamesMatchWithoutCaseAndTheFirstWins)
{
    // Entry 1 differs from entry 0 only in case, so looking it up finds entry 0.
    EXPECT_EQ(m_Groups.FindFileName(m_Groups.m_FileNames[1].c_str()), 0);
    EXPECT_EQ(m_Groups.FindFileName("perf/none.grp"), -1);
    ASSERT_TRUE(m_Groups.LoadGroup(0));
    CPerformanceGroup& group = *m_Groups.Group(0);
    // The group now holds two runners, at 0 and at 2, with the crate between them.
    group.Add(new CPerformance("RUNNER"));
    EXPECT_EQ(group.Find("runner"), 0);
    EXPECT_EQ(group.Find("CRATE"), 1);
    EXPECT_EQ(group.Find("Nobody"), -1);
    group.Delete(7); // outside the list: nothing
    group.Delete(0);
    // With the first runner deleted the later ones move down: the crate is at 0 and the added
    // runner at 1.
    EXPECT_EQ(group.Find("runner"), 1);

    const int warnings = CRunTimeWarningsDebugMenu::m_numberOfWarnings;
    // An empty index name is a valid request for no groups: the old list goes, and the warning
    // count must stay as it was.
    EXPECT_EQ(m_Groups.LoadIndex(""), 0);
    EXPECT_EQ(m_Groups.Count(), 0);
    EXPECT_EQ(CRunTimeWarningsDebugMenu::m_numberOfWarnings, warnings);
}

TEST_F(PerformanceGroupTest, AFileWithForeignRecordsIsDroppedWhole)
{
    EXPECT_FALSE(m_Groups.PlayGroup(2, m_Level));
    EXPECT_TRUE(PrintedSomething("Could not load perf. group from '"));
    // Nothing of the failed group may stay behind, or a later lookup would find a group with only
    // part of its performances.
    EXPECT_EQ(m_Groups.Group(2), nullptr);
    EXPECT_FALSE(m_Groups.IsActive(2));

    // The performances it holds load, the load still fails.
    CPerformanceGroup group("bad");
    EXPECT_FALSE(group.Load("perf/bad.grp"));
    // The runner before the foreign record is kept in this object. It is the list of groups that
    // throws the whole thing away when Load returns false.
    EXPECT_EQ(group.Count(), 1);
    // A file that is not there is an empty group.
    EXPECT_TRUE(group.Load("perf/none.grp"));
    // The count falls from 1 to 0, so a load also clears what the group held before.
    EXPECT_EQ(group.Count(), 0);
}

TEST_F(PerformanceGroupTest, UnloadingAnActiveGroupTakesItOffTheActiveList)
{
    ASSERT_TRUE(m_Groups.PlayGroup(0, m_Level));
    // Puts group 1 on the active list without loading it. This gives the list a second member,
    // which must survive the unloading of group 0.
    m_Groups.NoteGroupIsBeingPlayed(1);
    EXPECT_TRUE(m_Groups.IsActive(1));
    m_Groups.UnloadGroup(0);
    EXPECT_FALSE(m_Groups.IsActive(0));
    EXPECT_EQ(m_Groups.Group(0), nullptr);
    m_Groups.Update(0.125f); // group 1 plays nothing: it leaves
    EXPECT_FALSE(m_Groups.IsActive(1));
    // Its performers were handed back.
    EXPECT_EQ(m_Level.FindActor("Runner")->m_PublicSettings & CActor::PUBLIC_NEVER_UPDATES, 0u);
}

TEST_F(PerformanceGroupTest, SavingGoesUnderTheOutputFolderAndCompilesBack)
{
    EXPECT_FALSE(m_Groups.SaveGroup(0)); // not loaded
    EXPECT_FALSE(m_Groups.SaveGroup(-1));
    ASSERT_TRUE(m_Groups.LoadGroup(0));
    // On failure the path tried is printed along with the name it was made from.
    ASSERT_TRUE(m_Groups.SaveGroup(0)) << CPerformanceGroups::SavePath(m_Groups.m_FileNames[0].c_str()).c_str()
                                       << " from " << m_Groups.m_FileNames[0].c_str();

    // "Y:\" and the data file name, inside the output folder.
    const std::string path = CPerformanceGroups::SavePath(m_Groups.m_FileNames[0].c_str()).c_str();
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(path.rfind("Y:\\", 0), 0u);
    std::string relative = path.substr(3);
    // The path uses backslashes, which std::filesystem does not treat as separators on every
    // platform.
    for (char& c : relative)
        if (c == '\\')
            c = '/';
    ASSERT_TRUE(std::filesystem::exists(m_Dir / relative)) << relative;
    std::ifstream     in(m_Dir / relative);
    // The extra parentheses keep the line from being read as the declaration of a function.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Compile("perf/saved.grp", text);
    CPerformanceGroup saved("saved");
    ASSERT_TRUE(saved.Load("perf/saved.grp"));
    ASSERT_EQ(saved.Count(), 2);
    // Comparing the samples themselves shows that saving as text and compiling again loses nothing
    // of the stream.
    EXPECT_EQ(saved.Performance(1)->m_Stream.Data(), m_Groups.Group(0)->Performance(1)->m_Stream.Data());

    // No data file name leaves the folder.
    for (const char* name : {"cdrom0:\\..\\x.grp", "host:/abs/x.grp", "\\\\x.grp"})
        EXPECT_EQ(std::string(CPerformanceGroups::SavePath(name).c_str()).find(':', 2), std::string::npos) << name;
}

TEST_F(PerformanceGroupTest, TheDebugDemonRecordsItsHostIntoAGroup)
{
    ASSERT_TRUE(m_Groups.LoadGroup(0));
    CPerformanceGroup&          group = *m_Groups.Group(0);
    CDebugDemon::CConfiguration config{};
    CDebugDemon                 demon(CJoystick(), CJoystick(), config);
    x_std::string               message;
    // Without a host there is nothing to record: the call returns 0 and explains itself through
    // the message.
    EXPECT_EQ(demon.RecordNewPerformance(&group, 0, &m_Groups, 0, 0.25f, 1.0f, message), 0); // no host
    EXPECT_EQ(message, "No");
    CActor* runner = m_Level.FindActor("Runner");
    demon.Possess(runner, nullptr);
    EXPECT_EQ(demon.RecordNewPerformance(&group, 0, &m_Groups, 0, 0.25f, 1.0f, message), 0);
    // With no proxy name set the performance takes the host's name, and the group already has a
    // "Runner".
    EXPECT_EQ(message, "Performance 'Runner' already exists");

    demon.m_ProxyName = "Stand-in";
    ASSERT_EQ(demon.RecordNewPerformance(&group, 0, &m_Groups, 0, 0.25f, 1.0f, message), 1);
    // Recording makes the group active without a call to PlayGroup, since the recording needs the
    // group's updates.
    EXPECT_TRUE(m_Groups.IsActive(0));
    // The new performance goes to the end, after the runner and the crate.
    EXPECT_EQ(group.Find("stand-in"), 2);
    EXPECT_EQ(demon.RecordNewPerformance(&group, 0, &m_Groups, 0, 0.25f, 1.0f, message), 0); // one at a time
    // Eight steps of 0.125 s make the recorded length of 1 s that is checked below. The host is
    // moved before each update.
    for (int i = 1; i <= 8; ++i)
    {
        runner->SetPosition(0.1f * float(i), 0, 0);
        m_Groups.Update(0.125f);
    }
    // The group must stay active while the recording is open; nothing but EndPerformance closes it
    // in this test.
    EXPECT_TRUE(m_Groups.IsActive(0));
    demon.EndPerformance();
    // The demon lets go of the performance, which stays in the group and is read from there.
    EXPECT_EQ(demon.m_Performance, nullptr);
    const CPerformance& p = *group.Performance(2);
    EXPECT_EQ(p.m_Recording, 0);
    EXPECT_EQ(p.m_SyncInterval, 1.0f);
    EXPECT_NEAR(p.m_Length, 1.0f, 1e-6f);
    // With the recording closed nothing in the group is running, so the next update takes it off
    // the active list.
    m_Groups.Update(0.125f);
    EXPECT_FALSE(m_Groups.IsActive(0));
}
