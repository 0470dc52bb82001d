// The random head accessories that the Vexil crew and militia wear: glasses,
// a bandana and one of four caps, each slot drawn on its own, a cap never
// with both glasses and bandana. The draw fills the AI's accessory slots
// before its Begin spawns them.
#pragma once

#include "ai/BaseAI.h"

namespace VexilAccessories
{
enum eWearer : int
{
    WEARER_CREW    = 0,
    WEARER_MILITIA = 1,
};

// Three numbers 1-10 and, for the cap, one of 1-4; 0 for none.
struct CDraw
{
    bool m_Glasses = false;
    bool m_Bandana = false;
    int  m_Cap     = 0;
};

inline constexpr const char* kHotPoint = "HeadAccessory";

// Draws from the game's generator in the fixed order.
CDraw Draw();
// The type files of a wearer: slot 1 glasses, 2 bandana, 3 the cap (1-4).
const char* GlassesType(eWearer wearer);
const char* BandanaType(eWearer wearer);
const char* CapType(eWearer wearer, int cap);
// Fills the drawn slots; the others keep what the properties gave them.
void Dress(CBaseAI& ai, eWearer wearer, const CDraw& draw);
} // namespace VexilAccessories
