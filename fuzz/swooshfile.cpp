// Reads arbitrary bytes as the swoosh file: every definition comes out with
// its texts terminated and a vertex count its shape has.
#include "data/TextFile.h"
#include "particles/Swoosh.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char> bytes(data, data + size);
    CTextFile         file;
    file.LoadTextFile(bytes.data(), (int)bytes.size());
    CSwooshManager swooshes;
    swooshes.LoadSwooshDefinitions(file);
    for (const CSwooshDefinition* d : swooshes.m_Definitions)
    {
        if (std::strlen(d->m_Name) >= sizeof(d->m_Name) || std::strlen(d->m_TextureName) >= sizeof(d->m_TextureName))
            std::abort();
        if (d->m_Shape == 0 && (d->m_VertexCount < 3 || d->m_VertexCount > 8))
            std::abort();
        if (d->m_Shape == 1 && (d->m_VertexCount < 2 || d->m_VertexCount > 8 || d->m_VertexCount % 2))
            std::abort();
    }
    return 0;
}
