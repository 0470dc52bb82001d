// The game object's handlers around the memory-card commands: filling the
// record, packing the blob, the completions of save, load and space check,
// and the starts of a new and a loaded game.
#include "assembly/CorvaneGame.h"
#include "audio/AudioInstance.h"
#include "audio/SoundManager.h"
#include "base/x_memory.h"
#include "base/x_stdio.h"
#include "base/x_strfuncs.h"
#include "data/text/TextGroup.h"
#include "data/text/TextGroups.h"
#include "game/GameControllers.h"
#include "game/Histories.h"
#include "game/HostInfo.h"
#include "game/MemoryUnitManager.h"
#include "rules/CorvaneOptions.h"
#include "rules/CorvaneStats.h"
#include "rules/GameHistories.h"
#include "rules/SavedGame.h"

#include <cstdio>
#include <cstring>

namespace
{
const char* const kMemoryUnitHistory = "$\\Data\\History\\MemoryUnit.hst";
const char* const kMemoryUnitTexts   = "$\\Data\\Text\\MemoryUnit.txm";
const char* const kTitle             = "Corvane";

enum
{
    SAVE_HOST_CONSOLE    = 4,
    COMMAND_SAVE         = 1,
    CONSOLE_SAVE_BLOCKS  = 115,
    ITEM_FIRST_PRESENT   = 2, // to 5
    ITEM_SAVE_NUMBER     = 10,
    ITEM_UNIT_STATE      = 11,
    ITEM_BLOCKS_NEEDED   = 13,
    ITEM_SAVE_ON_CARD    = 16,
    ITEM_FURTHER_RESULT  = 17,
    ITEM_FLAG            = 18,
    ITEM_LATEST_SAVE     = 19,
    NO_LATEST_SAVE       = 99,
    TEXT_FIRST_NAME      = 1,
    TEXT_FIRST_DATE      = 5,
    TEXT_CURRENT_DATE    = 11,
    TEXT_SAVE_RESULT     = 12, // what the last save that did not end well left
    GAME_ITEM_ACT_LOADED = 1,
};

bool IsGameFile(const CMemoryUnitData& data) { return std::strncmp(data.m_RequestName.c_str(), "game", 4) == 0; }

CHistory* MemoryUnitHistory() { return GameHistories::Find(kMemoryUnitHistory); }

CTextGroup* MemoryUnitTexts()
{
    return g_Game && g_Game->m_pTextGroups ? const_cast<CTextGroup*>(g_Game->m_pTextGroups->Find(kMemoryUnitTexts))
                                           : nullptr;
}

// The characters text NUMBER can hold: up to the next text's start.
size_t TextRoom(const CTextGroup& group, u16 number)
{
    const CIndexedStringGroup& messages = group.m_Messages;
    const u32                  start    = messages.Offset(number);
    if (!start)
        return 0;
    u32 next = (u32)messages.Data().size();
    for (u32 i = 1; i <= messages.Count(); ++i)
        if (messages.Offset(i) > start && messages.Offset(i) < next)
            next = messages.Offset(i);
    return next > start ? next - start - 1 : 0;
}

// Writes TEXT into text NUMBER, cut to the room the text has.
void SetText(CTextGroup* group, u16 number, const char* text)
{
    if (!group || number == 0 || number > group->LastNumber())
        return;
    char* to = group->TextThatCanBeChangedWithExtremeCaution(number);
    if (!to)
        return;
    const size_t n = std::min(std::strlen(text), TextRoom(*group, number));
    std::memmove(to, text, n);
    to[n] = '\0';
}

const char* Text(const CTextGroup* group, u16 number)
{
    if (!group || number == 0 || number > group->LastNumber())
        return "";
    const char* text = group->TextThatCanBeChangedWithExtremeCaution(number);
    return text ? text : "";
}

// Text 11 takes the date text of the save; false for a save number beyond
// the four dates.
void CopyCurrentDate(int saveNumber)
{
    CTextGroup* texts = MemoryUnitTexts();
    if (!texts)
        return;
    if (saveNumber < 0 || saveNumber >= CMemoryUnitData::SAVED_GAMES)
    {
        g_Game->LogWarning("Save number %d has no date text", saveNumber);
        return;
    }
    const std::string date = Text(texts, (u16)(saveNumber + TEXT_FIRST_DATE));
    SetText(texts, TEXT_CURRENT_DATE, date.c_str());
}

// Copies every item of FROM into the item of the same number of TO, when TO
// has room for all of them and FROM has any.
void CopyItems(CHistory* to, const CHistory* from)
{
    if (!to || !from || from->Count() < 1 || to->Count() < from->Count())
        return;
    for (int item = 1; item <= from->Count(); ++item)
        GameHistories::Copy(to, item, from, item);
}

// A level is an actor-type file the game can open.
bool IsLevelFile(const char* name)
{
    const size_t n = std::strlen(name);
    return n > 4 && x_stricmp(name + n - 4, ".atr") == 0 && _STDIO_FileExists && _STDIO_FileExists(name);
}

bool Later(const SingleSavedGameInfo& a, const SingleSavedGameInfo& b)
{
    for (int i = 0; i < 6; ++i)
        if (a.time[i] != b.time[i])
            return a.time[i] > b.time[i];
    return false;
}
} // namespace

void CCorvaneGame::AssignMemoryUnitData(CMemoryUnitData& data)
{
    const bool console = m_pHostInfo && m_pHostInfo->m_HostId == SAVE_HOST_CONSOLE;
    if (console)
    {
        data.m_BrowserText      = kTitle;
        data.m_BrowserTextBreak = (s32)std::strlen(kTitle);
    }
    CHistory* memoryUnit = MemoryUnitHistory();
    // The manager moves a whole card block through the data pointer.
    const int cardBytes = CMemoryUnitManager::UserDataSize(0);
    if (cardBytes > m_SaveBlobRoom)
    {
        unsigned char* bigger = static_cast<unsigned char*>(x_fn_malloc(cardBytes, __FILE__, __LINE__));
        if (bigger)
        {
            x_free(m_pSaveBlob);
            m_pSaveBlob    = bigger;
            m_SaveBlobRoom = cardBytes;
        }
    }
    if (!data.m_RequestName.empty() && IsGameFile(data))
    {
        std::memset(m_pSaveBlob, 0, (size_t)m_SaveBlobRoom);
        data.m_SaveType = 0;
        data.m_Slot     = GameHistories::Value(memoryUnit, ITEM_SAVE_NUMBER);
        // A save that does not fit goes to no save type: the manager refuses it.
        if (data.m_Action == COMMAND_SAVE && !PrepareGameForSaving(0))
            data.m_SaveType = -1;
        if (console)
        {
            char number[16];
            x_sprintf(number, " - %d", data.m_Slot + 1);
            data.m_BrowserText += m_SaveLocationText.c_str();
            data.m_BrowserText += number;
        }
    }
    data.m_CallerFlag = GameHistories::Value(memoryUnit, ITEM_FLAG) == 1 ? 1 : 0;
    data.m_pUserData  = m_pSaveBlob;
    // A smaller card block would cut the save.
    if (m_SaveBlobRoom < cardBytes)
        data.m_SaveType = -1;
}

bool CCorvaneGame::PrepareGameForSaving(int)
{
    const SavedGame::CHistorySet set(m_pHistories);
    CHistory*                    game = set.m_List[0];
    const std::string act = SavedGame::ActSceneHistoryName(GameHistories::Value(game, SavedGame::GAME_ITEM_ACT),
                                                           GameHistories::Value(game, SavedGame::GAME_ITEM_ACT + 1));
    CopyItems(set.m_List[1], GameHistories::Find(act.c_str()));
    std::string error;
    if (!SavedGame::Pack(m_pSaveBlob, m_SaveName.c_str(), set, error))
    {
        LogWarning("%s: not saved", error.c_str());
        return false;
    }
    return true;
}

void CCorvaneGame::HandleSaveDataComplete(CMemoryUnitData& data)
{
    // A refused save wrote nothing.
    if (data.m_SaveType < 0)
        return;
    // A failed save left the card's saves as they were: the latest save is
    // still the one recorded.
    // What did not go well is told to the player too: the level's links show
    // the memory-unit text it is written into.
    if (data.m_Result != CMemoryUnitManager::STATUS_OK)
    {
        char text[256];
        std::snprintf(text, sizeof text,
                      data.m_Result == CMemoryUnitManager::STATUS_SAVED_OLD_LEFT ? "Game saved in slot %d, but %s"
                                                                                 : "Game not saved in slot %d: %s",
                      data.m_Slot + 1, CMemoryUnitManager::ResultText(data.m_Result));
        LogWarning("%s", text);
        SetText(MemoryUnitTexts(), TEXT_SAVE_RESULT, text);
        if (data.m_Result != CMemoryUnitManager::STATUS_SAVED_OLD_LEFT)
            return;
    }
    GameHistories::Set(MemoryUnitHistory(), ITEM_LATEST_SAVE, data.m_Slot);
    CopyCurrentDate(data.m_Slot);
    CHistory* game = GameHistories::Find(SavedGame::kGameHistory);
    for (int i = 0; i < SavedGame::GAME_SAVED_ITEMS; ++i)
        GameHistories::Copy(game, 1 + i, game, SavedGame::GAME_ITEM_ACT + i);
}

void CCorvaneGame::HandleLoadDataComplete(CMemoryUnitData& data)
{
    if (!IsGameFile(data))
        return;
    const SavedGame::CHistorySet set(m_pHistories);
    std::string                  name, error;
    if (!SavedGame::Unpack(m_pSaveBlob, set, name, error, IsLevelFile))
    {
        // Refused like a block whose checksum fails.
        data.m_Result = CMemoryUnitManager::STATUS_BAD_DATA;
        data.m_Reason = error.c_str();
        HandleLoadDataError(data);
        return;
    }
    m_SaveName                 = name.c_str();
    CHistory*         game     = set.m_List[0];
    const std::string actScene = SavedGame::ActSceneHistoryName(GameHistories::Value(game, GAME_ITEM_ACT_LOADED),
                                                                GameHistories::Value(game, GAME_ITEM_ACT_LOADED + 1));
    CHistory*         act      = GameHistories::Find(actScene.c_str());
    if (act && set.m_List[1] && set.m_List[1]->Count() >= act->Count() && act->Count() >= 1)
        for (int item = 1; item <= act->Count(); ++item)
            GameHistories::Copy(act, item, set.m_List[1], item);
    CopyCurrentDate(data.m_Slot);
}

void CCorvaneGame::HandleCheckAvailableSpaceComplete(CMemoryUnitData& data)
{
    CHistory*   memoryUnit = MemoryUnitHistory();
    CTextGroup* texts      = MemoryUnitTexts();
    const bool  console    = m_pHostInfo && m_pHostInfo->m_HostId == SAVE_HOST_CONSOLE;
    if (data.m_ListValue > 0)
    {
        int       latest = -1;
        const int count  = std::min<int>(data.m_SavedGameCount, CMemoryUnitData::SAVED_GAMES);
        for (int i = 0; i < count; ++i)
        {
            const SingleSavedGameInfo& save = data.m_SavedGames[i];
            if (save.exists)
            {
                std::string name(save.name, strnlen(save.name, sizeof save.name));
                if (console)
                {
                    const size_t title = std::strlen(kTitle);
                    name               = name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();
                    name               = name.size() >= title ? name.substr(title) : std::string();
                }
                SetText(texts, (u16)(TEXT_FIRST_NAME + i), name.c_str());
                char date[96];
                x_sprintf(date, "%02d/%02d/%d  %02d:%02d", save.time[1], save.time[2], save.time[0], save.time[3],
                          save.time[4]);
                SetText(texts, (u16)(TEXT_FIRST_DATE + i), date);
                if (latest < 0 || Later(save, data.m_SavedGames[latest]))
                    latest = i;
            }
            GameHistories::Set(memoryUnit, ITEM_FIRST_PRESENT + i, save.exists ? 1 : 0);
        }
        GameHistories::Set(memoryUnit, ITEM_LATEST_SAVE, latest < 0 ? NO_LATEST_SAVE : latest);
    }
    GameHistories::Set(memoryUnit, ITEM_UNIT_STATE, data.m_ListValue);
    GameHistories::Set(memoryUnit, ITEM_FURTHER_RESULT, data.m_TotalSavedGames);
    if (console)
        data.m_Blocks = CONSOLE_SAVE_BLOCKS;
    const int  slot  = data.m_Slot;
    const bool known = texts && slot >= 0 && slot < CMemoryUnitData::SAVED_GAMES;
    const bool same =
        known && x_stricmp(Text(texts, TEXT_CURRENT_DATE), Text(texts, (u16)(slot + TEXT_FIRST_DATE))) == 0;
    GameHistories::Set(memoryUnit, ITEM_SAVE_ON_CARD, same ? 1 : 0);
    GameHistories::Set(memoryUnit, ITEM_BLOCKS_NEEDED, data.m_Blocks);
}

void CCorvaneGame::ApplyOptions()
{
    if (!m_pOptions)
        return;
    if (m_pControllers)
    {
        if (m_pOptions->IsRumble())
            m_pControllers->EnableAllRumbles();
        else
            m_pControllers->DisableAllRumbles();
    }
    if (m_pHostInfo && m_pHostInfo->m_HostId == SAVE_HOST_CONSOLE)
    {
        if (m_pOptions->AspectRatio())
            m_pOptions->SetAspectRatio_16_9();
        else
            m_pOptions->SetAspectRatio_4_3();
    }
    if (m_pSoundManager)
    {
        m_pSoundManager->SetCategoryValue(1, AAA_PARM_VOLUME, (float)m_pOptions->MusicVolume() / 10.0f);
        m_pSoundManager->SetCategoryValue(3, AAA_PARM_VOLUME, (float)m_pOptions->SFXVolume() / 10.0f);
        m_pSoundManager->SetCategoryValue(2, AAA_PARM_VOLUME, (float)m_pOptions->SFXVolume() / 10.0f);
    }
}

void CCorvaneGame::StartLoadedGame()
{
    if (m_pStats)
        m_pStats->InitGameTime();
    ApplyOptions();
    PopLevels();
    // The saved level replaces everything: nothing below it draws or runs.
    PushLevelSoon(m_SaveName.c_str(), false, false);
    m_SaveName.clear();
    m_SaveName.shrink_to_fit();
}

void CCorvaneGame::StartNewGame()
{
    if (m_pStats)
        m_pStats->ResetStats();
    static const int kReset[] = {2, 3, 4, 5, 7, 8}; // by blob order: the inventories, Stats, Upgrades, ConceptArt
    if (m_pHistories)
        for (int i : kReset)
        {
            const CHistory* h = m_pHistories->Find(SavedGame::kHistoryNames[i]);
            // Zero, sparing the items flagged to survive resets.
            if (h)
                m_pHistories->Set((u32)(u16)h->m_Number << 16, 0, 0, 1);
        }
    ApplyOptions();
}
