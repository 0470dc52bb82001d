// Input script for headless runs. Each line is
//   FRAME PORT plug [digital|analog|dualshock2]
//   FRAME PORT unplug
//   FRAME PORT BUTTONS [LX LY RX RY [P0 ... P11]]
//   FRAME PORT card in|out        (the memory card of that port)
// BUTTONS is "-" or names joined by '+' (l2 r2 l1 r1 triangle circle cross
// square select l3 r3 start up right down left); sticks are -1..1 with x to
// the right and y downwards; pressures 0..1 by pressure index (right, left,
// up, down, triangle, circle, cross, square, l1, r1, l2, r2). Without
// pressures, a pressed button reads full pressure. A line holds from its frame
// until the next line for that port. '#' starts a comment.

#include "host/frame.h"
#include "host/memcard.h"
#include "host/pad.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
enum ScriptOp
{
    OP_PLUG,
    OP_UNPLUG,
    OP_INPUT,
    OP_CARD_IN,
    OP_CARD_OUT
};

struct ScriptLine
{
    int          number; // line in the text: keeps lines of one frame in order
    int          frame;
    int          port;
    ScriptOp     op;
    HostPadKind  kind;
    HostPadInput input;
};

host::vector<ScriptLine> s_Script;
size_t                   s_NextLine = 0;

struct ButtonName
{
    const char* name;
    unsigned    bit;
    int         pressureIndex; // -1 when the button has no pressure
};

const ButtonName kButtons[] = {
    {"l2", HOST_PAD_L2, 10},
    {"r2", HOST_PAD_R2, 11},
    {"l1", HOST_PAD_L1, 8},
    {"r1", HOST_PAD_R1, 9},
    {"triangle", HOST_PAD_TRIANGLE, 4},
    {"circle", HOST_PAD_CIRCLE, 5},
    {"cross", HOST_PAD_CROSS, 6},
    {"square", HOST_PAD_SQUARE, 7},
    {"select", HOST_PAD_SELECT, -1},
    {"l3", HOST_PAD_L3, -1},
    {"r3", HOST_PAD_R3, -1},
    {"start", HOST_PAD_START, -1},
    {"up", HOST_PAD_UP, 2},
    {"right", HOST_PAD_RIGHT, 0},
    {"down", HOST_PAD_DOWN, 3},
    {"left", HOST_PAD_LEFT, 1},
};

// Whole fields only: a byte outside the field's syntax (a sign, a blank, a
// NUL that would end the C conversion early) makes the line an error.
bool ParseInt(std::string_view word, int& out)
{
    if (word.empty() || word.size() > 9)
        return false;
    int v = 0;
    for (char c : word)
    {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v > 100000000)
        return false;
    out = v;
    return true;
}

// [+-] digits [. digits] [e [+-] digits], with digits on at least one side
// of the point.
bool IsDecimal(std::string_view s)
{
    size_t i      = 0;
    auto   Digits = [&]()
    {
        const size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t mantissa = Digits();
    if (i < s.size() && s[i] == '.')
    {
        ++i;
        mantissa += Digits();
    }
    if (!mantissa)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
    {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (!Digits())
            return false;
    }
    return i == s.size();
}

bool ParseFloat(std::string_view word, float lo, float hi, float& out)
{
    if (!IsDecimal(word))
        return false;
    const host::string s(word);
    const float        v = std::strtof(s.c_str(), nullptr);
    if (!(v >= lo && v <= hi))
        return false;
    out = v;
    return true;
}

bool SameName(std::string_view word, const char* name)
{
    size_t i = 0;
    for (; i < word.size() && name[i]; ++i)
        if (std::tolower((unsigned char)word[i]) != name[i])
            return false;
    return i == word.size() && !name[i];
}

bool ParseButtons(std::string_view s, HostPadInput& in)
{
    if (s == "-")
        return true;
    // Names joined by '+'; a '+' at the very end adds nothing.
    size_t i = 0;
    while (i < s.size())
    {
        size_t                 j    = s.find('+', i);
        const std::string_view name = s.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
        i                           = j == std::string_view::npos ? s.size() : j + 1;
        const ButtonName* b         = nullptr;
        for (const ButtonName& k : kButtons)
            if (SameName(name, k.name))
                b = &k;
        if (!b)
            return false;
        in.buttons |= b->bit;
        if (b->pressureIndex >= 0)
            in.pressures[b->pressureIndex] = 255;
    }
    return true;
}

unsigned char StickByte(float v) { return (unsigned char)std::clamp((int)std::lround(128.0f + v * 128.0f), 0, 255); }

constexpr size_t kMaxWords = 19; // FRAME PORT BUTTONS, 4 sticks, 12 pressures

// The first kMaxWords words of LINE, and how many there are in all.
struct Words
{
    std::string_view w[kMaxWords];
    size_t           count = 0;

    size_t                  size() const { return count; }
    const std::string_view& operator[](size_t i) const { return w[i]; }
};

void SplitWords(std::string_view line, Words& words)
{
    const char* kSpace = " \t\n\v\f\r";
    size_t      i      = line.find_first_not_of(kSpace);
    while (i != std::string_view::npos)
    {
        size_t j = line.find_first_of(kSpace, i);
        if (words.count < kMaxWords)
            words.w[words.count] = line.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
        ++words.count;
        i = j == std::string_view::npos ? j : line.find_first_not_of(kSpace, j);
    }
}

bool ParseLine(std::string_view raw, ScriptLine& line, host::string& why)
{
    Words w;
    SplitWords(raw, w);
    if (w.size() < 3)
        return why = "expected FRAME PORT COMMAND", false;
    if (!ParseInt(w[0], line.frame))
        return why = "bad frame number", false;
    if (!ParseInt(w[1], line.port) || line.port > 1)
        return why = "port must be 0 or 1", false;
    line.kind = HOST_PAD_DUALSHOCK2;
    if (w[2] == "plug")
    {
        line.op = OP_PLUG;
        if (w.size() > 4)
            return why = "too many words", false;
        if (w.size() == 4)
        {
            if (w[3] == "digital")
                line.kind = HOST_PAD_DIGITAL;
            else if (w[3] == "analog")
                line.kind = HOST_PAD_ANALOG;
            else if (w[3] != "dualshock2")
                return why = "unknown pad kind", false;
        }
        return true;
    }
    if (w[2] == "card")
    {
        if (w.size() != 4 || (w[3] != "in" && w[3] != "out"))
            return why = "expected card in|out", false;
        line.op = w[3] == "in" ? OP_CARD_IN : OP_CARD_OUT;
        return true;
    }
    if (w[2] == "unplug")
    {
        line.op = OP_UNPLUG;
        return w.size() == 3 ? true : (why = "too many words", false);
    }
    line.op    = OP_INPUT;
    line.input = HostPadInput();
    if (!ParseButtons(w[2], line.input))
    {
        why = "unknown button in '";
        why += w[2];
        why += "'";
        return false;
    }
    if (w.size() != 3 && w.size() != 7 && w.size() != 19)
        return why = "expected 0 or 4 stick values, then 0 or 12 pressures", false;
    for (size_t i = 3; i < w.size() && i < 7; ++i)
    {
        float v;
        if (!ParseFloat(w[i], -1.0f, 1.0f, v))
            return why = "stick value out of -1..1", false;
        line.input.sticks[i - 3] = StickByte(v);
    }
    for (size_t i = 7; i < w.size(); ++i)
    {
        float v;
        if (!ParseFloat(w[i], 0.0f, 1.0f, v))
            return why = "pressure out of 0..1", false;
        line.input.pressures[i - 7] = (unsigned char)std::lround(v * 255.0f);
    }
    return true;
}
} // namespace

void HOST_PadClearScript()
{
    s_Script.clear();
    s_NextLine = 0;
}

bool HOST_PadParseScript(std::string_view text, host::string& error)
{
    host::vector<ScriptLine> lines;
    int                      number = 0;
    size_t                   at     = 0;
    while (at < text.size())
    {
        size_t           eol = text.find('\n', at);
        std::string_view raw = text.substr(at, eol == std::string_view::npos ? std::string_view::npos : eol - at);
        at                   = eol == std::string_view::npos ? text.size() : eol + 1;
        ++number;
        size_t hash = raw.find('#');
        if (hash != std::string_view::npos)
            raw = raw.substr(0, hash);
        if (raw.find_first_not_of(" \t\r") == std::string_view::npos)
            continue;
        ScriptLine   line;
        host::string why;
        if (!ParseLine(raw, line, why))
        {
            char head[32];
            std::snprintf(head, sizeof head, "line %d: ", number);
            error = head;
            error += why;
            return false;
        }
        line.number = number;
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end(),
              [](const ScriptLine& a, const ScriptLine& b)
              { return a.frame != b.frame ? a.frame < b.frame : a.number < b.number; });
    // Card lines belong to the memory-card model, which applies them itself.
    host::vector<ScriptLine> pads;
    for (const ScriptLine& l : lines)
        if (l.op == OP_CARD_IN || l.op == OP_CARD_OUT)
            HOST_McScript(l.frame, l.port, l.op == OP_CARD_IN);
        else
            pads.push_back(l);
    s_Script   = std::move(pads);
    s_NextLine = 0;
    return true;
}

bool HOST_PadLoadScript(std::string_view path, host::string& error)
{
    const host::string name(path);
    FILE*              f = std::fopen(name.c_str(), "rb");
    if (!f)
    {
        error = "cannot read ";
        error += name;
        return false;
    }
    host::string text;
    char         chunk[4096];
    size_t       n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        text.append(chunk, n);
    // A folder opens but does not read.
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError)
    {
        error = "cannot read ";
        error += name;
        return false;
    }
    return HOST_PadParseScript(text, error);
}

void HOST_PadApplyScript()
{
    const int now = HOST_FrameNumber();
    while (s_NextLine < s_Script.size() && s_Script[s_NextLine].frame <= now)
    {
        const ScriptLine& l = s_Script[s_NextLine++];
        switch (l.op)
        {
        case OP_PLUG:
            HOST_PadPlug(l.port, l.kind);
            break;
        case OP_UNPLUG:
            HOST_PadUnplug(l.port);
            break;
        case OP_INPUT:
            HOST_PadSetInput(l.port, l.input);
            break;
        default:
            break;
        }
    }
}
