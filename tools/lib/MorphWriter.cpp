/*
 * Turns a text list of morph weights into keys and writes them as an IFF form, either as plain
 * floats or as blocks of scaled 16-bit channels. The parser checks only the shape of each line;
 * the writer checks the frame count, the weight counts and the value range, so keys filled in by
 * hand pass the same tests. Chunk bodies are gathered in byte vectors and wrapped as nodes of one
 * form, and the caller's output is touched only after the last check.
 */
#include "lib/MorphWriter.h"

#include "lib/AnimWriter.h"
#include "lib/IffWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace
{
// Copies the value's bytes in the host's order. Callers name T outright, because its size sets the
// field's width in the file.
template <class T> void MorphPut(std::vector<u8>& out, T v)
{
    const size_t at = out.size();
    out.resize(at + sizeof v);
    std::memcpy(out.data() + at, &v, sizeof v);
}

TOOLS_IffNode MorphChunk(const char* tag, std::vector<u8> data)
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
            // The loop ends at the line's end or at a word that is no number; only the first
            // leaves eof set, so "w 0.5 x" is refused while a bare "w" adds nothing and passes.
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

bool TOOLS_WriteMorph(const TOOLS_MorphKeys& keys, std::vector<u8>& out, std::string& error,
                      const TOOLS_MorphOptions& options)
{
    // The header stores the count as an s16, hence the upper limit.
    if (keys.frames < 1 || keys.frames > 32767)
    {
        error = "frames must lie in 1 to 32767";
        return false;
    }
    // Weights are indexed by target, so both lists must be equally long; the parser keeps them so
    // by adding to both at each "target".
    for (size_t i = 0; i < keys.targets.size(); ++i)
        if ((int)keys.weights[i].size() != keys.frames)
        {
            error = "sub-stream " + std::to_string(i) + " has " + std::to_string(keys.weights[i].size()) +
                    " weights, not " + std::to_string(keys.frames);
            return false;
        }
    const int fpb = options.framesPerBlock;
    // The scale is a divisor below; the negated test refuses a NaN as well as zero and negative
    // values.
    if (options.compress && (fpb < 1 || fpb > 64 || !(options.scale > 0.0f)))
    {
        error = "frames a block must lie in 1 to 64 and the scale above 0";
        return false;
    }
    std::vector<u8> hdr, k, subs;
    MorphPut<f32>(hdr, keys.version);
    MorphPut<u32>(hdr, keys.type);
    MorphPut<u16>(hdr, 0);
    MorphPut<s16>(hdr, (s16)keys.frames);
    MorphPut<u32>(hdr, 0);
    MorphPut<s32>(hdr, keys.rate);
    MorphPut<s32>(hdr, options.compress ? 1 : 0);
    MorphPut<s32>(hdr, (s32)keys.targets.size());
    TOOLS_IffNode form;
    form.tag  = "STRM";
    form.form = true;
    form.children.push_back(MorphChunk("HDR", hdr));
    if (options.compress)
    {
        TOOLS_BitWriter  data;
        std::vector<u32> index;
        for (int first = 0; first < keys.frames; first += fpb)
        {
            // Index entries are whole byte offsets, so the previous block's last partial byte is
            // closed before the offset is taken.
            data.AlignToByte();
            index.push_back(data.bits / 8);
            const int n = std::min(fpb, keys.frames - first);
            for (size_t i = 0; i < keys.targets.size(); ++i)
            {
                std::vector<s16> channel;
                for (int f = first; f < first + n; ++f)
                {
                    const float q = std::round(keys.weights[i][(size_t)f] / options.scale);
                    // NaN fails this negated test too. With the scale 1/4096 a weight of 1.0
                    // becomes 4096 and -8.0 just fits as -32768, while 8.0 gives 32768 and is
                    // refused.
                    if (!(q >= -32768.0f && q <= 32767.0f))
                    {
                        error = "a weight is out of range for the scale";
                        return false;
                    }
                    channel.push_back((s16)q);
                }
                TOOLS_CompressS16(channel, data);
            }
        }
        data.AlignToByte();
        data.bytes.resize(data.bits / 8, 0);
        // The closing entry marks the end of the last block: 40 frames at 16 a block make blocks
        // of 16, 16 and 8 frames and four entries.
        index.push_back((u32)data.bytes.size());
        std::vector<u8> cmpr;
        MorphPut<u16>(cmpr, (u16)fpb);
        MorphPut<u16>(cmpr, 1);
        MorphPut<f32>(cmpr, options.scale);
        MorphPut<u32>(cmpr, (u32)data.bytes.size());
        cmpr.insert(cmpr.end(), data.bytes.begin(), data.bytes.end());
        MorphPut<u32>(cmpr, (u32)index.size());
        for (u32 o : index)
            MorphPut<u32>(cmpr, o);
        for (int t : keys.targets)
            MorphPut<s32>(subs, t);
        form.children.push_back(MorphChunk("CMPR", cmpr));
    }
    else
    {
        MorphPut<u32>(k, (u32)(keys.targets.size() * (size_t)keys.frames));
        for (size_t i = 0; i < keys.targets.size(); ++i)
        {
            for (float w : keys.weights[i])
                MorphPut<f32>(k, w);
            MorphPut<s32>(subs, keys.targets[i]);
            MorphPut<u32>(subs, 0);
            // Position of the sub-stream's first weight among the floats: with 30 frames,
            // sub-stream 2 (counted from 0) starts at 60.
            MorphPut<u32>(subs, (u32)(i * (size_t)keys.frames));
            MorphPut<u32>(subs, 0);
        }
        form.children.push_back(MorphChunk("KEYS", k));
    }
    form.children.push_back(MorphChunk("SUBS", subs));
    TOOLS_IffFile file;
    file.roots.push_back(form);
    out.clear();
    TOOLS_WriteIff(file, out);
    return true;
}
