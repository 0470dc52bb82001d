// The game object's services that the data layer calls upward: warnings,
// on-screen messages, data file names, text groups, the language and
// histories.
#include "game/GameServices.h"

#include "base/x_printf.h"
#include "base/x_strfuncs.h"
#include "debug/RunTimeWarningsDebugMenu.h"
#include "game/Game.h"
#include "game/Histories.h"
#include "game/Level.h"

#include <cstdarg>
#include <cstring>

namespace
{
// Formats a report into 4,096 characters and hands it to the game's REPORT,
// or prints it when there is no game (or no REPORT).
void Report(void (CGame::*report)(const char*, ...), const char* format, va_list args)
{
    char text[4096];
    x_vsnprintf(text, sizeof(text), format, args);
    if (g_Game && report)
        (g_Game->*report)("%s", text);
    else
        x_printf("%s\n", text);
}
} // namespace

void CGame::LogWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogWarningV(format, args);
    va_end(args);
}

void CGame::LogWarningV(const char* format, va_list args)
{
    char text[4096];
    x_vsnprintf(text, sizeof(text), format, args);
    // Repeats of a stored warning are not reported again.
    if (CRunTimeWarningsDebugMenu::Printf("%s", text))
        Warn("%s", text);
}

// Logged as a warning and printed.
void CGame::ReportSeriousError(const char* format, ...)
{
    char    text[4096];
    va_list args;
    va_start(args, format);
    x_vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    LogWarning("%s", text);
    x_printf("%s\n", text);
}

void CGame::DisplayNW(const char* text, float, const void*) { x_printf("%s\n", text); }

void GameServices::LogWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Report(&CGame::LogWarning, format, args);
    va_end(args);
}

void GameServices::DisplayNW(const char* text, float seconds, const void* key)
{
    if (g_Game)
        g_Game->DisplayNW(text, seconds, key);
}

const char* GameServices::DataFileName(const char* name)
{
    static char s_Name[CGame::DATA_FILE_NAME_SIZE];
    if (g_Game)
        return g_Game->DataFileName(name);
    CGame::GetDataFileName(name, "", s_Name);
    return s_Name;
}

bool GameServices::HasGame() { return g_Game != nullptr; }

bool GameServices::LevelsLoading() { return CLevel::m_LoadingCount != 0; }

const char* GameServices::LanguageName(int language)
{
    return Languages::Info((unsigned)language < Languages::COUNT ? (Languages::LanguageType)language : Languages::NONE)
        .name;
}

void GameServices::ReportSeriousError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Report(&CGame::ReportSeriousError, format, args);
    va_end(args);
}

CTextGroups* GameServices::TextGroups() { return g_Game ? g_Game->m_pTextGroups : nullptr; }

const char* GameServices::LanguageFolder()
{
    return g_Game && g_Game->m_Language != Languages::NONE ? Languages::Info(g_Game->m_Language).folder : nullptr;
}

bool GameServices::FindHistory(const char* fileName, s16& number, s32& itemCount)
{
    const CHistory* h = g_Game && g_Game->m_pHistories ? g_Game->m_pHistories->Find(fileName) : nullptr;
    if (!h)
        return false;
    number    = h->m_Number;
    itemCount = (s32)h->m_Items.size();
    return true;
}

bool GameServices::HistoryItemValue(u32 itemId, s32 cloneOffset, s32& value)
{
    if (!g_Game || !g_Game->m_pHistories)
        return false;
    const u32       id   = CHistories::AdjustItemWithClone(itemId, cloneOffset);
    const CHistory* h    = g_Game->m_pHistories->Get((s16)(id >> 16));
    const u32       item = id & 0xFFFF;
    // A clone whose history is missing or shorter is refused.
    if (!h || item < 1 || item > h->m_Items.size())
        return false;
    value = h->m_Items[item - 1].m_Value;
    return true;
}

f32 GameServices::LevelAlphaFactor(const CLevel* level) { return level ? level->m_AlphaFactor : 1.0f; }

void GameServices::UpdateLoadingScreen(int phase)
{
    if (g_Game)
        g_Game->UpdateLoadingScreen((CGame::eLoadingScreenPhase)phase);
}

CActor* GameServices::LevelWorld(CLevel* level) { return level ? level->m_pWorld : nullptr; }

CParticleContainer* GameServices::LevelParticles(CLevel* level) { return level ? level->m_pParticles : nullptr; }

int GameServices::CurrentLanguage() { return g_Game ? (int)g_Game->m_Language : 0; }

void* GameServices::LoadAudioObject(int, int, int, int) { return nullptr; }

void GameServices::StopAndFreeAllSounds() {}
