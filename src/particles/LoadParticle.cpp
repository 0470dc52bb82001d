#include "particles/LoadParticle.h"

#include "base/x_stdio.h"
#include "data/TextFileParser.h"

int CLoadParticle::FromFile(CEffectSys& system, CEffectSys::Kind kind, const x_std::string& file,
                            const x_std::string& name)
{
    unsigned int* h = _STDIO_Open(file.c_str(), "rb");
    if (!h)
        return 0;
    _STDIO_Close(h);
    system.Register(kind, name);
    return 1;
}

int CLoadParticle::FromParser(CEffectSys& system, CEffectSys::Kind kind, CTextFileParser& parser,
                              const x_std::string& name)
{
    // A definition holds at least one property.
    if (!parser.GetNext())
        return 0;
    system.Register(kind, name);
    return 1;
}

int CLoadParticle::LoadPartDef(CEffectSys& s, x_std::string& f, x_std::string& n)
{
    return FromFile(s, CEffectSys::PARTICLE, f, n);
}
int CLoadParticle::LoadEmitDef(CEffectSys& s, x_std::string& f, x_std::string& n)
{
    return FromFile(s, CEffectSys::EMITTER, f, n);
}
int CLoadParticle::LoadEffect(CEffectSys& s, x_std::string& f, x_std::string& n)
{
    return FromFile(s, CEffectSys::EFFECT, f, n);
}
int CLoadParticle::LoadPartDef(CEffectSys& s, CTextFileParser& p, x_std::string& n)
{
    return FromParser(s, CEffectSys::PARTICLE, p, n);
}
int CLoadParticle::LoadEmitDef(CEffectSys& s, CTextFileParser& p, x_std::string& n)
{
    return FromParser(s, CEffectSys::EMITTER, p, n);
}
int CLoadParticle::LoadEffect(CEffectSys& s, CTextFileParser& p, x_std::string& n)
{
    return FromParser(s, CEffectSys::EFFECT, p, n);
}
