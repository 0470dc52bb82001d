// The Surround state both militias share: what differs between them is the
// crowd limit and whether a held token goes on arriving.
#include "FactionRig.h"
#include "enemies/factions/LawMilitia.h"
#include "enemies/factions/VexilMilitia.h"

#include <string>
#include <type_traits>

namespace
{
const char* const FistTags = "RNm1 = \"$/fists.atr\"\nWRg1 = 2\nARDi = 1.5\nAtMd = 0\n";

template <class T> T* AddFighter(FactionRig& w, const vector3& p)
{
    // The Vexil militia goes without random head gear.
    return w.Add<T>(std::string(FistTags) + (std::is_same_v<T, CVexilMilitia> ? "NoAc = 1\n" : ""), p);
}

// A held token arriving at the melee position (or, crowded, at the hold-off
// ring): the law militia keeps it, the Vexil militia lets it go.
template <class T> void CheckArrival(s8 T::*slot, int crowd, bool keepsToken)
{
    for (const bool crowded : {false, true})
    {
        SCOPED_TRACE(crowded ? "at the hold-off ring" : "at the melee position");
        FactionRig w;
        CActor*    target = w.AddTarget(vector3(0.0f, 0.0f, 0.0f));
        for (int i = 0; crowded && i < crowd; ++i)
        {
            T* other = AddFighter<T>(w, FactionRig::At(1.0f, 90.0f * float(i)));
            other->SetSightTarget(target);
            ASSERT_GE(other->RequestMeleePosition(), 0);
        }
        T* m = AddFighter<T>(w, vector3(0.0f, 0.0f, 9.0f));
        m->SetSightTarget(target);
        m->m_PathComplete = 1;
        ASSERT_TRUE(m->SetState(16));
        m->AdvanceSurroundState(FactionRig::dt);
        ASSERT_EQ(m->m_SurroundPhase, 0);
        ASSERT_TRUE(m->RequestAttackToken(0));
        ASSERT_TRUE(m->m_HoldsAttackToken);

        vector3 arrive = vector3(0.0f, 0.0f, 4.0f);
        if (!crowded)
        {
            ASSERT_GE(m->*slot, 0);
            arrive = m->TargetMeleePosition(m->*slot, 1.0f);
        }
        m->SetPosition(arrive);
        m->AdvanceSurroundState(FactionRig::dt);
        EXPECT_EQ(m->m_SurroundPhase, crowded ? 2 : 1);
        EXPECT_EQ(FactionRig::Mode(*m), 46);
        EXPECT_EQ(bool(m->m_HoldsAttackToken), keepsToken);
    }
}
} // namespace

TEST(MeleeSurround, LawMilitiaKeepsAHeldTokenOnArrival)
{
    CheckArrival<CLawMilitia>(&CLawMilitia::m_MeleeSlot, CLawMilitia::SURROUND_LIMIT, true);
}

TEST(MeleeSurround, VexilMilitiaLetsAHeldTokenGoOnArrival)
{
    CheckArrival<CVexilMilitia>(&CVexilMilitia::m_MeleePosition, CVexilMilitia::kCrowded, false);
}
