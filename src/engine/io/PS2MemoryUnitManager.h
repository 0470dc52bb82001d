// The card manager: watches the card positions, keeps one card as the active
// unit and runs one command at a time as a step machine advanced once a frame.
#pragma once

#include "base/x_types.h"
#include "engine/io/PS2ConsoleIcon.h"
#include "engine/io/PS2_MemoryUnit.h"
#include "host/memcard.h"

// One possible card position.
struct PS2MemoryUnit
{
    void Reset();

    s32  m_ID        = -1;
    s32  m_Connected = 0;
    s32  m_Formatted = 0;
    s32  m_CardType  = 0;
    s32  m_Free      = 0; // free clusters
    char m_Name[48]  = {};
};

// One kind of saved game as the memory-card resource file describes it.
struct PS2MemCardSaveTypeDesc
{
    s32  numDirs;     // 0-4, one saved game per directory
    char dirs[4][32]; // card paths, "/NAME"
    char dataFile[32];
    s32  dataSize;
};
static_assert(sizeof(PS2MemCardSaveTypeDesc) == 168, "save-type description layout");

// The resource file's header (offsets from the start of the file).
struct PS2MemCardResourceHeader
{
    s32 platform; // 0 for this console
    s32 numSaveTypes;
    s32 saveTypesOffset;
    s32 iconInfoOffset;
    s32 iconDataOffset;
    s32 totalSize;
};
static_assert(sizeof(PS2MemCardResourceHeader) == 24, "resource header layout");

enum PS2MU_Command
{
    PS2MU_CMD_NONE,
    PS2MU_CMD_MOUNT,
    PS2MU_CMD_FORMAT,
    PS2MU_CMD_SAVE,
    PS2MU_CMD_LOAD,
    PS2MU_CMD_DELETE,
};

constexpr int kPS2MaxMemoryUnits  = 8;
constexpr int kPS2MaxDirsPerType  = 4;
constexpr int kPS2BrowseTextBytes = 32;

class PS2MemoryUnitManager
{
public:
    PS2MemoryUnitManager();
    ~PS2MemoryUnitManager();
    PS2MemoryUnitManager(const PS2MemoryUnitManager&)            = delete;
    PS2MemoryUnitManager& operator=(const PS2MemoryUnitManager&) = delete;

    // Resource file.
    int  Initialize(const char* name);
    void InitializeAllDefaultIconData();
    void BuildIconFromResourceData(const PS2MemCardResourceIconInfo* info, const u8* data);
    void ClearAvailableGamesList();
    int  GetUserDataByteSize(int saveType) const;

    // Per frame.
    void Update();

    // Requests.
    int RequestNewCommand(int command);
    int SelectActiveMemoryUnit(int id);
    int ReleaseActiveMemoryUnit();
    int FormatCard();
    int SaveGame(int saveType, int dirIndex, void* data, const char* browserText, int titleLineBreak);
    // A save over the one at that place: the new files are written beside the
    // old ones and swapped in, so the place holds the old or the new save.
    int  ReplaceGame(int saveType, int dirIndex, void* data, const char* browserText, int titleLineBreak);
    int  LoadGame(int saveType, int dirIndex, void* destination);
    int  DeleteGame(int saveType, int dirIndex);
    bool IsCommandComplete() const;
    int  GetLastCommandValues(int* returnValue, int* errorCode);

    static const char* GetCommandNameAsString(int command);

    // Reading.
    bool                          Initialized() const { return m_Initialized; }
    int                           NumSaveTypes() const { return m_NumSaveTypes; }
    const PS2MemCardSaveTypeDesc* SaveType(int saveType) const;
    SingleSavedGameInfo*          SavedGames(int saveType);
    const PS2ConsoleIconSys&      IconSys() const { return m_IconSys; }
    const PS2ConsoleIconData&     IconData() const { return m_IconData; }
    PS2MemoryUnit&                Unit(int id) { return m_Units[id]; }
    PS2MemoryUnit*                ActiveUnit() { return m_ActiveUnit; }
    int                           CurrentCommand() const { return m_Command; }
    bool                          ResultPending() const { return m_ResultPending; }
    bool                          ScanningEnabled() const { return m_ScanningEnabled; }
    void                          EnableScanning() { m_ScanningEnabled = true; }

private:
    typedef void (PS2MemoryUnitManager::*CommandHandler)();

    void Release();
    void ProcessCardConnected(PS2MemoryUnit& unit);
    void ProcessCardDisconnected(PS2MemoryUnit& unit);
    void UpdateCardChecks();
    bool DrainClosingHandle();

    // Step machine helpers.
    int Poll(int& result);
    // Polls the running request: false while it runs, and false after ending
    // the command with "no card" when the poll itself fails.
    bool Waited(int& result);
    void CompleteCommandAndWaitForUser(int returnValue, int errorCode);
    // Once a save is whole in its place it has succeeded, whatever ends the
    // command after that: the code then says what else is on the card.
    void Finish(int errorCode);
    void DropFileHandle();
    int  ReEvaluateCardStatus();
    void NextEnumeratedDirectory();
    bool SaveGameHandlerSaveSingleFile();
    bool DeleteGameHandlerDeleteSingleFile();
    // Removes a save's directory and its five files step by step: 0 while
    // running, 1 when gone (or never there), -1 when the command has ended.
    int RemoveSaveDirectory(const char* path);
    // Finishes a swap a save broke off: the place's directory is missing but
    // its set-aside old copy is there.
    void MountHandlerRecover();
    void FillSavedGameEntry();
    bool m_SaveInPlace = false; // the running save is whole in its place
    bool TimeSinceGranted(double seconds) const;

    void MountHandler();
    void MountHandlerGetSavedGames();
    void FormatHandler();
    void SaveGameHandler();
    void LoadGameHandler();
    void DeleteGameHandler();

    bool           m_Initialized   = false;
    CommandHandler m_Handler       = nullptr;
    int            m_Command       = PS2MU_CMD_NONE;
    int            m_Step          = 0;
    int            m_SubStep       = 0;
    int            m_RefreshStep   = 0;
    double         m_CommandStart  = 0.0;
    bool           m_Complete      = false;
    bool           m_ResultPending = false;
    int            m_ReturnValue   = 0;
    int            m_ErrorCode     = 0;

    bool m_ScanningEnabled = false;
    int  m_BackgroundTurn  = 0; // 1 while the card checks have the turn
    bool m_CheckInProgress = false;
    int  m_CheckID         = -1;

    int         m_FileHandle    = -1;
    int         m_ClosingHandle = -1; // a dropped handle whose close is running
    char        m_FileName[256] = {};
    const void* m_FileData      = nullptr;
    int         m_FileBytes     = 0;
    int         m_FileDone      = 0; // bytes the last read or write moved

    PS2ConsoleIconData m_IconData;
    PS2ConsoleIconSys  m_IconSys;
    char               m_BrowserText[kPS2IconTitleChars + 1] = {};
    int                m_TitleLineBreak                      = 0;

    PS2MemCardSaveTypeDesc* m_SaveTypes    = nullptr;
    SingleSavedGameInfo*    m_SavedGames   = nullptr; // 4 per save type
    int                     m_NumSaveTypes = 0;

    bool  m_Replace     = false; // the save replaces the one at its place
    char  m_NewPath[40] = {};    // where the new files are written first
    char  m_OldPath[40] = {};    // where a replaced save waits until the swap is done
    int   m_DirStep     = 0;     // RemoveSaveDirectory's position
    int   m_DirFile     = 0;
    bool  m_Recovered   = false; // the directory under enumeration was recovered once
    int   m_ArgSaveType = 0;
    int   m_ArgDirIndex = 0;
    void* m_ArgData     = nullptr;
    int   m_EnumType    = 0;
    int   m_EnumDir     = 0;
    int   m_FileIndex   = 0;

    PS2MemoryUnit  m_Units[kPS2MaxMemoryUnits];
    PS2MemoryUnit* m_ActiveUnit  = nullptr;
    int            m_Port        = -1;
    int            m_Slot        = -1;
    int            m_FreeEntries = 0;
    sceMcTblGetDir m_DirBuffer   = {};
};

extern PS2MemoryUnitManager* gpPS2MemoryUnitManager;

// Diagnostics of the card layer; silent in this build.
void MC_PRINT(unsigned char level, const char* format, ...);
