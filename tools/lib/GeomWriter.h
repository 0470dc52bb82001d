// Writer of geometry files: drawn meshes from OBJ files, the collision mesh
// of their faces, and named splitting planes from a plane list.
//
// File: FORM "FILE" { FORM "MMSH" { "INFO": mesh count }, one FORM "MESH"
// per OBJ, FORM "COLL" (lib/CollWriter.h) with --coll, FORM "SPLN" with a
// plane list }.
//
// FORM "MESH" of a static mesh: the version 4.0 layout with its packets
// for the transform microcode (lib/StaticGeomWriter.h); OBJ groups are its
// subspaces.
//
// OBJ statements read (one a line, '#' starts a comment):
//   v X Y Z [R G B [A]]   a position with an optional colour (0 to 1, white by default)
//   vt U V                a texture coordinate (OBJ's: V = 0 at the bottom)
//   vn X Y Z              a normal
//   f A B C ...           a polygon (fanned) of "v", "v/t", "v/t/n" or "v//n"
//                         corners; negative indices count from the end
//   mtllib FILE           the material library (lib/MaterialWriter.h), relative
//                         to the OBJ's folder
//   usemtl NAME           the material of the faces that follow (required)
//   g NAME | o NAME       the subspace of the faces that follow: each new name
//                         takes the next id from 0 (faces before any get 0)
//   surfaces FILE         "Material" property blocks for the collision mesh:
//                         a face collides as the block named like its material
// Other statements are skipped.
//
// Skinned meshes (datatool geom --rig): with a rig every mesh is written as
// the skinned form of lib/DynamicGeomWriter.h, its bones in FORM "SKEL" {
// "TYPE" "SKEL", "VERS" (u32 1), "DATE" (empty), "HDR\0" (u32 bone count B),
// "BONE" (B records of 52 bytes: u32 id (the bone's index), f32 t x y z, f32
// offset x y z, f32 q x y z w, s16 parent (-1 for the root), u16 0, 0xFFFF,
// 0xFFFF) }.
//
// Rig (one statement a line, '#' starts a comment), bones in order, parents
// first, exactly one root:
//   bone NAME PARENT X Y Z [QX QY QZ QW]
// PARENT is an earlier bone's name or "-" for the root; X Y Z is the bone's
// bind position in model space and the quaternion its bind rotation (the
// identity by default). A bone record's t is the negated position and q the
// rotation's conjugate, so that T(t)R(q) is the inverse of the bind matrix;
// its offset is its position less its parent's, in the parent's bind frame.
// The mesh's vertices are bound to the bone named by their OBJ group ("g"
// or "o") unless a weight list weighs them; a vertex used by faces of two
// groups is split.
//
// Morph list (one statement a line, '#' starts a comment):
//   target NAME           a new morph target
//   d N DX DY DZ          OBJ position N (1-based, as the OBJ's "v" lines)
//                         moves by (DX, DY, DZ) at full weight
//
// Plane list (one statement a line, '#' starts a comment):
//   plane NAME NX NY NZ D [first I ...] [second I ...]
// a plane of that name and equation (a point p is in front when N.p - D >= 0)
// with its two subspace lists. FORM "SPLN": "INFO" (0, plane count), then one
// "PLAN" per plane: s32 name length with its zero, the name and its zero,
// f32 NX NY NZ D, s32 first count M, s32 second count K, M then K s32 words.
#pragma once

#include "base/x_types.h"
#include "lib/CollWriter.h"
#include "lib/HairWriter.h"
#include "lib/IffWriter.h"
#include "lib/MaterialWriter.h"
#include "lib/StaticGeomWriter.h"

#include <string>
#include <vector>

struct TOOLS_DrawVertex
{
    float p[3]  = {0, 0, 0};
    float n[3]  = {0, 0, 0};
    float uv[2] = {0, 0};
    u8    c[4]  = {255, 255, 255, 255};
};

struct TOOLS_DrawGroup
{
    s32              material = 0;
    s32              subspace = 0;
    std::vector<u32> indices; // three per triangle
};

struct TOOLS_DrawMesh
{
    std::vector<TOOLS_DrawVertex> vertices;
    std::vector<u32>              positionOf; // per vertex, its OBJ position (0-based)
    std::vector<TOOLS_DrawGroup>  groups;
    TOOLS_MaterialLibrary         materials;
    std::vector<std::string>      subspaces; // names by id
    TOOLS_CollMesh                collision; // the same faces, for --coll
};

struct TOOLS_Plane
{
    std::string      name;
    float            normal[3] = {0, 0, 0};
    float            distance  = 0.0f;
    std::vector<s32> first, second;
};

bool TOOLS_ParseDrawObj(const std::string& text, const std::string& baseDir, TOOLS_DrawMesh& mesh, std::string& error);
// FORM "MESH" of one mesh.
void TOOLS_MeshForm(const TOOLS_DrawMesh& mesh, TOOLS_IffNode& form);
bool TOOLS_ParsePlaneList(const std::string& text, std::vector<TOOLS_Plane>& planes, std::string& error);
void TOOLS_PlanesForm(const std::vector<TOOLS_Plane>& planes, TOOLS_IffNode& form);

struct TOOLS_RigBone
{
    std::string name;
    s32         parent      = -1;
    float       position[3] = {0, 0, 0};
    float       rotation[4] = {0, 0, 0, 1};
};

struct TOOLS_MorphTarget
{
    std::string name;
    struct Delta
    {
        u32   position = 0; // OBJ position, 0-based
        float d[3]     = {0, 0, 0};
    };
    std::vector<Delta> deltas;
};

struct TOOLS_VertexWeights
{
    u32   position  = 0; // OBJ position, 0-based
    int   count     = 0;
    s32   bone[3]   = {0, 0, 0};
    float weight[3] = {0, 0, 0};
};

struct TOOLS_Rig
{
    std::vector<TOOLS_RigBone>       bones;
    std::vector<TOOLS_MorphTarget>   targets;
    std::vector<TOOLS_VertexWeights> weights; // lib/DynamicGeomWriter.h
    std::vector<float>               lods;    // LOD switch values
    TOOLS_HairSource                 hair;    // lib/HairWriter.h
};

bool TOOLS_ParseRig(const std::string& text, TOOLS_Rig& rig, std::string& error);
bool TOOLS_ParseMorphList(const std::string& text, std::vector<TOOLS_MorphTarget>& targets, std::string& error);
// FORM "SKEL" of a rig's bones.
void TOOLS_SkeletonForm(const TOOLS_Rig& rig, TOOLS_IffNode& form);

struct TOOLS_GeomSources
{
    std::vector<TOOLS_DrawMesh> meshes;
    bool                        collision = false; // a COLL form of every mesh's faces
    TOOLS_CollOptions           collOptions;       // its octree's splitting
    bool                        hasPlanes = false;
    std::vector<TOOLS_Plane>    planes;
    bool                        hasRig = false; // every mesh skinned to the rig
    TOOLS_Rig                   rig;
    TOOLS_StaticOptions         staticOptions; // static meshes: --world, --pack
};
// The whole geometry file; false when the collision mesh cannot be built.
bool TOOLS_WriteGeometry(const TOOLS_GeomSources& sources, std::vector<u8>& out, std::string& error);

// A geometry file from a recipe (the sample disc's NAME.geom.txt), one
// statement a line, files relative to the recipe's folder: "obj FILE" (one
// mesh each, in order), "mtllib FILE" (the material library of the OBJs that
// follow, in place of their own: a face keeps its material's name),
// "planes FILE", "coll [leaf N]" (a node of more than N faces, 8 by default,
// is split), "rig FILE", "morphs FILE", "weights FILE", "hair FILE" and
// "lods D0 D1 ..." (skinned meshes), "pack zip|fuha|lzw" (static meshes'
// packets compressed).
bool TOOLS_GeometryFromRecipe(const std::string& path, std::vector<u8>& out, std::string& error);
