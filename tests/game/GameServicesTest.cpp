#include "GameFixture.h"
#include "render/RenderManager.h"

TEST_F(GameTest, GlobalRenderFlagPairsReplaceEachOther)
{
    const struct
    {
        u32 before, argument, after;
    } cases[] = {
        {0, 0x70000, 0x50000},                 // the first pattern is tested first
        {0x50000, 0x30000, 0x30000},           // the partner's other bit is cleared
        {0, 0x70000000, 0x30000000},           // here the first pattern is 0x30000000
        {0x30000000, 0x50000000, 0x50000000},  //
        {0x3000000, 0x5000000, 0x5000000},     //
        {0x5000, 0x3000, 0x3000},              //
        {0x10000, 0x20000, 0x10000},           // half a pattern changes nothing
        {0x3000 | 0x80, 0x5000 | 0x1, 0x5080}, // other bits are left alone
        {0x30000, 0x5000 | 0x50000, 0x55000},  // pairs apply independently
    };
    for (const auto& c : cases)
    {
        g_pRenderManager->m_GlobalRenderFlags = c.before;
        m_Game->SetGlobalRenderFlags(c.argument);
        EXPECT_EQ(m_Game->GlobalRenderFlags(), c.after) << std::hex << c.before << " " << c.argument;
    }
    g_pRenderManager->m_GlobalRenderFlags = CRenderManager::INITIAL_FLAGS;
}
