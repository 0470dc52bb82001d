// Writers of the memory-card resource file (.mcf) and of the console's icon
// model file, from readable text, and printers of them and of a saved
// game's icon record ("icon.sys").
#pragma once

#include "engine/io/PS2ConsoleIcon.h"
#include "engine/io/PS2MemoryUnitManager.h"

#include <string>
#include <vector>

struct McfSource
{
    int                                 platform = 0;
    std::vector<PS2MemCardSaveTypeDesc> saveTypes;
    PS2MemCardResourceIconInfo          info = {};
    std::vector<unsigned char>          iconData;
};

// The resource file's bytes: header, save types, icon information, icon data.
std::vector<unsigned char> MCF_Write(const McfSource& src);

// Reads the text form (see the README): "savetype", "dir", "data", "size",
// "end", "transparency", "background", "light", "ambient", "icon", "platform".
// Icon files named by "icon" are read relative to BASEDIR; a ".txt" one is
// built with MCF_BuildIcon.
bool MCF_Parse(const std::string& text, const std::string& baseDir, McfSource& out, std::string& error);

// MCF_Parse and MCF_Write of the source file at PATH.
bool MCF_BuildFile(const std::string& path, std::vector<unsigned char>& out, std::string& error);

// Builds an icon model file from its text form: "vertex X Y Z NX NY NZ U V R
// G B A" lines (whole triangles) and "texture R G B" (one colour for the
// 128 x 128 texture).
bool MCF_BuildIcon(const std::string& text, std::vector<unsigned char>& out, std::string& error);

// Printers: the resource file read through the card manager, an icon record,
// an icon model file's header.
bool MCF_DumpResource(const std::string& path, std::string& out, std::string& error);
bool MCF_DumpIconSys(const std::vector<unsigned char>& bytes, std::string& out, std::string& error);
bool MCF_DumpIcon(const std::vector<unsigned char>& bytes, std::string& out, std::string& error);
