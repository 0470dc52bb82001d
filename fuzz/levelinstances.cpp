// Feeds arbitrary bytes to a level as its instance file (read as compiled
// when they begin with the compiled prefix, as a file's would be: a seed
// does) and runs the level a frame. The engine is active,
// so that what the level draws at once (widget fills) goes into a display
// list; the lists are dropped, not drawn: drawing reads no instance file and
// cost more than the rest.
#include "FuzzDataFile.h"
#include "actors/ActorTypeList.h"
#include "base/x_stdio.h"
#include "data/GameServices.h"
#include "engine/PS2_Engine.h"
#include "engine/debug/E_Text.h"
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

// A frame's end without the GS: the display lists start again empty, and so
// do the frame's scratch memory and debug text.
void EndFrameUndrawn()
{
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
        EndFrameUndrawn();
        game.m_pActorTypeList->RemoveReferences(&level);
    }
    game.m_pActorTypeList->DeleteUnusedTypes();
    return 0;
}
