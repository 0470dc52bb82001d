// OBJ files from untrusted bytes, as datatool reads them for collision
// meshes, drawn meshes, paths and navigation: each reader refuses indices
// and numbers it cannot use, and a small accepted collision mesh builds its
// octree within the size limit.
#include "FuzzFolder.h"
#include "lib/CollWriter.h"
#include "lib/GeomWriter.h"
#include "lib/IffWriter.h"
#include "lib/PathNavWriter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    // Material libraries it names are looked for in an empty folder.
    const std::string& folder = FuzzFolder();
    const std::string  text(reinterpret_cast<const char*>(data), size);
    std::string        error, out;

    TOOLS_CollMesh coll;
    if (TOOLS_ParseObj(text, folder, coll, error) && coll.faces.size() <= 64)
    {
        TOOLS_CollOptions options;
        options.maxBytes = 1 << 16;
        std::vector<u8> file;
        TOOLS_WriteCollGeometry(coll, options, file, error);
    }
    TOOLS_DrawMesh draw;
    if (TOOLS_ParseDrawObj(text, folder, draw, error))
    {
        TOOLS_IffNode form;
        TOOLS_MeshForm(draw, form);
    }
    PATHNAV_WritePaths(text, 0.0f, out, error);
    PATHNAV_WritePaths(text, 2.0f, out, error);
    PATHNAV_WriteNav(text, out, error);
    return 0;
}
