/*
 * Makes the entries of a texture archive from pictures or ready-made files, and joins animation
 * files into one block. The folder route collects files, names each by its path, converts it and
 * hands the list to the tree writer, stopping at the first failure. The animation route takes each
 * ANIM form apart into a small header image and raw key bytes. Name hashes, headers and key blocks
 * are written in three separate runs, and their shared order, that of the input list, is what ties
 * them together.
 */
#include "lib/PakWriter.h"

#include "base/Iff.h"
#include "base/x_bitmap.h"
#include "lib/IffWriter.h"
#include "lib/ToolsCommon.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace stdfs = std::filesystem;

namespace
{
bool IsPicture(const std::string& path)
{
    std::string ext = stdfs::path(path).extension().string();
    // The unsigned char parameter keeps tolower's argument in its legal range for bytes above 127.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return ext == ".png" || ext == ".tga";
}

void PakPutU32(std::vector<u8>& out, u32 v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back((u8)(v >> (8 * i)));
}

// The bytes of a chunk of the animation's ANIM form; false when absent.
bool ReadChunk(Iff& iff, const char* tag, std::vector<u8>& out)
{
    if (!iff.seekChunk(tag, 0))
        return false;
    out.resize((size_t)std::max(0, iff.chunkLength()));
    iff.readMisc(out.data(), (int)out.size());
    iff.exitChunk();
    return true;
}
} // namespace

bool TOOLS_TexturePakEntry(const std::string& path, const ImageOptions& options, std::vector<u8>& out,
                           std::string& error)
{
    if (IsPicture(path))
    {
        ImagePixels src;
        return IMG_ReadPicture(path, src, error) && IMG_BuildStored(src, options, out, error);
    }
    if (!TOOLS_ReadFile(path, out))
    {
        error = "cannot read " + path;
        return false;
    }
    u32 first = 0;
    // Files under 4 bytes keep first at 0 and go on to the image check. A first word of 3 is taken
    // as a texture-animation record without that check.
    if (out.size() >= 4)
        std::memcpy(&first, out.data(), 4);
    if (first != 3 && !x_bitmap::CheckStoredImage(out.data(), (s32)out.size()))
    {
        error = path + ": neither a picture, a stored image nor a texture-animation record";
        return false;
    }
    return true;
}

bool TOOLS_BuildTexturePak(const std::vector<TOOLS_TreeEntry>& entries, std::vector<u8>& out, std::string& error)
{
    // Entries start on 16-byte boundaries and their headers' data words are
    // zero, so each image's pixel data follow its header directly.
    return TOOLS_BuildTree(entries, out, error);
}

bool TOOLS_BuildAnimationPak(const std::vector<TOOLS_TreeEntry>& animations, std::vector<u8>& out, std::string& error)
{
    std::vector<u8>              keys, headers, data;
    std::vector<std::vector<u8>> blocks;
    for (const TOOLS_TreeEntry& a : animations)
    {
        Iff iff;
        if (!iff.open("animation", a.data.data(), (int)a.data.size()) || !iff.seekForm("ANIM", 0))
        {
            error = a.name + ": not an animation (no ANIM form)";
            return false;
        }
        std::vector<u8> hdr, strm;
        if (!ReadChunk(iff, "HDR", hdr) || hdr.size() < 24)
        {
            error = a.name + ": no header chunk of 24 bytes";
            return false;
        }
        // An absent chunk leaves strm empty, which the type 1 test below refuses and other types
        // store as an empty block.
        ReadChunk(iff, "STRM", strm);
        u32 type;
        // The type is the word at 24 when the header has 28 bytes or more, else the word at 20;
        // the size test above makes both reads fit.
        std::memcpy(&type, hdr.data() + (hdr.size() >= 28 ? 24 : 20), 4);
        // The key image is the STRM contents that SetData takes: the whole
        // chunk for type 0, the 16-byte head and its bytes for type 1.
        if (type == 1)
        {
            u32 s = 0;
            if (strm.size() >= 16)
                std::memcpy(&s, strm.data() + 12, 4);
            // The size is tested first, so the subtraction cannot wrap below zero.
            if (strm.size() < 16 || s > strm.size() - 16)
            {
                error = a.name + ": compressed key data shorter than their count";
                return false;
            }
            // Drops what follows the counted bytes: with s = 100, a 140-byte chunk is cut to 116.
            strm.resize(16 + s);
        }

        // The header image: every chunk of the form but the keys.
        TOOLS_IffFile header;
        TOOLS_IffNode form;
        form.tag  = "ANIM";
        form.form = true;
        // Chunks are written in this order whatever their order in the source, and ones it lacks
        // are skipped.
        for (const char* tag : {"TYPE", "VERS", "HDR", "DOF", "BKBY"})
        {
            TOOLS_IffNode chunk;
            chunk.tag = tag;
            if (ReadChunk(iff, tag, chunk.data))
                form.children.push_back(chunk);
        }
        header.roots.push_back(form);
        std::vector<u8> image;
        TOOLS_WriteIff(header, image);

        PakPutU32(keys, TOOLS_TreeNameHash(a.name));
        headers.insert(headers.end(), image.begin(), image.end());
        blocks.push_back(strm);
    }
    const u32 h = 8 + (u32)keys.size() + (u32)headers.size();
    out.clear();
    PakPutU32(out, h);
    PakPutU32(out, (u32)animations.size());
    out.insert(out.end(), keys.begin(), keys.end());
    out.insert(out.end(), headers.begin(), headers.end());
    // Brings the data part to a 4-byte boundary, but the stored h does not count this padding:
    // with h = 62 the output grows to 64, so a reader must round up to find the first key block.
    out.resize(8 + ((h - 8 + 3) & ~3u), 0);
    for (const std::vector<u8>& b : blocks)
    {
        out.insert(out.end(), b.begin(), b.end());
        out.resize((out.size() + 3) & ~(size_t)3, 0);
    }
    return true;
}

bool TOOLS_TexturePakFromFolder(const std::string& folder, const std::string& under, const ImageOptions& options,
                                std::vector<u8>& out, std::string& error)
{
    std::vector<std::pair<std::string, std::string>> found;
    TOOLS_PackSources                                sources;
    sources.root  = folder;
    sources.files = {"."};
    if (!TOOLS_CollectPackFiles(sources, found, error))
        return false;
    std::vector<TOOLS_TreeEntry> entries;
    std::error_code              ec;
    for (const auto& f : found)
    {
        // Taken relative to FOLDER and with forward slashes, so the name does not depend on where
        // the folder lies.
        const std::string rel = stdfs::relative(f.second, folder, ec).generic_string();
        TOOLS_TreeEntry   e;
        e.name = TOOLS_TreeGameName(under.empty() ? rel : under + "/" + rel);
        if (!TOOLS_TexturePakEntry(f.second, options, e.data, error))
            return false;
        entries.push_back(std::move(e));
    }
    return TOOLS_BuildTexturePak(entries, out, error);
}
