#include "game/GameFactory.h"

#include "game/Game.h"
#include "render/MaterialManager.h"

namespace
{
class CFrontEndGame : public CGame
{
public:
    CFrontEndGame() : CGame("Corvane") {}

    const char* Name() const override { return "Corvane"; }
    // No classes of its own yet: the framework's table makes every actor.
    CActor* CreateActor(const char* name) override { return CGame::CreateActor(name); }

    void Begin(CGameSettings* settings) override
    {
        CGame::Begin(settings);
        PushLevelSoon("$/Data/Levels/Menus/Begin/Begin.atr", false, false);
    }
};
} // namespace

CGame* MakeGame()
{
    g_Game = new CFrontEndGame;
    return g_Game;
}

CGame* UnmakeGame()
{
    delete g_Game;
    g_Game = nullptr;
    if (g_pMaterialManager)
        g_pMaterialManager->PreDelete();
    return nullptr;
}
