#include "world/RegionEffects.h"

#include "data/TextFileParser.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CRegionEffect::MemberProperties[] = {
           {"Eff", CProperty::TYPE_U8, int(offsetof(CRegionEffect, m_Mode)), nullptr},
           {nullptr, 0, 0, nullptr},
};
const CProperty CRegionScalarEffect::MemberProperties[] = {
    {"St", CProperty::TYPE_FLOAT, int(offsetof(CRegionScalarEffect, m_Strength)), nullptr},
    {"Ra", CProperty::TYPE_FLOAT, int(offsetof(CRegionScalarEffect, m_Range)), nullptr},
    {nullptr, 0, 0, nullptr},
};
const CProperty CRegionSpatialEffect::MemberProperties[] = {
    {"IsR", CProperty::TYPE_BOOL8, int(offsetof(CRegionSpatialEffect, m_Relative)), nullptr},
    {"SX", CProperty::TYPE_FLOAT, int(offsetof(CRegionSpatialEffect, m_Strength)), nullptr},
    {"SY", CProperty::TYPE_FLOAT, int(offsetof(CRegionSpatialEffect, m_Strength) + sizeof(f32)), nullptr},
    {"SZ", CProperty::TYPE_FLOAT, int(offsetof(CRegionSpatialEffect, m_Strength) + 2 * sizeof(f32)), nullptr},
    {"RX", CProperty::TYPE_FLOAT, int(offsetof(CRegionSpatialEffect, m_Range)), nullptr},
    {"RY", CProperty::TYPE_FLOAT, int(offsetof(CRegionSpatialEffect, m_Range) + sizeof(f32)), nullptr},
    {"RZ", CProperty::TYPE_FLOAT, int(offsetof(CRegionSpatialEffect, m_Range) + 2 * sizeof(f32)), nullptr},
    {nullptr, 0, 0, nullptr},
};
const CProperty CRegionPathEffect::MemberProperties[] = {
    {"InS", CProperty::TYPE_FLOAT, int(offsetof(CRegionPathEffect, m_InwardStrength)), nullptr},
    {"InR", CProperty::TYPE_FLOAT, int(offsetof(CRegionPathEffect, m_InwardRange)), nullptr},
    {"Hor", CProperty::TYPE_BOOL, int(offsetof(CRegionPathEffect, m_Horizontal)), nullptr},
    {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// A row of the table; a compiled file keeps a whole number written for a
// float key as an integer, which is taken too.
bool GetMember(CTextFileParser& p, void* object, const CProperty* table)
{
    const CProperty* row = p.FindProperty(table);
    if (!row)
        return false;
    if (p.GetProperty(object, *row))
        return true;
    int whole = 0;
    if (row->type != CProperty::TYPE_FLOAT || !p.Get(&whole))
        return false;
    *reinterpret_cast<f32*>(static_cast<char*>(object) + row->offset) = f32(whole);
    return true;
}
} // namespace

bool CRegionEffect::ParseProperty(CTextFileParser& p) { return GetMember(p, this, MemberProperties); }

bool CRegionScalarEffect::ParseProperty(CTextFileParser& p)
{
    return GetMember(p, this, MemberProperties) || CRegionEffect::ParseProperty(p);
}

bool CRegionSpatialEffect::ParseProperty(CTextFileParser& p)
{
    return GetMember(p, this, MemberProperties) || CRegionEffect::ParseProperty(p);
}

bool CRegionPathEffect::ParseProperty(CTextFileParser& p)
{
    return GetMember(p, this, MemberProperties) || CRegionScalarEffect::ParseProperty(p);
}
