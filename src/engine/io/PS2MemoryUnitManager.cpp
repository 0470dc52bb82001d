/*
 * Runs memory card work as step machines: a request such as SaveGame or LoadGame records its
 * arguments and picks a handler, and repeated Update calls then advance that handler, mostly from
 * one asynchronous sceMc request to the next. Update also shares the card library between the
 * handlers and a background check that notices cards coming and going. Initialize must succeed
 * first, since it loads the save type table, the saved game list and the icon that the handlers
 * use. A unit is then chosen with SelectActiveMemoryUnit, which starts a mount that fills the
 * list. A finished command keeps its slot until GetLastCommandValues collects the result, and new
 * requests are refused as busy until then.
 */
#include "engine/io/PS2MemoryUnitManager.h"

#include "base/x_memory.h"
#include "base/x_stdio.h"
#include "base/x_time.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

PS2MemoryUnitManager* gpPS2MemoryUnitManager = nullptr;

namespace
{
// The directory-name file's contents: the word 0xAABBCCDD, little-endian.
const u32 msBaseDirNameFileData = 0xAABBCCDDu;
// The word is written to the card straight from memory, so its byte order there is that of the
// machine.
const int msBaseDirNameFileSize = 4;

// Measured from the moment the request was granted, so a save that finishes sooner still reports
// success only after this long.
const int kSaveMinSeconds = 1;
// The load and delete minimum is the single-precision 0.1, compared in double.
const double kShortMinSeconds = (double)0.1f;

// Four slots per port: id 5 gives port 1, slot 1. An id outside 0 to 7 quietly becomes port 0,
// slot 0, so callers must check the range themselves.
void GetPS2PortAndSlotFromMemoryUnitID(int id, int& port, int& slot)
{
    if (id >= 0 && id < 8)
    {
        port = id / 4;
        slot = id % 4;
    }
    else
        port = slot = 0;
}

// Card error classes of the step machines.
bool Minor(int result) { return result >= -9 && result <= -1; }

// A save over another is written under its place's name plus kNewMark and
// renamed into place when whole; the save it replaces waits under kOldMark
// until then.
const char kNewMark = '+';
// Mounting looks for this mark to detect a swap that was cut short, so both marks must stay the
// same between saving and mounting.
const char kOldMark = '~';

// "/GAME" with kNewMark gives "/GAME+". Directory paths are cut to 31 characters by Initialize, so
// path, mark and terminator need at most 33 of the 40 bytes.
void SidePath(char (&out)[40], const char* path, char mark) { std::snprintf(out, sizeof out, "%s%c", path, mark); }
} // namespace

// Messages are discarded, but the arguments are still evaluated at each call, so they must stay
// valid expressions without needed side effects.
void MC_PRINT(unsigned char, const char*, ...) {}

// Puts the unit back to its default state but keeps its ID, which ties it to its index in m_Units
// and so to its port and slot.
void PS2MemoryUnit::Reset()
{
    const s32 id = m_ID;
    *this        = PS2MemoryUnit();
    m_ID         = id;
}

// Gives the units their ids and fills in a default icon; the save types and the saved game list
// come later, from Initialize.
PS2MemoryUnitManager::PS2MemoryUnitManager()
{
    MC_PRINT(0, "Constructing");
    InitializeAllDefaultIconData();
    for (int i = 0; i < kPS2MaxMemoryUnits; ++i)
    {
        // The id has to be set before Reset, because Reset carries the current one over.
        m_Units[i].m_ID = i;
        m_Units[i].Reset();
    }
}

PS2MemoryUnitManager::~PS2MemoryUnitManager()
{
    MC_PRINT(0, "Destroying");
    delete[] m_SaveTypes;
    delete[] m_SavedGames;
}

const char* PS2MemoryUnitManager::GetCommandNameAsString(int command)
{
    switch (command)
    {
    case PS2MU_CMD_NONE:
        return "PS2MU_CMD_NONE";
    case PS2MU_CMD_MOUNT:
        return "PS2MU_CMD_MOUNT";
    case PS2MU_CMD_FORMAT:
        return "PS2MU_CMD_FORMAT";
    case PS2MU_CMD_SAVE:
        return "PS2MU_CMD_SAVE";
    case PS2MU_CMD_LOAD:
        return "PS2MU_CMD_LOAD";
    case PS2MU_CMD_DELETE:
        return "PS2MU_CMD_DELETE";
    default:
        return "UNKNOWN_CMD";
    }
}

// ---------------------------------------------------------------------------
// Resource file

void PS2MemoryUnitManager::InitializeAllDefaultIconData() { PS2ICON_InitDefault(m_IconSys); }

// Takes a private copy of the icon, so the resource buffer can be freed afterwards. The size in
// info is trusted here; Initialize has ValidResource check it against the file first.
void PS2MemoryUnitManager::BuildIconFromResourceData(const PS2MemCardResourceIconInfo* info, const u8* data)
{
    m_IconData.ReleaseData();
    // A size of zero still allocates one byte, while m_Size stays 0.
    m_IconData.m_pData = new u8[info->iconDataSize ? info->iconDataSize : 1];
    std::memcpy(m_IconData.m_pData, data, info->iconDataSize);
    m_IconData.m_Size = (s32)info->iconDataSize;
    PS2ICON_FillFromInfo(m_IconSys, *info);
}

// Empties the whole list. Type and directory are set to -1 after the zeroing because 0 is a valid
// index for both.
void PS2MemoryUnitManager::ClearAvailableGamesList()
{
    for (int i = 0; i < m_NumSaveTypes * kPS2MaxDirsPerType; ++i)
    {
        SingleSavedGameInfo& g = m_SavedGames[i];
        std::memset(&g, 0, sizeof g);
        g.saveType = -1;
        g.dirIndex = -1;
    }
}

// An unknown type gives 0, the same answer as a type whose data size is zero.
int PS2MemoryUnitManager::GetUserDataByteSize(int saveType) const
{
    const PS2MemCardSaveTypeDesc* d = SaveType(saveType);
    return d ? d->dataSize : 0;
}

// Doubles as the range check of the request methods: null means the type is not in the loaded
// table.
const PS2MemCardSaveTypeDesc* PS2MemoryUnitManager::SaveType(int saveType) const
{
    return saveType >= 0 && saveType < m_NumSaveTypes ? &m_SaveTypes[saveType] : nullptr;
}

// The list is one flat array with kPS2MaxDirsPerType entries per type, so the returned pointer is
// the start of that type's row. The row has this length even if the type uses fewer directories.
SingleSavedGameInfo* PS2MemoryUnitManager::SavedGames(int saveType)
{
    return saveType >= 0 && saveType < m_NumSaveTypes ? &m_SavedGames[saveType * kPS2MaxDirsPerType] : nullptr;
}

namespace
{
// Whether [offset, offset + bytes) lies inside a file of TOTAL bytes.
bool Inside(s64 offset, s64 bytes, s64 total) { return offset >= 0 && bytes >= 0 && offset + bytes <= total; }

// The file's counts and offsets, checked before anything is copied out of it.
bool ValidResource(const PS2MemCardResourceHeader& h, const u8* file)
{
    // The sums and products are done in 64 bits, so large counts or offsets in the file cannot
    // wrap around and pass the check.
    const s64 total = h.totalSize;
    // The 168 byte stride has to equal sizeof(PS2MemCardSaveTypeDesc), since Initialize copies the
    // table by sizeof. With 3 types at offset 100 the table ends at 604, which must not exceed the
    // total.
    if (h.numSaveTypes < 0 || !Inside(h.saveTypesOffset, (s64)h.numSaveTypes * 168, total) ||
        !Inside(h.iconInfoOffset, (s64)sizeof(PS2MemCardResourceIconInfo), total))
        return false;
    PS2MemCardResourceIconInfo info;
    // Copied rather than cast in place, because an offset in the file need not be aligned for the
    // structure.
    std::memcpy(&info, file + h.iconInfoOffset, sizeof info);
    if (!Inside(h.iconDataOffset, (s64)info.iconDataSize, total))
        return false;
    for (int i = 0; i < h.numSaveTypes; ++i)
    {
        PS2MemCardSaveTypeDesc d;
        std::memcpy(&d, file + h.saveTypesOffset + (s64)i * 168, sizeof d);
        // The directory count is later used to index both dirs and a type's row of the saved game
        // list, so a larger one would run past them.
        if (d.numDirs < 0 || d.numDirs > kPS2MaxDirsPerType || d.dataSize < 0)
            return false;
    }
    return true;
}
} // namespace

// Loads the resource file and returns 1 on success, 0 on failure. Failures inside the chain fall
// through to the shared close and free at the end, and the current tables are replaced only after
// the whole file has been read and checked.
int PS2MemoryUnitManager::Initialize(const char* name)
{
    unsigned int* h = _STDIO_Open(name, "rb");
    if (!h)
    {
        MC_PRINT(0, "Couldn't open the resource file %s", name);
        return 0;
    }
    int                      result = 0;
    u8*                      buffer = nullptr;
    // Read on its own first, because totalSize decides how large the buffer for the whole file
    // must be.
    PS2MemCardResourceHeader header;
    if (_STDIO_Read(h, (unsigned char*)&header, (int)sizeof header) != (int)sizeof header)
        MC_PRINT(0, "Couldn't read resource file header");
    else if (header.platform != 0)
        MC_PRINT(0, "Resource File is not for PS2");
    // A total below the header or beyond the file is not a resource file.
    else if (header.totalSize < (s32)sizeof header || header.totalSize > _STDIO_FileLength(h))
        MC_PRINT(0, "Couldn't read entire resource file");
    else
    {
        buffer = (u8*)x_fn_malloc(header.totalSize, __FILE__, __LINE__);
        // The file is read again from its start, header included, so that offsets in the header
        // can index the buffer directly.
        if (!buffer || _STDIO_Seek(h, 0, 0) != 0 || _STDIO_Read(h, buffer, header.totalSize) != header.totalSize)
            MC_PRINT(0, "Couldn't read entire resource file");
        else if (!ValidResource(header, buffer))
            MC_PRINT(0, "Resource file counts or offsets are out of range");
        else
        {
            // From here on the load can no longer be rejected, so the tables of an earlier
            // Initialize may go.
            delete[] m_SaveTypes;
            delete[] m_SavedGames;
            m_NumSaveTypes = header.numSaveTypes;
            // At least one element is allocated, so a file with no save types still gets valid
            // arrays.
            m_SaveTypes    = new PS2MemCardSaveTypeDesc[m_NumSaveTypes ? m_NumSaveTypes : 1];
            std::memcpy((void*)m_SaveTypes, buffer + header.saveTypesOffset,
                        (size_t)m_NumSaveTypes * sizeof(PS2MemCardSaveTypeDesc));
            // Paths and names are handed to the card as strings: keep them terminated.
            for (int i = 0; i < m_NumSaveTypes; ++i)
            {
                for (char* dir : m_SaveTypes[i].dirs)
                    dir[31] = 0;
                m_SaveTypes[i].dataFile[31] = 0;
            }
            m_SavedGames = new SingleSavedGameInfo[(m_NumSaveTypes ? m_NumSaveTypes : 1) * kPS2MaxDirsPerType];
            // Needs both the new count and the new array, since it walks m_NumSaveTypes rows of
            // m_SavedGames.
            ClearAvailableGamesList();
            PS2MemCardResourceIconInfo info;
            std::memcpy(&info, buffer + header.iconInfoOffset, sizeof info);
            BuildIconFromResourceData(&info, buffer + header.iconDataOffset);
            result = 1;
        }
    }
    _STDIO_Close(h);
    // What is kept has been copied out by now, so nothing points into the buffer.
    if (buffer)
        x_free(buffer);
    // A failed repeat does not take back an earlier success, because the earlier tables are still
    // in place.
    m_Initialized = result != 0 || m_Initialized;
    MC_PRINT(0, result ? "Initialization Successful" : "Initialization Failed");
    return result;
}

// ---------------------------------------------------------------------------
// Units and requests

void PS2MemoryUnitManager::Release()
{
    // The saved game list describes the active card, so it is emptied together with the selection.
    m_ActiveUnit  = nullptr;
    m_Port        = -1;
    m_Slot        = -1;
    m_FreeEntries = 0;
    ClearAvailableGamesList();
}

// Returns 1 when there was no active unit to release and 0 when one was released.
int PS2MemoryUnitManager::ReleaseActiveMemoryUnit()
{
    if (!m_ActiveUnit)
        return 1;
    Release();
    return 0;
}

// Marks the unit as present and names it by its port, counted from 1. A PocketStation gets a name
// but never m_Connected here, so SelectActiveMemoryUnit refuses it as having no card.
void PS2MemoryUnitManager::ProcessCardConnected(PS2MemoryUnit& unit)
{
    if (unit.m_CardType == sceMcTypePDA)
    {
        if (!unit.m_Name[0])
            std::snprintf(unit.m_Name, 46, "PocketStation%d", unit.m_ID);
        MC_PRINT(0, "%s Connected, but will be ignored.", unit.m_Name);
        return;
    }
    unit.m_Connected = 1;
    int port, slot;
    GetPS2PortAndSlotFromMemoryUnitID(unit.m_ID, port, slot);
    std::snprintf(unit.m_Name, 46, "memory card (PS2) in MEMORY CARD slot %d", port + 1);
}

// Losing the active card also drops the selection and the saved game list. Reset comes last
// because it wipes the name used in the message.
void PS2MemoryUnitManager::ProcessCardDisconnected(PS2MemoryUnit& unit)
{
    MC_PRINT(0, "Unit %d - %s was Removed", unit.m_ID, unit.m_Name);
    if (&unit == m_ActiveUnit)
        Release();
    unit.Reset();
}

// Claims the single command slot. Nothing is sent to the card here: the handler's first step runs
// from a later Update. Without an active unit, or while an earlier command is running or
// uncollected, the request is refused and the state is left alone.
int PS2MemoryUnitManager::RequestNewCommand(int command)
{
    if (!m_ActiveUnit)
    {
        MC_PRINT(0, "Requests %s, but there was no active memory card selected.  Request FAILED",
                 GetCommandNameAsString(command));
        return PS2MU_ERR_NO_UNIT;
    }
    if (m_Command != PS2MU_CMD_NONE)
    {
        MC_PRINT(0, "Requests %s. Request FAILED", GetCommandNameAsString(command));
        return PS2MU_ERR_BUSY;
    }
    m_Command       = command;
    // All three step counters restart, because the previous command may have ended in the middle
    // of any of them.
    m_Step          = 0;
    m_SubStep       = 0;
    m_RefreshStep   = 0;
    m_Complete      = false;
    m_ResultPending = false;
    switch (command)
    {
    case PS2MU_CMD_MOUNT:
        m_Handler = &PS2MemoryUnitManager::MountHandler;
        break;
    case PS2MU_CMD_FORMAT:
        m_Handler = &PS2MemoryUnitManager::FormatHandler;
        break;
    case PS2MU_CMD_SAVE:
        m_Handler = &PS2MemoryUnitManager::SaveGameHandler;
        break;
    case PS2MU_CMD_LOAD:
        m_Handler = &PS2MemoryUnitManager::LoadGameHandler;
        break;
    case PS2MU_CMD_DELETE:
        m_Handler = &PS2MemoryUnitManager::DeleteGameHandler;
        break;
    default:
        m_Handler = nullptr;
        break;
    }
    // The minimum durations checked by TimeSinceGranted count from here, so they include any
    // frames spent waiting for a card check.
    m_CommandStart = x_GetTime();
    MC_PRINT(0, "Requests %s. Request GRANTED", GetCommandNameAsString(command));
    return PS2MU_OK;
}

// Choosing a card starts a mount, and PS2MU_OK then means that the mount was granted, not that it
// is done. Choosing the active card again starts nothing and just reports whether it is formatted.
// Another card is refused until the active one is released.
int PS2MemoryUnitManager::SelectActiveMemoryUnit(int id)
{
    if (id < 0 || id >= kPS2MaxMemoryUnits)
        return PS2MU_ERR_BAD_ID;
    PS2MemoryUnit& unit = m_Units[id];
    if (!unit.m_Connected)
        return PS2MU_ERR_NO_CARD;
    if (m_Command != PS2MU_CMD_NONE)
        return PS2MU_ERR_BUSY;
    if (!m_ActiveUnit)
    {
        // The unit, port and slot are set before the request, since RequestNewCommand refuses to
        // work without an active unit; a refusal undoes them.
        m_ActiveUnit = &unit;
        GetPS2PortAndSlotFromMemoryUnitID(id, m_Port, m_Slot);
        const int code = RequestNewCommand(PS2MU_CMD_MOUNT);
        if (code != PS2MU_OK)
            Release();
        return code;
    }
    if (m_ActiveUnit == &unit)
        return unit.m_Formatted ? PS2MU_OK : PS2MU_ERR_UNFORMATTED;
    return PS2MU_ERR_OTHER_ACTIVE;
}

int PS2MemoryUnitManager::FormatCard() { return RequestNewCommand(PS2MU_CMD_FORMAT); }

// The data pointer is kept, not copied, so the buffer must stay valid and unchanged until the
// command completes. It must hold the number of bytes GetUserDataByteSize gives for the type. An
// occupied place makes the command end with PS2MU_ERR_SAVE_EXISTS.
int PS2MemoryUnitManager::SaveGame(int saveType, int dirIndex, void* data, const char* browserText, int titleLineBreak)
{
    // Out-of-range places would address past the tables.
    if (!SaveType(saveType) || dirIndex < 0 || dirIndex >= kPS2MaxDirsPerType)
        return PS2MU_ERR_BAD_ID;
    // The arguments are stored only after the grant, so a refused request cannot disturb those of
    // a command that is still running.
    const int code = RequestNewCommand(PS2MU_CMD_SAVE);
    if (code == PS2MU_OK)
    {
        m_Replace     = false;
        m_ArgSaveType = saveType;
        m_ArgDirIndex = dirIndex;
        m_ArgData     = data;
        // Cleared first because the buffer is later written to the card as a block, and text from
        // an earlier save would otherwise trail a shorter one.
        std::memset(m_BrowserText, 0, sizeof m_BrowserText);
        std::strncpy(m_BrowserText, browserText ? browserText : "", kPS2IconTitleChars);
        // Stored doubled: a break given as 8 reaches PS2ICON_SetTitle as 16.
        m_TitleLineBreak = titleLineBreak * 2;
    }
    return code;
}

// SaveGame clears m_Replace, so it is set after that call. This is in time, because the handler
// first reads it in a later Update. Replacing a place that is empty works as a plain save.
int PS2MemoryUnitManager::ReplaceGame(int saveType, int dirIndex, void* data, const char* browserText,
                                      int titleLineBreak)
{
    const int code = SaveGame(saveType, dirIndex, data, browserText, titleLineBreak);
    if (code == PS2MU_OK)
        m_Replace = true;
    return code;
}

// The card data is read straight into destination, which must hold GetUserDataByteSize bytes and
// stay valid until the command completes. After a failed load its contents may be partly
// overwritten.
int PS2MemoryUnitManager::LoadGame(int saveType, int dirIndex, void* destination)
{
    if (!SaveType(saveType) || dirIndex < 0 || dirIndex >= kPS2MaxDirsPerType)
        return PS2MU_ERR_BAD_ID;
    const int code = RequestNewCommand(PS2MU_CMD_LOAD);
    if (code == PS2MU_OK)
    {
        m_ArgSaveType = saveType;
        m_ArgDirIndex = dirIndex;
        m_ArgData     = destination;
    }
    return code;
}

// The place must be marked as existing in the saved game list, or the command ends with
// PS2MU_ERR_NO_SAVE.
int PS2MemoryUnitManager::DeleteGame(int saveType, int dirIndex)
{
    if (!SaveType(saveType) || dirIndex < 0 || dirIndex >= kPS2MaxDirsPerType)
        return PS2MU_ERR_BAD_ID;
    const int code = RequestNewCommand(PS2MU_CMD_DELETE);
    if (code == PS2MU_OK)
    {
        m_ArgSaveType = saveType;
        m_ArgDirIndex = dirIndex;
    }
    return code;
}

// True from the moment a command has finished until its result is collected.
bool PS2MemoryUnitManager::IsCommandComplete() const
{
    return m_Complete && m_ResultPending && m_Command != PS2MU_CMD_NONE;
}

// Collecting the result is what frees the command slot. It can be done once per command; with
// nothing pending it returns 0 and leaves the outputs untouched. Either pointer may be null.
int PS2MemoryUnitManager::GetLastCommandValues(int* returnValue, int* errorCode)
{
    if (!m_ResultPending)
        return 0;
    if (returnValue)
        *returnValue = m_ReturnValue;
    if (errorCode)
        *errorCode = m_ErrorCode;
    m_ResultPending = false;
    m_Complete      = true;
    m_Handler       = nullptr;
    m_Command       = PS2MU_CMD_NONE;
    return 1;
}

// ---------------------------------------------------------------------------
// Per frame

bool PS2MemoryUnitManager::DrainClosingHandle()
{
    // True tells Update that the close is still running and this frame must not send anything else
    // to the card.
    if (m_ClosingHandle < 0)
        return false;
    int       result;
    const int state = sceMcSync(1, nullptr, &result);
    if (state == sceMcExecRun)
        return true;
    // The close is over whether it worked or not; its result is not looked at, since the command
    // that owned the handle has already reported its own.
    m_ClosingHandle = -1;
    return false;
}

// Does one piece of work per call: finish a pending close, run a step of the command, or advance
// the card check. A command does not start while a check is in flight, because sceMcSync reports
// on a single outstanding request and each would read the other's result.
void PS2MemoryUnitManager::Update()
{
    // A handle dropped by a failed command is closed before the card takes
    // any other request.
    if (DrainClosingHandle())
        return;
    if (m_BackgroundTurn == 0)
    {
        if (m_Command != PS2MU_CMD_NONE)
        {
            // An uncollected result holds everything here, card checks included, so nothing
            // changes on the unit until GetLastCommandValues is called.
            if (m_ResultPending)
                return;
            if (m_Handler)
                (this->*m_Handler)();
            else
                MC_PRINT(0, "No command handler set, but system is performing a command.");
            return;
        }
        // The turn stays with the card checks until one has ended with a command waiting;
        // UpdateCardChecks then sets it back to 0.
        m_BackgroundTurn = 1;
    }
    UpdateCardChecks();
}

void PS2MemoryUnitManager::UpdateCardChecks()
{
    // Remembers where the round robin goes on. Ids 0 and 4 are the ones with slot 0, so after
    // checking id 0 the next call skips 1, 2 and 3 and checks id 4.
    static int sMemoryUnitOffset = 0;
    // Slots behind a multitap are never examined.
    if (m_CheckInProgress)
    {
        PS2MemoryUnit& unit = m_Units[m_CheckID];
        int            result;
        const int      state = sceMcSync(1, nullptr, &result);
        if (state == sceMcExecRun)
            return;
        // If the poll itself failed, the unit keeps its state and the check is simply over.
        if (state == sceMcExecFinish)
        {
            // Success means the same card as at the last check, so an already connected unit needs
            // nothing. A changed or unformatted card is still a card and counts as connected;
            // other results mean there is none.
            if (result == sceMcResSucceed)
            {
                if (!unit.m_Connected)
                    ProcessCardConnected(unit);
            }
            else if (result == sceMcResChangedCard || result == sceMcResNoFormat)
                ProcessCardConnected(unit);
            else if (unit.m_Connected)
                ProcessCardDisconnected(unit);
        }
        m_CheckInProgress = false;
        // The turn is handed over only now that no check is outstanding, so the command's first
        // request has the library to itself.
        if (m_Command != PS2MU_CMD_NONE)
            m_BackgroundTurn = 0;
        return;
    }
    for (int tries = 0; tries < kPS2MaxMemoryUnits; ++tries)
    {
        const int id      = sMemoryUnitOffset;
        sMemoryUnitOffset = (sMemoryUnitOffset + 1) % kPS2MaxMemoryUnits;
        int port, slot;
        GetPS2PortAndSlotFromMemoryUnitID(id, port, slot);
        PS2MemoryUnit& unit = m_Units[id];
        if (slot != 0)
        {
            if (unit.m_Connected)
                ProcessCardDisconnected(unit);
            continue;
        }
        // The library fills these fields of the unit when the request ends, not at this call, so
        // they are meaningful only after the poll above reports it finished.
        if (sceMcGetInfo(port, slot, &unit.m_CardType, &unit.m_Free, &unit.m_Formatted) >= 0)
        {
            m_CheckInProgress = true;
            m_CheckID         = id;
            return;
        }
        MC_PRINT(0, "Error Obtaining Info for card %s", unit.m_Name);
    }
    // Reached when no check could be started on either port; a waiting command must still get its
    // turn.
    if (m_Command != PS2MU_CMD_NONE)
        m_BackgroundTurn = 0;
}

// ---------------------------------------------------------------------------
// Step machine helpers

bool PS2MemoryUnitManager::Waited(int& result)
{
    // Callers may use the result only when this returns true. False means either that the request
    // is still running or that the poll failed and Finish has ended the command; in both cases the
    // caller just returns. A negative result still counts as finished and is left to the caller.
    const int state = Poll(result);
    if (state == sceMcExecRun)
        return false;
    if (state != sceMcExecFinish)
    {
        Finish(PS2MU_ERR_NO_CARD);
        return false;
    }
    return true;
}

// Mode 1 asks for the state without blocking the frame. The result is zeroed first so that it is
// defined even if the library does not set it.
int PS2MemoryUnitManager::Poll(int& result)
{
    int cmd = 0;
    result  = 0;
    return sceMcSync(1, &cmd, &result);
}

// Starts closing the handle of a broken-off command and hands it to DrainClosingHandle, which
// waits for the close in later frames. Calling it without an open handle does nothing, so Finish
// can use it in any step.
void PS2MemoryUnitManager::DropFileHandle()
{
    if (m_FileHandle < 0)
        return;
    // Closed rather than forgotten, so the card's handles never run out.
    if (m_ClosingHandle < 0 && sceMcClose(m_FileHandle) == 0)
        m_ClosingHandle = m_FileHandle;
    m_FileHandle = -1;
    MC_PRINT(0, "File handle has been cleared");
}

// Publishes the result but leaves m_Command set, which keeps the slot taken until
// GetLastCommandValues collects it.
void PS2MemoryUnitManager::CompleteCommandAndWaitForUser(int returnValue, int errorCode)
{
    DropFileHandle();
    m_ReturnValue   = returnValue;
    m_ErrorCode     = errorCode;
    m_Complete      = true;
    m_ResultPending = true;
    MC_PRINT(0, "%s Complete, ReturnValue:%d, ErrorCode:%d", GetCommandNameAsString(m_Command), returnValue, errorCode);
}

// Ends the command with return value 1 or 0. Once the new save is in place, a later error must not
// be reported as a failed save: in step 11 it becomes PS2MU_SAVED_OLD_LEFT, after that PS2MU_OK. A
// refresh failing in step 13 therefore still reports success.
void PS2MemoryUnitManager::Finish(int errorCode)
{
    if (errorCode != PS2MU_OK && m_Command == PS2MU_CMD_SAVE && m_SaveInPlace)
        errorCode = m_Step == 11 ? PS2MU_SAVED_OLD_LEFT : PS2MU_OK;
    CompleteCommandAndWaitForUser(errorCode == PS2MU_OK || errorCode == PS2MU_SAVED_OLD_LEFT ? 1 : 0, errorCode);
}

bool PS2MemoryUnitManager::TimeSinceGranted(double seconds) const { return x_GetTime() - m_CommandStart > seconds; }

// Refreshes type, free space, format state and free entries over several frames. The caller sets
// m_RefreshStep to 0 beforehand and calls again while it returns 0; 1 means done. It may also have
// ended the command through Finish when it returns 0, so callers do nothing more in that case.
int PS2MemoryUnitManager::ReEvaluateCardStatus()
{
    PS2MemoryUnit* unit = m_ActiveUnit;
    int            result;
    switch (m_RefreshStep)
    {
    case 0:
        if (!unit || sceMcGetInfo(m_Port, m_Slot, &unit->m_CardType, &unit->m_Free, &unit->m_Formatted) < 0)
            return Finish(PS2MU_ERR_CARD), 0;
        m_RefreshStep = 1;
        return 0;
    case 1:
    {
        // A failed poll, or a card that changed under the command, ends the
        // command instead of polling a finished request for good.
        if (!Waited(result))
            return 0;
        // The card is gone, so the unit is reset here, which also drops the selection, instead of
        // waiting for the next card check.
        if (result <= -10)
        {
            if (unit)
                ProcessCardDisconnected(*unit);
            return Finish(PS2MU_ERR_NO_CARD), 0;
        }
        // Stricter than the background check: a changed card is an error here, because the command
        // was working on the previous one.
        if (result != 0)
            return Finish(PS2MU_ERR_CARD), 0;
        m_RefreshStep = 2;
        return 0;
    }
    case 2:
        if (sceMcGetEntSpace(m_Port, m_Slot, "/") < 0)
            return Finish(PS2MU_ERR_CARD), 0;
        m_RefreshStep = 3;
        return 0;
    case 3:
    {
        if (!Waited(result))
            return 0;
        if (result <= -10)
        {
            if (unit)
                ProcessCardDisconnected(*unit);
            return Finish(PS2MU_ERR_NO_CARD), 0;
        }
        // On success the result is itself the number of free directory entries, so only negative
        // values are errors.
        if (result < 0)
            return Finish(PS2MU_ERR_CARD), 0;
        m_FreeEntries = result;
        m_RefreshStep = 4;
        return 1;
    }
    default:
        return 1;
    }
}

// ---------------------------------------------------------------------------
// Mount

void PS2MemoryUnitManager::MountHandler()
{
    // Step 0 checks the card as the last check saw it, step 1 goes through the save directories
    // one by one, and step 2 refreshes the card's free space.
    switch (m_Step)
    {
    case 0:
    {
        ClearAvailableGamesList();
        const PS2MemoryUnit* unit = m_ActiveUnit;
        if (!unit || !unit->m_Connected)
            return Finish(PS2MU_ERR_NO_CARD);
        if (unit->m_CardType != sceMcTypePS2)
            return Finish(unit->m_CardType == sceMcTypePDA ? PS2MU_ERR_NO_CARD : PS2MU_ERR_BAD_TYPE);
        if (!unit->m_Formatted)
            return Finish(PS2MU_ERR_UNFORMATTED);
        // Starts at the first directory of the first type and makes the first request in this same
        // frame.
        m_EnumType  = 0;
        m_EnumDir   = 0;
        m_SubStep   = 0;
        m_Recovered = false;
        m_Step      = 1;
        return MountHandlerGetSavedGames();
    }
    case 1:
        return MountHandlerGetSavedGames();
    case 2:
        if (ReEvaluateCardStatus())
            Finish(PS2MU_OK);
        return;
    }
}

// Clearing m_Recovered gives the next place its own single attempt at finishing a broken-off swap.
void PS2MemoryUnitManager::NextEnumeratedDirectory()
{
    m_SubStep   = 0;
    m_Recovered = false;
    ++m_EnumDir;
}

// Lists one save directory over several frames. Sub-steps 0 and 1 enter it to see whether it
// exists, 2 to 5 read its name from BrowseText, 6 and 7 fetch its date, and 8 to 11 belong to
// MountHandlerRecover.
void PS2MemoryUnitManager::MountHandlerGetSavedGames()
{
    // Past the last directory of a type, on to the next type.
    while (m_EnumType < m_NumSaveTypes && m_EnumDir >= m_SaveTypes[m_EnumType].numDirs)
    {
        ++m_EnumType;
        m_EnumDir = 0;
    }
    if (m_EnumType >= m_NumSaveTypes)
    {
        m_Step        = 2;
        m_RefreshStep = 0;
        return;
    }
    const char*          path  = m_SaveTypes[m_EnumType].dirs[m_EnumDir];
    // Places have fixed positions: directory 1 of type 2 is entry 2 * kPS2MaxDirsPerType + 1,
    // whatever else is on the card.
    SingleSavedGameInfo& entry = m_SavedGames[m_EnumType * kPS2MaxDirsPerType + m_EnumDir];
    int                  result;
    switch (m_SubStep)
    {
    case 0:
        if (sceMcChdir(m_Port, m_Slot, path, nullptr) < 0)
            return Finish(PS2MU_ERR_CARD);
        m_SubStep = 1;
        return;
    case 1:
        if (!Waited(result))
            return;
        // A missing place may be one whose swap was cut short, so the side copies are looked for
        // first. The flag makes a second miss count as an empty place.
        if (result == sceMcResNoEntry && !m_Recovered)
        {
            m_Recovered = true;
            m_SubStep   = 8;
            return MountHandlerRecover();
        }
        if (result == 0)
        {
            entry.exists   = 1;
            entry.saveType = m_EnumType;
            entry.dirIndex = m_EnumDir;
            // A stand-by name, kept if the save turns out to have no BrowseText file.
            std::strcpy(entry.name, "SaveGame");
            m_SubStep = 2;
            return;
        }
        if (result == sceMcResNoEntry)
            return NextEnumeratedDirectory();
        return Finish(Minor(result) ? PS2MU_ERR_CARD : PS2MU_ERR_NO_CARD);
    case 2:
        // The file name is relative, so this depends on the directory entered in sub-step 0.
        if (sceMcOpen(m_Port, m_Slot, "BrowseText", SCE_RDONLY) < 0)
            return NextEnumeratedDirectory();
        m_SubStep = 3;
        return;
    case 3:
        if (!Waited(result))
            return;
        if (result >= 0)
        {
            // Stored at once so that Finish can close the file if a later sub-step ends the mount.
            m_FileHandle = result;
            MC_PRINT(0, "File handle has been set");
            if (sceMcRead(m_FileHandle, entry.name, (int)sizeof entry.name) < 0)
            {
                DropFileHandle();
                return NextEnumeratedDirectory();
            }
            m_SubStep = 4;
            return;
        }
        if (result == sceMcResNoEntry)
            return NextEnumeratedDirectory();
        return Finish(Minor(result) ? PS2MU_ERR_CARD : PS2MU_ERR_NO_CARD);
    case 4:
        if (!Waited(result))
            return;
        // A name read from the card is as long as the card says: keep it terminated.
        entry.name[sizeof entry.name - 1] = 0;
        if (result < 0)
            return Finish(Minor(result) ? PS2MU_ERR_CARD : PS2MU_ERR_NO_CARD);
        if (sceMcClose(m_FileHandle) < 0)
        {
            DropFileHandle();
            return NextEnumeratedDirectory();
        }
        m_SubStep = 5;
        return;
    case 5:
        if (!Waited(result))
            return;
        // Other close errors are let pass, since the name has already been read.
        if (result < -9)
            return Finish(PS2MU_ERR_NO_CARD);
        m_FileHandle = -1; // closed
        m_SubStep    = 6;
        return;
    case 6:
        // Given the directory's own path and room for one entry, this fetches the entry of the
        // directory itself, whose modification time becomes the save's time.
        if (sceMcGetDir(m_Port, m_Slot, path, 0, 1, &m_DirBuffer) < 0)
            return Finish(PS2MU_ERR_CARD);
        m_SubStep = 7;
        return;
    case 7:
        if (!Waited(result))
            return;
        if (result <= -10)
            return Finish(PS2MU_ERR_NO_CARD);
        if (entry.exists)
        {
            const sceMcStDateTime& t = m_DirBuffer.modify;
            entry.time[0]            = t.year;
            entry.time[1]            = t.month;
            entry.time[2]            = t.day;
            entry.time[3]            = t.hour;
            entry.time[4]            = t.min;
            entry.time[5]            = t.sec;
        }
        DropFileHandle();
        return NextEnumeratedDirectory();
    default:
        return MountHandlerRecover();
    }
}

// Finishes a swap that was cut short, for a place whose own directory is missing. If "/GAME~"
// exists, "/GAME+" is renamed to "GAME"; if that fails, "/GAME~" gets the name back. On success
// the place is listed again from sub-step 0, otherwise it is passed over.
void PS2MemoryUnitManager::MountHandlerRecover()
{
    const char* path = m_SaveTypes[m_EnumType].dirs[m_EnumDir];
    int         result;
    switch (m_SubStep)
    {
    case 8:
        SidePath(m_OldPath, path, kOldMark);
        SidePath(m_NewPath, path, kNewMark);
        // Entering the directory is just a test of whether the set-aside save exists.
        if (sceMcChdir(m_Port, m_Slot, m_OldPath, nullptr) < 0)
            return NextEnumeratedDirectory();
        m_SubStep = 9;
        return;
    case 9:
        if (!Waited(result))
            return;
        // Without a set-aside old save there is no swap to finish; a new
        // copy left by a broken-off save is written over by the next one.
        if (result != 0)
        {
            // An empty place is the common case, so the next directory is started in the same
            // frame. The recursion stays shallow because that one begins at sub-step 0, which
            // sends a request and returns.
            NextEnumeratedDirectory();
            return MountHandlerGetSavedGames();
        }
        // The new copy was whole before the old one was set aside.
        if (sceMcRename(m_Port, m_Slot, m_NewPath, path + 1) < 0)
            return NextEnumeratedDirectory();
        m_SubStep = 10;
        return;
    case 10:
        if (!Waited(result))
            return;
        if (result == 0)
        {
            // m_Recovered stays set, so if the place is still missing the mount moves on instead
            // of recovering it forever.
            m_SubStep = 0; // list the place again
            return;
        }
        // The new copy could not take the place, so the save it was meant to replace is put back.
        if (sceMcRename(m_Port, m_Slot, m_OldPath, path + 1) < 0)
            return NextEnumeratedDirectory();
        m_SubStep = 11;
        return;
    case 11:
        if (!Waited(result))
            return;
        if (result == 0)
            m_SubStep = 0;
        else
            NextEnumeratedDirectory();
        return;
    }
}

// ---------------------------------------------------------------------------
// Format

void PS2MemoryUnitManager::FormatHandler()
{
    // Works only on a card known to be unformatted; the refresh afterwards obtains the free space
    // and entry count of the fresh card.
    int result;
    switch (m_Step)
    {
    case 0:
        if (!m_ActiveUnit || !m_ActiveUnit->m_Connected)
            return Finish(PS2MU_ERR_NO_CARD);
        if (m_ActiveUnit->m_Formatted)
            return Finish(PS2MU_ERR_FORMATTED);
        if (sceMcFormat(m_Port, m_Slot) < 0)
            return Finish(PS2MU_ERR_UNFORMATTED);
        m_Step = 1;
        return;
    case 1:
    {
        if (!Waited(result))
            return;
        if (result != 0)
            return Finish(result <= -10 ? PS2MU_ERR_NO_CARD : PS2MU_ERR_CARD);
        m_Step        = 2;
        m_RefreshStep = 0;
        return;
    }
    case 2:
        if (!ReEvaluateCardStatus())
            return;
        // Set after the refresh, because sceMcGetInfo writes this field as well.
        m_ActiveUnit->m_Formatted = 1;
        return Finish(PS2MU_OK);
    }
}

// ---------------------------------------------------------------------------
// Save

// One of the five files of a saved game, in order; true when it is written.
bool PS2MemoryUnitManager::SaveGameHandlerSaveSingleFile()
{
    // Each file goes through open, write and close in sub-steps 0 to 3, with m_FileIndex choosing
    // the file. False means not yet, or that Finish has ended the command. The data is written
    // from where it lies, so m_FileData must stay valid until the write is done.
    const PS2MemCardSaveTypeDesc& desc = m_SaveTypes[m_ArgSaveType];
    int                           result;
    switch (m_SubStep)
    {
    case 0:
        switch (m_FileIndex)
        {
        case 0:
            // This file has the directory's own name without the leading slash. It keeps the plain
            // name even while the directory still carries kNewMark, so renaming the directory
            // later is enough.
            std::snprintf(m_FileName, sizeof m_FileName, "%s", desc.dirs[m_ArgDirIndex] + 1);
            m_FileData  = &msBaseDirNameFileData;
            m_FileBytes = msBaseDirNameFileSize;
            break;
        case 1:
            // m_IconSys is shared by all saves, so the title is put in just before it is written.
            PS2ICON_SetTitle(m_IconSys, m_BrowserText, m_TitleLineBreak);
            std::strcpy(m_FileName, "icon.sys");
            m_FileData  = &m_IconSys;
            m_FileBytes = (int)sizeof m_IconSys;
            break;
        case 2:
            std::strcpy(m_FileName, "icon.ico");
            m_FileData  = m_IconData.m_pData;
            m_FileBytes = m_IconData.m_Size;
            break;
        case 3:
            std::snprintf(m_FileName, sizeof m_FileName, "%s", desc.dataFile);
            m_FileData  = m_ArgData;
            m_FileBytes = desc.dataSize;
            break;
        default:
            std::strcpy(m_FileName, "BrowseText");
            m_FileData  = m_BrowserText;
            m_FileBytes = kPS2BrowseTextBytes;
            break;
        }
        // The name is relative: SaveGameHandler has already entered the target directory.
        if (sceMcOpen(m_Port, m_Slot, m_FileName, SCE_CREAT) < 0)
            return Finish(PS2MU_ERR_SAVE_FAILED), false;
        m_SubStep = 1;
        return false;
    case 1:
    case 2:
        if (!Waited(result))
            return false;
        // Open and write share these checks; afterwards a result is the file handle in sub-step 1
        // and the number of bytes written in sub-step 2.
        if (result == sceMcResFullDevice)
            return Finish(PS2MU_ERR_SAVE_FULL), false;
        if (result == sceMcResDeniedPermit)
            return Finish(PS2MU_ERR_SAVE_DENIED), false;
        if (result < 0)
            return Finish(Minor(result) ? PS2MU_ERR_SAVE_FAILED : PS2MU_ERR_NO_CARD), false;
        if (m_SubStep == 1)
        {
            m_FileHandle = result;
            MC_PRINT(0, "File handle has been set");
            if (sceMcWrite(m_FileHandle, m_FileData, m_FileBytes) < 0)
                return Finish(PS2MU_ERR_SAVE_FAILED), false;
            m_SubStep = 2;
            return false;
        }
        // The count is judged only after the close, so a short write does not leave the file open.
        m_FileDone = result;
        if (sceMcClose(m_FileHandle) < 0)
            return Finish(PS2MU_ERR_SAVE_FAILED), false;
        m_SubStep = 3;
        return false;
    case 3:
        if (!Waited(result))
            return false;
        // Cleared before the errors are looked at, or Finish would try to close the same handle a
        // second time.
        m_FileHandle = -1; // closed, or gone with the card
        if (result != 0)
            return Finish(result <= -10 ? PS2MU_ERR_NO_CARD : PS2MU_ERR_SAVE_FAILED), false;
        // A write that stores 600 of 1000 bytes raises no error code by itself, so the count has
        // to be compared.
        if (m_FileDone < m_FileBytes)
            return Finish(PS2MU_ERR_SAVE_FAILED), false;
        m_SubStep = 0;
        return true;
    }
    return false;
}

// A first save runs steps 0, 3 to 6 and 12 to 14 directly in its place. A replacing one adds step
// 2 and the swap in steps 7 to 11, so the old save stays whole on the card until the new copy is
// completely written.
void PS2MemoryUnitManager::SaveGameHandler()
{
    const PS2MemCardSaveTypeDesc& desc  = m_SaveTypes[m_ArgSaveType];
    const char*                   path  = desc.dirs[m_ArgDirIndex];
    SingleSavedGameInfo&          entry = m_SavedGames[m_ArgSaveType * kPS2MaxDirsPerType + m_ArgDirIndex];
    int                           result;
    switch (m_Step)
    {
    case 0:
        // Cleared before anything can fail, because Finish turns errors into success while it is
        // set.
        m_SaveInPlace = false;
        if (entry.exists && !m_Replace)
            return Finish(PS2MU_ERR_SAVE_EXISTS);
        // A replace request for an empty place has nothing to set aside and goes on as a first
        // save.
        m_Replace = entry.exists != 0;
        // A first save goes straight to its place; a replacing one beside it.
        if (m_Replace)
            SidePath(m_NewPath, path, kNewMark);
        else
            std::snprintf(m_NewPath, sizeof m_NewPath, "%s", path);
        SidePath(m_OldPath, path, kOldMark);
        m_DirStep = 0;
        m_Step    = m_Replace ? 2 : 3;
        return m_Replace ? void() : SaveGameHandler();
    case 2:
        // A replaced save an earlier save left set aside goes first.
        if (RemoveSaveDirectory(m_OldPath) <= 0)
            return;
        // The set-aside name is free now, which the rename in step 7 depends on.
        m_Step = 3;
        return SaveGameHandler();
    case 3:
        if (sceMcMkdir(m_Port, m_Slot, m_NewPath) < 0)
            return Finish(PS2MU_ERR_SAVE_FAILED);
        m_Step = 4;
        return;
    case 4:
        if (!Waited(result))
            return;
        if (result == sceMcResFullDevice)
            return Finish(PS2MU_ERR_SAVE_FULL);
        // A new copy an earlier save broke off is written over.
        if (result != 0 && result != sceMcResNoEntry)
            return Finish(Minor(result) ? PS2MU_ERR_CARD : PS2MU_ERR_NO_CARD);
        // The five files are opened by bare name, so this decides whether they land in the final
        // place or beside it.
        if (sceMcChdir(m_Port, m_Slot, m_NewPath, nullptr) < 0)
            return Finish(PS2MU_ERR_SAVE_FAILED);
        m_Step = 5;
        return;
    case 5:
        if (!Waited(result))
            return;
        if (result != 0)
            return Finish(Minor(result) ? PS2MU_ERR_SAVE_FAILED : PS2MU_ERR_NO_CARD);
        m_FileIndex = 0;
        m_SubStep   = 0;
        m_Step      = 6;
        return;
    case 6:
        if (!SaveGameHandlerSaveSingleFile())
            return;
        // The next file, or the swap, starts in the same frame.
        if (++m_FileIndex < 5)
            return SaveGameHandler();
        if (m_Replace)
        {
            m_Step = 7;
            return SaveGameHandler();
        }
        // A first save is complete as soon as its fifth file is closed, so it is recorded now and
        // later errors no longer make it fail.
        FillSavedGameEntry();
        m_Step = 12;
        return;
    case 7:
        // The new save is whole: the old one steps aside...
        if (sceMcRename(m_Port, m_Slot, path, m_OldPath + 1) < 0)
            return Finish(PS2MU_ERR_SAVE_FAILED);
        // Until step 9 has been carried out, no directory has the plain name. If the card is
        // pulled here, the next mount finds the kOldMark copy and finishes the swap in
        // MountHandlerRecover.
        m_Step = 8;
        return;
    case 8:
    case 10:
        if (!Waited(result))
            return;
        if (result != 0)
            return Finish(result <= -10 ? PS2MU_ERR_NO_CARD : PS2MU_ERR_SAVE_FAILED);
        if (m_Step == 10)
        {
            // The new save has its final name, so the list entry changes here, before the old copy
            // is removed.
            FillSavedGameEntry();
            // RemoveSaveDirectory already ran in step 2 and left its own step counter at the end.
            m_DirStep = 0;
            m_Step    = 11;
            return;
        }
        m_Step = 9;
        return;
    case 9:
        // ...and the new one takes its place.
        if (sceMcRename(m_Port, m_Slot, m_NewPath, path + 1) < 0)
            return Finish(PS2MU_ERR_SAVE_FAILED);
        m_Step = 10;
        return;
    case 11:
        // An error while removing the old copy ends the command as PS2MU_SAVED_OLD_LEFT, since the
        // new save is already usable. The leftover is removed by step 2 of the next replacing
        // save.
        if (RemoveSaveDirectory(m_OldPath) <= 0)
            return;
        m_Step = 12;
        return;
    case 12:
        // The save used up space, so the free space and entry count are read again.
        m_RefreshStep = 0;
        m_Step        = 13;
        return;
    case 13:
        if (ReEvaluateCardStatus())
            m_Step = 14;
        return;
    case 14:
        if (TimeSinceGranted(kSaveMinSeconds))
            Finish(PS2MU_OK);
        return;
    }
}

// Besides updating the list, this sets m_SaveInPlace, which tells Finish that the save has
// succeeded. It must therefore not be called before the files are whole and under their final
// name.
void PS2MemoryUnitManager::FillSavedGameEntry()
{
    SingleSavedGameInfo& entry = m_SavedGames[m_ArgSaveType * kPS2MaxDirsPerType + m_ArgDirIndex];
    m_SaveInPlace              = true;
    entry.exists               = 1;
    entry.saveType             = m_ArgSaveType;
    entry.dirIndex             = m_ArgDirIndex;
    // The browser text may be longer: keep what fits, terminated.
    std::memset(entry.name, 0, sizeof entry.name);
    std::memcpy(entry.name, m_BrowserText, std::min(std::strlen(m_BrowserText), sizeof entry.name - 1));
}

// Deletes the directory at dirPath over several frames: 1 when it is gone, 0 while busy, -1 when
// the command was ended. A failed poll also gives 0 after ending the command, so callers treat 0
// and -1 alike. Set m_DirStep to 0 before the first call, and use it only for directories of the
// type in m_ArgSaveType.
int PS2MemoryUnitManager::RemoveSaveDirectory(const char* dirPath)
{
    const PS2MemCardSaveTypeDesc& desc = m_SaveTypes[m_ArgSaveType];
    int                           result;
    switch (m_DirStep)
    {
    case 0:
        if (sceMcChdir(m_Port, m_Slot, dirPath, nullptr) < 0)
            return Finish(PS2MU_ERR_SAVE_FAILED), -1;
        m_DirStep = 1;
        return 0;
    case 1:
        if (!Waited(result))
            return 0;
        // There being no such directory is as good as having removed it.
        if (result == sceMcResNoEntry)
            return 1;
        if (result != 0)
            return Finish(Minor(result) ? PS2MU_ERR_SAVE_FAILED : PS2MU_ERR_NO_CARD), -1;
        m_DirFile = 0;
        m_DirStep = 2;
        return 0;
    case 2:
    {
        // The directory-name file carries the place's name in every copy.
        const char* name = m_DirFile == 0   ? "BrowseText"
                           : m_DirFile == 1 ? desc.dataFile
                           : m_DirFile == 2 ? "icon.ico"
                           : m_DirFile == 3 ? "icon.sys"
                           : m_DirFile == 4 ? desc.dirs[m_ArgDirIndex] + 1
                                            : dirPath;
        // The first five names are relative to the directory entered in step 0. The directory
        // itself comes last, since the card refuses to delete one that still holds files.
        if (sceMcDelete(m_Port, m_Slot, name) < 0)
            return Finish(PS2MU_ERR_SAVE_FAILED), -1;
        m_DirStep = 3;
        return 0;
    }
    case 3:
        if (!Waited(result))
            return 0;
        // A copy that was broken off may lack some of its files, so a missing one is passed over.
        if (result != 0 && result != sceMcResNoEntry)
            return Finish(result <= -10 ? PS2MU_ERR_NO_CARD : PS2MU_ERR_SAVE_FAILED), -1;
        // Indexes 0 to 4 are the files and 5 the directory, so reaching 6 means everything has
        // been deleted.
        if (++m_DirFile == 6)
            return 1;
        m_DirStep = 2;
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Load

void PS2MemoryUnitManager::LoadGameHandler()
{
    // The list is not consulted: the card decides whether the save exists. Steps 0 to 4 enter the
    // directory and open, read and close the data file, 5 refreshes the card status, and 6 waits
    // out the minimum time.
    const PS2MemCardSaveTypeDesc& desc = m_SaveTypes[m_ArgSaveType];
    int                           result;
    switch (m_Step)
    {
    case 0:
        if (sceMcChdir(m_Port, m_Slot, desc.dirs[m_ArgDirIndex], nullptr) < 0)
            return Finish(PS2MU_ERR_LOAD_FAILED);
        m_Step = 1;
        return;
    case 1:
        if (!Waited(result))
            return;
        if (result != 0)
            return Finish(Minor(result) ? PS2MU_ERR_LOAD_FAILED : PS2MU_ERR_NO_CARD);
        if (sceMcOpen(m_Port, m_Slot, desc.dataFile, SCE_RDONLY) < 0)
            return Finish(PS2MU_ERR_LOAD_FAILED);
        m_Step = 2;
        return;
    case 2:
        if (!Waited(result))
            return;
        // A directory without its data file reports PS2MU_ERR_NO_SAVE, while a missing directory
        // was already reported as PS2MU_ERR_LOAD_FAILED in step 1.
        if (result == sceMcResNoEntry)
            return Finish(PS2MU_ERR_NO_SAVE);
        if (result < 0)
            return Finish(Minor(result) ? PS2MU_ERR_CARD : PS2MU_ERR_NO_CARD);
        m_FileHandle = result;
        MC_PRINT(0, "File handle has been set");
        if (sceMcRead(m_FileHandle, m_ArgData, desc.dataSize) < 0)
            return Finish(PS2MU_ERR_LOAD_FAILED);
        m_Step = 3;
        return;
    case 3:
        if (!Waited(result))
            return;
        if (result < 0)
            return Finish(Minor(result) ? PS2MU_ERR_LOAD_FAILED : PS2MU_ERR_NO_CARD);
        // Kept because the close that follows overwrites the result; the byte count is judged
        // after it.
        m_FileDone = result;
        if (sceMcClose(m_FileHandle) < 0)
        {
            // The data is already in the caller's buffer, so a refused close does not fail the
            // load. The handle is handed on for another attempt, and the refresh is skipped
            // because that close may be occupying the library.
            DropFileHandle();
            if (m_FileDone < desc.dataSize)
                return Finish(PS2MU_ERR_LOAD_FAILED);
            m_Step = 6;
            return;
        }
        m_Step = 4;
        return;
    case 4:
        if (!Waited(result))
            return;
        m_FileHandle = -1; // closed, or gone with the card
        // Minor close errors are ignored here for the same reason; just a lost card ends the load.
        if (result <= -10)
            return Finish(PS2MU_ERR_NO_CARD);
        if (m_FileDone < desc.dataSize)
            return Finish(PS2MU_ERR_LOAD_FAILED);
        m_Step        = 5;
        m_RefreshStep = 0;
        return;
    case 5:
        // An error during this refresh does end the load as failed, although the data has been
        // read.
        if (ReEvaluateCardStatus())
            m_Step = 6;
        return;
    case 6:
        if (TimeSinceGranted(kShortMinSeconds))
            Finish(PS2MU_OK);
        return;
    }
}

// ---------------------------------------------------------------------------
// Delete

// One of the five files, in the reverse of the order they were written.
bool PS2MemoryUnitManager::DeleteGameHandlerDeleteSingleFile()
{
    // Starts the delete in sub-step 0 and waits for it in sub-step 1. True means the file is gone
    // and m_SubStep is ready for the next one.
    const PS2MemCardSaveTypeDesc& desc = m_SaveTypes[m_ArgSaveType];
    int                           result;
    if (m_SubStep == 0)
    {
        const char* name = m_FileIndex == 0   ? "BrowseText"
                           : m_FileIndex == 1 ? desc.dataFile
                           : m_FileIndex == 2 ? "icon.ico"
                           : m_FileIndex == 3 ? "icon.sys"
                                              : desc.dirs[m_ArgDirIndex] + 1;
        if (sceMcDelete(m_Port, m_Slot, name) < 0)
            return Finish(PS2MU_ERR_DELETE_FAILED), false;
        m_SubStep = 1;
        return false;
    }
    if (!Waited(result))
        return false;
    // A file that is already missing counts as deleted, so a delete that was cut short can be
    // repeated.
    if (result == 0 || result == sceMcResNoEntry)
    {
        m_SubStep = 0;
        return true;
    }
    return Finish(Minor(result) ? PS2MU_ERR_DELETE_FAILED : PS2MU_ERR_NO_CARD), false;
}

// Enters the directory, removes its five files one at a time, then the directory, and finally
// clears the list entry and refreshes the card status.
void PS2MemoryUnitManager::DeleteGameHandler()
{
    const PS2MemCardSaveTypeDesc& desc  = m_SaveTypes[m_ArgSaveType];
    const char*                   path  = desc.dirs[m_ArgDirIndex];
    SingleSavedGameInfo&          entry = m_SavedGames[m_ArgSaveType * kPS2MaxDirsPerType + m_ArgDirIndex];
    int                           result;
    switch (m_Step)
    {
    case 0:
        if (!entry.exists)
            return Finish(PS2MU_ERR_NO_SAVE);
        if (sceMcChdir(m_Port, m_Slot, path, nullptr) < 0)
            return Finish(PS2MU_ERR_DELETE_FAILED);
        m_Step = 1;
        return;
    case 1:
        if (!Waited(result))
            return;
        if (result != 0)
            return Finish(Minor(result) ? PS2MU_ERR_DELETE_FAILED : PS2MU_ERR_NO_CARD);
        m_FileIndex = 0;
        m_SubStep   = 0;
        m_Step      = 2;
        return;
    case 2:
        // The index moves on only when a file is really gone, because the right side is not
        // evaluated while the helper returns false.
        if (DeleteGameHandlerDeleteSingleFile() && ++m_FileIndex == 5)
            m_Step = 3;
        return;
    case 3:
        // Possible only now that the directory is empty. The full path is used, as the card's
        // current directory is still the one being deleted.
        if (sceMcDelete(m_Port, m_Slot, path) < 0)
            return Finish(PS2MU_ERR_DELETE_FAILED);
        m_Step = 4;
        return;
    case 4:
        if (!Waited(result))
            return;
        if (result <= -10)
            return Finish(PS2MU_ERR_NO_CARD);
        if (result != 0)
            return Finish(PS2MU_ERR_CARD);
        m_Step = 5;
        return;
    case 5:
        // The entry stays listed until the minimum time has passed, then it is cleared the way
        // ClearAvailableGamesList does it.
        if (!TimeSinceGranted(kShortMinSeconds))
            return;
        std::memset(&entry, 0, sizeof entry);
        entry.saveType = -1;
        entry.dirIndex = -1;
        m_Step         = 6;
        // The deletion freed space and entries, so the status is read again before the command
        // reports success.
        m_RefreshStep  = 0;
        return;
    case 6:
        if (ReEvaluateCardStatus())
            Finish(PS2MU_OK);
        return;
    }
}
