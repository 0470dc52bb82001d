// The memory-card command manager: turns the game's card requests into single
// steps on the memory-unit layer, one step per frame from the game's update,
// wraps saved data in a checksummed block and reports each outcome once
// through a completion callback. It also watches unit 0 and raises the
// memory-unit cause when a card comes or goes.
#pragma once

#include "base/x_string.h"
#include "base/x_types.h"
#include "engine/io/PS2_MemoryUnit.h"

// One request: filled by the caller, copied when served, handed back.
struct CMemoryUnitData
{
    enum
    {
        SAVED_GAMES = 4,
    };
    s32                 m_SaveType   = 0;
    s32                 m_Slot       = 0;
    s32                 m_MemoryUnit = 0;
    void*               m_pUserData  = nullptr; // source of a save, destination of a load
    x_std::string       m_BrowserText;
    s32                 m_BrowserTextBreak = 0;
    x_std::string       m_RequestName;
    s32                 m_Action                  = 0;
    s32                 m_Result                  = 24;
    SingleSavedGameInfo m_SavedGames[SAVED_GAMES] = {};
    s32                 m_SavedGameCount          = 0;
    s32                 m_ListValue               = 0;
    s32                 m_Blocks                  = 0;
    s32                 m_TotalSavedGames         = 0;
    s32                 m_CallerFlag              = 0;
    // Why the request failed, when its result alone does not tell.
    x_std::string m_Reason;
};

class CMemoryUnitManager
{
public:
    typedef void (*Callback)(CMemoryUnitData&, const void*);

    enum State
    {
        STATE_IDLE        = 0,
        STATE_SAVE        = 1,
        STATE_LOAD        = 2,
        STATE_DELETE      = 3,
        STATE_FORMAT      = 4,
        STATE_CHECK_SPACE = 5,
        STATE_CHECK_EXIST = 6,
    };

    enum CommandType
    {
        COMMAND_NONE            = 0,
        COMMAND_USER_DATA_SIZE  = 2,
        COMMAND_SELECT          = 3,
        COMMAND_RELEASE         = 4,
        COMMAND_FREE_BLOCKS     = 6,
        COMMAND_FREE_FILES      = 7,
        COMMAND_REQUIRED_BLOCKS = 8,
        COMMAND_FORMAT          = 9,
        COMMAND_SAVE            = 10,
        COMMAND_LOAD            = 11,
        COMMAND_DELETE          = 12,
        COMMAND_LIST            = 13,
    };

    enum Status
    {
        STATUS_OK        = 0,
        STATUS_BUSY      = 4,
        STATUS_NO_CARD   = 5,
        STATUS_BAD_TYPE  = 9,
        STATUS_NO_SPACE  = 14,
        STATUS_NO_SAVE   = 16,
        STATUS_BAD_DATA  = 23,
        STATUS_NO_RESULT = 24,
        // saved, but the card went before the replaced save's old copy was
        // cleared: it stays beside the new one until the next save there
        STATUS_SAVED_OLD_LEFT = 25,
    };

    enum
    {
        HEADER_BYTES    = 28, // size, checksum, 20 unused bytes
        BUFFER_SPARE    = 38, // the work buffer is user data + this
        REQUIRED_BLOCKS = 72,
        // A step the layer calls busy is tried again this many times before
        // the request ends with the busy status.
        BUSY_RETRIES = 60,
    };

    struct ChecksumHeader
    {
        u32 m_Size;
        u32 m_Checksum;
        u8  m_Unused[20];
    };
    static_assert(sizeof(ChecksumHeader) == HEADER_BYTES, "save block header layout");

    CMemoryUnitManager() {}
    ~CMemoryUnitManager() { delete[] m_pBuffer; }
    CMemoryUnitManager(const CMemoryUnitManager&)            = delete;
    CMemoryUnitManager& operator=(const CMemoryUnitManager&) = delete;

    int  Initialize(const char* resourceFile);
    void SetBrowserTitleText(char* text);
    void Update();

    // Each returns 1 when the request is taken. A request made while another
    // is served is refused: it returns 0 and the record's result is busy.
    int SaveData(CMemoryUnitData& data, Callback callback, const void* callbackData);
    int LoadData(CMemoryUnitData& data, Callback callback, const void* callbackData);
    int DeleteData(CMemoryUnitData& data, Callback callback, const void* callbackData);
    int FormatUnit(CMemoryUnitData& data, Callback callback, const void* callbackData);
    int CheckAvailableSpace(CMemoryUnitData& data, Callback callback, const void* callbackData);
    int CheckFileExist(CMemoryUnitData& data, Callback callback, const void* callbackData);
    int LockMemoryUnit(CMemoryUnitData& data, Callback callback, const void* callbackData);
    int UnLockMemoryUnit(CMemoryUnitData& data, Callback callback, const void* callbackData);

    // The bytes of caller data a save type holds: the card's block less the header.
    static int UserDataSize(int saveType);

    // Steps.
    int GetSaveGameUserDataSizeInBytes(int saveType);
    int SelectActiveMemoryUnit(int unit, unsigned char* buffer, int size);
    int ReleaseActiveMemoryUnit();
    int GetFreeBlocks();
    int GetFreeFiles();
    int GetRequiredBlocksFreeToSaveGameType(int saveType, int* blocks, int unused);
    int Format();
    int SaveGame(int saveType, int slot, void* data, char* browserText, int textBreak);
    int LoadGame(int saveType, int slot, void* destination);
    int DeleteGame(int saveType, int slot);
    int GetSaveGameList(int saveType, int* count, SingleSavedGameInfo** list);

    bool        TestLoadedData(void* block);
    static void BuildChecksum(ChecksumHeader* header, unsigned char* data, int size);
    static bool TestChecksum(ChecksumHeader* header, unsigned char* data, int size);
    static u32  Checksum(const unsigned char* data, int size);
    // What a result means, for warnings.
    static const char* ResultText(int result);

    bool IsIdle() const { return m_State == STATE_IDLE; }

    s32                  m_State = STATE_IDLE;
    CMemoryUnitData      m_Data;
    s32                  m_Command           = COMMAND_NONE;
    s32                  m_CommandValue      = STATUS_NO_RESULT;
    s32                  m_CommandStatus     = STATUS_NO_RESULT;
    s32                  m_CommandInProgress = 0;
    Callback             m_pCallback         = nullptr;
    const void*          m_pCallbackData     = nullptr;
    u8*                  m_pBuffer           = nullptr;
    s32                  m_FreeBlocks        = 0;
    s32                  m_FreeFiles         = 0;
    s32                  m_RequiredBlocks    = 0;
    s32                  m_UserDataSize      = 0;
    SingleSavedGameInfo* m_pSavedGames       = nullptr;
    s32                  m_SavedGameCount    = 0;
    s32                  m_LastConnected     = 0;
    s32                  m_Initialized       = 0;
    s32                  m_BusyRetries       = 0;

private:
    int  Start(State state, const char* name, CMemoryUnitData& data, Callback callback, const void* callbackData);
    bool BeginCommand(CommandType type);
    bool StepEnded();
    void UpdateState();
    void RetryCommand();
    void ProcessSaveDataState();
    void ProcessLoadDataState();
    void ProcessDeleteDataState();
    void ProcessFormatState();
    void ProcessCheckAvailableSpaceState();
    void ProcessCheckFileExistState();
    template <typename Call> int Synchronous(CommandType type, int refused, Call call);
    template <typename Call> int EventStep(CommandType type, Call call);
    int                          SaveBlock();
    bool                         SlotHoldsSave() const;
    void                         ListSaves();
    // Releases the unit and completes with RESULT.
    void Finish(int result);
    void HandleStateComplete();
};
