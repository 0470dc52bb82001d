#include "audio/Sounds.h"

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
                m_Entries.erase(it);
                break;
            }
    }
    m_Entries.emplace_back();
    CSoundList& n = m_Entries.back();
    n.m_Index     = s8(index);
    n.m_Info      = info;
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
    e->m_State = suppressed ? CSounds::STATE_SILENCED : CSounds::STATE_PLAYING;
    return 1;
}

int SetState(CSounds::CSoundList* e, u8 state)
{
    if (!e)
        return 0;
    e->m_State = state;
    return 1;
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

int Change(CSounds::CSoundList* e, float CSounds::CSoundList::*field, float value, int relative, float lo, float hi)
{
    if (!e)
        return 0;
    e->*field = Clamp(relative ? e->*field + value : value, lo, hi);
    return 1;
}
} // namespace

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
    return SetState(Find(info), STATE_STOPPED);
}

int CSounds::StopSound(int index, float fade)
{
    Trace("StopSound index %d %.3f", index, double(fade));
    return SetState(Find(index), STATE_STOPPED);
}

int CSounds::PauseSound(const CSoundInfo& info)
{
    Trace("PauseSound id %d", info.m_SoundId);
    return SetState(Find(info), STATE_PAUSED);
}

int CSounds::PauseSound(int index)
{
    Trace("PauseSound index %d", index);
    return SetState(Find(index), STATE_PAUSED);
}

int CSounds::ResumeSound(const CSoundInfo& info)
{
    Trace("ResumeSound id %d", info.m_SoundId);
    return SetState(Find(info), STATE_PLAYING);
}

int CSounds::ResumeSound(int index)
{
    Trace("ResumeSound index %d", index);
    return SetState(Find(index), STATE_PLAYING);
}

int CSounds::RemoveSound(const CSoundInfo& info, float fade)
{
    Trace("RemoveSound id %d %.3f", info.m_SoundId, double(fade));
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
        if (it->m_Info.m_SoundId == info.m_SoundId)
        {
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
    return SetField(Find(handle), &CSoundList::m_Offset, o);
}

int CSounds::SetOffset(const CSoundInfo& info, const vector3& o)
{
    Trace("SetOffset id %d (%.3f, %.3f, %.3f)", info.m_SoundId, double(o.x), double(o.y), double(o.z));
    return SetField(Find(info), &CSoundList::m_Offset, o);
}

int CSounds::SetOffset(int index, const vector3& o)
{
    Trace("SetOffset index %d (%.3f, %.3f, %.3f)", index, double(o.x), double(o.y), double(o.z));
    return SetField(Find(index), &CSoundList::m_Offset, o);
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
            e.m_State = (e.m_Flags & FLAG_LIMITED) ? STATE_SILENCED : STATE_STOPPED;
}

void CSounds::UnSuppressSound()
{
    Trace("UnSuppressSound");
    m_Suppression = SUPPRESS_NONE;
}

void CSounds::StopAndFreeAllSounds()
{
    Trace("StopAndFreeAllSounds");
    m_Entries.clear();
}

void CSounds::Update(const CMicrophone*, CActor*) { m_Updates++; }
