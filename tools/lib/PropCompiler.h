// Compiles plain-text property files into the compiled form, and prints any
// property file (plain or compiled) back as plain text through the engine's
// readers.
#pragma once

#include <functional>
#include <string>
#include <vector>

// A compiled file of a kind that is opened by type starts with 0x01 and the
// kind's three letters; prefix is "atr", "ati", "par" or empty for none.
bool PROP_Compile(const std::string& text, const std::string& prefix, std::vector<unsigned char>& out,
                  std::string& error);

// One property as the compiler is about to write it. A rename may change
// its name, or turn its value into an integer (intValue with makeInt).
struct PROP_Entry
{
    std::string name;
    std::string text; // the value as written: a string's text or a number's digits
    bool        makeInt  = false;
    int         intValue = 0;
};
// Called for each property in file order; false leaves its block's
// properties as they are.
typedef std::function<bool(PROP_Entry&)> PROP_Renamer;
bool PROP_Compile(const std::string& text, const std::string& prefix, std::vector<unsigned char>& out,
                  std::string& error, const PROP_Renamer& rename);

// Prints the file as normalised plain text: one property per line, blocks
// in braces, element lists on their own line. Plain and compiled forms of
// the same content print the same.
bool PROP_Dump(const std::vector<unsigned char>& bytes, std::string& out, std::string& error);
