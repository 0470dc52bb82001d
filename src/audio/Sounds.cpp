/*
 * Keeps a list of sounds, each entry joining what was asked for to an object of the audio system,
 * and loads, plays, changes and places them. The public calls find an entry by index, sound id or
 * handle address and pass it to shared helpers, which mostly answer 0 when there is none. Play may
 * leave an entry pending or silenced; the Update calls then start, stop and move it by its
 * distance from the listener. A sound must be loaded before it is played, and an entry must not
 * move in memory while a caller holds its handle's address.
 */
#include "audio/Sounds.h"

#include "audio/RIVUDU.h"
#include "audio/SoundManager.h"
#include "base/x_math.h"
#include "base/x_numparse.h"
#include "base/x_printf.h"
#include "base/x_strfuncs.h"
#include "data/ActorServices.h"
#include "data/GameServices.h"
#include "data/ParticleServices.h"
#include "engine/DebugServices.h"

#include <cstdarg>
#include <iterator>

// While this is set, the traced calls add a line each; null turns tracing off. The vector is not
// freed here.
std::vector<x_std::string>* CSounds::m_pTrace = nullptr;

// ---- References ---------------------------------------------------------------------

CSoundInfo::CSoundInfo() : m_Position(0.0f, 0.0f, 0.0f), m_SoundId(-1), m_PairCount(0)
{
    // Unused pairs hold 0xFF in both bytes, but m_PairCount alone decides how many are read.
    for (CPair& p : m_Pairs)
        p.m_Index = p.m_Value = 0xFF;
}

// Reads text such as "S=12 V=3,4" into id 12 and the one pair (3, 4). Null or empty text is
// accepted as no sound, id -1. Text that doesn't begin with a readable "S=" gives 0 and leaves the
// reference unchanged.
int CSoundInfo::Parse(const char* text)
{
    if (!text || !*text)
    {
        m_SoundId = -1;
        return 1;
    }
    int id = 0;
    if (x_sscanf(text, "S=%d", &id) != 1)
        return 0;
    // Ids are kept in 16 signed bits: 70000 would become 4464.
    m_SoundId   = s16(id);
    // Without this, parsing into a used reference would add to its old pairs.
    m_PairCount = 0;
    // Pairs beyond the fourth, and a "V=" that is not two numbers, are passed
    // over.
    for (const char* v = x_strstr(text, "V="); v; v = x_strstr(v + 2, "V="))
    {
        int index = 0, value = 0;
        if (m_PairCount < MAX_PAIRS && x_sscanf(v, "V=%d,%d", &index, &value) == 2)
        {
            // Both numbers keep only their low byte, so 256 becomes 0.
            m_Pairs[m_PairCount].m_Index = u8(index);
            m_Pairs[m_PairCount].m_Value = u8(value);
            m_PairCount++;
        }
    }
    return 1;
}

// ---- Look-ups ---------------------------------------------------------------------------

CSounds::CSoundList* CSounds::Find(const CSoundInfo& info)
{
    // Only the id is compared, not the position or the pairs. Entries loaded under different
    // indexes may share an id; the first in the list is then the one found.
    for (CSoundList& e : m_Entries)
        if (e.m_Info.m_SoundId == info.m_SoundId)
            return &e;
    return nullptr;
}

// Entries loaded without an index all carry 0, so looking for 0 gives the first of them.
CSounds::CSoundList* CSounds::Find(int index)
{
    for (CSoundList& e : m_Entries)
        if (e.m_Index == index)
            return &e;
    return nullptr;
}

// The key is the address of the handle inside its entry, as LoadSound returned it, and not the
// value stored there. The pointer is compared but not followed, so one whose entry is gone can be
// passed in.
CSounds::CSoundList* CSounds::Find(const unsigned int* handle)
{
    for (CSoundList& e : m_Entries)
        if (&e.m_Handle == handle)
            return &e;
    return nullptr;
}

const CSounds::CSoundList* CSounds::FindSound(const CSoundInfo& info) const
{
    // The search changes nothing, so the set stays as const promises.
    return const_cast<CSounds*>(this)->Find(info);
}

const CSounds::CSoundList* CSounds::FindSound(int index) const { return const_cast<CSounds*>(this)->Find(index); }

void CSounds::Trace(const char* format, ...) const
{
    if (!m_pTrace)
        return;
    char    line[160];
    va_list args;
    va_start(args, format);
    x_vsnprintf(line, sizeof line, format, args);
    va_end(args);
    m_pTrace->push_back(x_std::string(line));
}

// ---- The audio system behind the entries ----------------------------------------------------

namespace
{
// Shared by all sound sets and never reset, so only the first three failed loads of the run are
// logged.
int s_LoadFailures = 0;

// Leaves the entry's state alone; changing it is up to the caller.
void StopShell(CSounds::CSoundList& e, float fade)
{
    if (e.m_pShell)
        RIVUDU_StopAudioObject(e.m_pShell, fade);
}

// Stops and frees the entry's object (without a driver the calls touch
// nothing: the driver released the handles when it went).
void FreeShell(CSounds::CSoundList& e)
{
    // Entries made while the audio system wasn't ready have no object.
    if (!e.m_pShell)
        return;
    RIVUDU_StopAudioObject(e.m_pShell, 0.0f);
    RIVUDU_FreeAudioObject(e.m_pShell);
    // Cleared so that a second call on the same entry does nothing.
    e.m_pShell = nullptr;
}

bool StopsAndRemoves(const CSounds::CSoundList& e)
{
    // Zeroed because the status call answers 0 without writing when no driver exists; the flags
    // then read as unset and the result is false.
    AAA_OBJECTSTATUS s{};
    return e.m_pShell && RIVUDU_GetAudioObjectStatus(e.m_pShell, &s) == 0 && (s.m_Flags & AUDIO_FLAG_STOP_REMOVE);
}

// The sound's 3D position, or for a 2D sound its info position plus offset.
vector3 SoundPosition(const CSounds::CSoundList& e)
{
    // Needs a running driver: without one the read answers 0 and leaves P unset.
    // IsSoundWithinDistance tests for the driver before it comes here.
    float p[3];
    if (e.m_pShell && RIVUDU_Get3DParameterModulatorValue(e.m_pShell, AAA_3DPARM_POSITION, p) == 0)
        return vector3(p[0], p[1], p[2]);
    return e.m_Info.m_Position + e.m_Offset;
}

// A failed play is only logged, and only with profiling on. The callers mark the entry as playing
// whatever the result.
void PlayShell(CSounds::CSoundList& e)
{
    if (!e.m_pShell)
        return;
    const int result = RIVUDU_PlayAudioObject(e.m_pShell, -200);
    if (result < 0 && DebugServices::SoundProfilingLevel() > 0)
        GameServices::LogWarning("failed to play sound. err:%d  Sound %d", result, e.m_Info.m_SoundId);
}

// Sends the sum of position and offset, so it must be called again after either changes.
void PlaceShell(CSounds::CSoundList& e)
{
    if (!e.m_pShell)
        return;
    const float p[3] = {e.m_Info.m_Position.x + e.m_Offset.x, e.m_Info.m_Position.y + e.m_Offset.y,
                        e.m_Info.m_Position.z + e.m_Offset.z};
    RIVUDU_Set3DParameterModulatorValue(e.m_pShell, AAA_3DPARM_POSITION, p);
}

// Sets a moving sound's 3D position and velocity.
void MoveShell(CSounds::CSoundList& e, const vector3& position, const vector3& velocity)
{
    // The entry's own position is not updated, so it still holds the last place set while the
    // object moves.
    if (!e.m_pShell)
        return;
    const float p[3] = {position.x, position.y, position.z}, v[3] = {velocity.x, velocity.y, velocity.z};
    RIVUDU_Set3DParameterModulatorValue(e.m_pShell, AAA_3DPARM_POSITION, p);
    RIVUDU_Set3DParameterModulatorValue(e.m_pShell, AAA_3DPARM_VELOCITY, v);
}

// While the sound manager's hold flag is set, moving sounds stay put.
bool PositionsHeld() { return CSoundManager::s_pManager && CSoundManager::s_pManager->m_ListenerHeld; }
} // namespace

// Tells whether the entry counts as near enough to be heard. With no limit, no level or no driver
// the answer is yes. Two or more microphones also give yes and none gives no; only with exactly
// one does the distance to the listener decide.
bool CSounds::IsSoundWithinDistance(const CSoundList* e, const CLevel* level)
{
    if (!e)
        return false;
    if (e->m_DistanceLimit <= 0 || !level || !RIVUDU_IsInitialized())
        return true;
    const int microphones = GameServices::LevelMicrophoneCount(level);
    if (microphones >= 2)
        return true;
    if (microphones == 0)
        return false;
    AAA_THREE_D_LISTENER l{};
    RIVUDU_Get3dListenerValue(&l);
    const vector3 d     = SoundPosition(*e) - vector3(l.m_Values[0], l.m_Values[1], l.m_Values[2]);
    const float   limit = (float)e->m_DistanceLimit;
    // Compares squares, which spares a root: with a limit of 10, a sound 6 and 8 away on two axes
    // gives 100 <= 100 and is still in range.
    return d.x * d.x + d.y * d.y + d.z * d.z <= limit * limit;
}

// Turns a world position into the space of the nearest microphone, so that with several of them a
// sound is heard as from the closest. Microphone 0 is passed over. With fewer than two, or when
// none can be read, the position stays as it was.
void CSounds::FindSoundVirtualMicrophone(const CLevel* level, vector3& position)
{
    const int count = GameServices::LevelMicrophoneCount(level);
    if (count < 2)
        return;
    // Compared with squared distances, so a microphone more than about 31,600 units away is not
    // chosen.
    float   nearest = 1e9f;
    matrix4 space;
    space.Identity();
    bool found = false;
    for (int i = 1; i < count; ++i)
    {
        vector3 at;
        matrix4 worldToObject;
        if (!GameServices::LevelMicrophone(level, i, at, worldToObject))
            continue;
        const vector3 d        = position - at;
        const float   distance = d.x * d.x + d.y * d.y + d.z * d.z;
        if (distance < nearest)
        {
            nearest = distance;
            space   = worldToObject;
            found   = true;
        }
    }
    // Transformed only after the loop, because the distances must all be measured from the world
    // position.
    if (found)
        position = space.TransformPoint(position);
}

// The low 16 bits give the type and the high 16 the modifier, each as 1 plus the place of the
// highest set bit counted from 1. For 0x00020004 the low half is 4, three bits long, so the type
// is 4; the high half is 2, two bits long, so the modifier is 3. An empty half gives 1 and the
// largest result is 17.
void CSounds::GetCollisionMaterialTypeAndModifierSoundIndex(unsigned int bits, int& type, int& modifier)
{
    const auto length = [](unsigned int v)
    {
        int n = 0;
        for (; v; v >>= 1)
            ++n;
        return n;
    };
    type     = 1 + length(bits & 0xFFFF);
    modifier = 1 + length(bits >> 16);
}

// ---- Loading and playing ----------------------------------------------------------------

void CSounds::Remove(CSoundList* e)
{
    // Looks for the entry by address and ignores a pointer that isn't in the list. Afterwards E
    // and the handle address given out for it are dead.
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
        if (&*it == e)
        {
            FreeShell(*it);
            m_Entries.erase(it);
            return;
        }
}

// Finds or makes the entry for a sound and returns the address of its handle, the key for the
// calls that take a handle. Index 0 looks entries up by sound id, any other by index. Null means
// that sound is off, the id is -1 or the load failed.
unsigned int* CSounds::LoadSound(const CSoundInfo& info, int index, int reuse)
{
    Trace("LoadSound %d %d %d", info.m_SoundId, index, reuse);
    if (!CSoundManager::m_Ready)
        return nullptr;
    if (info.m_SoundId == -1)
    {
        GameServices::LogWarning("LoadSound: Invalid SoundId = -1 asked for by %s",
                                 m_Owner.empty() ? "a sound set of no owner" : m_Owner.c_str());
        return nullptr;
    }
    CSoundList* e = index ? Find(index) : Find(info);
    // A stream is never shared: it is loaded afresh.
    AAA_OBJECTSTATUS status{};
    if (e && e->m_pShell && RIVUDU_GetAudioObjectStatus(e->m_pShell, &status) == 0 &&
        status.m_Kind == AUDIO_KIND_STREAM)
    {
        Remove(e);
        // The old pointer is dead after the removal, and another entry may still match.
        e = index ? Find(index) : Find(info);
    }
    // An entry found by index is reused only if it holds the same sound; otherwise it is replaced
    // below.
    if (e && reuse && (!index || e->m_Info.m_SoundId == info.m_SoundId))
        return &e->m_Handle;
    // An index holds one sound, so the old one goes first, and stays gone even if the load then
    // fails.
    if (e && index)
        Remove(e);
    AudioInstance_Shell* shell    = nullptr;
    const int            language = GameServices::CurrentLanguage();
    // When the system isn't ready, an entry without an object is still made. Callers can then set
    // and read its values as usual.
    if (CSoundManager::IsReady())
    {
        shell = CSoundManager::s_pManager ? CSoundManager::s_pManager->LoadAudioObject(info.m_SoundId, 2, language, 0)
                                          : RIVUDU_LoadAudioObject(info.m_SoundId, 2, language);
        if (!shell)
        {
            if (s_LoadFailures < 3)
                GameServices::LogWarning("LoadSound couldn't load sound");
            ++s_LoadFailures;
            // No entry has been added yet, so a failed load leaves nothing to undo.
            return nullptr;
        }
        // A pair the driver refuses is logged, and the sound stays loaded.
        for (int n = 0; n < info.m_PairCount; ++n)
            if (RIVUDU_SetInstanceVariance(shell->m_pInstance, info.m_Pairs[n].m_Index, info.m_Pairs[n].m_Value) != 0)
                GameServices::LogWarning("LoadAudioObject failed to set variance.");
        // Spoken sounds pick their language's entry.
        if (RIVUDU_GetAudioObjectStatus(shell, &status) == 0 && status.m_Category == 2)
            RIVUDU_SetInstanceVariance(shell->m_pInstance, 2, language);
    }
    m_Entries.emplace_back();
    CSoundList& n = m_Entries.back();
    // Kept in 8 signed bits, so an index must lie between -128 and 127: 200 would be stored as -56
    // and not be found again.
    n.m_Index     = s8(index);
    n.m_Info      = info;
    n.m_pShell    = shell;
    return &n.m_Handle;
}

// Starts a sound, puts it off or drops it. The result 1 means that the entry was found and dealt
// with, not that anything is heard.
int CSounds::Play(CSoundList* e, CLevel* level)
{
    if (!CSoundManager::m_Ready)
        return 0;
    if (!e)
        return 0;
    const bool suppressed =
        m_Suppression == SUPPRESS_ALL || (m_Suppression == SUPPRESS_LIMITED && e->m_DistanceLimit > 0);
    if (suppressed)
    {
        // A limited sound is marked silenced so that a later Update can bring it back once the
        // suppression ends. For others the request is dropped and the state stays.
        if (e->m_Flags & FLAG_LIMITED)
            e->m_State = STATE_SILENCED;
        return 1;
    }
    if (!level)
        level = GameServices::TopLevel();
    // With no limit or no object there is nothing to measure, so the sound starts at once.
    // Otherwise one in range is only marked pending and the next Update starts it. One out of
    // range waits as silenced if it is limited; if not, it is passed over, marked as playing
    // without being started.
    if (e->m_DistanceLimit <= 0 || !e->m_pShell)
    {
        PlayShell(*e);
        e->m_State = STATE_PLAYING;
    }
    else if (IsSoundWithinDistance(e, level))
        e->m_State = STATE_PENDING;
    else
        e->m_State = (e->m_Flags & FLAG_LIMITED) ? STATE_SILENCED : STATE_PLAYING;
    return 1;
}

namespace
{
int SetState(CSounds::CSoundList* e, u8 state)
{
    if (!e)
        return 0;
    e->m_State = state;
    return 1;
}

// The state changes with or without an object, and the result tells only whether the entry exists,
// not what the driver answered.
int Pause(CSounds::CSoundList* e, bool pause)
{
    if (e && e->m_pShell)
        pause ? RIVUDU_PauseAudioObject(e->m_pShell) : RIVUDU_ResumeAudioObject(e->m_pShell);
    return SetState(e, pause ? CSounds::STATE_PAUSED : CSounds::STATE_PLAYING);
}

// How a modulator change reads, clamps, sets and reports. A message is
// logged when the profiling level is at least its level (0: always).
struct CChange
{
    // The entry's own copy of the value, which serves when there is no object.
    float CSounds::CSoundList::*field;
    AAA_PARM_NAME               name;
    float                       lo, hi;
    const char*                 getFailed;
    const char*                 setFailed;
    int                         getLevel, setLevel;
    bool                        resultIsSet; // 1 only when the set succeeded
};

// Only for volume does a refused set reach the caller as 0; pan and pitch still answer 1.
const CChange kVolume = {&CSounds::CSoundList::m_Volume,
                         AAA_PARM_VOLUME,
                         0.0f,
                         1.0f,
                         "Volume failed to get modulator.",
                         "Volume failed to set modulator.",
                         1,
                         1,
                         true};
const CChange kPan    = {&CSounds::CSoundList::m_Pan,
                         AAA_PARM_PAN,
                         -1.0f,
                         1.0f,
                         "Pan failed to get modulator.",
                         "Pan failed to set modulator.",
                         0,
                         0,
                         false};
const CChange kPitch  = {&CSounds::CSoundList::m_Pitch,
                         AAA_PARM_PITCH,
                         -4800.0f,
                         4800.0f,
                         "Pitch failed to get modulator.",
                         "Pitch failed to set modulator.",
                         0,
                         0,
                         false};

void Report(const char* text, int level)
{
    if (DebugServices::SoundProfilingLevel() >= level)
        GameServices::LogWarning("%s", text);
}

// Without a loaded object the set keeps the value it was given.
int Change(CSounds::CSoundList* e, const CChange& c, float value, int relative)
{
    if (!e)
        return 0;
    // A relative change builds on the driver's present value when there is an object, and on the
    // kept one when there is not. For volume, 0.8 in the driver plus 0.5 makes 1.3, which is
    // clamped to 1. If the driver's value can't be read, nothing changes.
    float current = e->*c.field;
    if (relative && e->m_pShell && RIVUDU_GetParameterModulatorValue(e->m_pShell, c.name, &current) != 0)
    {
        Report(c.getFailed, c.getLevel);
        return 0;
    }
    // Stored before the driver is asked, so the entry keeps the new value even if the set fails.
    e->*c.field   = x_Clamp(relative ? current + value : value, c.lo, c.hi);
    const int set = e->m_pShell ? RIVUDU_SetParameterModulatorValue(e->m_pShell, c.name, e->*c.field) : 0;
    if (set != 0)
        Report(c.setFailed, c.setLevel);
    return c.resultIsSet ? (set == 0 ? 1 : 0) : 1;
}

// The modulator's value, the kept one without a loaded object; 0 when the
// read fails.
float Read(const CSounds::CSoundList* e, const CChange& c, const char* failed, int level)
{
    if (!e)
        return 0.0f;
    // Starts as the kept value, which is also what comes back when no driver exists, since the
    // read then answers 0 without writing.
    float value = e->*c.field;
    if (!e->m_pShell)
        return value;
    const int result = RIVUDU_GetParameterModulatorValue(e->m_pShell, c.name, &value);
    if (result != 0)
    {
        if (DebugServices::SoundProfilingLevel() >= level)
            GameServices::LogWarning(failed, result);
        return 0.0f;
    }
    return value;
}
} // namespace

// Stops the sound and, if its object is flagged for removal on stopping, deletes the entry too. E
// and its handle address must therefore not be used after the call. An entry that stays is marked
// stopped and can be played again.
int CSounds::Stopping(CSoundList* e, float fade)
{
    if (!e)
        return 0;
    StopShell(*e, fade);
    if (StopsAndRemoves(*e))
    {
        FreeShell(*e);
        // E is only a pointer, so the list is searched by address for the iterator that erase
        // needs.
        for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
            if (&*it == e)
            {
                m_Entries.erase(it);
                break;
            }
    }
    else
        e->m_State = STATE_STOPPED;
    return 1;
}

int CSounds::PlayASound(const CSoundInfo& info, CLevel* level)
{
    Trace("PlayASound id %d", info.m_SoundId);
    CSoundList* e = Find(info);
    // Logged only with sound on: with it off LoadSound makes no entries, and each play would add a
    // warning.
    if (!e && CSoundManager::m_Ready)
        GameServices::LogWarning("Trying to play sound %d that wasn't loaded.", info.m_SoundId);
    return Play(e, level);
}

int CSounds::PlayASound(int index, CLevel* level)
{
    Trace("PlayASound index %d", index);
    // A missing index just gives 0, with no warning as for an id.
    return Play(Find(index), level);
}

int CSounds::StopSound(const CSoundInfo& info, float fade)
{
    Trace("StopSound id %d %.3f", info.m_SoundId, double(fade));
    return Stopping(Find(info), fade);
}

int CSounds::StopSound(int index, float fade)
{
    Trace("StopSound index %d %.3f", index, double(fade));
    return Stopping(Find(index), fade);
}

int CSounds::PauseSound(const CSoundInfo& info)
{
    Trace("PauseSound id %d", info.m_SoundId);
    return Pause(Find(info), true);
}

int CSounds::PauseSound(int index)
{
    Trace("PauseSound index %d", index);
    return Pause(Find(index), true);
}

int CSounds::ResumeSound(const CSoundInfo& info)
{
    Trace("ResumeSound id %d", info.m_SoundId);
    return Pause(Find(info), false);
}

int CSounds::ResumeSound(int index)
{
    Trace("ResumeSound index %d", index);
    return Pause(Find(index), false);
}

int CSounds::RemoveSound(const CSoundInfo& info, float fade)
{
    Trace("RemoveSound id %d %.3f", info.m_SoundId, double(fade));
    // Only the first entry with this id goes; others loaded under another index stay.
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
        if (it->m_Info.m_SoundId == info.m_SoundId)
        {
            FreeShell(*it);
            m_Entries.erase(it);
            return 1;
        }
    return 0;
}

int CSounds::RemoveSound(int index, float fade)
{
    Trace("RemoveSound index %d %.3f", index, double(fade));
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
        if (it->m_Index == index)
        {
            // Freed while the entry still holds the object's pointer.
            FreeShell(*it);
            m_Entries.erase(it);
            return 1;
        }
    return 0;
}

// ---- Parameters ------------------------------------------------------------------------------

int CSounds::ChangeVolume(const CSoundInfo& info, float value, int relative, float)
{
    Trace("ChangeVolume id %d %.3f %d", info.m_SoundId, double(value), relative);
    // With sound off the kept value isn't touched either.
    return CSoundManager::m_Ready ? Change(Find(info), kVolume, value, relative) : 0;
}

int CSounds::ChangeVolume(int index, float value, int relative, float)
{
    Trace("ChangeVolume index %d %.3f %d", index, double(value), relative);
    return CSoundManager::m_Ready ? Change(Find(index), kVolume, value, relative) : 0;
}

int CSounds::ChangePan(const CSoundInfo& info, float value, int relative, float)
{
    Trace("ChangePan id %d %.3f %d", info.m_SoundId, double(value), relative);
    return CSoundManager::m_Ready ? Change(Find(info), kPan, value, relative) : 0;
}

int CSounds::ChangePan(int index, float value, int relative, float)
{
    Trace("ChangePan index %d %.3f %d", index, double(value), relative);
    return CSoundManager::m_Ready ? Change(Find(index), kPan, value, relative) : 0;
}

int CSounds::ChangePitch(const CSoundInfo& info, float value, int relative, float)
{
    Trace("ChangePitch id %d %.3f %d", info.m_SoundId, double(value), relative);
    return Change(Find(info), kPitch, value, relative);
}

int CSounds::ChangePitch(int index, float value, int relative, float)
{
    Trace("ChangePitch index %d %.3f %d", index, double(value), relative);
    return Change(Find(index), kPitch, value, relative);
}

// A failed read is logged from profiling level 1 up, for pitch already at level 0.
float CSounds::GetVolume(int index) const { return Read(FindSound(index), kVolume, "Failed to get volume: %d.", 1); }

float CSounds::GetPitch(int index) const { return Read(FindSound(index), kPitch, "Failed to get pitch: %d.", 0); }

// ---- Placement -------------------------------------------------------------------------------

namespace
{
// Changes only the entry; the driver isn't told, and the value counts from the next Update or Play
// that reads it.
template <class V> int SetField(CSounds::CSoundList* e, V CSounds::CSoundList::*field, V value)
{
    if (!e)
        return 0;
    e->*field = value;
    return 1;
}

int SetPlace(CSounds::CSoundList* e, const vector3& p)
{
    if (!e)
        return 0;
    // For a sound that follows an actor or particle this place lasts only until the next move,
    // which starts from the owner's position instead.
    e->m_Info.SetPosition(p);
    PlaceShell(*e);
    return 1;
}

int SetOffsetOf(CSounds::CSoundList* e, const vector3& o)
{
    if (!e)
        return 0;
    // Kept apart from the position, so that either can change alone. A following sound has it
    // added to its owner's position.
    e->m_Offset = o;
    PlaceShell(*e);
    return 1;
}

// Material sounds choose their list entries by two variables: the type on the
// one the reference's first pair names, the modifier on its second's.
int SetMaterial(CSounds::CSoundList* e, unsigned int bits)
{
    if (!e)
        return 0;
    e->m_MaterialType = bits;
    // With no bits both stay at 1, the same result the split gives for an empty half.
    int type = 1, modifier = 1;
    if (bits)
        CSounds::GetCollisionMaterialTypeAndModifierSoundIndex(bits, type, modifier);
    // The pairs supply only the variables' numbers; the values parsed with them are replaced. A
    // reference without pairs has no variable to set, so its entry just keeps the bits.
    if (e->m_pShell)
    {
        const CSoundInfo& info = e->m_Info;
        if (info.m_PairCount > 0)
            RIVUDU_SetInstanceVariance(e->m_pShell->m_pInstance, info.m_Pairs[0].m_Index, type);
        if (info.m_PairCount > 1)
            RIVUDU_SetInstanceVariance(e->m_pShell->m_pInstance, info.m_Pairs[1].m_Index, modifier);
    }
    return 1;
}

int SetFlag(CSounds::CSoundList* e, u8 flag, int on)
{
    if (!e)
        return 0;
    e->m_Flags = on ? u8(e->m_Flags | flag) : u8(e->m_Flags & ~flag);
    return 1;
}
} // namespace

int CSounds::SetPosition(unsigned int* handle, const vector3& p)
{
    Trace("SetPosition handle (%.3f, %.3f, %.3f)", double(p.x), double(p.y), double(p.z));
    // A null handle, or one whose entry is gone, matches nothing and gives 0.
    return SetPlace(Find(handle), p);
}

int CSounds::SetPosition(const CSoundInfo& info, const vector3& p)
{
    Trace("SetPosition id %d (%.3f, %.3f, %.3f)", info.m_SoundId, double(p.x), double(p.y), double(p.z));
    return SetPlace(Find(info), p);
}

int CSounds::SetPosition(int index, const vector3& p)
{
    Trace("SetPosition index %d (%.3f, %.3f, %.3f)", index, double(p.x), double(p.y), double(p.z));
    return SetPlace(Find(index), p);
}

int CSounds::SetOffset(unsigned int* handle, const vector3& o)
{
    Trace("SetOffset handle (%.3f, %.3f, %.3f)", double(o.x), double(o.y), double(o.z));
    return SetOffsetOf(Find(handle), o);
}

int CSounds::SetOffset(const CSoundInfo& info, const vector3& o)
{
    Trace("SetOffset id %d (%.3f, %.3f, %.3f)", info.m_SoundId, double(o.x), double(o.y), double(o.z));
    return SetOffsetOf(Find(info), o);
}

int CSounds::SetOffset(int index, const vector3& o)
{
    Trace("SetOffset index %d (%.3f, %.3f, %.3f)", index, double(o.x), double(o.y), double(o.z));
    return SetOffsetOf(Find(index), o);
}

int CSounds::SetHotPoint(const CSoundInfo& info, signed char hotPoint)
{
    Trace("SetHotPoint id %d %d", info.m_SoundId, hotPoint);
    // A hot point of -1 means none: the sound then follows the actor's position plus the offset.
    return SetField(Find(info), &CSoundList::m_HotPoint, s8(hotPoint));
}

int CSounds::SetHotPoint(int index, signed char hotPoint)
{
    Trace("SetHotPoint index %d %d", index, hotPoint);
    return SetField(Find(index), &CSoundList::m_HotPoint, s8(hotPoint));
}

int CSounds::SetMaterialType(unsigned int* handle, unsigned int material)
{
    Trace("SetMaterialType handle 0x%08X", material);
    return SetMaterial(Find(handle), material);
}

int CSounds::SetMaterialType(const CSoundInfo& info, unsigned int material)
{
    Trace("SetMaterialType id %d 0x%08X", info.m_SoundId, material);
    return SetMaterial(Find(info), material);
}

int CSounds::SetMaterialType(int index, unsigned int material)
{
    Trace("SetMaterialType index %d 0x%08X", index, material);
    return SetMaterial(Find(index), material);
}

int CSounds::SetSoundDistance(const CSoundInfo& info, int distance, int limited)
{
    Trace("SetSoundDistance id %d %d %d", info.m_SoundId, distance, limited);
    CSoundList* e = Find(info);
    // A missing entry ends at the first call with 0. A distance of 0 or less means no limit, and
    // it is kept in 16 signed bits: 40000 would become -25536 and so lift the limit.
    return SetField(e, &CSoundList::m_DistanceLimit, s16(distance)) && SetFlag(e, FLAG_LIMITED, limited);
}

int CSounds::SetSoundDistance(int index, int distance, int limited)
{
    Trace("SetSoundDistance index %d %d %d", index, distance, limited);
    CSoundList* e = Find(index);
    return SetField(e, &CSoundList::m_DistanceLimit, s16(distance)) && SetFlag(e, FLAG_LIMITED, limited);
}

int CSounds::SetMovingSound(const CSoundInfo& info, int moving)
{
    Trace("SetMovingSound id %d %d", info.m_SoundId, moving);
    // The flag matters to the actor and particle updates; the level's update doesn't look at it.
    return SetFlag(Find(info), FLAG_MOVING, moving);
}

int CSounds::SetMovingSound(int index, int moving)
{
    Trace("SetMovingSound index %d %d", index, moving);
    return SetFlag(Find(index), FLAG_MOVING, moving);
}

// ---- The whole set -----------------------------------------------------------------------

void CSounds::StopAllPlayingSounds()
{
    Trace("StopAllPlayingSounds");
    for (auto it = m_Entries.begin(); it != m_Entries.end();)
    {
        // Taken beforehand, because Remove may erase the current entry and its iterator with it.
        auto next = std::next(it);
        // Pending, paused and silenced entries are passed over.
        if (it->m_State == STATE_PLAYING)
        {
            if (StopsAndRemoves(*it))
                Remove(&*it);
            else
                StopShell(*it, -1.0f);
        }
        it = next;
    }
}

void CSounds::SuppressSound(eSoundSuppressState state)
{
    Trace("SuppressSound %d", int(state));
    // While one suppression holds, a second is ignored, even a wider one. UnSuppressSound must
    // come between them.
    if (IsSoundSuppressed())
        return;
    m_Suppression = state;
    for (auto it = m_Entries.begin(); it != m_Entries.end();)
    {
        auto        next = std::next(it);
        CSoundList& e    = *it;
        // Full suppression takes all playing sounds, otherwise only those with a distance limit.
        if (e.m_State == STATE_PLAYING && (state == SUPPRESS_ALL || e.m_DistanceLimit >= 1))
        {
            if (StopsAndRemoves(e))
                Remove(&e);
            else
            {
                StopShell(e, -1.0f);
                // A silenced entry can come back by itself after the suppression; a stopped one
                // needs a new play.
                e.m_State = (e.m_Flags & FLAG_LIMITED) ? STATE_SILENCED : STATE_STOPPED;
            }
        }
        it = next;
    }
}

void CSounds::UnSuppressSound()
{
    Trace("UnSuppressSound");
    // Starts nothing itself: limited sounds marked silenced come back in a later Update that
    // checks distances and finds them in range.
    m_Suppression = SUPPRESS_NONE;
}

void CSounds::StopAndFreeAllSounds()
{
    Trace("StopAndFreeAllSounds");
    // Handle addresses given out earlier are dead once the list is cleared.
    for (CSoundList& e : m_Entries)
        FreeShell(e);
    m_Entries.clear();
}

// Moves one entry between silenced, pending and playing. CHECK, true on one tick in 15, paces the
// silencing and return of limited sounds, while a pending one is tried on each call. The result
// tells the caller whether the entry now counts as playing and may be moved.
bool CSounds::UpdateEntry(CSoundList& e, const CLevel* level, bool check, bool verbose)
{
    const bool limited = (e.m_Flags & FLAG_LIMITED) != 0;
    if (e.m_State == STATE_SILENCED && limited && check && IsSoundWithinDistance(&e, level))
    {
        // For a sound with a limit and an object, Play only marks it pending, so it is heard from
        // the next Update on.
        Play(&e, const_cast<CLevel*>(level));
        if (verbose && DebugServices::SoundProfilingLevel() >= 7)
            DebugServices::Print(0, "    Sound item '%d' is within '%d' meters of microphone, play resumed\n",
                                 e.m_Info.m_SoundId, e.m_DistanceLimit);
    }
    else if (e.m_State == STATE_PENDING && IsSoundWithinDistance(&e, level))
    {
        // The range was measured again just now, as things may have moved since Play. Out of
        // range, the entry simply stays pending.
        PlayShell(e);
        e.m_State = STATE_PLAYING;
    }
    else if (e.m_State == STATE_PLAYING && limited && check && !IsSoundWithinDistance(&e, level))
    {
        StopShell(e, 0.0f);
        // Silenced and not stopped, so that the first branch can bring it back when it is near
        // again.
        e.m_State = STATE_SILENCED;
        if (verbose && DebugServices::SoundProfilingLevel() >= 7)
            DebugServices::Print(0, "    Sound item '%d' stopped based on microphone distance '%d'\n",
                                 e.m_Info.m_SoundId, e.m_DistanceLimit);
        return false;
    }
    return e.m_State == STATE_PLAYING;
}

namespace
{
bool CounterZero() { return CSoundManager::s_pManager && CSoundManager::s_pManager->m_Counter == 0; }
} // namespace

void CSounds::Update(CGame*, CLevel* level) { Update(level); }

void CSounds::Update(CLevel* level)
{
    // Counted even when the rest is skipped.
    m_Updates++;
    if (IsSoundSuppressed() || !CSoundManager::IsReady())
        return;
    const bool check       = CounterZero();
    const bool virtualMics = GameServices::LevelMicrophoneCount(level) >= 2;
    for (CSoundList& e : m_Entries)
        if (UpdateEntry(e, level, check, false) && virtualMics)
        {
            // Works on a copy: transforming the entry's own position would shift it again at each
            // update.
            vector3 p = e.m_Info.m_Position;
            FindSoundVirtualMicrophone(level, p);
            const float at[3] = {p.x, p.y, p.z};
            if (e.m_pShell)
                RIVUDU_Set3DParameterModulatorValue(e.m_pShell, AAA_3DPARM_POSITION, at);
        }
}

void CSounds::Update(const CMicrophone* microphone, CActor* actor)
{
    m_Updates++;
    if (m_Entries.empty() || IsSoundSuppressed() || !CSoundManager::IsReady())
        return;
    const bool    check = CounterZero();
    // ACTOR may be null. The level then comes from the microphone, and no entry is moved.
    const CLevel* level = actor ? ActorServices::ActorLevel(*actor) : ActorServices::MicrophoneLevel(microphone);
    const auto    move  = [&](CSoundList& e)
    {
        vector3 p;
        // A hot point gives the place by itself; the offset is added only when there is none or it
        // can't be found.
        if (e.m_HotPoint == -1 || !ActorServices::ActorHotPointPosition(*actor, e.m_HotPoint, p))
            p = e.m_Offset + ActorServices::ActorPosition(*actor);
        if (GameServices::LevelMicrophoneCount(level) >= 2)
            FindSoundVirtualMicrophone(level, p);
        MoveShell(e, p, ActorServices::ActorVelocity(*actor));
    };
    for (CSoundList& e : m_Entries)
    {
        const bool moving = (e.m_Flags & FLAG_MOVING) && actor && !PositionsHeld();
        // A moving sound silenced for distance keeps following its owner, so
        // that it can come back in range.
        if (moving && e.m_State == STATE_SILENCED)
            move(e);
        // UpdateEntry must stay on the left so that it also runs for entries that don't move. A
        // sound it has just started is placed in the same call, and one it has just silenced is
        // not.
        if (UpdateEntry(e, level, check, true) && moving)
            move(e);
    }
}

void CSounds::Update(const CMicrophone* microphone, const CParticle* particle)
{
    m_Updates++;
    if (m_Entries.empty() || IsSoundSuppressed() || !CSoundManager::IsReady())
        return;
    const bool    check = CounterZero();
    const CLevel* level = ActorServices::MicrophoneLevel(microphone);
    const auto    move  = [&](CSoundList& e)
    {
        vector3 p, v;
        ParticleServices::Motion(*particle, p, v);
        // The offset shifts the position only; the velocity is the particle's own.
        MoveShell(e, e.m_Offset + p, v);
    };
    for (CSoundList& e : m_Entries)
    {
        const bool moving = (e.m_Flags & FLAG_MOVING) && particle && !PositionsHeld();
        // The distance test reads the position back from the object, so a silenced sound must be
        // moved before it or it would be measured where it fell silent.
        if (moving && e.m_State == STATE_SILENCED)
            move(e);
        // As for actors, the update comes first and runs whether or not the sound moves.
        if (UpdateEntry(e, level, check, false) && moving)
            move(e);
    }
}
