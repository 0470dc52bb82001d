// The camera description: eye and axes, viewport, fields of view, pixel shape
// and Z limits, with the matrices, projection, frustum planes, corner rays and
// sphere tests derived from them (cached under dirty bits).
//
// View space: x to the left of the picture, y up, z forward (right-handed).
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

// The getters that rebuild a cached value write it and m_Dirty, which is why they are not const. A
// new cached value needs its own bit below and a place in the mask of each setter that changes its
// inputs.
class view
{
public:
    enum system
    {
        WORLD = 0,
        VIEW  = 1,
    };
    enum axis
    {
        XAXIS = 0,
        YAXIS = 1,
        ZAXIS = 2,
    };

    // Dirty bits: a set bit means the cached value must be recomputed.
    enum
    {
        // The setters write these as plain masks: 0x3C for a moved eye or turned axes, 0x73 for a
        // new field of view, 0x43 for a new viewport or pixel shape.
        DIRTY_PROJECTION = 0x01,
        DIRTY_FRUSTUM    = 0x02,
        DIRTY_W2V        = 0x04,
        DIRTY_V2W        = 0x08,
        DIRTY_PLANES     = 0x10,
        DIRTY_EDGES      = 0x20,
        DIRTY_SPHEREVIS  = 0x40,
    };

    view();
    ~view() {}

    void SetViewport(int left, int top, int right, int bottom);
    void SetPixelSize(float size, int apply);
    void SetXFOV(float radians);
    void SetAspectWidthAndHeight(float width, float height);
    void SetZLimits(float nearZ, float farZ);
    // Nonzero makes SetPosition keep the current eye; the other moving methods do not look at it.
    void SetMatrixLocked(int locked) { m_MatrixLocked = locked; }

    void SetPosition(system sys, const vector3& p);
    void Pivot(system sys, axis a, float radians);
    void LookAt(const vector3& eye, const vector3& target, const vector3& up, int clean);
    void HorizLookAt(system sys, const vector3& point);
    void SetMatrix(const matrix4& m);
    // Row 3 can still hold the translation given to SetMatrix, or zeros once a matrix getter has
    // run. Use GetPosition for the eye.
    void GetMatrix(matrix4* out) const { *out = m_Orientation; }
    void Clean();

    void GetW2VMatrix(matrix4& out);
    void GetV2WMatrix(matrix4& out);
    void ConvertPoint(system to, vector3& out, system from, const vector3& in);

    void GetFrustum(float& fx, float& fy);
    void GetProjection(float& centerX, float& scaleX, float& centerY, float& scaleY);
    void PointToScreen(system sys, const vector3& point, vector3& out);
    void GetScreenRay(system sys, float pixelX, float pixelY, vector3& out);
    void GetViewPlanes(system sys, vector3& topN, float& topD, vector3& bottomN, float& bottomD, vector3& leftN,
                       float& leftD, vector3& rightN, float& rightD, vector3& nearN, float& nearD, vector3& farN,
                       float& farD);
    void GetViewEdges(system sys, vector3& topLeft, vector3& topRight, vector3& bottomLeft, vector3& bottomRight);

    int  SphereInView(system sys, const vector3& centre, float radius);
    int  SphereInView(const vector3& worldCentre, float radius);
    int  SphereOnViewFrustum(system sys, const vector3& centre, float radius);
    void GetSphereVisConstants(float& a, float& b, float& c, float& d);

    void GetViewport(int& left, int& top, int& right, int& bottom) const
    {
        left   = m_Viewport[0];
        top    = m_Viewport[1];
        right  = m_Viewport[2];
        bottom = m_Viewport[3];
    }
    void GetPosition(vector3& out) const { out = m_Position; }
    void GetXFOV(float& out) const { out = m_XFOV; }
    void GetYFOV(float& out) const { out = m_YFOV; }
    void GetZLimits(float& nearZ, float& farZ) const
    {
        nearZ = m_NearZ;
        farZ  = m_FarZ;
    }

    // World point ahead of the eye, refreshed by SetPosition but not by the turning methods.
    vector3 m_CenterPoint;
    s32     m_MatrixLocked;
    vector3 m_Position;
    // Calls of Clean left until it rebuilds the axes.
    s32     m_CleanCountdown;
    // Rows 0 to 2 are the view's axes in world space.
    matrix4 m_Orientation;
    matrix4 m_WorldToView;
    matrix4 m_ViewToWorld;
    s32     m_Viewport[4];
    f32     m_PixelSize;
    f32     m_XFOV;
    f32     m_YFOV;
    f32     m_NearZ;
    f32     m_FarZ;
    f32     m_ProjCenterX;
    f32     m_ProjScaleX;
    f32     m_ProjCenterY;
    f32     m_ProjScaleY;
    f32     m_FrustumX;
    f32     m_FrustumY;
    f32     m_SphereVis[4];
    vector3 m_ViewEdges[4];
    // Space the cached edges are in; asking for the other one rebuilds them even with the bit
    // down.
    s32     m_ViewEdgesSystem;
    vector3 m_PlaneNormal[6];
    // Minus the normal's dot product with a point on the plane, so the inside measures positive.
    f32     m_PlaneDistance[6];
    s32     m_PlanesSystem;
    u32     m_Dirty;
    f32     m_AspectWidth;
    f32     m_AspectHeight;
    // Height over width, or -1 to make SetXFOV use the viewport's size.
    f32     m_AspectRatio;

private:
    void    ResetRow3AndColumn3();
    vector3 ConvertDirection(system to, system from, const vector3& d);
    void    ViewSpaceCentre(system sys, const vector3& centre, float& x, float& y, float& z);
};
