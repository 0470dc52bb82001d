// datatool particle dump FILE
// Prints what the engine's particle loader makes of an emitter (".emi"),
// effect (".eff") or particle-definition (".parx") file, plain or compiled.

#include "base/x_random.h"
#include "data/CompiledTextFileParser.h"
#include "data/PlainTextFileParser.h"
#include "datatool/Command.h"
#include "datatool/ParticleCommands.h"
#include "lib/ToolsCommon.h"
#include "particles/EffectSys.h"
#include "particles/Emit.h"
#include "particles/LoadParticle.h"
#include "particles/PartDef.h"
#include "particles/emit/ShapeCursor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{
void PrintMatrix(const char* label, const matrix4& m)
{
    std::printf("%s\n", label);
    for (int r = 0; r < 4; r++)
        std::printf("  %g %g %g %g\n", m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]);
}

const char* ShapeName(int id)
{
    for (const CEmitDef::CShapeName& s : CEmitDef::shapeList)
        if (s.id == id)
            return s.name;
    return "(none)";
}

void PrintEmitter(const CEmitDef& d)
{
    std::printf("emitter %s hash %08x\n", d.m_Name.c_str(), d.m_NameHash.Value());
    std::printf("SHAPE %d %s\n", d.SHAPE, ShapeName(d.SHAPE));
    const struct
    {
        const char* name;
        u32         flag;
    } flags[] = {
        {"TIME_RANDOM_EACH", CEmitDef::FLAG_TIME_RANDOM_EACH}, {"EMIT_PARTICLE", CEmitDef::FLAG_EMIT_PARTICLE},
        {"SHAPE_ALIGN", CEmitDef::FLAG_SHAPE_ALIGN},           {"RANDOM_SPREAD", CEmitDef::FLAG_RANDOM_SPREAD},
        {"EMIT_OFFSET_USE", CEmitDef::FLAG_EMIT_OFFSET_USE},   {"EMIT_OUTSIDE_VIEW", CEmitDef::FLAG_EMIT_OUTSIDE_VIEW}};
    for (const auto& f : flags)
        std::printf("%s %d\n", f.name, d.Flag(f.flag) ? 1 : 0);
    std::printf("MAX_PARTICLES %d\nMAX_LIVING %d\nMIN_DIST_TO_CAM %g\nMAX_DIST_TO_CAM %g\n", d.MAX_PARTICLES,
                d.MAX_LIVING, d.MIN_DIST_TO_CAM, d.MAX_DIST_TO_CAM);
    std::printf("DELAY_FIRST %g\nTIME_EACH %g\nTIME_EACH_RANDOM %g\n", d.DELAY_FIRST, d.TIME_EACH, d.TIME_EACH_RANDOM);
    std::printf("CHANCE_TO_KILL %g\nCHANCE_TO_EMIT %g\n", d.CHANCE_TO_KILL, d.CHANCE_TO_EMIT);
    std::printf("emits %08x simple %08x\n", d.m_EmitNameHash.Value(), d.m_SimpleEffectNameHash.Value());
    std::printf("SHAPE_SIZE %g %g %g %g\n", d.SHAPE_SIZE.x, d.SHAPE_SIZE.y, d.SHAPE_SIZE.z, d.SHAPE_SIZE.w);
    std::printf("EMIT_OFFSET_SCALE %g %g %g\n", d.EMIT_OFFSET_SCALE.x, d.EMIT_OFFSET_SCALE.y, d.EMIT_OFFSET_SCALE.z);
    std::printf("EMIT_OFFSET_ROTATE %g %g %g\n", d.EMIT_OFFSET_ROTATE.pitch, d.EMIT_OFFSET_ROTATE.yaw,
                d.EMIT_OFFSET_ROTATE.roll);
    std::printf("EMIT_OFFSET_TRANSLATE %g %g %g\n", d.EMIT_OFFSET_TRANSLATE.x, d.EMIT_OFFSET_TRANSLATE.y,
                d.EMIT_OFFSET_TRANSLATE.z);
    std::printf("POINTS_ON_SHAPE %d\nRANDOM_ANGLE %g\n", d.POINTS_ON_SHAPE, d.RANDOM_ANGLE);
    PrintMatrix("offset matrix", d.m_OffsetMatrix);
}

void PrintEffect(const CEffect& e)
{
    std::printf("effect hash %08x items %d UPDATE_RADIUS %g\n", e.m_NameHash.Value(), e.m_ItemCount, e.UPDATE_RADIUS);
    int i = 0;
    for (const CEffectItem& item : e.m_Items)
    {
        std::printf("item %d partdef %s emitdef %s use matrix %d\n", i++,
                    item.m_pPartDef ? item.m_pPartDef->m_Name.c_str() : "(none)",
                    item.m_pEmitDef ? item.m_pEmitDef->m_Name.c_str() : "(none)", item.m_UseMatrix);
        PrintMatrix("matrix", item.m_Matrix);
    }
}

void PrintPartDef(const CPartDef& d)
{
    std::printf("particle %s hash %08x flags %08x\n", d.m_Name.c_str(), d.m_NameHash.Value(), d.m_Flags);
    std::printf("PRIORITY %d\nLIFESPAN %g\nVELOCITY %g %g %g\nGRAVITY_RATIO %g\n", d.PRIORITY, d.LIFESPAN, d.VELOCITY.x,
                d.VELOCITY.y, d.VELOCITY.z, d.GRAVITY_RATIO);
    std::printf("TEXTURE_SCALE %g\nFADEOUT_TIME %g\nCOLOR1 %g %g %g %g\nCOLLISION_RADIUS %g\n", d.TEXTURE_SCALE.z,
                d.FADEOUT_TIME, d.COLOR1.x, d.COLOR1.y, d.COLOR1.z, d.COLOR1.w, d.COLLISION_RADIUS);
    // The simple particle's fields.
    std::printf("SIMPLE_PARTICLE %d\nDIE_WITH_PARENT %d\nUSE_LEVEL_GRAVITY %d\nTEXTURE_SYNCH %d\nFADE_WITH_PARENT %d\n"
                "FACE_AWAY_FROM_PARENT %d\n",
                d.Flag(CPartDef::FLAG_SIMPLE_PARTICLE), d.Flag(CPartDef::FLAG_DIE_WITH_PARENT),
                d.Flag(CPartDef::FLAG_USE_LEVEL_GRAVITY), d.Flag(CPartDef::FLAG_TEXTURE_SYNCH),
                d.Flag(CPartDef::FLAG_FADE_WITH_PARENT), d.Flag(CPartDef::FLAG_FACE_AWAY_FROM_PARENT));
    std::printf("RAND_VELOCITY %g %g %g\nMASS %g\nSIZE %g RAND %g TO %g\nFADEIN_TIME %g\n", d.RAND_VELOCITY.x,
                d.RAND_VELOCITY.y, d.RAND_VELOCITY.z, d.MASS, d.TEXTURE_SCALE.z, d.TEXTURE_RAND_SCALE.z, d.SCALE_TO.z,
                d.FADEIN_TIME);
    std::printf("ROTATION %g RAND %g SPEED %g RAND %g\n", d.INIT_ROTATION.z, d.RAND_INIT_ROTATION.z, d.ROTATIONAL_VEL.z,
                d.RAND_ROTATIONAL_VEL.z);
    const int playback  = d.TEXTURE_PLAYBACK >= 0 && d.TEXTURE_PLAYBACK < 11 ? d.TEXTURE_PLAYBACK : 0;
    const int placement = d.TEXTURE_PLACEMENT >= 0 && d.TEXTURE_PLACEMENT < 9 ? d.TEXTURE_PLACEMENT : 4;
    const int blend     = d.BLEND_MODE >= 0 && d.BLEND_MODE < 6 ? d.BLEND_MODE : 0;
    std::printf("TEXTURE_PLAYBACK %d %s\nTEXTURE_PLACEMENT %d %s\nBLEND_MODE %d %s\n", d.TEXTURE_PLAYBACK,
                CPartDef::m_PlayList[playback], d.TEXTURE_PLACEMENT, CPartDef::m_TexAlignList[placement], d.BLEND_MODE,
                CPartDef::m_TexBlendList[blend]);
    std::printf("FIRST_FRAME %d\nANIM_FRAME_COUNT %d\nTEXTURE_FRAMERATE %g\natlas %d x %d\nTEXTURE_NAME \"%s\"\n",
                d.FIRST_FRAME, d.ANIM_FRAME_COUNT, d.TEXTURE_FRAMERATE, d.m_FramesPerRow, d.m_FramesPerRow,
                d.TEXTURE_NAME.c_str());
    std::printf("SCALE_NEAR %g\nSCALE_FAR %g\nSCALE_NEAR_DIST %g\nSCALE_FAR_DIST %g\nVISIBLE_NEAR %g\nVISIBLE_FAR %g\n",
                d.SCALE_NEAR, d.SCALE_FAR, d.SCALE_NEAR_DIST, d.SCALE_FAR_DIST, d.VISIBLE_NEAR, d.VISIBLE_FAR);
    std::printf("FORMULA_A \"%s\"\n", d.FORMULA_A.c_str());
}

// The first points and frames of an emitter's shape through the engine's
// shapes, from the generator seeded with 1; each emission counts as spawned.
void PrintShape(const CEmitDef& d, int count)
{
    CEmitDef def = d;
    CEmit    emit;
    emit.m_pEmitDef   = &def;
    emit.m_pShapeData = new ShapeCursor();
    x_srand(1);
    for (int i = 0; i < count; ++i)
    {
        matrix4 m;
        m.Identity();
        emit.GetPosFromShape(m);
        emit.m_EmittedCount++;
        const vector3 p = m.GetTranslation(), y = m.GetRow(1);
        std::printf("point %d: %.4f %.4f %.4f  y %.4f %.4f %.4f\n", i, p.x, p.y, p.z, y.x, y.y, y.z);
    }
}

int Particle(const std::vector<std::string>& args)
{
    if (!args.empty() && args[0] == "formula")
        return ParticleFormulaCommand(args);
    if (!args.empty() && args[0] == "swooshes")
        return ParticleSwooshesCommand(args);
    int         shapePoints = 0;
    std::string file;
    bool        usage = args.empty() || args[0] != "dump";
    for (size_t i = 1; i < args.size() && !usage; ++i)
    {
        if (args[i] == "--shape" && i + 1 < args.size())
        {
            char*      end = nullptr;
            const long n   = std::strtol(args[i + 1].c_str(), &end, 10);
            if (!end || *end || n < 0 || n > 100000)
                return DatatoolError("--shape wants a count from 0 to 100000");
            shapePoints = (int)n;
            ++i;
        }
        else if (file.empty())
            file = args[i];
        else
            usage = true;
    }
    if (usage || file.empty())
        return DatatoolError("usage: particle dump [--shape N] FILE");
    const size_t dot = file.rfind('.');
    std::string  ext = dot == std::string::npos ? "" : file.substr(dot + 1);
    for (char& c : ext)
        c = (char)std::tolower((unsigned char)c);
    if (ext != "emi" && ext != "eff" && ext != "parx")
        return DatatoolError("%s: not an emitter, effect or particle file", file.c_str());
    std::vector<unsigned char> bytes;
    if (!TOOLS_ReadFile(file, bytes))
        return DatatoolError("cannot read %s", file.c_str());

    std::unique_ptr<CTextFileParser> parser;
    if (bytes.size() >= 4 && bytes[0] == 0x01 && std::memcmp(bytes.data() + 1, "par", 3) == 0)
    {
        auto compiled = std::make_unique<CCompiledTextFileParser>();
        if (!compiled->OpenStream(bytes.data() + 4, (int)bytes.size() - 4, file.c_str()))
            return DatatoolError("%s: not a compiled property file", file.c_str());
        parser = std::move(compiled);
    }
    else
    {
        auto plain = std::make_unique<CPlainTextFileParser>(file.c_str());
        if (!plain->Load((const char*)bytes.data(), (int)bytes.size()))
            return DatatoolError("%s: cannot read as text", file.c_str());
        parser = std::move(plain);
    }
    // Registered under the file's own name without folders or extension.
    const size_t  slash = file.find_last_of("/\\");
    std::string   base  = file.substr(slash == std::string::npos ? 0 : slash + 1);
    x_std::string name(base.substr(0, base.rfind('.')).c_str());
    CEffectSys    effects;
    CLoadParticle loader;
    if (ext == "emi")
    {
        if (!loader.LoadEmitDef(effects, *parser, name))
            return DatatoolError("%s: no emitter read", file.c_str());
        PrintEmitter(*effects.FindEmitDef(CStringHash(name.c_str())));
        if (shapePoints > 0)
            PrintShape(*effects.FindEmitDef(CStringHash(name.c_str())), shapePoints);
    }
    else if (ext == "eff")
    {
        if (!loader.LoadEffect(effects, *parser, name))
            return DatatoolError("%s: no effect read", file.c_str());
        PrintEffect(*effects.FindEffect(CStringHash(name.c_str())));
    }
    else
    {
        if (!loader.LoadPartDef(effects, *parser, name))
            return DatatoolError("%s: no particle definition read", file.c_str());
        PrintPartDef(*effects.FindPartDef(name));
    }
    return 0;
}

DatatoolCommand s_Particle("particle",
                           "dump [--shape N] FILE    print an emitter, effect or particle definition as loaded (with "
                           "--shape, an emitter's first N shape points); formula TEXT [--age A] [--lifespan L]    "
                           "a formula's table row and interpreted value; swooshes FILE    print a swoosh file",
                           Particle);
} // namespace
