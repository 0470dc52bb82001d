// How the sample's characters look in a frame: the one place the picture
// tests know their colours, so a change of the characters' looks changes
// only this file.
//
// Every character's clothes are one vivid colour per kind (the player
// magenta, the guards green, each faction and the bosses their own, see
// sample/Data/Textures/Figures/), its head and hands skin. The levels'
// walls, floors and skies are muted, so vividness finds a character; the
// lit and shaded sides of one colour keep its ratios, so the tests compare
// channels by ratio, not by value.
#pragma once

#include "lib/ImageWriter.h"

#include <algorithm>

namespace SampleFigures
{
// The player's clothes: magenta-purple, which no other kind comes near.
inline bool Player(const color& c) { return c.r > 120 && c.b > 120 && c.g < 90; }

// A boss's gold checks (over its faction's colour).
inline bool Boss(const color& c)
{
    return c.r >= 120 && c.g * 100 >= c.r * 68 && c.g * 100 <= c.r * 85 && c.b * 4 < c.r;
}

// Any character's clothes: a colour lit enough and at least 70% saturated
// that is not the sky's blue (blue over green over red, blue well ahead).
inline bool Figure(const color& c)
{
    const int  top = std::max({c.r, c.g, c.b}), bottom = std::min({c.r, c.g, c.b});
    const bool sky = c.b == top && c.g > c.r && c.b - c.g >= 40;
    return top >= 90 && (top - bottom) * 10 >= top * 7 && !sky;
}
} // namespace SampleFigures
