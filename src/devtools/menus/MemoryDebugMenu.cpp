/*
 * Takes memory figures once in the constructor and shows them as text rows, so they do not follow
 * later allocations. Rows that react to accept are kept as pointers, and HandleAccept compares the
 * focused widget with them. The collision and resource rows get a submenu on first accept, which
 * later accepts hide and show again. The submenu builders read their figures at that first accept,
 * so these can be newer than the figures in the rows above them.
 */
#include "devtools/menus/MemoryDebugMenu.h"

#include "animation/AnimationResourceManager.h"
#include "base/x_memory.h"
#include "collision/octree/CollisionOctree.h"
#include "data/resources/TextureResourceManager.h"
#include "debug/DebugI.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "host/host.h"
#include "particles/LoadParticle.h"
#include "particles/Particle.h"
#include "particles/ParticleContainer.h"
#include "render/GeometryResourceManager.h"
#include "world/Prop.h"
#include "world/Region.h"

#include <cstdarg>
#include <cstdio>

namespace
{
CWidget* AddMemoryText(CWidget& to, unsigned int flags, const x_std::string& text)
{
    return CStandardDebugMenu::AddRow(to, CWidget::TextWidget(flags, text.c_str(), nullptr));
}

x_std::string MemoryFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

x_std::string MemoryFormat(const char* format, ...)
{
    // Text beyond 255 characters is cut, and a formatting error gives an empty row instead of an
    // unfilled buffer.
    char    text[256];
    va_list args;
    va_start(args, format);
    if (std::vsnprintf(text, sizeof text, format, args) < 0)
        text[0] = 0;
    va_end(args);
    return text;
}

// A new container for an entry, hidden until toggled.
CWidget* MemorySubmenu(CWidget* entry, CStandardDebugMenu::SubmenuBuilder build)
{
    if (!entry)
        return nullptr;
    CWidget* container = CWidget::TextWidget(CStandardDebugMenu::ENTRY_FLAGS, nullptr, nullptr);
    if (!container)
        return nullptr;
    // It starts hidden because HandleAccept toggles right after building, and that toggle is what
    // shows it the first time.
    container->SetActive(0);
    build(*container);
    entry->AddChild(container);
    return container;
}

void ToggleMemorySubmenu(CWidget* container)
{
    // A null container, left when the entry or the allocation was missing, is ignored; the next
    // accept then tries to build it again.
    if (container)
        container->SetActive(container->IsHidden() ? 1 : 0);
}

// Fills the three sizes and returns their sum. A manager that does not exist counts as 0, so this
// also works before they are set up.
int ResourceManagersTotal(unsigned int& texture, unsigned int& animation, unsigned int& mesh)
{
    texture   = gTextureResourceManager ? gTextureResourceManager->GetTotalSize() : 0;
    animation = gAnimResourceManager ? gAnimResourceManager->GetTotalSize() : 0;
    mesh      = gGeometryResourceManager ? gGeometryResourceManager->GetTotalSize() : 0;
    return (int)(texture + animation + mesh);
}
} // namespace

CWidget* CMemoryDebugMenu::Make() { return new (std::nothrow) CMemoryDebugMenu(CJoystick()); }

CMemoryDebugMenu::CMemoryDebugMenu(CJoystick joystick) : CStandardDebugMenu(joystick)
{
    AddRow(*this, TextWidget(0, "Memory", nullptr));
    const int   codeSize = HOST_CodeSize();
    // The load address counts as used, since everything below it is taken too. With 2 MB of code,
    // 5 MB allocated and the 64 KB stack, this is 1024 + 2048 + 64 + 5120 = 8256 K, shown as 8.1
    // M. With 16 MB free the total is 24640 K and the share 33.5%.
    const u32   usedK    = ((u32)LOAD_ADDRESS + (u32)codeSize + (u32)STACK_SIZE + (u32)x_TotalMemory()) / 1024;
    const float used     = (float)usedK;
    const float freeK    = (float)(x_TotalMemoryFree() / 1024);
    const float total    = used + freeK;
    // The percentage is guarded against a total of zero, which would otherwise divide by zero.
    m_pTotalMemoryUsed =
        AddMemoryText(*this, SUB_ENTRY_FLAGS,
                      MemoryFormat("Total Memory Used: %4.1f M of %4.1f M (32.0 M available) (%4.1f%%)", used / 1024.0f,
                                   total / 1024.0f, total > 0.0f ? 100.0f * used / total : 0.0f));
    m_pCodeMemory = AddMemoryText(*this, SUB_ENTRY_FLAGS, MemoryFormat("Code Memory: %i bytes", codeSize));
    AddMemoryText(*this, SUB_ENTRY_FLAGS, MemoryFormat("Stack Size: %i bytes", STACK_SIZE));
    AddMemoryText(*this, SUB_ENTRY_FLAGS, MemoryFormat("Mem Start: %i bytes", LOAD_ADDRESS));
    m_pCollisionOctrees =
        AddMemoryText(*this, SUB_ENTRY_FLAGS,
                      MemoryFormat("Collision octrees: %i bytes", (int)CCollisionOctree::m_MemoryUsedByAll.Total()));
    unsigned int texture = 0, animation = 0, mesh = 0;
    m_pResourceMemory =
        AddMemoryText(*this, SUB_ENTRY_FLAGS,
                      MemoryFormat("Resource Memory: %i bytes", ResourceManagersTotal(texture, animation, mesh)));
    m_pDumpHeap = AddMemoryText(*this, SUB_ENTRY_FLAGS, "Dump heap");
    AddMemoryText(*this, ENTRY_FLAGS, MemoryFormat("%i bytes/Actor", (int)sizeof(CActor)));
    AddMemoryText(*this, ENTRY_FLAGS, MemoryFormat("%i bytes/Simple particle", (int)sizeof(CSimpleParticle)));
    AddMemoryText(*this, ENTRY_FLAGS, MemoryFormat("%i bytes/Particle", (int)sizeof(CParticle)));
    AddMemoryText(*this, ENTRY_FLAGS, MemoryFormat("%i bytes/Prop", (int)sizeof(CProp)));
    AddMemoryText(*this, ENTRY_FLAGS, MemoryFormat("%i bytes/Region", (int)sizeof(CRegion)));
    FocusFirstAndRepeat();
}

void CMemoryDebugMenu::Update(float dt)
{
    // The message time runs down here; Render passes it to the legend together with the text.
    if (m_MessageTime > 0.0f)
        m_MessageTime -= dt;
    CStandardDebugMenu::Update(dt);
}

void CMemoryDebugMenu::Render()
{
    CStandardDebugMenu::Render();
    RenderLegend("Tri:cancel", m_Message, m_MessageTime);
}

int CMemoryDebugMenu::HandleAccept()
{
    const CWidget* focus = FinalFocus();
    if (!focus)
        return 1;
    // Rows are told apart by widget pointer, not by identifier; accepting a row that matches none
    // of the three does nothing.
    if (focus == m_pDumpHeap)
    {
        // No game allocator is installed to flush first.
        x_DumpHeapInfo2();
        m_Message     = "Heap dumped.";
        m_MessageTime = 2.0f;
    }
    else if (focus == m_pCollisionOctrees)
    {
        // Built once and then kept, so closing and reopening shows the same figures. For new ones
        // the menu itself has to be opened again.
        if (!m_pCollisionSubmenu)
            m_pCollisionSubmenu = MemorySubmenu(m_pCollisionOctrees, CreateCollisionSubmenu);
        ToggleMemorySubmenu(m_pCollisionSubmenu);
    }
    else if (focus == m_pResourceMemory)
    {
        if (!m_pResourceSubmenu)
            m_pResourceSubmenu = MemorySubmenu(m_pResourceMemory, CreateResourceSubmenu);
        ToggleMemorySubmenu(m_pResourceSubmenu);
    }
    return 1;
}

void CMemoryDebugMenu::CreateCollisionSubmenu(CWidget& to)
{
    const CCollisionOctree::CMemoryUsage& m = CCollisionOctree::m_MemoryUsedByAll;
    AddMemoryText(to, ENTRY_FLAGS, " ");
    AddMemoryText(to, ENTRY_FLAGS, MemoryFormat("%i Faces: %i bytes", (int)m.m_FaceCount, (int)m.m_FaceBytes));
    AddMemoryText(to, ENTRY_FLAGS, MemoryFormat("Face lists: %i bytes", (int)m.m_FaceListBytes));
    AddMemoryText(to, ENTRY_FLAGS, MemoryFormat("Materials: %i bytes", (int)m.m_MaterialBytes));
    AddMemoryText(to, ENTRY_FLAGS, MemoryFormat("Octree nodes: %i bytes (%i bytes/node)", (int)m.m_NodeBytes, 48));
    AddMemoryText(to, ENTRY_FLAGS, MemoryFormat("%i Vertexes: %i bytes", (int)m.m_VertexCount, (int)m.m_VertexBytes));
}

void CMemoryDebugMenu::CreateResourceSubmenu(CWidget& to)
{
    CLevel::CResourceUsage usage[4];
    if (CLevel* level = g_Game ? g_Game->TopLevel() : nullptr)
    {
        // The order of these four slots is the order of the names in kParts below; change both
        // together.
        usage[0] = level->ActorResourceUsage();
        usage[1] = level->LevelResourceUsage();
        usage[2] = level->PreCacheResourceUsage();
        if (level->m_pParticles && level->m_pParticles->m_pLoadParticle)
            level->m_pParticles->m_pLoadParticle->GetResourceUse(&usage[3].m_Mesh, &usage[3].m_Texture,
                                                                 &usage[3].m_Animation);
    }
    unsigned int texture = 0, animation = 0, mesh = 0;
    // The group totals come from the resource managers, while the parts come from the top level
    // and its particles. These are separate sources, so the parts need not add up to the total.
    ResourceManagersTotal(texture, animation, mesh);
    struct CGroup
    {
        const char* m_Name;
        u32         m_Total;
        u32         m_Id;
        // Points at one member of the usage record, so a single loop can print textures,
        // animations and meshes from the same four slots.
        u32 CLevel::CResourceUsage::*m_Member;
    };
    const CGroup groups[] = {
        {"Texture", texture, ID_TEXTURE, &CLevel::CResourceUsage::m_Texture},
        {"Animation", animation, ID_ANIMATION, &CLevel::CResourceUsage::m_Animation},
        {"Mesh", mesh, ID_MESH, &CLevel::CResourceUsage::m_Mesh},
    };
    AddMemoryText(to, ENTRY_FLAGS, " ");
    static const char* const kParts[] = {"Actors", "Level", "Precache", "Particles"};
    for (const CGroup& g : groups)
    {
        CWidget* row = AddMemoryText(to, ENTRY_FLAGS, MemoryFormat("%s: %i bytes", g.m_Name, (int)g.m_Total));
        // Without a row there is nothing to hang the parts on, so the group is skipped and the
        // others still appear.
        if (!row)
            continue;
        row->m_Identifier = g.m_Id;
        AddMemoryText(*row, ENTRY_FLAGS, " ");
        for (int i = 0; i < 4; ++i)
            AddMemoryText(*row, ENTRY_FLAGS, MemoryFormat("%s %i", kParts[i], (int)(usage[i].*g.m_Member)));
    }
}
