// datatool cinema: what the engine's cinema parser reads from a script.

#include "data/PlainTextFileParser.h"
#include "datatool/Command.h"
#include "game/cinema/Cinema.h"
#include "lib/ToolsCommon.h"

#include <cstdio>

namespace
{
// Prints the position, then the quaternion with w last. It adds no line end, so other fields can
// share the line and each caller finishes it.
void PrintAnchor(const vector3& p, const quaternion& q)
{
    std::printf(" anchor (%g %g %g) (%g %g %g %g)", p.x, p.y, p.z, q.x, q.y, q.z, q.w);
}

int Cinema(const std::vector<std::string>& args)
{
    if (args.size() != 2 || args[0] != "dump")
        return DatatoolUsage("cinema dump FILE");
    std::vector<unsigned char> bytes;
    if (!TOOLS_ReadFile(args[1], bytes))
        return DatatoolError("cannot read %s", args[1].c_str());
    CPlainTextFileParser parser;
    // The parser has to hold the text before ParseFile runs over it; bytes stays alive for the
    // rest of the function.
    parser.Load(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    CCinema cinema;
    // No status is taken from the parse, so the dump shows whatever the cinema object holds
    // afterwards.
    cinema.ParseFile(parser);
    std::printf("version %g duration %g", cinema.m_Version, cinema.m_Duration);
    PrintAnchor(cinema.m_AnchorPosition, cinema.m_AnchorRotation);
    // The leading line break closes the header line that PrintAnchor left open.
    std::printf("\n%zu actors\n", cinema.m_Actors.size());
    for (size_t i = 0; i < cinema.m_Actors.size(); ++i)
    {
        const CCinema::CActorInformation& a = *cinema.m_Actors[i];
        std::printf("actor %zu instance '%s' type '%s' anim '%s'", i, a.m_InstanceName.c_str(), a.m_TypeFile.c_str(),
                    a.m_AnimationName.c_str());
        PrintAnchor(a.m_AnchorPosition, a.m_AnchorRotation);
        std::printf("\n");
    }
    std::printf("%zu cameras\n", cinema.m_Cameras.size());
    for (size_t i = 0; i < cinema.m_Cameras.size(); ++i)
    {
        const CCinema::CCameraInformation& c = *cinema.m_Cameras[i];
        // The length in brackets is derived and not stored: a shot from 2 to 5.5 prints "(3.5 s)".
        std::printf("camera %zu anim '%s' fov %g start %g end %g (%g s)", i, c.m_AnimationName.c_str(), c.m_FOV,
                    c.m_Start, c.m_End, c.m_End - c.m_Start);
        PrintAnchor(c.m_AnchorPosition, c.m_AnchorRotation);
        std::printf("\n");
    }
    return 0;
}

DatatoolCommand s_Cinema("cinema", "dump FILE    the actors and shots of a cinema script", Cinema,
                         "cinema dump FILE                print the version, duration, anchor, actors and camera shots "
                         "of a cinema script\n");
} // namespace
