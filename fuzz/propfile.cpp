// Feeds arbitrary bytes to both property readers and the dump.
#include "data/CompiledTextFileParser.h"
#include "data/PlainTextFileParser.h"
#include "lib/PropCompiler.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
// Runs the same walk over the input through the plain and the compiled parser, asking each line
// for every kind of value, then hands the raw bytes to the dump.
void Walk(CTextFileParser& p)
{
    float         f;
    int           i;
    vector3       v;
    x_std::string s;
    for (int n = 0; n < 10000 && p.GetNext(); ++n)
    {
        p.Get(&f);
        p.Get(&i);
        p.Get(&s);
        p.GetBoolean(&i);
        // No result is checked: these reads continue even when the line has no values left, which
        // the parsers must withstand.
        p.GetNext(&v);
        p.GetNext(&f);
        p.GetNext(&s);
        p.TableColumnData(0);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> bytes(data, data + size);
    {
        CPlainTextFileParser p;
        p.Load(reinterpret_cast<const char*>(bytes.data()), (int)bytes.size());
        Walk(p);
    }
    {
        CCompiledTextFileParser p;
        p.OpenStream(bytes.data(), (int)bytes.size(), "fuzz");
        Walk(p);
    }
    std::string out, error;
    PROP_Dump(bytes, out, error);
    return 0;
}
