#include "devtools/FakeJoystickInput.h"

#include "engine/input/InputManager.h"
#include "support/PrintCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using namespace CPlatformJoystick;

namespace
{
// Controller 0 as the pad module leaves it when a pad is plugged in.
class ScriptedInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CInputManager::Reset();
        CInputManager::CDeviceState& r = CInputManager::m_joystick[0];
        r.m_connected                  = 1;
        r.m_pButtonTable               = CInputManager::m_buttonLookupTable1;
        r.m_pAxisTable                 = CInputManager::m_axisLookupTable1;
        r.m_pAnalogButtonTable         = CInputManager::m_analogButtonLookupTable1;
    }
    void TearDown() override { CInputManager::Reset(); }

    static const CInputManager::CDeviceState& Pad() { return CInputManager::m_joystick[0]; }

    // One 60 Hz frame per entry: the down and just masks after the update.
    struct Frame
    {
        u32 down, justDown, justUp;
    };
    static std::vector<Frame> Run(CFakeJoystickInput& script, int maxFrames)
    {
        std::vector<Frame> frames;
        while (!script.Ended() && (int)frames.size() < maxFrames)
        {
            script.Update(1.0f / 60.0f);
            frames.push_back({Pad().m_buttonsDown, Pad().m_buttonsJustDown, Pad().m_buttonsJustUp});
        }
        return frames;
    }
};

TEST_F(ScriptedInput, HoldForHalfASecond)
{
    CFakeJoystickInput script("a 0.5 -a");
    std::vector<Frame> frames = Run(script, 100);
    ASSERT_TRUE(script.Ended());
    ASSERT_GE(frames.size(), 31u);
    EXPECT_EQ(frames.front().down, (u32)BUTTON_CROSS);
    EXPECT_EQ(frames.front().justDown, (u32)BUTTON_CROSS);
    EXPECT_EQ(CInputManager::JoystickButtonValue(JOYSTICK_0, BUTTON_CIRCLE), 0.0f);
    // Held, with no further edges, until the wait has run out.
    for (size_t i = 1; i + 1 < frames.size(); ++i)
    {
        EXPECT_EQ(frames[i].down, (u32)BUTTON_CROSS) << i;
        EXPECT_EQ(frames[i].justDown | frames[i].justUp, 0u) << i;
    }
    EXPECT_NEAR((double)(frames.size() - 1) / 60.0, 0.5, 1.5 / 60.0);
    EXPECT_EQ(frames.back().down, 0u);
    EXPECT_EQ(frames.back().justUp, (u32)BUTTON_CROSS);
    EXPECT_EQ(Pad().m_buttonsUp, (u32)ALL_BUTTONS);
    EXPECT_EQ(CInputManager::JoystickButtonValue(JOYSTICK_0, BUTTON_CROSS), 0.0f);
}

TEST_F(ScriptedInput, RepeatGroupTapsThreeTimes)
{
    CFakeJoystickInput script("3*( a .1 -a .1 )");
    std::vector<Frame> frames = Run(script, 200);
    ASSERT_TRUE(script.Ended());
    int presses = 0, releases = 0;
    for (const Frame& f : frames)
    {
        presses += (f.justDown & BUTTON_CROSS) != 0;
        releases += (f.justUp & BUTTON_CROSS) != 0;
    }
    EXPECT_EQ(presses, 3);
    EXPECT_EQ(releases, 3);
}

TEST_F(ScriptedInput, TrailingWaitEndsAtOnce)
{
    CFakeJoystickInput script("b y 2");
    script.Update(1.0f / 60.0f);
    EXPECT_TRUE(script.Ended());
    EXPECT_EQ(Pad().m_buttonsDown, (u32)(BUTTON_CIRCLE | BUTTON_TRIANGLE));
    EXPECT_EQ(CInputManager::JoystickButtonValue(JOYSTICK_0, BUTTON_TRIANGLE), 1.0f);
}

TEST_F(ScriptedInput, NumbersAndCounts)
{
    struct Case
    {
        const char* text;
        int         parsed;
        float       value;
    };
    const Case cases[] = {
        {"2", 1, 2.0f}, {"  0.25", 1, 0.25f}, {".5", 1, 0.5f}, {".x", 0, 0.0f},
        {"a", 0, 0.0f}, {"12.", 1, 12.0f},    {"-1", 0, 0.0f}, {"99999999999999", 1, 100000000.0f * 10.0f}};
    for (const Case& c : cases)
    {
        CFakeJoystickInput script(c.text);
        float              v = 0.0f;
        EXPECT_EQ(script.ParseNextNumber(v), c.parsed) << c.text;
        if (c.parsed)
            EXPECT_FLOAT_EQ(v, c.value) << c.text;
        else
            EXPECT_NE(*script.m_Cursor, ' ') << c.text;
    }
    // A count is cut to an integer and capped.
    CFakeJoystickInput group("2.7*( a");
    group.DoNext();
    EXPECT_EQ(group.m_GroupCount, 2);
    CFakeJoystickInput huge("99999999*( a");
    huge.DoNext();
    EXPECT_EQ(huge.m_GroupCount, (int)CFakeJoystickInput::MAX_GROUP_COUNT);
    // A count and "*" without "(" are dropped, not waited.
    CFakeJoystickInput dropped("4* a");
    dropped.DoNext();
    EXPECT_EQ(dropped.m_Wait, 0.0f);
    EXPECT_EQ(dropped.m_GroupStart, nullptr);
}

// Scripts outside the grammar: every one must end within a few frames
// (the reader skips what it does not know) and leave sane values.
TEST_F(ScriptedInput, BrokenScriptsNeverStall)
{
    const char* scripts[] = {"q",      "-",   "-q a", ")",        ") ) a", "3*(",       "3*( a", "2*( 3*( a ) )",
                             "*( a )", "a -", "((((", "\x01\xff", "2*( )", "0*( a -a )"};
    for (const char* text : scripts)
    {
        CFakeJoystickInput script(text);
        Run(script, 600);
        EXPECT_TRUE(script.Ended()) << text;
        for (float v : script.m_Values)
            EXPECT_TRUE(v == 0.0f || v == 1.0f) << text;
    }
    // A script of garbage is warned of, once, at its first stray byte.
    for (const auto& [text, said] : std::vector<std::pair<const char*, const char*>>{
             {"a 1 q w -a", "Button script: 'q' at character 5 is not a button, wait or group; skipped"},
             {"\x01\xff", "Button script: byte 0x01 at character 1 is not a button, wait or group; skipped"}})
    {
        PrintCapture       capture;
        CFakeJoystickInput script(text);
        Run(script, 600);
        EXPECT_NE(capture.Text().find(said), std::string::npos) << capture.Text();
        EXPECT_EQ(capture.Count("Button script:"), 1) << capture.Text();
    }
    // "-q" skips the dash and the q alone; the a still presses.
    CFakeJoystickInput dash("-q a");
    dash.Update(1.0f / 60.0f);
    EXPECT_EQ(Pad().m_buttonsDown, (u32)BUTTON_CROSS);
    // A group inside a group runs its body with the outer count.
    CFakeJoystickInput nested("2*( 3*( a .1 -a .1 ) )");
    int                taps = 0;
    while (!nested.Ended())
    {
        nested.Update(1.0f / 60.0f);
        taps += (Pad().m_buttonsJustDown & BUTTON_CROSS) != 0;
    }
    EXPECT_EQ(taps, 2);
}

TEST_F(ScriptedInput, EmptyScriptHasEnded)
{
    CFakeJoystickInput empty("");
    EXPECT_TRUE(empty.Ended());
    CFakeJoystickInput none(nullptr);
    EXPECT_TRUE(none.Ended());
}
} // namespace
