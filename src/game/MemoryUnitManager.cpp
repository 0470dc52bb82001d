/*
 * Runs memory card requests as a state machine that moves on one step per Update. A request is
 * copied into m_Data by Start, which sizes a work buffer and begins mounting the unit. Update
 * waits for the running step to end, and UpdateState then picks the next one from the request
 * (m_State) and the step just ended (m_Command). Finish stores the result, and HandleStateComplete
 * resets the shared fields before it calls back with a copy of the record. One request and one
 * step can run at a time; locking and unlocking finish within their call.
 */
#include "game/MemoryUnitManager.h"

#include "data/GameServices.h"
#include "game/Game.h"

#include <cstring>
#include <string>

namespace
{
// Any fixed value will do; writing and testing use the same one.
const u32 kChecksumSeed = 0x5A17C0DEu;

// The memory-unit cause and its details for a card coming or going.
const short kMemoryUnitCause = 28;
const s32   kCardInserted[2] = {128, 4};
const s32   kCardRemoved[2]  = {64, 4};

// Names the steps begun through EventStep. A new step of that kind must be added here, or
// StepEnded would take the layer's acceptance for the end of the work.
bool IsEventCommand(int type)
{
    return type == CMemoryUnitManager::COMMAND_SELECT || type == CMemoryUnitManager::COMMAND_FORMAT ||
           type == CMemoryUnitManager::COMMAND_SAVE || type == CMemoryUnitManager::COMMAND_LOAD ||
           type == CMemoryUnitManager::COMMAND_DELETE;
}
} // namespace

int CMemoryUnitManager::Initialize(const char* resourceFile)
{
    // The layer takes a writable char pointer, so it gets a local copy of the name; null becomes
    // an empty name.
    std::string name(resourceFile ? resourceFile : "");
    const int   result = MEMORY_UNIT_Initialize(name.data());
    MEMORY_UNIT_EnableScanning();
    m_Initialized = 1;
    return result;
}

void CMemoryUnitManager::SetBrowserTitleText(char* text) { MEMORY_UNIT_SetBrowserTitleText(text); }

int CMemoryUnitManager::UserDataSize(int saveType)
{
    // The layer's size covers the whole block, so the header is taken off. A result below 0 tells
    // Start that the type has no usable size.
    return MEMORY_UNIT_GetSaveGameUserDataSizeInBytes(saveType) - HEADER_BYTES;
}

// ---- requests ----

int CMemoryUnitManager::Start(State state, const char* name, CMemoryUnitData& data, Callback callback,
                              const void* callbackData)
{
    if (m_State != STATE_IDLE)
    {
        GameServices::LogWarning("Memory Unit State %s called while State %d is in progress!", name, m_State);
        // The caller learns of the refusal; nothing is called back.
        data.m_Result = STATUS_BUSY;
        return 0;
    }
    m_State         = state;
    // The record is copied, so the caller's own need not live on and does not receive the result.
    // The memory m_pUserData points to must stay valid until the callback, since saving reads it
    // and loading writes it later.
    m_Data          = data;
    m_pCallback     = callback;
    m_pCallbackData = callbackData;
    m_BusyRetries   = 0;
    // The card holds the whole block: header and caller data together make
    // up the save type's size, so nothing written is cut off.
    m_UserDataSize = UserDataSize(m_Data.m_SaveType);
    // Only saving and loading need a data size. The other requests go on with 0 and a buffer of
    // just the spare bytes.
    if (m_UserDataSize < 0)
    {
        if (state == STATE_SAVE || state == STATE_LOAD)
        {
            m_Data.m_Result = STATUS_BAD_TYPE;
            // The callback runs before Start returns. The answer is still 1, because the request
            // was accepted and has been answered.
            HandleStateComplete();
            return 1;
        }
        m_UserDataSize = 0;
    }
    delete[] m_pBuffer;
    // The parentheses zero the buffer, so a save without user data writes zeros. The header lies
    // in front of the data in this same buffer, so BUFFER_SPARE must be at least HEADER_BYTES.
    m_pBuffer = new u8[m_UserDataSize + BUFFER_SPARE]();
    // The return value is not needed here: the status stays in m_CommandStatus, and the next
    // Update acts on it, refusal included.
    SelectActiveMemoryUnit(m_Data.m_MemoryUnit, m_pBuffer, m_UserDataSize + BUFFER_SPARE);
    return 1;
}

int CMemoryUnitManager::SaveData(CMemoryUnitData& d, Callback cb, const void* cbData)
{
    return Start(STATE_SAVE, "SAVE", d, cb, cbData);
}

int CMemoryUnitManager::LoadData(CMemoryUnitData& d, Callback cb, const void* cbData)
{
    return Start(STATE_LOAD, "LOAD", d, cb, cbData);
}

int CMemoryUnitManager::DeleteData(CMemoryUnitData& d, Callback cb, const void* cbData)
{
    return Start(STATE_DELETE, "DELETE", d, cb, cbData);
}

int CMemoryUnitManager::FormatUnit(CMemoryUnitData& d, Callback cb, const void* cbData)
{
    return Start(STATE_FORMAT, "FORMAT", d, cb, cbData);
}

int CMemoryUnitManager::CheckAvailableSpace(CMemoryUnitData& d, Callback cb, const void* cbData)
{
    return Start(STATE_CHECK_SPACE, "CHECK SPACE", d, cb, cbData);
}

int CMemoryUnitManager::CheckFileExist(CMemoryUnitData& d, Callback cb, const void* cbData)
{
    return Start(STATE_CHECK_EXIST, "CHECK EXIST", d, cb, cbData);
}

int CMemoryUnitManager::LockMemoryUnit(CMemoryUnitData& d, Callback cb, const void* cbData)
{
    if (m_State != STATE_IDLE)
    {
        GameServices::LogWarning("Memory Unit LOCK called while State %d is in progress!", m_State);
        d.m_Result = STATUS_BUSY;
        return 0;
    }
    // m_State stays idle, as the lock is done within this call. The callback runs before the
    // function returns.
    m_Data          = d;
    m_pCallback     = cb;
    m_pCallbackData = cbData;
    m_Data.m_Result = MEMORY_UNIT_LockMemoryUnit(m_Data.m_MemoryUnit) ? 0 : 1;
    HandleStateComplete();
    return 1;
}

int CMemoryUnitManager::UnLockMemoryUnit(CMemoryUnitData& d, Callback cb, const void* cbData)
{
    // Never refused: it only copies the record when no request is served, so
    // a running request keeps its own.
    if (m_State != STATE_IDLE)
    {
        // HandleStateComplete must not be used here: it would reset the running request and free
        // its buffer. The callback is therefore called directly with the local copy.
        CMemoryUnitData copy = d;
        copy.m_Result        = MEMORY_UNIT_UnLockMemoryUnit(copy.m_MemoryUnit) ? 0 : 1;
        if (cb)
            cb(copy, cbData);
        return 1;
    }
    m_Data          = d;
    m_pCallback     = cb;
    m_pCallbackData = cbData;
    m_Data.m_Result = MEMORY_UNIT_UnLockMemoryUnit(m_Data.m_MemoryUnit) ? 0 : 1;
    HandleStateComplete();
    return 1;
}

// ---- steps ----

bool CMemoryUnitManager::BeginCommand(CommandType type)
{
    if (m_CommandInProgress)
    {
        GameServices::LogWarning("Memory Unit Begin Command %d while Command %d is in progress!", type, m_Command);
        return false;
    }
    // Both results are cleared so that an earlier step's answer cannot be taken for this one's.
    m_CommandValue      = STATUS_NO_RESULT;
    m_CommandStatus     = STATUS_NO_RESULT;
    m_Command           = type;
    // Stays set until Update or HandleStateComplete clears it, even for a step that is done at
    // once. That is what makes the next Update carry the request on.
    m_CommandInProgress = 1;
    return true;
}

// A step that completes within its call; REFUSED when another step runs.
template <typename Call> int CMemoryUnitManager::Synchronous(CommandType type, int refused, Call call)
{
    if (!BeginCommand(type))
        return refused;
    // The layer's answer goes into the value and the status is plain success, so UpdateState does
    // not take a negative answer for a failed step.
    m_CommandValue  = call();
    m_CommandStatus = STATUS_OK;
    return m_CommandValue;
}

// A step that completes through a layer event; its status is the layer's
// immediate answer (0 when accepted).
template <typename Call> int CMemoryUnitManager::EventStep(CommandType type, Call call)
{
    if (!BeginCommand(type))
        return STATUS_NO_RESULT;
    // An accepted call leaves STATUS_OK, which makes StepEnded wait for the event. Any other
    // status ends the step at the next Update.
    return m_CommandStatus = call();
}

int CMemoryUnitManager::GetSaveGameUserDataSizeInBytes(int saveType)
{
    return Synchronous(COMMAND_USER_DATA_SIZE, -1,
                       [&] { return MEMORY_UNIT_GetSaveGameUserDataSizeInBytes(saveType); });
}

int CMemoryUnitManager::SelectActiveMemoryUnit(int unit, unsigned char* buffer, int size)
{
    return EventStep(COMMAND_SELECT, [&] { return MEMORY_UNIT_SelectActiveMemoryUnit(unit, buffer, size); });
}

int CMemoryUnitManager::ReleaseActiveMemoryUnit()
{
    return Synchronous(COMMAND_RELEASE, 0, [&] { return MEMORY_UNIT_ReleaseActiveMemoryUnit(); });
}

int CMemoryUnitManager::GetFreeBlocks()
{
    return Synchronous(COMMAND_FREE_BLOCKS, 0, [&] { return MEMORY_UNIT_GetFreeBlocks(); });
}

int CMemoryUnitManager::GetFreeFiles()
{
    return Synchronous(COMMAND_FREE_FILES, 0, [&] { return MEMORY_UNIT_GetFreeFiles(); });
}

int CMemoryUnitManager::GetRequiredBlocksFreeToSaveGameType(int, int* blocks, int)
{
    if (!BeginCommand(COMMAND_REQUIRED_BLOCKS))
        return 0;
    // The need is a constant for every save type, so the layer is not asked.
    if (blocks)
        *blocks = REQUIRED_BLOCKS;
    m_CommandValue  = 0;
    m_CommandStatus = STATUS_OK;
    return 0;
}

int CMemoryUnitManager::Format()
{
    return EventStep(COMMAND_FORMAT, [&] { return MEMORY_UNIT_Format(); });
}

int CMemoryUnitManager::SaveGame(int saveType, int slot, void* data, char* browserText, int textBreak)
{
    return EventStep(COMMAND_SAVE, [&] { return MEMORY_UNIT_SaveGame(saveType, slot, data, browserText, textBreak); });
}

int CMemoryUnitManager::LoadGame(int saveType, int slot, void* destination)
{
    return EventStep(COMMAND_LOAD, [&] { return MEMORY_UNIT_LoadGame(saveType, slot, destination); });
}

int CMemoryUnitManager::DeleteGame(int saveType, int slot)
{
    return EventStep(COMMAND_DELETE, [&] { return MEMORY_UNIT_DeleteGame(saveType, slot); });
}

int CMemoryUnitManager::GetSaveGameList(int saveType, int* count, SingleSavedGameInfo** list)
{
    // Cleared before the step can be refused, so the caller never keeps an old count or list.
    if (count)
        *count = 0;
    if (list)
        *list = nullptr;
    if (!BeginCommand(COMMAND_LIST))
        return 0;
    m_CommandValue  = MEMORY_UNIT_GetSaveGameList(saveType, count, list);
    m_CommandStatus = STATUS_OK;
    return m_CommandValue;
}

// ---- the save block ----

u32 CMemoryUnitManager::Checksum(const unsigned char* data, int size)
{
    u32 sum = kChecksumSeed;
    if (!data || size <= 0)
        return sum;
    const int words = size / 4;
    for (int i = 0; i < words; ++i)
    {
        // Bytes are joined lowest first, so the sum depends on neither the machine's byte order
        // nor the data's alignment. Bytes 1, 2, 0, 0 add 1 + 2 * 256 = 513.
        const unsigned char* p = data + i * 4;
        sum += (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
    }
    // The bytes left after the last whole word are added one by one with their sign: for size 10
    // these are bytes 8 and 9, and a byte of 0xFF takes 1 off the sum. Saves already written
    // depend on the sign extension.
    for (int i = words * 4; i < size; ++i)
        sum += (u32)(s32)(signed char)data[i];
    return sum;
}

void CMemoryUnitManager::BuildChecksum(ChecksumHeader* header, unsigned char* data, int size)
{
    // The sum covers only the data after the header; m_Size is filled in and checked separately.
    header->m_Checksum = Checksum(data, size);
}

bool CMemoryUnitManager::TestChecksum(ChecksumHeader* header, unsigned char* data, int size)
{
    return header->m_Checksum == Checksum(data, size);
}

bool CMemoryUnitManager::TestLoadedData(void* block)
{
    ChecksumHeader header;
    // Copied out so the block needs no particular alignment.
    std::memcpy(&header, block, sizeof header);
    // Checked before the checksum, which is taken over m_UserDataSize bytes and means nothing for
    // a block of another size.
    if (header.m_Size != (u32)m_UserDataSize)
    {
        m_Data.m_Reason = "its size does not match the save type's";
        return false;
    }
    if (!TestChecksum(&header, (unsigned char*)block + HEADER_BYTES, m_UserDataSize))
    {
        m_Data.m_Reason = "its checksum does not match";
        return false;
    }
    return true;
}

const char* CMemoryUnitManager::ResultText(int result)
{
    // Takes both the layer's codes and this class's own statuses; those with the same meaning for
    // the player share a text.
    switch (result)
    {
    case STATUS_OK:
        return "done";
    case STATUS_BUSY:
        return "the memory card is busy";
    case PS2MU_ERR_NO_UNIT:
    case STATUS_NO_CARD:
        return "no memory card";
    case PS2MU_ERR_UNFORMATTED:
        return "the memory card is not formatted";
    case STATUS_BAD_TYPE:
        return "the memory card or the save type is unknown";
    case STATUS_NO_SPACE:
        return "the memory card is full";
    case STATUS_NO_SAVE:
        return "there is no saved game in the slot";
    case PS2MU_ERR_SAVE_DENIED:
    case PS2MU_ERR_SAVE_FAILED:
        return "the memory card refused the write";
    case PS2MU_ERR_LOAD_FAILED:
        return "the saved game could not be read whole";
    case STATUS_BAD_DATA:
        return "the saved game is damaged";
    case STATUS_NO_RESULT:
        return "the memory card reported an error";
    case STATUS_SAVED_OLD_LEFT:
        return "the memory card was removed before the old copy of the save was cleared: the card holds the new save "
               "whole, and the old copy set aside beside it until the next save there";
    default:
        return "the memory card failed";
    }
}

// ---- the per-frame update ----

void CMemoryUnitManager::Update()
{
    if (!m_CommandInProgress)
    {
        // The card is polled only while no step runs, so a change during a request is noticed
        // after it ends. Reducing the answer to 1 or 0 lets it be compared with the last one.
        const s32 connected = MEMORY_UNIT_IsConnected(0) ? 1 : 0;
        if (connected != m_LastConnected)
        {
            // Stored before the links are triggered, so one change is raised once.
            m_LastConnected = connected;
            if (g_Game)
                g_Game->TriggerLinks(kMemoryUnitCause, nullptr, connected ? kCardInserted : kCardRemoved, false);
        }
        return;
    }
    if (!StepEnded())
        return;
    // Must be cleared before UpdateState, whose next step would otherwise be refused by
    // BeginCommand.
    m_CommandInProgress = 0;
    UpdateState();
}

bool CMemoryUnitManager::StepEnded()
{
    // A step that is not event-driven, or that the layer did not accept, has nothing to wait for.
    if (!IsEventCommand(m_Command) || m_CommandStatus != STATUS_OK)
        return true;
    MemoryUnitEvent e;
    if (!MEMORY_UNIT_GetNextEvent(&e))
        return false;
    // The event's code replaces the acceptance status, so UpdateState judges the finished work.
    m_CommandStatus = e.errorCode;
    return true;
}

void CMemoryUnitManager::UpdateState()
{
    // Tested before the failure checks, so a busy layer leads to a retry in every request, format
    // included.
    if (m_CommandStatus == STATUS_BUSY)
    {
        RetryCommand();
        return;
    }
    // A save whole on the card, with the old copy it replaced still beside
    // it, has saved: it ends as such.
    if (m_State == STATE_SAVE && m_Command == COMMAND_SAVE && m_CommandStatus == STATUS_SAVED_OLD_LEFT)
        return Finish(m_CommandStatus);
    // Any other failure ends the request; a format accepts a few of them.
    if (m_State != STATE_FORMAT && m_CommandStatus != STATUS_OK)
        return Finish(m_CommandStatus);
    // Every request but a format lists the saves once the unit is mounted.
    if (m_State != STATE_FORMAT && m_State != STATE_CHECK_SPACE && m_Command == COMMAND_SELECT)
        return ListSaves();
    // Apart from a format, only successful steps get here. A save, for example, goes through
    // select, list, data size and save, one per Update.
    switch (m_State)
    {
    case STATE_SAVE:
        ProcessSaveDataState();
        break;
    case STATE_LOAD:
        ProcessLoadDataState();
        break;
    case STATE_DELETE:
        ProcessDeleteDataState();
        break;
    case STATE_FORMAT:
        ProcessFormatState();
        break;
    case STATE_CHECK_SPACE:
        ProcessCheckAvailableSpaceState();
        break;
    case STATE_CHECK_EXIST:
        ProcessCheckFileExistState();
        break;
    default:
        break;
    }
}

// A busy layer gets the same step again, a bounded number of times.
void CMemoryUnitManager::RetryCommand()
{
    // The count runs over the whole request, not one step, since only Start and
    // HandleStateComplete reset it.
    if (++m_BusyRetries > BUSY_RETRIES)
    {
        Finish(STATUS_BUSY);
        return;
    }
    switch (m_Command)
    {
    case COMMAND_SELECT:
        // The buffer and size are still those Start set up, so the retry repeats the same call.
        SelectActiveMemoryUnit(m_Data.m_MemoryUnit, m_pBuffer, m_UserDataSize + BUFFER_SPARE);
        break;
    case COMMAND_FORMAT:
        Format();
        break;
    case COMMAND_SAVE:
        // The saved-game list has not changed since the first try, so SaveBlock takes the same
        // path again.
        SaveBlock();
        break;
    case COMMAND_LOAD:
        LoadGame(m_Data.m_SaveType, m_Data.m_Slot, m_pBuffer);
        break;
    case COMMAND_DELETE:
        DeleteGame(m_Data.m_SaveType, m_Data.m_Slot);
        break;
    default:
        Finish(STATUS_BUSY);
        break;
    }
}

int CMemoryUnitManager::SaveBlock()
{
    // The layer wants a writable pointer. The text belongs to m_Data, which stays in place while
    // the request runs.
    char* text = const_cast<char*>(m_Data.m_BrowserText.c_str());
    // A save in an occupied slot is written beside the old one and swapped
    // in, so a save broken off leaves the old one.
    if (SlotHoldsSave())
        return EventStep(COMMAND_SAVE,
                         [&] {
                             // Replacing also runs as COMMAND_SAVE, so the retry and completion
                             // code need not tell the two ways apart.
                             return MEMORY_UNIT_ReplaceGame(m_Data.m_SaveType, m_Data.m_Slot, m_pBuffer, text,
                                                            m_Data.m_BrowserTextBreak);
                         });
    return SaveGame(m_Data.m_SaveType, m_Data.m_Slot, m_pBuffer, text, m_Data.m_BrowserTextBreak);
}

bool CMemoryUnitManager::SlotHoldsSave() const
{
    // The slot is used as an index, so it must lie below both the reported count and SAVED_GAMES.
    // With a count of 4, slot 4 answers false without touching the list.
    return m_SavedGameCount > 0 && m_pSavedGames && m_Data.m_Slot >= 0 && m_Data.m_Slot < m_SavedGameCount &&
           m_Data.m_Slot < CMemoryUnitData::SAVED_GAMES && m_pSavedGames[m_Data.m_Slot].exists != 0;
}

void CMemoryUnitManager::ListSaves()
{
    m_Data.m_ListValue      = GetSaveGameList(m_Data.m_SaveType, &m_SavedGameCount, &m_pSavedGames);
    m_Data.m_SavedGameCount = m_SavedGameCount;
}

void CMemoryUnitManager::ProcessSaveDataState()
{
    switch (m_Command)
    {
    case COMMAND_LIST:
    {
        // Beginning this step is what brings the next Update to COMMAND_USER_DATA_SIZE, where the
        // block is written. The size used is still the one Start worked out.
        GetSaveGameUserDataSizeInBytes(m_Data.m_SaveType);
        ChecksumHeader header = {};
        header.m_Size         = (u32)m_UserDataSize;
        unsigned char* data   = m_pBuffer + HEADER_BYTES;
        if (m_Data.m_pUserData)
            std::memcpy(data, m_Data.m_pUserData, m_UserDataSize);
        // Must follow the copy of the user data, as the sum is taken over the buffer. The header
        // goes in last, once its checksum is known.
        BuildChecksum(&header, data, m_UserDataSize);
        std::memcpy(m_pBuffer, &header, sizeof header);
        break;
    }
    case COMMAND_USER_DATA_SIZE:
        SaveBlock();
        break;
    case COMMAND_SAVE:
        Finish(STATUS_OK);
        break;
    default:
        break;
    }
}

void CMemoryUnitManager::ProcessLoadDataState()
{
    switch (m_Command)
    {
    case COMMAND_LIST:
        // The work buffer was sized for this save type when the request began.
        if (GetSaveGameUserDataSizeInBytes(m_Data.m_SaveType) - HEADER_BYTES != m_UserDataSize)
            Finish(STATUS_BAD_TYPE);
        break;
    case COMMAND_USER_DATA_SIZE:
        // The list from the earlier step decides this, so an empty slot ends the request without a
        // read.
        if (SlotHoldsSave())
            LoadGame(m_Data.m_SaveType, m_Data.m_Slot, m_pBuffer);
        else
            Finish(STATUS_NO_SAVE);
        break;
    case COMMAND_LOAD:
    {
        int status = STATUS_OK;
        // The caller's memory is written only after both checks pass, so a damaged save leaves it
        // as it was. TestLoadedData has then put the cause in m_Reason.
        if (!TestLoadedData(m_pBuffer))
            status = STATUS_BAD_DATA;
        else if (m_Data.m_pUserData)
            std::memcpy(m_Data.m_pUserData, m_pBuffer + HEADER_BYTES, m_UserDataSize);
        Finish(status);
        break;
    }
    default:
        break;
    }
}

void CMemoryUnitManager::ProcessDeleteDataState()
{
    switch (m_Command)
    {
    case COMMAND_LIST:
        // An empty slot counts as success, because the save is gone either way.
        if (SlotHoldsSave())
            DeleteGame(m_Data.m_SaveType, m_Data.m_Slot);
        else
            Finish(STATUS_OK); // nothing to delete
        break;
    case COMMAND_DELETE:
        Finish(STATUS_OK);
        break;
    default:
        break;
    }
}

void CMemoryUnitManager::ProcessFormatState()
{
    // A card that is unformatted or otherwise unusable can still be formatted.
    const int s = m_CommandStatus;
    // UpdateState lets every format status except busy through to here. After the select, 7, 10
    // and 11 lead on to the format just as success does; after the format itself, the status is
    // reported as it is.
    if (s != STATUS_OK && s != 7 && s != 10 && s != 11)
        return Finish(s);
    if (m_Command == COMMAND_SELECT)
        Format();
    else if (m_Command == COMMAND_FORMAT)
        Finish(s);
}

void CMemoryUnitManager::ProcessCheckAvailableSpaceState()
{
    switch (m_Command)
    {
    case COMMAND_SELECT:
    {
        // UpdateState leaves this state out of its own listing, so the list step is begun here.
        ListSaves();
        if (m_SavedGameCount > 0 && m_pSavedGames)
            for (int i = 0; i < CMemoryUnitData::SAVED_GAMES; ++i)
                m_Data.m_SavedGames[i] = m_pSavedGames[i];
        int typeOneCount = 0;
        // Calls the layer directly, because the list step just begun is still in progress and a
        // second one would be refused.
        MEMORY_UNIT_GetSaveGameList(1, &typeOneCount, nullptr);
        m_Data.m_TotalSavedGames = m_SavedGameCount + typeOneCount;
        break;
    }
    case COMMAND_LIST:
        // Kept in a member because the next step overwrites m_CommandValue; the same goes for the
        // free blocks.
        m_FreeFiles = GetFreeFiles();
        break;
    case COMMAND_FREE_FILES:
        m_FreeBlocks = GetFreeBlocks();
        break;
    case COMMAND_FREE_BLOCKS:
        GetRequiredBlocksFreeToSaveGameType(m_Data.m_SaveType, &m_RequiredBlocks, 0);
        break;
    case COMMAND_REQUIRED_BLOCKS:
        m_Data.m_Blocks = m_RequiredBlocks;
        // A save needs a free file entry as well as enough blocks.
        if (m_FreeFiles > 0 && m_FreeBlocks >= m_RequiredBlocks)
            Finish(STATUS_OK);
        else
        {
            // On failure the record carries the shortfall instead of the need: 10 required with 4
            // free gives 6.
            m_Data.m_Blocks = m_RequiredBlocks - m_FreeBlocks;
            Finish(STATUS_NO_SPACE);
        }
        break;
    default:
        break;
    }
}

void CMemoryUnitManager::ProcessCheckFileExistState()
{
    // The list alone answers this, so the request ends without opening the save.
    if (m_Command == COMMAND_LIST)
        Finish(SlotHoldsSave() ? STATUS_OK : STATUS_NO_SAVE);
}

void CMemoryUnitManager::Finish(int result)
{
    // Must be set first, since HandleStateComplete copies the record it hands to the callback.
    m_Data.m_Result = result;
    ReleaseActiveMemoryUnit();
    HandleStateComplete();
}

void CMemoryUnitManager::HandleStateComplete()
{
    // A local copy, because a request started from the callback overwrites m_Data.
    CMemoryUnitData copy = m_Data;
    m_State              = STATE_IDLE;
    m_Command            = COMMAND_NONE;
    m_CommandValue       = STATUS_NO_RESULT;
    m_CommandStatus      = STATUS_NO_RESULT;
    m_CommandInProgress  = 0;
    // Taken into locals and cleared before the call, so the members are free for a callback that a
    // new request stores.
    Callback    callback = m_pCallback;
    const void* cbData   = m_pCallbackData;
    m_pCallback          = nullptr;
    m_pCallbackData      = nullptr;
    m_FreeBlocks = m_FreeFiles = m_RequiredBlocks = m_UserDataSize = 0;
    // Only the pointer is dropped; the list came from the layer and is not deleted here.
    m_pSavedGames                                                  = nullptr;
    m_SavedGameCount                                               = 0;
    m_BusyRetries                                                  = 0;
    // Freed before the callback runs. Afterwards m_pBuffer could already belong to the next
    // request.
    delete[] m_pBuffer;
    m_pBuffer = nullptr;
    // The callback may start the next request at once.
    if (callback)
        callback(copy, cbData);
}
