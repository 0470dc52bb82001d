/*
 * Creates the one game object, keeps it in g_Game and later destroys it; once the base class has
 * begun, the object queues the first menu level.
 */
#include "game/GameFactory.h"

#include "actors/engine/HUD.h"
#include "base/x_strfuncs.h"
#include "game/Game.h"
#include "render/MaterialManager.h"

namespace
{
class CFrontEndGame : public CGame
{
public:
    CFrontEndGame() : CGame("Corvane") {}

    const char* Name() const override { return "Corvane"; }
    // Its own table holds only the sample's HUD; the framework's table makes
    // every other actor.
    CActor* CreateActor(const char* name) override
    {
        if (name && x_stricmp(name, "Hud") == 0)
            return CHUD::Make();
        return CGame::CreateActor(name);
    }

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
    // g_Game still points at the object while its destructor runs; the material manager's
    // PreDelete comes only after that.
    delete g_Game;
    g_Game = nullptr;
    if (g_pMaterialManager)
        g_pMaterialManager->PreDelete();
    return nullptr;
}
