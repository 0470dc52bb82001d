// Start, stop, pause and resume full-screen post effects of a level as seen
// through one camera. The base finds the level and the camera and chooses the
// action; stop, pause and resume work on any kind by the effect's name in the
// level's post-effect list; each kind knows how to start its effect.
#pragma once

#include "links/LinkEvent.h"

struct CProperty;
class CCamera;

class CFullScreenPostEffectLinkEvent : public CLinkEvent
{
public:
    enum
    {
        ACTION_START  = 0x1,
        ACTION_STOP   = 0x2,
        ACTION_PAUSE  = 0x4,
        ACTION_RESUME = 0x8,
        FLAG_JOIN     = 0x1, // "gF": a started effect joins the others
    };
    void         Apply(CActor* other, CActor* source, CActor* target) const override;
    void         Apply(CParticle* particle) const override;
    bool         ParseProperty(CTextFileParser& parser) override;
    virtual void Apply(CLevel& level, CCamera* camera) const;
    virtual void Start(CLevel& level, CCamera* camera) const = 0;
    virtual void Stop(CLevel& level, CCamera* camera) const;
    virtual void Pause(CLevel& level) const;
    virtual void Unpause(CLevel& level) const;
    // The effect's name in the level's post-effect list; null for none.
    virtual const char* EffectClassName() const = 0;

    s32 m_Action = ACTION_START; // "A": the lowest of bits 0 to 3 decides
    u8  m_Flags  = 0;            // "gF"

    static const CProperty m_MemberProperties[];

protected:
    // Hands a started effect to the level's list, joining or replacing the
    // others; a camera without a view, or none, lists it undrawn.
    template <class Effect> void List(CLevel& level, CCamera* camera, Effect* effect) const;
    // Reads "C" as one integer, red in the low byte.
    static bool GetColour(CTextFileParser& p, u8 (&colour)[4]);
};

class CRadialBlurPostEffectLinkEvent : public CFullScreenPostEffectLinkEvent
{
public:
    bool        ParseProperty(CTextFileParser& parser) override;
    void        Start(CLevel& level, CCamera* camera) const override;
    const char* EffectClassName() const override { return "RadialBlur"; }

    u8 m_Colour[4] = {0, 0, 0, 0}; // "C": red, green, blue, alpha
};

class CPrismEdgedBlurPostEffectLinkEvent : public CFullScreenPostEffectLinkEvent
{
public:
    bool        ParseProperty(CTextFileParser& parser) override;
    void        Start(CLevel& level, CCamera* camera) const override;
    const char* EffectClassName() const override { return "PrismBlur"; }

    u8 m_Colour[4] = {0, 0, 0, 0}; // "C"
};

class CMotionBlurPostEffectLinkEvent : public CFullScreenPostEffectLinkEvent
{
public:
    bool        ParseProperty(CTextFileParser& parser) override;
    void        Start(CLevel& level, CCamera* camera) const override;
    const char* EffectClassName() const override { return "MotionBlur"; }

    f32 m_Alpha = 1.0f; // "al"

    static const CProperty m_MemberProperties[];
};

class CWaterWarpPostEffectLinkEvent : public CFullScreenPostEffectLinkEvent
{
public:
    bool        ParseProperty(CTextFileParser& parser) override;
    void        Start(CLevel& level, CCamera* camera) const override;
    const char* EffectClassName() const override { return "WaterWarp"; }

    u8  m_Colour[4]     = {0, 0, 0, 0}; // "C"
    f32 m_WarpScales[2] = {0.0f, 0.0f}; // "rs", "ws"

    static const CProperty m_MemberProperties[];
};

class CGaussianFilterPostEffectLinkEvent : public CFullScreenPostEffectLinkEvent
{
public:
    bool        ParseProperty(CTextFileParser& parser) override;
    void        Start(CLevel& level, CCamera* camera) const override;
    const char* EffectClassName() const override { return "Gaussian Filter effect"; }

    f32 m_Alpha = 0.11f; // "al": reaches only a newly made filter

    static const CProperty m_MemberProperties[];
};

// Its settings are kept and read by nothing; it has no effect to start.
class CSuckHolePostEffectLinkEvent : public CFullScreenPostEffectLinkEvent
{
public:
    bool        ParseProperty(CTextFileParser& parser) override;
    void        Start(CLevel& level, CCamera* camera) const override;
    const char* EffectClassName() const override { return nullptr; }

    f32 m_HoleX    = 0.5f; // "hx"
    f32 m_HoleY    = 0.5f; // "hy"
    s32 m_Distance = 0;    // "di"
    f32 m_Time     = 0.0f; // "T"

    static const CProperty m_MemberProperties[];
};
