// The common enemy's cover idle look: the live sight target, or out along
// the marker, and the cover's rating against the target.
#include "FactionRig.h"
#include "enemies/common/Badguy.h"

namespace
{
// How nearly the enemy faces p: 1 straight at it.
float Facing(const CActor& e, const vector3& p)
{
    vector3 to = p - e.m_Position;
    to.y       = 0.0f;
    vector3 f  = e.ForwardInWorld();
    f.y        = 0.0f;
    return to.Dot(f) / (to.Length() * f.Length());
}
} // namespace

TEST(BadguyCover, FacesTheTargetOrLooksOutAlongTheMarker)
{
    const struct
    {
        const char* name;
        bool        target;
        bool        dead;
        bool        marker;
    } cases[] = {
        {"live target in cover", true, false, true},
        {"live target without cover", true, false, false},
        {"dead target: out along the marker", true, true, true},
        {"no target: out along the marker", false, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FactionRig w;
        CBadguy*   e      = w.Add<CBadguy>("");
        CActor*    target = w.AddTarget(vector3(-6.0f, 0.0f, 0.0f));
        CAIMarker* marker = w.AddCover(vector3(0.0f, 0.0f, 0.5f), 1, CAIMarker::COVER_WALL_EDGE);
        marker->SetRotations(0.0f, -1.5707964f, 0.0f); // out along x, away from the target
        e->SetRotations(0.0f, 3.1415927f, 0.0f);
        e->m_TurnSpeed = 6.0f;
        if (c.marker)
            e->SetCoverObject(marker);
        if (c.target)
            e->SetSightTarget(target);
        if (c.dead)
            CActorHealth::Find(*target)->SetHealth(0.0f, 1, 0);
        ASSERT_EQ(target->IsDead(), c.dead);

        int status = -1;
        for (int i = 0; i < 240; ++i)
            status = e->FaceFromCover(FactionRig::dt);
        const bool    live = c.target && !c.dead;
        const vector3 look = live ? target->m_Position : marker->m_Position + marker->ForwardInWorld() * 20.0f;
        EXPECT_GT(Facing(*e, look), 0.99f);
        EXPECT_EQ(status, live && c.marker ? marker->CoverStatus(target) : int(CAIMarker::COVER_STEP_OUT));
    }
}
