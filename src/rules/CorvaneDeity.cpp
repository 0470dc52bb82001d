/*
 * Reads the level's key and rim light settings, act and scene from the deity's properties and
 * copies the lights into the level at set-up. Parsing has to be over before Setup, since the level
 * gets values and not a link to the deity. From then on the level uses its own copies to colour
 * its two lights and to tell whether the key light is lit.
 */
#include "rules/CorvaneDeity.h"

#include "data/TextFileParser.h"
#include "rules/CorvaneLevel.h"

#include <algorithm>
#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Vectors and colours are read one float at a time, each component under its own tag, so a
// component that is not given keeps its default of 0.
const CProperty        CCorvaneDeity::m_MemberProperties[] = {
           {"DELX", CProperty::TYPE_FLOAT, int(offsetof(CCorvaneDeity, m_KeyLightOffset.x)), nullptr},
           {"DELY", CProperty::TYPE_FLOAT, int(offsetof(CCorvaneDeity, m_KeyLightOffset.y)), nullptr},
           {"DELZ", CProperty::TYPE_FLOAT, int(offsetof(CCorvaneDeity, m_KeyLightOffset.z)), nullptr},
           {"DELRP", CProperty::TYPE_FLOAT, int(offsetof(CCorvaneDeity, m_KeyLightColour.r)), nullptr},
           {"DELGP", CProperty::TYPE_FLOAT, int(offsetof(CCorvaneDeity, m_KeyLightColour.g)), nullptr},
           {"DELBP", CProperty::TYPE_FLOAT, int(offsetof(CCorvaneDeity, m_KeyLightColour.b)), nullptr},
           {"DERX", CProperty::TYPE_FLOAT, int(offsetof(CCorvaneDeity, m_RimLightOffset.x)), nullptr},
           {"DERY", CProperty::TYPE_FLOAT, int(offsetof(CCorvaneDeity, m_RimLightOffset.y)), nullptr},
           {"DERZ", CProperty::TYPE_FLOAT, int(offsetof(CCorvaneDeity, m_RimLightOffset.z)), nullptr},
           {"DERRP", CProperty::TYPE_FLOAT, int(offsetof(CCorvaneDeity, m_RimLightColour.r)), nullptr},
           {"DERGP", CProperty::TYPE_FLOAT, int(offsetof(CCorvaneDeity, m_RimLightColour.g)), nullptr},
           {"DERBP", CProperty::TYPE_FLOAT, int(offsetof(CCorvaneDeity, m_RimLightColour.b)), nullptr},
           {"DECA", CProperty::TYPE_INT, int(offsetof(CCorvaneDeity, m_Act)), nullptr},
           {"DECS", CProperty::TYPE_INT, int(offsetof(CCorvaneDeity, m_Scene)), nullptr},
           {"DEMM", CProperty::TYPE_STRING, int(offsetof(CCorvaneDeity, m_MM)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// The level's light colours stay within [0, 1].
fcolor3 Clamped(const fcolor3& c)
{
    // A colour of (1.5, 0.5, -0.2) becomes (1, 0.5, 0); the deity's own member keeps the value as
    // read.
    return fcolor3(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f));
}
} // namespace

bool CCorvaneDeity::ParseProperty(CTextFileParser& parser)
{
    // The deity's own tags are tried first, so one that also exists in CDeity would be taken here
    // and not reach it.
    return parser.GetProperty(this, m_MemberProperties) || CDeity::ParseProperty(parser);
}

void CCorvaneDeity::Setup()
{
    CActor::Setup();
    // The cast gives null for no level or for a level of another class, and the lights are then
    // left alone.
    if (CCorvaneLevel* level = dynamic_cast<CCorvaneLevel*>(m_pLevel))
    {
        level->m_KeyLightOffset = m_KeyLightOffset;
        level->m_KeyLightColour = Clamped(m_KeyLightColour);
        level->m_RimLightOffset = m_RimLightOffset;
        level->m_RimLightColour = Clamped(m_RimLightColour);
    }
}
