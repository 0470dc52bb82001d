/*
 * Reads a melee damage volume from a text file one tag at a time, through a table that ties each
 * tag to a member, and brings the radius and kind back into range after every tag that matched.
 */
#include "rules/AttackDamage.h"

#include "data/TextFileParser.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Each type has to agree with its member's declaration, as the offset alone says nothing of the
// size: "f" is a one-byte U8 among four-byte values. The entry with the null name ends the table.
const CProperty        CAttackDamage::m_MemberProperties[] = {
           {"D", CProperty::TYPE_FLOAT, int(offsetof(CAttackDamage, m_Amount)), nullptr},
           {"R", CProperty::TYPE_FLOAT, int(offsetof(CAttackDamage, m_Radius)), nullptr},
           {"H", CProperty::TYPE_FLOAT, int(offsetof(CAttackDamage, m_Height)), nullptr},
           {"p", CProperty::TYPE_INT, int(offsetof(CAttackDamage, m_Kind)), nullptr},
           {"X", CProperty::TYPE_FLOAT, int(offsetof(CAttackDamage, m_Offset.x)), nullptr},
           {"Y", CProperty::TYPE_FLOAT, int(offsetof(CAttackDamage, m_Offset.y)), nullptr},
           {"Z", CProperty::TYPE_FLOAT, int(offsetof(CAttackDamage, m_Offset.z)), nullptr},
           {"T", CProperty::TYPE_FLOAT, int(offsetof(CAttackDamage, m_Duration)), nullptr},
           {"f", CProperty::TYPE_U8, int(offsetof(CAttackDamage, m_Flags)), nullptr},
           {"nd", CProperty::TYPE_INT, int(offsetof(CAttackDamage, m_ND)), nullptr},
           {"nb", CProperty::TYPE_FLOAT, int(offsetof(CAttackDamage, m_NB)), nullptr},
           {"nt", CProperty::TYPE_FLOAT, int(offsetof(CAttackDamage, m_NT)), nullptr},
           {"rt", CProperty::TYPE_FLOAT, int(offsetof(CAttackDamage, m_RT)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

bool CAttackDamage::ParseProperty(CTextFileParser& parser)
{
    // A tag that is not in the table leaves before the range checks, and the caller learns from
    // false that it was not taken.
    if (!parser.GetProperty(this, m_MemberProperties))
        return false;
    // The checks look at the members, not at the tag just read, so they hold after any matching
    // tag: "R" -1 becomes 0.5 and "p" 20 becomes 16.
    if (m_Radius <= 0.0f)
        m_Radius = 0.5f;
    if (m_Kind > KIND_LAST)
        m_Kind = KIND_LAST;
    return true;
}
