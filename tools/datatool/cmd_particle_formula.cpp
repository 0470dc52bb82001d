// datatool particle formula TEXT [--age A] [--lifespan L]
// datatool particle swooshes FILE
// A formula's table row and its interpreted value for a particle of the given
// age; a swoosh file's definitions as the engine reads them.

#include "data/TextFile.h"
#include "datatool/Command.h"
#include "datatool/ParticleCommands.h"
#include "lib/ToolsCommon.h"
#include "particles/PartDef.h"
#include "particles/Particle.h"
#include "particles/ParticleFormulaHandler.h"
#include "particles/Swoosh.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// Implements two particle inspection commands that print to standard output. The formula command
// fills a local definition and particle, points the formula handler's static state at them, then
// gets the value by two routes: the table function found for the text, and the text interpreter.
// The swoosh command parses a definition file through the manager and prints the fields it stored.
// The handler's statics must be set before either route runs, and the particle pointer is cleared
// before the local particle goes out of scope.
bool ParseFloatArgument(const std::string& text, float& value)
{
    // strtof leaves end at the first character it could not convert, so "1.5" is accepted and
    // "1.5x" is rejected. Empty text also leaves end on a terminator, which is why it needs its
    // own test.
    char* end = nullptr;
    value     = std::strtof(text.c_str(), &end);
    return end && !*end && !text.empty();
}

// Values print as raw 32-bit patterns, eight hex digits each, so -1 shows as ffffffff.
void PrintInts(const char* label, const int* values, int count)
{
    std::printf("  %s", label);
    for (int i = 0; i < count; i++)
        std::printf(" %08x", (unsigned int)values[i]);
    std::printf("\n");
}
} // namespace

int ParticleFormulaCommand(const std::vector<std::string>& args)
{
    std::string text;
    float       age = 0.0f, lifespan = 1.0f;
    bool        usage = false, haveText = false;
    // args[0] is the subcommand word, so the scan starts after it.
    for (size_t i = 1; i < args.size() && !usage; ++i)
    {
        if ((args[i] == "--age" || args[i] == "--lifespan") && i + 1 < args.size())
        {
            if (!ParseFloatArgument(args[i + 1], args[i] == "--age" ? age : lifespan))
                return DatatoolError("%s wants a number", args[i].c_str());
            // Steps over the value just parsed, so it is not taken for the formula text on the
            // next pass.
            ++i;
        }
        else if (!haveText)
        {
            text     = args[i];
            haveText = true;
        }
        else
            usage = true;
    }
    if (usage || !haveText)
        return DatatoolUsage("particle formula TEXT [--age A] [--lifespan L]");
    CPartDef  def;
    CParticle particle;
    def.m_Lifespan                         = lifespan;
    particle.m_pPartDef                    = &def;
    particle.m_Age                         = age;
    // Table functions are called without arguments, so the particle and the time have to reach
    // them through the handler's statics.
    CParticleFormulaHandler::m_pParticle   = &particle;
    CParticleFormulaHandler::ActualTime    = age;
    const ParticleFormulaFunction function = CParticleFormulaHandler::GetFunctionAddress(text.c_str());
    int                           row      = -1;
    // The table ends at a row with a null function. A failed lookup skips the loop and leaves row
    // at -1, and when several rows share one function the last of them is reported.
    for (int i = 0; function && ParticleFormulaTable[i].function; i++)
        if (ParticleFormulaTable[i].function == function)
            row = i;
    if (row >= 0)
        std::printf("table: row %d \"%s\" = %g\n", row, ParticleFormulaTable[row].text, function());
    else
        std::printf("table: not found\n");
    int         error                    = 0;
    const float value                    = CParticleFormulaHandler::Evaluate(text.c_str(), &error);
    CParticleFormulaHandler::m_pParticle = nullptr;
    std::printf("interpreted at age %g (life span %g): %g error %d\n", age, lifespan, value, error);
    return 0;
}

int ParticleSwooshesCommand(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return DatatoolUsage("particle swooshes FILE");
    std::vector<unsigned char> bytes;
    if (!TOOLS_ReadFile(args[1], bytes))
        return DatatoolError("cannot read %s", args[1].c_str());
    // The extra zero terminates the text but is left out of the length: a 10-byte file gives an
    // 11-byte buffer and a length of 10.
    bytes.push_back(0);
    CTextFile file;
    file.LoadTextFile((char*)bytes.data(), (int)bytes.size() - 1);
    CSwooshManager swooshes;
    swooshes.LoadSwooshDefinitions(file);
    std::printf("%d swoosh definitions\n", swooshes.m_Count);
    // In file order: the manager keeps the latest first.
    for (auto it = swooshes.m_Definitions.rbegin(); it != swooshes.m_Definitions.rend(); ++it)
    {
        const CSwooshDefinition& d = **it;
        std::printf("swoosh \"%s\"\n", d.m_Name);
        std::printf("  verts %d shape %d swipe %d texture \"%s\" textype %d blend %d type %d play %d tex_fps %g\n",
                    d.m_VertexCount, d.m_Shape, d.m_SwipeType, d.m_TextureName, d.m_TexType, d.m_TexBlendType, d.m_Type,
                    d.m_PlayType, d.m_TexFps);
        std::printf("  size %g to %g alpha %g fade_all %d time_fade_all %g time_end_all %g time_end_seg %g "
                    "time_fade_seg %g\n",
                    d.m_SizeStart, d.m_SizeEnd, d.m_StartAlphaAll, d.m_FadeAll, d.m_TimeFadeAll, d.m_TimeEndAll,
                    d.m_TimeEndSeg, d.m_TimeFadeSeg);
        std::printf("  tex_width %g tiles %g sample_fps %g rotate %d scale %d color %d vert_alpha %d splines %d "
                    "align_screen %d\n",
                    d.m_TexWidth, d.m_Tiles, d.m_SampleFps, d.m_UseRotate, d.m_UseScale, d.m_UseColor, d.m_UseVertAlpha,
                    d.m_UseSplines, d.m_AlignScreen);
        std::printf("  hotpoint \"%s\" texture_bitset %08x %08x\n", d.m_HotPointName, d.m_TextureBitset[0],
                    d.m_TextureBitset[1]);
        PrintInts("side_color_start", d.m_SideColorStart, CSwooshDefinition::MAX_SIDES);
        PrintInts("side_color_end", d.m_SideColorEnd, CSwooshDefinition::MAX_SIDES);
    }
    return 0;
}
