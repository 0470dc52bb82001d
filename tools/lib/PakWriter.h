// Writers of the two PAK formats. A texture PAK is a tree-file archive of
// stored images (and texture-animation records) keyed like the files they
// stand for; an animation PAK packs animation files into one header part
// (keys and each animation's header as a chunked image) and one data part
// (each animation's key data, 4-byte aligned).
#pragma once

#include "lib/ImageWriter.h"
#include "lib/TreeWriter.h"

#include <string>
#include <vector>

// A texture PAK entry from a file: PNG and TGA pictures become stored images
// in the options' format; any other file must already be a whole stored image
// or a texture-animation record, and is taken as it is.
bool TOOLS_TexturePakEntry(const std::string& path, const ImageOptions& options, std::vector<u8>& out,
                           std::string& error);
bool TOOLS_BuildTexturePak(const std::vector<TOOLS_TreeEntry>& entries, std::vector<u8>& out, std::string& error);

// Entries hold whole animation files (an "ANIM" form); each is stored as a
// header image (its chunks but "STRM") and a key image (what SetData takes).
bool TOOLS_BuildAnimationPak(const std::vector<TOOLS_TreeEntry>& animations, std::vector<u8>& out, std::string& error);

// A texture PAK of every file in FOLDER, named as if they lay in UNDER (a
// path relative to the data folder; "" for the top), as the sample disc's
// ".tpk" folders are built.
bool TOOLS_TexturePakFromFolder(const std::string& folder, const std::string& under, const ImageOptions& options,
                                std::vector<u8>& out, std::string& error);
