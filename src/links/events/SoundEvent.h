// The one link event for sound: loads a sound onto the target's, the level's
// or the game's sound list, places it (at the target, a hot point, an
// offset, the collision being handled or the ground contact), plays, stops,
// pauses, resumes or removes it, changes its volume, pan and pitch, and
// suppresses or releases whole groups of sounds.
#pragma once

#include "audio/Sounds.h"
#include "base/x_math.h"
#include "base/x_string.h"
#include "links/LinkEvent.h"

struct CProperty;

class CLinkEventToPlaySound : public CLinkEvent
{
public:
    enum Actions : s32
    {
        PLAY                = 0x1,
        STOP                = 0x2,
        PAUSE               = 0x4,
        RESUME              = 0x8,
        REMOVE              = 0x10,
        CHANGE_VOLUME       = 0x20,
        CHANGE_PITCH        = 0x40,
        CHANGE_PAN          = 0x80,
        SUPPRESS_ACTOR      = 0x100,
        UNSUPPRESS_ACTOR    = 0x200,
        SUPPRESS_LEVEL      = 0x400,
        UNSUPPRESS_LEVEL    = 0x800,
        LOAD_ONLY           = 0x1000,
        PLAY_ONLY           = 0x2000,
        REMOVE_LEVEL_SOUNDS = 0x4000,
    };
    enum Placement : s32
    {
        AT_COLLISION       = 0x1,
        COLLISION_MATERIAL = 0x2,
        AT_GROUND          = 0x4,
        LOOPING            = 0x8,
        MOVING             = 0x10,
    };
    enum List : s32
    {
        LOCAL     = 0,
        GLOBAL    = 1,
        UNIVERSAL = 2,
    };

    CLinkEventToPlaySound();
    ~CLinkEventToPlaySound() override;
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    void Apply(CParticle* particle) const override;
    bool ParseProperty(CTextFileParser& parser) override;
    // The second half common to every variant: stop, pause, resume or
    // remove, change volume, pan and pitch, play, and the profile trace.
    void DoApply(CSounds* sounds, CLevel* level, CActor* actor) const;
    // The sound-profile trace line at that level (1 to 6), composed into a
    // buffer of size bytes and cut at its end; the owner is the actor of the
    // local variant, the level the one whose collision is being handled.
    void ComposeProfileLine(char* buffer, int size, int profileLevel, const CLevel* level, const CActor* owner) const;

    s32           m_Placement  = 0;           // "F"
    s32           m_Actions    = PLAY;        // "A"
    s32           m_Channel    = 0;           // "SC": 0 names the sound by its reference
    s32           m_List       = LOCAL;       // "LG"
    f32           m_FadeIn     = 0.0f;        // "FI", traced only
    f32           m_FadeOut    = -1.0f;       // "FO"
    f32           m_Volume     = 0.0f;        // "VV"
    f32           m_Pitch      = 0.0f;        // "PiP"
    f32           m_Pan        = 0.0f;        // "PaP"
    s32           m_VolumeType = 0;           // "VT": 0 relative
    s32           m_PitchType  = 0;           // "PiT"
    s32           m_PanType    = 0;           // "PaT"
    x_std::string m_HotPointName;             // "HPN"
    vector3       m_Offset{0.0f, 0.0f, 0.0f}; // "OX", "OY", "OZ"
    s32           m_Distance = 30;            // "DV"
    CSoundInfo    m_Sound;                    // "Snd"

    static CLinkCount      m_TotalSoundEvents;
    static const CProperty m_MemberProperties[];

private:
    // Each sound-list operation by channel when "SC" is set, else by the
    // sound reference.
    void Place(CSounds& s, const vector3& p) const;
    void Offset(CSounds& s, const vector3& o) const;
    void Material(CSounds& s, unsigned int material) const;
    void Distance(CSounds& s) const;
    void Moving(CSounds& s) const;
    void LocalVariant(CActor& target, CLevel* level) const;
    void SharedVariant(CSounds* list, CLevel& level, CActor* target, const vector3& owner) const;
    void ParticleLocalVariant(CParticle& p, CLevel* level) const;
    void ParticleSharedVariant(CSounds* list, CLevel& level, CParticle& p) const;
    bool Loads() const { return (m_Actions & (PLAY | LOAD_ONLY)) != 0; }
};
