// The materials of a mesh file: chunks INFO, MNMS, MTRL, TXTR and LIVO of
// the current form, with their textures.
#include "animation/AnimTimer.h"
#include "base/Iff.h"
#include "base/x_printf.h"
#include "debug/DebugEventTimers.h"
#include "render/Material.h"
#include "render/MaterialManager.h"
#include "render/RenderManager.h"

#include <cstring>
#include <string>

namespace
{
// Each chunk is left again before the next search, and the search goes on only while the file
// still has a current node.
int CountChunks(Iff& file, const char* tag)
{
    int n = 0;
    for (bool more = file.seekFirstChunk(tag, 0); more;)
    {
        ++n;
        file.exitChunk();
        more = file.GetCurrentNode() >= 0 && file.seekNextChunk(tag, 0);
    }
    return n;
}

// Reads a u32 of the current chunk while room is left.
bool ReadChunkU32(Iff& file, int& left, u32& value)
{
    if (left < 4 || file.readMisc(value) != 4)
        return false;
    left -= 4;
    return true;
}

// The two flags separate a missing chunk from one that holds zero. An INFO with no textures means
// none are read, while no INFO at all means the TXTR chunks are read up to the table limit.
struct SHeader
{
    bool                     hasInfo      = false;
    u32                      textureCount = 0;
    int                      a = 0, b = 0, c = 0;
    bool                     hasNames = false;
    std::vector<std::string> names;
};

// INFO (texture count, C, B, not used, A) and MNMS, each checked against
// its chunk.
void ReadHeader(Iff& file, SHeader& h)
{
    if (file.seekFirstChunk("INFO", 0))
    {
        u32 v[5] = {};
        // A longer INFO is accepted too; only the first five values are read.
        if (file.chunkLength() >= int(sizeof v) && file.readMisc(v, int(sizeof v)) == int(sizeof v))
        {
            h.hasInfo      = true;
            h.textureCount = v[0];
            h.c            = int(v[1]);
            h.b            = int(v[2]);
            h.a            = int(v[4]);
        }
        else
            x_printf("WARNING: short INFO chunk in %s\n", file.GetName());
        file.exitChunk();
    }
    if (file.seekFirstChunk("MNMS", 0))
    {
        int left  = file.chunkLength();
        u32 count = 0;
        // Each name needs at least its 4-byte length, so 40 bytes left allow at most 10 names.
        // Dividing the room, and not multiplying the count, keeps a huge count from overflowing.
        if (ReadChunkU32(file, left, count) && count <= u32(left) / 4)
        {
            h.hasNames = true;
            for (u32 i = 0; i < count; ++i)
            {
                u32 n = 0;
                // A length beyond the rest of the chunk ends the list before anything is allocated
                // for it. The names read so far are kept, and their number becomes the material
                // count.
                if (!ReadChunkU32(file, left, n) || n > u32(left))
                {
                    x_printf("WARNING: bad material name %u in %s\n", i, file.GetName());
                    break;
                }
                std::string name(n, '\0');
                if (n)
                    file.readMisc(name.data(), int(n));
                left -= int(n);
                // Cuts the name at its first zero byte: eight bytes holding "wood" and four zeros
                // become a string of length 4. Without this the padding would remain part of the
                // string's size.
                name.resize(std::strlen(name.c_str()));
                h.names.push_back(name);
            }
        }
        else
            x_printf("WARNING: bad MNMS chunk in %s\n", file.GetName());
        file.exitChunk();
    }
}

// Reads the block and drops its content. The stored length is checked against the chunk first, so
// the buffer can't grow past it.
void SkipLivo(Iff& file)
{
    if (!file.seekFirstChunk("LIVO", 0))
        return;
    int left   = file.chunkLength();
    u32 length = 0;
    if (ReadChunkU32(file, left, length) && length <= u32(left))
    {
        std::vector<char> unused(length);
        if (length)
            file.readMisc(unused.data(), int(length));
    }
    file.exitChunk();
}
} // namespace

// Fills the table that materials index into. A texture that fails to load still adds its -1, or
// every later texture would move down one place and be picked by the wrong index.
void CMaterialManager::LoadTextureTable(Iff& file, const x_std::strings* names, CMeshResource* owner, int infoCount,
                                        std::vector<int>& table)
{
    if (names && !names->empty())
    {
        // Given names replace the TXTR chunks altogether and are used as they stand, while names
        // from the file first go through GetDataFileName.
        for (int i = 0; i < names->size() && i < MAX_TEXTURES; ++i)
            table.push_back(LoadTexture((*names)[i].c_str(), owner, CBaseTexture::KIND_IMAGE));
        return;
    }
    // A negative count means unknown and reads up to MAX_TEXTURES. With a count of 3 and five TXTR
    // chunks only the first three are read.
    int wanted = infoCount >= 0 ? infoCount : MAX_TEXTURES;
    if (wanted > MAX_TEXTURES)
        wanted = MAX_TEXTURES;
    for (bool more = wanted > 0 && file.seekFirstChunk("TXTR", 0); more;)
    {
        const int   length = file.chunkLength();
        std::string name(size_t(length > 0 ? length : 0), '\0');
        if (length > 0)
            file.readMisc(name.data(), length);
        name.resize(std::strlen(name.c_str()));
        file.exitChunk();
        char path[DATA_PATH_SIZE];
        GetDataFileName(name.c_str(), path);
        table.push_back(LoadTexture(path, owner, CBaseTexture::KIND_IMAGE));
        more = int(table.size()) < wanted && file.GetCurrentNode() >= 0 && file.seekNextChunk("TXTR", 0);
    }
}

void CMaterialManager::Load(Iff& file, CMaterialList& list, const x_std::strings* textureNames, CMeshResource* owner,
                            mesh_type type, std::vector<CAnimTimer*>* timers)
{
    SHeader h;
    ReadHeader(file, h);
    // With a MNMS chunk the names decide the count, even when a bad entry cut them short. Without
    // one the MTRL chunks are counted.
    const int count = h.hasNames ? int(h.names.size()) : CountChunks(file, "MTRL");
    if (count <= 0)
        return;
    // The list may already hold entries of other files, so everything below works from this
    // offset.
    const size_t start = list.m_Entries.size();
    list.Reserve(int(start) + count);
    for (int i = 0; i < count; ++i)
    {
        int slot = CreateNewMaterial();
        if (slot < 0)
        {
            x_printf("CMaterialManager::Load - out of material slots while loading %s.  Using default material.\n",
                     file.GetName());
            slot = m_DefaultMaterial;
        }
        // An unnamed entry lists as "noname"; its material keeps an empty name.
        const char* name = h.hasNames ? h.names[size_t(i)].c_str() : "";
        // The default material is shared by all fallbacks, so it must not take the name of one
        // entry.
        if (CBaseMaterial* m = GetMaterial(slot); m && slot != m_DefaultMaterial)
            m->m_Name = name;
        list.AddMaterial(name, slot);
    }

    std::vector<int> table;
    LoadTextureTable(file, textureNames, owner, h.hasInfo ? int(h.textureCount) : -1, table);
    SkipLivo(file);
    // Runs once per file, on the first entry's material, before the individual loads.
    if (CBaseMaterial* first = GetMaterial(list.m_Entries[start].m_Material))
        first->PreLoad(file, h.a, h.b, h.c);

    // Entries are counted from where this file's entries start.
    for (int i = 0; i < count; ++i)
    {
        CMaterialList::CEntry& entry = list.m_Entries[start + size_t(i)];
        CBaseMaterial*         m     = GetMaterial(entry.m_Material);
        if (!m || entry.m_Material == m_DefaultMaterial)
            continue;
        const bool water = std::strstr(m->m_Name.c_str(), "_diswater") != nullptr;
        // Set just for the Load of this one material and cleared right after it, so the next
        // material doesn't see it.
        if (water)
            m_StaticDistortionWaterId = GetStaticDistortionWaterSUID();
        m->Load(file, i, int(table.size()), table.data(), type);
        if (water)
            if (CBaseTextureStage* s = m->GetStage(1))
                s->m_SettingC = s->m_SettingD = 1;
        m_StaticDistortionWaterId = 0;
        const int own             = entry.m_Material;
        // Has to follow Load, since equality is judged on loaded contents. If an equal material is
        // found, m has been deleted, which is why the code below looks the material up again.
        entry.m_Material          = ShareMaterial(own);
        // Only a material that kept its own slot gets a group here; the slot of a shared one was
        // dropped along with its material.
        if (entry.m_Material == own && g_pRenderManager)
            g_pRenderManager->AddGroup(own);
        if (const CBaseMaterial* kept = GetMaterial(entry.m_Material))
            if (kept->m_Flags & CBaseMaterial::FLAG_ANIMATED)
                entry.m_Flags |= CMaterialList::ENTRY_ANIMATED;
    }

    if (!timers)
        return;
    // Pushes one element for each new entry, null where nothing is animated, so the timers stay in
    // step with the entries.
    for (size_t i = start; i < list.m_Entries.size(); ++i)
    {
        const CBaseMaterial* m     = GetMaterial(list.m_Entries[i].m_Material);
        CAnimTimer*          timer = nullptr;
        if (m && (m->m_Flags & CBaseMaterial::FLAG_ANIMATED))
            for (int s = 0; s < m->GetNTextureStages() && !timer; ++s)
            {
                const CBaseTexture* t = GetTexture(m->GetTextureIndex(s));
                // The first stage whose texture has at least two frames and a timer decides. The
                // entry gets its own copy of that timer, and the manager keeps no pointer to it.
                if (t && t->GetFrameCount() >= 2 && t->GetTimer())
                    timer = new CAnimTimer(*t->GetTimer());
            }
        timers->push_back(timer);
    }
}

void CMaterialManager::Load(Iff& file, int** slots, int* count, const x_std::strings* textureNames,
                            CMeshResource* owner, mesh_type type)
{
    // This form reads neither INFO nor MNMS: the count comes from the MTRL chunks alone, and the
    // texture table is read without a known size.
    const int n = CountChunks(file, "MTRL");
    // Cleared before the early return, so a file without materials leaves null and 0 behind.
    if (slots)
        *slots = nullptr;
    if (count)
        *count = 0;
    if (n <= 0 || !slots || !count)
        return;
    DebugEventTimers::MaterialLoadTimer.Start();
    // Handed to the caller at the end, who has to free it with delete[].
    int* out = new int[size_t(n)];
    for (int i = 0; i < n; ++i)
    {
        out[i] = CreateNewMaterial();
        if (out[i] < 0)
        {
            x_printf("CMaterialManager::Load - out of material slots while loading %s.  Using default material.\n",
                     file.GetName());
            out[i] = m_DefaultMaterial;
        }
    }
    std::vector<int> table;
    LoadTextureTable(file, textureNames, owner, -1, table);
    SkipLivo(file);
    for (int i = 0; i < n; ++i)
    {
        CBaseMaterial* m = GetMaterial(out[i]);
        // A slot that fell back on the default material is passed over, or this file's data would
        // be loaded into the material everyone else falls back on.
        if (!m || out[i] == m_DefaultMaterial)
            continue;
        m->Load(file, i, int(table.size()), table.data(), type);
        // Such a material draws from a texture made at run time, so stage 0 is pointed at a new
        // render target after Load. With the texture table full the index is -1.
        if (m->m_Flags & CBaseMaterial::FLAG_RENDER_TARGET)
            m->SetTextureIndex(0, AllocRenderTargetTexture());
    }
    // No sharing here: every slot, the default one too, gets its group.
    if (g_pRenderManager)
        for (int i = 0; i < n; ++i)
            g_pRenderManager->AddGroup(out[i]);
    DebugEventTimers::MaterialLoadTimer.TrueEnd();
    *slots = out;
    *count = n;
}
