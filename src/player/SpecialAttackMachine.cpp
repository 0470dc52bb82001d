/*
 * Turns the directions of two picked targets around the player into one animation mode number.
 * GetNextTargetPair drops destroyed entries and hands out the front pair; LookUpModeForTargetPair
 * finds both regions, numbers the pair and falls back to a single target when that number is
 * restricted. Handing out a pair leaves it in the list: ShootAt or the target's destruction takes
 * it out, so the same pair comes back until then.
 */
#include "player/SpecialAttackMachine.h"

#include "actors/Actor.h"
#include "base/x_math.h"
#include "base/x_random.h"
#include "player/Player.h"

#include <algorithm>
#include <iterator>

const int CSpecialAttackMachine::m_pRestrictedList[] = {
#define SPECIAL_ATTACK_RESTRICTED(first, last) first, last,
#include "player/SpecialAttackRestricted.def"
#undef SPECIAL_ATTACK_RESTRICTED
};
const int CSpecialAttackMachine::m_RestrictedCount = int(std::size(m_pRestrictedList)) / 2;

namespace
{
// Where regions 1-11 of the fine division start, in radians.
constexpr float kRegionStart[CSpecialAttackMachine::REGION_COUNT] = {
    6.0213857f, 5.497787f,  4.9741883f, 4.4505897f, 3.9269907f, 3.403392f,
    2.8797932f, 2.3561945f, 1.8325957f, 1.3089969f, 0.7853982f, 0.2617994f,
};
// Where regions 1-7 of the coarse division start.
constexpr float kOldRegionStart[CSpecialAttackMachine::OLD_REGION_COUNT] = {
    5.8904862f, 5.105088f, 4.3196898f, 3.5342917f, 2.7488935f, 1.9634954f, 1.1780972f, 0.3926991f,
};

// Starts run downward, so the first one at or below the angle names the region. Region 0 straddles
// zero and is tested first: with the fine table 6.1 and 0.1 both give 0, while 1.0 fails 1.309 and
// stops at 0.785, region 10.
template <size_t N> signed char Region(const float (&start)[N], float angle)
{
    if (angle >= start[0] || angle < start[N - 1])
        return 0;
    for (size_t r = 1; r < N; r++)
        if (angle >= start[r])
            return (signed char)r;
    return 0;
}

signed char RegionOf(const CSpecialAttackMachine& m, const CPlayer& player, const CActor& target)
{
    return m.AngleToRegion(x_ModAngle(player.YawTo(target)));
}
} // namespace

void CSpecialAttackMachine::Reset()
{
    m_Targets.clear();
    m_FirstCursor  = 0;
    m_SecondCursor = 0;
}

void CSpecialAttackMachine::GetNextTargetPair(CActor*& first, CActor*& second)
{
    m_Targets.erase(
        std::remove_if(m_Targets.begin(), m_Targets.end(), [](const safe_ptr<CActor>& t) { return !t.get(); }),
        m_Targets.end());
    m_FirstCursor  = 0;
    m_SecondCursor = 1;
    first          = m_Targets.size() > 0 ? m_Targets[0].get() : nullptr;
    second         = m_Targets.size() > 1 ? m_Targets[1].get() : nullptr;
}

int CSpecialAttackMachine::LookUpModeForTargetPair(const CPlayer& player, CActor*& t1, CActor*& t2) const
{
    const signed char r1   = t1 ? RegionOf(*this, player, *t1) : 0;
    // A lone first target lends its region to the missing second, which gives the same number as
    // GetGeneralAttackMode.
    const signed char r2   = t2 ? RegionOf(*this, player, *t2) : r1;
    const int         mode = GetSpecificAttackMode(r1, r2);
    if (!IsModeRestricted(mode))
        return mode;
    if (t1 && t2)
    {
        // A coin toss picks who is attacked. Both references then name that actor, so the caller
        // must store them after this call.
        if (x_irand(0, 1) == 1)
        {
            t1 = t2;
            return GetGeneralAttackMode(r2);
        }
        t2 = t1;
        return GetGeneralAttackMode(r1);
    }
    if (t1)
    {
        t2 = t1;
        return GetGeneralAttackMode(r1);
    }
    t1 = t2;
    return GetGeneralAttackMode(r2);
}

signed char CSpecialAttackMachine::AngleToRegion(float angle) const { return Region(kRegionStart, angle); }

signed char CSpecialAttackMachine::AngleToOldRegion(float angle) const { return Region(kOldRegionStart, angle); }

int CSpecialAttackMachine::GetSpecificAttackMode(signed char a, signed char b)
{
    if (a < 0 || a >= REGION_COUNT || b < 0 || b >= REGION_COUNT)
        return -1;
    if (a > b)
        std::swap(a, b);
    // Unordered pairs are numbered row by row, row a holding 12 - a of them. Regions 5 and 2 swap
    // to a = 2, b = 5: 24 - 1 + 3 = 26, mode 20026. The last pair, 11 and 11, is 20077.
    return FIRST_PAIR_MODE + 12 * a - a * (a - 1) / 2 + (b - a);
}

int CSpecialAttackMachine::GetGeneralAttackMode(signed char region) { return GetSpecificAttackMode(region, region); }

int CSpecialAttackMachine::IsModeRestricted(int mode)
{
    for (int i = 0; i < m_RestrictedCount; i++)
        if (mode >= m_pRestrictedList[2 * i] && mode <= m_pRestrictedList[2 * i + 1])
            return 1;
    return 0;
}

int CSpecialAttackMachine::ShootAt(CActor* enemy)
{
    if (!enemy)
        return 0;
    for (auto it = m_Targets.begin(); it != m_Targets.end(); ++it)
        if (it->get() == enemy)
        {
            // The erase invalidates the iterator, so the search must end here.
            m_Targets.erase(it);
            return 1;
        }
    return 0;
}
