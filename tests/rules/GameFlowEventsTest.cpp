// Game flow, cinema and door events read from link blocks and applied.
#include "EffectEventFixture.h"
#include "ai/BaseAI.h"
#include "assembly/CorvaneGame.h"
#include "assembly/events/FlowEvents.h"
#include "game/Histories.h"
#include "rules/CorvaneOptions.h"
#include "rules/Door.h"
#include "rules/LipSyncManager.h"

#include <optional>

namespace
{
// Builds flow, cinema, door, aspect ratio and lip-sync events from four-letter codes and property
// strings, then checks the parsed fields and the effect of Apply. Each Apply call takes three
// actors; the second is the source and the third the target, and most of the events here act on
// the target alone. The fixture puts its own game into g_CorvaneGame and gives that game its own
// options, so the tests can read results straight from m_Corvane, m_Options and the actors.
class FlowEventsTest : public EffectEventTest
{
protected:
    // The members are already constructed when this body runs, so the pointer refers to a live
    // options object.
    FlowEventsTest() { m_Corvane.m_pOptions = &m_Options; }
    // This body runs before any member is destroyed. m_Options is declared last and dies first, so
    // without the reset m_Corvane would briefly hold a pointer to a dead object.
    ~FlowEventsTest() override { m_Corvane.m_pOptions = nullptr; }

    CCorvaneGame                m_Corvane;
    // Declared after m_Corvane so that it is destroyed before the game it points at.
    ScopedGlobal<CCorvaneGame*> m_InstalledCorvane{g_CorvaneGame, &m_Corvane};
    CCorvaneOptions             m_Options;
};
} // namespace

TEST_F(FlowEventsTest, PropertiesReadPlainAndCompiledWithTheirDefaults)
{
    for (auto& e : Both<CLinkEventToModeManagementOnOff>("MMgt", ""))
        EXPECT_EQ(static_cast<CLinkEventToModeManagementOnOff&>(*e).m_Managed, 0);
    // Two properties in one string: MMGT fills the event's own field, while e_d fills the m_Delay
    // that the events share, hence no cast for the delay.
    for (auto& e : Both<CLinkEventToModeManagementOnOff>("MMgt", "*MMGT = 1 *e_d = 2"))
    {
        EXPECT_EQ(static_cast<CLinkEventToModeManagementOnOff&>(*e).m_Managed, 1);
        EXPECT_FLOAT_EQ(e->m_Delay, 2.0f);
    }
    for (auto& e : Both<CLinkEventStartCinema>("StrC", "*SCS = 1"))
        EXPECT_EQ(static_cast<CLinkEventStartCinema&>(*e).m_Setting, 1);
    for (auto& e : Both<CLinkEventEndCinema>("EndC", "*ECS = 1"))
        EXPECT_EQ(static_cast<CLinkEventEndCinema&>(*e).m_Setting, 1);
    for (auto& e : Both<CLinkEventToChangeAspectRatio>("CHAR", ""))
        EXPECT_EQ(static_cast<CLinkEventToChangeAspectRatio&>(*e).m_Ratio, 0);
    for (auto& e : Both<CLinkEventToChangeAspectRatio>("CHAR", "*ARC = 1"))
        EXPECT_EQ(static_cast<CLinkEventToChangeAspectRatio&>(*e).m_Ratio, 1);
    // With no properties the mode is empty, the count is 0 and the sound id equals that of a
    // default CSoundInfo, so the test does not fix the id's value itself.
    for (auto& e : Both<CLinkEventToPlayLipSyncAnim>("PLSA", ""))
    {
        auto& p = static_cast<CLinkEventToPlayLipSyncAnim&>(*e);
        EXPECT_TRUE(p.m_Mode.empty());
        EXPECT_EQ(p.m_Count, 0);
        EXPECT_EQ(p.m_Sound.m_SoundId, CSoundInfo().m_SoundId);
    }
    // The sound is a quoted string with keys of its own: S=12 becomes the id and V=1,2 counts as
    // one pair, not two values. The count stays 3 as written; one is added only when the event is
    // applied.
    for (auto& e : Both<CLinkEventToPlayLipSyncAnim>("PLSA", "*MODE = \"Talk\" *LSS = \"S=12 V=1,2\" *SC = 3"))
    {
        auto& p = static_cast<CLinkEventToPlayLipSyncAnim&>(*e);
        EXPECT_EQ(p.m_Mode, x_std::string("Talk"));
        EXPECT_EQ(p.m_Sound.m_SoundId, 12);
        EXPECT_EQ(p.m_Sound.m_PairCount, 1);
        EXPECT_EQ(p.m_Count, 3);
    }
    for (auto& e : Both<CLinkEventToOpenCloseDoor>("OCDr", "*DStt = 1"))
        EXPECT_EQ(static_cast<CLinkEventToOpenCloseDoor&>(*e).m_State, 1);
    for (auto& e : Both<CLinkEventToLockUnlockDoor>("LUDr", "*LStt = 1"))
        EXPECT_EQ(static_cast<CLinkEventToLockUnlockDoor&>(*e).m_State, 1);
    // These four codes are checked for the delay only, each in the plain and the compiled form,
    // which makes eight events.
    for (const char* code : {"SNwG", "SLdG", "XBDH", "SrDc"})
        for (bool compiled : {false, true})
            EXPECT_FLOAT_EQ(Make(code, "*e_d = 1.5", compiled)->m_Delay, 1.5f) << code;
}

TEST_F(FlowEventsTest, DoorsOpenCloseLockAndUnlockOnlyOnDoors)
{
    // A closed, locked door: the events in order unlock, open, close and
    // lock it; opening a locked door is refused.
    auto* door   = Add<CDoor>("door");
    auto* opener = Add<CActor>("hero");
    auto* wall   = Add<CActor>("wall");
    door->m_DSta = CDoor::STATE_CLOSED;
    door->m_LSta = CDoor::LOCK_LOCKED;
    // Each row acts on the door as the row before left it, so the order matters. Row one is
    // refused and leaves 1, 1; row two unlocks; row three opens to state 0 with mode 3; DStt = 2
    // then closes the open door with mode 2, and LStt = -1 locks it again.
    const struct
    {
        const char* code;
        const char* keys;
        CActor*     other;
        int         state;
        int         lock;
        int         mode;
    } cases[] = {
        {"OCDr", "*DStt = 0", opener, 1, 1, 0},   {"LUDr", "*LStt = 0", nullptr, 1, 0, 0},
        {"OCDr", "*DStt = 0", nullptr, 0, 0, 3},  {"OCDr", "*DStt = 2", opener, 1, 0, 2},
        {"LUDr", "*LStt = -1", nullptr, 1, 1, 2},
    };
    for (const auto& c : cases)
    {
        auto e = Make(c.code, c.keys);
        e->Apply(c.other, nullptr, door);
        EXPECT_EQ(door->m_DSta, c.state) << c.code << c.keys;
        EXPECT_EQ(door->m_LSta, c.lock) << c.code << c.keys;
        // A door without a mode object counts as mode 0, which is what the first two rows expect.
        EXPECT_EQ(door->m_pMode ? door->m_pMode->m_CurrentId : 0, c.mode) << c.code << c.keys;
        // The same event again with the door as source, first with a plain actor and then with
        // null as target. Neither call may change the door.
        e->Apply(c.other, door, wall);
        e->Apply(c.other, door, nullptr);
        EXPECT_EQ(door->m_DSta, c.state) << "only a door target acts";
        EXPECT_EQ(door->m_LSta, c.lock) << "only a door target acts";
    }
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(FlowEventsTest, CinemaStartAndEndSetTheGamesFlagsAndFreeTheSource)
{
    auto* source = Add<CActor>();
    // Set beforehand so that its removal by the start event can be seen at the end of the test.
    source->AddPublicSetting(CActor::PUBLIC_NEVER_UPDATES);
    // The cinema flags belong to the game, so they change even when all three actors are null.
    Make("StrC", "")->Apply(nullptr, nullptr, nullptr);
    EXPECT_EQ(m_Corvane.m_CinemaRunning, 1);
    Make("EndC", "")->Apply(nullptr, nullptr, nullptr);
    EXPECT_EQ(m_Corvane.m_CinemaRunning, 0);
    EXPECT_EQ(m_Corvane.m_CinemaEnded, 1);
    Make("StrC", "")->Apply(nullptr, source, nullptr);
    EXPECT_EQ(m_Corvane.m_CinemaRunning, 1);
    // Only the bit with value 2 is tested, so other flags on the source do not matter.
    EXPECT_EQ(source->m_Flags & 2, 2);
    EXPECT_EQ(source->m_PublicSettings & CActor::PUBLIC_NEVER_UPDATES, 0u);
}

TEST_F(FlowEventsTest, ModeManagementSetsBothSwitchesOnTheTarget)
{
    auto* actor = Add<CActor>();
    Make("MMgt", "")->Apply(nullptr, nullptr, actor);
    // Fatal on failure, because the lines below read through the mode pointer.
    ASSERT_NE(actor->m_pMode, nullptr);
    EXPECT_EQ(actor->m_pMode->m_Managed, 0);
    EXPECT_EQ(actor->m_pMode->m_Updated, 0);
    Make("MMgt", "*MMGT = 1")->Apply(nullptr, nullptr, actor);
    EXPECT_EQ(actor->m_pMode->m_Managed, 1);
    EXPECT_EQ(actor->m_pMode->m_Updated, 1);
    Make("MMgt", "")->Apply(nullptr, actor, nullptr); // no target: nothing
    // The event's default of 0 would show here if it fell back on the source, since the switch
    // stands at 1.
    EXPECT_EQ(actor->m_pMode->m_Managed, 1);
}

TEST_F(FlowEventsTest, AspectRatioZeroAndOneOnlyWithATarget)
{
    auto* history        = new CHistory(20, "Options", 1);
    m_Options.m_pHistory = history;
    auto* target         = Add<CActor>();
    Make("CHAR", "*ARC = 1")->Apply(nullptr, nullptr, target);
    EXPECT_TRUE(m_Options.AspectRatio());
    Make("CHAR", "*ARC = 2")->Apply(nullptr, nullptr, target);
    EXPECT_TRUE(m_Options.AspectRatio()) << "2 leaves it";
    // The ratio is on at this point, so a 0 that took effect without a target would be noticed.
    Make("CHAR", "*ARC = 0")->Apply(nullptr, nullptr, nullptr);
    EXPECT_TRUE(m_Options.AspectRatio()) << "no target";
    Make("CHAR", "*ARC = 0")->Apply(nullptr, nullptr, target);
    EXPECT_FALSE(m_Options.AspectRatio());
    // Detached before the delete so that the options never point at a freed history.
    m_Options.m_pHistory = nullptr;
    delete history;
}

TEST_F(FlowEventsTest, LipSyncQueuesTheAIWithTheCountPlusOne)
{
    auto* manager = new CLipSyncManager;
    m_Level.AddActor(manager, nullptr);
    // Adding the manager to the level and setting this pointer are separate steps; the events need
    // the pointer.
    m_Level.m_pLipSyncManager        = manager;
    auto*                      ai    = Add<CBaseAI>();
    auto*                      plain = Add<CActor>();
    std::vector<x_std::string> trace;
    // The trace pointer is static and the vector is local, so it is reset below before the vector
    // goes out of scope.
    CSounds::m_pTrace = &trace;
    // The count of 2 leads to the 3 in the expected "LoadSound 7 3 1".
    auto e            = Make("PLSA", "*MODE = \"Talk\" *LSS = \"S=7\" *SC = 2");
    e->Apply(nullptr, nullptr, ai);
    // Neither a plain actor as target nor the AI as mere source queues anything, so one entry
    // remains from three calls.
    e->Apply(nullptr, nullptr, plain);
    e->Apply(nullptr, ai, nullptr);
    CSounds::m_pTrace = nullptr;
    ASSERT_EQ(manager->m_Entries.size(), 1u);
    const auto& info = manager->m_Entries[0];
    EXPECT_EQ(info.m_Speaker.get(), ai);
    EXPECT_EQ(info.m_ModeName, x_std::string("Talk"));
    EXPECT_EQ(info.m_State, CLipSyncManager::CLipSyncInfo::STATE_LOADING);
    // Loaded into the speaker's own set under the count plus one, heard at
    // any distance.
    EXPECT_EQ(trace, (std::vector<x_std::string>{"LoadSound 7 3 1", "SetSoundDistance id 7 -1 1"}));
    // Only the pointer is cleared. The manager object still exists, so its entries can be counted
    // afterwards.
    m_Level.m_pLipSyncManager = nullptr;
    Make("PLSA", "")->Apply(nullptr, nullptr, ai); // no manager: nothing
    EXPECT_EQ(manager->m_Entries.size(), 1u);
}

TEST_F(FlowEventsTest, NewAndLoadedGamesStartWhateverTheActors)
{
    // Given a name first, so that the load event emptying it can be seen.
    m_Corvane.m_SaveName = "Slot1";
    Make("SLdG", "")->Apply(nullptr, nullptr, nullptr);
    EXPECT_TRUE(m_Corvane.m_SaveName.empty());
    EXPECT_TRUE(m_Corvane.HasPendingLevelChange());
    // New game: the options go out again (the aspect ratio's cameras are
    // asked), with no level change of its own.
    Make("SNwG", "")->Apply(nullptr, nullptr, nullptr);
    for (const char* code : {"XBDH", "SrDc"})
        Make(code, "")->Apply(nullptr, nullptr, Add<CActor>());
    // Covers every event above, including those applied with null actors.
    EXPECT_TRUE(Warnings().empty());
}
