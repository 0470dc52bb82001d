// The corridor search of the wall-hug step out: four rays from the corner
// find the wall across the corridor, the open way in front, the corridor's
// far wall and the wall behind the player in its plane.
#include "player/CorridorInfo.h"

#include "collision/Collision.h"
#include "game/level/Level.h"
#include "player/Player.h"
#include "player/PlayerModeFunctions.h"
#include "player/PlayerModeHandler.h"
#include "render/DebugPrimitives.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr int   kCorridorLists    = 3;
constexpr int   kCorridorExcluded = 32;
constexpr float kNoCorridor       = 10000.0f;

// A radius of 0 turns the sphere query into a ray along move. FindCorridor reads c only after a
// true result. A player without a level counts as a miss, which ends the search at its first ray.
bool CorridorRay(const CPlayer& player, CCollision& c, const vector3& start, const vector3& move)
{
    if (!player.m_pLevel)
        return false;
    return player.m_pLevel->FindClosestBlockingCollisionFromSphere(c, &player, kCorridorLists, start, move, 0.0f, 0, 0,
                                                                   kCorridorExcluded, nullptr, 10.0f);
}

// The player's rotation with the given translation.
matrix4 PlayerFrame(const CPlayer& player, const vector3& at)
{
    radian3 r;
    player.GetRotations(&r);
    matrix4 m(r);
    m.SetTranslation(at);
    return m;
}
} // namespace

// A search that stops early leaves C, the step-back frame and the probes it never reached at these
// values. The debug text is untouched here, since DrawDebugInfo rewrites it whole.
void CCorridorInfo::Reset()
{
    m_Valid = 0;
    m_Found = 0;
    m_A.Zero();
    m_B.Zero();
    m_C.Zero();
    m_ErrorCode = ERROR_NONE;
    for (vector3& p : m_Probes)
        p.Zero();
    m_MatrixA.Identity();
    m_MatrixB.Identity();
}

// Each stage stores the error code of the failure it is about to test for, so stop needs no
// argument and the code left in the record names the failed stage. A new test must set its code
// before it can stop.
void CCorridorInfo::FindCorridor(const CPlayer& player, CCorridorInfo& info, const vector3& direction, float w)
{
    const vector3 d        = direction.GetNormalized();
    vector3       reach    = d * w;
    const vector3 forward  = player.ForwardInWorld();
    const vector3 backward = player.BackwardInWorld();
    const vector3 back     = backward * 0.8f;
    const vector3 position = player.m_Position;
    info.Reset();
    info.m_MatrixA = PlayerFrame(player, position);

    info.m_A              = position + d * (0.15f + WallHugModeFunctions::DISTANCE_FROM_PLAYER_FOR_CORNER);
    // The two lines run 0.4 behind and 0.4 ahead of A, so the 0.8 of ray 3 spans the gap between
    // them.
    const vector3 behindA = info.m_A + backward * 0.4f;
    const vector3 front   = info.m_A + forward * 0.4f;

    const auto stop = [&info, &d]()
    {
        info.m_Valid = 1;
        info.m_Found = 0;
        info.m_B     = info.m_A + d * kNoCorridor;
    };

    info.m_ErrorCode = ERROR_RAY1_MISSED;
    info.m_Probes[0] = behindA;
    info.m_Probes[1] = behindA + reach;
    CCollision hit1;
    if (!CorridorRay(player, hit1, behindA, reach))
        return stop();
    info.m_ErrorCode = ERROR_RAY2_COLLIDED;

    // From here reach ends at the far wall. Ray 2 goes 0.5 further, to show that the way in front
    // is open past that wall: a hit 3 units away makes it 3.5 long.
    reach                  = hit1.m_Contact.m_Point - behindA;
    const vector3 ext      = d * (reach.Length() + 0.5f);
    const vector3 frontEnd = front + ext;
    info.m_Probes[1]       = hit1.m_Contact.m_Point;
    info.m_Probes[2]       = front;
    info.m_Probes[3]       = frontEnd;
    CCollision hit2;
    if (CorridorRay(player, hit2, front, ext))
        return stop();

    info.m_Probes[4] = frontEnd;
    info.m_Probes[5] = frontEnd + back;
    CCollision hit3;
    const bool ray3  = CorridorRay(player, hit3, frontEnd, back);
    info.m_ErrorCode = ERROR_NOT_ORTHOGONAL;
    if (!ray3)
        return stop();
    const vector3 m3     = hit3.FaceNormal();
    // The absolute value accepts a normal pointing either way. The lower limit of 0.9 allows the
    // wall to be turned about 26 degrees from square to the player.
    const float   facing = std::fabs(forward.Dot(m3));
    if (facing < 0.9f || facing > 1.1f)
        return stop();
    info.m_ErrorCode = ERROR_CORNER_BLOCKED;
    const vector3 p3 = hit3.m_Contact.m_Point;
    info.m_Probes[5] = p3;
    // 0.16 is 0.4 squared, the distance from frontEnd back to the line through A, so a face met
    // sooner stands ahead of that line.
    if ((p3 - frontEnd).LengthSquared() < 0.16f)
        return stop();
    info.m_ErrorCode = ERROR_NOT_COPLANAR;

    const vector3 corner = player.ModeHandler().m_cornerMatrix.GetTranslation();
    CCollision    hit4;
    if (!CorridorRay(player, hit4, corner, backward * 0.4f))
        return stop();
    // A line between two points of one plane is at right angles to its normal, so the dot product
    // is near 0; 0.02 allows just over one degree.
    if (std::fabs(m3.Dot((p3 - hit4.m_Contact.m_Point).GetNormalized())) > 0.02f)
        return stop();

    // This moves the ray 3 hit back 0.5 along d, level with the far wall. With that wall 3 units
    // from A, ray 3 starts at 3.5, p lies at 3, B at 2.85 and the step-back frame at 3.3.
    info.m_C         = p3 - ext + reach;
    info.m_Found     = 1;
    const float   dd = d.Dot(d);
    const vector3 p  = dd > 0.0f ? info.m_A + d * (d.Dot(info.m_C - info.m_A) / dd) : info.m_A;
    info.m_B         = p - d * 0.15f;
    info.m_MatrixB   = PlayerFrame(player, p + d * 0.3f);
    info.m_ErrorCode = ERROR_NONE;
    info.m_Valid     = 1;
}

vector3 CCorridorInfo::ClosestPointInMouth(const CActor& actor) const
{
    const vector3 ab = m_B - m_A;
    const float   l2 = ab.LengthSquared();
    if (l2 <= 0.0f)
        return m_A;
    // The factor is not clamped, so an actor beside the mouth gets a point beyond A or B. With A
    // at 0 and B at 4 on one axis, an actor at 6 gives 24 / 16 = 1.5 and the point 6.
    return m_A + ab * ((actor.m_Position - m_A).Dot(ab) / l2);
}

const char* CCorridorInfo::ErrorCodeToString(ErrorCode code) const
{
    switch (code)
    {
    case ERROR_NONE:
        return "None";
    case ERROR_RAY1_MISSED:
        return "Ray 1 Didn't Collide";
    case ERROR_RAY2_COLLIDED:
        return "Ray 2 Collided";
    case ERROR_CORNER_BLOCKED:
        return "Corner Blocked";
    case ERROR_NOT_ORTHOGONAL:
        return "Wall Not Orthogonal To Player";
    case ERROR_NOT_COPLANAR:
        return "Walls Not Coplanar";
    }
    return "Apocolypse";
}

void CCorridorInfo::DrawDebugInfo(CLevel*)
{
    const color white(255, 255, 255, 255), yellow(255, 255, 0, 255), black(0, 0, 0, 255);
    Rendering::RenderSphereWireFrame(m_A, 0.15f, yellow, 8.0f);
    Rendering::RenderSphereWireFrame(m_B, 0.15f, yellow, 8.0f);
    {
        Rendering::CBufferedLineSegmentVertexes lines;
        for (const vector3& p : m_Probes)
            lines.Add(p, white);
    }
    Rendering::RenderMatrix(m_MatrixA, 0.25f, black);
    Rendering::RenderMatrix(m_MatrixB, 0.25f, black);
    m_DebugText = "Step Back A\nStep Back B\n";
    if (m_Found)
        m_DebugText += "Detected Corner\n";
    else
    {
        char reason[64];
        std::snprintf(reason, sizeof reason, "Reason: %s", ErrorCodeToString(m_ErrorCode));
        m_DebugText += std::string("Corner Not Found\n") + reason + "\n";
    }
}
