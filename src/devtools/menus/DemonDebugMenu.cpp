#include "devtools/menus/DemonDebugMenu.h"

#include "actors/ActorProfiling.h"
#include "actors/behaviours/ActorJoystick.h"
#include "debug/DebugSettings.h"
#include "engine/gfx/PS2_Draw.h"
#include "engine/input/InputManager.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "render/DebugPrimitives.h"

#include <algorithm>
#include <new>

int   CDemonDebugMenu::m_SingleSteppingWasAlreadyOnWhenDemonWasStarted = 0;
int   CDemonDebugMenu::m_ScreenCaptureWasAlreadyOnWhenDemonWasStarted  = 0;
float CRayCastDemon::m_Radius                                          = 0.1f;
float CRayCastDemon::m_Length                                          = 5.0f;

const char* const CActorDestroyerDemonConfiguration::m_help_text[] = {
    "D-pad down: destroy selected actor", "Triange/Y: quit destroyer demon", "D-pad left: hide text", nullptr};

namespace
{
CLevel* TargetLevel() { return g_Game ? g_Game->TopmostLevel(3, false, false) : nullptr; }

void ShowDemonTip(const char* text, float seconds, const void* key)
{
    if (g_Game)
        g_Game->DisplaySW(text, seconds, key);
}

CDebugDemon::CConfiguration Configuration(u32 text, u32 back, u32 cancel, const char* const* tips, u32 flags)
{
    CDebugDemon::CConfiguration c;
    c.m_TextButton     = text;
    c.m_PossessButton  = 0;
    c.m_CancelButton   = cancel;
    c.m_TipTextLines   = tips;
    c.m_ForwardButton  = 0x400;
    c.m_BackwardButton = back;
    c.m_LeftButton     = 0x2000;
    c.m_RightButton    = 0x800;
    c.m_Flags          = flags;
    c.m_ControlMode    = 0;
    return c;
}

// Adds the demon to the level's list and spawns it; special demons get their
// own controller behaviour first.
void Start(CLevel& level, CDebugDemon* demon, CJoystick joystick, bool ownController)
{
    if (!demon)
        return;
    if (ownController)
        CActorJoystick::SetJoystick(*demon, joystick);
    if (!level.m_pDebugDemons)
        level.m_pDebugDemons = new CDebugDemons;
    level.m_pDebugDemons->AddDemon(demon);
    level.SpawnActor(demon, nullptr);
}

// The controller a special demon reads its D-pad from.
CPlatformJoystick::Number OwnController(const CDebugDemon& demon)
{
    const int n = CActorJoystick::ControllerNumber(demon);
    return n > 0 ? (CPlatformJoystick::Number)(n - 1) : demon.m_DemonJoystick.Number();
}
u32 Held(const CDebugDemon& demon) { return CInputManager::m_joystick[OwnController(demon)].m_buttonsDown; }
u32 JustPressed(const CDebugDemon& demon) { return CInputManager::m_joystick[OwnController(demon)].m_buttonsJustDown; }

// The running screen-shot demon, a plain demon like other tools' ones.
safe_ptr<CActor> s_ScreenShotDemon;
void (*const kBeginners[5])(CJoystick) = {nullptr, CDemonDebugMenu::BeginScreenShotDemon,
                                          CDemonDebugMenu::BeginRayCastDemon, CDemonDebugMenu::BeginActorSelectorDemon,
                                          CDemonDebugMenu::BeginActorDestroyerDemon};
} // namespace

// ---- The menu --------------------------------------------------------------------------

CWidget* CDemonDebugMenu::Make() { return new (std::nothrow) CDemonDebugMenu(CJoystick()); }

CDemonDebugMenu::CDemonDebugMenu(CJoystick joystick) : CStandardDebugMenu(joystick)
{
    AddRow(*this, TextWidget(0, "Demon", nullptr));
    const char* const names[4] = {"Screen-shot demon", "Ray-cast demon", "Actor-selector demon", "Destroyer demon"};
    for (u32 i = 0; i < 4; ++i)
        if (CWidget* row = AddRow(*this, TextWidget(9, names[i], nullptr)))
            row->m_Identifier = i + 1;
    FocusFirstAndRepeat();
}

CJoystick CDemonDebugMenu::MenuJoystick() const
{
    const int n = CActorJoystick::ControllerNumber(*this);
    return n > 0 ? CJoystick((CPlatformJoystick::Number)(n - 1)) : m_Joystick;
}

int CDemonDebugMenu::HandleAccept()
{
    const CWidget* focus = FinalFocus();
    const u32      id    = focus ? focus->m_Identifier : 0;
    if (id >= 1 && id <= 5)
        SelectDemon((int)id);
    else
        CStandardDebugMenu::HandleAccept();
    return 1;
}

void CDemonDebugMenu::SelectDemon(int id)
{
    if (CLevel* level = TargetLevel())
    {
        if (!level->m_pDebugDemons)
            level->m_pDebugDemons = new CDebugDemons;
        CDebugDemons& demons  = *level->m_pDebugDemons;
        const u32     last    = demons.WidgetIdOfLastCreatedDemon();
        const bool    differs = (u32)id != last;
        if (CDebugDemon* first = demons.Demon(0))
        {
            // The first demon may be another tool's: it ends as its own kind,
            // and only the screen-shot demon puts the settings back.
            if (first == s_ScreenShotDemon.get())
                EndScreenShotDemon(*first);
            else
                first->End();
        }
        demons.SetWidgetIdOfLastCreatedDemon(0);
        if (differs && id >= 1 && id <= 4)
        {
            demons.SetWidgetIdOfLastCreatedDemon((u32)id);
            kBeginners[id](MenuJoystick());
        }
    }
    Exit();
}

void CDemonDebugMenu::BeginScreenShotDemon(CJoystick joystick)
{
    CLevel* level = TargetLevel();
    if (!level)
        return;
    m_SingleSteppingWasAlreadyOnWhenDemonWasStarted = DebugSettings::SingleStep.m_Enabled;
    m_ScreenCaptureWasAlreadyOnWhenDemonWasStarted  = DebugSettings::ScreenCapture.m_Allow;
    DebugSettings::SingleStep.m_Enabled             = true;
    DebugSettings::ScreenCapture.m_Allow            = true;
    ShowDemonTip("Single stepping is now ON.", 5.0f, &DebugSettings::SingleStep);
    ShowDemonTip("Screenshots are now ON.", 5.0f, &DebugSettings::ScreenCapture);
    CDebugDemon* demon = new (std::nothrow) CDebugDemon(joystick, joystick, Configuration(0x2, 0, 0, nullptr, 3));
    s_ScreenShotDemon  = demon;
    Start(*level, demon, joystick, false);
    if (CInputManager::m_joystick[joystick.Number()].m_buttonsDown & 0x2)
        DebugSettings::ScreenCapture.m_HideDebugText = true;
}

void CDemonDebugMenu::BeginRayCastDemon(CJoystick joystick)
{
    CLevel* level = TargetLevel();
    if (!level)
        return;
    Start(*level, new (std::nothrow) CRayCastDemon(joystick, joystick, Configuration(0, 0x1000, 0, nullptr, 3)),
          joystick, true);
    ShowDemonTip("D-pad up/down: cast length", 5.0f, &CRayCastDemon::m_Length);
    ShowDemonTip("D-pad left/right: sphere size", 5.0f, &CRayCastDemon::m_Radius);
}

void CDemonDebugMenu::BeginActorSelectorDemon(CJoystick joystick)
{
    CLevel* level = TargetLevel();
    if (!level)
        return;
    Start(*level, new (std::nothrow) CActorSelectorDemon(joystick, joystick, Configuration(0, 0x1000, 0, nullptr, 11)),
          joystick, true);
    ShowDemonTip("D-pad down: select targeted actor (resets selection if none)", 5.0f, &ActorProfiling::TargetActor);
}

void CDemonDebugMenu::BeginActorDestroyerDemon(CJoystick joystick)
{
    CLevel* level = TargetLevel();
    if (!level)
        return;
    Start(
        *level,
        new (std::nothrow) CActorDestroyerDemon(
            joystick, joystick, Configuration(0x8, 0x1000, 0x400, CActorDestroyerDemonConfiguration::m_help_text, 15)),
        joystick, true);
}

void CDemonDebugMenu::EndScreenShotDemon(CDebugDemon& demon)
{
    s_ScreenShotDemon = nullptr;
    demon.End();
    if (!m_SingleSteppingWasAlreadyOnWhenDemonWasStarted)
    {
        DebugSettings::SingleStep.m_Enabled = false;
        ShowDemonTip("Single stepping is now OFF.", 5.0f, &DebugSettings::SingleStep);
    }
    if (!m_ScreenCaptureWasAlreadyOnWhenDemonWasStarted)
    {
        DebugSettings::ScreenCapture.m_Allow = false;
        ShowDemonTip("Screenshots are now OFF.", 5.0f, &DebugSettings::ScreenCapture);
    }
    DebugSettings::ScreenCapture.m_HideDebugText = false;
}

void CDemonDebugMenu::EndRayCastDemon(CDebugDemon& demon) { demon.End(); }
void CDemonDebugMenu::EndActorSelectorDemon(CDebugDemon& demon) { demon.End(); }
void CDemonDebugMenu::EndActorDestroyerDemon(CDebugDemon& demon) { demon.End(); }

// ---- The special demons ----------------------------------------------------------------

void CRayCastDemon::Update(float dt)
{
    const u32     held = Held(*this);
    x_std::string text;
    if (held & 0x8)
        m_Radius = std::max(0.0f, m_Radius - 0.2f * dt);
    else if (held & 0x2)
        m_Radius += 0.2f * dt;
    if (held & 0xA)
    {
        text.x_format("Radius: %5.2f", m_Radius);
        ShowDemonTip(text.c_str(), 1.0f, &m_Radius);
    }
    if (held & 0x4)
        m_Length = std::max(1.0f, m_Length - 5.0f * dt);
    else if (held & 0x1)
        m_Length += 5.0f * dt;
    if (held & 0x5)
    {
        text.x_format("Length: %5.2f", m_Length);
        ShowDemonTip(text.c_str(), 1.0f, &m_Length);
    }
    CDebugDemon::Update(dt);
}

void CRayCastDemon::Render()
{
    if (!m_pLevel)
        return;
    const vector3 start = m_Position - UpwardInWorld() * 0.05f - RightwardInWorld() * 0.05f;
    m_pLevel->ShowDebugRayCasts(start, ForwardInWorld() * m_Length, nullptr, m_Radius, 20, color(255, 255, 255, 255),
                                0x8003);
}

void CActorSelectorDemon::Update(float dt)
{
    if (JustPressed(*this) & 0x4)
    {
        m_SelectedActor    = PossessionTarget();
        m_SelectionPending = 1;
        x_std::string text;
        text.x_format("Selected: %s", m_SelectedActor ? m_SelectedActor->IdText() : "none");
        ShowDemonTip(text.c_str(), 5.0f, &m_SelectedActor);
    }
    CDebugDemon::Update(dt);
}

void CActorSelectorDemon::Render()
{
    if (m_SelectionPending)
    {
        ActorProfiling::TargetActor = m_SelectedActor;
        m_SelectedActor             = nullptr;
        m_SelectionPending          = 0;
    }
    CDebugDemon::Render();
}

void CActorDestroyerDemon::Update(float dt)
{
    if (JustPressed(*this) & 0x4)
        if (CActor* target = PossessionTarget())
        {
            x_std::string text;
            text.x_format("Deleted: %s", target->IdText());
            ShowDemonTip(text.c_str(), 5.0f, this);
            target->End();
        }
    CDebugDemon::Update(dt);
}

void CActorDestroyerDemon::Render()
{
    CDebugDemon::Render();
    const CActor* target = PossessionTarget();
    if (!target)
        return;
    const vector3 points[2]  = {m_Position - vector3(0.0f, 1.0f, 0.0f), target->m_Position};
    const color   colours[2] = {color(255, 100, 100, 255), color(255, 100, 100, 255)};
    matrix4       identity;
    identity.Identity();
    DRAW_SetL2W(&identity, nullptr);
    Rendering::RenderLines(2, points, colours, 1);
}
