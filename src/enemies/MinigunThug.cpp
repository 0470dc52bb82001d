/*
 * Creates the minigun thug and reads its recover time, leaving other properties to
 * CAttackingEnemyAI.
 */
#include "enemies/MinigunThug.h"

#include "data/TextFileParser.h"

#include <new>

CActor* CMinigunThug::Make() { return new (std::nothrow) CMinigunThug; }

bool CMinigunThug::ParseProperty(CTextFileParser& parser)
{
    return parser.Get("DRT", &m_RecoverTime) || CAttackingEnemyAI::ParseProperty(parser);
}
