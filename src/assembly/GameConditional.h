// The game's link conditionals over the engine's: "d_gcmt", true while the
// target stands on ground whose collision material has every given type bit.
// The engine's factory is asked first; these answer the codes it does not
// know.
#pragma once

#include "base/x_types.h"
#include "links/LinkConditional.h"

struct CProperty;

class CGameConditional : public CLinkConditional
{
public:
    ~CGameConditional() override {}
    // A new conditional for a known code (case ignored), its type set; else
    // null.
    static CLinkConditional* CreateLinkConditional(const char* code);
};

class CGroundCollisionMaterialTypeLinkConditional : public CGameConditional
{
public:
    ~CGroundCollisionMaterialTypeLinkConditional() override {}
    bool ParseProperty(CTextFileParser& parser) override;
    // False in the air or without ground information.
    bool IsTrue(CActor& target) const override;

    static const CProperty MemberProperties[];
    s32                    m_t = 0; // material-type bits the ground must hold; 0 any ground
};
