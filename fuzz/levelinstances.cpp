// Feeds arbitrary bytes to a level as its instance file (read as compiled
// when they begin with the compiled prefix, as a file's would be: a seed
// does), runs the level a frame and renders it. The engine is active, so that
// what the level and its widgets draw goes into display lists; the lists are
// dropped, not drawn.
#include "FuzzDataFile.h"
#include "actors/ActorTypeList.h"
#include "base/x_stdio.h"
#include "data/GameServices.h"
#include "engine/PS2_Engine.h"
#include "engine/debug/E_Text.h"
#include "engine/debug/PS2_Font.h"
#include "engine/gfx/DMAMAN.h"
#include "engine/gfx/PS2_FrameBuff.h"
#include "engine/gfx/SMEM.h"
#include "engine/gfx/display_list.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "host/dma.h"
#include "host/gs.h"
#include "host/host.h"
#include "host/pad.h"
#include "lib/MemoryFiles.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
class FuzzGame : public CGame
{
public:
    FuzzGame() : CGame("Fuzz") {}
    const char* Name() const override { return "Fuzz"; }
    CActor*     CreateActor(const char* name) override { return CGame::CreateActor(name); }
};

// Once: the engine as a headless run starts it, on a 640 x 448 screen.
bool StartEngine()
{
    HOST_Config().fixedStep = true;
    x_Init();
    HOST_PadReset();
    HOST_DmaResetAll();
    HOST_GsReset();
    PS2FRAMEBUFF_Initialize(PS2_TV_NTSC);
    PS2_PrepDListSize(0xE0000);
    PS2_PrepGifListSize(0x40000);
    ENG_Activate(640, 448, 1, 0x20000);
    return true;
}

// The level's frame into display lists (widgets draw their fills, sprites and
// texts from the instance values), which are then dropped with the frame's
// DMA task: the GS's drawing of them reads nothing of the instance file and
// cost three times the rest.
void RenderUndrawn(CLevel& level)
{
    ENG_BeginRenderMode();
    level.Render();
    // The frame's printed text, as the page flip draws it.
    FONT_BeginRender();
    TEXT_RenderAllText();
    FONT_EndRender();
    ENG_EndRenderMode();
    DMAMAN_Kill();
    DMAMAN_Init();
    DList.Switch();
    GifList.Switch();
    SMEM_Toggle();
    TEXT_SwitchBuffers();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool engine = StartEngine();
    (void)engine;
    static FuzzGame game;
    g_Game = &game;
    MemoryFiles files;
    files.Add(GameServices::DataFileName("$/Types/Box.atr"),
              std::string("*Actor = \"$/Types/Box.atr\" { *Actor_Code = \"Object\" }\n"));
    files.Add(GameServices::DataFileName("$/Types/Widget.atr"),
              std::string("*Actor = \"$/Types/Widget.atr\" { *Actor_Code = \"Widget\" }\n"));
    files.Add(GameServices::DataFileName("$/Types/ScreenProxy.atr"),
              std::string("*Actor = \"$/Types/ScreenProxy.atr\" { *Actor_Code = \"Widget: Screen proxy\" }\n"));
    files.Add(GameServices::DataFileName("$/Level.atr"),
              std::string("*Actor = \"$/Level.atr\" { *Actor_Code = \"Actor\" *ActorInstances = \"$/fuzz.ati\" }\n"));
    FuzzAddDataFile(files, "$/fuzz.ati", data, size);
    {
        CLevel level;
        level.Load(GameServices::DataFileName("$/Level.atr"));
        level.Update(1.0f / 60.0f);
        RenderUndrawn(level);
        game.m_pActorTypeList->RemoveReferences(&level);
    }
    game.m_pActorTypeList->DeleteUnusedTypes();
    return 0;
}
