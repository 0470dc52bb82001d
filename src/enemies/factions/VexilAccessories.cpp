// The Vexil factions' random head accessories.
#include "enemies/factions/VexilAccessories.h"

#include "base/x_random.h"

namespace VexilAccessories
{
namespace
{
// Decides at random which head accessories an actor wears and writes them into its accessory
// slots. Draw makes the choice without touching any actor, the type functions turn it into file
// names for the wearer, and Dress combines the two.
const int WornBelow = 6; // of 1-10: half of the draws

const char* const CrewCaps[4]    = {"$\\Data\\Actors\\Enemy\\VexilCrew\\accessories\\VexilCap1.atr",
                                    "$\\Data\\Actors\\Enemy\\VexilCrew\\accessories\\VexilCap2.atr",
                                    "$\\Data\\Actors\\Enemy\\VexilCrew\\accessories\\VexilCap3.atr",
                                    "$\\Data\\Actors\\Enemy\\VexilCrew\\accessories\\VexilCap4.atr"};
const char* const MilitiaCaps[4] = {"$\\Data\\Actors\\Enemy\\VexilMilitia\\accessories\\VXMCap1.atr",
                                    "$\\Data\\Actors\\Enemy\\VexilMilitia\\accessories\\VXMCap2.atr",
                                    "$\\Data\\Actors\\Enemy\\VexilMilitia\\accessories\\VXMCap3.atr",
                                    "$\\Data\\Actors\\Enemy\\VexilMilitia\\accessories\\VXMCap4.atr"};

void Fill(CBaseAI::AccessoryData& slot, const char* type)
{
    slot.m_TypeName     = type;
    slot.m_HotPointName = kHotPoint;
}
} // namespace

CDraw Draw()
{
    // The first three numbers are drawn on every call, even when the cap is ruled out; only a worn
    // cap takes a fourth. Separate statements fix their order, so the same generator state gives
    // the same outfit. Draws of 3, 8 and 5 give glasses, no bandana and a cap.
    CDraw     d;
    const int glasses = x_irand(1, 10);
    const int bandana = x_irand(1, 10);
    const int cap     = x_irand(1, 10);
    d.m_Glasses       = glasses < WornBelow;
    d.m_Bandana       = bandana < WornBelow;
    if (cap < WornBelow && !(d.m_Glasses && d.m_Bandana))
        d.m_Cap = x_irand(1, 4);
    return d;
}

const char* GlassesType(eWearer wearer)
{
    return wearer == WEARER_CREW ? "$\\Data\\Actors\\Enemy\\VexilCrew\\accessories\\VexilGlasses.atr"
                                 : "$\\Data\\Actors\\Enemy\\VexilMilitia\\accessories\\VXMGlasses.atr";
}

const char* BandanaType(eWearer wearer)
{
    return wearer == WEARER_CREW ? "$\\Data\\Actors\\Enemy\\VexilCrew\\accessories\\VexilBandana.atr"
                                 : "$\\Data\\Actors\\Enemy\\VexilMilitia\\accessories\\VXMBandana.atr";
}

const char* CapType(eWearer wearer, int cap)
{
    // Cap 0 means none and yields null, which Dress uses to leave the slot alone.
    if (cap < 1 || cap > 4)
        return nullptr;
    return (wearer == WEARER_CREW ? CrewCaps : MilitiaCaps)[cap - 1];
}

void Dress(CBaseAI& ai, eWearer wearer, const CDraw& draw)
{
    // A slot that wasn't drawn is not cleared, so it keeps its earlier content.
    if (draw.m_Glasses)
        Fill(ai.m_Accessories[0], GlassesType(wearer));
    if (draw.m_Bandana)
        Fill(ai.m_Accessories[1], BandanaType(wearer));
    if (const char* cap = CapType(wearer, draw.m_Cap))
        Fill(ai.m_Accessories[2], cap);
}
} // namespace VexilAccessories
