/*
 * Builds the property table by including the .def list with macros that make rows, in the order in
 * which the header's Key enum takes the same list, so a key is the index of its own row. Get, Set
 * and Name look keys up there, and ParseProperty hands the table to the parser.
 */
#include "rules/PlayerProperties.h"

#include "data/TextFileParser.h"

#include <cstddef>

const CProperty CPlayerProperties::m_properties[KEY_COUNT + 1] = {
#define PLAYER_FLOAT(tag, value, member)                                                                               \
    {#tag, CProperty::TYPE_FLOAT, int(offsetof(CPlayerProperties, member)), nullptr},
#define PLAYER_INT(tag, value, member) {#tag, CProperty::TYPE_INT, int(offsetof(CPlayerProperties, member)), nullptr},
#define PLAYER_S8(tag, value, member) {#tag, CProperty::TYPE_S8, int(offsetof(CPlayerProperties, member)), nullptr},
#define PLAYER_FILE(tag, member) {#tag, CProperty::TYPE_FLOAT, int(offsetof(CPlayerProperties, member)), nullptr},
#include "rules/PlayerProperties.def"
    {nullptr, 0, 0, nullptr},
};

float CPlayerProperties::Get(Key key) const
{
    // The type test matters as much as the range: an int or s8 member read through an f32 pointer
    // would give nonsense.
    if (key < 0 || key >= KEY_COUNT || m_properties[key].type != CProperty::TYPE_FLOAT)
        return 0.0f;
    return *reinterpret_cast<const f32*>(reinterpret_cast<const char*>(this) + m_properties[key].offset);
}

void CPlayerProperties::Set(Key key, float value)
{
    if (key >= 0 && key < KEY_COUNT && m_properties[key].type == CProperty::TYPE_FLOAT)
        *reinterpret_cast<f32*>(reinterpret_cast<char*>(this) + m_properties[key].offset) = value;
}

CPlayerProperties::Key CPlayerProperties::GunFuKey(int kind, int role)
{
    // Kind 4, role 2 gives GUN_FU_FIRST + 1 * 9 + 2, so the .def must keep these keys adjacent and
    // in role order.
    return Key(GUN_FU_FIRST + (kind - 3) * GUN_FU_ROLES + role);
}

const char* CPlayerProperties::Name(Key key) { return key >= 0 && key < KEY_COUNT ? m_properties[key].tag : ""; }

bool CPlayerProperties::ParseProperty(CTextFileParser& parser) { return parser.GetProperty(this, m_properties); }
