// VIF1: decodes VIF codes into VU1 memory, VIF registers, microprogram
// starts and the GIF's path 2.
#include "host/machine/dma_paths.h"
#include "host/vif.h"
#include "host/vu.h"

#include <cstdio>
#include <cstring>
#include <emmintrin.h>

namespace
{
enum
{
    CMD_NOP      = 0x00,
    CMD_STCYCL   = 0x01,
    CMD_OFFSET   = 0x02,
    CMD_BASE     = 0x03,
    CMD_ITOP     = 0x04,
    CMD_STMOD    = 0x05,
    CMD_MSKPATH3 = 0x06,
    CMD_MARK     = 0x07,
    CMD_FLUSHE   = 0x10,
    CMD_FLUSH    = 0x11,
    CMD_FLUSHA   = 0x13,
    CMD_MSCAL    = 0x14,
    CMD_MSCALF   = 0x15,
    CMD_MSCNT    = 0x17,
    CMD_STMASK   = 0x20,
    CMD_STROW    = 0x30,
    CMD_STCOL    = 0x31,
    CMD_MPG      = 0x4A,
    CMD_DIRECT   = 0x50,
    CMD_DIRECTHL = 0x51,
};

enum Phase
{
    IDLE,    // waiting for a code
    PAYLOAD, // collecting a code's data words
    DIRECT,  // passing quadwords to the GIF
};

HostVif1State             s_V;
host::vector<HostMpgLoad> s_Mpgs;
Phase                     s_Phase = IDLE;
u32                       s_Code  = 0;
u32                       s_Need  = 0; // words still to collect
u32                       s_Align = 1; // data starts at a multiple of this many words (1, 2 or 4)
host::vector<u32>         s_Payload;
u32                       s_DirectLeft = 0; // quadwords
u32                       s_QBuf[4];
u32                       s_QFill = 0;

inline u32 Cmd(u32 code) { return (code >> 24) & 0x7F; }
inline u32 Num(u32 code) { return (code >> 16) & 0xFF; }
inline u32 Imm(u32 code) { return code & 0xFFFF; }

void Stall(u32 code)
{
    std::fprintf(stderr, "VIF1: unknown code 0x%08X; VIF stalled\n", code);
    s_V.stalled = true;
    s_Phase     = IDLE;
}

// Bits per element of an UNPACK format, 0 for the invalid ones.
u32 ElementBits(u32 cmd)
{
    u32 vn = (cmd >> 2) & 3, vl = cmd & 3;
    if (vl == 3)
        return vn == 3 ? 16 : 0;
    return (32u >> vl) * (vn + 1);
}

struct Cycle
{
    u32 cl, wl;
};

Cycle UnpackCycle()
{
    Cycle c{s_V.cl, s_V.wl};
    if (c.wl == 0) // not a valid setting; write contiguously
        c.cl = c.wl = 1;
    return c;
}

// Elements an UNPACK of NUM writes takes from its data.
u32 ElementsRead(u32 num)
{
    Cycle c = UnpackCycle();
    if (c.wl <= c.cl)
        return num;
    u32 tail = num % c.wl;
    return (num / c.wl) * c.cl + (tail < c.cl ? tail : c.cl);
}

u32 UnpackWords(u32 code)
{
    u32 num = Num(code) ? Num(code) : 256;
    return (ElementsRead(num) * ElementBits(Cmd(code)) + 31) / 32;
}

// Reads element E of the payload into V (x, y, z, w); absent fields are 0.
__attribute__((always_inline)) inline void ReadElement(u32 cmd, bool usn, const u8* data, u32 e, u32 v[4])
{
    u32 vn = (cmd >> 2) & 3, vl = cmd & 3;
    v[0] = v[1] = v[2] = v[3] = 0;
    if (vl == 3)
    {
        u16 c;
        std::memcpy(&c, data + e * 2, 2);
        v[0] = (c & 0x1F) << 3;
        v[1] = ((c >> 5) & 0x1F) << 3;
        v[2] = ((c >> 10) & 0x1F) << 3;
        v[3] = ((c >> 15) & 1) << 7;
        return;
    }
    u32       comps = vn + 1;
    u32       bytes = 4u >> vl;
    const u8* p     = data + e * comps * bytes;
    for (u32 k = 0; k < comps; ++k, p += bytes)
    {
        u32 x;
        if (bytes == 4)
            std::memcpy(&x, p, 4);
        else if (bytes == 2)
        {
            u16 h;
            std::memcpy(&h, p, 2);
            x = usn ? h : (u32)(s32)(s16)h;
        }
        else
            x = usn ? *p : (u32)(s32)(s8)*p;
        v[k] = x;
    }
    if (comps == 1)
        v[1] = v[2] = v[3] = v[0];
}

// Element E of the payload in vector lanes, as ReadElement reads it: the
// fields are loaded and widened in registers, never through memory, and no
// byte past the element is read.
template <u32 kCmd> __attribute__((always_inline)) inline __m128i ReadLanes(bool usn, const u8* data, u32 e)
{
    constexpr u32 vn = (kCmd >> 2) & 3, vl = kCmd & 3;
    if constexpr (vl == 3)
    {
        u16 c;
        std::memcpy(&c, data + e * 2, 2);
        return _mm_setr_epi32((c & 0x1F) << 3, ((c >> 5) & 0x1F) << 3, ((c >> 10) & 0x1F) << 3, ((c >> 15) & 1) << 7);
    }
    else
    {
        constexpr u32 comps = vn + 1, bytes = 4u >> vl;
        const u8*     p = data + e * comps * bytes;
        // N bytes little-endian, put together in a register: three bytes
        // copied into a word on the stack would stall the load that reads it.
        auto load = [](const u8* at, u32 n) -> u32
        {
            if (n == 1)
                return *at;
            u16 lo;
            std::memcpy(&lo, at, 2);
            if (n == 2)
                return lo;
            if (n == 3)
                return lo | (u32)at[2] << 16;
            u32 x;
            std::memcpy(&x, at, 4);
            return x;
        };
        if constexpr (comps == 1)
        {
            u32 x = load(p, bytes);
            if constexpr (bytes == 2)
                x = usn ? x : (u32)(s32)(s16)x;
            else if constexpr (bytes == 1)
                x = usn ? x : (u32)(s32)(s8)x;
            return _mm_set1_epi32((int)x);
        }
        else if constexpr (bytes == 4)
        {
            if constexpr (comps == 4)
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i xy = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            if constexpr (comps == 2)
                return xy;
            return _mm_unpacklo_epi64(xy, _mm_cvtsi32_si128((int)load(p + 8, 4)));
        }
        else
        {
            // The fields side by side in the low bytes, the lanes above them 0.
            __m128i raw;
            if constexpr (bytes == 2 && comps == 4)
                raw = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            else if constexpr (bytes == 2 && comps == 3)
                raw = _mm_insert_epi16(_mm_cvtsi32_si128((int)load(p, 4)), (int)load(p + 4, 2), 2);
            else
                raw = _mm_cvtsi32_si128((int)load(p, comps * bytes));
            const __m128i zero = _mm_setzero_si128();
            if constexpr (bytes == 2)
                return usn ? _mm_unpacklo_epi16(raw, zero) : _mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16);
            else
            {
                if (usn)
                    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(raw, zero), zero);
                const __m128i b = _mm_unpacklo_epi8(raw, raw);
                return _mm_srai_epi32(_mm_unpacklo_epi16(b, b), 24);
            }
        }
    }
}

// Where the writes of one UNPACK go: CL rows a block, the first WL written,
// counted as they go rather than divided out per element.
struct Rows
{
    u32  block, cycle;
    u32  cl, wl;
    u32  Dest() const { return block + cycle; }
    void Next()
    {
        if (++cycle == wl)
        {
            cycle = 0;
            block += cl;
        }
    }
};

// An unmasked UNPACK that writes no filling cycles and leaves the row
// register out (mode 0): the elements as they are, the format fixed so that
// reading one folds to a few loads.
template <u32 kCmd> void UnpackPlain(u32* mem, u32 addr, u32 num, Cycle c, bool usn, const u8* data)
{
    if (c.cl == c.wl) // written one after another, the usual case
    {
        for (u32 i = 0; i < num; ++i)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(mem + ((addr + i) & 0x3FF) * 4), ReadLanes<kCmd>(usn, data, i));
        return;
    }
    if (c.wl == 1) // one write a block
    {
        for (u32 i = 0, at = addr; i < num; ++i, at += c.cl)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(mem + (at & 0x3FF) * 4), ReadLanes<kCmd>(usn, data, i));
        return;
    }
    Rows r{addr, 0, c.cl, c.wl};
    for (u32 i = 0; i < num; ++i, r.Next())
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mem + (r.Dest() & 0x3FF) * 4), ReadLanes<kCmd>(usn, data, i));
}

// The same with write masks, or with the row register added (mode 1): per
// write cycle row the lanes taken from the data, those kept, and the row or
// column values of the rest.
struct MaskLanes
{
    alignas(16) u32 take[4][4], keep[4][4], fill[4][4];
    u32  masks, row[4], col[4]; // what they were made from
    bool made = false;
};
MaskLanes s_MaskLanes;

// Kept from one UNPACK to the next while the mask and the row and column
// registers stay the same, as they mostly do.
const MaskLanes& LanesFor(u32 masks)
{
    MaskLanes& l = s_MaskLanes;
    if (l.made && l.masks == masks && !std::memcmp(l.row, s_V.row, 16) && !std::memcmp(l.col, s_V.col, 16))
        return l;
    for (u32 r = 0; r < 4; ++r)
        for (u32 f = 0; f < 4; ++f)
        {
            const u32 m  = (masks >> ((r * 4 + f) * 2)) & 3;
            l.take[r][f] = m == 0 ? ~0u : 0;
            l.keep[r][f] = m == 3 ? ~0u : 0;
            l.fill[r][f] = m == 1 ? s_V.row[f] : m == 2 ? s_V.col[r] : 0;
        }
    l.masks = masks;
    std::memcpy(l.row, s_V.row, 16);
    std::memcpy(l.col, s_V.col, 16);
    l.made = true;
    return l;
}

template <u32 kCmd> void UnpackMasked(u32* mem, u32 addr, u32 num, Cycle c, bool usn, const u8* data, u32 masks)
{
    const MaskLanes& lanes = LanesFor(masks);
    const auto&      take  = lanes.take;
    const auto&      keep  = lanes.keep;
    const auto&      fill  = lanes.fill;
    const __m128i    add =
        s_V.mode == 1 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(s_V.row)) : _mm_setzero_si128();
    if (c.wl == 1) // one write a block: the first row's lanes throughout
    {
        const __m128i t = _mm_load_si128(reinterpret_cast<const __m128i*>(take[0]));
        const __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(keep[0]));
        const __m128i f = _mm_load_si128(reinterpret_cast<const __m128i*>(fill[0]));
        for (u32 i = 0, at = addr; i < num; ++i, at += c.cl)
        {
            __m128i* const q = reinterpret_cast<__m128i*>(mem + (at & 0x3FF) * 4);
            const __m128i  d = _mm_add_epi32(ReadLanes<kCmd>(usn, data, i), add);
            _mm_storeu_si128(q,
                             _mm_or_si128(_mm_or_si128(_mm_and_si128(d, t), _mm_and_si128(_mm_loadu_si128(q), k)), f));
        }
        return;
    }
    Rows rows{addr, 0, c.cl, c.wl};
    for (u32 i = 0; i < num; ++i, rows.Next())
    {
        const u32      r = rows.cycle < 3 ? rows.cycle : 3;
        __m128i* const q = reinterpret_cast<__m128i*>(mem + (rows.Dest() & 0x3FF) * 4);
        const __m128i  d = _mm_add_epi32(ReadLanes<kCmd>(usn, data, i), add);
        _mm_storeu_si128(
            q, _mm_or_si128(_mm_or_si128(_mm_and_si128(d, _mm_load_si128(reinterpret_cast<const __m128i*>(take[r]))),
                                         _mm_and_si128(_mm_loadu_si128(q),
                                                       _mm_load_si128(reinterpret_cast<const __m128i*>(keep[r])))),
                            _mm_load_si128(reinterpret_cast<const __m128i*>(fill[r]))));
    }
}

// Tests: true takes the general loop for every UNPACK.
bool s_PlainUnpacks = false;

void UnpackGeneral(const u8* data, u32* mem, u32 cmd, u32 num, bool masked, bool usn, u32 addr, Cycle c);

void Unpack(u32 code, const u8* data)
{
    u32   cmd    = Cmd(code);
    u32   num    = Num(code) ? Num(code) : 256;
    bool  masked = (cmd & 0x10) != 0;
    bool  usn    = (code & 0x4000) != 0;
    u32   addr   = Imm(code) & 0x3FF;
    Cycle c      = UnpackCycle();
    if (code & 0x8000)
        addr += s_V.tops;
    u32* mem = reinterpret_cast<u32*>(HOST_Vu1().data);
    if (s_V.mode <= 1 && c.wl <= c.cl && !s_PlainUnpacks)
    {
        const bool plain = !masked && s_V.mode == 0;
        const u32  masks = masked ? s_V.mask : 0;
        switch (cmd & 0xF)
        {
#define UNPACK_PLAIN(k)                                                                                                \
    case k:                                                                                                            \
        return plain ? UnpackPlain<k>(mem, addr, num, c, usn, data)                                                    \
                     : UnpackMasked<k>(mem, addr, num, c, usn, data, masks);
            UNPACK_PLAIN(0x0)
            UNPACK_PLAIN(0x1)
            UNPACK_PLAIN(0x2)
            UNPACK_PLAIN(0x4)
            UNPACK_PLAIN(0x5)
            UNPACK_PLAIN(0x6)
            UNPACK_PLAIN(0x8)
            UNPACK_PLAIN(0x9)
            UNPACK_PLAIN(0xA)
            UNPACK_PLAIN(0xC)
            UNPACK_PLAIN(0xD)
            UNPACK_PLAIN(0xE)
            UNPACK_PLAIN(0xF)
#undef UNPACK_PLAIN
        default:
            break;
        }
    }
    UnpackGeneral(data, mem, cmd, num, masked, usn, addr, c);
}

// Every UNPACK as the hardware's rules say it, element by element: the
// rest, and what tests compare the others against. Kept out of Unpack, so
// that the usual ones do not pay for its registers.
__attribute__((noinline)) void UnpackGeneral(const u8* data, u32* mem, u32 cmd, u32 num, bool masked, bool usn,
                                             u32 addr, Cycle c)
{
    u32 read = 0;
    for (u32 i = 0; i < num; ++i)
    {
        u32  cycle = i % c.wl;
        u32  dest;
        bool fromData;
        if (c.wl <= c.cl)
        {
            dest     = addr + (i / c.wl) * c.cl + cycle;
            fromData = true;
        }
        else
        {
            dest     = addr + i;
            fromData = cycle < c.cl;
        }
        u32 v[4] = {0, 0, 0, 0};
        if (fromData)
            ReadElement(cmd, usn, data, read++, v);
        u32  row = cycle < 3 ? cycle : 3;
        u32* q   = mem + (dest & 0x3FF) * 4;
        for (u32 f = 0; f < 4; ++f)
        {
            u32 m = masked ? (s_V.mask >> ((row * 4 + f) * 2)) & 3 : 0;
            if (!fromData && m == 0) // a filling cycle has no data: the row register stands in
                m = 1;
            switch (m)
            {
            case 0:
                if (s_V.mode == 1)
                    q[f] = v[f] + s_V.row[f];
                else if (s_V.mode == 2)
                    q[f] = s_V.row[f] = s_V.row[f] + v[f];
                else
                    q[f] = v[f];
                break;
            case 1:
                q[f] = s_V.row[f];
                break;
            case 2:
                q[f] = s_V.col[row];
                break;
            default: // write-protected
                break;
            }
        }
    }
}

void StartProgram(u32 address, bool resume)
{
    s_V.top  = s_V.tops;
    s_V.itop = s_V.itops;
    s_V.dbf ^= 1;
    s_V.tops = s_V.base + (s_V.dbf ? s_V.ofst : 0);
    VU1_Start(address, resume, s_V.top, s_V.itop);
}

// Codes without data.
void Immediate(u32 code)
{
    u32 imm = Imm(code);
    switch (Cmd(code))
    {
    case CMD_NOP:
    case CMD_FLUSHE:
    case CMD_FLUSH:
    case CMD_FLUSHA:
        // Everything before has finished already: sends are synchronous.
        break;
    case CMD_STCYCL:
        s_V.cl = imm & 0xFF;
        s_V.wl = imm >> 8;
        break;
    case CMD_OFFSET:
        s_V.ofst = imm & 0x3FF;
        s_V.dbf  = 0;
        s_V.tops = s_V.base;
        break;
    case CMD_BASE:
        s_V.base = imm & 0x3FF;
        break;
    case CMD_ITOP:
        s_V.itops = imm & 0x3FF;
        break;
    case CMD_STMOD:
        s_V.mode = imm & 3;
        break;
    case CMD_MSKPATH3:
        s_V.path3Masked = (imm & 0x8000) != 0;
        if (!s_V.path3Masked)
            DMA_ResumePath3();
        break;
    case CMD_MARK:
        s_V.mark = imm;
        break;
    case CMD_MSCAL:
    case CMD_MSCALF:
        StartProgram(imm, false);
        break;
    case CMD_MSCNT:
        StartProgram(0, true);
        break;
    }
}

void Execute(u32 code, const u32* w)
{
    switch (Cmd(code))
    {
    case CMD_STMASK:
        s_V.mask = w[0];
        break;
    case CMD_STROW:
        std::memcpy(s_V.row, w, 16);
        break;
    case CMD_STCOL:
        std::memcpy(s_V.col, w, 16);
        break;
    case CMD_MPG:
    {
        u32 count = Num(code) ? Num(code) : 256;
        u32 at    = Imm(code);
        u8* micro = HOST_Vu1().micro;
        for (u32 i = 0; i < count; ++i)
            std::memcpy(micro + ((at + i) & 0x7FF) * 8, w + i * 2, 8);
        s_Mpgs.push_back({at, count});
        VU1_MicroWritten();
        break;
    }
    default: // UNPACK
        Unpack(code, reinterpret_cast<const u8*>(w));
        break;
    }
}

// Starts a code; false when it is not one VIF1 knows.
bool Begin(u32 code)
{
    u32 cmd = Cmd(code);
    s_Code  = code;
    s_Align = 1;
    switch (cmd)
    {
    case CMD_NOP:
    case CMD_STCYCL:
    case CMD_OFFSET:
    case CMD_BASE:
    case CMD_ITOP:
    case CMD_STMOD:
    case CMD_MSKPATH3:
    case CMD_MARK:
    case CMD_FLUSHE:
    case CMD_FLUSH:
    case CMD_FLUSHA:
    case CMD_MSCAL:
    case CMD_MSCALF:
    case CMD_MSCNT:
        Immediate(code);
        return true;
    case CMD_STMASK:
        s_Need = 1;
        break;
    case CMD_STROW:
    case CMD_STCOL:
        s_Need = 4;
        break;
    case CMD_MPG:
        s_Need  = (Num(code) ? Num(code) : 256) * 2;
        s_Align = 2;
        break;
    case CMD_DIRECT:
    case CMD_DIRECTHL:
        s_DirectLeft = Imm(code) ? Imm(code) : 65536;
        s_Align      = 4;
        s_QFill      = 0;
        s_Phase      = DIRECT;
        return true;
    default:
        if ((cmd & 0x60) != 0x60 || ElementBits(cmd) == 0)
            return false;
        s_Need = UnpackWords(code);
        break;
    }
    s_Payload.clear();
    if (s_Need == 0)
        Execute(code, nullptr);
    else
        s_Phase = PAYLOAD;
    return true;
}
} // namespace

bool VIF1_Feed(const u32* w, unsigned n, unsigned pos)
{
    unsigned i = 0;
    while (i < n)
    {
        if (s_V.stalled)
            return false;
        switch (s_Phase)
        {
        case IDLE:
            // Codes one after another until one that takes data in pieces.
            while (i < n)
            {
                const u32 code = w[i++];
                ++pos;
                if (code == 0) // NOP
                    continue;
                const u32 cmd = Cmd(code);
                if (cmd == CMD_STCYCL) // before almost every UNPACK
                {
                    Immediate(code);
                    continue;
                }
                // An UNPACK with all its data here, the usual code, skips the
                // payload phase.
                if ((cmd & 0x60) == 0x60 && ElementBits(cmd))
                {
                    const u32 need = UnpackWords(code);
                    if (n - i >= need)
                    {
                        const u32* data = w + i;
                        i += need;
                        pos += need;
                        Unpack(code, reinterpret_cast<const u8*>(data));
                        continue;
                    }
                }
                if (!Begin(code))
                {
                    Stall(code);
                    return false;
                }
                if (s_Phase != IDLE || s_V.stalled)
                    break;
            }
            break;
        case PAYLOAD:
            if (s_Payload.empty() && (pos & (s_Align - 1))) // a power of two: no divide
            {
                ++i; // padding before aligned data
                ++pos;
                break;
            }
            if (s_Payload.empty() && n - i >= s_Need)
            {
                // The whole payload is here: no copy.
                const u32* data = w + i;
                i += s_Need;
                pos += s_Need;
                s_Need  = 0;
                s_Phase = IDLE;
                Execute(s_Code, data);
            }
            else
            {
                u32 take = n - i < s_Need ? n - i : s_Need;
                s_Payload.insert(s_Payload.end(), w + i, w + i + take);
                i += take;
                pos += take;
                s_Need -= take;
                if (s_Need == 0)
                {
                    s_Phase = IDLE;
                    Execute(s_Code, s_Payload.data());
                }
            }
            break;
        case DIRECT:
            if (s_Align > 1)
            {
                if (pos % 4)
                {
                    ++i;
                    ++pos;
                    break;
                }
                s_Align = 1;
            }
            if (s_QFill == 0 && pos % 4 == 0 && n - i >= 4)
            {
                u32 q = (n - i) / 4;
                if (q > s_DirectLeft)
                    q = s_DirectLeft;
                s_DirectLeft -= q;
                if (s_DirectLeft == 0)
                    s_Phase = IDLE;
                GIF_Feed(2, w + i, q);
                i += q * 4;
                pos += q * 4;
            }
            else
            {
                s_QBuf[s_QFill++] = w[i++];
                ++pos;
                if (s_QFill == 4)
                {
                    s_QFill = 0;
                    if (--s_DirectLeft == 0)
                        s_Phase = IDLE;
                    GIF_Feed(2, s_QBuf, 1);
                }
            }
            break;
        }
    }
    return !s_V.stalled;
}

void VIF1_Reset()
{
    s_Phase         = IDLE;
    s_Need          = 0;
    s_QFill         = 0;
    s_DirectLeft    = 0;
    s_V.stalled     = false;
    s_V.path3Masked = false;
}

void VIF1_PowerOn()
{
    VIF1_Reset();
    s_V = HostVif1State();
    s_Mpgs.clear();
}

bool VIF1_Path3Masked() { return s_V.path3Masked; }

void HOST_Vif1SetPlainUnpacks(bool plain) { s_PlainUnpacks = plain; }

const HostVif1State& HOST_Vif1() { return s_V; }

const host::vector<HostMpgLoad>& HOST_Vif1MpgLoads() { return s_Mpgs; }

void HOST_Vif1Feed(const void* quadwords, unsigned qwc)
{
    VIF1_Feed(static_cast<const u32*>(quadwords), qwc * 4, 0);
    DMA_DeliverInterrupts();
}
