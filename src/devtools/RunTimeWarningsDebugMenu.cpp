/*
 * Keeps formatted warnings in a fixed table without repeats and can write them to a log. Printf
 * fills the slots from the front, so slots 0 to m_numberOfWarnings - 1 stay oldest first, the
 * order WriteLog prints them in. A separate running count of stored warnings lets WriteLog tell
 * how many were pushed out.
 */
#include "devtools/RunTimeWarningsDebugMenu.h"

#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "base/x_strfuncs.h"

#include <cstdarg>
#include <cstring>

char CRunTimeWarningsDebugMenu::m_warnings[MAX_WARNINGS][WARNING_SIZE];
s32  CRunTimeWarningsDebugMenu::m_numberOfWarnings = 0;
s32  CRunTimeWarningsDebugMenu::m_newString        = 0;

namespace
{
s32 s_StoredThisRun = 0;
}

s32 CRunTimeWarningsDebugMenu::Printf(const char* format, ...)
{
    char    text[WARNING_SIZE];
    va_list args;
    va_start(args, format);
    x_vsnprintf(text, sizeof(text), format, args);
    va_end(args);

    // Case aside, equal texts are of equal length: most stored ones are
    // passed over on it.
    const size_t length = std::strlen(text);
    // The text is already cut to size here, so two long warnings that differ only past the cut
    // count as one.
    for (s32 i = 0; i < m_numberOfWarnings; ++i)
        if (std::strlen(m_warnings[i]) == length && !x_stricmp(m_warnings[i], text))
            return 0;

    // With 50 stored, slots 1 to 49 move down to 0 to 48 and the count stays 50, so the copy below
    // lands in slot 49.
    if (m_numberOfWarnings < MAX_WARNINGS)
        ++m_numberOfWarnings;
    else
        std::memmove(m_warnings[0], m_warnings[1], sizeof(m_warnings[0]) * (MAX_WARNINGS - 1));
    std::strcpy(m_warnings[m_numberOfWarnings - 1], text);
    m_newString = 1;
    ++s_StoredThisRun;
    return 1;
}

s32 CRunTimeWarningsDebugMenu::StoredThisRun() { return s_StoredThisRun; }

bool CRunTimeWarningsDebugMenu::WriteLog(const char* fileName)
{
    // The disc layers serve every name; the log goes to the development host.
    const x_IOHandlers saved = x_IOHandlers::Current();
    x_IOHandlers{}.Install();
    unsigned int* file = _STDIO_Open(fileName, "wt");
    bool          ok   = file != nullptr;
    const auto    put  = [&](const char* text)
    {
        // After one failed write ok stays false and the && skips the later ones, yet the file is
        // still closed.
        const int n = (int)std::strlen(text);
        ok          = ok && _STDIO_Write(file, (const unsigned char*)text, n) == n;
    };
    if (file)
    {
        // With 53 stored and 50 kept, 3 were dropped.
        const s32 dropped = s_StoredThisRun - m_numberOfWarnings;
        if (dropped > 0)
        {
            char line[64];
            x_sprintf(line, "(%d earlier warnings no longer kept)\n", (int)dropped);
            put(line);
        }
        for (s32 i = 0; i < m_numberOfWarnings; ++i)
        {
            put(m_warnings[i]);
            put("\n");
        }
        _STDIO_Close(file);
    }
    saved.Install();
    return ok;
}

void CRunTimeWarningsDebugMenu::Clear()
{
    std::memset(m_warnings, 0, sizeof(m_warnings));
    m_numberOfWarnings = 0;
    m_newString        = 0;
    s_StoredThisRun    = 0;
}
