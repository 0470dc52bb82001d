/*
 * Keeps a camera as an eye position, an orientation matrix and lens settings, and derives from
 * them what drawing and culling need. Setters store their input and raise bits in m_Dirty; a
 * getter rebuilds its cached value when the bit is up, clears the bit and hands out a copy.
 * Vectors are rows, so translation sits in row 3 of a matrix. Projection, planes and corner rays
 * build on GetFrustum, while changes of space go through the two matrices. Code that writes a
 * member directly must raise the matching bits, or the getters keep returning old values.
 */
#include "engine/gfx/view.h"

namespace
{
const float kMinFOV = 0.017453292f; // 1 degree

// The positive turn about one axis, as rows.
matrix4 Rotation(int axis, float angle)
{
    // Row i is where axis i ends up: for axis 1 and 90 degrees, row 2 is (1, 0, 0), so z turns
    // onto x. Axis numbers other than 0 and 1 fall to the Z turn, so Pivot checks its axis before
    // calling.
    float   c = x_cos(angle), s = x_sin(angle);
    matrix4 r;
    r.Identity();
    switch (axis)
    {
    case 0:
        r.m[1][1] = c;
        r.m[1][2] = s;
        r.m[2][1] = -s;
        r.m[2][2] = c;
        break;
    case 1:
        r.m[0][0] = c;
        r.m[0][2] = -s;
        r.m[2][0] = s;
        r.m[2][2] = c;
        break;
    default:
        r.m[0][0] = c;
        r.m[0][1] = s;
        r.m[1][0] = -s;
        r.m[1][1] = c;
        break;
    }
    return r;
}

} // namespace

view::view()
{
    m_CenterPoint.Zero();
    m_MatrixLocked   = 0;
    m_Position       = vector3(0, 0, 0);
    m_CleanCountdown = 500;
    m_Orientation.Identity();
    m_WorldToView.Identity();
    m_ViewToWorld.Identity();
    m_Viewport[0] = 0;
    m_Viewport[1] = 0;
    m_Viewport[2] = 640;
    m_Viewport[3] = 448;
    m_PixelSize   = 1.0f;
    m_XFOV        = X_HALF_PI;
    // Agrees with what SetXFOV would derive from the defaults: tan(45 degrees) * 448 / 640 = 0.7.
    m_YFOV        = 2.0f * x_atan(0.7f);
    m_NearZ       = 10.0f;
    m_FarZ        = 10000.0f;
    m_ProjCenterX = m_ProjScaleX = m_ProjCenterY = m_ProjScaleY = 0.0f;
    m_FrustumX = m_FrustumY = 0.0f;
    for (float& v : m_SphereVis)
        v = 0.0f;
    for (vector3& v : m_ViewEdges)
        v.Zero();
    m_ViewEdgesSystem = WORLD;
    for (int i = 0; i < 6; ++i)
    {
        m_PlaneNormal[i].Zero();
        m_PlaneDistance[i] = 0.0f;
    }
    m_PlanesSystem = WORLD;
    // All bits up, so the first call of each getter computes its value and the zeros stored above
    // are never handed out.
    m_Dirty        = 0xFFFFFFFF;
    m_AspectWidth  = -1.0f;
    m_AspectHeight = -1.0f;
    m_AspectRatio  = -1.0f;
}

void view::SetViewport(int left, int top, int right, int bottom)
{
    m_Viewport[0] = left;
    m_Viewport[1] = top;
    m_Viewport[2] = right;
    m_Viewport[3] = bottom;
    // Projection, frustum and sphere constants. m_YFOV is not derived again here; call SetXFOV
    // afterwards when it should follow the new rectangle.
    m_Dirty |= 0x43;
}

void view::SetPixelSize(float size, int apply)
{
    // With APPLY zero the stored size stays. A new size enters the picture through m_YFOV, which
    // SetXFOV computes.
    if (apply)
        m_PixelSize = size;
    m_Dirty |= 0x43;
}

void view::SetXFOV(float radians)
{
    // The lower limit keeps the tangent of the half angle above zero, since GetFrustum divides by
    // it.
    if (radians < kMinFOV)
        radians = kMinFOV;
    m_XFOV = radians;
    float w, h;
    if (m_AspectRatio != -1.0f)
    {
        w = m_AspectWidth;
        h = m_AspectHeight;
    }
    else
    {
        w = (float)(m_Viewport[2] - m_Viewport[0]);
        h = (float)(m_Viewport[3] - m_Viewport[1]);
    }
    // The tangents of the half angles are in the ratio of height to width, with the pixel shape
    // scaling the height. With 90 degrees, 640 by 448 and pixel size 1 the tangent is 0.7, or
    // about 70 degrees in all.
    m_YFOV = 2.0f * x_atan(x_tan(m_XFOV * 0.5f) * h * m_PixelSize / w);
    m_Dirty |= 0x73;
}

void view::SetAspectWidthAndHeight(float width, float height)
{
    m_AspectWidth  = width;
    m_AspectHeight = height;
    // Passing -1 for both drops the fixed aspect, and SetXFOV goes back to the viewport's size.
    // Any other pair needs a nonzero width.
    m_AspectRatio  = (width == -1.0f && height == -1.0f) ? -1.0f : height / width;
    SetXFOV(m_XFOV);
}

void view::SetZLimits(float nearZ, float farZ)
{
    m_NearZ = nearZ;
    m_FarZ  = farZ;
    // Only the planes are cached from these limits; the sphere tests read them directly.
    m_Dirty |= DIRTY_PLANES;
}

void view::ResetRow3AndColumn3()
{
    // Leaves a pure rotation. SetMatrix copies a whole matrix into m_Orientation, translation
    // included, and that must be gone before the transpose or copy in the matrix getters.
    for (int i = 0; i < 3; ++i)
    {
        m_Orientation.m[3][i] = 0.0f;
        m_Orientation.m[i][3] = 0.0f;
    }
    m_Orientation.m[3][3] = 1.0f;
}

void view::SetPosition(system sys, const vector3& p)
{
    if (!m_MatrixLocked)
    {
        vector3 w;
        // P may be in view space, so it is converted with the old eye before m_Position is
        // overwritten.
        ConvertPoint(WORLD, w, sys, p);
        m_Position = w;
        m_Dirty |= 0x3C;
    }
    float cx, sx, cy, sy;
    GetProjection(cx, sx, cy, sy);
    vector3 d;
    GetScreenRay(WORLD, cx, cy, d);
    // Runs even when the eye is locked. The point lies ahead of the eye by the mean of the Z
    // limits: 5005 units with the default 10 and 10000. The dirty bits must be raised before this,
    // because the ray goes through the view-to-world matrix.
    m_CenterPoint = m_Position + d * ((m_NearZ + m_FarZ) * 0.5f);
}

void view::Pivot(system sys, axis a, float radians)
{
    if (radians != 0.0f && (a == XAXIS || a == YAXIS || a == ZAXIS))
    {
        matrix4 r = Rotation(a, radians);
        // With row vectors the right-hand factor acts last. Multiplying by r on the right turns
        // about the world's axes, and on the left about the view's own axes. The eye does not move
        // in either case.
        if (sys == WORLD)
            m_Orientation = m_Orientation * r;
        else
            m_Orientation = r * m_Orientation;
    }
    Clean();
    m_Dirty |= 0x3C;
}

void view::LookAt(const vector3& eye, const vector3& target, const vector3& up, int clean)
{
    vector3 f = target - eye;
    f.Normalize();
    vector3 side = f.Cross(up);
    m_Orientation.Identity();
    m_Orientation.SetRow(0, side);
    m_Orientation.SetRow(1, side.Cross(f));
    m_Orientation.SetRow(2, f);
    m_Position = eye;
    if (clean)
        Clean();
    m_Dirty |= 0x3C;
}

void view::HorizLookAt(system sys, const vector3& point)
{
    vector3 p;
    // Converted before the orientation is reset, since a view-space point depends on the old axes.
    ConvertPoint(WORLD, p, sys, point);
    vector3 d     = p - m_Position;
    float   pitch = x_atan2(d.y, x_sqrt(d.x * d.x + d.z * d.z));
    float   yaw   = x_atan2(d.x, d.z);
    m_Orientation.Identity();
    // Pitch first, then yaw about the world's Y axis, so row 0 stays horizontal and the picture
    // does not roll. Pitch is negated because a positive X turn takes z towards -y. For a point
    // straight along +x, yaw is 90 degrees and row 2 becomes (1, 0, 0).
    if (-pitch != 0.0f)
        m_Orientation = m_Orientation * Rotation(0, -pitch);
    if (yaw != 0.0f)
        m_Orientation = m_Orientation * Rotation(1, yaw);
    // The axes were just built from scratch, so the count towards the next clean-up starts again.
    m_CleanCountdown = 500;
    m_Dirty |= 0x3C;
}

void view::SetMatrix(const matrix4& m)
{
    m_Orientation = m;
    // The eye is taken from row 3 here because Clean or a matrix getter later wipes that row from
    // m_Orientation.
    m_Position    = m.GetRow(3);
    Clean();
    m_Dirty |= 0xFF;
}

void view::Clean()
{
    // Repeated turns let rounding errors build up in the axes. From a count of 500, the first 499
    // calls return here and the 500th does the work.
    if (--m_CleanCountdown > 0)
        return;
    vector3 x = m_Orientation.GetRow(0);
    vector3 y = m_Orientation.GetRow(1);
    x.Normalize();
    y.Normalize();
    x.Normalize();
    y.Normalize();
    // Row 0 keeps its direction; z is made perpendicular to x and y, then y to z and x.
    // GetW2VMatrix relies on such axes, as it inverts the rotation by transposing it.
    vector3 z = x.Cross(y);
    y         = z.Cross(x);
    m_Orientation.SetRow(0, x);
    m_Orientation.SetRow(1, y);
    m_Orientation.SetRow(2, z);
    ResetRow3AndColumn3();
    m_CleanCountdown = 500;
    m_Dirty |= 0x7C;
}

void view::GetW2VMatrix(matrix4& out)
{
    if (m_Dirty & DIRTY_W2V)
    {
        ResetRow3AndColumn3();
        matrix4& w = m_WorldToView;
        w          = m_Orientation.GetTranspose();
        // The inverse translation is the eye measured along each view axis and negated. With
        // identity axes and the eye at (0, 0, -5), the world origin lands at view z = 5.
        for (int j = 0; j < 3; ++j)
            w.m[3][j] = -m_Position.Dot(m_Orientation.GetRow(j));
        m_Dirty &= ~DIRTY_W2V;
    }
    out = m_WorldToView;
}

void view::GetV2WMatrix(matrix4& out)
{
    if (m_Dirty & DIRTY_V2W)
    {
        ResetRow3AndColumn3();
        m_ViewToWorld = m_Orientation;
        m_ViewToWorld.SetRow(3, m_Position);
        m_Dirty &= ~DIRTY_V2W;
    }
    out = m_ViewToWorld;
}

void view::ConvertPoint(system to, vector3& out, system from, const vector3& in)
{
    if (to == from)
    {
        out = in;
        return;
    }
    // There are just two spaces, so once they differ, FROM alone settles which matrix is needed.
    matrix4 m;
    if (from == WORLD)
        GetW2VMatrix(m);
    else
        GetV2WMatrix(m);
    out = m.TransformPoint(in);
}

vector3 view::ConvertDirection(system to, system from, const vector3& d)
{
    // Subtracting the converted origin cancels the translation and leaves the turn alone, so
    // lengths are kept while the axes are orthonormal.
    vector3 a, o;
    ConvertPoint(to, a, from, d);
    ConvertPoint(to, o, from, vector3(0, 0, 0));
    return a - o;
}

void view::GetFrustum(float& fx, float& fy)
{
    if (m_Dirty & DIRTY_FRUSTUM)
    {
        // Cotangents of the half angles: 90 degrees gives 1. A view-space point is between the
        // side planes when x * fx lies within -z and z, and likewise for y.
        m_FrustumX = 1.0f / x_tan(m_XFOV * 0.5f);
        m_FrustumY = 1.0f / x_tan(m_YFOV * 0.5f);
        m_Dirty &= ~DIRTY_FRUSTUM;
    }
    fx = m_FrustumX;
    fy = m_FrustumY;
}

void view::GetProjection(float& centerX, float& scaleX, float& centerY, float& scaleY)
{
    if (m_Dirty & DIRTY_PROJECTION)
    {
        float fx, fy;
        GetFrustum(fx, fy);
        float l = (float)m_Viewport[0], t = (float)m_Viewport[1];
        float r = (float)m_Viewport[2], b = (float)m_Viewport[3];
        m_ProjCenterX = (l + r) * 0.5f;
        m_ProjCenterY = (t + b) * 0.5f;
        // Both scales are negative because view x runs left and y up, while pixels run right and
        // down. A 640 by 448 viewport with 90 degrees across gives centre (320, 224) and an X
        // scale of -320.
        m_ProjScaleX  = -fx * (r - l) * 0.5f;
        m_ProjScaleY  = -fy * (b - t) * 0.5f;
        m_Dirty &= ~DIRTY_PROJECTION;
    }
    centerX = m_ProjCenterX;
    scaleX  = m_ProjScaleX;
    centerY = m_ProjCenterY;
    scaleY  = m_ProjScaleY;
}

void view::PointToScreen(system sys, const vector3& point, vector3& out)
{
    vector3 v;
    ConvertPoint(VIEW, v, sys, point);
    float z = v.z;
    // Keeps the divisor at 0.01 or more. Depths close to zero become 0.01, and a point behind the
    // eye is projected with its depth mirrored: z = -5 divides by 5. The depth handed back is
    // therefore positive on both sides of the eye.
    if (z < 0.01f)
        z = z > -0.01f ? 0.01f : -z;
    float cx, sx, cy, sy;
    GetProjection(cx, sx, cy, sy);
    out = vector3(cx + sx * v.x / z, cy + sy * v.y / z, z);
}

void view::GetScreenRay(system sys, float pixelX, float pixelY, vector3& out)
{
    float cx, sx, cy, sy;
    GetProjection(cx, sx, cy, sy);
    // Undoes the projection at depth 1000. With centre 320 and scale -320, pixel 0 gives x = 1000,
    // the left edge of a 90 degree view.
    vector3 v((pixelX - cx) * 1000.0f / sx, (pixelY - cy) * 1000.0f / sy, 1000.0f);
    out = ConvertDirection(sys, VIEW, v);
    out.Normalize();
}

void view::GetViewPlanes(system sys, vector3& topN, float& topD, vector3& bottomN, float& bottomD, vector3& leftN,
                         float& leftD, vector3& rightN, float& rightD, vector3& nearN, float& nearD, vector3& farN,
                         float& farD)
{
    // One space is cached at a time, so callers that alternate between world and view rebuild the
    // planes on each call.
    if ((m_Dirty & DIRTY_PLANES) || m_PlanesSystem != sys)
    {
        float fx, fy;
        GetFrustum(fx, fy);
        // Scales the side normals to unit length. They point inwards: a point is inside when
        // normal . p + distance is not negative for all six planes.
        float         sx   = 1.0f / x_sqrt(1.0f + fx * fx);
        float         sy   = 1.0f / x_sqrt(1.0f + fy * fy);
        const vector3 n[6] = {vector3(0, -fy * sy, sy), vector3(0, fy * sy, sy), vector3(-fx * sx, 0, sx),
                              vector3(fx * sx, 0, sx),  vector3(0, 0, 1),        vector3(0, 0, -1)};
        vector3       eye, nearP, farP;
        ConvertPoint(sys, eye, VIEW, vector3(0, 0, 0));
        ConvertPoint(sys, nearP, VIEW, vector3(0, 0, m_NearZ));
        ConvertPoint(sys, farP, VIEW, vector3(0, 0, m_FarZ));
        for (int i = 0; i < 6; ++i)
        {
            m_PlaneNormal[i]   = ConvertDirection(sys, VIEW, n[i]);
            // The four side planes pass through the eye, the last two through the points at the Z
            // limits. In view space the near plane is (0, 0, 1) with distance -10 for a limit of
            // 10.
            const vector3& q   = i < 4 ? eye : (i == 4 ? nearP : farP);
            m_PlaneDistance[i] = -m_PlaneNormal[i].Dot(q);
        }
        m_PlanesSystem = sys;
        m_Dirty &= ~DIRTY_PLANES;
    }
    topN    = m_PlaneNormal[0];
    topD    = m_PlaneDistance[0];
    bottomN = m_PlaneNormal[1];
    bottomD = m_PlaneDistance[1];
    leftN   = m_PlaneNormal[2];
    leftD   = m_PlaneDistance[2];
    rightN  = m_PlaneNormal[3];
    rightD  = m_PlaneDistance[3];
    nearN   = m_PlaneNormal[4];
    nearD   = m_PlaneDistance[4];
    farN    = m_PlaneNormal[5];
    farD    = m_PlaneDistance[5];
}

void view::GetViewEdges(system sys, vector3& topLeft, vector3& topRight, vector3& bottomLeft, vector3& bottomRight)
{
    if ((m_Dirty & DIRTY_EDGES) || m_ViewEdgesSystem != sys)
    {
        float fx, fy;
        GetFrustum(fx, fy);
        float         a = 1.0f / fx, b = 1.0f / fy;
        float         k    = 1.0f / x_sqrt(1.0f + a * a + b * b);
        // Unit directions from the eye to the picture's corners. The left corners have positive x
        // because view x points left.
        const vector3 e[4] = {vector3(a * k, b * k, k), vector3(-a * k, b * k, k), vector3(a * k, -b * k, k),
                              vector3(-a * k, -b * k, k)};
        for (int i = 0; i < 4; ++i)
            m_ViewEdges[i] = ConvertDirection(sys, VIEW, e[i]);
        m_ViewEdgesSystem = sys;
        m_Dirty &= ~DIRTY_EDGES;
    }
    topLeft     = m_ViewEdges[0];
    topRight    = m_ViewEdges[1];
    bottomLeft  = m_ViewEdges[2];
    bottomRight = m_ViewEdges[3];
}

void view::ViewSpaceCentre(system sys, const vector3& centre, float& x, float& y, float& z)
{
    vector3 v;
    ConvertPoint(VIEW, v, sys, centre);
    x = v.x;
    y = v.y;
    z = v.z;
}

namespace
{
int InView(float x, float y, float z, float r, float fx, float fy, float kx, float ky, float nearZ, float farZ)
{
    // Each plane is moved outwards by the radius and tested alone, so a sphere just outside a
    // corner can still pass; touching counts as in view. The comparisons are negated so that a NaN
    // is rejected.
    if (!(z + r >= nearZ) || !(z - r <= farZ))
        return 0;
    if (!(x * fx <= z + kx) || !(-x * fx <= z + kx))
        return 0;
    if (!(y * fy <= z + ky) || !(-y * fy <= z + ky))
        return 0;
    return 1;
}
} // namespace

int view::SphereInView(system sys, const vector3& centre, float radius)
{
    float x, y, z, fx, fy;
    ViewSpaceCentre(sys, centre, x, y, z);
    GetFrustum(fx, fy);
    // Sliding a side plane outwards by the radius moves it along z by radius / sin(half angle).
    // With 90 degrees and radius 10 that is about 14.1.
    float kx = radius / x_sin(m_XFOV * 0.5f);
    float ky = radius / x_sin(m_YFOV * 0.5f);
    return InView(x, y, z, radius, fx, fy, kx, ky, m_NearZ, m_FarZ);
}

int view::SphereInView(const vector3& worldCentre, float radius)
{
    matrix4 w2v;
    GetW2VMatrix(w2v);
    vector3 v = w2v.TransformPoint(worldCentre);
    float   a, b, c, d, fx, fy;
    // The first two constants equal 1 / sin of the half angles, so this gives the same answer as
    // the other overload but takes the sines from the cache.
    GetSphereVisConstants(a, b, c, d);
    GetFrustum(fx, fy);
    return InView(v.x, v.y, v.z, radius, fx, fy, radius * a, radius * b, m_NearZ, m_FarZ);
}

int view::SphereOnViewFrustum(system sys, const vector3& centre, float radius)
{
    float x, y, z, fx, fy;
    ViewSpaceCentre(sys, centre, x, y, z);
    GetFrustum(fx, fy);
    float kx = radius / x_sin(m_XFOV * 0.5f);
    float ky = radius / x_sin(m_YFOV * 0.5f);
    // Here the planes move inwards, so 0 means wholly inside. A sphere wholly outside also gives
    // 1; ask SphereInView first to tell it from one that crosses a plane.
    if (z - radius <= m_NearZ || z + radius >= m_FarZ)
        return 1;
    if (x * fx > z - kx || -x * fx > z - kx)
        return 1;
    if (y * fy > z - ky || -y * fy > z - ky)
        return 1;
    return 0;
}

void view::GetSphereVisConstants(float& a, float& b, float& c, float& d)
{
    if (m_Dirty & DIRTY_SPHEREVIS)
    {
        // cos(90 degrees - h) is sin(h), so this is the factor SphereInView multiplies by the
        // radius.
        m_SphereVis[0] = 1.0f / x_cos(X_HALF_PI - m_XFOV * 0.5f);
        m_SphereVis[1] = 1.0f / x_cos(X_HALF_PI - m_YFOV * 0.5f);
        // The last two constants use another angle, with tangent 2030 * tan(half X field) / 320.
        // For 90 degrees that is about 6.3, where the picture's own edge has 1.
        float g        = x_atan(2030.0f / (320.0f / x_tan(m_XFOV * 0.5f)));
        m_SphereVis[2] = 1.0f / x_sin(g);
        m_SphereVis[3] = 1.0f / x_tan(g);
        m_Dirty &= ~DIRTY_SPHEREVIS;
    }
    a = m_SphereVis[0];
    b = m_SphereVis[1];
    c = m_SphereVis[2];
    d = m_SphereVis[3];
}
