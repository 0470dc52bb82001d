#include "audio/Sounds.h"

#include "audio/RIVUDU.h"
#include "audio/SoundManager.h"
#include "base/x_numparse.h"
#include "base/x_printf.h"
#include "base/x_strfuncs.h"

#include <cstdarg>

std::vector<x_std::string>* CSounds::m_pTrace = nullptr;

// ---- References ---------------------------------------------------------------------

CSoundInfo::CSoundInfo() : m_Position(0.0f, 0.0f, 0.0f), m_SoundId(-1), m_PairCount(0)
{
    for (CPair& p : m_Pairs)
        p.m_Index = p.m_Value = 0xFF;
}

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
    m_SoundId   = s16(id);
    m_PairCount = 0;
    // Pairs beyond the fourth, and a "V=" that is not two numbers, are passed
    // over.
    for (const char* v = x_strstr(text, "V="); v; v = x_strstr(v + 2, "V="))
    {
        int index = 0, value = 0;
        if (m_PairCount < MAX_PAIRS && x_sscanf(v, "V=%d,%d", &index, &value) == 2)
        {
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
    for (CSoundList& e : m_Entries)
        if (e.m_Info.m_SoundId == info.m_SoundId)
            return &e;
    return nullptr;
}

CSounds::CSoundList* CSounds::Find(int index)
{
    for (CSoundList& e : m_Entries)
        if (e.m_Index == index)
            return &e;
    return nullptr;
}

CSounds::CSoundList* CSounds::Find(const unsigned int* handle)
{
    for (CSoundList& e : m_Entries)
        if (&e.m_Handle == handle)
            return &e;
    return nullptr;
}

const CSounds::CSoundList* CSounds::FindSound(const CSoundInfo& info) const
{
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
int s_LoadFailures = 0;

void StopShell(CSounds::CSoundList& e, float fade)
{
    if (e.m_pShell)
        RIVUDU_StopAudioObject(e.m_pShell, fade);
}

// Stops and frees the entry's object (without a driver the calls touch
// nothing: the driver released the handles when it went).
void FreeShell(CSounds::CSoundList& e)
{
    if (!e.m_pShell)
        return;
    RIVUDU_StopAudioObject(e.m_pShell, 0.0f);
    RIVUDU_FreeAudioObject(e.m_pShell);
    e.m_pShell = nullptr;
}

bool StopsAndRemoves(const CSounds::CSoundList& e)
{
    AAA_OBJECTSTATUS s{};
    return e.m_pShell && RIVUDU_GetAudioObjectStatus(e.m_pShell, &s) == 0 && (s.m_Flags & AUDIO_FLAG_STOP_REMOVE);
}

// Within the limit of the listener (equal counts as within); no limit is
// always within.
bool WithinDistance(const CSounds::CSoundList& e)
{
    if (e.m_DistanceLimit <= 0 || !RIVUDU_IsInitialized())
        return true;
    AAA_THREE_D_LISTENER l{};
    RIVUDU_Get3dListenerValue(&l);
    float p[3] = {e.m_Info.m_Position.x + e.m_Offset.x, e.m_Info.m_Position.y + e.m_Offset.y,
                  e.m_Info.m_Position.z + e.m_Offset.z};
    if (e.m_pShell && RIVUDU_Get3DParameterModulatorValue(e.m_pShell, AAA_3DPARM_POSITION, p) != 0)
    {
        p[0] = e.m_Info.m_Position.x + e.m_Offset.x;
        p[1] = e.m_Info.m_Position.y + e.m_Offset.y;
        p[2] = e.m_Info.m_Position.z + e.m_Offset.z;
    }
    const float dx = p[0] - l.m_Values[0], dy = p[1] - l.m_Values[1], dz = p[2] - l.m_Values[2];
    const float limit = (float)e.m_DistanceLimit;
    return dx * dx + dy * dy + dz * dz <= limit * limit;
}

void PlayShell(CSounds::CSoundList& e)
{
    if (!e.m_pShell)
        return;
    const int result = RIVUDU_PlayAudioObject(e.m_pShell, -200);
    if (result < 0)
        x_RunTimeWarning("failed to play sound. err:%d  Sound %d", result, e.m_Info.m_SoundId);
}

void PlaceShell(CSounds::CSoundList& e)
{
    if (!e.m_pShell)
        return;
    const float p[3] = {e.m_Info.m_Position.x + e.m_Offset.x, e.m_Info.m_Position.y + e.m_Offset.y,
                        e.m_Info.m_Position.z + e.m_Offset.z};
    RIVUDU_Set3DParameterModulatorValue(e.m_pShell, AAA_3DPARM_POSITION, p);
}
} // namespace

// ---- Loading and playing ----------------------------------------------------------------

unsigned int* CSounds::LoadSound(const CSoundInfo& info, int index, int reuse)
{
    Trace("LoadSound %d %d %d", info.m_SoundId, index, reuse);
    if (!CSoundManager::m_Ready || info.m_SoundId == -1)
        return nullptr;
    CSoundList* e = index ? Find(index) : Find(info);
    if (e && reuse && (!index || e->m_Info.m_SoundId == info.m_SoundId))
        return &e->m_Handle;
    if (e && index)
    {
        for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
            if (&*it == e)
            {
                FreeShell(*it);
                m_Entries.erase(it);
                break;
            }
    }
    AudioInstance_Shell* shell = nullptr;
    if (CSoundManager::IsReady())
    {
        shell = RIVUDU_LoadAudioObject(info.m_SoundId, 2, 0);
        if (!shell)
        {
            if (s_LoadFailures < 3)
                x_RunTimeWarning("LoadSound couldn't load sound");
            ++s_LoadFailures;
            return nullptr;
        }
        for (int n = 0; n < info.m_PairCount; ++n)
            if (RIVUDU_SetInstanceVariance(shell->m_pInstance, info.m_Pairs[n].m_Index, info.m_Pairs[n].m_Value) != 0)
                x_RunTimeWarning("LoadAudioObject failed to set variance.");
    }
    m_Entries.emplace_back();
    CSoundList& n = m_Entries.back();
    n.m_Index     = s8(index);
    n.m_Info      = info;
    n.m_pShell    = shell;
    return &n.m_Handle;
}

namespace
{
int Play(CSounds::CSoundList* e, CSounds::eSoundSuppressState suppression)
{
    if (!e || !CSoundManager::m_Ready)
        return 0;
    bool suppressed =
        suppression == CSounds::SUPPRESS_ALL || (suppression == CSounds::SUPPRESS_LIMITED && e->m_DistanceLimit > 0);
    if (suppressed)
    {
        e->m_State = CSounds::STATE_SILENCED;
        return 1;
    }
    if (!e->m_pShell)
    {
        e->m_State = CSounds::STATE_PLAYING;
        return 1;
    }
    if (e->m_DistanceLimit <= 0)
    {
        PlayShell(*e);
        e->m_State = CSounds::STATE_PLAYING;
    }
    else if (WithinDistance(*e))
        e->m_State = CSounds::STATE_PENDING;
    else
        e->m_State = (e->m_Flags & CSounds::FLAG_LIMITED) ? CSounds::STATE_SILENCED : CSounds::STATE_PLAYING;
    return 1;
}

int SetState(CSounds::CSoundList* e, u8 state)
{
    if (!e)
        return 0;
    e->m_State = state;
    return 1;
}

int Pause(CSounds::CSoundList* e, bool pause)
{
    if (e && e->m_pShell)
        pause ? RIVUDU_PauseAudioObject(e->m_pShell) : RIVUDU_ResumeAudioObject(e->m_pShell);
    return SetState(e, pause ? CSounds::STATE_PAUSED : CSounds::STATE_PLAYING);
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

int Change(CSounds::CSoundList* e, float CSounds::CSoundList::*field, float value, int relative, float lo, float hi)
{
    if (!e)
        return 0;
    e->*field = Clamp(relative ? e->*field + value : value, lo, hi);
    if (e->m_pShell)
    {
        const AAA_PARM_NAME name = field == &CSounds::CSoundList::m_Volume ? AAA_PARM_VOLUME
                                   : field == &CSounds::CSoundList::m_Pan  ? AAA_PARM_PAN
                                                                           : AAA_PARM_PITCH;
        RIVUDU_SetParameterModulatorValue(e->m_pShell, name, e->*field);
    }
    return 1;
}
} // namespace

int CSounds::Stopping(CSoundList* e, float fade)
{
    if (!e)
        return 0;
    StopShell(*e, fade);
    if (StopsAndRemoves(*e))
    {
        FreeShell(*e);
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

int CSounds::PlayASound(const CSoundInfo& info, CLevel*)
{
    Trace("PlayASound id %d", info.m_SoundId);
    return Play(Find(info), m_Suppression);
}

int CSounds::PlayASound(int index, CLevel*)
{
    Trace("PlayASound index %d", index);
    return Play(Find(index), m_Suppression);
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
    return CSoundManager::m_Ready ? Change(Find(info), &CSoundList::m_Volume, value, relative, 0.0f, 1.0f) : 0;
}

int CSounds::ChangeVolume(int index, float value, int relative, float)
{
    Trace("ChangeVolume index %d %.3f %d", index, double(value), relative);
    return CSoundManager::m_Ready ? Change(Find(index), &CSoundList::m_Volume, value, relative, 0.0f, 1.0f) : 0;
}

int CSounds::ChangePan(const CSoundInfo& info, float value, int relative, float)
{
    Trace("ChangePan id %d %.3f %d", info.m_SoundId, double(value), relative);
    return CSoundManager::m_Ready ? Change(Find(info), &CSoundList::m_Pan, value, relative, -1.0f, 1.0f) : 0;
}

int CSounds::ChangePan(int index, float value, int relative, float)
{
    Trace("ChangePan index %d %.3f %d", index, double(value), relative);
    return CSoundManager::m_Ready ? Change(Find(index), &CSoundList::m_Pan, value, relative, -1.0f, 1.0f) : 0;
}

int CSounds::ChangePitch(const CSoundInfo& info, float value, int relative, float)
{
    Trace("ChangePitch id %d %.3f %d", info.m_SoundId, double(value), relative);
    return Change(Find(info), &CSoundList::m_Pitch, value, relative, -4800.0f, 4800.0f);
}

int CSounds::ChangePitch(int index, float value, int relative, float)
{
    Trace("ChangePitch index %d %.3f %d", index, double(value), relative);
    return Change(Find(index), &CSoundList::m_Pitch, value, relative, -4800.0f, 4800.0f);
}

float CSounds::GetVolume(int index) const
{
    const CSoundList* e = FindSound(index);
    return e ? e->m_Volume : 0.0f;
}

float CSounds::GetPitch(int index) const
{
    const CSoundList* e = FindSound(index);
    return e ? e->m_Pitch : 0.0f;
}

// ---- Placement -------------------------------------------------------------------------------

namespace
{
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
    e->m_Info.SetPosition(p);
    PlaceShell(*e);
    return 1;
}

int SetOffsetOf(CSounds::CSoundList* e, const vector3& o)
{
    if (!e)
        return 0;
    e->m_Offset = o;
    PlaceShell(*e);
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
    return SetField(Find(handle), &CSoundList::m_MaterialType, u32(material));
}

int CSounds::SetMaterialType(const CSoundInfo& info, unsigned int material)
{
    Trace("SetMaterialType id %d 0x%08X", info.m_SoundId, material);
    return SetField(Find(info), &CSoundList::m_MaterialType, u32(material));
}

int CSounds::SetMaterialType(int index, unsigned int material)
{
    Trace("SetMaterialType index %d 0x%08X", index, material);
    return SetField(Find(index), &CSoundList::m_MaterialType, u32(material));
}

int CSounds::SetSoundDistance(const CSoundInfo& info, int distance, int limited)
{
    Trace("SetSoundDistance id %d %d %d", info.m_SoundId, distance, limited);
    CSoundList* e = Find(info);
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
    return SetFlag(Find(info), FLAG_MOVING, moving);
}

int CSounds::SetMovingSound(int index, int moving)
{
    Trace("SetMovingSound index %d %d", index, moving);
    return SetFlag(Find(index), FLAG_MOVING, moving);
}

// ---- The whole set -----------------------------------------------------------------------

void CSounds::SuppressSound(eSoundSuppressState state)
{
    Trace("SuppressSound %d", int(state));
    if (IsSoundSuppressed())
        return;
    m_Suppression = state;
    for (CSoundList& e : m_Entries)
        if (e.m_State == STATE_PLAYING && (state == SUPPRESS_ALL || e.m_DistanceLimit >= 1))
        {
            StopShell(e, -1.0f);
            e.m_State = (e.m_Flags & FLAG_LIMITED) ? STATE_SILENCED : STATE_STOPPED;
        }
}

void CSounds::UnSuppressSound()
{
    Trace("UnSuppressSound");
    m_Suppression = SUPPRESS_NONE;
}

void CSounds::StopAndFreeAllSounds()
{
    Trace("StopAndFreeAllSounds");
    for (CSoundList& e : m_Entries)
        FreeShell(e);
    m_Entries.clear();
}

void CSounds::Update(const CMicrophone*, CActor*)
{
    m_Updates++;
    if (IsSoundSuppressed() || !CSoundManager::IsReady())
        return;
    const bool check = CSoundManager::s_pManager->m_Counter == 0;
    for (CSoundList& e : m_Entries)
    {
        if (e.m_State == STATE_PENDING && WithinDistance(e))
        {
            PlayShell(e);
            e.m_State = STATE_PLAYING;
        }
        else if (e.m_State == STATE_SILENCED && (e.m_Flags & FLAG_LIMITED) && check && WithinDistance(e))
            Play(&e, m_Suppression);
        else if (e.m_State == STATE_PLAYING && (e.m_Flags & FLAG_LIMITED) && check && !WithinDistance(e))
        {
            StopShell(e, 0.0f);
            e.m_State = STATE_SILENCED;
        }
    }
}
