// Feeds arbitrary bytes, read plain and compiled, to the particle loader as a
// particle definition, an emitter and an effect.
#include "data/CompiledTextFileParser.h"
#include "data/PlainTextFileParser.h"
#include "particles/EffectSys.h"
#include "particles/LoadParticle.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
template <class Load> void Both(const std::vector<unsigned char>& bytes, Load load)
{
    {
        CPlainTextFileParser p;
        p.Load(reinterpret_cast<const char*>(bytes.data()), (int)bytes.size());
        load(p);
    }
    {
        CCompiledTextFileParser p;
        if (p.OpenStream(bytes.data(), (int)bytes.size(), "fuzz"))
            load(p);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> bytes(data, data + size);
    CEffectSys                 effects;
    CLoadParticle              loader;
    x_std::string              name("fuzz");
    Both(bytes, [&](CTextFileParser& p) { loader.LoadPartDef(effects, p, name); });
    Both(bytes, [&](CTextFileParser& p) { loader.LoadEmitDef(effects, p, name); });
    Both(bytes, [&](CTextFileParser& p) { loader.LoadEffect(effects, p, name); });
    effects.EmptyAllLists();
    return 0;
}
