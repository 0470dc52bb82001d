/*
 * Dresses an enemy's head at random and filters the faction's task choice before it is carried
 * out. SelectTask observes the enemy once, and both the choice and the returned state test use
 * that observation.
 */
#include "enemies/factions/KessaCombat.h"

#include "base/x_random.h"
#include "enemies/common/Badguy.h"

namespace KessaCombat
{
void DressHead(CBadguy& enemy, int noAccessories)
{
    if (noAccessories)
        return;
    int  slot = 0;
    auto put  = [&](const char* type)
    {
        enemy.m_Accessories[slot].m_TypeName     = type;
        enemy.m_Accessories[slot].m_HotPointName = HeadHotPoint;
        ++slot;
    };
    put(x_irand(1, 2) == 2 ? UncoveredFace : CoveredFace);
    // Draws 1 to 5 of 10 pass, an even chance. Slots fill without gaps: with no night vision, the
    // mask takes slot 1.
    if (x_irand(1, 10) < 6)
        put(x_irand(1, 2) == 2 ? NightVisionUp : NightVision);
    if (x_irand(1, 10) < 6)
        put(FaceMask);
}

u32 Choose(const FactionTaskSelection::CSituation& s)
{
    if (!s.m_Uninterrupted && (s.m_State == CBadguy::STATE_HOLD_POSITION || s.m_State == CBadguy::STATE_SHOOT_AT))
        return FactionTaskSelection::ACTION_NONE;
    return FactionTaskSelection::Choose(s);
}

bool SelectTask(CBadguy& enemy)
{
    using namespace FactionTaskSelection;
    const CSituation s = Observe(enemy);
    // Apply acts on the enemy, so it must run before the uninterrupted test.
    if (!Apply(enemy, KessaCombat::Choose(s)) || s.m_Uninterrupted)
        return false;
    return s.m_State == CBadguy::STATE_ATTACK || s.m_State == CBadguy::STATE_ATTACK_PAUSE ||
           s.m_State == CBadguy::STATE_TAKE_COVER;
}
} // namespace KessaCombat
