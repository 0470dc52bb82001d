// The camera actor: owns an engine view and keeps it in step with its own
// position and rotation, a look-at point, a roll and a horizontal field of
// view, plus two offsets that shake the view for one rendered frame. The
// level registers its view with the ordered render and brackets each render
// from it with HandleLevelPreRender and HandleLevelPostRender.
#pragma once

#include "actors/Actor.h"
#include "engine/gfx/view.h"

#include <new>

class CPortal;

class CCamera : public CActor
{
public:
    CCamera() { Initialize(); }
    ~CCamera() override {}
    static CActor* Make() { return new (std::nothrow) CCamera; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // The defaults: Z limits, aspect from the debug settings, the game's
    // field of view, the camera's type bit and settings.
    void Initialize();
    void Begin() override;
    void Update(float dt) override;
    // Rows without scale, the view placed at the position; children are not
    // recomputed.
    void RecomputeMatrices(const matrix4* parentObjectToWorld) const override;

    // Turns the view to face the point (with this frame's look-at offset).
    void SetLookAtPoint(const vector3& target);
    // Places the camera and its view at the eye, then faces the target.
    void SetLookAtPoint(const vector3& eye, const vector3& target);
    void AddSuperficialCameraOffset(const vector3& offset) { m_EyeShake += offset; }
    void AddSuperficialLookAtOffset(const vector3& offset) { m_LookAtShake += offset; }
    // Shakes this frame's view: (x, y, 0) in camera space, turned into world
    // space, moves the look-at point and, when moveCamera is not 0, the eye.
    void AddCameraShake(float x, float y, int moveCamera);

    // Before the level renders from the camera: the view matrix, its inverse
    // and the viewing direction.
    virtual void HandleLevelPreRender();
    // After: the offsets and the look-at flag start afresh.
    virtual void HandleLevelPostRender();
    virtual void ActorCrossedPortal(CActor*, CPortal*, CActor*) {}

    void  GetViewToWorldMatrix(matrix4& out) const { m_View.GetV2WMatrix(out); }
    float XFOVRadians() const;
    void  SetXFOVRadians(float radians) const;
    // Moves the field of view to degrees over time seconds through channel
    // 261; -1 degrees is the field of view at Begin, time 0 sets it at once.
    void  SetupXFOVChangeDegrees(float degrees, float time);
    float Roll() const { return m_CameraRoll; }
    void  SetRoll(float radians) { m_CameraRoll = radians; }

    vector3 m_LookAtPoint{0.0f, 0.0f, 0.0f};
    f32     m_BeginXFOV  = 0.0f;             // radians, taken by Begin
    f32     m_CameraRoll = 0.0f;             // radians about the viewing axis
    vector3 m_EyeShake{0.0f, 0.0f, 0.0f};    // the superficial camera offset
    vector3 m_LookAtShake{0.0f, 0.0f, 0.0f}; // the superficial look-at offset
    s32     m_LookAtSet        = 0;
    s32     m_portalRenderMode = 0; // 1 through a portal, 2 a mirror image
    vector3 m_portalReferencePoint{0.0f, 0.0f, 0.0f};
    vector3 m_ViewDirection{1.0f, 0.0f, 0.0f};
    matrix4 m_ViewMatrix;
    matrix4 m_InverseViewMatrix;
    // Mutable: the matrices' recomputation places it.
    mutable view m_View;
    s32          m_ViewIndex = -1; // ordered-render view; -1 while the camera has none

    void RecomputeStaleMatrices() const
    {
        if (m_DirtyFlags >= DIRTY_SCALE)
            RecomputeMatrices(m_pParent ? ParentObjectToWorldMatrix() : nullptr);
    }
};
