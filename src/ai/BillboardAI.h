// A flat character that turns to face the level's camera about the vertical
// axis each time it is drawn.
#pragma once

#include "rules/CorvaneActor.h"

#include <new>

class CBillboardAI : public CCorvaneActor
{
public:
    ~CBillboardAI() override {}

    static CActor* Make() { return new (std::nothrow) CBillboardAI; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCorvaneActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // Faces the camera, then draws: an actor that is not drawn keeps its
    // last rotation.
    void Render() override;
};
