// The free-follow behaviour's occlusion test and resolution: a line from
// the camera to the focus actor's head each frame, and after enough hidden
// time a search of a dome of places round the focus actor for one that it
// can see and the camera can reach.
#include "cameras/FreeFollowCameraBehavior.h"
#include "cameras/ThirdPersonCamera.h"
#include "collision/CollisionSubspace.h"
#include "debug/DebugI.h"
#include "game/Game.h"
#include "game/level/Level.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace
{
// Shared by all the behaviours in the program. Once the search has filled the distances, entry i
// of s_DistanceToCamera is the squared distance for entry i of s_GeodesicPoints, so the two must
// be reordered together.
std::vector<vector3> s_GeodesicPoints;
std::vector<float>   s_DistanceToCamera;

vector3 TurnAboutY(const vector3& p, float radians)
{
    quaternion q;
    q.SetAxisAngle(vector3(0.0f, 1.0f, 0.0f), radians);
    return matrix4(q).TransformDirection(p);
}
} // namespace

// Cuts the triangle at the thirds of its edges and at its centre, appends those seven points, then
// recurses into the nine smaller triangles. Depth 2 adds 7 + 63 + 567 = 637 points. Neighbouring
// triangles share edges, so some points are appended more than once. The corners a, b and c are
// left to the caller.
void GenerateGeodesicFacePoints(const vector3& a, const vector3& b, const vector3& c, std::vector<vector3>& out,
                                int depth)
{
    const float   third = 0.33333334f;
    const vector3 ab1 = a + (b - a) * third, ab2 = ab1 + (b - a) * third;
    const vector3 bc1 = b + (c - b) * third, bc2 = bc1 + (c - b) * third;
    const vector3 ac1 = a + (c - a) * third, ac2 = ac1 + (c - a) * third;
    const vector3 m = (a + b + c) * third;
    for (const vector3& p : {ab1, ab2, bc1, bc2, ac1, ac2, m})
        out.push_back(p);
    if (depth < 1)
        return;
    GenerateGeodesicFacePoints(a, ab1, ac1, out, depth - 1);
    GenerateGeodesicFacePoints(b, bc1, ab2, out, depth - 1);
    GenerateGeodesicFacePoints(c, ac2, bc2, out, depth - 1);
    GenerateGeodesicFacePoints(m, ab1, ab2, out, depth - 1);
    GenerateGeodesicFacePoints(m, ab2, bc1, out, depth - 1);
    GenerateGeodesicFacePoints(m, bc1, bc2, out, depth - 1);
    GenerateGeodesicFacePoints(m, bc2, ac2, out, depth - 1);
    GenerateGeodesicFacePoints(m, ac2, ac1, out, depth - 1);
    GenerateGeodesicFacePoints(m, ac1, ab1, out, depth - 1);
}

// Builds the dome on the first call and returns the same vector afterwards. The points start flat
// in the XZ plane and are raised onto the upper half of the unit sphere, so callers scale them by
// a radius and add a centre. The reference is to the shared storage: reordering it affects later
// callers.
std::vector<vector3>& GenerateGeodesicDomePoints()
{
    static bool generated = false;
    if (generated)
        return s_GeodesicPoints;
    std::vector<vector3> work;
    work.reserve(1000);
    // A triangle round the unit circle: its corners at 1 / cos 60°.
    const vector3 p0(0.0f, 0.0f, 2.0f);
    const vector3 p1 = TurnAboutY(p0, 2.0943952f);
    const vector3 p2 = TurnAboutY(p1, 2.0943952f);
    work.push_back(p0);
    work.push_back(p1);
    work.push_back(p2);
    GenerateGeodesicFacePoints(p0, p1, p2, work, 2);
    s_GeodesicPoints.reserve(work.size());
    for (const vector3& p : work)
    {
        // Points outside the unit circle have no height on the sphere and are dropped. A squared
        // distance of 0.36 gives height 0.8 and is kept; 0.16 gives about 0.917, which falls in
        // the omitted cap.
        const float l2 = p.Dot(p);
        if (l2 > 1.0f)
            continue;
        const vector3 lifted(p.x, std::sqrt(1.0f - l2), p.z);
        // A cap of 30 degrees round the top is left out.
        if (lifted.y < 0.8660254f)
            s_GeodesicPoints.push_back(lifted);
    }
    // Reserved once, so clearing and refilling the distances on each search needs no new
    // allocation.
    s_DistanceToCamera.reserve(s_GeodesicPoints.capacity());
    generated = true;
    return s_GeodesicPoints;
}

// Sweeps with radius 0, a plain line, between the behaviour's position and a point 1.8 above the
// camera target. The cases that cannot or must not be tested report a clear line.
bool CFreeFollowCameraBehavior::TestForOcclusion() const
{
    const CThirdPersonCamera* third = GetThirdPersonCamera();
    const CActor*             focus = CameraFocusActor();
    if (!focus || !third || third->PortalInProgress() || m_OcclusionTestDisabled)
        return false;
    vector3 a = m_Position, b = CameraTarget(focus) + vector3(0.0f, 1.8f, 0.0f);
    if (m_OcclusionTestDirection == 1)
        std::swap(a, b);
    return Sweep(a, b - a, 0.0f, nullptr, focus);
}

// Builds up the hidden time that can start a search. Being within 2 units of the target counts as
// hidden too, hence the 4.0 against a squared distance. One clear frame, or any remaining travel
// time, resets the timer to 0. The test direction is kept while occluded: if it alternated then,
// an obstacle hit from one end only would clear the timer on the next frame.
void CFreeFollowCameraBehavior::UpdateOcclusion(float dt)
{
    const CActor* focus    = CameraFocusActor();
    const bool    occluded = TestForOcclusion();
    const bool    close    = focus && (m_Position - CameraTarget(focus)).Dot(m_Position - CameraTarget(focus)) < 4.0f;
    if (!(m_TravelTimeLeft > 0.0f) && (occluded || close))
    {
        m_OccludedTime += dt;
        CDebugI::PrintToScreen(10.0f, 320.0f, "Occluded time:%6.3f", double(m_OccludedTime));
    }
    else
        m_OccludedTime = 0.0f;
    // A clear line is tested from both ends on alternate frames.
    if (!occluded)
        m_OcclusionTestDirection = m_OcclusionTestDirection == 0 ? 1 : 0;
}

// Answers in two ways. A non-zero result is a place the camera can travel to in a straight line. A
// zero vector means there is nowhere to travel: either something needed was absent and nothing
// changed, or the behaviour has already been moved to the best place found and the camera told to
// cut.
vector3 CFreeFollowCameraBehavior::NewBruteForceOcclusionResolution()
{
    CThirdPersonCamera* third = GetThirdPersonCamera();
    const CActor*       focus = CameraFocusActor();
    if (!third || !focus || !m_pLevel)
        return vector3(0.0f, 0.0f, 0.0f);
    const vector3 f   = third->FocusActorPosition();
    const float   R   = Radius3();
    const vector3 cam = third->m_Position;

    // The actors are gathered once for the whole search. The box reaches R to each side of the
    // focus actor, enough to hold the centre line of each sweep from the actor to the dome.
    CCollisionSubspace subspace;
    subspace.m_Box.m_Min = f - vector3(R, R, R);
    subspace.m_Box.m_Max = f + vector3(R, R, R);
    subspace.SetActors(*m_pLevel, int(kCollisionAvoidanceTypes));

    std::vector<vector3>& dome = GenerateGeodesicDomePoints();
    s_DistanceToCamera.clear();
    for (const vector3& d : dome)
    {
        const vector3 e = f + d * R - cam;
        s_DistanceToCamera.push_back(e.Dot(e));
    }
    // Nearest to the camera first; the shared dome keeps this order.
    for (size_t i = 0; i < dome.size(); i++)
        for (size_t j = i + 1; j < dome.size(); j++)
            if (s_DistanceToCamera[j] < s_DistanceToCamera[i])
            {
                // Distance and point swap together to keep their indices matched.
                std::swap(s_DistanceToCamera[i], s_DistanceToCamera[j]);
                std::swap(dome[i], dome[j]);
            }

    vector3 best      = cam;
    float   bestScore = 0.0f;
    bool    reachable = false;
    int     rays      = 0;
    for (const vector3& d : dome)
    {
        vector3 candidate = f + d * R;
        rays++;
        vector3 stop;
        // Something blocks the way out from the focus actor, so the stopping place is only a
        // fallback, scored by its squared distance from the actor. With R at 5, a stop 3 units out
        // scores 9 against 25 for an unblocked place.
        if (Sweep(f, d * R, fCAMERA_VIRTUAL_COLL_RADIUS, &stop, focus, &subspace))
        {
            const float score = (stop - f).Dot(stop - f);
            if (score > bestScore)
            {
                best      = stop;
                bestScore = score;
            }
            continue;
        }
        rays++;
        const bool clearCam = !Sweep(cam, candidate - cam, fCAMERA_VIRTUAL_COLL_RADIUS, nullptr, focus, &subspace);
        // The first unblocked place beats any nearer stop. Later ones tie at R * R and replace it
        // only if the camera can reach them, so without a reachable place the unblocked one
        // nearest the camera is kept.
        if (R * R > bestScore || clearCam)
        {
            best      = candidate;
            bestScore = R * R;
        }
        if (clearCam)
        {
            reachable = true;
            // The dome is sorted by distance from the camera, so the first reachable place is also
            // the nearest and the search can end.
            break;
        }
    }
    m_RayCasts = rays;
    if (m_DebugDrawing && g_Game)
    {
        char line[32];
        std::snprintf(line, sizeof line, "RayCasts: %d", rays);
        g_Game->DisplaySW(line, 5.0f, this);
    }
    if (reachable)
        return best;
    // The camera has no clear way to a free place, so it jumps, with collision off for the move.
    SetPosition(best);
    third->m_ControlFlags |= CBlendedCamera::CONTROL_NO_COLLISION | CBlendedCamera::CONTROL_POSITION_CUT;
    return vector3(0.0f, 0.0f, 0.0f);
}
