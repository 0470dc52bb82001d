/*
 * Builds a debug menu whose rows edit global settings in place through their addresses. The
 * constructor lays out the top-level rows and puts an empty, hidden submenu right after each row
 * that opens one. Accept reaches HandleAccept, which goes by the focused row's identifier and
 * toggles the matching submenu; the Create function for it adds the rows on the first opening.
 * Those rows point into the settings as well, so the settings have to outlive the menu.
 */
#include "devtools/menus/CommonDebugMenu.h"

#include "base/x_stdio.h"
#include "debug/DebugSettings.h"
#include "devtools/IntegerEnumerationVariableWidget.h"
#include "game/Game.h"
#include "game/GameSettings.h"

#include <cmath>

namespace
{
constexpr unsigned int kRow    = CStandardDebugMenu::ENTRY_FLAGS;
constexpr unsigned int kSubRow = CStandardDebugMenu::SUB_ENTRY_FLAGS;

CWidget* AddOnOff(CWidget& to, unsigned int flags, const char* label, bool* variable)
{
    return CStandardDebugMenu::AddRow(to, CWidget::BooleanWidget2(flags, label, variable, false));
}

CWidget* AddInteger(CWidget& to, unsigned int flags, const char* label, int* variable, int minimum, int maximum)
{
    return CStandardDebugMenu::AddRow(to, CWidget::IntegerWidget(flags, label, variable, nullptr, minimum, maximum));
}

// Float rows occur only inside submenus, so the flags are fixed to kSubRow.
CWidget* AddFloat(CWidget& to, const char* label, float* variable, const char* format, float step, float minimum,
                  float maximum)
{
    return CStandardDebugMenu::AddRow(to,
                                      CWidget::FloatWidget(kSubRow, label, variable, format, step, minimum, maximum));
}

// An opening entry: its own switch, and the id the accept handler opens by.
CWidget* AddOpener(CWidget& to, const char* label, bool* variable, u32 id)
{
    CWidget* entry = AddOnOff(to, kRow, label, variable);
    // The row is null when its allocation failed; its submenu then has no entry to open it by.
    if (entry)
        entry->m_Identifier = id;
    return entry;
}
} // namespace

CCommonDebugMenu::CCommonDebugMenu(CJoystick joystick) : CStandardDebugMenu(joystick)
{
    char title[128];
    // Without a game the title reads "Debug ()".
    x_sprintf(title, "Debug (%s)", g_Game ? g_Game->Version() : "");
    AddRow(*this, TextWidget(0, title, nullptr));
    AddInteger(*this, kRow, "Fps detail", &DebugSettings::Fps.m_Detail, 0, 5);
    AddOpener(*this, "Draw collision...", &DebugSettings::CollisionRendering.m_Draw, ID_COLLISION);
    // The order of calls matters, here and for the openers below: rows and submenus carry
    // FLAG_BELOW_PREVIOUS, so a submenu has to be added straight after its opener to unfold
    // beneath it.
    m_pCollisionSubmenu = AddCollapsibleSubmenu(*this);
    AddOpener(*this, "Actor summary...", &DebugSettings::ActorSummary.m_Show, ID_SUMMARIES);
    m_pSummarySubmenu = AddCollapsibleSubmenu(*this);
    AddOpener(*this, "Markers...", &DebugSettings::Show.m_Markers, ID_MARKERS);
    m_pMarkersSubmenu = AddCollapsibleSubmenu(*this);
    AddOpener(*this, "Narrative...", &DebugSettings::Narrative.m_Narrate, ID_NARRATIVE);
    m_pNarrativeSubmenu = AddCollapsibleSubmenu(*this);
    // kRow lacks FLAG_FOCUSABLE, so this text row asks for it: HandleAccept acts on the focused
    // widget and could not be reached from it otherwise.
    if (CWidget* print = AddRow(*this, TextWidget(kRow | FLAG_FOCUSABLE, "Print game", nullptr)))
        print->m_Identifier = ID_PRINT_GAME;
    AddOpener(*this, "Allow screen-shots...", &DebugSettings::ScreenCapture.m_Allow, ID_SCREEN_SHOTS);
    m_pScreenShotSubmenu = AddCollapsibleSubmenu(*this);
    AddOnOff(*this, kRow, "Quick reload (Use dpad-left)", &DebugSettings::Miscellaneous.m_QuickReload);
    AddOnOff(*this, kRow, "Warnings", &DebugSettings::Miscellaneous.m_Warnings);
    if (CWidget* color = AddRow(*this, TextWidget(kRow | FLAG_FOCUSABLE, "Text color", nullptr)))
        color->m_Identifier = ID_TEXT_COLOR;
    if (CWidget* grids = AddRow(*this, TextWidget(kRow | FLAG_FOCUSABLE, "Grids...", nullptr)))
        grids->m_Identifier = ID_GRIDS;
    m_pGridSubmenu = AddCollapsibleSubmenu(*this);
    AddOpener(*this, "Actor deferred update...", &DebugSettings::ActorDeferredUpdate.m_ShowOptions, ID_DEFERRED_UPDATE);
    m_pDeferredUpdateSubmenu = AddCollapsibleSubmenu(*this);
    AddInteger(*this, kRow, "Sound event information", &DebugSettings::SoundProfileSettings.m_Level, 0, 10);
    AddOnOff(*this, kRow, "Audio info", &DebugSettings::Miscellaneous.m_AudioInfo);
    AddInteger(*this, kRow, "TreeFileManager debug level", &DebugSettings::Miscellaneous.m_TreeFileDebugLevel, 0, 5);
    AddInteger(*this, kRow, "Language", &DebugSettings::LocalizationSettings.m_Language, 0, 8);
    AddInteger(*this, kRow, "Tester level", &DebugSettings::Miscellaneous.m_TesterLevel, 0, 1);
    AddOnOff(*this, kRow, "Show file loads", &DebugSettings::Show.m_FileLoads);
    AddOnOff(*this, kRow, "Supress low memory warnings", &DebugSettings::Show.m_SuppressLowMemoryWarnings);
    FocusFirstAndRepeat();
}

// Handed to ToggleSubmenu as a plain function pointer, like the other Create functions. It
// therefore gets its container as the argument and works on global settings, with no menu object
// at hand.
void CCommonDebugMenu::CreateCollisionSubmenu(CWidget& to)
{
    DebugSettings::CCollisionRenderSettings& c = DebugSettings::CollisionRendering;
    AddOnOff(to, kSubRow, "All", &c.m_All);
    AddOnOff(to, kSubRow, "Faces", &c.m_Faces);
    AddFloat(to, "Distance", &c.m_Distance, "%5.0fm", 1.0f, 0.0f, 10000.0f);
    AddOnOff(to, kSubRow, "Players", &c.m_Players);
    AddOnOff(to, kSubRow, "Regions", &c.m_Regions);
    AddOnOff(to, kSubRow, "Enemies & friends", &c.m_EnemiesAndFriends);
    AddOnOff(to, kSubRow, "Others", &c.m_Others);
    AddFloat(to, "Axes", &c.m_AxesLength, "%4.1fm", 0.1f, 0.0f, 10000.0f);
    // The hotpoint size belongs to the Show settings, although it is listed among the collision
    // rows.
    AddFloat(to, "Hotpoint size", &DebugSettings::Show.m_HotpointSize, "%3.1fm", 0.1f, 0.0f, 100.0f);
    AddOnOff(to, kSubRow, "Octrees", &c.m_Octrees);
    AddOnOff(to, kSubRow, "Octree containers", &c.m_OctreeContainers);
    AddOnOff(to, kSubRow, "Bounding spheres", &c.m_BoundingSpheres);
}

// The "Grids..." entry has no switch of its own, so the values here are the only grid settings
// this menu edits.
void CCommonDebugMenu::CreateGridSubmenu(CWidget& to)
{
    DebugSettings::CGridSettings& g = DebugSettings::Grids;
    AddInteger(to, kSubRow, "Face grid level", &g.m_FaceGridLevel, 0, 20);
    AddInteger(to, kSubRow, "Collision grid level", &g.m_CollisionGridLevel, 0, 20);
    AddInteger(to, kSubRow, "Render grid level", &g.m_RenderGridLevel, 0, 20);
    AddInteger(to, kSubRow, "Update grid level", &g.m_UpdateGridLevel, 0, 20);
    AddInteger(to, kSubRow, "Prop grid level", &g.m_PropGridLevel, 0, 20);
    AddInteger(to, kSubRow, "Grid extents", &g.m_GridExtents, 0, 1000);
    AddFloat(to, "Grid Y", &g.m_GridY, "%5.0fm", 1.0f, -10000.0f, 10000.0f);
}

void CCommonDebugMenu::CreateNarrativeSubmenu(CWidget& to)
{
    DebugSettings::CNarrativeSettings& n = DebugSettings::Narrative;
    AddOnOff(to, kSubRow, "Most links?", &n.m_MostLinks);
    AddOnOff(to, kSubRow, "Effects?", &n.m_Effects);
    // The minimum of 0.1 keeps the time above zero when it is set from here, and 99.9 is the
    // largest value that fits the four places of the format.
    AddFloat(to, "Stay for", &n.m_StayFor, "%4.1fs", 0.1f, 0.1f, 99.9f);
    AddOnOff(to, kSubRow, "Sounds?", &n.m_Sounds);
    AddOnOff(to, kSubRow, "Particles?", &n.m_Particles);
    AddOnOff(to, kSubRow, "Levels?", &n.m_Levels);
}

void CCommonDebugMenu::CreateSummarySubmenu(CWidget& to)
{
    DebugSettings::CActorSummarySettings& s = DebugSettings::ActorSummary;
    AddOnOff(to, kSubRow, "-players", &s.m_Players);
    AddOnOff(to, kSubRow, "-enemies", &s.m_Enemies);
    AddOnOff(to, kSubRow, "-regions", &s.m_Regions);
    AddOnOff(to, kSubRow, "-solids", &s.m_Solids);
    AddOnOff(to, kSubRow, "-non-solids", &s.m_NonSolids);
    AddOnOff(to, kSubRow, "-others", &s.m_Others);
    AddFloat(to, "Distance", &s.m_Distance, "%5.0fm", 1.0f, 0.0f, 10000.0f);
    AddOnOff(to, kSubRow, "All info", &s.m_AllInfo);
    AddOnOff(to, kSubRow, "Name", &s.m_Name);
    AddOnOff(to, kSubRow, "Type", &s.m_Type);
    AddOnOff(to, kSubRow, "Mode/Health", &s.m_ModeAndHealth);
    AddOnOff(to, kSubRow, "Metrics", &s.m_Metrics);
    AddOnOff(to, kSubRow, "Carrier/path/ground", &s.m_CarrierPathGround);
    AddOnOff(to, kSubRow, "Misc.", &s.m_Miscellaneous);
}

void CCommonDebugMenu::CreateActorDeferredUpdateSubmenu(CWidget& to)
{
    // Added ahead of the game check because this switch is a debug setting and exists without a
    // game.
    AddOnOff(to, kSubRow, "Actor updates may be deferred (debug switch)",
             &DebugSettings::ActorDeferredUpdate.m_MayDefer);
    // The delays are the game settings' own; without a game there are none.
    if (!g_Game || !g_Game->m_pSettings)
        return;
    CGameSettings::CActorDeferredUpdate& d      = g_Game->m_pSettings->m_ActorDeferredUpdate;
    // One degree in radians, about 0.01745, is the step of both angle rows. Their range of 0 to pi
    // is thus 180 steps.
    const float                          degree = float(M_PI / 180.0);
    AddFloat(to, "Shortest delay", &d.m_ShortestDelay, "%1.4fsec", 0.00334f, 0.0f, 0.1f);
    AddFloat(to, "Longest delay", &d.m_LongestDelay, "%1.4fsec", 0.01666f, 0.0f, 1.0f);
    AddFloat(to, "Angle of view cone", &d.m_ViewConeAngle, "%1.4fsec", degree, 0.0f, float(M_PI));
    AddFloat(to, "Angle of transition", &d.m_TransitionAngle, "%1.4fsec", degree, 0.0f, float(M_PI));
    AddFloat(to, "Scale for transition", &d.m_TransitionScale, "%1.1fsec", 0.1f, 1.0f, 9.9f);
    AddFloat(to, "Scale for behind", &d.m_BehindScale, "%1.1fsec", 0.1f, 1.0f, 9.9f);
    AddFloat(to, "Elapsed time max", &d.m_ElapsedTimeMax, "%1.4fsec", 0.1f, 0.01666f, 10.0f);
}

void CCommonDebugMenu::CreateMarkersSubmenu(CWidget& to)
{
    AddOnOff(to, kSubRow, "General", &DebugSettings::Show.m_General);
    AddFloat(to, "Actor marker distance", &DebugSettings::Show.m_ActorMarkerDistance, "%5.0fm", 1.0f, 1.0f, 100000.0f);
    // The outline switch is a byte that only ever holds 0 or 1.
    AddOnOff(to, kSubRow, "Widget outlines", reinterpret_cast<bool*>(&CWidget::m_DebugDrawOutlines));
    AddInteger(to, kSubRow, "Path segments", &DebugSettings::Show.m_PathSegments, 0, 100);
    AddOnOff(to, kSubRow, "Nav. links", &DebugSettings::Show.m_NavLinks);
    AddOnOff(to, kSubRow, "Screen safe region", &DebugSettings::Show.m_ScreenSafeRegion);
}

void CCommonDebugMenu::CreateScreenShotSubmenu(CWidget& to)
{
    AddInteger(to, kSubRow, "Controller", &DebugSettings::ScreenCapture.m_Controller, 1, 8);
    // Each button is a choice from a list, not a number or a switch, so the helpers above do not
    // fit. Both rows share one table and differ in the variable they edit.
    AddRow(to, new (std::nothrow) CIntegerEnumerationVariableWidget(
                   kSubRow, "Button1", DebugSettings::ButtonEnumerations, &DebugSettings::ScreenCapture.m_Button1, 0));
    AddRow(to, new (std::nothrow) CIntegerEnumerationVariableWidget(
                   kSubRow, "Button2", DebugSettings::ButtonEnumerations, &DebugSettings::ScreenCapture.m_Button2, 0));
}

// Steps through seven preset colours and gives a colour from outside the table a turn of its own.
// A colour not found is saved and replaced by entry 0; entries 0 to 5 move on to the next, and
// entry 6 brings the saved colour back. From a custom colour X the sequence is X, table[0] to
// table[6], then X again.
void CCommonDebugMenu::ChangeTextColor()
{
    static const color table[7] = {
        color(200, 150, 150, 255), color(150, 200, 150, 255), color(150, 150, 200, 255), color(255, 255, 255, 255),
        color(200, 200, 150, 255), color(150, 150, 150, 255), color(100, 100, 100, 255),
    };
    // Static, so the custom colour is kept between calls and is still there when the menu has been
    // closed and reopened.
    static color saved = color(0, 0, 0, 0);
    color&       now   = DebugSettings::Miscellaneous.m_TextColor;
    int          found = -1;
    // Alpha is left out of the match: a colour with a preset's red, green and blue counts as that
    // preset whatever its alpha.
    for (int i = 0; i < 7 && found < 0; ++i)
        if (table[i].r == now.r && table[i].g == now.g && table[i].b == now.b)
            found = i;
    if (found < 0)
    {
        // Has to come before the next line, as now refers to the setting itself and the assignment
        // overwrites it.
        saved = now;
        now   = table[0];
    }
    else
        now = found < 6 ? table[found + 1] : saved;
}

void CCommonDebugMenu::Update(float dt)
{
    // With unscaled time the "Printed" message keeps its two seconds, and the menu its pace, when
    // the time scale changes.
    const float real = RealFrameTime(dt);
    if (m_MessageTime > 0.0f)
        m_MessageTime -= real;
    CStandardDebugMenu::Update(real);
}

void CCommonDebugMenu::Render()
{
    CStandardDebugMenu::Render();
    RenderLegend("Tri:cancel", m_MessageText, m_MessageTime);
}

int CCommonDebugMenu::HandleAccept()
{
    const CWidget* focus = FinalFocus();
    // With nothing focused the switch runs on 0. An identifier without a case changes nothing
    // here, and 1 is returned all the same.
    switch (focus ? focus->m_Identifier : 0)
    {
    case ID_PRINT_GAME:
        if (g_Game)
            g_Game->Print(nullptr, 0, true);
        m_MessageText = "Printed";
        // Update counts this down, and Render shows the message in place of the legend until it
        // runs out.
        m_MessageTime = 2.0f;
        break;
    case ID_COLLISION:
        // The submenu pointer is null if its allocation failed; ToggleSubmenu then does nothing.
        ToggleSubmenu(m_pCollisionSubmenu, CreateCollisionSubmenu);
        break;
    case ID_GRIDS:
        ToggleSubmenu(m_pGridSubmenu, CreateGridSubmenu);
        break;
    case ID_NARRATIVE:
        ToggleSubmenu(m_pNarrativeSubmenu, CreateNarrativeSubmenu);
        break;
    case ID_MARKERS:
        ToggleSubmenu(m_pMarkersSubmenu, CreateMarkersSubmenu);
        break;
    case ID_SCREEN_SHOTS:
        ToggleSubmenu(m_pScreenShotSubmenu, CreateScreenShotSubmenu);
        break;
    case ID_SUMMARIES:
        ToggleSubmenu(m_pSummarySubmenu, CreateSummarySubmenu);
        break;
    case ID_DEFERRED_UPDATE:
        ToggleSubmenu(m_pDeferredUpdateSubmenu, CreateActorDeferredUpdateSubmenu);
        break;
    case ID_TEXT_COLOR:
        ChangeTextColor();
        // The base constructor copied the text colour into this menu, so it has to be copied again
        // for the menu's own text to follow the change.
        m_TextColor = DebugSettings::Miscellaneous.m_TextColor;
        break;
    default:
        break;
    }
    return 1;
}
