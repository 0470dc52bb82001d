// A region of a level: a volume that tells actors when they enter and leave it.
// Its shape is its collision geometry; regions merged into a larger region
// add to it (first list) or cut from it (second list). It holds at most one
// force field of each class; link events own the fields, the region only
// names them.
#pragma once

#include "actors/Actor.h"
#include "base/CQuickVector.h"

#include <new>
#include <vector>

class CRegionEffect;
class CRegionPointEffect;
class CRegionLinearEffect;
class CRegionAxialEffect;
class CRegionPlanarEffect;
class CRegionCircularEffect;
class CRegionPathEffect;

class CRegion : public CActor
{
public:
    static CActor* Make() { return new (std::nothrow) CRegion; }
    // Merges a region into one of this region's two merge lists (non-zero:
    // the first, which adds; 0: the second, which cuts); an actor that is no
    // region is left alone.
    virtual void Merge(CActor& region, int adds);

    // Its own shape and its added regions hold the point, its cut regions do not.
    bool ContainsPoint(const vector3& point) const;
    // Whether its floating record makes it a fluid.
    bool IsFluid() const;
    // Stand-in until the region code applies effects: leaves the actor as it is.
    void ApplyTo(CActor&, float, vector3&, float) {}

    static CRegion* FirstFluidRegion(const CQuickVector<CRegion*>& regions);

    // Each replaces the field of its class.
    void AddPointField(const CRegionPointEffect* effect) { m_pPointField = effect; }
    void AddLinearField(const CRegionLinearEffect* effect) { m_pLinearField = effect; }
    void AddAxialField(const CRegionAxialEffect* effect) { m_pAxialField = effect; }
    void AddPlanarField(const CRegionPlanarEffect* effect) { m_pPlanarField = effect; }
    void AddCircularField(const CRegionCircularEffect* effect) { m_pCircularField = effect; }
    void AddPathField(const CRegionPathEffect* effect) { m_pPathField = effect; }
    // Forgets the effect wherever the region names it, so that an effect's
    // owner can go before the region does.
    void WithdrawField(const CRegionEffect* effect);

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    CRegion*              m_pMergedInto = nullptr; // the larger region this one was merged into
    std::vector<CRegion*> m_MergeLists[2];

    const CRegionPointEffect*    m_pPointField    = nullptr;
    const CRegionLinearEffect*   m_pLinearField   = nullptr;
    const CRegionAxialEffect*    m_pAxialField    = nullptr;
    const CRegionPlanarEffect*   m_pPlanarField   = nullptr;
    const CRegionCircularEffect* m_pCircularField = nullptr;
    const CRegionPathEffect*     m_pPathField     = nullptr;
};
