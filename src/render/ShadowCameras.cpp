// The light's camera for a shadow pass: where the light is, what it looks
// at, how wide it sees and how deep. Members of CShadowManager.
#include "render/RenderGameServices.h"
#include "render/ShadowManager.h"

#include <cmath>

namespace
{
// The narrowest field of view used, in radians. Below it, the light moves to the distance at which
// its subject spans one degree.
constexpr float kOneDegree = 0.017453292f;

// v / |v|; a very short v is scaled by 1e6 and tried again, and the fallback
// stands in for one that is still too short.
vector3 NormalisedOr(const vector3& v, const vector3& fallback)
{
    float l2 = v.LengthSquared();
    // The limit is on the squared length, about 0.0003 in length. A vector 1e-6 long fails here
    // but has length 1 after scaling and still gives its true direction.
    if (l2 >= 1.0e-7f)
        return v / std::sqrt(l2);
    const vector3 scaled = v * 1.0e6f;
    l2                   = scaled.LengthSquared();
    if (l2 >= 1.0e-7f)
        return scaled / std::sqrt(l2);
    return fallback;
}

// The largest angle allowed between the light direction and the vertical.
float MaxAngleFromVertical(float elevationDegrees) { return (90.0f - elevationDegrees) * 3.14159265f / 180.0f; }

void SetShape(view& v, int width, int height, float fov)
{
    v.SetViewport(0, 0, width, height);
    v.SetAspectWidthAndHeight((float)width, (float)height);
    v.SetPixelSize(1.0f, 1);
    v.SetXFOV(fov);
}
} // namespace

// Aims the light's view at F and makes it just wide enough to reach G, which GroundCamera sets
// half the shadow area behind F.
void CShadowManager::PlaceGroundLight(CLightManager* lights, const vector3& F, const vector3& G)
{
    const float   S = m_ShadowAreaSize;
    const float   E = m_LightElevationLimit;
    const float   a = MaxAngleFromVertical(E);
    vector3       L = F + vector3(0.0f, 100.0f, 0.0f);
    const vector3 up(0.0f, 1.0f, 0.0f);
    // An override serves one setup and is then cleared. It skips the elevation limit but not the
    // minimum distance below.
    if (m_LightOverrideSet)
    {
        L                  = m_LightOverride;
        m_LightOverrideSet = 0;
    }
    else
    {
        vector3 focus = F, found;
        if (PrimaryLightNearPoint(lights, focus, S / 20.0f, found))
            L = found;
        const vector3 d    = NormalisedOr(L - F, up);
        const float   dist = (L - F).Length();
        // d.y is the cosine of the angle from the vertical. With a limit of 30 degrees a is 60 and
        // the cosine 0.5; a light 100 across and 20 up has d.y near 0.2, so it is raised to 100 /
        // tan(60), about 58.
        if (d.y < std::cos(a))
        {
            // Too low: raise it to the elevation limit over its horizontal
            // distance.
            const float h = dist * std::sqrt(std::fmax(0.0f, 1.0f - d.y * d.y));
            // The ends of the limit are handled apart. Near 90 degrees tan(a) approaches 0, so the
            // light goes straight above F; near 0 degrees it takes F's height.
            if (std::fabs(a) < 0.01f)
            {
                L.x = F.x;
                L.z = F.z;
                if (L.y <= F.y)
                    L.y = F.y + 200.0f;
            }
            else if (std::fabs(E) < 0.01f)
                L.y = F.y;
            else
                L.y = F.y + h / std::tan(a);
        }
    }
    // Taken again because the light may have been raised.
    vector3 d    = NormalisedOr(L - F, up);
    float   dist = (L - F).Length();
    // A light sitting on F has no direction, so it counts as overhead and the minimum distance
    // then lifts it.
    if (dist < 0.01f)
    {
        d    = up;
        dist = 1.0f;
    }
    // Moves the light out along its own direction: with an area of 10, one 15 away goes to 40.
    if (dist < 4.0f * S)
    {
        dist = 4.0f * S;
        L    = F + d * dist;
    }
    vector3 U      = L - G;
    vector3 viewUp = up;
    if (U.Length() > 0.01f)
    {
        U      = NormalisedOr(U, up);
        // Perpendicular to the plane through the light, F and G, so G falls to the side of the
        // view, where the X field of view measures it. World up would fail for a light overhead,
        // being parallel to the line of sight.
        viewUp = NormalisedOr(U.Cross(d), up);
    }
    // Rounding can push the dot product past 1, for which acos gives NaN.
    const float cosine = std::fmax(-1.0f, std::fmin(1.0f, U.Dot(d)));
    // Twice the angle between F and G as seen from the light. An area of 10 with the light 40
    // above F puts G 5 to the side, which gives about 14 degrees.
    float       fov    = 2.0f * std::acos(cosine);
    if (fov < kOneDegree)
    {
        fov  = kOneDegree;
        // The distance at which the area spans one degree: 573 for an area of 10.
        dist = S / 0.01746f;
        L    = F + d * dist;
    }
    m_LightPosition = L;
    m_LookAt        = F;
    SetShape(m_ShadowView, m_TargetWidth, m_TargetHeight, fov);
    m_ShadowView.SetPosition(view::WORLD, L);
    m_ShadowView.LookAt(L, F, viewUp, 0);
    m_ShadowView.SetZLimits(0.1f, 400.0f + dist);
    m_ShadowView.GetW2VMatrix(m_ShadowW2V);
}

// Finds the stretch of ground ahead of the camera that the shadow area should cover, then has
// PlaceGroundLight fit the light to it.
void CShadowManager::GroundCamera(CLightManager* lights, CCamera* camera, bool frustum)
{
    if (!camera)
        return;
    view&   v = RenderGameServices::CameraWorldView(*camera);
    vector3 P, edges[4];
    v.GetPosition(P);
    v.GetViewEdges(view::WORLD, edges[0], edges[1], edges[2], edges[3]);
    // The four edges add up to the view direction; dropping y leaves the heading. A camera looking
    // straight up or down has none, so +Z is used and G stays beneath the camera.
    vector3 sum         = edges[0] + edges[1] + edges[2] + edges[3];
    sum.y               = 0.0f;
    const bool    level = sum.LengthSquared() * 1.0e12f >= 1.0e-7f; // NormalisedOr would not fall back
    const vector3 D     = NormalisedOr(sum, vector3(0.0f, 0.0f, 1.0f));
    vector3       G(P.x, P.y - 2.0f, P.z);
    if (frustum && level)
    {
        // The heading tilted down by half the field of view, to where it
        // meets the plane 2 below the camera.
        float xfov;
        v.GetXFOV(xfov);
        // With a 60 degree field of view the ray drops 0.5 per unit, so k is 4 and G lies about
        // 3.5 ahead and 2 down.
        const float   h = xfov * 0.5f;
        const vector3 r(D.x * std::cos(h), -std::sin(h), D.z * std::cos(h));
        const float   k = r.y != 0.0f ? -2.0f / r.y : 1.0f;
        G               = P + r * k;
    }
    // F is the middle of an area that starts at G and runs its full size along the heading.
    const vector3 F  = G + D * (m_ShadowAreaSize * 0.5f);
    m_ReferencePoint = P + D * 9.0f;
    PlaceGroundLight(lights, F, G);
}

void CShadowManager::SetupFPSShadowCamera(CLightManager* lights, CCamera* camera)
{
    GroundCamera(lights, camera, false);
}

void CShadowManager::SetupFrustumShadowCamera(CLightManager* lights, CCamera* camera)
{
    GroundCamera(lights, camera, true);
}

// Fits the light's view around one target T, with R, the largest component of bounds[1], as its
// radius. With no casters it returns early, leaving the previous view and any pending override in
// place.
void CShadowManager::SetupShadowCamera(CLightManager* lights, vector3 T, const vector3* bounds, CCamera* camera,
                                       int fromCamera)
{
    if (m_CasterCount == 0)
        return;
    const float S = m_ShadowAreaSize;
    const float E = m_LightElevationLimit;
    const float a = MaxAngleFromVertical(E);
    float       R = 0.0f;
    if (bounds)
        R = std::fmax(bounds[1].x, std::fmax(bounds[1].y, bounds[1].z));
    vector3 L, d;
    float   dist;
    // Here the light sits just above the saved camera position, with no minimum distance or
    // elevation limit, and a pending override is left for a later call.
    if (fromCamera)
    {
        L    = m_SavedCameraPosition + vector3(0.0f, 20.0f, 0.0f);
        d    = T - L;
        dist = d.Length();
    }
    else
    {
        bool fromLights = false;
        L               = T + vector3(0.0f, 100.0f, 0.0f);
        if (m_LightOverrideSet)
        {
            L                  = m_LightOverride;
            m_LightOverrideSet = 0;
        }
        else
        {
            vector3 target = T, found;
            fromLights     = PrimaryLightNearPoint(lights, target, 1.0f, found) != 0;
            if (fromLights)
                L = found;
        }
        d    = T - L;
        dist = d.Length();
        // The same minimum as for the ground light, applied to overrides too. A light on the
        // target has no direction to move along, so it goes straight up.
        if (dist < 4.0f * S)
        {
            if (dist < 0.01f)
                L = T + vector3(0.0f, 4.0f * S, 0.0f);
            else
                L = T - d * (4.0f * S / dist);
            dist = 4.0f * S;
            d    = T - L;
        }
        // Only lights found in the level are held to the elevation limit.
        if (fromLights)
        {
            const vector3 away = L - T;
            const vector3 n    = NormalisedOr(away, away);
            if (n.y < std::cos(a))
            {
                const float h = dist * std::sqrt(std::fmax(0.0f, 1.0f - n.y * n.y));
                // A light almost directly below the target has next to no horizontal distance, and
                // raising it by h / tan(a) would leave it on the target; it goes overhead instead.
                if (std::fabs(a) < 0.01f || (std::fabs(E) >= 0.01f && h < 0.1f))
                    L = T + vector3(0.0f, 4.0f * S, 0.0f);
                else if (std::fabs(E) < 0.01f)
                    L.y = T.y;
                else
                    L.y = T.y + h / std::tan(a);
                d    = T - L;
                dist = d.Length();
            }
        }
    }
    // A caster without size (and, with the camera flag, one whose light would
    // sit on it) is fitted as one a unit across.
    if (R < 0.01f)
        R = 1.0f;
    m_ReferencePoint = T;
    // Half the angle is that of R seen at dist: R 2 at 40 gives about 5.7 degrees. At distance 0
    // atan2 still gives a right angle, so the division by dist below is not reached.
    float fov        = 2.0f * std::atan2(R, dist);
    if (fov < kOneDegree)
    {
        fov                  = kOneDegree;
        // 0.00873 is half a degree in radians. A radius of 1 seen from 200 away is too narrow, so
        // the light comes in to about 115.
        const float distance = R / 0.00873f;
        L                    = T - d * (distance / dist);
        dist                 = distance;
    }
    m_LightPosition = L;
    m_LookAt        = T;
    SetShape(m_ShadowView, m_TargetWidth, m_TargetHeight, fov);
    m_ShadowView.SetPosition(view::WORLD, L);
    m_ShadowView.HorizLookAt(view::WORLD, T);
    // The near plane touches the front of the caster but stays at 0.1 or more, and the far plane
    // leaves 400 behind it for receivers: R 2 at 40 gives 38 to 442.
    m_ShadowView.SetZLimits(std::fmax(dist - R, 0.1f), dist + R + 400.0f);
    // The camera passed in is left at the light on return, so the caller has to put it back.
    if (camera)
    {
        RenderGameServices::SetCameraPosition(*camera, L);
        RenderGameServices::SetCameraLookAt(*camera, T);
    }
    // Read last, once the position and direction of the view are final.
    m_ShadowView.GetW2VMatrix(m_ShadowW2V);
}
