// The player's tuning record, read from the player's type through four-letter
// tags (PlayerProperties.def lists the members, their tags and defaults). The
// player keeps a live copy and a copy as loaded; link events write the live one.
#pragma once

#include "base/x_types.h"

struct CProperty;
class CTextFileParser;

class CPlayerProperties
{
public:
    // Which playable character a player is, or a switch between them.
    enum PlayerType : s32
    {
        PLAYER_FIRST  = 0,
        PLAYER_SECOND = 1,
        PLAYER_SWITCH = 2,
    };

    // A tagged member: its row in the property table.
    enum Key
    {
#define PLAYER_FLOAT(tag, value, member) tag,
#define PLAYER_INT(tag, value, member) tag,
#define PLAYER_S8(tag, value, member) tag,
#define PLAYER_FILE(tag, member) tag,
#include "rules/PlayerProperties.def"
        KEY_COUNT,
        // The eight special-attack camera sets, each with variants A and B:
        // GX, GY, GZ, LX, LY, LZ, GB, GR, GF.
        GUN_FU_FIRST = GX0A,
        GUN_FU_ROLES = 9,
        GUN_FU_SETS  = 16,
    };

    // The float at a float key; 0 for any other key.
    float Get(Key key) const;
    void  Set(Key key, float value);
    // The key of camera kind 3 to 18's role (0 to 8), e.g. GX0A for (3, 0).
    static Key         GunFuKey(int kind, int role);
    static const char* Name(Key key);
    // The table's rows, then one without a tag.
    static const CProperty m_properties[KEY_COUNT + 1];
    bool                   ParseProperty(CTextFileParser& parser);

#define PLAYER_FLOAT(tag, value, member) f32 member = value;
#define PLAYER_INT(tag, value, member) s32 member = value;
#define PLAYER_S8(tag, value, member) s8 member = value;
#define PLAYER_FILE(tag, member) f32 member = 0.0f;
#define PLAYER_UNTAGGED(value, member) f32 member = value;
#define PLAYER_PERCENT(tag, value, member) f32 member = value;
#include "rules/PlayerProperties.def"
};
