// The "Performances" menu: possess an actor with a debug demon, record its
// moves into a new performance of a group, play, crop, edit, delete and
// save. The selection outlives the menu in one global record.
#pragma once

#include "base/x_string.h"
#include "devtools/StandardDebugMenu.h"

class CActor;
class CLevel;
class CPerformance;
class CPerformanceGroup;
class CPerformanceGroups;

class CSelectedPerformanceInfo
{
public:
    CLevel*             Level() const { return m_pLevel; }
    CPerformanceGroups* Groups() const;
    CPerformanceGroup*  Group() const;
    const char*         GroupName() const;
    CPerformance*       Performance() const;
    CActor*             FindPerformer() const;
    int                 NextGroup() const;
    int                 PreviousGroup() const;
    int                 NextPerformance() const;
    int                 PreviousPerformance() const;
    void                SelectLevel(CLevel* level);
    void                SelectGroup(int index);
    void                SelectPerformance(int index);
    static void         UnloadGroup();
    // A level going away: the selection forgets it, so a later level at the
    // same address is never taken for it.
    static void ForgetLevel(const CLevel* level);

    int     m_GroupIndex       = -1;
    int     m_PerformanceIndex = -1;
    CLevel* m_pLevel           = nullptr; // not owned
    int     m_UnsavedChanges   = 0;
};

extern CSelectedPerformanceInfo g_SelectedPerformanceInfo;

// Unloads the selected group, then loads and selects group INDEX of LEVEL.
void UseGroup(CLevel* level, int index);
// Starts the selected performance; false with MESSAGE set on failure.
bool PlayPerformance(x_std::string& message);

class CPerformanceDebugMenu : public CStandardDebugMenu
{
public:
    enum StartRecordingType
    {
        START_IMMEDIATELY        = 0,
        START_AFTER_BUTTON_PRESS = 1,
    };
    enum
    {
        ID_POSSESS           = 1,
        ID_RELEASE           = 2,
        ID_GROUP_CONTAINER   = 3,
        ID_GROUP             = 4,
        ID_RECORD            = 5,
        ID_STOP_RECORDING    = 6,
        ID_SAVE              = 7,
        ID_CANCEL_CHANGES    = 8,
        ID_PLAY_GROUP        = 9,
        ID_PERFORMANCE_GROUP = 10,
        ID_PERFORMANCE       = 11,
        ID_DELETE            = 12,
        ID_PLAY              = 13,
        ID_CROP              = 14,
        ID_BEGIN_WITH        = 15,
        ID_END_WITH          = 16,
        ID_ABORT_WITH        = 17,
    };

    explicit CPerformanceDebugMenu(CJoystick joystick);
    ~CPerformanceDebugMenu() override;
    static CWidget* Make();

    void Update(float dt) override;
    void Render() override;
    int  HandleLeft() override { return Step(-1); }
    int  HandleRight() override { return Step(+1); }
    int  HandleAccept() override;
    int  HandleSelect() override
    {
        Exit();
        return 1;
    }
    int HandleCancel() override
    {
        Exit();
        return 1;
    }
    void        Exit() { End(); }
    void        HandleConfirmedDelete();
    static void HandleConfirmedDeleteCallback(CWidget& widget);

    // The level just below the top of the stack (the top is this menu's),
    // or the only one.
    static CLevel* GameLevel();
    void           SetMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));

    x_std::string m_Message;
    float         m_MessageTime           = 0.0f;
    CWidget*      m_pPossessEntry         = nullptr;
    CWidget*      m_pProxyEntry           = nullptr; // on/off over CDebugDemon::m_PossessAsProxy
    CWidget*      m_pFirstReleaseEntry    = nullptr;
    CWidget*      m_pGroupEntry           = nullptr;
    CWidget*      m_pPerformanceEntry     = nullptr;
    CWidget*      m_pRecordEntry          = nullptr;
    CWidget*      m_pCropEntry            = nullptr;
    CWidget*      m_pBeginWithEntry       = nullptr;
    CWidget*      m_pEndWithEntry         = nullptr;
    CWidget*      m_pAbortWithEntry       = nullptr;
    int           m_PendingGroup          = -1;
    int           m_PendingPerformance    = -1;
    CLevel*       m_pMenuLevel            = nullptr;
    CWidget*      m_pGroupContainer       = nullptr;
    CWidget*      m_pPerformanceContainer = nullptr;
    CWidget*      m_pPlayGroupEntry       = nullptr;
    CWidget*      m_pPlayEntry            = nullptr;
    float         m_StartTime             = 0.0f;
    float         m_PlaybackRate          = 1.0f;
    float         m_MaxFallBehindTime     = 0.0f;
    float         m_GroupPlaybackRate     = 1.0f;

    static int                m_HostJoystick;
    static StartRecordingType m_StartRecordingKind;
    static int                m_EditPerformanceKind;
    static float              m_SampleTime;
    static float              m_SynchronizationPeriod;

private:
    int  Step(int direction);
    void StepKind(int& kind, x_std::string& modeName, int modeKind, int first, int last, int direction);
    void OpenChooser(const char* title, int* output, bool groups);
    void AcceptRecord();
};
