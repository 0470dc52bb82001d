/*
 * Makes an actor blink by switching a flash material on and off over its mesh. The constructor
 * picks a colour and loads the flash model for the mesh type if its table entry is still empty;
 * the tables are static, so flashers share the loaded models. Update counts down a timer and flips
 * the state, and ApplyMaterial forces or lifts the material. Remove empties the tables.
 */
#include "rules/ActorFlasher.h"

#include "actors/Actor.h"
#include "base/x_stdio.h"
#include "data/GameServices.h"
#include "game/level/Level.h"
#include "render/Geometry.h"

// Only the address matters: it gives the behaviour an id that no other object shares.
const char  CActorFlasher::m_IdPlaceholder = 0;
const void* CActorFlasher::m_Id            = &CActorFlasher::m_IdPlaceholder;

CActorFlasher::FlashMaterialIndex CActorFlasher::m_FlashStaticMaterial[COLOR_COUNT];
CActorFlasher::FlashMaterialIndex CActorFlasher::m_FlashDynamicMaterial[COLOR_COUNT];

// The resolver hook is asked first, and when it finds the file its length decides. Otherwise the
// file is opened to measure it. An empty file counts as absent.
bool FileExistsAndIsNotEmpty(const char* name)
{
    if (!name)
        return false;
    const char* resolved = name;
    int         start    = 0;
    int         length   = -1;
    if (_STDIO_ResolveFile && _STDIO_ResolveFile(&resolved, &start, &length))
        return length > 0;
    unsigned int* f = _STDIO_Open(name, "rb");
    if (!f)
        return false;
    length = _STDIO_FileLength(f);
    _STDIO_Close(f);
    return length > 0;
}

// The model is kept even when it yields no material, so a later call skips the file test and asks
// the same model again.
bool CActorFlasher::FlashMaterialIndex::TakeMaterialIndexFromModelFile(const char* file)
{
    if (!m_pModel)
    {
        // The data path lives in a buffer the next expansion overwrites.
        const x_std::string path(GameServices::DataFileName(file));
        if (!FileExistsAndIsNotEmpty(path.c_str()))
            return false;
        m_pModel = new CGeometry(file, 0, 0, 1, nullptr);
    }
    // A mesh without a material has nothing to flash with.
    const CMesh* mesh  = m_pModel ? m_pModel->m_pMesh : nullptr;
    const int    index = mesh && mesh->GetMaterialCount() > 0 ? mesh->GetGlobalMaterialIndex(0) : -1;
    if (index < 0)
        return false;
    m_MaterialIndex = index;
    return true;
}

CActorFlasher::FlashMaterialIndex* CActorFlasher::Table(int meshType)
{
    return meshType == CMesh::TYPE_STATIC    ? m_FlashStaticMaterial
           : meshType == CMesh::TYPE_DYNAMIC ? m_FlashDynamicMaterial
                                             : nullptr;
}

const char* CActorFlasher::GetFlashMaterialFilename(CMesh::MeshType meshType, ColorType color)
{
    const bool red = color == COLOR_RED;
    if (meshType == CMesh::TYPE_STATIC)
        return red ? "$\\Data\\Actors\\Flash\\Red_Flash.mtf" : "$\\Data\\Actors\\Flash\\White_Flash.mtf";
    if (meshType == CMesh::TYPE_DYNAMIC)
        return red ? "$\\Data\\Actors\\Flash\\Red_Flash.atf" : "$\\Data\\Actors\\Flash\\White_Flash.atf";
    return nullptr;
}

CActorFlasher::CActorFlasher(ColorType color, float onTime, float offTime, int count, CMesh::MeshType meshType,
                             int material)
    : CActorBehaviour(KIND_UPDATED, m_Id, 0)
{
    // EndBehaviour marks the flasher as finished, and Update then returns at once, so the fields
    // left unset here are not used by it.
    if (color < COLOR_WHITE || color >= COLOR_COUNT)
    {
        GameServices::LogWarning("Color for flash out of range : %d (mesh type %d)", int(color), int(meshType));
        EndBehaviour();
        return;
    }
    m_Color                   = color;
    m_OnTime                  = onTime;
    m_OffTime                 = offTime;
    m_Count                   = count;
    m_Material                = material;
    // With a zero timer and the state off, the first Update turns the flash on without waiting.
    m_Timer                   = 0.0f;
    m_On                      = 0;
    FlashMaterialIndex* table = Table(meshType);
    // A model that had no mesh yet is asked again.
    if (table && table[color].m_MaterialIndex == FlashMaterialIndex::NOT_LOADED)
        table[color].TakeMaterialIndexFromModelFile(GetFlashMaterialFilename(meshType, color));
    if (!table || table[color].m_MaterialIndex == FlashMaterialIndex::NOT_LOADED)
    {
        GameServices::LogWarning("Unable to load flashing model file for CActorFlasher behavior");
        EndBehaviour();
    }
}

CActorFlasher* CActorFlasher::AddFlash(CActor& actor, CActorFlasher* flasher)
{
    if (flasher)
        actor.AddBehaviour(flasher);
    return flasher;
}

void CActorFlasher::Remove()
{
    // The entries return to their initial state, so the next flasher built loads its model again.
    for (FlashMaterialIndex* table : {m_FlashStaticMaterial, m_FlashDynamicMaterial})
        for (int i = 0; i < COLOR_COUNT; ++i)
        {
            delete table[i].m_pModel;
            table[i] = FlashMaterialIndex();
        }
}

void CActorFlasher::ApplyMaterial(CActor& actor) const
{
    CMesh* mesh = actor.m_pGeometry ? actor.m_pGeometry->m_pMesh : nullptr;
    if (!mesh)
        return;
    const FlashMaterialIndex* table = Table(mesh->m_Type);
    if (!table)
        return;
    // An index of -1 lifts the forced material. m_Material chooses between the whole mesh, at -1,
    // and a single material.
    const int flash = m_On ? table[m_Color].m_MaterialIndex : -1;
    if (m_Material == -1)
        mesh->ForceMaterial(flash);
    else
        mesh->ForceSingleMaterial(m_Material, flash);
}

void CActorFlasher::Update(CActor& actor, float dt)
{
    if (HasEnded())
        return;
    // The level's scaled frame time replaces dt when there is a level, so the blinking follows the
    // level's time scale.
    const float frame = actor.m_pLevel ? actor.m_pLevel->m_ScaledFrameTime : dt;
    if (m_Timer > 0.0f)
        m_Timer -= frame;
    if (m_Timer > 0.0f)
        return;
    m_On = !m_On;
    ApplyMaterial(actor);
    // The timer is set afresh, not carried over, so a long frame causes one switch at most.
    m_Timer = m_On ? m_OnTime : m_OffTime;
    // The count drops on each switch to off: a count of 2 gives on, off, on, off and then ends,
    // and -1 runs without end. Ending here means ApplyMaterial has already lifted the flash.
    if (!m_On && m_Count != -1 && --m_Count <= 0)
        EndBehaviour();
}

char* CActorFlasher::Summarize(char* buffer, int size) const { return SummaryAppend(buffer, buffer + size, "Flash"); }
