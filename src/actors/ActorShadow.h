// A cheap shadow under an actor: a flat textured quad, or a small shadow mesh
// tilted to the ground, placed where the ground is below the actor and
// sized by the actor's height above it. The game supplies what is drawn.
#pragma once

#include "actors/ActorBehaviour.h"
#include "base/x_math.h"

#include <vector>

class CGeometry;

class CActorShadow : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    // What an alternative shadow would hold; no code fills the list.
    struct ALTERNATIVESHADOW
    {
        CGeometry* m_pGeometry = nullptr;
    };

    CActorShadow() : CActorBehaviour(KIND_RENDERED, m_Id, 0) {}

    static CActorShadow* AddShadow(CActor& actor);
    static CActorShadow* FindShadow(const CActor& actor);
    // distance: from the camera to the actor.
    void Render(CActor& actor, CCamera& camera, float distance) const override;
    void RenderShadow(CActor& actor, CCamera& camera, float distance) const;

    float      m_Size            = 0.0f; // along world z before scaling; 0 or less: no shadow
    float      m_Width           = 0.0f; // along world x; 0 or less: the size
    float      m_FarScale        = 0.0f; // size factor with the ground at the maximum drop
    float      m_MaxDrop         = 0.0f; // how far below the actor the ground is looked for
    float      m_HeightOffset    = 0.0f; // raised above the ground by this (and a little more)
    CGeometry* m_pShadowGeometry = nullptr;

    static CGeometry*                     m_GlobalAlternativeShadow;
    static std::vector<ALTERNATIVESHADOW> m_AlternativeShadowList;
};

void DrawShadowAsMaterial(int material, const vector3& point, float width, float length);
void DrawShadowAsMesh(const CActor& actor, CGeometry* geometry, const vector3& point, vector3* normal, float width,
                      float length);
