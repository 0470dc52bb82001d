// A game object whose levels record what happens to them, over a temporary
// host folder and a clock that moves only when a test says so.
#pragma once

#include "base/x_printf.h"
#include "base/x_time.h"
#include "debug/DebugSettings.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "engine/gfx/DMAMAN.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "host/host.h"
#include "host/timer.h"
#include "lib/TempDir.h"
#include "support/ScopedGlobals.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

// What the levels and the game did, in order: "update A 0.0166", "render B",
// "clear", "delete C", "skip A" (DoNotUpdate is not virtual, so a skipped
// level shows as one without an update).
inline std::vector<std::string>& Events()
{
    static std::vector<std::string> s_Events;
    return s_Events;
}

inline std::vector<std::string>& Printed()
{
    static std::vector<std::string> s_Printed;
    return s_Printed;
}

inline void CapturePrint(const char* text) { Printed().push_back(text); }

class CRecordingLevel : public CLevel
{
public:
    explicit CRecordingLevel(const char* name) : m_Name(name ? name : "empty") {}
    ~CRecordingLevel() override { Events().push_back("delete " + m_Name); }

    void Load(const char* fileName) override
    {
        m_FileName = fileName;
        m_HashedId = HashedId(fileName);
        AddActor(new CActor, nullptr); // a level without actors is removed
        m_LoadState = LEVEL_LOADED;
        Events().push_back("load " + m_Name);
    }
    void Update(float dt) override
    {
        char text[64];
        std::snprintf(text, sizeof(text), "update %s %.4f", m_Name.c_str(), dt);
        Events().push_back(text);
    }
    void Render() override { Events().push_back("render " + m_Name); }

    std::string m_Name;
};

class CRecordingGame : public CGame
{
public:
    CRecordingGame() : CGame("Test") {}
    const char* Name() const override { return "Test"; }
    CActor*     CreateActor(const char* name) override { return CGame::CreateActor(name); }
    CLevel*     CreateLevel(const char* fileName) override
    {
        // The level is named by its file name's last part.
        std::string name = fileName ? fileName : "";
        name             = name.substr(name.find_last_of("\\/") + 1);
        return new CRecordingLevel(fileName ? name.c_str() : nullptr);
    }
    void ClearDepthBuffer() override { Events().push_back("clear"); }
    void HandleNewLevel(CLevel& level, int first) override
    {
        Events().push_back("new " + static_cast<CRecordingLevel&>(level).m_Name + " " + std::to_string(first));
    }
};

class GameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HOST_Config().hostRoot  = m_Dir.Path();
        HOST_Config().outDir    = m_Dir.Path();
        HOST_Config().fixedStep = true;
        HOST_TimerReset();
        x_InitTime();
        // No graphics work is in flight in these tests.
        DMAMAN_ForceTasksFinished();
        Events().clear();
        Printed().clear();
        CRunTimeWarningsDebugMenu::Clear();
        x_SetPrintCapture(CapturePrint);
        m_Game = new CRecordingGame;
        m_Installed.emplace(*m_Game);
    }
    void TearDown() override
    {
        delete m_Game;
        m_Installed.reset();
        x_SetPrintCapture(nullptr);
        DebugSettings::Time.m_TimeScale = 1.0f;
        x_KillTime();
        HOST_ResetConfig();
    }

    // Writes a text file into the host folder.
    void Write(const std::string& name, const std::string& text)
    {
        FILE* f = std::fopen((m_Dir / name).c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }

    // Pushes a level at once, named NAME, with both allows-others flags.
    CLevel* Push(const char* name, bool othersRender = true, bool othersUpdate = true)
    {
        CGame::CLevelCreationInfo r;
        r.m_FileName             = name;
        r.m_AllowsOthersToRender = othersRender;
        r.m_AllowsOthersToUpdate = othersUpdate;
        return m_Game->PushLevel(r);
    }

    bool PrintedSomething(const std::string& text) const
    {
        for (const std::string& p : Printed())
            if (p.find(text) != std::string::npos)
                return true;
        return false;
    }

    TempDir                   m_Dir;
    CRecordingGame*           m_Game = nullptr;
    std::optional<ScopedGame> m_Installed;
};
