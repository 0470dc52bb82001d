// Events that give a region a force field: each owns one region effect of
// its class, read from its keys, and makes it the target region's field of
// that class. The region only names the effect, so an event that goes
// withdraws its effect from every region still naming it.
#pragma once

#include "base/safe_ptr.h"
#include "links/LinkEvent.h"
#include "world/Region.h"
#include "world/RegionEffects.h"

#include <vector>

class CLinkEventToSetupRegionEffect : public CLinkEvent
{
protected:
    explicit CLinkEventToSetupRegionEffect(const char* word) : m_Word(word) {}
    // The target as a region that now names the effect, or null with a
    // warning when it is none.
    CRegion* Holder(CActor* target) const;
    void     Withdraw(const CRegionEffect& effect);

private:
    const char*                           m_Word; // the effect's name in the warning
    mutable std::vector<safe_ptr<CActor>> m_Holders;
};

template <class Effect, void (CRegion::*Add)(const Effect*)>
class CRegionEffectLinkEvent : public CLinkEventToSetupRegionEffect
{
public:
    ~CRegionEffectLinkEvent() override { Withdraw(m_Effect); }
    void Apply(CActor*, CActor*, CActor* target) const override
    {
        if (CRegion* region = Holder(target))
            (region->*Add)(&m_Effect);
    }
    bool ParseProperty(CTextFileParser& parser) override
    {
        return m_Effect.ParseProperty(parser) || CLinkEvent::ParseProperty(parser);
    }

    Effect m_Effect;

protected:
    explicit CRegionEffectLinkEvent(const char* word) : CLinkEventToSetupRegionEffect(word) {}
};

class CLinkEventToSetupRegionPointEffect : public CRegionEffectLinkEvent<CRegionPointEffect, &CRegion::AddPointField>
{
public:
    CLinkEventToSetupRegionPointEffect() : CRegionEffectLinkEvent("Point") {}
};

class CLinkEventToSetupRegionLinearEffect : public CRegionEffectLinkEvent<CRegionLinearEffect, &CRegion::AddLinearField>
{
public:
    CLinkEventToSetupRegionLinearEffect() : CRegionEffectLinkEvent("Linear") {}
};

class CLinkEventToSetupRegionAxialEffect : public CRegionEffectLinkEvent<CRegionAxialEffect, &CRegion::AddAxialField>
{
public:
    CLinkEventToSetupRegionAxialEffect() : CRegionEffectLinkEvent("Axial") {}
};

class CLinkEventToSetupRegionPlanarEffect : public CRegionEffectLinkEvent<CRegionPlanarEffect, &CRegion::AddPlanarField>
{
public:
    CLinkEventToSetupRegionPlanarEffect() : CRegionEffectLinkEvent("Planar") {}
};

class CLinkEventToSetupRegionCircularEffect
    : public CRegionEffectLinkEvent<CRegionCircularEffect, &CRegion::AddCircularField>
{
public:
    CLinkEventToSetupRegionCircularEffect() : CRegionEffectLinkEvent("Circular") {}
};

class CLinkEventToSetupRegionPathEffect : public CRegionEffectLinkEvent<CRegionPathEffect, &CRegion::AddPathField>
{
public:
    CLinkEventToSetupRegionPathEffect() : CRegionEffectLinkEvent("Path") {}
};
