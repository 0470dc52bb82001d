// datatool disc SRC OUT: builds a disc folder from the readable sample sources:
// files are copied, and message files and font descriptions are built (a
// font's texture NAME as the stored image NAMEx); a
// folder named NAME.tpk becomes the texture PAK NAME.tpk of its pictures,
// each named as if it lay beside the PAK; a collision mesh NAME.coll.obj
// becomes the geometry file NAME.geo, and so does a geometry recipe
// NAME.geom.txt (see lib/GeomWriter.h; its OBJ, material library and plane
// list sources are not copied); a picture NAME.bmp.png becomes the
// stored image NAME.bmpx.
// X.mcf.txt and X.pcl.txt sources are built into X.mcf and X.pcl; a
// precache list's particle PAK ("pak NAME.ppk") is built from the files it
// lists, compiled, beside their plain copies.
// Animation key lists (lib/AnimWriter.h) NAME.anm.txt become the stream
// NAME.anm, and NAME.canm.txt the compressed stream NAME.anm; a recipe's
// rig (".rig.txt") and morph list (".morphs.txt") are not copied; morph
// weight lists (lib/MorphWriter.h) NAME.msf become the morph stream NAME.mrp.
// A saved performance group NAME.perf.txt becomes the compiled group NAME.prf.
// A movie description NAME.movie.txt becomes the movie NAME.bik.

#include "datatool/Command.h"
#include "lib/AnimWriter.h"
#include "lib/CollWriter.h"
#include "lib/DisplacementWriter.h"
#include "lib/FontWriter.h"
#include "lib/GeomWriter.h"
#include "lib/HistoryWriter.h"
#include "lib/ImageWriter.h"
#include "lib/MaterialWriter.h"
#include "lib/MemCardWriter.h"
#include "lib/MorphWriter.h"
#include "lib/MovieWriter.h"
#include "lib/PakWriter.h"
#include "lib/ParticleCompiler.h"
#include "lib/PerfWriter.h"
#include "lib/PreCacheWriter.h"
#include "lib/PropCompiler.h"
#include "lib/PvsWriter.h"
#include "lib/SoundWriter.h"
#include "lib/TextWriter.h"
#include "lib/ToolsCommon.h"
#include "lib/TreeWriter.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace stdfs = std::filesystem;

namespace
{
bool EndsWith(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Sources that become game files: message files (".msg") become message
// groups (".txm"); font descriptions (".font.txt") become a font (".fnt")
// and the texture it names; plain instance files named ".ati.txt" become
// compiled instance files (".ati"). Returns 0 when SRC is not such a source, 1 when
// it was built, -1 on failure (ERROR says why).
int Convert(const stdfs::path& src, const stdfs::path& outDir, const stdfs::path& dest, std::string& error)
{
    const std::string name = src.filename().string();
    const bool        msg = EndsWith(name, ".msg"), font = EndsWith(name, ".font.txt");
    const bool        ati = EndsWith(name, ".ati.txt");
    if (!msg && !font && !ati)
        return 0;
    std::vector<unsigned char> in, out, texture;
    if (!TOOLS_ReadFile(src.string(), in))
    {
        error = "cannot read";
        return -1;
    }
    const std::string text(in.begin(), in.end());
    stdfs::path       target = dest;
    if (ati)
    {
        target.replace_filename(name.substr(0, name.size() - 4));
        if (!PROP_Compile(text, "ati", out, error))
            return -1;
        if (!TOOLS_WriteFile(target.string(), out.data(), out.size()))
        {
            error = "cannot write " + target.string();
            return -1;
        }
        return 1;
    }
    std::string textureName;
    if (msg ? !TOOLS_CompileMessages(text, out, error)
            : !TOOLS_BuildFontFromDescription(text, out, texture, textureName, error))
        return -1;
    target.replace_filename(name.substr(0, name.size() - (msg ? 4 : 9)) + (msg ? ".txm" : ".fnt"));
    if (!TOOLS_WriteFile(target.string(), out.data(), out.size()))
    {
        error = "cannot write " + target.string();
        return -1;
    }
    if (font)
    {
        // "$/Data/Fonts/x.bmp" lies at Data/Fonts/x.bmpx in the disc folder:
        // the game reads textures under their name followed by "x".
        const size_t start = textureName.find_first_not_of("$/\\");
        std::string  rel   = start == std::string::npos ? "" : textureName.substr(start);
        for (char& c : rel)
            c = c == '\\' ? '/' : c;
        const stdfs::path tex = outDir / (rel + "x");
        std::error_code   ec;
        stdfs::create_directories(tex.parent_path(), ec);
        if (rel.empty() || rel.find("..") != std::string::npos ||
            !TOOLS_WriteFile(tex.string(), texture.data(), texture.size()))
        {
            error = "cannot write the texture " + textureName;
            return -1;
        }
    }
    return 1;
}

// The particle PAKs a precache list names ("pak NAME.ppk", its files one a
// line, "end"): each listed definition file under SRC, compiled, in the PAK
// NAME under OUT; the plain files are copied as well.
bool BuildParticlePaks(const std::string& list, const stdfs::path& src, const stdfs::path& out, std::string& error)
{
    std::istringstream           in(list);
    std::string                  line, pak;
    std::vector<TOOLS_TreeEntry> entries;
    // A list's names are data names: "Data/x" or "Data\x", maybe with "$\".
    auto relative = [](std::string name)
    {
        for (char& c : name)
            c = c == '\\' ? '/' : c;
        while (!name.empty() && (name[0] == '$' || name[0] == '/'))
            name.erase(0, 1);
        return name;
    };
    while (std::getline(in, line))
    {
        const size_t comment = line.find('#');
        if (comment != std::string::npos)
            line.erase(comment);
        std::istringstream       words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty())
            continue;
        if (w[0] == "pak" && w.size() == 2)
        {
            pak = EndsWith(w[1], ".ppk") ? relative(w[1]) : "";
            entries.clear();
        }
        else if (!pak.empty() && w[0] == "end")
        {
            std::vector<u8> image;
            if (!PARTICLE_BuildPack(entries, image, error))
                return false;
            const stdfs::path dest = out / pak;
            std::error_code   ec;
            stdfs::create_directories(dest.parent_path(), ec);
            if (!TOOLS_WriteFile(dest.string(), image.data(), image.size()))
            {
                error = "cannot write " + dest.string();
                return false;
            }
            pak.clear();
        }
        else if (!pak.empty())
        {
            TOOLS_TreeEntry   e;
            const std::string rel = relative(w[0]);
            e.name                = TOOLS_TreeGameName(rel);
            if (rel.find("..") != std::string::npos || !TOOLS_ReadFile((src / rel).string(), e.data))
            {
                error = "cannot read " + rel + " for " + pak;
                return false;
            }
            entries.push_back(std::move(e));
        }
    }
    return true;
}

// "patch0" to "patch9" at the top of the sources.
bool IsPatchFolder(const stdfs::path& rel)
{
    const std::string n = rel.generic_string();
    return n.size() == 6 && n.starts_with("patch") && n[5] >= '0' && n[5] <= '9';
}

int Disc(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return DatatoolUsage("disc SRC OUT");
    std::error_code   ec;
    const stdfs::path src = args[0], out = args[1];
    if (!stdfs::is_directory(src, ec))
        return DatatoolError("no such folder: %s", src.c_str());
    // Only a folder this command made before is emptied: a marker file says so.
    const stdfs::path marker = out / ".datatool-disc";
    if (stdfs::exists(out, ec) && !stdfs::is_empty(out, ec) && !stdfs::exists(marker, ec))
        return DatatoolError("%s exists and was not made by 'datatool disc'; not replacing it", out.c_str());
    stdfs::remove_all(out, ec);
    stdfs::create_directories(out, ec);
    if (!ec)
    {
        FILE* f = std::fopen(marker.c_str(), "w");
        if (f)
            std::fclose(f);
    }
    if (ec)
        return DatatoolError("cannot make %s: %s", out.c_str(), ec.message().c_str());
    for (auto it = stdfs::recursive_directory_iterator(src, ec); !ec && it != stdfs::recursive_directory_iterator();
         it.increment(ec))
    {
        const stdfs::directory_entry& e    = *it;
        const stdfs::path             rel  = stdfs::relative(e.path(), src, ec);
        const std::string             name = e.path().filename().string();
        if (e.is_directory() && rel.generic_string() == "Input")
            it.disable_recursion_pending(); // input scripts for --input, read from the source folder
        else if (e.is_directory() && IsPatchFolder(rel))
        {
            // A top folder "patchN" becomes the patch archive "patchN.tre" of
            // its files, keyed as if they lay on the disc.
            it.disable_recursion_pending();
            TOOLS_PackSources sources;
            sources.root = e.path().string();
            for (const stdfs::directory_entry& child : stdfs::directory_iterator(e.path(), ec))
                sources.files.push_back(child.path().filename().string());
            std::vector<std::pair<std::string, std::string>> found;
            std::vector<TOOLS_TreeEntry>                     entries;
            std::vector<u8>                                  image;
            std::string                                      error;
            if (!TOOLS_CollectPackFiles(sources, found, error) || !TOOLS_ReadPackEntries(found, entries, error) ||
                !TOOLS_BuildTree(entries, image, error))
                return DatatoolError("%s: %s", e.path().c_str(), error.c_str());
            const stdfs::path dest = out / (name + ".tre");
            if (!TOOLS_WriteFile(dest.string(), image.data(), image.size()))
                return DatatoolError("cannot write %s", dest.c_str());
        }
        else if (e.is_directory() && rel.extension() == ".tpk")
        {
            it.disable_recursion_pending();
            std::vector<u8> pak;
            std::string     error;
            if (!TOOLS_TexturePakFromFolder(e.path().string(), rel.parent_path().generic_string(), ImageOptions(), pak,
                                            error))
                return DatatoolError("%s: %s", e.path().c_str(), error.c_str());
            if (!TOOLS_WriteFile((out / rel).string(), pak.data(), pak.size()))
                return DatatoolError("cannot write %s", (out / rel).c_str());
        }
        else if (e.is_directory())
            stdfs::create_directories(out / rel, ec);
        else if (name.size() > 8 && (name.ends_with(".mcf.txt") || name.ends_with(".pcl.txt") ||
                                     name.ends_with(".hst.txt"))) // built, not copied
        {
            std::vector<unsigned char> bytes;
            std::string                error, text;
            if (name.ends_with(".mcf.txt") ? !MCF_BuildFile(e.path().string(), bytes, error)
                                           : !TOOLS_ReadFile(e.path().string(), bytes) ||
                                                 !(name.ends_with(".hst.txt") ? HST_Write : PCL_Write)(
                                                     std::string(bytes.begin(), bytes.end()), text, error))
                return DatatoolError("%s: %s", e.path().c_str(), error.empty() ? "cannot read" : error.c_str());
            if (name.ends_with(".pcl.txt") &&
                !BuildParticlePaks(std::string(bytes.begin(), bytes.end()), src, out, error))
                return DatatoolError("%s: %s", e.path().c_str(), error.c_str());
            if (!text.empty())
                bytes.assign(text.begin(), text.end());
            const stdfs::path dest = out / rel.parent_path() / name.substr(0, name.size() - 4);
            if (!TOOLS_WriteFile(dest.string(), bytes.data(), bytes.size()))
                return DatatoolError("cannot write %s", dest.c_str());
        }
        else if (name.size() > 8 && name.ends_with(".pvs.txt")) // a level's visibility set: NAME.pvsx
        {
            std::vector<unsigned char> text, bytes;
            TOOLS_PvsFile              pvs;
            std::string                error;
            if (!TOOLS_ReadFile(e.path().string(), text) ||
                !TOOLS_ParsePvsText(std::string(text.begin(), text.end()), pvs, error))
                return DatatoolError("%s: %s", e.path().c_str(), error.empty() ? "cannot read" : error.c_str());
            TOOLS_WritePvs(pvs, bytes);
            const stdfs::path dest = out / rel.parent_path() / (name.substr(0, name.size() - 8) + ".pvsx");
            if (!TOOLS_WriteFile(dest.string(), bytes.data(), bytes.size()))
                return DatatoolError("cannot write %s", dest.c_str());
        }
        else if (name.size() > 8 && (name.ends_with(".img.txt") || name.ends_with(".atl.txt")))
        {
            // A texture the game reads under its name followed by "x": a
            // picture described in one line, or an animated texture list.
            std::vector<unsigned char> text, bytes;
            std::string                error;
            if (!TOOLS_ReadFile(e.path().string(), text))
                return DatatoolError("cannot read %s", e.path().c_str());
            const std::string source(text.begin(), text.end());
            std::string       base = name.substr(0, name.size() - 8);
            if (name.ends_with(".atl.txt"))
            {
                TOOLS_AnimatedTexture atl;
                if (!TOOLS_ParseAnimatedTextureList(source, atl, error))
                    return DatatoolError("%s: %s", e.path().c_str(), error.c_str());
                TOOLS_WriteAnimatedTexture(atl, bytes);
                base += ".atl";
            }
            else if (TOOLS_IsDisplacementText(source))
            {
                if (!TOOLS_DisplacementMapFromText(source, bytes, error))
                    return DatatoolError("%s: %s", e.path().c_str(), error.c_str());
            }
            else
            {
                // "format NAME" after the picture: as 'image --format NAME'.
                if (!TOOLS_StoredPictureFromText(source, bytes, error))
                    return DatatoolError("%s: %s", e.path().c_str(), error.c_str());
            }
            const stdfs::path dest = out / rel.parent_path() / (base + "x");
            if (!TOOLS_WriteFile(dest.string(), bytes.data(), bytes.size()))
                return DatatoolError("cannot write %s", dest.c_str());
        }
        else if (name.size() > 8 && (name.ends_with(".bmp.png") || name.ends_with(".tga.png")))
        {
            // A texture read as an image file: the stored image (32-bit)
            // under the data's name and "x" ("Logo.bmp.png" gives "Logo.bmpx").
            ImagePixels                picture;
            std::vector<unsigned char> bytes;
            std::string                error;
            if (!IMG_ReadPicture(e.path().string(), picture, error) ||
                !IMG_BuildStored(picture, ImageOptions(), bytes, error))
                return DatatoolError("%s: %s", e.path().c_str(), error.c_str());
            const stdfs::path dest = out / rel.parent_path() / (name.substr(0, name.size() - 4) + "x");
            if (!TOOLS_WriteFile(dest.string(), bytes.data(), bytes.size()))
                return DatatoolError("cannot write %s", dest.c_str());
        }
        else if (name == "bank.txt") // a sound bank: the database, descriptions, mega file and tree
        {
            std::vector<unsigned char> text;
            std::string                error;
            if (!TOOLS_ReadFile(e.path().string(), text) ||
                !SOUND_BuildBank(std::string(text.begin(), text.end()), e.path().parent_path().string(),
                                 (out / rel.parent_path()).string(), error))
                return DatatoolError("%s: %s", e.path().c_str(), error.empty() ? "cannot read" : error.c_str());
            // The game opens the base archive "stree0.tre" as the sound tree
            // and reads it at the offsets the mounted sound tree gives: on
            // the sample disc, where the sound tree is the only one, the base
            // archive is that tree.
            stdfs::copy_file(out / rel.parent_path() / "sound0.tre", out / "stree0.tre",
                             stdfs::copy_options::overwrite_existing, ec);
        }
        else if (name.ends_with(".synth.txt")) // a tone list that a sound bank names
            continue;
        else if (name.ends_with(".rig.txt") || name.ends_with(".morphs.txt"))
            continue;                                                       // sources of a geometry recipe
        else if (name.ends_with(".anm.txt") || name.ends_with(".canm.txt")) // a key list: NAME.anm
        {
            const bool        compressed = name.ends_with(".canm.txt");
            std::vector<u8>   text, bytes;
            std::string       error;
            TOOLS_AnimKeys    keys;
            TOOLS_AnimOptions options;
            options.compress = compressed;
            if (!TOOLS_ReadFile(e.path().string(), text) ||
                !TOOLS_ParseAnimKeys(std::string(text.begin(), text.end()), keys, error) ||
                !TOOLS_WriteAnim(keys, options, bytes, error))
                return DatatoolError("%s: %s", e.path().c_str(), error.empty() ? "cannot read" : error.c_str());
            const stdfs::path dest =
                out / rel.parent_path() / (name.substr(0, name.size() - (compressed ? 9 : 8)) + ".anm");
            if (!TOOLS_WriteFile(dest.string(), bytes.data(), bytes.size()))
                return DatatoolError("cannot write %s", dest.c_str());
        }
        else if (name.size() > 4 && name.ends_with(".msf")) // a morph weight list: NAME.mrp
        {
            std::vector<u8> text, bytes;
            std::string     error;
            TOOLS_MorphKeys keys;
            if (!TOOLS_ReadFile(e.path().string(), text) ||
                !TOOLS_ParseMorphKeys(std::string(text.begin(), text.end()), keys, error) ||
                !TOOLS_WriteMorph(keys, bytes, error))
                return DatatoolError("%s: %s", e.path().c_str(), error.empty() ? "cannot read" : error.c_str());
            const stdfs::path dest = out / rel.parent_path() / (name.substr(0, name.size() - 4) + ".mrp");
            if (!TOOLS_WriteFile(dest.string(), bytes.data(), bytes.size()))
                return DatatoolError("cannot write %s", dest.c_str());
        }
        else if (name.size() > 9 && name.ends_with(".perf.txt")) // a saved performance group: NAME.prf
        {
            std::vector<u8> text, bytes;
            std::string     error;
            if (!TOOLS_ReadFile(e.path().string(), text) ||
                !PERF_Compile(std::string(text.begin(), text.end()), bytes, error))
                return DatatoolError("%s: %s", e.path().c_str(), error.empty() ? "cannot read" : error.c_str());
            const stdfs::path dest = out / rel.parent_path() / (name.substr(0, name.size() - 9) + ".prf");
            if (!TOOLS_WriteFile(dest.string(), bytes.data(), bytes.size()))
                return DatatoolError("cannot write %s", dest.c_str());
        }
        else if (name.size() > 10 && name.ends_with(".movie.txt")) // a movie description: NAME.bik
        {
            std::vector<u8>            text;
            std::vector<unsigned char> bytes;
            MovieSource                movie;
            std::string                error;
            if (!TOOLS_ReadFile(e.path().string(), text) ||
                !MOV_ParseText(std::string(text.begin(), text.end()), movie, error) || !MOV_Build(movie, bytes, error))
                return DatatoolError("%s: %s", e.path().c_str(), error.empty() ? "cannot read" : error.c_str());
            const stdfs::path dest = out / rel.parent_path() / (name.substr(0, name.size() - 10) + ".bik");
            if (!TOOLS_WriteFile(dest.string(), bytes.data(), bytes.size()))
                return DatatoolError("cannot write %s", dest.c_str());
        }
        else if (name.size() > 9 && name.ends_with(".geom.txt")) // a geometry recipe: NAME.geo
        {
            std::vector<u8> bytes;
            std::string     error;
            if (!TOOLS_GeometryFromRecipe(e.path().string(), bytes, error))
                return DatatoolError("%s: %s", e.path().c_str(), error.c_str());
            // NAME.EXT.geom.txt keeps its own extension (the flash models'
            // ".mtf" and ".atf"); NAME.geom.txt becomes NAME.geo.
            const std::string stem = name.substr(0, name.size() - 9);
            const stdfs::path dest =
                out / rel.parent_path() / (stem.find('.') != std::string::npos ? stem : stem + ".geo");
            if (!TOOLS_WriteFile(dest.string(), bytes.data(), bytes.size()))
                return DatatoolError("cannot write %s", dest.c_str());
        }
        else if ((name.ends_with(".obj") && !name.ends_with(".coll.obj")) || name.ends_with(".mtl") ||
                 name.ends_with(".planes.txt"))
            continue;                                            // sources of a geometry recipe
        else if (name.size() > 9 && name.ends_with(".coll.obj")) // a collision mesh: NAME.geo
        {
            std::vector<unsigned char> text, bytes;
            std::string                error;
            TOOLS_CollMesh             mesh;
            if (!TOOLS_ReadFile(e.path().string(), text) ||
                !TOOLS_ParseObj(std::string(text.begin(), text.end()), e.path().parent_path().string(), mesh, error) ||
                !TOOLS_WriteCollGeometry(mesh, TOOLS_CollOptions(), bytes, error))
                return DatatoolError("%s: %s", e.path().c_str(), error.empty() ? "cannot read" : error.c_str());
            const stdfs::path dest = out / rel.parent_path() / (name.substr(0, name.size() - 9) + ".geo");
            if (!TOOLS_WriteFile(dest.string(), bytes.data(), bytes.size()))
                return DatatoolError("cannot write %s", dest.c_str());
        }
        else if (e.is_regular_file())
        {
            std::string error;
            const int   built = Convert(e.path(), out, out / rel, error);
            if (built < 0)
                return DatatoolError("%s: %s", e.path().c_str(), error.c_str());
            if (!built)
                stdfs::copy_file(e.path(), out / rel, stdfs::copy_options::overwrite_existing, ec);
        }
        if (ec)
            return DatatoolError("cannot copy %s: %s", e.path().c_str(), ec.message().c_str());
    }
    return 0;
}

DatatoolCommand
    s_Disc("disc", "SRC OUT    build the disc folder OUT from the sample sources in SRC", Disc,
           "disc SRC OUT                    build the disc folder OUT from the readable sources in SRC (e.g. sample);\n"
           "                                OUT is written over: never point it at the disc a running game reads\n");
} // namespace
