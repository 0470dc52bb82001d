// The particle loader: reads particle, emitter and effect definitions into an
// effect system, from their own files or from a parser already open on one.
// Stand-in until the particle code: a definition is registered by name once its file is found.
#pragma once

#include "base/x_string.h"
#include "particles/EffectSys.h"

class CTextFileParser;
class CTreeFile;

class CLoadParticle
{
public:
    // Non-zero on success.
    int LoadPartDef(CEffectSys& system, x_std::string& file, x_std::string& name);
    int LoadEmitDef(CEffectSys& system, x_std::string& file, x_std::string& name);
    int LoadEffect(CEffectSys& system, x_std::string& file, x_std::string& name);
    int LoadPartDef(CEffectSys& system, CTextFileParser& parser, x_std::string& name);
    int LoadEmitDef(CEffectSys& system, CTextFileParser& parser, x_std::string& name);
    int LoadEffect(CEffectSys& system, CTextFileParser& parser, x_std::string& name);

    // The particle PAK being read (an archive over memory), null otherwise.
    CTreeFile* m_pCurrentTree = nullptr;

private:
    int FromFile(CEffectSys& system, CEffectSys::Kind kind, const x_std::string& file, const x_std::string& name);
    int FromParser(CEffectSys& system, CEffectSys::Kind kind, CTextFileParser& parser, const x_std::string& name);
};
