// "Memory": figures of the machine's memory taken when the menu opens, the
// collision and resource breakdowns, and the heap dump.
#pragma once

#include "base/x_string.h"
#include "devtools/StandardDebugMenu.h"

class CMemoryDebugMenu : public CStandardDebugMenu
{
public:
    enum
    {
        ID_TEXTURE   = 100,
        ID_ANIMATION = 101,
        ID_MESH      = 102,
    };
    // The layout figures of this build: the load address and stack size the
    // console's link gives its program; the image size is our own code's.
    static constexpr int LOAD_ADDRESS = 0x100000;
    static constexpr int STACK_SIZE   = 65536;

    explicit CMemoryDebugMenu(CJoystick joystick);
    static CWidget* Make();

    void Update(float dt) override;
    void Render() override;
    int  HandleAccept() override;
    int  HandleCancel() override
    {
        Exit();
        return 1;
    }
    int  HandleSelect() override { return HandleCancel(); }
    void Exit() { End(); }

    static void CreateCollisionSubmenu(CWidget& container);
    static void CreateResourceSubmenu(CWidget& container);

    CWidget*      m_pDumpHeap         = nullptr;
    CWidget*      m_pCollisionOctrees = nullptr;
    CWidget*      m_pResourceMemory   = nullptr;
    CWidget*      m_pCodeMemory       = nullptr;
    CWidget*      m_pTotalMemoryUsed  = nullptr;
    CWidget*      m_pCollisionSubmenu = nullptr;
    CWidget*      m_pResourceSubmenu  = nullptr;
    x_std::string m_Message;
    float         m_MessageTime = 0.0f;
};
