/*
 * Reads the material's damage from its text properties.
 */
#include "rules/GameMaterial.h"

#include "data/TextFileParser.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CGameMaterial::MemberProperties[] = {
           {"Damage", CProperty::TYPE_FLOAT, int(offsetof(CGameMaterial, m_Damage)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

bool CGameMaterial::ParseProperty(CTextFileParser& parser)
{
    // The game's own table is tried first; a property it doesn't take goes on to CMaterial.
    return parser.GetProperty(this, MemberProperties) || CMaterial::ParseProperty(parser);
}
