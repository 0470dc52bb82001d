// Two music tracks that play together, an exploration track and an action
// track, cross-faded by volume: to action while the level reports that
// enemies target the player, back to exploration when that ends.
#pragma once

#include "actors/Actor.h"
#include "audio/Sounds.h"

#include <new>

class CCorvaneLevel;
struct CProperty;

class CDynamicMusic : public CActor
{
public:
    enum eState : int
    {
        STATE_EXPLORATION    = 0,
        STATE_ACTION         = 1,
        STATE_TO_EXPLORATION = 2,
        STATE_TO_ACTION      = 3,
        STATE_STARTING       = 4,
    };

    CDynamicMusic();
    ~CDynamicMusic() override;

    static CActor* Make() { return new (std::nothrow) CDynamicMusic; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Update(float dt) override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Setup() override;
    void Begin() override { CActor::Begin(); }

    static const CProperty MemberProperties[];

    CCorvaneLevel* m_pCorvaneLevel = nullptr;
    CSoundInfo     m_ExplorationMusic;    // "EM"
    CSoundInfo     m_ActionMusic;         // "AM"
    CSounds*       m_pSounds   = nullptr; // the actor's own set once the music is loaded
    int            m_State     = STATE_STARTING;
    float          m_FOE       = 2.0f; // seconds
    float          m_FIA       = 1.0f;
    float          m_FOA       = 6.0f;
    float          m_FIE       = 4.0f;
    float          m_FadeTimer = 0.0f;

private:
    // Loads a present track into the actor's own set, heard at any distance.
    void LoadTrack(const CSoundInfo& track);
};
