// A list of named debug menus, each started by its factory: accepting an
// entry replaces the select menu's level by a level "Debug" holding the
// chosen menu. The focus comes back to the entry chosen last in the run.
#pragma once

#include "base/x_types.h"
#include "devtools/StandardDebugMenu.h"

class CCommonSelectMenu : public CStandardDebugMenu
{
public:
    typedef CWidget* (*MakeFunction)();
    struct CSubmenuInfo
    {
        const char*  m_Name;
        MakeFunction Make;
    };

    explicit CCommonSelectMenu(CJoystick joystick);

    virtual const char* GetTitleText() const;

    void AddSubmenu(const char* name, MakeFunction make);
    void AddSubmenu(const CSubmenuInfo& info) { AddSubmenu(info.m_Name, info.Make); }
    // The engine's sixteen standard menus; those not built yet have a factory
    // that makes nothing.
    void AddDefaultSubmenus();

    // Run when an entry is accepted: the factory and the controller number.
    static void StartSubmenu(const void* make, const void* joystick);

    void Render() override;
    int  HandleAccept() override;
    int  HandleCancel() override;
    int  HandleSelect() override { return HandleCancel(); }
    int  HandleLeft() override { return 0; }
    int  HandleRight() override { return 0; }

    // The widget id of the entry last accepted in any select menu; 0 before
    // the first choice.
    static u32 m_PreviousChoice;
};
