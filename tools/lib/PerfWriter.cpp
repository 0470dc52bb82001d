/*
 * Compiles performance text into nested binary records and dumps a group through the engine's own
 * reader. PERF_Compile turns the parser's flat run of properties into a tree of PerfNode by depth,
 * with PERF_EncodeListing packing the listing of a Stream, and PerfEmit then writes the tree from
 * the inside out. PERF_Dump accepts either form, compiling text first, and decodes the streams
 * record by record, leaving a stream at its first record that doesn't decode.
 */
#include "lib/PerfWriter.h"

#include "base/x_strfuncs.h"
#include "data/CompiledTextFileParser.h"
#include "data/PlainTextFileParser.h"
#include "game/cinema/Performance.h"
#include "game/cinema/PerformanceGroup.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
// These values share a byte with the length width, which sits in the top two bits, so they must
// stay below 64.
enum Kind
{
    KIND_SECTION     = 1,
    KIND_SECTION_VAL = 2,
    KIND_NOVALUE     = 3,
    KIND_S32         = 7,
    KIND_U8          = 8,
    KIND_FLOAT       = 10,
    KIND_STRING      = 11,
};

// A parent owns its children. depth is written out as it stands, not worked out again from the
// tree.
struct PerfNode
{
    std::string                            name;
    int                                    depth = 0;
    int                                    kind  = KIND_NOVALUE;
    std::string                            value; // a section's value text
    std::string                            data;  // a leaf's bytes
    std::vector<std::unique_ptr<PerfNode>> children;
};

// Low byte first; a count of 0 writes nothing, which is how an empty payload gets no length field.
void PerfPutLE(std::string& b, unsigned v, int bytes)
{
    for (int k = 0; k < bytes; ++k)
        b.push_back(char(v >> (8 * k)));
}

bool IsOneOf(const char* name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (!x_stricmp(name, n))
            return true;
    return false;
}

// Writes a node as kind and width, depth, payload length, name length, name, a zero byte and the
// payload. The children are emitted into the payload first because its length comes before it.
bool PerfEmit(const PerfNode& n, std::string& out, std::string& error)
{
    if (n.name.size() > 255 || n.depth > 255 || n.depth < 0)
        return error = "property name or nesting out of range at " + n.name, false;
    std::string data;
    int         kind = n.kind;
    // A node with children is written as a section whatever its kind, and its own leaf bytes are
    // then left out.
    if (!n.children.empty() || kind == KIND_SECTION || kind == KIND_SECTION_VAL)
    {
        kind = n.value.empty() ? KIND_SECTION : KIND_SECTION_VAL;
        if (kind == KIND_SECTION_VAL)
        {
            if (n.value.size() > 255)
                return error = "value text longer than 255 characters at " + n.name, false;
            data.push_back(char(n.value.size()));
            data += n.value;
            data.push_back('\0');
        }
        for (const std::unique_ptr<PerfNode>& c : n.children)
            if (!PerfEmit(*c, data, error))
                return false;
    }
    else
        data = n.data;
    const size_t len   = data.size();
    // The width code is the number of length bytes, except that 3 stands for four. A plain section
    // with 300 bytes of payload has code 2, so it starts with 0x81 and its length is stored as 2C
    // 01.
    const int    width = len == 0 ? 0 : len <= 0xFF ? 1 : len <= 0xFFFF ? 2 : 3;
    out.push_back(char(kind | (width << 6)));
    out.push_back(char(n.depth));
    PerfPutLE(out, unsigned(len), width == 3 ? 4 : width);
    out.push_back(char(n.name.size()));
    out += n.name;
    out.push_back('\0');
    out += data;
    return true;
}

// Splits a listing into its words and numbers.
std::vector<std::string> ListingItems(const std::string& listing)
{
    std::vector<std::string> items;
    std::string              item;
    for (char c : listing)
    {
        // Commas and braces separate items just as blanks do, so the line layout of a listing
        // doesn't matter.
        if (std::isspace((unsigned char)c) || c == ',' || c == '{' || c == '}')
        {
            if (!item.empty())
                items.push_back(item);
            item.clear();
        }
        else
            item.push_back(c);
    }
    if (!item.empty())
        items.push_back(item);
    return items;
}

bool PerfNumber(const std::string& text, double& v)
{
    char* end = nullptr;
    v         = std::strtod(text.c_str(), &end);
    // The whole text must be a number, so "1.5x" is refused.
    return end && *end == '\0' && !text.empty();
}
} // namespace

bool PERF_EncodeListing(const std::string& listing, std::string& bytes, std::string& error)
{
    const std::vector<std::string> items = ListingItems(listing);
    bytes.clear();
    size_t i       = 0;
    auto   NextInt = [&](int lo, int hi, int& v) -> bool
    {
        // NaN fails the range test too, because the test is negated as a whole. The position moves
        // on only after success, so the message can quote the item at fault.
        double d;
        // The range first: a huge value has no int to compare with.
        if (i >= items.size() || !PerfNumber(items[i], d) || !(d >= lo && d <= hi) || d != std::trunc(d))
            return error = "expected a number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                           (i < items.size() ? " at '" + items[i] + "'" : " at the end"),
                   false;
        v = int(d);
        ++i;
        return true;
    };
    while (i < items.size())
    {
        const std::string op   = items[i++];
        const bool        sync = op == "Y" || op == "y";
        if (!sync && op != "S" && op != "s")
            return error = "a record starts with Y or S, not '" + op + "'", false;
        // The first mask stops at 63 because bit 0x40 of the command byte tells Y from S. Its bit
        // 0x01 announces a second mask, which must not be zero.
        int mask = 0, mask2 = 0;
        if (!NextInt(0, 63, mask))
            return false;
        if ((mask & 1) && !NextInt(1, 255, mask2))
            return false;
        if (mask2 & 0x3F)
            return error = "a second mask holds only 0x80 and 0x40", false;
        bytes.push_back(char((sync ? 0x40 : 0x00) | mask));
        if (mask & 1)
            bytes.push_back(char(mask2));
        // The order of these flags is the order of the values in the listing. "Y 33 128 1.5 2" has
        // masks 0x21 and 0x80, so the first and last flags are set and the record is 0x61, 0x80
        // and two floats, ten bytes in all.
        const bool present[6] = {(mask & 0x20) != 0, (mask & 0x10) != 0, (mask & 0x08) != 0,
                                 (mask & 0x04) != 0, (mask & 0x02) != 0, (mask2 & 0x80) != 0};
        for (bool p : present)
        {
            if (!p)
                continue;
            if (sync)
            {
                double d;
                if (i >= items.size() || !PerfNumber(items[i], d))
                    return error = "expected a float" + (i < items.size() ? " at '" + items[i] + "'" : " at the end"),
                           false;
                ++i;
                float    f = float(d);
                unsigned bits;
                std::memcpy(&bits, &f, 4);
                PerfPutLE(bytes, bits, 4);
            }
            else
            {
                // Bytes are given unsigned, so a step of -1 is listed as 255.
                int b;
                if (!NextInt(0, 255, b))
                    return false;
                bytes.push_back(char(b));
            }
        }
        if (mask2 & 0x40)
        {
            int m;
            if (!NextInt(0, 255, m))
                return false;
            bytes.push_back(char(m));
        }
    }
    return true;
}

bool PERF_Compile(const std::string& text, std::vector<unsigned char>& out, std::string& error)
{
    out.clear();
    CPlainTextFileParser parser;
    parser.Load(text.data(), int(text.size()));
    // roots owns the tree and stack holds the open ancestors as plain pointers. They stay valid
    // while the vectors grow, since the nodes themselves are on the heap.
    std::vector<std::unique_ptr<PerfNode>> roots;
    std::vector<PerfNode*>                 stack;
    while (parser.GetNext() && !parser.IsDone())
    {
        const CTextFile::tokentype& t = parser.Token();
        auto                        n = std::make_unique<PerfNode>();
        n->name                       = t.name;
        n->depth                      = t.depth;
        // Closes nodes at the same depth or deeper, which leaves the parent on top; an empty stack
        // makes the new node a root.
        while (!stack.empty() && stack.back()->depth >= n->depth)
            stack.pop_back();
        if (!x_stricmp(t.name, "Stream"))
        {
            // The listing runs to the block's end or the next property.
            const int   from = parser.File().GetPosition();
            const char* data = parser.File().GetData();
            int         to   = from;
            while (to < parser.File().GetDataLength() && data[to] != '}' && data[to] != '*')
                ++to;
            n->kind = KIND_U8;
            if (!PERF_EncodeListing(std::string(data + from, size_t(to - from)), n->data, error))
                return error = "Stream of '" + (stack.empty() ? std::string() : stack.back()->value) + "': " + error,
                       false;
        }
        else if (IsOneOf(t.name, {"Start", "Time", "Sample", "Meters", "Degrees", "Rate", "Fall"}) ||
                 (t.kind == CTextFile::ELEMENT_NUMBER && t.numberKind == CTextFile::NUMBER_FLOAT))
        {
            // The test by name comes before the integer one, so "Start = 2" is stored as the float
            // 2 and not as a 32-bit integer.
            float f = 0.0f;
            parser.Get(&f);
            unsigned bits;
            std::memcpy(&bits, &f, 4);
            n->kind = KIND_FLOAT;
            PerfPutLE(n->data, bits, 4);
        }
        else if (IsOneOf(t.name, {"Size", "BeginWith", "EndWith", "AbortWith"}) || t.kind == CTextFile::ELEMENT_NUMBER)
        {
            int v = 0;
            parser.Get(&v);
            n->kind = KIND_S32;
            PerfPutLE(n->data, unsigned(v), 4);
        }
        else if (IsOneOf(t.name, {"Performance"}) || t.value[0] == '\0')
        {
            n->kind  = KIND_SECTION;
            n->value = t.value;
        }
        else
        {
            n->kind = KIND_STRING;
            n->data = std::string(t.value) + '\0';
        }
        PerfNode* raw = n.get();
        (stack.empty() ? roots : stack.back()->children).push_back(std::move(n));
        // Leaves are pushed as well, so a deeper property that follows becomes a child and
        // PerfEmit makes its parent a section.
        stack.push_back(raw);
    }
    std::string bytes;
    for (const std::unique_ptr<PerfNode>& n : roots)
        if (!PerfEmit(*n, bytes, error))
            return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

namespace
{
void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...)
{
    char    text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    out += text;
}
} // namespace

bool PERF_Dump(const std::vector<unsigned char>& bytes, std::string& out, std::string& error)
{
    out.clear();
    if (bytes.empty())
        return error = "empty file", false;
    // Saved text is compiled first: the engine reads streams from compiled
    // records only.
    std::vector<unsigned char> compiled;
    // A zero byte marks the compiled form, since PerfEmit puts one after each name.
    if (!std::memchr(bytes.data(), 0, bytes.size()))
    {
        if (!PERF_Compile(std::string(bytes.begin(), bytes.end()), compiled, error))
            return false;
    }
    else
        compiled = bytes;
    CPerformanceGroup       group("dump");
    CCompiledTextFileParser parser;
    parser.OpenStream(compiled.data(), int(compiled.size()), "group");
    bool whole = group.Parse(parser);
    Append(out, "%d performance(s), %d stream byte(s)\n", group.Count(), group.ByteSize());
    for (int p = 0; p < group.Count(); ++p)
    {
        CPerformance& f = *group.Performance(p);
        Append(out, "Performance '%s'\n", f.Name());
        Append(out, "  Start %g Time %g Sample %g Rate %g Meters %g Degrees %g Fall %g\n", double(f.m_Start),
               double(f.m_Length), double(f.m_Sample), double(f.m_Rate), double(f.m_Meters), double(f.m_Degrees),
               double(f.m_Fall));
        Append(out, "  BeginWith %d '%s' EndWith %d '%s' AbortWith %d '%s'\n", f.m_BeginWith, f.m_BeginMode.c_str(),
               f.m_EndWith, f.m_EndMode.c_str(), f.m_AbortWith, f.m_AbortMode.c_str());
        Append(out, "  Stream %d byte(s)\n", f.Size());
        CPerformanceStream&  s = f.m_Stream;
        CPerformanceSnapShot state;
        s.SetIndex(0);
        while (s.CanRead(1))
        {
            // GetCommand only supplies the letter and masks to print; the index is then put back
            // so that GetSnapShot decodes the same record from its start. The state is kept from
            // one record to the next.
            const int     at = s.Index();
            unsigned char mask, mask2;
            const u8      op = s.GetCommand(mask, mask2);
            s.SetIndex(at);
            if (!s.GetSnapShot(state, f.m_Meters, f.m_Degrees))
            {
                Append(out, "  %5d: bad record 0x%02X\n", at, unsigned(op | mask));
                whole = false;
                error = "a record that does not decode at byte " + std::to_string(at);
                break;
            }
            Append(out, "  %5d: %c %02X %02X  pos %.3f %.3f %.3f  rot %.4f %.4f %.4f  mode %u\n", at,
                   op == PerformanceStreamOp::SYNCHRONIZATION ? 'Y' : 'S', unsigned(mask), unsigned(mask2),
                   double(state.m_Position.x), double(state.m_Position.y), double(state.m_Position.z),
                   double(state.m_Rotations.pitch), double(state.m_Rotations.yaw), double(state.m_Rotations.roll),
                   unsigned(state.m_Mode));
        }
        s.SetIndex(0);
    }
    if (!whole && error.empty())
        error = "the file holds records other than performances";
    // A successful parse without a single performance still counts as failure, but out keeps the
    // text printed so far.
    if (whole && group.Count() == 0)
    {
        whole = false;
        error = "no whole performance in it";
    }
    return whole;
}
