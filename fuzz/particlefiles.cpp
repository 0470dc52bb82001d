// Feeds arbitrary bytes, read plain and compiled, to the particle loader as a
// particle definition, an emitter and an effect. Bytes that compile as
// property text are also read in their compiled form, keyword names and
// with ids through the particle compiler of their kind, so the readable
// seeds reach the compiled reader too.
#include "data/CompiledTextFileParser.h"
#include "data/PlainTextFileParser.h"
#include "lib/ParticleCompiler.h"
#include "lib/PropCompiler.h"
#include "particles/EffectSys.h"
#include "particles/LoadParticle.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
template <class Load> void Both(const std::vector<unsigned char>& bytes, ParticleFileKind kind, Load load)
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
    std::vector<unsigned char> compiled;
    std::string                error;
    // The compiled file starts with its four-byte kind.
    if (PROP_Compile(std::string(bytes.begin(), bytes.end()), "par", compiled, error) && compiled.size() > 4)
    {
        CCompiledTextFileParser p;
        if (p.OpenStream(compiled.data() + 4, (int)compiled.size() - 4, "fuzz"))
            load(p);
    }
    if (PARTICLE_Compile(std::string(bytes.begin(), bytes.end()), kind, compiled, error) && compiled.size() > 4)
    {
        CCompiledTextFileParser p;
        if (p.OpenStream(compiled.data() + 4, (int)compiled.size() - 4, "fuzz"))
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
    Both(bytes, ParticleFileKind::PARTICLE, [&](CTextFileParser& p) { loader.LoadPartDef(effects, p, name); });
    Both(bytes, ParticleFileKind::EMITTER, [&](CTextFileParser& p) { loader.LoadEmitDef(effects, p, name); });
    Both(bytes, ParticleFileKind::EFFECT, [&](CTextFileParser& p) { loader.LoadEffect(effects, p, name); });
    effects.EmptyAllLists();
    return 0;
}
