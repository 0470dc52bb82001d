/*
 * Keeps materials and textures in two fixed tables addressed by slot index. An image load takes or
 * finds a texture slot, fills a new material around it, and may then swap that material for an
 * equal one already held. Textures go as soon as their count runs out, while released materials
 * are stamped with a page flip and deleted later by the flush that Update runs. Slots never move,
 * so a freed one leaves a hole for reuse and only the empty tail of a table is trimmed.
 * FinishInitialization has to run before other loads, because failed loads fall back on the
 * default material it sets up.
 */
#include "render/MaterialManager.h"

#include "base/Iff.h"
#include "base/x_bitmap.h"
#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "debug/DebugEventTimers.h"
#include "engine/PS2_Engine.h"
#include "render/Material.h"
#include "render/MaterialProfiler.h"
#include "render/RenderGameServices.h"
#include "render/RenderManager.h"

#include <cstring>
#include <string>

CMaterialManager* g_pMaterialManager = nullptr;

const char* const CMaterialManager::m_defaultMaterialFilename = "$/Data/Textures/DefaultMaterialManagerTexture.bmp";
// The order matters: entry i is loaded into m_ColorMaterial[i], which is what GetColorMaterial(i)
// returns. The list must hold COLOR_MATERIALS names, since a shorter one would leave null names at
// its end.
const char* const CMaterialManager::m_colorMaterialName[COLOR_MATERIALS] = {
    "$/Data/Textures/StrippingTest/Red.bmp",       "$/Data/Textures/StrippingTest/Green.bmp",
    "$/Data/Textures/StrippingTest/Blue.bmp",      "$/Data/Textures/StrippingTest/Orange.bmp",
    "$/Data/Textures/StrippingTest/Violet.bmp",    "$/Data/Textures/StrippingTest/White.bmp",
    "$/Data/Textures/StrippingTest/Gray.bmp",      "$/Data/Textures/StrippingTest/Purple.bmp",
    "$/Data/Textures/StrippingTest/Brown.bmp",     "$/Data/Textures/StrippingTest/Cyan.bmp",
    "$/Data/Textures/StrippingTest/Turquoise.bmp", "$/Data/Textures/StrippingTest/Yellow.bmp",
    "$/Data/Textures/StrippingTest/Pink.bmp",
};

namespace
{
const char* const STARS = "**********************************************************\n";

void TextureBlock(const char* headline, const char* name, bool full)
{
    x_printf("\n\n%s", STARS);
    x_printf("%s", headline);
    x_printf("      failed to load texture %s\n", name);
    if (full)
        x_printf("      **texture list is full**\n");
    x_printf("      inserting a default texture in it's place\n");
    x_printf("%s\n", STARS);
}

bool FileKnown(const std::string& file)
{
    // Either service may be null, and is then skipped. With neither installed no file counts as
    // known.
    return (g_pEngineResourceManager && g_pEngineResourceManager->TextureExists(file.c_str())) ||
           (_STDIO_FileExists && _STDIO_FileExists(file.c_str()));
}

bool EndsWith(const char* s, const char* tail)
{
    const size_t n = std::strlen(s), m = std::strlen(tail);
    // The length test comes first, as s + n - m would point before the string when the tail is the
    // longer one.
    return n >= m && std::strcmp(s + n - m, tail) == 0;
}
} // namespace

CMaterialManager::CMaterialManager()
{
    // The header gives this array no initial value. With -1 in it, GetColorMaterial yields an
    // invalid slot until FinishInitialization has run, and GetMaterial turns that into null.
    for (int& c : m_ColorMaterial)
        c = -1;
    for (vector3& p : m_CameraPositions)
        p = vector3(0, 0, 0);
}

// The last user gone, the shader goes and the list loses its empty tail.
void CMaterialManager::ReleaseShader(std::vector<CBaseShader*>& list, int id)
{
    if (id < 0 || id >= int(list.size()) || !list[size_t(id)])
        return;
    CBaseShader*& shader = list[size_t(id)];
    if (--shader->m_ReferenceCount >= 1)
        return;
    delete shader;
    shader = nullptr;
    // Ids are indices into the list, so a hole in the middle has to stay. With four shaders and id
    // 2 already gone, releasing id 3 shrinks the list to two, while releasing id 1 first would
    // only leave a hole.
    while (!list.empty() && !list.back())
        list.pop_back();
}

CMaterialManager::~CMaterialManager()
{
    // Whatever is still listed is deleted without regard to its reference count.
    for (std::vector<CBaseShader*>* list : {&m_Shaders, &m_CasterShaders, &m_ShadowedShaders})
        for (CBaseShader*& shader : *list)
        {
            delete shader;
            shader = nullptr;
        }
    // Materials drop their stages first: their textures go with the table
    // below, whatever manager is installed.
    for (CBaseMaterial*& m : m_Materials)
    {
        if (m)
            m->SetNTextureStages(0);
        delete m;
        m = nullptr;
    }
    for (CBaseTexture*& t : m_Textures)
    {
        delete t;
        t = nullptr;
    }
}

void CMaterialManager::PreDelete()
{
    // The slots are emptied too, so nothing is deleted twice.
    for (int i = 0; i < m_MaterialsInUse; ++i)
    {
        delete m_Materials[i];
        m_Materials[i] = nullptr;
    }
}

int CMaterialManager::AllocRenderTargetTexture()
{
    // The call without a name never matches an existing texture. The slot found is still empty, so
    // it is filled at once; until then another search would return the same one.
    const int slot = FindTextureSlot();
    if (slot >= 0)
        m_Textures[slot] = new CRenderTargetTexture;
    return slot;
}

void CMaterialManager::FinishInitialization()
{
    CMaterialProfiler::SetMaterialGroupType(CMaterialProfiler::GROUP_COLOR);
    // This comes before the colors, since a color image that can't be loaded gets
    // m_DefaultMaterial as its slot.
    SetupDefaultMaterial();
    char path[DATA_PATH_SIZE];
    for (int i = 0; i < COLOR_MATERIALS; ++i)
    {
        GetDataFileName(m_colorMaterialName[i], path);
        // The nullptr in second place selects the overload without a shader id. Sharing is off, so
        // each color that loads has a material of its own.
        m_ColorMaterial[i] = LoadImageFile(path, nullptr, nullptr, 0, -1);
    }
    CMaterialProfiler::ResetMaterialGroupType();
}

void CMaterialManager::SetupDefaultMaterial()
{
    char path[DATA_PATH_SIZE];
    GetDataFileName(m_defaultMaterialFilename, path);
    // On the first call m_DefaultMaterial is still -1, so a failed load returns -1 and the default
    // texture becomes -1 as well.
    m_DefaultMaterial      = LoadImageFile(path, nullptr, nullptr, 0, -1);
    const CBaseMaterial* m = GetMaterial(m_DefaultMaterial);
    m_DefaultTexture       = m ? m->GetTextureIndex(0) : -1;
}

void CMaterialManager::Update() { FlushKilledMaterials(0); }

// Walks up from the lowest waiting slot and kills what is due. A material released at flip 100
// carries 101, so with no extra delay it goes at flip 102, the first count above 101. An extra
// delay brings that forward: with 2 it already goes at flip 100, as 101 is below 102.
void CMaterialManager::FlushKilledMaterials(int extraDelay)
{
    if (m_LowestWaiting < 0)
        return;
    const int now   = ENG_GetPageFlipCount();
    const int start = m_LowestWaiting;
    // Cleared before the walk and learned anew from the first material that still has to wait.
    // With none left it stays -1, and later calls return at once.
    m_LowestWaiting = -1;
    for (int i = start; i < m_MaterialsInUse; ++i)
    {
        const CBaseMaterial* m = m_Materials[i];
        // A kill flip of -1 marks a material that isn't waiting, either because it was never
        // released or because ShareMaterial took it back into use.
        if (!m || m->m_KillPageFlip == -1)
            continue;
        if (m->m_KillPageFlip < now + extraDelay)
            KillMaterial(i);
        else if (m_LowestWaiting < 0)
            m_LowestWaiting = i;
    }
}

// Gives back one reference and, at the last, only stamps the material; the deletion is left to
// FlushKilledMaterials. The default material is exempt, so callers may release a slot they got as
// a fallback like any other.
void CMaterialManager::DeleteMaterial(int slot)
{
    CBaseMaterial* m = GetMaterial(slot);
    if (!m || slot == m_DefaultMaterial)
        return;
    if (--m->m_RefCount < 1)
    {
        m->m_KillPageFlip = ENG_GetPageFlipCount() + 1;
        // The flush starts its walk at this slot, so it must never lie above a waiting one.
        if (m_LowestWaiting < 0 || slot < m_LowestWaiting)
            m_LowestWaiting = slot;
    }
}

// Deletes at once, whatever the reference count or kill flip says. Callers must know that the slot
// is no longer used.
void CMaterialManager::KillMaterial(int slot)
{
    CBaseMaterial* m = GetMaterial(slot);
    if (!m)
        return;
    if (g_pRenderManager)
        g_pRenderManager->RemoveGroup(slot);
    // Emptied before the delete, so a lookup of this slot during destruction gives null and not a
    // half-destroyed material.
    m_Materials[slot] = nullptr;
    delete m;
    // Only the tail is trimmed. With slots 0 to 4 in use and 3 already empty, killing 4 brings the
    // count down to 3.
    while (m_MaterialsInUse > 0 && !m_Materials[m_MaterialsInUse - 1])
        --m_MaterialsInUse;
}

// Only the ids are copied; the reference counts of the shaders are not changed here.
void CMaterialManager::CopyShaderInfo(CBaseMaterial* source, CBaseMaterial* target)
{
    if (!source || !target)
        return;
    target->m_ShaderId         = source->m_ShaderId;
    target->m_ShadowedShaderId = source->m_ShadowedShaderId;
    target->m_CasterShaderId   = source->m_CasterShaderId;
    if (g_pRenderManager)
        g_pRenderManager->AddGroup(target->m_SlotIndex);
}

void CMaterialManager::ResetShaderInfo(CBaseMaterial* material)
{
    if (!material)
        return;
    if (g_pRenderManager)
        g_pRenderManager->RemoveGroup(material->m_SlotIndex);
    // The value -1 stands for no shader, and ReleaseShader ignores it.
    material->m_ShaderId = material->m_ShadowedShaderId = material->m_CasterShaderId = -1;
}

// The slot is counted but stays null until PutMaterial fills it. A second call before that would
// find the same empty slot, so the two calls belong together.
int CMaterialManager::TakeMaterialSlot()
{
    int slot = 0;
    while (slot < m_MaterialsInUse && m_Materials[slot])
        ++slot;
    // The search gets this far only when the table is full and has no hole.
    if (slot >= MAX_MATERIALS)
        return -1;
    if (slot == m_MaterialsInUse)
        ++m_MaterialsInUse;
    return slot;
}

// Overwrites the slot without deleting what it held, and ignores an index outside the table, such
// as the -1 of a failed TakeMaterialSlot.
void CMaterialManager::PutMaterial(int slot, CBaseMaterial* material)
{
    if (slot >= 0 && slot < MAX_MATERIALS)
        m_Materials[slot] = material;
}

// Looks for the first other material that compares equal. On a match the given slot is killed on
// the spot, so callers must go on with the returned slot and drop pointers to the old material.
int CMaterialManager::ShareMaterial(int slot)
{
    const CBaseMaterial* m = GetMaterial(slot);
    if (!m || slot == m_DefaultMaterial)
        return slot;
    for (int i = 0; i < m_MaterialsInUse; ++i)
    {
        CBaseMaterial* other = m_Materials[i];
        if (i == slot || !other || !(*other == *m))
            continue;
        ++other->m_RefCount;
        // The match may have been released and be waiting for its flip; clearing the stamp keeps
        // the next flush from deleting it under its new user.
        other->m_KillPageFlip = -1;
        KillMaterial(slot);
        return i;
    }
    return slot;
}

// LoadTexture doesn't call this for its callers, so whoever stores the index takes the reference.
// An index of -1 is ignored.
void CMaterialManager::ReferenceTexture(int texture)
{
    if (CBaseTexture* t = GetTexture(texture))
        t->AddReference();
}

void CMaterialManager::DeleteTexture(int texture)
{
    CBaseTexture* t = GetTexture(texture);
    if (t && t->ReleaseReference() <= 0)
        KillTexture(texture);
}

// Deletes the texture whatever its count. The slot is emptied first, and FreeTextureSlot then
// trims the tail of the table.
void CMaterialManager::KillTexture(int texture)
{
    CBaseTexture* t = GetTexture(texture);
    if (!t)
        return;
    m_Textures[texture] = nullptr;
    delete t;
    FreeTextureSlot(texture);
}

void CMaterialManager::FreeTextureSlot(int slot)
{
    if (slot >= 0 && slot < MAX_TEXTURES)
        m_Textures[slot] = nullptr;
    while (m_TexturesInUse > 0 && !m_Textures[m_TexturesInUse - 1])
        --m_TexturesInUse;
}

// Returns the slot of a texture with exactly this name, else the lowest hole, else a new slot at
// the end, or -1 when the table is full. The caller tells a hit from a free slot by whether
// m_Textures holds something there.
int CMaterialManager::FindTextureSlot(const char* name)
{
    if (name)
        for (int i = 0; i < m_TexturesInUse; ++i)
            if (m_Textures[i] && std::strcmp(m_Textures[i]->GetName().c_str(), name) == 0)
                return i;
    for (int i = 0; i < m_TexturesInUse; ++i)
        if (!m_Textures[i])
            return i;
    if (m_TexturesInUse >= MAX_TEXTURES)
        return -1;
    // The count already includes the new slot, so it must be filled or handed back through
    // FreeTextureSlot.
    return m_TexturesInUse++;
}

int CMaterialManager::LoadTexture(const char* name, CMeshResource* owner, int kind)
{
    if (!name)
        name = "";
    const int slot = FindTextureSlot(name);
    if (slot < 0)
    {
        TextureBlock("   TEXTURE LOAD ERROR\n", name, true);
        return -1;
    }
    // The name is already loaded. The existing texture is used as it is, and the owner and kind
    // passed in have no effect.
    if (m_Textures[slot])
        return slot;
    CBaseTexture* t  = CreateNewTexture(owner);
    // Stored before Load runs, so a nested search for a free slot can't hand out this one.
    m_Textures[slot] = t;
    // Only the last three letters are compared, case included, with at least five characters in
    // all. Thus "a.ttf" becomes animated whatever kind was asked for, while "a.bmp" keeps the
    // given kind.
    if (std::strlen(name) >= 5 && (EndsWith(name, "atl") || EndsWith(name, "ttf")))
        kind = CBaseTexture::KIND_ANIMATED;
    if (!t->Load(name, kind))
    {
        // A failed load undoes everything: the slot is free again and the name is tried afresh the
        // next time it is asked for.
        m_Textures[slot] = nullptr;
        delete t;
        FreeTextureSlot(slot);
        TextureBlock("   MISSING TEXTURE WARNING\n", name, false);
        return -1;
    }
    return slot;
}

int CMaterialManager::LoadImageFile(const char* name, int* width, int* height, int share, int copyFrom)
{
    return NewImageMaterial(name, -1, width, height, copyFrom, share);
}

int CMaterialManager::LoadImageFile(const char* name, int shaderId, int* width, int* height, int copyFrom)
{
    // Timed on every way out.
    struct Timed
    {
        Timed() { DebugEventTimers::MaterialLoadTimer.Start(); }
        ~Timed() { DebugEventTimers::MaterialLoadTimer.TrueEnd(); }
    } timed;
    return NewImageMaterial(name, shaderId, width, height, copyFrom, 0);
}

// Both LoadImageFile forms end here. On failure the default material's slot is returned with no
// reference added, and width and height stay as the caller left them.
int CMaterialManager::NewImageMaterial(const char* name, int shaderId, int* width, int* height, int copyFrom, int share)
{
    if (!name)
        name = "";
    const int texture = LoadTexture(name, nullptr, CBaseTexture::KIND_IMAGE);
    if (texture < 0)
    {
        x_printf("CMaterialManager::LoadImageFile - unable to find texture %s: Returning Default Material.\n", name);
        return m_DefaultMaterial;
    }
    // Taken before the material is made, so the path without a free slot can give it back through
    // DeleteTexture.
    ReferenceTexture(texture);
    const int slot = CreateNewMaterial();
    if (slot < 0)
    {
        x_printf("CMaterialManager::LoadImageFile - out of material slots while loading %s  Using default material.\n",
                 name);
        DeleteTexture(texture);
        return m_DefaultMaterial;
    }
    CBaseMaterial* m = m_Materials[slot];
    // Comes before the assignments, which it could otherwise overwrite.
    m->SetDefault();
    m->GetStage(0)->m_TextureIndex = texture;
    // The id is narrowed to 16 bits, so ids above 32767 can't be kept.
    m->m_ShaderId                  = s16(shaderId);
    m->m_OwnsShaders               = 1;

    // A UV-displacement image comes with an alpha map of the same name
    // with "_uva_" for its last "_uv_".
    const std::string text = name;
    const size_t      uv   = text.rfind("_uv_");
    if (uv != std::string::npos)
    {
        if (text.size() < UV_NAME_LIMIT)
        {
            // The 4 is the length of "_uv_". For "rock_uv_01.bmp" the match is at 4, which gives
            // "rock" + "_uva_" + "01.bmp", that is "rock_uva_01.bmp".
            const std::string alpha = text.substr(0, uv) + "_uva_" + text.substr(uv + 4);
            // The check asks for the name with an "x" added, here "rock_uva_01.bmpx", while the
            // load below passes the name without it.
            if (FileKnown(alpha + "x"))
            {
                m->SetNTextureStages(2);
                m->GetStage(1)->Initialize();
                const int second = LoadTexture(alpha.c_str(), nullptr, CBaseTexture::KIND_IMAGE);
                // If the load failed, second is -1: this call ignores it and the stage stores -1,
                // which ActivateTexture replaces with the default material's texture.
                ReferenceTexture(second);
                m->GetStage(1)->m_TextureIndex = second;
            }
            else
                x_printf("WARNING: UV Displacement texture loaded without corresponding alpha map. Unpredictable "
                         "rendering will, erm, happen.\n");
        }
        else
            x_printf("WARNING: UV Displacement texture loaded without corresponding alpha map because the filename "
                     "was too long. Unpredictable rendering will, erm, happen. Someone come in here in material "
                     "manager and up the filename length on this thing.\n");
    }
    if (width || height)
    {
        CBaseTexture* t = GetTexture(texture);
        x_bitmap*     b = t ? t->Bitmap(0) : nullptr;
        if (width)
            *width = b ? b->m_Width : 0;
        if (height)
            *height = b ? b->m_Height : 0;
    }
    // A backslash takes precedence over a slash: "$/Data/Red.bmp" gives "Red.bmp", but "a\b/c.bmp"
    // gives "b/c.bmp".
    const char* base = std::strrchr(name, '\\');
    if (!base)
        base = std::strrchr(name, '/');
    m->m_Name = base ? base + 1 : name;
    if (copyFrom != -1)
        m->CopySettings(GetMaterial(copyFrom));
    // Sharing comes last because it compares finished materials and may delete this one, after
    // which m is no longer valid.
    return share ? ShareMaterial(slot) : slot;
}

// Builds one material with a stage per name. Unlike the single-image load, a missing image doesn't
// give up the material: its stage gets the default texture, which is referenced like a loaded one.
int CMaterialManager::LoadImageFiles(char** names, int count, int copyFrom)
{
    const int slot = count > 0 ? CreateNewMaterial() : -1;
    if (slot < 0)
        return m_DefaultMaterial;
    CBaseMaterial* m = m_Materials[slot];
    m->SetNTextureStages(count);
    m->m_ShaderId    = -1;
    m->m_OwnsShaders = 1;
    for (int i = 0; i < count; ++i)
    {
        m->GetStage(i)->Initialize();
        int texture = LoadTexture(names[i], nullptr, CBaseTexture::KIND_IMAGE);
        if (texture < 0)
        {
            for (int k = 0; k < 4; ++k)
                x_printf("*********************\n");
            x_printf("Failed to load '%s'\n", names[i]);
            for (int k = 0; k < 4; ++k)
                x_printf("*********************\n");
            texture = m_DefaultTexture;
        }
        ReferenceTexture(texture);
        m->GetStage(i)->m_TextureIndex = texture;
    }
    if (copyFrom != -1)
        m->CopySettings(GetMaterial(copyFrom));
    return slot;
}

void CMaterialManager::ActivateTexture(int texture, int stage, float time, const CAnimTimer* timer, int blend)
{
    if (m_ForceDefaultTexture)
        texture = m_DefaultTexture;
    // Also reached when the forced default texture is itself -1. If the default material has no
    // texture either, GetTexture returns null and nothing is activated.
    if (texture < 0)
    {
        const CBaseMaterial* d = GetMaterial(m_DefaultMaterial);
        texture                = d ? d->GetTextureIndex(0) : -1;
    }
    if (CBaseTexture* t = GetTexture(texture))
        t->Activate(stage, time, timer, blend);
}

int CMaterialManager::GetFrameInfo(int texture, float time, const CAnimTimer* timer, int& blend, int& other,
                                   float& fraction) const
{
    const CBaseTexture* t = GetTexture(texture);
    // Without a texture the result is -1 and blend, other and fraction are not written.
    return t ? t->GetFrameInfo(time, timer, blend, other, fraction) : -1;
}

x_bitmap* CMaterialManager::GetTexturePtr(int texture, float frame)
{
    CBaseTexture* t = GetTexture(texture);
    if (!t)
        return nullptr;
    // Drops the fraction and sends a frame outside the range to 0 without wrapping. With four
    // frames, 2.7 gives 2, while 4.0 and -1.0 give 0.
    const int f = frame >= 0.0f && frame < float(t->GetFrameCount()) ? int(frame) : 0;
    return t->Bitmap(f);
}

x_bitmap* CMaterialManager::GetTextureFromMaterial(int material, int stage) const
{
    const CBaseMaterial* m = GetMaterial(material);
    CBaseTexture*        t = m ? GetTexture(m->GetTextureIndex(stage)) : nullptr;
    return t ? t->Bitmap(0) : nullptr;
}

CBaseTexture* CMaterialManager::GetBaseTextureFromMaterial(int material, int stage)
{
    const CBaseMaterial* m = GetMaterial(material);
    return m ? GetTexture(m->GetTextureIndex(stage)) : nullptr;
}

CBaseTextureStage* CMaterialManager::GetBaseTextureStageFromMaterial(int material, int stage)
{
    CBaseMaterial* m = GetMaterial(material);
    return m ? m->GetStage(stage) : nullptr;
}

void CMaterialManager::AddUniqueResourcesToList(int material, std::vector<t_TextureResHandle>& list) const
{
    const CBaseMaterial* m = GetMaterial(material);
    // The test of m inside the loop condition makes an empty slot a material without stages.
    for (int i = 0; m && i < m->GetNTextureStages(); ++i)
        if (const CBaseTexture* t = GetTexture(m->GetTextureIndex(i)))
            t->AddUniqueResourcesToList(list);
}

u32 CMaterialManager::GetTextureSize(int material) const
{
    const CBaseMaterial* m    = GetMaterial(material);
    u32                  size = 0;
    for (int i = 0; m && i < m->GetNTextureStages(); ++i)
        if (const CBaseTexture* t = GetTexture(m->GetTextureIndex(i)))
            size += t->GetSize();
    return size;
}

bool CMaterialManager::AllTexturesLoaded(const CMaterialList* list) const
{
    if (!list)
        return true;
    for (const CMaterialList::CEntry& e : list->m_Entries)
    {
        const CBaseMaterial* m = GetMaterial(e.m_Material);
        // Only a texture that exists and isn't loaded yet holds the answer back. Stages without a
        // texture are passed over, or a failed load would keep this false for good.
        for (int i = 0; m && i < m->GetNTextureStages(); ++i)
            if (const CBaseTexture* t = GetTexture(m->GetTextureIndex(i)); t && !t->IsLoaded())
                return false;
    }
    return true;
}

void CMaterialManager::AddUniqueResourcesToList(const CMaterialList*             list,
                                                std::vector<t_TextureResHandle>& handles) const
{
    if (list)
        for (const CMaterialList::CEntry& e : list->m_Entries)
            AddUniqueResourcesToList(e.m_Material, handles);
}

u32 CMaterialManager::GetTextureSize(const CMaterialList* list) const
{
    u32 size = 0;
    if (list)
        for (const CMaterialList::CEntry& e : list->m_Entries)
            size += GetTextureSize(e.m_Material);
    return size;
}

void CMaterialManager::GetDataFileName(const char* name, char* out) const
{
    RenderGameServices::DataFileName(name, m_DataPath.c_str(), out);
}

// Counts filled slots only, where GetMaterialsInUse also covers the holes. With slots 0 and 2
// filled this gives 2 and the other 3.
int CMaterialManager::GetNumberOfLoadedMaterials() const
{
    int n = 0;
    for (const CBaseMaterial* m : m_Materials)
        n += m != nullptr;
    return n;
}

int CMaterialManager::GetNumberOfLoadedTextures() const
{
    int n = 0;
    for (const CBaseTexture* t : m_Textures)
        n += t != nullptr;
    return n;
}
