// A boss, as the level files place it.
// Stand-in until the enemy characters: a boss with no behaviour of its own.
#pragma once

#include "base/CInlineGlobalLister.h"
#include "base/x_string.h"
#include "data/TextFileParser.h"
#include "rules/CorvaneActor.h"

#include <new>

class CHeloBoss : public CCorvaneActor, public CInlineGlobalLister<CHeloBoss>
{
public:
    enum : s32
    {
        STATE_STRAFE = 6,
    };

    static CActor* Make() { return new (std::nothrow) CHeloBoss; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCorvaneActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // "BMTx" and "BMRT": the boss bar and its red fill, which the player's HUD loads.
    bool ParseProperty(CTextFileParser& parser) override
    {
        if (parser == "BMTx")
            return parser.Get(&m_BossMeterTexture);
        if (parser == "BMRT")
            return parser.Get(&m_BossMeterRedTexture);
        return CCorvaneActor::ParseProperty(parser);
    }

    // The gunners tell it a rocket has left.
    void SetRocketFacing(int facing) { m_RocketFacing = facing; }
    int  StateId() const { return m_StateId; }

    x_std::string m_BossMeterTexture;
    x_std::string m_BossMeterRedTexture;
    s32           m_RocketFacing = 0;
    s32           m_StateId      = 0;
};
