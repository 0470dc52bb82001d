// Writer of the hair and cloth chunks of a skinned mesh form ("HAIR",
// "HCOL", "HCON"; 32-bit little-endian), and the readable description
// datatool geom --hair reads (one statement a line, '#' starts a comment):
//   group NAME          the OBJ group whose vertices are simulated
//   flex N F            OBJ position N (1-based) blends with the animation
//                       by F (0 follows it, the default 1 is free)
//   settings BATCHES TIMESCALE PASSES GRAVITY DAMPING OFFSET WEIGHTED [RATE]
//   capsule BONE W [BONE W [BONE W]] : CX CY CZ HX HY HZ RADIUS [INFLATION]
//   sphere  BONE W [...] : CX CY CZ RADIUS [INFLATION]
//   plane   BONE W [...] : NX NY NZ DISTANCE
// Collision shapes are in the bones' bind space; weights are used as
// written. An inflation anywhere makes the extended "HCOL" format.
#pragma once

#include "base/x_types.h"

#include <string>
#include <utility>
#include <vector>

struct TOOLS_HairPrimitive
{
    enum Kind
    {
        CAPSULE,
        PLANE,
        SPHERE,
    };
    Kind                                     kind = CAPSULE;
    std::vector<std::pair<std::string, f32>> boneNames;                      // from the text
    std::vector<std::pair<s32, f32>>         bones;                          // resolved
    f32                                      v[6]      = {0, 0, 0, 0, 0, 0}; // centre / half axis, or normal
    f32                                      radius    = 0.0f;               // plane: the distance
    f32                                      inflation = 0.0f;
    bool                                     inflated  = false;
};

struct TOOLS_HairSettings
{
    bool present   = false;
    s32  batches   = 3;
    f32  timeScale = 30.0f;
    s32  passes    = 3;
    f32  gravity   = -0.02f;
    f32  damping   = 0.98f;
    s32  offset    = 0;
    s32  weighted  = 0;
    bool hasRate   = false;
    s32  rate      = 60;
};

struct TOOLS_HairSource
{
    bool                             present = false;
    std::string                      group;
    std::vector<std::pair<u32, f32>> flex; // OBJ position (0-based), flexibility
    TOOLS_HairSettings               settings;
    std::vector<TOOLS_HairPrimitive> primitives;
};

// {block, unused, slot}
struct TOOLS_HairInfluence
{
    s32 bone = 0, unused = 0, slot = 0;
};

struct TOOLS_HairVertex
{
    f32                              flex = 1.0f;
    std::vector<TOOLS_HairInfluence> influences;
};

struct TOOLS_HairConstraint
{
    f32                              rest = 0.0f;
    std::vector<TOOLS_HairInfluence> a, b;
};

// "HAIR" as it goes into the file.
struct TOOLS_HairData
{
    s32                               chunk         = 0;
    s32                               flexibleCount = 0;
    std::vector<TOOLS_HairVertex>     vertices;
    std::vector<TOOLS_HairConstraint> constraints;
    TOOLS_HairSettings                settings;
};

bool            TOOLS_ParseHairText(const std::string& text, TOOLS_HairSource& hair, std::string& error);
std::vector<u8> TOOLS_HairChunk(const TOOLS_HairData& hair);
// Extended when any capsule or sphere carries an inflation.
std::vector<u8> TOOLS_HcolChunk(const std::vector<TOOLS_HairPrimitive>& primitives);
std::vector<u8> TOOLS_HconChunk(const std::vector<s32>& triangles);
