/*
 * Builds the game's sound data and reads it back. SOUND_BuildBank parses one Object a line, loads
 * or synthesises its samples, has SOUND_MakeVag wrap them as ADPCM and Description pack its
 * settings; the results go into a tree, a type table and a mega file, the last two indexed by
 * object id. SOUND_DecodeVag and SOUND_Dump go the other way, so byte offsets in writers and
 * readers must change together. WAV fields and the bank's words are little-endian, the numbers of
 * a VAGp header big-endian.
 */
#include "lib/SoundWriter.h"

#include "audio/AudioDriver.h"
#include "audio/ItemObject.h"
#include "audio/PS2_Audio.h"
#include "host/sound.h"
#include "lib/ToolsCommon.h"
#include "lib/TreeWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

namespace
{
// Appends the low byte first whatever the host's own order, so 0x20 becomes 20 00 00 00.
void SoundPut32(std::vector<u8>& v, u32 x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back((u8)(x >> (8 * i)));
}
void PutF(std::vector<u8>& v, float f)
{
    // Copies the float's bits; a cast would convert the value to an integer.
    u32 x;
    std::memcpy(&x, &f, 4);
    SoundPut32(v, x);
}
void Put32BE(u8* p, u32 x)
{
    p[0] = (u8)(x >> 24);
    p[1] = (u8)(x >> 16);
    p[2] = (u8)(x >> 8);
    p[3] = (u8)x;
}
u32 Get32(const u8* p) { return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24; }
u32 Get32BE(const u8* p) { return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3]; }

} // namespace

// ---- WAV ------------------------------------------------------------------------------

bool SOUND_ReadWav(const std::vector<u8>& b, SOUND_Wave& wave, std::string& error)
{
    // These twelve bytes are the RIFF tag, its size, which is not checked, and the WAVE tag.
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4))
    {
        error = "not a WAV file";
        return false;
    }
    bool   haveFormat = false;
    size_t at         = 12;
    while (at + 8 <= b.size())
    {
        const u32 size = Get32(&b[at + 4]);
        const u8* body = b.data() + at + 8; // may be the end: an empty chunk
        // A chunk that claims more than the file has left ends the search and leads to the error
        // below. Checking first keeps the reads from body in bounds and the step below from
        // wrapping.
        if (size > b.size() - at - 8)
            break;
        if (!std::memcmp(&b[at], "fmt ", 4) && size >= 16)
        {
            const u32 format = body[0] | body[1] << 8, bits = body[14] | body[15] << 8;
            wave.channels = body[2] | body[3] << 8;
            wave.rate     = (int)Get32(body + 4);
            if (format != 1 || bits != 16 || wave.channels < 1 || wave.channels > 2 || wave.rate <= 0)
            {
                error = "only 16-bit PCM WAV with one or two channels";
                return false;
            }
            haveFormat = true;
        }
        else if (!std::memcmp(&b[at], "data", 4) && haveFormat)
        {
            // Needs the format before it, as the samples cannot be read otherwise. An odd last
            // byte is dropped by the division.
            wave.samples.resize(size / 2);
            for (size_t i = 0; i < wave.samples.size(); ++i)
                wave.samples[i] = (s16)(body[2 * i] | body[2 * i + 1] << 8);
            return true;
        }
        // Chunks are padded to even length, and the pad byte is not in their size: a chunk of 5
        // bytes moves 14 on.
        at += 8 + size + (size & 1);
    }
    error = "WAV file without format or data";
    return false;
}

void SOUND_WriteWav(const SOUND_Wave& wave, std::vector<u8>& out)
{
    const u32 bytes = (u32)wave.samples.size() * 2;
    out.clear();
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts what follows it: 4 bytes of WAVE, 24 of format chunk and 8 of data
    // header make 36, then the samples.
    SoundPut32(out, 36 + bytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    SoundPut32(out, 16);
    // Two 16-bit fields in one word: format 1 (PCM) below, the channel count above. The block
    // align and the 16 bits a sample are paired the same way further down.
    SoundPut32(out, 1 | (u32)wave.channels << 16);
    SoundPut32(out, (u32)wave.rate);
    SoundPut32(out, (u32)(wave.rate * wave.channels * 2));
    SoundPut32(out, (u32)(wave.channels * 2) | 16u << 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    SoundPut32(out, bytes);
    for (s16 s : wave.samples)
    {
        out.push_back((u8)s);
        out.push_back((u8)((u16)s >> 8));
    }
}

namespace
{
// Fills 48 bytes at H, which the caller must have made room for. The name gets at most 15
// characters, so the last byte of its field stays zero from the memset.
void VagHeader(u8* h, u32 dataBytes, int rate, const char* name)
{
    std::memset(h, 0, 48);
    std::memcpy(h, "VAGp", 4);
    Put32BE(h + 4, 0x20);
    Put32BE(h + 12, dataBytes);
    Put32BE(h + 16, (u32)rate);
    std::strncpy((char*)h + 32, name, 15);
}
} // namespace

// Mono becomes a 48-byte header and one run of ADPCM, and BLOCKALIGN is not looked at. Stereo is
// encoded a channel at a time, since each has its own prediction history, and then laid out in
// alternating pieces of BLOCKALIGN bytes. A false return leaves OUT empty.
bool SOUND_MakeVag(const SOUND_Wave& wave, bool loop, int blockAlign, std::vector<u8>& out, std::string& error)
{
    out.clear();
    if (wave.channels == 1)
    {
        std::vector<u8> data;
        SOUND_EncodeAdpcm(wave.samples, loop, data);
        out.resize(48);
        VagHeader(out.data(), (u32)data.size(), wave.rate, "corvane");
        out.insert(out.end(), data.begin(), data.end());
        return true;
    }
    // A piece must hold whole 16-byte ADPCM blocks, and the limit keeps the value within the two
    // bytes it gets in the header.
    if (blockAlign <= 0 || blockAlign % 16 != 0 || blockAlign > 0x8000)
    {
        error = "the block align must be a positive multiple of 16";
        return false;
    }
    std::vector<s16> side[2];
    for (size_t i = 0; i < wave.samples.size(); ++i)
        side[i & 1].push_back(wave.samples[i]);
    std::vector<u8> data[2];
    for (int c = 0; c < 2; ++c)
    {
        SOUND_EncodeAdpcm(side[c], loop, data[c]);
        // Pads each side with zeros to whole pieces, which the copy below relies on. 100 samples
        // encode to 4 blocks and the closing one, 80 bytes, which an align of 512 turns into 512.
        data[c].resize(((data[c].size() + (size_t)blockAlign - 1) / (size_t)blockAlign) * (size_t)blockAlign, 0);
    }
    // The stereo header fills everything up to the data start, with zeros where nothing is set: a
    // tag, the align low byte first, then an ordinary VAGp header at offset 8. The size in that
    // header is one side's, padding included.
    out.assign(AUDIO_STEREO_DATA_START, 0);
    std::memcpy(out.data(), "VAGi", 4);
    out[4] = (u8)blockAlign;
    out[5] = (u8)(blockAlign >> 8);
    VagHeader(out.data() + 8, (u32)data[0].size(), wave.rate, "corvane");
    for (size_t at = 0; at < data[0].size(); at += (size_t)blockAlign)
        for (int c = 0; c < 2; ++c)
            out.insert(out.end(), data[c].begin() + (long)at, data[c].begin() + (long)at + blockAlign);
    return true;
}

// Tells the two layouts apart by where VAGp stands: at 0 for mono, at 8 for stereo. The samples
// come out in whole blocks, so 100 encoded samples are read back as 112, the last 12 of them the
// encoder's padding.
bool SOUND_DecodeVag(const std::vector<u8>& vag, SOUND_Wave& wave, std::string& error)
{
    wave              = SOUND_Wave();
    const auto decode = [](const u8* p, size_t bytes, std::vector<s16>& out)
    {
        // Starts from silence, just as SOUND_EncodeAdpcm does; the history then passes from block
        // to block.
        s32 hist[2] = {0, 0};
        for (size_t at = 0; at + 16 <= bytes; at += 16)
        {
            s16       s[28];
            const int flags = HOST_SpuDecodeBlock(p + at, hist, s);
            out.insert(out.end(), s, s + 28);
            // The block with the end flag still counts, but what follows it, the closing block and
            // any padding, is not decoded.
            if (flags & 1)
                break;
        }
    };
    const bool mono   = vag.size() >= 4 && !std::memcmp(vag.data(), "VAGp", 4);
    const bool stereo = !mono && vag.size() >= 12 && !std::memcmp(vag.data() + 8, "VAGp", 4);
    if ((mono && vag.size() < AUDIO_VAG_HEADER_BYTES) || (stereo && vag.size() < AUDIO_STEREO_DATA_START))
    {
        error = "VAG file shorter than its header";
        return false;
    }
    if (mono)
    {
        // The rate stands at 16 in a VAGp header, hence at 24 in the stereo file; both are capped
        // at 48000.
        wave.rate = (int)std::min<u32>(Get32BE(&vag[16]), 48000);
        decode(vag.data() + 48, vag.size() - 48, wave.samples);
        return true;
    }
    if (stereo)
    {
        const size_t b = (size_t)(vag[4] | vag[5] << 8);
        if (b == 0 || b % 16)
        {
            error = "bad block align";
            return false;
        }
        wave.channels = 2;
        wave.rate     = (int)std::min<u32>(Get32BE(&vag[24]), 48000);
        std::vector<u8> half[2];
        // Each side is joined up again before decoding, because its history must run across the
        // pieces. A tail too short for a piece of both sides is left out.
        for (size_t at = AUDIO_STEREO_DATA_START; at + 2 * b <= vag.size(); at += 2 * b)
            for (int c = 0; c < 2; ++c)
                half[c].insert(half[c].end(), vag.begin() + (long)(at + c * b), vag.begin() + (long)(at + (c + 1) * b));
        std::vector<s16> s[2];
        for (int c = 0; c < 2; ++c)
            decode(half[c].data(), half[c].size(), s[c]);
        // The sides may meet their end flags at different places, so the shorter one sets the
        // length.
        const size_t n = std::min(s[0].size(), s[1].size());
        for (size_t i = 0; i < n; ++i)
        {
            wave.samples.push_back(s[0][i]);
            wave.samples.push_back(s[1][i]);
        }
        return true;
    }
    error = "not a VAG file";
    return false;
}

// ---- banks ----------------------------------------------------------------------------------

namespace
{
// One line of the bank list. SOURCE is the sample file's name and may be empty; a SOURCEID of -1
// means the object's own id. Plain numeric settings stay in V under their key, and their defaults
// are given where they are read. WEIGHTS and TAGS go with ITEMS by position and may be shorter.
struct Object
{
    int                                id = -1, sourceId = -1;
    u32                                kind = AUDIO_KIND_NULL, flags = 0, category = 0;
    std::string                        source;
    std::map<std::string, double>      v;
    std::vector<int>                   items, weights;
    std::vector<float>                 values;
    std::vector<std::pair<u32, float>> overrides;
    int                                mode = -1; // list selection mode, -1 without variables
    std::vector<int>                   tags;      // list entries' variable values
};

double Get(const Object& o, const char* key, double fallback)
{
    auto it = o.v.find(key);
    return it == o.v.end() ? fallback : it->second;
}

// Reads the id, the kind and then the KEY=VALUE words into O. The error comes without a line
// number, which SOUND_BuildBank puts in front.
bool ParseObject(const std::vector<std::string>& w, Object& o, std::string& error)
{
    double n;
    // The comparison with floor refuses fractions such as 1.5, which the cast below would silently
    // cut.
    if (w.size() < 2 || !SOUND_Number(w[0], n) || n < 0 || n >= (double)AUDIO_MAX_ITEMS || n != std::floor(n))
    {
        error = "an object line starts with its id (0 to 12999) and kind";
        return false;
    }
    o.id                                           = (int)n;
    static const std::map<std::string, u32> kKinds = {
        {"sample", 0}, {"stream", 32}, {"list", 128}, {"weighted", 129}, {"shuffle", 130}, {"mic", 136}, {"null", 255}};
    auto k = kKinds.find(w[1]);
    // A name from the table or a bare number will do, so a kind without a name can still be
    // written.
    if (k != kKinds.end())
        o.kind = k->second;
    else if (SOUND_Number(w[1], n) && n >= 0 && n <= 255)
        o.kind = (u32)n;
    else
    {
        error = "unknown kind " + w[1];
        return false;
    }
    // Hands the comma-separated parts to EACH and stops at the first it refuses. An empty value
    // has no parts and passes, leaving the list empty; "1,,2" has an empty part, which the number
    // check refuses.
    const auto list = [](const std::string& s, auto each)
    {
        std::stringstream in(s);
        std::string       part;
        while (std::getline(in, part, ','))
            if (!each(part))
                return false;
        return true;
    };
    for (size_t i = 2; i < w.size(); ++i)
    {
        const size_t eq = w[i].find('=');
        if (eq == std::string::npos)
        {
            error = "expected KEY=VALUE, got " + w[i];
            return false;
        }
        const std::string key = w[i].substr(0, eq), value = w[i].substr(eq + 1);
        bool              ok = true;
        if (key == "source")
            o.source = value;
        else if (key == "flags")
            ok = list(value,
                      [&](const std::string& f)
                      {
                          // Names and numbers are or'ed together, so "3d,stopremove" sets both
                          // bits and a number can add bits that have no name here.
                          double x;
                          if (f == "3d")
                              o.flags |= AUDIO_FLAG_3D;
                          else if (f == "surround")
                              o.flags |= AUDIO_FLAG_SURROUND;
                          else if (f == "stopremove")
                              o.flags |= AUDIO_FLAG_STOP_REMOVE;
                          else if (SOUND_Number(f, x))
                              o.flags |= (u32)x;
                          else
                              return false;
                          return true;
                      });
        else if (key == "items" || key == "weights" || key == "tags")
            ok = list(value,
                      [&](const std::string& f)
                      {
                          double x;
                          if (!SOUND_Number(f, x))
                              return false;
                          (key == "items" ? o.items : key == "weights" ? o.weights : o.tags).push_back((int)x);
                          return true;
                      });
        else if (key == "values")
            ok = list(value,
                      [&](const std::string& f)
                      {
                          double x;
                          if (!SOUND_Number(f, x))
                              return false;
                          o.values.push_back((float)x);
                          return true;
                      });
        else if (key == "override")
            ok = list(value,
                      [&](const std::string& f)
                      {
                          // A pair such as "3:0.5" becomes override 3 with the value 0.5.
                          double       a, b;
                          const size_t c = f.find(':');
                          if (c == std::string::npos || !SOUND_Number(f.substr(0, c), a) ||
                              !SOUND_Number(f.substr(c + 1), b))
                              return false;
                          o.overrides.push_back({(u32)a, (float)b});
                          return true;
                      });
        else
        {
            // Whatever key is left must have a number. Those without a field of their own go into
            // V, so a new numeric setting needs no change here, just a Get where it is used.
            ok = SOUND_Number(value, n);
            if (key == "category")
                o.category = (u32)n;
            else if (key == "sourceid")
                o.sourceId = (int)n;
            else if (key == "mode")
                o.mode = (int)n;
            else
                o.v[key] = n;
        }
        if (!ok)
        {
            error = "bad value in " + w[i];
            return false;
        }
    }
    return true;
}

// The description of O whose data file is DATABYTES long with CHANNELS.
std::vector<u8> Description(const Object& o, int channels, u32 dataBytes)
{
    // The header is six words, 24 bytes, and SOUND_Dump hands the record that follows to the
    // loader from there. The order of the calls is the file format, so a value added or moved
    // shifts all that come after it.
    std::vector<u8> d;
    SoundPut32(d, (u32)(o.sourceId >= 0 ? o.sourceId : o.id));
    SoundPut32(d, o.kind);
    SoundPut32(d, (u32)channels);
    SoundPut32(d, dataBytes);
    SoundPut32(d, o.category);
    u32 flags = o.flags;
    // For samples and streams the 3D block and the overrides share the place after the record, and
    // 3D wins; the flag is set just when 3D is not.
    if (!o.overrides.empty() && !(flags & AUDIO_FLAG_3D))
        flags |= AUDIO_FLAG_OVERRIDES;
    SoundPut32(d, flags);
    if (o.kind == AUDIO_KIND_MIC)
    {
        // Fifteen floats whatever the line gives: missing ones are 1 for the first three and 0 for
        // the rest, and surplus ones are ignored.
        for (int i = 0; i < 15; ++i)
            PutF(d, i < (int)o.values.size() ? o.values[(size_t)i] : (i < 3 ? 1.0f : 0.0f));
        return d;
    }
    const bool list = AudioIsListKind(o.kind);
    // A null object, like other kinds without a record, ends after the header.
    if (o.kind != AUDIO_KIND_SAMPLE && o.kind != AUDIO_KIND_STREAM && !list)
        return d;
    // From here to the loop count are 13 words shared by samples, streams and lists. With what
    // follows, a stream's record comes to 60 bytes, a list's to 72 and a sample's to 76.
    SoundPut32(d, 0);
    PutF(d, (float)Get(o, "volume", 1.0));
    PutF(d, (float)Get(o, "volvar", 0.0));
    PutF(d, (float)Get(o, "pitch", 0.0));
    PutF(d, (float)Get(o, "pitchrange", 0.0));
    PutF(d, (float)Get(o, "pitchstep", 0.0));
    PutF(d, (float)Get(o, "pan", 0.0));
    PutF(d, (float)Get(o, "panvar", 0.0));
    PutF(d, (float)Get(o, "axis", 0.0));
    SoundPut32(d, 0);
    PutF(d, (float)Get(o, "p11", 0.0));
    PutF(d, (float)Get(o, "p12", 0.0));
    // Goes through s32 so that a negative count keeps its bit pattern; converting a negative
    // double straight to unsigned is undefined.
    SoundPut32(d, (u32)(s32)Get(o, "loop", 1));
    if (o.kind == AUDIO_KIND_SAMPLE)
    {
        SoundPut32(d, (u32)Get(o, "loopstart", 0));
        SoundPut32(d, (u32)Get(o, "loopend", 0));
        PutF(d, (float)Get(o, "chance", 1.0));
    }
    if (list)
    {
        // The entry count, then whether a variable descriptor comes before the entries.
        SoundPut32(d, (u32)o.items.size());
        SoundPut32(d, o.mode >= 0 ? 1u : 0u);
    }
    PutF(d, (float)Get(o, "time", 0.0));
    PutF(d, (float)Get(o, "timevar", 0.0));
    if (o.kind != AUDIO_KIND_STREAM)
        SoundPut32(d, (u32)Get(o, "poly", 0));
    if (list)
    {
        // Pad the 72-byte record, then one variable descriptor and the entries.
        if (o.mode >= 0)
        {
            // The mode in one byte and seven zeros, eight bytes in all.
            d.push_back((u8)o.mode);
            d.insert(d.end(), 7, 0);
        }
        for (size_t i = 0; i < o.items.size(); ++i)
        {
            // An entry is 4, 8 or 12 bytes: the object, a weight for the weighted and shuffle
            // kinds, a tag when there is a mode. A weighted list of two with a mode is 24 + 72 + 8
            // + 2 * 12 = 128 bytes.
            SoundPut32(d, (u32)o.items[i]);
            if (o.kind == 129 || o.kind == 130)
                SoundPut32(d, (u32)(i < o.weights.size() ? o.weights[i] : 0));
            if (o.mode >= 0)
                SoundPut32(d, (u32)(i < o.tags.size() ? o.tags[i] : 0));
        }
        return d;
    }
    if (o.flags & AUDIO_FLAG_3D)
    {
        // Positions matter: SOUND_Dump prints words 3, 4, 6 and 10 as minimum, maximum, rolloff
        // and effect. The zeros hold the places of words that cannot be set from the list.
        const float w[13] = {0,
                             0,
                             0,
                             (float)Get(o, "min", 1.0),
                             (float)Get(o, "max", 13.0),
                             (float)Get(o, "third", 0.0),
                             (float)Get(o, "rolloff", 0.0),
                             0,
                             (float)Get(o, "effect0", 0.0),
                             (float)Get(o, "effect1", 0.0),
                             (float)Get(o, "effect", 0.0),
                             (float)Get(o, "effect3", 0.0),
                             0};
        for (float f : w)
            PutF(d, f);
    }
    else if (!o.overrides.empty())
    {
        // A count, then pairs of name and value.
        SoundPut32(d, (u32)o.overrides.size());
        for (const auto& [name, value] : o.overrides)
        {
            SoundPut32(d, name);
            PutF(d, value);
        }
    }
    return d;
}

// Seven digits with leading zeros, so object 12 becomes 0000012.MDF.
std::string MdfName(int id, const char* ext)
{
    char n[32];
    std::snprintf(n, sizeof n, "%07d%s", id, ext);
    return n;
}
} // namespace

// Ids may come in any order and leave gaps. The whole list is parsed before a file is written, so
// a bad line leaves OUTDIR untouched; a later failure leaves behind the descriptions written until
// then.
bool SOUND_BuildBank(const std::string& desc, const std::string& baseDir, const std::string& outDir, std::string& error)
{
    namespace fs = std::filesystem;
    std::vector<Object> objects;
    std::istringstream  in(desc);
    std::string         line;
    int                 n = 0, count = 0;
    while (std::getline(in, line))
    {
        ++n;
        const std::vector<std::string> w = SOUND_Words(line);
        if (w.empty())
            continue;
        Object o;
        if (!ParseObject(w, o, error))
        {
            error = "line " + std::to_string(n) + ": " + error;
            return false;
        }
        for (const Object& p : objects)
            if (p.id == o.id)
            {
                error = "line " + std::to_string(n) + ": object " + std::to_string(o.id) + " given twice";
                return false;
            }
        // The tables are indexed by id, so they reach to the highest one: ids 0 and 5 make a count
        // of 6.
        count = std::max(count, o.id + 1);
        objects.push_back(o);
    }
    std::vector<TOOLS_TreeEntry> tree;
    // The mega file starts with a 16-byte header and 16 bytes an id, the type table has 6 bytes an
    // id. Zeros mark an id without a description in the mega table.
    std::vector<u8>              db, mega(16 + 16 * (size_t)count, 0), table(6 * (size_t)count, 0);
    // Marks each id as null kind first; the objects in the list overwrite theirs and the gaps
    // stay.
    for (int i = 0; i < count; ++i)
        table[6 * (size_t)i + 4] = 255;
    struct Data
    {
        int channels, rate, align;
        u32 bytes;
    };
    std::map<int, Data> made; // what each source's data file holds
    for (const Object& o : objects)
    {
        int             channels = 1, rate = 0, align = 0;
        std::vector<u8> vag;
        u32             dataBytes = 0;
        // An object without a source of its own names an earlier one's.
        if (o.source.empty() && made.count(o.sourceId))
        {
            // Entries are made as the loop reaches their objects, so a shared source must come
            // before the lines that use it. Otherwise the description says one channel and no
            // data.
            const Data& d = made[o.sourceId];
            channels      = d.channels;
            rate          = d.rate;
            align         = d.align;
            dataBytes     = d.bytes;
        }
        if (!o.source.empty())
        {
            std::vector<u8>   bytes;
            const std::string path = (fs::path(baseDir) / o.source).string();
            if (!TOOLS_ReadFile(path, bytes))
            {
                error = "cannot read " + path;
                return false;
            }
            SOUND_Wave wave;
            // A name ending in .txt is a tone list to synthesise; anything else is read as a WAV
            // file.
            const bool synth = o.source.size() > 4 && o.source.compare(o.source.size() - 4, 4, ".txt") == 0;
            if (synth ? !SOUND_Synth(std::string(bytes.begin(), bytes.end()), wave, error)
                      : !SOUND_ReadWav(bytes, wave, error))
            {
                error = o.source + ": " + error;
                return false;
            }
            channels = wave.channels;
            rate     = wave.rate;
            align    = channels == 2 ? (int)Get(o, "blockalign", 512) : 0;
            // Any loop count other than 1 sets the loop flags in the ADPCM data. The align is 0
            // for mono, which SOUND_MakeVag does not check.
            if (!SOUND_MakeVag(wave, Get(o, "loop", 1) != 1, align, vag, error))
                return false;
            // The audio goes into the tree alone, while the description below goes into the tree,
            // a file of its own and, as a rule, the mega file.
            tree.push_back({TOOLS_TreeGameName("data\\sound\\" + MdfName(o.id, ".VAG")), vag});
            dataBytes  = (u32)vag.size();
            made[o.id] = {channels, rate, align, dataBytes};
        }
        const std::vector<u8> mdf = Description(o, channels, dataBytes);
        tree.push_back({TOOLS_TreeGameName("data\\sound\\" + MdfName(o.id, ".MDF")), mdf});
        if (!TOOLS_WriteFile((fs::path(outDir) / MdfName(o.id, ".MDF")).string(), mdf.data(), mdf.size()))
        {
            error = "cannot write into " + outDir;
            return false;
        }
        // The flags take the first four bytes of the id's entry and the kind the last two, as the
        // type cache filled in SOUND_Dump expects.
        std::memcpy(&table[6 * (size_t)o.id], &o.flags, 4);
        const u16 kind = (u16)o.kind;
        std::memcpy(&table[6 * (size_t)o.id + 4], &kind, 2);
        // With mega=0 the table record stays zero and the description is left out of the mega
        // file.
        if (Get(o, "mega", 1) != 0)
        {
            // This pointer is good just until the insert below, which may move the buffer, so the
            // record is filled in first.
            u8*       r      = &mega[16 + 16 * (size_t)o.id];
            // Offset, size, rate and align. The offset is the file's length before the append:
            // with two ids the first description lands at 16 + 2 * 16 = 48. An object without a
            // source file or a shared one has rate and align 0.
            const u32 rec[4] = {(u32)mega.size(), (u32)mdf.size(), (u32)rate, (u32)align};
            for (int i = 0; i < 4; ++i)
                for (int b = 0; b < 4; ++b)
                    r[4 * i + b] = (u8)(rec[i] >> (8 * b));
            mega.insert(mega.end(), mdf.begin(), mdf.end());
        }
    }
    // Four words of header, then the type table, which SOUND_Dump therefore finds at 16.
    SoundPut32(db, AUDIO_DB_VERSION);
    SoundPut32(db, (u32)count);
    PutF(db, 0.33f);
    SoundPut32(db, 0);
    db.insert(db.end(), table.begin(), table.end());
    // Fills exactly the 16 bytes left free at the start: twelve characters and four zeros.
    std::memcpy(mega.data(), "MDF.BIN mega\0\0\0\0", 16);
    std::vector<u8> tre;
    if (!TOOLS_BuildTree(tree, tre, error))
        return false;
    const std::pair<const char*, const std::vector<u8>*> files[] = {
        {"sound.ad6", &db}, {"MDF.BIN", &mega}, {"sound0.tre", &tre}};
    for (const auto& [name, bytes] : files)
        if (!TOOLS_WriteFile((fs::path(outDir) / name).string(), bytes->data(), bytes->size()))
        {
            error = std::string("cannot write ") + name;
            return false;
        }
    return true;
}

// ---- dump ----------------------------------------------------------------------------------

namespace
{
void Add(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Add(std::string& out, const char* format, ...)
{
    // Output is cut at 255 characters a call, so long text must be added in several.
    char    line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
}
} // namespace

// Picks the format by content first: the version word of a database, then VAGp at 0 or 8. The mega
// file is known by its name alone, and whatever remains is taken for a single description.
bool SOUND_Dump(const std::string& name, const std::vector<u8>& b, std::string& out, std::string& error)
{
    if (b.size() >= 4 && Get32(b.data()) == AUDIO_DB_VERSION)
    {
        u32 version = 0;
        s32 count = 0, word12 = 0;
        if (AudioDriver::CheckDatabase(b.data(), (s32)b.size(), &version, &count, &word12) != 0)
        {
            error = "bad sound database";
            return false;
        }
        Add(out, "database version 0x%08X, %d objects, word 12 = %d\n", version, count, word12);
        AudioDriver d;
        // Fills the driver's fields by hand, so that its own lookups read the table without the
        // driver being started.
        d.m_ObjectCount = count;
        d.m_pTypeCache  = new u8[6 * (size_t)count + 1];
        std::memcpy(d.m_pTypeCache, b.data() + 16, 6 * (size_t)count);
        for (int id = 0; id < count; ++id)
            if (d.GetTypeFromCache(id) != AUDIO_KIND_NULL)
                Add(out, "  %07d kind %u flags 0x%02X\n", id, d.GetTypeFromCache(id), d.GetFlagsFromCache(id));
        return true;
    }
    if (b.size() >= 4 &&
        (!std::memcmp(b.data(), "VAGp", 4) || (b.size() >= 12 && !std::memcmp(b.data() + 8, "VAGp", 4))))
    {
        // The outer test has already found VAGp at 0 or at 8, so not at 0 means stereo.
        const bool   stereo = std::memcmp(b.data(), "VAGp", 4) != 0;
        const size_t header = stereo ? (size_t)AUDIO_STEREO_DATA_START : (size_t)AUDIO_VAG_HEADER_BYTES;
        if (b.size() < header)
        {
            error = "VAG file shorter than its header";
            return false;
        }
        ItemObject item;
        item.m_ChannelWord = stereo ? 2 : 1;
        // Sixty zero bytes are as long as the stream record that Description writes, so the
        // parameters start out blank and PS2_GetStreamHeader fills in rate and align.
        item.m_pParms      = new SL_StreamParms(std::vector<u8>(60, 0).data(), nullptr);
        AudioInstance instance(-1, nullptr, 0);
        instance.m_pItem = &item;
        // The header reader is told 128 bytes, so a shorter file is filled up with zeros to that
        // length.
        std::vector<u8> bytes(b.begin(), b.begin() + (long)std::min<size_t>(b.size(), 128));
        bytes.resize(128, 0);
        PS2_GetStreamHeader(&instance, bytes.data(), 128);
        // The item is a local merely lent to the instance, so it is detached before the instance
        // ends.
        instance.m_pItem = nullptr;
        Add(out, "VAG %s, %u Hz, block align %u, %zu bytes of data\n", stereo ? "stereo stream" : "mono",
            item.m_pParms->Frequency(), item.m_pParms->BlockAlign(), b.size() - header);
        return true;
    }
    const bool megaName = name.size() >= 7 && name.compare(name.size() - 7, 7, "MDF.BIN") == 0;
    if (megaName)
    {
        // An empty file has no buffer to copy from, and a short one no table.
        if (b.size() < AUDIO_MEGA_HEADER)
        {
            error = "mega file shorter than its header";
            return false;
        }
        AudioDriver d;
        // Sets up the driver as if it had loaded the mega file, so that the lookups below are the
        // game's own.
        d.m_MegaLoaded  = 1;
        d.m_MegaLength  = (s32)b.size();
        d.m_pMegaBuffer = new u8[b.size() + 1];
        std::memcpy(d.m_pMegaBuffer, b.data(), b.size());
        // The table ends where the first description's data begin.
        size_t tableEnd = b.size();
        for (int id = 0; 16 + 16 * (size_t)id + 16 <= tableEnd; ++id)
        {
            const u32 offset = Get32(&b[16 + 16 * (size_t)id]);
            // Offset 0 belongs to an id without a description and must not end the table. With two
            // ids the first offset is 48, so id 1, whose record ends at 48, is still read and id 2
            // is not.
            if (offset >= 16 && offset < tableEnd)
                tableEnd = offset;
            const u32 size = d.Get_MegaMDF_DataChunkSize_By_ObjectID(id);
            if (size)
                Add(out, "  %07d %u bytes, %u Hz, block align %u\n", id, size, d.Get_Frequency_From_MegaMDF(id),
                    d.Get_BlockAlign_From_MegaMDF(id));
        }
        return true;
    }
    ItemObject item;
    if (!item.LoadItemInfo(b.data(), (int)b.size(), 0))
    {
        error = "description shorter than its header";
        return false;
    }
    Add(out, "source %d, kind %u, %d channel(s), data %d bytes, category %u, flags 0x%02X\n", item.m_SourceId,
        item.m_Kind, item.Channels(), item.m_DataSize, item.m_Category, item.m_Flags);
    // A description cut inside its record is not a null object.
    const int need = AudioRecordSize(item.m_Kind, item.m_Flags);
    if (need >= 0 && (long)b.size() - 24 < need)
    {
        error = "description cut: " + std::to_string(b.size()) + " of its " + std::to_string(24 + need) + " bytes";
        return false;
    }
    // A negative result means there is no record to print. That is no failure of the dump, as the
    // header line is already out.
    if (item.LoadDigitalParms(b.data() + 24, (int)b.size() - 24) < 0)
    {
        if (item.m_Kind == AUDIO_KIND_NULL)
            Add(out, "null object\n");
        return true;
    }
    if (const SL_Parms* p = item.m_pParms)
    {
        Add(out, "volume %g, pitch %g cents, pan %g, loop count %d\n", p->Volume(), p->Pitch(), p->Pan(),
            p->LoopCount());
        if (p->m_p3D)
            Add(out, "3D: minimum %g, maximum %g, rolloff %g, effect %g\n", p->m_p3D->Word(3), p->m_p3D->Word(4),
                p->m_p3D->Word(6), p->m_p3D->Word(10));
        if (AudioIsListKind(item.m_Kind))
        {
            Add(out, "list of %u entries, %u variable(s)\n", p->NumItems(), p->NumVars());
            // Every entry, whatever load value it asks for.
            item.LoadList_Or_Mic_MDFData(b.data(), (int)b.size());
            const int kept = item.LoadListEntries(0, true);
            for (int n = 0; n < kept; ++n)
            {
                // Loaded entries are 12 bytes each, unlike those in the file, which vary: the
                // object in four, the weight in two, then the single bytes printed here.
                const u8* r = item.m_pListEntries + 12 * (size_t)n;
                Add(out, "  entry %d: object %07u, weight %u, values %u %u %u, mode %u\n", n, Get32(r),
                    (unsigned)r[4] | (unsigned)r[5] << 8, r[6], r[7], r[8], r[9]);
            }
        }
    }
    if (const SL_ParmsMic* m = item.m_pMicParms)
    {
        Add(out, "listener record:");
        for (float w : m->m_Words)
            Add(out, " %g", w);
        Add(out, "\n");
    }
    float v = 0;
    // Asks for the names 0 to 15 in turn, so overrides with higher names are not printed.
    for (u32 k = 0; k < 16; ++k)
        if (item.Override(k, v))
            Add(out, "override %u = %g\n", k, v);
    return true;
}
