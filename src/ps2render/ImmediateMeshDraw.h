// The console meshes' drawing of triangle groups through the engine's
// immediate mode: each group with its effective material, lit by the three
// lights the light manager answers for the mesh's sphere and the ambient
// colour, translucent groups handed to the alpha manager, faded groups
// blended by their corners' alpha. The static and the skinned mesh share it.
// Stand-in until the console meshes' prebuilt packet drawing: triangles drawn one group at a time in immediate mode.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"
#include "render/AlphaManager.h"
#include "render/LightManager.h"

#include <vector>

class CAnimTimer;
class CMaterialList;
class CMesh;

// One triangle list of one material, drawn while its render count is not
// negative; its corners (three a triangle) run from m_First.
struct CImmediateGroup
{
    s32 m_Material       = 0;  // local index into the material list
    s32 m_GlobalMaterial = -1; // that entry's material slot
    s32 m_Subspace       = 0;  // the static mesh's subspaces
    s32 m_RenderCount    = 0;
    s32 m_First          = 0;
    s32 m_Triangles      = 0;
};

// The corner arrays a draw reads, three corners a triangle.
struct CImmediateCorners
{
    const vector3* m_Positions = nullptr;
    const vector3* m_Normals   = nullptr;
    const vector2* m_UVs       = nullptr;
    const color*   m_Colours   = nullptr;
};

// The material a group of global material GLOBAL is drawn with: a
// substitution, else the forced material, else the selected texture set's,
// else its own.
int ImmediateEffectiveMaterial(const CMesh& mesh, int global);
// Kinds 1 and 2 are sorted by the alpha manager, never drawn ahead as opaque.
bool ImmediateIsTranslucent(int material);
// The colours of COUNT corners with NORMALS (carried to the world by
// NORMAL_MATRIX) and COLOURS, lit by the record's three lights (in the world)
// and the ambient colour, the light held to LIMIT (prelit 128 with limit 2
// gives the console's range).
void ImmediateLightColours(const LightParameters& lights, const vector3* normals, const color* colours, size_t count,
                           const matrix4& normalMatrix, color* out, float limit = 1.0f);

// Per instance: the lights kept from draw to draw and the alpha containers
// of this frame's draws.
class CImmediateMeshDrawer
{
public:
    // Draws GROUPS of MESH at WORLD; the sphere (model space) asks the
    // lights. MATERIALS is the resource's list (fades by its scales).
    void Draw(const CMesh& mesh, const matrix4& world, const CMaterialList& materials,
              const std::vector<CImmediateGroup>& groups, const CImmediateCorners& corners, const vector3& sphereCentre,
              float sphereRadius);

    // Kept from draw to draw: the light manager serves a mesh that did not
    // move from it.
    LightParameters m_LightParams;

private:
    bool QueryLights(const vector3& c, float r);
    void LightCorners(const CImmediateCorners& corners, size_t first, size_t count, const matrix4& normals,
                      color* out) const;
    AlphaTriContainer* AlphaBuffer(size_t count);

    u32                                         m_LightsSeen = 0; // what the lights looked like at the last query
    std::vector<color>                          m_Lit;
    std::vector<color>                          m_Faded;
    std::vector<std::vector<AlphaTriContainer>> m_AlphaDraws;
    size_t                                      m_AlphaDraw = 0;
};
