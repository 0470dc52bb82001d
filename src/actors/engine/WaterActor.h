// A water surface: at set-up the actor's mesh is replaced by a generated
// water mesh whose grid follows the actor's shape, and actors touching it
// make ripples. The water itself does not collide.
#pragma once

#include "actors/Actor.h"

#include <new>

class CCollision;
class CMesh;

class CWaterActor : public CActor
{
public:
    CWaterActor();
    ~CWaterActor() override;

    static CActor* Make() { return new (std::nothrow) CWaterActor; }

    bool ParseProperty(CTextFileParser& parser) override;
    void Setup() override;
    // A ripple where the other actor touches the surface; never a collision.
    bool HandleCollisionFromActor(CActor& other, const CCollision& collision) override;
    // The grid cells along each side for the actor's x and z scale.
    void GridSize(int& columns, int& rows) const;

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    CMesh* m_pPreviousMesh = nullptr;
    float  m_V             = 0.0f; // "w_v", the water mesh's
    float  m_D             = 0.0f; // "w_d", the water mesh's
    float  m_Perturbation  = 0.0f; // "w_p"
    int    m_IR            = 0;    // "w_ir", the water mesh's
    int    m_Tessellation  = 0;    // "w_t"

    static const CProperty m_MemberProperties[];
};
