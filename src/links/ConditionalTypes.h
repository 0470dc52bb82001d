// Predefined conditional types: the numbers by which links name their
// conditionals (files store them, so the values never change).
#pragma once

#include "base/x_types.h"

enum ConditionalType : u32
{
    CONDITIONAL_ACTOR_CHANNEL  = 1,
    CONDITIONAL_CONTROLLER     = 2,
    CONDITIONAL_ACTOR_COUNTER  = 3,
    CONDITIONAL_ACTOR_GROUND   = 4,
    CONDITIONAL_HISTORY        = 5,
    CONDITIONAL_INSTANCE_VALUE = 6,
    CONDITIONAL_LANGUAGE       = 7,
    CONDITIONAL_LEVEL          = 8,
    CONDITIONAL_ACTOR_MODE     = 9,
    CONDITIONAL_SPECIAL_VALUE  = 10,
    CONDITIONAL_TIME_OF_DAY    = 11,
    // The game's own, past the predefined table: the ground's material.
    CONDITIONAL_GAME_GROUND_MATERIAL = 12,
};

struct CConditionalTypeName
{
    ConditionalType type;
    const char*     name;
    const char*     tag; // the link keyword
};

// Every predefined conditional type by number (row i is type i + 1).
inline constexpr CConditionalTypeName ConditionalTypeNames[] = {
    {CONDITIONAL_ACTOR_CHANNEL, "ACTOR_CHANNEL", "d_ch"},
    {CONDITIONAL_CONTROLLER, "CONTROLLER", "d_co"},
    {CONDITIONAL_ACTOR_COUNTER, "ACTOR_COUNTER", "d_ct"},
    {CONDITIONAL_ACTOR_GROUND, "ACTOR_GROUND", "d_gd"},
    {CONDITIONAL_HISTORY, "HISTORY", "d_hi"},
    {CONDITIONAL_INSTANCE_VALUE, "INSTANCE_VALUE", "d_iv"},
    {CONDITIONAL_LANGUAGE, "LANGUAGE", "d_la"},
    {CONDITIONAL_LEVEL, "LEVEL", "d_lv"},
    {CONDITIONAL_ACTOR_MODE, "ACTOR_MODE", "d_md"},
    {CONDITIONAL_SPECIAL_VALUE, "SPECIAL_VALUE", "d_sv"},
    {CONDITIONAL_TIME_OF_DAY, "TIME_OF_DAY", "d_td"},
};
inline constexpr int ConditionalTypeCount = sizeof(ConditionalTypeNames) / sizeof(ConditionalTypeNames[0]);

constexpr bool ConditionalTypeNamesInOrder()
{
    for (int i = 0; i < ConditionalTypeCount; i++)
        if (ConditionalTypeNames[i].type != u32(i + 1))
            return false;
    return true;
}
static_assert(ConditionalTypeNamesInOrder(), "row i of the conditional types is type i + 1");

// The name of a predefined conditional type, or null for a number that names
// none.
constexpr const char* ConditionalTypeName(u32 type)
{
    return type >= 1 && type <= u32(ConditionalTypeCount) ? ConditionalTypeNames[type - 1].name : nullptr;
}
