// A box region that, told "save" (the named cause), records the player's
// act, scene and save point in the game history, gives the game its resume
// level and save title, and opens the in-game save menu over the level.
#pragma once

#include "base/x_string.h"
#include "data/text/TextId.h"
#include "world/BoxRegion.h"

#include <new>

class CTextFileParser;
struct CProperty;

class CSavePoint : public CBoxRegion
{
public:
    enum
    {
        COUNTER_END_OF_LEVEL = 223, // the actor's counter 1
        // The game history's act, scene and save point, counted from 1: the
        // items the saved game packs.
        ITEM_ACT        = 11,
        ITEM_SCENE      = 12,
        ITEM_SAVE_POINT = 13,
    };
    static const char* const kSaveMenuLevel;

    CSavePoint() { InitializeSavePoint(); }
    ~CSavePoint() override {}

    static CActor* Make() { return new (std::nothrow) CSavePoint; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBoxRegion::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Update(float dt) override { CActor::Update(dt); }
    void HandleCause(short cause, CActor* other, const void* data) override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Setup() override;

    // Nothing unless the level is set up and has the game's deity.
    void HandleSave();

    s32           m_SP = 0;  // "SP"
    x_std::string m_L;       // "L": the level a game saved here resumes in
    CTextId       m_Title;   // "w_tf", "w_tn"
    s32           m_EOL = 0; // "EOL"

    static const CProperty MemberProperties[];

    void InitializeSavePoint()
    {
        m_SP = 0;
        m_L.clear();
        m_EOL = 0;
    }
};
