// Texture sampling: levels, wrap modes, CLUT lookup, TEXA, filters.
#pragma once

#include "host/machine/gs_memory.h"
#include "host/machine/gs_state.h"

#include <cstdint>

namespace gs
{

struct CachedLevel;

struct TexLevel
{
    uint32_t bp, bw;
    int32_t  w, h;
    int32_t  minu, maxu, minv, maxv; // region wrap values at this level

    // Addressing, resolved once per primitive.
    const uint32_t* table;
    uint32_t        base, rowUnits, unitsPerPage, mask, pwMask, phMask;
    unsigned        pwShift, phShift;

    // The level decoded into a plain array (colours, or CLUT indices), when
    // the cache holds it; null otherwise.
    const uint32_t* rgba;
    const uint8_t*  idx;
    // Its cache slot when pages are decoded as primitives need them (level
    // 0 at a page-aligned base); null otherwise.
    CachedLevel* cache;
    // The cache slot holding rgba or idx; null when there is none.
    CachedLevel* slot;
};

struct Texture
{
    const Format*   fmt;
    Store           store;
    bool            indexed;
    TexLevel        level[7];
    int             maxLevel;
    unsigned        wms, wmt;
    bool            tcc;
    unsigned        tfx;
    uint32_t        ta0, ta1;
    bool            aem;
    bool            magLinear;
    unsigned        minFilter;
    bool            needLod; // filter or level depends on the LOD
    bool            fixedLod;
    float           lodK;
    int             lodL;
    const uint32_t* clut;   // 256 entries ready to use (RGBA, alpha 0-255)
    bool            clut16; // 4-bit indices: only the first 16 entries are used
    // The registers the fields above were derived from: a primitive with the
    // same ones only re-checks its CLUT and decoded levels.
    uint64_t key[6];
    bool     keyed;
};

void SetupTexture(Texture& t, const Context& c);

// Decodes the pages of level 0 that a primitive with these nv vertices can
// sample and that are not decoded since they were last written; before the
// primitive is drawn or queued. Texels in UV come from the vertices' span
// (each pixel's lies between its corners'), a sprite's from the pixels it
// draws inside the scissor sc = {x0, y0, x1, y1, offset x, offset y};
// others take the whole level.
void NeedTexels(const Texture& t, bool fst, const Vertex* v, int nv, bool sprite, const int (&sc)[6]);

// Notes that a primitive reading the texture's decoded levels was queued:
// they are not laid out again, nor their decoded texels changed, before it
// is drawn.
void NoteQueued(const Texture& t);

// Samples n texels at level-0 texel coordinates (u, v); q gives the LOD when
// the texture needs it. Writes RGBA as 0xAABBGGRR. Hints that leave the
// result the same: runs false says that eight neighbouring texels seldom lie
// in one run of a texture row; bounded says that no coordinate before n lies
// beyond 2^20 texels either way (texels past n are sampled too, their
// coordinates anything); centres (with bounded) that they may lie on texel
// centres though they seldom lie in runs (bilinear weights all 0).
void SampleSpan(const Texture& t, int n, const float* u, const float* v, const float* q, uint32_t* out,
                bool runs = true, bool bounded = false, bool centres = false);

// Texels [u, u + n) of row v of level 0, all inside the level, read from
// local memory as it is now rather than from a decoded copy; RGBA as
// SampleSpan writes it. For passes that map pixels to texels one to one,
// which read each texel once.
void ReadTexels(const Texture& t, int u, int v, int n, uint32_t* out);

} // namespace gs
