// One actor type: what every actor of a kind shares (its class, mesh, scale,
// bounds, collision parts, texture sets and default property values), read
// from an actor-type file. The game's type list owns every type; actors and
// levels hold references to it.
#pragma once

#include "actors/HotPoints.h"
#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"
#include "collision/parts/CollisionPart.h"
#include "data/TextFileParser.h"
#include "data/text/StringHash.h"
#include "render/Geometry.h"
#include "render/Mesh.h"

#include <vector>

class CActor;
class CGeometryResources;
class CProp;
template <class T> class TResourceHandle;
class CLinks;
class CActorModeDetails;
class CAnimationLinksList;
class CLevel;
class CIndexedStringGroup;
class CLinks;
struct CActorModeInfo;

// One animation choice of a mode.
struct CAnimationVariation
{
    f32 m_Frequency      = 0.0f; // weight among the mode's variations
    s32 m_AnimationIndex = -1;   // into the type's animation-file list
    s32 m_PlayMode       = 0;
    f32 m_Scale          = 1.0f; // used as the request's start time
};
class CTextFileParser;

class CActorTypeInfo
{
public:
    // The animation sections' records (ActorTypeAnimations.cpp). Mode ids
    // are 0 until the first actor of the type binds them by name.
    struct CModeInformation
    {
        ~CModeInformation();
        x_std::string                    m_Name;
        s32                              m_ModeId = 0;
        std::vector<CAnimationVariation> m_Variations{};
        CActorModeDetails*               m_pDetails = nullptr;
    };
    struct CMorph
    {
        x_std::string m_Name;
        x_std::string m_FileName;
    };
    struct CAnimationBlendValues
    {
        s32 m_BlendType = 0;
        f32 m_BlendTime = 0.0f;
        s32 m_FlagA     = 0;
        s32 m_FlagB     = 0;
        s32 m_Present   = 0;
    };
    struct CTransition
    {
        struct CBlendTo
        {
            s32           m_ToModeId  = 0;
            s32           m_BlendType = 0;
            f32           m_BlendTime = 0.0f;
            s32           m_FlagA     = 0;
            s32           m_FlagB     = 0;
            x_std::string m_AnimationName;
            x_std::string m_ToModeName; // empty (matching no mode) for a target no "To" named
        };
        s32                   m_FromModeId = 0;
        std::vector<CBlendTo> m_Targets;
        x_std::string         m_FromModeName;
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
    int  ParseGeneralLinks(CTextFileParser& parser);
    void ParseAnimations(CTextFileParser& parser);
    void ParseUserModes(CTextFileParser& parser);
    void ParseDefaultAnimationBlendValues(CTextFileParser& parser);
    void ParseTransitions(CTextFileParser& parser);
    void ParseMorphs(CTextFileParser& parser);
    int  ParseEventList(CTextFileParser& parser);
    void AddHotPoints(CTextFileParser& parser);
    // Hot-point records for the mesh: the parsed ones, then one per
    // bone-attached collision part.
    void SetupHotPoints();
    // The key of an animation file among the timed links: the CRC of its
    // cleaned data-file name, 0 for an empty one. cleaned, when given,
    // receives the name (1024 characters).
    static u32 AnimationKey(const char* fileName, char* cleaned = nullptr);

    // Gives a new actor the type, its ground offset, default properties and
    // collision parts.
    void SetupActor(CActor* actor) const;
    // Gives a new prop the type's default properties.
    void SetupProp(CProp* prop) const;
    // Hands each default property record to parse as SetupActor does, for
    // tools that report what each record became.
    void ParseDefaultProperties(bool (*parse)(CTextFileParser& parser, void* context), void* context) const;
    // A prop type's geometry and the one mesh all its props draw; made on
    // first use.
    void LoadGeometry() const;

    int  AddReference() const { return ++m_ReferenceCount; }
    int  RemoveReference() const { return --m_ReferenceCount; }
    void AddReference(const CLevel* level) const;
    int  RemoveReference(const CLevel* level) const;
    bool IsUsed() const { return m_ReferenceCount != 0 || m_pFirstLevel != nullptr; }

    int                              GetMorphIndex(const char* name) const;
    const char*                      NextModeName(const char* name) const;
    const char*                      PreviousModeName(const char* name) const;
    const CCollisionPart::CPartInfo* CollisionPartMeshProxyInfo() const;
    int         FindHotPointIndex(const char* name) const { return m_pHotPoints ? m_pHotPoints->FindIndex(name) : -1; }
    const char* Name() const { return m_Name.m_String.c_str(); }
    const vector3* Bounds() const { return m_Bounds; }

    static int BytesReadFromAtrFiles() { return (int)m_BytesReadFromAtrFiles; }
    static int BytesSavedFromAtrFiles() { return (int)m_BytesSavedFromAtrFiles; }

    CHashedString                                m_Name; // a data-file name; compared case-insensitively
    x_std::string                                m_MeshFileName;
    x_std::string                                m_ClassName;
    x_std::strings                               m_InstanceFiles;
    x_std::strings                               m_PrecacheFiles;
    x_std::string                                m_DefaultProperties;
    std::vector<CModeInformation*>               m_Modes;
    int                                          m_ModesBound       = 0;
    int                                          m_TransitionsBound = 0;
    std::vector<CMorph*>                         m_Morphs;
    std::vector<CTransition*>                    m_Transitions;
    CAnimationBlendValues                        m_DefaultBlend;
    CStreamFileNamesList                         m_AnimationFiles;
    CActorModeInfo*                              m_pUserModes      = nullptr; // ends with an id-0 row
    CIndexedStringGroup*                         m_pUserModeNames  = nullptr; // the user-mode rows' names
    CAnimationLinksList*                         m_pAnimationLinks = nullptr;
    CHotPoints*                                  m_pHotPoints      = nullptr;
    std::vector<CHotPointResource>               m_HotPointResources;
    f32                                          m_GroundOffset = 0.0f;
    vector3                                      m_Scale;
    vector3                                      m_Bounds[3]; // box centre, box size, and a third vector kept with them
    f32                                          m_BoundingRadius = 0.0f;
    x_std::string                                m_SplitRegion;
    std::vector<CCollisionPart::CPartInfo>       m_CollisionParts;
    CLinks*                                      m_pGeneralLinks = nullptr;
    int                                          m_IsProp        = 0;
    CMesh::CTextureSetInfo                       m_TextureSets;
    mutable int                                  m_ReferenceCount = 0;
    mutable const CLevel*                        m_pFirstLevel    = nullptr;
    mutable CMesh*                               m_pPropMesh      = nullptr; // shared by the type's props
    mutable TResourceHandle<CGeometryResources>* m_pPropGeometry  = nullptr;
    mutable std::vector<const CLevel*>*          m_pOtherLevels   = nullptr;

    static u32             m_BytesReadFromAtrFiles;
    static u32             m_BytesSavedFromAtrFiles;
    static const CProperty m_MemberProperties[];

private:
    // Passes over the current record and every record nested under it.
    static void SkipBlock(CTextFileParser& parser);
    static void AppendValueList(x_std::string& line, CTextFileParser& parser);
    // Hands each default property record to parse; a record it refuses is
    // noted as a failure.
    template <class F> void ReplayDefaultProperties(F parse) const;
};
