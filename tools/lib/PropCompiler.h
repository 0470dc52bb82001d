// Compiles plain-text property files into the compiled form, and prints any
// property file (plain or compiled) back as plain text through the engine's
// readers.
#pragma once

#include <string>
#include <vector>

// A compiled file of a kind that is opened by type starts with 0x01 and the
// kind's three letters; prefix is "atr", "ati", "par" or empty for none.
bool PROP_Compile(const std::string& text, const std::string& prefix, std::vector<unsigned char>& out,
                  std::string& error);

// Prints the file as normalised plain text: one property per line, blocks
// in braces, element lists on their own line. Plain and compiled forms of
// the same content print the same.
bool PROP_Dump(const std::vector<unsigned char>& bytes, std::string& out, std::string& error);
