// Bad input to datatool and corvane, as a new user would give it: each case
// must end with a one-line error naming the problem and a non-zero exit, and
// leave nothing where it should not. The commands run in-process; fixtures
// are made by the tools themselves from readable text.
#include "datatool/Command.h"
#include "host/host.h"
#include "lib/ImageWriter.h"
#include "lib/TempDir.h"
#include "support/Files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Runs the command-line programs on small fixtures and checks what they print, return and leave on
// disk. Most checks are rows of one table: for each row the parameterised test makes a fresh
// folder, lets the row's setup write its fixture there, expands the arguments, runs the program
// with stdout and stderr captured, and compares the result with the row. Two further tests use the
// same helpers for round trips, where two outputs must agree rather than match a fixed text. The
// order matters within a case: the folder must exist before arguments can be expanded, and the
// fixture must be complete before the run.
enum Program
{
    DATATOOL,
    CORVANE,
};

// What one run left behind: its exit code and everything it printed, with stdout and stderr kept
// apart so that an error text cannot be mistaken for normal output.
struct Result
{
    int         code;
    std::string out, err;
};

// "@NAME" in an argument stands for NAME in the case's folder.
std::vector<std::string> Expand(const TempDir& dir, const std::vector<std::string>& args)
{
    std::vector<std::string> out;
    for (const std::string& a : args)
    {
        std::string s;
        // The replacement works on each character, so "@a.txt" becomes the folder, a slash and
        // "a.txt", and a lone "@" becomes the folder with a trailing slash. It applies anywhere in
        // an argument, which means a literal "@" cannot be passed. Both branches have to be
        // strings for the conditional to have one type.
        for (char c : a)
            s += c == '@' ? dir.Path() + "/" : std::string(1, c);
        out.push_back(s);
    }
    return out;
}

// Runs one command inside the test process and returns its code and output. Captures of the same
// stream cannot be nested in googletest, so each run must read back both streams before the next
// one starts; callers therefore run programs one after another.
Result RunProgram(Program program, const std::vector<std::string>& args)
{
    Result r;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    if (program == DATATOOL)
        r.code = DatatoolRun(args);
    else
    {
        // A command line starts with the program's name, which the parser gets as argument 0; the
        // case's own arguments follow it.
        std::vector<std::string> all = {"corvane"};
        all.insert(all.end(), args.begin(), args.end());
        // These pointers lead into the strings of "all", so that vector is filled first and must
        // not grow or change while argv is in use.
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        // Only the command line is parsed here; nothing is started. For corvane, code 0 thus means
        // that the options were accepted and 2 that they were refused.
        r.code = HOST_ParseCommandLine((int)argv.size(), argv.data()) ? 0 : 2; // as the program's main
        // All cases share one process, so the configuration is reset after each parse, lest
        // options of one case carry over into the next.
        HOST_ResetConfig();
    }
    // Text still held in the C library's buffers has to reach the capture before it is read back.
    std::fflush(stdout);
    std::fflush(stderr);
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

// A fixture step that must work.
void Tool(const TempDir& dir, const std::vector<std::string>& args)
{
    // An ASSERT leaves just this function, not the setup that called it. The failure stays
    // recorded, and the parameterised test looks for it once the setup has returned. ASSERT also
    // needs a function returning void, hence no result here. args must not be empty, as its first
    // word labels the failure.
    const Result r = RunProgram(DATATOOL, Expand(dir, args));
    ASSERT_EQ(r.code, 0) << args[0] << ": " << r.err;
}

// Creates a file, or replaces one of that name, with exactly these bytes. Missing parent folders
// are made first, so a fixture can name "src/Data/fx/Jet.emi" directly. Binary mode keeps line
// ends as written, and the std::string carries NUL bytes, which several fixtures contain.
void Write(const TempDir& dir, const std::string& name, const std::string& bytes)
{
    fs::create_directories(fs::path(dir / name).parent_path());
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // when the function returns and a tool can open it at once.
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

std::string Read(const TempDir& dir, const std::string& name) { return ReadAll(dir / name); }

// Overwrites four bytes at offset "at" with the value, lowest byte first, and leaves the file's
// length alone. For example 0x3FFFFFFF is stored as FF FF FF 3F. It is used to falsify one header
// word of a file that a tool has just made correctly.
void Patch(const TempDir& dir, const std::string& name, size_t at, unsigned value)
{
    std::string b = Read(dir, name);
    // The whole word must lie inside the file. This also stops the patch when the file is shorter
    // than the layout the offset was worked out for.
    ASSERT_LE(at + 4, b.size());
    for (int i = 0; i < 4; ++i)
        b[at + (size_t)i] = (char)(value >> (8 * i));
    Write(dir, name, b);
}

// Shortens a file by dropping its last bytes, while any sizes written in its headers keep their
// old values. The count must not exceed the file's size: the subtraction is unsigned, and a
// wrapped result would make substr keep everything.
void Cut(const TempDir& dir, const std::string& name, size_t bytes)
{
    const std::string b = Read(dir, name);
    Write(dir, name, b.substr(0, b.size() - bytes));
}

// Builds balanced text of "depth" blocks inside one another around a single value: Nested(2) gives
// "*A = { *A = { 1 } }". The table uses 256, which must still compile, and 20000, which must be
// refused; so 256 nested blocks are within the limit that the message calls 255 levels.
std::string Nested(int depth)
{
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += "*A = { ";
    s += "1";
    for (int i = 0; i < depth; ++i)
        s += " }";
    return s;
}

// Property text with a number, a string and a block inside a block. The nested block stands last,
// so cutting bytes off the end of its compiled form damages that block and leaves the earlier
// *Name entry readable, which the cut case relies on.
const char* kProps = "*Speed = 2.5\n*Name = \"crow\"\n*Wing = {\n\t*Span = 3\n\t*Tips = {\n\t\t1, 2, 3\n\t}\n}\n";

// Writes a square PNG whose colours follow from the pixel index, so it is the same in every run.
// The casts wrap at 256: index 40 gives 280, stored as 24. Because 7 is odd, indices 0 to 255 give
// 256 different values and then the sequence repeats, so no picture has more than 256 colours,
// whatever its side. A 16 x 16 picture has exactly 256.
void Picture(const TempDir& dir, const std::string& name, int side)
{
    ImagePixels p;
    p.width = p.height = side;
    for (int i = 0; i < side * side; ++i)
        p.pixels.push_back(color((u8)(i * 7), (u8)(i * 3), 0x80, 0xFF));
    ASSERT_TRUE(IMG_WritePng(dir / name, p));
}

// A chunked file whose last chunk ends the file: its table entry for TAIL
// is the third node, 24 bytes each after the 4-byte count.
const char*  kIffDesc      = "form TEST\nchunk HEAD u32 1 2\nend\nchunk TAIL fill:64:7\n";
// The third node starts at 4 + 48 = 52 and its size is the last of its six words, 20 bytes further
// on, so the offset is 72. Adding a chunk before TAIL in the description would move it.
const size_t kTailSizeWord = 4 + 2 * 24 + 20;

// One row of the table. It is filled by position, so the order of the fields matters; a row may
// leave out the last one, which then keeps its default.
struct Case
{
    // Becomes the last part of the test's name, so it must be unique in the table and consist of
    // letters, digits and underscores.
    const char* name;
    // A plain function pointer: the lambdas in the table convert to it because they capture
    // nothing, and the folder is all they are given.
    void (*setup)(const TempDir&);
    Program                  program;
    // Kept with its "@" signs, since the folder is made when the test runs, long after the table
    // has been built.
    std::vector<std::string> args;
    // In the table 2 stands for a refused command line, either corvane's or one answered with
    // usage text, and 1 for the other failures.
    int                      code;
    const char*              message;     // in the error line (code != 0) or the output
    // Names relative to the case's folder, without "@". They are checked after the run whatever
    // its exit code was.
    std::vector<std::string> absent;      // files the run must not make
    const char*              output = ""; // also printed, when not empty
};

// googletest finds this overload through the namespace of Case and uses it when it reports a
// parameter; without it a failure would show the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Rows do not depend on one another, as each gets its own folder. Some sizes are chosen to pass a
// limit narrowly: the longest archive name is 259 characters, and the file name of 255 with
// "data/" in front makes 260. The name alone stays at 255 because common file systems allow no
// more for one name.
const Case kCases[] = {
    // Deep nesting is refused with the format's limit, not a blown stack.
    {"PropDumpDeepNesting",
     [](const TempDir& d) { Write(d, "deep.txt", Nested(20000)); },
     DATATOOL,
     {"prop", "dump", "@deep.txt"},
     1,
     "nesting deeper than 255 levels",
     {}},
    {"PropCompileDeepNesting",
     [](const TempDir& d) { Write(d, "deep.txt", Nested(20000)); },
     DATATOOL,
     {"prop", "compile", "@deep.txt", "@deep.ati"},
     1,
     "nesting deeper than 255 levels",
     {"deep.ati"}},
    {"PropCompileAtTheLimit",
     [](const TempDir& d) { Write(d, "deep.txt", Nested(256)); },
     DATATOOL,
     {"prop", "compile", "@deep.txt", "@deep.ati"},
     0,
     "",
     {}},
    // A compiled file without a kind prefix is still compiled.
    {"PropDumpCompiledWithoutKind",
     [](const TempDir& d)
     {
         Write(d, "a.txt", kProps);
         // The expected output has the opening brace on a line of its own, while kProps has it
         // after the equals sign. What is matched is therefore the dump's own layout and not the
         // source text passed through.
         Tool(d, {"prop", "compile", "@a.txt", "@a.bin", "--kind", "none"});
     },
     DATATOOL,
     {"prop", "dump", "@a.bin"},
     0,
     "",
     {},
     "\t*Tips =\n\t{\n\t\t1, 2, 3\n"},
    // A cut compiled file shows what it can and says the rest is missing.
    // A compiled emitter names its shape by id; the dump shows the loader's view.
    {"ParticleDumpCompiledEmitter",
     [](const TempDir& d)
     {
         // Source and compiled file both keep the .emi ending, with ".txt" put before it to tell
         // them apart. The ending matters to the particle commands, which refuse a plain a.txt in
         // later cases.
         Write(d, "jet.txt.emi",
               "*EMITDEF = \"jet\" { *SHAPE = \"CIRCLE\" *TIME_EACH = 0.25 *MAX_DIST_TO_CAM = 100.0 }\n");
         // The dump is given the compiled file, so the 100.0 of the text has to survive compiling;
         // it comes back as "MAX_DIST_TO_CAM 100".
         Tool(d, {"particle", "compile", "@jet.txt.emi", "@jet.emi"});
     },
     DATATOOL,
     {"particle", "dump", "@jet.emi"},
     0,
     "SHAPE 7 CIRCLE\n",
     {},
     "MAX_DIST_TO_CAM 100\n"},
    // An effect keeps its radius; an item whose definition cannot be found is left out.
    {"ParticleDumpEffectWithoutItsDefinitions",
     [](const TempDir& d) {
         // The doubled backslash puts a single one into the file. No file of the named definition
         // is written, so the effect's one component refers to nothing.
         Write(d, "fx.eff", "*EFFECT = \"fx\" { *UPDATE_RADIUS = 2.0 *COMPONENT = { *PARTDEF = \"$\\none.parx\" } }\n");
     },
     DATATOOL,
     {"particle", "dump", "@fx.eff"},
     0,
     "items 0 UPDATE_RADIUS 2\n",
     {}},
    {"ParticleDumpCompiledDefinition",
     [](const TempDir& d)
     {
         // TEXTURE_SCALE is an array here, with its length in brackets. All three values have to
         // come back in the dump, which prints them on one line.
         Write(d, "drop.txt.parx", "*PARTDEF = \"drop\"\n*LIFESPAN = 2.5\n*TEXTURE_SCALE[3] = { 0.5, 0.5, 0.5 }\n");
         Tool(d, {"particle", "compile", "@drop.txt.parx", "@drop.parx"});
     },
     DATATOOL,
     {"particle", "dump", "@drop.parx"},
     0,
     "LIFESPAN 2.5\n",
     {},
     "TEXTURE_SCALE 0.5 0.5 0.5\n"},
    {"ParticleDumpShapePoints",
     [](const TempDir& d)
     {
         // The box measures 2 along each axis, so around the origin its corners lie at plus and
         // minus 1, as in the point -1, -1, 1 that this row names.
         Write(
             d, "box.emi",
             "*EMITDEF = \"box\" { *SHAPE = \"BOX\" *SHAPE_SIZE[4] = { 2.0, 2.0, 2.0, 0.0 } *POINTS_ON_SHAPE = 8 }\n");
     },
     DATATOOL,
     {"particle", "dump", "--shape", "3", "@box.emi"},
     0,
     "point 2: -1.0000 -1.0000 1.0000",
     {}},
    {"ParticleDumpSimpleFields",
     [](const TempDir& d)
     {
         // Sixteen frames for each texture make a square atlas, 4 x 4 = 16, which is the line
         // expected in the output.
         Write(d, "flake.txt.parx",
               "*PARTDEF = \"flake\"\n*SIMPLE_PARTICLE = 1\n*TEXTURE_PLAYBACK = \"PINGPONG\"\n*ANIM_FRAME_COUNT = 2\n"
               "*ANIM_FRAMES_PER_TEXTURE = 16\n");
         Tool(d, {"particle", "compile", "@flake.txt.parx", "@flake.parx"});
     },
     DATATOOL,
     {"particle", "dump", "@flake.parx"},
     0,
     "TEXTURE_PLAYBACK 6 PINGPONG\n",
     {},
     "atlas 4 x 4\n"},
    // The dump names the flags set and shows the entries the loader skips.
    {"ParticleDumpFlagsAndUnknownEntries",
     [](const TempDir& d)
     { Write(d, "odd.parx", "*PARTDEF = \"odd\"\n*INVISIBLE = 1\n*BOGUS = 3\n*NUM_COLORS = \"NONE\"\n"); },
     DATATOOL,
     {"particle", "dump", "@odd.parx"},
     0,
     "unknown Token BOGUS = 3 (",
     {},
     "flags: KILL_WAIT_FOR_CHILD DIE_WITH_PARENT INVISIBLE PHYSICS ADD_PARENT_VEL ALWAYS_UPDATE\n"},
    {"ParticleDumpBadShapeCount",
     [](const TempDir& d) { Write(d, "box.emi", "*EMITDEF = \"box\" { *SHAPE = \"BOX\" }\n"); },
     DATATOOL,
     {"particle", "dump", "--shape", "-2", "@box.emi"},
     1,
     "--shape wants a count",
     {}},
    // A definition file starts with its header.
    {"ParticleDumpWithoutHeader",
     [](const TempDir& d) { Write(d, "bare.parx", "*LIFESPAN = 2.5\n"); },
     DATATOOL,
     {"particle", "dump", "@bare.parx"},
     1,
     "no particle definition read",
     {}},
    // What the loader hands the renderer follows the definition: a swoosh
    // that the swoosh file (none here) lacks has no textures to give.
    {"ParticleDumpSwooshWithoutDefinition",
     [](const TempDir& d) { Write(d, "tail.parx", "*PARTDEF = \"tail\"\n*INVISIBLE = 1\n*SWOOSH_NAME = \"gone\"\n"); },
     DATATOOL,
     {"particle", "dump", "@tail.parx"},
     0,
     "swoosh \"gone\": no definition\n",
     {},
     "textures 0\n"},
    // A particle PAK: an emitter and the particle it emits, compiled; the
    // dump loads the emitter from it and finds its child there.
    {"ParticleDumpPack",
     [](const TempDir& d)
     {
         // The emitter refers to its particle by a path with backslashes from "$", while the pack
         // is asked with forward slashes. Both must lead to the same entry, or the emitter would
         // load without its child.
         Write(d, "src/Data/fx/Jet.emi", "*EMITDEF = \"jet\" { *EMIT_PARTICLE = \"$\\Data\\fx\\Mote.parx\" }\n");
         Write(d, "src/Data/fx/Mote.parx", "*PARTDEF = \"mote\" { *INVISIBLE = 1 *LIFESPAN = 3.5 }\n");
         // Names in the pack are relative to --root: src/Data/fx/Jet.emi is stored as
         // Data/fx/Jet.emi, the name the dump then asks for. The folder argument takes in both
         // files.
         Tool(d, {"particle", "pack", "@fx.ppk", "--root", "@src", "Data/fx"});
     },
     DATATOOL,
     {"particle", "dump", "@fx.ppk", "Data/fx/Jet.emi", "Data/fx/Mote.parx"},
     0,
     "pack ",
     {},
     "EMIT_PARTICLE 1\n"},
    {"ParticleDumpPackMissingName",
     [](const TempDir& d)
     {
         // The pack itself is sound and holds this one particle, so the error can concern nothing
         // but the name asked for.
         Write(d, "src/Data/fx/Mote.parx", "*PARTDEF = \"mote\" { *INVISIBLE = 1 }\n");
         Tool(d, {"particle", "pack", "@fx.ppk", "--root", "@src", "Data/fx"});
     },
     DATATOOL,
     {"particle", "dump", "@fx.ppk", "Data/fx/Gone.parx"},
     1,
     "Data/fx/Gone.parx: not in the pack",
     {}},
    {"ParticleDumpDamagedPack",
     [](const TempDir& d) { Write(d, "fx.ppk", "garbage, not a directory"); },
     DATATOOL,
     {"particle", "dump", "@fx.ppk"},
     1,
     "fx.ppk: damaged directory",
     {}},
    {"ParticlePackOtherKind",
     [](const TempDir& d) { Write(d, "src/a.txt", "*A = 1\n"); },
     DATATOOL,
     {"particle", "pack", "@fx.ppk", "--root", "@src", "a.txt"},
     1,
     "a.txt: not an emitter, effect or particle file",
     {"fx.ppk"}},
    {"ParticleDumpOtherKind",
     [](const TempDir& d) { Write(d, "a.txt", "*A = 1\n"); },
     DATATOOL,
     {"particle", "dump", "@a.txt"},
     1,
     "not an emitter, effect or particle file",
     {}},
    {"PropDumpCutCompiled",
     [](const TempDir& d)
     {
         Write(d, "a.txt", kProps);
         Tool(d, {"prop", "compile", "@a.txt", "@a.atr"});
         // Two bytes fewer are enough to make the last entry run past the end of the file. The run
         // must fail and still print *Name, which lies before the damage.
         Cut(d, "a.atr", 2);
     },
     DATATOOL,
     {"prop", "dump", "@a.atr"},
     1,
     "does not fit in the file",
     {},
     "*Name = \"crow\"\n"},
    {"PropDumpCutCompiledWithoutKind",
     [](const TempDir& d)
     {
         Write(d, "a.txt", kProps);
         Tool(d, {"prop", "compile", "@a.txt", "@a.bin", "--kind", "none"});
         // The same damage to a file without the prefix: the dump must still recognise it as a
         // compiled file and report the cut, not reject it as unknown.
         Cut(d, "a.bin", 5);
     },
     DATATOOL,
     {"prop", "dump", "@a.bin"},
     1,
     "does not fit in the file",
     {}},
    {"PropDumpRandomBytes",
     [](const TempDir& d)
     {
         std::string b;
         // A fixed seed gives the same 300 bytes in every run, so a failure can be repeated.
         unsigned    x = 12345;
         // Each step is a linear congruential generator in unsigned arithmetic, which wraps by
         // definition. The top byte is taken because the low bits of such a generator repeat after
         // short periods. The first step turns 12345 into 3554416254, whose top byte is 0xD3.
         for (int i = 0; i < 300; ++i)
             b += (char)((x = x * 1103515245u + 12345u) >> 24);
         Write(d, "random.bin", b);
     },
     DATATOOL,
     {"prop", "dump", "@random.bin"},
     1,
     "neither text",
     {}},
    // Plain text whose reading stops early.
    {"PropDumpUnreadableProperty",
     [](const TempDir& d) { Write(d, "a.txt", "*A = 1\n* 3\n*C = 4\n"); },
     DATATOOL,
     {"prop", "dump", "@a.txt"},
     1,
     "line 2:",
     {},
     "*A = 1\n"},
    {"PropCompileUnbalancedBrace",
     [](const TempDir& d) { Write(d, "a.txt", "*A = 1 }\n*C = 4\n"); },
     DATATOOL,
     {"prop", "compile", "@a.txt", "@a.ati"},
     1,
     "closing braces",
     {"a.ati"}},

    // Chunks that leave the file are named.
    {"IffDumpCutChunk",
     [](const TempDir& d)
     {
         Write(d, "a.desc", kIffDesc);
         Tool(d, {"iff", "@a.desc", "@a.iff"});
         // TAIL holds 64 bytes and ends the file, so 54 of them remain while its table entry still
         // says 64. HEAD lies before the cut, and its two 32-bit words must still be listed as
         // size 8.
         Cut(d, "a.iff", 10);
     },
     DATATOOL,
     {"iff", "dump", "@a.iff"},
     1,
     "chunk 'TAIL' (node 2)",
     {},
     "chunk HEAD size 8"},
    {"IffDumpHugeChunk",
     [](const TempDir& d)
     {
         Write(d, "a.desc", kIffDesc);
         Tool(d, {"iff", "@a.desc", "@a.iff"});
         // 0x7ffffff0 is 2147483632, the number the message has to repeat. It is close to the
         // largest signed 32-bit value, so adding the chunk's offset to it in 32 bits could
         // overflow.
         Patch(d, "a.iff", kTailSizeWord, 0x7ffffff0);
     },
     DATATOOL,
     {"iff", "dump", "@a.iff"},
     1,
     "declares 2147483632 bytes: it leaves the file",
     {}},

    // A number no 32-bit word holds is refused, not converted undefined.
    {"IffItemOutOfRange",
     [](const TempDir& d) { Write(d, "a.desc", "form TEST\nchunk HEAD u32 1 8e44\nend\n"); },
     DATATOOL,
     {"iff", "@a.desc", "@a.iff"},
     1,
     "item out of range: 8e44",
     {"a.iff"}},

    // Archives hold only names the game can ask for again.
    {"TreePackParentFolder",
     [](const TempDir& d)
     {
         Write(d, "root/in.txt", "in");
         // The file outside does exist, beside the root folder, so the refusal has to come from
         // where it lies and not from its absence.
         Write(d, "outside.txt", "out");
     },
     DATATOOL,
     {"tree", "pack", "@out.tre", "--root", "@root", "../outside.txt"},
     1,
     "outside --root",
     {"out.tre"}},
    {"TreePackAbsoluteOutside",
     [](const TempDir& d)
     {
         Write(d, "root/in.txt", "in");
         // The same file as in the case before, now reached by its full path instead of by "..",
         // so a check for dots in the name would not be enough.
         Write(d, "outside.txt", "out");
     },
     DATATOOL,
     {"tree", "pack", "@out.tre", "--root", "@root", "@outside.txt"},
     1,
     "outside --root",
     {"out.tre"}},
    {"TreePackAbsoluteInside",
     [](const TempDir& d) { Write(d, "root/sub/in.txt", "in"); },
     DATATOOL,
     {"tree", "pack", "@out.tre", "--root", "@root", "@root/sub/in.txt"},
     0,
     "",
     {},
     "1 files"},
    {"TreePackNameTooLong",
     [](const TempDir& d) { Write(d, "root/" + std::string(255, 'n'), "x"); },
     DATATOOL,
     {"tree", "pack", "@out.tre", "--root", "@root", std::string(255, 'n'), "--data-path", "data"},
     1,
     "longer than 259 characters",
     {"out.tre"}},
    {"TreePackDataPathTooLong",
     [](const TempDir& d) { Write(d, "root/in.txt", "in"); },
     DATATOOL,
     {"tree", "pack", "@out.tre", "--root", "@root", "in.txt", "--data-path", std::string(300, 'p')},
     1,
     "--data-path is 300 characters",
     {"out.tre"}},
    {"TreeExtractUnusableMount",
     [](const TempDir& d)
     {
         Write(d, "root/in.txt", "in");
         // This archive is valid and even holds the in.txt that is asked for. The run must fail
         // all the same, because the inner archive named by --mount is not in it, and no output
         // may be written.
         Tool(d, {"tree", "pack", "@out.tre", "--root", "@root", "in.txt"});
     },
     DATATOOL,
     {"tree", "extract", "@out.tre", "in.txt", "@got.txt", "--mount", "inner.tre"},
     1,
     "cannot mount inner.tre: not in the archives mounted before it",
     {"got.txt"}},
    {"TreeExtractDamagedArchive",
     [](const TempDir& d) { Write(d, "bad.tre", "\xff\xff\xff\x0fjunk"); },
     DATATOOL,
     {"tree", "extract", "@bad.tre", "in.txt", "@got.txt"},
     1,
     "directory is damaged",
     {"got.txt"}},
    {"TreeExtractThroughInnerArchive",
     [](const TempDir& d)
     {
         Write(d, "inner/in.txt", "in");
         // Write makes the folders for its own files, but the first file to go into "outer" comes
         // from a tool, so the folder is made here.
         fs::create_directories(d / "outer");
         // The inner archive has to be built first, since the next step packs it as an ordinary
         // file. In the end in.txt is not an entry of out.tre itself and is reached through the
         // mounted inner.tre.
         Tool(d, {"tree", "pack", "@outer/inner.tre", "--root", "@inner", "in.txt"});
         Tool(d, {"tree", "pack", "@out.tre", "--root", "@outer", "inner.tre"});
     },
     DATATOOL,
     {"tree", "extract", "@out.tre", "in.txt", "@got.txt", "--mount", "inner.tre"},
     0,
     "",
     {}},

    // corvane's options.
    {"CorvaneInputFolder",
     [](const TempDir& d) { fs::create_directories(d / "script"); },
     CORVANE,
     {"--disc", "@", "--host", "@", "--out", "@out", "--input", "@script"},
     2,
     "not a file",
     {"out"}},
    {"CorvaneInputNulInNumber",
     [](const TempDir& d) { Write(d, "s.txt", std::string("0 0 plug\n3") + '\0' + "9 0 cross\n"); },
     CORVANE,
     {"--disc", "@", "--host", "@", "--out", "@out", "--input", "@s.txt"},
     2,
     "line 2: bad frame number",
     {"out"}},

    // A game file must be a file of the disc; a known one is accepted.
    {"CorvaneGameFileMissing",
     [](const TempDir& d) { Write(d, "Game.txt", "*Level = \"a.atr\"\n"); },
     CORVANE,
     {"--disc", "@", "--host", "@", "--out", "@out", "--game", "Arena.txt"},
     2,
     "no such game file on the disc: Arena.txt",
     {"out"}},
    {"CorvaneGameFileOutsideTheDisc",
     [](const TempDir& d) { Write(d, "disc/Game.txt", "*Level = \"a.atr\"\n"); },
     CORVANE,
     {"--disc", "@disc", "--host", "@", "--out", "@out", "--game", "../disc/Game.txt"},
     2,
     "no such game file on the disc",
     {"out"}},
    {"CorvaneGameFileFolder",
     [](const TempDir& d) { fs::create_directories(d / "Levels"); },
     CORVANE,
     {"--disc", "@", "--host", "@", "--out", "@out", "--game", "Levels"},
     2,
     "no such game file on the disc",
     {"out"}},
    {"CorvaneGameFileKnown",
     [](const TempDir& d) { Write(d, "Arena.txt", "*Level = \"a.atr\"\n"); },
     CORVANE,
     {"--disc", "@", "--host", "@", "--out", "@out", "--game", "Arena.txt"},
     0,
     "",
     {}},

    // Containers: sizes checked before allocating, failures in words.
    {"UnpackDeclaresTooMuch",
     [](const TempDir& d)
     {
         // The text is 20 bytes long, far too little for its container to yield the size that is
         // patched in below.
         Write(d, "a.txt", "twenty bytes of text");
         Tool(d, {"pack", "zip", "@a.txt", "@a.pak"});
         // The word at offset 4 is the declared unpacked size: 0x3FFFFFFF is 1073741823, the
         // number in the expected message. The data stay intact, so the declaration alone must be
         // refused.
         Patch(d, "a.pak", 4, 0x3FFFFFFF);
     },
     DATATOOL,
     {"unpack", "@a.pak", "@a.out"},
     1,
     "declares 1073741823 unpacked bytes, but its data can make at most",
     {"a.out"}},
    {"UnpackDamagedStream",
     [](const TempDir& d)
     {
         Write(d, "a.txt", std::string(1000, 'a'));
         Tool(d, {"pack", "zip", "@a.txt", "@a.pak"});
         // The bytes are stored as EF BE AD DE. The low half of the first one is 15, where a zlib
         // stream using deflate has 8, so decoding fails at the very start.
         Patch(d, "a.pak", 20, 0xDEADBEEF); // the zlib header
     },
     DATATOOL,
     {"unpack", "@a.pak", "@a.out"},
     1,
     "the stream is damaged (zlib: Data)",
     {"a.out"}},
    {"UnpackWrongCrc",
     [](const TempDir& d)
     {
         Write(d, "a.txt", std::string(1000, 'a'));
         Tool(d, {"pack", "lzw", "@a.txt", "@a.pak"});
         // The word at offset 8 is the stored CRC. The packed data are untouched and decode
         // normally, so the mismatch shows up at the comparison; the case needs data whose real
         // CRC is not 0.
         Patch(d, "a.pak", 8, 0);
     },
     DATATOOL,
     {"unpack", "@a.pak", "@a.out"},
     1,
     "fail the CRC check",
     {"a.out"}},

    // Image options.
    {"ImageDumpLevelNotANumber",
     [](const TempDir& d)
     {
         Picture(d, "a.png", 32);
         // The image is valid and has mip levels, which leaves the word "abc" given to --level as
         // the one thing wrong.
         Tool(d, {"image", "@a.png", "@a.img", "--format", "32_ABGR_8888", "--mips", "2"});
     },
     DATATOOL,
     {"image", "dump", "@a.img", "@level.png", "--level", "abc"},
     1,
     "--level takes a mip level",
     {"level.png"}},
    {"ImageMipsNegative",
     [](const TempDir& d) { Picture(d, "a.png", 32); },
     DATATOOL,
     {"image", "@a.png", "@a.img", "--format", "32_ABGR_8888", "--mips", "-3"},
     1,
     "--mips takes a count from 0 to 15",
     {"a.img"}},
    {"ImageMipsHuge",
     [](const TempDir& d) { Picture(d, "a.png", 32); },
     DATATOOL,
     {"image", "@a.png", "@a.img", "--format", "32_ABGR_8888", "--mips", "1000000"},
     1,
     "--mips takes a count from 0 to 15",
     {"a.img"}},
    {"ImageMipsOnTinyPicture",
     [](const TempDir& d) { Picture(d, "a.png", 8); },
     DATATOOL,
     {"image", "@a.png", "@a.img", "--format", "P8_ABGR_8888", "--mips", "2"},
     1,
     "8x8 picture has no mip levels",
     {"a.img"}},
    {"TexturePakPackAndDump",
     [](const TempDir& d)
     {
         // Picture does not make folders as Write does, so the path must exist before the PNG is
         // written.
         fs::create_directories(d / "root/Tex");
         Picture(d, "root/Tex/a.png", 16);
         // The file goes in as Tex/a.png and is asked for as tex/A.PNG, so finding it shows that
         // names are compared without regard to case.
         Tool(d, {"tpk", "pack", "@out.tpk", "--root", "@root", "Tex", "--format", "P8_ABGR_8888", "--swizzle-clut"});
     },
     DATATOOL,
     {"tpk", "dump", "@out.tpk", "tex/A.PNG"},
     0,
     "",
     {},
     "P8_ABGR_8888       16 x 16   mips 0 tex/A.PNG"},
    {"TexturePakOfNoPicture",
     [](const TempDir& d) { Write(d, "root/notes.txt", "just words"); },
     DATATOOL,
     {"tpk", "pack", "@out.tpk", "--root", "@root", "notes.txt"},
     1,
     "neither a picture, a stored image nor a texture-animation record",
     {"out.tpk"}},
    {"TexturePakOutsideTheRoot",
     [](const TempDir& d)
     {
         Picture(d, "a.png", 8);
         // The root must exist, though empty, so that the complaint is about the picture lying
         // beside it and not about a missing folder.
         fs::create_directories(d / "root");
     },
     DATATOOL,
     {"tpk", "pack", "@out.tpk", "--root", "@root", "../a.png"},
     1,
     "lies outside --root",
     {"out.tpk"}},
    {"TexturePakDumpOfJunk",
     [](const TempDir& d) { Write(d, "junk.tpk", "\x05\0\0\0junk"); },
     DATATOOL,
     {"tpk", "dump", "@junk.tpk"},
     1,
     "nothing to register",
     {}},
    {"AnimationPakPackAndDump",
     [](const TempDir& d)
     {
         // The numbers reappear in the dump: in HDR the second word is the 2 bones, the fourth the
         // 3 frames and the fifth the rate of 30, and the 84 filled bytes of STRM are the key
         // bytes.
         Write(d, "run.txt", "form ANIM\nchunk HDR u32 0 2 0 3 30 0\nchunk DOF u8 6 2\nchunk STRM fill:84:1\nend\n");
         fs::create_directories(d / "root");
         // Made from a readable description by the iff command, so the animation needs no binary
         // fixture. The root folder has to be there before this step writes into it.
         Tool(d, {"iff", "@run.txt", "@root/run.anm"});
         Tool(d, {"apk", "pack", "@out.apk", "--root", "@root", "run.anm"});
     },
     DATATOOL,
     {"apk", "dump", "@out.apk", "run.anm"},
     0,
     "",
     {},
     "bones 2 frames 3 rate 30 key bytes 84 run.anm"},
    {"AnimationPakOfNoAnimation",
     [](const TempDir& d) { Write(d, "root/run.anm", "not chunked"); },
     DATATOOL,
     {"apk", "pack", "@out.apk", "--root", "@root", "run.anm"},
     1,
     "not an animation",
     {"out.apk"}},
    {"GeometryBuildAndDump",
     [](const TempDir& d)
     {
         Write(d, "m.mtl", "newmtl Tile\nmap_Kd tile.bmp\n");
         // One unit square in the plane y = 0. Its four corners give the 2 triangles of the dump,
         // whose 3 corners each make the 6 in "x 6". The bounding sphere sits at the middle, (0.5,
         // 0, 0.5), and reaches the corners at the square root of 0.5, 0.707107.
         Write(d, "m.obj", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\ng top\nusemtl Tile\nf 1 2 3 4\n");
         // Four numbers give the plane's normal and distance; the lists after "first" and "second"
         // come back unchanged in the last line of the dump.
         Write(d, "p.txt", "plane door 1 0 0 0.5 first 0 second 0 1\n");
         Tool(d, {"geom", "@m.geo", "--obj", "@m.obj", "--planes", "@p.txt", "--coll", "--pack", "zip"});
     },
     DATATOOL,
     {"geom", "dump", "--packets", "@m.geo"},
     0,
     "",
     {},
     "mesh 0: type 1, static, 1 materials, 2 triangles, 1 lists, 0 alpha chunks, 416 packet bytes, flags 0x0\n"
     "  material 0: Tile, 1 stages, flags 0x800, kind 0, texel size 0\n    stage 0: texture -1, function 0, alpha 1, "
     "test 1 0 0, blend 0 1 0 1 128, clamp 1 1\n  texture 0: tile.bmp\n  sphere (0.5, 0, 0.5) radius 0.707107\n"
     "  list 0: material 0, 1 chunks\n    chunk 0: subspace 0, offset 0, 416 bytes, 2 triangles\n      program 0: "
     "frustum check (0, 21, 0), lighting (4, 11, 0), shadow projection (4, 11, 0), transform (4, 11, 0), kick (1, 7, "
     "101), shadow kick (1, 7, 251), finished (0, 0, 0)\n      1 runs, 1 kicks, 0 bad commands, 0 overruns: prim "
     "0x5b x 6\ncollision: 4 vertices, "
     "2 faces\n1 splitting planes\n  plane door: (1, 0, 0) 0.5, first 0, second 0 1\n"},
    {"GeometryFaceBeforeAMaterial",
     [](const TempDir& d) { Write(d, "m.obj", "v 0 0 0\nv 1 0 0\nv 1 0 1\nf 1 2 3\n"); },
     DATATOOL,
     {"geom", "@m.geo", "--obj", "@m.obj"},
     1,
     "line 4: a face before any usemtl",
     {"m.geo"}},
    {"GeometryCornerOutOfRange",
     [](const TempDir& d)
     {
         Write(d, "m.mtl", "newmtl Tile\n");
         // There are two vertices and one texture coordinate, so the corners 1 and 2/1 are valid
         // and the third corner, 3, is the first that points at nothing.
         Write(d, "m.obj", "mtllib m.mtl\nusemtl Tile\nv 0 0 0\nv 1 0 0\nvt 0 0\nf 1 2/1 3\n");
     },
     DATATOOL,
     {"geom", "@m.geo", "--obj", "@m.obj"},
     1,
     "corner 3 out of range",
     {"m.geo"}},
    {"GeometryUnknownMaterial",
     [](const TempDir& d)
     {
         Write(d, "m.mtl", "newmtl Tile\n");
         // The library loads and has a material, but not the one asked for. The file stops there,
         // so no later error can hide this one.
         Write(d, "m.obj", "mtllib m.mtl\nusemtl Brick\n");
     },
     DATATOOL,
     {"geom", "@m.geo", "--obj", "@m.obj"},
     1,
     "no material Brick",
     {"m.geo"}},
    {"GeometryBadPlaneList",
     [](const TempDir& d)
     {
         Write(d, "m.mtl", "newmtl Tile\n");
         Write(d, "m.obj", "mtllib m.mtl\nusemtl Tile\nv 0 0 0\nv 1 0 0\nv 1 0 1\nf 1 2 3\n");
         // After the distance 0.5 the words "first" and "second" are missing. The 3 is the first
         // number without such a word before it, so the message names it. The mesh is valid, so it
         // cannot be the cause.
         Write(d, "p.txt", "plane door 1 0 0 0.5 3 4\n");
     },
     DATATOOL,
     {"geom", "@m.geo", "--obj", "@m.obj", "--planes", "@p.txt"},
     1,
     "a subspace id after first or second: 3",
     {"m.geo"}},
    {"GeometryRigBuildAndDump",
     [](const TempDir& d)
     {
         // Two quads sharing an edge, one a bone, the shared corner (1, 1)
         // weighed by both; the tip's bind pose is turned a half turn about Z.
         Write(d, "m.mtl", "newmtl Tile\nmap_Kd tile.bmp\n");
         Write(d, "m.obj",
               "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 1 2 0\nv 0 2 0\nusemtl Tile\ng root\n"
               "f 1 2 3 4\ng tip\nf 4 3 5 6\n");
         // A bone line gives name, parent ("-" for none), offset and, if wanted, a rotation as a
         // quaternion with its real part last. 0 0 1 0 is the half turn about Z, which the dump
         // shows as the matrix rows (-1, 0, 0), (0, -1, 0) and (0, 0, 1).
         Write(d, "r.txt", "bone root - 0 0 0\nbone tip root 0 1 0 0 0 1 0\n");
         // The target moves vertex 5 by half a unit along Y; vertex numbers in these lists start
         // at 1, as in the OBJ file.
         Write(d, "t.txt", "target up\nd 5 0 0.5 0\n");
         // The two weights add up to 1. Vertex 3 belongs to both quads, so each skin op ends up
         // with three vertices on one bone and one blended vertex, and their 144 bytes each make
         // the 288 output bytes of the level.
         Write(d, "w.txt", "w 3 root 0.5 tip 0.5\n");
         Tool(d, {"geom", "@m.geo", "--obj", "@m.obj", "--rig", "@r.txt", "--morphs", "@t.txt", "--weights", "@w.txt"});
     },
     DATATOOL,
     {"geom", "dump", "@m.geo"},
     0,
     "",
     {},
     "mesh count 1\nmesh 0: type 2 (skinned), 2 bones, 1 materials, 4 triangles, 1 morph targets\n"
     "  material 0: Tile, 1 stages, flags 0x800, kind 0, texel size 0\n"
     "    stage 0: texture -1, function 0, alpha 1, test 1 0 0, blend 0 1 0 1 128, clamp 1 1\n  bone 0: parent -1, "
     "offset (0, 0, 0)\n"
     "    bind matrix [1 0 0] [0 1 0] [0 0 1] [0 0 0]\n  bone 1: parent 0, offset (0, 1, 0)\n"
     "    bind matrix [-1 0 0] [0 -1 0] [0 0 1] [0 1 0]\n  1 levels of detail: 0 (288 output bytes)\n"
     "  2 skin ops, 2 morph items, 512 control bytes, bone palettes\n  chunk 0: material 0, 1 packets\n"
     "    subchunk 0: 2 bones (0,1), ops 0 to 1\n"
     "      op 0: 1 blocks, 3 one-bone and 1 three-bone vertices, 144 bytes out\n"
     "  chunk 1: material 0, 1 packets\n    subchunk 1: 2 bones (0,1), ops 1 to 2\n"
     "      op 1: 1 blocks, 3 one-bone and 1 three-bone vertices, 144 bytes out\n"
     "  morph target 0: 1 blocks item 1 from delta 0\n  sphere (0.5, 1, 0) radius 1.11803\n"},
    {"GeometryRigDumpSkinned",
     [](const TempDir& d)
     {
         // The same two quads posed: the tip a quarter turn about Z, which
         // carries the shared corner half way (its weights are half and half).
         Write(d, "m.mtl", "newmtl Tile\n");
         Write(d, "m.obj",
               "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 1 2 0\nv 0 2 0\nusemtl Tile\ng root\n"
               "f 1 2 3 4\ng tip\nf 4 3 5 6\n");
         Write(d, "r.txt", "bone root - 0 0 0\nbone tip root 0 1 0 0 0 1 0\n");
         Write(d, "w.txt", "w 3 root 0.5 tip 0.5\n");
         // A quarter turn of bone 1 about Z, replacing the half turn of its bind pose. Corner 5 at
         // (1, 2, 0) is (1, 1) from the tip's origin, (-1, -1) in the bone's own frame, (1, -1)
         // after the quarter turn and so ends at (1, 0, 0). The shared corner stays at (1, 1, 0)
         // for the root and goes to (0, 0, 0) for the tip; the mean is 0.5 on both axes, printed
         // as 0.4979.
         Write(d, "pose.txt", "r 1 0 0 0.7071 0.7071\n");
         Tool(d, {"geom", "@m.geo", "--obj", "@m.obj", "--rig", "@r.txt", "--weights", "@w.txt"});
     },
     DATATOOL,
     {"geom", "dump", "@m.geo", "--skin", "@pose.txt"},
     0,
     "",
     {},
     "  skinned chunk, 2 triangles: (0, 0, 0) (1, 0, 0) (0.4979, 0.4979, 0) (0, 0, 0) (0.4979, 0.4979, 0) (0, 1, 0)\n"
     "  skinned chunk, 2 triangles: (0, 1, 0) (0.4979, 0.4979, 0) (1, 0, 0) (0, 1, 0) (1, 0, 0) (1, 1, 0)\n"},
    {"GeometryHairBuildAndDump",
     [](const TempDir& d)
     {
         // The tip's quad as cloth tied along its lower edge, a sphere on
         // the tip bone in the extended format.
         Write(d, "m.mtl", "newmtl Tile\n");
         Write(d, "m.obj",
               "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 1 2 0\nv 0 2 0\nusemtl Tile\ng root\n"
               "f 1 2 3 4\ng tip\nf 4 3 5 6\n");
         Write(d, "r.txt", "bone root - 0 0 0\nbone tip root 0 1 0\n");
         // Vertices 3 and 4, the edge shared with the root, get flex 0 and so stay tied; the other
         // two are not listed and appear with 1. The quad's four sides and its diagonal match the
         // 5 constraints of the dump. In the sphere line the number before the colon is its
         // inflation, and centre and radius follow it.
         Write(d, "h.txt", "group tip\nflex 3 0\nflex 4 0\nsphere tip 1 : 0.5 1.5 0 0.25 2\n");
         Tool(d, {"geom", "@m.geo", "--obj", "@m.obj", "--rig", "@r.txt", "--hair", "@h.txt"});
     },
     DATATOOL,
     {"geom", "dump", "@m.geo"},
     0,
     "",
     {},
     "  hair: chunk 1, 4 vertices (2 blended), 5 constraints, 2 triangles\n"
     "    step rate 60, time scale 30, 3 relaxation passes, gravity -0.02, damping 0.98, 3 normal batches, frame "
     "offset 0, weights 1 1\n"
     "    primitive 0: sphere centre (0.5, 1.5, 0) radius 0.25 inflation 1, bones 1 x 1\n"
     " chunk 1\n verts 4\nn vert indices 1\t\tind 0 0 0   flex 0.000000\nn vert indices 1\t\tind 0 0 1   flex "
     "0.000000\nn vert indices 1\t\tind 0 0 2   flex 1.000000\nn vert indices 1\t\tind 0 0 3   flex 1.000000\n"
     " constraints 5\nn triangles 2\n\t\ttri 0 1 2  \n\t\ttri 0 2 3  \n\n\n"},
    {"GeometryHairWithoutItsGroup",
     [](const TempDir& d)
     {
         Write(d, "m.mtl", "newmtl Tile\n");
         Write(d, "m.obj", "mtllib m.mtl\nusemtl Tile\nv 0 0 0\nv 1 0 0\nv 1 0 1\ng root\nf 1 2 3\n");
         Write(d, "r.txt", "bone root - 0 0 0\n");
         // The mesh has a group "root" and no "flag", so the hair list is readable but has nothing
         // to apply to.
         Write(d, "h.txt", "group flag\n");
     },
     DATATOOL,
     {"geom", "@m.geo", "--obj", "@m.obj", "--rig", "@r.txt", "--hair", "@h.txt"},
     1,
     "hair: no group flag",
     {"m.geo"}},
    {"GeometryRigGroupWithoutBone",
     [](const TempDir& d)
     {
         Write(d, "m.mtl", "newmtl Tile\n");
         // With a rig, a group's name decides which bone its faces follow. "arm" is not in the
         // rig, whose one bone is "root".
         Write(d, "m.obj", "mtllib m.mtl\nusemtl Tile\nv 0 0 0\nv 1 0 0\nv 1 0 1\ng arm\nf 1 2 3\n");
         Write(d, "r.txt", "bone root - 0 0 0\n");
     },
     DATATOOL,
     {"geom", "@m.geo", "--obj", "@m.obj", "--rig", "@r.txt"},
     1,
     "group arm names no bone of the rig",
     {"m.geo"}},
    {"GeometryMorphsWithoutRig",
     [](const TempDir& d) { Write(d, "t.txt", "target up\n"); },
     DATATOOL,
     {"geom", "@m.geo", "--obj", "@m.obj", "--morphs", "@t.txt"},
     2,
     "usage: geom OUT.mtf",
     {"m.geo"}},
    {"GeometryWithoutObj",
     [](const TempDir&) {},
     DATATOOL,
     {"geom", "@m.geo"},
     2,
     "usage: geom OUT.mtf --obj A.obj",
     {"m.geo"}},
    // Sound files too short for their headers: refused, never read as
    // headers padded with zeros or sizes wrapped below zero.
    {"SoundDumpEmptyMegaFile",
     [](const TempDir& d) { Write(d, "MDF.BIN", ""); },
     DATATOOL,
     {"sound", "dump", "@MDF.BIN"},
     1,
     "MDF.BIN: mega file shorter than its header",
     {}},
    {"SoundDumpMonoVagOfItsMagicOnly",
     [](const TempDir& d) { Write(d, "t.vag", "VAGp"); },
     DATATOOL,
     {"sound", "dump", "@t.vag"},
     1,
     "t.vag: VAG file shorter than its header",
     {}},
    {"SoundDumpStereoVagCutInItsHeaders",
     [](const TempDir& d) { Write(d, "s.vag", std::string(8, '\0') + "VAGp" + std::string(40, '\0')); },
     DATATOOL,
     {"sound", "dump", "@s.vag"},
     1,
     "s.vag: VAG file shorter than its header",
     {}},
    {"SoundDecodeVagOfItsMagicOnly",
     [](const TempDir& d) { Write(d, "t.vag", "VAGp"); },
     DATATOOL,
     {"sound", "decode", "@t.vag", "@t.wav"},
     1,
     "t.vag: VAG file shorter than its header",
     {"t.wav"}},
    {"SoundVagFromWavEndingInAnEmptyChunk",
     [](const TempDir& d) { Write(d, "e.wav", std::string("RIFF\4\0\0\0WAVEjunk", 16) + std::string(4, '\0')); },
     DATATOOL,
     {"sound", "vag", "@e.wav", "@e.vag"},
     1,
     "e.wav: WAV file without format or data",
     {"e.vag"}},
};

// Adds nothing of its own; it exists to tie the test below to Case as its parameter type.
class ToolInput : public testing::TestWithParam<Case>
{
};

TEST_P(ToolInput, FailsClearlyOrWorks)
{
    const Case& c = GetParam();
    TempDir     dir;
    // With an empty path, "@a.txt" would expand to "/a.txt" and the fixtures would be written to
    // the root of the file system.
    ASSERT_FALSE(dir.Path().empty());
    c.setup(dir);
    // A failed step inside the setup ends that step alone. Stopping here keeps the program from
    // being judged on a fixture that is incomplete.
    if (HasFatalFailure())
        return;
    const Result r = RunProgram(c.program, Expand(dir, c.args));
    // From here on the checks do not stop the test, so one run reports everything that differs.
    EXPECT_EQ(r.code, c.code) << r.err;
    if (c.code)
    {
        // One line that names the problem.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // If stderr has no line end, find returns npos and substr takes the whole text, so a
        // single unfinished line counts as the first one.
        const std::string first = r.err.substr(0, r.err.find('\n'));
        EXPECT_NE(first.find(c.message), std::string::npos) << "not on the first line: " << r.err;
        // Looks through all of stderr and minds capitals: the "none" given to --kind would not
        // trip it, but a file name or message containing "None" would.
        EXPECT_EQ(r.err.find("None"), std::string::npos) << r.err;
    }
    // An empty text is found at position 0 of any string, so a row without an expected output
    // passes this line.
    EXPECT_NE(r.out.find(c.output), std::string::npos) << r.out;
    for (const std::string& f : c.absent)
        EXPECT_FALSE(fs::exists(dir / f)) << f;
}

// Turns each row into a test of its own, such as
// Cases/ToolInput.FailsClearlyOrWorks/PropDumpDeepNesting, so a single case can be picked with a
// filter.
INSTANTIATE_TEST_SUITE_P(Cases, ToolInput, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Unpacked data come back whole by every method, however well they pack:
// the declared-size check must not refuse a real container.
TEST(ToolInputLimits, EveryMethodUnpacksItsOwnContainers)
{
    TempDir dir;
    // A long run of one byte packs about as tightly as a method can manage, which gives the
    // largest ratio of unpacked to packed size and so the hardest test of a limit derived from the
    // packed size.
    Write(dir, "zeros.bin", std::string(100000, '\0'));
    // Eight round trips, four methods by two block settings. "stored" is the opposite extreme,
    // where packing gains nothing.
    for (const char* method : {"stored", "zip", "fuha", "lzw"})
        for (const char* block : {"0", "65536"})
        {
            // With blocks of 65536 bytes the 100000 bytes do not fit in one: 65536 go into the
            // first and 34464 into the second.
            Tool(dir, {"pack", method, "@zeros.bin", "@z.pak", "--block", block});
            Tool(dir, {"unpack", "@z.pak", "@z.out"});
            EXPECT_EQ(Read(dir, "z.out"), Read(dir, "zeros.bin")) << method << " " << block;
        }
}

// A compiled file of any kind, or none, dumps as its plain source does.
TEST(ToolInputLimits, CompiledDumpsAsItsSource)
{
    TempDir       dir;
    // The sample is read from the source tree. Without the variable the current folder is used, so
    // the test then has to be started from the top of that tree.
    const char*   source = std::getenv("CORVANE_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/sample/Game.txt", std::ios::binary);
    // Stream-buffer iterators copy every byte without skipping white space. The sample is copied
    // into the temporary folder so that "@" can name it and the source tree is not written to.
    Write(dir, "Game.txt", std::string(std::istreambuf_iterator<char>(in), {}));
    // A sample that could not be opened reads as empty, so a wrong source folder is reported here
    // and not as a puzzling difference later.
    ASSERT_FALSE(Read(dir, "Game.txt").empty());
    // A comment between a block's brace and its first property.
    Write(dir, "comment.txt", "*A = {\n\t; note\n\t*B = 1\n}\n*C = 2\n");
    for (const char* name : {"Game", "comment"})
        for (const char* kind : {"none", "atr"})
        {
            const std::string txt = std::string("@") + name + ".txt";
            // out.bin is written anew for each of the four combinations, and its neutral ending is
            // the same for both kinds.
            Tool(dir, {"prop", "compile", txt, "@out.bin", "--kind", kind});
            const Result plain    = RunProgram(DATATOOL, Expand(dir, {"prop", "dump", txt}));
            const Result compiled = RunProgram(DATATOOL, Expand(dir, {"prop", "dump", "@out.bin"}));
            EXPECT_EQ(plain.code, 0) << plain.err;
            EXPECT_EQ(compiled.code, 0) << compiled.err;
            // Two empty dumps would be equal, so the comparison below means something only if the
            // plain one printed text.
            EXPECT_FALSE(plain.out.empty()) << name;
            // The whole outputs are compared, so the compiled form must keep every value, name and
            // order that the dump of the source shows.
            EXPECT_EQ(compiled.out, plain.out) << name << " " << kind;
        }
}
} // namespace
