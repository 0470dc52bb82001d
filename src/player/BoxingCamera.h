// The camera of the boxing matches: fingered an actor, it takes over the
// level's view and follows that actor from a fixed offset in the actor's own
// frame; a hey to itself hands the view back to the other cameras.
#pragma once

#include "base/safe_ptr.h"
#include "player/CorvaneCamera.h"

#include <new>

struct CProperty;

class CBoxingCamera : public CCorvaneCamera
{
public:
    static CActor* Make() { return new (std::nothrow) CBoxingCamera; }

    CBoxingCamera();
    ~CBoxingCamera() override {}

    void Update(float dt) override;
    void HandleFingeredActor(CActor* actor) override;
    void HandleHey(CActor& sender, CActor* other, const char* text, float value) override;
    bool ParseProperty(CTextFileParser& parser) override;

    vector3          m_Offset{0.0f, 0.0f, 0.0f}; // right, up, back of the subject
    safe_ptr<CActor> m_Subject;
    vector3          m_LookAt{0.0f, 0.0f, 0.0f};

    static const CProperty m_Properties[];

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCorvaneCamera::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
