// The menu of the general debug switches: seven collapsible submenus built
// on their first opening, "Print game" and the text-colour cycle. It runs in
// real time whatever the game's time scale.
#pragma once

#include "base/x_string.h"
#include "devtools/StandardDebugMenu.h"

class CCommonDebugMenu : public CStandardDebugMenu
{
public:
    // The ids of the entries the accept handler knows.
    enum
    {
        ID_COLLISION       = 1,
        ID_GRIDS           = 2,
        ID_NARRATIVE       = 3,
        ID_MARKERS         = 4,
        ID_SCREEN_SHOTS    = 5,
        ID_SUMMARIES       = 6,
        ID_DEFERRED_UPDATE = 7,
        ID_PRINT_GAME      = 8,
        ID_TEXT_COLOR      = 9,
    };

    explicit CCommonDebugMenu(CJoystick joystick);

    void Update(float dt) override;
    void Render() override;
    int  HandleAccept() override;
    int  HandleSelect() override { return HandleCancel(); }

    static void CreateCollisionSubmenu(CWidget& container);
    static void CreateGridSubmenu(CWidget& container);
    static void CreateNarrativeSubmenu(CWidget& container);
    static void CreateScreenShotSubmenu(CWidget& container);
    static void CreateSummarySubmenu(CWidget& container);
    static void CreateActorDeferredUpdateSubmenu(CWidget& container);
    static void CreateMarkersSubmenu(CWidget& container);

    // Advances the debug text colour to the next of its cycle.
    static void ChangeTextColor();

    x_std::string m_MessageText;
    float         m_MessageTime            = 0.0f;
    CWidget*      m_pCollisionSubmenu      = nullptr;
    CWidget*      m_pGridSubmenu           = nullptr;
    CWidget*      m_pNarrativeSubmenu      = nullptr;
    CWidget*      m_pScreenShotSubmenu     = nullptr;
    CWidget*      m_pSummarySubmenu        = nullptr;
    CWidget*      m_pDeferredUpdateSubmenu = nullptr;
    CWidget*      m_pMarkersSubmenu        = nullptr;
};
