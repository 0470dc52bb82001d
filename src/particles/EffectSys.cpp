/*
 * Holds a level's particle definitions, emitter definitions and effects in maps keyed by name
 * hash. Particle definitions are heap objects the registry deletes, while emitter definitions and
 * effects are stored by value as copies. Effects point at definitions and quick spawns point at
 * effects, so everything is emptied together. Map entries do not move when others are added, so
 * pointers from the find methods hold until the lists are emptied.
 */
#include "particles/EffectSys.h"

#include "base/x_crc32.h"
#include "base/x_strfuncs.h"
#include "particles/PartDef.h"

void CEffectSys::EmptyAllLists()
{
    ClearQuickSpawn();
    for (auto& entry : m_PartDefs)
        delete entry.second;
    m_Effects.clear();
    m_PartDefs.clear();
    m_EmitDefs.clear();
    // Clearing destroys the entries the cursors may stand on, so both are moved back to the end.
    m_PartDefCursor = m_PartDefs.end();
    m_EmitDefCursor = m_EmitDefs.end();
}

// Null is refused. Once this returns true the registry owns the definition and will delete it.
bool CEffectSys::AddPartDef(CPartDef* def) { return def && m_PartDefs.emplace(def->m_NameHash.Value(), def).second; }

bool CEffectSys::AddEmitDef(const CEmitDef& def) { return m_EmitDefs.emplace(def.m_NameHash.Value(), def).second; }

bool CEffectSys::AddEffect(const CEffect& effect)
{
    return m_Effects.emplace(effect.m_NameHash.Value(), effect).second;
}

// Only the matrix places the item. Scale, rotation and translation are stored but not turned into
// a matrix, so without one m_UseMatrix stays 0 and a spawn ignores them.
bool CEffectSys::AddSimpleEffect(const x_std::string& name, CPartDef* partDef, CEmitDef* emitDef, matrix4* matrix,
                                 vector3* scale, vector3* rotation, vector3* translation)
{
    const CStringHash hash(name.c_str());
    if (FindEffect(hash))
        return false;
    CEffect effect;
    effect.m_NameHash = hash;
    CEffectItem item;
    item.m_pPartDef  = partDef;
    item.m_pEmitDef  = emitDef;
    item.m_UseMatrix = matrix ? 1 : 0;
    if (matrix)
        item.m_Matrix = *matrix;
    else
        item.m_Matrix.Identity();
    item.OFFSET_SCALE     = scale ? *scale : vector3(1.0f, 1.0f, 1.0f);
    item.OFFSET_ROTATE    = rotation ? radian3(rotation->x, rotation->y, rotation->z) : radian3(0.0f, 0.0f, 0.0f);
    item.OFFSET_TRANSLATE = translation ? *translation : vector3(0.0f, 0.0f, 0.0f);
    effect.AddEffectItem(item);
    return AddEffect(effect);
}

CPartDef* CEffectSys::FindPartDef(CStringHash hash) const
{
    auto found = m_PartDefs.find(hash.Value());
    return found == m_PartDefs.end() ? nullptr : found->second;
}

CEmitDef* CEffectSys::FindEmitDef(CStringHash hash)
{
    auto found = m_EmitDefs.find(hash.Value());
    return found == m_EmitDefs.end() ? nullptr : &found->second;
}

CEffect* CEffectSys::FindEffect(CStringHash hash)
{
    auto found = m_Effects.find(hash.Value());
    return found == m_Effects.end() ? nullptr : &found->second;
}

CPartDef* CEffectSys::GetFirstPartDef()
{
    m_PartDefCursor = m_PartDefs.begin();
    return m_PartDefCursor == m_PartDefs.end() ? nullptr : m_PartDefCursor->second;
}

// The end is tested before stepping, since moving past it is undefined; further calls at the end
// keep returning null. The cursor is shared, so a second walk started inside a first one disturbs
// it.
CPartDef* CEffectSys::GetNextPartDef()
{
    if (m_PartDefCursor == m_PartDefs.end() || ++m_PartDefCursor == m_PartDefs.end())
        return nullptr;
    return m_PartDefCursor->second;
}

CEmitDef* CEffectSys::GetFirstEmitDef()
{
    m_EmitDefCursor = m_EmitDefs.begin();
    return m_EmitDefCursor == m_EmitDefs.end() ? nullptr : &m_EmitDefCursor->second;
}

CEmitDef* CEffectSys::GetNextEmitDef()
{
    if (m_EmitDefCursor == m_EmitDefs.end() || ++m_EmitDefCursor == m_EmitDefs.end())
        return nullptr;
    return &m_EmitDefCursor->second;
}

void CEffectSys::ClearDebugProfileVariables()
{
    for (auto& entry : m_PartDefs)
        entry.second->ClearDebugProfileVariables();
    for (auto& entry : m_EmitDefs)
        entry.second.m_DebugEmitterCount = 0;
}

// A name of 255 characters is the longest accepted. The buffer gets no terminator because the
// checksum takes the length, and an empty name passes with length 0.
bool CEffectSys::QuickSpawnCrc(const char* name, u32& crc)
{
    if (!name)
        return false;
    char buffer[QUICK_SPAWN_NAME_SIZE];
    int  length = 0;
    for (; name[length]; length++)
    {
        // The name must fit the buffer with its terminator.
        if (length >= QUICK_SPAWN_NAME_SIZE - 1)
            return false;
        // The unsigned cast keeps characters above 127 from reaching x_tolower as negative values.
        buffer[length] = (char)x_tolower((unsigned char)name[length]);
    }
    crc = x_crc32((const unsigned char*)buffer, (unsigned int)length, 0);
    return true;
}

bool CEffectSys::AddQuickSpawn(const char* name, CEffect* effect, CParticleSystem* system)
{
    u32 crc = 0;
    if (!QuickSpawnCrc(name, crc))
        return false;
    // Duplicates are not checked: a second entry under one name is kept but never found, as the
    // search returns the first.
    m_QuickSpawns.push_back(new CQuickSpawn{effect, crc, system});
    return true;
}

CEffectSys::CQuickSpawn* CEffectSys::FindQuickSpawm(const char* name)
{
    u32 crc = 0;
    if (!QuickSpawnCrc(name, crc))
        return nullptr;
    // Only the checksums are compared, so names that differ just in case find the same entry.
    for (CQuickSpawn* q : m_QuickSpawns)
        if (q->m_NameCrc == crc)
            return q;
    return nullptr;
}

// Frees the entries alone; the effects and systems they point to are untouched.
void CEffectSys::ClearQuickSpawn()
{
    for (CQuickSpawn* q : m_QuickSpawns)
        delete q;
    m_QuickSpawns.clear();
}
