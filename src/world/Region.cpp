#include "world/Region.h"

#include "collision/CollisionGeometry.h"
#include "collision/FloatingPhysics.h"
#include "game/GameServices.h"
#include "world/RegionEffects.h"

void CRegion::Merge(CActor& actor, int adds)
{
    if (!dynamic_cast_type_is_in_hierarchy(&m_dynamic_cast_info, actor.dynamic_cast_info()))
        return;
    CRegion& region = static_cast<CRegion&>(actor);
    if (region.m_pMergedInto)
        GameServices::LogWarning("Region '%s' merged into two different regions", IdText());
    region.m_pMergedInto = this;
    m_MergeLists[adds ? 0 : 1].push_back(&region);
}

bool CRegion::ContainsPoint(const vector3& point) const
{
    for (const CRegion* r : m_MergeLists[1])
        if (r->ContainsPoint(point))
            return false;
    if (m_pCollisionGeometry && m_pCollisionGeometry->ContainsPoint(LocalPosition(point)))
        return true;
    for (const CRegion* r : m_MergeLists[0])
        if (r->ContainsPoint(point))
            return true;
    return false;
}

bool CRegion::IsFluid() const { return m_pFloatingPhysics && m_pFloatingPhysics->Buoyancy() > 0.0f; }

CRegion* CRegion::FirstFluidRegion(const CQuickVector<CRegion*>& regions)
{
    for (CRegion* r : regions)
        if (r->IsFluid())
            return r;
    return nullptr;
}

void CRegion::WithdrawField(const CRegionEffect* effect)
{
    auto forget = [effect](auto*& field)
    {
        if (field && static_cast<const CRegionEffect*>(field) == effect)
            field = nullptr;
    };
    forget(m_pPointField);
    forget(m_pLinearField);
    forget(m_pAxialField);
    forget(m_pPlanarField);
    forget(m_pCircularField);
    forget(m_pPathField);
}
