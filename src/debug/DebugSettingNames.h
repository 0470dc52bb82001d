// The debug settings by name ("Performance.m_Counters"), so a headless run can
// switch pages and aids on from its command line without driving the menus.
#pragma once

namespace DebugSettings
{
// Checks (apply false) or sets (apply true) the field NAME, a structure's name
// and a field's name joined by a dot, from VALUE's text: switches take 0, 1,
// "true" or "false"; whole numbers decimal or 0x hexadecimal within the
// field's range; fractions finite. False for an unknown name or a bad value.
bool SetByName(const char* name, const char* value, bool apply);
} // namespace DebugSettings
