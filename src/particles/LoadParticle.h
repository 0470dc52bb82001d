// The particle loader: reads particle-definition (".parx"), emitter (".emi")
// and effect (".eff") files, plain or compiled, into a level's effect
// registry, loading the definitions they name on demand.
#pragma once

#include "base/x_string.h"
#include "base/x_types.h"
#include "particles/EffectSys.h"
#include "particles/defs/ParticleSaveLoad.h"

#include <map>
#include <vector>

class CGeometry;
class CLevel;
class CSwooshDefinition;
class CSwooshManager;
class CTextFileParser;
class CTreeFile;

class CLoadParticle
{
public:
    explicit CLoadParticle(const char* pathPrefix = "$\\", CSwooshManager* swooshes = nullptr, CLevel* level = nullptr);
    // Releases every texture's material and every mesh it loaded.
    ~CLoadParticle();
    CLoadParticle(const CLoadParticle&)            = delete;
    CLoadParticle& operator=(const CLoadParticle&) = delete;

    // The file's path and the short name it is registered under; non-zero on
    // success. A definition already registered under the name is a success
    // and reads nothing.
    int LoadPartDef(CEffectSys& system, x_std::string& file, x_std::string& name);
    int LoadEmitDef(CEffectSys& system, x_std::string& file, x_std::string& name);
    // The prefix, the name and ".parx" (".emi"), as a data file, loaded by
    // path and registered under the name.
    int LoadPartDefFromName(CEffectSys& system, const char* name);
    int LoadEmitDefFromName(CEffectSys& system, const char* name);
    // The registry's definition of that name, else null.
    static CPartDef* GetPartDef(CEffectSys& system, const char* name);
    static CEmitDef* GetEmitDef(CEffectSys& system, const char* name);
    // A loaded effect also gets a quick spawn under the prefix and its path
    // after the drive.
    int LoadEffect(CEffectSys& system, x_std::string& file, x_std::string& name);
    int LoadPartDef(CEffectSys& system, CTextFileParser& parser, x_std::string& name);
    int LoadEmitDef(CEffectSys& system, CTextFileParser& parser, x_std::string& name);
    int LoadEffect(CEffectSys& system, CTextFileParser& parser, x_std::string& name);
    // The header entry and the definition after it; an emitter's also loads
    // the child it emits. 0 when the file does not start with its header.
    int LoadPartDefData(CEffectSys& system, CTextFileParser& parser, x_std::string& name);
    int LoadEmitDefData(CEffectSys& system, CTextFileParser& parser, x_std::string& name);
    int LoadEffectData(CEffectSys& system, CTextFileParser& parser, x_std::string& name);

    // The short name of a name written in a definition file ("$\fx\spark.parx"
    // gives "fx\spark"): no extension, no leading "$" and separator.
    static x_std::string ShortName(const char* value);

    // A definition's texture set (2D) or mesh (3D) and its swoosh's
    // textures; 0 when one cannot be had.
    int LoadParticleTextures(CPartDef* def);
    // The numbered textures stem001ext, stem002ext, ... of a set, each
    // present with its "x" file; count is how many were loaded.
    int LoadPartDefTextures(const x_std::string& set, int& count, CPartDef* def);
    // Numbers 1 to 64 of the set, those the swoosh's mask selects (all with
    // a zero mask).
    int LoadSwooshTextures(const x_std::string& set, int& count, CSwooshDefinition* swoosh);
    // One texture as a particle material; 1 when it loaded.
    int GetTexOffDisk(const x_std::string& path, int& material);
    // Shared by every definition naming the file.
    int LoadMesh(const x_std::string& file, CGeometry*& mesh);
    // Textures loaded for the set, 0 for none; a texture's index in
    // m_Textures, -1 for none.
    int FindTexSet(const x_std::string& set) const;
    int FindTexSetNumList(const x_std::string& textureName) const;
    // Turns a V8U8 displacement texture's start into a grid of screen offsets.
    void MakePS2DisplacementMap(int material, int columns, int rows);
    void GetResourceUse(unsigned int* meshBytes, unsigned int* textureBytes, unsigned int* animationBytes);

    enum
    {
        MAX_TEXTURES = 64, // numbers a swoosh's set may use
    };

    x_std::string   m_PathPrefix;
    CSwooshManager* m_pSwooshManager;
    CLevel*         m_pLevel;
    // The particle PAK being read (an archive over memory), null otherwise.
    CTreeFile* m_pTreeFile = nullptr;
    // By name hash: texture set -> textures loaded; numbered texture ->
    // index in m_Textures; mesh file -> mesh.
    std::map<u32, int>        m_TextureSets;
    std::map<u32, int>        m_TextureNames;
    std::vector<int>          m_Textures; // material slots, in load order
    std::map<u32, CGeometry*> m_Meshes;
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
    int FromFile(CEffectSys& system, Kind kind, const x_std::string& file, const x_std::string& name);
    // The data file path of an emitter's child: the prefix, the child's
    // name and the extension.
    x_std::string ChildPath(const x_std::string& child, const char* extension) const;
    // The data file path of a name written in a definition file.
    static x_std::string FilePath(const char* value);
};

// Replaces the start of a V8U8 image's pixels with columns x rows pairs of
// floats: each grid point's mean displacement, as a fraction of the screen.
void V8U8TextureOffsetToVertexOffset(unsigned char* pixels, int width, int height, int columns, int rows);
// V16U16 images are left as they are.
void V16U16TextureOffsetToVertexOffset(unsigned char* pixels, int width, int height, int columns, int rows);
