// Sweeps through the level's collision. So far only the world's static
// geometry takes part: the other actors join with the collision grids.
#include "collision/Collision.h"
#include "game/level/Level.h"

namespace
{
constexpr int kWorldList = 0x2;
}

bool CLevel::FindClosestBlockingCollisionFromSphere(CCollision& result, const CActor* ignore, int lists,
                                                    const vector3& start, const vector3& movement, float radius,
                                                    unsigned int, int, int excludedLists, const CCollisionSubspace*,
                                                    float) const
{
    const CActor* world = m_pWorldActor;
    if (!world || world == ignore || !(lists & kWorldList) || (excludedLists & kWorldList))
        return false;
    result.m_Contact.m_Time = 100000.0f;
    return world->FindClosestBlockingCollisionFromSphere(result, start, movement, radius);
}
