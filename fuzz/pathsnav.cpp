// Reads "Path" and "NavData" blocks from arbitrary bytes through the plain
// and compiled readers, then evaluates the paths and runs a search.
#include "data/CompiledTextFileParser.h"
#include "data/PlainTextFileParser.h"
#include "world/NavData.h"
#include "world/Path.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
void Exercise(const CPath& path)
{
    vector3 p;
    for (float t : {-1e9f, -1.0f, 0.0f, 0.5f, 3.0f, 1e9f})
    {
        path.GetSplinePosition(t, &p, nullptr, nullptr);
        path.UnitTangent(t);
        path.IsReturning(t);
    }
    path.ClosestNodeIndex(vector3(0.0f, 0.0f, 0.0f));
}

// Searches from the first node to the last, which are the same node when there is only one. An
// empty list returns early because front() and back() need an element.
void Search(CNavData& nav)
{
    if (nav.m_Nodes.empty())
        return;
    nav.Setup(nullptr);
    nav.ClearPathfindData();
    // Pathfind is given only the start node, so the goal has to be registered before it runs.
    nav.AddGoalNode(nav.m_Nodes.back());
    CNavNode* route[4];
    // The 4 matches the size of route and bounds the copy, however long the found path is.
    CNavData::CopyNNodesFromPath(nav.Pathfind(nav.m_Nodes.front(), nullptr).m_Path, route, 4);
    nav.GetClosestNode(vector3(1.0f, 2.0f, 3.0f));
}

void Walk(CTextFileParser& parser)
{
    parser.GetNext();
    // A matched block is handed to its CreateByParsing without a GetNext here, so that call has to
    // move the parser on. The cap of 1000 rounds ends the loop even if the parser stays where it
    // is.
    for (int n = 0; n < 1000 && !parser.IsDone(); ++n)
    {
        if (parser == "Path")
        {
            std::unique_ptr<CPath> path(CPath::CreateByParsing(parser));
            if (path)
                Exercise(*path);
        }
        else if (parser == "NavData")
        {
            std::unique_ptr<CNavData> nav(CNavData::CreateByParsing(parser));
            if (nav)
                Search(*nav);
        }
        else if (!parser.GetNext())
            break;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> bytes(data, data + size);
    {
        CPlainTextFileParser p;
        p.Load(reinterpret_cast<const char*>(bytes.data()), (int)bytes.size());
        Walk(p);
    }
    {
        CCompiledTextFileParser p;
        p.OpenStream(bytes.data(), (int)bytes.size(), "fuzz");
        Walk(p);
    }
    return 0;
}
