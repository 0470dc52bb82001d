// The game's own link causes, types 46 to 59: alert levels and states,
// arrival at a goto object, target acquisition, the quick-draw time, the
// action button, emptied generators, shots, attack and particle damage and
// two enemy reactions. The engine's causes are asked first; these answer
// the codes it does not know.
#pragma once

#include "base/x_string.h"
#include "base/x_types.h"
#include "links/LinkCause.h"

struct CProperty;

class CGameCause : public CLinkCause
{
public:
    // A new cause for a known code (case ignored), its type set; else null.
    static CLinkCause* CreateCause(const char* code);

protected:
    // The class's own table first, then the base properties.
    bool ParseWithTable(CTextFileParser& parser, const CProperty* table);
};

class CAlertChangeCause : public CGameCause
{
public:
    bool                   ParseProperty(CTextFileParser& parser) override;
    bool                   ConditionIsTrue(const CActor* other, const CActor* owner, const void* data) const override;
    static const CProperty m_MemberProperties[];
    s32                    m_OldAlertLevel = 0; // "OldA"; 4 any
    s32                    m_NewAlertLevel = 0; // "NewA"; 4 any
};

class CArrivedAtObjectCause : public CGameCause
{
public:
    bool                   ParseProperty(CTextFileParser& parser) override;
    bool                   ConditionIsTrue(const CActor* other, const CActor* owner, const void* data) const override;
    static const CProperty m_MemberProperties[];
    x_std::string          m_ObjectName; // "ONam"
};

class CAlarmboxChangedCause : public CGameCause
{
public:
    bool                   ParseProperty(CTextFileParser& parser) override;
    bool                   ConditionIsTrue(const CActor*, const CActor*, const void*) const override { return false; }
    static const CProperty m_MemberProperties[];
    s32                    m_AlarmboxState = 0; // "ABSt"
};

class CStateChangeLinkCause : public CGameCause
{
public:
    bool                   ParseProperty(CTextFileParser& parser) override;
    bool                   ConditionIsTrue(const CActor* other, const CActor* owner, const void* data) const override;
    static const CProperty m_MemberProperties[];
    x_std::string          m_Old; // "Old"
    x_std::string          m_New; // "New"
};

class CTargetAcquiredCause : public CGameCause
{
public:
    bool                   ParseProperty(CTextFileParser& parser) override;
    bool                   ConditionIsTrue(const CActor* other, const CActor* owner, const void* data) const override;
    static const CProperty m_MemberProperties[];
    s32                    m_TypeMask = 0; // "Type"
    x_std::string          m_TypeFile;     // "S", simplified as actor types keep it
    x_std::string          m_Name;         // "N"
};

// Causes that hold whenever they are raised.
class CAlwaysGameCause : public CGameCause
{
public:
    bool ConditionIsTrue(const CActor*, const CActor*, const void*) const override { return true; }
};

class CDrawTimeActivatedCause : public CAlwaysGameCause
{
public:
    // Takes every property unread: recharge and probability do not apply.
    bool ParseProperty(CTextFileParser&) override { return true; }
};

class CDrawTimeDeactivatedCause : public CAlwaysGameCause
{
public:
    bool ParseProperty(CTextFileParser&) override { return true; }
};

class CPlayerActionCause : public CAlwaysGameCause
{
};

class CGeneratorAllKilledCause : public CAlwaysGameCause
{
};

class CEnemySurpriseDamaged : public CAlwaysGameCause
{
};

class CEnemyNotifiedOfThreat : public CAlwaysGameCause
{
};

class CAttackDamageCause : public CGameCause
{
public:
    enum
    {
        FLAG_COUNTED         = 1,
        FLAG_NOT_COUNTED     = 2,
        FLAG_VICTIM_OTHER    = 4,
        FLAG_ATTACKER_OTHER  = 8,
        FLAG_VICTIM_PLAYER   = 16,
        FLAG_ATTACKER_PLAYER = 32,
        TYPE_FLAG_PLAYER     = 8,
        TYPE_FLAG_CHARACTER  = 32,
    };
    // The record raised with the cause.
    struct CDetails
    {
        CDetails(unsigned short attackMask, const CActor* attacker, const CActor* victim, bool counted);
        u16 m_AttackMask;
        u8  m_Flags;
    };

    bool                   ParseProperty(CTextFileParser& parser) override;
    bool                   ConditionIsTrue(const CActor* other, const CActor* owner, const void* data) const override;
    static const CProperty m_MemberProperties[];
    u16                    m_AttackTypes   = 0; // "D"
    u8                     m_RequiredFlags = 0; // "K"
};

class CPlayerFiredCause : public CGameCause
{
public:
    // Tells an AI owner it is shot at, then holds.
    bool ConditionIsTrue(const CActor* other, const CActor* owner, const void* data) const override;
};

class CPlayerParticleDamageCause : public CGameCause
{
public:
    bool                   ParseProperty(CTextFileParser& parser) override;
    bool                   ConditionIsTrue(const CActor* other, const CActor* owner, const void* data) const override;
    static const CProperty m_MemberProperties[];
    s32                    m_DamageKind = 0; // "PDaT"
};
