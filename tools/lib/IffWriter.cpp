/*
 * Converts between a readable description of an IFF file, a tree of TOOLS_IffNode and the binary
 * file. TOOLS_ParseIffText splits each line into words and builds the tree; TOOLS_WriteIff
 * flattens it into a node table followed by the chunk data. TOOLS_DumpIff goes the other way,
 * walking a loaded Iff and listing its nodes. The helpers at the end append little-endian values
 * and make single chunks for writers that build their trees in code.
 */
#include "lib/IffWriter.h"

#include "base/Iff.h"
#include "lib/ToolsCommon.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
void IffPutU32(std::vector<u8>& out, u32 v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back((u8)(v >> (8 * i)));
}

// Splits a line into words; quoted texts keep their blanks and escapes.
bool Tokenize(const std::string& line, std::vector<std::string>& words, std::string& error)
{
    // A quoted text keeps both its quote marks in the word, and a prefix stays in front: z"a b" is
    // one word. AddItems needs the marks to tell the text "12" from the number 12.
    size_t i = 0;
    while (i < line.size())
    {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')
        {
            ++i;
            continue;
        }
        // Tested only where a word starts, so a '#' inside a word or a quoted text is an ordinary
        // character.
        if (line[i] == '#')
            break;
        std::string word;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
        {
            if (line[i] != '"')
            {
                word += line[i++];
                continue;
            }
            word += line[i++];
            for (;;)
            {
                if (i >= line.size())
                {
                    error = "unterminated text";
                    return false;
                }
                char c = line[i++];
                if (c == '"')
                    break;
                // Apart from n, t, 0 and x with two digits, an escaped character stands for
                // itself, so \" puts a quote in the text without ending it. \x41 gives the letter
                // A.
                if (c == '\\' && i < line.size())
                {
                    c = line[i++];
                    if (c == 'n')
                        c = '\n';
                    else if (c == 't')
                        c = '\t';
                    else if (c == '0')
                        c = 0;
                    else if (c == 'x' && i + 1 < line.size())
                    {
                        c = (char)std::strtoul(line.substr(i, 2).c_str(), nullptr, 16);
                        i += 2;
                    }
                }
                word += c;
            }
            word += '"';
        }
        words.push_back(word);
    }
    return true;
}

// Accepts a word only if it is a number to its last character: "12k" fails. Hexadecimal goes
// through the integer conversion, with a minus sign taken off first, so "-0x10" is -16. A double
// holds each 32-bit integer exactly, so one result type serves integers and floats alike.
bool ParseNumber(const std::string& word, double& value)
{
    char* end = nullptr;
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
        value = (double)std::strtoull(word.c_str(), &end, 16);
    else if (word.size() > 3 && word[0] == '-' && word[1] == '0' && (word[2] == 'x' || word[2] == 'X'))
        value = -(double)std::strtoull(word.c_str() + 1, &end, 16);
    else
        value = std::strtod(word.c_str(), &end);
    return end && !*end && !word.empty();
}

// Appends the bytes of a chunk's words from index from on. A type name changes the width of the
// plain numbers after it until the next type name, and each call starts again at u8: "1 u16 2"
// gives 01 02 00. Texts, hex, file and fill items ignore the type. On failure data may already
// hold the earlier items.
bool AddItems(const std::vector<std::string>& words, size_t from, const std::string& baseDir, std::vector<u8>& data,
              std::string& error)
{
    std::string type = "u8";
    for (size_t w = from; w < words.size(); ++w)
    {
        const std::string& word = words[w];
        if (word == "u8" || word == "u16" || word == "u32" || word == "s8" || word == "s16" || word == "s32" ||
            word == "f32")
            type = word;
        else if (word.size() >= 2 && (word[0] == '"' || (word[0] == 'z' && word[1] == '"')))
        {
            const bool zero = word[0] == 'z';
            // Drops the marks that Tokenize kept, and the z if there is one; z asks for a closing
            // zero byte, which a plain text does not get.
            data.insert(data.end(), word.begin() + (zero ? 2 : 1), word.end() - 1);
            if (zero)
                data.push_back(0);
        }
        else if (word.rfind("hex:", 0) == 0)
        {
            const std::string hex = word.substr(4);
            if (hex.size() % 2)
            {
                error = "odd number of hex digits: " + word;
                return false;
            }
            for (size_t i = 0; i < hex.size(); i += 2)
            {
                char*               end  = nullptr;
                const std::string   pair = hex.substr(i, 2);
                const unsigned long b    = std::strtoul(pair.c_str(), &end, 16);
                if (*end)
                {
                    error = "bad hex digits: " + word;
                    return false;
                }
                data.push_back((u8)b);
            }
        }
        else if (word.rfind("file:", 0) == 0)
        {
            // The path is taken relative to baseDir, or as written when that is empty; the file's
            // bytes go in unchanged.
            std::vector<u8>   bytes;
            const std::string path = baseDir.empty() ? word.substr(5) : baseDir + "/" + word.substr(5);
            if (!TOOLS_ReadFile(path, bytes))
            {
                error = "cannot read " + path;
                return false;
            }
            data.insert(data.end(), bytes.begin(), bytes.end());
        }
        else if (word.rfind("fill:", 0) == 0)
        {
            // The count is decimal, the value may also be hexadecimal, and its low byte is
            // repeated: "fill:4:0xFF" gives four bytes FF.
            unsigned long count = 0, value = 0;
            if (std::sscanf(word.c_str(), "fill:%lu:%li", &count, (long*)&value) != 2)
            {
                error = "bad fill: " + word;
                return false;
            }
            data.insert(data.end(), count, (u8)value);
        }
        else
        {
            double v;
            if (!ParseNumber(word, v))
            {
                error = "bad item: " + word;
                return false;
            }
            if (type == "f32")
            {
                const float f = (float)v;
                u32         bits;
                std::memcpy(&bits, &f, 4);
                IffPutU32(data, bits);
            }
            else
            {
                // Whatever a 32-bit word holds, signed or not: beyond that
                // the conversion has no defined value.
                if (!(v >= -2147483648.0 && v < 4294967296.0))
                {
                    error = "item out of range: " + word;
                    return false;
                }
                // Going through s64 lets negative values wrap to their two's complement, as
                // converting a negative double straight to u32 is undefined. Only the low bytes
                // are kept, so 300 as u8 is stored as 2C, and a fraction is cut off.
                const u32 bits  = (u32)(s64)v;
                const int bytes = type == "u8" || type == "s8" ? 1 : type == "u16" || type == "s16" ? 2 : 4;
                for (int i = 0; i < bytes; ++i)
                    data.push_back((u8)(bits >> (8 * i)));
            }
        }
    }
    return true;
}

// A node with its links as table indices, -1 meaning none. It points into the tree, which must
// stay unchanged while the list is in use.
struct Flat
{
    const TOOLS_IffNode* node;
    s32                  next  = -1;
    s32                  child = -1;
};

// Lists the nodes depth first, each form directly before its children. For a form A holding B and
// C, followed by D, the indices are 0 to 3: A has child 1 and next 3, B has next 2, and the other
// links stay -1.
void Flatten(const std::vector<TOOLS_IffNode>& level, std::vector<Flat>& flat)
{
    s32 previous = -1;
    for (const TOOLS_IffNode& n : level)
    {
        const s32 index = (s32)flat.size();
        flat.push_back(Flat{&n});
        // The sibling's index is known only once the previous node's whole subtree is listed, so
        // the link is filled in afterwards. It goes by index because the recursion can reallocate
        // flat.
        if (previous >= 0)
            flat[previous].next = index;
        previous = index;
        if (!n.children.empty())
        {
            flat[index].child = index + 1;
            Flatten(n.children, flat);
        }
    }
}
} // namespace

// Reads one statement a line into file, which is reset first. The back of open is the child list
// that new nodes join: form pushes its own list, end pops it. An error stops the reading and
// leaves a partial tree.
bool TOOLS_ParseIffText(const std::string& text, const std::string& baseDir, TOOLS_IffFile& file, std::string& error)
{
    file                                           = TOOLS_IffFile();
    // These pointers into vectors hold because only the innermost open list grows; an outer list
    // gets no new node until the forms inside it are closed.
    std::vector<std::vector<TOOLS_IffNode>*> open  = {&file.roots};
    u32                                      align = 4;
    size_t                                   start = 0;
    // With <= a last line without a newline is read as well; start then moves past the size and
    // ends the loop.
    for (int lineNo = 1; start <= text.size(); ++lineNo)
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string        line = text.substr(start, end - start);
        std::vector<std::string> words;
        std::string              why;
        start     = end + 1;
        auto fail = [&](const std::string& what)
        {
            error = "line " + std::to_string(lineNo) + ": " + what;
            return false;
        };
        if (!Tokenize(line, words, why))
            return fail(why);
        if (words.empty())
            continue;
        const std::string& op = words[0];
        if (op == "paws")
        {
            if (!file.roots.empty() || open.size() > 1)
                return fail("paws must come first");
            file.paws = true;
        }
        else if (op == "align")
        {
            // The alignment holds for the nodes that follow until the next align statement. Zero
            // is refused because TOOLS_WriteIff divides by it.
            if (words.size() != 2 || (align = (u32)std::strtoul(words[1].c_str(), nullptr, 0)) == 0)
                return fail("align needs a positive number");
        }
        else if (op == "form" || op == "chunk")
        {
            if (words.size() < 2 || words[1].empty() || words[1].size() > 4)
                return fail(op + " needs a tag of 1 to 4 characters");
            TOOLS_IffNode n;
            n.tag   = words[1];
            n.form  = op == "form";
            n.align = align;
            if (n.form)
            {
                if (words.size() > 3 || (words.size() == 3 && words[2] != "nowrap"))
                    return fail("form takes a tag and an optional nowrap");
                n.second = words.size() == 3 ? -1 : 0;
            }
            else if (!AddItems(words, 2, baseDir, n.data, why))
                return fail(why);
            // The list stores a copy of n, so the pointer pushed next must be to the stored node's
            // children, not to those of n.
            open.back()->push_back(n);
            if (n.form)
                open.push_back(&open.back()->back().children);
        }
        else if (op == "end")
        {
            // The first entry is the root list, which no form opened and no end may close.
            if (open.size() == 1)
                return fail("end without form");
            open.pop_back();
        }
        else
            return fail("unknown statement: " + op);
    }
    if (open.size() != 1)
    {
        error = "form not closed at the end";
        return false;
    }
    return true;
}

// Writes the node table, then the data in table order. The table's size follows from the node
// count, so its room is reserved first and filled in at the end, when the offsets are known.
void TOOLS_WriteIff(const TOOLS_IffFile& file, std::vector<u8>& out)
{
    std::vector<Flat> flat;
    Flatten(file.roots, flat);
    // A node takes six 32-bit words, hence 24 bytes, after the count and the optional prefix: two
    // nodes without paws need 4 + 48 = 52 bytes.
    const u32 header = (file.paws ? 8 : 4) + 24 * (u32)flat.size();
    out.assign(header, 0);
    std::vector<u8> table;
    if (file.paws)
        IffPutU32(table, Iff::PREFIX);
    IffPutU32(table, (u32)flat.size());
    for (const Flat& f : flat)
    {
        const TOOLS_IffNode& n = *f.node;
        // The padding has to come before the offset is taken. With an alignment of 16, a chunk due
        // at 52 starts at 64. A form is not padded itself and records the position reached so far.
        if (!n.form)
            out.resize((out.size() + n.align - 1) / n.align * n.align, 0);
        const u32 offset = (u32)out.size();
        IffPutU32(table, Iff::stringToU32(n.tag.c_str()));
        IffPutU32(table, (u32)n.second);
        IffPutU32(table, (u32)f.next);
        IffPutU32(table, (u32)f.child);
        IffPutU32(table, offset);
        // A form's size is all ones, which DumpLevel sees as -1 and so tells forms from chunks.
        IffPutU32(table, n.form ? 0xFFFFFFFFu : (u32)n.data.size());
        out.insert(out.end(), n.data.begin(), n.data.end());
    }
    std::memcpy(out.data(), table.data(), table.size());
}

namespace
{
// A well-formed table visits each node once; a damaged one that links back
// into itself stops when the budget is spent.
bool DumpLevel(Iff& iff, int depth, std::string& out, int& budget, std::string& error)
{
    char line[256];
    while (iff.GetCurrentNode() >= 0)
    {
        // The budget is shared by all depths and starts at the node count, so a table without
        // loops cannot use it up.
        if (budget-- <= 0)
            return error = "the node table links back into itself", false;
        const int         index  = iff.GetCurrentNode();
        const Iff::Node*  n      = iff.GetNode(index);
        const std::string tag    = Iff::u32ToString(n->tag);
        const std::string indent = std::string(2 * (size_t)depth, ' ');
        if (n->size == -1)
        {
            std::snprintf(line, sizeof(line), "%sform %s\n", indent.c_str(), tag.c_str());
            out += line;
            // Enters the form so that the recursion sees its children as the current nodes;
            // exitForm comes back to this level afterwards.
            if (!iff.seekNextForm(tag.c_str(), 0))
                return error = "form '" + tag + "' (node " + std::to_string(index) + ") nests too deep", false;
            if (!DumpLevel(iff, depth + 1, out, budget, error))
                return false;
            iff.exitForm();
            continue;
        }
        // The message gives the offset and size from the table, since the data itself could not be
        // reached.
        if (!iff.seekNextChunk(tag.c_str(), 0))
        {
            std::snprintf(line, sizeof(line), "chunk '%s' (node %d) at offset %d declares %d bytes: it leaves the file",
                          tag.c_str(), index, n->offset, n->size);
            return error = line, false;
        }
        std::snprintf(line, sizeof(line), "%schunk %s size %d offset %d", indent.c_str(), tag.c_str(), n->size,
                      n->offset);
        out += line;
        u8        bytes[32];
        // Shows at most the first 32 bytes, and none for a negative size. The dots below mark a
        // chunk that is longer than what was read.
        const int got = iff.readMisc(bytes, n->size < 32 ? (n->size < 0 ? 0 : n->size) : 32);
        if (got)
            out += " hex:";
        for (int i = 0; i < got; ++i)
        {
            std::snprintf(line, sizeof(line), "%02x", bytes[i]);
            out += line;
        }
        out += got < n->size ? " ...\n" : "\n";
        iff.exitChunk();
    }
    return true;
}
} // namespace

// Starts at the reader's current node. On failure out still holds the listing up to the bad node.
bool TOOLS_DumpIff(Iff& iff, std::string& out, std::string& error)
{
    out.clear();
    int budget = iff.GetNodeCount();
    return DumpLevel(iff, 0, out, budget, error);
}

// Shifting the bytes out, here and in TOOLS_PutU32, makes the result independent of the host's
// byte order.
void TOOLS_PutU16(std::vector<u8>& out, u16 v)
{
    out.push_back(u8(v));
    out.push_back(u8(v >> 8));
}

void TOOLS_PutU32(std::vector<u8>& out, u32 v)
{
    for (int i = 0; i < 4; i++)
        out.push_back(u8(v >> (8 * i)));
}

// Copies the bit pattern instead of converting the value: 1.0 is stored as 00 00 80 3F.
void TOOLS_PutF32(std::vector<u8>& out, float f)
{
    u32 v;
    std::memcpy(&v, &f, 4);
    TOOLS_PutU32(out, v);
}

// Sets only the tag and the data; the other fields keep the defaults of TOOLS_IffNode. Data is
// taken by value, so a caller can move a large buffer in without a copy.
TOOLS_IffNode TOOLS_IffChunk(const char* tag, std::vector<u8> data)
{
    TOOLS_IffNode n;
    n.tag  = tag;
    n.data = std::move(data);
    return n;
}
