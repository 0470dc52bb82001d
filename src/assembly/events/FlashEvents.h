// Flash and blur events: a coloured flash over the player's view, a flashing
// point light spawned into the level, a flash of an actor's materials, and
// the level's full-screen blur.
#pragma once

#include "assembly/GameEvent.h"
#include "base/x_math.h"
#include "base/x_string.h"

struct CProperty;

class CLinkEventToFlashPlayerView : public CGameEvent
{
public:
    static CLinkEvent* Make();
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
    void               Apply(CParticle* particle) const override;
    bool               ParseProperty(CTextFileParser& parser) override;

    f32                    m_Time    = 1.0f;                                            // "Time"
    f32                    m_FadeIn  = 0.1f;                                            // "FInT"
    f32                    m_FadeOut = 0.1f;                                            // "FOuT"
    f32                    m_Red = 0.0f, m_Green = 0.0f, m_Blue = 0.0f, m_Alpha = 0.0f; // "Red", "Gren", "Blue", "Alfa"
    f32                    m_Radius   = 0.0f;                                           // "Radi"
    s32                    m_Affected = 0; // "Afct": 0 the other actor, 1 the source
    static const CProperty m_MemberProperties[];
};

class CLinkEventToLightFlash : public CGameEvent
{
public:
    static CLinkEvent* Make();
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
    void               Apply(CParticle* particle) const override;
    bool               ParseProperty(CTextFileParser& parser) override;
    // Spawns the light at position into the game's top level, following the
    // actor or the particle when asked.
    void SpawnLight(const vector3& position, CActor* actor, CParticle* particle) const;

    s32                    m_LightColor    = 0;    // "LCol"
    s32                    m_SpecularColor = 0;    // "SCol"
    f32                    m_Intensity     = 0.0f; // "LInt"
    f32                    m_Time          = 0.0f; // "Time"
    f32                    m_Radius        = 0.0f; // "Radi"
    s32                    m_Follow        = 0;    // "FAct"
    s32                    m_BlinkCount    = 0;    // "BCnt"
    f32                    m_BlinkDuration = 0.0f; // "BDur"
    x_std::string          m_HotPointName;         // "HNam"
    static const CProperty m_MemberProperties[];
};

class CFlashLinkEvent : public CGameEvent
{
public:
    static CLinkEvent* Make();
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
    bool               ParseProperty(CTextFileParser& parser) override;

    u8                     m_ColorType = 0; // "C"
    u8                     m_A         = 0; // "a": frames at 60 a second
    u8                     m_B         = 0; // "b": frames at 60 a second
    s32                    m_Count     = 0; // "n"
    x_std::string          m_Material;      // "m": empty for all
    static const CProperty m_MemberProperties[];
};

class CLinkEventToBlurEffect : public CGameEvent
{
public:
    static CLinkEvent* Make();
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
    bool               ParseProperty(CTextFileParser& parser) override;

    s32                    m_Setting = 0;      // "sett"
    x_std::string          m_Mask;             // "btex": mask image
    f32                    m_In       = -1.0f; // "in"
    f32                    m_Out      = -1.0f; // "out"
    f32                    m_Life     = -1.0f; // "life"
    f32                    m_Distance = -1.0f; // "bdst"
    static const CProperty m_MemberProperties[];
};
