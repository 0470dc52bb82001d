// The game object's services that the data layer calls upward: warnings,
// on-screen messages and data file names.
#include "game/GameServices.h"

#include "base/x_printf.h"
#include "base/x_strfuncs.h"
#include "debug/RunTimeWarningsDebugMenu.h"
#include "game/Game.h"
#include "game/Level.h"

#include <cstdarg>
#include <cstring>

s32 CLevel::m_LoadingCount = 0;

void CGame::LogWarning(const char* format, ...)
{
    char    text[4096];
    va_list args;
    va_start(args, format);
    x_vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // Repeats of a stored warning are not reported again.
    if (CRunTimeWarningsDebugMenu::Printf("%s", text))
        Warn("%s", text);
}

void CGame::DisplayNW(const char* text, float, const void*) { x_printf("%s\n", text); }

void CGame::SetDataPath(const char* path)
{
    if (!path || std::strlen(path) >= 260)
        return;
    m_DataPath = std::strcmp(path, ".") ? path : "";
    m_DataPath.x_to_lower();
}

void CGame::GetDataFileName(const char* name, char* out) const
{
    char*      end = out + DATA_FILE_NAME_SIZE - 1;
    char*      w   = out;
    const auto put = [&](char c)
    {
        if (w < end)
            *w++ = c;
    };
    if (!name)
        name = "";
    if (*name == '\\' || *name == '/')
        ++name;
    if (*name == '$')
        while (*++name == '\\' || *name == '/')
            ;
    const char* dp = m_DataPath.c_str();
    size_t      n  = std::strlen(dp);
    if (n)
    {
        // A trailing "." (not "..") stands for the folder itself.
        if (dp[n - 1] == '.' && (n < 2 || dp[n - 2] != '.'))
            --n;
        for (size_t i = 0; i < n; ++i)
            put(dp[i]);
        if (w == out || (w[-1] != '\\' && w[-1] != '/'))
            put('\\');
    }
    for (; *name; ++name)
        put(*name);
    *w = 0;
    for (char* c = out; *c; ++c)
        *c = *c == '/' ? '\\' : (char)x_tolower((unsigned char)*c);
}

const char* CGame::DataFileName(const char* name) const
{
    GetDataFileName(name, m_DataFileName);
    return m_DataFileName;
}

void GameServices::LogWarning(const char* format, ...)
{
    char    text[4096];
    va_list args;
    va_start(args, format);
    x_vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (g_Game)
        g_Game->LogWarning("%s", text);
    else
        x_printf("%s\n", text);
}

void GameServices::DisplayNW(const char* text, float seconds, const void* key)
{
    if (g_Game)
        g_Game->DisplayNW(text, seconds, key);
}

const char* GameServices::DataFileName(const char* name)
{
    static const CGame s_NoGame;
    return (g_Game ? g_Game : &s_NoGame)->DataFileName(name);
}

bool GameServices::HasGame() { return g_Game != nullptr; }

bool GameServices::LevelsLoading() { return CLevel::m_LoadingCount != 0; }

const char* GameServices::LanguageName(int language)
{
    static const char* const s_Names[] = {"None",     "American", "British", "French", "German",
                                          "Japanese", "Spanish",  "Italian", "Korean"};
    return s_Names[(unsigned)language < 9 ? language : 0];
}
