// The live object of one object id: current values, 3D state, the voices or
// stream channel it occupies. The driver keeps one default instance per id.
// This is the record the back end and the play values read; construction
// loads the object through the driver.
#pragma once

#include "base/x_types.h"

class ItemObject;
class AudioInstance;

// The modulator parameters of an instance.
enum AAA_PARM_NAME : s32
{
    AAA_PARM_VOLUME   = 0,
    AAA_PARM_PAN      = 1,
    AAA_PARM_SURROUND = 2,
    AAA_PARM_PITCH    = 3,
    AAA_PARM_LOOPS    = 4,
    AAA_PARM_VALUE5   = 5,
    AAA_PARM_6        = 6,
    AAA_PARM_CHANCE   = 7,
    AAA_PARM_TIME     = 8,
    AAA_PARM_TIMEVAR  = 9,
    AAA_PARM_10       = 10,
    AAA_PARM_11       = 11,
    AAA_PARM_12       = 12,
    AAA_PARM_ALL      = 13,
};

// The 3D parameter blocks: 0 position, 1 velocity, 2 distances, 3 block 3,
// 4 block 4, 5 block 5, 6 re-apply only, 7 all 32 floats.
enum AAA_3DPARM_NAME : s32
{
    AAA_3DPARM_POSITION = 0,
    AAA_3DPARM_VELOCITY = 1,
    AAA_3DPARM_DISTANCE = 2,
    AAA_3DPARM_BLOCK3   = 3,
    AAA_3DPARM_BLOCK4   = 4,
    AAA_3DPARM_BLOCK5   = 5,
    AAA_3DPARM_APPLY    = 6,
    AAA_3DPARM_ALL      = 7,
};

// Status, item flags, kind and category of an object.
struct AAA_OBJECTSTATUS
{
    s32 m_Status;
    u32 m_Flags;
    u32 m_Kind;
    u32 m_Category;
};

// One entry of a list instance, in list order.
struct AudioListChild
{
    AudioInstance* m_pChild;
    u32            m_Id;
    u16            m_Weight;
    u8             m_Value[3]; // for selection modes 0, 1 and 2
    u8             m_Candidate;
    u8             m_Played;
    float          m_Score;
    u8             m_Mode;
};

// The fraction draw of a variance V (a remainder by n = trunc(100 V) / 2).
float AudioFractionDraw(float v);

struct CFrameTime
{
    u32 m_Seconds      = 0;
    u16 m_Milliseconds = 0;
};

// The 32 floats of an instance's 3D state.
enum
{
    AUDIO_3D_POSITION = 0,
    AUDIO_3D_VELOCITY = 3,
    AUDIO_3D_DISTANCE = 6, // minimum, maximum, a third value, rolloff
    AUDIO_3D_BLOCK3   = 10,
    AUDIO_3D_BLOCK4   = 16,
    AUDIO_3D_BLOCK5   = 18,
    AUDIO_3D_FLOATS   = 32,
};

class AudioInstance
{
public:
    enum : u32
    {
        FLAG_ALIVE     = 0x01,
        FLAG_POST_LOAD = 0x04,
        FLAG_3D_DIRTY  = 0x40,
    };

    // Creates or attaches the id's item; a new item is loaded at once.
    AudioInstance(int id, void* parent, int loadValue);
    ~AudioInstance();
    AudioInstance(const AudioInstance&)            = delete;
    AudioInstance& operator=(const AudioInstance&) = delete;

    // 0, -205 while the parent lives, -302 when no longer alive.
    int Destroy(bool);
    // Takes a child out of this list's entries, so the list never reaches it
    // again once it is freed.
    void ForgetChild(const AudioInstance* child);
    // Volume, pan, pitch and the 3D distances from the parameter block.
    void RestoreDefaults();
    void PostLoadOperations(bool noChildren);
    // The three variances drawn anew from the parameter block.
    void DrawVariances();

    int  Play(AudioInstance* parent, int, bool);
    void PlayListAudioObject();
    int  PausePlayback();
    int  ResumePlayback();
    int  StopPlayback(float fade, bool);
    bool IsActive() const; // the sample on its first voice or the stream on its channel
    int  GetObjectStatus(AAA_OBJECTSTATUS* status) const;
    int  SetVariance(int index, int value, int*, bool);

    int  SetModulatorValue(AAA_PARM_NAME name, float value, bool defer);
    int  SetModulatorValue(AAA_PARM_NAME name, int value, bool defer);
    int  GetModulatorValue(AAA_PARM_NAME name, float* value) const;
    int  RestoreDefaultModulatorValue(AAA_PARM_NAME name);
    int  Set3DParameterModulatorValue(AAA_3DPARM_NAME name, const void* data, bool applyOnly);
    int  Get3DParameterModulatorValue(AAA_3DPARM_NAME name, void* data) const;
    int  Restore3DDefaultModulatorValue(AAA_3DPARM_NAME name);
    void Adjust_Sounds_Volume();
    void Bend_Sounds_Pitch();
    bool Is3D() const;
    // Stops the sample or stream the instance plays.
    void StopVoices();
    int  LoopCount() const;
    u32  Frequency() const;

    CFrameTime      m_StartTime;
    float           m_3D[AUDIO_3D_FLOATS] = {};
    float           m_Parm2[2]            = {};
    float           m_Attenuation         = 1.0f;
    float           m_Side                = 0.0f;
    float           m_Front               = 0.0f;
    s32             m_Angle               = -1;
    ItemObject*     m_pItem               = nullptr;
    u32             m_Flags               = FLAG_ALIVE;
    float           m_Volume              = 1.0f;
    float           m_FinalVolume         = 0.0f;
    float           m_Pan[2]              = {};
    float           m_Pitch[2]            = {}; // cents
    float           m_Parm11              = 0.0f;
    float           m_Parm12              = 0.0f;
    s32             m_Parm4               = 0;
    s32             m_Parm5               = 0;
    s32             m_Minus200            = -200;
    AudioInstance*  m_pParent             = nullptr;
    float           m_Parm7               = 1.0f;
    float           m_Parm8               = 0.0f;
    float           m_Parm9               = 0.0f;
    s32             m_Polyphony           = 0;
    u16             m_Kind                = 255;
    u8              m_Loaded              = 0;
    u8              m_StreamPlaying       = 0;
    u8              m_Stereo              = 0;
    s32             m_StreamSlot          = 0;
    s32             m_StreamChannel       = -1;
    s32             m_Voice               = -1;
    s32             m_Voice2              = -1;
    AudioListChild* m_pChildList          = nullptr;
    s32             m_ChildCount          = 0;
    s32             m_ListVarIndex        = 0;
    s32             m_ListVarValue        = 0;
    s32             m_LoadValue           = 0;
    float           m_VolumeVariance      = 0.0f;
    float           m_PanVariance         = 0.0f;
    float           m_PitchVariance       = 0.0f;
    AudioInstance*  m_pPlayingChild       = nullptr;
    s32             m_RefCount            = 1;
    s32             m_Id                  = -1;
};

// A caller's handle on an instance: what differs per use (voices, volume,
// pitch, place, variances) and its index in the driver's registry.
struct AudioInstance_Shell
{
    s32            m_Voice          = -1;
    s32            m_Voice2         = -1;
    float          m_Volume         = 1.0f;
    float          m_Pitch          = 0.0f;
    float          m_Position[3]    = {};
    float          m_Side           = 0.0f;
    float          m_Front          = 0.0f;
    s32            m_Angle          = -1;
    float          m_VolumeVariance = 0.0f;
    float          m_PitchVariance  = 0.0f;
    float          m_PanVariance    = 0.0f;
    AudioInstance* m_pChild         = nullptr;
    AudioInstance* m_pInstance      = nullptr;
    s32            m_Index          = -1;
};
