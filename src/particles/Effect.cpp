#include "particles/Effect.h"

#include "base/x_strfuncs.h"
#include "particles/emit/EmitDef.h"

const CEffectItem::CKeyword CEffectItem::EffectTokens[TOKEN_COUNT] = {
    {"COMPONENT", TOKEN_COMPONENT},       {"EFFECT", TOKEN_EFFECT},
    {"EMITDEF", TOKEN_EMITDEF},           {"OFFSET_ROTATE", TOKEN_OFFSET_ROTATE},
    {"OFFSET_SCALE", TOKEN_OFFSET_SCALE}, {"OFFSET_TRANSLATE", TOKEN_OFFSET_TRANSLATE},
    {"PARTDEF", TOKEN_PARTDEF},           {"UPDATE_RADIUS", TOKEN_UPDATE_RADIUS},
    {"VERSION", TOKEN_VERSION},
};

int CEffectItem::FindToken(const char* name)
{
    if (!name)
        return -1;
    int lo = 0, hi = TOKEN_COUNT - 1;
    while (lo <= hi)
    {
        const int mid = (lo + hi) / 2;
        const int c   = x_stricmp(name, EffectTokens[mid].name);
        if (c == 0)
            return EffectTokens[mid].id;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

void CEffectItem::Clear()
{
    m_pPartDef       = nullptr;
    m_pEmitDef       = nullptr;
    m_UseMatrix      = 0;
    OFFSET_SCALE     = vector3(1.0f, 1.0f, 1.0f);
    OFFSET_ROTATE    = radian3(0.0f, 0.0f, 0.0f);
    OFFSET_TRANSLATE = vector3(0.0f, 0.0f, 0.0f);
}

void CEffectItem::BuildMatrix() { particle_SetupSRT(m_Matrix, OFFSET_SCALE, OFFSET_ROTATE, OFFSET_TRANSLATE); }

void CEffect::Clear()
{
    m_ItemCount = 0;
    m_Items.clear();
    m_NameHash    = "";
    UPDATE_RADIUS = 0.0f;
}

void CEffect::Default()
{
    m_NameHash  = "No Effect";
    m_ItemCount = 0;
    m_Items.clear();
    UPDATE_RADIUS = 0.0f;
}
