// The particle loader: reads particle-definition (".parx"), emitter (".emi")
// and effect (".eff") files, plain or compiled, into a level's effect
// registry, loading the definitions they name on demand.
#pragma once

#include "base/x_string.h"
#include "particles/EffectSys.h"
#include "particles/defs/ParticleSaveLoad.h"

class CLevel;
class CSwooshManager;
class CTextFileParser;
class CTreeFile;

class CLoadParticle
{
public:
    explicit CLoadParticle(const char* pathPrefix = "$\\", CSwooshManager* swooshes = nullptr, CLevel* level = nullptr);
    ~CLoadParticle() {}

    // The file's path and the short name it is registered under; non-zero on
    // success. A definition already registered under the name is a success
    // and reads nothing.
    int LoadPartDef(CEffectSys& system, x_std::string& file, x_std::string& name);
    int LoadEmitDef(CEffectSys& system, x_std::string& file, x_std::string& name);
    // A loaded effect also gets a quick spawn under the prefix and its path
    // after the drive.
    int LoadEffect(CEffectSys& system, x_std::string& file, x_std::string& name);
    int LoadPartDef(CEffectSys& system, CTextFileParser& parser, x_std::string& name);
    int LoadEmitDef(CEffectSys& system, CTextFileParser& parser, x_std::string& name);
    int LoadEffect(CEffectSys& system, CTextFileParser& parser, x_std::string& name);

    // The short name of a name written in a definition file ("$\fx\spark.parx"
    // gives "fx\spark"): no extension, no leading "$" and separator.
    static x_std::string ShortName(const char* value);
    // The keyword id of the parser's record in an emitter or effect file: the
    // keyword's text, or (compiled files) the id written as the name.
    static int TokenId(const CTextFileParser& parser, int (*find)(const char*), int count);

    x_std::string   m_PathPrefix;
    CSwooshManager* m_pSwooshManager;
    CLevel*         m_pLevel;
    int             m_Version = 0;
    // The particle PAK being read (an archive over memory), null otherwise.
    CTreeFile* m_pCurrentTree = nullptr;
    // Reads the definitions' entries.
    CParticleSaveLoad m_SaveLoad;

    // The particle definition or emitter definition a component or an
    // emitter names, loaded when it is not yet registered; null when it
    // cannot be.
    CPartDef* PartDefFor(CEffectSys& system, const char* value);
    CEmitDef* EmitDefFor(CEffectSys& system, const char* value);

private:
    enum Kind
    {
        PARTICLE,
        EMITTER,
        EFFECT,
    };
    int      FromFile(CEffectSys& system, Kind kind, const x_std::string& file, const x_std::string& name);
    CEffect* EffectFor(CEffectSys& system, const char* value);
    // The data file path of a name written in a definition file.
    static x_std::string FilePath(const char* value);
};
