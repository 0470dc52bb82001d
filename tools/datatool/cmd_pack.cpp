// datatool pack METHOD IN OUT [--block N]: packs a file into a compressed
// container (stored, zip "0PIZ", fuha "FUHA", lzw "0WZL"); blocks of N bytes,
// or one stream when N is 0 (the default).
// datatool unpack IN OUT: unpacks and checks a container.

#include "base/CommonCompression.h"
#include "datatool/Command.h"
#include "lib/CompressionWriter.h"
#include "lib/ToolsCommon.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// Packs a file into a compressed container and unpacks one again, each as its own command. Both
// read the whole input into memory, work there and write the output only after success. Pack sorts
// its arguments into positions and the block option before it checks them. Unpack treats the
// header as a claim: the declared size is compared with what the data could yield and with a fixed
// ceiling before memory is reserved for it.
int Pack(const std::vector<std::string>& args)
{
    // Positional arguments are gathered apart from the option, so --block may stand anywhere. A
    // --block without a value lands here too, and then makes the count wrong or the method
    // unknown.
    std::vector<std::string> plain;
    u32                      block = 0;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--block" && i + 1 < args.size())
        {
            char*               end = nullptr;
            // Base 0 also accepts hexadecimal and octal, so 0x8000 is 32768 and 0100 is 64. A
            // trailing character, as in 64k, leaves *end non-zero and is refused. Numbers too
            // large for the type come back as its maximum and fail the limit.
            const unsigned long n   = std::strtoul(args[++i].c_str(), &end, 0);
            if (*end || n > 0x7FFFFFFF)
                return DatatoolError("bad block size: %s", args[i].c_str());
            block = (u32)n;
        }
        else
            plain.push_back(args[i]);
    }
    TOOLS_CompressMethod method;
    if (plain.size() != 3 || !TOOLS_ParseCompressMethod(plain[0], method))
        return DatatoolUsage("pack stored|zip|fuha|lzw IN OUT [--block N]");
    std::vector<u8> in, out;
    if (!TOOLS_ReadFile(plain[1], in))
        return DatatoolError("cannot read %s", plain[1].c_str());
    if (in.size() > 0x7FFFFFFF)
        return DatatoolError("%s is too large", plain[1].c_str());
    if (!TOOLS_Compress(method, in.data(), (u32)in.size(), block, out))
        return DatatoolError("cannot pack %s", plain[1].c_str());
    if (!TOOLS_WriteFile(plain[2], out.data(), out.size()))
        return DatatoolError("cannot write %s", plain[2].c_str());
    // The block count is read back from byte 17 of the packed image, so a successful
    // TOOLS_Compress must leave at least 18 bytes, even for an empty input.
    std::printf("%u -> %u bytes, %u blocks\n", (unsigned)in.size(), (unsigned)out.size(), (unsigned)out[17]);
    return 0;
}

int Unpack(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return DatatoolUsage("unpack IN OUT");
    std::vector<u8> in;
    if (!TOOLS_ReadFile(args[0], in))
        return DatatoolError("cannot read %s", args[0].c_str());
    // The length test comes first, because IsCompressed is given the bytes as a header and a
    // shorter file would not hold one.
    if (in.size() < sizeof(CC_CompressedHeader) || !CommonCompression::IsCompressed((CC_CompressedHeader*)in.data()))
        return DatatoolError("%s is not a compressed container", args[0].c_str());
    if (in.size() > 0xFFFFFFFFu)
        return DatatoolError("%s is too large", args[0].c_str());
    // The unpacked size as the container declares it, at byte offset 4. It must not size a buffer
    // until the checks below have passed.
    const u32 size = CommonCompression::ReadU32(&in[4]);
    u64       most = 0;
    // Gives the upper bound for this much data, in 64 bits so that it can exceed the 32-bit
    // declared size. With a bound of 4096, a declared 5000 is refused and 4096 goes on.
    if (!CommonCompression::MostUnpackedBytes(in.data(), (u32)in.size(), most))
        return DatatoolError("%s: its header or block table is cut short", args[0].c_str());
    // Refused before the output is allocated.
    if (size > most)
        return DatatoolError("%s declares %u unpacked bytes, but its data can make at most %llu", args[0].c_str(), size,
                             (unsigned long long)most);
    // A second ceiling of 1 GiB (1073741824 bytes) holds even where the data could really make
    // more.
    if (size > 0x40000000)
        return DatatoolError("%s claims %u bytes", args[0].c_str(), size);
    // A size of 0 still gets one byte, so that out.data() points at real storage. The write below
    // passes size and not out.size(), so the file comes out empty.
    std::vector<u8> out(size ? size : 1);
    if (!CommonCompression::Decompress(in.data(), (u32)in.size(), out.data(), size))
    {
        // Zero means that zlib reported nothing, and the three trailing strings stay empty.
        // Otherwise the code picks its text from the table and is shown in brackets.
        const int zlib = CommonCompression::LastError();
        return DatatoolError("%s: cannot unpack: %s%s%s%s", args[0].c_str(), CommonCompression::LastFailure(),
                             zlib ? " (zlib: " : "", zlib ? CommonCompressionErrorCodes[zlib] : "", zlib ? ")" : "");
    }
    if (!TOOLS_WriteFile(args[1], out.data(), size))
        return DatatoolError("cannot write %s", args[1].c_str());
    return 0;
}

DatatoolCommand
    s_Pack("pack", "stored|zip|fuha|lzw IN OUT [--block N]    pack a file into a compressed container", Pack,
           "pack METHOD IN OUT              pack a file into a compressed container (stored, zip, fuha or lzw)\n"
           "  --block N                     the block size\n");
DatatoolCommand s_Unpack("unpack", "IN OUT    unpack a compressed container and check its CRC", Unpack,
                         "unpack IN OUT                   unpack a compressed container and check its CRC\n");
} // namespace
