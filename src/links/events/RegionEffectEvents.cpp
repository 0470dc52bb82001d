#include "links/events/RegionEffectEvents.h"

#include "data/GameServices.h"

#include <vector>

namespace
{
const u32 REGIONS_LIST = 0x80;
} // namespace

// A region by its list; an actor in the regions' list that is no region
// class cannot hold a field and counts as none.
CRegion* CLinkEventToSetupRegionEffect::Holder(CActor* target) const
{
    if (!target)
        return nullptr;
    if (!(u32(target->m_TypeFlags) & REGIONS_LIST) ||
        !CActor::dynamic_cast_type_is_in_hierarchy(&CRegion::m_dynamic_cast_info, target->dynamic_cast_info()))
    {
        GameServices::LogWarning("Attempt to set up %s field effect on actor which is not region: %s", m_Word,
                                 target->IdText());
        return nullptr;
    }
    for (const safe_ptr<CActor>& held : m_Holders)
        if (held.get() == target)
            return static_cast<CRegion*>(target);
    std::erase_if(m_Holders, [](const safe_ptr<CActor>& held) { return !held.get(); });
    m_Holders.emplace_back(target);
    return static_cast<CRegion*>(target);
}

void CLinkEventToSetupRegionEffect::Withdraw(const CRegionEffect& effect)
{
    // A region being destroyed (its own link events go with it) is no longer
    // a region: its fields go with it.
    for (const safe_ptr<CActor>& held : m_Holders)
        if (CActor* region = held.get(); region && CActor::dynamic_cast_type_is_in_hierarchy(
                                                       &CRegion::m_dynamic_cast_info, region->dynamic_cast_info()))
            static_cast<CRegion*>(region)->WithdrawField(&effect);
    m_Holders.clear();
}
