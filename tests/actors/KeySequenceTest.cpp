/*
 * Checks how controller input becomes causes on an actor. Text is cut into keys at spaces, the
 * newest keys are held against a trigger, and a controller bound to an actor raises its button
 * cause from the frame after the binding. A scripted pad then runs the whole path: a press reaches
 * the input manager, the actor's update raises the button cause, a link appends the press as a
 * key, and the completed trigger raises the key cause. The level's frame count is shared state
 * that the tests move by hand, because the binding rule depends on it.
 */
#include "ActorTestSupport.h"
#include "actors/ActorTypeInfo.h"
#include "actors/behaviours/ActorJoystick.h"
#include "actors/behaviours/ActorKeySequence.h"
#include "engine/input/InputManager.h"
#include "game/Game.h"
#include "game/GameControllers.h"
#include "game/level/Level.h"
#include "links/causes/ControllerLinkCauses.h"
#include "support/PadFrames.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>
#include <string>

// Keys are cut at the space character alone, and null text counts as having no keys, just like
// empty or blank text.
TEST(KeySequence, KeysAreRunsOfNonSpaces)
{
    struct
    {
        const char* text;
        int         count;
    } cases[] = {
        {"  up  up  down  ", 3},
        {"", 0},
        {"    ", 0},
        {nullptr, 0},
        {"a\tb c", 2}, // a tab belongs to its key
        {"x", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyCount(c.text), c.count) << (c.text ? c.text : "(null)");

    // FindNextKey copies nothing: the key is a start and a length within the caller's text, so
    // that text must outlive it. The cursor moves past the spaces after the key as well, which is
    // why it stands on "right " after "left". A failed search clears the start.
    const char* cursor = "  left   right ";
    CKey        key;
    ASSERT_TRUE(FindNextKey(key, cursor));
    EXPECT_EQ(std::string(key.start, key.length), "left");
    EXPECT_STREQ(cursor, "right ");
    ASSERT_TRUE(FindNextKey(key, cursor));
    EXPECT_EQ(std::string(key.start, key.length), "right");
    EXPECT_FALSE(FindNextKey(key, cursor));
    EXPECT_EQ(key.start, nullptr);

    // Leading spaces, the first key and the spaces behind it go together, so " one  two " becomes
    // "two ". Text without a key keeps its blanks.
    x_std::string text = " one  two ";
    RemoveFirstKey(text);
    EXPECT_STREQ(text.c_str(), "two ");
    x_std::string blank = "   ";
    RemoveFirstKey(blank);
    EXPECT_STREQ(blank.c_str(), "   ");
}

// A match is reported on the call that brings it about, not for as long as it holds, so a cause
// raised from the result fires once per typed sequence.
TEST(KeySequence, TheLatestKeysMatchTheTriggerOncePerNewMatch)
{
    CActor             actor;
    CActorKeySequence* keys = CActorKeySequence::AddKeySequence(actor);
    // A second add returns the record already there, so callers can use it to find or create one
    // without losing typed keys.
    EXPECT_EQ(CActorKeySequence::AddKeySequence(actor), keys);
    EXPECT_EQ(keys->SetTriggerSequence("Up Down"), 2);

    // The comparison ignores case, so "DOWN" completes "Up Down". The final "down" leaves "down
    // down" as the two latest keys, which ends the match.
    struct
    {
        const char* key;
        bool        newMatch;
    } steps[] = {
        {"left", false}, {"up", false}, {"DOWN", true}, {"left", false}, {"up", false}, {"down", true}, {"down", false},
    };
    for (const auto& s : steps)
        EXPECT_EQ(keys->AddToSequence(s.key), s.newMatch) << s.key;
    EXPECT_EQ(keys->m_KeyCount, 2); // a window no longer than the trigger
    EXPECT_FALSE(keys->AddToSequence(nullptr));

    // Appending the matching pair again in one call keeps the match: not new.
    keys->SetSequence("up");
    // Replacing the sequence with the single key "up" drops the match, since one key cannot fill a
    // trigger of two. That is what lets the next "down" count as new again.
    EXPECT_EQ(keys->m_Matched, 0);
    EXPECT_TRUE(keys->AddToSequence("down"));
    EXPECT_FALSE(keys->AddToSequence("up down"));
    EXPECT_EQ(keys->m_Matched, 1);

    char summary[128];
    keys->Summarize(summary, sizeof(summary));
    // The summary shows the window first and then the trigger, both in the letter case they were
    // given.
    EXPECT_STREQ(summary, "Key seq[ <up down> trig: <Up Down> ]");
}

TEST(KeySequence, ShortSequencesOtherModesAndEmptyTriggersNeverMatch)
{
    CActor             actor;
    CActorKeySequence* keys = CActorKeySequence::AddKeySequence(actor);
    keys->SetTriggerSequence("a");
    // Appending to the trigger keeps its earlier keys: "a" and then "b c" make three, so "a b" is
    // still one key short and "c" completes it.
    keys->AddToTriggerSequence("b c");
    EXPECT_EQ(keys->m_TriggerKeyCount, 3);
    EXPECT_FALSE(keys->AddToSequence("a b"));
    EXPECT_TRUE(keys->AddToSequence("c"));

    // The same three keys matched above, so the refusal here comes from the mode. Clearing the
    // sequence first matters: a match that still held would also return false and hide a mode that
    // wrongly matches.
    for (int mode : {0, 2})
    {
        keys->m_Mode = mode;
        keys->SetSequence(nullptr);
        EXPECT_FALSE(keys->AddToSequence("a b c")) << mode;
    }
    keys->m_Mode = 1;
    // With no trigger keys there is nothing left to differ, so a plain comparison would succeed
    // for whatever is typed. The empty trigger has to be refused explicitly.
    keys->SetTriggerSequence(nullptr);
    keys->SetSequence(nullptr);
    EXPECT_FALSE(keys->AddToSequence("a"));
}

namespace
{
// Notes the assignment kind sent with cause 18 and counts cause 2, then passes the cause on so
// that the normal handling still takes place.
struct AssignmentLog : CActor
{
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        // The type behind the data pointer depends on the cause number, so the cast is valid only
        // under this check.
        if (cause == 18)
            assignments.push_back(static_cast<const CControllerLinkCause::CDetails*>(data)->m_Kind);
        if (cause == 2)
            buttonCauses++;
        CActor::HandleCause(cause, other, data);
    }
    std::vector<int> assignments;
    int              buttonCauses = 0;
};
} // namespace

// No button is pressed by this test: the button cause goes out on an update while a controller is
// bound, and finding out what was pressed is left to whoever receives it.
TEST(ControllerBinding, ButtonCausesStartTheFrameAfterBindingAndStopOnRelease)
{
    CLevel        level;
    AssignmentLog actor;
    actor.m_pLevel     = &level;
    level.m_FrameCount = 5;
    // Numbers count from 1 and controllers from 0, so number 2 binds JOYSTICK_1. The binding also
    // stores the level's current frame, here 5.
    CActorJoystick::SetJoystickNumber(actor, 2);
    CActorJoystick* joystick = CActorJoystick::FindJoystick(actor);
    ASSERT_NE(joystick, nullptr);
    EXPECT_EQ(joystick->m_Joystick, CPlatformJoystick::JOYSTICK_1);
    EXPECT_EQ(joystick->m_AssignedFrame, 5);
    EXPECT_EQ(actor.assignments, std::vector<int>{1});

    joystick->Update(actor, 0.0f);
    EXPECT_EQ(actor.buttonCauses, 0); // the frame of the binding
    // The cause is held back while the level's frame equals the assigned one. Moving from 5 to 6
    // is enough to let it through.
    level.m_FrameCount = 6;
    joystick->Update(actor, 0.0f);
    EXPECT_EQ(actor.buttonCauses, 1);

    // A disabled controller gives no cause; all controllers ignore the mask.
    CTestGame game;
    {
        // The disabled mask belongs to the game's controllers, so a game has to be installed while
        // it is tested. The scope takes it away again before the release checks.
        ScopedGame installed(game);
        game.m_pControllers->Disable(CPlatformJoystick::JOYSTICK_1, 1);
        joystick->Update(actor, 0.0f);
        EXPECT_EQ(actor.buttonCauses, 1);
        CActorJoystick::UseAllJoysticks(actor);
        // Listening to all controllers is a new binding with its own assigned frame, so the frame
        // must advance before a cause can be expected.
        level.m_FrameCount = 7;
        joystick->Update(actor, 0.0f);
        EXPECT_EQ(actor.buttonCauses, 2);
    }

    CActorJoystick::ReleaseJoystick(actor);
    // Frame 8 is later than the last binding, so the silence comes from the release and not from
    // the rule about the binding's own frame.
    level.m_FrameCount = 8;
    joystick->Update(actor, 0.0f);
    EXPECT_EQ(actor.buttonCauses, 2);
    CActorJoystick::RestoreJoystick(actor);
    EXPECT_EQ(joystick->m_AssignedFrame, 8);
    EXPECT_EQ(actor.assignments, (std::vector<int>{CControllerLinkCause::ASSIGNMENT, CControllerLinkCause::ASSIGNMENT,
                                                   CControllerLinkCause::RELEASE, CControllerLinkCause::ASSIGNMENT}));

    // Restoring without a binding binds controller 0; number 0 releases.
    AssignmentLog fresh;
    CActorJoystick::RestoreJoystick(fresh);
    ASSERT_NE(CActorJoystick::FindJoystick(fresh), nullptr);
    EXPECT_EQ(CActorJoystick::FindJoystick(fresh)->m_Joystick, CPlatformJoystick::JOYSTICK_0);
    CActorJoystick::SetJoystickNumber(fresh, 0);
    EXPECT_EQ(CActorJoystick::FindJoystick(fresh)->m_Active, 0);
}

namespace
{
// What a key-sequence link on the button cause does: each button pressed this
// frame is appended as a key, and a new match raises the key cause (26).
class ButtonsAsKeys : public CLinkEvent
{
public:
    // Buttons pressed in the same frame are appended in table order, so up comes before cross
    // however they were struck. The sequence lives on the source actor and is created by the first
    // press.
    void Apply(CActor*, CActor* source, CActor*) const override
    {
        static const struct
        {
            unsigned    mask;
            const char* key;
        } names[]        = {{CPlatformJoystick::BUTTON_UP, "up"},
                            {CPlatformJoystick::BUTTON_DOWN, "down"},
                            {CPlatformJoystick::BUTTON_LEFT, "left"},
                            {CPlatformJoystick::BUTTON_RIGHT, "right"},
                            {CPlatformJoystick::BUTTON_CROSS, "cross"}};
        // Takes the buttons that went down this frame, not those held. Otherwise one long press
        // would be typed again on each button cause.
        unsigned pressed = CInputManager::m_joystick[0].m_buttonsJustDown;
        for (const auto& n : names)
            if ((pressed & n.mask) && CActorKeySequence::AddKeySequence(*source)->AddToSequence(n.key))
                source->HandleCause(CAUSE_KEY_SEQUENCE, nullptr, nullptr);
    }
};
} // namespace

class KeysFromPads : public PadFrames
{
};

TEST_F(KeysFromPads, AKeySequenceTypedByAnInputScriptRaisesTheKeyCause)
{
    host::string error;
    // The release between the two ups is essential: without it the button stays down, no second
    // press is seen and "up up" is never typed.
    ASSERT_TRUE(HOST_PadParseScript("0 0 plug\n"
                                    "40 0 up\n"
                                    "42 0 -\n"
                                    "44 0 up\n"
                                    "46 0 -\n"
                                    "48 0 cross\n"
                                    "50 0 -\n"
                                    "52 0 down\n"
                                    "54 0 -\n",
                                    error))
        << error;

    CLevel                   level;
    CActor                   actor;
    std::vector<CauseRecord> log;
    actor.m_pLevel = &level;
    actor.Setup();
    actor.Begin();
    RecordCauses(actor, log, {26});
    CLink*      buttons    = new CLink;
    CLinkCause* onButtons  = CSimpleLinkCause::Make();
    // The cause type ties the link to the button cause, which is how ButtonsAsKeys gets to run
    // during the actor's update.
    onButtons->m_CauseType = CAUSE_CONTROLLER_BUTTON;
    buttons->SetCause(onButtons);
    buttons->m_Events.Add(new ButtonsAsKeys);
    CActorLinks::AddActorLinks(actor)->m_Links.Add(buttons);
    CActorKeySequence::AddKeySequence(actor)->SetTriggerSequence("up up cross down");
    CActorJoystick::SetJoystick(actor, CJoystick(CPlatformJoystick::JOYSTICK_0));

    int matchedAt = -1;
    for (int frame = 0; frame < 60 && matchedAt < 0; frame++)
    {
        StartFrame();
        // Nothing else advances the level here. With a fixed count the actor would stay in its
        // binding frame and never hear a button.
        level.m_FrameCount++;
        actor.Update(1.0f / 60.0f);
        if (!log.empty())
            matchedAt = frame;
        EndFrame();
    }
    // Frame 52's press is scanned at its end and seen at the start of frame 53.
    EXPECT_EQ(matchedAt, 53);
    EXPECT_EQ(log.size(), 1u);
}

// Rumble needs a binding to one particular controller whose vibration is not masked off. The
// strength asked for is then scaled by the game's intensity, so 1.0 at 0.5 gives 0.5.
TEST_F(KeysFromPads, AnActorRumblesOnlyTheOneControllerItIsBoundTo)
{
    host::string error;
    ASSERT_TRUE(HOST_PadParseScript("0 0 plug\n", error)) << error;
    // The plugged pad is not connected at once, so frames are run until it is. The limit of 40
    // turns a pad that never connects into a failed assertion instead of an endless loop.
    for (int i = 0; i < 40 && !CInputManager::m_joystick[0].m_connected; ++i)
        Frame();
    ASSERT_TRUE(CInputManager::m_joystick[0].m_connected);
    Frames(10);

    CTestGame  game;
    ScopedGame installed(game);
    game.m_pControllers->SetRumbleIntensity(0.5f);
    CActor actor;
    actor.ActivateRumble(1.0f, 1.0f); // not bound: nothing
    EXPECT_EQ(INPUT_GetRumbleIntensity(0), 0.0f);
    CActorJoystick::UseAllJoysticks(actor);
    actor.ActivateRumble(1.0f, 1.0f); // bound to all: nothing
    EXPECT_EQ(INPUT_GetRumbleIntensity(0), 0.0f);
    CActorJoystick::SetJoystickNumber(actor, 1);
    // Controller 0 is the lowest bit of the mask, and number 1 above bound the actor to that
    // controller.
    game.m_pControllers->m_rumbleDisabledMask = 1;
    actor.ActivateRumble(1.0f, 1.0f); // its vibration is switched off
    EXPECT_EQ(INPUT_GetRumbleIntensity(0), 0.0f);
    game.m_pControllers->m_rumbleDisabledMask = 0;
    actor.ActivateRumble(1.0f, 1.0f);
    EXPECT_NEAR(INPUT_GetRumbleIntensity(0), 0.5f, 0.01f);
}

// The masks of the button links are merged, from the actor's own links and from those of its type:
// 0x10, 0x4 and 0x100 give 0x114.
TEST(ControllerBinding, TheButtonsListenedToComeFromTheActorsAndItsTypesLinks)
{
    auto buttonLink = [](u32 buttons)
    {
        CLink*                      link  = new CLink;
        CControllerButtonLinkCause* cause = new CControllerButtonLinkCause;
        cause->m_CauseType                = CAUSE_CONTROLLER_BUTTON;
        cause->m_Buttons                  = buttons;
        link->SetCause(cause);
        return link;
    };
    CActor actor;
    EXPECT_EQ(CActorJoystick::JoystickButtonsUsedToTriggerCauses(actor), 0u);
    CActorLinks* links = CActorLinks::AddActorLinks(actor);
    links->m_Links.Add(buttonLink(0x10));
    links->m_Links.Add(buttonLink(0x4));
    CLink*      other  = new CLink; // a link of another cause adds nothing
    CLinkCause* timer  = CSimpleLinkCause::Make();
    timer->m_CauseType = CAUSE_TIMER;
    other->SetCause(timer);
    links->m_Links.Add(other);
    CActorTypeInfo type;
    type.m_pGeneralLinks = new CLinks;
    type.m_pGeneralLinks->Add(buttonLink(0x100));
    actor.m_pTypeInfo = &type;
    EXPECT_EQ(CActorJoystick::JoystickButtonsUsedToTriggerCauses(actor), 0x114u);
    // The type is declared after the actor and so is destroyed first. Clearing the pointer keeps
    // the actor's destructor from meeting a dead type.
    actor.m_pTypeInfo = nullptr;
}
