// Saved games from untrusted bytes, as a bare blob and as a card block: the
// game's load handler must refuse what runs past the blob and read nothing
// outside it, against histories of the sample's sizes.
#include "rules/SavedGame.h"

#include "FuzzFolder.h"
#include "assembly/CorvaneGame.h"
#include "game/Histories.h"
#include "game/MemoryUnitManager.h"
#include "lib/SavedGameTool.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Keeps one game for the whole run and loads each input into it up to twice, first as it stands
// and then as the blob extracted from it, if extraction succeeds. Game builds that object and its
// histories on the first call, so state left by one load is there for the next.
CCorvaneGame& Game()
{
    static CCorvaneGame* s_Game = nullptr;
    if (!s_Game)
    {
        FuzzFolder();
        s_Game               = new CCorvaneGame;
        g_Game               = s_Game;
        g_CorvaneGame        = s_Game;
        s_Game->m_pHistories = new CHistories;
        const struct
        {
            const char* name;
            int         items;
        } sample[] = {{"Game", 13},
                      {"SaveFile", 4},
                      {"PlayerInventory", 2},
                      {"PlayerWeaponsInventory", 2},
                      {"PlayerSkillsInventory", 1},
                      {"Stats", 19},
                      {"Options", 10},
                      {"Upgrades", 1},
                      {"ConceptArt", 1},
                      {"MemoryUnit", 19},
                      {"A1S1", 2}};
        for (const auto& h : sample)
        {
            const std::string file = std::string("$\\Data\\History\\") + h.name + ".hst";
            // The number is the list's size plus one, taken before the insert, so the histories
            // are numbered in table order: with an empty list Game gets 1 and SaveFile 2.
            auto* history = new CHistory(h.items, file.c_str(), (short)(s_Game->m_pHistories->m_List.size() + 1));
            history->Item(1).SetMax(1000);
            s_Game->m_pHistories->Insert(history);
        }
    }
    return *s_Game;
}

void Load(CCorvaneGame& game, const unsigned char* blob, size_t size)
{
    // Clearing first keeps the tail of an earlier, longer blob from showing behind a short one;
    // longer input is cut at BLOB_SIZE.
    std::memset(game.m_pSaveBlob, 0, SavedGame::BLOB_SIZE);
    std::memcpy(game.m_pSaveBlob, blob, size < SavedGame::BLOB_SIZE ? size : (size_t)SavedGame::BLOB_SIZE);
    CMemoryUnitData data;
    data.m_RequestName = "game";
    // Gives slots from -2 to 5, so out-of-range values occur too: a first byte of 0 gives -2, and
    // 7 gives 5.
    data.m_Slot        = blob[0] % 8 - 2;
    game.HandleLoadDataComplete(data);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 16)
        return 0;
    CCorvaneGame& game = Game();
    Load(game, data, size);
    std::vector<unsigned char> blob;
    std::string                error;
    if (SAVE_ExtractBlob(std::vector<unsigned char>(data, data + size), blob, error))
        Load(game, blob.data(), blob.size());
    return 0;
}
