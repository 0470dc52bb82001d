#include "host/picture.h"

#include "host/allocator.h"
#include "host/frame.h"
#include "host/gs.h"
#include "host/host.h"
#include "host/outfiles.h"
#include "host/timer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
using Clock = std::chrono::steady_clock;

host::vector<host::string> s_SummaryLines;
Clock::time_point          s_Start      = Clock::now();
int                        s_StartFrame = 0;
int                        s_Warnings   = 0;
} // namespace

namespace
{
// Frame dumps favour speed over size: each row is filtered by its left
// neighbour, then one deflate block with the fixed codes, its matches from a
// greedy single-probe search. Flat and repeating areas still shrink a lot.

struct Codes
{
    uint16_t lit[288];
    uint8_t  litBits[288];
    uint8_t  lenIndex[259]; // match length -> length code - 257
    uint8_t  distIndex[512];
    uint16_t dist[30];

    static constexpr uint16_t kLenBase[29]   = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr uint8_t  kLenExtra[29]  = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static constexpr uint16_t kDistBase[30]  = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                                33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                                1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static constexpr uint8_t  kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

    static uint16_t Reverse(uint32_t code, unsigned bits)
    {
        uint32_t r = 0;
        for (unsigned i = 0; i < bits; ++i)
            r |= ((code >> i) & 1) << (bits - 1 - i);
        return static_cast<uint16_t>(r);
    }

    Codes()
    {
        for (unsigned s = 0; s < 288; ++s)
        {
            const unsigned bits = s < 144 ? 8 : (s < 256 ? 9 : (s < 280 ? 7 : 8));
            const unsigned code = s < 144 ? 0x30 + s : (s < 256 ? 0x190 + s - 144 : (s < 280 ? s - 256 : 0xC0 + s - 280));
            lit[s]              = Reverse(code, bits);
            litBits[s]          = static_cast<uint8_t>(bits);
        }
        for (unsigned i = 0; i < 29; ++i)
            for (unsigned l = kLenBase[i]; l < kLenBase[i] + (1u << kLenExtra[i]) && l <= 258; ++l)
                lenIndex[l] = static_cast<uint8_t>(i);
        for (unsigned i = 0; i < 30; ++i)
        {
            dist[i] = Reverse(i, 5);
            for (unsigned d = kDistBase[i]; d < kDistBase[i] + (1u << kDistExtra[i]); ++d)
                distIndex[d - 1 < 256 ? d - 1 : 256 + ((d - 1) >> 7)] = static_cast<uint8_t>(i);
        }
    }
};

struct Bits
{
    uint8_t* p;
    uint64_t acc = 0;
    unsigned n   = 0;

    void Put(uint32_t bits, unsigned count)
    {
        acc |= static_cast<uint64_t>(bits) << n;
        n += count;
        if (n >= 32)
        {
            const uint32_t w = static_cast<uint32_t>(acc);
            std::memcpy(p, &w, 4);
            p += 4;
            acc >>= 32;
            n -= 32;
        }
    }
    void Finish()
    {
        for (; n > 0; n = n > 8 ? n - 8 : 0, acc >>= 8)
            *p++ = static_cast<uint8_t>(acc);
    }
};

inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Raw deflate of data[0, size) into out (room for size * 9 / 8 + 16 bytes).
size_t Deflate(const uint8_t* data, size_t size, uint8_t* out)
{
    static const Codes c;
    constexpr unsigned kHashBits = 15;
    static uint32_t    head[1u << kHashBits]; // position + 1; 0: none
    std::memset(head, 0, sizeof head);
    Bits b{out};
    b.Put(1, 1); // last block
    b.Put(1, 2); // fixed codes
    size_t i = 0;
    while (i < size)
    {
        if (i + 4 <= size)
        {
            const uint32_t key  = Load32(data + i);
            const uint32_t h    = (key * 2654435761u) >> (32 - kHashBits);
            const size_t   cand = head[h];
            head[h]             = static_cast<uint32_t>(i + 1);
            if (cand && i + 1 - cand <= 32768 && Load32(data + cand - 1) == key)
            {
                const uint8_t* m   = data + cand - 1;
                const size_t   max = std::min<size_t>(258, size - i);
                size_t         len = 4;
                while (len < max && m[len] == data[i + len])
                    ++len;
                const unsigned dist = static_cast<unsigned>(i + 1 - cand);
                const unsigned li   = c.lenIndex[len];
                b.Put(c.lit[257 + li], c.litBits[257 + li]);
                b.Put(static_cast<uint32_t>(len - Codes::kLenBase[li]), Codes::kLenExtra[li]);
                const unsigned di = c.distIndex[dist - 1 < 256 ? dist - 1 : 256 + ((dist - 1) >> 7)];
                b.Put(c.dist[di], 5);
                b.Put(dist - Codes::kDistBase[di], Codes::kDistExtra[di]);
                i += len;
                continue;
            }
        }
        b.Put(c.lit[data[i]], c.litBits[data[i]]);
        ++i;
    }
    b.Put(c.lit[256], c.litBits[256]);
    b.Finish();
    return static_cast<size_t>(b.p - out);
}

uint32_t Crc32(const uint8_t* p, size_t n, uint32_t crc = 0)
{
    static uint32_t table[256];
    if (!table[1])
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t v = i;
            for (int k = 0; k < 8; ++k)
                v = (v & 1) ? 0xEDB88320u ^ (v >> 1) : v >> 1;
            table[i] = v;
        }
    crc = ~crc;
    for (size_t i = 0; i < n; ++i)
        crc = table[(crc ^ p[i]) & 255] ^ (crc >> 8);
    return ~crc;
}

uint32_t Adler32(const uint8_t* p, size_t n)
{
    uint32_t a = 1, b = 0;
    while (n)
    {
        const size_t k = std::min<size_t>(n, 5552);
        for (size_t i = 0; i < k; ++i)
        {
            a += p[i];
            b += a;
        }
        a %= 65521;
        b %= 65521;
        p += k;
        n -= k;
    }
    return (b << 16) | a;
}

void PutBE(host::vector<uint8_t>& v, uint32_t x)
{
    const uint8_t b[4] = {static_cast<uint8_t>(x >> 24), static_cast<uint8_t>(x >> 16), static_cast<uint8_t>(x >> 8),
                          static_cast<uint8_t>(x)};
    v.insert(v.end(), b, b + 4);
}

// Appends a chunk whose data is already at the end of v, after its length
// and type.
void EndChunk(host::vector<uint8_t>& v, size_t start)
{
    const uint32_t len = static_cast<uint32_t>(v.size() - start - 8);
    for (int k = 0; k < 4; ++k)
        v[start + k] = static_cast<uint8_t>(len >> (24 - 8 * k));
    PutBE(v, Crc32(v.data() + start + 4, len + 4));
}

size_t BeginChunk(host::vector<uint8_t>& v, const char* type)
{
    const size_t start = v.size();
    v.insert(v.end(), 4, 0);
    v.insert(v.end(), type, type + 4);
    return start;
}
} // namespace

bool HOST_EncodePng(const unsigned char* rgb, int width, int height, host::vector<unsigned char>& png)
{
    png.clear();
    if (width <= 0 || height <= 0 || width > (1 << 14) || height > (1 << 14))
        return false;
    const size_t          stride = static_cast<size_t>(width) * 3, rawSize = (stride + 1) * static_cast<size_t>(height);
    host::vector<uint8_t> raw(rawSize);
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* src = rgb + stride * static_cast<size_t>(y);
        uint8_t*       dst = raw.data() + (stride + 1) * static_cast<size_t>(y);
        dst[0]             = 1; // Sub
        std::memcpy(dst + 1, src, 3);
        for (size_t i = 3; i < stride; ++i)
            dst[1 + i] = static_cast<uint8_t>(src[i] - src[i - 3]);
    }
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.reserve(rawSize * 9 / 8 + 128);
    png.insert(png.end(), kSignature, kSignature + 8);
    size_t c = BeginChunk(png, "IHDR");
    PutBE(png, static_cast<uint32_t>(width));
    PutBE(png, static_cast<uint32_t>(height));
    const uint8_t ihdr[5] = {8, 2, 0, 0, 0}; // 8-bit RGB
    png.insert(png.end(), ihdr, ihdr + 5);
    EndChunk(png, c);
    c = BeginChunk(png, "IDAT");
    png.push_back(0x78); // zlib: deflate, 32 KiB window
    png.push_back(0x01);
    const size_t at = png.size();
    png.resize(at + rawSize * 9 / 8 + 16);
    png.resize(at + Deflate(raw.data(), rawSize, png.data() + at));
    PutBE(png, Adler32(raw.data(), rawSize));
    EndChunk(png, c);
    EndChunk(png, BeginChunk(png, "IEND"));
    return true;
}

bool HOST_WritePng(std::string_view path, const unsigned char* rgb, int width, int height)
{
    host::vector<unsigned char> png;
    if (!HOST_EncodePng(rgb, width, height, png))
        return false;
    FILE* f = std::fopen(host::string(path).c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    if (std::fclose(f) != 0 || !ok)
        return false;
    HOST_NoteFileWritten(path);
    return true;
}

bool HOST_WriteShownPicture(std::string_view path)
{
    HOST_GsComposePicture();
    if (!HOST_WritePng(path, HOST_GsPicture(), GS_PICTURE_WIDTH, GS_PICTURE_HEIGHT))
    {
        std::fprintf(stderr, "corvane: cannot write %.*s\n", (int)path.size(), path.data());
        return false;
    }
    return true;
}

void HOST_FrameShown()
{
    HOST_FrameAdvance();
    HOST_TimerAdvanceFrame();
    const HostConfig& cfg = HOST_Config();
    const int         n   = HOST_FrameNumber();
    if (cfg.shotEvery > 0 && n % cfg.shotEvery == 0)
    {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05d.png", n);
        HOST_WriteShownPicture(cfg.outDir + "/" + name);
    }
}

void HOST_RunStart()
{
    s_Start      = Clock::now();
    s_StartFrame = HOST_FrameNumber();
}

void HOST_SetRunWarnings(int count) { s_Warnings = count; }

void HOST_PrintRunSummary()
{
    const double secs   = std::chrono::duration<double>(Clock::now() - s_Start).count();
    const int    frames = HOST_FrameNumber() - s_StartFrame;
    std::printf("run: %d frames in %.2f s (%.1f frames per second), %d files written, %d warning%s\n", frames, secs,
                secs > 0 ? frames / secs : 0.0, HOST_FilesWritten(), s_Warnings, s_Warnings == 1 ? "" : "s");
    for (const host::string& line : s_SummaryLines)
        std::printf("%s\n", line.c_str());
}

void HOST_NoteRunSummary(std::string_view line) { s_SummaryLines.emplace_back(line); }

void HOST_PictureReset()
{
    HOST_ForgetFilesWritten();
    s_Warnings = 0;
    s_SummaryLines.clear();
    HOST_RunStart();
}
