// One recorded performance: how a named actor moved through a level, kept as
// a performance stream. It is recorded from the actor's state each sample
// interval and played back sample by sample with collision, after walking
// the performer to its first sample; at the end, or when obstacles hold it
// back too long, it takes its configured action.
#pragma once

#include "base/safe_ptr.h"
#include "base/x_string.h"
#include "data/TextFileParser.h"
#include "engine/input/Joystick.h"
#include "game/cinema/PerformanceStream.h"

class CActor;
class CLevel;
class CPerformanceGroup;
class CTextFile;

class CPerformance
{
public:
    explicit CPerformance(const char* name = "");
    ~CPerformance();
    CPerformance(const CPerformance&)            = delete;
    CPerformance& operator=(const CPerformance&) = delete;

    // The "Performance" record the parser stands on, with what it holds.
    static CPerformance* CreateByParsing(CTextFileParser& parser);
    bool                 ParseProperty(CTextFileParser& parser);
    void                 Save(CTextFile& file) const;

    void SetRecordStartCondition(const char* prompt, CJoystick joystick, unsigned int mask,
                                 const CPerformanceGroup* group);
    void StartRecording(CActor* actor);
    void StopRecording();

    // False (with a warning) when the level has no actor of the name.
    bool StartPlaying(CLevel& level);
    void StartPlaying(CActor* actor);
    void StopPlaying();
    void End();
    void Abort();
    // 1 when there is no performer or the performance has just finished.
    int Update(float dt);

    void CropBeginning();
    void CropEnding();
    int  Size() const { return m_Stream.Size(); }
    int  Index() const { return m_Stream.Index(); }
    void Reserve(int size) { m_Stream.Reserve(size); }
    void SetIndex(int index) { m_Stream.SetIndex(index); }

    const char* Name() const { return m_Name.c_str(); }
    CActor*     Performer() const { return m_Performer.get(); }

    static const CProperty MemberProperties[14];

    x_std::string            m_Name;
    CPerformanceStream       m_Stream;
    f32                      m_Start           = 0.0f;
    f32                      m_Wait            = 0.0f;
    f32                      m_Length          = 0.0f; // "Time"
    f32                      m_Time            = 0.0f; // playback time
    f32                      m_SampleCountdown = 0.0f;
    safe_ptr<CActor>         m_Performer;
    s32                      m_Recording     = 0;
    s32                      m_Playing       = 0;
    f32                      m_SyncCountdown = 0.0f;
    f32                      m_Sample        = 0.0333f;
    f32                      m_SyncInterval  = 1.5f;
    f32                      m_Fall          = 1.0f;
    f32                      m_Degrees       = 1.0f;
    f32                      m_Meters        = 0.01f;
    f32                      m_BlockedTime   = 0.0f;
    f32                      m_Rate          = 1.0f;
    CPerformanceSnapShot     m_Target;
    s32                      m_Reached = 0;
    x_std::string            m_Prompt;
    CJoystick                m_Joystick;
    u32                      m_ButtonMask = 0;
    const CPerformanceGroup* m_pGroup     = nullptr;
    s32                      m_BeginWith  = 0;
    s32                      m_EndWith    = 0;
    s32                      m_AbortWith  = 1;
    x_std::string            m_BeginMode;
    x_std::string            m_EndMode;
    x_std::string            m_AbortMode;
    s32                      m_InPlace = 0;
    s32                      m_Facing  = 0;

    // The performer's settings from before it performed.
    s32 m_SavedModeUpdated   = 1;
    s32 m_SavedModeManaged   = 1;
    s32 m_SavedUpdatesItself = 1;
    f32 m_SavedGravityEffect = 0.0f;
    u32 m_SavedCollisionMask = 0;
    f32 m_SavedHoldTime      = 0.0f;
    s32 m_SavedStepper       = 0;

private:
    void StartRecordingIfNoLongerWaiting();
    void AdvanceRecording(float dt);
    int  AdvancePlaying(float dt);
    // Moves the actor towards TARGET by REMAINING of INTERVAL seconds with
    // collision; true when it arrives.
    bool Blend(CActor& actor, float& remaining, float& blocked, const CPerformanceSnapShot& target, float interval);
    bool MoveToTarget(float dt);
    // Decodes the next record into the target; a record that does not decode
    // ends the stream, so playback cannot stall on it.
    bool        NextTarget();
    void        SavePerformerSettings(const CActor& actor);
    void        RestorePerformerSettings(CActor& actor) const;
    static void ChangePerformerSettings(CActor& actor, bool full);
};
