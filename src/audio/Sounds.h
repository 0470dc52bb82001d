// Sound references and per-owner sound sets. While the audio system runs a
// set loads each sound's object through the function interface and plays,
// stops, places and changes it; without it a set keeps what was loaded into
// it with the state, placement and parameters its owner gave each sound. It
// can trace every call it gets.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"

#include <list>
#include <vector>

class CActor;
class CGame;
class CLevel;
class CMicrophone;
class CParticle;

// A parsed sound reference: "S=id" and up to four "V=index,value" pairs.
class CSoundInfo
{
public:
    enum
    {
        MAX_PAIRS = 4,
    };
    struct CPair
    {
        u8 m_Index;
        u8 m_Value;
    };

    CSoundInfo();
    void SetPosition(const vector3& p) { m_Position = p; }
    // 1 when read (null or empty text is no sound), 0 when the text has no
    // sound id; the reference is then left as it was.
    int Parse(const char* text);

    vector3 m_Position;
    s16     m_SoundId;
    CPair   m_Pairs[MAX_PAIRS];
    s8      m_PairCount;
};

class CSounds
{
public:
    enum eSoundSuppressState
    {
        SUPPRESS_NONE    = 0,
        SUPPRESS_ALL     = 1,
        SUPPRESS_LIMITED = 2, // only sounds limited by distance
    };
    enum
    {
        STATE_LOADED   = 0,
        STATE_PLAYING  = 1,
        STATE_STOPPED  = 2,
        STATE_SILENCED = 3,
        STATE_PENDING  = 4, // in range when played: the next update starts it
        STATE_PAUSED   = 5,
        FLAG_LIMITED   = 0x1,
        FLAG_MOVING    = 0x2,
    };
    struct CSoundList
    {
        vector3      m_Offset{0.0f, 0.0f, 0.0f};
        s16          m_DistanceLimit = 20;
        s8           m_HotPoint      = -1;
        s8           m_Index         = 0;
        u8           m_State         = STATE_LOADED;
        u8           m_Flags         = 0;
        u32          m_MaterialType  = 0;
        float        m_Volume        = 1.0f;
        float        m_Pan           = 0.0f;
        float        m_Pitch         = 0.0f;
        unsigned int m_Handle        = 0; // the instance handle points here
        // The loaded object, while the audio system runs (null without it).
        struct AudioInstance_Shell* m_pShell = nullptr;
        CSoundInfo                  m_Info;
    };

    CSounds() {}
    ~CSounds() { StopAndFreeAllSounds(); }
    CSounds(const CSounds&)            = delete;
    CSounds& operator=(const CSounds&) = delete;

    // The loaded sound's instance handle; null when the sound manager is not
    // ready or the reference names no sound. A non-zero index replaces the
    // sound held under it unless reuse is set.
    unsigned int* LoadSound(const CSoundInfo& info, int index, int reuse);
    // The per-frame updates of the game-wide set, a level's set, an actor's
    // and a particle's: start pending sounds, stop and restart limited ones on
    // the sound manager's counter-0 frames, and move moving ones.
    void Update(CGame* game, CLevel* level);
    void Update(CLevel* level);
    void Update(const CMicrophone* microphone, CActor* actor);
    void Update(const CMicrophone* microphone, const CParticle* particle);

    // Each operation finds its sound by reference or by index; one that
    // finds none does nothing and returns 0.
    int   PlayASound(const CSoundInfo& info, CLevel* level);
    int   PlayASound(int index, CLevel* level);
    int   StopSound(const CSoundInfo& info, float fade);
    int   StopSound(int index, float fade);
    int   PauseSound(const CSoundInfo& info);
    int   PauseSound(int index);
    int   ResumeSound(const CSoundInfo& info);
    int   ResumeSound(int index);
    int   RemoveSound(const CSoundInfo& info, float fade);
    int   RemoveSound(int index, float fade);
    int   ChangeVolume(const CSoundInfo& info, float value, int relative, float time);
    int   ChangeVolume(int index, float value, int relative, float time);
    int   ChangePan(const CSoundInfo& info, float value, int relative, float time);
    int   ChangePan(int index, float value, int relative, float time);
    int   ChangePitch(const CSoundInfo& info, float value, int relative, float time);
    int   ChangePitch(int index, float value, int relative, float time);
    float GetVolume(int index) const;
    float GetPitch(int index) const;
    int   SetPosition(unsigned int* handle, const vector3& p);
    int   SetPosition(const CSoundInfo& info, const vector3& p);
    int   SetPosition(int index, const vector3& p);
    int   SetOffset(unsigned int* handle, const vector3& offset);
    int   SetOffset(const CSoundInfo& info, const vector3& offset);
    int   SetOffset(int index, const vector3& offset);
    int   SetHotPoint(const CSoundInfo& info, signed char hotPoint);
    int   SetHotPoint(int index, signed char hotPoint);
    int   SetMaterialType(unsigned int* handle, unsigned int material);
    int   SetMaterialType(const CSoundInfo& info, unsigned int material);
    int   SetMaterialType(int index, unsigned int material);
    int   SetSoundDistance(const CSoundInfo& info, int distance, int limited);
    int   SetSoundDistance(int index, int distance, int limited);
    int   SetMovingSound(const CSoundInfo& info, int moving);
    int   SetMovingSound(int index, int moving);
    void  StopAllPlayingSounds();
    void  SuppressSound(eSoundSuppressState state);
    void  UnSuppressSound();
    bool  IsSoundSuppressed() const { return m_Suppression != SUPPRESS_NONE; }
    void  StopAndFreeAllSounds();

    // Within the entry's limit of the listener as LEVEL hears it (no limit,
    // no level or two microphones: always; no microphone: never).
    static bool IsSoundWithinDistance(const CSoundList* e, const CLevel* level);
    // With two or more microphones: POSITION moved into the space of the
    // nearest secondary microphone.
    static void FindSoundVirtualMicrophone(const CLevel* level, vector3& position);
    // Type 1 + bit length of the low 16 bits, modifier 1 + that of the high
    // 16 (both 1 for no bits).
    static void GetCollisionMaterialTypeAndModifierSoundIndex(unsigned int bits, int& type, int& modifier);

    int               Count() const { return int(m_Entries.size()); }
    const CSoundList* FindSound(const CSoundInfo& info) const;
    const CSoundList* FindSound(int index) const;

    int m_Updates = 0; // updates since the set was made
    // Who holds the set (an actor type, a particle file), named in warnings.
    x_std::string       m_Owner;
    eSoundSuppressState m_Suppression = SUPPRESS_NONE;

    // When set, every call appends a line saying what it was asked.
    static std::vector<x_std::string>* m_pTrace;

private:
    CSoundList* Find(const CSoundInfo& info);
    CSoundList* Find(int index);
    CSoundList* Find(const unsigned int* handle);
    void        Trace(const char* format, ...) const;
    int         Stopping(CSoundList* e, float fade);
    void        Remove(CSoundList* e);
    int         Play(CSoundList* e, CLevel* level);
    // The distance checks and restarts every form shares; false when the
    // entry was stopped for distance this frame.
    bool UpdateEntry(CSoundList& e, const CLevel* level, bool check, bool verbose);

    std::list<CSoundList> m_Entries; // entries keep their place: handles point into them
};
