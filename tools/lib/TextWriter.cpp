/*
 * Turns message lines into a compiled string group and back. Compiling parses the source line by
 * line into a CIndexedStringGroup, then TOOLS_StringGroupFile writes that group as two 16-bit
 * sizes, one 32-bit offset per number and the packed text, low byte first. Dumping loads such an
 * image into a group and prints a line for each number that has a string. On failure the functions
 * return false and leave the reason in error.
 */
#include "lib/TextWriter.h"

#include "data/text/StringGroup.h"
#include "data/text/TextId.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool TOOLS_CompileMessages(const std::string& source, std::vector<unsigned char>& out, std::string& error)
{
    CIndexedStringGroup group;
    // Indexed by message number and grown to the highest one met, so a repeat is found whatever
    // order the numbers come in.
    std::vector<bool>   seen;
    size_t              pos = 0;
    for (int line = 1; pos < source.size(); ++line)
    {
        size_t end = source.find('\n', pos);
        if (end == std::string::npos)
            end = source.size();
        std::string text = source.substr(pos, end - pos);
        // Without a final newline end is source.size(), so pos lands one past it and the loop test
        // ends the parse.
        pos              = end + 1;
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
            text.pop_back();
        size_t i = text.find_first_not_of(" \t");
        if (i == std::string::npos || text[i] == '#' || text[i] == ';')
            continue;
        char*      after  = nullptr;
        const long number = std::strtol(text.c_str() + i, &after, 10);
        // A line without digits leaves after at its start; "12abc" stops at 'a' and is refused,
        // while "12" alone gives an empty message. A number too big for long is clamped by strtol
        // and still fails the range test.
        if (after == text.c_str() + i || number < 1 || number > CIndexedStringGroup::MAX_HEADER_VALUE ||
            (*after && *after != ' ' && *after != '\t'))
        {
            error = "line " + std::to_string(line) + ": a message number from 1 to 32767 must start the line";
            return false;
        }
        if ((size_t)number < seen.size() && seen[(size_t)number])
        {
            error = "line " + std::to_string(line) + ": message " + std::to_string(number) + " given twice";
            return false;
        }
        if (seen.size() <= (size_t)number)
            seen.resize((size_t)number + 1);
        seen[(size_t)number] = true;
        while (*after == ' ' || *after == '\t')
            ++after;
        x_std::string message(after);
        CTextId::TranslateEscapeSequences(message);
        group.Add(message.c_str(), (unsigned)number);
    }
    if (group.Count() == 0)
    {
        error = "no messages";
        return false;
    }
    return TOOLS_StringGroupFile(group, out, error);
}

bool TOOLS_StringGroupFile(const CIndexedStringGroup& group, std::vector<unsigned char>& out, std::string& error)
{
    const unsigned size = group.Data().length(), count = group.Count();
    // Both values go into 16-bit fields, so they are checked before out is touched.
    if (size > CIndexedStringGroup::MAX_HEADER_VALUE || count > CIndexedStringGroup::MAX_HEADER_VALUE)
    {
        error = "more than 32767 bytes of text or messages";
        return false;
    }
    out.clear();
    const auto put16 = [&](unsigned v)
    {
        out.push_back((unsigned char)v);
        out.push_back((unsigned char)(v >> 8));
    };
    put16(size);
    put16(count);
    // Numbers start at 1: the offset of message 3 sits at byte 4 + 4 * 2 = 12.
    for (unsigned n = 1; n <= count; n++)
        for (int b = 0; b < 4; b++)
            out.push_back((unsigned char)(group.Offset(n) >> (8 * b)));
    out.insert(out.end(), group.Data().begin(), group.Data().end());
    return true;
}

bool TOOLS_DumpMessages(const std::vector<unsigned char>& file, std::string& out, std::string& error)
{
    CIndexedStringGroup group;
    if (!group.LoadCompiledImage(file.data(), (unsigned)file.size()))
    {
        error = "not a compiled message group (empty, short, or offsets outside its text)";
        return false;
    }
    out = "# " + std::to_string(group.Count()) + " numbers, " + std::to_string(group.Data().length()) +
          " bytes of text\n";
    for (unsigned n = 1; n <= group.Count(); n++)
    {
        const char* s = group.String(n);
        if (!s)
            continue;
        out += std::to_string(n) + " ";
        for (; *s; ++s)
        {
            // Unsigned, so 0xE9 prints as \xE9; a negative char would widen to FFFFFFE9.
            const unsigned char c = (unsigned char)*s;
            if (c == '\n')
                out += "\\n";
            else if (c == '\t')
                out += "\\T";
            else if (c == '\\')
                out += "\\\\";
            else if (c < 32 || c > 126)
            {
                char hex[8];
                std::snprintf(hex, sizeof(hex), "\\x%02X", c);
                out += hex;
            }
            else
                out += (char)c;
        }
        out += "\n";
    }
    return true;
}
