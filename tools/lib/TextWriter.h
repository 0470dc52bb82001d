// Compiled message groups (.txm) from readable message files. A message file
// holds one message a line: its number (1 to 32767), blanks, then the text to
// the end of the line, with escapes ("\n", "\T") and entities ("&eacute;")
// translated as the game translates them. Blank lines and lines starting
// with '#' or ';' are skipped.
#pragma once

#include <string>
#include <vector>

class CIndexedStringGroup;

bool TOOLS_CompileMessages(const std::string& source, std::vector<unsigned char>& out, std::string& error);
// The compiled string-group file of a group: sizes, offsets, packed text.
bool TOOLS_StringGroupFile(const CIndexedStringGroup& group, std::vector<unsigned char>& out, std::string& error);
// A compiled group as message lines (bytes outside 32 to 126 as "\xNN").
bool TOOLS_DumpMessages(const std::vector<unsigned char>& file, std::string& out, std::string& error);
