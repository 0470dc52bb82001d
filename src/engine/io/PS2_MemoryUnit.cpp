/*
 * Forwards plain function calls to the single manager object and gives a fixed answer when that
 * object does not exist. MEMORY_UNIT_Create has to run first, and scanning has to be enabled
 * before MEMORY_UNIT_Update passes frames on to the manager. After that a caller selects a unit,
 * makes a request, keeps updating and asks MEMORY_UNIT_GetNextEvent for the outcome.
 */
#include "engine/io/PS2_MemoryUnit.h"

#include "engine/io/PS2MemoryUnitManager.h"

int MEMORY_UNIT_Create(char*)
{
    // A second call keeps the existing manager, so its state survives and nothing leaks.
    if (!gpPS2MemoryUnitManager)
        gpPS2MemoryUnitManager = new PS2MemoryUnitManager();
    return 1;
}

int MEMORY_UNIT_Initialize(char* resourceFile)
{
    return gpPS2MemoryUnitManager && resourceFile ? gpPS2MemoryUnitManager->Initialize(resourceFile) : 0;
}

void MEMORY_UNIT_Destroy()
{
    delete gpPS2MemoryUnitManager;
    // Clearing the pointer sends later calls down their no-manager path and lets
    // MEMORY_UNIT_Create build a new one.
    gpPS2MemoryUnitManager = nullptr;
}

void MEMORY_UNIT_Update()
{
    if (gpPS2MemoryUnitManager && gpPS2MemoryUnitManager->ScanningEnabled())
        gpPS2MemoryUnitManager->Update();
}

void MEMORY_UNIT_EnableScanning()
{
    if (gpPS2MemoryUnitManager)
        gpPS2MemoryUnitManager->EnableScanning();
}

int MEMORY_UNIT_IsConnected(int id)
{
    PS2MemoryUnitManager* m = gpPS2MemoryUnitManager;
    if (!m)
        return 0;
    // The identifier -1 stands for the active unit; others must be 0 to 7, since Unit() indexes
    // its array unchecked.
    if (id == -1)
        return m->ActiveUnit() ? m->ActiveUnit()->m_Connected : 0;
    return id >= 0 && id < kPS2MaxMemoryUnits ? m->Unit(id).m_Connected : 0;
}

int MEMORY_UNIT_LockMemoryUnit(int) { return 1; }

int MEMORY_UNIT_UnLockMemoryUnit(int) { return 1; }

int MEMORY_UNIT_GetSaveGameUserDataSizeInBytes(int saveType)
{
    return gpPS2MemoryUnitManager ? gpPS2MemoryUnitManager->GetUserDataByteSize(saveType) : 0;
}

int MEMORY_UNIT_SelectActiveMemoryUnit(int id, unsigned char*, int)
{
    return gpPS2MemoryUnitManager ? gpPS2MemoryUnitManager->SelectActiveMemoryUnit(id) : PS2MU_ERR_NO_CARD;
}

int MEMORY_UNIT_ReleaseActiveMemoryUnit()
{
    return gpPS2MemoryUnitManager ? gpPS2MemoryUnitManager->ReleaseActiveMemoryUnit() : 1;
}

int MEMORY_UNIT_GetFreeBlocks()
{
    PS2MemoryUnit* unit = gpPS2MemoryUnitManager ? gpPS2MemoryUnitManager->ActiveUnit() : nullptr;
    if (!unit)
        return 0;
    // Two clusters are held back from the reported figure: 10 free gives 8, while 2, 1 or 0 free
    // gives 0.
    const int blocks = unit->m_Free - 2;
    return blocks < 1 ? 0 : blocks;
}

int MEMORY_UNIT_GetFreeFiles() { return 1; }

int MEMORY_UNIT_Format() { return gpPS2MemoryUnitManager ? gpPS2MemoryUnitManager->FormatCard() : PS2MU_ERR_NO_UNIT; }

int MEMORY_UNIT_SaveGame(int saveType, int dirIndex, void* data, char* browserText, int titleLineBreak)
{
    return gpPS2MemoryUnitManager
               ? gpPS2MemoryUnitManager->SaveGame(saveType, dirIndex, data, browserText, titleLineBreak)
               : PS2MU_ERR_NO_UNIT;
}

int MEMORY_UNIT_ReplaceGame(int saveType, int dirIndex, void* data, char* browserText, int titleLineBreak)
{
    return gpPS2MemoryUnitManager
               ? gpPS2MemoryUnitManager->ReplaceGame(saveType, dirIndex, data, browserText, titleLineBreak)
               : PS2MU_ERR_NO_UNIT;
}

int MEMORY_UNIT_LoadGame(int saveType, int dirIndex, void* destination)
{
    return gpPS2MemoryUnitManager ? gpPS2MemoryUnitManager->LoadGame(saveType, dirIndex, destination)
                                  : PS2MU_ERR_NO_UNIT;
}

int MEMORY_UNIT_DeleteGame(int saveType, int dirIndex)
{
    return gpPS2MemoryUnitManager ? gpPS2MemoryUnitManager->DeleteGame(saveType, dirIndex) : PS2MU_ERR_NO_UNIT;
}

int MEMORY_UNIT_GetSaveGameList(int saveType, int* count, SingleSavedGameInfo** list)
{
    PS2MemoryUnitManager*         m     = gpPS2MemoryUnitManager;
    const PS2MemCardSaveTypeDesc* desc  = m ? m->SaveType(saveType) : nullptr;
    SingleSavedGameInfo*          games = m ? m->SavedGames(saveType) : nullptr;
    // The count is the number of places the save type has, whereas the return value is how many of
    // them hold a save. With 4 places and 1 save, count is 4 and the result is 1.
    if (count)
        *count = desc ? desc->numDirs : 0;
    int existing = 0;
    for (int i = 0; games && i < kPS2MaxDirsPerType; ++i)
        existing += games[i].exists ? 1 : 0;
    // The list covers the type's places including empty ones, so callers must test exists on each
    // entry. It points into the manager's own records and must not be freed.
    if (list)
        *list = existing ? games : nullptr;
    return existing;
}

int MEMORY_UNIT_GetNextEvent(MemoryUnitEvent* event)
{
    PS2MemoryUnitManager* m = gpPS2MemoryUnitManager;
    if (!m || !m->ResultPending() || m->CurrentCommand() == PS2MU_CMD_NONE)
        return 0;
    int       returnValue = 0, errorCode = 0;
    const int command = m->CurrentCommand();
    m->GetLastCommandValues(&returnValue, &errorCode);
    // Without an event to fill, the caller still learns that a result was there.
    if (!event)
        return 1;
    // A save that is whole on the card is reported as such, card or not.
    if ((m->ActiveUnit() && m->ActiveUnit()->m_Connected) || (command == PS2MU_CMD_SAVE && returnValue == 1))
        *event = MemoryUnitEvent{errorCode != 0 ? 1 : 0, returnValue, errorCode};
    else
        *event = MemoryUnitEvent{1, 0, PS2MU_ERR_NO_CARD};
    // PS2MU_SAVED_OLD_LEFT arrives as failed 1 with returnValue 1, so a caller has to check
    // returnValue before treating a save as lost.
    return 1;
}

void MEMORY_UNIT_SetBrowserTitleText(char*) {}
