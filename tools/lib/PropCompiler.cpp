/*
 * Turns property text into binary records and either form back into text, with one tree of
 * PropNode between the two directions. ReadPlain and ReadCompiled drive the engine's parsers,
 * gather a flat list in file order and let Nest build the tree from the depths. PROP_Compile then
 * applies the optional renamer and calls PropEmit for each root, while PROP_Dump hands the tree to
 * Print. A failure is a false result with a message in the error argument; PROP_Dump still prints
 * the nodes read before it.
 */
#include "lib/PropCompiler.h"

#include "base/x_numparse.h"
#include "data/CompiledTextFileParser.h"
#include "data/PlainTextFileParser.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
enum ValueKind
{
    VALUE_NONE,
    VALUE_INT,
    VALUE_FLOAT,
    VALUE_STRING,
};

// One item of a list inside braces. Plain text fills both i and f for a number, compiled input
// only the one that kind names, so look at kind before reading either.
struct Element
{
    ValueKind   kind;
    int         i;
    float       f;
    std::string s;
};

// The value and the elements are separate, and a compiled value list fills both. PropEmit refuses
// a node that has elements as well as children.
struct PropNode
{
    std::string                            name;
    // Depth as the file gives it. PropEmit writes this number, whereas Print indents by the
    // position in the tree.
    int                                    indentation = 0;
    int                                    count       = 0;
    ValueKind                              valueKind   = VALUE_NONE;
    int                                    i           = 0;
    float                                  f           = 0.0f;
    std::string                            s;
    bool                                   block = false;
    std::vector<Element>                   elements;
    std::vector<std::unique_ptr<PropNode>> children;
    std::string                            note; // what the printer can't show as text (tables)
};

typedef std::vector<std::unique_ptr<PropNode>> Nodes;

// Nests a flat list of properties by their indentation.
void Nest(std::vector<std::unique_ptr<PropNode>>& flat, Nodes& roots)
{
    // Holds the chain of ancestors of the last node placed. With depths 0, 1, 1, 0 the second 1
    // pops the first and joins the same parent, and the last 0 empties the stack and becomes a
    // root.
    std::vector<PropNode*> stack;
    for (std::unique_ptr<PropNode>& n : flat)
    {
        while (!stack.empty() && stack.back()->indentation >= n->indentation)
            stack.pop_back();
        // The address is taken before the move empties n. The node stays where it is on the heap,
        // so the pointers on the stack outlive growth of the vectors.
        PropNode* raw = n.get();
        (stack.empty() ? roots : stack.back()->children).push_back(std::move(n));
        stack.push_back(raw);
    }
}

//------------------------------------------------------------------------------
// Reading plain text

// The element data after the current property, up to the next property or
// the end of its block; the reading position is left where it was.
void ReadElements(CPlainTextFileParser& p, PropNode& n)
{
    CPlainTextFileParser::CPosition start;
    p.SavePosition(start);
    CTextFile& f = p.File();
    for (;;)
    {
        f.ReadTokenElement(1);
        const int k = f.ElementKind();
        if (k == CTextFile::ELEMENT_END)
            break;
        // After a comment the tokenizer reads delimiters as such again.
        if (k == CTextFile::ELEMENT_WORD || k == CTextFile::ELEMENT_DELIMITER)
        {
            const char* w = f.ElementText();
            // A star starts a nested property and a brace bounds a block, so only elements ahead
            // of the first nested property are collected.
            if (!std::strcmp(w, "*") || !std::strcmp(w, "}") || !std::strcmp(w, "{"))
                break;
            continue; // separators and stray words
        }
        Element e;
        if (k == CTextFile::ELEMENT_NUMBER)
        {
            e.kind = f.ElementNumberKind() == CTextFile::NUMBER_FLOAT ? VALUE_FLOAT : VALUE_INT;
            e.i    = f.ElementInt();
            e.f    = f.ElementFloat();
        }
        else
        {
            e.kind = VALUE_STRING;
            e.s    = f.ElementText();
        }
        n.elements.push_back(e);
    }
    // Without this the next GetNext would start behind the star or brace that ended the list and
    // lose it.
    p.RestorePosition(start);
}

// The compiled form keeps a record's depth in one byte; deeper nesting is
// refused before it is built, which also keeps the printer's and the
// writer's recursion short.
const int kMaxDepth = 255;

int LineAt(const std::vector<unsigned char>& bytes, int position)
{
    int line = 1;
    for (int i = 0; i < position && i < (int)bytes.size(); ++i)
        line += bytes[(size_t)i] == '\n';
    return line;
}

// After the reader gave up at START: where a property was left unread (a '*'
// still ahead), or -1 when only comments and loose elements remained.
int LostProperty(CPlainTextFileParser& p, int start)
{
    CPlainTextFileParser::CPosition from;
    p.SavePosition(from);
    from.position = start;
    p.RestorePosition(from);
    CTextFile& f = p.File();
    for (;;)
    {
        f.ReadTokenElement(0);
        if (f.ElementKind() == CTextFile::ELEMENT_END)
            return -1;
        if (f.ElementKind() == CTextFile::ELEMENT_DELIMITER && !std::strcmp(f.ElementText(), "*"))
            return f.GetPosition() - 1;
    }
}

bool ReadPlain(const std::vector<unsigned char>& bytes, Nodes& roots, std::string& error)
{
    CPlainTextFileParser p;
    p.Load(reinterpret_cast<const char*>(bytes.data()), (int)bytes.size());
    std::vector<std::unique_ptr<PropNode>> flat;
    bool                                   ok = true;
    for (;;)
    {
        // Taken before GetNext, which returns false at the end of the file as well as on a
        // property it can't read; LostProperty searches from here to tell the two apart.
        const int start = p.File().GetPosition();
        if (!p.GetNext())
        {
            const int lost = LostProperty(p, start);
            if (lost >= 0)
            {
                error = "line " + std::to_string(LineAt(bytes, lost)) +
                        ": a property without a name or cut short; the rest of the file is not read";
                ok = false;
            }
            break;
        }
        const CTextFile::tokentype& t = p.Token();
        // Depth 255 passes and 256 stops the reading, with the nodes gathered so far still nested
        // below.
        if (t.depth > kMaxDepth)
        {
            error = "nesting deeper than " + std::to_string(kMaxDepth) + " levels at " + t.name;
            ok    = false;
            break;
        }
        auto n         = std::make_unique<PropNode>();
        n->name        = t.name;
        n->indentation = t.depth;
        n->count       = t.count;
        if (t.numberKind == CTextFile::NUMBER_INT)
            n->valueKind = VALUE_INT, n->i = t.intValue, n->f = t.floatValue;
        else if (t.numberKind == CTextFile::NUMBER_FLOAT)
            n->valueKind = VALUE_FLOAT, n->i = t.intValue, n->f = t.floatValue;
        else if (t.value[0])
            n->valueKind = VALUE_STRING, n->s = t.value;
        // GetNext has already stepped over an opening brace if there is one, which shows as a file
        // depth above the property's own.
        n->block = p.FileIndentation() > t.depth;
        if (n->block)
            ReadElements(p, *n);
        flat.push_back(std::move(n));
    }
    Nest(flat, roots);
    return ok;
}

//------------------------------------------------------------------------------
// Reading the compiled form

// Records from OFFSET on; false when one of them does not fit in the file,
// which is how a cut or damaged file shows.
bool ReadCompiled(const std::vector<unsigned char>& bytes, size_t offset, Nodes& roots, std::string& error)
{
    CCompiledTextFileParser p;
    const u8*               begin = bytes.data() + offset;
    p.OpenStream(begin, (int)(bytes.size() - offset), "");
    const u8*                              next = begin; // where the walk goes next, as the reader steps
    std::vector<std::unique_ptr<PropNode>> flat;
    bool                                   ended = false;
    while (p.GetNext())
    {
        if (p.IsDone())
        {
            ended = true; // an end record
            break;
        }
        const CCompiledTextPart& r = p.Part();
        const bool               section =
            r.m_Kind == CCompiledTextPart::KIND_SECTION || r.m_Kind == CCompiledTextPart::KIND_SECTION_VAL;
        // A section's data holds its nested records, so the walk goes into the data; another
        // record is stepped over whole. After the last good record this points to the first byte
        // not accounted for.
        next            = section ? r.m_Data : static_cast<const u8*>(r.Next());
        auto n          = std::make_unique<PropNode>();
        n->name         = r.m_Name;
        n->indentation  = r.m_Indentation;
        n->count        = r.m_HeaderCount;
        // For numbers the count flag, not the count itself, tells a list from a single value, as
        // PropEmit sets the flag even on a list whose count is 0.
        const bool list = r.m_HasCount;
        switch (r.m_Kind)
        {
        case CCompiledTextPart::KIND_SECTION:
            n->block = true;
            break;
        case CCompiledTextPart::KIND_SECTION_VAL:
            n->block     = true;
            n->valueKind = VALUE_STRING;
            n->s         = r.m_ValueString;
            break;
        case CCompiledTextPart::KIND_STRING:
            n->valueKind = VALUE_STRING;
            n->s         = r.m_ValueString;
            break;
        case CCompiledTextPart::KIND_VALUE_LIST:
            n->valueKind = VALUE_STRING;
            n->s         = r.m_ValueString;
            [[fallthrough]];
        case CCompiledTextPart::KIND_STRINGLIST:
        {
            n->block = true;
            x_std::string s;
            int           offset = 0;
            while (r.GetNext(s, offset))
                n->elements.push_back({VALUE_STRING, 0, 0.0f, s.c_str()});
            break;
        }
        // Of these kinds PropEmit writes only S32 and FLOAT. The narrower ones widen to int here,
        // so a dump that is compiled again stores them in four bytes.
        case CCompiledTextPart::KIND_BOOL:
        case CCompiledTextPart::KIND_S8:
        case CCompiledTextPart::KIND_S16:
        case CCompiledTextPart::KIND_S32:
        case CCompiledTextPart::KIND_U8:
        case CCompiledTextPart::KIND_U16:
        case CCompiledTextPart::KIND_FLOAT:
        {
            std::vector<Element> values;
            for (int k = 0; k < r.m_Count; ++k)
            {
                Element e{VALUE_INT, 0, 0.0f, ""};
                if (r.m_Kind == CCompiledTextPart::KIND_FLOAT)
                    e.kind = VALUE_FLOAT, r.Get(e.f, k);
                else if (r.m_Kind == CCompiledTextPart::KIND_BOOL)
                    e.i = r.m_Data[k] != 0;
                else
                    r.Get(e.i, k);
                values.push_back(e);
            }
            if (list)
            {
                n->block    = true;
                n->elements = values;
            }
            else if (!values.empty())
            {
                n->valueKind = values[0].kind;
                n->i         = values[0].i;
                n->f         = values[0].f;
            }
            break;
        }
        case CCompiledTextPart::KIND_TABLE:
            n->note = "table " + std::to_string(r.TableColumnCount()) + " x " + std::to_string(r.TableRowCount());
            break;
        default:
            break;
        }
        flat.push_back(std::move(n));
    }
    Nest(flat, roots);
    // Bytes after an end record are accepted. Without an end record, bytes left over at next mean
    // that the reader refused the record there.
    if (!ended && next < bytes.data() + bytes.size())
    {
        error = "the record at byte " + std::to_string(next - bytes.data()) +
                " does not fit in the file (cut short or damaged); it and the rest are not shown";
        return false;
    }
    return true;
}

//------------------------------------------------------------------------------
// Printing

std::string FloatText(float f)
{
    char buf[64];
    CTextFile::FloatToShortStr(f, buf);
    return buf;
}

// A text value that reads as a number prints as one, so that a value kept as
// text in a compiled section prints as it was written.
std::string ValueText(const PropNode& n)
{
    switch (n.valueKind)
    {
    case VALUE_INT:
        return std::to_string(n.i);
    case VALUE_FLOAT:
        return FloatText(n.f);
    case VALUE_STRING:
    {
        int    consumed = 0;
        double d;
        // The text must start with a digit or sign and be used up to its last character: "12"
        // prints as 12, but "12a" keeps its quotes because one character is left over.
        char   c = n.s.empty() ? 0 : n.s[0];
        if (((c >= '0' && c <= '9') || c == '-' || c == '+') && x_atof_2(n.s.c_str(), d, consumed) &&
            consumed == (int)n.s.size())
            return n.s.find('.') != std::string::npos ? FloatText((float)d) : std::to_string(x_atoi(n.s.c_str()));
        return "\"" + n.s + "\"";
    }
    default:
        return "";
    }
}

void Print(const Nodes& nodes, int depth, std::string& out)
{
    for (const std::unique_ptr<PropNode>& p : nodes)
    {
        const PropNode&   n = *p;
        const std::string tabs((size_t)depth, '\t');
        out += tabs + "*" + n.name;
        if (n.count)
            out.append("[").append(std::to_string(n.count)).append("]");
        out += " =";
        std::string v = ValueText(n);
        if (!v.empty())
            out += " " + v;
        out += "\n";
        if (!n.note.empty())
            out += tabs + "; " + n.note + "\n";
        if (!n.block && n.children.empty())
            continue;
        out += tabs + "{\n";
        if (!n.elements.empty())
        {
            // One float makes the whole list print as floats. PropEmit stores such a list as
            // floats, so without this the plain and compiled forms would print differently.
            bool anyFloat = false;
            for (const Element& e : n.elements)
                anyFloat |= e.kind == VALUE_FLOAT;
            std::string line = tabs + "\t";
            for (size_t k = 0; k < n.elements.size(); ++k)
            {
                const Element& e = n.elements[k];
                line += k ? ", " : "";
                if (e.kind == VALUE_STRING)
                    line += "\"" + e.s + "\"";
                else
                    line += anyFloat ? FloatText(e.kind == VALUE_FLOAT ? e.f : (float)e.i) : std::to_string(e.i);
            }
            out += line + "\n";
        }
        Print(n.children, depth + 1, out);
        out += tabs + "}\n";
    }
}

//------------------------------------------------------------------------------
// Writing the compiled form

void PropPutLE(std::vector<unsigned char>& b, unsigned v, int bytes)
{
    // Lowest byte first: 0x1234 in two bytes gives 34 12. With BYTES at 0 nothing is written,
    // which PropEmit relies on for records without data.
    for (int k = 0; k < bytes; ++k)
        b.push_back((unsigned char)(v >> (8 * k)));
}

// Appends one record with its nested records to OUT. The header carries the data length, so the
// data is built first in a buffer of its own, children included, and nothing reaches OUT unless
// the whole record succeeds. For "*A = 5" at depth 0 the result is ten bytes: the kind byte, depth
// 0, length 4, name length 1, "A", a NUL, then 05 00 00 00.
bool PropEmit(const PropNode& n, std::vector<unsigned char>& out, std::string& error)
{
    // The name length goes into a single byte. Here and below the comma operator stores the
    // message and then returns false.
    if (n.name.size() > 255)
        return error = "name longer than 255 characters: " + n.name.substr(0, 40), false;
    if (n.indentation > kMaxDepth)
        return error = "nesting deeper than 255 levels at " + n.name, false;
    // A surplus closing brace in the text drives the depth below zero, which the record's unsigned
    // byte can't express.
    if (n.indentation < 0)
        return error = "more closing braces than opening ones before " + n.name, false;

    int                        kind     = CCompiledTextPart::KIND_NOVALUE;
    bool                       hasCount = n.count != 0;
    unsigned                   count    = (unsigned)n.count;
    std::vector<unsigned char> data;
    // Stores the length, the characters and a NUL that the length leaves out: "abc" becomes 3, a,
    // b, c, 0.
    auto                       PutValueString = [&](const std::string& s) -> bool
    {
        if (s.size() > 255)
            return error = "value text longer than 255 characters at " + n.name, false;
        data.push_back((unsigned char)s.size());
        data.insert(data.end(), s.begin(), s.end());
        data.push_back(0);
        return true;
    };
    // Sections and value lists hold their value as text, so an int 5 becomes "5" here; ValueText
    // turns it back into a bare number when printing.
    std::string valueText = n.valueKind == VALUE_STRING ? n.s : n.valueKind == VALUE_NONE ? "" : ValueText(n);

    if (!n.children.empty())
    {
        if (!n.elements.empty())
            return error = "property " + n.name + " mixes element data and properties in one block", false;
        kind = n.valueKind == VALUE_NONE ? CCompiledTextPart::KIND_SECTION : CCompiledTextPart::KIND_SECTION_VAL;
        if (kind == CCompiledTextPart::KIND_SECTION_VAL && !PutValueString(valueText))
            return false;
        for (const std::unique_ptr<PropNode>& c : n.children)
            if (!PropEmit(*c, data, error))
                return false;
    }
    else if (!n.elements.empty())
    {
        int numbers = 0, floats = 0;
        for (const Element& e : n.elements)
        {
            numbers += e.kind != VALUE_STRING;
            floats += e.kind == VALUE_FLOAT;
        }
        // A record has one element type, so a number beside a string is refused. Ints and floats
        // may mix: 1, 2.5 is stored as the floats 1.0 and 2.5, eight bytes in all.
        if (numbers && numbers != (int)n.elements.size())
            return error = "property " + n.name + " mixes numbers and strings", false;
        if (numbers)
        {
            // Of the list kinds written here only KIND_VALUE_LIST has room for a value, and its
            // items are strings.
            if (n.valueKind != VALUE_NONE)
                return error = "property " + n.name + " has both a value and numbers", false;
            kind     = floats ? CCompiledTextPart::KIND_FLOAT : CCompiledTextPart::KIND_S32;
            hasCount = true; // marks an element list rather than a single value
            for (const Element& e : n.elements)
            {
                if (floats)
                {
                    float    f = e.kind == VALUE_FLOAT ? e.f : (float)e.i;
                    unsigned bits;
                    std::memcpy(&bits, &f, 4);
                    PropPutLE(data, bits, 4);
                }
                else
                    PropPutLE(data, (unsigned)e.i, 4);
            }
        }
        else
        {
            kind = n.valueKind == VALUE_NONE ? CCompiledTextPart::KIND_STRINGLIST : CCompiledTextPart::KIND_VALUE_LIST;
            if (kind == CCompiledTextPart::KIND_VALUE_LIST && !PutValueString(valueText))
                return false;
            for (const Element& e : n.elements)
            {
                if (e.s.size() > 0xFFFF)
                    return error = "string longer than 65535 characters at " + n.name, false;
                PropPutLE(data, (unsigned)e.s.size(), 2);
                data.insert(data.end(), e.s.begin(), e.s.end());
                data.push_back(0);
            }
        }
    }
    else if (n.block)
    {
        // Empty braces still give a section, one without nested records, so a dump shows the
        // braces again.
        kind = n.valueKind == VALUE_NONE ? CCompiledTextPart::KIND_SECTION : CCompiledTextPart::KIND_SECTION_VAL;
        if (kind == CCompiledTextPart::KIND_SECTION_VAL && !PutValueString(valueText))
            return false;
    }
    else if (n.valueKind == VALUE_INT)
    {
        kind = CCompiledTextPart::KIND_S32;
        PropPutLE(data, (unsigned)n.i, 4);
    }
    else if (n.valueKind == VALUE_FLOAT)
    {
        kind = CCompiledTextPart::KIND_FLOAT;
        unsigned bits;
        std::memcpy(&bits, &n.f, 4);
        PropPutLE(data, bits, 4);
    }
    else if (n.valueKind == VALUE_STRING)
    {
        kind = CCompiledTextPart::KIND_STRING;
        // A single string needs no length of its own: the record's length covers it together with
        // the NUL.
        data.insert(data.end(), n.s.begin(), n.s.end());
        data.push_back(0);
    }

    // The count field has two bytes. A negative count became a huge unsigned number above and is
    // refused here as well.
    if (count > 0xFFFF)
        return error = "count above 65535 at " + n.name, false;
    // The narrowest length field that holds the data.
    const size_t len   = data.size();
    // A code rather than a byte count, since 3 means four bytes: 300 bytes of data give code 2 and
    // the field 2C 01, while 70000 give code 3.
    const int    width = len == 0 ? 0 : len <= 0xFF ? 1 : len <= 0xFFFF ? 2 : 3;
    // Bits 0 to 4 hold the kind, bit 5 the count flag and bits 6 and 7 the length code.
    out.push_back((unsigned char)(kind | (hasCount ? 0x20 : 0) | (width << 6)));
    out.push_back((unsigned char)n.indentation);
    PropPutLE(out, (unsigned)len, width == 3 ? 4 : width);
    if (hasCount)
        PropPutLE(out, count, 2);
    out.push_back((unsigned char)n.name.size());
    out.insert(out.end(), n.name.begin(), n.name.end());
    out.push_back(0);
    out.insert(out.end(), data.begin(), data.end());
    return true;
}

bool HasKindPrefix(const std::vector<unsigned char>& bytes)
{
    return bytes.size() >= 4 && bytes[0] == 0x01 &&
           (!std::memcmp(&bytes[1], "atr", 3) || !std::memcmp(&bytes[1], "ati", 3) ||
            !std::memcmp(&bytes[1], "par", 3));
}
} // namespace

namespace
{
// Calls the renamer on a node before its children, which gives file order. The new name is kept
// whether or not the call asks to go deeper.
void Rename(Nodes& nodes, const PROP_Renamer& rename)
{
    for (std::unique_ptr<PropNode>& n : nodes)
    {
        PROP_Entry e;
        e.name = n->name;
        if (n->valueKind == VALUE_STRING)
            e.text = n->s;
        else if (n->valueKind == VALUE_INT)
            e.text = std::to_string(n->i);
        else if (n->valueKind == VALUE_FLOAT)
        {
            char buffer[32];
            // %g gives six significant digits, so a float 0.1 is offered as "0.1" and not with the
            // digits of its binary rounding.
            std::snprintf(buffer, sizeof buffer, "%g", (double)n->f);
            e.text = buffer;
        }
        const bool descend = rename(e);
        n->name            = e.name;
        // The old text is cleared with the switch to an integer; elements and children stay.
        // Changes to e.text are not copied back.
        if (e.makeInt)
        {
            n->valueKind = VALUE_INT;
            n->i         = e.intValue;
            n->f         = (float)e.intValue;
            n->s.clear();
        }
        if (descend)
            Rename(n->children, rename);
    }
}
} // namespace

bool PROP_Compile(const std::string& text, const std::string& prefix, std::vector<unsigned char>& out,
                  std::string& error)
{
    return PROP_Compile(text, prefix, out, error, PROP_Renamer());
}

bool PROP_Compile(const std::string& text, const std::string& prefix, std::vector<unsigned char>& out,
                  std::string& error, const PROP_Renamer& rename)
{
    // On failure OUT can already hold the prefix and earlier roots, so its content counts only
    // after a true result.
    out.clear();
    if (!prefix.empty())
    {
        if (prefix.size() != 3)
            return error = "a kind prefix has three letters", false;
        out.push_back(0x01);
        out.insert(out.end(), prefix.begin(), prefix.end());
    }
    std::vector<unsigned char> bytes(text.begin(), text.end());
    Nodes                      roots;
    if (!ReadPlain(bytes, roots, error))
        return false;
    // Names change on the finished tree and before PropEmit, so the length limit there applies to
    // the new names.
    if (rename)
        Rename(roots, rename);
    for (const std::unique_ptr<PropNode>& n : roots)
        if (!PropEmit(*n, out, error))
            return false;
    return true;
}

bool PROP_Dump(const std::vector<unsigned char>& bytes, std::string& out, std::string& error)
{
    out.clear();
    Nodes roots;
    bool  ok;
    // Every compiled record holds a NUL (after its name) and text holds none,
    // so a file without a kind prefix is compiled when it has one.
    if (HasKindPrefix(bytes))
        ok = ReadCompiled(bytes, 4, roots, error);
    else if (!bytes.empty() && std::memchr(bytes.data(), 0, bytes.size()))
    {
        ok = ReadCompiled(bytes, 0, roots, error);
        // The reader's own message is kept at the end, since compiled records that are cut short
        // also lead here.
        if (!ok)
            error = "neither text (it holds NUL bytes) nor compiled records: " + error;
    }
    else
        ok = ReadPlain(bytes, roots, error);
    Print(roots, 0, out);
    return ok;
}
