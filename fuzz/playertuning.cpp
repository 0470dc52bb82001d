// Feeds arbitrary bytes to the player's property reader, line by line, as
// plain text and compiled: the tuning table, the sound texts, the two
// percentages and the AI's properties. After every line the as-loaded copy of
// the tuning record must equal the live one.
#include "data/CompiledTextFileParser.h"
#include "data/PlainTextFileParser.h"
#include "player/Player.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
void ParseEveryLine(CTextFileParser& p)
{
    CPlayer player;
    for (int n = 0; n < 10000 && p.GetNext(); ++n)
    {
        player.ParseProperty(p);
        if (std::memcmp(&player.DefaultProperties(), &player.CurrentProperties(), sizeof(CPlayerProperties)) != 0)
            __builtin_trap();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> bytes(data, data + size);
    {
        CPlainTextFileParser p;
        p.Load(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
        ParseEveryLine(p);
    }
    {
        CCompiledTextFileParser p;
        p.OpenStream(bytes.data(), int(bytes.size()), "fuzz");
        ParseEveryLine(p);
    }
    return 0;
}
