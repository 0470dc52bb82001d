/*
 * Keeps the activation cost and count of the materials and totals them by group. The group chosen
 * with SetMaterialGroupType is stamped on a slot by SetMaterialIndexToCurrentGroupType.
 * RecordActivation turns timer ticks into milliseconds and adds them to figures stored in the
 * material itself, and UpdateMaterialGroupInfo later sums those per group for GetMaterialGroupInfo
 * to hand out. While the freeze setting is on, adding, resetting and totalling do nothing, but
 * Initialize still clears everything.
 */
#include "render/MaterialProfiler.h"

#include "base/EventTimer.h"
#include "debug/DebugEventTimers.h"
#include "debug/DebugSettings.h"
#include "render/BaseMaterial.h"
#include "render/MaterialManager.h"

// Indexed by MaterialGroupType, so the order must match the enum. A group added there without a
// string here would leave a null name at the end.
const char* const CMaterialProfiler::m_materialGroupTypeString[GROUP_COUNT] = {
    "None",          "World mesh", "Static mesh", "Dynamic mesh", "Particle",
    "Screen sprite", "Font",       "Default",     "Shadow",       "Artsend",
};
CEventTimer*                          CMaterialProfiler::m_pTimer                           = nullptr;
int                                   CMaterialProfiler::m_materialIndex                    = -1;
int                                   CMaterialProfiler::m_materialGroupType[MAX_MATERIALS] = {};
int                                   CMaterialProfiler::m_currentMaterialGroupType         = GROUP_NONE;
CMaterialProfiler::CMaterialGroupInfo CMaterialProfiler::m_materialGroupInfo[GROUP_COUNT]   = {};
int                                   CMaterialProfiler::m_numberOfRenderCalls              = 0;

namespace
{
bool Frozen() { return DebugSettings::MaterialCostProfile.m_Freeze; }

// Gives null for an index that fails ValidMaterial, so callers need a single null check and no
// range test of their own.
CBaseMaterial* MaterialAt(int index)
{
    return CMaterialProfiler::ValidMaterial(index) ? g_pMaterialManager->GetMaterial(index) : nullptr;
}
} // namespace

void CMaterialProfiler::Install()
{
    delete m_pTimer; // a second install replaces the first's timer
    // Initialize sets m_pTimer to null, so the old timer must be deleted before this call and the
    // new one made after it.
    Initialize();
    m_pTimer = new CEventTimer("Material Activation Timer", nullptr);
}

void CMaterialProfiler::Remove()
{
    delete m_pTimer;
    m_pTimer = nullptr;
    Initialize();
}

void CMaterialProfiler::Initialize()
{
    // The timer is not freed here: Install and Remove own it.
    m_pTimer        = nullptr;
    m_materialIndex = -1;
    for (int i = 0; i < MAX_MATERIALS; ++i)
    {
        // Only an existing material has figures to clear, but the slot's group label is cleared
        // either way.
        if (CBaseMaterial* m = MaterialAt(i))
        {
            m->m_ProfileCost  = 0.0f;
            m->m_ProfileCount = 0;
        }
        m_materialGroupType[i] = GROUP_NONE;
    }
    m_currentMaterialGroupType = GROUP_NONE;
    for (int t = 0; t < GROUP_COUNT; ++t)
        m_materialGroupInfo[t] = {m_materialGroupTypeString[t], 0, 0, 0, 0.0f};
}

bool CMaterialProfiler::ValidMaterial(int index)
{
    // The range tests and the manager's null test come first, so GetMaterial is reached only with
    // an index below both limits.
    return index >= 0 && index < MAX_MATERIALS && index < CMaterialManager::MAX_MATERIALS && g_pMaterialManager &&
           g_pMaterialManager->GetMaterial(index) != nullptr;
}

void CMaterialProfiler::UpdateMaterialProfileInformation(int index, float milliseconds, int count)
{
    if (Frozen())
        return;
    if (CBaseMaterial* m = MaterialAt(index))
    {
        m->m_ProfileCost += milliseconds;
        m->m_ProfileCount += count;
    }
}

void CMaterialProfiler::GetMaterialProfileInformation(int index, float& cost, int& count, const char** name)
{
    cost  = 0.0f;
    count = 0;
    if (name)
        *name = nullptr;
    if (const CBaseMaterial* m = MaterialAt(index))
    {
        cost  = m->m_ProfileCost;
        count = m->m_ProfileCount;
        // The name points into the material's own string, so it must not be kept beyond the life
        // of the material.
        if (name)
            *name = m->m_Name.c_str();
    }
}

int CMaterialProfiler::GetMaterialTextureStageCount(int index)
{
    const CBaseMaterial* m = MaterialAt(index);
    return m ? m->GetNTextureStages() : 0;
}

void CMaterialProfiler::GetMaterialTextureStageInformation(int index, int stage, const char** name)
{
    if (!name)
        return;
    *name = nullptr;
    if (stage >= 0 && stage < GetMaterialTextureStageCount(index))
        *name = "Texture filename unavailable (run the Debug version)";
}

void CMaterialProfiler::ResetMaterialProfileInformation(int index)
{
    if (Frozen())
        return;
    if (CBaseMaterial* m = MaterialAt(index))
    {
        m->m_ProfileCost  = 0.0f;
        m->m_ProfileCount = 0;
    }
}

void CMaterialProfiler::ResetAllMaterialProfileInformation()
{
    if (Frozen())
        return;
    for (int i = 0; i < MAX_MATERIALS; ++i)
        ResetMaterialProfileInformation(i);
}

bool CMaterialProfiler::CostsWanted()
{
    const DebugSettings::CMaterialCostProfileSettings& m = DebugSettings::MaterialCostProfile;
    const DebugSettings::CPerformanceSettings&         p = DebugSettings::Performance;
    return m.m_Show > 0 || m.m_ByGroup || p.m_PrintLoadedMaterials || p.m_PrintRenderedMaterials;
}

void CMaterialProfiler::RecordActivation(int index)
{
    const s64   ticks = DebugEventTimers::MaterialActivateTimer.m_LastInterval;
    // Ticks times 1000 times seconds per tick: if the factor is 0.000001, 3,000 ticks give
    // 3,000,000 * 0.000001 = 3 ms.
    const float ms    = float(double(float(ticks) * 1000.0f) * g_sOneOverTimerTicksPerSecond);
    UpdateMaterialProfileInformation(index, ms, 1);
}

void CMaterialProfiler::SetMaterialGroupType(MaterialGroupType type)
{
    // An out-of-range type leaves the earlier group current; it does not fall back to GROUP_NONE.
    if (type >= 0 && type < GROUP_COUNT)
        m_currentMaterialGroupType = type;
}

void CMaterialProfiler::SetMaterialIndexToCurrentGroupType(int index)
{
    // Tests only the range, not ValidMaterial, so a slot can be labelled before its material
    // exists. The label stays until it is overwritten or Initialize runs.
    if (index >= 0 && index < MAX_MATERIALS)
        m_materialGroupType[index] = m_currentMaterialGroupType;
}

CMaterialProfiler::MaterialGroupType CMaterialProfiler::GetMaterialGroupType(int index)
{
    return ValidMaterial(index) ? MaterialGroupType(m_materialGroupType[index]) : GROUP_NONE;
}

const char* CMaterialProfiler::GetMaterialGroupString(int index)
{
    return ValidMaterial(index) ? GetMaterialGroupStringByType(MaterialGroupType(m_materialGroupType[index])) : "";
}

const char* CMaterialProfiler::GetMaterialGroupStringByType(MaterialGroupType type)
{
    return type >= 0 && type < GROUP_COUNT ? m_materialGroupTypeString[type] : "";
}

// Rebuilds the totals from zero on each call, so calling it twice doesn't double them. Two Font
// materials, one used 3 times for 0.5 ms and one unused, give 2 materials, 1 active, 3 uses and
// 0.5 ms.
void CMaterialProfiler::UpdateMaterialGroupInfo()
{
    if (Frozen())
        return;
    for (CMaterialGroupInfo& g : m_materialGroupInfo)
        g = {g.m_Name, 0, 0, 0, 0.0f};
    for (int i = 0; i < MAX_MATERIALS; ++i)
    {
        const CBaseMaterial* m    = MaterialAt(i);
        const int            type = m_materialGroupType[i];
        if (!m || type < 0 || type >= GROUP_COUNT)
            continue;
        CMaterialGroupInfo& g = m_materialGroupInfo[type];
        ++g.m_NumberOfMaterials;
        if (m->m_ProfileCount > 0)
            ++g.m_NumberOfActiveMaterials;
        g.m_NumberOfUses += m->m_ProfileCount;
        g.m_Cost += m->m_ProfileCost;
    }
}

CMaterialProfiler::CMaterialGroupInfo* CMaterialProfiler::GetMaterialGroupInfo(MaterialGroupType type)
{
    // Points into the shared table, so the next UpdateMaterialGroupInfo or Initialize changes what
    // the caller sees.
    return type >= 0 && type < GROUP_COUNT ? &m_materialGroupInfo[type] : nullptr;
}
