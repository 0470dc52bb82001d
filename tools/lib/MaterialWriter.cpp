/*
 * Turns short text descriptions into engine files: a material library, an animated texture list,
 * and a one-line picture. The parsers fill plain structures and stop at the first mistake; the
 * writers turn those structures into IFF nodes, which TOOLS_WriteIff makes into bytes. Material
 * chunks refer to each other by number, so the order in which stages, render states and textures
 * are gathered is part of the format. The picture route draws pixels from the text and passes them
 * to IMG_BuildStored.
 */
#include "lib/MaterialWriter.h"

#include <cmath>
#include <cstring>
#include <sstream>

namespace
{
void MaterialPutU32(std::vector<u8>& d, u32 v)
{
    // Shifting the bytes out writes them low byte first on any host: 0x01020304 becomes 04 03 02
    // 01.
    for (int i = 0; i < 4; ++i)
        d.push_back(u8(v >> (8 * i)));
}
void MaterialPutF32(std::vector<u8>& d, float f)
{
    // The bits are copied with memcpy because reading a float through a u32 pointer is undefined.
    u32 v;
    std::memcpy(&v, &f, 4);
    MaterialPutU32(d, v);
}
void PutText(std::vector<u8>& d, const std::string& s)
{
    // The length goes first and no zero follows, so an empty text is four zero bytes.
    MaterialPutU32(d, u32(s.size()));
    d.insert(d.end(), s.begin(), s.end());
}
TOOLS_IffNode MaterialChunk(const char* tag, std::vector<u8> data)
{
    TOOLS_IffNode n;
    n.tag  = tag;
    n.data = std::move(data);
    return n;
}
bool MaterialNumber(std::istringstream& in, long long& v)
{
    std::string word;
    if (!(in >> word))
        return false;
    try
    {
        size_t used = 0;
        // Base 0 accepts decimal, 0x hexadecimal and octal with a leading 0, so 010 reads as 8.
        // The whole word has to be used up: "12x" fails, though v already holds 12. Words that are
        // no number or do not fit make stoll throw, which ends as false too.
        v           = std::stoll(word, &used, 0);
        return used == word.size();
    }
    catch (...)
    {
        return false;
    }
}
bool Float(std::istringstream& in, float& v)
{
    std::string word;
    if (!(in >> word))
        return false;
    try
    {
        size_t used = 0;
        // Follows the same whole-word rule: "1.5f" fails, with 3 of its 4 characters used. The
        // target is written before the test, so it may have changed when this returns false.
        v           = std::stof(word, &used);
        return used == word.size();
    }
    catch (...)
    {
        return false;
    }
}
} // namespace

bool TOOLS_ParseMaterialLibrary(const std::string& text, TOOLS_MaterialLibrary& out, std::string& error)
{
    // Clears what an earlier parse left. After a failure OUT holds the lines read before the
    // mistake.
    out = TOOLS_MaterialLibrary();
    std::istringstream lines(text);
    std::string        line;
    int                number = 0;
    // Returns false so that a branch can report and leave in one statement. Blank and comment
    // lines are counted too, so the number matches a text editor's.
    auto               fail   = [&](const std::string& why)
    {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line))
    {
        ++number;
        // A '#' cuts the line wherever it stands, names included: "map_Kd brick#2.tga" reads as
        // "brick".
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream in(line);
        std::string        key;
        if (!(in >> key))
            continue;
        // Looked up afresh for each line, because adding a material may move the vector's contents
        // and leave an old pointer dangling.
        TOOLS_Material* m     = out.materials.empty() ? nullptr : &out.materials.back();
        // Creates the first stage when a stage key needs one, so a material with a single stage
        // needs no "stage" line. Later keys go to the stage opened last.
        auto            stage = [&]() -> TOOLS_MaterialStage*
        {
            if (!m)
                return nullptr;
            if (m->stages.empty())
                m->stages.emplace_back();
            return &m->stages.back();
        };
        long long v[4];
        if (key == "newmtl")
        {
            out.materials.emplace_back();
            // Takes the rest of the line, so names may contain spaces; leading blanks are skipped,
            // trailing ones stay.
            std::getline(in >> std::ws, out.materials.back().name);
        }
        else if (key == "info")
        {
            if (!MaterialNumber(in, v[0]) || !MaterialNumber(in, v[1]) || !MaterialNumber(in, v[2]))
                return fail("info takes three numbers");
            // Negative numbers wrap, so -1 is stored as 0xFFFFFFFF. The counts flag makes the
            // writer use these three in place of its own totals.
            out.a = u32(v[0]), out.b = u32(v[1]), out.c = u32(v[2]);
            out.counts = true;
        }
        else if (key == "nonames")
            out.names = false;
        else if (key == "noinfo")
            out.info = false;
        else if (key == "livo")
        {
            // A flag of its own is needed because a chunk is written even when the text is empty.
            out.livo = true;
            std::getline(in >> std::ws, out.livoText);
        }
        else if (!m)
            return fail("'" + key + "' before the first newmtl");
        else if (key == "flags" || key == "kind")
        {
            // The branch above has turned away a missing material, so from here on m is not null
            // and neither is what stage() returns.
            if (!MaterialNumber(in, v[0]))
                return fail(key + " takes a number");
            if (key == "flags")
                m->flags = u32(v[0]);
            else
                m->kind = s32(v[0]);
        }
        else if (key == "value")
        {
            if (!Float(in, m->value))
                return fail("value takes a number");
        }
        else if (key == "test" || key == "blend" || key == "clamp")
        {
            // The three keys fill neighbouring parts of the ten pass bytes: test 0 to 2, blend 3
            // to 7, clamp 8 and 9.
            const int first = key == "test" ? 0 : key == "blend" ? 3 : 8;
            const int count = key == "test" ? 3 : key == "blend" ? 5 : 2;
            for (int i = 0; i < count; ++i)
                if (!MaterialNumber(in, v[0]) || v[0] < 0 || v[0] > 255)
                    return fail(key + " takes " + std::to_string(count) + " numbers from 0 to 255");
                else
                    stage()->pass[first + i] = u8(v[0]);
        }
        else if (key == "pixelsize")
        {
            if (!Float(in, m->pixelSize))
                return fail("pixelsize takes a number");
            m->hasPixelSize = true;
        }
        else if (key == "stage")
            m->stages.emplace_back();
        else if (key == "map_Kd")
        {
            // An empty name is refused so that a forgotten one is not mistaken for "none", which
            // clears the texture and is written as number -1.
            std::string file;
            std::getline(in >> std::ws, file);
            if (file.empty())
                return fail("map_Kd takes a file name or none");
            stage()->texture = file == "none" ? "" : file;
        }
        else if (key == "texnum")
        {
            if (!MaterialNumber(in, v[0]))
                return fail("texnum takes a number");
            // Wins over map_Kd in the same stage whichever line comes first, since the writer
            // looks at this flag before the name.
            stage()->rawNumber = true;
            stage()->number    = s32(v[0]);
        }
        else if (key == "values")
        {
            TOOLS_MaterialStage* s = stage();
            if (!Float(in, s->values[0]) || !Float(in, s->values[1]) || !Float(in, s->values[2]))
                return fail("values takes three numbers");
        }
        else if (key == "settings")
        {
            // All four are read before the first is stored, so a bad line leaves the settings as
            // they were.
            for (int i = 0; i < 4; ++i)
                if (!MaterialNumber(in, v[i]))
                    return fail("settings takes four numbers");
            for (int i = 0; i < 4; ++i)
                stage()->settings[i] = u32(v[i]);
        }
        else if (key == "filefield")
        {
            if (!MaterialNumber(in, v[0]))
                return fail("filefield takes a number");
            stage()->fileField = s32(v[0]);
        }
        else if (key == "uv")
        {
            TOOLS_MaterialStage* s = stage();
            if (!MaterialNumber(in, v[0]) || !MaterialNumber(in, v[1]) || !Float(in, s->periodU) ||
                !Float(in, s->periodV) || !Float(in, s->amplitude) || !Float(in, s->offset))
                return fail("uv takes TYPE WAVE PU PV AMP OFF");
            s->uvType = u32(v[0]), s->uvWave = u32(v[1]);
        }
        else
            return fail("unknown key '" + key + "'");
    }
    return true;
}

void TOOLS_StagePass(const TOOLS_MaterialStage& s, u8 out[10]) { std::memcpy(out, s.pass, 10); }

void TOOLS_MaterialChunks(const TOOLS_MaterialLibrary& lib, std::vector<TOOLS_IffNode>& out)
{
    // Texture names are numbered by first use: stages with a, b, a get 0, 1, 0. The list is filled
    // while the stage chunks are built, so that loop has to run before the INFO and TXTR chunks,
    // which depend on it. Names are compared letter by letter, case included.
    std::vector<std::string> textures;
    auto                     textureNumber = [&](const TOOLS_MaterialStage& s) -> s32
    {
        if (s.rawNumber)
            return s.number;
        if (s.texture.empty())
            return -1;
        for (size_t i = 0; i < textures.size(); ++i)
            if (textures[i] == s.texture)
                return s32(i);
        textures.push_back(s.texture);
        return s32(textures.size() - 1);
    };
    // Held back in a list of their own because they go out last, though they must be built first.
    std::vector<TOOLS_IffNode> stages;
    for (const TOOLS_Material& m : lib.materials)
        for (const TOOLS_MaterialStage& s : m.stages)
        {
            std::vector<u8> d;
            // The chunk has no field names, so the order of these calls is its layout: 20 words,
            // 80 bytes. Only the low four bits of the file field are kept, so -1 is written as 15.
            MaterialPutU32(d, u32(s.fileField) & 0xF);
            MaterialPutU32(d, u32(textureNumber(s)));
            MaterialPutU32(d, 0);
            MaterialPutU32(d, 0);
            MaterialPutF32(d, s.values[0]);
            for (u32 setting : s.settings)
                MaterialPutU32(d, setting);
            MaterialPutF32(d, s.values[1]);
            MaterialPutF32(d, s.values[2]);
            MaterialPutU32(d, s.uvType);
            MaterialPutU32(d, s.uvWave);
            MaterialPutF32(d, 0.0f);
            MaterialPutF32(d, 0.0f);
            MaterialPutF32(d, s.periodU);
            MaterialPutF32(d, s.periodV);
            MaterialPutU32(d, 0);
            MaterialPutF32(d, s.amplitude);
            MaterialPutF32(d, s.offset);
            stages.push_back(MaterialChunk("TXST", std::move(d)));
        }
    if (lib.info)
    {
        std::vector<u8> d;
        u32             stageCount = 0;
        for (const TOOLS_Material& m : lib.materials)
            stageCount += u32(m.stages.size());
        // Without an info line a and b are both the number of materials and c is the number of
        // stages over the whole library.
        const u32 a = lib.counts ? lib.a : u32(lib.materials.size());
        const u32 b = lib.counts ? lib.b : u32(lib.materials.size());
        const u32 c = lib.counts ? lib.c : stageCount;
        // Two materials with three stages and one texture give 1, 3, 2, 0, 2. The texture count
        // comes from the list even when an info line sets the others.
        for (u32 v : {u32(textures.size()), c, b, 0u, a})
            MaterialPutU32(d, v);
        out.push_back(MaterialChunk("INFO", std::move(d)));
    }
    if (lib.names)
    {
        std::vector<u8> d;
        MaterialPutU32(d, u32(lib.materials.size()));
        for (const TOOLS_Material& m : lib.materials)
            PutText(d, m.name);
        out.push_back(MaterialChunk("MNMS", std::move(d)));
    }
    std::vector<TOOLS_IffNode> renderStates;
    // Stage numbers run through the whole library: materials with 2 and 3 stages refer to 0, 1 and
    // to 2, 3, 4.
    u32                        firstStage = 0;
    for (const TOOLS_Material& m : lib.materials)
    {
        std::vector<u8> d;
        MaterialPutU32(d, m.flags);
        MaterialPutF32(d, m.value);
        // The kind is cut to its low 16 bits, so -1 is written as 0xFFFF.
        MaterialPutU32(d, u32(m.kind) & 0xFFFF);
        MaterialPutU32(d, 1);
        // Read before this material's render state is added below, so the size is the index that
        // state will get.
        MaterialPutU32(d, u32(renderStates.size()));
        out.push_back(MaterialChunk("MTRL", std::move(d)));
        std::vector<u8> r;
        // The chunk is the stage count, the stage numbers, 16 zero bytes and ten pass bytes a
        // stage, 20 + 14 * n bytes in all: 48 for two stages.
        MaterialPutU32(r, u32(m.stages.size()));
        for (size_t i = 0; i < m.stages.size(); ++i)
            MaterialPutU32(r, firstStage + u32(i));
        MaterialPutU32(r, 0);
        MaterialPutU32(r, 0);
        r.insert(r.end(), 8, u8(0));
        for (const TOOLS_MaterialStage& s : m.stages)
        {
            u8 pass[10];
            TOOLS_StagePass(s, pass);
            r.insert(r.end(), pass, pass + 10);
        }
        renderStates.push_back(MaterialChunk("RNST", std::move(r)));
        firstStage += u32(m.stages.size());
    }
    // Written in the order the numbers were given out. The bare name is the whole chunk, so its
    // length is the chunk size. A stage that used texnum adds no name.
    for (const std::string& t : textures)
        out.push_back(MaterialChunk("TXTR", std::vector<u8>(t.begin(), t.end())));
    if (lib.livo)
    {
        std::vector<u8> d;
        PutText(d, lib.livoText);
        out.push_back(MaterialChunk("LIVO", std::move(d)));
    }
    // One material with a pixel size is enough for the chunk, which then has a value for each
    // material, so that a position in it matches the material's index.
    bool pixelSizes = false;
    for (const TOOLS_Material& m : lib.materials)
        pixelSizes = pixelSizes || m.hasPixelSize;
    if (pixelSizes)
    {
        std::vector<u8> d;
        MaterialPutU32(d, u32(lib.materials.size()));
        for (const TOOLS_Material& m : lib.materials)
            MaterialPutF32(d, m.pixelSize);
        out.push_back(MaterialChunk("PXSZ", std::move(d)));
    }
    // Both lists go out in the order their indices were counted; sorting or mixing them would make
    // the numbers written above point at the wrong chunks.
    out.insert(out.end(), renderStates.begin(), renderStates.end());
    out.insert(out.end(), stages.begin(), stages.end());
}

void TOOLS_WriteMaterialFile(const TOOLS_MaterialLibrary& lib, const std::string& formTag, std::vector<u8>& out)
{
    TOOLS_IffFile file;
    TOOLS_IffNode form;
    form.tag  = formTag;
    form.form = true;
    TOOLS_MaterialChunks(lib, form.children);
    file.roots.push_back(std::move(form));
    // Replaces what OUT held, unlike TOOLS_MaterialChunks, which adds to its list.
    out.clear();
    TOOLS_WriteIff(file, out);
}

bool TOOLS_ParseAnimatedTextureList(const std::string& text, TOOLS_AnimatedTexture& out, std::string& error)
{
    out = TOOLS_AnimatedTexture();
    std::istringstream lines(text);
    std::string        line;
    int                number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream in(line);
        std::string        key, rest;
        if (!(in >> key))
            continue;
        long long v = 0;
        // Reads the number for the two keys that take one and lets the rest through. After it fps
        // is already stored, while the mode waits in v.
        if (key == "fps" ? !Float(in, out.fps) : key == "mode" ? !MaterialNumber(in, v) : false)
        {
            error = "line " + std::to_string(number) + ": " + key + " takes a number";
            return false;
        }
        if (key == "mode")
            out.mode = u32(v);
        else if (key == "name" || key == "frame")
        {
            std::getline(in >> std::ws, rest);
            // The name may be empty, but a frame may not. Frames keep the order of their lines.
            if (key == "name")
                out.name = rest;
            else if (rest.empty())
            {
                error = "line " + std::to_string(number) + ": frame takes a file name";
                return false;
            }
            else
                out.frames.push_back(rest);
        }
        else if (key != "fps" && key != "mode")
        {
            error = "line " + std::to_string(number) + ": unknown key '" + key + "'";
            return false;
        }
    }
    // Checked once the whole text is read, so this message carries no line number.
    if (out.frames.size() > 511)
    {
        error = "more than 511 frames";
        return false;
    }
    return true;
}

void TOOLS_WriteAnimatedTexture(const TOOLS_AnimatedTexture& atl, std::vector<u8>& out)
{
    std::vector<u8> d;
    MaterialPutF32(d, atl.fps);
    MaterialPutU32(d, atl.mode);
    // The frame count comes before the texts, so a reader knows how many follow the name.
    MaterialPutU32(d, u32(atl.frames.size()));
    PutText(d, atl.name);
    for (const std::string& f : atl.frames)
        PutText(d, f);
    // The chunk sits two forms deep: FILE holds MTRL, which holds ATXT.
    TOOLS_IffNode mtrl;
    mtrl.tag  = "MTRL";
    mtrl.form = true;
    mtrl.children.push_back(MaterialChunk("ATXT", std::move(d)));
    TOOLS_IffNode file;
    file.tag  = "FILE";
    file.form = true;
    file.children.push_back(std::move(mtrl));
    TOOLS_IffFile iff;
    iff.roots.push_back(std::move(file));
    out.clear();
    TOOLS_WriteIff(iff, out);
}

namespace
{
// An atlas of N x N cells, each a soft round spot of the colour on a
// transparent ground, growing from the first cell to the last (frames of a
// spark that flares).
void SpotAtlas(int width, int height, int n, const long long* c, ImagePixels& out)
{
    // N must not exceed either side, or a cell would be 0 pixels wide and the divisions below
    // would fail; the caller checks this.
    const int cw = width / n, ch = height / n;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int    cx = x / cw, cy = y / ch;
            // Cells count from left to right, then down.
            const int    cell   = cy * n + cx;
            // Grows evenly to half the cell's shorter side: with 2 x 2 cells of 32 pixels the
            // first radius is 16 * 0.4375 = 7 and the last 16.
            const double radius = 0.5 * (double)(cw < ch ? cw : ch) * (0.25 + 0.75 * (cell + 1) / (double)(n * n));
            // Measured between the pixel's centre and the cell's centre, which keeps the spot
            // symmetrical.
            const double dx = (x % cw) + 0.5 - 0.5 * cw, dy = (y % ch) + 0.5 - 0.5 * ch;
            const double d     = std::sqrt(dx * dx + dy * dy) / radius;
            // The doubled square passes 1 near the centre and is capped below, which gives a solid
            // core out to about 0.29 of the radius. Halfway out the alpha is 0.5, and at the rim
            // it is 0.
            const double a     = d >= 1.0 ? 0.0 : (1.0 - d) * (1.0 - d) * 2.0;
            const double alpha = (a > 1.0 ? 1.0 : a) * (double)c[3];
            out.pixels.push_back(color(u8(c[0]), u8(c[1]), u8(c[2]), u8(alpha)));
        }
}
} // namespace

bool TOOLS_PictureFromText(const std::string& text, ImagePixels& out, std::string& error)
{
    std::istringstream in(text);
    std::string        kind;
    in >> kind;
    const bool checker = kind == "checker", spots = kind == "spots", gradient = kind == "gradient",
               bricks = kind == "bricks";
    if (!checker && !spots && !gradient && !bricks && kind != "solid")
    {
        error = "a picture is 'solid W H R G B A', 'checker W H CELL R G B A R G B A', 'gradient W H R G B A R G B A', "
                "'bricks W H BW BH R G B A R G B A' or 'spots W H N R G B A'";
        return false;
    }
    long long size[4] = {0, 0, 1, 1}, c[8] = {};
    // How many numbers follow the kind: 'checker' takes three sizes and two colours, 'solid' two
    // sizes and one colour. Sizes not asked for keep 1.
    const int sizes = bricks ? 4 : checker || spots ? 3 : 2, colours = checker || gradient || bricks ? 8 : 4;
    // The lower bound of 1 also keeps the cell size from dividing by zero further down.
    for (int i = 0; i < sizes; ++i)
        if (!MaterialNumber(in, size[i]) || size[i] < 1 || size[i] > 1024)
        {
            error = "sizes run from 1 to 1024";
            return false;
        }
    for (int i = 0; i < colours; ++i)
        if (!MaterialNumber(in, c[i]) || c[i] < 0 || c[i] > 255)
        {
            error = "colour values run from 0 to 255";
            return false;
        }
    out.width  = int(size[0]);
    out.height = int(size[1]);
    // Needed because the branches below append their pixels to the vector.
    out.pixels.clear();
    if (spots)
    {
        if (size[2] > size[0] || size[2] > size[1])
        {
            error = "an atlas has at most one cell per pixel";
            return false;
        }
        SpotAtlas(out.width, out.height, int(size[2]), c, out);
        return true;
    }
    if (bricks)
    {
        // Bricks of BW x BH pixels, each with a line of mortar (the second
        // colour) along its top and its left; every other course is laid
        // half a brick along.
        const int bw = int(size[2]), bh = int(size[3]);
        // Checked before drawing: a side of 1 would be all mortar, and a width of 1 would have no
        // half to shift by.
        if (bw < 2 || bh < 2 || bw > out.width || bh > out.height)
        {
            error = "a brick is 2 pixels or more on a side and fits the picture";
            return false;
        }
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
            {
                // With bricks of 8 x 4, rows 0 to 3 have upright joints at x = 0, 8, 16, and rows
                // 4 to 7, shifted by 4, at x = 4, 12.
                const int  along  = (x + (y / bh) % 2 * (bw / 2)) % bw;
                const bool mortar = y % bh == 0 || along == 0;
                const int  k      = mortar ? 4 : 0;
                out.pixels.push_back(color(u8(c[k]), u8(c[k + 1]), u8(c[k + 2]), u8(c[k + 3])));
            }
        return true;
    }
    if (gradient)
    {
        // Row by row from the first colour (the top row) to the second (the
        // bottom row), rounded to the nearest.
        for (int y = 0; y < out.height; ++y)
        {
            // A picture one row high would divide by zero, so it takes the first colour. From 0 to
            // 255 over five rows the values are 0, 64, 128, 191, 255.
            const double t = out.height > 1 ? double(y) / double(out.height - 1) : 0.0;
            u8           v[4];
            for (int i = 0; i < 4; ++i)
                v[i] = u8(std::lround(double(c[i]) + (double(c[i + 4]) - double(c[i])) * t));
            for (int x = 0; x < out.width; ++x)
                out.pixels.push_back(color(v[0], v[1], v[2], v[3]));
        }
        return true;
    }
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
        {
            // An odd sum of cell column and row takes the second colour: with cells of 8, pixel
            // (8, 0) does and (8, 8) does not. A solid picture stays with the first.
            const int k = checker && ((x / size[2]) + (y / size[2])) % 2 ? 4 : 0;
            out.pixels.push_back(color(u8(c[k]), u8(c[k + 1]), u8(c[k + 2]), u8(c[k + 3])));
        }
    return true;
}

bool TOOLS_StoredPictureFromText(const std::string& text, std::vector<u8>& out, std::string& error)
{
    std::string  line = text;
    ImageOptions options;
    // The pixel format is an optional tail, as in "solid 8 8 255 0 0 255 format DXT1"; without it
    // the default of ImageOptions applies. The 8 added below is the length of " format ".
    const size_t at = line.find(" format ");
    if (at != std::string::npos)
    {
        std::istringstream words(line.substr(at + 8));
        std::string        format;
        words >> format;
        options.format = IMG_FormatByName(format);
        // Tested before the number reaches the builder, so the message can quote the word that was
        // not recognised.
        if (options.format < 0)
        {
            error = "unknown pixel format " + format;
            return false;
        }
        line.erase(at);
    }
    ImagePixels picture;
    // The build runs only if the picture was drawn, so the error is that of the step that failed.
    return TOOLS_PictureFromText(line, picture, error) && IMG_BuildStored(picture, options, out, error);
}
