// The game's deity: beside the level-wide settings of the engine's deity it
// carries the level's key and rim light parameters, which it hands to its
// level at set-up, and the act and scene numbers that a save records.
#pragma once

#include "actors/engine/Deity.h"
#include "base/x_math.h"
#include "base/x_string.h"

#include <new>

class CCorvaneDeity : public CDeity
{
public:
    CCorvaneDeity() {}
    ~CCorvaneDeity() override {}

    static CActor* Make() { return new (std::nothrow) CCorvaneDeity; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CDeity::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    bool ParseProperty(CTextFileParser& parser) override;
    // The actor's set-up, then the twelve light floats into a game level.
    void Setup() override;

    // The twelve light floats, in the order the level takes them.
    vector3       m_KeyLightOffset{0.0f, 0.0f, 0.0f}; // "DELX", "DELY", "DELZ"
    fcolor3       m_KeyLightColour{0.0f, 0.0f, 0.0f}; // "DELRP", "DELGP", "DELBP"
    vector3       m_RimLightOffset{0.0f, 0.0f, 0.0f}; // "DERX", "DERY", "DERZ"
    fcolor3       m_RimLightColour{0.0f, 0.0f, 0.0f}; // "DERRP", "DERGP", "DERBP"
    s32           m_Act   = 0;                        // "DECA"
    s32           m_Scene = 0;                        // "DECS"
    x_std::string m_MM;                               // "DEMM", kept for the game

    static const CProperty m_MemberProperties[];
};
