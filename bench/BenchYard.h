// The sample yard's walls and floor as a collision mesh, without their
// render materials (Yard.obj names Yard.mtl, which is no collision
// material text): only the shape counts for the benchmarks. Empty when the
// file can't be read or parsed (CORVANE_SOURCE_DIR names the source tree).
#pragma once

#include "lib/CollWriter.h"
#include "lib/ToolsCommon.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

inline TOOLS_CollMesh BENCH_YardShape()
{
    const char*       root = std::getenv("CORVANE_SOURCE_DIR");
    const std::string dir  = std::string(root ? root : ".") + "/sample/Data/Collision";
    std::vector<u8>   text;
    TOOLS_ReadFile(dir + "/Yard.obj", text);
    std::string shape;
    for (size_t at = 0; at < text.size();)
    {
        size_t end = at;
        while (end < text.size() && text[end] != '\n')
            end++;
        const std::string line(text.begin() + long(at), text.begin() + long(end));
        if (line.rfind("usemtl", 0) != 0 && line.rfind("mtllib", 0) != 0)
            shape += line + "\n";
        at = end + 1;
    }
    TOOLS_CollMesh mesh;
    std::string    error;
    if (!TOOLS_ParseObj(shape, dir, mesh, error))
        std::fprintf(stderr, "%s\n", error.c_str());
    return mesh;
}
