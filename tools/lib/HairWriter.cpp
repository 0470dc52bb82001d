/*
 * Turns the line-based hair description into a TOOLS_HairSource, and packs prepared hair data into
 * the bytes of three chunks. The two halves don't call each other: the parser fills a primitive's
 * boneNames, while the HCOL packer reads only its bones, so a caller must resolve the names to
 * numbers in between. The packers check nothing and cannot fail; they write what they are given,
 * through the little-endian helpers of lib/IffWriter.h. All counts precede the lists they
 * describe, so the order of the writes is the format itself.
 */
#include "lib/HairWriter.h"

#include "lib/IffWriter.h"

#include <sstream>

namespace
{
std::string HairLine(int line) { return "line " + std::to_string(line) + ": "; }

// The list is prefixed with its length, so an empty one still takes four bytes, and a list of two
// takes 4 + 2 * 12 = 28.
void PutInfluences(std::vector<u8>& out, const std::vector<TOOLS_HairInfluence>& list)
{
    TOOLS_PutU32(out, u32(list.size()));
    for (const TOOLS_HairInfluence& in : list)
    {
        TOOLS_PutU32(out, u32(in.bone));
        TOOLS_PutU32(out, u32(in.unused));
        TOOLS_PutU32(out, u32(in.slot));
    }
}
} // namespace

// Reads one statement a line and stops at the first bad one, with its line number in the error.
// The flex and primitive entries are appended to what hair already holds, while a repeated group
// or settings statement replaces the earlier one. After a failure hair keeps what was read so far.
bool TOOLS_ParseHairText(const std::string& text, TOOLS_HairSource& hair, std::string& error)
{
    std::istringstream in(text);
    std::string        line;
    int                lineNo = 0;
    hair.present              = true;
    while (std::getline(in, line))
    {
        lineNo++;
        // The comment is cut off before the line is split, so it may follow a statement, and a
        // line holding only a comment has no first word and is skipped.
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        std::istringstream ls(line);
        std::string        op;
        if (!(ls >> op))
            continue;
        if (op == "group")
        {
            if (!(ls >> hair.group))
            {
                error = HairLine(lineNo) + "expected group NAME";
                return false;
            }
        }
        else if (op == "flex")
        {
            long  n = 0;
            float f = 0;
            // The range test is written as a negated "inside" so that a value that compares false
            // with everything is refused too. N is then stored 0-based: "flex 1 0.5" becomes {0,
            // 0.5}.
            if (!(ls >> n >> f) || n < 1 || !(f >= 0.0f && f <= 1.0f))
            {
                error = HairLine(lineNo) + "expected flex N F (N from 1, F from 0 to 1)";
                return false;
            }
            hair.flex.emplace_back(u32(n - 1), f);
        }
        else if (op == "settings")
        {
            TOOLS_HairSettings& s = hair.settings;
            if (!(ls >> s.batches >> s.timeScale >> s.passes >> s.gravity >> s.damping >> s.offset >> s.weighted))
            {
                error = HairLine(lineNo) +
                        "expected settings BATCHES TIMESCALE PASSES GRAVITY DAMPING OFFSET WEIGHTED [RATE]";
                return false;
            }
            s.present = true;
            // The eighth number is optional: failing to read it is no error, it only leaves
            // hasRate false, which later selects the shorter settings record.
            s.hasRate = static_cast<bool>(ls >> s.rate);
        }
        else if (op == "capsule" || op == "sphere" || op == "plane")
        {
            TOOLS_HairPrimitive p;
            p.kind = op == "capsule" ? TOOLS_HairPrimitive::CAPSULE
                     : op == "plane" ? TOOLS_HairPrimitive::PLANE
                                     : TOOLS_HairPrimitive::SPHERE;
            std::string word;
            // Bone names and weights alternate until the separator. The names stay as text here,
            // as the rig is not known to this parser.
            while (ls >> word && word != ":")
            {
                float w = 0;
                if (!(ls >> w))
                {
                    error = HairLine(lineNo) + "a bone needs a weight";
                    return false;
                }
                p.boneNames.emplace_back(word, w);
            }
            // The loop also ends when the line runs out, so the separator is tested again. A line
            // with no pairs before ':' passes.
            if (word != ":" || p.boneNames.size() > 3)
            {
                error = HairLine(lineNo) + "expected up to three BONE WEIGHT pairs, then ':'";
                return false;
            }
            // A capsule has a centre and a half axis, the other kinds a single vector; their last
            // three values of v stay zero.
            const int values = p.kind == TOOLS_HairPrimitive::CAPSULE ? 6 : 3;
            for (int k = 0; k < values; ++k)
                if (!(ls >> p.v[k]))
                {
                    error = HairLine(lineNo) + "too few numbers";
                    return false;
                }
            // The number after the vector goes to radius for every kind: "plane spine 1 : 0 1 0 5"
            // gives v = 0 1 0 and radius 5, here the plane's distance.
            if (!(ls >> p.radius))
            {
                error = HairLine(lineNo) + "too few numbers";
                return false;
            }
            if (p.kind != TOOLS_HairPrimitive::PLANE)
                p.inflated = static_cast<bool>(ls >> p.inflation);
            hair.primitives.push_back(std::move(p));
        }
        else
        {
            error = HairLine(lineNo) + "unknown statement " + op;
            return false;
        }
    }
    // Checked after the last line because the statements may come in any order.
    if (hair.group.empty())
    {
        error = "no group names the simulated vertices";
        return false;
    }
    return true;
}

// Packs the header words, then the vertices with their influences, the constraints with one
// influence list for each end, and the settings last. The flexible count is written as the caller
// set it, not derived from the vertices.
std::vector<u8> TOOLS_HairChunk(const TOOLS_HairData& hair)
{
    std::vector<u8> out;
    TOOLS_PutU32(out, u32(hair.chunk));
    TOOLS_PutU32(out, u32(hair.vertices.size()));
    TOOLS_PutU32(out, u32(hair.flexibleCount));
    for (const TOOLS_HairVertex& v : hair.vertices)
    {
        TOOLS_PutF32(out, v.flex);
        PutInfluences(out, v.influences);
    }
    TOOLS_PutU32(out, u32(hair.constraints.size()));
    for (const TOOLS_HairConstraint& c : hair.constraints)
    {
        TOOLS_PutF32(out, c.rest);
        PutInfluences(out, c.a);
        PutInfluences(out, c.b);
    }
    const TOOLS_HairSettings& s = hair.settings;
    // This word tells which settings follow: 0 for none, 1 for the seven values, 2 for the seven
    // and the rate. It must agree with the conditions below.
    TOOLS_PutU32(out, !s.present ? 0u : s.hasRate ? 2u : 1u);
    if (s.present)
    {
        TOOLS_PutU32(out, u32(s.batches));
        TOOLS_PutF32(out, s.timeScale);
        TOOLS_PutU32(out, u32(s.passes));
        TOOLS_PutF32(out, s.gravity);
        TOOLS_PutF32(out, s.damping);
        TOOLS_PutU32(out, u32(s.offset));
        TOOLS_PutU32(out, u32(s.weighted));
        if (s.hasRate)
            TOOLS_PutU32(out, u32(s.rate));
    }
    return out;
}

// Packs the collision shapes grouped by kind. The whole chunk is either plain or extended, so all
// shapes are looked at before the first word is written.
std::vector<u8> TOOLS_HcolChunk(const std::vector<TOOLS_HairPrimitive>& primitives)
{
    bool extended = false;
    for (const TOOLS_HairPrimitive& p : primitives)
        extended = extended || p.inflated;
    std::vector<u8> out;
    const s32       total = s32(primitives.size());
    // The sign of the total carries the format: three shapes of which one is inflated give -3,
    // stored as 0xFFFFFFFD.
    TOOLS_PutU32(out, u32(extended ? -total : total));
    // The groups go out in this fixed order, not in the order of the text, and a kind without
    // shapes still writes its zero count. Within a kind the order of the list is kept.
    for (int kind : {TOOLS_HairPrimitive::CAPSULE, TOOLS_HairPrimitive::PLANE, TOOLS_HairPrimitive::SPHERE})
    {
        u32 count = 0;
        for (const TOOLS_HairPrimitive& p : primitives)
            count += p.kind == kind;
        TOOLS_PutU32(out, count);
        for (const TOOLS_HairPrimitive& p : primitives)
        {
            if (p.kind != kind)
                continue;
            TOOLS_PutU32(out, u32(p.bones.size()));
            for (const auto& [bone, weight] : p.bones)
            {
                TOOLS_PutU32(out, u32(bone));
                TOOLS_PutF32(out, weight);
            }
            const int values = kind == TOOLS_HairPrimitive::CAPSULE ? 6 : 3;
            for (int k = 0; k < values; ++k)
                TOOLS_PutF32(out, p.v[k]);
            TOOLS_PutF32(out, p.radius);
            // In the extended format a capsule or sphere without an inflation of its own writes
            // its default 0, so that the records of a kind share one layout. Planes have no such
            // field in either format.
            if (extended && kind != TOOLS_HairPrimitive::PLANE)
                TOOLS_PutF32(out, p.inflation);
        }
    }
    return out;
}

// Packs a flat list of indices, three per triangle, behind the triangle count. Count and loop both
// ignore an incomplete last triple: seven indices give a count of 2 and six words. Testing i + 2
// against the size also copes with an empty list, where size() - 2 would wrap.
std::vector<u8> TOOLS_HconChunk(const std::vector<s32>& triangles)
{
    std::vector<u8> out;
    TOOLS_PutU32(out, u32(triangles.size() / 3));
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
        for (int k = 0; k < 3; ++k)
            TOOLS_PutU32(out, u32(triangles[i + size_t(k)]));
    return out;
}
