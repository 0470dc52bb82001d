#include "devtools/menus/CommonSelectMenu.h"

#include "actors/behaviours/ActorJoystick.h"
#include "base/x_stdio.h"
#include "debug/DebugI.h"
#include "devtools/InstancePopulationTool.h"
#include "devtools/LevelSelectDebugMenu.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "devtools/menus/ActorDebugMenu.h"
#include "devtools/menus/AutomatedTestDebugMenu.h"
#include "devtools/menus/ControllerTestDebugMenu.h"
#include "devtools/menus/DemonDebugMenu.h"
#include "devtools/menus/HistoriesDebugMenu.h"
#include "devtools/menus/MemoryDebugMenu.h"
#include "devtools/menus/ParticleDebugMenu.h"
#include "devtools/menus/PerformanceDebugMenu.h"
#include "devtools/menus/ProfileDebugMenu.h"
#include "devtools/menus/RenderDebugMenu.h"
#include "devtools/menus/RunTimeWarningsMenu.h"
#include "devtools/menus/StatisticsDebugMenu.h"
#include "devtools/menus/SuppressDebugMenu.h"
#include "devtools/menus/TimeDebugMenu.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "ui/FunctionCallbackWidget.h"

#include <cstdint>

u32 CCommonSelectMenu::m_PreviousChoice = 0;

namespace
{
CWidget* MakeInstanceToolStarter() { return static_cast<CWidget*>(CInstanceToolStarterDebugMenu::Make()); }
} // namespace

CCommonSelectMenu::CCommonSelectMenu(CJoystick joystick) : CStandardDebugMenu(joystick)
{
    x_std::string title = GetTitleText();
    title += " ";
    title += "Design";
    AddRow(*this, TextWidget(0, title.c_str(), nullptr));
    ChangeFocus(FindFocusAfter(m_pFocus, 0));
    AutoRepeat(0xFFFEFF, 0.3f, 0.9f, 0.01f);
}

const char* CCommonSelectMenu::GetTitleText() const
{
    static char title[128];
    x_sprintf(title, "Select (%s)", g_Game ? g_Game->Version() : "");
    return title;
}

void CCommonSelectMenu::AddSubmenu(const char* name, MakeFunction make)
{
    CFunctionCallbackWidget* entry = new (std::nothrow) CFunctionCallbackWidget(SUB_ENTRY_FLAGS, name);
    if (!entry)
        return;
    const int controller       = CActorJoystick::ControllerNumber(*this);
    entry->m_pTwoDatumCallback = StartSubmenu;
    entry->m_pFirstDatum       = reinterpret_cast<const void*>(make);
    entry->m_pSecondDatum      = reinterpret_cast<const void*>(uintptr_t(controller ? controller - 1 : 8));
    AddChild(entry);
    entry->m_Identifier = ChildCount();

    if (!m_pFocus)
        ChangeFocus(entry);
    if (m_PreviousChoice)
        ChangeFocus(FindChildById(m_PreviousChoice));
}

void CCommonSelectMenu::AddDefaultSubmenus()
{
    static const CSubmenuInfo defaults[] = {
        {"Time", CTimeDebugMenu::Make},
        {"Render", CRenderDebugMenu::Make},
        {"Select level", CLevelSelectDebugMenu::Make},
        {"Warnings", CRunTimeWarningsDebugMenu::Make},
        {"Performances", CPerformanceDebugMenu::Make},
        {"Particles", CParticleDebugMenu::Make},
        {"Controller", CControllerTestDebugMenu::Make},
        {"Actors", CActorDebugMenu::Make},
        {"Memory", CMemoryDebugMenu::Make},
        {"Profile", CProfileDebugMenu::Make},
        {"Actor tool", MakeInstanceToolStarter},
        {"Histories", CHistoriesDebugMenu::Make},
        {"Demons", CDemonDebugMenu::Make},
        {"Automated test", CAutomatedTestDebugMenu::Make},
        {"Suppress", CSuppressDebugMenu::Make},
        {"Statistics", CStatisticsDebugMenu::Make},
    };
    for (const CSubmenuInfo& info : defaults)
        AddSubmenu(info);
}

void CCommonSelectMenu::StartSubmenu(const void* make, const void* joystick)
{
    MakeFunction factory = reinterpret_cast<MakeFunction>(const_cast<void*>(make));
    CWidget*     menu    = factory ? factory() : nullptr;
    if (!menu)
        return;
    if (!g_Game)
    {
        delete menu;
        return;
    }
    g_Game->PopLevel();
    CLevel* level = g_Game->PushLevel((CLevel*)nullptr, true, false);
    if (!level)
    {
        delete menu;
        return;
    }
    level->m_Properties.m_FirstName = "Debug";
    const uintptr_t number          = reinterpret_cast<uintptr_t>(joystick);
    if (number < CPlatformJoystick::NUM_JOYSTICKS)
    {
        const CJoystick bound{CPlatformJoystick::Number(number)};
        CActorJoystick::SetJoystick(*menu, bound);
        if (CStandardDebugMenu* standard = dynamic_cast<CStandardDebugMenu*>(menu))
            standard->m_Joystick = bound;
    }
    else
        CActorJoystick::UseAllJoysticks(*menu);
    level->SpawnActor(menu, nullptr);
}

void CCommonSelectMenu::Render()
{
    CStandardDebugMenu::Render();
    CDebugI::PrintToScreen(DebugButtonLegendX(), DebugButtonLegendY(), "%s", "X:Accept Tri:cancel");
}

int CCommonSelectMenu::HandleAccept()
{
    if (const CWidget* focus = FinalFocus())
        m_PreviousChoice = focus->m_Identifier;
    return CStandardDebugMenu::HandleAccept();
}

int CCommonSelectMenu::HandleCancel()
{
    End();
    return 1;
}
