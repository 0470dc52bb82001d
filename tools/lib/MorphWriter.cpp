#include "lib/MorphWriter.h"

#include "lib/IffWriter.h"

#include <cstring>
#include <sstream>

namespace
{
template <class T> void Put(std::vector<u8>& out, T v)
{
    const size_t at = out.size();
    out.resize(at + sizeof v);
    std::memcpy(out.data() + at, &v, sizeof v);
}

TOOLS_IffNode Chunk(const char* tag, std::vector<u8> data)
{
    TOOLS_IffNode n;
    n.tag  = tag;
    n.data = std::move(data);
    return n;
}
} // namespace

bool TOOLS_ParseMorphKeys(const std::string& text, TOOLS_MorphKeys& keys, std::string& error)
{
    keys = TOOLS_MorphKeys();
    std::istringstream lines(text);
    std::string        line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream in(line);
        std::string        word;
        if (!(in >> word))
            continue;
        bool ok = true;
        if (word == "rate")
            ok = static_cast<bool>(in >> keys.rate);
        else if (word == "frames")
            ok = static_cast<bool>(in >> keys.frames);
        else if (word == "target")
        {
            int t = 0;
            ok    = static_cast<bool>(in >> t);
            keys.targets.push_back(t);
            keys.weights.emplace_back();
        }
        else if (word == "w" && !keys.weights.empty())
        {
            float w = 0.0f;
            while (in >> w)
                keys.weights.back().push_back(w);
            ok = in.eof();
        }
        else
            ok = false;
        if (!ok)
        {
            error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
    }
    return true;
}

bool TOOLS_WriteMorph(const TOOLS_MorphKeys& keys, std::vector<u8>& out, std::string& error)
{
    if (keys.frames < 1 || keys.frames > 32767)
    {
        error = "frames must lie in 1 to 32767";
        return false;
    }
    std::vector<u8> hdr, k, subs;
    Put<f32>(hdr, keys.version);
    Put<u32>(hdr, keys.type);
    Put<u16>(hdr, 0);
    Put<s16>(hdr, (s16)keys.frames);
    Put<u32>(hdr, 0);
    Put<s32>(hdr, keys.rate);
    Put<s32>(hdr, 0);
    Put<s32>(hdr, (s32)keys.targets.size());
    Put<u32>(k, (u32)(keys.targets.size() * (size_t)keys.frames));
    for (size_t i = 0; i < keys.targets.size(); ++i)
    {
        if ((int)keys.weights[i].size() != keys.frames)
        {
            error = "sub-stream " + std::to_string(i) + " has " + std::to_string(keys.weights[i].size()) +
                    " weights, not " + std::to_string(keys.frames);
            return false;
        }
        for (float w : keys.weights[i])
            Put<f32>(k, w);
        Put<s32>(subs, keys.targets[i]);
        Put<u32>(subs, 0);
        Put<u32>(subs, (u32)(i * (size_t)keys.frames));
        Put<u32>(subs, 0);
    }
    TOOLS_IffNode form;
    form.tag  = "STRM";
    form.form = true;
    form.children.push_back(Chunk("HDR", hdr));
    form.children.push_back(Chunk("KEYS", k));
    form.children.push_back(Chunk("SUBS", subs));
    TOOLS_IffFile file;
    file.roots.push_back(form);
    out.clear();
    TOOLS_WriteIff(file, out);
    return true;
}
