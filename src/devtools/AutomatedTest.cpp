/*
 * Runs the soak test from Update, which matches the fake input and the running state to the static
 * switches and counts down to the next level change. The queue holds zero-based indices into the
 * game's prelisted levels; a pick moves its front entry to m_NextLevel, and the change loads that
 * level and clears the pick. Fake input works in two halves: Update turns per-button timers into
 * button bits, and a callback set on the input manager merges those bits into controller 0. The
 * callback is static and reaches the instance through m_This.
 */
#include "devtools/AutomatedTest.h"

#include "base/x_random.h"
#include "base/x_strfuncs.h"
#include "engine/input/InputManager.h"
#include "game/Game.h"
#include "ps2render/video/StreamingVideoManager.h"

#include <algorithm>
#include <cstdio>

using namespace CPlatformJoystick;

// Rows follow the order of ButtonType, because the same index also selects the button's entry in
// m_ButtonSimulations and m_ButtonTimers.
const CAutomatedTest::CButtonInfo CAutomatedTest::s_Buttons[BUTTON_COUNT] = {
    {"A", BUTTON_CROSS, 2},
    {"B", BUTTON_CIRCLE, 0},
    {"X", BUTTON_SQUARE, 2},
    {"Y", BUTTON_TRIANGLE, 0},
    {"Stick 1 left", BUTTON_LSTICK_LEFT, 7},
    {"Stick 1 right", BUTTON_LSTICK_RIGHT, 7},
    {"Stick 1 up", BUTTON_LSTICK_UP, 7},
    {"Stick 1 down", BUTTON_LSTICK_DOWN, 7},
    {"Start", CPlatformJoystick::BUTTON_START, 0},
};

const char* const AutomatedTestLevelSelectionEnumerations[CAutomatedTest::LEVEL_SELECTION_COUNT] = {
    "Sequential", "Reverse", "True random", "Non-repeating random"};

// The order carries meaning: after "No" come three hold lengths of four press rates each, and
// HoldTime and WaitTime work out their ranges from the position.
const char* const SimulationTypeEnumerations[CAutomatedTest::SIMULATION_TYPE_COUNT] = {
    "No",
    "Rapid tap",
    "Frequent tap",
    "Occasional tap",
    "Rare tap",
    "Rapid brief press",
    "Frequent brief press",
    "Occasional brief press",
    "Rare brief press",
    "Rapid long hold",
    "Frequent long hold",
    "Occasional long hold",
    "Rare long hold",
};

CAutomatedTest*                    CAutomatedTest::m_This                            = nullptr;
int                                CAutomatedTest::m_IsOn                            = 0;
CAutomatedTest::LevelSelectionType CAutomatedTest::m_LevelSelection                  = SEQUENTIAL;
int                                CAutomatedTest::m_LevelLoadInterval               = 60;
int                                CAutomatedTest::m_VariationInLevelLoadInterval    = 0;
const char*                        CAutomatedTest::m_LevelLoadIdentifier             = nullptr;
int                                CAutomatedTest::m_SimulateInput                   = 0;
int                                CAutomatedTest::m_UseTestBot                      = 0;
int                                CAutomatedTest::m_SelectedLevelIndex              = 1;
// Repeats the last column of s_Buttons, which ResetSettings reads; change both together, or a
// reset gives other values than start-up.
int                                CAutomatedTest::m_ButtonSimulations[BUTTON_COUNT] = {2, 0, 2, 0, 7, 7, 7, 7, 0};

namespace
{
// Owners of the test's message lines.
const char s_CountdownKey                              = 0;
const char s_ChangeKey                                 = 0;
const char s_LoadKey                                   = 0;
const char s_StartKey                                  = 0;
// Only the addresses of these keys are used, so each history line needs an element of its own.
const char s_HistoryKeys[CAutomatedTest::HISTORY_SIZE] = {};

const float kFakeInputDelay = 5.0f;

void ShowSoakMessage(const void* key, float seconds, const char* format, ...) __attribute__((format(printf, 3, 4)));
void ShowSoakMessage(const void* key, float seconds, const char* format, ...)
{
    if (!g_Game)
        return;
    // Longer text is cut to 255 characters and the terminator.
    char    text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    g_Game->DisplaySW(text, seconds, key);
}

// Never returns null, which the %s formats and the substring search in LevelIsCandidate depend on.
const char* DisplayName(const char* name)
{
    if (!name)
        return "";
    const char* shown = g_Game ? g_Game->LevelDebugDisplayName(name) : name;
    return shown ? shown : "";
}

// Clamps the editable setting to 0 to 12, so -3 counts as 0 and 20 as 12.
int SimulationOf(int button)
{
    const int v = CAutomatedTest::m_ButtonSimulations[button];
    return v < 0 ? 0 : v >= CAutomatedTest::SIMULATION_TYPE_COUNT ? CAutomatedTest::SIMULATION_TYPE_COUNT - 1 : v;
}
} // namespace

// Touches the switches only. A running test notices m_IsOn at its next Update and stops then; its
// queue and history stay.
void CAutomatedTest::ResetSettings()
{
    m_IsOn                         = 0;
    m_LevelSelection               = SEQUENTIAL;
    m_LevelLoadInterval            = 60;
    m_VariationInLevelLoadInterval = 0;
    m_LevelLoadIdentifier          = nullptr;
    m_SimulateInput                = 0;
    m_UseTestBot                   = 0;
    m_SelectedLevelIndex           = 1;
    for (int i = 0; i < BUTTON_COUNT; ++i)
        m_ButtonSimulations[i] = s_Buttons[i].m_DefaultSimulation;
}

CAutomatedTest::CAutomatedTest()
{
    // This only reserves room: a refill may still grow the queue past 200 when the game lists more
    // levels.
    m_LevelQueue.reserve(QUEUE_CAPACITY);
    m_History.reserve(HISTORY_SIZE);
    // The latest instance receives the input callback.
    m_This = this;
}

CAutomatedTest::~CAutomatedTest()
{
    // Takes the callback off the input manager before the instance goes away.
    if (m_FakeInputOn)
        StopFakeInput();
    if (m_This == this)
        m_This = nullptr;
}

void CAutomatedTest::Update(float frameTime)
{
    // Fake input follows its own switch, so it also works while the level test is off.
    if (m_FakeInputOn && !m_SimulateInput)
        StopFakeInput();
    else if (!m_FakeInputOn && m_SimulateInput)
        StartFakeInput();

    bool changed = false;
    if (m_Running && m_IsOn && m_Countdown > 0.0f)
    {
        // Whole seconds are compared so that each message shows once: going from 31.01 to 30.99
        // changes 31 to 30 and announces 30 seconds.
        const int before = (int)m_Countdown;
        m_Countdown -= frameTime;
        if (m_Countdown <= 0.0f)
        {
            ChangeToNextLevel();
            StartNewLevelChangeCountdown();
            changed = true;
        }
        else
        {
            const int now = (int)m_Countdown;
            // Zero has to be excluded by name, since 0 % 10 is also 0.
            if (now != before && now != 0 && (now % 10 == 0 || now == 5))
                ShowSoakMessage(&s_CountdownKey, 2.0f, "Next level in %i seconds.", now);
            // The level is picked early so that its name can be announced. If a long frame jumps
            // over this second, ChangeToNextLevel makes the pick itself.
            if (now != before && now == 2)
            {
                PickNextLevel();
                const int count = g_Game ? g_Game->PrelistedLevelCount() : 0;
                if (m_NextLevel >= 0 && m_NextLevel < count)
                    ShowSoakMessage(&s_ChangeKey, 9.0f, "About to change to  %s",
                                    DisplayName(g_Game->PrelistedLevelName(m_NextLevel)));
            }
            // The game settings' test bot would run here; this game has none.
        }
    }
    // After a level change the on/off switch waits until the next Update.
    if (!changed)
    {
        if (!m_Running && m_IsOn)
            Start();
        else if (m_Running && !m_IsOn)
            Stop();
    }
    if (m_FakeInputOn)
        UpdateFakeInput(frameTime);
}

void CAutomatedTest::Start()
{
    StartNewLevelChangeCountdown();
    m_NextLevel    = -1;
    m_LevelsLoaded = 0;
    // History and load log describe one run, so they are emptied here and remain readable after
    // Stop.
    m_History.clear();
    m_LoadLog.clear();
    // Update has already done this when it calls Start; it matters when Start is called directly.
    if (m_SimulateInput && !m_FakeInputOn)
        StartFakeInput();
    else if (!m_SimulateInput && m_FakeInputOn)
        StopFakeInput();
    // Levels queued by hand before the start are kept and go first; a list is built only when
    // there are none.
    if (m_LevelQueue.empty())
        MakeNewLevelList();
    // Counted before the pick below takes an entry out.
    const int candidates = (int)m_LevelQueue.size();
    PickNextLevel();
    if (m_NextLevel >= 0)
    {
        ShowSoakMessage(&s_StartKey, 5.0f, "%i levels are candidates", candidates);
        m_Running = 1;
    }
    else
    {
        ShowSoakMessage(&s_StartKey, 5.0f, "Turning off automated test - no levels have '%s'",
                        m_LevelLoadIdentifier ? m_LevelLoadIdentifier : "");
        // Without clearing the switch, Update would try to start again every frame.
        m_IsOn = 0;
        Stop();
    }
}

// Leaves the queue and the fake input as they are, so a later Start carries on with the remaining
// entries.
void CAutomatedTest::Stop() { m_Running = 0; }

// The filter is matched against the displayed name, not the listed one; a null or empty filter
// accepts every level.
bool CAutomatedTest::LevelIsCandidate(const char* name) const
{
    if (!m_LevelLoadIdentifier || !*m_LevelLoadIdentifier)
        return true;
    return x_strstr(DisplayName(name), m_LevelLoadIdentifier) != nullptr;
}

void CAutomatedTest::MakeNewLevelList()
{
    m_LevelQueue.clear();
    // Without a game the count is 0 and the queue stays empty, which callers take as no
    // candidates.
    const int count = g_Game ? g_Game->PrelistedLevelCount() : 0;
    for (int i = 0; i < count; ++i)
        if (LevelIsCandidate(g_Game->PrelistedLevelName(i)))
            m_LevelQueue.push_back(i);
    switch (m_LevelSelection)
    {
    case REVERSE:
        std::reverse(m_LevelQueue.begin(), m_LevelQueue.end());
        break;
    case TRUE_RANDOM:
        for (int& index : m_LevelQueue)
            index = x_irand(0, count - 1);
        break;
    case NON_REPEATING_RANDOM:
        if (!m_LevelQueue.empty())
            x_std::random_shuffle(m_LevelQueue.data(), m_LevelQueue.data() + m_LevelQueue.size());
        break;
    // SEQUENTIAL lands here and keeps the game's list order.
    default:
        break;
    }
}

void CAutomatedTest::PickNextLevel()
{
    // A pick already made is kept, so the level announced two seconds ahead is the one that gets
    // loaded.
    if (m_NextLevel >= 0)
        return;
    const int count = g_Game ? g_Game->PrelistedLevelCount() : 0;
    // The menu can queue any number: one past the list is skipped with a
    // warning, and a refill only ever holds listed levels.
    bool refilled = false;
    while (m_NextLevel < 0)
    {
        if (m_LevelQueue.empty())
        {
            // Allows one refill per call, so the loop ends even when no level can be found.
            if (refilled)
                return;
            MakeNewLevelList();
            refilled = true;
            if (m_LevelQueue.empty())
                return;
        }
        // Entries leave the queue as they are examined, so a finished pass empties it and the next
        // pick builds a new list. With 40 levels, a queued index 49 is dropped and logged as level
        // 50.
        const int index = m_LevelQueue.front();
        m_LevelQueue.erase(m_LevelQueue.begin());
        if (index >= 0 && index < count)
            m_NextLevel = index;
        else if (g_Game)
            g_Game->LogWarning("Automated test: level %i is not in the level list; skipped", index + 1);
    }
}

void CAutomatedTest::ChangeToNextLevel()
{
    PickNextLevel();
    const char* name = (g_Game && m_NextLevel >= 0) ? g_Game->PrelistedLevelName(m_NextLevel) : nullptr;
    if (!name)
    {
        // Dropping the pick lets the next countdown try another level.
        m_NextLevel = -1;
        return;
    }
    // Number of the oldest remembered load: after 12 loads with 10 remembered it is 12 - 10 + 1 =
    // 3, so the lines run from 3 to 12.
    const int first = m_LevelsLoaded - (int)m_History.size() + 1;
    for (size_t i = 0; i < m_History.size(); ++i)
        ShowSoakMessage(&s_HistoryKeys[i], 10.0f, "%4i. %s", first + (int)i,
                        DisplayName(g_Game->PrelistedLevelName(m_History[i])));
    ++m_LevelsLoaded;
    // Remembered only after the history was printed, so the new level appears just in the "load:"
    // line.
    RememberLevel(m_NextLevel);
    m_LoadLog.push_back(m_NextLevel);
    ShowSoakMessage(&s_LoadKey, 10.0f, "load: %s", DisplayName(name));
    if (g_pStreamingVideoManager && g_pStreamingVideoManager->IsPlaying())
        g_pStreamingVideoManager->Stop();
    // The name lives in the list the pops leave alone.
    g_Game->PopLevels();
    g_Game->DeleteStandbyLevels(0, 0);
    g_Game->PushLevelSoon(name, false, false);
    // Clears the pick; otherwise PickNextLevel would return early and the same level would load
    // again.
    m_NextLevel = -1;
}

// Drops the oldest entry once ten are held. ChangeToNextLevel relies on this limit when it indexes
// s_HistoryKeys by history position.
void CAutomatedTest::RememberLevel(int index)
{
    if (m_History.size() >= HISTORY_SIZE)
        m_History.erase(m_History.begin());
    m_History.push_back(index);
}

void CAutomatedTest::StartNewLevelChangeCountdown()
{
    m_Countdown = (float)m_LevelLoadInterval;
    if (m_LevelLoadInterval != 0)
    {
        // The variation is a percentage: an interval of 60 with variation 25 gives a factor from
        // 0.75 to 1.25, so 45 to 75 seconds.
        const float p = (float)m_VariationInLevelLoadInterval / 100.0f;
        m_Countdown *= x_frand(1.0f - p, 1.0f + p);
    }
    // An interval of 0 becomes one second. Update counts only while the countdown is above zero,
    // so a zero here would end the level changes for good.
    if (m_Countdown < 1.0f)
        m_Countdown = 1.0f;
}

void CAutomatedTest::FakeControllerInputCallback()
{
    if (m_This)
        m_This->SetupFakeButtons();
}

void CAutomatedTest::SetupFakeButtons()
{
    const CInputManager::CDeviceState& pad = CInputManager::m_joystick[JOYSTICK_0];
    // Any button held on the pad puts the fake input off for another five seconds, so a person can
    // take over.
    if (pad.m_buttonsDown)
        m_FakeInputDelay = kFakeInputDelay;
    if (!m_FakeInputOn || m_FakeInputDelay > 0.0f)
        return;
    // Fake bits are added to the pad's own, and the opposite fake bit wins: a button faked down is
    // removed from the up set even if the pad reports it up. Buttons that are not simulated have
    // no fake bits and pass through.
    const u32 down     = (pad.m_buttonsDown | m_FakeDown) & ~m_FakeUp;
    const u32 up       = (pad.m_buttonsUp | m_FakeUp) & ~m_FakeDown;
    const u32 justDown = (pad.m_buttonsJustDown | m_FakeJustDown) & ~m_FakeJustUp;
    const u32 justUp   = (pad.m_buttonsJustUp | m_FakeJustUp) & ~m_FakeJustDown;
    CInputManager::SetButtonsDown(JOYSTICK_0, down);
    CInputManager::SetButtonsUp(JOYSTICK_0, up);
    CInputManager::SetButtonsJustDown(JOYSTICK_0, justDown);
    CInputManager::SetButtonsJustUp(JOYSTICK_0, justUp);
    // The test for a nonzero bit ends the loop after the top bit is shifted out; 0 <= down would
    // otherwise hold forever.
    for (u32 bit = 1; bit && bit <= down; bit <<= 1)
        if (down & bit)
            CInputManager::SetAnalogButtonValue(JOYSTICK_0, (Button)bit, 1.0f);
    // The sticks need axis values besides their button bits. When opposite directions are both
    // down, the later write wins: right over left, down over up.
    if (down & BUTTON_LSTICK_LEFT)
        CInputManager::SetAxisValue(JOYSTICK_0, AXIS_LEFT_X, -1.0f);
    if (down & BUTTON_LSTICK_RIGHT)
        CInputManager::SetAxisValue(JOYSTICK_0, AXIS_LEFT_X, 1.0f);
    if (down & BUTTON_LSTICK_UP)
        CInputManager::SetAxisValue(JOYSTICK_0, AXIS_LEFT_Y, -1.0f);
    if (down & BUTTON_LSTICK_DOWN)
        CInputManager::SetAxisValue(JOYSTICK_0, AXIS_LEFT_Y, 1.0f);
}

void CAutomatedTest::StartFakeInput()
{
    m_FakeInputOn    = 1;
    // The first fake press also waits five seconds.
    m_FakeInputDelay = kFakeInputDelay;
    m_FakeDown = m_FakeUp = m_FakeJustDown = m_FakeJustUp = 0;
    // Timers at zero make every simulated button go down together on the first update after the
    // delay.
    for (float& timer : m_ButtonTimers)
        timer = 0.0f;
    CInputManager::SetUpdateCallback(FakeControllerInputCallback);
}

void CAutomatedTest::StopFakeInput()
{
    m_FakeInputOn = 0;
    // Removes the callback only if it is still this one, so one set by other code stays.
    if (CInputManager::m_pUpdateCallback == FakeControllerInputCallback)
        CInputManager::SetUpdateCallback(nullptr);
}

float CAutomatedTest::HoldTime(ButtonType button) const
{
    const int v = SimulationOf(button);
    if (v == 0)
        return 0.0f;
    // Dividing by four gives the hold length: setting 7, "Occasional brief press", is (7 - 1) / 4
    // = 1, a hold of 0.25 to 1 second.
    switch ((v - 1) / 4)
    {
    case 0:
        return x_frand(1.0f / 60.0f, 1.0f / 12.0f);
    case 1:
        return x_frand(0.25f, 1.0f);
    default:
        return x_frand(1.0f, 3.0f);
    }
}

float CAutomatedTest::WaitTime(ButtonType button) const
{
    const int v = SimulationOf(button);
    if (v == 0)
        return 0.0f;
    // The remainder gives the rate: setting 7 is (7 - 1) % 4 = 2, a wait of 8 to 12 seconds
    // between presses.
    switch ((v - 1) % 4)
    {
    case 0:
        return x_frand(1.0f / 600.0f, 1.0f / 12.0f);
    case 1:
        return x_frand(1.0f, 2.0f);
    case 2:
        return x_frand(8.0f, 12.0f);
    default:
        return x_frand(25.0f, 33.0f);
    }
}

void CAutomatedTest::UpdateFakeInput(float frameTime)
{
    // Rebuilt on each update, so a just-down or just-up bit lasts for one update only.
    m_FakeDown = m_FakeUp = m_FakeJustDown = m_FakeJustUp = 0;
    if (m_FakeInputDelay > 0.0f)
        m_FakeInputDelay -= frameTime;
    // During the delay no bits are set and the button timers stand still.
    if (m_FakeInputDelay > 0.0f)
        return;
    for (int b = 0; b < BUTTON_COUNT; ++b)
    {
        if (SimulationOf(b) == 0)
            continue;
        const u32 bit   = s_Buttons[b].m_Bit;
        float&    timer = m_ButtonTimers[b];
        // The sign of the timer is the button's state: positive is hold time left, zero or
        // negative is waiting time left. With updates of 0.25 seconds, -0.30 becomes -0.05 and the
        // button stays up; the next update reaches 0.20 and presses it.
        if (timer <= 0.0f)
        {
            timer += frameTime;
            if (timer >= 0.0f)
            {
                m_FakeDown |= bit;
                m_FakeJustDown |= bit;
                timer = HoldTime((ButtonType)b);
            }
            else
                m_FakeUp |= bit;
        }
        else
        {
            timer -= frameTime;
            if (timer <= 0.0f)
            {
                m_FakeUp |= bit;
                m_FakeJustUp |= bit;
                // Stored negative to mark the button as waiting.
                timer = -WaitTime((ButtonType)b);
            }
            else
                m_FakeDown |= bit;
        }
    }
}

void CAutomatedTest::RemoveFirstLevelFromTestList()
{
    if (!m_LevelQueue.empty())
        m_LevelQueue.erase(m_LevelQueue.begin());
}

// Puts the level at the front, so it is the next one picked, though a pick already made still
// loads first. The menu counts from 1 and the queue from 0; a number past the list is accepted
// here and skipped in PickNextLevel.
void CAutomatedTest::AddSelectedLevelToTestList()
{
    if (m_LevelQueue.size() >= QUEUE_CAPACITY)
        return;
    m_LevelQueue.insert(m_LevelQueue.begin(), m_SelectedLevelIndex - 1);
}

void CAutomatedTest::ClearTestList() { m_LevelQueue.clear(); }

// Writes the queue with one-based numbers and folds equal neighbours: 4, 4, 4, 0 becomes " 5[x3]
// 1".
void CAutomatedTest::GetTestList(x_std::string& text) const
{
    text = "";
    if (m_LevelQueue.empty())
    {
        text = "<empty>";
        return;
    }
    char piece[32];
    // The length is checked before each entry, so the text can run a little past the limit but
    // never ends inside a number.
    for (size_t i = 0; i < m_LevelQueue.size() && text.size() < TEST_LIST_TEXT_LIMIT;)
    {
        size_t run = 1;
        while (i + run < m_LevelQueue.size() && m_LevelQueue[i + run] == m_LevelQueue[i])
            ++run;
        snprintf(piece, sizeof(piece), " %i", m_LevelQueue[i] + 1);
        text += piece;
        if (run >= 2)
        {
            snprintf(piece, sizeof(piece), "[x%i]", (int)run);
            text += piece;
        }
        i += run;
    }
}
