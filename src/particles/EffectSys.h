// A level's effect registry: every particle definition, emitter definition
// and effect loaded so far, keyed by the hash of their names, and the
// quick-spawn list that maps the names callers ask for to loaded effects.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"
#include "data/text/StringHash.h"
#include "particles/Effect.h"
#include "particles/emit/EmitDef.h"

#include <list>
#include <map>

class CPartDef;
class CParticleSystem;

class CEffectSys
{
public:
    struct CQuickSpawn
    {
        CEffect*         m_pEffect;
        u32              m_NameCrc;
        CParticleSystem* m_pParticleSystem; // null: the caller's own
    };
    enum
    {
        QUICK_SPAWN_NAME_SIZE = 256,
    };

    CEffectSys() : m_PartDefCursor(m_PartDefs.end()), m_EmitDefCursor(m_EmitDefs.end()) {}
    ~CEffectSys() { EmptyAllLists(); }
    CEffectSys(const CEffectSys&)            = delete;
    CEffectSys& operator=(const CEffectSys&) = delete;

    void EmptyAllLists();

    // Each inserts under the object's name hash; an existing key keeps its
    // entry and the call returns false (a refused particle definition stays
    // the caller's).
    bool AddPartDef(CPartDef* def);
    bool AddEmitDef(const CEmitDef& def);
    bool AddEffect(const CEffect& effect);
    // A one-item effect under the name; false when an effect has that name.
    bool AddSimpleEffect(const x_std::string& name, CPartDef* partDef, CEmitDef* emitDef, matrix4* matrix,
                         vector3* scale, vector3* rotation, vector3* translation);

    CPartDef* FindPartDef(CStringHash hash) const;
    CPartDef* FindPartDef(const x_std::string& name) const { return FindPartDef(CStringHash(name.c_str())); }
    CEmitDef* FindEmitDef(CStringHash hash);
    CEffect*  FindEffect(CStringHash hash);

    // Walks in hash order with one cursor per registry; null at the end.
    CPartDef* GetFirstPartDef();
    CPartDef* GetNextPartDef();
    CEmitDef* GetFirstEmitDef();
    CEmitDef* GetNextEmitDef();
    void      ClearDebugProfileVariables();

    // The key of a quick-spawn name (CRC-32 of its lower-cased text); false
    // for a null name or one too long for the name buffer.
    static bool QuickSpawnCrc(const char* name, u32& crc);
    // False (and nothing added) for a name QuickSpawnCrc refuses.
    bool         AddQuickSpawn(const char* name, CEffect* effect, CParticleSystem* system);
    CQuickSpawn* FindQuickSpawm(const char* name);
    void         ClearQuickSpawn();

    std::map<u32, CPartDef*> m_PartDefs;
    std::map<u32, CEmitDef>  m_EmitDefs;
    std::map<u32, CEffect>   m_Effects;
    std::list<CQuickSpawn*>  m_QuickSpawns;

private:
    std::map<u32, CPartDef*>::iterator m_PartDefCursor;
    std::map<u32, CEmitDef>::iterator  m_EmitDefCursor;
};
