/*
 * Reads the node's extra flags, number and strings from its text properties into plain fields.
 */
#include "rules/GamePathNode.h"

#include "data/TextFileParser.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The parser gets just a type code and a byte offset, so each row's type must match its field: the
// two BOOL rows and the INT row fill ints, the STRING rows x_std::string.
const CProperty        CGamePathNode::MemberProperties[] = {
           {"PtPr", CProperty::TYPE_BOOL, int(offsetof(CGamePathNode, m_PtPr)), nullptr},
           {"PtSp", CProperty::TYPE_BOOL, int(offsetof(CGamePathNode, m_PtSp)), nullptr},
           {"Shot", CProperty::TYPE_INT, int(offsetof(CGamePathNode, m_Shot)), nullptr},
           {"Look", CProperty::TYPE_STRING, int(offsetof(CGamePathNode, m_Look)), nullptr},
           {"SMod", CProperty::TYPE_STRING, int(offsetof(CGamePathNode, m_SMod)), nullptr},
           {"FMod", CProperty::TYPE_STRING, int(offsetof(CGamePathNode, m_FMod)), nullptr},
           {"RMod", CProperty::TYPE_STRING, int(offsetof(CGamePathNode, m_RMod)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

bool CGamePathNode::ParseProperty(CTextFileParser& parser)
{
    // CPathNode is asked only when no row matches.
    return parser.GetProperty(this, MemberProperties) || CPathNode::ParseProperty(parser);
}
