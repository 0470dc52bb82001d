// One melee damage volume placed relative to its attacker: a sphere, or a
// vertical cylinder when it has a height.
#pragma once

#include "base/CQuickVector.h"
#include "base/x_math.h"
#include "base/x_types.h"
#include "rules/GameCauses.h"

class CActor;
class CBoxerAI;
class CCollision;
class CPlayer;
class CTextFileParser;
struct CProperty;

using CQuickActorVector = CQuickVector<CActor*>;

class CAttackDamage
{
public:
    enum
    {
        FLAG_ENEMY_ATTACK  = 0x01,
        FLAG_NO_PLAYER     = 0x02, // of a particle's attack: no fall back to player 0
        FLAG_AT_COLLISION  = 0x10,
        FLAG_BOXER_ATTACK  = 0x20,
        KIND_LAST          = 16,
        ATTACKER_NO_DAMAGE = 0x1000, // of the attacker's public settings
        VICTIM_NOT_STRUCK  = 0x2,    // of a candidate's type flags
        VICTIM_TALL        = 0x20,   // of a candidate's type flags: struck by the cylinder
        PART_MASK          = 64,
        CANDIDATES         = 300,
    };

    // True when the tag is one of the record's; a radius of 0 or less reads
    // as 0.5, a kind past the last as the last and a kind below 0 as 0.
    bool ParseProperty(CTextFileParser& parser);
    // Strikes once for the attacker and hands a lasting volume to the
    // level's bookkeeping.
    void ApplyAttack(CActor& attacker) const;

    void ApplyPlayerAttack(CPlayer& player, const vector3& position, float radius, float height,
                           CQuickActorVector* candidates) const;
    void ApplyEnemyAttack(CActor& attacker, const vector3& position, float radius, float height) const;
    void ApplyBoxerAttack(CBoxerAI& boxer, const vector3& position, float radius, float height,
                          CQuickActorVector* candidates) const;
    void HandleSuccessfulAttackByPlayer(CPlayer& player, CActor& victim, const CCollision& c) const;
    void HandleSuccessfulAttackByEnemy(CActor& attacker, CActor& victim, const CCollision& c) const;
    void HandleSuccessfulAttackByBoxer(CActor& attacker, CActor& victim, const CCollision& c) const;
    void HandleVictimResponse(CActor&, CActor&, const CCollision&) const {}

    f32     m_Amount = 0.0f;   // "D"
    f32     m_Radius = 0.5f;   // "R"
    f32     m_Height = 0.0f;   // "H": 0 a sphere
    s32     m_Kind   = 0;      // "p"
    vector3 m_Offset{0, 0, 0}; // "X", "Y", "Z", in the attacker's space
    f32     m_Duration = 0.0f; // "T", seconds; 0 or less once
    u8      m_Flags    = 0;    // "f"
    s32     m_ND       = 0;    // "nd", "nb", "nt", "rt": stored, not read
    f32     m_NB       = 0.0f;
    f32     m_NT       = 0.0f;
    f32     m_RT       = 0.0f;

    static const CProperty m_MemberProperties[];
    static vector3         YAxis;
    static vector3         ArbitraryHorizontalUnitVector;

private:
    // The one hit every search ends in; the melee factor only for the player.
    void Deliver(CActor& attacker, CActor& victim, const CCollision& c, float amount, bool byPlayer) const;
    // Whether the candidate is struck; the hit's record is filled in.
    bool Strikes(const CActor& victim, const vector3& centre, float radius, float height, bool cylinder,
                 CCollision& c) const;
};
