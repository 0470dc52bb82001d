// The game object: owns the level stack and the standby levels, the settings,
// the controllers and the services that outlive levels; turns timer ticks
// into frame times, serves level requests, updates the levels from the top of
// the stack down and renders them from the bottom up.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"
#include "game/Languages.h"

#include <cstdarg>
#include <vector>

class CLevel;
class CGameSettings;
class CGameControllers;
class CHostInfo;
class CTreeFileManager;
class CPreCacheManager;
class CSoundManager;
class CActorTypeList;
class CActorInstanceValues;
class CDebugMessages;
class CTextGroups;
class CFonts;
class CHistories;
class CActor;
class CActorModeDetails;
class CGeometry;
class CMaterial;
class CMemoryUnitManager;
class CFakeJoystickInput;
class CAutomatedTest;
class CPath;
class CPathNode;
class CNavData;
class CNavNode;
class CNavLink;
struct CMemoryUnitData;

class CGame
{
public:
    // One level push request.
    struct CLevelCreationInfo
    {
        x_std::string m_FileName;
        bool          m_Rendered             = true;
        bool          m_Updated              = true;
        bool          m_AllowsOthersToUpdate = false;
        bool          m_AllowsOthersToRender = false;
        bool          m_PortalTarget         = false;
        bool          m_SwapWithLevelBelow   = false;
        bool          m_MoveToBottom         = false;
        bool          m_LoadingScreen        = true;
        bool          m_Reload               = false;
        x_std::string m_SecondName;
        u32           m_OriginatingLevelHashedId = 0;
    };

    // An entry of the level-select list.
    struct CPrelistedLevel
    {
        x_std::string m_FileName;
        x_std::string m_DisplayName;
    };

    enum eLoadingScreenPhase
    {
        LOADING_SCREEN_PHASE_0 = 0,
        LOADING_SCREEN_PHASE_1 = 1,
    };

    enum
    {
        DATA_FILE_NAME_SIZE = 261,
        // How often the game file is read before the game gives up.
        GAME_FILE_ATTEMPTS = 3,
    };

    explicit CGame(const char* name);
    virtual ~CGame();

    virtual void        Begin(CGameSettings* settings);
    virtual void        Update(float frameTime);
    virtual void        Render();
    virtual const char* Name() const = 0;
    virtual const char* Version() const;
    virtual void        InitializeLoadingScreen() { m_LoadingScreenUp = true; }
    virtual void        UpdateLoadingScreen(eLoadingScreenPhase) {}
    virtual void        RenderLoadingScreen() {}
    virtual void        DestroyLoadingScreen() { m_LoadingScreenUp = false; }
    virtual bool        InitializeFileSystem();
    virtual const char* StartupLevelFileName() const { return nullptr; }
    virtual void        PrepareLevelSelectionList(std::vector<CPrelistedLevel>& list);
    virtual CLevel*     CreateLevel(const char* fileName);
    // The framework's actor classes by code name (null for an empty or
    // unknown name): the fallback of the game's own table.
    virtual CActor* CreateActor(const char* name) = 0;
    virtual CActor* CreateDeity();
    // A surface material of that name, so the rules layer can use its own.
    virtual CMaterial* CreateMaterial(const char* name);
    // The details object of an actor type's mode.
    virtual CActorModeDetails* CreateActorModeDetails() const;
    // The classes of the level's paths and navigation graph.
    virtual CPath*     CreatePath();
    virtual CPathNode* CreatePathNode();
    virtual CNavData*  CreateNavigationData();
    virtual CNavNode*  CreateNavigationNode();
    virtual CNavLink*  CreateNavigationLink();
    // What simple actor shadows draw: a shadow mesh, else a material (the
    // base game has neither: null and -1).
    virtual CGeometry* ShadowMesh(int) const { return nullptr; }
    virtual int        ShadowMaterial(int) const { return -1; }
    // The distance within which sound links' sounds update when a link
    // gives 0; the engine's game has none.
    virtual int DefaultSoundUpdateDistance() const { return 0; }
    // Puts back the player positions a quick reload saved.
    virtual void HandleNewLevel(CLevel&, int) { RestorePlayerPositionsAndOrientations(); }
    // Raises the controller cause on the live stack levels.
    virtual void HandleChangeInConnectedControllers(unsigned int previous, unsigned int now);
    // Replaces the stack with an empty "Front end" level holding a camera
    // and the level-select menu on controller 1.
    virtual void  LoadDebugFrontEndLevel();
    virtual float AdjustedUpdateTime(float frameTime) const;
    // The bits that collision causes test for a collision's material type.
    virtual unsigned int AdjustMaterialType(unsigned int type) const { return type; }
    // Resets the depth buffer before a level drawn over another.
    virtual void ClearDepthBuffer();

    // Per frame, from the main loop.
    void DoUpdate();

    // ---- Debug and profiling aids (GameDebug.cpp) ----------------------------
    // True when this frame's game update runs.
    bool DebugManageFrameStepping(float realFrameTime);
    void DebugManageTimeScaling(float realFrameTime);
    void CountSlowFrames(float frameTime);
    void PeriodicallyResetPerformanceTimers();
    void ManageDebugAndProfilingInfo();
    // Each print's countdown is armed by its setting (0.05 s, 2 s, or 4 s
    // for the repeating actor costs); it prints when the countdown runs out.
    void ManagePrintingOfActorCosts();
    // The countdowns of the seven prints, in the order the game manages them.
    float m_PrintCountdowns[7] = {};
    void  ManagePrintingOfAllActorTriangleCounts();
    void  ManagePrintingOfAllStaticMeshActorTriangleCounts();
    void  ManagePrintingOfAllDynamicMeshActorTriangleCounts();
    void  ManagePrintingOfAllRenderedActorTriangleCounts();
    void  ManagePrintingOfRenderedStaticMeshActorTriangleCounts();
    void  ManagePrintingOfRenderedDynamicMeshActorTriangleCounts();
    // Runs the scripted inputs and deletes those that have ended.
    void UpdateFakeJoystickInputs(float frameTime);
    void UpdateNarrative();
    void SavePlayerPositionsAndOrientations();
    void RestorePlayerPositionsAndOrientations();
    void FreePlayerPositionsAndOrientations();
    // The lowest stack index of a level with a player, or -1.
    int          FindLevelWithPlayers() const;
    virtual void RestartLevel(const char* secondName);
    void         SaveScreenShotIfRequested();
    bool         CheckForScreenShot() const;
    void         SaveScreenShot();

    // Level requests and the stack.
    void    PushLevelSoon(const CLevelCreationInfo& request);
    void    PushLevelSoon(const char* fileName, bool allowsOthersToRender, bool allowsOthersToUpdate);
    bool    HasPendingLevelChange() const { return !m_PushRequest.m_FileName.empty(); }
    CLevel* PushLevel(const CLevelCreationInfo& request);
    CLevel* PushLevel(CLevel* level, bool allowsOthersToRender, bool allowsOthersToUpdate);
    void    PopLevel();
    void    PopLevels();
    void    RemoveLevel(CLevel* level);
    void    RemoveLevelsExcept(CLevel* level);
    int     LevelIndex(const CLevel* level) const;
    CLevel* TopmostLevel(unsigned int typeMask, bool mustBeUpdated, bool mustBeRendered) const;
    CLevel* FindLevel(unsigned int hashedId) const;
    CLevel* FindLevelByFileName(const char* fileName) const;
    CLevel* TopLevel() const { return m_LevelStack.empty() ? nullptr : m_LevelStack.back(); }

    const char* PreviousLevelName() const { return m_PreviousLevelName.c_str(); }
    void        SetPreviousLevelName(const char* name) { m_PreviousLevelName = name ? name : ""; }
    const char* FingeredLevelFileName() const { return m_FingeredLevelFileName.c_str(); }
    void        SetFingeredLevelFileName(const char* name) { m_FingeredLevelFileName = name ? name : ""; }
    int         ScreenWidth() const;
    int         ScreenHeight() const;

    // Standby, pending and asynchronous levels (GameStandby.cpp).
    struct CPendingLevel
    {
        x_std::string m_FileName;
        bool          m_AllowsOthersToRender = false;
        bool          m_AllowsOthersToUpdate = false;
    };
    struct CAsynchronousPendingLevel
    {
        x_std::string m_FileName;
        bool          m_PreCacheFinished = false;
        CLevel*       m_pLevel           = nullptr;
    };
    CLevel* PrepareStandbyLevel(const char* fileName, bool unused, bool loadingScreen, CActor* requester,
                                unsigned int originatingId);
    void    AddStandbyLevel(CLevel* level) { m_StandbyLevels.push_back(level); }
    CLevel* FindStandbyLevelByFileName(const char* fileName) const;
    bool    DeleteStandbyLevels(unsigned int typeMask, unsigned int subtypeMask);
    bool    DeleteStandbyLevel(const char* fileName);
    CLevel* RemoveStandbyLevel(const char* fileName);
    void    MoveLevelToStandby(CLevel* level);
    bool    MoveLevelToStandby(const char* fileName);
    bool    MoveLevelsToStandby(unsigned int typeMask, unsigned int subtypeMask);
    void    MovePendingLevelsToStandby();
    // Removes the stack levels of level kind 0x80; moves those of 0x100 or
    // 0x200 to standby.
    void CleanLevels();
    void TriggerCausesForLevelsFinishedLoading();
    bool CancelLevelLoad(const char*) { return false; }
    void PushPendingLevel(const char* fileName, bool allowsOthersToRender, bool allowsOthersToUpdate);
    bool UsePendingLevel(bool loadingScreen);
    bool HasPendingLevels() const { return !m_PendingLevels.empty(); }
    void ClearPendingLevels() { m_PendingLevels.clear(); }
    void PushAsynchronousPendingLevel(const char* fileName);
    bool UpdateAsynchronousPendingLevels();

    std::vector<CPendingLevel>             m_PendingLevels;
    std::vector<CAsynchronousPendingLevel> m_AsynchronousPendingLevels;

    // Housekeeping.
    void RemoveEmptyLevels();
    void RemoveDeadLevels();
    void DeleteLevel(CLevel* level, bool flush, bool unused, bool soundCleanUp);
    void FlushMemory();
    void Empty();

    // The game file and data-file names.
    bool          Load(const char* gameFileName);
    void          SetDataPath(const char* path);
    const char*   DataPath() const { return m_DataPath.c_str(); }
    const char*   DataFileName(const char* name) const;
    x_std::string MakeDataFileName(const char* name) const;
    void          ChangeToDataFileName(x_std::string& name) const;
    void          GetDataFileName(const char* name, char* out) const;
    // The conversion for a given data path into DATA_FILE_NAME_SIZE
    // characters; false when the name had to be cut to fit.
    static bool GetDataFileName(const char* name, const char* dataPath, char* out);
    static int  RemovePathLead(char* name);
    static void RemovePathLead(x_std::string& name);
    static void NormalizePath(char* name);
    static void NormalizePath(x_std::string& name);
    static void SimplifyPath(x_std::string& name);
    int         PrelistedLevelCount() const { return (int)m_PrelistedLevels.size(); }
    const char* PrelistedLevelName(int index) const;
    bool        GameFileLoaded() const { return m_GameFileLoaded; }

    // Game services used here.
    void LogWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The same with the arguments taken; formats into 4 KB, cutting the rest.
    void LogWarningV(const char* format, va_list args);
    void ReportSeriousError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Shows a debug message in the screen's upper left for some seconds.
    void DisplayNW(const char* text, float seconds, const void* key);
    void DisplayNE(const char* text, float seconds, const void* key);
    void DisplaySW(const char* text, float seconds, const void* key);
    void DisplaySE(const char* text, float seconds, const void* key);
    // The name debug output shows for a level.
    virtual const char* LevelDebugDisplayName(const char* name) const { return name; }
    int                 WarningCount() const;
    void                Print(const char*, int, bool) const {}
    // Link narration, shown and printed while the narrative setting is on.
    void Narrate(const char* text, const CActor* actor);
    void NarrateLink(CActor* actor, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // The render manager's game-wide state. Each of four pairs of bit patterns
    // replaces its partner; other bits are ignored.
    unsigned int GlobalRenderFlags() const;
    void         SetGlobalRenderFlags(unsigned int flags);
    float        GlobalAlpha() const;
    void         SetGlobalAlpha(float alpha);
    color        GlobalColor() const;
    void         SetGlobalColor(color& c);
    void         SetGlobalShadow(float value);

    // Takes effect at the next update, which reloads text and fonts.
    void SetLanguage(Languages::LanguageType language);

    // The histories.
    void         InitializeHistory();
    virtual void ResetHistories(int keepFlagged);
    void SetHistoryItem(unsigned int id, int value, bool useDefault, bool keepFlagged, bool trigger, CLevel* level);
    void AddToHistoryItem(unsigned int id, int amount, bool trigger, CLevel* level);
    int  HistoryItemValue(unsigned int id) const;
    void TriggerHistoryLinksInLevels(unsigned int id, int value, CLevel* level);
    // Raises a cause on every live stack level, bottom up, and when asked on
    // the live standby levels that are not menus.
    virtual void TriggerLinks(short cause, CActor* other, const void* details, bool includeStandby);
    void         TriggerAllUniversalSoundLinks();
    // Frames the inner 85% of the screen, blinking every 64 frames.
    void DrawSafeRegion();

    // Memory-card completions; the game's own subclass acts on them.
    virtual void AssignMemoryUnitData(CMemoryUnitData&) {}
    virtual void HandleSaveDataComplete(CMemoryUnitData&) {}
    virtual void HandleLoadDataComplete(CMemoryUnitData&) {}
    // Logs why the load was refused.
    virtual void HandleLoadDataError(CMemoryUnitData& data);
    virtual void HandleDeleteDataComplete(CMemoryUnitData&) {}
    virtual void HandleCheckAvailableSpaceComplete(CMemoryUnitData&) {}
    virtual void HandleFormatComplete(CMemoryUnitData&) {}
    virtual void HandleCheckFileExistComplete(CMemoryUnitData&) {}

    CLevel*                          m_pRenderingLevel = nullptr;
    std::vector<x_std::string>       m_PrelistedLevels;
    std::vector<CLevel*>             m_LevelStack;    // bottom first; the top level is the last
    std::vector<CLevel*>             m_StandbyLevels; // in the order they were added
    x_std::string                    m_DataPath;      // lower case; "" for "."
    CLevelCreationInfo               m_PushRequest;   // pending while its file name is not empty
    x_std::string                    m_PreviousLevelName;
    x_std::string                    m_GameName;
    f32                              m_FrameTime            = 0.0f;
    f32                              m_GameTime             = 0.0f;
    f32                              m_LevelTime            = 0.0f;
    u32                              m_FrameCount           = 0;
    f32                              m_FrameStepTimer       = 0.0f;
    CHostInfo*                       m_pHostInfo            = nullptr;
    CGameSettings*                   m_pSettings            = nullptr;
    CActorInstanceValues*            m_pActorInstanceValues = nullptr;
    u64                              m_LastTimerTicks       = 0; // 0 makes the next frame time 0
    f32                              m_DefaultFieldOfView   = 75.0f;
    CTreeFileManager*                m_pTreeFileManager     = nullptr;
    CPreCacheManager*                m_pPreCacheManager     = nullptr; // for no level
    CSoundManager*                   m_pSoundManager        = nullptr;
    CGameControllers*                m_pControllers         = nullptr;
    Languages::LanguageType          m_Language             = Languages::NONE;
    CActorTypeList*                  m_pActorTypeList       = nullptr;
    bool                             m_LoadingScreenUp      = false;
    bool                             m_ALevelWasPushed      = false;
    x_std::string                    m_FingeredLevelFileName;
    s32                              m_LanguageChanged          = 0;
    bool                             m_GameFileLoaded           = false;
    CDebugMessages*                  m_pDebugMessages           = nullptr;
    CTextGroups*                     m_pTextGroups              = nullptr;
    CFonts*                          m_pFonts                   = nullptr;
    CHistories*                      m_pHistories               = nullptr;
    CMemoryUnitManager*              m_pMemoryUnitManager       = nullptr;
    f32                              m_LastNarrationTime        = 0.0f;
    s32                              m_SlowFrameThreshold       = 0; // milliseconds, the debug setting's copy
    s32                              m_SlowFrames               = 0;
    s32                              m_FramesCounted            = 0;
    vector3*                         m_pSavedPlayerPositions    = nullptr;
    radian3*                         m_pSavedPlayerOrientations = nullptr;
    s32                              m_SavedPlayerCount         = 0;
    std::vector<CFakeJoystickInput*> m_FakeJoystickInputs; // owned

    // The soak test (owned), run in the update.
    CAutomatedTest* m_pAutomatedTest = nullptr;

    mutable char m_DataFileName[DATA_FILE_NAME_SIZE] = {};
};

extern CGame* g_Game;
