/*
 * Edits the global particle profile settings through widgets bound to them, and keeps a choice of
 * one level from the game's stack. That choice is a bare pointer which can outlive its level, so
 * it is looked up in the stack before its name is read. Update does this every frame and then
 * writes the name into the "Level" row. Left and Right move the choice while that row has the
 * focus and otherwise go to the standard menu.
 */
#include "devtools/menus/ParticleDebugMenu.h"

#include "debug/DebugI.h"
#include "debug/DebugSettings.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "ui/NumericVariableWidget.h"
#include "ui/TextValuePairWidget.h"

namespace
{
int StackSize() { return g_Game ? (int)g_Game->m_LevelStack.size() : 0; }

// Both ends are checked, so StackLevel(StackSize() - 1) on an empty stack asks for -1 and gets
// null.
CLevel* StackLevel(int i) { return i >= 0 && i < StackSize() ? g_Game->m_LevelStack[(size_t)i] : nullptr; }

int StackIndex(const CLevel* level) { return g_Game && level ? g_Game->LevelIndex(level) : -1; }

CWidget* AddParticleInteger(CWidget& to, const char* label, int* variable, int minimum, int maximum)
{
    return CStandardDebugMenu::AddRow(
        to, CWidget::IntegerWidget(CStandardDebugMenu::SUB_ENTRY_FLAGS, label, variable, nullptr, minimum, maximum));
}
} // namespace

CWidget* CParticleDebugMenu::Make() { return new (std::nothrow) CParticleDebugMenu(CJoystick()); }

CParticleDebugMenu::CParticleDebugMenu(CJoystick joystick) : CStandardDebugMenu(joystick)
{
    DebugSettings::CParticleProfileSettings& p = DebugSettings::ParticleProfileSettings;
    AddRow(*this, TextWidget(0, "Particles", nullptr));
    m_pLevelEntry = new (std::nothrow) CTextValuePairWidget(SUB_ENTRY_FLAGS, "Level", nullptr);
    AddRow(*this, m_pLevelEntry);
    AddParticleInteger(*this, "Partdef AGE List", &p.m_AgeList, 0, 20);
    AddParticleInteger(*this, "Partdef COUNT List", &p.m_CountList, 0, 20);
    AddParticleInteger(*this, "EmitDef COUNT List", &p.m_EmitterCountList, 0, 20);
    AddParticleInteger(*this, "Particle TOTALS", &p.m_Totals, 0, 1);
    AddParticleInteger(*this, "Particle System MEMORY Stats", &p.m_MemoryStats, 0, 1);
    AddParticleInteger(*this, "Particle Allocations", &p.m_ParticleAllocations, -1, 2000);
    AddParticleInteger(*this, "Emitter Allocations", &p.m_EmitterAllocations, -1, 2000);
    AddRow(*this,
           FloatWidget(SUB_ENTRY_FLAGS, "ParticleSystem Time Scale", &p.m_TimeScale, "%3.2f", 0.01f, 0.0f, 100.0f));
    AddParticleInteger(*this, "Max System Particles", &p.m_MaxSystemParticles, -1, 2000);
    AddParticleInteger(*this, "WARNING Level", &p.m_WarningLevel, 0, 5);
    AddRow(*this, FloatWidget(SUB_ENTRY_FLAGS, "Particle update distance", &p.m_UpdateDistance, "%4.1f", 0.1f, 0.0f,
                              10000.0f));
    // Nothing is chosen yet, so this picks the bottom level.
    NextLevel();
    FocusFirstAndRepeat();
}

void CParticleDebugMenu::NextLevel()
{
    if (!m_pLevel)
        m_pLevel = StackLevel(0);
    else
    {
        const int i = StackIndex(m_pLevel);
        // The choice stops at the top instead of wrapping: with three levels, index 2 stays 2. A
        // level that has gone gives -1 and is left to RecheckLevel.
        if (i >= 0 && i + 1 < StackSize())
            m_pLevel = StackLevel(i + 1);
        RecheckLevel();
    }
}

void CParticleDebugMenu::PreviousLevel()
{
    if (!m_pLevel)
        m_pLevel = StackLevel(StackSize() - 1);
    else
    {
        const int i = StackIndex(m_pLevel);
        // Index 0 stays at the bottom, and -1, a level no longer stacked, also takes no step.
        if (i > 0)
            m_pLevel = StackLevel(i - 1);
        RecheckLevel();
    }
}

void CParticleDebugMenu::RecheckLevel()
{
    // Compares the pointer with the stack without reading through it, then falls back to the top
    // level. With an empty stack the choice stays null.
    if (m_pLevel && StackIndex(m_pLevel) < 0)
        m_pLevel = nullptr;
    if (!m_pLevel)
        m_pLevel = StackLevel(StackSize() - 1);
}

void CParticleDebugMenu::Update(float dt)
{
    // The order matters: with no choice NextLevel takes the bottom level, while RecheckLevel alone
    // would take the top one.
    if (!m_pLevel)
        NextLevel();
    RecheckLevel();
    if (m_pLevelEntry && m_pLevelEntry->m_pValue)
        m_pLevelEntry->m_pValue->m_Text = m_pLevel ? m_pLevel->m_Properties.m_FirstName.c_str() : "<none>";
    CStandardDebugMenu::Update(dt);
}

void CParticleDebugMenu::Render()
{
    CStandardDebugMenu::Render();
    CDebugI::PrintToScreen(DebugButtonLegendX(), DebugButtonLegendY(), "%s", "Tri:cancel");
}

int CParticleDebugMenu::HandleLeft()
{
    // The level row has no variable of its own to step, so it is handled here before the standard
    // menu sees the key.
    if (m_pLevelEntry && FinalFocus() == m_pLevelEntry)
        PreviousLevel();
    else
        CStandardDebugMenu::HandleLeft();
    return 1;
}

int CParticleDebugMenu::HandleRight()
{
    if (m_pLevelEntry && FinalFocus() == m_pLevelEntry)
        NextLevel();
    else
        CStandardDebugMenu::HandleRight();
    return 1;
}
