#include "render/Material.h"

#include "data/TextFileParser.h"

#include <cstddef>

namespace
{
const CProperty MemberProperties[] = {
    {"m_t", CProperty::TYPE_INT, offsetof(CMaterial, m_Type), nullptr},
    {"m_f", CProperty::TYPE_INT, offsetof(CMaterial, m_Flags), nullptr},
    {"m_fr", CProperty::TYPE_FLOAT, offsetof(CMaterial, m_Friction), nullptr},
    {"m_da", CProperty::TYPE_INT, offsetof(CMaterial, m_DamageTypes), nullptr},
    {"m_d", CProperty::TYPE_FLOAT, offsetof(CMaterial, m_Damage), nullptr},
    {"m_dk", CProperty::TYPE_INT, offsetof(CMaterial, m_DamageKind), nullptr},
    {"m_sp", CProperty::TYPE_FLOAT, offsetof(CMaterial, m_Speed), nullptr},
    {nullptr, 0, 0, nullptr},
};
} // namespace

CMaterial* CMaterial::CreateByParsing(CTextFileParser& parser)
{
    if (parser.IsDone() || parser != "Material")
        return nullptr;
    CMaterial* m    = new CMaterial;
    m->m_Name       = parser.Value();
    const int depth = parser.Indentation();
    while (parser.GetNext() && parser.Indentation() > depth)
        parser.GetProperty(m, MemberProperties);
    return m;
}
