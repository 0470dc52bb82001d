// The run-time warnings: the last 50 distinct warnings of the run, oldest
// first, for the warnings menu to show and erase. The menu's widgets are
// declared apart (debug/menus/RunTimeWarningsMenu.h), so that the program's
// entry can write the warnings without the widget headers.
#pragma once

#include "base/x_types.h"

class CWidget;

class CRunTimeWarningsDebugMenu
{
public:
    // The "Warnings" debug menu over this store.
    class CMenu;
    // A new warnings menu on controller 0.
    static CWidget* Make();

    enum
    {
        MAX_WARNINGS = 50,
        WARNING_SIZE = 1024, // a longer warning is cut to 1,023 characters
    };

    static char m_warnings[MAX_WARNINGS][WARNING_SIZE];
    static s32  m_numberOfWarnings; // slots in use
    static s32  m_newString;        // 1 once a warning is stored; the menu clears it

    // Stores the formatted warning unless one equal to it, ignoring case, is
    // stored already; when full the oldest goes. Non-zero when stored.
    static s32 Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Warnings stored over the whole run, including those dropped since.
    static s32 StoredThisRun();
    // Writes the stored warnings, one a line and oldest first, to a "host:"
    // file (the run's out folder); false when it cannot be written.
    static bool WriteLog(const char* fileName);
    // Empties the store (tests).
    static void Clear();
};
