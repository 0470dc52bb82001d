// An effect: a named list of items, each spawning one particle or one
// emitter, optionally placed by its own local matrix. Everything spawned by
// name in a level is an effect; a lone particle definition is wrapped in a
// one-item effect.
#pragma once

#include "base/x_math.h"
#include "base/x_types.h"
#include "data/text/StringHash.h"

#include <vector>

class CEmitDef;
class CPartDef;
class CParticle;
class CParticleSystem;
struct CSpawnParticleVars;

class CEffectItem
{
public:
    // The effect file's keywords with the ids compiled files use for them.
    enum Token
    {
        TOKEN_EFFECT           = 0,
        TOKEN_VERSION          = 1,
        TOKEN_COMPONENT        = 2,
        TOKEN_UPDATE_RADIUS    = 3,
        TOKEN_PARTDEF          = 4,
        TOKEN_EMITDEF          = 5,
        TOKEN_OFFSET_SCALE     = 6,
        TOKEN_OFFSET_ROTATE    = 7,
        TOKEN_OFFSET_TRANSLATE = 8,
        TOKEN_COUNT            = 9,
    };
    struct CKeyword
    {
        const char* name;
        int         id;
    };
    // Sorted by text for the binary search.
    static const CKeyword EffectTokens[TOKEN_COUNT];
    // The keyword id of a keyword's text, -1 for none.
    static int FindToken(const char* name);

    CEffectItem() { m_Matrix.Identity(); }
    // Leaves the matrix alone.
    void Clear();
    // The matrix from the three offset vectors.
    void BuildMatrix();

    CPartDef* m_pPartDef  = nullptr; // not owned
    CEmitDef* m_pEmitDef  = nullptr; // not owned; null for a plain particle
    s32       m_UseMatrix = 0;
    matrix4   m_Matrix;
    vector3   OFFSET_SCALE{1.0f, 1.0f, 1.0f};
    radian3   OFFSET_ROTATE{0.0f, 0.0f, 0.0f};
    vector3   OFFSET_TRANSLATE{0.0f, 0.0f, 0.0f};
};

class CEffect
{
public:
    CEffect() { Clear(); }
    void Clear();
    void Default();
    void AddEffectItem(const CEffectItem& item)
    {
        m_Items.push_back(item);
        m_ItemCount++;
    }

    // Spawns the items through the system: the first placed by the matrix
    // (when asked) and its own, later ones as the first's children. A
    // negative time takes the system's. The first item's particle, or null.
    CParticle* Spawn(CParticleSystem* system, float time, int useMatrix, const matrix4& m, CParticle* parent,
                     unsigned int index, const CSpawnParticleVars* vars) const;

    CStringHash              m_NameHash;
    s32                      m_ItemCount = 0;
    std::vector<CEffectItem> m_Items;
    f32                      UPDATE_RADIUS = 0.0f;
};
