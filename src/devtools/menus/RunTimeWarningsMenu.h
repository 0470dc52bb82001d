// The "Warnings" debug menu: the stored run-time warnings thirty lines at a
// time, scrolled up and down, the selected line scrolled sideways, and the
// page on display erased with Accept.
#pragma once

#include "devtools/RunTimeWarningsDebugMenu.h"
#include "devtools/StandardDebugMenu.h"

class CRunTimeWarningsDebugMenu::CMenu : public CStandardDebugMenu
{
public:
    enum
    {
        LINES = 30,
    };

    explicit CMenu(CJoystick joystick);
    ~CMenu() override;

    void Update(float dt) override;
    void Render() override;
    int  HandleUp() override;
    int  HandleDown() override;
    int  HandleLeft() override;
    int  HandleRight() override;
    int  HandleAccept() override;
    int  HandleSelect() override { return HandleCancel(); }
    int  HandleCancel() override
    {
        End();
        return 1;
    }

    void Init();
    void RefreshVisibleText();
    void FocusSelectedLine();

    int         m_FirstShown       = 0;
    int         m_Selected         = 0;
    int         m_HorizontalOffset = 0;
    const char* m_MoreText         = "More";
    CWidget*    m_pMoreAbove       = nullptr;
    CWidget*    m_pMoreBelow       = nullptr;
    CWidget*    m_pLines[LINES]    = {};
};
