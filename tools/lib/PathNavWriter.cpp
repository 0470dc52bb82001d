/*
 * Converts OBJ text into level-text blocks and prints such blocks back in readable form. Both
 * writers start from ParseObj, which collects vertices and named polylines; PATHNAV_WritePaths
 * makes a path from each polyline, while PATHNAV_WriteNav makes a node from each vertex and a link
 * from each polyline segment. PATHNAV_Dump goes the other way and works on level text, letting
 * CPath and CNavData parse their blocks and printing what they hold.
 */
#include "lib/PathNavWriter.h"

#include "data/PlainTextFileParser.h"
#include "world/NavData.h"
#include "world/Path.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

namespace
{
// Vertex indices here are zero-based and have been checked against vertices, so the writers use
// them without another test.
struct Obj
{
    std::vector<vector3>                                  vertices;
    std::vector<std::pair<std::string, std::vector<int>>> lines; // name, vertex indices
};

bool ParseObj(const std::string& text, Obj& obj, std::string& error)
{
    std::istringstream in(text);
    // A name holds until the next "o" or "g", so several polylines can share one; those before the
    // first are called "Path". Other keywords are skipped.
    std::string        line, name = "Path";
    int                number = 0;
    while (std::getline(in, line))
    {
        ++number;
        std::istringstream words(line);
        std::string        kind;
        words >> kind;
        if (kind == "v")
        {
            vector3 v;
            if (!(words >> v.x >> v.y >> v.z))
                return error = "line " + std::to_string(number) + ": bad vertex", false;
            obj.vertices.push_back(v);
        }
        else if (kind == "o" || kind == "g")
            words >> name;
        else if (kind == "l")
        {
            std::vector<int> indices;
            int              i;
            while (words >> i)
            {
                // Indices count from 1, or back from the newest vertex when negative: after five
                // vertices, 1 becomes 0 and -1 becomes 4. Only vertices read so far count, so a
                // polyline can't refer to one further down.
                if (i == 0 || i > (int)obj.vertices.size() || -i > (int)obj.vertices.size())
                    return error = "line " + std::to_string(number) + ": no vertex " + std::to_string(i), false;
                indices.push_back(i > 0 ? i - 1 : (int)obj.vertices.size() + i);
            }
            if (indices.size() < 2)
                return error = "line " + std::to_string(number) + ": a line needs two vertices", false;
            obj.lines.push_back({name, indices});
        }
    }
    return true;
}

std::string Vec(const vector3& v)
{
    char b[96];
    std::snprintf(b, sizeof b, "{ %g, %g, %g }", (double)v.x, (double)v.y, (double)v.z);
    return b;
}
} // namespace

bool PATHNAV_WritePaths(const std::string& text, float speed, std::string& out, std::string& error)
{
    Obj obj;
    if (!ParseObj(text, obj, error))
        return false;
    if (obj.lines.empty())
        return error = "no \"l\" polylines", false;
    out.clear();
    for (const auto& [name, indices] : obj.lines)
    {
        std::vector<int> nodes  = indices;
        // The repeated end vertex is dropped, since the "Closed" type already says the path
        // returns: "l 1 2 3 1" gives three nodes. With just two indices, as in "l 1 1", the path
        // stays open and keeps both.
        const bool       closed = nodes.size() > 2 && nodes.front() == nodes.back();
        if (closed)
            nodes.pop_back();
        out += "*Path = \"" + name + "\"\n{\n\t*Type = \"" + (closed ? "Closed" : "Open") + "\"\n";
        if (speed > 0.0f)
            out += "\t*p_nm = 1\n";
        out += "\t*p_ns[" + std::to_string(nodes.size()) + "] = 1\n";
        for (int i : nodes)
        {
            char time[32];
            // The same field carries a speed or a duration, depending on whether p_nm was written
            // above.
            std::snprintf(time, sizeof time, "%g", (double)(speed > 0.0f ? speed : 1.0f));
            out +=
                "\t*p_no = 1\n\t{\n\t\t*p_po = " + Vec(obj.vertices[(size_t)i]) + "\n\t\t*Time = " + time + "\n\t}\n";
        }
        out += "}\n";
    }
    return true;
}

bool PATHNAV_WriteNav(const std::string& text, std::string& out, std::string& error)
{
    Obj obj;
    if (!ParseObj(text, obj, error))
        return false;
    struct Link
    {
        int first, second, type;
    };
    // A link's position in this list is its number: Connections refer to it, so the "*L" blocks
    // below must be written in the same order.
    std::vector<Link> links;
    for (const auto& [name, indices] : obj.lines)
    {
        // Edges under an "o" or "g" named "Type<N>" are links of type N.
        int type = 0;
        // "Type7" gives 7 and plain "Type" stays 0, but "Typeface" is an error because strtol
        // stops at the f.
        if (name.size() > 4 && name.compare(0, 4, "Type") == 0)
        {
            char*      end = nullptr;
            const long t   = std::strtol(name.c_str() + 4, &end, 10);
            if (*end || t < 0 || t > 1000)
                return error = "bad link type name \"" + name + "\"", false;
            type = (int)t;
        }
        for (size_t k = 0; k + 1 < indices.size(); k++)
            links.push_back({indices[k], indices[k + 1], type});
    }
    out = "*NavData = 1\n{\n\t*Nodes = 1\n";
    for (size_t n = 0; n < obj.vertices.size(); n++)
    {
        std::vector<int> mine;
        // A link counts for both of its end nodes, but a link from a vertex to itself is listed
        // once. A vertex without edges still becomes a node, only without Connections.
        for (size_t l = 0; l < links.size(); l++)
            if (links[l].first == (int)n || links[l].second == (int)n)
                mine.push_back((int)l);
        if (mine.size() > CNavNode::MAX_LINKS)
            return error = "vertex " + std::to_string(n + 1) + " has more than 12 edges", false;
        out += "\t*N = 1\n\t{\n\t\t*Pos = " + Vec(obj.vertices[n]) + "\n";
        if (!mine.empty())
        {
            out += "\t\t*Connections[" + std::to_string(mine.size()) + "] = { ";
            for (size_t i = 0; i < mine.size(); i++)
                out += (i ? ", " : "") + std::to_string(mine[i]);
            out += " }\n";
        }
        out += "\t}\n";
    }
    out += "\t*Links = 1\n";
    for (const auto& l : links)
    {
        out += "\t*L = 1\n\t{\n\t\t*n_sn = " + std::to_string(l.first) + "\n\t\t*n_en = " + std::to_string(l.second) +
               "\n";
        if (l.type)
            out += "\t\t*Type = " + std::to_string(l.type) + "\n";
        out += "\t}\n";
    }
    out += "}\n";
    return true;
}

bool PATHNAV_Dump(const std::string& text, std::string& out, std::string& error)
{
    CPlainTextFileParser parser;
    if (!parser.Load(text.data(), (int)text.size()))
        return error = "not level text", false;
    out.clear();
    char line[256];
    // The block branches make no GetNext call of their own, so the loop relies on CreateByParsing
    // to move the parser past its block; other properties are stepped over one at a time.
    parser.GetNext();
    while (!parser.IsDone())
    {
        if (parser == "Path")
        {
            std::unique_ptr<CPath>   p(CPath::CreateByParsing(parser));
            static const char* const types[] = {"?", "open", "closed", "ping-pong"};
            // A type outside 1 to 3 prints as "?" so that it can't index past the table.
            std::snprintf(line, sizeof line, "path \"%s\" id %d %s, %d nodes, total %g\n", p->m_Name.c_str(), p->m_Id,
                          types[p->GetType() >= 1 && p->GetType() <= 3 ? p->GetType() : 0], p->GetCount(),
                          (double)p->m_TotalTime);
            out += line;
            for (int i = 0; i < p->GetCount(); i++)
            {
                const CPathNode& n = *p->GetPoint(i);
                std::snprintf(line, sizeof line, "  node %d at %s arrive %g depart %g return %g %g\n", i,
                              Vec(n.m_Position).c_str(), (double)n.m_ArrivalTime, (double)n.m_DepartureTime,
                              (double)n.m_ReturnArrivalTime, (double)n.m_ReturnDepartureTime);
                out += line;
                out += "    a " + Vec(n.m_A) + " b " + Vec(n.m_B) + " c " + Vec(n.m_C) + " d " + Vec(n.m_D) + "\n";
            }
        }
        else if (parser == "NavData")
        {
            std::unique_ptr<CNavData> g(CNavData::CreateByParsing(parser));
            std::snprintf(line, sizeof line, "navdata %d nodes, %d links\n", (int)g->m_Nodes.size(),
                          (int)g->m_Links.size());
            out += line;
            for (size_t i = 0; i < g->m_Nodes.size(); i++)
            {
                const CNavNode& n = *g->m_Nodes[i];
                out += "  node " + std::to_string(i) + " at " + Vec(n.m_Position) + " links";
                // Connection numbers are printed even when LinkAt finds no link for them, so a
                // broken reference shows up in the dump.
                for (int k = 0; k < n.m_LinkCount; k++)
                    out += " " + std::to_string(n.m_Links[k]) + (g->LinkAt(n.m_Links[k]) ? "" : " (missing)");
                out += "\n";
            }
            for (size_t i = 0; i < g->m_Links.size(); i++)
            {
                const CNavLink& l = *g->m_Links[i];
                out += "  link " + std::to_string(i) + " type " + std::to_string(l.m_Type) + ": " +
                       std::to_string(l.m_StartNode) + (g->StartOf(l) ? "" : " (missing)") + " -> " +
                       std::to_string(l.m_EndNode) + (g->EndOf(l) ? "" : " (missing)") + "\n";
            }
        }
        else if (!parser.GetNext())
            break;
    }
    return true;
}
