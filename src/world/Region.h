// A region of a level: a volume that tells actors when they enter and leave it.
// Its shape is its collision geometry; regions merged into a larger region
// add to it (first list) or cut from it (second list). It holds at most one
// force field of each class; link events own the fields, the region only
// names them. Each physics step it applies its fluid, fields, damage and
// nudge to the actors inside it.
#pragma once

#include "actors/Actor.h"
#include "base/CQuickVector.h"

#include <new>
#include <vector>

class CPath;
class CRegionEffect;
class CRegionPointEffect;
class CRegionLinearEffect;
class CRegionAxialEffect;
class CRegionPlanarEffect;
class CRegionCircularEffect;
class CRegionPathEffect;

// A creature's place in the list of the region it is leashed to.
struct CRegionCreatureLink
{
    CRegionCreatureLink* m_pNext     = nullptr;
    CRegionCreatureLink* m_pPrevious = nullptr;
    CRegion*             m_pRegion   = nullptr;
};

class CRegion : public CActor
{
public:
    enum : s32
    {
        KIND_REGION = 0x80, // the kind bit the collision grids' region query asks for
    };

    CRegion();
    ~CRegion() override;
    static CActor* Make() { return new (std::nothrow) CRegion; }

    void  SetupPath(const CPath* path) override;
    bool  ParseProperty(CTextFileParser& parser) override;
    void  Setup() override;
    void  End() override;
    float Strength() const override { return m_Strength; }
    void  SetStrength(float strength) override { m_Strength = strength; }

    // Merges a region into one of this region's two merge lists (non-zero:
    // the first, which adds; 0: the second, which cuts); a region merged
    // before leaves its first holder. False for an actor that is no region,
    // and for a merge that would make a region part of itself.
    virtual bool Merge(CActor& region, int adds);

    // Its own shape and its added regions hold the point, its cut regions do not.
    bool ContainsPoint(const vector3& point) const;
    // Whether its floating record makes it a fluid.
    bool IsFluid() const;
    // Buoyancy, drag, fields, damage and nudge for one physics step of an
    // actor inside; may clear gravity when buoyancy replaces it. Returns 1.
    int ApplyTo(CActor& actor, float dt, vector3& gravity, float submersion);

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
    // Keeps the region's path for its path field instead of following it.
    void EstablishPathEffect();

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    f32                   m_DragRate      = 0.0f;    // "r_dr"
    CRegion*              m_pMergedInto   = nullptr; // the larger region this one was merged into
    s32                   m_AffectedKinds = 0;       // "r_at": kind bits of the actors it acts on
    s32                   m_NudgeKind     = 0;       // "r_nk"
    f32                   m_NudgeStrength = 0.0f;    // "r_np"
    f32                   m_Strength      = 1.0f;    // scales every field
    std::vector<CRegion*> m_MergeLists[2];

    const CRegionPointEffect*    m_pPointField    = nullptr;
    const CRegionLinearEffect*   m_pLinearField   = nullptr;
    const CRegionAxialEffect*    m_pAxialField    = nullptr;
    const CRegionPlanarEffect*   m_pPlanarField   = nullptr;
    const CRegionCircularEffect* m_pCircularField = nullptr;
    const CRegionPathEffect*     m_pPathField     = nullptr;
    const CPath*                 m_pEffectPath    = nullptr;
    // The creatures leashed to it; a region going first sets them free.
    CRegionCreatureLink* m_pCreatures = nullptr;
    void                 LeashCreature(CRegionCreatureLink& link);
    static void          UnleashCreature(CRegionCreatureLink& link);

    static CCount          m_TotalCount;
    static const CProperty MemberProperties[];

protected:
    // The scale, which the shape classes take as their size before resetting
    // it, with a collision record ready for their part.
    vector3 ShapeSize();
    // Whether other is this region or lies anywhere in its merge tree.
    bool Holds(const CRegion& other, int depth) const;
};
