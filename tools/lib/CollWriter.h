// Writer of collision meshes: the COLL form of a geometry file (materials,
// vertices, bounds, faces, face list and octree nodes) from a triangle mesh,
// read from an OBJ file.
//
// OBJ statements read: "v X Y Z", "f A B C ..." (polygons are fanned; the
// "A/T/N" forms and negative indices are accepted), "usemtl NAME" (the
// material of the faces that follow; NAME must be a "Material" block of the
// materials text), "mtllib FILE" (the materials text: property text of
// "Material" blocks, relative to the OBJ's folder) and "flags N" (face
// flags 0 to 255 for the faces that follow). Other statements are skipped.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"

#include <string>
#include <vector>

struct TOOLS_IffNode;

struct TOOLS_CollMesh
{
    struct Face
    {
        u32 v[3];
        u32 word; // material number (1-based, 0 none) and face flags << 16
    };
    std::vector<vector3> vertices;
    std::vector<Face>    faces;
    std::string          materials; // MTRL text; empty for none
};

struct TOOLS_CollOptions
{
    int leafFaces = 8;            // a node with more faces is split...
    int maxDepth  = 10;           // ...unless it is this deep below the root (0 to 10)
                                  // or each of its eight children would hold them all
    u64 maxBytes = u64(16) << 20; // the nodes and face list; a larger tree is an error
};

bool TOOLS_ParseObj(const std::string& text, const std::string& baseDir, TOOLS_CollMesh& mesh, std::string& error);
// The COLL form; false when the mesh exceeds what the form can index or
// its octree would outgrow options.maxBytes.
bool TOOLS_BuildColl(const TOOLS_CollMesh& mesh, const TOOLS_CollOptions& options, TOOLS_IffNode& coll,
                     std::string& error);
// A geometry file holding only the COLL form.
bool TOOLS_WriteCollGeometry(const TOOLS_CollMesh& mesh, const TOOLS_CollOptions& options, std::vector<u8>& out,
                             std::string& error);
