// A scripted controller input. The game runs its list of them once per
// frame and deletes one once it has ended (its cursor is null).
// Stand-in until the debug tools read the script: a script ends at its first
// update.
#pragma once

#include "base/x_string.h"

class CFakeJoystickInput
{
public:
    explicit CFakeJoystickInput(const char* script) : m_Script(script ? script : "") { m_Cursor = m_Script.c_str(); }
    virtual ~CFakeJoystickInput() {}
    CFakeJoystickInput(const CFakeJoystickInput&)            = delete;
    CFakeJoystickInput& operator=(const CFakeJoystickInput&) = delete;

    virtual void Update(float) { m_Cursor = nullptr; }
    bool         Ended() const { return m_Cursor == nullptr; }

    x_std::string m_Script;
    const char*   m_Cursor = nullptr;
};
