/*
 * Checks the event that binds controllers to a target or to the first player and edits the
 * controller set, and the event that edits an actor's key sequence. The fixture installs a test
 * game that owns the controller set and fixes which controller last pressed a button. Rows give
 * the state before and after as short binding texts and bit masks; the test writes the first,
 * applies the event and reads back the second with the narration. The key sequence test works
 * alike, but also looks at the causes raised on the actor.
 */
#include "links/events/ControlEvents.h"

#include "../support/TestGame.h"
#include "EventTestSupport.h"
#include "JoystickTestSupport.h"
#include "actors/behaviours/ActorJoystick.h"
#include "actors/behaviours/ActorKeySequence.h"
#include "game/GameControllers.h"
#include "links/causes/ControllerLinkCauses.h"
#include "support/ScopedGlobals.h"

namespace
{
class ControlEventTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        // A static that outlives the test, so TearDown puts it back to 0. 5 is a number that the
        // table's player and target bindings do not start with, so it can only come from here.
        CControllerButtonLinkCause::m_LastControllerNumberThatTriggeredCause = 5;
    }
    void TearDown() override
    {
        CControllerButtonLinkCause::m_LastControllerNumberThatTriggeredCause = 0;
        EventTest::TearDown();
    }
    CTestGame  game;
    // Refers to the game above and so has to be declared after it, which also makes it go first.
    ScopedGame installed{game};
};
} // namespace

TEST_F(ControlEventTest, ControllerNumberIsNormalisedAfterEveryTableKey)
{
    // Above 8, the number 10 becomes -2 and the others tried become -1; 8 and below stay as they
    // are, negative ones included. As the step runs after every key, it must not alter its own
    // result: CNum = 10 followed by TAct still gives -2.
    const std::pair<const char*, int> cases[] = {
        {"*CNum = 9", -1}, {"*CNum = 10", -2},           {"*CNum = 2147483647", -1}, {"*CNum = -2", -2},
        {"*CNum = 8", 8},  {"*CNum = 10 *TAct = 1", -2}, {"*TAct = 1", 0},           {"*CNum = -7", -7},
    };
    for (const auto& c : cases)
        for (bool compiled : {false, true})
        {
            auto e = Make("_con", c.first, compiled);
            EXPECT_EQ(static_cast<CLinkEventToChangeController&>(*e).m_Controller, c.second) << c.first;
        }
}

TEST_F(ControlEventTest, TargetAndPlayerActionsAgainstTheControllerSet)
{
    const u32 ALL = CGameControllers::ALL_CONTROLLERS;
    // In the masks controller n is bit n - 1. Marking 8 in use turns 0x1 into 0x81, and 0x14 holds
    // controllers 3 and 5, so the first in use is 3. TAct = 8 ignores CNum and marks the last
    // controller, 5, giving 0x11. In the binding texts "-" is no binding and "off #2" a released
    // one that still knows its number, which is why restoring it gives #2 while restoring "-"
    // falls back to #1.
    struct Case
    {
        const char*              keys;
        const char*              player;         // the first player's binding before, or null for no player
        const char*              before;         // the target's binding before
        u32                      used, disabled; // the set's masks before
        const char*              target;         // the target's binding after
        const char*              playerAfter;
        u32                      usedAfter, disabledAfter;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        // Number 9 in the file means every controller.
        {"*TAct = 1 *CNum = 9", "#3", "-", 0, 0, "all", "#3", 0, 0, {"Controller: use #-1"}},
        {"*TAct = 4 *CNum = 9", "#3", "-", 0, 0, "-", "#3", 0, ALL, {"Controller: disable -1 (-1 for all)"}},
        // Automatic: the player's controller, a released one's, then the first in use, then 1.
        {"*TAct = 1", "#3", "-", 0x1, 0, "#3", "#3", 0x1, 0, {"Controller: use #3"}},
        {"*TAct = 1", "off #6", "-", 0x1, 0, "#6", "off #6", 0x1, 0, {"Controller: use #6"}},
        {"*TAct = 1", "all", "-", 0x14, 0, "#3", "all", 0x14, 0, {"Controller: use #3"}},
        {"*TAct = 1", nullptr, "-", 0, 0, "#1", nullptr, 0, 0, {"Controller: use #1"}},
        // 10: the controller that last pressed a button cause's buttons.
        {"*TAct = 1 *CNum = 10", "#3", "-", 0, 0, "#5", "#3", 0, 0, {"Controller: use #5"}},
        {"*TAct = 2", "#3", "#2", 0, 0, "off #2", "#3", 0, 0, {"Controller: release"}},
        {"*TAct = 3", "#3", "off #2", 0, 0, "#2", "#3", 0, 0, {"Controller: restore"}},
        {"*TAct = 3", "#3", "-", 0, 0, "#1", "#3", 0, 0, {"Controller: restore"}},
        {"*TAct = 4 *CNum = 2", "#3", "-", 0, 0x1, "-", "#3", 0, 0x3, {"Controller: disable 2 (-1 for all)"}},
        {"*TAct = 5 *CNum = 2", "#3", "-", 0, 0x3, "-", "#3", 0, 0x1, {"Controller: enable 2 (-1 for all)"}},
        {"*TAct = 5 *CNum = 9", "#3", "-", 0, 0x3, "-", "#3", 0, 0, {"Controller: enable -1 (-1 for all)"}},
        {"*TAct = 6 *CNum = 1", "#3", "-", 0x3, 0, "-", "#3", 0x2, 0, {"Controller: mark not-in-use 1 (-1 for all)"}},
        {"*TAct = 6 *CNum = 9", "#3", "-", 0x3, 0, "-", "#3", 0, 0, {"Controller: mark not-in-use -1 (-1 for all)"}},
        {"*TAct = 7 *CNum = 8", "#3", "-", 0x1, 0, "-", "#3", 0x81, 0, {"Controller: mark in-use 8 (-1 for all)"}},
        {"*TAct = 7 *CNum = 9", "#3", "-", 0x1, 0, "-", "#3", ALL, 0, {"Controller: mark in-use -1 (-1 for all)"}},
        {"*TAct = 8 *CNum = 1", "#3", "-", 0x1, 0, "-", "#3", 0x11, 0, {"Controller: use last controller (5)"}},
        {"*TAct = 9", "#3", "-", 0, 0, "in use", "#3", 0, 0, {"Controller: use in-use"}},
        {"*TAct = 10 *CNum = 1", "#3", "#2", 0x1, 0x1, "#2", "#3", 0x1, 0x1, {}},
        // The player: bound, released and restored; any set of controllers is "all".
        {"*PAct = 1 *CNum = 4", "#3", "-", 0, 0, "-", "#4", 0, 0, {"Controller: player use #4"}},
        {"*PAct = 1 *CNum = 9", "#3", "-", 0, 0, "-", "all", 0, 0, {"Controller: player use #-1"}},
        {"*PAct = 1 *CNum = -2", "#3", "-", 0, 0, "-", "#5", 0, 0, {"Controller: player use #5"}},
        {"*PAct = 2", "#3", "-", 0, 0, "-", "off #3", 0, 0, {"Controller: player release"}},
        {"*PAct = 3", "off #3", "-", 0, 0, "-", "#3", 0, 0, {"Controller: player restore"}},
        {"*PAct = 4", "#3", "-", 0, 0, "-", "#3", 0, 0, {}},
        {"*TAct = 1 *PAct = 2 *CNum = 7",
         "#3",
         "-",
         0,
         0,
         "#7",
         "off #3",
         0,
         0,
         {"Controller: use #7", "Controller: player release"}},
        // Without a player, the player's action is skipped silently.
        {"*PAct = 1 *CNum = 4", nullptr, "-", 0, 0, "-", nullptr, 0, 0, {}},
    };
    for (const Case& c : cases)
    {
        RecordingActor t, p;
        t.m_pLevel = p.m_pLevel = &level;
        // The player of the row before was a local and is gone, so the list is emptied before the
        // new one is added. Rows with a null player leave it empty.
        recorder.players.clear();
        if (c.player)
        {
            recorder.players.push_back(&p);
            BindFromText(p, c.player);
        }
        BindFromText(t, c.before);
        game.m_pControllers->m_usedMask     = c.used;
        game.m_pControllers->m_disabledMask = c.disabled;
        // Throws away anything narrated during the setup, so that the comparison below sees the
        // event's own lines only.
        Narrations();
        // When both TAct and PAct are given, the target is served first, as the order of the two
        // expected narrations shows.
        Make("_con", c.keys)->Apply(nullptr, &t, &t);
        EXPECT_EQ(BindingText(t), c.target) << c.keys;
        if (c.player)
        {
            EXPECT_EQ(BindingText(p), c.playerAfter) << c.keys;
        }
        EXPECT_EQ(game.m_pControllers->m_usedMask, c.usedAfter) << c.keys;
        EXPECT_EQ(game.m_pControllers->m_disabledMask, c.disabledAfter) << c.keys;
        EXPECT_EQ(Narrations(), c.said) << c.keys;
    }
}

TEST_F(ControlEventTest, KeySequenceEditsInOrderAndRaisesTheCauseOnANewMatch)
{
    // The edits run in a fixed order whatever the keys: for the recorded text clear, append,
    // overwrite, and for the trigger the same with higher bits. 3 on "left" gives " up down" with
    // a leading space, because appending puts a space in front even of the first word, and this
    // still matches. 24 is 16 + 8, clear then append, giving " k"; 40 is 32 + 8, where the set
    // comes last and leaves "k". A missing S counts as empty text, so 4 alone wipes the recording.
    struct Case
    {
        const char* keys;
        const char* recorded; // before
        const char* trigger;  // before
        int         mode;     // before
        const char* recordedAfter;
        const char* triggerAfter;
        int         modeAfter;
        bool        raised;
    };
    const Case cases[] = {
        // Clear, then append: the same event can make the match.
        {"*A = 3 *S = \"up down\"", "left", "up down", 1, " up down", "up down", 1, true},
        // Append, then overwrite.
        {"*A = 5 *S = \"x\"", "a", "", 1, "x", "", 1, false},
        {"*A = 1 *S = \"down\"", "up", "up down", 1, "up down", "up down", 1, true},
        // Already matching: no new match.
        {"*A = 1 *S = \"down\"", "up down", "down", 1, "down", "down", 1, false},
        // Mode 2 never matches.
        {"*A = 1 *S = \"down\" *K = 2", "up", "up down", 1, "up down", "up down", 2, false},
        {"*A = 4", "a b", "c", 1, "", "c", 1, false},
        // The trigger: clear before append, append before set.
        {"*A = 24 *S = \"k\"", "a", "c", 1, "a", " k", 1, false},
        {"*A = 40 *S = \"k\"", "a", "c", 1, "a", "k", 1, false},
        {"*A = 8 *S = \"k\"", "a", "c", 1, "a", "c k", 1, false},
        {"*A = 0 *K = 2", "a", "c", 1, "a", "c", 2, false},
    };
    for (const Case& c : cases)
    {
        RecordingActor     t;
        CActor             other;
        CActorKeySequence* keys = CActorKeySequence::AddKeySequence(t);
        keys->SetTriggerSequence(c.trigger);
        keys->SetSequence(c.recorded);
        // The cause is raised on the change from no match to match, so the starting state has to
        // be worked out from the row's own texts. Without this the row that already matches would
        // count as new.
        keys->m_Matched = keys->CheckTriggerSequence();
        keys->m_Mode    = c.mode;
        Narrations();
        // K takes effect within the same event: the row with K = 2 reaches matching texts, yet
        // raises nothing.
        Make("_key", c.keys)->Apply(&other, &t, &t);
        EXPECT_STREQ(keys->m_Sequence.c_str(), c.recordedAfter) << c.keys;
        EXPECT_STREQ(keys->m_TriggerSequence.c_str(), c.triggerAfter) << c.keys;
        EXPECT_EQ(keys->m_Mode, c.modeAfter) << c.keys;
        std::vector<std::pair<short, const CActor*>> causes;
        for (const auto& cause : t.causes)
            causes.push_back({cause.cause, cause.other});
        using Raised          = std::vector<std::pair<short, const CActor*>>;
        // A new match raises cause 26 once and passes on the first argument of Apply as the other
        // actor.
        const Raised expected = c.raised ? Raised{{26, &other}} : Raised{};
        EXPECT_EQ(causes, expected) << c.keys;
        EXPECT_EQ(Narrations(), std::vector<std::string>{"Key sequence"}) << c.keys;
    }
    // The behaviour is made for an actor that has none.
    RecordingActor fresh;
    Make("_key", "*A = 32 *S = \"a\"")->Apply(nullptr, &fresh, &fresh);
    ASSERT_NE(CActorKeySequence::AddKeySequence(fresh), nullptr);
    // AddKeySequence hands back the behaviour an actor already has. Had the event not made one,
    // this call would add an empty one and the trigger would not be "a".
    EXPECT_STREQ(CActorKeySequence::AddKeySequence(fresh)->m_TriggerSequence.c_str(), "a");
}
