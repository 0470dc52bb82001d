// The unattended soak test: while on it loads the game's prelisted levels one
// after another at an interval, can press buttons on controller 0 so that
// something happens in each level, and keeps a short history of its loads.
// The game owns the one instance and updates it every frame; its switches
// are statics so the "Automated test" menu edits them in place.
#pragma once

#include "base/x_string.h"
#include "base/x_types.h"

#include <vector>

class CAutomatedTest
{
public:
    enum LevelSelectionType
    {
        SEQUENTIAL           = 0,
        REVERSE              = 1,
        TRUE_RANDOM          = 2,
        NON_REPEATING_RANDOM = 3,
        LEVEL_SELECTION_COUNT,
    };
    enum ButtonType
    {
        BUTTON_A = 0,
        BUTTON_B,
        BUTTON_X,
        BUTTON_Y,
        STICK_1_LEFT,
        STICK_1_RIGHT,
        STICK_1_UP,
        STICK_1_DOWN,
        BUTTON_START,
        BUTTON_COUNT,
    };
    enum
    {
        SIMULATION_TYPE_COUNT = 13,
        HISTORY_SIZE          = 10,
        QUEUE_CAPACITY        = 200,
        // Roughly where the queue text stops.
        TEST_LIST_TEXT_LIMIT = 100,
    };

    struct CButtonInfo
    {
        const char* m_Label;
        u32         m_Bit;
        int         m_DefaultSimulation;
    };
    static const CButtonInfo s_Buttons[BUTTON_COUNT];

    CAutomatedTest();
    ~CAutomatedTest();
    CAutomatedTest(const CAutomatedTest&)            = delete;
    CAutomatedTest& operator=(const CAutomatedTest&) = delete;

    void        Update(float frameTime);
    void        Start();
    void        Stop();
    bool        LevelIsCandidate(const char* name) const;
    void        MakeNewLevelList();
    void        PickNextLevel();
    void        ChangeToNextLevel();
    void        RememberLevel(int index);
    void        StartNewLevelChangeCountdown();
    void        SetupFakeButtons();
    static void FakeControllerInputCallback();
    void        StartFakeInput();
    void        StopFakeInput();
    float       HoldTime(ButtonType button) const;
    float       WaitTime(ButtonType button) const;
    void        UpdateFakeInput(float frameTime);
    void        RemoveFirstLevelFromTestList();
    void        AddSelectedLevelToTestList();
    void        ClearTestList();
    void        GetTestList(x_std::string& text) const;

    std::vector<int> m_LevelQueue;
    std::vector<int> m_History;
    int              m_NextLevel                  = -1;
    int              m_Running                    = 0;
    float            m_Countdown                  = 0.0f;
    int              m_LevelsLoaded               = 0;
    float            m_ButtonTimers[BUTTON_COUNT] = {};
    int              m_FakeInputOn                = 0;
    u32              m_FakeDown                   = 0;
    u32              m_FakeUp                     = 0;
    u32              m_FakeJustDown               = 0;
    u32              m_FakeJustUp                 = 0;
    float            m_FakeInputDelay             = 0.0f;
    // Every level index loaded since the start, in order, for the run summary.
    std::vector<int> m_LoadLog;

    static CAutomatedTest*    m_This;
    static int                m_IsOn;
    static LevelSelectionType m_LevelSelection;
    static int                m_LevelLoadInterval;
    static int                m_VariationInLevelLoadInterval;
    static const char*        m_LevelLoadIdentifier;
    static int                m_SimulateInput;
    static int                m_UseTestBot;
    static int                m_SelectedLevelIndex;
    static int                m_ButtonSimulations[BUTTON_COUNT];

    // Puts the switches back to their start-up values.
    static void ResetSettings();
};

// The labels of the level selections and of the simulation kinds.
extern const char* const AutomatedTestLevelSelectionEnumerations[CAutomatedTest::LEVEL_SELECTION_COUNT];
extern const char* const SimulationTypeEnumerations[CAutomatedTest::SIMULATION_TYPE_COUNT];
