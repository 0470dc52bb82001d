// datatool prop compile IN OUT [--kind atr|ati|par|none]
// datatool prop dump IN   (attack-damage blocks of link events also as the game reads them)

#include "assembly/AttackDamage.h"
#include "data/PlainTextFileParser.h"
#include "datatool/Command.h"
#include "lib/PropCompiler.h"
#include "lib/ToolsCommon.h"

#include <cstdio>
#include <string>

namespace
{
// The kind prefix from the option, else from the output's extension.
std::string KindFor(const std::string& out, const std::string& option)
{
    if (!option.empty())
        return option == "none" ? "" : option;
    size_t dot = out.rfind('.');
    if (dot == std::string::npos)
        return "";
    std::string ext = out.substr(dot + 1);
    for (char& c : ext)
        c = (char)std::tolower((unsigned char)c);
    return (ext == "atr" || ext == "ati" || ext == "par") ? ext : "";
}

// Every "AtDa" event block of the text, read through the game's own reader:
// the corrected radius and kind are what the game strikes with.
void PrintAttackDamages(const std::string& text)
{
    CPlainTextFileParser parser;
    parser.Load(text.data(), int(text.size()));
    bool more = parser.GetNext();
    while (more)
    {
        if (!(parser == "Event") || !parser.HasValue("AtDa"))
        {
            more = parser.GetNext();
            continue;
        }
        const int     depth = parser.Indentation();
        CAttackDamage attack;
        while ((more = parser.GetNext()) && parser.Indentation() > depth)
            attack.ParseProperty(parser);
        std::printf("attack damage: D %g R %g H %g p %d offset (%g, %g, %g) T %g f 0x%02x\n", double(attack.m_Amount),
                    double(attack.m_Radius), double(attack.m_Height), int(attack.m_Kind), double(attack.m_Offset.x),
                    double(attack.m_Offset.y), double(attack.m_Offset.z), double(attack.m_Duration),
                    unsigned(attack.m_Flags));
    }
}

int Prop(const std::vector<std::string>& args)
{
    if (args.size() >= 3 && args[0] == "compile")
    {
        std::string kind;
        if (args.size() == 5 && args[3] == "--kind")
            kind = args[4];
        else if (args.size() != 3)
            return DatatoolUsage("prop compile IN OUT [--kind atr|ati|par|none]");
        if (!kind.empty() && kind != "atr" && kind != "ati" && kind != "par" && kind != "none")
            return DatatoolBadArgument("unknown kind: %s", kind.c_str());
        std::vector<unsigned char> in, out;
        if (!TOOLS_ReadFile(args[1], in))
            return DatatoolError("cannot read %s", args[1].c_str());
        std::string error;
        if (!PROP_Compile(std::string(in.begin(), in.end()), KindFor(args[2], kind), out, error))
            return DatatoolError("%s: %s", args[1].c_str(), error.c_str());
        if (!TOOLS_WriteFile(args[2], out.data(), out.size()))
            return DatatoolError("cannot write %s", args[2].c_str());
        return 0;
    }
    if (args.size() == 2 && args[0] == "dump")
    {
        std::vector<unsigned char> in;
        if (!TOOLS_ReadFile(args[1], in))
            return DatatoolError("cannot read %s", args[1].c_str());
        std::string text, error;
        const bool  whole = PROP_Dump(in, text, error);
        // What could be read is still shown, followed by why the rest is not.
        std::fwrite(text.data(), 1, text.size(), stdout);
        if (whole)
            PrintAttackDamages(text);
        std::fflush(stdout);
        if (!whole)
            return DatatoolError("%s: %s", args[1].c_str(), error.c_str());
        return 0;
    }
    return DatatoolUsage("prop compile IN OUT [--kind atr|ati|par|none] | prop dump IN");
}

DatatoolCommand s_Prop("prop", "compile IN OUT [--kind K] | dump IN    compile or print property files", Prop,
                       "prop compile IN OUT             compile a plain property file\n"
                       "  --kind atr|ati|par|none       the kind prefix (default: from OUT's extension)\n"
                       "prop dump IN                    print any property file as plain text\n");
} // namespace
