/*
 * Plays a button script on controller 0. Update starts from last frame's values, runs down the
 * wait, lets DoNext read tokens until one sets a new wait or the text ends, and then has Apply
 * write the result. The cursor and the group start point into m_Script, so that string must not
 * change while the script runs. A null cursor means the script has ended.
 */
#include "devtools/FakeJoystickInput.h"

#include "base/x_printf.h"
#include "engine/input/InputManager.h"

#include <cstdio>

using namespace CPlatformJoystick;

// Indexed by slot, so the order must match SlotOfLetter: a, b, x, y.
const u32 CFakeJoystickInput::s_ButtonMasks[4] = {BUTTON_CROSS, BUTTON_CIRCLE, BUTTON_SQUARE, BUTTON_TRIANGLE};

CFakeJoystickInput::CFakeJoystickInput(const char* script) : m_Script(script ? script : "")
{
    // An empty script ends at once, as its cursor is null from the start.
    m_Cursor = m_Script.c_str();
    if (*m_Cursor == 0)
        m_Cursor = nullptr;
}

int CFakeJoystickInput::SlotOfLetter(char letter)
{
    switch (letter)
    {
    case 'a':
        return 0;
    case 'b':
        return 1;
    case 'x':
        return 2;
    case 'y':
        return 3;
    default:
        return -1;
    }
}

u32 CFakeJoystickInput::ButtonOfLetter(char letter)
{
    const int slot = SlotOfLetter(letter);
    return slot < 0 ? 0u : s_ButtonMasks[slot];
}

void CFakeJoystickInput::SkipSpaces()
{
    while (*m_Cursor == ' ' || *m_Cursor == '\t' || *m_Cursor == '\n' || *m_Cursor == '\r')
        ++m_Cursor;
}

void CFakeJoystickInput::Update(float frameTime)
{
    if (!m_Cursor)
        return;
    for (int i = 0; i < 4; ++i)
        m_Values[i] = m_PreviousValues[i];
    // The remainder below zero is kept and the next wait is added to it, so that frame lengths do
    // not stretch the script: 0.5 s at 0.3 s a frame ends at -0.1, and a following "1" then waits
    // 0.9.
    if (m_Wait > 0.0f)
        m_Wait -= frameTime;
    // Tokens with no wait between them fall in one frame, where only a letter's last value reaches
    // Apply. A press and its release therefore need a wait between them to be seen.
    while (m_Cursor && m_Wait <= 0.0f)
        DoNext();
    Apply();
}

int CFakeJoystickInput::ParseNextNumber(float& value)
{
    SkipSpaces();
    // Works on a copy of the cursor, so that a failed parse consumes nothing but the spaces. ".5"
    // and "5." both count as numbers, a lone "." does not.
    const char* p     = m_Cursor;
    const bool  digit = *p >= '0' && *p <= '9';
    if (!digit && !(*p == '.' && p[1] >= '0' && p[1] <= '9'))
        return 0;
    // Whole digits saturate rather than overflow on a run of digits.
    s64 whole = 0;
    while (*p >= '0' && *p <= '9')
    {
        if (whole < 100000000)
            whole = whole * 10 + (*p - '0');
        ++p;
    }
    float result = (float)whole;
    if (*p == '.')
    {
        ++p;
        float scale = 0.1f;
        // Each digit weighs a tenth of the one before: "1.25" gives 1 + 0.2 + 0.05.
        while (*p >= '0' && *p <= '9')
        {
            result += (float)(*p - '0') * scale;
            scale *= 0.1f;
            ++p;
        }
    }
    m_Cursor = p;
    value    = result;
    return 1;
}

void CFakeJoystickInput::DoNext()
{
    if (!m_Cursor)
        return;
    SkipSpaces();
    float number = 0.0f;
    if (ParseNextNumber(number))
    {
        SkipSpaces();
        if (*m_Cursor == '*')
        {
            ++m_Cursor;
            SkipSpaces();
            if (*m_Cursor == '(')
            {
                ++m_Cursor;
                SkipSpaces();
                if (!m_GroupStart)
                {
                    m_GroupStart = m_Cursor;
                    // The limit is tested as a float, before the conversion, because a huge number
                    // would not fit an int. Fractions are cut: "2.9*(" repeats twice.
                    m_GroupCount = number > (float)MAX_GROUP_COUNT ? (int)MAX_GROUP_COUNT : (int)number;
                }
                // A group inside a group has no count of its own: its number
                // is a wait and its brackets are skipped.
                else
                    m_Wait += number;
            }
        }
        else
            m_Wait += number;
    }
    else if (SlotOfLetter(*m_Cursor) >= 0)
    {
        m_Values[SlotOfLetter(*m_Cursor)] = 1.0f;
        ++m_Cursor;
    }
    else if (*m_Cursor == '-' && SlotOfLetter(m_Cursor[1]) >= 0)
    {
        m_Values[SlotOfLetter(m_Cursor[1])] = 0.0f;
        m_Cursor += 2;
    }
    else if (*m_Cursor == ')' && m_GroupStart)
    {
        // With "3*(" the count goes 3, 2, 1, 0: the first two closings jump back to the group's
        // start and the third steps past the bracket.
        --m_GroupCount;
        if (m_GroupCount > 0)
            m_Cursor = m_GroupStart;
        else
        {
            ++m_Cursor;
            m_GroupStart = nullptr;
            m_GroupCount = 0;
        }
    }
    else if (*m_Cursor != 0)
    {
        // Outside the grammar (or a ")" without a group): skipped, and the
        // first such byte is told, so a garbage script does not pass unseen.
        if (m_FirstSkipped < 0)
        {
            m_FirstSkipped = (int)(m_Cursor - m_Script.c_str());
            const u8 c     = (u8)*m_Cursor;
            char     what[16];
            if (c >= 32 && c < 127)
                std::snprintf(what, sizeof what, "'%c'", c);
            else
                std::snprintf(what, sizeof what, "byte 0x%02x", c);
            x_RunTimeWarning("Button script: %s at character %d is not a button, wait or group; skipped", what,
                             m_FirstSkipped + 1);
        }
        ++m_Cursor;
    }
    // Also ends a script whose last token is followed by spaces, since SkipSpaces then leaves the
    // cursor on the terminator.
    if (*m_Cursor == 0)
        m_Cursor = nullptr;
}

void CFakeJoystickInput::Apply()
{
    u32 down = 0, justDown = 0, justUp = 0;
    for (int i = 0; i < 4; ++i)
    {
        CInputManager::SetAnalogButtonValue(JOYSTICK_0, (Button)s_ButtonMasks[i], m_Values[i]);
        if (m_Values[i] > 0.0f)
        {
            down |= s_ButtonMasks[i];
            // The edges come from comparing with the values written last frame, so a button held
            // over several frames is reported as just down once.
            if (m_PreviousValues[i] == 0.0f)
                justDown |= s_ButtonMasks[i];
        }
        else if (m_PreviousValues[i] > 0.0f)
            justUp |= s_ButtonMasks[i];
    }
    CInputManager::SetButtonsDown(JOYSTICK_0, down);
    CInputManager::SetButtonsUp(JOYSTICK_0, ~down & ALL_BUTTONS);
    CInputManager::SetButtonsJustDown(JOYSTICK_0, justDown);
    CInputManager::SetButtonsJustUp(JOYSTICK_0, justUp);
    for (int i = 0; i < 4; ++i)
        m_PreviousValues[i] = m_Values[i];
}
