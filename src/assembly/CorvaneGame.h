// The game's own game object: pushes the game's audio, particle and shadow
// settings, mounts the game's archives, starts the front end, makes the
// game's classes, smooths the frame time, runs slow motion, the debug select
// and the lost-controller and reconnect screens, and shows the loading screen.
#pragma once

#include "engine/input/Joystick.h"
#include "game/Game.h"
#include "rules/CorvaneGameState.h"

#include <string>

class CHistory;

class CCorvaneGame : public CGame, public CCorvaneGameState
{
public:
    enum
    {
        SAVE_BLOB_SIZE     = 1600,
        LOADING_TEXT_SIZE  = 1024,
        LOADING_IMAGES     = 4,
        SAMPLES            = 8,
        MEMORY_LINE_PERIOD = 32,
        // The lost-controller rule waits this many frames after start.
        LOST_CONTROLLER_FIRST_FRAME = 21,
    };

    CCorvaneGame();
    ~CCorvaneGame() override;
    CCorvaneGame(const CCorvaneGame&)            = delete;
    CCorvaneGame& operator=(const CCorvaneGame&) = delete;

    void        Begin(CGameSettings* settings) override;
    void        Update(float frameTime) override;
    void        Render() override { CGame::Render(); }
    const char* Name() const override { return "Corvane"; }
    const char* LevelSelectFontName() const { return "$\\Data\\Fonts\\Proportional.fnt"; }
    int         DefaultSoundUpdateDistance() const override { return 30; }
    void        InitializeLoadingScreen() override;
    void        UpdateLoadingScreen(eLoadingScreenPhase phase) override;
    void        RenderLoadingScreen() override;
    void        DestroyLoadingScreen() override;
    bool        InitializeFileSystem() override;
    const char* StartupLevelFileName() const override { return nullptr; }
    CLevel*     CreateLevel(const char* fileName) override;
    CActor*     CreateActor(const char* name) override;
    CActor*     CreateDeity() override;
    CMaterial*  CreateMaterial(const char* name) override;
    CPath*      CreatePath() override;
    CPathNode*  CreatePathNode() override;
    CNavData*   CreateNavigationData() override;
    CNavNode*   CreateNavigationNode() override;
    CNavLink*   CreateNavigationLink() override;
    // The violence option is always on: every material type stays.
    unsigned int AdjustMaterialType(unsigned int type) const override { return type; }
    void         HandleNewLevel(CLevel& level, int first) override;
    void         HandleChangeInConnectedControllers(unsigned int previous, unsigned int now) override;
    void         LoadDebugFrontEndLevel() override;
    float        AdjustedUpdateTime(float frameTime) const override;

    // The saved game (SavedGame.cpp).
    void AssignMemoryUnitData(CMemoryUnitData& data) override;
    void HandleSaveDataComplete(CMemoryUnitData& data) override;
    void HandleLoadDataComplete(CMemoryUnitData& data) override;
    void HandleCheckAvailableSpaceComplete(CMemoryUnitData& data) override;
    // Packs the blob; false (with a warning) when the save does not fit.
    bool PrepareGameForSaving(int unused);
    void StartLoadedGame();
    void StartNewGame();
    // Rumble, aspect ratio and category volumes from the options.
    void ApplyOptions();

    const char* DefaultFontName() const { return "Proportional.fnt"; }
    const char* DebugFontName() const { return "Debug.fnt"; }
    float       DefaultNormalDrawDistance() const { return 0.0f; }
    float       DefaultMaxDrawDistance() const { return 5000.0f; }

    void ResetSinglePlayerHealth() { m_SinglePlayerHealthReset = 1; }
    void PresentDebugSelectMenu(CJoystick joystick);
    // "$\Data\History\FrontEnd.hst", or null.
    CHistory* FrontEndHistory() const;

    // The loading screen's texts, cut to fit their members; null is empty.
    void SetLoadingImage(int index, const char* name);
    void SetLoadingTitle(const char* text);
    void SetLoadingLine(int line, const char* text);

    static const char* const kFrontEndHistory;

    char    m_LoadingImages[LOADING_IMAGES][LOADING_TEXT_SIZE];
    char    m_LoadingTitle[LOADING_TEXT_SIZE];
    char    m_LoadingLines[2][LOADING_TEXT_SIZE];
    vector2 m_LoadingTextPositions[3];
    float   m_LoadingProgress = 0.0f;

    int            m_SinglePlayerHealthReset = 0;
    CHistory*      m_pFrontEndHistory        = nullptr;
    std::string    m_SaveName;
    std::string    m_SaveLocationText;
    unsigned char* m_pSaveBlob = nullptr;
    // The blob's allocation: at least SAVE_BLOB_SIZE and the card's data size,
    // since the memory-card manager moves a whole card block through it.
    int m_SaveBlobRoom = SAVE_BLOB_SIZE;

    // The smoothing ring of AdjustedUpdateTime, kept across calls.
    mutable float m_Samples[SAMPLES] = {};
    mutable int   m_SampleIndex      = 0;
    mutable bool  m_Averaging        = false;

    // The memory line's frame counter and last sample.
    int m_MemoryFrames     = 0;
    int m_MemoryLastSample = 0;
};

extern CCorvaneGame* g_CorvaneGame;
