// The special attack's picked targets and the choice of a pair's animation
// from where the two targets stand around the player.
#pragma once

#include "base/safe_ptr.h"

#include <cstddef>
#include <vector>

class CActor;
class CPlayer;

class CSpecialAttackMachine
{
public:
    enum : int
    {
        REGION_COUNT     = 12,
        OLD_REGION_COUNT = 8,
        FIRST_PAIR_MODE  = 20000,
        PAIR_MODE_COUNT  = 78,
    };

    void Reset();
    // The list's first two living targets; destroyed ones are dropped first.
    void GetNextTargetPair(CActor*& first, CActor*& second);
    // May rewrite both targets: a restricted pair attacks only one of them.
    int         LookUpModeForTargetPair(const CPlayer& player, CActor*& t1, CActor*& t2) const;
    signed char AngleToRegion(float angle) const;
    signed char AngleToOldRegion(float angle) const;
    static int  GetSpecificAttackMode(signed char a, signed char b);
    static int  GetGeneralAttackMode(signed char region);
    static int  IsModeRestricted(int mode);
    // 1 when the enemy was picked; its first entry leaves the list.
    int ShootAt(CActor* enemy);

    // Weak: a picked enemy destroyed before it is shot is skipped.
    std::vector<safe_ptr<CActor>> m_Targets;
    std::size_t                   m_FirstCursor  = 0;
    std::size_t                   m_SecondCursor = 0;
    static const int              m_pRestrictedList[];
    static const int              m_RestrictedCount;
};
