// Feeds arbitrary bytes to the cinema script parser.
#include "game/cinema/Cinema.h"

#include "data/PlainTextFileParser.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The copy is declared before the parser and the cinema, so the bytes stay in place until both
    // of them are gone.
    std::vector<char>    bytes(data, data + size);
    CPlainTextFileParser parser;
    parser.Load(bytes.data(), (int)bytes.size());
    CCinema cinema;
    cinema.ParseFile(parser);
    return 0;
}
