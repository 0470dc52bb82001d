/*
 * Converts an indented text description of a box tree into a nested IFF file, and prints a loaded
 * set. TOOLS_ParsePvsText fills a TOOLS_PvsFile, using the indentation to find the owner of a
 * line. TOOLS_WritePvs turns that tree into IFF nodes through NodeForm and passes them to
 * TOOLS_WriteIff. TOOLS_DumpPvs works from the engine's CVisibility instead, so it shows the
 * result of loading.
 */
#include "lib/PvsWriter.h"

#include "lib/IffWriter.h"
#include "render/Visibility.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace
{
void PvsPutU32(std::vector<u8>& out, u32 v)
{
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(u8(v >> (8 * i)));
}

void PvsPutF32(std::vector<u8>& out, f32 f)
{
    u32 v;
    std::memcpy(&v, &f, 4);
    PvsPutU32(out, v);
}

TOOLS_IffNode PvsChunk(const char* tag, std::vector<u8> data)
{
    TOOLS_IffNode n;
    n.tag  = tag;
    n.data = std::move(data);
    return n;
}

// Builds a NODE form: a BBOX chunk of six floats, 24 bytes, then either the child forms or the
// leaf's chunks.
TOOLS_IffNode NodeForm(const TOOLS_PvsNode& node)
{
    TOOLS_IffNode form;
    form.tag  = "NODE";
    form.form = true;
    std::vector<u8> box;
    for (f32 f : node.box)
        PvsPutF32(box, f);
    form.children.push_back(PvsChunk("BBOX", box));
    for (const TOOLS_PvsNode& c : node.children)
        form.children.push_back(NodeForm(c));
    if (node.children.empty())
    {
        // The flags decide, not the values: "samples 0" still writes an SCNT chunk, and a leaf
        // without the statement has none.
        if (node.hasSamples)
        {
            std::vector<u8> s;
            PvsPutU32(s, node.samples);
            form.children.push_back(PvsChunk("SCNT", s));
        }
        if (node.hasBits)
            form.children.push_back(PvsChunk("BITS", node.bits));
    }
    return form;
}

bool ParseHex(const std::string& text, std::vector<u8>& out)
{
    // Blanks are dropped before pairing, so "a b c d" gives the two bytes ab cd.
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != '\t')
            digits += c;
    if (digits.size() % 2)
        return false;
    for (size_t i = 0; i < digits.size(); i += 2)
    {
        unsigned v;
        char     extra;
        // The extra %c catches a pair whose second character is bad: for "1g" %2x stops after 1,
        // %c takes g and the result is 2 instead of 1.
        if (std::sscanf(digits.substr(i, 2).c_str(), "%2x%c", &v, &extra) != 1)
            return false;
        out.push_back(u8(v));
    }
    return true;
}

void DumpNode(const CVisibility::COctreeNode& n, int depth, std::string& out)
{
    char              line[256];
    const std::string pad(size_t(2 * depth), ' ');
    std::snprintf(line, sizeof line, "%snode (%g %g %g)-(%g %g %g)\n", pad.c_str(), double(n.m_Box[0]),
                  double(n.m_Box[1]), double(n.m_Box[2]), double(n.m_Box[3]), double(n.m_Box[4]), double(n.m_Box[5]));
    out += line;
    // A node counts as a leaf when its child pointers are all null; only then are samples and bits
    // printed.
    bool leaf = true;
    for (const CVisibility::COctreeNode* c : n.m_pChildren)
        if (c)
        {
            leaf = false;
            DumpNode(*c, depth + 1, out);
        }
    if (!leaf)
        return;
    std::snprintf(line, sizeof line, "%s  samples %u, %d bits:", pad.c_str(), unsigned(n.m_SampleCount),
                  n.m_Bits.m_NumBits);
    out += line;
    for (int i = 0; i < n.m_Bits.ByteCount(); ++i)
    {
        std::snprintf(line, sizeof line, " %02x", unsigned(n.m_Bits.m_pData[i]));
        out += line;
    }
    out += "\n";
}
} // namespace

bool TOOLS_ParsePvsText(const std::string& text, TOOLS_PvsFile& file, std::string& error)
{
    file = TOOLS_PvsFile();
    // The open nodes with their indents, outermost first.
    std::vector<std::pair<size_t, TOOLS_PvsNode*>> open;
    std::istringstream                             in(text);
    std::string                                    line;
    for (int number = 1; std::getline(in, line); ++number)
    {
        line                = line.substr(0, line.find('#'));
        const size_t indent = line.find_first_not_of(" \t\r");
        if (indent == std::string::npos)
            continue;
        std::istringstream words(line.substr(indent));
        std::string        word;
        words >> word;
        auto fail = [&](const std::string& why)
        {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        // Closes the nodes at this indent or deeper. After a node at 0 and one at 2, a line at 4
        // belongs to the second; another node at 2 closes that one and goes under the first. A tab
        // counts as one character.
        while (!open.empty() && open.back().first >= indent)
            open.pop_back();
        TOOLS_PvsNode* owner = open.empty() ? nullptr : open.back().second;
        if (word == "time")
        {
            // Read into 64 bits so that a negative or too large number is refused rather than
            // wrapped.
            long long v;
            if (owner || file.hasTime || !(words >> v) || v < 0 || v > 0xFFFFFFFFll)
                return fail("\"time\" takes one number, once, outside the nodes");
            file.hasTime = true;
            file.time    = u32(v);
        }
        else if (word == "node")
        {
            TOOLS_PvsNode node;
            for (f32& f : node.box)
                if (!(words >> f))
                    return fail("\"node\" takes six numbers: two corners of its box");
            // A list can move its nodes when it grows, but pointers to earlier siblings have been
            // popped by now and the owner lies in another list, so the pointers in open stay
            // valid.
            std::vector<TOOLS_PvsNode>& list = owner ? owner->children : file.roots;
            list.push_back(node);
            open.push_back({indent, &list.back()});
        }
        else if (word == "samples")
        {
            long long v;
            if (!owner || !(words >> v) || v < 0 || v > 0xFFFFFFFFll)
                return fail("\"samples\" takes one number inside a node");
            owner->hasSamples = true;
            owner->samples    = u32(v);
        }
        else if (word == "bits")
        {
            std::string rest;
            std::getline(words, rest);
            if (!owner || !ParseHex(rest, owner->bits))
                return fail("\"bits\" takes hex byte pairs inside a node");
            owner->hasBits = true;
        }
        else
            return fail("unknown statement \"" + word + "\"");
        // The bits statement has taken the rest of its line; for the others a leftover word is an
        // error.
        std::string extra;
        if (word != "bits" && (words >> extra))
            return fail("unexpected \"" + extra + "\"");
    }
    return true;
}

void TOOLS_WritePvs(const TOOLS_PvsFile& file, std::vector<u8>& out)
{
    TOOLS_IffFile iff;
    TOOLS_IffNode top;
    top.tag  = "PVS0";
    top.form = true;
    // TIME is left out when the text has no time statement; otherwise it comes ahead of the nodes.
    if (file.hasTime)
    {
        std::vector<u8> t;
        PvsPutU32(t, file.time);
        top.children.push_back(PvsChunk("TIME", t));
    }
    for (const TOOLS_PvsNode& n : file.roots)
        top.children.push_back(NodeForm(n));
    iff.roots.push_back(top);
    TOOLS_WriteIff(iff, out);
}

void TOOLS_DumpPvs(const CVisibility& set, std::string& out)
{
    char line[64];
    std::snprintf(line, sizeof line, "time %u\n", unsigned(set.TimeStamp()));
    out += line;
    if (set.Root())
        DumpNode(*set.Root(), 0, out);
}
