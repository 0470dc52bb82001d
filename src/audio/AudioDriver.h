// The single audio driver: reads the sound database, owns the per-id tables
// of item objects and default instances, the registry of handles, the
// category volumes and the listener, and pumps the back end every frame. It
// is made by Initialize and reached through DriverPointer.
#pragma once

#include "audio/AudioInstance.h"
#include "audio/AudioTypes.h"
#include "audio/ItemObject.h"
#include "base/x_types.h"

#include <vector>

enum
{
    AUDIO_MAX_ITEMS      = 13000,
    AUDIO_MAX_INSTANCES  = 26000,
    AUDIO_MAX_SHELLS     = 1000,
    AUDIO_CATEGORIES     = 6,
    AUDIO_PATH_BYTES     = 256, // the driver's name buffers
    AUDIO_DB_VERSION     = 0x20020531,
    AUDIO_DB_HEADER      = 16,
    AUDIO_TYPE_ENTRY     = 6,
    AUDIO_MEGA_HEADER    = 16,
    AUDIO_MEGA_RECORD    = 16,
    AUDIO_ERR_NO_TREE    = -601,
    AUDIO_ERR_NOT_LOADED = -208,
};

class AudioDriver
{
public:
    // A driver with empty tables that reads nothing (tests put their own in
    // place).
    AudioDriver();
    AudioDriver(const char* path, int, float rate, unsigned int);
    virtual ~AudioDriver();
    AudioDriver(const AudioDriver&)            = delete;
    AudioDriver& operator=(const AudioDriver&) = delete;

    // Starts the driver from the database at PATH; the driver, or null when
    // the database is missing or bad.
    // Checks a database image: 0, or -2 when it is cut short, its count is
    // negative, above AUDIO_MAX_ITEMS or longer than the file, its version
    // wrong or word 12 outside 0..512.
    static int          CheckDatabase(const u8* file, s32 length, u32* version, s32* count, s32* word12);
    static AudioDriver* Initialize(const char* path, int, float rate, unsigned int);
    int                 Initialize_MegaMDF();
    int                 ShutDown();
    void                Abort(float);
    void                PurgeAudioDriver(bool);
    int                 ManageSound();
    static void         UpdateTime(AudioDriver*);
    void                UpDateAllVoiceStatus();

    void Initialize_Instance_Shell_Array();
    void Insert_ShellPointer_Into_InstanceShellArray(AudioInstance_Shell* shell);
    void Delete_ShellPointer_From_InstanceShellArray(AudioInstance_Shell* shell);
    bool Exist_ShellPointer_In_InstanceShellArray(const AudioInstance_Shell* shell) const;
    // The registered shells, and those of them holding a voice.
    void CountShells(int& registered, int& sounding) const;
    void Clear_InstanceShellArray_AndInstances();
    // The handles given out by the function interface, registered or not;
    // the driver releases those still held when it is purged.
    AudioInstance_Shell* NewHandle();
    void                 ReleaseHandle(AudioInstance_Shell* handle);

    int                   CategorySetModulatorValue(int category, int parm, float value);
    int                   CategoryGetModulatorValue(int category, int parm, float* value) const;
    void                  CatChange_UpdateAll_ShellPointer_CategoryVolumes();
    void                  MicChange_UpdateAll_ShellPointer_3D_Sound();
    void                  Set_All_Sounds_Pitches_ToCurrentScaleValue();
    static AudioInstance* GetHighestInstanceParent(AudioInstance* instance);

    void PauseAll();
    void ResumeAll();
    void StopAllSounds();
    int  SpeakerConfig(SPEAKERCONFIG config, bool headphones);
    void Restore_Sound_After_Video();
    void InitEffectsProcessor(int type);
    int  InitializeTreefile(const char* name);

    const char* BuildFileName(int id, const char* extension) const;
    int         GetFileHandleAndBaseOffsetByID(int id, u32* handle, s32* offset, s32* size, const char* extension);
    int         GetFileHandleAndBaseOffsetByName(const char* name, u32* handle, s32* offset, s32* size);
    u16         GetTypeFromCache(int id) const;
    u32         GetFlagsFromCache(int id) const;
    static u32  ConvertEnd(u32 value);
    static void SetExtractPath(const char* path, char* out);
    int         FreeAudioObject(AudioInstance* instance);

    // Loading.
    int  LoadAudioObject(unsigned int id, AudioInstance** out, int loadValue, AudioInstance* parent);
    void SetUpAudioLoad(AudioInstance* instance);
    int  LoadSample(AudioInstance* instance, ItemObject* item);
    int  LoadStreamHeaders(AudioInstance* instance, ItemObject* item);
    int  LoadListObject(AudioInstance* instance, ItemObject* item);
    int  LoadMicObject(AudioInstance* instance, ItemObject* item);
    // The loaders' reads of the sound tree, through the back end: SIZE bytes
    // from OFFSET into BUFFER; the number of bytes read.
    int LoadSampleMdf(u32 handle, void* buffer, int size, int offset, int whence);
    int LoadSampleHeader(u32 handle, void* buffer, int size, int offset, int whence);
    int LoadStreamMDF(u32 handle, void* buffer, int size, int offset, int whence);
    int LoadStreamHeader(u32 handle, void* buffer, int size, int offset, int whence);
    int LoadListObjectMdf(u32 handle, void* buffer, int size, int offset, int whence);
    // A data file's header parsed by the back end into the item or the
    // instance's item; 1 when parsed.
    int GetSoundMemHeader(ItemObject* item, const void* header, int size);
    int GetStreamHeader(AudioInstance* instance, const void* header, int size);
    typedef int (AudioDriver::*TreeReader)(u32 handle, void* buffer, int size, int offset, int whence);
    // Reads the description of ITEM into a new buffer with the loader's
    // reader; its size, or -1.
    int ReadDescription(ItemObject* item, u8** buffer, TreeReader reader);

    // The mega file.
    const u8* Get_MegaMDF_DataBufferChunk_By_ObjectID(int id) const;
    u32       Get_MegaMDF_DataChunkSize_By_ObjectID(int id) const;
    u32       Get_Frequency_From_MegaMDF(int id) const;
    u32       Get_BlockAlign_From_MegaMDF(int id) const;

    // The listener and 3D (Audio3D.cpp).
    int  Set3dListenerValue(unsigned int mask, const AAA_THREE_D_LISTENER* listener);
    int  Set3DListenerParms(unsigned int mask, const AAA_THREE_D_LISTENER* listener);
    int  Get3dListenerValue(AAA_THREE_D_LISTENER* out) const;
    void SetListenerProperties(ItemObject* item);
    void Cheap3DUpdate(AudioInstance* instance);
    int  Cheap3DCalc3D_PosVolPan(AudioInstance* instance);
    void Cheap3DCalcMicMatrix();

    // Kept for the callers that ask through the function interface.
    virtual void* DefaultAudioInstance(int id);
    virtual int   SetInstanceVariance(void* instance, int index, int value);

    float                m_CategoryVolume[AUDIO_CATEGORIES];
    AudioInstance_Shell* m_Shells[AUDIO_MAX_SHELLS]      = {};
    u8*                  m_pTypeCache                    = nullptr;
    s32                  m_StartStatus                   = -2;
    u8                   m_Abort                         = 0;
    float                m_TickRate                      = 0.0f;
    float                m_TickPeriod                    = 1.0f / 60.0f;
    u32                  m_DbWord8                       = 0;
    s32                  m_DbWord12                      = 0;
    float                m_Right[3]                      = {1, 0, 0};
    float                m_Up[3]                         = {0, 1, 0};
    float                m_Front[3]                      = {0, 0, 1};
    s32                  m_Status                        = -1;
    s32                  m_StereoStreams                 = 3;
    s32                  m_MonoStreams                   = 2;
    s32                  m_ReverbType                    = 0;
    s32                  m_ObjectCount                   = 0;
    u32                  m_Version                       = 0;
    AAA_THREE_D_LISTENER m_Listener                      = {};
    char*                m_pDatabasePath                 = nullptr;
    char                 m_ExtractPath[AUDIO_PATH_BYTES] = {};
    u32                  m_TreeHandle                    = 0;
    s32                  m_SpeakerConfig                 = SPEAKERCONFIG_STEREO;
    u8                   m_HeadPhones                    = 0;
    s32                  m_HighestShell                  = 0;
    ItemObject**         m_Items                         = nullptr; // AUDIO_MAX_ITEMS, by id
    AudioInstance**      m_Instances                     = nullptr; // AUDIO_MAX_INSTANCES, by id
    u8                   m_MegaLoaded                    = 0;
    const u8*            m_pMegaRecords                  = nullptr;
    u8*                  m_pMegaBuffer                   = nullptr;
    s32                  m_MegaLength                    = 0;
    unsigned int*        m_pTreeStdio                    = nullptr;
    s32                  m_MovieActive                   = 0;
    s32                  m_PausedAll                     = 0;
    float                m_GlobalRolloff                 = 0.0f;

    std::vector<AudioInstance_Shell*> m_Handles;

    static AudioDriver* DriverPointer;
    static CFrameTime   m_FrameTime;

private:
    bool Read_AD6_File(const char* path);
    void WalkShells(int what);
};

extern AAA_THREE_D_LISTENER g3DListener;
extern s32                  g_GlobalReverbVariable;
extern float                g_GlobalRolloffSetting;
extern s32                  g_SountTreeFileInitialized;
