/*
 * Reads actor types from a parsed file and applies them to actors and props. Load makes one object
 * per Actor record, passes its sections to the Parse methods and then calls Setup. They share one
 * parser, and each section method has to leave it past what it read, because Load's loop goes on
 * from there. Default properties are not interpreted at load time: they are stored as text lines
 * or compiled bytes and replayed through the ParseProperty of each actor or prop being set up. The
 * type also makes a prop's mesh on demand and keeps a set of the levels that refer to it.
 */
#include "actors/ActorTypeInfo.h"

#include "actors/Actor.h"
#include "base/x_printf.h"
#include "base/x_strfuncs.h"
#include "collision/CollisionGeometry.h"
#include "data/CompiledTextFileParser.h"
#include "data/GameServices.h"
#include "data/PlainTextFileParser.h"
#include "data/text/StringGroup.h"
#include "debug/DebugEventTimers.h"
#include "links/Link.h"
#include "links/TimeEvents.h"
#include "ps2render/meshes/MeshLoader.h"
#include "render/GeometryResourceManager.h"
#include "world/Prop.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

// Running totals over all types: the raw length of the Actor records, and the size of the default
// properties kept from them.
u32 CActorTypeInfo::m_BytesReadFromAtrFiles  = 0;
u32 CActorTypeInfo::m_BytesSavedFromAtrFiles = 0;

// Each entry gives a record name, a value type and the offset of the member to write. The entry
// with a null name ends the table.
const CProperty CActorTypeInfo::m_MemberProperties[] = {
    {"Scale", CProperty::TYPE_VECTOR3, (int)offsetof(CActorTypeInfo, m_Scale), nullptr},
    {nullptr, 0, 0, nullptr},
};

namespace
{
// The first byte of a default-properties string kept in compiled form.
const char kCompiledDefaults = 0x01;

bool IsProp(const char* className) { return x_stricmp(className, "Prop") == 0; }
} // namespace

CActorTypeInfo::CActorTypeInfo() : m_Scale(1.0f, 1.0f, 1.0f)
{
    for (vector3& v : m_Bounds)
        v.Zero();
}

CActorTypeInfo::~CActorTypeInfo()
{
    // The tables hold plain pointers that the type owns, so each element is deleted by hand, last
    // to first.
    for (auto it = m_Morphs.rbegin(); it != m_Morphs.rend(); ++it)
        delete *it;
    for (auto it = m_Transitions.rbegin(); it != m_Transitions.rend(); ++it)
        delete *it;
    delete[] m_pUserModes;
    delete m_pUserModeNames;
    delete m_pAnimationLinks;
    delete m_pHotPoints;
    for (auto it = m_Modes.rbegin(); it != m_Modes.rend(); ++it)
        delete *it;
    delete m_pGeneralLinks;
    delete m_pOtherLevels;
    // The mesh was created from the resources behind m_pPropGeometry, so it is unloaded before
    // that handle is deleted.
    if (m_pPropMesh)
        CMeshLoader::Unload(m_pPropMesh);
    delete m_pPropGeometry;
}

void CActorTypeInfo::SkipBlock(CTextFileParser& parser)
{
    // For a header at depth 2, records at 3 and deeper are passed, and the parser stops on the
    // next one at 2 or less.
    int base = parser.Indentation();
    parser.GetNext();
    while (!parser.IsDone() && parser.Indentation() > base)
        parser.GetNext();
}

CActorTypeInfo* CActorTypeInfo::Load(CTextFileParser& parser, std::vector<CActorTypeInfo*>* sink)
{
    DebugEventTimers::AtrPropertyParsingTimer.Start();
    parser.GetNext();
    CActorTypeInfo* result = nullptr;
    while (!parser.IsDone())
    {
        if (parser != "Actor")
        {
            parser.GetNext();
            continue;
        }
        CActorTypeInfo* type = new CActorTypeInfo;
        type->m_Name         = GameServices::DataFileName(parser.Value());
        m_BytesReadFromAtrFiles += (u32)parser.RawDataLength();
        // A type without a name is a fatal error, not a skipped record.
        if (type->m_Name.m_String.empty())
            Fatal("Actor type is missing name, expecting *Type = \"name\"");

        int base = parser.Indentation();
        parser.GetNext();
        while (!parser.IsDone() && parser.Indentation() > base)
        {
            // The type's own properties are tried before the section names. Branches that read a
            // single record step on with GetNext; those that call a section method do not, since
            // the method has already moved the parser past its section.
            if (type->ParseProperty(parser))
                parser.GetNext();
            else if (parser == "Actor_Mesh")
            {
                type->m_MeshFileName = parser.Value();
                parser.GetNext();
            }
            else if (parser.Get("SplitRegion", &type->m_SplitRegion))
                parser.GetNext();
            else if (parser == "Actor_Code")
            {
                type->m_ClassName = parser.Value();
                parser.GetNext();
            }
            else if (parser == "Grnd_Y")
            {
                parser.Get(&type->m_GroundOffset);
                parser.GetNext();
            }
            else if (parser == "ActorInstances")
            {
                // May occur more than once; each record adds a file to the list.
                type->m_InstanceFiles.push_back(new x_std::string(parser.Value()));
                parser.GetNext();
            }
            else if (parser == "PreCacheFile")
            {
                type->m_PrecacheFiles.push_back(new x_std::string(parser.Value()));
                parser.GetNext();
            }
            else if (parser == "Actor_Variables")
            {
                type->ParseVariables(parser);
                // Counted after the parse, when the stored form has its final size.
                m_BytesSavedFromAtrFiles += type->m_DefaultProperties.size();
            }
            else if (parser == "Cols")
                type->ParseCollisionParts(parser);
            else if (parser == "Links")
            {
                // ParseGeneralLinks expects the parser on the first link, so the header is stepped
                // over here. The other section methods start from their header.
                parser.GetNext();
                if (!type->ParseGeneralLinks(parser))
                    GameServices::LogWarning("Error parsing link events in .atr: %s", parser.FileName());
            }
            else if (parser == "Modes")
                type->ParseAnimations(parser);
            else if (parser == "UserModes")
                type->ParseUserModes(parser);
            else if (parser == "Deft")
                type->ParseDefaultAnimationBlendValues(parser);
            else if (parser == "Trns")
                type->ParseTransitions(parser);
            else if (parser == "MMDS")
                type->ParseMorphs(parser);
            else if (parser == "Link_Lists")
            {
                if (!type->ParseEventList(parser))
                    GameServices::LogWarning("Error parsing animation link events in .atr: %s", parser.FileName());
            }
            else if (parser == "HotPs")
                type->AddHotPoints(parser);
            else if (parser == "Actor_Mesh_Bounds")
                type->ParseBounds(parser);
            else if (parser == "ACTOR_TEXTURE_SET")
                type->ParseTextures(parser);
            else
                // Only this record: what is nested under it is read as the
                // type's own records.
                parser.GetNext();
        }
        // Run after the whole record, because it needs the class name, the collision parts and the
        // hot points, which may come in any order.
        type->Setup();
        // A finished type is handed on when the next one is complete, so the last is the one
        // returned. For types A, B and C the sink gets A and B and the caller gets C; without a
        // sink, A and B are deleted.
        if (result)
        {
            if (sink)
                sink->push_back(result);
            else
                delete result;
        }
        result = type;
    }
    DebugEventTimers::AtrPropertyParsingTimer.TrueEnd();
    // Null when the file has no Actor record. The caller owns the result.
    return result;
}

int CActorTypeInfo::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, m_MemberProperties) ? 1 : 0;
}

void CActorTypeInfo::ParseVariables(CTextFileParser& parser)
{
    int base = parser.Indentation();
    if (parser.IsCompiled())
    {
        int length = parser.SectionDataLength();
        // Cleared first, so a section without data leaves no defaults.
        m_DefaultProperties.clear();
        if (length >= 1 && parser.SectionData())
        {
            // The marker byte tells ReplayDefaultProperties which form follows. Text lines begin
            // with '*', so the two cannot be confused.
            m_DefaultProperties += kCompiledDefaults;
            m_DefaultProperties.append(static_cast<const char*>(parser.SectionData()),
                                       (x_std::string::size_type)length);
        }
        parser.GetNext();
        // The section's data has been copied whole, but the parser still stands among its records
        // and has to be moved past them.
        while (!parser.IsDone() && parser.Indentation() > base)
            parser.GetNext();
        return;
    }
    x_std::string lines;
    lines.reserve(8192);
    parser.GetNext();
    while (!parser.IsDone() && parser.Indentation() > base)
    {
        // Writes the record back as a line of its own: a record Speed with the value 5 becomes
        // *Speed = "5" followed by a zero byte.
        lines += '*';
        lines += parser.Name();
        if (parser.Count() > 0)
            AppendValueList(lines, parser);
        else
        {
            lines += " = ";
            lines += '"';
            lines += parser.Value();
            lines += '"';
        }
        // The zero ends the line, so the string holds zeros inside it and must be handled by its
        // size, not as a single C string.
        lines += '\0';
        parser.GetNext();
    }
    m_DefaultProperties = lines;
}

// A record with a count keeps its values in the line: numbers as they were
// written, text quoted, so that vectors and lists reach the actor as they do
// from a compiled file.
void CActorTypeInfo::AppendValueList(x_std::string& line, CTextFileParser& parser)
{
    x_std::string count;
    // Continues the line after the name. A record Pos with the three values 1, 2.5 and 3 and no
    // text of its own ends up as *Pos[3] = { 1, 2.5, 3 }.
    count.x_format("[%i] = ", parser.Count());
    line += count;
    if (*parser.Value())
    {
        line += '"';
        line += parser.Value();
        line += "\" ";
    }
    line += "{ ";
    for (int i = 0; i < parser.Count(); ++i)
    {
        x_std::string item;
        // If the values run out early the list is closed as it is, while the bracket keeps the
        // counted number.
        if (!parser.GetNext(&item))
            break;
        const char* text    = item.c_str();
        // Judged by its characters alone: -1.5e3 goes in bare, while 12m and an empty text are
        // quoted.
        bool        numeric = *text && std::strspn(text, "0123456789+-.eE") == item.size();
        if (i)
            line += ", ";
        if (!numeric)
            line += '"';
        line += item;
        if (!numeric)
            line += '"';
    }
    line += " }";
}

void CActorTypeInfo::ParseBounds(CTextFileParser& parser)
{
    // Read in order as three vectors: the box's centre, its full size, and a third that is stored
    // but not used for the radius.
    float values[9] = {};
    for (float& v : values)
        parser.GetNext(&v);
    for (int i = 0; i < 3; ++i)
        m_Bounds[i] = vector3(values[i * 3], values[i * 3 + 1], values[i * 3 + 2]);
    const vector3& c       = m_Bounds[0];
    vector3        h       = m_Bounds[1] * 0.5f;
    float          largest = 0.0f;
    for (int corner = 0; corner < 8; ++corner)
    {
        // The three bits of the number choose the side on each axis: corner 5 is binary 101, so
        // +x, -y, +z.
        vector3 p(c.x + ((corner & 1) ? h.x : -h.x), c.y + ((corner & 2) ? h.y : -h.y),
                  c.z + ((corner & 4) ? h.z : -h.z));
        largest = std::max(largest, p.LengthSquared());
    }
    // The radius is measured from the actor's origin to the farthest corner, not from the box's
    // centre. A centre of (1, 1, 0) and a size of (2, 2, 2) put that corner at (2, 2, 1), and the
    // root of 9 gives 3. Squares are compared in the loop, so one root is enough.
    m_BoundingRadius = x_sqrt(largest);
    parser.GetNext();
}

void CActorTypeInfo::ParseCollisionParts(CTextFileParser& parser)
{
    // The cap limits the room reserved up front, not the number of parts; more than 256 are still
    // added.
    if (parser.Count() > 0)
        m_CollisionParts.reserve((size_t)std::min(parser.Count(), 256));
    int base = parser.Indentation();
    parser.GetNext();
    while (!parser.IsDone() && parser.Indentation() > base)
    {
        if (parser != "Coll")
        {
            parser.NoteFailure("Collision parts");
            parser.GetNext();
            continue;
        }
        CCollisionPart::CPartInfo part;
        int                       partBase = parser.Indentation();
        parser.GetNext();
        while (!parser.IsDone() && parser.Indentation() > partBase)
        {
            // PRPS is a header without a value, so it is passed without a failure. The properties
            // under it are deeper than the part and are met by this same loop.
            if (parser != "PRPS" && !part.ParseProperty(parser))
                parser.NoteFailure("Collision part property");
            parser.GetNext();
        }
        m_CollisionParts.push_back(part);
    }
}

int CActorTypeInfo::ParseGeneralLinks(CTextFileParser& parser)
{
    // Made at the first Links section; further sections add to the same list.
    if (!m_pGeneralLinks)
        m_pGeneralLinks = new CLinks;
    return m_pGeneralLinks->ParseAndAddLinks(parser, CLink::CONTEXT_ACTOR_TYPE) ? 1 : 0;
}

void CActorTypeInfo::ParseTextures(CTextFileParser& parser)
{
    int base = parser.Indentation();
    int sets = parser.Count();
    parser.GetNext();
    CMesh::CTextureSetInfo& info = m_TextureSets;
    info.m_Sets.clear();
    info.m_Stages.clear();
    // A count of 1 is treated as having no sets: the records are read over and the counts are
    // zeroed.
    if (sets == 1)
    {
        while (!parser.IsDone() && parser.Indentation() > base)
            parser.GetNext();
        info.m_SetCount = info.m_TexturesPerSet = info.m_MaterialCount = 0;
        return;
    }
    // The counts size the tables; entries beyond them are left out.
    sets          = std::clamp(sets, 0, 255);
    // The counts end up in u8 fields, hence the limit of 255; without it a count of 300 would be
    // stored as 44.
    int materials = 0, textures = 0, nextSet = 0;
    while (!parser.IsDone() && parser.Indentation() > base)
    {
        if (parser == "MATERIALS")
        {
            materials = std::clamp(parser.Count(), 0, 255);
            // Both tables get their size here, so TEXTURES records count only after a MATERIALS
            // record with at least one material; earlier ones are passed over.
            info.m_Sets.assign((size_t)sets, CMesh::CTextureSetSubInfo());
            info.m_Stages.assign((size_t)materials, CMesh::CTextureSetStageInfo());
            nextSet = 0;
            for (int m = 0; m < materials; ++m)
            {
                // Each material is a record of its own, whose count says how many stage numbers
                // follow.
                parser.GetNext();
                int k = std::clamp(parser.Count(), 0, 255);
                for (int i = 0; i < k; ++i)
                {
                    int stage = 0;
                    parser.GetNext(&stage);
                    info.m_Stages[(size_t)m].m_Stages.push_back((u8)stage);
                }
            }
            parser.GetNext();
        }
        else if (parser == "TEXTURES" && materials != 0)
        {
            int k = std::clamp(parser.Count(), 0, 255);
            if (nextSet < (int)info.m_Sets.size())
            {
                CMesh::CTextureSetSubInfo& entry = info.m_Sets[(size_t)nextSet];
                entry.m_Name                     = parser.Value();
                for (int i = 0; i < k; ++i)
                {
                    x_std::string file;
                    // A name that cannot be read is left out, so the list may be shorter than k.
                    if (parser.GetNext(&file))
                        entry.m_TextureFiles.push_back(new x_std::string(GameServices::DataFileName(file.c_str())));
                }
            }
            else
                GameServices::LogWarning("More texture sets than the %i counted in %s", sets, parser.FileName());
            ++nextSet;
            // The number of textures per set is that of the last TEXTURES record read, surplus
            // ones included.
            textures = k;
            parser.GetNext();
        }
        else
            parser.GetNext();
    }
    info.m_SetCount       = (u8)sets;
    info.m_TexturesPerSet = (u8)textures;
    info.m_MaterialCount  = (u8)materials;
}

void CActorTypeInfo::Setup()
{
    m_IsProp = IsProp(m_ClassName.c_str()) ? 1 : 0;
    SetupHotPoints();
}

template <class F> void CActorTypeInfo::ReplayDefaultProperties(F parse) const
{
    // Feeds each stored property to parse, which gets a parser standing on it and returns false if
    // it does not take it. A refusal is noted and the rest are still replayed.
    if (!m_DefaultProperties.empty())
    {
        const char* data   = m_DefaultProperties.c_str();
        int         length = (int)m_DefaultProperties.size();
        if (data[0] == kCompiledDefaults)
        {
            CCompiledTextFileParser parser;
            // Skips the marker byte that ParseVariables put in front.
            if (parser.OpenStream(data + 1, length - 1, ""))
                while (parser.GetNext())
                    if (!parse(parser))
                        parser.NoteFailure("  Type default");
        }
        else
        {
            for (int at = 0; at < length;)
            {
                int n = (int)std::strlen(data + at);
                if (n > 0)
                {
                    // The reader may write into what it reads: give it a copy.
                    x_std::string        line(data + at);
                    CPlainTextFileParser parser;
                    parser.Load(line.x_data(), n);
                    if (!parser.GetNext() || !parse(parser))
                        parser.NoteFailure("  Type default");
                }
                // Steps over the line and its ending zero: *A = "1" has 8 characters, so the next
                // line starts at 9.
                at += n + 1;
            }
        }
    }
}

void CActorTypeInfo::SetupActor(CActor* actor) const
{
    DebugEventTimers::ActorSetupFromAtrTimer.Start();
    actor->SetActorTypeInfo(this);
    actor->m_RenderOffset = m_GroundOffset;
    actor->ForceRefresh();

    // The defaults come before the collision parts below, which then replace any collision the
    // defaults have set up.
    ReplayDefaultProperties([actor](CTextFileParser& parser) { return actor->ParseProperty(parser); });

    if (!m_CollisionParts.empty())
    {
        // The next line uses m_pCollisionGeometry without a test, so this call is what has to
        // provide it. Clear then empties it, so the type's parts start from nothing.
        actor->SetCollision(0.0f, 0);
        actor->m_pCollisionGeometry->Clear();
        // Mesh proxy parts are not built here; they are looked up with CollisionPartMeshProxyInfo.
        // A part for which New returns null is left out.
        for (const CCollisionPart::CPartInfo& part : m_CollisionParts)
            if (!(part.m_Flags & CCollisionPart::CPartInfo::FLAG_MESH_PROXY))
                if (CCollisionPart* made = part.New())
                    actor->m_pCollisionGeometry->AddPart(made, *actor);
    }
    // The type goes on owning the list, which its destructor deletes.
    if (m_pAnimationLinks && !m_pAnimationLinks->empty())
        actor->SetAnimationLinksList(m_pAnimationLinks);
    DebugEventTimers::ActorSetupFromAtrTimer.TrueEnd();
}

void CActorTypeInfo::ParseDefaultProperties(bool (*parse)(CTextFileParser&, void*), void* context) const
{
    // The context is handed to each call of parse unchanged.
    ReplayDefaultProperties([parse, context](CTextFileParser& parser) { return parse(parser, context); });
}

void CActorTypeInfo::SetupProp(CProp* prop) const
{
    ReplayDefaultProperties([prop](CTextFileParser& parser) { return prop->ParseProperty(parser); });
}

void CActorTypeInfo::LoadGeometry() const
{
    // Works in two steps that may fall in different calls: the first call with a mesh name
    // requests the resources, and a call made once they are loaded creates the mesh. Both members
    // are kept, so repeated calls do not load or create again.
    if (!m_pPropGeometry && gGeometryResourceManager && !m_MeshFileName.empty())
    {
        m_pPropGeometry  = new CGeometryResourceManager::Handle;
        *m_pPropGeometry = gGeometryResourceManager->LoadResources(m_MeshFileName.c_str(), 0, 0, 1, false);
        if (!m_AnimationFiles.empty())
            GameServices::LogWarning("Ignoring animations for prop actor %s", Name());
    }
    // Nothing is reported when the resources are not ready yet; the caller has to call again
    // later.
    if (m_pPropMesh || !m_pPropGeometry || !m_pPropGeometry->IsLoaded())
        return;
    const CGeometryResources* bundle = m_pPropGeometry->LookUp();
    // The prop uses the first mesh of the resources and ignores the rest.
    if (bundle && bundle->m_MeshCount > 0 && bundle->m_pMeshes && bundle->m_pMeshes[0])
        m_pPropMesh = CMeshLoader::CreateFromResource(bundle->m_pMeshes[0], 0);
}

void CActorTypeInfo::AddReference(const CLevel* level) const
{
    // The levels form a set: the first has its own field and the others go into a vector that
    // exists only while needed. Adding a level twice changes nothing, so one RemoveReference
    // undoes any number of adds.
    if (level == m_pFirstLevel)
        return;
    if (m_pOtherLevels && std::find(m_pOtherLevels->begin(), m_pOtherLevels->end(), level) != m_pOtherLevels->end())
        return;
    if (!m_pFirstLevel)
    {
        m_pFirstLevel = level;
        return;
    }
    if (!m_pOtherLevels)
    {
        m_pOtherLevels = new std::vector<const CLevel*>;
        m_pOtherLevels->reserve(5);
    }
    m_pOtherLevels->push_back(level);
}

int CActorTypeInfo::RemoveReference(const CLevel* level) const
{
    int removed = 0;
    if (level == m_pFirstLevel)
    {
        m_pFirstLevel = nullptr;
        // The first field must not stay empty while others remain, since AddReference fills it
        // first. With A first and B, C in the vector, removing A makes C the first and leaves B.
        if (m_pOtherLevels && !m_pOtherLevels->empty())
        {
            m_pFirstLevel = m_pOtherLevels->back();
            m_pOtherLevels->pop_back();
        }
        removed = 1;
    }
    else if (m_pOtherLevels)
    {
        auto it = std::find(m_pOtherLevels->begin(), m_pOtherLevels->end(), level);
        if (it != m_pOtherLevels->end())
        {
            m_pOtherLevels->erase(it);
            removed = 1;
        }
    }
    // An empty vector is deleted, so a type used by a single level carries none; AddReference
    // makes a new one when needed.
    if (m_pOtherLevels && m_pOtherLevels->empty())
    {
        delete m_pOtherLevels;
        m_pOtherLevels = nullptr;
    }
    // 1 if the level was held, 0 if it was not.
    return removed;
}

int CActorTypeInfo::GetMorphIndex(const char* name) const
{
    // The first match wins, ignoring case. A null name matches nothing and gives -1.
    for (size_t i = 0; i < m_Morphs.size(); ++i)
        if (name && x_stricmp(m_Morphs[i]->m_Name.c_str(), name) == 0)
            return (int)i;
    return -1;
}

const char* CActorTypeInfo::NextModeName(const char* name) const
{
    // Null or an empty name starts the walk, so a caller can begin with null and pass each result
    // back in until null is returned.
    if (!name || !*name)
        return m_Modes.empty() ? nullptr : m_Modes.front()->m_Name.c_str();
    // The last mode has no successor and there is no wrapping round. The returned text belongs to
    // the mode, so it lasts only while the mode and its name are unchanged.
    for (size_t i = 0; i < m_Modes.size(); ++i)
        if (x_stricmp(m_Modes[i]->m_Name.c_str(), name) == 0 && i + 1 < m_Modes.size())
            return m_Modes[i + 1]->m_Name.c_str();
    return nullptr;
}

const char* CActorTypeInfo::PreviousModeName(const char* name) const
{
    // The mirror of NextModeName: it starts at the last mode and gives null before the first.
    if (!name || !*name)
        return m_Modes.empty() ? nullptr : m_Modes.back()->m_Name.c_str();
    for (size_t i = 0; i < m_Modes.size(); ++i)
        if (x_stricmp(m_Modes[i]->m_Name.c_str(), name) == 0 && i > 0)
            return m_Modes[i - 1]->m_Name.c_str();
    return nullptr;
}

const CCollisionPart::CPartInfo* CActorTypeInfo::CollisionPartMeshProxyInfo() const
{
    // Returns the first part so marked, as a pointer into the vector, valid until parts are added
    // or removed.
    for (const CCollisionPart::CPartInfo& part : m_CollisionParts)
        if (part.m_Flags & CCollisionPart::CPartInfo::FLAG_MESH_PROXY)
            return &part;
    return nullptr;
}
