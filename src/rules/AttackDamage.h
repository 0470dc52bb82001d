// One melee damage volume placed relative to its attacker: a sphere, or a
// vertical cylinder when it has a height.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

#include <vector>

class CActor;
class CTextFileParser;
struct CProperty;

class CAttackDamage
{
public:
    enum
    {
        FLAG_ENEMY_ATTACK = 0x01,
        FLAG_NO_PLAYER    = 0x02, // of a particle's attack: no fall back to player 0
        FLAG_AT_COLLISION = 0x10,
        FLAG_BOXER_ATTACK = 0x20,
        KIND_LAST         = 16,
    };

    // True when the tag is one of the record's; a radius of 0 or less reads
    // as 0.5 and a kind past the last as the last.
    bool ParseProperty(CTextFileParser& parser);
    // Stand-in until the attack damage bookkeeping: an attack is only noted
    // with its attacker.
    void ApplyAttack(CActor& attacker) const { m_Attackers.push_back(&attacker); }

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

    mutable std::vector<const CActor*> m_Attackers;

    static const CProperty m_MemberProperties[];
};
