// The game object: owns the level stack, the settings and the controllers.
#pragma once

#include "base/x_string.h"
#include "game/Languages.h"

#include <vector>

class CLevel;
class CGameSettings;
class CGameControllers;
class CTextGroups;
class CHistories;

class CGame
{
public:
    virtual ~CGame() {}

    std::vector<CLevel*>    m_LevelStack; // bottom first; the top level is the last
    CGameSettings*          m_pSettings    = nullptr;
    CGameControllers*       m_pControllers = nullptr;
    CTextGroups*            m_pTextGroups  = nullptr;
    CHistories*             m_pHistories   = nullptr;
    Languages::LanguageType m_Language     = Languages::NONE;

    CLevel* TopLevel() const { return m_LevelStack.empty() ? nullptr : m_LevelStack.back(); }

    // Services of the data layer (GameServices.cpp).
    void LogWarning(const char* format, ...);
    void ReportSeriousError(const char* format, ...);
    // Shows a debug message in the screen's upper left for some seconds.
    void DisplayNW(const char* text, float seconds, const void* key);
    // "$/name" under the data path, lower case, backslashes; in one buffer
    // that the next call overwrites.
    const char* DataFileName(const char* name) const;
    // The same into the caller's buffer of DATA_FILE_NAME_SIZE characters.
    void GetDataFileName(const char* name, char* out) const;
    void SetDataPath(const char* path);
    // Redraws the loading screen; the game's own class draws one.
    virtual void UpdateLoadingScreen(int phase) { (void)phase; }

    enum
    {
        DATA_FILE_NAME_SIZE = 261
    };
    x_std::string m_DataPath; // lower case; "" for "."
    mutable char  m_DataFileName[DATA_FILE_NAME_SIZE] = {};
};

extern CGame* g_Game;
