/*
 * Lists switches bound straight to static settings of the AI, player and debug code. The menu
 * holds no copy of them, so a switch keeps its state after the menu ends. Update runs down the
 * message time, and Render uses it to choose between message and key legend.
 */
#include "devtools/menus/MainAIMenu.h"

#include "actors/behaviours/ActorJoystick.h"
#include "ai/AIMarker.h"
#include "ai/BaseAI.h"
#include "ai/BaseEnemyAI.h"
#include "debug/DebugI.h"
#include "debug/DebugSettings.h"
#include "devtools/StandardDebugMenu.h"
#include "player/Player.h"

CWidget* CMainAIMenu::Make() { return new (std::nothrow) CMainAIMenu(CJoystick()); }

CMainAIMenu::CMainAIMenu(CJoystick joystick) : CWidget(FLAG_FOCUSABLE | FLAG_PANEL | FLAG_UP_DOWN_WRAP, nullptr)
{
    CActorJoystick::SetJoystick(*this, joystick);
    m_FontId                = 2;
    const unsigned int flag = CStandardDebugMenu::ENTRY_FLAGS;
    // The title has no flags, unlike the switches, which take the standard menu's entry flags.
    AddChild(TextWidget(0, "AI", nullptr));
    AddChild(BooleanWidget(flag, "Braindead", &CBaseAI::m_BrainDead, 0));
    AddChild(BooleanWidget(flag, "Ignore Player", &CBaseEnemyAI::m_GlobalIgnoresPlayer, 0));
    AddChild(BooleanWidget(flag, "Invincible Player", &CPlayer::m_bDebugInvincible, 0));
    AddChild(BooleanWidget(flag, "Draw Detection Circles", &CBaseEnemyAI::m_DrawDetectionCircles, 0));
    AddChild(BooleanWidget2(flag, "Draw Nav Links", &DebugSettings::Show.m_NavLinks, false));
    AddChild(BooleanWidget(flag, "Draw Alert Triangles", &CBaseEnemyAI::m_DrawAlertIndicators, 0));
    AddChild(BooleanWidget(flag, "Draw AI Markers", &CAIMarker::m_bShouldRender, 0));
    ChangeFocus(FindFocusAfter(m_pFocus, 0));
    AutoRepeat(0xFFFFFF, 0.3f, 0.9f, 0.01f);
}

void CMainAIMenu::Update(float dt)
{
    if (m_MessageTime > 0.0f)
        m_MessageTime -= dt;
    CWidget::Update(dt);
}

void CMainAIMenu::Render()
{
    CWidget::Render();
    // Message and legend share one screen position, so exactly one of them is drawn each frame.
    if (m_MessageTime > 0.0f)
        CDebugI::PrintToScreen(30.0f, 450.0f, "%s", m_MessageText.c_str());
    else
        CDebugI::PrintToScreen(30.0f, 450.0f, "%s", "Tri:cancel");
}
