/*
 * Reads the path's one extra flag from its text properties.
 */
#include "rules/GamePath.h"

#include "data/TextFileParser.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CGamePath::MemberProperties[] = {
           {"Pter", CProperty::TYPE_BOOL, int(offsetof(CGamePath, m_Pter)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

bool CGamePath::ParseProperty(CTextFileParser& parser)
{
    // CPath sees only the properties that the table above doesn't take.
    return parser.GetProperty(this, MemberProperties) || CPath::ParseProperty(parser);
}
