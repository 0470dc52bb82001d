/*
 * Turns a readable description of a PlayStation 2 memory-card resource into its binary file, and
 * prints such binaries back as text. To build, MCF_BuildFile reads the description, MCF_Parse
 * fills an McfSource from it and MCF_Write lays that out as bytes; an icon given as text passes
 * through MCF_BuildIcon on the way. To dump, MCF_DumpResource loads a finished file through
 * PS2MemoryUnitManager and hands its icon record to MCF_DumpIconSys, while MCF_DumpIcon reads the
 * header of a model file on its own.
 */
#include "lib/MemCardWriter.h"

#include "host/host.h"
#include "lib/ToolsCommon.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace
{
// Appends v low byte first whatever the host's byte order: 0x00010000 goes out as 00 00 01 00.
void MemCardPut32(std::vector<unsigned char>& out, u32 v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back((unsigned char)(v >> (8 * i)));
}

// Going through unsigned keeps the two's complement bits of a negative value: -4096 goes out as 00
// F0. Only the low 16 bits are written, so callers must keep v in range.
void Put16(std::vector<unsigned char>& out, int v)
{
    out.push_back((unsigned char)v);
    out.push_back((unsigned char)((unsigned)v >> 8));
}

// Copies the object's memory as it lies, padding included. The struct's declaration is therefore
// the file layout, and T must be plain data.
template <class T> void PutRaw(std::vector<unsigned char>& out, const T& v)
{
    const unsigned char* p = (const unsigned char*)&v;
    out.insert(out.end(), p, p + sizeof v);
}

bool MemCardFail(std::string& error, int line, const std::string& why)
{
    error = "line " + std::to_string(line) + ": " + why;
    return false;
}

// The lines of TEXT split into words, comments (';' or '#') removed.
std::vector<std::vector<std::string>> Lines(const std::string& text)
{
    // Entry i holds line i + 1 of the text. Blank and comment-only lines stay as empty lists so
    // that the parsers can report true line numbers.
    std::vector<std::vector<std::string>> lines;
    std::istringstream                    in(text);
    std::string                           line;
    while (std::getline(in, line))
    {
        // The cut comes before the split into words, and a mark inside a word counts too, so no
        // name or path can contain ';' or '#'.
        const size_t c = line.find_first_of(";#");
        if (c != std::string::npos)
            line.resize(c);
        std::istringstream       words(line);
        std::vector<std::string> w;
        std::string              word;
        while (words >> word)
            w.push_back(word);
        lines.push_back(w);
    }
    return lines;
}

// The whole word must be a number: strtod has to stop at the terminating zero, so "12x" fails, and
// a NaN fails the range comparisons. out is written even when the result is false.
bool MemCardNumber(const std::string& s, double lo, double hi, double& out)
{
    char* end = nullptr;
    out       = std::strtod(s.c_str(), &end);
    return !s.empty() && *end == 0 && out >= lo && out <= hi;
}

// Takes exactly count whole numbers from 0 to 255, starting at word from; a missing or extra word
// fails, and so does a fraction such as 12.5. Values before a bad one have already been stored in
// out by then.
bool Bytes(const std::vector<std::string>& w, size_t from, size_t count, unsigned char* out)
{
    if (w.size() != from + count)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        double v;
        if (!MemCardNumber(w[from + i], 0, 255, v) || v != (int)v)
            return false;
        out[i] = (unsigned char)v;
    }
    return true;
}

// slot must have room for 32 bytes. The limit of 31 leaves a terminating zero, and clearing the
// slot first makes the bytes after the name zero in the written record.
bool Name(const std::string& s, char* slot)
{
    if (s.empty() || s.size() > 31)
        return false;
    std::memset(slot, 0, 32);
    std::memcpy(slot, s.data(), s.size());
    return true;
}

} // namespace

std::vector<unsigned char> MCF_Write(const McfSource& src)
{
    // The parts follow each other without gaps, so each offset is the one before plus that part's
    // size. The header is six 32-bit words, hence 24. The writes below must keep this order, or
    // the offsets would point at the wrong part.
    const u32                  typesOffset = 24;
    const u32                  infoOffset  = typesOffset + (u32)(src.saveTypes.size() * sizeof(PS2MemCardSaveTypeDesc));
    const u32                  iconOffset  = infoOffset + (u32)sizeof(PS2MemCardResourceIconInfo);
    const u32                  total       = iconOffset + (u32)src.iconData.size();
    std::vector<unsigned char> out;
    MemCardPut32(out, (u32)src.platform);
    MemCardPut32(out, (u32)src.saveTypes.size());
    MemCardPut32(out, typesOffset);
    MemCardPut32(out, infoOffset);
    MemCardPut32(out, iconOffset);
    MemCardPut32(out, total);
    for (const PS2MemCardSaveTypeDesc& d : src.saveTypes)
        PutRaw(out, d);
    // src is const, so a copy takes the size. It comes from the icon data itself and replaces
    // whatever iconDataSize the source carried.
    PS2MemCardResourceIconInfo info = src.info;
    info.iconDataSize               = (u32)src.iconData.size();
    PutRaw(out, info);
    out.insert(out.end(), src.iconData.begin(), src.iconData.end());
    return out;
}

// One pass with two states: while open points at a save type only that type's statements are
// accepted, otherwise only the file-level ones. out is reset first, so settings left out keep
// McfSource's defaults. After a failure out holds what was read up to the bad line.
bool MCF_Parse(const std::string& text, const std::string& baseDir, McfSource& out, std::string& error)
{
    out                              = McfSource();
    const auto              lines    = Lines(text);
    PS2MemCardSaveTypeDesc* open     = nullptr;
    // Zero is an accepted size, so dataSize alone can't tell whether the statement was given.
    bool                    haveSize = false;
    for (size_t n = 0; n < lines.size(); ++n)
    {
        const std::vector<std::string>& w    = lines[n];
        const int                       line = (int)n + 1;
        if (w.empty())
            continue;
        const std::string& k = w[0];
        double             v;
        if (open)
        {
            if (k == "dir" && w.size() == 2)
            {
                // numDirs is also the index of the next free slot, so this test must come before
                // Name writes there.
                if (open->numDirs == 4)
                    return MemCardFail(error, line, "a save type has at most 4 directories");
                if (w[1][0] != '/' || w[1].size() < 2 || !Name(w[1], open->dirs[open->numDirs]))
                    return MemCardFail(error, line, "a directory is '/' and a name, 31 characters at most");
                ++open->numDirs;
            }
            else if (k == "data" && w.size() == 2)
            {
                if (!Name(w[1], open->dataFile))
                    return MemCardFail(error, line, "data file name of 1 to 31 characters");
            }
            else if (k == "size" && w.size() == 2 && MemCardNumber(w[1], 0, 0x7FFFFFFF, v))
            {
                open->dataSize = (s32)v;
                haveSize       = true;
            }
            else if (k == "end" && w.size() == 1)
            {
                if (!open->numDirs || !open->dataFile[0] || !haveSize)
                    return MemCardFail(error, line, "a save type needs dir, data and size");
                open = nullptr;
            }
            else
                return MemCardFail(error, line, "expected dir, data, size or end");
            continue;
        }
        if (k == "savetype" && w.size() == 1)
        {
            out.saveTypes.push_back(PS2MemCardSaveTypeDesc{});
            // The pointer into the vector stays valid because no other save type can be added
            // until "end" clears it; a push_back in between could move the elements.
            open     = &out.saveTypes.back();
            haveSize = false;
        }
        else if (k == "platform" && w.size() == 2 && MemCardNumber(w[1], 0, 0x7FFFFFFF, v))
            out.platform = (int)v;
        else if (k == "transparency" && w.size() == 2 && MemCardNumber(w[1], 0, 0xFFFFFFFFu, v))
            out.info.transparency = (u32)v;
        else if (k == "background" && w.size() == 5 && MemCardNumber(w[1], 0, 3, v))
        {
            if (!Bytes(w, 2, 3, out.info.background[(int)v]))
                return MemCardFail(error, line, "background colours are 0-255");
        }
        else if (k == "light" && w.size() == 8 && MemCardNumber(w[1], 1, 3, v))
        {
            // Lights count from 1 in the text and from 0 in the array: "light 3" fills lights[2].
            PS2MemCardResourceIconInfo::Light& l = out.info.lights[(int)v - 1];
            for (int i = 0; i < 3; ++i)
            {
                double d;
                if (!MemCardNumber(w[2 + i], -1e6, 1e6, d))
                    return MemCardFail(error, line, "bad light direction");
                l.direction[i] = (float)d;
            }
            if (!Bytes(w, 5, 3, l.colour))
                return MemCardFail(error, line, "light colours are 0-255");
        }
        else if (k == "ambient" && w.size() == 4)
        {
            if (!Bytes(w, 1, 3, out.info.ambient))
                return MemCardFail(error, line, "ambient colours are 0-255");
        }
        else if (k == "icon" && w.size() == 2)
        {
            // A ".txt" icon is the model's text form, built here.
            const std::string path = baseDir.empty() ? w[1] : baseDir + "/" + w[1];
            if (!TOOLS_ReadFile(path, out.iconData))
                return MemCardFail(error, line, "cannot read " + path);
            // The text is copied into a string before the builder runs, so iconData can be both
            // its source and its destination. The line number inside iconError counts in the
            // icon's own file, the outer one in the description.
            std::string iconError;
            if (path.size() > 4 && path.compare(path.size() - 4, 4, ".txt") == 0 &&
                !MCF_BuildIcon(std::string(out.iconData.begin(), out.iconData.end()), out.iconData, iconError))
                return MemCardFail(error, line, path + ": " + iconError);
        }
        else
            return MemCardFail(error, line, "unknown or malformed statement '" + k + "'");
    }
    if (open)
        return MemCardFail(error, (int)lines.size(), "savetype without end");
    return true;
}

// Parses the whole text before touching out, so a bad description leaves out as it was. With V
// vertices the result takes 20 + 24 * V + 44 + 32768 bytes: a single triangle gives 32904.
bool MCF_BuildIcon(const std::string& text, std::vector<unsigned char>& out, std::string& error)
{
    struct Vertex
    {
        int           pos[3], normal[3], uv[2];
        unsigned char colour[4];
    };
    std::vector<Vertex> vertices;
    unsigned char       texture[3] = {128, 128, 128};
    const auto          lines      = Lines(text);
    for (size_t n = 0; n < lines.size(); ++n)
    {
        const std::vector<std::string>& w = lines[n];
        if (w.empty())
            continue;
        if (w[0] == "vertex" && w.size() == 13)
        {
            Vertex v;
            double d;
            for (int i = 0; i < 8; ++i)
            {
                // The limit keeps the fixed-point result within a signed 16-bit value: 7.99 * 4096
                // truncates to 32727, while 8.0 would give 32768 and be stored as a negative
                // number.
                if (!MemCardNumber(w[1 + i], -7.99, 7.99, d))
                    return MemCardFail(error, (int)n + 1, "coordinates run from -7.99 to 7.99");
                // 4096 stands for 1.0, so 0.5 becomes 2048. The index picks the target: 0 to 2 the
                // position, 3 to 5 the normal, 6 and 7 the texture coordinates.
                const int fixed                                            = (int)(d * 4096.0);
                (i < 3 ? v.pos[i] : i < 6 ? v.normal[i - 3] : v.uv[i - 6]) = fixed;
            }
            if (!Bytes(w, 9, 4, v.colour))
                return MemCardFail(error, (int)n + 1, "vertex colours are 0-255");
            vertices.push_back(v);
        }
        else if (w[0] == "texture" && w.size() == 4)
        {
            if (!Bytes(w, 1, 3, texture))
                return MemCardFail(error, (int)n + 1, "texture colours are 0-255");
        }
        else
            return MemCardFail(error, (int)n + 1, "expected vertex or texture");
    }
    // Every three vertices in order form one triangle, so the count must be a multiple of 3 and
    // not zero.
    if (vertices.empty() || vertices.size() % 3)
        return MemCardFail(error, (int)lines.size(), "the model needs whole triangles");
    out.clear();
    MemCardPut32(out, 0x00010000); // model file tag
    MemCardPut32(out, 1);          // one animation shape
    MemCardPut32(out, 0x07);       // texture stored uncompressed
    MemCardPut32(out, 0x3F800000); // 1.0
    MemCardPut32(out, (u32)vertices.size());
    for (const Vertex& v : vertices)
    {
        for (int i = 0; i < 3; ++i)
            Put16(out, v.pos[i]);
        // The zero fills the position up to 8 bytes, as the next one does for the normal. With 4
        // bytes each of texture coordinates and colour a vertex takes 24, the size MCF_DumpIcon
        // reckons for one shape.
        Put16(out, 0);
        for (int i = 0; i < 3; ++i)
            Put16(out, v.normal[i]);
        Put16(out, 0);
        Put16(out, v.uv[0]);
        Put16(out, v.uv[1]);
        out.insert(out.end(), v.colour, v.colour + 4);
    }
    // One frame of one key: the shape stands still.
    MemCardPut32(out, 0x01);
    MemCardPut32(out, 1);
    MemCardPut32(out, 0x3F800000);
    MemCardPut32(out, 0);
    MemCardPut32(out, 1);
    MemCardPut32(out, 0);
    MemCardPut32(out, 1);
    MemCardPut32(out, 0);
    MemCardPut32(out, 0);
    MemCardPut32(out, 0);          // key time 0.0
    MemCardPut32(out, 0x3F800000); // key value 1.0
    // 128 x 128 texels of 5-5-5-1 colour.
    const int texel = (texture[0] >> 3) | ((texture[1] >> 3) << 5) | ((texture[2] >> 3) << 10) | 0x8000;
    // Each channel loses its low three bits, red lands in the lowest five, and the top bit is set.
    // The default grey 128 gives 16 per channel, so the texel is 0xC210 and all 16384 texels
    // repeat it.
    for (int i = 0; i < 128 * 128; ++i)
        Put16(out, texel);
    return true;
}

// Icon paths in the description are taken relative to its own directory: "cards/a.mcf" gives the
// base "cards", and a bare file name gives an empty base. out is assigned only once parsing has
// succeeded.
bool MCF_BuildFile(const std::string& path, std::vector<unsigned char>& out, std::string& error)
{
    std::vector<unsigned char> bytes;
    // The comma operator sets the message first and then returns false.
    if (!TOOLS_ReadFile(path, bytes))
        return error = "cannot read " + path, false;
    McfSource         src;
    const size_t      slash = path.rfind('/');
    const std::string base  = slash == std::string::npos ? std::string() : path.substr(0, slash);
    if (!MCF_Parse(std::string(bytes.begin(), bytes.end()), base, src, error))
        return error = path + ": " + error, false;
    out = MCF_Write(src);
    return true;
}

// The manager opens files by bare name, so the path is split into a host root and a name before
// Initialize is called. A file that the manager refuses is reported as an error and not dumped in
// part.
bool MCF_DumpResource(const std::string& path, std::string& out, std::string& error)
{
    // Read as the game reads it: by name through the file handlers.
    const size_t slash        = path.rfind('/');
    HOST_Config().hostRoot    = slash == std::string::npos ? "." : path.substr(0, slash).c_str();
    const std::string    name = slash == std::string::npos ? path : path.substr(slash + 1);
    PS2MemoryUnitManager manager;
    if (!manager.Initialize(name.c_str()))
    {
        error = "not a memory-card resource file (or its counts and offsets are out of range): " + path;
        return false;
    }
    std::ostringstream s;
    s << "save types " << manager.NumSaveTypes() << "\n";
    for (int t = 0; t < manager.NumSaveTypes(); ++t)
    {
        const PS2MemCardSaveTypeDesc* d = manager.SaveType(t);
        s << "savetype " << t << ": data " << d->dataFile << " size " << d->dataSize << "\n";
        for (int i = 0; i < d->numDirs; ++i)
            s << "  dir " << d->dirs[i] << "\n";
    }
    s << "icon data " << manager.IconData().m_Size << " bytes\n";
    // The record is copied out as raw bytes so that the same routine prints it as prints a
    // separate icon record.
    std::vector<unsigned char> sys((const unsigned char*)&manager.IconSys(),
                                   (const unsigned char*)&manager.IconSys() + sizeof(PS2ConsoleIconSys));
    std::string                icon;
    MCF_DumpIconSys(sys, icon, error);
    out = s.str() + icon;
    return true;
}

bool MCF_DumpIconSys(const std::vector<unsigned char>& bytes, std::string& out, std::string& error)
{
    // The size is tested first, so memcmp has four bytes to read and the memcpy below fills the
    // struct exactly.
    if (bytes.size() != sizeof(PS2ConsoleIconSys) || std::memcmp(bytes.data(), "PS2D", 4))
    {
        error = "not an icon record (964 bytes starting \"PS2D\")";
        return false;
    }
    PS2ConsoleIconSys icon;
    std::memcpy(&icon, bytes.data(), sizeof icon);
    // The title back to ASCII, where a character has an ASCII form.
    std::string title;
    // Shift-JIS codes are stored high byte first, so each unit is swapped: 0x6082 read on a
    // little-endian host becomes 0x8260, the full-width A. A zero unit ends the title early.
    for (int i = 0; i < 34 && icon.title[i]; ++i)
    {
        const u16 code = (u16)((icon.title[i] >> 8) | (icon.title[i] << 8));
        char      ch   = '?';
        // The conversion is only available from ASCII, so it is inverted by trying each printable
        // character. A code that none of them produces stays '?'.
        for (int c = 0x20; c < 0x7F; ++c)
            if (AsciiCharToSJISChar((unsigned char)c) == code)
                ch = (char)c;
        title += ch;
    }
    std::ostringstream s;
    char               line[160];
    s << "icon record\n  title \"" << title << "\" line break " << icon.titleLineBreak << "\n";
    s << "  transparency " << icon.transparency << "\n";
    for (int c = 0; c < 4; ++c)
    {
        std::snprintf(line, sizeof line, "  background %d: %d %d %d\n", c, icon.background[c][0], icon.background[c][1],
                      icon.background[c][2]);
        s << line;
    }
    // Printed from 1 to match the numbering of the "light" statement; backgrounds count from 0 in
    // both places.
    for (int l = 0; l < 3; ++l)
    {
        std::snprintf(line, sizeof line, "  light %d: direction %g %g %g colour %g %g %g\n", l + 1,
                      icon.lightDirection[l][0], icon.lightDirection[l][1], icon.lightDirection[l][2],
                      icon.lightColour[l][0], icon.lightColour[l][1], icon.lightColour[l][2]);
        s << line;
    }
    std::snprintf(line, sizeof line, "  ambient %g %g %g\n", icon.ambient[0], icon.ambient[1], icon.ambient[2]);
    s << line;
    // strnlen stops at 64, so a name that fills its field without a terminating zero is still
    // bounded.
    s << "  icons " << std::string(icon.listIcon, strnlen(icon.listIcon, 64)) << " "
      << std::string(icon.copyIcon, strnlen(icon.copyIcon, 64)) << " "
      << std::string(icon.deleteIcon, strnlen(icon.deleteIcon, 64)) << "\n";
    out = s.str();
    return true;
}

// Looks only at the 20-byte header and at whether the vertex data fits. Truncated data is noted in
// the text and the call still succeeds; animation and texture are not checked.
bool MCF_DumpIcon(const std::vector<unsigned char>& bytes, std::string& out, std::string& error)
{
    // Does no bounds check of its own. The size test below comes first in its condition and covers
    // every offset used, the last word being bytes 16 to 19.
    auto Get32 = [&](size_t at)
    { return (u32)bytes[at] | (u32)bytes[at + 1] << 8 | (u32)bytes[at + 2] << 16 | (u32)bytes[at + 3] << 24; };
    if (bytes.size() < 20 || Get32(0) != 0x00010000)
    {
        error = "not an icon model file";
        return false;
    }
    const u32          shapes = Get32(4), vertices = Get32(16);
    std::ostringstream s;
    s << "icon model\n  shapes " << shapes << "\n  texture type 0x" << std::hex << Get32(8) << std::dec
      << "\n  vertices " << vertices << "\n";
    // Each vertex: one position per shape, a normal, texture coordinates, a colour.
    const unsigned long long need = 20 + (unsigned long long)vertices * (8ull * shapes + 16);
    // For one shape and 3 vertices the need is 20 + 3 * (8 + 16) = 92 bytes. A larger file also
    // counts as complete, since animation and texture follow the vertices.
    s << (need <= bytes.size() ? "  vertex data complete\n" : "  vertex data truncated\n");
    out = s.str();
    return true;
}
