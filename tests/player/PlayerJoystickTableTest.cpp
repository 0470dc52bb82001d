// The joystick handler driven by rows that copy the player's action table's
// buttons, with handlers that write down what ran, frame by frame.
#include "engine/input/InputManager.h"
#include "player/JoystickHandler.h"
#include "player/PlayerController.h"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using namespace CPlatformJoystick;

namespace
{
struct TableRecorder
{
    struct Call
    {
        int   row;
        char  kind; // p press, h hold, r release, s rest
        float time;
    };
    std::vector<Call> calls;
    // The row whose press installs the table again, ending the pass.
    int   resetOnPress = -1;
    void* handler      = nullptr;

    template <int R> void Press(float t, float);
    template <int R> void Hold(float t, float) { calls.push_back({R, 'h', t}); }
    template <int R> void Release(float t) { calls.push_back({R, 'r', t}); }
    template <int R> void Rest(float t) { calls.push_back({R, 's', t}); }
};
typedef CJoystickHandler<TableRecorder, int, int> TableHandler;

template <int R> TableHandler::CAction MirrorRow()
{
    const CPlayerController::JoystickHandler::CAction& p = CPlayerController::m_playerJoystickActions[R];
    return {p.m_DownMask,
            p.m_UpMask,
            p.m_RequiredAxis,
            p.m_ValueButtons,
            p.m_ValueAxis,
            p.m_Press ? &TableRecorder::Press<R> : nullptr,
            p.m_Hold ? &TableRecorder::Hold<R> : nullptr,
            p.m_Release ? &TableRecorder::Release<R> : nullptr,
            p.m_Rest ? &TableRecorder::Rest<R> : nullptr,
            nullptr,
            nullptr,
            (int)p.m_Action};
}
template <size_t... I> std::array<TableHandler::CAction, 16> MirrorTable(std::index_sequence<I...>)
{
    return {{MirrorRow<(int)I>()...}};
}
const std::array<TableHandler::CAction, 16> kMirror = MirrorTable(std::make_index_sequence<16>());

template <int R> void TableRecorder::Press(float t, float)
{
    calls.push_back({R, 'p', t});
    if (R == resetOnPress)
        static_cast<TableHandler*>(handler)->SetActions(kMirror.data(), 16);
}

struct TablePad
{
    TableHandler  handler{false};
    TableRecorder rec;
    u32           previous = 0;
    TablePad()
    {
        CInputManager::Reset();
        handler.SetActions(kMirror.data(), 16);
        rec.handler = &handler;
    }
    ~TablePad() { CInputManager::Reset(); }
    // One frame with these buttons down; just-pressed as the input manager makes it.
    std::vector<TableRecorder::Call> Frame(u32 down, float dt = 0.1f)
    {
        CInputManager::CDeviceState& pad = CInputManager::m_joystick[0];
        pad.m_buttonsDown                = down;
        pad.m_buttonsUp                  = ~down & ALL_BUTTONS;
        pad.m_buttonsJustDown            = down & ~previous;
        previous                         = down;
        rec.calls.clear();
        handler.Update(dt, &rec);
        return rec.calls;
    }
};

std::string Presses(const std::vector<TableRecorder::Call>& calls)
{
    std::string s;
    for (const TableRecorder::Call& c : calls)
        if (c.kind == 'p')
            s += (s.empty() ? "" : " ") + std::to_string(c.row);
    return s;
}
bool Holds(const std::vector<TableRecorder::Call>& calls, int row)
{
    for (const TableRecorder::Call& c : calls)
        if (c.row == row && c.kind == 'h')
            return true;
    return false;
}
} // namespace

// Combinations start only on the frame one of their buttons is pressed while
// the others are held; presses run in table order.
TEST(PlayerJoystickTable, CombinationsStartOnAFreshPressOfOneOfTheirButtons)
{
    const struct
    {
        const char*      what;
        std::vector<u32> frames; // buttons down, frame by frame
        std::string      lastPresses;
        int              heldRow; // a row that must hold on the last frame, -1 none
    } cases[] = {
        {"L1 held, then R1", {BUTTON_L1, BUTTON_L1 | BUTTON_R1}, "5 14", 7},
        {"L1 and R1 together", {BUTTON_L1 | BUTTON_R1}, "5 7 14", -1},
        {"R1 with Square held", {BUTTON_SQUARE, BUTTON_SQUARE | BUTTON_R1}, "", -1},
        {"Square let go under R1", {BUTTON_SQUARE, BUTTON_SQUARE | BUTTON_R1, BUTTON_R1}, "", -1},
        {"R1 pressed again", {BUTTON_SQUARE | BUTTON_R1, BUTTON_R1, 0, BUTTON_R1}, "5", -1},
        {"D-pad right with down held", {BUTTON_DOWN, BUTTON_DOWN | BUTTON_RIGHT}, "", -1},
        {"D-pad left alone", {0, BUTTON_LEFT}, "12", -1},
        {"Cross, Circle and Start", {BUTTON_CROSS | BUTTON_CIRCLE | BUTTON_START}, "6 8 15", -1},
        {"stick 2 button", {BUTTON_R3}, "4", -1},
    };
    for (const auto& c : cases)
    {
        TablePad                         pad;
        std::vector<TableRecorder::Call> last;
        for (u32 down : c.frames)
            last = pad.Frame(down);
        EXPECT_EQ(Presses(last), c.lastPresses) << c.what;
        if (c.heldRow >= 0)
        {
            EXPECT_TRUE(Holds(last, c.heldRow)) << c.what;
        }
    }
}

// The press handler gets 0, the hold the time since the press, the release
// the whole held time, the rest 0 on the frame after the release.
TEST(PlayerJoystickTable, HandlersGetTheTimeOfTheirPhase)
{
    TablePad pad;
    const struct
    {
        u32   down;
        char  kind;
        float time;
    } frames[] = {
        {BUTTON_CROSS, 'p', 0.0f},
        {BUTTON_CROSS, 'h', 0.1f},
        {BUTTON_CROSS, 'h', 0.2f},
        {0, 'r', 0.3f},
        {0, 's', 0.0f},
        {0, 's', 0.1f},
    };
    // "L1" (row 7) has press, hold and release; "Cross" (row 15) press, hold and rest.
    for (const auto& f : frames)
    {
        const std::vector<TableRecorder::Call> calls = pad.Frame(f.down ? static_cast<u32>(BUTTON_L1) : 0u);
        bool                                   found = false;
        for (const TableRecorder::Call& c : calls)
            if (c.row == 7)
            {
                found = true;
                if (f.kind == 's')
                    FAIL() << "row 7 has no rest handler";
                EXPECT_EQ(c.kind, f.kind);
                EXPECT_NEAR(c.time, f.time, 1e-5f) << c.kind;
            }
        EXPECT_EQ(found, f.kind != 's');
        // The melee row's rest runs from the frame after its own release.
        for (const TableRecorder::Call& c : calls)
            if (c.row == 15)
            {
                EXPECT_EQ(c.kind, 's');
            }
    }
    TablePad melee;
    for (const auto& f : frames)
    {
        const std::vector<TableRecorder::Call> calls = melee.Frame(f.down);
        int                                    seen  = 0;
        for (const TableRecorder::Call& c : calls)
            if (c.row == 15)
            {
                ++seen;
                if (f.kind == 'r')
                    FAIL() << "the melee row has no release handler";
                EXPECT_EQ(c.kind, f.kind);
                EXPECT_NEAR(c.time, f.time, 1e-5f) << c.kind;
            }
        EXPECT_EQ(seen, f.kind == 'r' ? 0 : 1);
    }
}

// Own-edge flag clear: a button the input manager does not report as just
// pressed starts nothing, even when it was up last frame.
TEST(PlayerJoystickTable, UsesTheInputManagersJustPressedMask)
{
    TablePad                     pad;
    CInputManager::CDeviceState& r = CInputManager::m_joystick[0];
    r.m_buttonsDown                = BUTTON_CIRCLE;
    r.m_buttonsUp                  = ~u32(BUTTON_CIRCLE) & ALL_BUTTONS;
    r.m_buttonsJustDown            = 0;
    pad.handler.Update(0.1f, &pad.rec);
    EXPECT_EQ(Presses(pad.rec.calls), "");
    EXPECT_EQ(pad.handler.Status(8).m_Active, 0);

    // With its own edges the handler sees the press itself.
    TableHandler own(true);
    own.SetActions(kMirror.data(), 16);
    TableRecorder rec;
    own.Update(0.1f, &rec);
    EXPECT_EQ(Presses(rec.calls), "8");
}

// A handler that installs a table ends the pass it is called from: the rows
// after it see no handler that frame.
TEST(PlayerJoystickTable, SetActionsEndsTheCurrentPass)
{
    TablePad pad;
    pad.rec.resetOnPress = 5;
    EXPECT_EQ(Presses(pad.Frame(BUTTON_L1 | BUTTON_R1)), "5");
    // The statuses start again from zero: the held buttons are no fresh press.
    EXPECT_EQ(Presses(pad.Frame(BUTTON_L1 | BUTTON_R1)), "");
    EXPECT_EQ(pad.handler.Status(7).m_Active, 0);
}
