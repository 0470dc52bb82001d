// datatool particle dump FILE
// datatool particle compile IN OUT
// datatool particle pack OUT.ppk --root DIR [--data-path P] FILES...
// datatool particle dump PACK.ppk [NAMES...]
// Prints what the engine's particle loader makes of an emitter (".emi"),
// effect (".eff") or particle-definition (".parx") file, plain or compiled,
// and what it hands the renderer: the material of each texture index and the
// texture base of each swoosh a definition draws.

#include "base/x_printf.h"
#include "base/x_random.h"
#include "data/CauseTypes.h"
#include "data/CompiledTextFileParser.h"
#include "data/PlainTextFileParser.h"
#include "data/TreeFile.h"
#include "data/resources/ResourceCacheManager.h"
#include "datatool/Command.h"
#include "datatool/ParticleCommands.h"
#include "game/Game.h"
#include "lib/ParticleCompiler.h"
#include "lib/ToolsCommon.h"
#include "lib/TreeWriter.h"
#include "links/Link.h"
#include "particles/EffectSys.h"
#include "particles/Emit.h"
#include "particles/LoadParticle.h"
#include "particles/PartDef.h"
#include "particles/Swoosh.h"
#include "particles/emit/ShapeCursor.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/ResourceManagers.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{
// Loads emitter, effect and particle definitions through the engine's loader and prints the
// result, and also compiles single files or packs many. Particle chooses the sub-command; a dump
// goes to DumpPack for a .ppk, and otherwise loads one loose file itself. Both dumps build a
// CRendererSide, then a CEffectSys, then a CLoadParticle, and that order matters because the
// loader is given the renderer's swoosh manager. A definition is loaded under a name, looked up
// again in the CEffectSys by that name, and printed from there. The loader gathers texture indexes
// across loads, so their table comes last.
void PrintMatrix(const char* label, const matrix4& m)
{
    std::printf("%s\n", label);
    for (int r = 0; r < 4; r++)
        std::printf("  %g %g %g %g\n", m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]);
}

// The first entry with this id wins. An id that is not listed gives "(none)", so the caller has a
// string to print in either case.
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
    // Keeps each printed name beside its mask. Every flag in this table is printed as 1 or 0, set
    // or not, unlike in PrintPartDef, which names only those that are set.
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
    // The child effects are shown as hashes only. No look-up is made here, so they print the same
    // whether or not the children were loaded.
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
    // Counts the items really walked, apart from m_ItemCount in the header line, so the dump shows
    // it if the two differ.
    int i = 0;
    for (const CEffectItem& item : e.m_Items)
    {
        // Either pointer may be null when an item has no such definition, and "(none)" then stands
        // in for the name.
        std::printf("item %d partdef %s emitdef %s use matrix %d\n", i++,
                    item.m_pPartDef ? item.m_pPartDef->m_Name.c_str() : "(none)",
                    item.m_pEmitDef ? item.m_pEmitDef->m_Name.c_str() : "(none)", item.m_UseMatrix);
        PrintMatrix("matrix", item.m_Matrix);
    }
}

// Finds the keyword for a stored value; the first match wins. The callers pass each list's length
// as a plain number, such as 10 for m_AlignList, so the number must follow when a list is
// shortened or extended, or the search runs past the end or misses entries.
const char* ListName(const CPartDef::SListEntry* list, int count, int value)
{
    for (int i = 0; i < count; ++i)
        if (list[i].value == value)
            return list[i].keyword;
    return "(none)";
}

void PrintV3(const char* name, const vector3& v) { std::printf("%s %g %g %g\n", name, v.x, v.y, v.z); }

void PrintPartDef(const CPartDef& d)
{
    // The raw flag word comes first, so a bit without a name in the table below still shows up in
    // the hexadecimal value.
    std::printf("particle %s hash %08x flags %08x\n", d.m_Name.c_str(), d.m_NameHash.Value(), d.m_Flags);
    const struct
    {
        const char* name;
        u32         flag;
    } flags[] = {{"POSITION_RELATIVE", CPartDef::PDF_POSITION_RELATIVE},
                 {"KILL_WAIT_FOR_CHILD", CPartDef::PDF_KILL_WAIT_FOR_CHILD},
                 {"DIE_WITH_PARENT", CPartDef::PDF_DIE_WITH_PARENT},
                 {"USE_LEVEL_GRAVITY", CPartDef::PDF_USE_LEVEL_GRAVITY},
                 {"USE_INITIAL_POS", CPartDef::PDF_USE_INITIAL_POS},
                 {"INVISIBLE", CPartDef::PDF_INVISIBLE},
                 {"PHYSICS", CPartDef::PDF_PHYSICS},
                 {"TEXTURE_SYNCH", CPartDef::PDF_TEXTURE_SYNCH},
                 {"COLOR_SYNCH", CPartDef::PDF_COLOR_SYNCH},
                 {"IS_3D", CPartDef::PDF_IS_3D},
                 {"ADD_PARENT_VEL", CPartDef::PDF_ADD_PARENT_VEL},
                 {"FORMULA_DROPIN", CPartDef::PDF_FORMULA_DROPIN},
                 {"FADE_WITH_PARENT", CPartDef::PDF_FADE_WITH_PARENT},
                 {"HAS_COLLISION_LINKS", CPartDef::PDF_HAS_COLLISION_LINKS},
                 {"SIMPLE_PARTICLE", CPartDef::PDF_SIMPLE_PARTICLE},
                 {"POST_EFFECT", CPartDef::PDF_POST_EFFECT},
                 {"EXCLUDE_MY_VIEW", CPartDef::PDF_EXCLUDE_MY_VIEW},
                 {"EXCLUDE_OTHERS_VIEW", CPartDef::PDF_EXCLUDE_OTHERS_VIEW},
                 {"ALWAYS_UPDATE", CPartDef::PDF_ALWAYS_UPDATE},
                 {"CENTER_POINT_VISIBLE", CPartDef::PDF_CENTER_POINT_VISIBLE},
                 {"NO_Z_TEST", CPartDef::PDF_NO_Z_TEST},
                 {"SORTED_RENDER", CPartDef::PDF_SORTED_RENDER},
                 {"ALLOW_CLIPPING", CPartDef::PDF_ALLOW_CLIPPING},
                 {"FACE_AWAY_FROM_PARENT", CPartDef::PDF_FACE_AWAY_FROM_PARENT},
                 {"TEXTURES_MISSING", CPartDef::PDF_TEXTURES_MISSING},
                 {"HAS_ROTATIONAL_ACCEL", CPartDef::PDF_HAS_ROTATIONAL_ACCEL},
                 {"SCALE_CHANGES", CPartDef::PDF_SCALE_CHANGES}};
    std::printf("flags:");
    for (const auto& f : flags)
        if (d.Flag(f.flag))
            std::printf(" %s", f.name);
    std::printf("\n");
    std::printf("PRIORITY %d\nPOS_PREV_COUNT %d\nPOS_PREV_SKIP %d\nSPEED %g\nRAND_SPEED %g\nRENDER_ORDER %g\n",
                d.m_Priority, d.m_PosPrevCount, d.m_PosPrevSkip, d.m_Speed, d.m_RandSpeed, d.m_RenderOrder);
    std::printf("MAX_QUANTITY %d\nLIFESPAN %g\nRAND_LIFESPAN %g\n", d.m_MaxQuantity, d.m_Lifespan, d.m_RandLifespan);
    PrintV3("INIT_POS_SCALE", d.m_InitPosScale);
    PrintV3("INIT_POS_ROTATION", d.m_InitPosRotation);
    PrintV3("INIT_POS_TRANSLATION", d.m_InitPosTranslation);
    PrintMatrix("initial-position matrix", d.m_InitPosMatrix);
    PrintV3("VELOCITY", d.m_Velocity);
    PrintV3("RAND_VELOCITY", d.m_RandVelocity);
    std::printf("MAX_VELOCITY %g\n", d.m_MaxVelocity);
    PrintV3("ACCELERATION", d.m_Acceleration);
    PrintV3("INIT_ROTATION", d.m_InitRotation);
    PrintV3("RAND_INIT_ROTATION", d.m_RandInitRotation);
    PrintV3("ROTATIONAL_VEL", d.m_RotationalVel);
    PrintV3("RAND_ROTATIONAL_VEL", d.m_RandRotationalVel);
    PrintV3("ROTATIONAL_ACCEL", d.m_RotationalAccel);
    std::printf("MAX_ROTATIONAL_VEL %g\nMASS %g\nRAND_MASS %g\nDRAG %g\nGRAVITY_RATIO %g\nRAND_GRAVITY_RATIO %g\n",
                d.m_MaxRotationalVel, d.m_Mass, d.m_RandMass, d.m_Drag, d.m_GravityRatio, d.m_RandGravityRatio);
    // Values chosen from a list are printed as number and keyword together, so one that matches no
    // keyword stays readable as its number followed by "(none)".
    std::printf("GHOST_COUNT %d\nALIGNMENT %d %s\nSWOOSH_NAME \"%s\"\nTEXTURE_SET \"%s\"\n", d.m_GhostCount,
                d.m_Alignment, ListName(CPartDef::m_AlignList, 10, d.m_Alignment), d.m_SwooshName.c_str(),
                d.m_TextureSet.c_str());
    std::printf("FIRST_FRAME %d\nANIM_FRAME_COUNT %d\n", d.m_FirstFrame, d.m_AnimFrameCount);
    PrintV3("TEXTURE_SCALE", d.m_TextureScale);
    PrintV3("SCALE_TO", d.m_ScaleTo);
    PrintV3("TEXTURE_RAND_SCALE", d.m_TextureRandScale);
    std::printf("TEXTURE_FRAMERATE %g\nANIM_RAND_FPS %g\nFADEOUT_TIME %g\nFADEIN_TIME %g\n", d.m_TextureFrameRate,
                d.m_AnimRandFps, d.m_FadeOutTime, d.m_FadeInTime);
    std::printf("TEXTURE_PLAYBACK %d %s\nTEXTURE_PLACEMENT %d %s\nBLEND_MODE %d %s\n", d.m_TexturePlayback,
                ListName(CPartDef::m_PlayList, 11, d.m_TexturePlayback), d.m_TexturePlacement,
                ListName(CPartDef::m_TexAlignList, 9, d.m_TexturePlacement), d.m_BlendMode,
                ListName(CPartDef::m_TexBlendList, 6, d.m_BlendMode));
    std::printf("NUM_COLORS %d %s\nCOLOR_PULSE_TYPE %d %s\nCOLOR_PULSE_RAMP %d %s\nDRAW_ORDER %d %s\n", d.m_NumColors,
                ListName(CPartDef::m_ColorPickList, 5, d.m_NumColors), d.m_ColorPulseType,
                ListName(CPartDef::m_PulsePlayList, 6, d.m_ColorPulseType), d.m_ColorPulseRamp,
                ListName(CPartDef::m_ColorRampList, 3, d.m_ColorPulseRamp), d.m_DrawOrder,
                ListName(CPartDef::m_DrawOrderList, 6, d.m_DrawOrder));
    std::printf("COLOR_PULSE_PER_SEC %g\n", d.m_ColorPulsePerSec);
    // The printed names count from 1 and the array from 0, so COLOR1 is m_Colors[0] and COLOR4 is
    // m_Colors[3].
    for (int i = 0; i < 4; ++i)
        std::printf("COLOR%d %d %d %d %d\n", i + 1, d.m_Colors[(size_t)i].r, d.m_Colors[(size_t)i].g,
                    d.m_Colors[(size_t)i].b, d.m_Colors[(size_t)i].a);
    std::printf("COLOR_2_RATIO %g\nSCALE_NEAR %g\nSCALE_FAR %g\nSCALE_NEAR_DIST %g\nSCALE_FAR_DIST %g\n",
                d.m_Color2Ratio, d.m_ScaleNear, d.m_ScaleFar, d.m_ScaleNearDist, d.m_ScaleFarDist);
    std::printf("VISIBLE_NEAR %g\nVISIBLE_FAR %g\nCOLLISION_RADIUS %g\n", d.m_VisibleNear, d.m_VisibleFar,
                d.m_CollisionRadius);
    // Pairs each formula's text with the function the loader found for it. Both are held as
    // pointers into d, so nothing is copied, and the table is valid only as long as d is.
    const struct
    {
        const char*                    name;
        const x_std::string*           text;
        const ParticleFormulaFunction* func;
    } formulas[] = {{"FORMULA_X", &d.m_FormulaX, &d.m_FormulaFuncX},
                    {"FORMULA_Y", &d.m_FormulaY, &d.m_FormulaFuncY},
                    {"FORMULA_Z", &d.m_FormulaZ, &d.m_FormulaFuncZ},
                    {"FORMULA_XROT", &d.m_FormulaXRot, &d.m_FormulaFuncXRot},
                    {"FORMULA_YROT", &d.m_FormulaYRot, &d.m_FormulaFuncYRot},
                    {"FORMULA_ZROT", &d.m_FormulaZRot, &d.m_FormulaFuncZRot},
                    {"FORMULA_XSCALE", &d.m_FormulaXScale, &d.m_FormulaFuncXScale},
                    {"FORMULA_YSCALE", &d.m_FormulaYScale, &d.m_FormulaFuncYScale},
                    {"FORMULA_ZSCALE", &d.m_FormulaZScale, &d.m_FormulaFuncZScale},
                    {"FORMULA_A", &d.m_FormulaA, &d.m_FormulaFuncA}};
    // The suffix " (table)" appears when the function pointer is set. A formula without it has its
    // text only.
    for (const auto& f : formulas)
        std::printf("%s \"%s\"%s\n", f.name, f.text->c_str(), *f.func ? " (table)" : "");
    std::printf("FORMULA_DROPIN_NAME \"%s\"\n", d.m_FormulaDropInName.c_str());
    // m_FramesPerRow gives both sides, as the atlas has as many rows as columns. The cell size is
    // taken from the first cell.
    std::printf("atlas %d x %d\ncell size %g\n", d.m_FramesPerRow, d.m_FramesPerRow, d.m_UVCoords[0].size);
    int links = 0;
    // The list ends at a null m_pNext. m_pLinks itself is used without a test, so a registered
    // definition must have a link object, even if its list is empty.
    for (const CLink* l = d.m_pLinks->m_pHead; l; l = l->m_pNext)
        ++links;
    std::printf("links %d\n", links);
    // Asks about causes 1 to 31 instead of walking the links, so two links with the same cause
    // give one line, and the count above can be larger than the number of lines. A cause without a
    // name in CauseTypeName prints as "(game)".
    for (int type = 1; type < 32; ++type)
        if (d.m_pLinks->HasCause((s16)type))
            std::printf("  cause %d %s\n", type, CauseTypeName(type) ? CauseTypeName(type) : "(game)");
}

// The loader's textures go through a material manager of the console's, as
// in the game; the swoosh definitions are the game's own file from the data
// folder (the current folder for the tool).
class CRendererSide
{
public:
    // Remembers the current material manager before replacing it, and notes whether an engine
    // resource manager is missing. Only in that case does this object install the resources, and
    // only then may its destructor remove them.
    CRendererSide() : m_Previous(g_pMaterialManager), m_Resources(g_pEngineResourceManager == nullptr)
    {
        if (m_Resources)
        {
            CGameEngineResources::Install();
            InstallResourceManagers();
        }
        // The members are fully built before this body runs, so the global points at a finished
        // manager. It has to be set before any definition is loaded, because the loader's textures
        // go through it.
        g_pMaterialManager = &m_Materials;
        char file[CGame::DATA_FILE_NAME_SIZE];
        // If the swoosh file cannot be located, the manager simply stays without its definitions,
        // and a definition that names a swoosh is then reported as having none.
        if (CGame::GetDataFileName("Data\\Swooshes\\Swooshes.swh", "", file))
            m_Swooshes.LoadSwooshDefinitions(file);
    }
    // Puts the old manager back first, since m_Materials is destroyed right after this body and
    // the global would otherwise point at a dead object. The resources are removed in the reverse
    // of the order in which they were installed.
    ~CRendererSide()
    {
        g_pMaterialManager = m_Previous;
        if (m_Resources)
        {
            RemoveResourceManagers();
            CGameEngineResources::Remove();
        }
    }
    // A copy would restore the global and remove the resources a second time, so copying is ruled
    // out.
    CRendererSide(const CRendererSide&)            = delete;
    CRendererSide& operator=(const CRendererSide&) = delete;

    // Its address is handed to CLoadParticle, so this object has to be declared before the loader
    // and outlive it.
    CSwooshManager m_Swooshes;

private:
    // The manager that was current before this object, possibly null. It is only put back, never
    // deleted here.
    CMaterialManager*   m_Previous;
    // True when this object installed the engine resources itself and so has to remove them.
    bool                m_Resources;
    CPS2MaterialManager m_Materials;
};

// A definition's first texture index, and the textures and base of the
// swoosh it names as the loader left them for its level.
void PrintDefTextures(const CPartDef& d, const CLoadParticle& loader)
{
    std::printf("first texture index %d\n", d.m_FirstTextureIndex);
    if (d.m_SwooshName.empty())
        return;
    // Covers a loader without a swoosh manager as well as a name the manager does not know. Both
    // end in the "no definition" line.
    const CSwooshDefinition* swoosh =
        loader.m_pSwooshManager ? loader.m_pSwooshManager->GetSwooshDefinition(d.m_SwooshName.c_str()) : nullptr;
    if (!swoosh)
    {
        std::printf("swoosh \"%s\": no definition\n", d.m_SwooshName.c_str());
        return;
    }
    // base keeps this 0 when the map has no entry for the level, so the "(no entry)" suffix is
    // what tells that case from a real base of 0.
    int       base = 0;
    const int has  = swoosh->GetTextureFirstHandleIndexMap(loader.m_pLevel, base);
    std::printf("swoosh \"%s\": textures %d base %d%s\n", swoosh->m_Name, swoosh->m_TextureCount, base,
                has ? "" : " (no entry)");
}

// Every texture index the loader handed out, with its material.
void PrintTextureTable(const CLoadParticle& loader)
{
    std::printf("textures %u\n", (unsigned)loader.m_Textures.size());
    for (size_t i = 0; i < loader.m_Textures.size(); ++i)
        std::printf("  texture %u material %d\n", (unsigned)i, loader.m_Textures[i]);
}

// The first points and frames of an emitter's shape through the engine's
// shapes, from the generator seeded with 1; each emission counts as spawned.
void PrintShape(const CEmitDef& d, int count)
{
    // The emitter holds a non-const pointer to its definition, so it works on a local copy and the
    // registered one stays untouched.
    CEmitDef def = d;
    CEmit    emit;
    emit.m_pEmitDef   = &def;
    emit.m_pShapeData = new ShapeCursor();
    x_srand(1);
    for (int i = 0; i < count; ++i)
    {
        // Each point starts from a fresh identity matrix. Without the reset, one point's transform
        // would carry over into the next.
        matrix4 m;
        m.Identity();
        emit.GetPosFromShape(m);
        // Nothing is spawned here, so the count is advanced by hand. It moves after the shape
        // call, so the first point is made with the emitter's starting count.
        emit.m_EmittedCount++;
        const vector3 p = m.GetTranslation(), y = m.GetRow(1);
        std::printf("point %d: %.4f %.4f %.4f  y %.4f %.4f %.4f\n", i, p.x, p.y, p.z, y.x, y.y, y.z);
    }
}

// The kind comes from the file's name and is settled before anything is read. The output is
// written only after a successful compile, so a faulty source does not overwrite an earlier
// result.
int Compile(const std::string& in, const std::string& out)
{
    ParticleFileKind kind;
    if (!PARTICLE_KindOf(in, kind))
        return DatatoolError("%s: not an emitter, effect or particle file", in.c_str());
    std::vector<unsigned char> bytes, compiled;
    if (!TOOLS_ReadFile(in, bytes))
        return DatatoolError("cannot read %s", in.c_str());
    std::string error;
    if (!PARTICLE_Compile(std::string(bytes.begin(), bytes.end()), kind, compiled, error))
        return DatatoolError("%s: %s", in.c_str(), error.c_str());
    if (!TOOLS_WriteFile(out, compiled.data(), compiled.size()))
        return DatatoolError("cannot write %s", out.c_str());
    return 0;
}

// The loader's reports of entries it does not know.
void PrintUnknown(const char* text)
{
    // 13 is the length of "unknown Token", so whatever follows is accepted. Other text sent to the
    // capture is dropped, which keeps it out of the dump.
    if (std::strncmp(text, "unknown Token", 13) == 0)
        std::fputs(text, stdout);
}

// particle pack OUT.ppk --root DIR [--data-path P] FILES...: the files
// compiled into a particle PAK, keyed as tree pack keys them.
int ParticlePack(const std::vector<std::string>& args)
{
    TOOLS_PackSources sources;
    // args[0] is the word "pack" and is left out. The caller has already matched it, so begin() +
    // 1 is valid. Zero and negative results both end in the usage message.
    if (TOOLS_ParsePackArgs(std::vector<std::string>(args.begin() + 1, args.end()), sources) <= 0)
        return DatatoolUsage("particle pack OUT.ppk --root DIR [--data-path P] FILES...");
    std::vector<std::pair<std::string, std::string>> found;
    std::vector<TOOLS_TreeEntry>                     entries;
    std::vector<u8>                                  image;
    std::string                                      error;
    // Each step feeds the next: the sources give the list of files, the files give the entries,
    // and the entries give the PAK image. The first failure stops the chain and leaves its message
    // in error.
    if (!TOOLS_CollectPackFiles(sources, found, error) || !TOOLS_ReadPackEntries(found, entries, error) ||
        !PARTICLE_BuildPack(entries, image, error))
        return DatatoolError("%s", error.c_str());
    if (!TOOLS_WriteFile(sources.out, image.data(), image.size()))
        return DatatoolError("cannot write %s", sources.out.c_str());
    std::printf("%s: %u files, %u bytes\n", sources.out.c_str(), (unsigned)entries.size(), (unsigned)image.size());
    return 0;
}

// particle dump PACK.ppk [NAMES...]: the PAK's entries, then each named
// definition (a data name, as a precache list gives it) loaded from the PAK
// as the precache manager loads it, what it names found there first.
int DumpPack(const std::string& file, const std::vector<std::string>& names)
{
    std::vector<unsigned char> bytes;
    if (!TOOLS_ReadFile(file, bytes))
        return DatatoolError("cannot read %s", file.c_str());
    // The tree reader takes a 32-bit length. A larger file would be cut by the cast below, so it
    // is refused here.
    if (bytes.size() > 0xFFFFFFFFu)
        return DatatoolError("cannot read %s", file.c_str());
    CTreeFile pack(bytes.data(), (u32)bytes.size());
    // As `tree list`: no entries from a directory that claims some is damage.
    if (!pack.GetNumFiles() && bytes.size() >= 4 && (bytes[0] | bytes[1] | bytes[2] | bytes[3]))
        return DatatoolError("%s: damaged directory", file.c_str());
    std::printf("pack %s: %d files\n", file.c_str(), pack.GetNumFiles());
    for (int i = 0; i < pack.GetNumFiles(); ++i)
    {
        const CFileEntry& e        = pack.GetEntry(i);
        const u8*         data     = (const u8*)pack.GetFileData(i);
        // A compiled entry begins with the byte 0x01 and the letters "par". The length is tested
        // first, so a shorter entry is not read past its end.
        const bool        compiled = e.m_Length >= 4 && data[0] == 0x01 && std::memcmp(data + 1, "par", 3) == 0;
        std::printf("entry %08x %u bytes%s\n", e.m_NameHash, e.m_Length, compiled ? " compiled" : " not compiled");
    }
    CRendererSide renderer;
    CEffectSys    effects;
    CLoadParticle loader("$\\", &renderer.m_Swooshes, nullptr);
    // Has to be set before the first load, since this is where the loader looks for the things a
    // definition names.
    loader.m_pTreeFile = &pack;
    // One CEffectSys and one loader serve all the names, so definitions and textures from earlier
    // names are still present when later ones load. The first bad name ends the command, with the
    // output up to that point already printed.
    for (const std::string& n : names)
    {
        const std::string game  = TOOLS_TreeGameName(n);
        const int         entry = pack.FindFileByName(game.c_str());
        ParticleFileKind  kind;
        // The look-up uses the converted game name, while the kind is taken from the name as
        // typed. A name whose extension is not recognized gets the same message as one that is
        // absent.
        if (entry < 0 || !PARTICLE_KindOf(n, kind))
            return DatatoolError("%s: not in the pack", n.c_str());
        const u8*               data   = (const u8*)pack.GetFileData(entry);
        const u32               length = pack.GetEntry(entry).m_Length;
        CCompiledTextFileParser parser;
        // The parser gets the data after the four signature bytes, so an entry of 100 bytes gives
        // it 96. The length test also keeps that difference from going negative.
        if (length < 4 || data[0] != 0x01 || std::memcmp(data + 1, "par", 3) != 0 ||
            !parser.OpenStream(data + 4, (int)length - 4, game.c_str()))
            return DatatoolError("%s: not a compiled file", n.c_str());
        // Registered as the precache manager names it: the data name
        // without its extension.
        x_std::string name(game.substr(0, game.rfind('.')).c_str());
        std::printf("== %s as %s\n", n.c_str(), name.c_str());
        if (kind == ParticleFileKind::EMITTER)
        {
            // The return value is not used. Whether the emitter was registered decides if it is
            // printed, and if not, only the heading line appears and the loop goes on with the
            // next name.
            loader.LoadEmitDef(effects, parser, name);
            if (const CEmitDef* d = effects.FindEmitDef(CStringHash(name.c_str())))
                PrintEmitter(*d);
        }
        else if (kind == ParticleFileKind::EFFECT)
        {
            loader.LoadEffect(effects, parser, name);
            if (const CEffect* d = effects.FindEffect(CStringHash(name.c_str())))
                PrintEffect(*d);
        }
        else
        {
            // Registration and success are separate: the definition can be present although this
            // returned 0, and it is then printed with a note on its textures.
            const int loaded = loader.LoadPartDef(effects, parser, name);
            if (const CPartDef* d = effects.FindPartDef(name))
            {
                PrintPartDef(*d);
                if (!loaded)
                    std::printf("textures: not loaded\n");
                PrintDefTextures(*d, loader);
            }
        }
    }
    // The table belongs to the loader and not to one definition, so it is printed once, after the
    // last name. A plain listing loads nothing and leaves it out.
    if (!names.empty())
        PrintTextureTable(loader);
    return 0;
}

// Chooses the handler by the first argument and passes args on with that word still in place,
// except to DumpPack and Compile, which get just their operands. What is left after these tests is
// the dump of a single loose file.
int Particle(const std::vector<std::string>& args)
{
    if (!args.empty() && args[0] == "formula")
        return ParticleFormulaCommand(args);
    if (!args.empty() && args[0] == "swooshes")
        return ParticleSwooshesCommand(args);
    if (!args.empty() && args[0] == "pack")
        return ParticlePack(args);
    if (args.size() >= 2 && args[0] == "dump")
    {
        // Only this copy is lowered, for the extension test; the file is opened under the name as
        // typed. The length test keeps a bare ".ppk" from counting as a pack. Since only args[1]
        // is looked at, a pack given after --shape is not recognized.
        std::string pack = args[1];
        for (char& c : pack)
            c = (char)std::tolower((unsigned char)c);
        if (pack.size() > 4 && pack.compare(pack.size() - 4, 4, ".ppk") == 0)
            return DumpPack(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    }
    if (!args.empty() && args[0] == "compile")
    {
        if (args.size() != 3)
            return DatatoolUsage("particle compile IN OUT");
        return Compile(args[1], args[2]);
    }
    int         shapePoints = 0;
    std::string file;
    // Starts true for a word that no branch above took, which skips the loop. A second file name
    // sets it as well.
    bool        usage = args.empty() || args[0] != "dump";
    for (size_t i = 1; i < args.size() && !usage; ++i)
    {
        // A --shape with nothing after it is taken as the file name, and then fails the extension
        // test below, as it has no dot.
        if (args[i] == "--shape" && i + 1 < args.size())
        {
            char*      end = nullptr;
            const long n   = std::strtol(args[i + 1].c_str(), &end, 10);
            // Trailing characters are refused, so 5x is an error. A number too large for long
            // comes back as the type's limit and fails the range test.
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
        return DatatoolUsage("particle dump [--shape N] FILE | particle compile IN OUT");
    // Takes what follows the last dot, so a name without one gives an empty extension and is
    // refused. The comparison ignores case, and FIRE.EMI counts as an emitter.
    const size_t dot = file.rfind('.');
    std::string  ext = dot == std::string::npos ? "" : file.substr(dot + 1);
    for (char& c : ext)
        c = (char)std::tolower((unsigned char)c);
    if (ext != "emi" && ext != "eff" && ext != "parx")
        return DatatoolError("%s: not an emitter, effect or particle file", file.c_str());
    std::vector<unsigned char> bytes;
    if (!TOOLS_ReadFile(file, bytes))
        return DatatoolError("cannot read %s", file.c_str());

    // The content decides between the two parsers, not the extension, so a compiled file may bear
    // the same name as a plain one. Both are held through the base class, and the loading code
    // below is the same for either.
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
    const size_t           slash = file.find_last_of("/\\");
    // Accepts both kinds of slash. For example, fx/Fire.emi gives the base Fire.emi and the name
    // Fire, and a.b.emi gives a.b, as only the last extension is dropped. Pack entries, in
    // contrast, keep their folders in the name.
    std::string            base  = file.substr(slash == std::string::npos ? 0 : slash + 1);
    x_std::string          name(base.substr(0, base.rfind('.')).c_str());
    CRendererSide          renderer;
    CEffectSys             effects;
    CLoadParticle          loader("$\\", &renderer.m_Swooshes, nullptr);
    // The hook is global to the program, so the one in place before is kept to be put back.
    const x_PrintCaptureFn previous = x_GetPrintCapture();
    x_SetPrintCapture(PrintUnknown);
    // Its destructor puts the old hook back on each way out of this function, including the error
    // returns below. Being declared after the loader, it is destroyed first, so reports made while
    // the loader is torn down no longer reach PrintUnknown.
    struct CRestore
    {
        x_PrintCaptureFn fn;
        ~CRestore() { x_SetPrintCapture(fn); }
    } restore{previous};
    if (ext == "emi")
    {
        // An emitter whose child cannot be had stays registered.
        const int loaded = loader.LoadEmitDef(effects, *parser, name);
        // The look-up decides whether there is anything to print; the loader's result only adds
        // the note about the child.
        if (!effects.FindEmitDef(CStringHash(name.c_str())))
            return DatatoolError("%s: no emitter read", file.c_str());
        PrintEmitter(*effects.FindEmitDef(CStringHash(name.c_str())));
        if (!loaded)
            std::printf("child: not loaded\n");
        // The count stays 0 without --shape, and no points are printed. For the other two kinds of
        // file the option is accepted but has no effect.
        if (shapePoints > 0)
            PrintShape(*effects.FindEmitDef(CStringHash(name.c_str())), shapePoints);
    }
    else if (ext == "eff")
    {
        // Unlike the other two kinds, an effect is judged by the loader's result. The look-up
        // below is used without a test, so a successful load must have registered the effect under
        // this name.
        if (!loader.LoadEffect(effects, *parser, name))
            return DatatoolError("%s: no effect read", file.c_str());
        PrintEffect(*effects.FindEffect(CStringHash(name.c_str())));
    }
    else
    {
        // A definition whose textures cannot be had stays registered.
        const int loaded = loader.LoadPartDef(effects, *parser, name);
        if (!effects.FindPartDef(name))
            return DatatoolError("%s: no particle definition read", file.c_str());
        PrintPartDef(*effects.FindPartDef(name));
        if (!loaded)
            std::printf("textures: not loaded\n");
        // Needs the same loader that read the definition, because the swoosh manager and the level
        // used for the texture base come from it.
        PrintDefTextures(*effects.FindPartDef(name), loader);
    }
    PrintTextureTable(loader);
    return 0;
}

// Constructed at static initialization, which ties the name "particle" to its handler. The texts
// here also cover formula and swooshes, whose handlers are declared in ParticleCommands.h, so a
// change to a sub-command has to be made in both strings.
DatatoolCommand
    s_Particle("particle",
               "dump [--shape N] FILE    print an emitter, effect or particle definition as loaded (with "
               "--shape, an emitter's first N shape points); compile IN OUT    a plain one to its compiled "
               "form; formula TEXT [--age A] [--lifespan L]    a formula's table row and interpreted value; "
               "swooshes FILE    print a swoosh file; pack OUT.ppk --root DIR FILES...    a particle PAK of the "
               "files compiled; dump PACK.ppk [NAMES...]    its entries and the named definitions loaded from it",
               Particle,
               "particle compile IN OUT         compile a plain particle, emitter or effect definition\n"
               "particle dump FILE              print a definition as the engine's loader makes it\n"
               "  --shape N                     also an emitter's first N shape points\n"
               "particle dump PACK.ppk [NAMES...]   list a particle PAK and load the named definitions from it\n"
               "particle pack OUT.ppk --root DIR FILES...   a particle PAK of the files compiled\n"
               "  --data-path P                 the data path the keys are made under\n"
               "particle formula TEXT           print a formula's table row and its value\n"
               "  --age A                       the particle's age\n"
               "  --lifespan L                  the particle's lifespan\n"
               "particle swooshes FILE          print a swoosh file\n");
} // namespace
