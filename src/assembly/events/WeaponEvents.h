// Events that make an enemy shoot at an object, fire, drop or pick up its
// weapon (fire and drop also on the player), and set a turret's types.
#pragma once

#include "assembly/GameEvent.h"
#include "base/x_math.h"
#include "base/x_string.h"

struct CProperty;

// "ShOb"
class CLinkEventToShootObject : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    x_std::string m_ObjectName;     // "ONam"
    s32           m_Shots      = 0; // "Shot"
    s32           m_AttackType = 0; // "ATyp": parsed, not used
    s32           m_BreakOff   = 0; // "BrkO"
    s32           m_Cover      = 0; // "Covr"

    static const CProperty m_MemberProperties[];
};

// "FirW"
class CLinkEventToFireEnemyWeapon : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    s32 m_Hand = 0; // "Hand"

    static const CProperty m_MemberProperties[];
};

// "DrpW"
class CLinkEventToDropEnemyWeapon : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    s32     m_Hand = 0;                   // "Hand"
    vector3 m_Velocity{0.0f, 0.0f, 0.0f}; // "VelX", "VelY", "VelZ"

    static const CProperty m_MemberProperties[];
};

// "PUpW"
class CLinkEventToPickUpEnemyWeapon : public CGameEvent
{
public:
    static CLinkEvent* Make();
    void               Apply(CActor* other, CActor* source, CActor* target) const override;
};

// "SETT": the enemy turret type as given.
class CLinkEventToChangeEnemyTurretType : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    s32 m_Type = 0; // "Type"

    static const CProperty m_MemberProperties[];
};

// "Trrt": each type plus one, 0 leaving it alone.
class CLinkEventTurret : public CGameEvent
{
public:
    static CLinkEvent* Make();
    bool               ParseProperty(CTextFileParser& parser) override;
    void               Apply(CActor* other, CActor* source, CActor* target) const override;

    s32 m_EnemyTurretType = 0; // "ET"
    s32 m_TurretType      = 0; // "TT"

    static const CProperty m_MemberProperties[];
};
