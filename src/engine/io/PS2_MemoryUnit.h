// Memory-card units: the C interface over the one card manager
// (gpPS2MemoryUnitManager). Commands (mount, format, save, load, delete) run
// one at a time across frames; their results arrive through
// MEMORY_UNIT_GetNextEvent.
#pragma once

#include "base/x_types.h"

// One place for a saved game (a save type's directory).
struct SingleSavedGameInfo
{
    s32  exists;   // 1 when a saved game is there
    s32  saveType; // -1 when empty
    s32  dirIndex; // -1 when empty
    char name[32];
    s32  time[6]; // year, month, day, hour, minute, second of the directory
};
static_assert(sizeof(SingleSavedGameInfo) == 68, "saved-game record layout");

struct MemoryUnitEvent
{
    s32 failed;      // 1 when errorCode is not 0
    s32 returnValue; // 1 success, 0 failure
    s32 errorCode;   // PS2MU_ERR_...
};

// Result codes of commands and requests.
enum
{
    PS2MU_OK                = 0,
    PS2MU_ERR_NO_UNIT       = 1,  // request: no active unit
    PS2MU_ERR_OTHER_ACTIVE  = 2,  // select: another unit is active
    PS2MU_ERR_BAD_ID        = 3,  // select: identifier outside 0-7
    PS2MU_ERR_BUSY          = 4,  // a command is in progress
    PS2MU_ERR_NO_CARD       = 5,  // the card is gone
    PS2MU_ERR_UNFORMATTED   = 7,  // mount of an unformatted card; format refused
    PS2MU_ERR_FORMATTED     = 8,  // format of a formatted card
    PS2MU_ERR_BAD_TYPE      = 9,  // mount of an unknown card type
    PS2MU_ERR_SAVE_FULL     = 14, // save: not enough space
    PS2MU_ERR_NO_SAVE       = 16, // load: no data file; delete: no saved game
    PS2MU_ERR_SAVE_EXISTS   = 17, // save: a saved game is already there
    PS2MU_ERR_SAVE_DENIED   = 18,
    PS2MU_ERR_SAVE_FAILED   = 19,
    PS2MU_ERR_LOAD_FAILED   = 20,
    PS2MU_ERR_DELETE_FAILED = 21,
    PS2MU_ERR_CARD          = 24, // the card reported an error
    // save: the new save is whole in its place, but the card went before the
    // old copy it replaced was cleared; that copy stays beside it, set
    // aside, until the next save to the place clears it
    PS2MU_SAVED_OLD_LEFT = 25,
};

int  MEMORY_UNIT_Create(char* name);
int  MEMORY_UNIT_Initialize(char* resourceFile);
void MEMORY_UNIT_Destroy();
void MEMORY_UNIT_Update();
void MEMORY_UNIT_EnableScanning();
int  MEMORY_UNIT_IsConnected(int id);
int  MEMORY_UNIT_LockMemoryUnit(int id);
int  MEMORY_UNIT_UnLockMemoryUnit(int id);
int  MEMORY_UNIT_GetSaveGameUserDataSizeInBytes(int saveType);
int  MEMORY_UNIT_SelectActiveMemoryUnit(int id, unsigned char* unused, int unused2);
int  MEMORY_UNIT_ReleaseActiveMemoryUnit();
int  MEMORY_UNIT_GetFreeBlocks();
int  MEMORY_UNIT_GetFreeFiles();
int  MEMORY_UNIT_Format();
int  MEMORY_UNIT_SaveGame(int saveType, int dirIndex, void* data, char* browserText, int titleLineBreak);
// Like SaveGame for a place that holds a save: the old save stays whole
// until the new one is whole, then the new one takes its place.
int  MEMORY_UNIT_ReplaceGame(int saveType, int dirIndex, void* data, char* browserText, int titleLineBreak);
int  MEMORY_UNIT_LoadGame(int saveType, int dirIndex, void* destination);
int  MEMORY_UNIT_DeleteGame(int saveType, int dirIndex);
int  MEMORY_UNIT_GetSaveGameList(int saveType, int* count, SingleSavedGameInfo** list);
int  MEMORY_UNIT_GetNextEvent(MemoryUnitEvent* event);
void MEMORY_UNIT_SetBrowserTitleText(char* text);
