// One actor type: what every actor of a kind shares (its class, mesh, scale,
// bounds, collision parts, texture sets and default property values), read
// from an actor-type file. The game's type list owns every type; actors and
// levels hold references to it.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"
#include "collision/CollisionPart.h"
#include "data/TextFileParser.h"
#include "data/text/StringHash.h"
#include "render/Mesh.h"

#include <vector>

class CActor;
class CLinks;
class CLevel;
class CTextFileParser;

class CActorTypeInfo
{
public:
    // The parts of a type that its animation sections fill; only the names
    // are kept until those sections are read.
    struct CModeInformation
    {
        x_std::string m_Name;
    };
    struct CMorph
    {
        x_std::string m_Name;
    };

    CActorTypeInfo();
    ~CActorTypeInfo();
    CActorTypeInfo(const CActorTypeInfo&)            = delete;
    CActorTypeInfo& operator=(const CActorTypeInfo&) = delete;

    // Reads every "Actor" record of the file; returns the last type read, or
    // null when the file holds none. Earlier types of the file go to sink
    // when one is given, else they are deleted.
    static CActorTypeInfo* Load(CTextFileParser& parser, std::vector<CActorTypeInfo*>* sink = nullptr);

    void Setup();
    int  ParseProperty(CTextFileParser& parser);
    void ParseVariables(CTextFileParser& parser);
    void ParseBounds(CTextFileParser& parser);
    void ParseTextures(CTextFileParser& parser);
    void ParseCollisionParts(CTextFileParser& parser);
    // The links of every actor of the type; 0 when a link was faulty.
    int ParseGeneralLinks(CTextFileParser& parser);

    // Gives a new actor the type, its ground offset, default properties and
    // collision parts.
    void SetupActor(CActor* actor) const;

    int  AddReference() const { return ++m_ReferenceCount; }
    int  RemoveReference() const { return --m_ReferenceCount; }
    void AddReference(const CLevel* level) const;
    int  RemoveReference(const CLevel* level) const;
    bool IsUsed() const { return m_ReferenceCount != 0 || m_pFirstLevel != nullptr; }

    int                              GetMorphIndex(const char* name) const;
    const char*                      NextModeName(const char* name) const;
    const char*                      PreviousModeName(const char* name) const;
    const CCollisionPart::CPartInfo* CollisionPartMeshProxyInfo() const;
    int                              FindHotPointIndex(const char*) const { return -1; }
    const char*                      Name() const { return m_Name.m_String.c_str(); }
    const vector3*                   Bounds() const { return m_Bounds; }

    static int BytesReadFromAtrFiles() { return (int)m_BytesReadFromAtrFiles; }
    static int BytesSavedFromAtrFiles() { return (int)m_BytesSavedFromAtrFiles; }

    CHashedString                          m_Name; // a data-file name; compared case-insensitively
    x_std::string                          m_MeshFileName;
    x_std::string                          m_ClassName;
    x_std::strings                         m_InstanceFiles;
    x_std::strings                         m_PrecacheFiles;
    x_std::string                          m_DefaultProperties;
    std::vector<CModeInformation*>         m_Modes;
    int                                    m_ModesBound       = 0;
    int                                    m_TransitionsBound = 0;
    std::vector<CMorph*>                   m_Morphs;
    f32                                    m_GroundOffset = 0.0f;
    vector3                                m_Scale;
    vector3                                m_Bounds[3]; // box centre, box size, and a third vector kept with them
    f32                                    m_BoundingRadius = 0.0f;
    x_std::string                          m_SplitRegion;
    std::vector<CCollisionPart::CPartInfo> m_CollisionParts;
    CLinks*                                m_pGeneralLinks = nullptr;
    int                                    m_IsProp        = 0;
    CMesh::CTextureSetInfo                 m_TextureSets;
    mutable int                            m_ReferenceCount = 0;
    mutable const CLevel*                  m_pFirstLevel    = nullptr;
    mutable std::vector<const CLevel*>*    m_pOtherLevels   = nullptr;

    static u32             m_BytesReadFromAtrFiles;
    static u32             m_BytesSavedFromAtrFiles;
    static const CProperty m_MemberProperties[];

private:
    // Passes over the current record and every record nested under it.
    static void SkipBlock(CTextFileParser& parser);
    static void AppendValueList(x_std::string& line, CTextFileParser& parser);
};
