/*
 * Runs the game's sound through one driver object, from start-up to teardown. Initialize builds
 * the driver, whose constructor loads the object database into a type cache and starts the back
 * end; ManageSound then refreshes the frame time and pumps that back end. Playing sounds are
 * reached through registered shells, and changes to category volume, listener or pitch walk those
 * shells and push their values down to the active channels. Sound data is located either by name
 * through the tree file or by id in the mega file. Teardown runs from Abort into the destructor,
 * which purges handles, instances and items before the tables holding them are freed.
 */
#include "audio/AudioDriver.h"

#include "audio/PS2_Audio.h"
#include "base/x_printf.h"
#include "base/x_random.h"
#include "base/x_stdio.h"
#include "base/x_strfuncs.h"
#include "base/x_time.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_set>

AudioDriver*         AudioDriver::DriverPointer = nullptr;
CFrameTime           AudioDriver::m_FrameTime;
AAA_THREE_D_LISTENER g3DListener                = {};
// This and the rolloff setting are copied by the constructor that takes a path, so they must be
// set before Initialize. Destroying the current driver puts both back to zero.
s32                  g_GlobalReverbVariable     = 0;
float                g_GlobalRolloffSetting     = 0.0f;
s32                  g_SountTreeFileInitialized = 0;

namespace
{
// Copies the bytes because the type cache has 6-byte entries, so a word in it need not be aligned
// for a direct read. The value keeps the machine's own byte order.
u32 U32At(const u8* p)
{
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

void UpperCase(char* s)
{
    // The cast keeps bytes above 127 from reaching x_toupper as negative numbers where char is
    // signed.
    for (; *s; ++s)
        *s = (char)x_toupper((unsigned char)*s);
}

// Reads a whole file through the stdio handlers; null when it does not open.
u8* ReadWhole(const char* path, s32& length)
{
    length          = 0;
    unsigned int* f = _STDIO_Open(path, "rb");
    if (!f)
        return nullptr;
    _STDIO_Seek(f, 0, 2);
    const int size = _STDIO_Tell(f);
    _STDIO_Seek(f, 0, 0);
    // An empty file or a failed allocation also gives null, and a short read drops the buffer, so
    // a non-null result holds the whole file. The caller frees it with delete[].
    u8* data = size > 0 ? new (std::nothrow) u8[(size_t)size] : nullptr;
    if (data && _STDIO_Read(f, data, size) != size)
    {
        delete[] data;
        data = nullptr;
    }
    _STDIO_Close(f);
    length = data ? size : 0;
    return data;
}

enum
{
    WALK_CATEGORY,
    WALK_LISTENER,
    WALK_PITCH,
};
} // namespace

AudioDriver::AudioDriver()
    : m_Items(new ItemObject*[AUDIO_MAX_ITEMS]()), m_Instances(new AudioInstance*[AUDIO_MAX_INSTANCES]())
{
    for (float& v : m_CategoryVolume)
        v = 1.0f;
    // The word is kept as raw bits, so the float is copied in byte for byte. Read_AD6_File later
    // replaces it with the word at offset 8 of the file.
    const float word8 = 0.33f;
    std::memcpy(&m_DbWord8, &word8, 4);
}

// m_StartStatus stays at -2 unless the database loads, and Initialize tests it to learn the
// outcome, since a constructor cannot return one.
AudioDriver::AudioDriver(const char* path, int, float rate, unsigned int) : AudioDriver()
{
    m_TickRate      = rate;
    // A rate of 50 gives a period of 0.02 seconds; zero or a negative rate falls back to a
    // sixtieth, which also avoids a division by zero.
    m_TickPeriod    = rate > 0.0f ? 1.0f / rate : 1.0f / 60.0f;
    m_ReverbType    = g_GlobalReverbVariable;
    m_GlobalRolloff = g_GlobalRolloffSetting;
    Initialize_Instance_Shell_Array();
    const size_t n  = path ? std::strlen(path) : 0;
    m_pDatabasePath = new char[n + 1];
    std::memcpy(m_pDatabasePath, path ? path : "", n + 1);
    SetExtractPath(m_pDatabasePath, m_ExtractPath);
    if (Read_AD6_File(m_pDatabasePath))
    {
        // When Initialize makes the driver, DriverPointer is still null during this call, because
        // it is assigned after the constructor returns.
        XX_InitializeSound(this);
        m_Status      = 0;
        m_StartStatus = 0;
    }
}

// The header is 16 bytes and is followed by 6 bytes for each object, so a count of 100 needs at
// least 616 bytes. A null or shorter-than-header file leaves the outputs untouched; otherwise they
// are filled even when the result is -2.
int AudioDriver::CheckDatabase(const u8* file, s32 length, u32* version, s32* count, s32* word12)
{
    if (!file || length < AUDIO_DB_HEADER)
        return -2;
    *version = U32At(file);
    *count   = (s32)U32At(file + 4);
    *word12  = (s32)U32At(file + 12);
    // The item table holds AUDIO_MAX_ITEMS ids, and the type cache must lie
    // inside the file.
    if (*count < 0 || *count > AUDIO_MAX_ITEMS || (s64)AUDIO_DB_HEADER + (s64)AUDIO_TYPE_ENTRY * *count > length)
        return -2;
    return (*version == AUDIO_DB_VERSION && *word12 >= 0 && *word12 <= 512) ? 0 : -2;
}

bool AudioDriver::Read_AD6_File(const char* path)
{
    s32 length = 0;
    u8* file   = ReadWhole(path, length);
    if (!file)
        return false;
    u32       version = 0;
    s32       count = 0, word12 = 0;
    // The outputs start at zero because the check may leave them unset, and the warning below
    // reads count. A bad version or word 12 alone fails without a warning.
    const int check = CheckDatabase(file, length, &version, &count, &word12);
    if (check == 0)
    {
        m_Version          = version;
        m_ObjectCount      = count;
        m_DbWord12         = word12;
        m_DbWord8          = U32At(file + 8);
        const size_t bytes = (size_t)AUDIO_TYPE_ENTRY * (size_t)count;
        m_pTypeCache       = new u8[bytes ? bytes : 1];
        // The entries are copied out so that the whole file image can be freed below, on success
        // and failure alike.
        std::memcpy(m_pTypeCache, file + AUDIO_DB_HEADER, bytes);
    }
    else if (length < AUDIO_DB_HEADER || count < 0 || count > AUDIO_MAX_ITEMS ||
             (s64)AUDIO_DB_HEADER + (s64)AUDIO_TYPE_ENTRY * count > length)
        x_RunTimeWarning("Sound database %s is cut short or counts %d objects", path, (int)count);
    delete[] file;
    return check == 0;
}

AudioDriver* AudioDriver::Initialize(const char* path, int rate, float tickRate, unsigned int flags)
{
    // The terminator needs a byte too, so 255 characters is the longest path accepted. A refused
    // path returns the driver already running, or null if there is none.
    if (!path || std::strlen(path) >= AUDIO_PATH_BYTES)
    {
        x_RunTimeWarning("Sound database path is too long");
        return DriverPointer;
    }
    char copy[AUDIO_PATH_BYTES];
    x_strcpy(copy, path);
    // The device prefix keeps its lower case while the rest is raised: cdrom0:\snd\a.bin becomes
    // cdrom0:\SND\A.BIN.
    UpperCase(std::strncmp(copy, "cdrom0:", 7) == 0 ? copy + 7 : copy);
    // A driver that already exists is kept and the new arguments are ignored, but the random seed,
    // effects and listener are still set again below.
    if (!DriverPointer)
        DriverPointer = new AudioDriver(copy, rate, tickRate, flags);
    // A failed load is undone here, leaving DriverPointer null so that a later call can try again.
    if (DriverPointer->m_StartStatus != 0)
    {
        AudioDriver* d = DriverPointer;
        delete d;
        DriverPointer = nullptr;
        return nullptr;
    }
    x_srand((int)(s64)x_GetTime());
    AAA_THREE_D_LISTENER listener = {};
    listener.m_Values[8]          = 1.0f; // front z
    listener.m_Values[10]         = 1.0f; // up y
    listener.m_Values[12] = listener.m_Values[13] = listener.m_Values[14] = 1.0f;
    DriverPointer->InitEffectsProcessor(DriverPointer->m_ReverbType);
    DriverPointer->Set3dListenerValue(LISTENER_ALL, &listener);
    return DriverPointer;
}

int AudioDriver::Initialize_MegaMDF()
{
    m_MegaLoaded = 1;
    char name[AUDIO_PATH_BYTES + 16];
    // m_ExtractPath is empty or ends in its separator, so the name is simply appended. It holds at
    // most 255 characters, and the 16 spare bytes take MDF.BIN and the terminator.
    x_sprintf(name, "%sMDF.BIN", m_ExtractPath);
    s32 length    = 0;
    m_pMegaBuffer = ReadWhole(name, length);
    if (!m_pMegaBuffer || length < AUDIO_MEGA_HEADER)
    {
        // Reached both with no buffer and with one shorter than the header; delete[] accepts null,
        // so one path clears up both.
        delete[] m_pMegaBuffer;
        m_pMegaBuffer = nullptr;
        m_MegaLoaded  = 0;
        m_MegaLength  = 0;
        return -1;
    }
    m_MegaLength   = length;
    m_pMegaRecords = m_pMegaBuffer + AUDIO_MEGA_HEADER;
    return 0;
}

int AudioDriver::ShutDown()
{
    Abort(0.0f);
    return 0;
}

// Deletes the object when it is the current driver, so the caller must not touch it afterwards and
// it must have come from new. Any other driver is merely marked.
void AudioDriver::Abort(float)
{
    m_Abort = 1;
    if (DriverPointer == this)
        delete this;
}

AudioDriver::~AudioDriver()
{
    // A driver that is not the current one frees just its own arrays, leaving the back end and the
    // shared globals to the driver that uses them.
    if (DriverPointer == this)
    {
        // The purge must come first: it walks m_Items and m_Instances, which are freed below, and
        // calls the back end, which is shut down next.
        PurgeAudioDriver(true);
        XX_ShutDown_AudioHardware();
        if (m_TreeHandle)
            XX_CloseFile(m_TreeHandle);
        // Clearing the flag lets the next driver open its own tree file, as InitializeTreefile
        // returns early while it is set.
        g_SountTreeFileInitialized = 0;
        g_GlobalReverbVariable     = 0;
        g_GlobalRolloffSetting     = 0.0f;
        DriverPointer              = nullptr;
    }
    delete[] m_pDatabasePath;
    delete[] m_pTypeCache;
    delete[] m_pMegaBuffer;
    delete[] m_Items;
    delete[] m_Instances;
}

// Handles go first, then the back end's sounds, then default instances, and items last. Links
// between instances are cut in a separate pass, while all the default instances still exist.
void AudioDriver::PurgeAudioDriver(bool)
{
    Clear_InstanceShellArray_AndInstances();
    XX_ClearSound_System();
    // The loop below destroys every default instance itself, whatever its
    // count: lists must not keep them as children, or a list destroyed later
    // would reach a child already gone.
    std::unordered_set<const AudioInstance*> purged;
    for (int id = 0; id < AUDIO_MAX_INSTANCES; ++id)
        if (m_Instances[id])
            purged.insert(m_Instances[id]);
    for (int id = 0; id < AUDIO_MAX_INSTANCES; ++id)
        if (AudioInstance* list = m_Instances[id])
            for (int n = 0; n < list->m_ChildCount; ++n)
                if (AudioInstance* c = list->m_pChildList[n].m_pChild; c && purged.count(c))
                {
                    list->ForgetChild(c);
                    // The child may name a different list as its parent, so the pointer is cleared
                    // just when it refers to this one.
                    if (c->m_pParent == list)
                        c->m_pParent = nullptr;
                }
    for (int id = 0; id < AUDIO_MAX_INSTANCES; ++id)
        if (m_Instances[id])
        {
            AudioInstance* i = m_Instances[id];
            // A parent still set here was not cleared by the pass above, so it is told to drop the
            // child before the child goes.
            if (i->m_pParent)
                i->m_pParent->ForgetChild(i);
            i->m_pParent = nullptr;
            // On a zero result the object is not deleted here, and its slot is emptied by the
            // memset at the end.
            if (i->Destroy(true) != 0)
            {
                m_Instances[id] = nullptr;
                delete i;
            }
        }
    for (int id = 0; id < AUDIO_MAX_ITEMS; ++id)
        if (m_Items[id])
        {
            ItemObject* item = m_Items[id];
            item->m_RefCount = 1; // the purge goes regardless of counts
            item->ItemObjectDestroyer(true);
            m_Items[id] = nullptr;
        }
    std::memset(m_Instances, 0, sizeof(AudioInstance*) * AUDIO_MAX_INSTANCES);
}

int AudioDriver::ManageSound()
{
    // The time is taken before the pump, so m_FrameTime is fresh while the back end runs.
    UpdateTime(this);
    UpDateAllVoiceStatus();
    XX_PumpSoundHardware();
    return 0;
}

void AudioDriver::UpdateTime(AudioDriver*)
{
    // Splits the clock into whole seconds and the remainder: 12.25 gives 12 seconds and 250
    // milliseconds. The argument is unused because the frame time is static.
    const f64 t                = x_GetTime();
    m_FrameTime.m_Seconds      = (u32)t;
    m_FrameTime.m_Milliseconds = (u16)((t - std::floor(t)) * 1000.0);
}

void AudioDriver::UpDateAllVoiceStatus() {}

// ---- registry ----------------------------------------------------------------

void AudioDriver::Initialize_Instance_Shell_Array()
{
    // Empties the slots without deleting the shells they pointed to.
    for (AudioInstance_Shell*& s : m_Shells)
        s = nullptr;
    m_HighestShell = 0;
}

void AudioDriver::CountShells(int& registered, int& sounding) const
{
    registered = sounding = 0;
    for (const AudioInstance_Shell* shell : m_Shells)
        if (shell)
        {
            ++registered;
            // A voice of -1 means none is held; the comparison adds 1 for any other value.
            // Counting goes by slot, so a shell registered twice counts twice.
            sounding += shell->m_Voice != -1;
        }
}

// Takes the first free slot: with 0, 1 and 3 in use, a new shell gets 2 and m_HighestShell stays
// 3. When the table is full the shell is left unregistered and no error is reported.
void AudioDriver::Insert_ShellPointer_Into_InstanceShellArray(AudioInstance_Shell* shell)
{
    if (!shell)
        return;
    for (int i = 0; i < AUDIO_MAX_SHELLS; ++i)
        if (!m_Shells[i])
        {
            m_Shells[i]    = shell;
            shell->m_Index = i;
            m_HighestShell = i > m_HighestShell ? i : m_HighestShell;
            return;
        }
}

void AudioDriver::Delete_ShellPointer_From_InstanceShellArray(AudioInstance_Shell* shell)
{
    if (shell && shell->m_Index >= 0 && shell->m_Index < AUDIO_MAX_SHELLS && m_Shells[shell->m_Index])
    {
        m_Shells[shell->m_Index] = nullptr;
        // With the index at -1, a second removal does nothing. m_HighestShell is not lowered, so
        // it is an upper bound for the walks and the slots below it may be empty.
        shell->m_Index           = -1;
    }
}

bool AudioDriver::Exist_ShellPointer_In_InstanceShellArray(const AudioInstance_Shell* shell) const
{
    return shell && shell->m_Index >= 0 && shell->m_Index < AUDIO_MAX_SHELLS && m_Shells[shell->m_Index];
}

void AudioDriver::Clear_InstanceShellArray_AndInstances()
{
    // Several handles may share one instance: each instance goes once, and
    // each shell once even when it was registered twice.
    for (int i = 0; i <= m_HighestShell && i < AUDIO_MAX_SHELLS; ++i)
    {
        AudioInstance_Shell* s = m_Shells[i];
        if (!s)
            continue;
        // Starts at i so that the shell's own slot and any duplicates are empty before the shell
        // is deleted below.
        for (int j = i; j <= m_HighestShell && j < AUDIO_MAX_SHELLS; ++j)
            if (m_Shells[j] == s)
                m_Shells[j] = nullptr;
        AudioInstance* instance = s->m_pInstance;
        if (instance)
        {
            for (int j = i + 1; j <= m_HighestShell && j < AUDIO_MAX_SHELLS; ++j)
                if (m_Shells[j] && m_Shells[j]->m_pInstance == instance)
                    m_Shells[j]->m_pInstance = nullptr;
            // Handles that are loaded but not registered may share the instance too, so they must
            // also lose the pointer before it is destroyed.
            for (AudioInstance_Shell* h : m_Handles)
                if (h != s && h->m_pInstance == instance)
                    h->m_pInstance = nullptr;
            // The search compares addresses without reading the object, so an instance absent from
            // the table is left alone.
            bool known = false;
            for (int id = 0; id < AUDIO_MAX_INSTANCES && !known; ++id)
                known = m_Instances[id] == instance;
            if (known)
                instance->Destroy(true);
        }
        ReleaseHandle(s);
    }
    m_HighestShell = 0;
    // Handles loaded but not playing: their instances go with the purge.
    for (AudioInstance_Shell* h : m_Handles)
        delete h;
    m_Handles.clear();
}

// The driver keeps the pointer in m_Handles and deletes what remains there at the purge, so a
// handle must be given back through ReleaseHandle; a plain delete would have it freed twice.
AudioInstance_Shell* AudioDriver::NewHandle()
{
    m_Handles.push_back(new AudioInstance_Shell);
    return m_Handles.back();
}

// Deletes the handle whether or not it is listed, and null is harmless. Slots in m_Shells are not
// cleared here; the clearing loop above empties them beforehand.
void AudioDriver::ReleaseHandle(AudioInstance_Shell* handle)
{
    auto it = std::find(m_Handles.begin(), m_Handles.end(), handle);
    if (it != m_Handles.end())
        m_Handles.erase(it);
    delete handle;
}

// ---- categories and walks ------------------------------------------------------

int AudioDriver::CategorySetModulatorValue(int category, int parm, float value)
{
    // Parameter 0 is the volume. Other parameters and categories outside 0 to 5 are ignored, yet
    // the result is still 0, so callers cannot detect them by it.
    if (parm != 0 || category < 0 || category >= AUDIO_CATEGORIES)
        return 0;
    m_CategoryVolume[category] = value;
    CatChange_UpdateAll_ShellPointer_CategoryVolumes();
    return 0;
}

int AudioDriver::CategoryGetModulatorValue(int category, int parm, float* value) const
{
    // An ignored request leaves the output as it was, so the caller should set it beforehand.
    if (parm == 0 && value && category >= 0 && category < AUDIO_CATEGORIES)
        *value = m_CategoryVolume[category];
    return 0;
}

void AudioDriver::CatChange_UpdateAll_ShellPointer_CategoryVolumes() { WalkShells(WALK_CATEGORY); }
void AudioDriver::MicChange_UpdateAll_ShellPointer_3D_Sound() { WalkShells(WALK_LISTENER); }
void AudioDriver::Set_All_Sounds_Pitches_ToCurrentScaleValue() { WalkShells(WALK_PITCH); }

// Shells carry the settings of their own sound while several may share an instance, so the values
// are copied into the instance just before the back end is called. A shared instance ends up with
// those of the last shell walked.
void AudioDriver::WalkShells(int what)
{
    const auto apply = [&](AudioInstance* i)
    {
        if (!i || !i->m_pItem)
            return;
        const u32  kind   = i->m_pItem->m_Kind;
        const bool sample = kind == AUDIO_KIND_SAMPLE || kind == 16;
        // Samples are looked up by voice and streams by stream channel; other kinds count as
        // inactive and are skipped.
        const bool active =
            sample ? XX_IsSFX_ActiveOnChannel(i->m_Voice, i->m_Id)
                   : kind == AUDIO_KIND_STREAM && XX_IsStreamActive_OnChannel(i, i->m_StreamChannel, i->m_Id);
        if (!active)
            return;
        // A moved listener does not concern sounds without 3D, and samples with a loop count of 1
        // are passed over as well. Streams with that loop count are still updated.
        if (what == WALK_LISTENER && (!i->Is3D() || (sample && i->LoopCount() == 1)))
            return;
        if (i->Is3D())
            i->m_Flags |= AudioInstance::FLAG_3D_DIRTY;
        if (what == WALK_PITCH)
        {
            // While everything is paused the pitch is not sent, though the instance has already
            // taken the shell's values.
            if (!m_PausedAll)
                XX_BendChannelPitch(i);
        }
        else
            XX_SetChannelVolume(i);
    };
    for (int n = 0; n <= m_HighestShell && n < AUDIO_MAX_SHELLS; ++n)
    {
        AudioInstance_Shell* s = m_Shells[n];
        if (!s || s->m_Voice == -1 || !s->m_pInstance)
            continue;
        AudioInstance* i = s->m_pInstance;
        i->m_Volume      = s->m_Volume;
        i->m_Pitch[0] = i->m_Pitch[1] = s->m_Pitch;
        std::memcpy(&i->m_3D[AUDIO_3D_POSITION], s->m_Position, sizeof s->m_Position);
        i->m_VolumeVariance = s->m_VolumeVariance;
        i->m_PitchVariance  = s->m_PitchVariance;
        i->m_PanVariance    = s->m_PanVariance;
        // One number fills the voice, stream channel and stream slot, so apply can use whichever
        // field the item's kind calls for.
        i->m_Voice = i->m_StreamChannel = i->m_StreamSlot = s->m_Voice;
        i->m_Voice2                                       = s->m_Voice2;
        // For a list, the sound on the channel belongs to the child being played, so the child is
        // updated in its place; apply accepts null when there is none.
        if (i->m_pItem && AudioIsListKind(i->m_pItem->m_Kind))
            apply(i->m_pPlayingChild);
        else
            apply(i);
    }
}

AudioInstance* AudioDriver::GetHighestInstanceParent(AudioInstance* instance)
{
    if (!instance || !instance->m_pParent)
        return nullptr;
    AudioInstance* top = instance->m_pParent;
    // Climbs at most three parents in all: in a chain A, B, C, D, E where each is the child of the
    // next, A yields D. An instance without a parent yields null.
    for (int level = 1; level < 3 && top->m_pParent; ++level)
        top = top->m_pParent;
    return top;
}

// ---- other operations ------------------------------------------------------------

void AudioDriver::PauseAll()
{
    // The flag is raised before the back end pauses and lowered after it resumes, so pitch walks
    // are held back throughout both calls.
    m_PausedAll = 1;
    XX_PauseAll();
}

void AudioDriver::ResumeAll()
{
    XX_ResumeAll();
    m_PausedAll = 0;
}

void AudioDriver::StopAllSounds() { XX_StopAllSounds(); }

int AudioDriver::SpeakerConfig(SPEAKERCONFIG config, bool headphones)
{
    m_SpeakerConfig = config;
    m_HeadPhones    = headphones ? 1 : 0;
    // Sends active sounds through XX_SetChannelVolume again, now that the new speaker setting is
    // stored.
    CatChange_UpdateAll_ShellPointer_CategoryVolumes();
    return 0;
}

void AudioDriver::Restore_Sound_After_Video() { XX_Restore_Sound_After_Video(); }
void AudioDriver::InitEffectsProcessor(int type) { XX_InitEffectsProcessing(type); }

int AudioDriver::InitializeTreefile(const char* name)
{
    if (g_SountTreeFileInitialized)
        return 0;
    if (!name || std::strlen(name) >= AUDIO_PATH_BYTES)
    {
        x_RunTimeWarning("Sound tree path is too long");
        return AUDIO_ERR_NO_TREE;
    }
    char        copy[AUDIO_PATH_BYTES];
    const char* resolved = name;
    int         length = -1, offset = 0;
    // The hook is optional and may point resolved at another string, so the length is checked
    // again before the copy into the fixed buffer.
    if (_STDIO_ResolveFile)
        _STDIO_ResolveFile(&resolved, &length, &offset);
    if (std::strlen(resolved) >= AUDIO_PATH_BYTES)
        return AUDIO_ERR_NO_TREE;
    x_strcpy(copy, resolved);
    UpperCase(copy);
    if (m_TreeHandle)
        XX_CloseFile(m_TreeHandle);
    m_TreeHandle = XX_OpenFile(copy);
    // The flag stays clear on failure, so a later call may try again.
    if (!m_TreeHandle)
        return AUDIO_ERR_NO_TREE;
    g_SountTreeFileInitialized = 1;
    return 0;
}

const char* AudioDriver::BuildFileName(int id, const char* extension) const
{
    // The buffer is static, so the next call overwrites the name and callers must use or copy it
    // first. An id of 42 is padded to 0000042.
    static char name[AUDIO_PATH_BYTES + 32];
    x_sprintf(name, "%s%07d%s", m_ExtractPath, id, extension ? extension : "");
    return name;
}

int AudioDriver::GetFileHandleAndBaseOffsetByID(int id, u32* handle, s32* offset, s32* size, const char* extension)
{
    return GetFileHandleAndBaseOffsetByName(BuildFileName(id, extension), handle, offset, size);
}

// Returns 1 in all cases, so the outputs tell the result: size 0 with offset -1 means the name was
// not resolved, while without a tree file the size is 0 and the handle and offset are untouched.
// The handle is the driver's shared one, closed by its destructor, so callers must not close it.
int AudioDriver::GetFileHandleAndBaseOffsetByName(const char* name, u32* handle, s32* offset, s32* size)
{
    if (size)
        *size = 0;
    if (!m_TreeHandle)
        return 1;
    if (handle)
        *handle = m_TreeHandle;
    const char* resolved = name;
    int         length = -1, at = 0;
    if (_STDIO_ResolveFile && _STDIO_ResolveFile(&resolved, &length, &at))
    {
        if (offset)
            *offset = at;
        if (size)
            *size = length;
    }
    else if (offset)
        *offset = -1;
    return 1;
}

u16 AudioDriver::GetTypeFromCache(int id) const
{
    if (!m_pTypeCache || id < 0 || id >= m_ObjectCount)
        return AUDIO_KIND_NULL;
    u16 v;
    // An entry is a 4-byte flag word followed by the 2-byte kind, so id 10 starts at byte 60 and
    // its kind is at 64.
    std::memcpy(&v, m_pTypeCache + AUDIO_TYPE_ENTRY * id + 4, 2);
    return v;
}

u32 AudioDriver::GetFlagsFromCache(int id) const
{
    if (!m_pTypeCache || id < 0 || id >= m_ObjectCount)
        return 0;
    return U32At(m_pTypeCache + AUDIO_TYPE_ENTRY * id);
}

// Reverses the byte order: 0x11223344 becomes 0x44332211.
u32 AudioDriver::ConvertEnd(u32 v) { return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24); }

void AudioDriver::SetExtractPath(const char* path, char* out)
{
    out[0] = 0;
    if (!path)
        return;
    int last = -1;
    for (int i = 0; path[i] && i < AUDIO_PATH_BYTES - 1; ++i)
        if (path[i] == ':' || path[i] == '\\' || path[i] == '/')
            last = i;
    std::memcpy(out, path, (size_t)(last + 1));
    out[last + 1] = 0;
}

int AudioDriver::FreeAudioObject(AudioInstance* instance)
{
    if (!instance)
        return -300;
    // Other holders remain, so just the count drops. The last holder goes on to Destroy and
    // receives its result.
    if (instance->m_RefCount > 1)
    {
        --instance->m_RefCount;
        return 0;
    }
    return instance->Destroy(true);
}

void* AudioDriver::DefaultAudioInstance(int id)
{
    return (id >= 0 && id < AUDIO_MAX_INSTANCES) ? m_Instances[id] : nullptr;
}

int AudioDriver::SetInstanceVariance(void* instance, int index, int value)
{
    // The cast is unchecked, so the pointer must really be an AudioInstance, such as one from
    // DefaultAudioInstance.
    AudioInstance* i = static_cast<AudioInstance*>(instance);
    return i ? i->SetVariance(index, value, nullptr, false) : -204;
}

// ---- the mega file ---------------------------------------------------------------

namespace
{
// The id's record, when it lies wholly inside the file.
const u8* MegaRecord(const AudioDriver& d, int id)
{
    if (!d.m_MegaLoaded || !d.m_pMegaBuffer || id < 0)
        return nullptr;
    // Worked out in 64 bits so that a large id cannot overflow. Id 3 lies at 16 + 48 = 64 and
    // needs a file of at least 80 bytes.
    const s64 at = AUDIO_MEGA_HEADER + (s64)AUDIO_MEGA_RECORD * id;
    if (at + AUDIO_MEGA_RECORD > d.m_MegaLength)
        return nullptr;
    return d.m_pMegaBuffer + at;
}
} // namespace

const u8* AudioDriver::Get_MegaMDF_DataBufferChunk_By_ObjectID(int id) const
{
    const u8* r = MegaRecord(*this, id);
    if (!r)
        return nullptr;
    // The offset counts from the start of the file, not from the record table. The size is
    // compared with what remains after it, which cannot wrap as a sum could: in a file of 1000
    // bytes, offset 900 allows up to 100.
    const u32 offset = U32At(r), size = U32At(r + 4);
    // Records past the file, or whose data run past it, have no data.
    if (offset > (u32)m_MegaLength || size > (u32)m_MegaLength - offset || size == 0)
        return nullptr;
    return m_pMegaBuffer + offset;
}

u32 AudioDriver::Get_MegaMDF_DataChunkSize_By_ObjectID(int id) const
{
    // Going through the data lookup first makes the size 0 exactly when that lookup gives null,
    // and ensures the record exists before it is read.
    return Get_MegaMDF_DataBufferChunk_By_ObjectID(id) ? U32At(MegaRecord(*this, id) + 4) : 0;
}

u32 AudioDriver::Get_Frequency_From_MegaMDF(int id) const
{
    const u8* r = MegaRecord(*this, id);
    // Needs just the record, so a frequency can come back for an id whose data lookup gives null.
    return r ? U32At(r + 8) : 0;
}

u32 AudioDriver::Get_BlockAlign_From_MegaMDF(int id) const
{
    const u8* r = MegaRecord(*this, id);
    return r ? U32At(r + 12) : 0;
}
