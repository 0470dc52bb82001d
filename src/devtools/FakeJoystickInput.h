// A scripted controller input: a short text that presses and releases the
// four face buttons of controller 0 over time. The game runs its list of
// them once per frame and deletes one once it has ended (its cursor is null).
//
// Tokens: a number waits that many seconds; "N*(" ... ")" repeats a group N
// times; a, b, x, y press Cross, Circle, Square, Triangle; "-" and a letter
// releases it. Anything else is skipped so a typo never stalls the reader.
#pragma once

#include "base/x_string.h"

class CFakeJoystickInput
{
public:
    enum
    {
        // Keeps a mistyped count from holding a script for ever.
        MAX_GROUP_COUNT = 10000,
    };

    explicit CFakeJoystickInput(const char* script);
    virtual ~CFakeJoystickInput() {}
    CFakeJoystickInput(const CFakeJoystickInput&)            = delete;
    CFakeJoystickInput& operator=(const CFakeJoystickInput&) = delete;

    virtual void Update(float frameTime);
    bool         Ended() const { return m_Cursor == nullptr; }
    // Reads one token.
    void DoNext();
    // 1 and the value when a number starts at the cursor, else 0 with the
    // cursor on the first non-space.
    int ParseNextNumber(float& value);
    // Writes the four values to controller 0.
    void Apply();

    // The controller bit of a script letter, 0 for any other character.
    static u32 ButtonOfLetter(char letter);
    // The slot of a script letter in the values, -1 for any other character.
    static int       SlotOfLetter(char letter);
    static const u32 s_ButtonMasks[4];

    x_std::string m_Script;
    float         m_PreviousValues[4] = {};
    float         m_Values[4]         = {};
    const char*   m_Cursor            = nullptr;
    const char*   m_GroupStart        = nullptr;
    int           m_GroupCount        = 0;
    float         m_Wait              = 0.0f;
    // Where the reader first skipped a character outside the grammar; -1
    // while it has skipped none (the data tool reports it).
    int m_FirstSkipped = -1;

private:
    void SkipSpaces();
};
