// Writers of the material data of mesh files and of animated texture files,
// from readable descriptions.
//
// Material description: an OBJ material library ("newmtl NAME" starts a
// material, "map_Kd FILE" gives the current stage's texture) with keys of
// our own, one statement a line ('#' starts a comment):
//   info A B C             the three values of the console material's PreLoad
//                          (MTRL, RNST and TXST chunks to preload; by default
//                          the numbers written)
//   nonames                write no MNMS chunk (materials then have no names)
//   noinfo                 write no INFO chunk
//   livo TEXT              a LIVO chunk holding TEXT
//   flags N  kind N  value F  of the current material: flags (0x800 by default),
//                          the signed 16-bit value, the float value
//   pixelsize V            the current material's texel size (a PXSZ chunk is
//                          written when any material gives one; others get 0)
//   stage                  starts another stage of the current material
//   map_Kd FILE | none     the stage's texture, added once to the file's TXTR table
//   values V0 V1 V2        the stage's three values (1 each by default)
//   settings S6 S2 A B     the 6-bit, 2-bit and two 4-bit settings
//   filefield N            the signed 4-bit field of the first word
//   texnum N               a raw texture number in place of map_Kd's entry
//   uv TYPE WAVE PU PV AMP OFF    the UV animation (type, waveform, periods, amplitude, offset)
//   test ATE DATE DATM     the stage's GS pass: alpha test, destination alpha
//   blend A B C D FIX      test and its mode, ALPHA's operands and FIX, and
//   clamp S T              CLAMP's two wrap modes (by default 1 0 0, 0 1 0 1
//                          128 and 1 1: alpha-tested ordinary blend, clamped;
//                          with pictures' alpha on the GS's scale an opaque
//                          texel under an opaque vertex draws as itself)
//
// The chunks, little-endian 32-bit words:
//   INFO  texture count, C, B, 0 (not used), A
//   MNMS  material count, then per material its name length and bytes
//   MTRL  one per material: flags, value (f32), kind (low 16 bits), 1,
//         and the number of its RNST chunk (material i has RNST i)
//   TXTR  one per texture: the file name's bytes
//   LIVO  a length and that many bytes
//   PXSZ  material count, then one f32 texel size per material
//   RNST  one per material: stage count n, the n TXST chunk numbers, two
//         unused words, 8 unused bytes, then per stage 10 bytes: ATE, DATE,
//         DATM, A, B, C, D, FIX, clamp S, clamp T
//   TXST  one per stage, 80 bytes: file field, texture number (-1 none),
//         0, 0, value 0, the four settings, values 1 and 2, then the 36-byte
//         UV record: type, waveform, two stored floats (0), period U,
//         period V, 0 (skipped), amplitude, offset.
//
// Animated texture list ("datatool atl"): "fps F", "mode N", "name TEXT" and
// one "frame FILE" per frame; written as FORM "FILE" { FORM "MTRL" { chunk
// "ATXT": fps (f32), mode, frame count, name length and bytes, then per
// frame its name length and bytes } }.
#pragma once

#include "base/x_types.h"
#include "lib/IffWriter.h"
#include "lib/ImageWriter.h"

#include <string>
#include <vector>

struct TOOLS_MaterialStage
{
    std::string texture; // "" for none
    bool        rawNumber   = false;
    s32         number      = -1; // with rawNumber
    s32         fileField   = 0;
    float       values[3]   = {1.0f, 1.0f, 1.0f};
    u32         settings[4] = {0, 0, 0, 0};
    u32         uvType = 0, uvWave = 0;
    float       periodU = 0.0f, periodV = 0.0f, amplitude = 1.0f, offset = 0.0f;
    // ATE, DATE, DATM, ALPHA A, B, C, D, FIX, clamp S, clamp T.
    u8 pass[10] = {1, 0, 0, 0, 1, 0, 1, 128, 1, 1};
};

struct TOOLS_Material
{
    std::string                      name;
    u32                              flags        = 0x800;
    s32                              kind         = 0;
    float                            value        = 1.0f;
    bool                             hasPixelSize = false;
    float                            pixelSize    = 0.0f;
    std::vector<TOOLS_MaterialStage> stages;
};

struct TOOLS_MaterialLibrary
{
    std::vector<TOOLS_Material> materials;
    u32                         a = 0, b = 0, c = 0;
    bool                        counts = false; // a, b, c given
    bool                        info = true, names = true, livo = false;
    std::string                 livoText;
};

bool TOOLS_ParseMaterialLibrary(const std::string& text, TOOLS_MaterialLibrary& out, std::string& error);
// The ten pass bytes a stage's RNST entry holds (see clamp above).
void TOOLS_StagePass(const TOOLS_MaterialStage& s, u8 out[10]);
// The material chunks in file order: INFO, MNMS, MTRL..., TXTR..., LIVO, PXSZ, RNST..., TXST...
void TOOLS_MaterialChunks(const TOOLS_MaterialLibrary& lib, std::vector<TOOLS_IffNode>& out);
// A whole file: FORM TAG holding the chunks.
void TOOLS_WriteMaterialFile(const TOOLS_MaterialLibrary& lib, const std::string& formTag, std::vector<u8>& out);

struct TOOLS_AnimatedTexture
{
    float                    fps  = 30.0f;
    u32                      mode = 2;
    std::string              name;
    std::vector<std::string> frames;
};

bool TOOLS_ParseAnimatedTextureList(const std::string& text, TOOLS_AnimatedTexture& out, std::string& error);
void TOOLS_WriteAnimatedTexture(const TOOLS_AnimatedTexture& atl, std::vector<u8>& out);

// A picture from one readable line: "solid W H R G B A", or
// "checker W H CELL R G B A R G B A" (squares of CELL pixels, the first
// colour at the top left), or "bricks W H BW BH R G B A R G B A" (bricks of
// the first colour laid in the second's mortar). Sizes from 1 to 1024.
bool TOOLS_PictureFromText(const std::string& text, ImagePixels& out, std::string& error);
// The stored image of such a line; a trailing "format NAME" stores it in
// that pixel format (names as IMG_FormatByName takes them), else 32-bit.
bool TOOLS_StoredPictureFromText(const std::string& text, std::vector<u8>& out, std::string& error);
