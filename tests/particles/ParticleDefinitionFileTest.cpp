/*
 * Tests the path from definition text to the fields of CPartDef, CEmitDef and CEffect, both
 * straight from plain text and after compiling it to keyword ids. The keyword tables and their
 * bisection come first, then the value readers, then the loaders that rest on both. DefinitionText
 * takes a flag that picks the form, and its parser is moved onto the header entry before
 * CParticleSaveLoad reads what follows. CLoadParticle instead gets a parser that has not been
 * moved and leaves its result in a CEffectSys, where the tests look it up by name. The last test
 * compares both forms field by field for the sample's own files.
 */
#include "ParticleTestSupport.h"
#include "debug/DebugEventTimers.h"
#include "lib/ParticleCompiler.h"
#include "lib/PropCompiler.h"
#include "particles/Effect.h"
#include "particles/PartDef.h"
#include "particles/defs/ParticleSaveLoad.h"
#include "particles/emit/EmitDef.h"
#include "support/PrintCapture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace
{
// A particle definition read from TEXT (after its header entry) as the
// loader reads it.
std::unique_ptr<CPartDef> ReadPartDef(const std::string& text, bool compiled)
{
    // The header is put in front here, so callers pass only the entries of the block. GetNext
    // makes that header the current entry, and LoadPartDef reads on from the one after it.
    DefinitionText file("*PARTDEF = \"t\"\n" + text, compiled);
    auto           def = std::make_unique<CPartDef>("t");
    file.Parser().GetNext();
    CParticleSaveLoad reader;
    EXPECT_EQ(reader.LoadPartDef(*def, file.Parser()), 1);
    return def;
}

// A compiled file whose names are ids and whose values stay as written.
std::unique_ptr<CPartDef> ReadIdsAsWritten(const std::string& text)
{
    std::vector<unsigned char> bytes;
    std::string                error;
    // The callback sees each entry during compiling and swaps a known keyword for its id in
    // decimal, so LIFESPAN becomes "9". Only names change: a value such as ALIGNMENT = 1 reaches
    // the loader as the number 1, without the particle compiler's own treatment of enumerated
    // values. BEYOND becomes 150, an id past the end of the table.
    EXPECT_TRUE(PROP_Compile(text, "par", bytes, error,
                             [](PROP_Entry& e)
                             {
                                 const int id = TranslateToken(e.name.c_str(), PartDefTokens, PARTDEF_TOKEN_COUNT);
                                 if (id >= 0)
                                     e.name = std::to_string(id);
                                 else if (e.name == "BEYOND")
                                     e.name = "150";
                                 return true;
                             }))
        << error;
    CCompiledTextFileParser parser;
    // The stream starts after the four leading bytes, so both the pointer and the length move by
    // 4.
    parser.OpenStream(bytes.data() + 4, (int)bytes.size() - 4, "ids");
    auto              def = std::make_unique<CPartDef>("ids");
    CParticleSaveLoad reader;
    // No GetNext comes first because this text has no header: the loader advances by itself, and a
    // call here would lose the first entry.
    reader.LoadPartDef(*def, parser);
    return def;
}

// Ties a keyword table to its row count and a name for messages, so that one loop can check all
// three tables.
struct TableRef
{
    const char*  name;
    s_TOKEN_DEF* rows;
    int          count;
};
const TableRef kTables[] = {{"PartDefTokens", PartDefTokens, PARTDEF_TOKEN_COUNT},
                            {"EmitDefTokens", EmitDefTokens, EMITDEF_TOKEN_COUNT},
                            {"EffectTokens", EffectTokens, EFFECT_TOKEN_COUNT}};
} // namespace

TEST(ParticleTokens, TablesAreSortedByBytesAndEveryRowIsFound)
{
    for (const TableRef& t : kTables)
    {
        // Marks the ids already met. With every id in range and none repeated, a table of n rows
        // uses each id from 0 to n - 1 exactly once.
        std::vector<bool> ids((size_t)t.count, false);
        for (int i = 0; i < t.count; ++i)
        {
            if (i > 0)
            {
                // The bisection depends on this order. Strictly less also rules out two rows with
                // the same keyword.
                EXPECT_LT(std::strcmp(t.rows[i - 1].keyword, t.rows[i].keyword), 0) << t.name << " " << i;
            }
            // This must stop the test, not just record a failure, because the id is used as an
            // index into ids on the next lines.
            ASSERT_TRUE(t.rows[i].id >= 0 && t.rows[i].id < t.count) << t.name;
            EXPECT_FALSE(ids[(size_t)t.rows[i].id]) << t.name << " repeats " << t.rows[i].id;
            ids[(size_t)t.rows[i].id] = true;
            EXPECT_EQ(TranslateToken(t.rows[i].keyword, t.rows, t.count), t.rows[i].id) << t.rows[i].keyword;
        }
    }
    // Byte order: digits and "_" by their codes.
    EXPECT_LT(TranslateToken("COLOR4", PartDefTokens, 98), 98);
    // A row's place and its id are separate things: the first row in byte order carries id 33, so
    // a row must be found by keyword and its id then read from it.
    EXPECT_EQ(PartDefTokens[0].id, 33); // ACCELERATION
    EXPECT_STREQ(PartDefTokens[97].keyword, "VISIBLE_NEAR");
}

TEST(ParticleTokens, TheBisectionMissesWhatIsNotThere)
{
    // Misses are tried before the first row, after the last, in lower case, with one letter too
    // many and with no letters. Each must give -1, so a match needs the whole keyword in its exact
    // case.
    struct Case
    {
        const char* name;
        int         id;
    } cases[] = {{"ACCELERATION", 33},  {"VISIBLE_NEAR", 74},    {"AAA", -1},       {"ZZZ", -1},
                 {"lifespan", -1},      {"LIFESPAN", 9},         {"LIFESPANS", -1}, {"", -1},
                 {"COLOR_2_RATIO", 67}, {"FADE_WITH_PARENT", 60}};
    for (const Case& c : cases)
        EXPECT_EQ(TranslateToken(c.name, PartDefTokens, PARTDEF_TOKEN_COUNT), c.id) << c.name;
    // With a count of 0 there is no row to look at, and even a keyword that is in the table gives
    // -1.
    EXPECT_EQ(TranslateToken("ACCELERATION", PartDefTokens, 0), -1);
    EXPECT_EQ(TranslateToken("shape", EmitDefTokens, EMITDEF_TOKEN_COUNT), -1);
    EXPECT_EQ(TranslateToken("VERSION", EffectTokens, EFFECT_TOKEN_COUNT), 1);
}

TEST(ParticleValueReaders, MissingValuesAndRanges)
{
    // A value that is missing or is no number reads as -999999, and the range is applied after
    // that: "x" with limits 0.5 and 2 is raised to 0.5. Colour parts keep only their low byte, so
    // 256 becomes 0 and -1 becomes 255. A colour of three parts gets alpha 193 the same way, since
    // -999999 + 3907 * 256 = 193.
    struct Case
    {
        const char*                           text;
        std::function<bool(CTextFileParser&)> holds;
    } cases[] = {
        {"*A = 5.0", [](CTextFileParser& p) { return GetFloatRange(p, 0.0f, 2.0f) == 2.0f; }},
        {"*A = -1.0", [](CTextFileParser& p) { return GetFloatRange(p, 0.0f, 2.0f) == 0.0f; }},
        {"*A = 7.0", [](CTextFileParser& p) { return GetFloatRange(p, 0.0f, 0.0f) == 7.0f; }}, // no upper limit
        {"*A = \"x\"", [](CTextFileParser& p) { return GetFloatRange(p, 0.5f, 2.0f) == 0.5f; }},
        {"*A = \"x\"", [](CTextFileParser& p) { return GetFloat(p) == -999999.0f; }},
        {"*A = \"x\"", [](CTextFileParser& p) { return GetInt(p) == -999999; }},
        {"*A = \"TRUE\"", [](CTextFileParser& p) { return GetInt(p) == 1; }},
        {"*A = \"false\"", [](CTextFileParser& p) { return GetInt(p) == 0; }},
        {"*A = \"maybe\"", [](CTextFileParser& p) { return GetInt(p) == -999999; }},
        {"*A[2] = { 1.0, 2.0 }", [](CTextFileParser& p) { return GetV3(p) == vector3(1.0f, 2.0f, -999999.0f); }},
        {"*A[3] = { 1.0, 2.0, 3.0 }",
         [](CTextFileParser& p)
         {
             const vector4 v = GetV4(p);
             return v.x == 1.0f && v.y == 2.0f && v.z == 3.0f && v.w == -999999.0f;
         }},
        {"*A[3] = { 255, 128, 0 }", [](CTextFileParser& p) { return GetColor(p) == color(255, 128, 0, 193); }},
        {"*A[4] = { 256, -1, 7, 8 }", [](CTextFileParser& p) { return GetColor(p) == color(0, 255, 7, 8); }},
    };
    for (const Case& c : cases)
    {
        // Each case gets a parser of its own, and GetNext has to succeed before a reader is
        // called, as the readers work on the current entry.
        CPlainTextFileParser p("values");
        p.Load(c.text, (int)std::strlen(c.text));
        ASSERT_TRUE(p.GetNext());
        EXPECT_TRUE(c.holds(p)) << c.text;
    }
}

// The parameter is the form of the file: false for plain text, true for compiled. Each TEST_P
// below therefore runs twice with the same expectations unless it looks at the parameter itself.
class ParticleFileForms : public ::testing::TestWithParam<bool>
{
};

TEST_P(ParticleFileForms, KeywordEntriesStoreWhatThePartSays)
{
    const bool compiled = GetParam();
    // Limits are applied when an entry is read, so order matters. RAND_LIFESPAN = 5 after LIFESPAN
    // = 2 is cut to 2, but before it the limit is the lifespan held at that moment and the result
    // is 1. After LIFESPAN = 0 the 5 stays, because an upper limit of 0 means none.
    struct Case
    {
        const char*                          text;
        // Checks the loaded definition. Some entries store something derived: 64 frames per
        // texture become 8 per row, a leading "$\" is dropped from a texture name, and
        // FORMULA_DROPIN_NAME sets a flag besides the name. For flags, any number but 0 sets and 0
        // clears, so the later of two entries wins.
        std::function<bool(const CPartDef&)> holds;
    } cases[] = {
        {"*COLOR1[3] = { 255, 128, 0 }\n", [](const CPartDef& d) { return d.m_Colors[0] == color(255, 128, 0, 193); }},
        {"*ALIGNMENT = \"SCREEN\"\n", [](const CPartDef& d) { return d.m_Alignment == CPartDef::SCREEN; }},
        {"*ALIGNMENT = \"DIR\"\n", [](const CPartDef& d) { return d.m_Alignment == CPartDef::DIR; }},
        // A number matches no list row.
        {"*ALIGNMENT = 1\n", [](const CPartDef& d) { return d.m_Alignment == CPartDef::PARENT; }},
        {"*LIFESPAN = 2.0\n*RAND_LIFESPAN = 5.0\n", [](const CPartDef& d) { return d.m_RandLifespan == 2.0f; }},
        {"*RAND_LIFESPAN = 5.0\n*LIFESPAN = 2.0\n", [](const CPartDef& d) { return d.m_RandLifespan == 1.0f; }},
        {"*LIFESPAN = 0.0\n*RAND_LIFESPAN = 5.0\n", [](const CPartDef& d) { return d.m_RandLifespan == 5.0f; }},
        {"*SCALE_FAR = -3.0\n*SCALE_NEAR = -3.0\n",
         [](const CPartDef& d) { return d.m_ScaleFar == 1.0f && d.m_ScaleNear == 0.0f; }},
        {"*VISIBLE_FAR = -2.0\n*SCALE_FAR_DIST = \"far\"\n",
         [](const CPartDef& d) { return d.m_VisibleFar == 0.0f && d.m_ScaleFarDist == 0.0f; }},
        {"*COLOR_2_RATIO = 30.0\n", [](const CPartDef& d) { return d.m_Color2Ratio == 1.0f; }},
        {"*INVISIBLE = 1\n", [](const CPartDef& d) { return d.Flag(CPartDef::PDF_INVISIBLE); }},
        {"*INVISIBLE = 1\n*INVISIBLE = 0\n", [](const CPartDef& d) { return !d.Flag(CPartDef::PDF_INVISIBLE); }},
        {"*PHYSICS = 0\n*NO_Z_TEST = 3\n",
         [](const CPartDef& d) { return !d.Flag(CPartDef::PDF_PHYSICS) && d.Flag(CPartDef::PDF_NO_Z_TEST); }},
        {"*TEXTURE_SET = \"$\\fire.tga\"\n", [](const CPartDef& d) { return d.m_TextureSet == "fire.tga"; }},
        {"*TEXTURE_SET = \"smoke.tga\"\n", [](const CPartDef& d) { return d.m_TextureSet == "smoke.tga"; }},
        {"*FORMULA_DROPIN_NAME = \"wobble\"\n",
         [](const CPartDef& d) { return d.Flag(CPartDef::PDF_FORMULA_DROPIN) && d.m_FormulaDropInName == "wobble"; }},
        {"*ANIM_FRAMES_PER_TEXTURE = 64\n", [](const CPartDef& d) { return d.m_FramesPerRow == 8; }},
        {"*TEXTURE_FRAMERATE = 12.0\n", [](const CPartDef& d) { return d.m_TextureFrameRate == 12.0f; }},
        {"*BLEND_MODE = \"SUBTRACT\"\n*DRAW_ORDER = \"DRAWORDER_FRONT\"\n", [](const CPartDef& d)
         { return d.m_BlendMode == CPartDef::SUBTRACT && d.m_DrawOrder == CPartDef::DRAWORDER_FRONT; }},
        {"*INIT_POS_TRANSLATION[3] = { 1.0, 2.0, 3.0 }\n",
         [](const CPartDef& d) { return d.m_InitPosMatrix.GetTranslation() == vector3(1.0f, 2.0f, 3.0f); }},
        {"*VELOCITY[3] = { 1.0, 2.0 }\n",
         [](const CPartDef& d) { return d.m_Velocity == vector3(1.0f, 2.0f, -999999.0f); }},
    };
    // Each case is read into a new definition, so whatever its text does not mention still has the
    // value from the constructor.
    for (const Case& c : cases)
        EXPECT_TRUE(c.holds(*ReadPartDef(c.text, compiled))) << c.text;
}

TEST_P(ParticleFileForms, BooleanWordsCountOnlyInPlainFiles)
{
    const bool compiled = GetParam();
    // The flag is set in both forms but by different routes: plain text turns the word into 1,
    // while the compiled word reads as -999999, which is also not 0.
    EXPECT_TRUE(ReadPartDef("*INVISIBLE = \"true\"\n", compiled)->Flag(CPartDef::PDF_INVISIBLE));
    // A compiled "false" is no number, so -999999: set.
    EXPECT_EQ(ReadPartDef("*INVISIBLE = \"false\"\n", compiled)->Flag(CPartDef::PDF_INVISIBLE), compiled);
}

TEST_P(ParticleFileForms, HeadersInsideTheBlockAreReportedOnlyForParticles)
{
    const bool compiled = GetParam();
    {
        // Lives only in this inner block, so what the particle load prints stays out of the second
        // capture, which must end up empty.
        PrintCapture printed;
        ReadPartDef("*LIFESPAN = 3.0\n*PARTDEF = \"again\"\n*MASS = 2.0\n", compiled);
        // The report names the entry differently in each form: plain text gives the keyword, and
        // the compiled form gives 0, since the header is kept as a word and has no id.
        EXPECT_EQ(printed.Count(compiled ? "unknown Token 0 = again" : "unknown Token PARTDEF = again"), 1)
            << printed.Text();
    }
    PrintCapture   printed;
    DefinitionText file("*EMITDEF = \"e\"\n*EMITDEF = \"again\"\n*EMIT_PARTICLE = \"$\\sparks.parx\"\n", compiled);
    file.Parser().GetNext();
    CEmitDef emitter;
    // Gives the emitter its starting values before the load, which then changes only what the file
    // mentions.
    emitter.Default();
    CParticleSaveLoad reader;
    EXPECT_EQ(reader.LoadEmitDef(emitter, file.Parser()), 1);
    EXPECT_EQ(printed.Text(), "");
    // The "$\" in front and the extension are both removed, so "$\sparks.parx" gives "sparks". The
    // two hashes below are built from that short name, the second with "_simpleadd" added, and
    // would not match if any of the path were left in.
    EXPECT_STREQ(reader.m_EmitName.c_str(), "sparks");
    EXPECT_TRUE(emitter.Flag(CEmitDef::FLAG_EMIT_PARTICLE));
    EXPECT_EQ(emitter.m_EmitNameHash, CStringHash("sparks"));
    EXPECT_EQ(emitter.m_SimpleEffectNameHash, CStringHash("sparks_simpleadd"));
}

TEST_P(ParticleFileForms, LinksTakeTheirCountOfBlocksAndTheReadingGoesOn)
{
    const bool        compiled = GetParam();
    // One link block with a cause, its value and an event. It is repeated to match the count given
    // by the LINKS entry in front of it.
    const std::string link     = "*Link = \"L\" { *Cause = \"c_c\" { *c_r = 5 } *Event = \"_rem\" }\n";
    auto              def      = ReadPartDef("*LINKS = 2\n" + link + link + "*MASS = 3.0\n", compiled);
    int               links    = 0;
    for (const CLink* l = def->m_pLinks->m_pHead; l; l = l->m_pNext)
        ++links;
    EXPECT_EQ(links, 2);
    EXPECT_EQ(def->m_Mass, 3.0f); // the entry after the links is read
    // The collision flag is asked for only after this call, on a definition whose links have c_c
    // as their cause.
    def->StreamlineData();
    EXPECT_TRUE(def->Flag(CPartDef::PDF_HAS_COLLISION_LINKS));

    // A count past the end of the file stops there.
    auto cut = ReadPartDef("*LINKS = 2000000000\n" + link, compiled);
    // The count promises two billion blocks and the text holds one. Reaching this line shows that
    // the end of the input ends the loop, and the block that was there is kept.
    EXPECT_NE(cut->m_pLinks->m_pHead, nullptr);

    // Links may come first after the header.
    DefinitionText bare("*PARTDEF = \"bare\"\n*LINKS = 1\n" + link + "*MASS = 3.0\n", compiled);
    // Loaded definitions are kept here under the name passed to the loader, so this object must
    // outlive every use of what FindPartDef returns.
    CEffectSys     effects;
    CLoadParticle  loader;
    x_std::string  name("bare");
    // No texture set on this disc: the load fails but the definition stays.
    loader.LoadPartDef(effects, bare.Parser(), name);
    ASSERT_NE(effects.FindPartDef(name), nullptr);
    EXPECT_EQ(effects.FindPartDef(name)->m_Mass, 3.0f);
    EXPECT_NE(effects.FindPartDef(name)->m_pLinks->m_pHead, nullptr);
}

// The generator puts Plain or Compiled in the test's name instead of an index, so a failure shows
// which form it belongs to.
INSTANTIATE_TEST_SUITE_P(PlainAndCompiled, ParticleFileForms, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Compiled" : "Plain"; });

TEST(ParticleFileForms, ACompiledFileStoresTheNumberOfAnEnumeratedKeyword)
{
    // In a compiled file the number is the enumerator itself: 1 is SCREEN and 7 is DIR. Through
    // ReadPartDef the same entry ends as PARENT, as there the number is matched against the list
    // of words, so this test needs the helper that leaves values alone.
    EXPECT_EQ(ReadIdsAsWritten("*ALIGNMENT = 1\n")->m_Alignment, CPartDef::SCREEN);
    EXPECT_EQ(ReadIdsAsWritten("*ALIGNMENT = 7\n")->m_Alignment, CPartDef::DIR);
    // Made after the two reads above, so the count below covers only the definition with the
    // unknown id.
    PrintCapture printed;
    // An id beyond the table is reported and skipped.
    auto def = ReadIdsAsWritten("*LIFESPAN = 4.0\n*BEYOND = 1\n*MASS = 2.0\n");
    // The entries on both sides of the unknown id must be stored, which shows that skipping it
    // neither ends the block nor swallows its neighbour.
    EXPECT_EQ(def->m_Lifespan, 4.0f);
    EXPECT_EQ(def->m_Mass, 2.0f);
    EXPECT_EQ(printed.Count("unknown Token 150 = "), 1) << printed.Text();
}

TEST(ParticleCompiler, EntriesBecomeIdsAndEnumeratedValuesNumbers)
{
    std::vector<unsigned char> bytes;
    std::string                error;
    ASSERT_TRUE(PARTICLE_Compile("*PARTDEF = \"p\"\n*LIFESPAN = 2.0\n*BLEND_MODE = \"DISTORT\"\n*Odd = 1\n",
                                 ParticleFileKind::PARTICLE, bytes, error))
        << error;
    // Guards the iterator arithmetic on the next line, which needs at least four bytes.
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), std::string("\x01par", 4));
    std::string text;
    // Turning the bytes back into text makes the ids visible: LIFESPAN shows as 9, the id the
    // table gives it, and BLEND_MODE as 28 with DISTORT stored as 3.
    ASSERT_TRUE(PROP_Dump(bytes, text, error)) << error;
    EXPECT_NE(text.find("*PARTDEF = \"p\""), std::string::npos) << text; // the header keeps its name
    EXPECT_NE(text.find("*9 = 2"), std::string::npos) << text;
    EXPECT_NE(text.find("*28 = 3"), std::string::npos) << text;
    EXPECT_NE(text.find("*Odd = 1"), std::string::npos) << text; // not a keyword: kept
}

TEST(ParticleSaveLoad, EachKindOfReadingIsOneTimedSpan)
{
    CEventTimer& timer = DebugEventTimers::ParticleLoadTimer;
    // The timers are shared by the whole test program and other loads raise them too, so the test
    // compares with the count taken before and not with a fixed number.
    const s32    count = timer.m_Count;
    ReadPartDef("*LIFESPAN = 1.0\n", false);
    EXPECT_EQ(timer.m_Count, count + 1);
    // A nesting of 0 means that every start was matched by a stop, including on the way out of the
    // loader.
    EXPECT_EQ(timer.m_Nesting, 0);
    // Effects are timed by a timer of their own, so its count is taken separately, just before the
    // load it measures.
    const s32      effects = DebugEventTimers::ParticleEffectLoadTimer.m_Count;
    DefinitionText file("*EFFECT = \"fx\"\n*UPDATE_RADIUS = 2.0\n", false);
    file.Parser().GetNext();
    CEffect           effect;
    CParticleSaveLoad reader;
    EXPECT_EQ(reader.LoadEffect(effect, file.Parser()), 1);
    EXPECT_EQ(effect.UPDATE_RADIUS, 2.0f);
    EXPECT_EQ(DebugEventTimers::ParticleEffectLoadTimer.m_Count, effects + 1);
}

// Every particle and emitter definition of the sample reads the same from
// its plain text and from what the particle compiler makes of it.
TEST(ParticleCompiler, TheSamplesDefinitionsReadTheSameInBothForms)
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    // The test needs the source tree and fails, not skips, when the variable is unset. Stopping
    // here also keeps a null pointer out of the std::string below.
    ASSERT_NE(source, nullptr);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(source) + "/sample/Data/Particles"))
    {
        // Emitter files are read straight into a CEmitDef with LoadEmitDef, so no CEffectSys is
        // needed for them.
        if (entry.path().extension() == ".emi")
        {
            std::vector<unsigned char> bytes;
            ASSERT_TRUE(TOOLS_ReadFile(entry.path().string(), bytes));
            const std::string text(bytes.begin(), bytes.end());
            // Both parsers come from the same text, so any difference below is due to the form
            // alone.
            DefinitionText    plain(text, false), compiled(text, true);
            CEmitDef          a, b;
            // Both start from the same defaults, so a field the file leaves out compares equal and
            // only real reading differences show.
            a.Default();
            b.Default();
            CParticleSaveLoad reader;
            plain.Parser().GetNext();
            compiled.Parser().GetNext();
            reader.LoadEmitDef(a, plain.Parser());
            reader.LoadEmitDef(b, compiled.Parser());
            const std::string file = entry.path().filename().string();
            // Values are compared exactly, floats included: compiling must not lose even the last
            // bit of a number.
            EXPECT_EQ(a.SHAPE, b.SHAPE) << file;
            EXPECT_EQ(a.m_Flags, b.m_Flags) << file;
            EXPECT_EQ(a.SHAPE_SIZE.x, b.SHAPE_SIZE.x) << file;
            EXPECT_EQ(a.SHAPE_SIZE.y, b.SHAPE_SIZE.y) << file;
            EXPECT_EQ(a.TIME_EACH, b.TIME_EACH) << file;
            EXPECT_EQ(a.MAX_PARTICLES, b.MAX_PARTICLES) << file;
            EXPECT_EQ(a.POINTS_ON_SHAPE, b.POINTS_ON_SHAPE) << file;
            EXPECT_EQ(a.m_EmitNameHash, b.m_EmitNameHash) << file;
            ++files;
            // Emitter files end here, as the rest of the loop body handles particle files only.
            continue;
        }
        if (entry.path().extension() != ".parx")
            continue;
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(TOOLS_ReadFile(entry.path().string(), bytes));
        const std::string text(bytes.begin(), bytes.end());
        // Both definitions go into one system under different names, so the second load cannot
        // meet the first one's entry.
        CEffectSys        effects;
        CLoadParticle     loader;
        x_std::string     plainName("plain"), compiledName("compiled");
        DefinitionText    plain(text, false), compiled(text, true);
        // Without their textures the loads fail, the definitions stay.
        loader.LoadPartDef(effects, plain.Parser(), plainName);
        loader.LoadPartDef(effects, compiled.Parser(), compiledName);
        // Both must exist before the references below are formed, since those dereference the
        // returned pointers.
        ASSERT_NE(effects.FindPartDef(plainName), nullptr);
        ASSERT_NE(effects.FindPartDef(compiledName), nullptr);
        const CPartDef&   a    = *effects.FindPartDef(plainName);
        const CPartDef&   b    = *effects.FindPartDef(compiledName);
        const std::string file = entry.path().filename().string();
        EXPECT_EQ(a.m_Flags, b.m_Flags) << file;
        EXPECT_EQ(a.m_Lifespan, b.m_Lifespan) << file;
        EXPECT_EQ(a.m_Velocity, b.m_Velocity) << file;
        EXPECT_EQ(a.m_RandVelocity, b.m_RandVelocity) << file;
        EXPECT_EQ(a.m_RotationalVel, b.m_RotationalVel) << file;
        EXPECT_EQ(a.m_GravityRatio, b.m_GravityRatio) << file;
        EXPECT_EQ(a.m_TextureScale, b.m_TextureScale) << file;
        EXPECT_EQ(a.m_ScaleTo, b.m_ScaleTo) << file;
        EXPECT_EQ(a.m_TextureRandScale, b.m_TextureRandScale) << file;
        EXPECT_EQ(a.m_Colors, b.m_Colors) << file;
        EXPECT_EQ(a.m_TextureSet, b.m_TextureSet) << file;
        EXPECT_EQ(a.m_FramesPerRow, b.m_FramesPerRow) << file;
        EXPECT_EQ(a.m_FirstFrame, b.m_FirstFrame) << file;
        EXPECT_EQ(a.m_AnimFrameCount, b.m_AnimFrameCount) << file;
        EXPECT_EQ(a.m_TexturePlayback, b.m_TexturePlayback) << file;
        EXPECT_EQ(a.m_BlendMode, b.m_BlendMode) << file;
        EXPECT_EQ(a.m_FadeInTime, b.m_FadeInTime) << file;
        EXPECT_EQ(a.m_FadeOutTime, b.m_FadeOutTime) << file;
        EXPECT_EQ(a.m_FormulaA, b.m_FormulaA) << file;
        // Nothing the sample writes is a -999999 left by a value it lacks.
        EXPECT_GT(a.m_TextureScale.y, 0.0f) << file;
        // 193 is what a missing alpha becomes when -999999 is cut to a byte, so this shows that
        // the sample gives its first colour all four parts.
        EXPECT_NE(a.m_Colors[0].a, 193) << file;
        ++files;
    }
    // Without this the test would pass on a folder that holds no definitions at all.
    EXPECT_GT(files, 0);
}
