// The description texts datatool reads beside pictures, meshes and sounds,
// from untrusted bytes: the first byte picks the reader, the rest is the
// text. Each must refuse what it cannot use with an error, never read past
// the text or build from a value out of range.
#include "FuzzFolder.h"
#include "lib/AnimWriter.h"
#include "lib/FontWriter.h"
#include "lib/GeomWriter.h"
#include "lib/IffWriter.h"
#include "lib/MaterialWriter.h"
#include "lib/MemCardWriter.h"
#include "lib/MorphWriter.h"
#include "lib/PathNavWriter.h"
#include "lib/PvsWriter.h"
#include "lib/SoundWriter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    const std::string& folder = FuzzFolder();
    const std::string  text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string        error;
    switch (data[0] % 12)
    {
    case 0:
    {
        TOOLS_AnimKeys keys;
        TOOLS_ParseAnimKeys(text, keys, error);
        break;
    }
    case 1:
    {
        TOOLS_MorphKeys keys;
        TOOLS_ParseMorphKeys(text, keys, error);
        break;
    }
    case 2:
    {
        std::vector<TOOLS_Plane> planes;
        TOOLS_ParsePlaneList(text, planes, error);
        break;
    }
    case 3:
    {
        TOOLS_Rig rig;
        TOOLS_ParseRig(text, rig, error);
        break;
    }
    case 4:
    {
        TOOLS_PvsFile pvs;
        TOOLS_ParsePvsText(text, pvs, error);
        break;
    }
    case 5:
    {
        TOOLS_AnimatedTexture atl;
        TOOLS_ParseAnimatedTextureList(text, atl, error);
        break;
    }
    case 6:
    {
        std::vector<TOOLS_FontGlyph> glyphs;
        TOOLS_ParseGlyphList(text, glyphs, error);
        break;
    }
    case 7:
    {
        McfSource mcf;
        MCF_Parse(text, folder, mcf, error);
        break;
    }
    case 8:
    {
        TOOLS_IffFile iff;
        TOOLS_ParseIffText(text, folder, iff, error);
        break;
    }
    case 9:
    {
        SOUND_Wave wave;
        SOUND_Synth(text, wave, error);
        break;
    }
    case 10:
    {
        std::string out;
        PATHNAV_Dump(text, out, error);
        break;
    }
    default:
    {
        // The sound bank's object list; the sounds it names are looked for
        // in an empty folder.
        SOUND_BuildBank(text, folder, folder + "/bank", error);
        break;
    }
    }
    return 0;
}
