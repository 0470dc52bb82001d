/*
 * Plays two tracks side by side and changes only their volumes once they are started, so either
 * can take over without a restart. ParseProperty fills in the tracks and fade times, Setup loads
 * the tracks, and Update steps m_State from starting to exploration and on through a timed fade in
 * each direction. While a fade runs, the level's targeting report has no effect. Without a loaded
 * exploration track m_pSounds stays null and Update stops after the base update.
 */
#include "rules/DynamicMusic.h"

#include "actors/behaviours/ActorSounds.h"
#include "data/TextFileParser.h"
#include "rules/CorvaneLevel.h"

#include <algorithm>
#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CDynamicMusic::MemberProperties[] = {
           {"FOE", CProperty::TYPE_FLOAT, int(offsetof(CDynamicMusic, m_FOE)), nullptr},
           {"FIA", CProperty::TYPE_FLOAT, int(offsetof(CDynamicMusic, m_FIA)), nullptr},
           {"FOA", CProperty::TYPE_FLOAT, int(offsetof(CDynamicMusic, m_FOA)), nullptr},
           {"FIE", CProperty::TYPE_FLOAT, int(offsetof(CDynamicMusic, m_FIE)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
bool TrackPresent(const CSoundInfo& s) { return s.m_SoundId != -1; }
} // namespace

// Last of the level's regular actors, so that the enemies have said whether
// they target the player this frame.
CDynamicMusic::CDynamicMusic() { m_UpdateOrder = 127; }

CDynamicMusic::~CDynamicMusic() {}

bool CDynamicMusic::ParseProperty(CTextFileParser& parser)
{
    if (parser.GetProperty(this, MemberProperties))
        return true;
    // A track tag counts as handled even when its text can't be read, so it never falls through to
    // CActor.
    CSoundInfo* track = parser == "EM" ? &m_ExplorationMusic : parser == "AM" ? &m_ActionMusic : nullptr;
    if (track)
    {
        x_std::string text;
        if (parser.Get(&text))
            track->Parse(text.c_str());
        return true;
    }
    return CActor::ParseProperty(parser);
}

void CDynamicMusic::LoadTrack(const CSoundInfo& track)
{
    CActorSounds* sounds = CActorSounds::AddSounds(*this);
    if (!sounds)
        return;
    sounds->LoadSound(track, 0);
    m_pSounds = &sounds->m_Sounds;
    m_pSounds->SetSoundDistance(track, -1, 1);
}

void CDynamicMusic::Setup()
{
    CActor::Setup();
    // Cleared first, since LoadTrack sets it only on success and Update takes null to mean no
    // music.
    m_pSounds = nullptr;
    if (TrackPresent(m_ExplorationMusic))
    {
        LoadTrack(m_ExplorationMusic);
        // The action track is loaded only alongside an exploration track, never alone.
        if (TrackPresent(m_ActionMusic))
            LoadTrack(m_ActionMusic);
    }
    if (m_pSounds && TrackPresent(m_ExplorationMusic) && TrackPresent(m_ActionMusic))
    {
        m_pSounds->ChangeVolume(m_ExplorationMusic, 1.0f, 0, 0.0f);
        m_pSounds->ChangeVolume(m_ActionMusic, 0.0f, 0, 0.0f);
    }
    // On any other kind of level the cast gives null, targeted stays false and the music never
    // leaves exploration.
    m_pCorvaneLevel = dynamic_cast<CCorvaneLevel*>(m_pLevel);
}

void CDynamicMusic::Update(float dt)
{
    CActor::Update(dt);
    if (!m_pSounds)
        return;
    const bool targeted = m_pCorvaneLevel && m_pCorvaneLevel->IsPlayerTargeted();
    switch (m_State)
    {
    case STATE_STARTING:
    {
        // Both requests are made every frame until both tracks take them.
        const int exploration = m_pSounds->ChangeVolume(m_ExplorationMusic, 1.0f, 0, 0.0f);
        const int action      = m_pSounds->ChangeVolume(m_ActionMusic, 0.0f, 0, 0.0f);
        // Play waits until both requests return 1 in the same frame, so the two tracks start
        // together.
        if (exploration == 1 && action == 1)
        {
            m_State = STATE_EXPLORATION;
            m_pSounds->PlayASound(m_ExplorationMusic, m_pLevel);
            m_pSounds->PlayASound(m_ActionMusic, m_pLevel);
        }
        break;
    }
    case STATE_EXPLORATION:
        if (targeted)
        {
            m_State = STATE_TO_ACTION;
            m_pSounds->ChangeVolume(m_ExplorationMusic, 0.0f, 0, m_FOE);
            m_pSounds->ChangeVolume(m_ActionMusic, 1.0f, 0, m_FIA);
            // The longer fade decides the wait: with the defaults 2 and 1 it lasts 2 seconds.
            m_FadeTimer = std::max(m_FOE, m_FIA);
        }
        break;
    case STATE_TO_ACTION:
        m_FadeTimer -= dt;
        if (m_FadeTimer < 0.0f)
            m_State = STATE_ACTION;
        break;
    case STATE_ACTION:
        if (!targeted)
        {
            m_State = STATE_TO_EXPLORATION;
            m_pSounds->ChangeVolume(m_ExplorationMusic, 1.0f, 0, m_FIE);
            m_pSounds->ChangeVolume(m_ActionMusic, 0.0f, 0, m_FOA);
            // With the defaults 6 and 4 this fade holds for 6 seconds; a player targeted again
            // after 1 second gets the action track only once it has run out and the exploration
            // state sees it.
            m_FadeTimer = std::max(m_FOA, m_FIE);
        }
        break;
    case STATE_TO_EXPLORATION:
        m_FadeTimer -= dt;
        if (m_FadeTimer < 0.0f)
            m_State = STATE_EXPLORATION;
        break;
    default:
        break;
    }
}
