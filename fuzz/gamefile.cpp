// Game files from untrusted bytes: the game reads its GoTo, DataPath and
// Level lines, follows a redirection to a second copy of the same bytes, and
// stops at what it does not know, with its level list and data path intact.
#include "game/Game.h"
#include "lib/MemoryFiles.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
class GameFileFuzzGame : public CGame
{
public:
    GameFileFuzzGame() : CGame("Fuzz") {}
    const char* Name() const override { return "Fuzz"; }
    CActor*     CreateActor(const char* name) override { return CGame::CreateActor(name); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    static GameFileFuzzGame game;
    g_Game = &game;
    game.m_PrelistedLevels.clear();
    game.SetDataPath("");
    MemoryFiles                      files;
    const std::vector<unsigned char> bytes(data, data + size);
    files.Add("Game.txt", bytes);
    // Where "GoTo \d" leads.
    files.Add("\\d\\Game.txt", bytes);
    game.Load("Game.txt");
    for (int i = 0; i < game.PrelistedLevelCount(); ++i)
        (void)game.PrelistedLevelName(i);
    char name[CGame::DATA_FILE_NAME_SIZE];
    game.GetDataFileName("$/Data/x.txt", name);
    return 0;
}
