/*
 * Builds a debug menu whose rows hold pointers to fields of DebugSettings::Rendering and
 * DebugSettings::Show, so an edited value lands in the shared settings without passing through
 * this class. The frame rate needs more: the constructor copies the engine's frame lock into the
 * setting, and Update hands a changed setting back to the engine. Two rows carry identifiers, by
 * which HandleAccept knows which of the two collapsible containers to toggle. Their contents come
 * from the static Create functions, which work on the container they are given and need no menu
 * object.
 */
#include "devtools/menus/RenderDebugMenu.h"

#include "base/x_stdio.h"
#include "debug/DebugSettings.h"
#include "devtools/AspectRatioVariableWidget.h"
#include "engine/gfx/PS2_FrameBuff.h"
#include "game/Game.h"

namespace
{
constexpr unsigned int kRenderRow    = CStandardDebugMenu::ENTRY_FLAGS;
constexpr unsigned int kRenderSubRow = CStandardDebugMenu::SUB_ENTRY_FLAGS;

CWidget* AddRenderSwitch(CWidget& to, unsigned int flags, const char* label, bool* variable)
{
    return CStandardDebugMenu::AddRow(to, CWidget::BooleanWidget2(flags, label, variable, false));
}

// The flags are fixed to kRenderRow, so this helper suits rows of the main level.
CWidget* AddRenderFloat(CWidget& to, const char* label, float* variable, float step, float minimum, float maximum)
{
    return CStandardDebugMenu::AddRow(
        to, CWidget::FloatWidget(kRenderRow, label, variable, nullptr, step, minimum, maximum));
}

// The flags are fixed to kRenderSubRow, because the callers fill the TV settings submenu.
CWidget* AddRenderInteger(CWidget& to, const char* label, int* variable, int minimum, int maximum)
{
    return CStandardDebugMenu::AddRow(
        to, CWidget::IntegerWidget(kRenderSubRow, label, variable, nullptr, minimum, maximum));
}
} // namespace

// The nothrow form yields null when memory runs out, so a caller has to expect a null menu.
CWidget* CRenderDebugMenu::Make() { return new (std::nothrow) CRenderDebugMenu(CJoystick()); }

CRenderDebugMenu::CRenderDebugMenu(CJoystick joystick) : CStandardDebugMenu(joystick)
{
    // The engine's lock wins over whatever the setting held before. A lock outside 0 to 6 is not
    // taken over, and m_AppliedFrameLock then keeps its initial 0.
    const int lock = ENG_GetFrameLock();
    if (lock >= 0 && lock <= 6)
        m_AppliedFrameLock = lock;
    // Setting and applied value start out equal, so Update does not touch the engine's lock until
    // the entry changes.
    DebugSettings::Rendering.m_DesiredFrameRate = m_AppliedFrameLock;

    // This has to be a reference: the rows keep addresses of its fields, and a local copy would be
    // gone after the constructor.
    DebugSettings::CRenderSettings& r = DebugSettings::Rendering;
    char                            title[128];
    // Without a game the title reads "Render ()".
    x_sprintf(title, "Render (%s)", g_Game ? g_Game->Version() : "");
    AddRow(*this, TextWidget(0, title, nullptr));
    // HandleAccept finds this row by its identifier. The test covers a row that could not be
    // created.
    if (CWidget* render = AddRenderSwitch(*this, kRenderRow, "Render...", &r.m_Render))
        render->m_Identifier = ID_RENDER;
    m_pRenderSubmenu = AddCollapsibleSubmenu(*this);
    AddRow(*this, new (std::nothrow) CIntegerEnumerationVariableWidget(
                      kRenderSubRow, "Desired Frame Rate", DebugSettings::CRenderSettings::DesiredFrameRateEnumerations,
                      &r.m_DesiredFrameRate, 0));
    if (CWidget* tv = AddRenderSwitch(*this, kRenderRow, "Adjust TV settings...", &r.m_AdjustTvSettings))
        tv->m_Identifier = ID_TV_SETTINGS;
    m_pTvSubmenu = AddCollapsibleSubmenu(*this);
    AddRenderSwitch(*this, kRenderRow, "Mip-Mapping Enabled", &r.m_MipMapping);
    // Equal bounds: the modifier steps without limits.
    AddRenderFloat(*this, "Mip Map Modifier", &r.m_MipMapModifier, 0.01f, 0.0f, 0.0f);
    AddRow(*this, new (std::nothrow) CAspectRatioVariableWidget(kRenderSubRow, "Aspect Ratio",
                                                                DebugSettings::RenderDebugMenuAspectRatioEnumerations,
                                                                &r.m_AspectRatio, 0));
    AddRenderSwitch(*this, kRenderRow, "Tweak Z plane", &r.m_TweakZPlanes);
    // The two ranges do not meet: near ends at 14.9 and far starts at 15, so values within these
    // limits keep the near plane in front of the far one.
    AddRenderFloat(*this, "  Near Z plane", &r.m_NearZPlane, 0.05f, 0.0f, 14.9f);
    AddRenderFloat(*this, "  Far Z plane", &r.m_FarZPlane, 1.0f, 15.0f, 100000.0f);
    AddRenderSwitch(*this, kRenderRow, "Tweak FOV", &r.m_TweakFov);
    AddRenderFloat(*this, "  FOV", &r.m_Fov, 1.0f, 1.0f, 180.0f);
    AddRenderSwitch(*this, kRenderRow, "Dynamic mesh wireframe", &DebugSettings::Show.m_DynamicMeshWireframe);
    AddRenderSwitch(*this, kRenderRow, "Static mesh wireframe", &DebugSettings::Show.m_StaticMeshWireframe);
    AddRenderSwitch(*this, kRenderRow, "Use PVS", &r.m_UsePvs);
    AddRenderSwitch(*this, kRenderRow, "PVS Info", &DebugSettings::Show.m_PvsInfo);
    AddRenderSwitch(*this, kRenderRow, "Alpha stats", &r.m_AlphaStats);
    AddRenderSwitch(*this, kRenderRow, "Non-dynamic mesh triangle strips", &r.m_TriangleStrips);
    AddRenderSwitch(*this, kRenderRow, "Enable lighting viewer", &r.m_LightingViewer);
    AddRenderSwitch(*this, kRenderRow, "Draw Cloth Collision Primitives", &r.m_DrawClothCollision);
    AddRenderSwitch(*this, kRenderRow, "Test feature 1", &r.m_TestFeature1);
    AddRenderSwitch(*this, kRenderRow, "Test feature 2", &r.m_TestFeature2);
    AddRenderSwitch(*this, kRenderRow, "Test feature 3", &r.m_TestFeature3);
    FocusFirstAndRepeat();
}

void CRenderDebugMenu::CreateRenderSubmenu(CWidget& to)
{
    DebugSettings::CRenderSettings& r = DebugSettings::Rendering;
    AddRenderSwitch(to, kRenderSubRow, "World", &r.m_RenderWorld);
    AddRenderSwitch(to, kRenderSubRow, "Actors", &r.m_RenderActors);
    AddRenderSwitch(to, kRenderSubRow, "Props", &r.m_RenderProps);
    AddRenderSwitch(to, kRenderSubRow, "Particles/swooshes", &r.m_RenderParticles);
    AddRenderSwitch(to, kRenderSubRow, "Destructible", &r.m_RenderDestructible);
    AddRenderSwitch(to, kRenderSubRow, "Alpha", &r.m_RenderAlpha);
    AddRenderSwitch(to, kRenderSubRow, "Alpha - blink red", &r.m_AlphaBlinkRed);
    AddRenderSwitch(to, kRenderSubRow, "Unsorted Alpha - blink", &r.m_UnsortedAlphaBlink);
    AddRenderSwitch(to, kRenderSubRow, "Shadows", &r.m_Shadows);
    AddRenderSwitch(to, kRenderSubRow, "Simple shadows", &r.m_SimpleShadows);
    AddRenderSwitch(to, kRenderSubRow, "HUDs", &DebugSettings::Show.m_Huds);
    AddRenderSwitch(to, kRenderSubRow, "Fog", &r.m_Fog);
}

void CRenderDebugMenu::CreateTvSettingsSubmenu(CWidget& to)
{
    DebugSettings::CRenderSettings& r = DebugSettings::Rendering;
    AddRenderSwitch(to, kRenderSubRow, "Progressive scan", &r.m_ProgressiveScan);
    AddRow(to, BooleanWidget(kRenderSubRow, "FullScreen AA", &r.m_FullScreenAntiAlias, 0));
    AddRenderInteger(to, "Horizontal scale", &r.m_HorizontalScale, 1, 16);
    AddRenderInteger(to, "Vertical scale", &r.m_VerticalScale, 1, 4);
    AddRenderInteger(to, "Horizontal position", &r.m_HorizontalPosition, 0, 4095);
    AddRenderInteger(to, "Vertical position", &r.m_VerticalPosition, 0, 2047);
    AddRenderInteger(to, "Width", &r.m_Width, 0, 4095);
    AddRenderInteger(to, "Height", &r.m_Height, 0, 2047);
}

// Both the message countdown and the base menu get the real frame time instead of dt, so a slowed
// or stopped game does not slow the menu.
void CRenderDebugMenu::Update(float dt)
{
    const float real = RealFrameTime(dt);
    if (m_MessageTime > 0.0f)
        m_MessageTime -= real;
    CStandardDebugMenu::Update(real);
    // Read after the base update, so that a change made during it reaches the engine in the same
    // frame.
    const int desired = DebugSettings::Rendering.m_DesiredFrameRate;
    if (desired != m_AppliedFrameLock)
    {
        // Stores the requested value, not the lock it was mapped to. A setting of 9, for example,
        // selects FRAMELOCK_UNLOCKED once and then compares equal; storing the mapped value could
        // repeat the call on each update.
        m_AppliedFrameLock = desired;
        ENG_SetFrameLock(desired >= 0 && desired <= 6 ? FrameLockType(desired) : FRAMELOCK_UNLOCKED);
    }
}

void CRenderDebugMenu::Render()
{
    CStandardDebugMenu::Render();
    RenderLegend("Tri:cancel", m_MessageText, m_MessageTime);
}

int CRenderDebugMenu::HandleAccept()
{
    const CWidget* focus = FinalFocus();
    // The identifiers start at 1, which leaves 0 free to mean that nothing has the focus. Rows
    // without a submenu fall to the default case, and the input still counts as handled.
    switch (focus ? focus->m_Identifier : 0)
    {
    case ID_RENDER:
        ToggleSubmenu(m_pRenderSubmenu, CreateRenderSubmenu);
        break;
    case ID_TV_SETTINGS:
        ToggleSubmenu(m_pTvSubmenu, CreateTvSettingsSubmenu);
        break;
    default:
        break;
    }
    return 1;
}
