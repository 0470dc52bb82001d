// Events that set an actor up, usually once from a begin or reset link: give
// it a platform response or sag, make it a damager, a bouncer or an
// automatic spinner, set its collision masks, switch its named collision
// parts, or register the source with a spring manager. Each copies what it
// read into the target; the behaviours do the work.
#pragma once

#include "actors/behaviours/PlatformBehaviour.h"
#include "base/x_string.h"
#include "links/LinkEvent.h"

struct CProperty;

class CSetPlatformResponseLinkEvent : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    CPlatformBehaviour::CResponseSettings m_Settings;
};

class CLinkEventToSetupPlatformSag : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32 m_Kind = 0; // "K": the sag kind

    static const CProperty m_MemberProperties[];
};

class CLinkEventToSetDamager : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32 m_TypeMask = 0; // "T": the lists whose members it damages; 0 any
    s32 m_Kind     = 0; // "K": the damage kind

    static const CProperty m_MemberProperties[];
};

class CLinkEventToSetBouncer : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32 m_Kind      = 0; // "K": the bounce kind; 0 none
    s32 m_TypeMask  = 0; // "T": the lists whose members are bounced; 0 none
    s32 m_Direction = 0; // "R": the frame the bounce is built in
    s32 m_Nudge     = 0; // "N": the nudge kind handed to a bounced actor

    static const CProperty m_MemberProperties[];
};

class CLinkEventToSetAutoSpin : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32 m_Pitch = 0; // "P"
    s32 m_Yaw   = 0; // "Y"
    s32 m_Roll  = 0; // "R"

    static const CProperty m_MemberProperties[];
};

class CLinkEventToSetupCollision : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32 m_Solid  = 0; // "S"
    s32 m_Ghost  = 0; // "G"
    s32 m_Ignore = 0; // "I"

    static const CProperty m_MemberProperties[];
};

class CLinkEventToChangeCollisionPart : public CLinkEvent
{
public:
    enum : s32
    {
        ACTION_ENABLE  = 0,
        ACTION_DISABLE = 1,
    };
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32           m_Action = ACTION_ENABLE; // "A"
    x_std::string m_Name;                   // "N": the parts' "c_n", case ignored

    static const CProperty m_MemberProperties[];
};

class CLinkEventRegisterToSpringManager : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    s32 m_Index   = 0;    // "Id": the source's point in the chain
    f32 m_Mass    = 1.0f; // "Mass"
    f32 m_Damping = 0.4f; // "damp"

    static const CProperty m_MemberProperties[];
};
