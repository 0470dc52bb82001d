/*
 * Turns a text key list into a chunked animation file, either as plain keys or as delta-coded
 * blocks. The parser fills one key structure, and the writer checks it, lays out the header and
 * stream chunks and hands the finished tree to the IFF writer. In compressed form each block is a
 * bit stream shared by all its bones: a rotation is reduced to a selector and three quantised
 * channels, a translation to three channels, and each channel goes through the second-difference
 * coder. Block offsets are collected along the way, so they are written once all blocks are done.
 */
#include "lib/AnimWriter.h"

#include "lib/IffWriter.h"

#include <cmath>
#include <cstring>
#include <sstream>

namespace
{
// Appends the bytes as they lie in memory, so numbers take the byte order of the machine the tool
// runs on.
void AnimPut(std::vector<u8>& out, const void* p, size_t n) { out.insert(out.end(), (const u8*)p, (const u8*)p + n); }
template <class T> void PutV(std::vector<u8>& out, T v) { AnimPut(out, &v, sizeof v); }

TOOLS_IffNode AnimChunk(const char* tag, std::vector<u8> data)
{
    TOOLS_IffNode n;
    n.tag  = tag;
    n.data = std::move(data);
    return n;
}

bool Quantise(float v, float scale, s16& out)
{
    // Rounds to the nearest step: 0.5 at a scale of 1/16384 becomes 8192. The range test is
    // written as a negation so that a NaN, which fails both comparisons, is refused before the
    // cast.
    const float q = std::round(v / scale);
    if (!(q >= -32768.0f && q <= 32767.0f))
        return false;
    out = (s16)q;
    return true;
}

// Bits of a run of differences at width w (codes and escape).
int WidthFor(int d)
{
    // Codes are sign and magnitude, so width w holds magnitudes up to 2^(w-1) - 1: 3 needs three
    // bits, but both 4 and -4 need four. The pattern with just the sign bit set is thereby left
    // free as the escape that ends a run.
    const int m = d < 0 ? -d : d;
    int       w = 1;
    while (w < 16 && m > (1 << (w - 1)) - 1)
        ++w;
    return w;
}
} // namespace

void TOOLS_BitWriter::Put(u32 value, int width)
{
    // Bits fill each byte from the lowest up, so 5 in three bits followed by 1 in two bits gives
    // the byte 13. New bytes start at zero, which is why setting the one bits is enough. The bytes
    // always cover every bit counted so far, even after an alignment, so one push at a time keeps
    // up.
    for (int i = 0; i < width; ++i, ++bits)
    {
        if (bits / 8 >= bytes.size())
            bytes.push_back(0);
        if (value & (1u << i))
            bytes[bits / 8] |= (u8)(1u << (bits % 8));
    }
}

// Writes a 16-bit base, then either a zero field with raw 16-bit differences or runs, each made of
// a 4-bit width, its codes and an escape. For 10, 12, 15, 19 the differences are 0, 2, 1, 1, and
// one run of width 3 costs 4 + 5 * 3 = 19 bits against 68 raw. The number of values is not stored,
// so a reader has to know it.
void TOOLS_CompressS16(const std::vector<s16>& values, TOOLS_BitWriter& out)
{
    const int n    = (int)values.size();
    const s16 base = n ? values[0] : 0;
    // Second differences, wrapping as the decoder does.
    std::vector<int> d(n);
    s16              v = base, vel = 0;
    for (int i = 0; i < n; ++i)
    {
        // The casts keep both steps in 16 bits: going from 32767 to -32768 is a step of 1, not
        // -65535. The first difference is always 0, because v starts at the first value.
        const s16 nv = (s16)(values[i] - v);
        d[i]         = (s16)(nv - vel);
        vel          = nv;
        v            = values[i];
    }
    out.Put((u16)base, 16);
    std::vector<int> w(n);
    bool             runs = n > 0;
    // The width field has four bits and 0 means raw, so 15 is the widest run. A single difference
    // of magnitude 16384 or more sends the whole channel to the raw form.
    for (int i = 0; i < n; ++i)
        if ((w[i] = WidthFor(d[i])) > 15)
            runs = false;
    // Fewest bits over run boundaries: best[j] covers the first j values.
    std::vector<long> best(n + 1, 0);
    std::vector<int>  from(n + 1, 0);
    for (int j = 1; runs && j <= n; ++j)
    {
        best[j]   = -1;
        int width = 0;
        // Tries every start i for a run ending before j. Walking i downwards lets width grow into
        // the maximum over the run without a rescan. The cost is the 4-bit width field plus one
        // code per value and one more for the escape.
        for (int i = j - 1; i >= 0; --i)
        {
            width           = std::max(width, w[i]);
            const long cost = best[i] + 4 + (long)(j - i + 1) * width;
            if (best[j] < 0 || cost < best[j])
            {
                best[j] = cost;
                from[j] = i;
            }
        }
    }
    // On a tie the raw form wins. An empty channel also lands here and writes just its zero base
    // and the zero field.
    if (!runs || best[n] >= 4 + 16L * n)
    {
        out.Put(0, 4);
        for (int i = 0; i < n; ++i)
            out.Put((u16)d[i], 16);
        return;
    }
    std::vector<int> cuts;
    // The from links lead from the last run back to the first, so each start is put in front. With
    // n added at the end, neighbouring cuts bound one run.
    for (int j = n; j > 0; j = from[j])
        cuts.insert(cuts.begin(), from[j]);
    cuts.push_back(n);
    for (size_t c = 0; c + 1 < cuts.size(); ++c)
    {
        int width = 1;
        for (int i = cuts[c]; i < cuts[c + 1]; ++i)
            width = std::max(width, w[i]);
        out.Put((u32)width, 4);
        const u32 sign = 1u << (width - 1);
        // At width 3 the sign bit is 4, so -3 is written as 7, 3 as 3 and the escape as 4. No
        // difference can produce the escape, since zero is written without a sign.
        for (int i = cuts[c]; i < cuts[c + 1]; ++i)
            out.Put(d[i] < 0 ? (sign | (u32)-d[i]) : (u32)d[i], width);
        out.Put(sign, width);
    }
}

// Resets KEYS first, so after a failure it holds the statements read up to the bad line. Whether
// each bone has as many keys as there are frames is left to TOOLS_WriteAnim.
bool TOOLS_ParseAnimKeys(const std::string& text, TOOLS_AnimKeys& keys, std::string& error)
{
    keys = TOOLS_AnimKeys();
    std::istringstream lines(text);
    std::string        line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        line = line.substr(0, line.find('#'));
        std::istringstream in(line);
        std::string        word;
        if (!(in >> word))
            continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        auto              bad   = [&](const char* what)
        {
            error = where + what;
            return false;
        };
        if (word == "flags" || word == "rate" || word == "frames" || word == "bone")
        {
            long long v;
            if (!(in >> v) || v < 0 || v > 0xFFFFFFFFll)
                return bad("expected a number");
            if (word == "flags")
                keys.flags = (u32)v;
            else if (word == "rate")
                keys.rate = (int)v;
            else if (word == "frames")
                keys.frames = (int)v;
            else
            {
                if (v > 31)
                    return bad("DOF flags are five bits");
                // The three lists grow together, one element per bone, so a bone's number indexes
                // all of them and back() is the bone now being filled.
                keys.dof.push_back((u8)v);
                keys.rotations.emplace_back();
                keys.translations.emplace_back();
            }
        }
        else if (word == "r" || word == "t")
        {
            if (keys.dof.empty())
                return bad("a key before the first bone");
            float c[4] = {0, 0, 0, 0};
            for (int i = 0; i < (word == "r" ? 4 : 3); ++i)
                if (!(in >> c[i]) || !std::isfinite(c[i]))
                    return bad("expected the key's components");
            if (word == "r")
                keys.rotations.back().push_back(quaternion(c[0], c[1], c[2], c[3]));
            else
                keys.translations.back().push_back(vector3(c[0], c[1], c[2]));
        }
        else
            return bad(("unknown statement " + word).c_str());
    }
    return true;
}

// OUT is not touched until the whole form has been built, so a refused key list leaves it as it
// was.
bool TOOLS_WriteAnim(const TOOLS_AnimKeys& keys, const TOOLS_AnimOptions& options, std::vector<u8>& out,
                     std::string& error)
{
    const int bones = (int)keys.dof.size(), frames = keys.frames;
    if (bones < 1 || frames < 1 || keys.rate < 1)
    {
        error = "an animation needs a bone, a frame and a frame rate";
        return false;
    }
    int rotated = 0, translated = 0;
    for (int b = 0; b < bones; ++b)
    {
        if (((keys.dof[b] & 0x2) && (int)keys.rotations[b].size() != frames) ||
            ((keys.dof[b] & 0x4) && (int)keys.translations[b].size() != frames))
        {
            error = "bone " + std::to_string(b) + " does not have a key for each of its frames";
            return false;
        }
        rotated += (keys.dof[b] & 0x2) != 0;
        translated += (keys.dof[b] & 0x4) != 0;
    }
    auto unit = [](quaternion q)
    {
        q.Normalize();
        return q;
    };
    const int       type = options.compress ? 1 : 0;
    std::vector<u8> hdr;
    PutV<u32>(hdr, keys.flags);
    PutV<u32>(hdr, (u32)bones);
    // The length runs from the first key to the last: 31 frames at 30 a second last 1 second, and
    // a single frame lasts 0.
    PutV<f32>(hdr, (f32)(frames - 1) / (f32)keys.rate);
    PutV<u32>(hdr, (u32)frames);
    PutV<u32>(hdr, (u32)keys.rate);
    if (options.hdr28)
        PutV<u32>(hdr, 0);
    PutV<u32>(hdr, (u32)type);

    TOOLS_IffNode form;
    form.tag  = "ANIM";
    form.form = true;
    form.children.push_back(AnimChunk("TYPE", {'A', 'N', 'I', 'M'}));
    std::vector<u8> vers;
    PutV<f32>(vers, 1.0f);
    form.children.push_back(AnimChunk("VERS", vers));
    form.children.push_back(AnimChunk("HDR", hdr));
    std::vector<u8> strm;
    if (!options.compress)
    {
        form.children.push_back(AnimChunk("DOF", keys.dof));
        // Rotations are interleaved, all bones of frame 0 before frame 1, while the translations
        // after them run bone by bone. A rotation takes 8 bytes and a translation 12.
        for (int f = 0; f < frames; ++f)
            for (int b = 0; b < bones; ++b)
                if (keys.dof[b] & 0x2)
                {
                    const quaternion q = unit(keys.rotations[b][f]);
                    for (float c : {q.x, q.y, q.z, q.w})
                        PutV<s16>(strm, (s16)std::lround(c * 32767.0f));
                }
        for (int b = 0; b < bones; ++b)
            if (keys.dof[b] & 0x4)
                for (const vector3& t : keys.translations[b])
                    AnimPut(strm, &t, 12);
    }
    else
    {
        const int fpb = options.framesPerBlock;
        // The scales are tested as "not above zero" so that a NaN is refused too; Quantise divides
        // by them.
        if (fpb < 1 || fpb > 64 || !(options.rotationScale > 0.0f) || !(options.translationScale > 0.0f))
        {
            error = "frames per block must be 1 to 64 and the scales above 0";
            return false;
        }
        TOOLS_BitWriter dof;
        for (u8 f : keys.dof)
            dof.Put(f, 5);
        dof.bytes.resize((bones * 5 + 7) / 8, 0);
        form.children.push_back(AnimChunk("DOF", dof.bytes));
        TOOLS_BitWriter  data;
        std::vector<int> index;
        for (int first = 0; first < frames; first += fpb)
        {
            data.AlignToByte();
            // Each block records its byte offset within the data, which is why the stream is
            // aligned first. The end of the data is added after the loop, so 40 frames in blocks
            // of 16 give four entries for three blocks.
            index.push_back((int)(data.bits / 8));
            const int n = std::min(fpb, frames - first);
            for (int b = 0; b < bones; ++b)
            {
                if (keys.dof[b] & 0x2)
                {
                    std::vector<s16> ch[3];
                    for (int f = first; f < first + n; ++f)
                    {
                        // Normalising matters for more than tidiness: the dropped component can be
                        // recovered only from the unit length. Dropping the largest leaves the
                        // others at no more than about 0.707 in magnitude. On a tie the lower
                        // index is dropped.
                        const quaternion q    = unit(keys.rotations[b][f]);
                        const float      c[4] = {q.x, q.y, q.z, q.w};
                        int              big  = 0;
                        for (int i = 1; i < 4; ++i)
                            if (std::fabs(c[i]) > std::fabs(c[big]))
                                big = i;
                        // Selector: the dropped component (x 0 ... w 3), 0x4 when negative.
                        data.Put((u32)big | (c[big] < 0.0f ? 4u : 0u), 3);
                        // The other three keep their order and their own signs, which is why the
                        // selector must carry the sign of the dropped one. For (0, 0, 0, -1) the
                        // selector is 7 and all three channels get 0.
                        for (int i = 0, k = 0; i < 4; ++i)
                            if (i != big)
                            {
                                s16 v;
                                if (!Quantise(c[i], options.rotationScale, v))
                                {
                                    error = "a rotation component is out of range for the rotation scale";
                                    return false;
                                }
                                ch[k++].push_back(v);
                            }
                    }
                    // The selectors went straight into the stream while the components were
                    // gathered, so a block holds all of a bone's selectors first and its three
                    // channels after them.
                    for (auto& c : ch)
                        TOOLS_CompressS16(c, data);
                }
                if (keys.dof[b] & 0x4)
                {
                    std::vector<s16> ch[3];
                    for (int f = first; f < first + n; ++f)
                        for (int i = 0; i < 3; ++i)
                        {
                            s16 v;
                            // At the default scale of 1/256 the reach is from -128 to just under
                            // 128 units.
                            if (!Quantise(keys.translations[b][f][i], options.translationScale, v))
                            {
                                error = "a translation is out of range for the translation scale";
                                return false;
                            }
                            ch[i].push_back(v);
                        }
                    for (auto& c : ch)
                        TOOLS_CompressS16(c, data);
                }
            }
        }
        data.AlignToByte();
        data.bytes.resize(data.bits / 8, 0);
        index.push_back((int)data.bytes.size());
        std::vector<u8> bkby;
        PutV<u32>(bkby, (u32)index.size());
        for (int i : index)
            PutV<u32>(bkby, (u32)i);
        form.children.push_back(AnimChunk("BKBY", bkby));
        // Sixteen bytes of stream header come before the block data, and the offsets in BKBY count
        // from the end of that header.
        PutV<s16>(strm, (s16)fpb);
        PutV<u16>(strm, 1);
        PutV<f32>(strm, options.rotationScale);
        PutV<f32>(strm, options.translationScale);
        PutV<u32>(strm, (u32)data.bytes.size());
        strm.insert(strm.end(), data.bytes.begin(), data.bytes.end());
    }
    form.children.push_back(AnimChunk("STRM", strm));
    TOOLS_IffFile file;
    file.roots.push_back(form);
    TOOLS_WriteIff(file, out);
    (void)rotated;
    (void)translated;
    return true;
}
