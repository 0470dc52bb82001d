// A camera actor. Views, behaviours and blending come with the camera code;
// so far a camera keeps its ordered-render view and the field-of-view change
// asked of it.
#pragma once

#include "actors/Actor.h"
#include "engine/gfx/view.h"

#include <new>

class CCamera : public CActor
{
public:
    static CActor* Make() { return new (std::nothrow) CCamera; }

    // Changes the horizontal field of view to degrees over time seconds; a
    // time of 0 or less changes it at once.
    void SetupXFOVChangeDegrees(float degrees, float time)
    {
        m_DesiredXFOVDegrees = degrees;
        m_XFOVChangeTime     = time;
        if (time <= 0.0f)
            m_XFOVDegrees = degrees;
    }

    s32 m_ViewIndex          = -1; // ordered-render view; -1 while the camera has none
    f32 m_XFOVDegrees        = 75.0f;
    f32 m_DesiredXFOVDegrees = 75.0f;
    f32 m_XFOVChangeTime     = 0.0f;

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // Shakes this frame's view: the offset (x, y, 0) in camera space, turned
    // into world space, moves the look-at point and, when moveCamera is not
    // 0, the eye too. The camera code applies the sums when it builds its
    // view and starts the next frame from zero.
    void AddCameraShake(float x, float y, int moveCamera)
    {
        const vector3 offset = UnscaledWorldDirection(vector3(x, y, 0.0f));
        m_LookAtShake += offset;
        if (moveCamera)
            m_EyeShake += offset;
    }

    // Turns the view to face the point (with this frame's look-at shake).
    void SetLookAtPoint(const vector3& target)
    {
        m_LookAtSet   = 1;
        m_LookAtPoint = target;
        m_View.HorizLookAt(view::WORLD, target + m_LookAtShake);
    }
    // Places the camera and its view at the eye, then faces the target.
    void SetLookAtPoint(const vector3& eye, const vector3& target)
    {
        SetPosition(eye);
        m_View.SetPosition(view::WORLD, eye + m_EyeShake);
        SetLookAtPoint(target);
    }

    view    m_View;
    vector3 m_LookAtPoint{0.0f, 0.0f, 0.0f};
    s32     m_LookAtSet = 0;
    vector3 m_LookAtShake{0.0f, 0.0f, 0.0f};
    vector3 m_EyeShake{0.0f, 0.0f, 0.0f};
};
