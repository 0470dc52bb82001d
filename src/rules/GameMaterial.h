// The game's material: the engine's, with the damage that touching it deals.
#pragma once

#include "game/GameAllocator.h"
#include "render/Material.h"

class CGameMaterial : public CMaterial, public CGameClassAllocator
{
public:
    explicit CGameMaterial(const char* name) : CMaterial(name) { Initialize(); }
    ~CGameMaterial() override {}

    void Initialize() { m_Damage = 0.0f; }
    bool ParseProperty(CTextFileParser& parser) override;

    float m_Damage = 0.0f; // "Damage"

    static const CProperty MemberProperties[];
};
