/*
 * Reads the exit's size and next level name from its text properties.
 */
#include "rules/LevelExitObject.h"

#include "data/TextFileParser.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Each row's type code must fit the field at its offset, as nothing else tells the parser what is
// stored there.
const CProperty        CLevelExitObject::MemberProperties[] = {
           {"Radi", CProperty::TYPE_FLOAT, int(offsetof(CLevelExitObject, m_Radi)), nullptr},
           {"Heit", CProperty::TYPE_FLOAT, int(offsetof(CLevelExitObject, m_Heit)), nullptr},
           {"LvlN", CProperty::TYPE_STRING, int(offsetof(CLevelExitObject, m_LvlN)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

bool CLevelExitObject::ParseProperty(CTextFileParser& parser)
{
    // Properties that aren't in the table go on to CActor.
    return parser.GetProperty(this, MemberProperties) || CActor::ParseProperty(parser);
}
