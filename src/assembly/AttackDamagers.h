// The level's bookkeeping of attacks in progress, updated once a frame
// before the level's actors: the volumes that last, each attacker's current
// swing and the victims each swing has struck.
#pragma once

#include "base/math/Intersection.h"
#include "base/safe_ptr.h"
#include "base/x_math.h"

#include <array>

class CActor;
class CAttackDamage;
class CLevel;

struct CAttackDamageInfo
{
    safe_ptr<CActor>     m_Attacker;
    const CAttackDamage* m_pDamage  = nullptr;
    float                m_TimeLeft = 0.0f;
    vector3              m_Position{0.0f, 0.0f, 0.0f};
};

class CAttackDamagers
{
public:
    enum
    {
        MAX_ENTRIES = 50,
    };
    static constexpr float kAttackIdLife = 5.0f;
    static constexpr float kVictimLife   = 3.0f;

    struct CAttackIdInfo
    {
        int              m_Id = 0;
        safe_ptr<CActor> m_Attacker;
        float            m_Age = 0.0f;
    };
    struct CVictimInfo
    {
        safe_ptr<CActor> m_Attacker;
        safe_ptr<CActor> m_Victim;
        float            m_Age = 0.0f;
    };

    CAttackDamagers() {}
    ~CAttackDamagers() {}
    CAttackDamagers(const CAttackDamagers&)            = delete;
    CAttackDamagers& operator=(const CAttackDamagers&) = delete;

    // The attacker's new swing forgets its victims; 0 when the pool is full.
    int  StartNewAttack(CActor& attacker);
    int  FindAttackId(const CActor& attacker) const;
    bool WasRecentVictim(const CActor& victim, const CActor& attacker) const;
    void AddRecentVictim(CActor& victim, CActor& attacker);
    void RemoveAttacker(CActor& attacker);
    void Add(CActor* attacker, const CAttackDamage* damage, const vector3& position);
    // Ages and moves the entries; bounds take in every volume kept.
    void Update(float dt, Intersection::CBox& bounds);
    void Update(float dt, CLevel& level);
    void UpdateAttackIds(float dt);
    void UpdateRecentVictims(float dt);

    int ActiveCount() const { return m_DamageCount; }
    int AttackIdCount() const { return m_AttackIdCount; }
    int VictimCount() const { return m_VictimCount; }

private:
    std::array<CAttackDamageInfo, MAX_ENTRIES> m_Damages;
    std::array<CAttackIdInfo, MAX_ENTRIES>     m_AttackIds;
    std::array<CVictimInfo, MAX_ENTRIES>       m_Victims;
    int                                        m_DamageCount   = 0;
    int                                        m_AttackIdCount = 0;
    int                                        m_VictimCount   = 0;
    int                                        m_NextAttackId  = 1;
};
