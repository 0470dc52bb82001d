/*
 * Edits the automated test's settings and its queue of levels. The switch and number rows change
 * static members of CAutomatedTest in place through their addresses, so they need no test object.
 * The queue actions go through the game's CAutomatedTest object instead: HandleAccept picks one by
 * the focused row's identifier, and Update rebuilds the list row's text on each call, so the
 * result shows.
 */
#include "devtools/menus/AutomatedTestDebugMenu.h"

#include "devtools/AutomatedTest.h"
#include "devtools/EnumerationVariableWidget.h"
#include "devtools/IntegerEnumerationVariableWidget.h"
#include "game/Game.h"

#include <cstdio>
#include <new>

namespace
{
// The label tables as the enumeration editors take them.
const CProperty::CEnumeration s_LevelSelectionRows[] = {
    {AutomatedTestLevelSelectionEnumerations[0], 0},
    {AutomatedTestLevelSelectionEnumerations[1], 1},
    {AutomatedTestLevelSelectionEnumerations[2], 2},
    {AutomatedTestLevelSelectionEnumerations[3], 3},
    {nullptr, 0},
};

// Refills the table with the same contents on each call. It has static storage, so the pointer
// handed to each button's row stays valid after the return, and one extra slot holds the null
// label that closes it.
const CProperty::CEnumeration* SimulationRows()
{
    static CProperty::CEnumeration rows[CAutomatedTest::SIMULATION_TYPE_COUNT + 1];
    for (int i = 0; i < CAutomatedTest::SIMULATION_TYPE_COUNT; ++i)
        rows[i] = {SimulationTypeEnumerations[i], i};
    rows[CAutomatedTest::SIMULATION_TYPE_COUNT] = {nullptr, 0};
    return rows;
}

// "   %s" for each simulated button's label.
char s_ButtonLabels[CAutomatedTest::BUTTON_COUNT][32];
} // namespace

CWidget* CAutomatedTestDebugMenu::Make() { return new (std::nothrow) CAutomatedTestDebugMenu(CJoystick()); }

CAutomatedTestDebugMenu::CAutomatedTestDebugMenu(CJoystick joystick) : CStandardDebugMenu(joystick)
{
    AddRow(*this, TextWidget(0, "Automated test", nullptr));
    AddRow(*this, BooleanWidget(SUB_ENTRY_FLAGS, "On", &CAutomatedTest::m_IsOn, 0));
    AddRow(*this, new (std::nothrow) CEnumerationVariableWidget<CAutomatedTest::LevelSelectionType>(
                      SUB_ENTRY_FLAGS, "Level selection", s_LevelSelectionRows, &CAutomatedTest::m_LevelSelection, 0));
    AddRow(*this, IntegerWidget(SUB_ENTRY_FLAGS, "New level every", &CAutomatedTest::m_LevelLoadInterval, "%i sec", 1,
                                100000));
    AddRow(*this, IntegerWidget(SUB_ENTRY_FLAGS, " with variation +-", &CAutomatedTest::m_VariationInLevelLoadInterval,
                                "%i%%", 0, 100));
    m_pTestList = AddRow(*this, TextWidget(ENTRY_FLAGS, "--Tests: <empty>", nullptr));
    AddRow(*this, IntegerWidget(SUB_ENTRY_FLAGS, "    Selected level", &CAutomatedTest::m_SelectedLevelIndex, nullptr,
                                1, 100000));
    static const struct
    {
        const char* text;
        int         id;
    } actions[] = {{"    Remove first from test list", ID_REMOVE_FIRST},
                   {"    Add selected level to test list", ID_ADD_SELECTED},
                   {"    Clear test list", ID_CLEAR}};
    // HandleAccept tells the action rows apart by these identifiers. A row that failed to allocate
    // is skipped and the others still work.
    for (const auto& action : actions)
        if (CWidget* row = AddRow(*this, TextWidget(SUB_ENTRY_FLAGS, action.text, nullptr)))
            row->m_Identifier = action.id;
    AddRow(*this, BooleanWidget(SUB_ENTRY_FLAGS, "Test bot", &CAutomatedTest::m_UseTestBot, 0));
    AddRow(*this, BooleanWidget(SUB_ENTRY_FLAGS, "Fake input", &CAutomatedTest::m_SimulateInput, 0));
    for (int b = 0; b < CAutomatedTest::BUTTON_COUNT; ++b)
    {
        // The text sits in static storage, so it holds even for a row that keeps only the pointer.
        // Three spaces and the terminator share the 32 bytes with the label, so a label of more
        // than 28 characters is cut.
        snprintf(s_ButtonLabels[b], sizeof(s_ButtonLabels[b]), "   %s", CAutomatedTest::s_Buttons[b].m_Label);
        AddRow(*this, new (std::nothrow)
                          CIntegerEnumerationVariableWidget(SUB_ENTRY_FLAGS, s_ButtonLabels[b], SimulationRows(),
                                                            &CAutomatedTest::m_ButtonSimulations[b], 0));
    }
    FocusFirstAndRepeat();
}

void CAutomatedTestDebugMenu::Update(float dt)
{
    // Unscaled time drives both the message countdown and the base menu, so neither slows down
    // with the game.
    const float real = RealFrameTime(dt);
    if (m_pTestList)
    {
        x_std::string list;
        if (g_Game && g_Game->m_pAutomatedTest)
            g_Game->m_pAutomatedTest->GetTestList(list);
        else
            list = "<empty>";
        m_pTestList->m_Text = "--Tests: ";
        m_pTestList->m_Text += list.c_str();
    }
    if (m_MessageTime > 0.0f)
        m_MessageTime -= real;
    CStandardDebugMenu::Update(real);
}

void CAutomatedTestDebugMenu::Render()
{
    CStandardDebugMenu::Render();
    RenderLegend("Tri:cancel", m_Message, m_MessageTime);
}

// Queue edits need the game's test object; without one, or with nothing focused, accept does
// nothing. Rows with other identifiers are passed to the base handler, and 1 is returned in each
// case.
int CAutomatedTestDebugMenu::HandleAccept()
{
    const CWidget*  focus = FinalFocus();
    CAutomatedTest* test  = g_Game ? g_Game->m_pAutomatedTest : nullptr;
    if (focus && test)
    {
        switch (focus->m_Identifier)
        {
        case ID_REMOVE_FIRST:
            test->RemoveFirstLevelFromTestList();
            break;
        case ID_ADD_SELECTED:
            test->AddSelectedLevelToTestList();
            break;
        case ID_CLEAR:
            test->ClearTestList();
            break;
        default:
            CStandardDebugMenu::HandleAccept();
            break;
        }
    }
    return 1;
}
