// Events that drive the player character: the special attack's aim, the
// current weapon, a scripted walk, an enemy weapon's mode, the action
// button, the knife, the playable character, single shots, auto fire,
// hiding the weapon, health, the crosshair and the shooting gallery.
#pragma once

#include "assembly/GameEvent.h"
#include "base/x_string.h"

struct CProperty;

// "P:EQ"
class CLinkEventToPlayerSpecialAttackAngle : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    f32 m_AngleDegrees = 0.0f; // "EQ:A"
    s32 m_ArmsCrossed  = 0;    // "EQ:R"

    static const CProperty m_MemberProperties[];
};

// "P:SW"
class CLinkEventToSetPlayerWeapon : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    s32 m_WeaponItem = 0; // "WEAP"

    static const CProperty m_MemberProperties[];
};

// "P:GO"
class CLinkEventToPlayerGotoObject : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    x_std::string m_GotoName;               // "GNam"
    f32           m_ArrivalDistance = 0.0f; // "ADst"
    x_std::string m_ArrivedState;           // "GASt"
    s32           m_MovementType = 1;       // "MVTP"

    static const CProperty m_MemberProperties[];
};

// "SWMd": the mode of an enemy's primary weapon.
class CLinkEventToSetWeaponMode : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    x_std::string m_Old; // "Old"
    x_std::string m_New; // "New"

    static const CProperty m_MemberProperties[];
};

// "XPAS"
class CLinkEventToChangeActionState : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    s32 m_State = 0; // "stat"

    static const CProperty m_MemberProperties[];
};

// "P:PK"
class CLinkEventToPlayerPullKnife : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    s32 m_PutAway = 0; // "PorP": 0 draws the knife

    static const CProperty m_MemberProperties[];
};

// "SWPC"
class CLinkEventToSwitchPlayerCharacter : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    s32 m_PlayerType = 0; // "SWPp"

    static const CProperty m_MemberProperties[];
};

// "FWFd"
class CLinkEventToFireWeaponForward : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    s32 m_Hand = 0; // "Hand": parsed, not used

    static const CProperty m_MemberProperties[];
};

// "UAF"
class CLinkEventToUseWeaponAutoFire : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    u8 m_AutoFire = 0; // "UAFE"

    static const CProperty m_MemberProperties[];
};

// "HSwp"
class CLinkEventToHideShowWeapons : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    s32 m_HideOrShow       = 0; // "HorS": 0 hides
    s32 m_WeaponHand       = 0; // "WHnd": parsed, not used
    s32 m_ShowOnModeChange = 0; // "SoMC"

    static const CProperty m_MemberProperties[];
};

// "P:CH"
class CLinkEventToCrosshairEnable : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    s32 m_On = 0; // "ON"

    static const CProperty m_MemberProperties[];
};

// "P:SG"
class CLinkEventToShootingGalleryOnOff : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    s32 m_On       = 0;    // "ON"
    f32 m_MinPitch = 0.0f; // "MINP", degrees
    f32 m_MaxPitch = 0.0f; // "MAXP"
    f32 m_MinYaw   = 0.0f; // "MINY"
    f32 m_MaxYaw   = 0.0f; // "MAXY"

    static const CProperty m_MemberProperties[];
};

// "SP:R": whatever the target.
class CLinkEventToResetSinglePlayerHealth : public CGameEvent
{
public:
    static CLinkEvent* Make();
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
};

// "EQDT": does nothing.
class CLinkEventToEnableQuickDrawTime : public CGameEvent
{
public:
    static CLinkEvent* Make();
};
